#pragma once
// Runs a test in a fixed local time zone; the previous zone comes back afterwards.
#include <QByteArray>
#include <ctime>

namespace testsupport {

class ZoneScope {
 public:
  explicit ZoneScope(const char* tz) : old_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", tz);
    tzset();
  }
  ~ZoneScope() {
    if (had_)
      qputenv("TZ", old_);
    else
      qunsetenv("TZ");
    tzset();
  }
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

 private:
  QByteArray old_;
  bool had_;
};

}  // namespace testsupport
