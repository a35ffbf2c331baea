/*
 * Turns an existing mail into an editable draft and, for an answered invitation, builds the
 * iCalendar reply that goes with it. AnswhereMail copies the source record and body, strips what
 * ties the copy to the source on the server, then fills the recipients by mode. The reply is no
 * part of the mail record: it lives in a global map under the draft's ID and is looked up, taken
 * or freed by that ID. The draft therefore needs its new ID before the reply is made, and the
 * source body has to stay loaded until attachments and invitation have been read.
 */
#include "MailAnswhereUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "AtomicFile.h"
#include "Cp1252.h"
#include "DataRoot.h"
#include "DateUtils.h"
#include "MyEventHandlerUtils.h"
#include "ProtocolUtils.h"
#include "ShellUtils.h"
#include "VCalendarTblUtils.h"
#include "WindowsUtils.h"

TTerminAntwortCalendars::TTerminAntwortCalendars() = default;
TTerminAntwortCalendars::~TTerminAntwortCalendars() = default;

// Starts as null, and the calendar functions below use it without a test, so the object must be
// created before the first reply is built or looked up.
TTerminAntwortCalendars* TerminAntwortCalendars = nullptr;

namespace {

void reportError(const QString& text) {
  ProtocolManager->SendToMainThread(ptError, text);
}

// The entry that stands for the sender: the second one when the first holds no address and
// the list has exactly two entries.
TEMailAddressItem* senderEntry(const TEMailAddressList* Froms) {
  // appendCopy reads its source without a test, so callers check the count before they pass this
  // result on.
  if (Froms->Count() == 0) return nullptr;
  TEMailAddressItem* first = Froms->GetItem(0);
  // With three or more entries the first one is returned even when it holds no "@".
  if (!first->EmailAddress.contains(u'@') && Froms->Count() == 2) return Froms->GetItem(1);
  return first;
}

void appendCopy(TEMailAddressList* Target, const TEMailAddressItem* Source) {
  TEMailAddressItem* item = Target->Add();
  item->Assign(Source);
  // Address, name and raw text are set once more after Assign, so these three match the source
  // whatever Assign carries over.
  item->EmailAddress = Source->EmailAddress;
  item->Name = Source->Name;
  item->RawText = Source->RawText;
}

// Target is emptied before Source is read, so the two must be different lists.
void copyList(TEMailAddressList* Target, const TEMailAddressList* Source) {
  Target->Clear();
  for (int i = 0; i < Source->Count(); ++i) appendCopy(Target, Source->GetItem(i));
}

// Runs from the end so that a Delete does not shift entries still to be checked. An empty Own, as
// without an account, matches only entries whose clean address is empty.
void removeOwnAddress(TEMailAddressList* List, const QString& Own) {
  for (int i = List->Count() - 1; i >= 0; --i)
    if (List->GetItem(i)->CleanEmailAddress().compare(Own, Qt::CaseInsensitive) == 0) List->Delete(i);
}

// One folder per draft ID keeps equally named attachments of two drafts apart. The result is empty
// when no archive folder is set.
QString attachmentFolder(const TMail* Entwurf) {
  const QString archive = MyApplicationManager->ArchivMailsSMTPFolder;
  if (archive.isEmpty()) return QString();
  return archive + QStringLiteral("/Att_") + QString::fromLatin1(Entwurf->ID());
}

// A name not yet used in this forward: two attachments of one name must not overwrite each
// other.
QString uniqueName(const QString& Name, QSet<QString>& Used) {
  QString candidate = Name;
  const QFileInfo info(Name);
  // Only the last extension is split off, so the number goes before it: a second "a.tar.gz"
  // becomes "a.tar (2).gz".
  const QString base = info.completeBaseName();
  const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
  // Names are compared in lower case, because a file system may treat "Plan.pdf" and "plan.pdf" as
  // one file. The third "plan.pdf" finds the plain name and "(2)" taken and gets "plan (3).pdf".
  for (int n = 2; Used.contains(candidate.toLower()); ++n)
    candidate = base + QStringLiteral(" (%1)").arg(n) + suffix;
  Used.insert(candidate.toLower());
  return candidate;
}

// Reads the parts of the source body, which must be loaded, and writes each wanted attachment to
// the draft's folder. The draft keeps only the paths, each closed by a semicolon: two files give
// "p1;p2;".
void saveForwardAttachments(TMail* Mail, TMail* Entwurf) {
  const TPartInfos* parts = Mail->MailBlob()->PartInfos();
  QString names;
  QSet<QString> used;
  for (int i = 0; i < parts->Count(); ++i) {
    const TPartInfo* part = parts->GetItem(i);
    if (!part->IsAttachment()) continue;
    if (part->GetFileName().toUpper().contains(QStringLiteral("MAILMESSAGE_"))) continue;
    const QString folder = attachmentFolder(Entwurf);
    // Parts without a usable folder are passed over, so the list names only files that were really
    // written.
    if (folder.isEmpty()) continue;
    platform::makePrivateFolder(folder);
    if (!QDir(folder).exists()) continue;
    // The path is built from SafeFileName rather than from the name the mail gives, since that
    // name comes from the sender.
    const QString path = folder + u'/' + uniqueName(part->SafeFileName(), used);
    if (platform::writeFileAtomic(path, part->Bytes()))
      names += path + u';';
    else
      reportError(QStringLiteral("Anhang ") + path +
                  QStringLiteral(" kann nicht zwischengespeichert werden!"));
  }
  Entwurf->SetSMTPAttachmentNames(names);
}

TFormState formStateOf(TAnswhereMode Mode) {
  switch (Mode) {
    case AnswhereModeAntworten:
      return fsAntworten;
    case AnswhereModeAllenAntworten:
      return fsAllenAntworten;
    case AnswhereModeWeiterleiten:
      return fsWeiterleiten;
    case AnswhereModeNeu:
      return fsNeu;
  }
  // Reached only by a value outside the enum; the switch has no default, so the compiler can warn
  // when a new mode is not handled.
  return fsÖffnen;
}

}  // namespace

QByteArray TerminAntwortPartStat(TTerminAntwort TerminAntwort) {
  switch (TerminAntwort) {
    case tiZugesagt:
      return "ACCEPTED";
    case tiAbgelehnt:
      return "DECLINED";
    case tiUnterVorbehalt:
      return "TENTATIVE";
    case tiAndereZeit:
      return "DELEGATED";
    case tiNone:
      break;
  }
  return QByteArray();
}

// The texts end in a blank because they are put straight before the invitation's summary:
// "Planung" declined becomes "Abgelehnt: Planung".
QByteArray TerminAntwortPrefix(TTerminAntwort TerminAntwort) {
  switch (TerminAntwort) {
    case tiZugesagt:
      return "Zugesagt: ";
    case tiAbgelehnt:
      return "Abgelehnt: ";
    case tiUnterVorbehalt:
      return "Unter Vorbehalt: ";
    case tiAndereZeit:
      return "Anderer Termin: ";
    case tiNone:
      break;
  }
  return QByteArray();
}

// The pointer is only lent. It dangles once the reply is taken or freed, or once a new reply is
// built for the same draft.
TVCalendar* TerminAntwortVCalendar(const TMail* Entwurf) {
  if (!Entwurf) return nullptr;
  const auto it = TerminAntwortCalendars->Items.find(Entwurf->ID());
  return it == TerminAntwortCalendars->Items.end() ? nullptr : it->second.get();
}

std::unique_ptr<TVCalendar> TakeTerminAntwortVCalendar(const TMail* Entwurf) {
  if (!Entwurf) return nullptr;
  const auto it = TerminAntwortCalendars->Items.find(Entwurf->ID());
  if (it == TerminAntwortCalendars->Items.end()) return nullptr;
  // The calendar is moved out first, so that erasing the entry destroys an empty pointer and not
  // the calendar handed to the caller.
  std::unique_ptr<TVCalendar> out = std::move(it->second);
  TerminAntwortCalendars->Items.erase(it);
  return out;
}

void FreeTerminAntwortVCalendar(const TMail* Entwurf) {
  // Erasing an ID that is not in the map does nothing, so this may be called for a draft without a
  // reply.
  if (Entwurf) TerminAntwortCalendars->Items.erase(Entwurf->ID());
}

void CreateVCalendarAntwort(TMail* Mail, TMail* Entwurf, TTerminAntwort TerminAntwort) {
  if (!Mail || !Entwurf) return;
  const TPartInfos* parts = Mail->MailBlob()->PartInfos();
  const TPartInfo* calendarPart = nullptr;
  // The first calendar part wins; the loop stops as soon as one is found.
  for (int i = 0; i < parts->Count() && !calendarPart; ++i)
    if (parts->GetItem(i)->ContentType().compare("text/calendar", Qt::CaseInsensitive) == 0)
      calendarPart = parts->GetItem(i);
  if (!calendarPart) return;
  try {
    TVCalendar invitation;
    invitation.Load(calendarPart->Bytes());

    auto reply = std::make_unique<TVCalendar>();
    TVCalendar* calendar = reply.get();
    // The map owns the reply from here on, and the raw pointer taken above is used to fill it. An
    // earlier reply of the same draft is destroyed by this assignment.
    TerminAntwortCalendars->Items[Entwurf->ID()] = std::move(reply);
    Entwurf->SetHasCalendar(true);

    TVBlock* root = calendar->VBlocks().Add();
    root->SetNameAndValue("BEGIN", "VCALENDAR");
    root->VBlockItems().AddAndValues("VERSION", "2.0");
    root->VBlockItems().AddAndValues("PRODID", VCalendarEscapeText(VCalendarProdID()));
    root->VBlockItems().AddAndValues("METHOD", "REPLY");

    TVBlock* event = root->VBlocks().Add();
    event->SetNameAndValue("BEGIN", "VEVENT");
    TVBlockItems& lines = event->VBlockItems();
    const double now = Now();
    // A time the invitation lacks is left out rather than written as day 0 (30.12.1899);
    // DTSTAMP is required in every event, so it falls back to now.
    // The stamps go out in UTC. Start and end were read as local times: an invitation that
    // named UTC or a zone gets them back in UTC (the same moment), a floating one as it was.
    auto addTime = [&lines](const char* Name, double Value, bool Utc) {
      if (Value > 0) lines.AddAndValues(Name, Utc ? VCalendarUtcDateTime(Value) : VCalendarDateTime(Value));
    };
    auto zoned = [&invitation](const char* Name) {
      const TVBlockItem* item = invitation.VBlockItemOfEvent(Name);
      if (!item) return false;
      const QByteArray value = item->ValueParameters().FirstValue();
      // "20300105T090000Z" counts as zoned, as does a value with a TZID parameter; a bare
      // "20300105T090000" is floating and is written without conversion.
      return value.endsWith('Z') || value.endsWith('z') ||
             !item->NameParameters().ValueOfName("TZID").isEmpty();
    };
    addTime("CREATED", invitation.CREATED(), true);
    addTime("LAST-MODIFIED", now, true);
    addTime("DTSTAMP", invitation.DTSTAMP() > 0 ? invitation.DTSTAMP() : now, true);
    addTime("DTSTART", invitation.DTSTART(), zoned("DTSTART"));
    addTime("DTEND", invitation.DTEND(), zoned("DTEND"));
    // The UID ties the reply to the event in the organiser's calendar, so it is taken over from
    // the invitation and never made anew.
    lines.AddAndValues("UID", VCalendarEscapeText(invitation.UID()));

    // The attendee who answers is the draft's sender, so the draft's Froms must be filled before
    // this runs, as AnswhereMail does.
    const TEMailAddressItem* self = Entwurf->Froms()->Count() ? Entwurf->Froms()->GetItem(0) : nullptr;
    const QString address = self ? self->CleanEmailAddress() : QString();
    TVBlockItem* attendee =
        lines.AddAndValues("ATTENDEE", address.isEmpty() ? QByteArray() : "mailto:" + address.toUtf8());
    if (self && !self->Name.isEmpty())
      attendee->AddNameParameter("CN", VCalendarParamValue(self->Name.toUtf8()));
    if (TerminAntwort != tiNone) attendee->AddNameParameter("PARTSTAT", TerminAntwortPartStat(TerminAntwort));

    lines
        .AddAndValues("SUMMARY",
                      VCalendarEscapeText(TerminAntwortPrefix(TerminAntwort) + invitation.SUMMARY()))
        ->AddNameParameter("LANGUAGE", "DE");
    lines.AddAndValues("CLASS", "PUBLIC");
    lines.AddAndValues("PRIORITY", "1");
    lines.AddAndValues("TRANSP", "OPAQUE");
    lines.AddAndValues("SEQUENCE", "0");
    const QByteArray location = invitation.LOCATION();
    if (!location.isEmpty())
      lines.AddAndValues("LOCATION", VCalendarEscapeText(location))->AddNameParameter("LANGUAGE", "DE");
  } catch (...) {
    // The partly built reply stays with the draft.
  }
}

TMail* AnswhereMail(TMails* Mails, TMail* Mail, TAnswhereMode AnswhereMode, TTerminAntwort TerminAntwort) {
  if (!Mails || !Mail) return nullptr;
  TMailKonto* konto = Mails->MailKonto();
  // The body is needed below for the copy, the forwarded attachments and the invitation.
  Mail->LoadBlob();

  TMail* entwurf = Mails->Add();
  entwurf->Assign(Mail);
  entwurf->SetTransportDirection(TransportDirectionSend);
  entwurf->SetMailState(MailStateEntwurf);
  // The new ID names the attachment folder, the reply calendar's entry and the IMAP Message-ID, so
  // it is set before these are made.
  entwurf->SetID(GetUniqueNumber());
  entwurf->SetLocalFolderID(konto ? konto->LocalFolders()->LocalFolderIDOfType(FolderTypeEntwürfe)
                                  : QByteArray());
  // The server identity of the source mail is not the draft's: an IMAP job on the draft
  // would otherwise act on the source mail.
  entwurf->SetIMAPUID(QString());
  entwurf->SetIMAPMailBox(QString());
  entwurf->SetIMAPFlags(TIdMessageFlags());
  entwurf->SetMessageID(konto && konto->IsIMAPKonto() ? konto->CreateIMAPMessageID(entwurf).toLatin1()
                                                      : QByteArray());

  // Set by hand because the body comes from the source's memory and not from a file; a later
  // LoadBlob then returns at once instead of reading.
  entwurf->Loaded = true;
  entwurf->MailBlob()->Assign(Mail->MailBlob());
  // Header lines and raw text describe the message as it was received, so the draft does not keep
  // them.
  entwurf->MailBlob()->HeaderLines()->Clear();
  entwurf->MailBlob()->SetRawText(QByteArray());

  const double now = Now();
  if (const auto& write = MailDataHooks->ConvertDateToMailDate)
    entwurf->SetCreatedAt(platform::toCp1252(write(now)));
  entwurf->SetInternCreated(now);
  entwurf->SetIndyDate(now);

  // "AW: Plan" stays as it is, while "Plan" becomes "AW: Plan".
  if (!entwurf->Subject().left(2).startsWith(QStringLiteral("AW"), Qt::CaseInsensitive))
    entwurf->SetSubject(QStringLiteral("AW: ") + entwurf->Subject());

  const QString from = konto ? platform::fromCp1252(konto->DisplayNameAndEmailAddress(true)) : QString();
  entwurf->SetFrom(from);
  entwurf->Froms()->Clear();
  entwurf->Froms()->AddAddress(from);

  entwurf->Receivers()->Clear();
  entwurf->SetCC(QString());
  entwurf->CCs()->Clear();
  entwurf->SetSMTPAttachmentNames(QString());

  const QString own = konto ? platform::fromCp1252(konto->CleanEmailAddress()) : QString();
  switch (AnswhereMode) {
    case AnswhereModeAntworten:
      entwurf->SetDest(Mail->From());
      if (Mail->Froms()->Count() == 0)
        entwurf->Receivers()->AddAddress(Mail->From());
      else
        appendCopy(entwurf->Receivers(), senderEntry(Mail->Froms()));
      break;
    case AnswhereModeAllenAntworten:
      copyList(entwurf->Receivers(), Mail->Receivers());
      // The sender is added before own address and doubles are removed, so a sender who is also a
      // receiver appears once. A mail from A to the own address and B is answered to B and A.
      if (Mail->Froms()->Count() > 0) appendCopy(entwurf->Receivers(), senderEntry(Mail->Froms()));
      removeOwnAddress(entwurf->Receivers(), own);
      entwurf->Receivers()->DeleteDoubles();
      entwurf->SetCC(Mail->CCs()->DisplayNamesAndAddresses(";", false));
      copyList(entwurf->CCs(), Mail->CCs());
      removeOwnAddress(entwurf->CCs(), own);
      entwurf->CCs()->DeleteDoubles();
      break;
    case AnswhereModeWeiterleiten:
      entwurf->SetDest(QString());
      entwurf->SetCC(QString());
      entwurf->CCs()->Clear();
      entwurf->BCCs()->Clear();
      saveForwardAttachments(Mail, entwurf);
      break;
    case AnswhereModeNeu:
      break;
  }

  // The copied attachments leave the draft's body; a forward carries them as the files saved
  // above.
  entwurf->ClearAttachments();
  entwurf->SetBCC(QString());
  entwurf->SetUIDL(QByteArray());
  entwurf->SetFileName(QString());
  entwurf->SetPartname(QByteArray());
  entwurf->SetPartFilename(QString());
  entwurf->SetReturnPath(QString());
  entwurf->SetPriority(0);
  entwurf->SetErsteTextZeile(QString());
  entwurf->SetErsteTextZeileLadeCounter(0);
  // Source and draft point at each other: the draft gets the source's ID here and the source the
  // draft's ID below.
  entwurf->SetAnswheredMailID(Mail->ID());
  entwurf->SetEntwurf(true);

  Mail->SetAnswhered(true);
  Mail->SetAnswheredMailID(entwurf->ID());
  MyEventHandler->IMAPAnswheredMailState(Mails, Mail);
  Mail->SetTerminAntwort(TerminAntwort);

  // Has to run before the source body is unloaded, because the invitation is read from its parts.
  if (TerminAntwort != tiNone) CreateVCalendarAntwort(Mail, entwurf, TerminAntwort);
  entwurf->SetTerminAntwort(TerminAntwort);

  Mail->UnloadBlob();
  MyEventHandler->UpdateMail(konto, entwurf, false);
  MyEventHandler->AnswhereMail(Mails, entwurf, formStateOf(AnswhereMode), TerminAntwort);
  return entwurf;
}
