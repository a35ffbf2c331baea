// Date header values of received mail (RFC 5322 dates with or without the day name, dates
// in the fixed-position form, ISO 8601): read into a day count. A date that was read must be
// a finite day count inside the calendar and must write as a mail date that reads again.
// Nothing may crash or read outside the text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "ICSHelp.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::init(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256) return 0;  // header values longer than this are no dates
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const double when = ICSMailManager->ConvertMailDateToDate(text);
  if (!std::isfinite(when)) abort();
  // Day counts of the years 1 to 9999 (30.12.1899 is day 0), with a day of slack for zones.
  if (when < -693595 || when > 2958467) abort();
  if (when >= 1) {
    const QString again = ICSMailManager->ConvertDateToMailDate(when);
    if (!again.isEmpty() && ICSMailManager->ConvertMailDateToDate(again) == 0) abort();
  }
  fuzz::drainEvents();
  return 0;
}
