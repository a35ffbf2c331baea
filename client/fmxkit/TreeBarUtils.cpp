/*
 * Builds a collapsible tree of caption rows in a side bar with a header, a scrolling middle and a
 * footer. The bar's constructor makes the frame and two empty button lists; the caller fills the
 * lists, and InitialisizeButtons then creates the row widgets level by level. Each button owns the
 * list of its children, whose rows are built inside its own area, so expanding means animating
 * that area's height. Clicks travel from a caption or arrow through the bar to the caller's
 * handlers, which may rebuild the bar meanwhile. Widget handlers therefore hold a shared token
 * that is nulled when the button drops its controls or is freed.
 */
#include "TreeBarUtils.h"

#include <exception>

#include "FmxImageList.h"
#include "GlyphFolder.h"
#include "MyControlsImages.h"
#include "MyControlsUtils.h"
#include "ProtocolUtils.h"
#include "TokenizerUtils.h"

VELMORA_PROPERTIES(TFloatButton)
VELMORA_PROPERTIES(TFloatButtons)

namespace {

constexpr TAlphaColor kLineColor = 0xFF808080;
const QString kFontColor = QStringLiteral("TextSettings.FontColor");

// Casts from the kit's control interface to the concrete widget class. A mismatch gives null, and
// the callers use the result at once, so Widget must be the class that the Create function really
// builds.
template <class Widget, class Interface>
Widget* widgetOf(Interface* Control) {
  return dynamic_cast<Widget*>(Control);
}

// Sets the start value alone; the stop value and the start of the run come later, from
// AnimateHeight, AnimateArrow or ArrowClick.
FmxFloatAnimation* linearAnimation(QObject* Control, const QString& PropertyName, float StartValue) {
  auto* animation = new FmxFloatAnimation(Control);
  animation->SetPropertyName(PropertyName);
  animation->SetDuration(0.2f);
  animation->setEasingCurve(QEasingCurve::Linear);
  animation->StartValue = StartValue;
  return animation;
}

// A thin separating line, inset by 10 on the left and right. Align decides which edge of Parent it
// keeps to: the header's line sits at the bottom, the footer's at the top.
FmxLineWidget* barLine(QObject* Owner, FmxControl* Parent, float Width, TAlignLayout Align) {
  auto* line = widgetOf<FmxLineWidget>(
      CreateLine(Owner, Parent, kLineColor, 0, 0, Width, 1, TStrokeDash::Solid, 0.5f));
  line->SetLineType(TLineType::Top);
  line->SetMargins(10, 0, 10, 0);
  line->SetAlign(Align);
  return line;
}

// Freed after the event that runs now: the bar is rebuilt from handlers of its own captions,
// whose widgets must outlive their event. Hidden at once, it leaves the layout at once.
void freeLater(QWidget* Widget) {
  // Null is accepted, so a button or bar whose controls were not built, or are already gone, can
  // be cleared again.
  if (!Widget) return;
  Widget->hide();
  Widget->deleteLater();
}

}  // namespace

// --- TFloatButton

TFloatButton::TFloatButton(TCollection* Collection) : TVisibleCollectionItem(Collection) {
  // Null when the button is created in another kind of collection. It then finds no bar and copies
  // no colours or fonts.
  Parent = dynamic_cast<TFloatButtons*>(Collection);
  // The style is copied once, at creation: changing the bar's colours or font later does not reach
  // buttons that exist already.
  if (const TFloatBar* bar = GetFloatBar()) {
    EnterColor = bar->EnterColor;
    FontName = bar->FontName;
    FontSize = bar->FontSize;
    FontColor = bar->FontColor;
    FontStyles = bar->FontStyles;
  }
  // The child list exists from here until the destructor, so the other methods use it without a
  // null check. It takes over the image list that Parent has at this moment.
  FloatButtons = new TFloatButtons(Parent ? Parent->Owner : nullptr, this);
  if (Parent) FloatButtons->ImageList = Parent->ImageList;
}

TFloatButton::~TFloatButton() {
  // Comes first, so that a widget outliving this button finds a null token instead of a freed
  // object.
  Detach();
  delete FloatButtons;
}

void TFloatButton::Detach() {
  // The handlers stay (one of them may be running): they find the button gone. Controls built
  // later get a token of their own.
  *FSelf = nullptr;
  // Handlers built earlier keep sharing the old token, which now stays null for good. Reusing it
  // for the next set of controls would bring those handlers back to life.
  FSelf = std::make_shared<TFloatButton*>(this);
}

// Null for a top-level button, because its list's Parent is the bar and not a button.
TFloatButton* TFloatButton::GetParentButton() const {
  return Parent ? dynamic_cast<TFloatButton*>(Parent->Parent) : nullptr;
}

// Climbs from list to list: a list's Parent is either the bar, which ends the search, or a button,
// whose own Parent is the next list up. A chain that ends without a bar gives null.
TFloatBar* TFloatButton::GetFloatBar() const {
  const TFloatButtons* list = Parent;
  while (list) {
    if (auto* bar = dynamic_cast<TFloatBar*>(list->Parent)) return bar;
    const auto* button = dynamic_cast<const TFloatButton*>(list->Parent);
    list = button ? button->Parent : nullptr;
  }
  return nullptr;
}

bool TFloatButton::Enabled() const {
  return Rectangle && Rectangle->Enabled();
}

// The state is kept in the row's widgets alone. Before Initialisize the call has no effect, and
// Enabled reads false.
void TFloatButton::SetEnabled(bool Value) {
  if (!Rectangle) return;
  Rectangle->SetEnabled(Value);
  if (LabelCaption) LabelCaption->SetEnabled(Value);
  Rectangle->Repaint();
}

bool TFloatButton::Visible() const {
  return Rectangle && Rectangle->Visible();
}

// Hiding Rectangle hides the child rows too, since they are built inside it.
void TFloatButton::SetVisible(bool Value) {
  if (Rectangle) Rectangle->SetVisible(Value);
}

// Rectangle is the button's whole area and LabelRectangle the row at its top. The area starts one
// row high, so child rows lie beyond its lower edge until it grows. Children must be in the list
// before this call: their rows and this button's arrow are made here.
void TFloatButton::Initialisize(QObject* aOwner, FmxControl* aParent, int Level,
                                const TFloatButtonHandler& LabelOnClick,
                                const TFloatButtonHandler& ImageOnClick,
                                const TFloatButtonMouseHandler& LabelOnMouseDown) {
  const TFloatBar* bar = GetFloatBar();
  const TAlphaColor background = bar ? bar->BackgroundColor : 0;
  FmxControl* host = Fmx::childHost(aParent);
  const float width = host ? host->Width() : 0;
  const float rowHeight = static_cast<float>(CollapsedHeight);

  // Placed far below and then aligned to the top, it lands below the rows already there.
  Rectangle = widgetOf<FmxRectangleWidget>(
      CreateRectangle(aOwner, aParent, background, 0, 2000, width, rowHeight, nullptr));
  Rectangle->SetAlign(TAlignLayout::Top);
  // Made before the child rows, so it stays above them when they are aligned to the top of the
  // same area.
  LabelRectangle = widgetOf<FmxRectangleWidget>(
      CreateRectangle(aOwner, Rectangle, background, 0, 2000, width, rowHeight, nullptr));
  LabelRectangle->SetAlign(TAlignLayout::Top);

  if (IsSeparator) {
    SeparatorLine = barLine(aOwner, LabelRectangle, 200, TAlignLayout::Bottom);
    // Its bottom margin puts it through the middle of the row.
    SeparatorLine->SetMargins(10, 0, 10, rowHeight / 2);
  } else {
    // Each level shifts the caption by one indent. With StartX 32 and Indent 16, a button at level
    // 2 starts at 32 + 2 * 16 = 64.
    float x = static_cast<float>((bar ? bar->StartX : 32.0) + Level * (bar ? bar->Indent : 16.0));
    const bool withImage = ImageIndex() >= 0 && bar && bar->ImageList;
    if (withImage) {
      CaptionImage =
          widgetOf<FmxImageWidget>(CreateImage(aOwner, LabelRectangle, QString(), x, 13, 16, 16, 1));
      // An index the list lacks leaves the image empty.
      CaptionImage->SetBitmap(bar->ImageList->Bitmap(QSize(16, 16), ImageIndex()));
      // Room for the 16 wide image and a gap of 4: a caption at 64 moves to 84.
      x += 20;
    }
    LabelCaption = widgetOf<FmxLabelWidget>(CreateLabel(aOwner, LabelRectangle, Caption, x, 8, 200, FontName,
                                                        static_cast<float>(FontSize), FontColor, FontStyles,
                                                        TTextAlign::Leading, false, 0, 0));
    // Lets the label itself receive the mouse, which its click handlers and the hover triggers
    // below depend on.
    LabelCaption->SetHitTest(true);
    if (!Hint.isEmpty()) {
      LabelCaption->SetHint(Hint);
      LabelCaption->SetShowHint(true);
    }
    // Captures the token and not the button. A click that arrives after the button was detached
    // reads null and does nothing.
    LabelCaption->OnClick = [self = FSelf, LabelOnClick](TSender) {
      if (*self && LabelOnClick) LabelOnClick(*self);
    };
    LabelCaption->OnMouseDown = [self = FSelf, LabelOnMouseDown](TSender, TMouseButton Button,
                                                                 TShiftState Shift, float X, float Y) {
      if (*self && LabelOnMouseDown) LabelOnMouseDown(*self, Button, Shift, X, Y);
    };
    // Two animations of the same property, one for each direction of hovering. SetSelected and
    // ClearSelection later change their end values, so the triggers can stay active for a selected
    // button.
    ColorAnimationEnter = new FmxColorAnimation(LabelCaption);
    ColorAnimationEnter->SetPropertyName(kFontColor);
    ColorAnimationEnter->StartValue = FontColor;
    ColorAnimationEnter->StopValue = EnterColor;
    ColorAnimationEnter->SetDuration(0.2f);
    ColorAnimationEnter->Trigger = QStringLiteral("IsMouseOver=true");
    ColorAnimationLeave = new FmxColorAnimation(LabelCaption);
    ColorAnimationLeave->SetPropertyName(kFontColor);
    ColorAnimationLeave->StartValue = EnterColor;
    ColorAnimationLeave->StopValue = FontColor;
    ColorAnimationLeave->SetDuration(0.2f);
    ColorAnimationLeave->Trigger = QStringLiteral("IsMouseOver=false");

    if (!RightCaption.isEmpty()) {
      RightLabelCaption = widgetOf<FmxLabelWidget>(CreateLabel(
          aOwner, LabelRectangle, RightCaption, LabelRectangle->Width() - 50, 0, 50, FontName,
          static_cast<float>(FontSize - 3), FontColor, FontStyles, TTextAlign::Trailing, false, 0, 0));
      RightLabelCaption->SetMargins(0, 11, 10, 0);
      RightLabelCaption->SetAlign(TAlignLayout::Right);
    }
    // Decided once, while building: a button that gets its first child later has no arrow until
    // its controls are built again.
    if (FloatButtons->Count() > 0) {
      // The 20 added to x for an image is taken off again, so arrows of one level line up. For a
      // start of 64 both cases give 41: 64 - 23 without an image, 84 - 23 - 20 with one.
      ArrowImage =
          widgetOf<FmxImageWidget>(CreateImage(aOwner, LabelRectangle, GlyphFile(QStringLiteral("Arrow.png")),
                                               x - 23 - (withImage ? 20 : 0), 13, 16, 16, 1));
      ArrowImage->SetHitTest(true);
      ArrowImage->OnClick = [self = FSelf, ImageOnClick](TSender) {
        if (*self && ImageOnClick) ImageOnClick(*self);
      };
      ArrowFloatAnimation = linearAnimation(ArrowImage, QStringLiteral("RotationAngle"), 0);
    }
    // Animates the whole area and not the caption row, so growing it uncovers the child rows.
    FloatAnimation = linearAnimation(Rectangle, QStringLiteral("Height"), rowHeight);
  }

  // Builds the children into this button's area, one level deeper; the recursion ends at an empty
  // list. Their handlers are the same ones, each called with the child's own button.
  FloatButtons->Initialisize(aOwner, Rectangle, Level + 1, LabelOnClick, ImageOnClick, LabelOnMouseDown);

  // A state set before the controls existed shows at once.
  if (FExpanded) {
    // Set directly, without animation, so a rebuilt bar appears with its open branches already
    // open.
    Rectangle->SetHeight(static_cast<float>(NeededHeight()));
    if (ArrowImage) ArrowImage->SetRotationAngle(90);
  }
  if (FSelected) {
    // SetSelected returns early for a button that is already selected; without this reset the new
    // label would keep the normal font colour.
    FSelected = false;
    SetSelected(true);
  }
}

// Computed from the expanded flags and not from widget heights, so it gives the final height even
// while an animation runs. An expanded button with three collapsed children needs 4 *
// CollapsedHeight; if one of those is expanded with two children of its own, it needs 6.
double TFloatButton::NeededHeight() const {
  double height = CollapsedHeight;
  if (FExpanded)
    for (int i = 0; i < FloatButtons->Count(); ++i) height += FloatButtons->GetItem(i)->NeededHeight();
  return height;
}

void TFloatButton::AnimateHeight(float From, float To) {
  if (!FloatAnimation) {
    // A separator has no animation: its area takes the height at once.
    if (Rectangle) Rectangle->SetHeight(To);
    return;
  }
  FloatAnimation->Stop();
  FloatAnimation->StartValue = From;
  FloatAnimation->StopValue = To;
  FloatAnimation->Start();
}

void TFloatButton::AnimateArrow(float From, float To) {
  if (!ArrowFloatAnimation) return;
  ArrowFloatAnimation->Stop();
  ArrowFloatAnimation->StartValue = From;
  ArrowFloatAnimation->StopValue = To;
  ArrowFloatAnimation->Start();
}

// Works without controls too: the flag is stored, and Initialisize applies it when the row is
// built.
void TFloatButton::SetExpanded(bool Value) {
  // A button without children cannot be expanded; asking for it collapses the button or changes
  // nothing.
  if (FloatButtons->Count() == 0) Value = false;
  if (Value == FExpanded) return;
  FExpanded = Value;
  if (FloatAnimation) FloatAnimation->Stop();
  if (ArrowFloatAnimation) ArrowFloatAnimation->Stop();
  if (Rectangle) {
    const float collapsed = static_cast<float>(CollapsedHeight);
    if (FExpanded) {
      AnimateHeight(collapsed, static_cast<float>(NeededHeight()));
      AnimateArrow(0, 90);
    } else {
      // Starts from the height the area has now, which need not be the full height of the open
      // branch.
      AnimateHeight(Rectangle->Height(), collapsed);
      AnimateArrow(90, 0);
    }
  }
  // The parent's area encloses this one, so its height must follow. The flag has changed already,
  // so NeededHeight counts the new state.
  if (TFloatButton* parent = GetParentButton()) parent->ArrangeHeight();
}

// Fits the area to the current flags without changing them. For a collapsed button the target is
// CollapsedHeight, so a child that expands inside it does not open it.
void TFloatButton::ArrangeHeight() {
  if (!Rectangle) return;
  if (FloatAnimation) FloatAnimation->Stop();
  const float needed = static_cast<float>(NeededHeight());
  // Equal heights need nothing: restarting the last animation would run an old range again.
  if (Rectangle->Height() != needed) AnimateHeight(Rectangle->Height(), needed);
}

// Writing false drops the flag alone; the colours go back in ClearSelection. Other buttons are not
// deselected here, which is why TFloatBar::SetSelectedButton clears them first.
void TFloatButton::SetSelected(bool Value) {
  if (!Value || FSelected) {
    FSelected = Value;
    return;
  }
  FSelected = true;
  if (LabelCaption) LabelCaption->SetFontColor(EnterColor);
  // Hovering keeps the selection colour.
  for (FmxColorAnimation* animation : {ColorAnimationEnter.data(), ColorAnimationLeave.data()}) {
    // A separator, or a button without controls, has no animations.
    if (!animation) continue;
    animation->StartValue = EnterColor;
    animation->StopValue = EnterColor;
  }
}

// Resets this button and everything below it, whether selected or not, so no search for the
// selected one is needed.
void TFloatButton::ClearSelection() {
  FSelected = false;
  if (LabelCaption) LabelCaption->SetFontColor(FontColor);
  // Restores the hover ranges that SetSelected had narrowed to EnterColor at both ends.
  if (ColorAnimationEnter) {
    ColorAnimationEnter->StartValue = FontColor;
    ColorAnimationEnter->StopValue = EnterColor;
  }
  if (ColorAnimationLeave) {
    ColorAnimationLeave->StartValue = EnterColor;
    ColorAnimationLeave->StopValue = FontColor;
  }
  FloatButtons->ClearSelections();
}

void TFloatButton::NilControls() {
  try {
    // The children's controls go with Rectangle; none of them may call back into its button.
    std::function<void(TFloatButtons*)> detach = [&](TFloatButtons* List) {
      for (int i = 0; i < List->Count(); ++i) {
        List->GetItem(i)->Detach();
        detach(List->GetItem(i)->FloatButtons);
      }
    };
    // The whole branch is detached before the widgets are released: they live on until the
    // deferred deletion, and events may still reach them until then.
    Detach();
    detach(FloatButtons);
    freeLater(Rectangle);
    // Marks the button as having no controls. Enabled and Visible read false from here on, and the
    // setters leave the widgets alone.
    Rectangle = nullptr;
  } catch (const std::exception& e) {
    if (ProtocolManager)
      ProtocolManager->SendToMainThread(
          ptException, QStringLiteral("TFloatButton.NilControls... ") + QString::fromUtf8(e.what()));
  }
}

// --- TFloatButtons

TFloatButtons::TFloatButtons(QObject* aOwner, TObject* aParent)
    : TVisibleCollection(ItemClassOf<TFloatButton>()), Owner(aOwner), Parent(aParent) {}

// Fills in the data alone; the row appears when the list is initialised.
TFloatButton* TFloatButtons::AddEx(const QString& aCaption, const QByteArray& aID, QObject* aTagObject,
                                   QObject* aTagObject2, int aImageIndex) {
  TFloatButton* button = Add();
  button->Caption = aCaption;
  button->SetID(aID);
  button->TagObject = aTagObject;
  button->TagObject2 = aTagObject2;
  button->SetImageIndex(aImageIndex);
  return button;
}

// Each new row lands below the ones before it, so list order becomes the order from top to bottom.
void TFloatButtons::Initialisize(QObject* aOwner, FmxControl* ParentFmxObject, int Level,
                                 const TFloatButtonHandler& LabelOnClick,
                                 const TFloatButtonHandler& ImageOnClick,
                                 const TFloatButtonMouseHandler& LabelOnMouseDown) {
  for (int i = 0; i < Count(); ++i)
    GetItem(i)->Initialisize(aOwner, ParentFmxObject, Level, LabelOnClick, ImageOnClick, LabelOnMouseDown);
}

void TFloatButtons::ClearSelections() {
  for (int i = 0; i < Count(); ++i) GetItem(i)->ClearSelection();
}

// Searches depth first, a button before its children and its whole branch before the next sibling.
// With A holding A1 and A2, followed by B, the order is A, A1, A2, B. The first match wins; null
// means there is none.
TFloatButton* TFloatButtons::FirstOf(const std::function<bool(const TFloatButton*)>& Match) const {
  for (int i = 0; i < Count(); ++i) {
    TFloatButton* button = GetItem(i);
    if (Match(button)) return button;
    if (TFloatButton* found = button->FloatButtons->FirstOf(Match)) return found;
  }
  return nullptr;
}

TFloatButton* TFloatButtons::ButtonOfTagObject(const QObject* aTagObject) const {
  // Without this check, null would match the first button that has no tag object.
  if (!aTagObject) return nullptr;
  return FirstOf([aTagObject](const TFloatButton* B) { return B->TagObject == aTagObject; });
}

TFloatButton* TFloatButtons::ButtonOfTagObject2(const QObject* aTagObject) const {
  if (!aTagObject) return nullptr;
  return FirstOf([aTagObject](const TFloatButton* B) { return B->TagObject2 == aTagObject; });
}

TFloatButton* TFloatButtons::ButtonOfID(const QByteArray& aID) const {
  // An empty ID would otherwise match the first button without an ID.
  if (aID.isEmpty()) return nullptr;
  return FirstOf([&aID](const TFloatButton* B) { return SameAnsiText(B->ID(), aID); });
}

bool TFloatButtons::ExistID(const QByteArray& aID) const {
  return ButtonOfID(aID) != nullptr;
}

TFloatButton* TFloatButtons::SelectedButton() const {
  return FirstOf([](const TFloatButton* B) { return B->Selected(); });
}

// --- TFloatBar

TFloatBar::TFloatBar(QObject* aOwner, FmxControl* aParent, float aX, float aY, float aWidth, float aHeight,
                     TAlphaColor aBackgroundColor, TAlphaColor aEnterColor, TAlphaColor aStrokeColor,
                     TAlignLayout aAlign, const QString& aFontName, double aFontSize, TAlphaColor aFontColor)
    : QObject(aOwner),
      Owner(aOwner),
      Parent(aParent),
      BackgroundColor(aBackgroundColor),
      EnterColor(aEnterColor),
      FontName(aFontName),
      FontSize(aFontSize),
      FontColor(aFontColor) {
  // The outer frame takes aAlign; the header, spacer, scroll box and footer are created inside it
  // and share its height.
  Rectangle = widgetOf<FmxRectangleWidget>(CreateClickRectangle(aOwner, aParent, aBackgroundColor, aX, aY,
                                                                aWidth, aHeight, aStrokeColor,
                                                                TBrushKind::Solid, false, nullptr));
  Rectangle->SetAlign(aAlign);

  HeaderRectangle =
      widgetOf<FmxRectangleWidget>(CreateClickRectangle(aOwner, Rectangle, aBackgroundColor, 0, 0, aWidth, 60,
                                                        aStrokeColor, TBrushKind::Solid, false, nullptr));
  HeaderRectangle->SetAlign(TAlignLayout::Top);
  HeaderLabel = widgetOf<FmxLabelWidget>(CreateLabel(aOwner, HeaderRectangle, QString(), 0, 0, aWidth,
                                                     FontName, static_cast<float>(FontSize), FontColor,
                                                     FontStyles, TTextAlign::Center, false, 60, 0));
  HeaderLabel->SetVertAlign(TTextAlign::Center);
  HeaderLabel->SetAlign(TAlignLayout::Client);
  HeaderLine = barLine(aOwner, HeaderRectangle, aWidth, TAlignLayout::Bottom);

  DistanceRectangle = widgetOf<FmxRectangleWidget>(
      CreateRectangle(aOwner, Rectangle, aBackgroundColor, 0, 60, aWidth, 30, nullptr));
  DistanceRectangle->SetAlign(TAlignLayout::Top);

  // The fixed parts take 60 + 30 + 250 = 340. With aHeight 800 the box gets 460 and runs from 90
  // to 550, where the footer begins. Below 340 the height is held at 0 instead of going negative.
  ScrollBox = CreateScrollBox(aOwner, Rectangle, 0, 90, aWidth, qMax(0.0f, aHeight - 340), nullptr);
  // Keeps the side margins but drops those above and below, so the rows meet the spacer and the
  // footer without a gap.
  const TBounds margins = ScrollBox->Margins();
  ScrollBox->SetMargins(margins.Left, 0, margins.Right, 0);
  ScrollBox->SetAlign(TAlignLayout::Client);
  // The area below the last row is filled with the bar's background (the rows hide the bar's
  // frame, so must the empty area).
  ScrollBox->Content()->setAutoFillBackground(false);
  // The fill colour comes from the palette. This is a copy, so it has to be set on the viewport
  // again after the change.
  QPalette palette = ScrollBox->viewport()->palette();
  palette.setColor(QPalette::Window, Fmx::alphaColor(aBackgroundColor));
  ScrollBox->viewport()->setPalette(palette);
  ScrollBox->viewport()->setAutoFillBackground(true);

  FooterRectangle = widgetOf<FmxRectangleWidget>(CreateRectangle(
      aOwner, Rectangle, aBackgroundColor, 0, qMax(0.0f, aHeight - 250), aWidth, 250, nullptr));
  FooterRectangle->SetAlign(TAlignLayout::Bottom);
  FooterLine = barLine(aOwner, FooterRectangle, aWidth, TAlignLayout::Top);

  // Both lists name the bar as their Parent, which is where GetFloatBar stops climbing.
  FloatButtons = new TFloatButtons(aOwner, this);
  FooterButtons = new TFloatButtons(aOwner, this);
}

TFloatBar::~TFloatBar() {
  // Row handlers capture the bar as well, but they test the button's token first. A freed button
  // has nulled it, so a caption that is still alive does not call into the freed bar.
  delete FloatButtons;
  delete FooterButtons;
}

void TFloatBar::CaptionClick(TFloatButton* Button) {
  // Button is not used after the handler returns, because the handler may have rebuilt the bar and
  // freed it.
  if (Button && FloatButtonOnExecute) FloatButtonOnExecute(this, Button);
}

void TFloatBar::CaptionMouseDown(TFloatButton* Button, TMouseButton MouseButton, TShiftState Shift, float X,
                                 float Y) {
  if (Button && FloatButtonOnMouseDown) FloatButtonOnMouseDown(Button, MouseButton, Shift, X, Y);
}

// The state changes before the caller's handler runs, so the handler sees the new Expanded value.
void TFloatBar::ArrowClick(TFloatButton* Button) {
  if (!Button) return;
  Button->SetExpanded(!Button->Expanded());
  if (FloatButtonOnExpanded) {
    FloatButtonOnExpanded(this, Button);
    // The handler may have rebuilt the bar and freed the button.
    if (!Holds(Button)) return;
  }
  if (!Button->ArrowFloatAnimation) return;
  Button->ArrowFloatAnimation->Stop();
  // Read again after the handler, which may have changed the state: an expanded button turns its
  // arrow from 0 to 90, a collapsed one from 90 to 0.
  Button->ArrowFloatAnimation->StartValue = Button->Expanded() ? 0 : 90;
  Button->ArrowFloatAnimation->StopValue = Button->Expanded() ? 90 : 0;
  Button->ArrowFloatAnimation->Start();
}

// Compares addresses at every depth of both lists and does not read through Button, so a pointer
// to a freed button may be passed.
bool TFloatBar::Holds(const TFloatButton* Button) const {
  const auto same = [Button](const TFloatButton* B) { return B == Button; };
  return FloatButtons->FirstOf(same) || FooterButtons->FirstOf(same);
}

// Call it after the lists are filled. It builds a new row for each button without removing earlier
// ones, so Clear has to come before a rebuild. A container released by NilControls is skipped.
void TFloatBar::InitialisizeButtons() {
  const TFloatButtonHandler click = [this](TFloatButton* Button) { CaptionClick(Button); };
  const TFloatButtonHandler arrow = [this](TFloatButton* Button) { ArrowClick(Button); };
  const TFloatButtonMouseHandler down = [this](TFloatButton* Button, TMouseButton MouseButton,
                                               TShiftState Shift, float X, float Y) {
    CaptionMouseDown(Button, MouseButton, Shift, X, Y);
  };
  if (ScrollBox) FloatButtons->Initialisize(Owner, ScrollBox, 0, click, arrow, down);
  if (FooterRectangle) FooterButtons->Initialisize(Owner, FooterRectangle, 0, click, arrow, down);
}

void TFloatBar::Clear() {
  for (TFloatButtons* list : {FloatButtons, FooterButtons}) {
    // Must precede the list's Clear: freeing a button detaches its handlers but does not remove
    // its widgets. The top level is enough, since each Rectangle contains the rows of its branch.
    for (int i = 0; i < list->Count(); ++i) list->GetItem(i)->NilControls();
    list->Clear();
  }
}

void TFloatBar::ClearSelections() {
  FloatButtons->ClearSelections();
  FooterButtons->ClearSelections();
}

// Clearing first keeps at most one button selected across the main rows and the footer. Null just
// removes the selection.
void TFloatBar::SetSelectedButton(TFloatButton* FloatButton) {
  ClearSelections();
  if (FloatButton) FloatButton->SetSelected(true);
}

TFloatButton* TFloatBar::SelectedButton() const {
  // The main rows take precedence over the footer.
  if (TFloatButton* button = FloatButtons->SelectedButton()) return button;
  return FooterButtons->SelectedButton();
}

// Compares captions without regard to case, among the top-level buttons alone; child buttons are
// not searched, unlike in ButtonOfID. With equal captions the main list comes before the footer.
TFloatButton* TFloatBar::SearchButton(const QString& aCaption) const {
  for (const TFloatButtons* list : {FloatButtons, FooterButtons})
    for (int i = 0; i < list->Count(); ++i)
      if (list->GetItem(i)->Caption.compare(aCaption, Qt::CaseInsensitive) == 0) return list->GetItem(i);
  return nullptr;
}

// Handles the top level alone: a hidden area hides its child rows with it.
void TFloatBar::UnVisibleAllButtons() {
  for (TFloatButtons* list : {FloatButtons, FooterButtons})
    for (int i = 0; i < list->Count(); ++i) list->GetItem(i)->SetVisible(false);
}

// Passes the state to the top-level rows; a button without controls ignores it.
void TFloatBar::SetEnabled(bool Value) {
  FEnabled = Value;
  for (TFloatButtons* list : {FloatButtons, FooterButtons})
    for (int i = 0; i < list->Count(); ++i) list->GetItem(i)->SetEnabled(Value);
}

// Releases the two containers together with the rows in them, while the header, the lists and
// their buttons remain. InitialisizeButtons builds nothing afterwards, as it checks both pointers.
void TFloatBar::NilControls() {
  freeLater(ScrollBox);
  ScrollBox = nullptr;
  freeLater(FooterRectangle);
  FooterRectangle = nullptr;
}

void TFloatBar::Draw() {}
