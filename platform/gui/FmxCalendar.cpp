/*
 * Lets callers work in day counts while the calendar widget works with QDate. The setters convert
 * a day count first; one that gives no valid date leaves the selection and the month shown as they
 * are, but lifts a limit. The chosen day and the month shown are kept apart, and a day picked by
 * the user goes back to the caller through DaySelected as a day count.
 */
#include "FmxCalendar.h"

#include <QLocale>

#include "DateUtils.h"

namespace {

// The widest range a calendar widget takes: what "no limit" stands for.
const QDate kFirstDay(100, 1, 1);
const QDate kLastDay(9999, 12, 31);

}  // namespace

FmxCalendar::FmxCalendar(QWidget* Parent) : FmxWidget<QCalendarWidget>(Parent) {
  setLocale(QLocale(QLocale::German, QLocale::Germany));
  setFirstDayOfWeek(Qt::Monday);
  setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
  setGridVisible(false);
  setDateRange(kFirstDay, kLastDay);
  // Both signals lead to the same handler, so a double click can report its day more than once.
  connect(this, &QCalendarWidget::clicked, this, &FmxCalendar::DaySelected);
  connect(this, &QCalendarWidget::activated, this, &FmxCalendar::DaySelected);
}

bool FmxCalendar::ShowWeekDays() const {
  return horizontalHeaderFormat() != QCalendarWidget::NoHorizontalHeader;
}

void FmxCalendar::SetShowWeekDays(bool Value) {
  setHorizontalHeaderFormat(Value ? QCalendarWidget::ShortDayNames : QCalendarWidget::NoHorizontalHeader);
}

bool FmxCalendar::ShowWeekNumbers() const {
  return verticalHeaderFormat() == QCalendarWidget::ISOWeekNumbers;
}

void FmxCalendar::SetShowWeekNumbers(bool Value) {
  setVerticalHeaderFormat(Value ? QCalendarWidget::ISOWeekNumbers : QCalendarWidget::NoVerticalHeader);
}

double FmxCalendar::SelectedDay() const {
  return DayCountOfDate(selectedDate());
}

void FmxCalendar::SetSelectedDay(double Value) {
  const QDate day = DateOfDayCount(Value);
  if (!day.isValid()) return;
  // Selecting a day would also turn the page: the month shown stays.
  const int year = yearShown(), month = monthShown();
  setSelectedDate(day);
  setCurrentPage(year, month);
}

// Returns the first of the month shown, not the day last given to SetDate: after writing 17 May it
// reads 1 May.
double FmxCalendar::Date() const {
  return DayCountOfDate(QDate(yearShown(), monthShown(), 1));
}

void FmxCalendar::SetDate(double Value) {
  const QDate day = DateOfDayCount(Value);
  if (day.isValid()) setCurrentPage(day.year(), day.month());
}

void FmxCalendar::SetMinDate(double Value) {
  // The raw value is kept for MinDate even when it is no limit and the widget gets the widest
  // range instead.
  m_minDate = Value;
  const QDate day = DateOfDayCount(Value);
  setMinimumDate(Value > 1 && day.isValid() ? day : kFirstDay);
}

void FmxCalendar::SetMaxDate(double Value) {
  m_maxDate = Value;
  const QDate day = DateOfDayCount(Value);
  setMaximumDate(Value > 1 && day.isValid() ? day : kLastDay);
}

void FmxCalendar::DaySelected(const QDate& Day) {
  if (OnDaySelect) OnDaySelect(this, DayCountOfDate(Day));
}
