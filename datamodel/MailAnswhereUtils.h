#pragma once
// Answer drafts: an answer, answer to all, forward or new mail made from a mail of an
// account, and the iCalendar reply to an invitation that goes with an answered invitation.
#include <QByteArray>
#include <map>
#include <memory>

#include "MailKontenTblUtils.h"

class TVCalendar;

enum TAnswhereMode : qint32 {
  AnswhereModeAntworten = 0,
  AnswhereModeAllenAntworten = 1,
  AnswhereModeWeiterleiten = 2,
  AnswhereModeNeu = 3,
};

// Makes a draft of Mail in Mail's account (the list Mails), marks Mail answered and hands the
// draft to the views through the event hub (IMAPAnswheredMailState, UpdateMail, AnswhereMail).
// The draft's body stays loaded and unsaved; the composer saves it. Returns the draft, or
// nullptr when there is no mail or no list.
TMail* AnswhereMail(TMails* Mails, TMail* Mail, TAnswhereMode AnswhereMode, TTerminAntwort TerminAntwort);

// Builds the reply calendar of the draft Entwurf from the invitation ("text/calendar" part)
// in Mail's loaded body; nothing without such a part or for tiNone.
void CreateVCalendarAntwort(TMail* Mail, TMail* Entwurf, TTerminAntwort TerminAntwort);

// The reply calendars of the drafts by draft ID: the mail record has no room for a runtime
// calendar.
class TTerminAntwortCalendars {
 public:
  TTerminAntwortCalendars();
  ~TTerminAntwortCalendars();
  std::map<QByteArray, std::unique_ptr<TVCalendar>> Items;
};
extern TTerminAntwortCalendars* TerminAntwortCalendars;

// The reply calendar of a draft (not stored with the mail); nullptr when it has none. The
// calendar belongs to the draft's ID until it is taken or freed.
TVCalendar* TerminAntwortVCalendar(const TMail* Entwurf);
// Hands the reply calendar over to the caller (nullptr when there is none).
std::unique_ptr<TVCalendar> TakeTerminAntwortVCalendar(const TMail* Entwurf);
void FreeTerminAntwortVCalendar(const TMail* Entwurf);

// The PARTSTAT parameter text and the summary prefix of an answer; empty for tiNone.
QByteArray TerminAntwortPartStat(TTerminAntwort TerminAntwort);
QByteArray TerminAntwortPrefix(TTerminAntwort TerminAntwort);
