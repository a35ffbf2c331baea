#pragma once
// The month calendar of the date pop-up: a calendar widget with the German month and day names
// whatever the machine's locale, dates as day counts (DateUtils.h). Limits of 1 or less are no
// limits.
#include <QCalendarWidget>
#include <functional>

#include "FmxControl.h"

class FmxCalendar final : public FmxWidget<QCalendarWidget> {
  Q_OBJECT
 public:
  explicit FmxCalendar(QWidget* Parent = nullptr);
  ~FmxCalendar() override { FireFree(); }

  // The first column (Monday by default).
  Qt::DayOfWeek StartDay() const { return firstDayOfWeek(); }
  void SetStartDay(Qt::DayOfWeek Value) { setFirstDayOfWeek(Value); }
  // The row of day names above the days.
  bool ShowWeekDays() const;
  void SetShowWeekDays(bool Value);
  // The column of week numbers left of the days.
  bool ShowWeekNumbers() const;
  void SetShowWeekNumbers(bool Value);
  // The chosen day; writing does not move the month shown.
  double SelectedDay() const;
  void SetSelectedDay(double Value);
  // A day of the month shown; writing shows that day's month.
  double Date() const;
  void SetDate(double Value);
  double MinDate() const { return m_minDate; }
  void SetMinDate(double Value);
  double MaxDate() const { return m_maxDate; }
  void SetMaxDate(double Value);

  // A day was chosen (clicked, or Enter on the selected day).
  std::function<void(TSender Sender, double aDate)> OnDaySelect;

 private:
  void DaySelected(const QDate& Day);

  double m_minDate = 0;
  double m_maxDate = 0;
};
