#pragma once
// The date field of the editor windows: an edit with the date as "dd.mm.yyyy" and the blue
// arrow at its right end, which opens a month calendar in a pop-up form below the edit. Short
// typed forms are completed; the arrow keys step the day, month or year under the caret, each
// part on its own (a month step keeps the year, as the fields of a date picker do).
//
// Dates are day counts (DateUtils.h); 1 or less means that no date is set. The field registers
// in the pop-up registry's slot ActiveCalendarPopup while its pop-up is open.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "FmxAnimations.h"
#include "FmxContainers.h"
#include "FmxShapes.h"
#include "FontStylesFMX.h"
#include "HCControlsUtils.h"
#include "NotifyEvent.h"

class FmxCalendar;
class FmxPopupForm;
class TDartControlEx;
class TEditEx;
class TNonBorderRectangle;

// Sender: the date field (TCalendarPopup*).
using TOnDaySelect = std::function<void(TSender Sender, double aDate)>;

class TCalendarPopup : public QObject, public TObject, public IFmxPopup {
  Q_OBJECT
 public:
  // The field lies in aParent at (aLeft, aTop), aWidth x aEditHeight; aHeight is the height of
  // the open calendar. aFamily ("Calibri" when empty) and aSize (14 when 0) set the edit's font;
  // aColor is not used (the text is black). aOnFormEditOnChangeTracking becomes OnChangeFormEdit.
  // aOhneRahmen: no frame line, the edit in a borderless inner area; aRoundBorder: radius 5.
  // aOwner also owns this object (Qt parent); aForm is the window the pop-up belongs to.
  TCalendarPopup(QObject* aOwner, QWidget* aForm, FmxControl* aParent, float aLeft, float aTop, float aWidth,
                 float aHeight, float aEditHeight, double aDate, const QString& aFamily, float aSize,
                 TAlphaColor aColor, TFontStyles aStyle, const TOnDaySelect& aOnDaySelect,
                 const TNotifyEvent& aOnFormEditOnChangeTracking, bool aOhneRahmen, bool aRoundBorder,
                 bool aAddTabControl);
  ~TCalendarPopup() override;

  double Date() const { return FormDate; }
  // Stores the date, moves an open calendar to it (above 1) and shows its text (empty for 1
  // or less) without change events.
  void SetDate(double Value);
  bool Expanded() const { return FExpanded; }
  // Closes every open pop-up of the kit first, also when the value stays; true then opens the
  // pop-up 100 ms later.
  void SetExpanded(bool Value);
  // The frame's.
  bool Enabled() const;
  void SetEnabled(bool Value);
  bool Visible() const;
  void SetVisible(bool Value);

  // The pop-up registry's view: open whenever registered; closing closes the pop-up form.
  bool PopupIsOpen() const override { return true; }
  void ClosePopup() override;

  QObject* Owner = nullptr;
  QWidget* Form = nullptr;
  FmxControl* Parent = nullptr;
  double FormDate = 0;
  double MinDate = 0;
  double MaxDate = 0;
  float Left = 0;
  float Top = 0;
  float Width = 0;
  float Height = 0;
  float EditHeight = 0;
  bool OhneRahmen = false;
  bool Rounded = false;
  // Cleared when freed.
  FmxRectangle* RectangleEdit = nullptr;
  TNonBorderRectangle* NonBorderRectangle = nullptr;
  QPointer<TEditEx> FormEdit;
  std::unique_ptr<TDartControlEx> DartControlEx;
  QPointer<FmxCalendar> TMSFMXCalendar;
  QPointer<FmxPopupForm> PopupForm;
  FmxTimer* TimerExpanded = nullptr;
  FmxTimer* TimerFloatAnimation = nullptr;
  QPointer<FmxFloatAnimation> FloatAnimation;
  int Tag = 0;
  QObject* TagObject = nullptr;
  FmxControl* TagControl = nullptr;
  QString TagString;
  bool ExpandOnlyBottom = false;

  TOnDaySelect OnDaySelect;
  // The date changed by typing or by an arrow key.
  TNotifyEvent OnChangeFormEdit;
  // The typed text is no date.
  TNotifyEvent OnEmptyDate;

 private:
  void ExpandedTimer();
  void BuildPopup();
  void PopupClosed();
  void StartAnimation();
  void FollowCalendar();
  void SetTextWithoutChange(const QString& Text);
  void DaySelected(double aDate);
  void EditChangeTracking();
  void EditExit();
  void EditKeyDown(quint16& Key);

  bool FExpanded = false;
};
