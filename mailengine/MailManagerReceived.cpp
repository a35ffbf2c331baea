// Received mails: a fetched POP3 or IMAP mail, or a mail file opened from outside, becomes
// a received mail of its account with its body file and its marks.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <climits>
#include <exception>
#include <stdexcept>

#include "AtomicFile.h"
#include "DataRoot.h"
#include "ICSHelp.h"
#include "JunkItemsUtils.h"
#include "MailManagerHub.h"
#include "MailManagerShared.h"
#include "MailManagerUtils.h"
#include "Pop3Client.h"
#include "Pop3MailUtils.h"
#include "ReceivedMailParts.h"

using mailmanager::AccountAlive;
using mailmanager::Address;
using mailmanager::AddressFolder;
using mailmanager::AppFolder;
using mailmanager::Protocol;

namespace {

// A null header list gives an empty string, and so does a value of nothing but blanks. Callers can
// therefore test isEmpty() without checking the list first.
QString HeaderValue(const THeaderLines* Lines, const char* Key) {
  return Lines ? Lines->FindValueFromKey(QLatin1String(Key)).trimmed() : QString();
}

// The SPF result is the first word of the header value; RFC 7208 results ignore case.
bool SPFFailed(const QString& Value) {
  // Leading blanks are skipped and the word is also cut at an opening bracket. " Fail (sender not
  // permitted)" gives "Fail", and "softfail(x)" without a blank gives "softfail". The comparison
  // below is on the whole word, so "pass", "neutral" or an empty value raises no warning.
  const QString result = Value.section(u' ', 0, 0, QString::SectionSkipEmpty).section(u'(', 0, 0).trimmed();
  return result.compare(QLatin1String("fail"), Qt::CaseInsensitive) == 0 ||
         result.compare(QLatin1String("softfail"), Qt::CaseInsensitive) == 0;
}

// X-Priority 1 to 5 as the mail record's priority: highest 3, high 2, normal 0, low -1,
// lowest -2.
qint32 MessagePriority(const THeaderLines* Lines) {
  const QString x = HeaderValue(Lines, "X-Priority");
  if (x.isEmpty()) return 0;
  // Just the first character counts, so "1 (Highest)" gives 3 and "5" gives -2. digitValue() is -1
  // for a character that is no digit, which lands in the default branch with 3, the normal
  // priority.
  switch (x.at(0).digitValue()) {
    case 1:
      return 3;
    case 2:
      return 2;
    case 4:
      return -1;
    case 5:
      return -2;
    default:
      return 0;
  }
}

// The mask keeps the low six bits, so flags of 0x45 become 0x05. ImapFlagsOf in
// MailManagerShared.h uses the same mask for the way back; the two must stay alike.
TIdMessageFlags FlagsOf(const platform::ImapMessage& Entry) {
  return TIdMessageFlags(qint32(Entry.flags & 0x3Fu));
}

// The read and answered states are held twice, as marks of the mail and inside its IMAP flags, so
// both are set together from one server entry. For a mail already in the table this replaces the
// local marks with those of the server.
void SetFlags(TMail* Mail, const platform::ImapMessage& Entry) {
  Mail->SetReaded((Entry.flags & platform::ImapFlagSeen) != 0);
  Mail->SetAnswhered((Entry.flags & platform::ImapFlagAnswered) != 0);
  Mail->SetIMAPFlags(FlagsOf(Entry));
}

// A received raw mail parsed within the bounds of the part walk; its header fields go into
// Message.
platform::mime::MimeMessage ReadReceivedMail(const QByteArray& Raw, TPop3Mail& Message) {
  // The parsed message is returned besides filling Message, because FillReceivedParts needs it
  // later for the part walk. Callers keep it until then, which saves a second parse of the same
  // bytes.
  platform::mime::MimeMessage mime = platform::mime::MimeMessage::parse(Raw, ReceivedMailLimits());
  Message.SetRawText(Raw);
  Message.ReadHeaderFields(mime);
  return mime;
}

// The parts of a received mail replace those of its body; a bound that cut the walk is
// reported once.
void FillReceivedParts(TMail* Mail, const platform::mime::MimeMessage& Mime, const QString& Where) {
  // The parts live in the mail's blob, so this has to run after ConvertMessage has loaded it and
  // before UnloadBlob. Clearing first keeps earlier entries from staying beside the new ones.
  TPartInfos* parts = Mail->MailBlob()->PartInfos();
  parts->Clear();
  const QString cut = ReadReceivedMailParts(Mime, parts);
  if (!cut.isEmpty())
    Protocol(ptError, Where + QStringLiteral("Mail ") + QString::fromLatin1(Mail->ID()) +
                          QStringLiteral(" nur teilweise gelesen: ") + cut);
}

// Without an application object there is no event queue to serve. With one, queued slots and user
// actions run inside this call, so state read before it may have changed afterwards.
void ProcessPendingEvents() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace

void TMailManager::CheckJunkItems(TMail* Mail) {
  JunkItems->CheckMail(Mail);
}

// Reads the SPF header from the blob, so the header lines must be filled before this call. A mail
// that passes gets colour 0, which also clears an earlier warning when a mail is marked again.
void TMailManager::CommonMarking(TMail* Mail) {
  const QString spf = HeaderValue(Mail->MailBlob()->HeaderLines(), "Received-SPF");
  Mail->SetReceivedSPF(platform::toCp1252(spf));
  Mail->SetWarningColor(SPFFailed(spf) ? SPFWarningColor : 0);
  CheckJunkItems(Mail);
}

// Looks at the header values, not the keys, and matches "MailMessage" as a case-sensitive part of
// the value. The first hit ends the search. The mark is set here but not cleared when nothing
// matches.
void TMailManager::MailServerHeaderTest(TMail* Mail) {
  const THeaderLines* lines = Mail->MailBlob()->HeaderLines();
  for (int i = 0; i < lines->Count(); ++i)
    if (lines->GetItem(i)->KeyValue().contains(QLatin1String("MailMessage"))) {
      Mail->SetIsMailMessage(true);
      return;
    }
}

void TMailManager::OnDownloadMail(TICSMailManager*, TPop3Mail* Pop3Mail, platform::Pop3Client* Pop3Cli) {
  // The POP3 client carries no account, so the account is found through its login name. A mail
  // without a matching account is dropped before it is counted or added.
  if (!Pop3Mail || !Pop3Cli) return;
  TMailKonto* konto = MailKonten->MailKontoOfUsername(Pop3Cli->userName.toUtf8());
  if (!konto) return;
  ++DownLoaded;
  TMail* mail = konto->Mails()->Add();
  mail->SetTransportDirection(TransportDirectionReceive);
  mail->SetLocalFolderID(konto->LocalFolders()->LocalFolderIDOfType(FolderTypePosteingang));
  mail->SetCreatedAt(Pop3Mail->Date());
  mail->SetFrom(Pop3Mail->From());
  mail->SetDest(Pop3Mail->Dest());
  mail->SetCC(Pop3Mail->CC());
  mail->SetBCC(Pop3Mail->BCC());
  mail->SetSubject(Pop3Mail->Subject());
  mail->SetUIDL(Pop3Mail->Uidl());
  mail->SetMessageID(Pop3Mail->MessageID().toUtf8());
  mail->SetHeaderCharset(Pop3Mail->HeaderCharset());
  mail->SetSkipBlankParts(Pop3Mail->SkipBlankParts());
  mail->SetFileName(Pop3Mail->Filename());
  mail->SetPartname(Pop3Mail->Partname());
  mail->SetPartFilename(Pop3Mail->PartFilename());
  mail->SetReturnPath(Pop3Mail->ReturnPath());
  mail->SetContentType(Pop3Mail->ContentType());
  mail->SetEncoding(Pop3Mail->Encoding());
  mail->SetCharset(Pop3Mail->Charset());
  mail->SetSizeTotal(Pop3Mail->SizeTotal());
  mail->SetPriority(Pop3Mail->Priority());
  mail->SetImportance(Pop3Mail->Importance());
  mail->SetMailState(MailStateReceived);
  // The blob must be loaded before header lines, parts and raw text go into it. CommonMarking and
  // MailServerHeaderTest below read those header lines, so they follow the copying and come before
  // UnloadBlob.
  mail->LoadBlob();
  mail->Loaded = true;
  TMailBlob* blob = mail->MailBlob();
  blob->HeaderLines()->Assign(Pop3Mail->HeaderLines());
  blob->PartInfos()->Assign(Pop3Mail->PartInfos());
  blob->SetRawText(Pop3Mail->RawText());
  mail->ParseEMailAddresses();
  CommonMarking(mail);
  MailServerHeaderTest(mail);
  mail->Changed = true;
  mail->UnloadBlob();
  // The handler may remove the mail or its account.
  const QByteArray folderID = mail->LocalFolderID();
  if (OnNewMail) OnNewMail(this, konto, mail);
  // The folder ID was copied before the handler ran, so this step no longer needs the mail. The
  // account is used again just when it is still found in the account table.
  if (AccountAlive(konto)) mailmanagerhub::UpdateGelesenStateInView(this, konto, folderID);
  if (!RunningAsService) ProcessPendingEvents();
}

// Expects the caller to set message ID, date and the bare sender address itself. It leaves the
// blob loaded, so that the caller can mark the mail and fill its parts before unloading it.
void TMailManager::ConvertMessage(TMail* Mail, const TPop3Mail& Message, const QByteArray& Raw) {
  Mail->SetDest(Message.Dest());
  Mail->SetCC(Message.CC());
  Mail->SetBCC(Message.BCC());
  Mail->SetSubject(Message.Subject());
  Mail->SetReturnPath(HeaderValue(Message.HeaderLines(), "Return-Path"));
  Mail->SetContentType(Message.ContentType());
  // The presence of a MIME-Version header decides, whatever its value: "1.0" gives "MIME", a
  // missing or blank header gives "PlainText".
  const bool mime = !HeaderValue(Message.HeaderLines(), "MIME-Version").isEmpty();
  Mail->SetEncoding(mime ? QByteArray("MIME") : QByteArray("PlainText"));
  Mail->SetCharset(Message.Charset());
  Mail->SetPriority(MessagePriority(Message.HeaderLines()));
  Mail->LoadBlob();
  Mail->Loaded = true;
  TMailBlob* blob = Mail->MailBlob();
  THeaderLines* lines = blob->HeaderLines();
  lines->Clear();
  for (int i = 0; i < Message.HeaderLines()->Count(); ++i) {
    const THeaderLine* source = Message.HeaderLines()->GetItem(i);
    // Header lines with a blank key are left out, so the mail may hold fewer lines than the
    // message.
    if (source->Key().trimmed().isEmpty()) continue;
    THeaderLine* line = lines->Add();
    line->SetKey(source->Key());
    line->SetKeyValue(source->KeyValue());
  }
  // The size field has 32 bits. A mail of 3,000,000,000 bytes is stored as 2,147,483,647 instead
  // of wrapping to a negative number.
  Mail->SetSizeTotal(qint32(qMin<qsizetype>(Raw.size(), INT_MAX)));
  blob->SetRawText(Raw);
  Mail->ParseEMailAddresses();
  // From is the bare address; the sender's name stays in the list of senders.
  if (!Message.From().trimmed().isEmpty()) Mail->Froms()->AddAddresses(Message.From());
}

// Handles one entry of a mailbox listing in one of three ways: a known mail gets fresh marks, an
// oversized one is skipped, and a new one is fetched, saved, parsed and announced. Errors are
// logged and not thrown on, so the caller can go on with the next entry.
void TMailManager::IndyIMAPManagerOnDownloadMail(TIndyIMAPManager* Sender, int Index,
                                                 const TIdMessageCollection& List, const QString& Mailbox,
                                                 TMailKonto* aMailKonto) {
  if (!RunningAsService) ProcessPendingEvents();
  if (!aMailKonto || !Sender || Index < 0 || Index >= List.size()) return;
  const platform::ImapMessage& entry = List[Index];
  const QString uid = QString::number(entry.uid);
  TLocalFolder* folder = aMailKonto->LocalFolders()->LocalFolderOfFullName(Mailbox);
  // IMAP UIDs are unique within one mailbox, so the lookup needs both values. A known mail is not
  // fetched again, does not raise DownLoaded and triggers no OnNewMail.
  if (TMail* known = aMailKonto->MailOfIMAPUID(Mailbox, uid)) {
    SetFlags(known, entry);
    known->SetIMAPUID(uid);
    known->SetIMAPMailBox(Mailbox);
    known->SetIMAPWaitOfReadyJob(false);
    known->SetAufIMAPServerExist(true);
    known->SetTransportDirection(TransportDirectionReceive);
    // When the mailbox has no local folder, the mail keeps the folder it had.
    if (folder) known->SetLocalFolderID(folder->ID());
    return;
  }
  // A message beyond the bound is never fetched: one entry per program run, and the
  // download goes on with the next one.
  if (entry.size > Sender->MailBound()) {
    // The line breaks keep the three parts apart: without them mailbox "A1" with UID 2 and mailbox
    // "A" with UID 12 would give the same key.
    const QString key = Address(aMailKonto) + u'\n' + Mailbox + u'\n' + uid;
    if (!FSkippedIMAPMails.contains(key)) {
      FSkippedIMAPMails.insert(key);
      Protocol(ptError, QStringLiteral("Mail ") + uid + QStringLiteral(" aus ") + Mailbox +
                            QStringLiteral(" von ") + Address(aMailKonto) +
                            QStringLiteral(" wird übersprungen: %1 Bytes, mehr als %2 Bytes")
                                .arg(entry.size)
                                .arg(Sender->MailBound()));
    }
    return;
  }
  // Declared outside the try block so that the handler at the end can tell whether a mail was
  // already added and has a blob to unload.
  TMail* mail = nullptr;
  try {
    // Fetched before the mail is added: a failed fetch leaves no empty mail behind.
    QByteArray raw;
    if (!Sender->RetrieveMessage(Mailbox, entry.uid, raw)) {
      Protocol(ptError, QStringLiteral("TMailManager.IndyIMAPManagerOnDownloadMail... Mail ") + uid +
                            QStringLiteral(" aus ") + Mailbox + QStringLiteral(" kann nicht geladen werden"));
      return;
    }
    mail = aMailKonto->Mails()->Add();
    mail->SetTransportDirection(TransportDirectionReceive);
    mail->SetMailState(MailStateReceived);
    mail->SetIMAPMailBox(Mailbox);
    mail->SetAufIMAPServerExist(true);
    if (folder) mail->SetLocalFolderID(folder->ID());
    // Each account gets a folder of its own, and the file is named after the mail's ID rather than
    // anything the message contains. The mail must therefore be added before the path can be
    // built.
    const QString dir = AppFolder(&TMyApplicationManager::IMAPFolder) + u'/' + AddressFolder(aMailKonto);
    platform::makePrivateFolder(dir);
    const QString fileName = dir + u'/' + QString::fromLatin1(mail->ID()) + QStringLiteral(".eml");
    Protocol(ptSocket, QStringLiteral("Download Mail = ") + QString::fromUtf8(entry.envelope.messageId));
    ++DownLoaded;
    // A failed write is logged but does not stop the import, since everything below works from the
    // bytes in memory.
    if (!platform::writeFileAtomic(fileName, raw))
      Protocol(ptError,
               QStringLiteral("Datei ") + fileName + QStringLiteral(" kann nicht gespeichert werden"));
    TPop3Mail message;
    const platform::mime::MimeMessage mime = ReadReceivedMail(raw, message);
    SetFlags(mail, entry);
    // The UID is kept as UIDL too, the field that POP3 mails fill with their own identifier.
    mail->SetUIDL(uid.toLatin1());
    mail->SetIMAPUID(uid);
    mail->SetMessageID(HeaderValue(message.HeaderLines(), "Message-ID").toUtf8());
    mail->SetCreatedAt(message.Date());
    if (ICSManager) mail->SetIndyDate(ICSManager->ConvertMailDateToDate(QString::fromLatin1(message.Date())));
    const QString from = message.FromClean();
    mail->SetFrom(from);
    // A mail from one of the account's own addresses was written by the user, so the direction and
    // state set above are replaced. In a drafts folder it becomes a draft; in another folder, or
    // with no local folder, it counts as sent.
    if (aMailKonto->SameEmailAddresses(from)) {
      mail->SetTransportDirection(TransportDirectionSend);
      mail->SetMailState(folder && folder->FolderType() == FolderTypeEntwürfe ? MailStateEntwurf
                                                                              : MailStateSended);
    }
    ConvertMessage(mail, message, raw);
    // Needs the header lines that ConvertMessage has just put into the blob.
    CommonMarking(mail);
    FillReceivedParts(mail, mime, QStringLiteral("TMailManager.IndyIMAPManagerOnDownloadMail... "));
    MailServerHeaderTest(mail);
    mail->Changed = true;
    mail->UnloadBlob();
    const QByteArray folderID = mail->LocalFolderID();
    TMail* added = mail;
    mail = nullptr;  // from here on the handler may remove it
    if (OnNewMail) OnNewMail(this, aMailKonto, added);
    if (AccountAlive(aMailKonto)) mailmanagerhub::UpdateGelesenStateInView(this, aMailKonto, folderID);
  } catch (const std::exception& e) {
    Protocol(ptException, QStringLiteral("TMailManager.IndyIMAPManagerOnDownloadMail... ") +
                              QString::fromLocal8Bit(e.what()));
    // An error after the mail was added leaves it in the account and releases its blob.
    if (mail) mail->UnloadBlob();
  }
}

// The table is separate from MailKonten, so opened files do not mix with the user's accounts. It
// is created with exactly one account, which OpenExternMail takes as item 0.
TMailKonten* TMailManager::ExternMailKonten() {
  if (!FExternMailKonten) {
    FExternMailKonten = std::make_unique<TMailKonten>();
    TMailKonto* konto = FExternMailKonten->Add();
    konto->SetMailKontoTyp(MailKontoTypPop3);
    // The ending .invalid is reserved and never resolves, so this address cannot belong to a real
    // mailbox.
    konto->SetMailAdresse("extern@localhost.invalid");
  }
  return FExternMailKonten.get();
}

// Follows the IMAP path without fetching or saving a body file. An empty name, a missing file or a
// folder is ignored without a message; later errors are logged.
void TMailManager::OpenExternMail(const QString& FileName) {
  if (FileName.isEmpty() || !QFileInfo(FileName).isFile()) return;
  TMail* mail = nullptr;
  try {
    TMailKonto* konto = ExternMailKonten()->GetItem(0);
    mail = konto->Mails()->Add();
    mail->SetTransportDirection(TransportDirectionReceive);
    mail->SetMailState(MailStateReceived);
    QFile file(FileName);
    // Thrown so that an unreadable file takes the same route as a parse error: one log entry and
    // the blob released below.
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("Mail kann nicht gelesen werden");
    const QByteArray raw = file.readAll();
    file.close();
    TPop3Mail message;
    const platform::mime::MimeMessage mime = ReadReceivedMail(raw, message);
    mail->SetMessageID(HeaderValue(message.HeaderLines(), "Message-ID").toUtf8());
    mail->SetCreatedAt(message.Date());
    if (ICSManager) mail->SetIndyDate(ICSManager->ConvertMailDateToDate(QString::fromLatin1(message.Date())));
    mail->SetFrom(message.FromClean());
    ConvertMessage(mail, message, raw);
    CommonMarking(mail);
    FillReceivedParts(mail, mime, QStringLiteral("TMailManager.OpenExternMail... "));
    MailServerHeaderTest(mail);
    mail->Changed = true;
    mail->UnloadBlob();
    // The file may hold a mail that an account already has. In that case the account's mail is
    // shown and the last argument is false; otherwise the imported one is shown with true.
    TMail* known = MailKonten->MailOfStammdaten(mail);
    mailmanagerhub::ShowMail(this, known ? known : mail, !known);
  } catch (const std::exception& e) {
    Protocol(ptException,
             QStringLiteral("TMailManager.OpenExternMail... ") + QString::fromLocal8Bit(e.what()));
    if (mail) mail->UnloadBlob();
  }
}
