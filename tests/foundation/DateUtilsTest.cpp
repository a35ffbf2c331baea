#include <gtest/gtest.h>

#include <QFile>
#include <cmath>

#include "DateUtils.h"
#include "ZoneScope.h"

namespace {
double at(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
  return EncodeDate(y, m, d) + EncodeTime(h, n, s, 0);
}
}  // namespace

TEST(DayCounts, EpochAndConstants) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
  EXPECT_EQ(EncodeDate(2024, 1, 31), 45322);
  EXPECT_EQ(dtMinDate, EncodeDate(1900, 1, 1));
  EXPECT_EQ(dtMaxDate, EncodeDate(2199, 12, 31));
  EXPECT_DOUBLE_EQ(dtEndOfDay, EncodeTime(23, 59, 59, 0));
  EXPECT_DOUBLE_EQ(dtTenMinutes, EncodeTime(0, 10, 0, 0));
  EXPECT_DOUBLE_EQ(dtHalfSecond, EncodeTime(0, 0, 0, 500));
  int y, m, d, h, n, s, z;
  ASSERT_TRUE(DecodeDate(45322.75, y, m, d));
  DecodeTime(45322.75, h, n, s, z);
  EXPECT_EQ(QList<int>({y, m, d, h, n, s, z}), QList<int>({2024, 1, 31, 18, 0, 0, 0}));
  EXPECT_FALSE(DecodeDate(NAN, y, m, d));
  EXPECT_EQ(IsoDayOfWeek(NAN), 0);
  EXPECT_EQ(IsoDayOfWeek(1e12), 0);
}

// Every day from 1900 to 2199 against a table made once with Python's datetime.
TEST(DayCounts, IsoWeekAndWeekdayAgreeWithReferenceTable) {
  QFile file(QStringLiteral(VELMORA_TEST_DATA_DIR "/IsoWeeks1900-2199.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  double day = 2;  // 1 January 1900
  int years = 0, failures = 0;
  while (!file.atEnd()) {
    const QByteArray line = file.readLine().trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QList<QByteArray> parts = line.split(' ');
    ASSERT_EQ(parts.size(), 3);
    const int year = parts[0].toInt();
    int weekday = parts[1].toInt();
    for (char c : parts[2]) {
      const int week = c - '0';
      if (YearOfDate(day) != year || IsoWeekOfYear(day) != week || IsoDayOfWeek(day) != weekday ||
          WeekOfYear(day + 0.5) != week || WeekDayOfDate(day + 0.99) != weekday)
        if (++failures < 5)
          ADD_FAILURE() << "day " << day << " expected week " << week << " weekday " << weekday;
      weekday = weekday % 7 + 1;
      day += 1;
    }
    ++years;
  }
  EXPECT_EQ(years, 300);
  EXPECT_EQ(day, dtMaxDate + 1);
  EXPECT_EQ(failures, 0);
}

TEST(DayCounts, PartsOfDates) {
  const double x = at(2024, 5, 3, 8, 15);  // a Friday
  EXPECT_EQ(FirstDayOfWeek(x), at(2024, 4, 29));
  EXPECT_EQ(LastDayOfWeek(x), at(2024, 5, 5));
  EXPECT_EQ(FirstDayOfWeek(at(2024, 5, 5, 23)), at(2024, 4, 29));
  EXPECT_EQ(FirstDayOfMonth(x), at(2024, 5, 1));
  EXPECT_EQ(FirstDayOfYear(x), at(2024, 1, 1));
  EXPECT_EQ(LastDayOfYear(x), at(2024, 12, 31));
  EXPECT_EQ(DayOfYear(x), 124);
  EXPECT_EQ(DayOfYear(at(2024, 1, 1)), 1);
  EXPECT_EQ(YearOfDate(x), 2024);
  EXPECT_EQ(MonthOfDate(x), 5);
  EXPECT_EQ(DayOfDate(x), 3);
  EXPECT_EQ(IsoWeekOfYear(at(2021, 1, 1)), 53);
  EXPECT_EQ(IsoWeekOfYear(at(2024, 12, 31)), 1);
}

TEST(DayCounts, MonthLengthsAndNames) {
  struct Case {
    int year, month, days;
  };
  const Case cases[] = {{2024, 2, 29}, {2023, 2, 28},  {1900, 2, 28}, {2000, 2, 29},
                        {2024, 4, 30}, {2024, 12, 31}, {2024, 0, 0},  {2024, 13, 0}};
  for (const auto& c : cases) EXPECT_EQ(DaysOfMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
  const char* longNames[] = {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"};
  const char* shortNames[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
  for (int i = 1; i <= 7; ++i) {
    EXPECT_EQ(DayNameOfNumber(i, false), longNames[i - 1]);
    EXPECT_EQ(DayNameOfNumber(i, true), shortNames[i - 1]);
  }
  EXPECT_EQ(DayNameOfNumber(0, true), "");
  EXPECT_EQ(DayNameOfNumber(8, false), "");
  EXPECT_EQ(DayNameOfDate(at(2024, 5, 3), false), "Freitag");
  EXPECT_EQ(MonthNameOfNumber(3, false), QString::fromUtf8("März"));
  EXPECT_EQ(MonthNameOfNumber(3, true), QString::fromUtf8("Mär"));
  EXPECT_EQ(MonthNameOfNumber(13, true), "");
}

TEST(DayCounts, MonthAndYearSteps) {
  struct Case {
    int days, months, years;
    double from, expected;
  };
  const Case cases[] = {
      {0, 1, 0, at(2024, 1, 31, 14, 30), at(2024, 2, 29, 14, 30)},
      {0, -13, 0, at(2024, 3, 15), at(2023, 2, 15)},
      {0, -1, 0, at(2023, 3, 31), at(2023, 2, 28)},
      {0, 11, 0, at(2024, 3, 31), at(2025, 2, 28)},
      {0, 0, 1, at(2024, 2, 29, 6), at(2025, 2, 28, 6)},
      {1, 1, 0, at(2023, 1, 31), at(2023, 3, 1)},
      {0, 25, -2, at(2024, 1, 10), at(2024, 2, 10)},
      {0, -12, 0, at(2024, 1, 10), at(2023, 1, 10)},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(AddMonthsClamped(c.days, c.months, c.years, c.from), c.expected, 1e-9)
        << c.days << " " << c.months << " " << c.years;
  EXPECT_NEAR(AddMonths(1, at(2024, 1, 31, 14, 30)), at(2024, 2, 29, 14, 30), 1e-9);
  EXPECT_NEAR(AddMonths(-13, at(2024, 3, 15)), at(2023, 2, 15), 1e-9);
  EXPECT_EQ(AddMonths(0, 1234.5678), 1234.5678);
  EXPECT_NEAR(AddYears(-1, at(2024, 2, 29)), at(2023, 2, 28), 1e-9);
  EXPECT_EQ(AddWeeks(2, at(2024, 5, 3)), at(2024, 5, 17));
}

TEST(DateTexts, CompleteDateText) {
  const QDate today(2026, 12, 17);
  struct Case {
    const char* typed;
    const char* expected;
  };
  const Case cases[] = {
      {"010324", "01.03.2024"},
      {"1a", "1a"},
      {"5", "05.12.2026"},
      {"17", "17.12.2026"},
      {"123", "12.03.2026"},
      {"0503", "05.03.2026"},
      {"05032024", "05.03.2024"},
      {"5.3.", "05.03.2026"},
      {"5.3.24", "05.03.2024"},
      {"5.3.2024", "05.03.2024"},
      // Impossible dates stay as typed.
      {"3213", "3213"},
      {"320", "320"},
      {"32", "32"},
      {"0", "0"},
      {"310224", "310224"},
      {"29022023", "29022023"},
      {"31.4.2024", "31.4.2024"},
      {"", ""},
      {"12-3", "12-3"},
  };
  for (const auto& c : cases) {
    QString s = QString::fromUtf8(c.typed);
    CompleteDateText(s, today);
    EXPECT_EQ(s, QString::fromUtf8(c.expected)) << c.typed;
  }
  // In a 30-day month the 31st typed alone is no date.
  QString s = "31";
  CompleteDateText(s, QDate(2026, 11, 5));
  EXPECT_EQ(s, "31");
}

TEST(DateTexts, PatternsAreGermanWhateverTheLocale) {
  const double x = at(2024, 5, 3, 8, 15, 2) + 0.123 / 86400;
  struct Case {
    const char* format;
    const char* expected;
  };
  const Case cases[] = {
      {"ddd dd/mm/yyyy hh:nn", "Fr 03.05.2024 08:15"},
      {"dddd, d. mmmm yyyy", "Freitag, 3. Mai 2024"},
      {"yyyymmdd\"T\"hhnnss", "20240503T081502"},
      {"hh:nn:ss.zzz", "08:15:02.123"},
      {"mmm yy", "Mai 24"},
      {"", "03.05.2024 08:15:02"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DateTimeToText(c.format, x), QString::fromUtf8(c.expected)) << c.format;
  EXPECT_EQ(DateTimeToText("", at(2024, 5, 3)), "03.05.2024");
  EXPECT_EQ(DateTimeToText("dd/mm/yyyy", 0.01), "");
  EXPECT_EQ(DateTimeToText("dd/mm/yyyy", NAN), "");
  EXPECT_EQ(DateTimeToText("dd/mm/yyyy", 0.02), "30.12.1899");
}

TEST(DateTexts, Durations) {
  struct Case {
    bool wholeDays;
    double a, b;
    const char* expected;
  };
  const Case cases[] = {
      {false, at(2024, 5, 3, 10), at(2024, 5, 3, 11, 30), "1 Stunde, 30 Minuten"},
      {false, at(2024, 5, 3, 11, 30), at(2024, 5, 3, 10), "1 Stunde, 30 Minuten"},
      {false, 0, EncodeTime(0, 59, 59, 0), "1 Stunde"},
      {false, 0, EncodeTime(0, 10, 59, 0), "11 Minuten"},
      {false, 0, EncodeTime(0, 0, 1, 0), "1 Sekunde"},
      {false, 0, 2 + EncodeTime(3, 1, 5, 0), "2 Tage, 3 Stunden, 1 Minute, 5 Sekunden"},
      {false, 5, 5, ""},
      {true, at(2024, 5, 3), at(2024, 5, 3, 23), "ganzt\u00E4gig"},
      {true, at(2024, 5, 3, 9), at(2024, 5, 4, 10), "1 Tag"},
      {true, at(2024, 5, 3, 9), at(2024, 5, 6, 8), "3 Tage"},
  };
  for (const auto& c : cases) EXPECT_EQ(DurationText(c.wholeDays, c.a, c.b), QString::fromUtf8(c.expected));
}

TEST(DateTexts, CompactDateTime) {
  struct Case {
    const char* text;
    double expected;
  };
  const Case cases[] = {
      {"20240503T081502", at(2024, 5, 3, 8, 15, 2)},
      {"20240503", at(2024, 5, 3)},
      {"20240230T000000", 0},
      {"20240503T250000", 0},
      {"", 0},
      {"garbage", 0},
  };
  for (const auto& c : cases) EXPECT_NEAR(ParseCompactDateTime(c.text), c.expected, 1e-9) << c.text;
}

TEST(DateNow, IsTheLocalTimeAndFollowsAChangeOfZoneAtOnce) {
  // The zone's offset is kept between calls: a new zone must still show at the next one.
  double utc = 0, tokyo = 0, utcAgain = 0;
  {
    testsupport::ZoneScope zone("UTC0");
    utc = Now();
    EXPECT_NEAR(utc, DayCountOfDateTime(QDateTime::currentDateTime()), 2.0 / 86400);
  }
  {
    testsupport::ZoneScope zone("JST-9");
    tokyo = Now();
    EXPECT_NEAR(tokyo, DayCountOfDateTime(QDateTime::currentDateTime()), 2.0 / 86400);
  }
  {
    testsupport::ZoneScope zone("UTC0");
    utcAgain = Now();
  }
  EXPECT_NEAR(tokyo - utc, 9.0 / 24, 2.0 / 86400);
  EXPECT_NEAR(utcAgain - utc, 0, 2.0 / 86400);
}
