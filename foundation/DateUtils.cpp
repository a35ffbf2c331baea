/*
 * Converts between calendar dates, German date texts and day counts: doubles whose whole part
 * counts days from 30 December 1899 and whose fraction is the time of day. Decoding goes through
 * split, which checks the range and rounds to the millisecond, and compose puts date and time
 * together again. Before day 0 the fraction still counts forward in the day, so plain addition of
 * a time is wrong there. Functions named Try report failure and leave their result alone, while
 * many others return 0 or an empty value, and 0 is also the count of a real day. Text parsing
 * takes the current date as a parameter where missing years must be filled in.
 */
#include "DateUtils.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>
#include <cstdlib>
#include <string>

#include "NumberUtils.h"
#include "TokenizerUtils.h"

namespace {

constexpr qint64 kJulianDayZero = 2415019;  // 30 December 1899
constexpr double kMinDayCount = -693593;    // 1 January 0001
constexpr double kMaxDayCount = 2958465;    // 31 December 9999
constexpr qint64 kMsPerDay = 86400000;

// Monday comes first, so the index is the ISO day number minus 1.
const char16_t* const kDayLong[] = {u"Montag",  u"Dienstag", u"Mittwoch", u"Donnerstag",
                                    u"Freitag", u"Samstag",  u"Sonntag"};
const char16_t* const kDayShort[] = {u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa", u"So"};
const char16_t* const kMonthLong[] = {u"Januar",    u"Februar", u"M\u00E4rz", u"April",
                                      u"Mai",       u"Juni",    u"Juli",      u"August",
                                      u"September", u"Oktober", u"November",  u"Dezember"};
const char16_t* const kMonthShort[] = {u"Jan", u"Feb", u"M\u00E4r", u"Apr", u"Mai", u"Jun",
                                       u"Jul", u"Aug", u"Sep",      u"Okt", u"Nov", u"Dez"};

bool validDayCount(double x) {
  // The upper bound lies one day past the last date so that times on 31 December 9999 still count.
  // NaN and infinities are rejected here, before split casts to an integer.
  return std::isfinite(x) && x >= kMinDayCount && x < kMaxDayCount + 1;
}

// Whole days and milliseconds of the day, rounded to the millisecond as stored values are.
bool split(double x, qint64& days, qint64& ms) {
  // For -1.25 this gives day -1 and 21600000 ms, which is 06:00 on 29 December 1899: trunc, unlike
  // floor, keeps the day and the time apart as stored.
  if (!validDayCount(x)) return false;
  days = static_cast<qint64>(std::trunc(x));
  ms = std::llround(std::fabs(x - std::trunc(x)) * kMsPerDay);
  // Rounding can fill up the day: 10.999999999 gives 86400000 ms and becomes day 11 with 0 ms.
  // Without the carry DecodeTime would report hour 24.
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    days += x >= 0 ? 1 : -1;
  }
  return true;
}

// A date plus a time of day; before day 0 the time counts away from zero.
double compose(double date, double timeOfDay) {
  // Day -1 at 06:00 is -1 - 0.25 = -1.25; adding would give -0.75, which reads as 18:00 on day 0.
  return date >= 0 ? date + timeOfDay : date - timeOfDay;
}

double timeOfDay(double x) {
  return std::fabs(x - std::trunc(x));
}

}  // namespace

bool IsLeapYear(int Year) {
  return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
}

int DaysOfMonth(int Year, int Month) {
  static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The 0 for an invalid month makes TryEncodeDate refuse it, because any day from 1 up is then
  // too large.
  if (Month < 1 || Month > 12) return 0;
  return Month == 2 && IsLeapYear(Year) ? 29 : lengths[Month - 1];
}

bool TryEncodeDate(int Year, int Month, int Day, double& Result) {
  if (Year < 1 || Year > 9999 || Day < 1 || Day > DaysOfMonth(Year, Month)) return false;
  Result = static_cast<double>(QDate(Year, Month, Day).toJulianDay() - kJulianDayZero);
  return true;
}

// An impossible date gives 0, the same value as 30 December 1899; callers that must tell them
// apart use TryEncodeDate.
double EncodeDate(int Year, int Month, int Day) {
  double r = 0;
  return TryEncodeDate(Year, Month, Day, r) ? r : 0;
}

double EncodeTime(int Hour, int Min, int Sec, int MSec) {
  // The parts are not checked for range. The factors are doubles, so the sum is not computed in
  // int; 06:00 gives 21600000 / 86400000 = 0.25.
  return (((Hour * 60.0 + Min) * 60.0 + Sec) * 1000.0 + MSec) / kMsPerDay;
}

bool DecodeDate(double x, int& Year, int& Month, int& Day) {
  qint64 days = 0, ms = 0;
  // On failure the three outputs keep whatever the caller had in them.
  if (!split(x, days, ms)) return false;
  const QDate d = QDate::fromJulianDay(days + kJulianDayZero);
  d.getDate(&Year, &Month, &Day);
  return d.isValid();
}

void DecodeTime(double x, int& Hour, int& Min, int& Sec, int& MSec) {
  qint64 days = 0, ms = 0;
  // A value out of range reads as midnight, since this function has no way to report failure.
  if (!split(x, days, ms)) ms = 0;
  // 12:30 is 45000000 ms: 12 whole hours, then 750 minutes modulo 60 = 30.
  Hour = static_cast<int>(ms / 3600000);
  Min = static_cast<int>(ms / 60000 % 60);
  Sec = static_cast<int>(ms / 1000 % 60);
  MSec = static_cast<int>(ms % 1000);
}

QDate DateOfDayCount(double x) {
  qint64 days = 0, ms = 0;
  if (!split(x, days, ms)) return QDate();
  return QDate::fromJulianDay(days + kJulianDayZero);
}

double DayCountOfDate(const QDate& d) {
  return d.isValid() ? static_cast<double>(d.toJulianDay() - kJulianDayZero) : 0;
}

QDateTime DateTimeOfDayCount(double x) {
  qint64 days = 0, ms = 0;
  if (!split(x, days, ms)) return QDateTime();
  return QDateTime(QDate::fromJulianDay(days + kJulianDayZero), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

double DayCountOfDateTime(const QDateTime& dt) {
  if (!dt.isValid()) return 0;
  return compose(DayCountOfDate(dt.date()), dt.time().msecsSinceStartOfDay() / double(kMsPerDay));
}

double Now() {
  // QDateTime::currentDateTime() asks the system for its zone on every call (a file status
  // read); the link stamps every message with the time, tens of thousands a second. The
  // zone's offset is asked for once a minute instead (offsets change only on whole minutes;
  // a new system zone shows within one), and at once when the TZ variable changes.
  struct TOffset {
    // -1 is never the start of a minute, so the first call on a thread always fetches the offset.
    qint64 MinuteStart = -1;
    qint64 OffsetMs = 0;
    std::string Tz;
    bool TzSet = false;
  };
  // One copy per thread, so no lock is needed on this frequently used path.
  thread_local TOffset cached;
  const qint64 utcMs = QDateTime::currentMSecsSinceEpoch();
  const qint64 minute = utcMs - utcMs % 60000;
  const char* tz = std::getenv("TZ");
  // TzSet is compared separately because an unset TZ and an empty one both leave Tz empty, though
  // they can mean different zones.
  if (minute != cached.MinuteStart || bool(tz) != cached.TzSet || (tz && cached.Tz != tz)) {
    cached.MinuteStart = minute;
    cached.TzSet = tz != nullptr;
    cached.Tz = tz ? tz : "";
    cached.OffsetMs = qint64(QDateTime::fromMSecsSinceEpoch(utcMs).offsetFromUtc()) * 1000;
  }
  const qint64 localMs = utcMs + cached.OffsetMs;
  // The offset is added before the division, so the day changes at local midnight and not at
  // midnight UTC.
  const qint64 days = localMs / kMsPerDay;
  // Days from 30 December 1899 to 1 January 1970: 25569; now is always after 1970.
  return compose(double(days + 25569), double(localMs - days * kMsPerDay) / double(kMsPerDay));
}
double Today() {
  return DayCountOfDate(QDate::currentDate());
}

// Runs from 1 for Monday to 7 for Sunday; 0 marks a value that is no date, and the week functions
// below test for it.
quint8 IsoDayOfWeek(double x) {
  const QDate d = DateOfDayCount(x);
  return d.isValid() ? static_cast<quint8>(d.dayOfWeek()) : 0;
}

int WeekDayOfDate(double x) {
  return IsoDayOfWeek(x);
}

int YearOfDate(double x) {
  // For a value out of range the date is invalid and its year, like month and day below, is 0.
  return DateOfDayCount(x).year();
}
int MonthOfDate(double x) {
  return DateOfDayCount(x).month();
}
int DayOfDate(double x) {
  return DateOfDayCount(x).day();
}

double FirstDayOfWeek(double x) {
  const int dow = IsoDayOfWeek(x);
  // Day 45000 is a Wednesday (15 March 2023), so this gives 45000 - 2 = 44998, the Monday. The
  // time of day is cut off.
  return dow == 0 ? 0 : std::trunc(x) - (dow - 1);
}

double LastDayOfWeek(double x) {
  const int dow = IsoDayOfWeek(x);
  // For the same Wednesday this gives 45000 + 4 = 45004, the start of Sunday and not its end.
  return dow == 0 ? 0 : std::trunc(x) + (7 - dow);
}

double FirstDayOfMonth(double x) {
  const QDate d = DateOfDayCount(x);
  return d.isValid() ? EncodeDate(d.year(), d.month(), 1) : 0;
}

double FirstDayOfYear(double x) {
  const QDate d = DateOfDayCount(x);
  return d.isValid() ? EncodeDate(d.year(), 1, 1) : 0;
}

double LastDayOfYear(double x) {
  const QDate d = DateOfDayCount(x);
  return d.isValid() ? EncodeDate(d.year(), 12, 31) : 0;
}

int DayOfYear(double x) {
  const QDate d = DateOfDayCount(x);
  return d.isValid() ? d.dayOfYear() : 0;
}

int IsoWeekOfYear(double x) {
  const int dow = IsoDayOfWeek(x);
  if (dow == 0) return 0;
  // The week belongs to the year of its Thursday; week 1 holds the year's first Thursday.
  const double thursday = std::trunc(x) + (4 - dow);
  // Friday 1 January 2021 has its Thursday on 31 December 2020, day 366 of that year: 365 / 7 + 1
  // = week 53.
  return (DayOfYear(thursday) - 1) / 7 + 1;
}

int WeekOfYear(double x) {
  return IsoWeekOfYear(x);
}

QString DayNameOfNumber(int n, bool Short) {
  if (n < 1 || n > 7) return QString();
  return QString::fromUtf16(Short ? kDayShort[n - 1] : kDayLong[n - 1]);
}

QString DayNameOfDate(double x, bool Short) {
  return DayNameOfNumber(IsoDayOfWeek(x), Short);
}

QString MonthNameOfNumber(int n, bool Short) {
  if (n < 1 || n > 12) return QString();
  return QString::fromUtf16(Short ? kMonthShort[n - 1] : kMonthLong[n - 1]);
}

// Moves by months and years first, clamps the day to the length of the new month and only then
// adds Days: 31 January 2023 plus one month and one day is 28 February plus one, 1 March. The time
// of day is kept. An invalid x, or a target year outside 1 to 9999, returns x unchanged.
double AddMonthsClamped(int Days, int Months, int Years, double x) {
  int Y = 0, M = 0, D = 0;
  if (!DecodeDate(x, Y, M, D)) return x;
  // The remainder keeps the sign of Months, so M ends up between -10 and 23 and one correction by
  // 12 is enough. January 2023 minus 14 months: M = 1 - 2 = -1, Y = 2022, then corrected to
  // November 2021.
  M += Months % 12;
  Y += Years + Months / 12;
  if (M <= 0) {
    Y -= 1;
    M += 12;
  } else if (M > 12) {
    Y += 1;
    M -= 12;
  }
  D = std::min(D, DaysOfMonth(Y, M));
  double date = 0;
  if (!TryEncodeDate(Y, M, D, date)) return x;
  return compose(date + Days, timeOfDay(x));
}

double AddWeeks(int n, double x) {
  return x + 7.0 * n;
}

double AddMonths(int n, double x) {
  // Zero months return x itself, without the rounding to milliseconds that decoding brings.
  return n == 0 ? x : AddMonthsClamped(0, n, 0, x);
}

double AddYears(int n, double x) {
  return n == 0 ? x : AddMonthsClamped(0, 0, n, x);
}

namespace {

QString shortDateText(double x) {
  const QDate d = DateOfDayCount(x);
  return QString::asprintf("%02d.%02d.%04d", d.day(), d.month(), d.year());
}

// A result of the short forms only counts when it is a real date.
bool setIfDate(QString& S, const QString& candidate, const QDate& today) {
  // The candidate must parse as a date before S is replaced, so impossible input such as day 31 in
  // April stays as typed.
  double v = 0;
  if (!TryTextToDate(candidate, v, today)) return false;
  S = shortDateText(v);
  return true;
}

bool allDigits(const QString& s) {
  // Tests for the ASCII digits only, and an empty text does not pass.
  return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

void CompleteDateText(QString& S) {
  CompleteDateText(S, QDate::currentDate());
}

// Completes typed short forms to dd.mm.yyyy, and leaves S unchanged if no real date results. With
// today in March 2023, "7", "073", "0703" and "070323" all become "07.03.2023". Texts of 5 or 7
// characters without a dot reach the last branch, where the parser refuses them for lack of a dot.
void CompleteDateText(QString& S, const QDate& today) {
  if (HasLetter(S)) return;
  const bool hasSeparator = S.contains(u'.');
  const QString year = QString::number(today.year());
  const qsizetype n = S.size();
  if (!hasSeparator && n >= 1 && n <= 2) {
    setIfDate(S, S + u'.' + QString::number(today.month()) + u'.' + year, today);
  } else if (!hasSeparator && (n == 3 || n == 4 || n == 6 || n == 8)) {
    // Only digits can be split into day, month and year.
    if (!allDigits(S)) return;
    QString candidate;
    // Three digits are read as two for the day and one for the month, which needs the added zero.
    if (n == 3) candidate = S.left(2) + QStringLiteral(".0") + S.mid(2, 1) + u'.' + year;
    if (n == 4) candidate = S.left(2) + u'.' + S.mid(2, 2) + u'.' + year;
    if (n == 6) candidate = S.left(2) + u'.' + S.mid(2, 2) + QStringLiteral(".20") + S.mid(4, 2);
    if (n == 8) candidate = S.left(2) + u'.' + S.mid(2, 2) + u'.' + S.mid(4, 4);
    setIfDate(S, candidate, today);
  } else {
    setIfDate(S, S, today);
  }
}

bool TryTextToDate(const QString& S, double& Result) {
  return TryTextToDate(S, Result, QDate::currentDate());
}

bool TryTextToDate(const QString& S, double& Result, const QDate& today) {
  // Accepts "7.3", "7.3.", "7.3.23" and "7.3.2023"; the year and even its dot may be missing.
  static const QRegularExpression re(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})(?:\\.(\\d{1,4})?)?$"));
  const auto m = re.match(S.trimmed());
  if (!m.hasMatch()) return false;
  const int day = m.captured(1).toInt(), month = m.captured(2).toInt();
  int year = today.year();
  if (m.hasCaptured(3) && !m.captured(3).isEmpty()) {
    year = m.captured(3).toInt();
    if (m.captured(3).size() <= 2) {
      // Two-digit years fall into the 100 years around today, as typed dates mean.
      const int windowStart = today.year() - 50;
      // With today in 2023 the window starts at 1973, and both years get 1900 first: "80" becomes
      // 1980 and stays, "23" becomes 1923, lies before the window and moves to 2023. Years typed
      // with three or four digits are taken literally.
      year += windowStart / 100 * 100;
      if (year < windowStart) year += 100;
    }
  }
  return TryEncodeDate(year, month, day, Result);
}

bool TryTextToTime(const QString& S, double& Result) {
  static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?$"));
  const auto m = re.match(S.trimmed());
  if (!m.hasMatch()) return false;
  const int h = m.captured(1).toInt(), n = m.captured(2).toInt();
  const int s = m.hasCaptured(3) ? m.captured(3).toInt() : 0;
  // The pattern lets through any two digits, so 24:00 and 12:60 are refused here.
  if (h > 23 || n > 59 || s > 59) return false;
  Result = EncodeTime(h, n, s, 0);
  return true;
}

bool TryTextToDateTime(const QString& S, double& Result) {
  const QString text = S.trimmed();
  // Splits at the first blank; further blanks do no harm because the time parser trims its part.
  // Text without a blank must be a date alone.
  const qsizetype blank = text.indexOf(u' ');
  if (blank < 0) return TryTextToDate(text, Result);
  double date = 0, time = 0;
  if (!TryTextToDate(text.left(blank), date) || !TryTextToTime(text.mid(blank + 1), time)) return false;
  Result = compose(date, time);
  return true;
}

QString DateTimeToText(const QByteArray& Format, double x) {
  // Values up to 0.01 count as "no date" and give an empty text, which covers an unset 0 and
  // negative counts. Written as a negation, the test catches NaN too.
  if (!(x > 0.01) || !validDayCount(x)) return QString();
  int Y = 0, M = 0, D = 0, h = 0, n = 0, s = 0, z = 0;
  if (!DecodeDate(x, Y, M, D)) return QString();
  DecodeTime(x, h, n, s, z);
  const int dow = IsoDayOfWeek(x);
  // Without a format the time appears only if it is not exactly midnight.
  if (Format.isEmpty()) {
    QString text = shortDateText(x);
    if (h || n || s || z) text += QString::asprintf(" %02d:%02d:%02d", h, n, s);
    return text;
  }
  const QString format = QString::fromLatin1(Format);
  QString out;
  auto two = [](int v) { return QString::asprintf("%02d", v); };
  for (qsizetype i = 0; i < format.size();) {
    const QChar c = format[i];
    if (c == u'"' || c == u'\'') {
      const qsizetype end = format.indexOf(c, i + 1);
      // An unclosed quote runs to the end of the format. Quoted text is copied without its quotes,
      // so letters in it are not taken as fields.
      const qsizetype stop = end < 0 ? format.size() : end;
      out += format.mid(i + 1, stop - i - 1);
      i = stop + 1;
      continue;
    }
    // Neighbouring equal letters form one field regardless of case, and the length of the run
    // selects the form: "dd" gives 07, "dddd" the full day name.
    const QChar lower = c.toLower();
    qsizetype run = 1;
    while (i + run < format.size() && format[i + run].toLower() == lower) ++run;
    switch (lower.unicode()) {
      case u'd':
        if (run == 1) out += QString::number(D);
        if (run == 2) out += two(D);
        if (run == 3) out += DayNameOfNumber(dow, true);
        if (run == 4) out += DayNameOfNumber(dow, false);
        if (run == 5) out += shortDateText(x);
        if (run >= 6)
          out += DayNameOfNumber(dow, false) + QStringLiteral(", ") + QString::number(D) +
                 QStringLiteral(". ") + MonthNameOfNumber(M, false) + u' ' + QString::number(Y);
        break;
      // This letter is the month even right after the hours; minutes are written with "n", as in
      // "hh:nn".
      case u'm':
        if (run == 1) out += QString::number(M);
        if (run == 2) out += two(M);
        if (run == 3) out += MonthNameOfNumber(M, true);
        if (run >= 4) out += MonthNameOfNumber(M, false);
        break;
      case u'y':
        out += run <= 2 ? two(Y % 100) : QString::asprintf("%04d", Y);
        break;
      case u'h':
        out += run == 1 ? QString::number(h) : two(h);
        break;
      case u'n':
        out += run == 1 ? QString::number(n) : two(n);
        break;
      case u's':
        out += run == 1 ? QString::number(s) : two(s);
        break;
      case u'z':
        out += run >= 3 ? QString::asprintf("%03d", z) : QString::number(z);
        break;
      case u'/':
        // A slash stands for the date separator, which is a dot in German dates.
        out += QString(run, u'.');
        break;
      default:
        // Taken from the format itself and not from the lowered letter, so other characters keep
        // their case.
        out += format.mid(i, run);
        break;
    }
    i += run;
  }
  return out;
}

QString DurationText(bool WholeDays, double a, double b) {
  // The order of the two times does not matter; the result is never negative.
  const double earlier = std::min(a, b), later = std::max(a, b);
  if (WholeDays) {
    // Counts from the midnight before the earlier time: from 45000.5 to 45002.0 gives 2 days, not
    // 1.5.
    const double f = later - std::trunc(earlier);
    if (std::trunc(f) < 1) return QStringLiteral("ganzt\u00E4gig");
    return CountWithNoun(std::llround(f), QStringLiteral("Tag"), QStringLiteral("Tage"));
  }
  const qint64 ms = std::llround((later - earlier) * kMsPerDay);
  qint64 days = ms / kMsPerDay;
  qint64 hours = ms / 3600000 % 24;
  qint64 minutes = ms / 60000 % 60;
  qint64 seconds = ms / 1000 % 60;
  // A value a hair below the full minute or hour counts as that full minute or hour.
  if (minutes == 59 && seconds == 59) {
    minutes = 0;
    seconds = 0;
    ++hours;
  } else if (seconds == 59) {
    // 299 seconds split into 4 minutes and 59 seconds and are shown as 5 minutes.
    ++minutes;
    seconds = 0;
  }
  // Parts that are zero are left out, so a span below one second gives an empty text.
  QStringList parts;
  if (days > 0) parts << CountWithNoun(days, QStringLiteral("Tag"), QStringLiteral("Tage"));
  if (hours > 0) parts << CountWithNoun(hours, QStringLiteral("Stunde"), QStringLiteral("Stunden"));
  if (minutes > 0) parts << CountWithNoun(minutes, QStringLiteral("Minute"), QStringLiteral("Minuten"));
  if (seconds > 0) parts << CountWithNoun(seconds, QStringLiteral("Sekunde"), QStringLiteral("Sekunden"));
  return parts.join(QStringLiteral(", "));
}

// Reads the form YYYYMMDDTHHMMSS with an optional Z and converts it to local time. A date without
// a time is returned as it is, since shifting it by a zone could move it to another day.
double ParseICalDateTime(const QString& S, const QString& TzId) {
  const double wall = ParseCompactDateTime(S);
  if (wall <= 0 || S.size() < 15 || S.at(8) != u'T') return wall;
  QTimeZone zone;
  // The Z is tested first, so UTC wins over a zone given in TzId.
  if (S.size() >= 16 && S.at(15).toUpper() == u'Z') {
    zone = QTimeZone::utc();
  } else if (!TzId.isEmpty()) {
    QString id = TzId;
    if (id.size() >= 2 && id.startsWith(u'"') && id.endsWith(u'"')) id = id.mid(1, id.size() - 2);
    zone = QTimeZone(id.toUtf8());
    // Names that are not IANA zone ids are tried as Windows zone names before the zone counts as
    // unknown.
    if (!zone.isValid()) zone = QTimeZone(QTimeZone::windowsIdToDefaultIanaId(id.toUtf8()));
  }
  // With no zone, or an unknown one, the time is taken as already local.
  if (!zone.isValid()) return wall;
  const QDateTime at = DateTimeOfDayCount(wall);
  // On a machine one hour ahead of UTC, 20230315T120000Z comes out as 13:00 of the same day.
  const QDateTime there(at.date(), at.time(), zone);
  return there.isValid() ? DayCountOfDateTime(there.toLocalTime()) : wall;
}

double ParseCompactDateTime(const QString& S) {
  // The fields are cut at fixed positions; the character at index 8 is skipped without being
  // checked here.
  const int Y = TnL(S.mid(0, 4), 0), M = TnL(S.mid(4, 2), 0), D = TnL(S.mid(6, 2), 0);
  const int h = TnL(S.mid(9, 2), 0), n = TnL(S.mid(11, 2), 0), s = TnL(S.mid(13, 2), 0);
  double date = 0;
  if (!TryEncodeDate(Y, M, D, date)) return 0;
  // A bad time discards the date as well and gives 0, which ParseICalDateTime passes on. A leap
  // second written as 60 falls under this too.
  if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59) return 0;
  return compose(date, EncodeTime(h, n, s, 0));
}
