#pragma once
// The calendar record of a program: display settings of the calendar view, the cell colours,
// all calendars with their appointments ("Kalender.bin"), the minute timer of the
// appointment reminders, and the iCalendar form of appointments.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "KalenderTblUtils.h"
#include "SoundFile.h"
#include "StreamClasses.h"
#include "TermineTblUtils.h"

class QTimer;
class TVCalendar;

enum TKalenderShowMode : qint32 {
  ksmYearsMonthsOnTopStaticWeekend,
  ksmYearsMonthsOnTopDynamicWeekend,
  ksmWeeksDaysOnTopStaticWeekend,
  ksmWeeksDaysOnTopStaticWeekendLarge,
  ksmWeeksDaysOnTopStaticWeekendXXL,
  ksmOur,
  ksmList,
};
VELMORA_ENUM_NAMES(TKalenderShowMode, "ksmYearsMonthsOnTopStaticWeekend", "ksmYearsMonthsOnTopDynamicWeekend",
                   "ksmWeeksDaysOnTopStaticWeekend", "ksmWeeksDaysOnTopStaticWeekendLarge",
                   "ksmWeeksDaysOnTopStaticWeekendXXL", "ksmOur", "ksmList");

// Colours are 32-bit alpha, red, green, blue from the most significant byte down.
class TCellDesign : public TStreamableClass {
  VELMORA_CLASS(TCellDesign, TStreamableClass)
 public:
  explicit TCellDesign(TPersistent* AOwner = nullptr) : TStreamableClass(AOwner) {}
  VELMORA_FIELD(quint32, FontColor)
  VELMORA_FIELD(quint32, BackColor)
  VELMORA_FIELD(bool, Bold)
  // The defaults of a pool entry, set without Change.
  void InitDefaults(quint32 aBackColor, quint32 aFontColor, bool aBold) {
    FBackColor = aBackColor, FFontColor = aFontColor, FBold = aBold;
  }
};

class TColorPool : public TStreamableClass {
  VELMORA_CLASS(TColorPool, TStreamableClass)
 public:
  explicit TColorPool(TPersistent* AOwner = nullptr);

  VELMORA_FIELD_PUBLIC(TCellDesign, YearColor, this)
  VELMORA_FIELD_PUBLIC(TCellDesign, MonthColor, this)
  VELMORA_FIELD_PUBLIC(TCellDesign, FixedColumnColor, this)
  VELMORA_FIELD_PUBLIC(TCellDesign, SuturdayColor, this)
  VELMORA_FIELD_PUBLIC(TCellDesign, SundayColor, this)
  VELMORA_FIELD_PUBLIC(TCellDesign, HolidayColor, this)
  VELMORA_FIELD_PUBLIC(TCellDesign, ExtraDayColor, this)
  VELMORA_FIELD_PUBLIC(TCellDesign, EmptyCellColor, this)
  VELMORA_FIELD_PUBLIC(TCellDesign, TodayColor, this)
  VELMORA_FIELD_PUBLIC(TCellDesign, InvalideColor, this)
  VELMORA_FIELD_PUBLIC(TCellDesign, NormalColor, this)
};

class TKalender : public TStreamableClass {
  VELMORA_CLASS(TKalender, TStreamableClass)
 public:
  explicit TKalender(TPersistent* AOwner = nullptr);
  ~TKalender() override;

  VELMORA_FIELD(TKalenderShowMode, KalenderShowMode, ksmYearsMonthsOnTopDynamicWeekend)
  VELMORA_FIELD(bool, ShowHolidays, true)
  VELMORA_FIELD(QByteArray, DefaultFontName, "Segoe UI")
  VELMORA_FIELD(float, DefaultFontSize, 12)
  VELMORA_FIELD(quint32, DefaultFontColor, 0xFF000000)
  VELMORA_FIELD(bool, ShowExtraDays, true)
  VELMORA_FIELD(THideSondertage, HideSondertage)
  VELMORA_FIELD(QByteArray, TermineFontFamilyXXL, "Segoe UI")
  VELMORA_FIELD(float, TermineFontSizeXXL, 12)
  VELMORA_FIELD(QByteArray, TermineFontFamilyLarge, "Segoe UI")
  VELMORA_FIELD(float, TermineFontSizeLarge, 12)
  VELMORA_FIELD(float, DefaultRowHeight1, 25)
  VELMORA_FIELD(float, DefaultRowHeight2, 25)
  VELMORA_FIELD(float, DefaultRowHeight3, 60)
  VELMORA_FIELD(float, DefaultRowHeight4, 140)
  VELMORA_FIELD(float, DefaultRowHeight5, 240)
  VELMORA_FIELD(float, DefaultRowHeight6, 280)
  VELMORA_FIELD(quint32, SelectColor, 0xFFB1C2E6)
  VELMORA_FIELD(bool, ShowFerien_weg)
  VELMORA_FIELD(QString, DefaultErinnerungSoundFile, platform::defaultReminderSound)
  VELMORA_FIELD(double, FromHour, 8.0 / 24)
  VELMORA_FIELD(double, UntilHour, 18.0 / 24)
  VELMORA_FIELD(double, HourStep, 1.0 / 24)

  VELMORA_FIELD_OBJECT(TColorPool, ColorPool, this)
  VELMORA_FIELD_OBJECT(TDateItemsGroups, DateItemsGroups, this)

  // Runtime state, never stored.
  double SelectDate = 0;
  TDateItem* ActMerkDateItem = nullptr;
  TDateItem* ActSuchDateItem = nullptr;
  QTimer* TimerErinnerungen() const { return FTimerErinnerungen.get(); }
  // The clock of the reminder check (tests set their own); unset: the system clock.
  std::function<double()> NowProvider;

  float GetActiveRowHeight() const;
  void SetActiveRowHeight(float RowHeight);
  // An end not after the begin, or a step that is not positive, resets 08:00 / 18:00 / 1 h.
  void CheckHoursValide();
  int CalcHourColumns();
  double GetFirstDateTime() const;
  double GetLastDateTime() const;
  TDateItem* DateItemOfID(const QByteArray& aDateItemID) const;
  int GemerktCount() const;
  void ClearMerkFlag();
  void ClearFoundFlag();

  // Gives every active, due reminder that this program has not given yet: stamps it,
  // (client) plays its sound and starts its program through the event hub, and raises the
  // hub's ShowErinnerung when its message box is on.
  void CheckTerminErinnerungen();

  // A VCALENDAR block with VERSION, PRODID and METHOD.
  static void CreateVCalendarHeader(TVCalendar* VCalendar, const QByteArray& METHODValue);
  // One VEVENT for the appointment in the calendar's first block.
  static void CreateVCalendarTermin(TVCalendar* VCalendar, const TDateItem* DateItem);

 private:
  void timerTick();
  double now() const;

  std::unique_ptr<QTimer> FTimerErinnerungen;
};

// The program's calendar record: created when the application object is created (client
// and service alike, so the reminder timer runs from program start) and freed with it.
extern TKalender* Kalender;
