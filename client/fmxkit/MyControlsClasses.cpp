// The edit, memo, spin edit, file and folder field, button and suggestion classes of the
// control kit (their builders are in MyControlsUtils.cpp).
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <cmath>
#include <map>

#include "DialogService.h"
#include "MyControlsImages.h"
#include "MyControlsUtils.h"
#include "NumberUtils.h"

namespace {

constexpr TAlphaColor kWhite = 0xFFFFFFFF;
constexpr TAlphaColor kDisabledFill = 0xFFC0C0C0;

// The 1-unit white strips along the four edges of a framed edit or memo: they cover what the
// style draws at the edges, so the frame's white runs up to the text.
void paintEdgeStrips(QWidget* Widget) {
  QPainter painter(Widget);
  const QColor white = Fmx::alphaColor(kWhite);
  const int w = Widget->width();
  const int h = Widget->height();
  painter.fillRect(QRect(0, 0, w, 1), white);
  painter.fillRect(QRect(0, 0, 1, h), white);
  painter.fillRect(QRect(w - 1, 0, 1, h), white);
  painter.fillRect(QRect(0, h - 1, w, 1), white);
}

// Rounds to the nearest integer, a half to the even neighbour.
double roundHalfEven(double Value) {
  const double lower = std::floor(Value);
  const double diff = Value - lower;
  if (diff < 0.5) return lower;
  if (diff > 0.5) return lower + 1;
  // An even lower neighbour wins the tie: 2.5 gives 2, 3.5 gives 4, and -2.5 has the odd lower
  // neighbour -3 and gives -2.
  return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

std::map<QString, Fmx::TPresentationFactory>& presentations() {
  // Built on the first call, so a registration made during static initialisation already finds the
  // map constructed.
  static std::map<QString, Fmx::TPresentationFactory> registry;
  return registry;
}

}  // namespace

namespace Fmx {

// A second registration under the same name replaces the first. SetControlType looks the name up
// when it is called, so edits that have their presentation keep it.
void registerPresentation(const QString& Name, TPresentationFactory Factory) {
  presentations()[Name] = std::move(Factory);
}

void unregisterPresentation(const QString& Name) {
  // Affects later lookups; presentations already created stay with their edits. An unknown name is
  // ignored.
  presentations().erase(Name);
}

bool presentationRegistered(const QString& Name) {
  return presentations().count(Name) > 0;
}

}  // namespace Fmx

// ---------------------------------------------------------------------------------------------

TRectangleN::TRectangleN(QWidget* Parent) : FmxShape(Parent) {
  SetSize(50, 50);
}

TNonBorderRectangle::TNonBorderRectangle(QWidget* Parent) : FmxShape(Parent) {
  SetSize(50, 50);
}

// ---------------------------------------------------------------------------------------------

TEditEx::TEditEx(QWidget* Parent) : FmxEdit(Parent) {}

TEditEx::~TEditEx() {
  // Ended here, while the edit is still whole, because a presentation may work on the edit and own
  // a pop-up that is a child of it.
  delete FPresentation;
  FPresentation = nullptr;
}

void TEditEx::SetColor(TAlphaColor Value) {
  FColor = Value;
  update();
}

void TEditEx::setVisible(bool Value) {
  FmxEdit::setVisible(Value);
  if (ParentRectangle) ParentRectangle->SetVisible(Value);
}

void TEditEx::paintEvent(QPaintEvent* Event) {
  // Colour 0 means no background of its own. The fill comes before the base class paints, so that
  // the text lies on top of it.
  if (FColor != 0) {
    QPainter painter(this);
    painter.fillRect(rect(), Fmx::alphaColor(FColor));
  }
  FmxEdit::paintEvent(Event);
  // After the base class, since the strips have to cover what the style has just drawn.
  if (BorderRectangle) paintEdgeStrips(this);
}

bool TEditEx::event(QEvent* Event) {
  if (FPresentation) {
    // The presentation sees a key first, but its answer is not used: the edit handles the same key
    // afterwards, even one that moved the selection in the list.
    if (Event->type() == QEvent::KeyPress) FPresentation->KeyDown(static_cast<QKeyEvent*>(Event)->key());
    // At the resize event the edit already has its new width, which FitWidth passes on to the
    // pop-up.
    if (Event->type() == QEvent::Resize) FPresentation->FitWidth();
  }
  return FmxEdit::event(Event);
}

void TEditEx::SetControlType(const QString& Value) {
  // The same name keeps the presentation with its suggestions; another name discards both. A name
  // that is not registered leaves the edit without a presentation, and the suggestion methods
  // below then do nothing.
  if (Value == FControlType) return;
  FControlType = Value;
  delete FPresentation;
  FPresentation = nullptr;
  const auto found = presentations().find(Value);
  if (found != presentations().end() && found->second) FPresentation = found->second(this);
}

void TEditEx::AssignItems(const QStringList& S, const QList<QObject*>& Objects) {
  // The items are not kept for later: SetControlType has to come before this call, or they are
  // lost.
  if (FPresentation) FPresentation->SetSuggestions(S, Objects);
}

void TEditEx::ForceDropDown() {
  if (FPresentation) FPresentation->DropDown();
}

void TEditEx::PressEnter() {
  if (FPresentation) FPresentation->PressEnter();
}

TSelectedItem TEditEx::SelectedItem() const {
  return FPresentation ? FPresentation->_SelectedItem() : TSelectedItem();
}

// ---------------------------------------------------------------------------------------------

TSpinEdit::TSpinEdit(QWidget* Parent) : TEditEx(Parent) {
  Timer = new FmxTimer(this);
  Timer->SetEnabled(false);
  Timer->SetInterval(200);
  Timer->OnTimer = [this](QObject*) { TimerTick(); };
}

// Text that is no number reads as the rounded minimum, so stepping an empty field starts from
// there: with a minimum of 5 and an increment of 1, a step up gives 6.
int TSpinEdit::IValue() const {
  return TnL(Text(), static_cast<int>(roundHalfEven(FMinValue)));
}

void TSpinEdit::SetIValue(int Value) {
  // Changes the text without OnChange. Step and Clamp report the change themselves, once, after
  // the text is set.
  SetEditTextWithoutChange(this, LnT(Value), true);
}

double TSpinEdit::DValue() const {
  return TnR(Text(), FMinValue);
}

void TSpinEdit::SetDValue(double Value) {
  SetEditTextWithoutChange(this, RnT(10, 10, true, Value), true);
}

// With bounds 1 and 10, a text of 15 becomes 10 and one of 0 becomes 1. OnChange is raised at the
// end in either case, also when the text was within the bounds, so a handler cannot take the call
// as proof of a new value.
void TSpinEdit::Clamp() {
  // A text that is no number reads as 0; a text within the bounds stays as it is.
  if (FIsInteger) {
    const int value = TnL(Text(), 0);
    const int low = static_cast<int>(roundHalfEven(FMinValue));
    const int high = static_cast<int>(roundHalfEven(FMaxValue));
    if (value < low)
      SetIValue(low);
    else if (value > high)
      SetIValue(high);
    else
      SetEditTextWithoutChange(this, Text(), true);
  } else {
    const double value = TnR(Text(), 0);
    if (value < FMinValue)
      SetDValue(FMinValue);
    else if (value > FMaxValue)
      SetDValue(FMaxValue);
    else
      SetEditTextWithoutChange(this, Text(), true);
  }
  if (OnChange) OnChange(this);
}

// A step that would pass the bound is dropped, not shortened: at 8 with increment 5 and maximum 10
// the value stays 8 and OnChange is not raised. Just the bound in the step's direction is tested,
// so a value of 20 above that maximum can still be stepped down to 15.
void TSpinEdit::Step(bool Left) {
  if (FIsInteger) {
    const int value = IValue();
    const int next = Left ? value - FIIncrement : value + FIIncrement;
    if (Left && next < static_cast<int>(roundHalfEven(FMinValue))) return;
    if (!Left && next > static_cast<int>(roundHalfEven(FMaxValue))) return;
    SetIValue(next);
  } else {
    const double value = DValue();
    const double next = Left ? value - FDIncrement : value + FDIncrement;
    if (Left && next < FMinValue) return;
    if (!Left && next > FMaxValue) return;
    SetDValue(next);
  }
  if (OnChange) OnChange(this);
}

void TSpinEdit::GlyphMouseDown(FmxControl* Sender, TMouseButton, TShiftState, float, float) {
  if (!Sender) return;
  // The press grabs the mouse for the glyph (Qt's implicit grab) until the release.
  Sender->SetPosition(Sender->Position() + QPointF(1, 1));
  // The direction is kept for the timer, whose tick knows no sender. A glyph other than ImageLeft
  // counts upwards.
  StepLeftDirection = Sender == ImageLeft;
  Step(StepLeftDirection);
  // The first repeat waits 500 ms, so that a short click gives a single step; TimerTick then
  // shortens the interval to 50 ms. Holding the button for 600 ms gives steps at about 0, 500, 550
  // and 600 ms.
  Timer->SetInterval(500);
  Timer->SetEnabled(true);
}

// Undoes the shift by (1, 1) made on the press and ends the repeating.
void TSpinEdit::GlyphMouseUp(FmxControl* Sender, TMouseButton, TShiftState, float, float) {
  if (Sender) Sender->SetPosition(Sender->Position() - QPointF(1, 1));
  Timer->SetEnabled(false);
}

void TSpinEdit::TimerTick() {
  Step(StepLeftDirection);
  Timer->SetInterval(50);
}

// Runs Base with OnChange taken out, for use after Clamp has reported the value already. The saved
// handler is put back afterwards, so one assigned during Base is overwritten.
void TSpinEdit::WithoutOnChange(const std::function<void()>& Base) {
  TNotifyEvent saved = std::move(OnChange);
  OnChange = nullptr;
  Base();
  OnChange = std::move(saved);
}

bool TSpinEdit::event(QEvent* Event) {
  if (Event->type() != QEvent::KeyPress) return TEditEx::event(Event);
  auto* key = static_cast<QKeyEvent*>(Event);
  // Filtering happens here, before the edit sees the key. Keys other than key presses' text, such
  // as the arrows and Backspace, are told apart by their virtual key code.
  const quint16 code = Fmx::virtualKey(key->key(), key->modifiers());
  const QString text = key->text();
  namespace vk = Fmx::vk;
  switch (code) {
    case vk::Back:
    case vk::End:
    case vk::Home:
    case vk::Left:
    case vk::Up:
    case vk::Right:
    case vk::Down:
      // Up and Down are passed on like the other keys of this group; they do not step the value.
      return TEditEx::event(Event);
    case vk::Return: {
      // The value is brought within its bounds and reported before the edit handles Return, so
      // that code reacting to Return reads a valid range. The edit's own handling then runs
      // without OnChange, which would otherwise report the same entry twice.
      Clamp();
      bool result = false;
      WithoutOnChange([&] { result = TEditEx::event(Event); });
      return result;
    }
    default:
      break;
  }
  if (text.size() == 1) {
    const QChar c = text.at(0);
    const bool digit = c >= u'0' && c <= u'9';
    const bool sign = c == u'+' || c == u'-';
    const bool separator = c == u',' || c == u'.';
    // The characters are checked one by one, without regard to their place in the text. A comma or
    // point passes just for a fractional field: "2.5" can be typed there, while an integer field
    // drops the point and shows "25".
    if (digit || sign || (separator && !FIsInteger)) return TEditEx::event(Event);
  }
  // Every other key and character is swallowed, Delete and Tab included.
  Event->accept();
  return true;
}

void TSpinEdit::focusOutEvent(QFocusEvent* Event) {
  // Leaving the field settles the value in the same order as Return does: clamp and report first,
  // then the base class without OnChange.
  Clamp();
  WithoutOnChange([&] { TEditEx::focusOutEvent(Event); });
}

// ---------------------------------------------------------------------------------------------

TMemoEx::TMemoEx(QWidget* Parent) : FmxMemo(Parent) {}

void TMemoEx::SetColor(TAlphaColor Value) {
  FColor = Value;
  // Either frame may be missing. Fill and line get the same colour, so that no edge shows between
  // the frames and the text area.
  for (FmxRectangle* frame : {RoundedRectangle, PaddingRectange}) {
    if (!frame) continue;
    frame->SetFillKind(TBrushKind::Solid);
    frame->SetFillColor(Value);
    frame->SetStrokeKind(TBrushKind::Solid);
    frame->SetStrokeColor(Value);
  }
  viewport()->update();
}

void TMemoEx::paintEvent(QPaintEvent* Event) {
  if (FColor != 0) {
    // In a scroll area the paint event belongs to the viewport; a painter on the memo itself would
    // not be valid here.
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Fmx::alphaColor(FColor));
  }
  FmxMemo::paintEvent(Event);
  if (RoundedRectangle) paintEdgeStrips(viewport());
}

// ---------------------------------------------------------------------------------------------

namespace {

// Carries the three controls from the builder to the constructors, which store the pointers in
// their own members.
struct BrowseField {
  FmxLabel* Label;
  TEditEx* Edit;
  TImageEx* Glyph;
};

// The caption, the framed edit and the browse glyph in the frame of the file and folder fields.
BrowseField buildBrowseField(QObject* aOwner, FmxControl* aParent, float aX, float aY, float aWidth,
                             float aHeight, const QString& aCaption, const QString& aText,
                             TAlphaColor aLabelColor, const TNotifyEvent& aOnChange,
                             const std::function<void()>& Browse) {
  const QString verdana = QStringLiteral("Verdana");
  BrowseField field{};
  field.Label = CreateLabel(aOwner, aParent, aCaption, aX + 7, aY, aWidth, verdana, 14, aLabelColor, {},
                            TTextAlign::Leading, false, 0, 0);
  // The caption takes the 18 units above the edit: with aY = 10 the edit starts at 28, so the
  // whole field is 18 higher than aHeight.
  field.Edit = CreateEdit(aOwner, aParent, aText, aX, aY + 18, aWidth, aHeight, verdana, 14, 0xFF000000, {},
                          TTextAlign::Leading, aOnChange, aOnChange, false, nullptr, nullptr, nullptr, false,
                          false, true, false, 0xFFC0C0C0);
  field.Glyph = CreateImageButton(
      aOwner, field.Edit->ParentRectangle, GlyphFile(QStringLiteral("folder.png")), aWidth - 20, 5, 16, 16,
      nullptr, [Browse](FmxControl*) { Browse(); }, false, QString(), 1);
  // The right margin keeps the text off the glyph: at a width of 200 the glyph covers 180 to 196
  // and the text area ends at 178.
  field.Edit->SetMargins(4, 1, 22, 2);
  return field;
}

// A choice shows in the edit without change events and is then reported to its OnChange.
void showChoice(TEditEx* Edit, const QString& Choice) {
  if (!Edit) return;
  SetEditTextWithoutChange(Edit, Choice, true);
  if (Edit->OnChange) Edit->OnChange(Edit);
}

}  // namespace

TFileEdit::TFileEdit(QObject* aOwner, FmxControl* aParent, float aX, float aY, float aWidth, float aHeight,
                     const QString& aCaption, const QString& aDefaultDirectory, const QString& aFileName,
                     TAlphaColor aLabelColor, const TNotifyEvent& aOnChange)
    : QObject(aOwner), Owner(aOwner), Parent(aParent) {
  // The glyph is created for aOwner and not for this object, so it may still be clicked after the
  // field is gone; the guarded pointer turns such a click into nothing.
  QPointer<TFileEdit> self(this);
  const BrowseField field = buildBrowseField(aOwner, aParent, aX, aY, aWidth, aHeight, aCaption, aFileName,
                                             aLabelColor, aOnChange, [self] {
                                               if (self) self->Browse();
                                             });
  aLabel = field.Label;
  EditEx = field.Edit;
  Image = field.Glyph;
  DefaultDirectory = aDefaultDirectory;
}

TFileEdit::~TFileEdit() = default;

void TFileEdit::Browse() {
  // The dialog works on a copy, so cancelling leaves FileName and the edit as they were. It starts
  // from FileName, not from text typed into the edit.
  QString chosen = FileName;
  if (!DialogService::Current().OpenFile(QString(), DefaultDirectory, QString(), chosen,
                                         EditEx ? EditEx->window() : nullptr))
    return;
  FileName = chosen;
  showChoice(EditEx, FileName);
}

TFolderEdit::TFolderEdit(QObject* aOwner, FmxControl* aParent, float aX, float aY, float aWidth,
                         float aHeight, const QString& aCaption, const QString& aFolderName,
                         TAlphaColor aLabelColor, const TNotifyEvent& aOnChange)
    : QObject(aOwner), Owner(aOwner), Parent(aParent) {
  // Guarded for the same reason as in the file field: the glyph can outlive this object.
  QPointer<TFolderEdit> self(this);
  const BrowseField field = buildBrowseField(aOwner, aParent, aX, aY, aWidth, aHeight, aCaption, aFolderName,
                                             aLabelColor, aOnChange, [self] {
                                               if (self) self->Browse();
                                             });
  aLabel = field.Label;
  EditEx = field.Edit;
  Image = field.Glyph;
  FolderName = aFolderName;
}

TFolderEdit::~TFolderEdit() = default;

void TFolderEdit::Browse() {
  QString chosen = FolderName;
  if (!DialogService::Current().SelectFolder(QStringLiteral("Verzeichnis auswählen"), FolderName, chosen,
                                             EditEx ? EditEx->window() : nullptr))
    return;
  // Stored before showChoice, so that an OnChange handler already reads the new folder from
  // FolderName.
  FolderName = chosen;
  showChoice(EditEx, FolderName);
}

// ---------------------------------------------------------------------------------------------

TButtonControl::TButtonControl(QObject* aOwner, FmxControl* aParent, float aLeft, float aTop, float aWidth,
                               float aHeight, const QString& aCaption, TAlphaColor aFillColor,
                               TAlphaColor aFillOverColor, TAlphaColor aTextColor, const QString& aFamily,
                               int aSize, TFontStyles aStyle, TTextAlign aHorzAlign,
                               const TNotifyEvent& aOnClick, bool WithFocusedEdit, const QString& aHint)
    : QObject(aOwner),
      OnClick(aOnClick),
      Owner(aOwner),
      Parent(aParent),
      Left(aLeft),
      Top(aTop),
      Width(aWidth),
      Height(aHeight),
      FillColor(aFillColor),
      FillOverColor(aFillOverColor),
      TextColor(aTextColor),
      Caption(aCaption),
      Hint(aHint),
      Family(aFamily),
      Size(aSize),
      Style(aStyle),
      HorzAlign(aHorzAlign),
      EchtesHorzAlign(TTextAlign::Center),
      DoFocusedEdit(WithFocusedEdit) {
  // Comes last because it reads the position, colours and hint set above.
  CreateButton();
}

TButtonControl::~TButtonControl() {
  // The hidden edit is a child of the body and goes with it.
  delete Rectangle.data();
}

void TButtonControl::CreateButton() {
  FmxControl* host = Fmx::childHost(Parent);
  auto* body = new TRectangleN(host ? host->Widget() : nullptr);
  Rectangle = body;
  body->TagObject = this;
  body->SetFillColor(FillColor);
  body->SetFillKind(TBrushKind::Solid);
  body->SetStrokeKind(TBrushKind::None);
  body->SetBounds(Left, Top, Width, Height);
  body->SetXRadius(5);
  body->SetYRadius(5);

  // The mouse and paint handlers can use this directly, because the destructor removes the body.
  // OnFree gets the guarded pointer, as it also runs when the body is being torn down.
  QPointer<TButtonControl> self(this);
  body->OnMouseDown = [this](FmxControl* S, TMouseButton B, TShiftState Sh, float X, float Y) {
    BodyMouseDown(S, B, Sh, X, Y);
  };
  body->OnMouseUp = [this](FmxControl* S, TMouseButton B, TShiftState Sh, float X, float Y) {
    BodyMouseUp(S, B, Sh, X, Y);
  };
  body->OnMouseEnter = [](FmxControl*) {};
  body->OnMouseLeave = [this](FmxControl* S) { BodyMouseLeave(S); };
  body->OnClick = [this](FmxControl* S) { BodyClick(S); };
  body->OnDblClick = [this](FmxControl* S) { BodyDblClick(S); };
  body->OnPaint = [this](FmxControl* S, FmxCanvas& C, const QRectF& R) { BodyPaint(S, C, R); };
  body->OnFree = [self](FmxControl*) {
    if (self) self->Rectangle.clear();
  };

  if (!Hint.isEmpty()) {
    body->SetHint(Hint);
    body->SetShowHint(true);
  }

  // The body is the parent of the animations and frees them; the trigger text names the pointer
  // state that starts one.
  const auto animation = [body](TAlphaColor From, TAlphaColor To, const QString& Trigger) {
    auto* a = new FmxColorAnimation(body);
    a->SetPropertyName(QStringLiteral("Fill.Color"));
    a->StartValue = From;
    a->StopValue = To;
    a->Trigger = Trigger;
    return a;
  };
  // The two are mirror images: FillColor is the start of the first and the end of the second.
  // SetFillColor has to keep both in step.
  ColorAnimationDartEnter = animation(FillColor, FillOverColor, QStringLiteral("IsMouseOver=true"));
  ColorAnimationDartExit = animation(FillOverColor, FillColor, QStringLiteral("IsMouseOver=false"));

  if (DoFocusedEdit) {
    // The edit has no size and takes no room; it is there to receive the focus in BodyClick.
    auto* edit = new FmxEdit(body);
    edit->SetBounds(0, 0, 0, 0);
    FocusedEdit = edit;
  }
}

bool TButtonControl::Enabled() const {
  return Rectangle && Rectangle->Enabled();
}

void TButtonControl::SetEnabled(bool Value) {
  if (!Rectangle) return;
  Rectangle->SetEnabled(Value);
  // A disabled body keeps its grey while the pointer passes over it.
  for (FmxColorAnimation* a : {ColorAnimationDartEnter.data(), ColorAnimationDartExit.data()})
    if (a) a->SetEnabled(Value);
  Rectangle->SetFillColor(Value ? FillColor : kDisabledFill);
}

void TButtonControl::SetFillColor(TAlphaColor aColor) {
  FillColor = aColor;
  // Without these two lines the button would return to its old colour the next time the pointer
  // leaves it.
  if (ColorAnimationDartEnter) ColorAnimationDartEnter->StartValue = aColor;
  if (ColorAnimationDartExit) ColorAnimationDartExit->StopValue = aColor;
  if (Rectangle) {
    Rectangle->SetFillColor(aColor);
    Rectangle->Repaint();
  }
}

// Creates the line on the first call and returns the existing one afterwards, so a later colour,
// dash or size has no effect on it. Without a body nothing is created and the result stays null.
FmxLine* TButtonControl::MakeLine(FmxLine*& Field, TAlphaColor Color, TStrokeDash Dash, float X, float Y,
                                  float W, float H) {
  if (Field || !Rectangle) return Field;
  Field = CreateLine(Owner, Rectangle.data(), Color, X, Y, W, H, Dash, 1);
  // The address of the member, so that OnFree can clear the right field. It is valid as long as
  // the button lives, which self tests before the write.
  FmxLine** slot = &Field;
  QPointer<TButtonControl> self(this);
  Field->OnFree = [self, slot](FmxControl*) {
    if (self) *slot = nullptr;
  };
  return Field;
}

// An active tab shows its left, top and right lines and is open at the bottom; an inactive one
// shows just the bottom line. The lines of the other state are hidden and kept for the next
// switch.
void TButtonControl::TabEffect(bool Value, TAlphaColor LineColor, TStrokeDash StrokeDash) {
  if (Value) {
    MakeLine(LeftLine, LineColor, StrokeDash, 0, 0, 1, Height);
    MakeLine(TopLine, LineColor, StrokeDash, 0, 0, Width, 1);
    MakeLine(RightLine, LineColor, StrokeDash, Width - 1, 0, 1, Height);
    for (FmxLine* line : {LeftLine, TopLine, RightLine})
      if (line) line->SetVisible(true);
    if (BottomLine) BottomLine->SetVisible(false);
  } else {
    for (FmxLine* line : {LeftLine, TopLine, RightLine})
      if (line) line->SetVisible(false);
    // The line sticks out by 1 unit on both sides: at a width of 80 it runs from -1 to 81 and so
    // meets the lines of neighbouring tabs.
    MakeLine(BottomLine, LineColor, StrokeDash, -1, Height - 1, Width + 2, 1);
    if (BottomLine) BottomLine->SetVisible(true);
  }
}

void TButtonControl::BodyMouseDown(FmxControl*, TMouseButton Button, TShiftState Shift, float X, float Y) {
  if (Button == TMouseButton::mbLeft) {
    MousePressed = true;
    // The shift by one unit makes the button look pressed. MousePressed records it for Release.
    if (Rectangle) Rectangle->SetPosition(Rectangle->Position() + QPointF(1, 1));
  } else if (Button == TMouseButton::mbRight) {
    if (OnRightClick) OnRightClick(this, Button, Shift, X, Y);
  }
}

// Release of the button and leaving of the pointer can both follow one press. The flag lets the
// shift be undone once; without it the button would creep up and to the left.
void TButtonControl::Release() {
  if (MousePressed && Rectangle) Rectangle->SetPosition(Rectangle->Position() - QPointF(1, 1));
  MousePressed = false;
}

void TButtonControl::BodyMouseUp(FmxControl*, TMouseButton, TShiftState, float, float) {
  Release();
}

void TButtonControl::BodyMouseLeave(FmxControl*) {
  // A pointer that leaves with the button held down ends the pressed look at once; the later
  // release then finds nothing to undo.
  if (MousePressed) Release();
}

void TButtonControl::BodyClick(FmxControl*) {
  // The focus moves before OnClick, so a field being edited runs its exit handling first, such as
  // the clamping of a spin edit, and the click handler reads the settled value.
  if (FocusedEdit) FocusedEdit->setFocus(Qt::MouseFocusReason);
  if (OnClick && Enabled()) OnClick(this);
}

void TButtonControl::BodyDblClick(FmxControl*) {
  if (OnDblClick && Enabled()) OnDblClick(this);
}

void TButtonControl::BodyPaint(FmxControl*, FmxCanvas& Canvas, const QRectF& ARect) {
  // The font, colour and caption are read at each painting, so after changing one of them a
  // repaint of the body is enough.
  QFont font = Fmx::fmxFont(Family.isEmpty() ? QStringLiteral("Calibri") : Family, static_cast<float>(Size),
                            Style.testFlag(fsBold), Style.testFlag(fsItalic));
  font.setUnderline(Style.testFlag(fsUnderline));
  font.setStrikeOut(Style.testFlag(fsStrikeOut));
  Canvas.Font = font;
  Canvas.Fill.Kind = TBrushKind::Solid;
  Canvas.Fill.Color = TextColor;
  Canvas.FillText(ARect.translated(XOffset, YOffset), Caption, false, 1, 0, EchtesHorzAlign, HorzAlign);
}

// ---------------------------------------------------------------------------------------------

TStyledSuggestEdit::TStyledSuggestEdit(TEditEx* Edit) : QObject(Edit), FEdit(Edit) {
  // The list is a separate window, so it can reach beyond the edit's form. It must not take the
  // focus, or typing would stop going to the edit; the attribute and the list's focus policy below
  // serve the same end.
  FPopup = new QWidget(
      Edit, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  FPopup->setAttribute(Qt::WA_ShowWithoutActivating);
  FListBox = new QListWidget(FPopup);
  FListBox->setFocusPolicy(Qt::NoFocus);
  connect(FListBox, &QListWidget::itemClicked, this, [this](QListWidgetItem* Entry) { Choose(Entry); });
  connect(Edit, &QLineEdit::textChanged, this, [this] { TextChanged(); });
}

TStyledSuggestEdit::~TStyledSuggestEdit() {
  // The pop-up is a child of the edit, not of this object, so it would stay behind when just the
  // presentation is replaced.
  delete FPopup;
}

// Items and objects belong together by index. A shorter object list is filled up with null
// pointers, so three items with one object give that object and two nulls. The visible list
// changes at the next Fill.
void TStyledSuggestEdit::SetSuggestions(const QStringList& Items, const QList<QObject*>& Objects) {
  FItems = Items;
  FObjects = Objects;
  while (FObjects.size() < FItems.size()) FObjects.append(nullptr);
}

TSelectedItem TStyledSuggestEdit::_SelectedItem() const {
  // Covers -1, which stands for no selection, and an index left over from a longer item list.
  if (FItemIndex < 0 || FItemIndex >= FItems.size()) return {};
  return TSelectedItem{FItems.at(FItemIndex), FObjects.value(FItemIndex)};
}

// An index out of range or equal to the present one changes nothing and raises no _OnItemChange;
// -1 clears the selection and leaves the text alone.
void TStyledSuggestEdit::SetItemIndex(int Value) {
  if (Value < -1 || Value >= FItems.size() || Value == FItemIndex) return;
  // Setting the text below fires textChanged at once. Without the flag TextChanged would drop the
  // index that has just been set and refill the list.
  FDontTrack = true;
  FItemIndex = Value;
  if (Value >= 0 && FItems.at(Value) != FEdit->Text()) {
    FEdit->setText(FItems.at(Value));
    FEdit->setCursorPosition(static_cast<int>(FEdit->text().size()));
  }
  FDontTrack = false;
  // Called after tracking is on again, so a text change made by the handler is treated like
  // typing.
  if (_OnItemChange) _OnItemChange(FEdit);
}

void TStyledSuggestEdit::TextChanged() {
  if (FDontTrack) return;
  const TSelectedItem selected = _SelectedItem();
  // Text that differs from the chosen item ends the choice: after picking "Berlin", deleting one
  // letter gives "Berli", the selection is cleared and the list opens with the matches.
  if (FEdit->Text() != selected.Text) FLastClickedIndex = -1;
  if (FLastClickedIndex == -1) {
    FItemIndex = -1;
    RefreshPopup();
  }
}

// Lists the items that start with the typed text, ignoring case; empty text lists them all.
void TStyledSuggestEdit::Fill(const QString& Typed) {
  const QString lower = Typed.toLower();
  FListBox->clear();
  for (int i = 0; i < FItems.size(); ++i) {
    if (!lower.isEmpty() && !FItems.at(i).toLower().startsWith(lower)) continue;
    auto* entry = new QListWidgetItem(FItems.at(i), FListBox);
    // After filtering, rows and item indexes differ, so the entry carries its own index: of
    // "Bonn", "Berlin" and "Aachen", typing "be" leaves one row, row 0 with index 1.
    entry->setData(Qt::UserRole, i);
  }
  const int count = FListBox->count();
  const float entryHeight = count > 0 ? static_cast<float>(FListBox->sizeHintForRow(0)) : 0;
  // The height fits the rows up to FDropDownCount, measured by the first row. With a frame of 1,
  // rows of 18 and a limit of 8, twenty matches give 2 + 8 * 18 = 146; further rows are reached by
  // scrolling.
  FPopupHeight =
      count > 0 ? static_cast<float>(2 * FListBox->frameWidth()) + entryHeight * qMin(count, FDropDownCount)
                : 1;
}

void TStyledSuggestEdit::ShowPopup(bool Open) {
  if (!Open) {
    ClosePopup();
    return;
  }
  const int height = static_cast<int>(std::ceil(FPopupHeight));
  // The pop-up is a window of its own and needs screen coordinates: the point is the edit's lower
  // left corner.
  const QPoint below = FEdit->mapToGlobal(QPoint(0, FEdit->height()));
  FPopup->setGeometry(below.x(), below.y(), FEdit->width(), height);
  FListBox->setGeometry(0, 0, FEdit->width(), height);
  // FOpen is set for a hidden edit as well, so it records the requested state and not what is on
  // the screen.
  if (FEdit->isVisible()) FPopup->show();
  FOpen = true;
}

// Takes over the edit's width and keeps the height, which depends on the number of entries.
void TStyledSuggestEdit::FitWidth() {
  FPopup->resize(FEdit->width(), FPopup->height());
  FListBox->resize(FEdit->width(), FListBox->height());
}

void TStyledSuggestEdit::RefreshPopup() {
  const QString typed = FEdit->Text();
  Fill(typed);
  const bool open = FListBox->count() > 0;
  // A text typed in full selects its item without a click, whatever the case of its letters:
  // "berlin" selects "Berlin" and takes on its spelling.
  if (FItemIndex == -1) {
    for (int row = 0; row < FListBox->count(); ++row) {
      QListWidgetItem* entry = FListBox->item(row);
      if (entry->text().compare(typed, Qt::CaseInsensitive) != 0) continue;
      // The index is read first because the entry is deleted in the next line; takeItem hands it
      // over to the caller. The loop has to end after that, since rows and count have changed.
      const int index = entry->data(Qt::UserRole).toInt();
      delete FListBox->takeItem(row);
      SetItemIndex(index);
      break;
    }
  }
  ShowPopup(open);
}

void TStyledSuggestEdit::DropDown() {
  // The empty text lifts the filter, so the whole list is offered whatever the edit contains; text
  // and selection stay.
  Fill(QString());
  ShowPopup(FListBox->count() > 0);
}

void TStyledSuggestEdit::ClosePopup() {
  FPopup->hide();
  FOpen = false;
}

void TStyledSuggestEdit::Choose(QListWidgetItem* Entry) {
  if (!Entry) return;
  // Read before SetItemIndex, whose handler may refill the list and so delete the entry.
  const int index = Entry->data(Qt::UserRole).toInt();
  FLastClickedIndex = index;
  SetItemIndex(index);
  ClosePopup();
  FEdit->setFocus();
}

void TStyledSuggestEdit::PressEnter() {
  // Without a current row the entry is null, and Choose then leaves everything as it is.
  Choose(FListBox->currentItem());
}

// Gives item indexes in the order of the rows: in the example at Fill the result is a list with
// the single value 1.
QList<int> TStyledSuggestEdit::EntryIndexes() const {
  QList<int> result;
  for (int row = 0; row < FListBox->count(); ++row)
    result.append(FListBox->item(row)->data(Qt::UserRole).toInt());
  return result;
}

int TStyledSuggestEdit::SelectedEntry() const {
  // A row of the filtered list, not an item index; -1 when no row is current.
  return FListBox->currentRow();
}

void TStyledSuggestEdit::SelectEntry(int Entry) {
  FListBox->setCurrentRow(Entry);
}

// The result tells whether the key was used by the list. Up and Down stop at the ends and do not
// wrap; with no row current, Down goes from -1 to the first row.
bool TStyledSuggestEdit::KeyDown(int Key) {
  switch (Key) {
    case Qt::Key_Escape:
      ClosePopup();
      return true;
    case Qt::Key_Up:
      if (FListBox->currentRow() > 0) FListBox->setCurrentRow(FListBox->currentRow() - 1);
      return true;
    case Qt::Key_Down:
      if (FListBox->currentRow() < FListBox->count() - 1) FListBox->setCurrentRow(FListBox->currentRow() + 1);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Without a current row Return is left to the edit, so a typed text that was not picked from
      // the list can still be confirmed.
      if (FListBox->currentItem()) {
        PressEnter();
        return true;
      }
      return false;
    default:
      return false;
  }
}
