#pragma once
// Calendar arithmetic and date texts on day counts (day 0 = 30 December 1899, the fraction
// is the time of day, local time). Names and formats are the fixed German ones.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

inline constexpr double dtOneSecond = 1.0 / 86400.0;
inline constexpr double dtEndOfDay = 86399.0 / 86400.0;
inline constexpr double dtOneHour = 1.0 / 24.0;
inline constexpr double dtTwoHours = 1.0 / 12.0;
inline constexpr double dtTenMinutes = 1.0 / 144.0;
inline constexpr double dtFiveMinutes = 5.0 / 1440.0;
inline constexpr double dtTwoMinutes = 2.0 / 1440.0;
inline constexpr double dtOneMinute = 1.0 / 1440.0;
inline constexpr double dtThirtySeconds = 30.0 / 86400.0;
inline constexpr double dtTenSeconds = 10.0 / 86400.0;
inline constexpr double dtFiveSeconds = 5.0 / 86400.0;
inline constexpr double dtThreeSeconds = 3.0 / 86400.0;
inline constexpr double dtHalfSecond = 0.5 / 86400.0;
inline constexpr double dtMinDate = 2;       // 1 January 1900
inline constexpr double dtMaxDate = 109574;  // 31 December 2199

// Conversions between day counts and their parts (what the platform's date library gave).
bool TryEncodeDate(int Year, int Month, int Day, double& Result);
double EncodeDate(int Year, int Month, int Day);  // 0 for an impossible date
double EncodeTime(int Hour, int Min, int Sec, int MSec);
// False for a value outside 1 January 0001 to 31 December 9999 (and NaN).
bool DecodeDate(double x, int& Year, int& Month, int& Day);
void DecodeTime(double x, int& Hour, int& Min, int& Sec, int& MSec);
QDate DateOfDayCount(double x);  // invalid QDate for an invalid value
double DayCountOfDate(const QDate& d);
QDateTime DateTimeOfDayCount(double x);
double DayCountOfDateTime(const QDateTime& dt);
double Now();
double Today();

quint8 IsoDayOfWeek(double x);  // Monday = 1 .. Sunday = 7; 0 for an invalid date
int WeekDayOfDate(double x);
bool IsLeapYear(int Year);
int YearOfDate(double x);
int MonthOfDate(double x);
int DayOfDate(double x);
double FirstDayOfWeek(double x);
double LastDayOfWeek(double x);
double FirstDayOfMonth(double x);
double FirstDayOfYear(double x);
double LastDayOfYear(double x);
int DayOfYear(double x);
int IsoWeekOfYear(double x);
int WeekOfYear(double x);
QString DayNameOfNumber(int n, bool Short);
QString DayNameOfDate(double x, bool Short);
QString MonthNameOfNumber(int n, bool Short);
int DaysOfMonth(int Year, int Month);  // 0 for a month outside 1 to 12

// Steps by months and years keep the day inside the target month (31 January + 1 month =
// end of February); days are added afterwards; the time of day stays.
double AddMonthsClamped(int Days, int Months, int Years, double x);
double AddWeeks(int n, double x);
double AddMonths(int n, double x);
double AddYears(int n, double x);

// Completes a date typed in short form ("5", "0503", "050324") to dd.mm.yyyy; text that
// would not give a real date is left as it is.
void CompleteDateText(QString& S);
void CompleteDateText(QString& S, const QDate& today);

// x formatted with a pattern ("dd/mm/yyyy hh:nn", "ddd", ...) or, for an empty pattern, as
// dd.mm.yyyy with hh:nn:ss when it has a time; empty for x <= 0.01 or an invalid value.
QString DateTimeToText(const QByteArray& Format, double x);
// The time between a and b in German words ("1 Stunde, 30 Minuten", "ganztägig", "3 Tage").
QString DurationText(bool WholeDays, double a, double b);
// yyyymmddThhnnss (as in iCalendar); 0 for an impossible date or time.
double ParseCompactDateTime(const QString& S);
// An iCalendar date-time as local time: a value ending in "Z" is UTC, one with a zone name
// (TZID: an IANA name, or a Windows name as some programs write it) is a time of that zone;
// both are converted. A floating time, a zone not known here and a date without time are
// taken as they stand.
double ParseICalDateTime(const QString& S, const QString& TzId = QString());

// German date and time texts as typed or shown ("3.5.2024", "03.05.24", "3.5.", "8:15",
// "08:15:02", "03.05.2024 08:15"); false when the text is none.
bool TryTextToDate(const QString& S, double& Result);
bool TryTextToDate(const QString& S, double& Result, const QDate& today);
bool TryTextToTime(const QString& S, double& Result);
bool TryTextToDateTime(const QString& S, double& Result);
