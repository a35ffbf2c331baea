// The IMAP connection of an account against replayed server transcripts: every operation
// with the answers a good server gives and with failing ones (NO, BAD, BYE in the middle of
// an answer, a literal that ends early, a removal reported during a fetch). One row per
// case: add a row (and, for a long transcript, a file in data/transcripts/) to add a case.
#include <gtest/gtest.h>

#include <QTimer>
#include <cctype>

#include "FakeMailServer.h"
#include "IndyIMAPUtils.h"
#include "ProtocolCapture.h"
#include "TestSupport.h"

using testsupport::FakeMailServer;
using testsupport::ProtocolCapture;
using testsupport::Transcript;

namespace {

// Greeting, login and capability query of every connection of the manager.
#define LOGIN                                                           \
  "S: * OK [CAPABILITY IMAP4rev1 LITERAL+ AUTH=PLAIN] Dovecot ready.\n" \
  "C: V0001 LOGIN \"imap@example.test\" \"imap-secret\"\n"              \
  "S: V0001 OK [CAPABILITY IMAP4rev1 UIDPLUS MOVE] Logged in\n"         \
  "C: V0002 CAPABILITY\n"                                               \
  "S: * CAPABILITY IMAP4rev1 LITERAL+ UIDPLUS MOVE\n"                   \
  "S: V0002 OK Capability completed.\n"

// Ties one scripted server to one manager for a single test. The server is declared before the
// manager because the manager takes its transport factory from it. The handlers capture the
// address of this object, so a Session has to stay where it was built; a copy or move would leave
// them writing to the old events list.
struct Session {
  explicit Session(const Transcript& t) : server(t) {
    m.TransportFactory = server.imapIoFactory();
    m.TimeoutMs = 1000;
    // The account data comes from the fields below instead of an account object. Address, account
    // name and password have to agree with the LOGIN line of the macro at the top. The address and
    // the account name hold the same text, so the transcripts cannot tell which of the two is
    // sent.
    m.MailKonto = nullptr;
    m.EMailAdresse = QStringLiteral("imap@example.test");
    m.EMailKonto = QStringLiteral("imap@example.test");
    m.EMailPasswort = QStringLiteral("imap-secret");
    m.IMAP4Server = QStringLiteral("127.0.0.1");
    m.IMAP4Port = 993;
    // The fake stands in for the socket; no TLS settings need preparing.
    m.UseSSL = false;
    // This event does not mean a successful login. The "login refused" row records it before the
    // refusal, while the row whose greeting is a BYE does not record it at all, so it falls
    // between an accepted greeting and the answer to LOGIN.
    m.OnConnected = [this](TIndyIMAPManager*, TMailKonto*) { events << "connected"; };
    m.OnDisconnected = [this](TIndyIMAPManager*, TMailKonto*) { events << "disconnected"; };
    m.OnError = [this](TIndyIMAPManager*, const QString& text) { events << "error " + text; };
    m.OnSynchronisizeMailBoxes = [this](TIndyIMAPManager*, const QString&, const QStringList& list,
                                        TMailKonto*) { events << "mailboxes " + list.join(u','); };
    // The number is the message count the server gave after SELECT, not the mails handed over.
    // With "* 2 EXISTS" and a BYE during the fetch, the events read "begin 2 | disconnected | end
    // 2" without any mail between them.
    m.OnDownloadMailsBegin = [this](TIndyIMAPManager*, int n, TMailKonto*) {
      events << QStringLiteral("begin %1").arg(n);
    };
    m.OnDownloadMail = [this](TIndyIMAPManager*, int i, const TIdMessageCollection& list, const QString& box,
                              TMailKonto*) {
      events << QStringLiteral("mail %1 %2 %3")
                    .arg(box)
                    .arg(list[i].uid)
                    .arg(QString::fromUtf8(list[i].envelope.messageId));
    };
    m.OnDownloadMailsEnd = [this](TIndyIMAPManager*, int n, TMailKonto*) {
      events << QStringLiteral("end %1").arg(n);
    };
  }
  FakeMailServer server;
  TIndyIMAPManager m;
  QStringList events;
};

// One table entry, filled by position, so a new field in the middle shifts every row of the table.
// The test runs the operation and compares the remaining fields with what was recorded.
struct Row {
  // Also becomes the test's name once everything except letters and digits has turned into "_".
  // Two names that differ only in punctuation would collide there, and GoogleTest requires unique
  // names.
  const char* name;
  // The transcript, or "@" and the name of a file in data/transcripts/.
  const char* transcript;
  // Operations without a usable result are written as "call, true". For those rows the result
  // check proves nothing about success; the events, the protocol entry and the connection state
  // carry the test.
  std::function<bool(Session&)> operation;  // operations without a result give true
  bool result;
  // The events, in order, joined by " | " (the operation may add its own findings).
  const char* events;
  // The protocol entry of a failure ("" when none may be written), its type before the text.
  TProtocolType entryType;
  // Compared only when the entry type is not ptUnknown. With ptUnknown this text is ignored, and
  // the test instead demands that no entry of type ptError or ptException exists.
  const char* entry;
  // Separates a refusal from a broken link: after NO or BAD to a mailbox command the connection
  // stays usable and this is true, after a BYE or a dropped line it is false.
  bool connectedAfter;
};

const QString kInbox = QStringLiteral("INBOX");

// Fetches the mail with UID 7 and records its text. The text is recorded whether or not the call
// succeeded, so bytes left in the buffer by a failed fetch would show up as an extra event. The
// row with the literal that ends early depends on this: it announces 64 bytes, gets fewer, and
// expects no "message" event.
bool retrieve(Session& r) {
  QByteArray message;
  const bool ok = r.m.RetrieveMessage(kInbox, 7, message);
  // Line ends become "/" so that the message fits on one event line. The 22 bytes "Subject:
  // Hallo", CRLF, CRLF, "Text" are recorded as "Subject: Hallo//Text", where the double slash is
  // the empty line between header and body.
  if (!message.isEmpty())
    r.events << "message " + QString::fromUtf8(message).replace(QLatin1String("\r\n"), "/");
  return ok;
}

// Reads the flags of UID 7 and records them as text only on success, so a refused read leaves no
// "flags" event. The server's answer (\Seen \Answered $Forwarded) becomes "Answered,Seen": the
// order is that of IMAPFlagsText, not of the server, and the keyword $Forwarded does not appear.
bool retrieveFlags(Session& r) {
  TIMAPFlags flags = 0;
  const bool ok = r.m.RetrieveFlags(nullptr, kInbox, QStringLiteral("7"), flags);
  if (ok) r.events << "flags " + QString::fromLatin1(IMAPFlagsText(flags));
  return ok;
}

// Builds a mail from its parts and has it stored in the sent mailbox. The "stored" event only
// shows that the callback ran: the over-quota row expects it as well, together with a result of
// false. Success has to be read from the return value and from the second finding below.
bool sendMail(Session& r) {
  const bool ok = r.m.SendMail(
      nullptr, QStringLiteral("Gesendete Objekte"), QStringLiteral("<s1@example.test>"),
      platform::ImapFlagSeen, QStringLiteral("imap@example.test"), QStringLiteral("imap-secret"),
      QStringLiteral("127.0.0.1"), QStringLiteral("993"), QStringLiteral("imap@example.test"),
      QStringLiteral("Anna <imap@example.test>"), QStringLiteral("Bert <bert@example.test>"), QString(),
      QString(), QStringLiteral("Bericht"), QStringLiteral("Hallo Bert"), QString(), QString(), false, false,
      0, [&r](TIndyIMAPManager*, TMailKonto*) { r.events << "stored"; }, QString(), false);
  // The list holds separate pieces of what the server received, and contains() compares whole
  // elements, so each header must match a complete piece, not just part of one. When the server
  // refuses APPEND before the literal is sent, neither header is found and the finding is left
  // out.
  const QList<QByteArray> body = r.server.dataBody();
  if (body.contains("Subject: Bericht") && body.contains("Message-ID: <s1@example.test>"))
    r.events << "appended the built mail";
  return ok;
}

// The idle timer closes the connection; the next operation opens a new one.
bool idleThenCreate(Session& r) {
  // The short interval has to be in place before the first operation, so that the timer can run
  // out soon after it. The timer needs a running event loop to fire, which is why the code waits
  // for the disconnect and does not simply sleep.
  r.m.TimerDisconnect->setInterval(1);
  if (!r.m.StoreFlags(nullptr, kInbox, QStringLiteral("7"), QString(), platform::ImapFlagSeen)) return false;
  if (!testsupport::waitFor([&] { return !r.m.Connected(); }, 2000)) return false;
  // Back to five minutes before the next operation. With the interval still at 1 ms the new
  // connection could be closed again as well, and the row expects it to be open at the end.
  r.m.TimerDisconnect->setInterval(300000);
  return r.m.NewMailBox(nullptr, QStringLiteral("Neu"));
}

// LOGIN uses up the tags V0001 and V0002, so the commands of an operation start at V0003 and count
// on; a second LOGIN in a transcript starts again at V0001. A name with "." that is not known from
// a listing first costs a LIST "" "" to learn the delimiter, while a plain name such as "Alt" goes
// out at once. Some failures are expected to leave no error entry, for example a listing refused
// with BAD, a copy to a missing mailbox and a tentative delete; those rows carry ptUnknown on
// purpose.
const Row kRows[] = {
    {"mailbox names in modified UTF-7", LOGIN R"(
       C: V0003 LIST "" "*"
       S: * LIST (\HasChildren) "." INBOX
       S: * LIST (\HasNoChildren) "." "INBOX.Entw&APw-rfe"
       S: * LIST (\HasNoChildren \Sent) "." "Gesendete Objekte"
       S: V0003 OK List completed (0.001 + 0.000 secs).
     )",
     [](Session& r) { return r.m.SynchronisizeMailBoxes(), true; }, true,
     "connected | mailboxes INBOX,INBOX.Entwürfe,Gesendete Objekte", ptUnknown, "", true},
    {"listing refused with BAD", LOGIN R"(
       C: V0003 LIST "" "*"
       S: V0003 BAD Error in IMAP command LIST: Invalid arguments.
     )",
     [](Session& r) { return r.m.SynchronisizeMailBoxes(), true; }, true, "connected", ptUnknown, "", true},
    {"BYE in the middle of the listing", LOGIN R"(
       C: V0003 LIST "" "*"
       S: * LIST (\HasChildren) "." INBOX
       --
       S: * BYE Server shutting down.
       X:
     )",
     [](Session& r) { return r.m.SynchronisizeMailBoxes(), true; }, true, "connected | disconnected",
     ptException, "TIndyIMAPManager.SynchronisizeMailBoxes... ", false},
    {"mailbox listing with a removal during the fetch", "@imap-download-expunge.txt",
     [](Session& r) { return r.m.DownloadMails(kInbox), true; }, true,
     "connected | begin 3 | mail INBOX 6 <b2@example.test> | mail INBOX 8 <c3@example.test> | end 3",
     ptUnknown, "", true},
    {"listing an empty mailbox", LOGIN R"(
       C: V0003 SELECT "Entw&APw-rfe"
       S: * FLAGS (\Answered \Flagged \Deleted \Seen \Draft)
       S: * 0 EXISTS
       S: * 0 RECENT
       S: * OK [UIDVALIDITY 1734430001] UIDs valid
       S: V0003 OK [READ-WRITE] Select completed.
     )",
     [](Session& r) { return r.m.DownloadMails(QString::fromUtf16(u"Entwürfe")), true; }, true,
     "connected | begin 0 | end 0", ptUnknown, "", true},
    {"listing a mailbox the server does not have", LOGIN R"(
       C: V0003 SELECT "Archiv"
       S: V0003 NO Mailbox doesn't exist: Archiv
     )",
     [](Session& r) { return r.m.DownloadMails(QStringLiteral("Archiv")), true; }, true, "connected", ptError,
     "TIndyIMAPManager.DownloadMails... IdIMAP4.SelectMailBox Archiv Fehler!", true},
    {"BYE in the middle of the fetch of a listing", LOGIN R"(
       C: V0003 SELECT "INBOX"
       S: * 2 EXISTS
       S: V0003 OK [READ-WRITE] Select completed.
       C: V0004 UID FETCH 1:* (UID FLAGS RFC822.SIZE INTERNALDATE ENVELOPE)
       S: * 1 FETCH (UID 5 FLAGS (\Seen) RFC822.SIZE 812 INTERNALDATE "07-Mar-2025 10:00:01 +0100" ENVELOPE ("Fri, 07 Mar 2025 10:00:00 +0100" "Wochenbericht" NIL NIL NIL NIL NIL NIL NIL "<a1@example.test>"))
       --
       S: * BYE Disconnected for inactivity.
       X:
     )",
     [](Session& r) { return r.m.DownloadMails(kInbox), true; }, true,
     "connected | begin 2 | disconnected | end 2", ptError, "Fehler bei IdIMAP4.UIDRetrieveAllEnvelopes!",
     false},
    {"a message literal that ends early", LOGIN R"(
       C: V0003 SELECT "INBOX"
       S: * 1 EXISTS
       S: V0003 OK Select completed.
       C: V0004 UID FETCH 7 (UID BODY.PEEK[])
       S: * 1 FETCH (UID 7 BODY[] {64}
       S+ Subject: cut short
       X:
     )",
     retrieve, false, "connected | disconnected", ptException, "TIndyIMAPManager.RetrieveMessage... ", false},
    {"a message fetched while another mail is removed", LOGIN R"(
       C: V0003 SELECT "INBOX"
       S: * 2 EXISTS
       S: V0003 OK Select completed.
       C: V0004 UID FETCH 7 (UID BODY.PEEK[])
       S: * 1 EXPUNGE
       S: * 1 FETCH (UID 7 BODY[] {22}
       S: Subject: Hallo
       S:
       S: Text)
       S: V0004 OK Fetch completed.
     )",
     retrieve, true, "connected | message Subject: Hallo//Text", ptUnknown, "", true},
    {"flags stored", LOGIN R"(
       C: V0003 SELECT "INBOX"
       S: V0003 OK Select completed.
       C: V0004 UID STORE 7 FLAGS.SILENT (\Seen)
       S: V0004 OK Store completed.
     )",
     [](Session& r) {
       // The command on the wire is FLAGS.SILENT without a plus sign, which replaces all flags of
       // the mail. The delete and move rows use +FLAGS.SILENT instead, which adds \Deleted and
       // keeps the others.
       return r.m.StoreFlags(nullptr, kInbox, QStringLiteral("7"), QString(), platform::ImapFlagSeen);
     },
     true, "connected", ptUnknown, "", true},
    {"flags refused with NO", LOGIN R"(
       C: V0003 SELECT "INBOX"
       S: V0003 OK [READ-ONLY] Select completed.
       C: V0004 UID STORE 7 FLAGS.SILENT (\Answered \Seen)
       S: V0004 NO [READ-ONLY] Mailbox is read-only.
     )",
     [](Session& r) {
       // The flags are bits, so the order in which they are combined here is lost. Seen and
       // Answered go out as (\Answered \Seen), and the transcript has to be written in that order.
       return r.m.StoreFlags(nullptr, kInbox, QStringLiteral("7"), QString(),
                             platform::ImapFlagSeen | platform::ImapFlagAnswered);
     },
     false, "connected", ptError, "TIndyIMAPManager.StoreFlags... set = false!", true},
    {"flags read", LOGIN R"(
       C: V0003 SELECT "INBOX"
       S: V0003 OK Select completed.
       C: V0004 UID FETCH 7 (UID FLAGS)
       S: * 3 FETCH (UID 7 FLAGS (\Seen \Answered $Forwarded))
       S: V0004 OK Fetch completed.
     )",
     retrieveFlags, true, "connected | flags Answered,Seen", ptUnknown, "", true},
    {"flags read refused with BAD", LOGIN R"(
       C: V0003 SELECT "INBOX"
       S: V0003 OK Select completed.
       C: V0004 UID FETCH 7 (UID FLAGS)
       S: V0004 BAD Error in IMAP command UID FETCH: Invalid messageset.
     )",
     retrieveFlags, false, "connected", ptError, "TIndyIMAPManager.RetrieveFlags... get = false!", true},
    {"mail moved", LOGIN R"(
       C: V0003 SELECT "INBOX"
       S: V0003 OK Select completed.
       C: V0004 UID COPY 7 "Archiv"
       S: V0004 OK [COPYUID 1734430000 7 1] Copy completed.
       C: V0005 UID STORE 7 +FLAGS.SILENT (\Deleted)
       S: V0005 OK Store completed.
       C: V0006 UID EXPUNGE 7
       S: * 3 EXPUNGE
       S: V0006 OK Expunge completed.
     )",
     [](Session& r) { return r.m.CopyMail(kInbox, QStringLiteral("Archiv"), QStringLiteral("7")); }, true,
     "connected", ptUnknown, "", true},
    {"move refused: the target mailbox is missing", LOGIN R"(
       C: V0003 SELECT "INBOX"
       S: V0003 OK Select completed.
       C: V0004 UID COPY 7 "Archiv"
       S: V0004 NO [TRYCREATE] Mailbox doesn't exist: Archiv
     )",
     [](Session& r) { return r.m.CopyMail(kInbox, QStringLiteral("Archiv"), QStringLiteral("7")); }, false,
     "connected", ptUnknown, "", true},
    {"move whose removal is refused", LOGIN R"(
       C: V0003 SELECT "INBOX"
       S: V0003 OK Select completed.
       C: V0004 UID COPY 7 "Archiv"
       S: V0004 OK Copy completed.
       C: V0005 UID STORE 7 +FLAGS.SILENT (\Deleted)
       S: V0005 OK Store completed.
       C: V0006 UID EXPUNGE 7
       S: V0006 NO Internal error occurred. Refer to server log for more information.
     )",
     [](Session& r) { return r.m.CopyMail(kInbox, QStringLiteral("Archiv"), QStringLiteral("7")); }, true,
     "connected", ptError, "TIndyIMAPManager.CopyMail... IdIMAP4.ExpungeMailBox = false!", true},
    {"mail deleted by UID", LOGIN R"(
       C: V0003 SELECT "Papierkorb"
       S: V0003 OK Select completed.
       C: V0004 UID STORE 12 +FLAGS.SILENT (\Deleted)
       S: V0004 OK Store completed.
       C: V0005 UID EXPUNGE 12
       S: * 1 EXPUNGE
       S: V0005 OK Expunge completed.
     )",
     [](Session& r) {
       // With a UID given, no search is needed: the mail is marked \Deleted and then removed with
       // UID EXPUNGE 12. Naming the UID in the expunge matters, since a plain EXPUNGE would also
       // remove other mails already marked in that mailbox.
       return r.m.DeleteMail(nullptr, QStringLiteral("Papierkorb"), QStringLiteral("12"), QString(), false);
     },
     true, "connected", ptUnknown, "", true},
    {"delete by a Message-ID that no mail carries", LOGIN R"(
       C: V0003 SELECT "INBOX"
       S: * 2 EXISTS
       S: V0003 OK Select completed.
       C: V0004 UID FETCH 1:* (UID ENVELOPE)
       S: * 1 FETCH (UID 5 ENVELOPE (NIL "a" NIL NIL NIL NIL NIL NIL NIL "<a1@example.test>"))
       S: * 2 FETCH (UID 6 ENVELOPE (NIL "b" NIL NIL NIL NIL NIL NIL NIL "<b2@example.test>"))
       S: V0004 OK Fetch completed.
     )",
     [](Session& r) {
       return r.m.DeleteMail(nullptr, kInbox, QString(), QStringLiteral("<zz@example.test>"), false);
     },
     false, "connected", ptError, "TIndyIMAPManager.DeleteMail... IdIMAP4.DeleteMsgs = false!", true},
    {"tentative delete on a link the server drops", LOGIN R"(
       C: V0003 SELECT "INBOX"
       X:
     )",
     [](Session& r) { return r.m.DeleteMail(nullptr, kInbox, QStringLiteral("5"), QString(), true); }, false,
     "connected | disconnected", ptUnknown, "", false},
    {"sent mail stored", LOGIN R"(
       C: V0003 SELECT "Gesendete Objekte"
       S: V0003 OK Select completed.
       C: V0004 APPEND "Gesendete Objekte" (\Seen) {<*>}
       S: + OK
       C: <literal>
       C:
       S: V0004 OK [APPENDUID 1734430000 12] Append completed.
     )",
     sendMail, true, "connected | stored | appended the built mail", ptUnknown, "", true},
    {"sent mail refused over quota", LOGIN R"(
       C: V0003 SELECT "Gesendete Objekte"
       S: V0003 OK Select completed.
       C: V0004 APPEND "Gesendete Objekte" (\Seen) {<*>}
       S: V0004 NO [OVERQUOTA] Quota exceeded (mailbox for user is full)
     )",
     sendMail, false, "connected | stored", ptUnknown, "", true},
    {"mailbox created in modified UTF-7", LOGIN R"(
       C: V0003 LIST "" ""
       S: * LIST (\Noselect) "." ""
       S: V0003 OK List completed.
       C: V0004 CREATE "Entw&APw-rfe.Alt"
       S: V0004 OK Create completed.
     )",
     [](Session& r) { return r.m.NewMailBox(nullptr, QString::fromUtf16(u"Entwürfe.Alt")); }, true,
     "connected", ptUnknown, "", true},
    // Local names join levels with "."; the server gets its own delimiter, asked for once.
    {"mailboxes named with the delimiter the server announces", LOGIN R"(
       C: V0003 LIST "" ""
       S: * LIST (\Noselect) "/" ""
       S: V0003 OK List completed.
       C: V0004 CREATE "Archiv/2024"
       S: V0004 OK Create completed.
       C: V0005 RENAME "Archiv/2024" "Archiv/2024-alt"
       S: V0005 OK Rename completed.
       C: V0006 SELECT "Archiv/2024-alt"
       S: * 0 EXISTS
       S: V0006 OK Select completed.
       C: V0007 DELETE "Archiv/2024-alt"
       S: V0007 OK Delete completed.
     )",
     [](Session& r) {
       // The steps build on each other: each works on the mailbox the one before it left behind,
       // and && stops at the first failure. Only the first call asks for the delimiter; the
       // rename, SELECT and DELETE already send "Archiv/2024-alt" without a second LIST. The comma
       // expression lets the download, whose result is not used, take part in the chain.
       return r.m.NewMailBox(nullptr, QStringLiteral("Archiv.2024")) &&
              r.m.RenameMailBox(nullptr, QStringLiteral("Archiv.2024"), QStringLiteral("Archiv.2024-alt")) &&
              (r.m.DownloadMails(QStringLiteral("Archiv.2024-alt")), true) &&
              r.m.DeleteMailBox(nullptr, QStringLiteral("Archiv.2024-alt"));
     },
     true, "connected | begin 0 | end 0", ptUnknown, "", true},
    {"listing with the delimiter \"/\" gives local names, sent back as the server's", LOGIN R"(
       C: V0003 LIST "" "*"
       S: * LIST (\HasChildren) "/" INBOX
       S: * LIST (\HasChildren) "/" Archiv
       S: * LIST (\HasChildren) "/" "Archiv/2024"
       S: * LIST (\HasNoChildren) "/" "Archiv/2024/Q1"
       S: * LIST (\HasNoChildren) "/" "Archiv/v1.2"
       S: V0003 OK List completed.
       C: V0004 SELECT "Archiv/2024/Q1"
       S: * 0 EXISTS
       S: V0004 OK Select completed.
       C: V0005 SELECT "Archiv/v1.2"
       S: * 0 EXISTS
       S: V0005 OK Select completed.
     )",
     [](Session& r) {
       // Has to come first: its answer supplies the delimiter and the server's own names, so the
       // two downloads go straight to SELECT without asking for the delimiter.
       r.m.SynchronisizeMailBoxes();
       r.m.DownloadMails(QStringLiteral("Archiv.2024.Q1"));
       // Replacing every "." by the delimiter would give "Archiv/v1/2", a different mailbox. The
       // listing contained "Archiv/v1.2", whose last dot is part of the name, and that is the name
       // SELECT must carry.
       r.m.DownloadMails(QStringLiteral("Archiv.v1.2"));
       return true;
     },
     true,
     "connected | mailboxes INBOX,Archiv,Archiv.2024,Archiv.2024.Q1,Archiv.v1.2 | begin 0 | end 0 | begin 0 "
     "| end 0",
     ptUnknown, "", true},
    {"mailbox exists already", LOGIN R"(
       C: V0003 CREATE "Alt"
       S: V0003 NO [ALREADYEXISTS] Mailbox already exists
     )",
     [](Session& r) { return r.m.NewMailBox(nullptr, QStringLiteral("Alt")); }, false, "connected", ptError,
     "TIndyIMAPManager.NewMailBox... NewMailBox = false!", true},
    {"mailbox renamed", LOGIN R"(
       C: V0003 RENAME "Alt" "Gel&APY-scht"
       S: V0003 OK Rename completed.
     )",
     [](Session& r) {
       // Mailbox names travel in modified UTF-7. The "ö" is U+00F6, and its two bytes 00 F6 give
       // the Base64 letters "APY", so the name becomes "Gel&APY-scht" with "&" and "-" around the
       // encoded part.
       return r.m.RenameMailBox(nullptr, QStringLiteral("Alt"), QString::fromUtf16(u"Gelöscht"));
     },
     true, "connected", ptUnknown, "", true},
    {"rename refused", LOGIN R"(
       C: V0003 RENAME "INBOX" "Alt"
       S: V0003 NO [CANNOT] Renaming INBOX isn't supported.
     )",
     [](Session& r) { return r.m.RenameMailBox(nullptr, kInbox, QStringLiteral("Alt")); }, false, "connected",
     ptError, "TIndyIMAPManager.RenameMailBox... IdIMAP4.ExpungeMailBox = false!", true},
    {"mailbox deleted", LOGIN R"(
       C: V0003 DELETE "Alt"
       S: V0003 OK Delete completed.
     )",
     [](Session& r) { return r.m.DeleteMailBox(nullptr, QStringLiteral("Alt")); }, true, "connected",
     ptUnknown, "", true},
    {"mailbox delete refused", LOGIN R"(
       C: V0003 DELETE "Alt"
       S: V0003 NO [INUSE] Mailbox is in use.
     )",
     [](Session& r) { return r.m.DeleteMailBox(nullptr, QStringLiteral("Alt")); }, false, "connected",
     ptError, "TIndyIMAPManager.DeleteMailBox... IdIMAP4.ExpungeMailBox = false!", true},
    {"login refused",
     R"(
       S: * OK Dovecot ready.
       C: V0001 LOGIN "imap@example.test" "imap-secret"
       S: V0001 NO [AUTHENTICATIONFAILED] Authentication failed.
     )",
     [](Session& r) { return r.m.SynchronisizeMailBoxes(), true; }, true,
     "connected | disconnected | error LOGIN: Authentication failed.", ptException,
     "TIndyIMAPManager.CreateIdIMAP4... ", false},
    {"server turns the connection away",
     R"(
       S: * BYE Too many connections from this IP.
       X:
     )",
     [](Session& r) { return r.m.NewMailBox(nullptr, QStringLiteral("Alt")); }, false,
     "error IMAP-Server verweigert die Verbindung: Too many connections from this IP.", ptException,
     "TIndyIMAPManager.CreateIdIMAP4... ", false},
    {"connection refused", "", [](Session& r) { return r.m.NewMailBox(nullptr, QStringLiteral("Alt")); },
     false, "error Verbindung zu 127.0.0.1:993 abgelehnt", ptException, "TIndyIMAPManager.CreateIdIMAP4... ",
     false},
    {"idle connection closed, the next operation reconnects", LOGIN R"(
       C: V0003 SELECT "INBOX"
       S: V0003 OK Select completed.
       C: V0004 UID STORE 7 FLAGS.SILENT (\Seen)
       S: V0004 OK Store completed.
       C: V0005 LOGOUT
       S: * BYE Logging out
       S: V0005 OK Logout completed.
       X:
     )" LOGIN R"(
       C: V0003 CREATE "Neu"
       S: V0003 OK Create completed.
     )",
     idleThenCreate, true, "connected | disconnected | connected", ptUnknown, "", true},
};

// GoogleTest finds this function through the namespace of Row and uses it when it prints a
// parameter. Without it, a failure would show the raw bytes of the struct instead of the name of
// the case.
void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

// Carries only the parameter. Server, manager and log are created inside the test body, so no
// state passes from one row to the next.
class IndyIMAPTranscript : public ::testing::TestWithParam<Row> {};

}  // namespace

// Plays one row: load the transcript, start recording the protocol, run the operation against the
// scripted server, then compare everything it left behind. The checks are EXPECT and not ASSERT,
// so a wrong result still shows the events and the server's complaints, which usually explain it.
TEST_P(IndyIMAPTranscript, Operation) {
  const Row& row = GetParam();
  const QByteArray text(row.transcript);
  // A leading "@" selects a file: "@imap-download-expunge.txt" is read as
  // transcripts/imap-download-expunge.txt below the test data directory. Any other text is the
  // transcript itself, including the empty one of the "connection refused" row, and is labelled
  // with the row's name.
  const Transcript t = text.startsWith('@')
                           ? Transcript::fromFile(QStringLiteral(VELMORA_TEST_DATA_DIR "/transcripts/") +
                                                  QString::fromUtf8(text.mid(1)))
                           : Transcript::fromText(text, QString::fromUtf8(row.name));
  // Created before the session so that entries written while connecting are recorded too.
  ProtocolCapture log;
  Session r(t);
  EXPECT_EQ(row.operation(r), row.result);
  EXPECT_EQ(r.events.join(QLatin1String(" | ")).toStdString(), row.events);
  // Comparing the text with "" instead of testing for emptiness makes a failure print what the
  // server objected to.
  EXPECT_EQ(r.server.problems().toStdString(), "");
  EXPECT_EQ(r.m.Connected(), row.connectedAfter);
  if (row.entryType == ptUnknown) {
    // Only errors and exceptions are forbidden here; entries of other types may be written by a
    // successful operation.
    for (const ProtocolCapture::Entry& e : log.entries)
      EXPECT_TRUE(e.type != ptError && e.type != ptException) << e.text.toStdString();
  } else {
    // Asks for at least one matching entry. Further entries, even of a failure type, do not fail
    // the row.
    EXPECT_GE(log.count(row.entryType, QString::fromUtf8(row.entry)), 1) << row.entry;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, IndyIMAPTranscript, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           QByteArray name;
                           // GoogleTest accepts only letters, digits and underscores in test
                           // names, so "listing refused with BAD" becomes
                           // "listing_refused_with_BAD". The cast is needed because std::isalnum
                           // is undefined for negative values, which a plain char can hold.
                           for (const char* c = info.param.name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name.toStdString();
                         });

// A server that lists a message small and then sends a literal beyond the mail bound: the
// literal is refused before any of it is read, and the message behind it still arrives in the
// same download (each listed message fetched by itself, as the engine does).
TEST(IndyIMAPTranscriptBound, LiteralBeyondTheBoundIsRefusedAndTheNextMessageArrives) {
  // The listing gives 22 bytes for all three mails, so the size announced there cannot reveal the
  // large one; only the literal {157286400} in the answer for UID 6 does. The line ends after
  // that, and the second LOGIN block is the new connection on which UID 7 is fetched, with its
  // tags starting over.
  const Transcript t = Transcript::fromText(LOGIN R"(
       C: V0003 SELECT "INBOX"
       S: * 3 EXISTS
       S: V0003 OK Select completed.
       C: V0004 UID FETCH 1:* (UID FLAGS RFC822.SIZE INTERNALDATE ENVELOPE)
       S: * 1 FETCH (UID 5 FLAGS () RFC822.SIZE 22 INTERNALDATE "07-Mar-2025 10:00:01 +0100" ENVELOPE (NIL "a" NIL NIL NIL NIL NIL NIL NIL "<a1@example.test>"))
       S: * 2 FETCH (UID 6 FLAGS () RFC822.SIZE 22 INTERNALDATE "07-Mar-2025 10:00:02 +0100" ENVELOPE (NIL "b" NIL NIL NIL NIL NIL NIL NIL "<b2@example.test>"))
       S: * 3 FETCH (UID 7 FLAGS () RFC822.SIZE 22 INTERNALDATE "07-Mar-2025 10:00:03 +0100" ENVELOPE (NIL "c" NIL NIL NIL NIL NIL NIL NIL "<c3@example.test>"))
       S: V0004 OK Fetch completed.
       C: V0005 UID FETCH 5 (UID BODY.PEEK[])
       S: * 1 FETCH (UID 5 BODY[] {22}
       S: Subject: Erste
       S:
       S: Text)
       S: V0005 OK Fetch completed.
       C: V0006 UID FETCH 6 (UID BODY.PEEK[])
       S: * 2 FETCH (UID 6 BODY[] {157286400}
       R: * Eine Zeile ohne Ende
       X:
     )" LOGIN R"(
       C: V0003 SELECT "INBOX"
       S: V0003 OK Select completed.
       C: V0004 UID FETCH 7 (UID BODY.PEEK[])
       S: * 3 FETCH (UID 7 BODY[] {23}
       S: Subject: Dritte
       S:
       S: Text)
       S: V0004 OK Fetch completed.
     )",
                                            QStringLiteral("literal beyond the bound"));
  ProtocolCapture log;
  Session r(t);
  // Must be set before the download starts. The bound of 104857600 bytes (100 MiB) lies well above
  // the two small mails of 22 and 23 bytes and below the announced 157286400 (150 MiB).
  r.m.MaxMailBytes = 104857600;
  QStringList arrived, refused;
  // Replaces the recording handler of the session and fetches each mail from inside the download.
  // The listing is complete before the first call (V0004 is answered before V0005 is sent), so the
  // UIDs in the list still serve after the connection is lost and reopened in the middle of the
  // loop.
  r.m.OnDownloadMail = [&](TIndyIMAPManager* m, int i, const TIdMessageCollection& list, const QString& box,
                           TMailKonto*) {
    QByteArray raw;
    // Only the first line is kept, up to the first carriage return, which is enough to tell the
    // mails apart by subject.
    if (m->RetrieveMessage(box, list[i].uid, raw))
      arrived << QString::fromUtf8(raw.left(raw.indexOf('\r')));
    else
      refused << QString::number(list[i].uid);
  };
  r.m.DownloadMails(kInbox);
  // The third mail is the point of this check: it can arrive only if the download goes on after
  // the refusal and the manager logs in and selects the mailbox again.
  EXPECT_EQ(arrived, QStringList({"Subject: Erste", "Subject: Dritte"}));
  EXPECT_EQ(refused, QStringList({"6"}));
  EXPECT_EQ(r.server.problems().toStdString(), "");
  // Nothing of the refused literal was held: its text streams without end.
  EXPECT_GE(log.count(ptException, QStringLiteral("TIndyIMAPManager.RetrieveMessage... ")), 1);
}

// The names come out in a fixed order that does not depend on how the bits were combined, and an
// empty set gives an empty text without a stray comma. The value 0x3f sets the lowest six bits,
// one for each of the six names expected.
TEST(IndyIMAPFlags, FlagsText) {
  EXPECT_EQ(IMAPFlagsText(platform::ImapFlagSeen | platform::ImapFlagAnswered), "Answered,Seen");
  EXPECT_EQ(IMAPFlagsText(0), "");
  EXPECT_EQ(IMAPFlagsText(0x3f), "Answered,Flagged,Deleted,Draft,Seen,Recent");
}
