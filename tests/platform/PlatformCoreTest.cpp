/*
 * Checks the Windows-1252 conversion and the cleaning of file names with fixed inputs and their
 * exact expected results.
 */
#include <gtest/gtest.h>

#include "Cp1252.h"
#include "SafeName.h"

TEST(Cp1252, EveryByteRoundTrips) {
  QByteArray all;
  for (int i = 0; i < 256; ++i) all.append(static_cast<char>(i));
  EXPECT_EQ(platform::toCp1252(platform::fromCp1252(all)), all);
  EXPECT_EQ(platform::fromCp1252("\x80"), QString(QChar(0x20AC)));
  EXPECT_EQ(platform::cp1252Upper("\xE4\x9A"), QByteArray("\xC4\x8A"));
}

TEST(SafeName, HostileNames) {
  struct Case {
    const char* in;
    const char* out;
  };
  // In these cases a pair of dots becomes one underscore and so does a separator: "../../" gives
  // four, while "...hidden" keeps its third dot.
  const Case cases[] = {
      {"../../etc/passwd", "____etc_passwd"},
      {"a/b\\c", "a_b_c"},
      {"", "unnamed"},
      {"..", "_"},
      {" . ", "unnamed"},
      {"ok.txt", "ok.txt"},
      {"x\ny", "x_y"},
      {"...hidden", "_.hidden"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::safeFileName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
  EXPECT_EQ(platform::safeFileName(QString(500, u'a')).size(), platform::kMaxSafeNameLength);
  EXPECT_TRUE(platform::isGuid("0123456789ABCDEF0123456789abcdef"));
  // 31 hex digits and a slash, the character just below '0': the right length alone must not pass.
  EXPECT_FALSE(platform::isGuid("0123456789ABCDEF0123456789ABCDE/"));
}
