#include <gtest/gtest.h>

#include "DateUtils.h"
#include "ICSHelp.h"
#include "ZoneScope.h"

namespace {

using testsupport::ZoneScope;

double at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, 0);
}

}  // namespace

TEST(ICSHelpMailDate, Reading) {
  ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
  struct Case {
    const char* text;
    double expected;
  };
  const Case cases[] = {
      {"5 Dec 2022 10:11:12 +0100", at(2022, 12, 5, 10, 11, 12)},   // one-digit day, no day name
      {"05 Dec 2022 10:11:12 -0000", at(2022, 12, 5, 11, 11, 12)},  // UTC, shown in local winter time
      {"05 Dec 2022 10:11", at(2022, 12, 5)},                       // too short for time and zone
      {"05 Dec 2022", 0},                                           // shorter than 17 characters
      {"05 dec 2022 10:11:12 +0100", 0},                            // month names are case-sensitive
      {"", 0},
      {"   ", 0},
      {"Mon, 05 Dec 2022 10:11:12 +0530", at(2022, 12, 5, 5, 41, 12)},
      {"Mon, 05 Dec 2022 10:11:12 -0200", at(2022, 12, 5, 13, 11, 12)},
      {"Mon, 5 Dec 2022 10:11:12 +0100", at(2022, 12, 5, 10, 11, 12)},
      // The zone rules of the mail's own date count, not those of today.
      {"Tue, 05 Jul 2022 10:00:00 +0000", at(2022, 7, 5, 12, 0, 0)},
      {"Xyz, garbage that is long enough", 0},
      // Zones with minutes other than 30 (Nepal, Chatham Islands) count their minutes.
      {"Mon, 05 Dec 2022 10:11:12 +0545", at(2022, 12, 5, 5, 26, 12)},
      {"05 Dec 2022 10:11:12 +0545", at(2022, 12, 5, 5, 26, 12)},
      {"Mon, 05 Dec 2022 23:00:00 +1245", at(2022, 12, 5, 11, 15, 0)},
      // A zone out of range leaves the time as UTC instead of moving it by days.
      {"Mon, 05 Dec 2022 10:11:12 -4615", at(2022, 12, 5, 11, 11, 12)},
      {"05 Dec 2022 10:11:12 +0199", at(2022, 12, 5, 11, 11, 12)},
      // A sign is no digit: no year 70 before Christ.
      {"17 Jul -070 1996 02:23:25 -0700", 0},
      {"Wed, 17 Jul -070 02:23:25 -0700", 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(ICSMailManager->ConvertMailDateToDate(QString::fromLatin1(c.text)), c.expected, 1e-7)
        << c.text;
}

TEST(ICSHelpMailDate, Writing) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {at(2024, 1, 1, 9, 5, 3), "Mon, 01 Jan 2024 09:05:03"},
      {at(2022, 12, 31, 23, 59, 59), "Sat, 31 Dec 2022 23:59:59"},
      {at(2023, 7, 9), "Sun, 09 Jul 2023 00:00:00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ICSMailManager->ConvertDateToMailDate(c.value), QLatin1String(c.text));
  ZoneScope zone("UTC0");
  // The written form reads back (no zone: taken as it stands).
  EXPECT_NEAR(ICSMailManager->ConvertMailDateToDate(
                  ICSMailManager->ConvertDateToMailDate(at(2024, 2, 29, 13, 14, 15))),
              at(2024, 2, 29, 13, 14, 15), 1e-7);
}
