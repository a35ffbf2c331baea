/*
 * Implements three controls that show their open or closed state with a dart. TDartControlEx is a
 * clickable area that turns its image by a quarter and then calls its handler. TFloatRectangle is
 * a caption bar that uses such a dart and animates the height of a separate content rectangle
 * below it. TDirectionDropDown works without TDartControlEx: its indicator draws its own path,
 * changes colour under the pointer and shows or hides a panel with an edit field. The visible
 * parts live with their parent controls, so the destructors detach handlers that point back to the
 * object being destroyed.
 */
#include "MyControlsDart.h"

#include <QPainterPath>

#include "GlyphFolder.h"
#include "MyControlsImages.h"
#include "MyControlsUtils.h"
#include "SpeicherManagerUtils.h"

namespace {

const QString kRotationAngle = QStringLiteral("RotationAngle");

// Sets everything but the range; callers write StartValue and StopValue before each Start. The
// animation is created on Control and goes with it.
FmxFloatAnimation* linearAnimation(QWidget* Control, const QString& PropertyName) {
  auto* animation = new FmxFloatAnimation(Control);
  animation->SetPropertyName(PropertyName);
  animation->SetDuration(0.3f);
  animation->setEasingCurve(QEasingCurve::Linear);
  return animation;
}

QFont captionFont(const QString& Family, float Size, TFontStyles Style) {
  QFont font = Fmx::fmxFont(Family, Size, Style.testFlag(fsBold), Style.testFlag(fsItalic));
  font.setUnderline(Style.testFlag(fsUnderline));
  font.setStrikeOut(Style.testFlag(fsStrikeOut));
  return font;
}

}  // namespace

// --- TDartControlEx

TDartControlEx::TDartControlEx(QObject* aOwner, FmxControl* aParent, float aLeft, float aTop, float aWidth,
                               float aHeight, const QString& aFileName, TDartDirection aDirection,
                               TAlphaColor aDartColor, TAlphaColor aDartOverColor,
                               const TNotifyEvent& aOnClick)
    : OnClick(aOnClick),
      Owner(aOwner),
      Parent(aParent),
      FileName(aFileName),
      FLeft(aLeft),
      FTop(aTop),
      FWidth(aWidth),
      FHeight(aHeight) {
  Q_UNUSED(aDirection);
  Q_UNUSED(aDartColor);
  Q_UNUSED(aDartOverColor);
  DartRectangle = CreateRectangle(aOwner, aParent, 0, aLeft, aTop, aWidth, aHeight, nullptr);
  DartRectangle->SetFillKind(TBrushKind::None);
  DartRectangle->SetStrokeKind(TBrushKind::None);
  // The area has neither fill nor stroke, yet it must receive the clicks for the whole dart.
  DartRectangle->SetHitTest(true);
  DartRectangle->OnClick = [this](TSender) { AreaClick(); };
  // The area can be freed with its parent before this object. Clearing the three pointers turns
  // later calls such as SetCollapsed into plain state changes, since Turn returns without an
  // animation.
  DartRectangle->OnFree = [this](TSender) {
    DartRectangle = nullptr;
    Image = nullptr;
    DartFloatAnimation = nullptr;
  };
  Image = CreateImage(aOwner, DartRectangle, aFileName, 1, 1, 16, 16, 1);
  // Clicks on the image have to reach the area beneath it, which holds the handler.
  Image->SetHitTest(false);
  // The animation turns the area, and the image turns with it as its child.
  DartFloatAnimation = linearAnimation(DartRectangle->Widget(), kRotationAngle);
}

// The area is not deleted here, as it lives with its parent. Both handlers hold this and are
// removed so that a later click or the freeing of the area does not call into a destroyed object.
TDartControlEx::~TDartControlEx() {
  if (DartRectangle) {
    DartRectangle->OnClick = nullptr;
    DartRectangle->OnFree = nullptr;
  }
}

// Expects FCollapsed to hold the new state already: expanding runs from 0 to 90, collapsing from
// 90 to 0. The start is fixed, so a turn interrupted at 40 degrees by a collapse begins again at
// 90.
void TDartControlEx::Turn() {
  if (!DartFloatAnimation) return;
  DartFloatAnimation->Stop();
  DartFloatAnimation->StartValue = FCollapsed ? 90 : 0;
  DartFloatAnimation->StopValue = FCollapsed ? 0 : 90;
  DartFloatAnimation->Start();
}

// The state flips before OnClick runs, so a handler that reads Collapsed() sees the new value.
// TColorPopup relies on this order.
void TDartControlEx::AreaClick() {
  FCollapsed = !FCollapsed;
  Turn();
  if (OnClick) OnClick(this);
}

// Does not call OnClick, so an owner may set the state from inside its own click handler without a
// loop. An equal value returns early and leaves a running turn undisturbed.
void TDartControlEx::SetCollapsed(bool Value) {
  if (FCollapsed == Value) return;
  FCollapsed = Value;
  Turn();
}

void TDartControlEx::PlaceGlyph() {
  if (Image) Image->SetBounds(FLeft, FTop, FWidth, FHeight);
}

void TDartControlEx::SetLeft(float Value) {
  if (FLeft == Value) return;
  FLeft = Value;
  PlaceGlyph();
}

void TDartControlEx::SetTop(float Value) {
  if (FTop == Value) return;
  FTop = Value;
  PlaceGlyph();
}

void TDartControlEx::SetWidth(float Value) {
  if (FWidth == Value) return;
  FWidth = Value;
  PlaceGlyph();
}

void TDartControlEx::SetHeight(float Value) {
  if (FHeight == Value) return;
  FHeight = Value;
  PlaceGlyph();
}

void TDartControlEx::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  if (Image) Image->SetVisible(Value);
}

// --- TFloatRectangle

TFloatRectangle::TFloatRectangle(QObject* AOwner, FmxControl* aParent, float X, float Y, float aWidth,
                                 float aHeight, float aContentHeight, TAlphaColor FillColor,
                                 TAlphaColor aContentColor, const QString& aCaption, const QString& Family,
                                 int Size, TAlphaColor TextColor, TFontStyles Style, TTextAlign aHorzAlign,
                                 const QString& DartFileName)
    : FmxShape(Fmx::childHost(aParent) ? Fmx::childHost(aParent)->Widget() : nullptr), FCaption(aCaption) {
  SetFillKind(TBrushKind::Solid);
  SetFillColor(FillColor);
  SetStrokeKind(TBrushKind::None);
  SetBounds(X, Y, aWidth, aHeight);
  SetXRadius(5);
  SetYRadius(5);
  SetHitTest(true);
  OnClick = [this](TSender) { Toggle(); };
  // Qt delivers the second of two quick presses as a double click, so that event gets the same
  // action.
  OnDblClick = [this](TSender) { Toggle(); };
  FontName = Family.isEmpty() ? QStringLiteral("Calibri") : Family;
  FontSize = Size;
  FontColor = TextColor;
  FontStyle = Style;
  VertAlign = TTextAlign::Center;
  HorzAlign = aHorzAlign;

  const QString dart = DartFileName.isEmpty() ? GlyphFile(QStringLiteral("BlueDart.png")) : DartFileName;
  // A bar 30 high gives y = (30 - 14) / 2 + 1 = 9. Docking to the right then places the area by
  // its margins.
  DartControlEx = new TDartControlEx(AOwner, this, aWidth - 20, (aHeight - 14) / 2 + 1, 14, 14, dart,
                                     DartDirectionLeft, 0, 0, [this](TSender) { Toggle(); });
  DartControlEx->DartRectangle->SetMargins(20, 4, 10, 4);
  DartControlEx->DartRectangle->SetAlign(TAlignLayout::Right);

  ContentHeight = aContentHeight;
  // The content is a sibling of the bar, not its child, and starts with height 0. With Y = 10 and
  // a bar 30 high it begins at 10 + 30 + 2 = 42.
  FmxRectangle* content =
      CreateRectangle(AOwner, aParent, aContentColor, X, Y + aHeight + 2, aWidth, 0, nullptr);
  content->SetHitTest(false);
  ContentRectangleWidget = content->Widget();
  ContentFloatAnimation = linearAnimation(content->Widget(), QStringLiteral("Height"));
}

// DartControlEx goes before the base class frees the child widgets: its destructor still has to
// detach the handlers from the dart area, which is a child of this bar.
TFloatRectangle::~TFloatRectangle() {
  FireFree();
  delete DartControlEx;
}

FmxRectangle* TFloatRectangle::ContentRectangle() const {
  return ContentRectangleWidget ? dynamic_cast<FmxRectangle*>(fmxControl(ContentRectangleWidget)) : nullptr;
}

void TFloatRectangle::SetCaption(const QString& Value) {
  FCaption = Value;
  Repaint();
}

// Does not call OnChangeExpand; Toggle does that for clicks, so setting the state from code stays
// silent.
void TFloatRectangle::SetExpanded(bool Value) {
  if (FExpanded == Value) return;
  FExpanded = Value;
  // The animation belongs to the content widget, which can go before the bar. The new state is
  // stored all the same.
  if (!ContentRectangleWidget) return;
  ContentFloatAnimation->Stop();
  if (Value) {
    // Called before ContentHeight is read, so the handler can still fill the content and set the
    // height it needs.
    if (OnBeforeExpand) OnBeforeExpand(this);
    ContentFloatAnimation->StartValue = 0;
    ContentFloatAnimation->StopValue = ContentHeight;
  } else {
    ContentFloatAnimation->StartValue = ContentHeight;
    ContentFloatAnimation->StopValue = 0;
  }
  ContentFloatAnimation->Start();
  // After a click on the dart this changes nothing, because the dart has already flipped itself.
  // After a click on the bar it is what turns the dart.
  DartControlEx->SetCollapsed(!FExpanded);
}

// Clicks on the bar and on the dart both end here, so OnChangeExpand fires once per toggle, after
// the new state is set and the animation started.
void TFloatRectangle::Toggle() {
  SetExpanded(!FExpanded);
  if (OnChangeExpand) OnChangeExpand(this);
}

// The caption is drawn after the rectangle, which would otherwise paint over it. Padding narrows
// the text area only, not the rectangle.
void TFloatRectangle::PaintShape(FmxCanvas& Canvas, const QRectF& R) {
  PaintRectangle(Canvas, R);
  Canvas.Font = captionFont(FontName, FontSize, FontStyle);
  Canvas.Fill.Kind = TBrushKind::Solid;
  Canvas.Fill.Color = FontColor;
  const TBounds& pad = Padding();
  const QRectF text = R.adjusted(pad.Left, pad.Top, -pad.Right, -pad.Bottom);
  Canvas.FillText(text, FCaption, false, 1, 0, HorzAlign, VertAlign);
}

// --- TDirectionDropDown

namespace {

constexpr TAlphaColor kWhite = 0xFFFFFFFF;
constexpr TAlphaColor kBlack = 0xFF000000;
// Below the anchor, and above the pointer without one.
constexpr float kBelowAnchor = 21;
constexpr float kAbovePointer = 24;

// The angles are relative to a dart that points left at 0 and turn it clockwise: 90 points up, 180
// right, 270 down.
float directionAngle(TDartDirection Direction) {
  switch (Direction) {
    case DartDirectionTop:
      return 90;
    case DartDirectionRight:
      return 180;
    case DartDirectionBottom:
      return 270;
    case DartDirectionLeft:
      break;
  }
  return 0;
}

// A dart pointing left; the indicator turns it.
QPainterPath leftDart() {
  // The tip lies at (5, 8) and the back edge runs from y = 3 to 13, so the dart is centred on the
  // middle height of the 16-unit indicator.
  QPainterPath path;
  path.moveTo(10, 3);
  path.lineTo(5, 8);
  path.lineTo(10, 13);
  path.closeSubpath();
  return path;
}

}  // namespace

// Builds the hidden panel and the indicator under two separate parents, so the two can sit in
// different places of the window.
TDirectionDropDown::TDirectionDropDown(QObject* aOwner, FmxControl* aDropParent, float aDropWidth,
                                       float aDropHeight, FmxControl* aIndicatorParent, float aIndicatorX,
                                       float aIndicatorY, TAlphaColor aFillColor, TAlphaColor aGlyphColor,
                                       TAlphaColor aHoverColor)
    : QObject(aOwner), FillColor(aFillColor), GlyphColor(aGlyphColor), HoverColor(aHoverColor) {
  FmxRectangle* drop = CreateRectangle(aOwner, aDropParent, kWhite, 0, 0, aDropWidth, aDropHeight, nullptr);
  drop->SetStrokeKind(TBrushKind::Solid);
  drop->SetStrokeColor(0xFFC0C0C0);
  drop->SetStrokeThickness(0.5f);
  drop->SetXRadius(5);
  drop->SetYRadius(5);
  drop->SetVisible(false);
  DropDown = drop->Widget();
  Edit = CreateEdit(aOwner, drop, QString(), 4, 4, aDropWidth - 8, 27, QString(), 14, kBlack, {},
                    TTextAlign::Leading, nullptr, nullptr, false, nullptr, nullptr, nullptr, false, false,
                    true, false, 0xFFC0C0C0);

  FmxRectangle* indicator =
      CreateRectangle(aOwner, aIndicatorParent, aFillColor, aIndicatorX, aIndicatorY, 16, 16, nullptr);
  indicator->SetHitTest(true);
  // Asks the panel itself instead of keeping a flag, so the click is also right after the panel
  // was hidden by other means.
  indicator->OnClick = [this](TSender) {
    if (IsOpen())
      Close();
    else
      Open();
  };
  Indicator = indicator->Widget();
  Glyph = new FmxPath(indicator->Widget());
  Glyph->SetBounds(0, 0, 16, 16);
  Glyph->SetWrapMode(TPathWrapMode::Original);
  Glyph->SetData(leftDart());
  Glyph->SetStrokeKind(TBrushKind::None);
  Glyph->SetFillKind(TBrushKind::Solid);
  Glyph->SetHitTest(false);

  const QString fill = QStringLiteral("Fill.Color");
  // The triggers start these animations when the pointer enters or leaves the indicator. Their
  // colours are still unset here; SetLook writes them.
  FHoverEnter = new FmxColorAnimation(indicator->Widget());
  FHoverEnter->SetPropertyName(fill);
  FHoverEnter->Trigger = QStringLiteral("IsMouseOver=true");
  FHoverExit = new FmxColorAnimation(indicator->Widget());
  FHoverExit->SetPropertyName(fill);
  FHoverExit->Trigger = QStringLiteral("IsMouseOver=false");

  // Has to come after the glyph and both animations exist, because SetLook writes to all three.
  SetLook(FillColor, 0, GlyphColor, HoverColor);
  SetDirection(DartDirectionRight);
}

// The indicator lives with its parent and may remain; its click handler holds this and must not
// run afterwards.
TDirectionDropDown::~TDirectionDropDown() {
  if (FmxRectangle* indicator = IndicatorRectangle()) indicator->OnClick = nullptr;
}

FmxRectangle* TDirectionDropDown::DropDownRectangle() const {
  return DropDown ? dynamic_cast<FmxRectangle*>(fmxControl(DropDown)) : nullptr;
}

FmxRectangle* TDirectionDropDown::IndicatorRectangle() const {
  return Indicator ? dynamic_cast<FmxRectangle*>(fmxControl(Indicator)) : nullptr;
}

void TDirectionDropDown::SetDirection(TDartDirection Value) {
  FDirection = Value;
  // The glyph is a child of the indicator, so the test of Indicator covers both.
  if (Indicator) Glyph->SetRotationAngle(directionAngle(Value));
}

void TDirectionDropDown::SetLook(TAlphaColor Fill, TAlphaColor Stroke, TAlphaColor GlyphFill,
                                 TAlphaColor Hover) {
  FmxRectangle* indicator = IndicatorRectangle();
  if (!indicator) return;
  // A hover animation still running would overwrite the new fill with its old colours.
  if (FHoverEnter) FHoverEnter->Stop();
  if (FHoverExit) FHoverExit->Stop();
  indicator->SetFillKind(TBrushKind::Solid);
  indicator->SetFillColor(Fill);
  // A stroke colour of 0 means no border.
  indicator->SetStrokeKind(Stroke != 0 ? TBrushKind::Solid : TBrushKind::None);
  if (Stroke != 0) {
    indicator->SetStrokeColor(Stroke);
    indicator->SetStrokeThickness(1);
  }
  Glyph->SetFillColor(GlyphFill);
  // Entering runs from Fill to Hover and leaving runs back, so both need the new pair whenever the
  // look changes.
  if (FHoverEnter) {
    FHoverEnter->StartValue = Fill;
    FHoverEnter->StopValue = Hover;
  }
  if (FHoverExit) {
    FHoverExit->StartValue = Hover;
    FHoverExit->StopValue = Fill;
  }
}

void TDirectionDropDown::Open() {
  SetDirection(DartDirectionBottom);
  // Open, the indicator keeps its white under the pointer.
  SetLook(kWhite, kBlack, kBlack, kWhite);
  Show();
}

// Restores the colours given to the constructor, which Open replaced on the indicator but left
// untouched in the fields.
void TDirectionDropDown::Close() {
  if (DropDown) DropDown->hide();
  SetDirection(DartDirectionRight);
  SetLook(FillColor, 0, GlyphColor, HoverColor);
}

// isHidden looks at the panel's own state. A panel left open inside a parent that is currently
// hidden therefore still counts as open.
bool TDirectionDropDown::IsOpen() const {
  return DropDown && !DropDown->isHidden();
}

void TDirectionDropDown::Show() {
  FmxRectangle* drop = DropDownRectangle();
  if (!drop) return;
  QWidget* dropParent = DropDown->parentWidget();
  // Form coordinates: those of the top-level widget that holds the drop-down.
  QWidget* form = DropDown->window();
  QPointF p;
  if (Anchor) {
    // mapTo requires form to be an ancestor of Anchor, so anchor and panel must belong to the same
    // window.
    const QPointF anchor = Anchor->mapTo(form, QPoint(0, 0));
    // Right-aligned, the right edges meet: an anchor at x = 300 with width 40 and a panel 200 wide
    // give 300 + 40 - 200 = 140. The drop of 21 counts from the anchor's top, so y = 50 gives 71.
    p = QPointF(RightAligned ? anchor.x() + Anchor->width() - drop->Width() : anchor.x(),
                anchor.y() + kBelowAnchor);
  } else {
    QPoint cursor;
    GetCursorPosEx(cursor);
    p = QPointF(form->mapFromGlobal(cursor)) - QPointF(0, kAbovePointer);
  }
  // A widget's position counts from its parent, so form coordinates are converted when the panel
  // sits deeper in the window.
  if (dropParent && dropParent != form) p = QPointF(dropParent->mapFrom(form, p.toPoint()));
  drop->SetPosition(p);
  drop->SetVisible(true);
  // Siblings created later would otherwise cover the panel.
  drop->BringToFront();
  // Comes last because a hidden edit field cannot take the keyboard focus.
  if (Edit) Edit->SetFocus();
}
