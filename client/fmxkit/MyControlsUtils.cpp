/*
 * Builds the kit's labels, edits, spin edits, memos, lines, scroll boxes, rectangles and sliders,
 * and holds helpers for focus, form lookup and silent value changes. A builder resolves its parent
 * through childHost, so that children of a scroll box land on its content, then sets geometry,
 * text and font, and attaches the change handlers last so that filling the control does not call
 * them. Framed controls put the bounds on a white rectangle and let the inner control fill it. The
 * larger builders are made of the smaller ones, for instance CreateSearchEdit of a label, an edit
 * and an image button.
 */
#include "MyControlsUtils.h"

#include <QApplication>
#include <QFocusEvent>
#include <QScroller>
#include <QScrollerProperties>
#include <exception>

#include "FmxForms.h"
#include "FmxImageList.h"
#include "FmxItems.h"
#include "MyControlsImages.h"
#include "SpeicherManagerUtils.h"

namespace {

constexpr TAlphaColor kWhite = 0xFFFFFFFF;
constexpr TAlphaColor kBlack = 0xFF000000;
constexpr TAlphaColor kSilver = 0xFFC0C0C0;
const char* const kEditStyle = "Edit2Style1";
const char* const kSliderStyle = "TMSFMXSlider1Style1";
const char* const kSuggestEditStyle = "SuggestEditStyle";

QString familyOrCalibri(const QString& Family) {
  return Family.isEmpty() ? QStringLiteral("Calibri") : Family;
}

// Bold and italic go into the font's creation, underline and strike-out are set afterwards, so a
// change to the style flags has two places to look at.
QFont kitFont(const QString& Family, float Size, TFontStyles Style) {
  QFont font = Fmx::fmxFont(familyOrCalibri(Family), Size, Style.testFlag(fsBold), Style.testFlag(fsItalic));
  font.setUnderline(Style.testFlag(fsUnderline));
  font.setStrikeOut(Style.testFlag(fsStrikeOut));
  return font;
}

Qt::Alignment horizontal(TTextAlign Align) {
  switch (Align) {
    case TTextAlign::Center:
      return Qt::AlignHCenter;
    case TTextAlign::Trailing:
      return Qt::AlignRight;
    case TTextAlign::Leading:
      break;
  }
  // Leading leaves the switch and ends here, as does a value outside the enumeration, so there is
  // a result for every input.
  return Qt::AlignLeft;
}

// The font application of the builders: family (empty: "Calibri"), size, the colour only when
// non-zero, the style. A widget's style-book fragment sets no font or text colour, so these win.
void applyFont(QWidget* Widget, const QString& Family, float Size, TAlphaColor Color, TFontStyles Style) {
  Widget->setFont(kitFont(Family, Size, Style));
  if (Color != 0) {
    // Works on a copy of the widget's palette, so its other roles stay. Both text roles are set
    // because Qt draws text in input fields with Text and text on plain widgets with WindowText.
    QPalette palette = Widget->palette();
    palette.setColor(QPalette::Text, Fmx::alphaColor(Color));
    palette.setColor(QPalette::WindowText, Fmx::alphaColor(Color));
    Widget->setPalette(palette);
  }
}

// The white frame of the framed edits, spin edits and rounded memos: radius 5, a border of
// 0.5 in BorderColor unless NoBorder.
FmxRectangle* roundedFrame(FmxControl* Parent, float X, float Y, float Width, float Height,
                           TAlphaColor BorderColor, bool NoBorder) {
  // The frame is created in widget form because the edit, spin edit or memo put into it is a real
  // widget. A parent without a widget gives a frame without a parent.
  FmxRectangle* frame =
      FmxRectangle::Create(Fmx::childHost(Parent) ? Fmx::childHost(Parent)->Widget() : nullptr);
  frame->SetBounds(X, Y, Width, Height);
  frame->SetFillKind(TBrushKind::Solid);
  frame->SetFillColor(kWhite);
  frame->SetXRadius(5);
  frame->SetYRadius(5);
  frame->SetStrokeThickness(0.5f);
  frame->SetStrokeColor(BorderColor);
  frame->SetStrokeKind(NoBorder ? TBrushKind::None : TBrushKind::Solid);
  return frame;
}

// The frame's focus shadow shows while the edit inside it has the focus: the frame itself never
// takes the focus, so a shadow triggered by its own focus would never appear.
class FocusFollower : public QObject {
 public:
  // The follower is a child of the effect it switches: it goes with the effect, so m_effect cannot
  // outlive its target, and Qt drops the event filter by itself when the follower is destroyed.
  FocusFollower(QWidget* Focused, QGraphicsEffect* Effect) : QObject(Effect), m_effect(Effect) {
    Focused->installEventFilter(this);
    // Focus events report changes only, so an edit that already has the focus needs its state read
    // once at the start.
    Effect->setEnabled(Focused->hasFocus());
  }

 protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::FocusIn) m_effect->setEnabled(true);
    if (Event->type() == QEvent::FocusOut) m_effect->setEnabled(false);
    // The event is only watched; returning true would keep it from the edit, which then would not
    // notice gaining or losing the focus.
    return false;
  }

 private:
  QGraphicsEffect* m_effect;
};

void addFocusShadow(QObject* AOwner, QWidget* Target, QWidget* Focused) {
  QObject* effect = AddShadowEffect(AOwner, Target, true);
  // When the control that takes the focus carries the shadow itself, the effect's own trigger is
  // enough and no follower is made.
  if (Target == Focused) return;
  if (auto* shadow = qobject_cast<FmxShadowEffect*>(effect)) {
    // The trigger is emptied first, so that the follower alone switches the shadow and the frame's
    // own state has no say in it.
    shadow->SetTrigger(QString());
    new FocusFollower(Focused, shadow);
  }
}

QObject* asObject(FmxControl* Control) {
  // FmxControl is not a QObject itself, but the concrete controls may be both; the cross cast
  // finds the QObject side and gives null for a control without one or for a null pointer.
  return dynamic_cast<QObject*>(Control);
}

// Registered while the kit is loaded, as the platform's presentation factory keeps it.
struct SuggestEditRegistration {
  SuggestEditRegistration() {
    Fmx::registerPresentation(QLatin1String(kSuggestEditStyle),
                              [](TEditEx* Edit) { return new TStyledSuggestEdit(Edit); });
  }
  ~SuggestEditRegistration() { Fmx::unregisterPresentation(QLatin1String(kSuggestEditStyle)); }
};
// Its constructor runs during static initialisation. The style name it uses is a constant pointer
// to a literal and therefore ready by then, whatever the order of the other static objects.
const SuggestEditRegistration suggestEditRegistration;

}  // namespace

namespace Fmx {

FmxControl* childHost(FmxControl* Parent) {
  // A child put on the box instead of its content would not move when the box scrolls. Other
  // parents, and null, are handed back unchanged.
  if (auto* box = dynamic_cast<FmxScrollBox*>(Parent)) return box->Content();
  return Parent;
}

}  // namespace Fmx

void KillFocus(QObject* AOwner, FmxControl* AParent) {
  try {
    // A 1 x 1 edit at (-10, -10), outside the parent's visible area, takes the focus and is
    // deleted at once. It has no handlers, so the detour raises no change event of its own.
    TEditEx* edit =
        CreateEditEx(AOwner, AParent, QString(), -10, -10, 1, 1, QString(), 14, 0, {}, TTextAlign::Leading,
                     nullptr, nullptr, false, nullptr, nullptr, nullptr, 0, false);
    edit->setFocus(Qt::OtherFocusReason);
    delete edit;
  } catch (const std::exception&) {
  }
}

FmxForm* GetParentForm(FmxControl* AObject) {
  if (!AObject) return nullptr;
  // Climbs until something can name a form. The first control with a widget settles it; an item
  // inside a row has none, so the loop goes on to the outermost item, which knows the view it lies
  // in. A row that is in no view and has no parent control ends in null.
  for (FmxControl* c = AObject; c; c = c->ParentControl()) {
    if (QWidget* widget = c->Widget()) return Fmx::parentForm(widget);
    if (FmxItem* item = c->Item(); item && !item->ParentItem() && item->View())
      return Fmx::parentForm(item->View());
  }
  return nullptr;
}

FmxLabel* CreateLabel(QObject* AOwner, FmxControl* AParent, const QString& AText, float X, float Y,
                      float Width, const QString& FontFamily, float FontSize, TAlphaColor FontColor,
                      TFontStyles FontStyle, TTextAlign HorzAlign, bool WordWrap, float Height,
                      TAlphaColor HoverColor) {
  Q_UNUSED(AOwner);
  FmxLabel* label = Fmx::createLabel(Fmx::childHost(AParent));
  // Auto-size is off while the bounds are set, so that setting the text and font cannot change a
  // width the caller asked for. It is switched on again below for a width of 0 or less, after text
  // and font are known.
  label->SetAutoSize(false);
  label->SetHitTest(false);
  // A width of 0 or less keeps the label's present width for now, a height of 0 or less means 24:
  // a call with Width 120 and Height 0 gives 120 x 24.
  label->SetBounds(X, Y, Width > 0 ? Width : label->Width(), Height > 0 ? Height : 24);
  label->SetWordWrap(WordWrap);
  label->SetText(AText);
  label->SetFont(kitFont(FontFamily, FontSize, FontStyle));
  if (FontColor != 0) label->SetFontColor(FontColor);
  label->SetHorzAlign(HorzAlign);
  label->SetVertAlign(TTextAlign::Leading);
  if (Width <= 0) label->SetAutoSize(true);
  if (HoverColor != 0) {
    // Hovering needs the mouse, which the label was told to ignore above; a label without a hover
    // colour stays transparent to it.
    label->SetHitTest(true);
    const QString property = QStringLiteral("TextSettings.FontColor");
    // Read back from the label after the font colour was applied, so that with FontColor 0 the way
    // back ends at the label's own default and not at a fully transparent colour.
    const TAlphaColor rest = label->FontColor();
    if (FmxItem* item = label->Item()) {
      item->AddColorAnimation(property, rest, HoverColor, QStringLiteral("IsMouseOver=true"))->Duration =
          0.3f;
      item->AddColorAnimation(property, HoverColor, rest, QStringLiteral("IsMouseOver=false"));
    } else {
      auto* enter = new FmxColorAnimation(label->Widget());
      enter->SetPropertyName(property);
      enter->StartValue = rest;
      enter->StopValue = HoverColor;
      enter->SetDuration(0.3f);
      enter->Trigger = QStringLiteral("IsMouseOver=true");
      auto* leave = new FmxColorAnimation(label->Widget());
      leave->SetPropertyName(property);
      leave->StartValue = HoverColor;
      leave->StopValue = rest;
      // The way back gets no duration here and runs with the animation's default, while entering
      // is set to 0.3 s; the item form above does the same.
      leave->Trigger = QStringLiteral("IsMouseOver=false");
    }
  }
  return label;
}

FmxLabel* CreateClickLabel(QObject* AOwner, FmxControl* AParent, const QString& AText, float X, float Y,
                           float Width, const QString& FontFamily, float FontSize, TAlphaColor FontColor,
                           TFontStyles FontStyle, TTextAlign HorzAlign, bool WordWrap, float Height,
                           TAlphaColor HoverColor, const TNotifyEvent& OnClick,
                           const TNotifyEvent& OnDblClick, QObject* TagObject, const QString& Hint) {
  FmxLabel* label = CreateLabel(AOwner, AParent, AText, X, Y, Width, FontFamily, FontSize, FontColor,
                                FontStyle, HorzAlign, WordWrap, Height, HoverColor);
  label->OnClick = OnClick;
  label->OnDblClick = OnDblClick;
  label->TagObject = TagObject;
  if (!Hint.isEmpty()) {
    label->SetHint(Hint);
    label->SetShowHint(true);
  }
  // CreateLabel leaves hit testing off when there is no hover colour, so it has to be switched on
  // after that call or the label would get no clicks.
  label->SetHitTest(true);
  return label;
}

TEditEx* CreateEditEx(QObject* AOwner, FmxControl* AParent, const QString& AText, float X, float Y,
                      float Width, float Height, const QString& FontFamily, float FontSize,
                      TAlphaColor FontColor, TFontStyles FontStyle, TTextAlign HorzAlign,
                      const TNotifyEvent& OnChange, const TNotifyEvent& OnChangeTracking, bool WithFrame,
                      const TNotifyEvent& OnPickerClick, QObject* TagObject, FmxControl* PickerTagControl,
                      int PickerKind, bool AddTabControl) {
  Q_UNUSED(AddTabControl);
  FmxControl* host = Fmx::childHost(AParent);
  QWidget* parentWidget = host ? host->Widget() : nullptr;
  TEditEx* edit = nullptr;
  if (WithFrame) {
    // With a frame the bounds belong to the frame and the edit fills it; moving such an edit later
    // means moving its parent. Without one the edit has the bounds itself.
    auto* frame = new TNonBorderRectangle(parentWidget);
    frame->SetBounds(X, Y, Width, Height);
    frame->SetFillKind(TBrushKind::Solid);
    frame->SetFillColor(kWhite);
    frame->SetStrokeKind(TBrushKind::None);
    edit = new TEditEx(frame);
    edit->SetAlign(TAlignLayout::Client);
    edit->SetStyleLookup(QLatin1String(kEditStyle));
  } else {
    edit = new TEditEx(parentWidget);
    edit->SetBounds(X, Y, Width, Height);
  }
  edit->SetText(AText);
  applyFont(edit, FontFamily, FontSize, FontColor, FontStyle);
  edit->setAlignment(horizontal(HorzAlign) | Qt::AlignVCenter);
  edit->TagObject = TagObject;

  if (OnPickerClick && PickerKind >= 1 && PickerKind <= 3) {
    // Kinds 1 and 2 lie beside the edit in the caller's parent, kind 3 lies inside the edit and so
    // uses the edit's coordinates. For X 100, Y 10, Width 80 and Height 26, kind 1 is at (82, 15),
    // kind 2 at (184, 15) and an unframed kind 3 at (63, 5). Other kinds, or a missing click
    // handler, give no glyph.
    FmxControl* glyphParent = PickerKind == 3 ? static_cast<FmxControl*>(edit) : AParent;
    float gx = X - 18;
    float gy = Y + 5;
    if (PickerKind == 2) gx = X + Width + 4;
    if (PickerKind == 3) {
      gx = edit->Width() - 17;
      gy = (edit->Height() - 16) / 2;
    }
    // Opacity below 1: the hover fade (invisible at rest, fully there while hovered).
    TImageEx* glyph =
        CreateImageEx(AOwner, glyphParent, GlyphFile(QStringLiteral("Kalender.png")), gx, gy, 16, 16, 0);
    glyph->TagObject = TagObject;
    // The click handler gets the glyph as its sender, so the edit and the second control travel
    // along in the tags.
    glyph->TagControl = edit;
    glyph->TagControl2 = PickerTagControl;
    glyph->SetHitTest(true);
    glyph->OnClick = OnPickerClick;
  }
  // Attached after SetText, so the initial text does not count as a change by the user.
  edit->OnChange = OnChange;
  edit->OnChangeTracking = OnChangeTracking;
  return edit;
}

TEditEx* CreateEdit(QObject* AOwner, FmxControl* AParent, const QString& AText, float X, float Y, float Width,
                    float Height, const QString& FontFamily, float FontSize, TAlphaColor FontColor,
                    TFontStyles FontStyle, TTextAlign HorzAlign, const TNotifyEvent& OnChange,
                    const TNotifyEvent& OnChangeTracking, bool FrameNoBorder, QObject* TagObject,
                    FmxControl* TagControl, FmxControl* TagControl2, bool ReadOnly, bool FocusShadow,
                    bool WithFrame, bool Reserved, TAlphaColor BorderColor) {
  Q_UNUSED(Reserved);
  TEditEx* edit = nullptr;
  FmxRectangle* frame = nullptr;
  // FrameNoBorder alone also brings the frame, only without its stroke. Just when both flags are
  // off is the edit placed directly on the parent, and its ParentRectangle is then not set here.
  if (WithFrame || FrameNoBorder) {
    frame = roundedFrame(AParent, X, Y, Width, Height, BorderColor, FrameNoBorder);
    edit = new TEditEx(frame->Widget());
    edit->SetAlign(TAlignLayout::Client);
    // Keeps the edit off the frame's edge, so that it does not paint over the thin border and the
    // rounded corners.
    edit->SetMargins(4, 1, 4, 2);
    edit->SetStyleLookup(QLatin1String(kEditStyle));
    edit->ParentRectangle = frame;
    edit->BorderRectangle = frame;
  } else {
    FmxControl* host = Fmx::childHost(AParent);
    edit = new TEditEx(host ? host->Widget() : nullptr);
    edit->SetBounds(X, Y, Width, Height);
  }
  edit->SetText(AText);
  edit->SetReadOnly(ReadOnly);
  applyFont(edit, FontFamily, FontSize, FontColor, FontStyle);
  edit->setAlignment(horizontal(HorzAlign) | Qt::AlignVCenter);
  edit->TagObject = TagObject;
  edit->TagControl = TagControl;
  edit->TagControl2 = TagControl2;
  // The shadow belongs to the frame only with WithFrame; in the form made by FrameNoBorder alone
  // it goes on the edit. WithFrame also guarantees that frame is not null here.
  if (FocusShadow) addFocusShadow(AOwner, WithFrame ? frame->Widget() : edit, edit);
  edit->OnChange = OnChange;
  edit->OnChangeTracking = OnChangeTracking;
  return edit;
}

TEditEx* AddLabelAndEdit(QObject* AOwner, FmxControl* AParent, float& X, float Y, float Width,
                         const QString& Caption, const QString& EditText, TAlphaColor LabelColor,
                         TTextAlign HorzAlign, bool ReadOnly, FmxLabel*& ALabel, const TNotifyEvent& OnChange,
                         const TNotifyEvent& OnChangeTracking, QObject* TagObject, const QString& TagString,
                         int Tag, bool FrameNoBorder) {
  const QString verdana = QStringLiteral("Verdana");
  // The caption starts 7 units right of the edit's left edge, roughly over the text inside the
  // frame. Its height of 0 becomes 24 in CreateLabel and the edit starts 19 below Y, so the two
  // boxes overlap by 5 units.
  ALabel = CreateLabel(AOwner, AParent, Caption, X + 7, Y, Width + 10, verdana, 14, LabelColor, {},
                       TTextAlign::Leading, false, 0, 0);
  TEditEx* edit = CreateEdit(AOwner, AParent, EditText, X, Y + 19, Width, 27, verdana, 14, kBlack, {},
                             HorzAlign, OnChange, OnChangeTracking, FrameNoBorder, TagObject, nullptr,
                             nullptr, ReadOnly, false, true, false, kSilver);
  edit->TagString = TagString;
  edit->Tag = Tag;
  // X is the caller's running position, moved on so that a row of fields can be built by repeated
  // calls: from X 10 with Width 100 the edit covers 10 to 110 and the next field starts at 120.
  X += Width + 10;
  return edit;
}

TEditEx* CreateSearchEdit(QObject* AOwner, FmxControl* AParent, TAlphaColor LabelColor, float X, float Y,
                          float Width, float Height, const TNotifyEvent& OnChange,
                          const TNotifyEvent& OnClear, bool FrameNoBorder) {
  const QString calibri = QStringLiteral("Calibri");
  FmxLabel* caption = CreateLabel(AOwner, AParent, QStringLiteral("Suchen"), X + 7, Y, Width, calibri, 16,
                                  LabelColor, {}, TTextAlign::Leading, false, 0, 0);
  // The same handler serves both events, so it can run while typing and again when the change is
  // completed. The frame flag must stay true: the clear glyph below is placed on ParentRectangle.
  TEditEx* edit = CreateEdit(AOwner, AParent, QString(), X, Y + 20, Width, Height, calibri, 16, kBlack, {},
                             TTextAlign::Leading, OnChange, OnChange, FrameNoBorder, nullptr, nullptr,
                             nullptr, false, false, true, false, kSilver);
  // The glyph only calls OnClear; emptying the edit is left to that handler.
  CreateImageButton(AOwner, edit->ParentRectangle, GlyphFile(QStringLiteral("DeleteSilver.png")), Width - 20,
                    5, 16, 16, nullptr, OnClear, false, QStringLiteral("Suche löschen"), 1);
  const TBounds m = edit->Margins();
  // Makes room for the glyph: with Width 150 it covers 130 to 146 and the edit now ends at 128, so
  // text does not run under it. The other three margins are kept.
  edit->SetMargins(m.Left, m.Top, 22, m.Bottom);
  // Links the caption to the edit, so that a view holding the edit can reach its label. The tag is
  // therefore taken and should not be reused for something else.
  edit->TagObject = asObject(caption);
  return edit;
}

TSpinEdit* CreateSpinEdit(QObject* AOwner, FmxControl* AParent, int MinValue, float X, float Y, float Width,
                          float Height, int MaxValue, int Value, const QString& FontFamily, float FontSize,
                          TAlphaColor FontColor, TFontStyles FontStyle, const TNotifyEvent& OnChange,
                          const TNotifyEvent& OnChangeTracking, bool NoBorder, QObject* TagObject,
                          FmxControl* TagControl, bool ReadOnly, TAlphaColor BorderColor,
                          FmxImageList* Images, int LeftImageIndex, int RightImageIndex) {
  Q_UNUSED(AOwner);
  FmxRectangle* frame = roundedFrame(AParent, X, Y, Width, Height, BorderColor, NoBorder);
  auto* spin = new TSpinEdit(frame->Widget());
  spin->SetAlign(TAlignLayout::Client);
  spin->SetMargins(4, 4, 4, 4);
  spin->SetStyleLookup(QLatin1String(kEditStyle));
  spin->ParentRectangle = frame;
  spin->BorderRectangle = frame;
  spin->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  // The limits come before the value, so that the value meets the final range and not the
  // control's initial one.
  spin->SetMinValue(MinValue);
  spin->SetMaxValue(MaxValue);
  spin->SetIValue(Value);
  spin->SetReadOnly(ReadOnly);
  applyFont(spin, FontFamily, FontSize, FontColor, FontStyle);
  spin->TagObject = TagObject;
  spin->TagControl = TagControl;
  if (Images) {
    const auto glyph = [&](int Index, float GX) {
      // The glyphs are children of the frame, made after the spin edit, and so lie above it in
      // Qt's stacking order; otherwise the spin edit, which fills the frame, would cover them and
      // take their clicks.
      FmxImage* image = Fmx::createImage(frame);
      image->SetBounds(GX, 6, 16, 16);
      image->SetBitmap(Images->Bitmap(QSize(16, 16), Index));
      image->SetHitTest(true);
      // The handlers hold a plain pointer to the spin edit. Both are children of the same frame,
      // so whoever deletes the spin edit alone has to remove the glyphs or their handlers too.
      image->OnMouseDown = [spin](FmxControl* S, TMouseButton B, TShiftState Sh, float PX, float PY) {
        spin->GlyphMouseDown(S, B, Sh, PX, PY);
      };
      image->OnMouseUp = [spin](FmxControl* S, TMouseButton B, TShiftState Sh, float PX, float PY) {
        spin->GlyphMouseUp(S, B, Sh, PX, PY);
      };
      return image;
    };
    spin->ImageLeft = glyph(LeftImageIndex, 4);
    // Mirrors the left glyph's distance of 4: in a frame 100 wide the right one covers 80 to 96.
    // It is computed once, so a later change of the frame's width does not move it.
    spin->ImageRight = glyph(RightImageIndex, frame->Width() - 20);
  }
  spin->OnChange = OnChange;
  spin->OnChangeTracking = OnChangeTracking;
  return spin;
}

FmxLine* CreateLine(QObject* AOwner, FmxControl* AParent, TAlphaColor Color, float X, float Y, float Width,
                    float Height, TStrokeDash Dash, float Thickness) {
  Q_UNUSED(AOwner);
  FmxLine* line = Fmx::createLine(Fmx::childHost(AParent));
  FmxStrokeBrush stroke;
  stroke.Kind = TBrushKind::Solid;
  stroke.Color = Color;
  stroke.Dash = Dash;
  stroke.Thickness = Thickness;
  line->SetStroke(stroke);
  line->SetHitTest(false);
  line->SetBounds(X, Y, Width, Height);
  return line;
}

FmxScrollBox* CreateScrollBox(QObject* AOwner, FmxControl* AParent, float X, float Y, float Width,
                              float Height, const TMouseEvent& OnMouseDown) {
  Q_UNUSED(AOwner);
  FmxControl* host = Fmx::childHost(AParent);
  auto* box = new FmxScrollBox(host ? host->Widget() : nullptr);
  box->SetBounds(X, Y, Width, Height);
  box->SetMargins(0, 15, 0, 1);
  // The body is see-through, as in FMX: its parent's fill shows wherever it has no children
  // (Qt's scroll area would paint its own grey).
  box->viewport()->setAutoFillBackground(false);
  box->Content()->setAutoFillBackground(false);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Touch swipes scroll (the box grabs only the touch gesture, never mouse drags); no overshoot
  // at the ends, as the bounds animation is off.
  QScroller* scroller = QScroller::scroller(box->viewport());
  QScrollerProperties properties = scroller->scrollerProperties();
  properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                             QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
  properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                             QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
  // scrollerProperties returns a copy, so the changed policies take effect only when they are
  // written back.
  scroller->setScrollerProperties(properties);
  box->OnMouseDown = OnMouseDown;
  // A press on the empty area lands on the content: it is the box's own mouse-down, in the box's
  // coordinates.
  if (OnMouseDown) {
    // Installed only when a handler is given at creation; one assigned to the box later is not
    // reached by presses on the content then.
    box->Content()->OnMouseDown = [box](FmxControl*, TMouseButton Button, TShiftState Shift, float PX,
                                        float PY) {
      // The content's coordinates include the scrolled distance, the box's do not: with a viewport
      // position of (0, 200) a press at (30, 250) on the content is reported as (30, 50).
      const QPointF p = QPointF(PX, PY) - box->ViewportPosition();
      // The box's handler is looked up at the time of the press, so replacing it later works and
      // clearing it is allowed.
      if (box->OnMouseDown) box->OnMouseDown(box, Button, Shift, p.x(), p.y());
    };
  }
  return box;
}

TMemoEx* CreateMemo(QObject* AOwner, FmxControl* AParent, const QString& AText, float X, float Y, float Width,
                    float Height, const QString& FontFamily, float FontSize, TAlphaColor FontColor,
                    TFontStyles FontStyle, bool PaddedNoBorder, const TNotifyEvent& OnChange,
                    const TNotifyEvent& OnChangeTracking, bool Rounded, int Padding, bool FocusShadow,
                    bool Reserved, bool RoundedNoBorder) {
  Q_UNUSED(Reserved);
  FmxControl* host = Fmx::childHost(AParent);
  QWidget* parentWidget = host ? host->Widget() : nullptr;
  TMemoEx* memo = nullptr;
  // Three forms in order of precedence: rounded frame, bare memo, padded rectangle. Rounded wins
  // over any Padding, and in that form FocusShadow is not evaluated.
  if (Rounded) {
    FmxRectangle* frame = roundedFrame(AParent, X, Y, Width, Height, kSilver, RoundedNoBorder);
    memo = new TMemoEx(frame->Widget());
    memo->SetAlign(TAlignLayout::Client);
    memo->SetMargins(4, 4, 4, 4);
    memo->SetStyleLookup(QLatin1String(kEditStyle));
    memo->RoundedRectangle = frame;
  } else if (Padding <= 0) {
    memo = new TMemoEx(parentWidget);
    memo->SetBounds(X, Y, Width, Height);
    // The memo is both the shadow's carrier and the control with the focus, so addFocusShadow
    // needs no follower here.
    if (FocusShadow) addFocusShadow(AOwner, memo, memo);
  } else {
    FmxRectangle* pad = FmxRectangle::Create(parentWidget);
    pad->SetBounds(X, Y, Width, Height);
    pad->SetFillKind(TBrushKind::Solid);
    pad->SetFillColor(kWhite);
    pad->SetStrokeColor(kWhite);
    pad->SetStrokeKind(PaddedNoBorder ? TBrushKind::None : TBrushKind::Solid);
    pad->SetHitTest(false);
    // Padding widens the left and right only; top and bottom stay at 1. The memo fills what is
    // left: a rectangle 200 wide with Padding 10 gives it 180.
    pad->SetPadding(static_cast<float>(Padding), 1, static_cast<float>(Padding), 1);
    memo = new TMemoEx(pad->Widget());
    memo->SetAlign(TAlignLayout::Client);
    memo->SetStyleLookup(QLatin1String(kEditStyle));
    memo->PaddingRectange = pad;
    if (PaddedNoBorder) {
      // A white outline laid over the pad's edge. It is created after the memo and so lies on top,
      // which is why it has no fill and no hit test: text stays readable and clicks reach the
      // memo.
      FmxRectangle* cover = FmxRectangle::Create(pad->Widget());
      cover->SetAlign(TAlignLayout::Contents);
      cover->SetFillKind(TBrushKind::None);
      cover->SetStrokeKind(TBrushKind::Solid);
      cover->SetStrokeColor(kWhite);
      cover->SetHitTest(false);
    }
    if (FocusShadow) AddShadowEffect(AOwner, pad->Widget(), false);
  }
  memo->SetText(AText);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Reset after SetText, which may have marked the memo as edited; from here on the flag stands
  // for later changes.
  memo->Changed = false;
  memo->OnChange = OnChange;
  memo->OnChangeTracking = OnChangeTracking;
  // The style takes effect only together with a colour.
  applyFont(memo, FontFamily, FontSize, FontColor, FontColor != 0 ? FontStyle : TFontStyles());
  return memo;
}

FmxRectangle* CreateRectangle(QObject* AOwner, FmxControl* AParent, TAlphaColor FillColor, float X, float Y,
                              float Width, float Height, const TPaintEvent& OnPaint) {
  Q_UNUSED(AOwner);
  FmxRectangle* rectangle = Fmx::createRectangle(Fmx::childHost(AParent));
  // Qt clips child widgets to their parent anyway, a row item has to be told; with this, content
  // that is too large is cut off in both forms.
  if (FmxItem* item = rectangle->Item()) item->SetClipChildren(true);
  rectangle->SetFillKind(TBrushKind::Solid);
  rectangle->SetFillColor(FillColor);
  // No outline by default. Callers that want one, such as CreateFieldFrame and
  // CreateClickRectangle, set the stroke after this call.
  rectangle->SetStrokeKind(TBrushKind::None);
  rectangle->SetBounds(X, Y, Width, Height);
  rectangle->OnPaint = OnPaint;
  return rectangle;
}

FmxRectangle* CreateFieldFrame(QObject* AOwner, FmxControl* AParent, float X, float Y, float Width,
                               float Height, bool NoBorder, bool Rounded) {
  FmxRectangle* frame = CreateRectangle(AOwner, AParent, kWhite, X, Y, Width, Height, nullptr);
  frame->SetStrokeColor(0xFFC0C0C0);
  frame->SetStrokeThickness(0.5f);
  frame->SetStrokeKind(NoBorder ? TBrushKind::None : TBrushKind::Solid);
  if (Rounded) {
    frame->SetXRadius(5);
    frame->SetYRadius(5);
  }
  return frame;
}

FmxRectangle* CreateClickRectangle(QObject* AOwner, FmxControl* AParent, TAlphaColor FillColor, float X,
                                   float Y, float Width, float Height, TAlphaColor StrokeColor,
                                   TBrushKind StrokeKind, bool WithShadow, const TNotifyEvent& OnClick) {
  FmxRectangle* rectangle = CreateRectangle(AOwner, AParent, FillColor, X, Y, Width, Height, nullptr);
  rectangle->SetStrokeColor(StrokeColor);
  rectangle->SetStrokeKind(StrokeKind);
  rectangle->OnClick = OnClick;
  // The shadow effect works on widgets, so a rectangle made as a row item silently stays without
  // one, even if WithShadow is set.
  if (WithShadow && rectangle->Widget()) AddShadowEffect(AOwner, rectangle->Widget(), false);
  return rectangle;
}

void SetEditTextWithoutChange(FmxEdit* Edit, const QString& Text, bool Enabled) {
  if (!Edit) return;
  // The handlers are parked in locals while text and enabled state change, so a view can load data
  // without its own change handler running. Edit must not be deleted in between, as it is written
  // to again at the end.
  TNotifyEvent change = std::move(Edit->OnChange);
  TNotifyEvent tracking = std::move(Edit->OnChangeTracking);
  // Cleared explicitly, since moving from a handler does not guarantee that it is empty
  // afterwards; one left behind could still be called by SetText.
  Edit->OnChange = nullptr;
  Edit->OnChangeTracking = nullptr;
  Edit->SetText(Text);
  Edit->SetEnabled(Enabled);
  Edit->OnChange = std::move(change);
  Edit->OnChangeTracking = std::move(tracking);
}

void SetCheckBoxWithoutChange(FmxCheckBox* CheckBox, bool Checked, bool Enabled) {
  if (!CheckBox) return;
  TNotifyEvent change = std::move(CheckBox->OnChange);
  // As in SetEditTextWithoutChange, the moved-from handler is emptied before the state changes and
  // is put back afterwards.
  CheckBox->OnChange = nullptr;
  CheckBox->SetIsChecked(Checked);
  CheckBox->SetEnabled(Enabled);
  CheckBox->OnChange = std::move(change);
}

void GetPositionInForm(FmxControl* Control, QPointF& Point) {
  // The result starts at (0, 0), whatever the caller had in Point, and stays so for a null
  // control.
  Point = QPointF();
  FmxControl* c = Control;
  while (c) {
    // Each level adds its offset within its parent: a label at (7, 20) in a panel at (100, 50) of
    // the form gives (107, 70).
    Point += c->Position();
    if (FmxControl* parent = c->ParentControl()) {
      c = parent;
      continue;
    }
    // Between a scroll box's content and the box lie plain Qt widgets (the viewport): their
    // offsets count, up to the next FMX control or the form.
    QWidget* w = c->Widget() ? c->Widget()->parentWidget() : nullptr;
    c = nullptr;
    // Stops before the form, whose own position is on the screen and does not belong to form
    // coordinates. If an FMX control is met first, the outer loop goes on with it and adds its
    // position there, so it is not counted twice.
    for (; w && !qobject_cast<FmxForm*>(w); w = w->parentWidget()) {
      if ((c = fmxControl(w))) break;
      Point += w->pos();
    }
  }
}

FmxSlider* CreateSlider(QObject* AOwner, FmxControl* AParent, QObject* TagObject, float X, float Y,
                        const TNotifyEvent& OnStateChanged, bool Checked, float Scale) {
  Q_UNUSED(AOwner);
  FmxControl* host = Fmx::childHost(AParent);
  auto* slider = new FmxSlider(host ? host->Widget() : nullptr);
  slider->SetStyleLookup(QLatin1String(kSliderStyle));
  float width = FmxSlider::DefaultWidth;
  float height = FmxSlider::DefaultHeight;
  // The size is divided by Scale, so 2 gives a slider half as wide and high. A value of 0 or less
  // keeps the default size and rules out a division by zero.
  if (Scale > 0) {
    width /= Scale;
    height /= Scale;
  }
  slider->SetBounds(X, Y, width, height);
  slider->TagObject = TagObject;
  // Sets the initial state before the handler is attached, so creating a slider that is on does
  // not look like a user's switch.
  SetSliderChecked(slider, Checked);
  slider->OnStateChanged = OnStateChanged;
  return slider;
}

FmxSlider* CreateLabeledSlider(QObject* AOwner, FmxControl* AParent, const QString& Caption, float X, float Y,
                               TAlphaColor LabelColor, bool Checked, const TNotifyEvent& OnStateChanged,
                               QObject* TagObject, const QString& TagString, int Tag, float Scale,
                               float SliderYOffset) {
  // SliderYOffset moves the slider alone, to line it up with the caption; the label keeps Y.
  FmxSlider* slider =
      CreateSlider(AOwner, AParent, TagObject, X, Y + SliderYOffset, OnStateChanged, Checked, Scale);
  slider->TagString = TagString;
  slider->Tag = Tag;
  // Width 0 makes the label size itself to the caption. It starts 50 units right of the slider's
  // left edge whatever the Scale, and is not returned: it lives with the parent.
  CreateLabel(AOwner, AParent, Caption, X + 50, Y, 0, QStringLiteral("Verdana"), 14, LabelColor, {},
              TTextAlign::Leading, false, 0, 0);
  return slider;
}

void SetSliderChecked(FmxSlider* Slider, bool Checked) {
  if (!Slider) return;
  // Programmatic switching must not run the view's handler, so it is taken out around SetState and
  // put back even if the state was the same before.
  TNotifyEvent handler = std::move(Slider->OnStateChanged);
  Slider->OnStateChanged = nullptr;
  Slider->SetState(Checked ? TSliderState::On : TSliderState::Off);
  Slider->OnStateChanged = std::move(handler);
}

bool GetSliderChecked(FmxSlider* Slider) {
  // A missing slider counts as off, so callers can ask without a null test of their own.
  return Slider && Slider->State() == TSliderState::On;
}
