// iCalendar text as invitations bring it: read into the tree, every property reader asked,
// the tree written and the written text read back. Nothing may crash, recurse without bound
// or hang; a refused text must say why, and what was written must read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "VCalendarTblUtils.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::init(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
  TVCalendar c;
  if (!c.Load(text) && c.LastError.isEmpty()) abort();
  (void)c.VERSION();
  (void)c.PRODID();
  (void)c.METHODValue();
  (void)c.CREATED();
  (void)c.LASTMODIFIED();
  (void)c.DTSTAMP();
  (void)c.DTSTART();
  (void)c.DTEND();
  (void)c.UID();
  (void)c.SUMMARY();
  (void)c.PRIORITY();
  (void)c.SEQUENCE();
  (void)c.TRANSP();
  (void)c.CATEGORIES();
  (void)c.DESCRIPTION();
  (void)c.DESCRIPTIONAlternate();
  (void)c.COMMENT();
  (void)c.CLASSS();
  (void)c.LOCATION();
  (void)c.ORGANIZER(true);
  (void)c.ORGANIZER(false);
  (void)c.DisplayDateRange();
  if (const TVBlockItem* att = c.VBlockItemOfEvent("ATTENDEE")) {
    (void)TVCalendar::AttendeeFullName(att, true);
    (void)TVCalendar::AttendeeFullName(att, false);
  }
  const QByteArray written = c.WriteBytes();
  (void)c.WriteBytes(QStringLiteral("utf-8"));
  if (!written.isEmpty()) {
    TVCalendar again;
    if (!again.Load(written)) abort();
  }
  fuzz::drainEvents();
  return 0;
}
