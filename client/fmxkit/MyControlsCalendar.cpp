/*
 * Keeps one date, the day count FormDate, in step between an edit, its owner's callbacks and a
 * month calendar built anew when the pop-up opens. Opening runs in stages: SetExpanded starts a
 * 100 ms timer, ExpandedTimer builds and shows the form, the form's OnShow starts a 50 ms timer,
 * and that one starts the animation that grows the calendar. The form's OnClose leads to
 * PopupClosed, which puts the state back. Text set by code goes through SetTextWithoutChange, so
 * that it is not taken for typing.
 */
#include "MyControlsCalendar.h"

#include "DateUtils.h"
#include "FmxCalendar.h"
#include "FmxForms.h"
#include "GlyphFolder.h"
#include "MyControlsDart.h"
#include "MyControlsUtils.h"

namespace {

constexpr float kPopupWidth = 233;
constexpr TAlphaColor kWhite = 0xFFFFFFFF;
constexpr TAlphaColor kBlack = 0xFF000000;

// An unset or invalid date gives an empty string, which leaves the edit blank.
QString ShortDateText(double Value) {
  if (Value <= 1) return QString();
  const QDate day = DateOfDayCount(Value);
  return day.isValid() ? day.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// The number in Count characters of Text from From; 0 when they hold none.
int NumberAt(const QString& Text, int From, int Count) {
  bool ok = false;
  // The conversion takes the whole piece or fails: of "1.2.2024" the first two characters are
  // "1.", which gives 0 and not 1.
  const int value = Text.mid(From, Count).toInt(&ok);
  return ok ? value : 0;
}

}  // namespace

TCalendarPopup::TCalendarPopup(QObject* aOwner, QWidget* aForm, FmxControl* aParent, float aLeft, float aTop,
                               float aWidth, float aHeight, float aEditHeight, double aDate,
                               const QString& aFamily, float aSize, TAlphaColor aColor, TFontStyles aStyle,
                               const TOnDaySelect& aOnDaySelect,
                               const TNotifyEvent& aOnFormEditOnChangeTracking, bool aOhneRahmen,
                               bool aRoundBorder, bool aAddTabControl)
    : QObject(aOwner),
      Owner(aOwner),
      Form(aForm),
      Parent(aParent),
      FormDate(aDate),
      Left(aLeft),
      Top(aTop),
      Width(aWidth),
      Height(aHeight),
      EditHeight(aEditHeight),
      OhneRahmen(aOhneRahmen),
      Rounded(aRoundBorder),
      OnDaySelect(aOnDaySelect),
      OnChangeFormEdit(aOnFormEditOnChangeTracking) {
  Q_UNUSED(aColor);
  // Both timers serve as one-shots: their handlers switch them off first, so one start leads to
  // one run.
  TimerExpanded = new FmxTimer(this);
  TimerExpanded->SetEnabled(false);
  TimerExpanded->SetInterval(100);
  TimerExpanded->OnTimer = [this](QObject*) { ExpandedTimer(); };
  TimerFloatAnimation = new FmxTimer(this);
  TimerFloatAnimation->SetEnabled(false);
  TimerFloatAnimation->SetInterval(50);
  TimerFloatAnimation->OnTimer = [this](QObject*) {
    TimerFloatAnimation->SetEnabled(false);
    StartAnimation();
  };

  FmxRectangle* frame =
      CreateFieldFrame(aOwner, aParent, aLeft, aTop, aWidth, aEditHeight, aOhneRahmen, aRoundBorder);
  RectangleEdit = frame;
  // The frame can be freed before this object. The inner area is its child and dies with it, so
  // both pointers are cleared together.
  frame->OnFree = [this](TSender) {
    RectangleEdit = nullptr;
    NonBorderRectangle = nullptr;
  };

  const QString family = aFamily.isEmpty() ? QStringLiteral("Calibri") : aFamily;
  const float size = aSize == 0 ? 14 : aSize;
  const QString text = ShortDateText(aDate);
  TEditEx* edit = nullptr;
  if (aOhneRahmen) {
    NonBorderRectangle = new TNonBorderRectangle(frame->Widget());
    // The area ends clear of the arrow: with a width of 120 it runs from 4 to 97, and the arrow,
    // 19 before the frame's right end, starts at 101.
    NonBorderRectangle->SetBounds(4, 1, aWidth - 27, aEditHeight - 3);
    NonBorderRectangle->SetFillKind(TBrushKind::Solid);
    NonBorderRectangle->SetFillColor(kWhite);
    NonBorderRectangle->SetStrokeKind(TBrushKind::None);
    edit = CreateEditEx(aOwner, NonBorderRectangle, text, 0, 0, aWidth - 27, aEditHeight - 3, family, size,
                        kBlack, aStyle, TTextAlign::Leading, nullptr, nullptr, false, nullptr, nullptr,
                        nullptr, 0, aAddTabControl);
    edit->SetAlign(TAlignLayout::Client);
    edit->SetTextPrompt(QStringLiteral("Suchen"));
    edit->SetStyleLookup(QStringLiteral("Edit2Style1"));
  } else {
    edit = CreateEditEx(aOwner, frame, text, 4, 1, aWidth - 8, aEditHeight - 3, family, size, kBlack, aStyle,
                        TTextAlign::Leading, nullptr, nullptr, false, nullptr, nullptr, nullptr, 0,
                        aAddTabControl);
  }
  FormEdit = edit;
  // The handlers are attached after the edit has its first text, so that text is not reported as a
  // change.
  edit->OnChangeTracking = [this](TSender) { EditChangeTracking(); };
  edit->OnExit = [this](TSender) { EditExit(); };
  edit->OnKeyDown = [this](TSender, quint16& Key, QChar&, TShiftState) { EditKeyDown(Key); };

  // The arrow is 16 high and centred: an edit height of 24 gives (24 - 18) / 2 + 1 = 4, with 4
  // units left below it.
  DartControlEx =
      std::make_unique<TDartControlEx>(aOwner, frame, frame->Width() - 19, (aEditHeight - 18) / 2 + 1, 16, 16,
                                       GlyphFile(QStringLiteral("BlueDart.png")), DartDirectionRight, 0, 0,
                                       [this](TSender) { SetExpanded(!DartControlEx->Collapsed()); });
}

TCalendarPopup::~TCalendarPopup() {
  if (PopupForm) {
    // Both handlers capture this object. Without clearing them, deleting the form could run
    // PopupClosed in the middle of the destruction.
    PopupForm->OnClose = nullptr;
    PopupForm->OnShow = nullptr;
    delete PopupForm.data();
  }
  if (ActiveCalendarPopup.Object() == this) ActiveCalendarPopup.Clear();
  DartControlEx.reset();
  // The edit dies with the frame below; an exit or change raised on the way must not reach this
  // object.
  if (FormEdit) {
    FormEdit->OnChangeTracking = nullptr;
    FormEdit->OnExit = nullptr;
    FormEdit->OnKeyDown = nullptr;
  }
  // The field goes with the object that drives it: its handlers would call into a freed one.
  if (RectangleEdit) {
    // OnFree writes to members of this object, so it is dropped before the frame is deleted here.
    RectangleEdit->OnFree = nullptr;
    delete RectangleEdit->Widget();
  }
}

void TCalendarPopup::SetDate(double Value) {
  FormDate = Value;
  if (Value > 1 && TMSFMXCalendar) {
    TMSFMXCalendar->SetSelectedDay(Value);
    TMSFMXCalendar->SetDate(Value);
  }
  if (FormEdit) SetTextWithoutChange(ShortDateText(Value));
}

// Needs a live FormEdit, which callers outside the edit's own events check first. A moved-from
// std::function has an unspecified state, hence the explicit nullptr before the text is set.
void TCalendarPopup::SetTextWithoutChange(const QString& Text) {
  TNotifyEvent change = std::move(FormEdit->OnChange);
  TNotifyEvent tracking = std::move(FormEdit->OnChangeTracking);
  FormEdit->OnChange = nullptr;
  FormEdit->OnChangeTracking = nullptr;
  FormEdit->SetText(Text);
  FormEdit->OnChange = std::move(change);
  FormEdit->OnChangeTracking = std::move(tracking);
}

void TCalendarPopup::SetExpanded(bool Value) {
  // Closing pop-ups runs foreign handlers, which may delete this field; the guarded pointer shows
  // whether the members may still be touched.
  QPointer<TCalendarPopup> self(this);
  // An open pop-up of this field closes too: true while open closes it and opens it again.
  UnvisibleFleyingControls();
  if (!self || Value == FExpanded) return;
  FExpanded = Value;
  if (Value) TimerExpanded->SetEnabled(true);
}

bool TCalendarPopup::Enabled() const {
  return RectangleEdit && RectangleEdit->Enabled();
}

void TCalendarPopup::SetEnabled(bool Value) {
  if (RectangleEdit) RectangleEdit->SetEnabled(Value);
}

bool TCalendarPopup::Visible() const {
  return RectangleEdit && RectangleEdit->Visible();
}

void TCalendarPopup::SetVisible(bool Value) {
  if (RectangleEdit) RectangleEdit->SetVisible(Value);
}

// With a form, closing it clears the registry slot by way of PopupClosed; without one, the slot is
// cleared directly.
void TCalendarPopup::ClosePopup() {
  if (PopupForm)
    PopupForm->close();
  else if (ActiveCalendarPopup.Object() == this)
    ActiveCalendarPopup.Clear();
}

void TCalendarPopup::ExpandedTimer() {
  TimerExpanded->SetEnabled(false);
  if (FExpanded) {
    BuildPopup();
    if (PopupForm) PopupForm->Popup();
    if (DartControlEx) DartControlEx->SetCollapsed(false);
    ActiveCalendarPopup.Set(this);
  } else {
    // Reached when the field was collapsed again during the 100 ms wait: no form was built, so it
    // is enough to turn the arrow back.
    if (DartControlEx) DartControlEx->SetCollapsed(true);
    if (ActiveCalendarPopup.Object() == this) ActiveCalendarPopup.Clear();
  }
}

void TCalendarPopup::BuildPopup() {
  ActiveCalendarPopup.Set(this);
  QWidget* window = Form ? Form : (FormEdit ? FormEdit->window() : nullptr);
  auto* popup = new FmxPopupForm(window);
  PopupForm = popup;
  popup->resize(qRound(kPopupWidth), 0);
  popup->PlaceAt(FormEdit, QPointF(-4, 2));
  popup->OnClose = [this](FmxForm*) { PopupClosed(); };
  popup->OnShow = [this](FmxForm*) { TimerFloatAnimation->SetEnabled(true); };

  auto* calendar = new FmxCalendar(popup->BaseRectangle()->Widget());
  TMSFMXCalendar = calendar;
  // The pop-up's height follows the calendar's as it grows, so the calendar is not aligned to
  // the form, whose layout would hold it at the form's height.
  calendar->SetBounds(0, 0, kPopupWidth, 0);
  calendar->SetStartDay(Qt::Monday);
  calendar->SetShowWeekDays(true);
  calendar->SetShowWeekNumbers(false);
  // The limits are handed over at building time; a later change of MinDate or MaxDate takes effect
  // at the next opening.
  calendar->SetMinDate(MinDate);
  calendar->SetMaxDate(MaxDate);
  // Today is just the day shown; FormDate stays unset until a day is picked.
  const double day = FormDate > 1 ? FormDate : Today();
  calendar->SetSelectedDay(day);
  calendar->SetDate(day);
  // Attached after the preselection above, so that setting the day cannot count as a pick and
  // close the pop-up.
  calendar->OnDaySelect = [this](TSender, double aDate) { DaySelected(aDate); };

  auto* animation = new FmxFloatAnimation(calendar);
  animation->SetPropertyName(QStringLiteral("Height"));
  animation->SetDuration(0.3f);
  animation->setEasingCurve(QEasingCurve::Linear);
  animation->StartValue = 0;
  animation->StopValue = Height;
  // The form is resized after the animated height at each step, and once more at the end for the
  // final height.
  animation->OnProcess = [this](FmxAnimation*) { FollowCalendar(); };
  animation->OnFinish = [this](FmxAnimation*) { FollowCalendar(); };
  FloatAnimation = animation;
}

void TCalendarPopup::FollowCalendar() {
  // The form keeps at least 1 unit of height: a calendar height of 0 gives 1, one of 149.6 gives
  // 150.
  if (PopupForm && TMSFMXCalendar)
    PopupForm->resize(qRound(kPopupWidth), qMax(1, qRound(TMSFMXCalendar->Height())));
}

void TCalendarPopup::StartAnimation() {
  if (FloatAnimation) FloatAnimation->Start();
}

void TCalendarPopup::PopupClosed() {
  // A pop-up closed within 50 ms of showing must not start its animation afterwards.
  TimerFloatAnimation->SetEnabled(false);
  if (DartControlEx) DartControlEx->SetCollapsed(true);
  FExpanded = false;
  if (TMSFMXCalendar) {
    TMSFMXCalendar->OnDaySelect = nullptr;
    // A close after a picked day runs inside the calendar's own call, so the calendar is freed
    // later by the event loop. The pointers are cleared at once, so that the field counts as
    // closed already.
    TMSFMXCalendar->deleteLater();
  }
  TMSFMXCalendar.clear();
  FloatAnimation.clear();
  PopupForm.clear();
  if (ActiveCalendarPopup.Object() == this) ActiveCalendarPopup.Clear();
}

// The date and text are set before OnDaySelect, so its handler finds the new date in the field.
// That handler may delete the field, which is why self is checked before closing.
void TCalendarPopup::DaySelected(double aDate) {
  QPointer<TCalendarPopup> self(this);
  FormDate = aDate;
  if (FormEdit) SetTextWithoutChange(ShortDateText(aDate));
  if (OnDaySelect) OnDaySelect(this, aDate);
  if (self && PopupForm) PopupForm->close();
}

// Completes and parses a copy: "short" input already counts while typing, but the edit keeps what
// was typed until EditExit writes the completed form. Text that is no date leaves FormDate as it
// was.
void TCalendarPopup::EditChangeTracking() {
  QString text = FormEdit->Text();
  CompleteDateText(text);
  double value = 0;
  if (TryTextToDate(text, value)) {
    FormDate = value;
    if (OnChangeFormEdit) OnChangeFormEdit(this);
  } else if (OnEmptyDate) {
    OnEmptyDate(this);
  }
}

void TCalendarPopup::EditExit() {
  QString text = FormEdit->Text();
  CompleteDateText(text);
  SetTextWithoutChange(text);
}

// The caret chooses the part of "dd.mm.yyyy": positions 0 to 2 the day, 3 to 5 the month, 6 to 10
// the year. The stepped part is read from the text, the other two from the stored date.
void TCalendarPopup::EditKeyDown(quint16& Key) {
  if (!FormEdit || (Key != Fmx::vk::Up && Key != Fmx::vk::Down)) return;
  const bool up = Key == Fmx::vk::Up;
  const QString text = FormEdit->Text();
  const int caret = FormEdit->cursorPosition();
  if (caret > 10) return;
  // Without a date the steps start from today, the day the calendar opens on.
  int year = 0, month = 0, day = 0;
  if (!DecodeDate(FormDate > 1 ? FormDate : Today(), year, month, day)) return;
  if (caret <= 2) {
    const int n = NumberAt(text, 0, 2);
    const int days = DaysOfMonth(year, month);
    // The day wraps within its month: in January, up from 31 gives 1 and down from 1 gives 31. An
    // unreadable day counts as 0, so up gives 1 and down the last day.
    day = up ? (n + 1 > days ? 1 : n + 1) : (n >= 2 ? qMin(n - 1, days) : days);
  } else if (caret <= 5) {
    const int n = NumberAt(text, 3, 2);
    month = up ? (n + 1 > 12 ? 1 : n + 1) : (n >= 2 ? qMin(n - 1, 12) : 12);
    // The day is cut to the new month: up from 31.01.2024 gives 29.02.2024.
    day = qMin(day, DaysOfMonth(year, month));
  } else {
    bool ok = false;
    // NumberAt is not used, because its 0 would hide a failed read; here the stored year steps in.
    int n = text.mid(6, 4).toInt(&ok);
    if (!ok) n = year;
    year = up ? n + 1 : n - 1;
    if (year < 1 || year > 9999) return;
    // A leap day needs the same cut: up from 29.02.2024 gives 28.02.2025.
    day = qMin(day, DaysOfMonth(year, month));
  }
  // SetDate raises no change event, so the step is reported once, by the call at the end.
  SetDate(EncodeDate(year, month, day));
  // Writing the text puts the caret at its end; it stays in the part being stepped.
  FormEdit->setCursorPosition(caret);
  if (OnChangeFormEdit) OnChangeFormEdit(this);
}
