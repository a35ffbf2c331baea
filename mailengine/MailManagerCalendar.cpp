#include "MailManagerCalendar.h"

#include "KalenderUtils.h"
#include "MailKontenTblUtils.h"
#include "TermineTblUtils.h"

namespace mailmanagercalendar {

bool IsVCalendarMail(const TMail* Mail) {
  if (!Mail) return false;
  if (!Mail->DateItemID().isEmpty()) {
    const TDateItem* item = Kalender->DateItemOfID(Mail->DateItemID());
    if (item) return item->SendMode() == dismAlsEinladung || item->SendMode() == dismBeides;
  }
  return Mail->TerminAntwort() != tiNone;
}

}  // namespace mailmanagercalendar
