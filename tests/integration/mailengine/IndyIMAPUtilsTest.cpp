// The IMAP connection of an account against a real Dovecot over TLS.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "DovecotServer.h"
#include "IndyIMAPUtils.h"
#include "ProtocolCapture.h"
#include "TestPeers.h"
#include "TestSupport.h"

using testsupport::DovecotServer;
using testsupport::imapTestMail;
using testsupport::ProtocolCapture;

namespace {

// Login name and address in one. It has to be a user the shared Dovecot knows with the default
// password of bind(). Passed as char pointer, it converts to QString for the manager and serves as
// a byte needle in the doveadm output.
const char* const kUser = "imap@example.test";

// The Dovecot is shared by the suite and not emptied between tests, while the program folder is
// new for each test. Mailboxes therefore outlive the test that made them, so each test uses names
// of its own, and names expected to be missing must not be created elsewhere. A test delivers
// mails through the server, points a manager at it with bind(), acts, and then checks the result
// through messagesIn(), which asks the server and not the manager.
class IndyIMAP : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (DovecotServer::isAvailable()) server = DovecotServer::shared();
  }
  void SetUp() override {
    // Checked first, so that a null server in the next line means a Dovecot that failed to start
    // and not one that is absent.
    VELMORA_REQUIRE_PEER(DovecotServer::isAvailable(), "Dovecot (dovecot-imapd, dovecot-pop3d)");
    ASSERT_NE(server, nullptr) << "Dovecot did not start";
    ASSERT_TRUE(programFolder.isValid());
    // The server's certificate is the one authority the program trusts.
    ASSERT_TRUE(QFile::copy(server->certificateFile(), programFolder.filePath("TrustedCABundle.pem")));
  }

  // Only fills in the connection values; the first operation connects. It may be called again on
  // the same manager to change the login, as the wrong-password step does.
  void bind(TIndyIMAPManager& m, const QString& user = kUser, const QString& password = "imap-secret") {
    m.ProgramFolder = programFolder.path();
    m.TimeoutMs = 20000;
    m.MailKonto = account();
    m.UseSSL = true;
    m.EMailAdresse = user;
    m.EMailKonto = user;
    m.EMailPasswort = password;
    m.IMAP4Server = "127.0.0.1";
    m.IMAP4Port = server->imapsPort();
  }

  // The manager only passes the account back; any distinct address serves.
  TMailKonto* account() { return reinterpret_cast<TMailKonto*>(&accountTag); }

  // Asks doveadm for the message count and returns -1 when the command fails, which the tests read
  // as "no such mailbox"; 0 means it exists and is empty. The number is what follows the first
  // equals sign: in "Flaggen messages=2" that sign is at index 16, so the text from 17 on is "2".
  qint64 messagesIn(const QString& mailbox) {
    QByteArray out;
    if (!server->doveadm({"-f", "flow", "mailbox", "status", "-u", kUser, "messages", mailbox}, {}, &out))
      return -1;
    return out.trimmed().mid(out.indexOf('=') + 1).toLongLong();
  }

  // Borrowed from shared() and never deleted by the fixture.
  static DovecotServer* server;
  // Goes away with the fixture object, so a removed certificate or a created store folder cannot
  // affect the next test.
  QTemporaryDir programFolder;
  int accountTag = 0;
};

DovecotServer* IndyIMAP::server = nullptr;

}  // namespace

TEST_F(IndyIMAP, ListsMailboxesAndMailsAndFetchesByUid) {
  // The space and the umlaut force quoting and IMAP's own encoding of mailbox names; finding the
  // same string in the listing shows that it was decoded again.
  const QString box = QString::fromUtf16(u"Eingang Prüfung");
  ASSERT_TRUE(server->deliver(kUser, box, imapTestMail("l1@example.test", "eins")))
      << server->errorString().toStdString();
  ASSERT_TRUE(server->deliver(kUser, box, imapTestMail("l2@example.test", "=?UTF-8?Q?zw=C3=B6lf?=")))
      << server->errorString().toStdString();
  ASSERT_TRUE(server->createMailbox(kUser, "Leer")) << server->errorString().toStdString();

  // Declared before the first operation, since the log checks below also cover the entries written
  // while connecting.
  ProtocolCapture log;
  TIndyIMAPManager m;
  bind(m);
  int connected = 0;
  m.OnConnected = [&](TIndyIMAPManager*, TMailKonto* k) {
    EXPECT_EQ(k, account());
    ++connected;
  };
  QStringList boxes;
  m.OnSynchronisizeMailBoxes = [&](TIndyIMAPManager*, const QString& address, const QStringList& list,
                                   TMailKonto*) {
    EXPECT_EQ(address, kUser);
    boxes = list;
  };
  // Nothing has connected yet, so this call has to open the connection itself, which is why the
  // connected event is expected exactly once.
  m.SynchronisizeMailBoxes();
  // With an empty log the index is -1, for which QList::value returns a default entry, so the
  // failure message cannot crash.
  ASSERT_TRUE(m.Connected()) << log.entries.value(log.entries.size() - 1).text.toStdString();
  EXPECT_EQ(connected, 1);
  EXPECT_TRUE(boxes.contains("INBOX"));
  EXPECT_TRUE(boxes.contains(box));
  EXPECT_TRUE(m.Capabilities.contains("IMAP4rev1"));
  EXPECT_EQ(m.HierarchyDelimiter, ".");
  EXPECT_GT(log.count(ptSocket, "TIndyIMAPManager.ReadCapability IMAP4rev1"), 0);

  QStringList events;
  QList<QByteArray> fetched;
  m.OnDownloadMailsBegin = [&](TIndyIMAPManager*, int n, TMailKonto*) {
    events << QString("begin %1").arg(n);
  };
  m.OnDownloadMailsNext = [&](TIndyIMAPManager*, int i, int n, TMailKonto*) {
    events << QString("next %1/%2").arg(i).arg(n);
  };
  m.OnDownloadMailsEnd = [&](TIndyIMAPManager*, int n, TMailKonto*) { events << QString("end %1").arg(n); };
  // The index counts from 0, while the "next" event counts from 1: the first mail gives "next 1/2"
  // and then "mail 0".
  m.OnDownloadMail = [&](TIndyIMAPManager* sender, int index, const TIdMessageCollection& list,
                         const QString& mailbox, TMailKonto*) {
    events << QString("mail %1 ").arg(index) + QString::fromUtf8(list[index].envelope.messageId);
    QByteArray raw;
    // The message is fetched through the same manager while its DownloadMails is still on the
    // stack, so the listing must allow this nested call.
    EXPECT_TRUE(sender->RetrieveMessage(mailbox, list[index].uid, raw));
    fetched << raw;
  };
  m.DownloadMails(box);
  EXPECT_EQ(events, (QStringList{"begin 2", "next 1/2", "mail 0 <l1@example.test>", "next 2/2",
                                 "mail 1 <l2@example.test>", "end 2"}));
  ASSERT_EQ(fetched.size(), 2);
  // The subject must come back still encoded: the raw bytes are passed on as the server holds
  // them.
  EXPECT_EQ(fetched[1], imapTestMail("l2@example.test", "=?UTF-8?Q?zw=C3=B6lf?="));
  EXPECT_EQ(log.count(ptSocket, "Anzahl Mails = 2"), 1);

  // Fetching left \Seen alone.
  TIMAPFlags flags = 0xff;
  QList<platform::ImapMessage> listing;
  // No select comes before this, because DownloadMails left the mailbox selected; running another
  // download first would list the wrong mails.
  ASSERT_TRUE(m.IdIMAP4->uidFetch("1:*", platform::ImapFetchFlags, &listing));
  ASSERT_EQ(listing.size(), 2);
  ASSERT_TRUE(m.RetrieveFlags(account(), box, QString::number(listing[0].uid), flags));
  // The variable began with all bits of 0xff set, so a call that returned true without writing it
  // would fail here.
  EXPECT_FALSE(flags & platform::ImapFlagSeen);

  events.clear();
  m.DownloadMails("Leer");
  // An empty mailbox still gives the begin and end pair, so handlers that open something on begin
  // can rely on end.
  EXPECT_EQ(events, (QStringList{"begin 0", "end 0"}));

  events.clear();
  m.DownloadMails("Gibt es nicht");
  // A mailbox that cannot be selected raises neither begin nor end; the failure shows only in the
  // log, and the connection stays up.
  EXPECT_TRUE(events.isEmpty());
  EXPECT_EQ(
      log.count(ptError, "TIndyIMAPManager.DownloadMails... IdIMAP4.SelectMailBox Gibt es nicht Fehler!"), 1);
  EXPECT_TRUE(m.Connected());
}

TEST_F(IndyIMAP, FlagsCopyDeleteAndMailboxes) {
  const QString box = "Flaggen";
  ASSERT_TRUE(server->deliver(kUser, box, imapTestMail("f1@example.test", "eins")))
      << server->errorString().toStdString();
  ASSERT_TRUE(server->deliver(kUser, box, imapTestMail("f2@example.test", "zwei")))
      << server->errorString().toStdString();
  ASSERT_TRUE(server->deliver(kUser, box, imapTestMail("f3@example.test", "drei")))
      << server->errorString().toStdString();
  ProtocolCapture log;
  TIndyIMAPManager m;
  bind(m);
  ASSERT_TRUE(m.IsIdIMAP4Ready());
  ASSERT_TRUE(m.IdIMAP4->select(box));
  QList<platform::ImapMessage> listing;
  // The UIDs are read from the server and not assumed. They rise in order of arrival, so entries
  // 0, 1 and 2 are f1, f2 and f3.
  ASSERT_TRUE(m.IdIMAP4->uidFetch("1:*", platform::ImapFetchEnvelope, &listing));
  ASSERT_EQ(listing.size(), 3);
  const QString uid1 = QString::number(listing[0].uid);
  const QString uid2 = QString::number(listing[1].uid);

  // Storing {Seen} on a mail flagged {Seen, Flagged} leaves only {Seen}.
  ASSERT_TRUE(
      m.StoreFlags(account(), box, uid1, QString(), platform::ImapFlagSeen | platform::ImapFlagFlagged));
  ASSERT_TRUE(m.StoreFlags(account(), box, uid1, QString(), platform::ImapFlagSeen));
  TIMAPFlags flags = 0;
  ASSERT_TRUE(m.RetrieveFlags(account(), box, uid1, flags));
  // The server alone sets \Recent, and it depends on the session, so it is masked out before the
  // comparison.
  EXPECT_EQ(flags & ~TIMAPFlags(platform::ImapFlagRecent), TIMAPFlags(platform::ImapFlagSeen));
  EXPECT_EQ(log.count(ptSocket, "TIndyIMAPManager.RetrieveFlags... Flags = Seen"), 1);
  EXPECT_FALSE(m.StoreFlags(account(), box, "keine UID", QString(), platform::ImapFlagSeen));
  EXPECT_EQ(log.count(ptError, "TIndyIMAPManager.StoreFlags... set = false!"), 1);

  // Another client has marked the third mail \Deleted; our move must not expunge it.
  ASSERT_TRUE(m.IdIMAP4->select(box));
  // Add mode keeps the other flags. The command acts on the selected mailbox, hence the select
  // just before it.
  ASSERT_TRUE(m.IdIMAP4->uidStore(QByteArray::number(listing[2].uid), platform::ImapStoreMode::Add,
                                  platform::ImapFlagDeleted));
  const QString archive = QString::fromUtf16(u"Archiv.Ältere");
  ASSERT_TRUE(m.NewMailBox(account(), archive));
  ASSERT_TRUE(m.CopyMail(box, archive, uid1));
  EXPECT_EQ(messagesIn(archive), 1);
  // CopyMail moves: of three mails one went to the archive, leaving two. A count of one would mean
  // that the third mail, already marked \Deleted, was expunged along with it.
  EXPECT_EQ(messagesIn(box), 2);

  // With an empty UID the mail is looked up by its Message-ID; one that matches nothing gives
  // false and an error entry.
  EXPECT_FALSE(m.DeleteMail(account(), box, QString(), "<nirgends@example.test>", false));
  EXPECT_EQ(log.count(ptError, "TIndyIMAPManager.DeleteMail... IdIMAP4.DeleteMsgs = false!"), 1);
  EXPECT_TRUE(m.DeleteMail(account(), box, QString(), "f2@example.test", false));  // brackets do not matter
  // The mail left is the third one, still marked \Deleted but not expunged by this deletion
  // either.
  EXPECT_EQ(messagesIn(box), 1);
  // A mail that is gone already counts as deleted (IMAP answers OK for an unknown UID).
  EXPECT_TRUE(m.DeleteMail(account(), box, uid2, QString(), true));
  EXPECT_EQ(messagesIn(box), 1);
  // Text that is no number is refused even in a tentative delete, unlike a valid UID whose mail is
  // gone.
  EXPECT_FALSE(m.DeleteMail(account(), box, "keine UID", QString(), true));

  const QString renamed = QString::fromUtf16(u"Archiv.Älteste");
  ASSERT_TRUE(m.RenameMailBox(account(), archive, renamed));
  EXPECT_EQ(messagesIn(renamed), 1);
  // The first rename took the old name away, so the same call now has no source.
  EXPECT_FALSE(m.RenameMailBox(account(), archive, renamed));
  EXPECT_EQ(log.count(ptError, "TIndyIMAPManager.RenameMailBox... IdIMAP4.ExpungeMailBox = false!"), 1);
  ASSERT_TRUE(m.DeleteMailBox(account(), renamed));
  EXPECT_FALSE(m.NewMailBox(account(), box));
  EXPECT_EQ(log.count(ptError, "TIndyIMAPManager.NewMailBox... NewMailBox = false!"), 1);
  // Every refusal above was an answer of the server or a bad argument and went to the log as an
  // error; none may appear as an exception.
  EXPECT_EQ(log.count(ptException), 0);
}

TEST_F(IndyIMAP, SendMailStoresTheBuiltMail) {
  ASSERT_TRUE(server->createMailbox(kUser, "Gesendete")) << server->errorString().toStdString();
  ProtocolCapture log;
  TIndyIMAPManager m;
  const QString saved = programFolder.filePath("gesendet.eml");
  m.ProgramFolder = programFolder.path();  // SendMail takes every other connection value itself
  int ready = 0;
  ASSERT_TRUE(m.SendMail(
      account(), "Gesendete", "AB12CD34@velmora.test", platform::ImapFlagSeen, kUser, "imap-secret",
      "127.0.0.1", QString::number(server->imapsPort()), kUser, "Imap Nutzer <imap@example.test>",
      "Bert <bert@example.test>", "", "geheim@example.test", QString::fromUtf16(u"Grüße aus Köln"), "Hallo",
      "<p>Hallo</p>", "", true, false, 1,
      [&](TIndyIMAPManager*, TMailKonto* k) {
        EXPECT_EQ(k, account());
        ++ready;
      },
      saved, true));
  EXPECT_EQ(ready, 1);
  // The mail is stored in the mailbox over IMAP, so this count is the proof of success.
  EXPECT_EQ(messagesIn("Gesendete"), 1);

  ASSERT_TRUE(m.IdIMAP4->select("Gesendete"));
  QList<platform::ImapMessage> listing;
  ASSERT_TRUE(m.IdIMAP4->uidFetch("1:*", platform::ImapFetchFlags | platform::ImapFetchMessage, &listing));
  ASSERT_EQ(listing.size(), 1);
  const QByteArray raw = listing[0].message;
  // The local copy and the stored mail must be the same bytes, not two separately built messages
  // with different dates or boundaries.
  EXPECT_EQ(raw, testsupport::readFile(saved));
  EXPECT_TRUE(listing[0].flags & platform::ImapFlagSeen);
  // The ID was passed without angle brackets and gets them here. The line breaks on both sides pin
  // a whole header line and its CRLF ending.
  EXPECT_TRUE(raw.contains("\r\nMessage-ID: <AB12CD34@velmora.test>\r\n")) << raw.constData();
  EXPECT_TRUE(raw.contains("\r\nX-Mailer: Velmora Mail / MailMessage\r\n"));
  EXPECT_TRUE(raw.contains("\r\nReply-To: "));
  EXPECT_TRUE(raw.contains("\r\nBcc: geheim@example.test\r\n"));
  EXPECT_TRUE(raw.contains("\r\nX-Priority: 1\r\n"));
  EXPECT_TRUE(raw.contains("text/html"));
  // Guards against a second ID added beside the one the caller gave.
  EXPECT_EQ(raw.count("Message-ID:"), 1);

  // The target mailbox does not exist. The call also passes a null callback and an empty file
  // name, so both have to be tolerated.
  EXPECT_FALSE(m.SendMail(account(), "Fehlt", "x@y", 0, kUser, "imap-secret", "127.0.0.1",
                          QString::number(server->imapsPort()), kUser, kUser, kUser, "", "", "s", "t", "", "",
                          true, false, 0, nullptr, QString(), false));
}

TEST_F(IndyIMAP, UntrustedServerIsRefused) {
  // SetUp put the certificate there; without it the manager has no authority to check the server
  // against.
  QFile::remove(programFolder.filePath("TrustedCABundle.pem"));
  ProtocolCapture log;
  TIndyIMAPManager m;
  bind(m);
  QString error;
  m.OnError = [&](TIndyIMAPManager*, const QString& text) { error = text; };
  EXPECT_FALSE(m.NewMailBox(account(), "Nie"));
  EXPECT_FALSE(m.Connected());
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(log.count(ptException, "TIndyIMAPManager.CreateIdIMAP4... "), 1);
  // OpenSSL may call the verify callback more than once for one certificate, so only a lower bound
  // holds.
  EXPECT_GE(log.count(ptSocket, "TIndyIMAPManager.IdOpenSSLOnVerifyPeer... "), 1);
  EXPECT_TRUE(QDir(programFolder.filePath("TrustedCaStore")).exists());

  // A wrong password: the login is refused, reported the same way.
  QFile::copy(server->certificateFile(), programFolder.filePath("TrustedCABundle.pem"));
  // The certificate is back in place, so TLS succeeds and the refusal now comes from the login.
  bind(m, kUser, "falsch");
  error.clear();
  EXPECT_FALSE(m.IsIdIMAP4Ready());
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(log.entries.isEmpty());
  // The password must not reach the log in any entry, including the error text of the refused
  // login.
  for (const auto& e : log.entries) EXPECT_FALSE(e.text.contains("falsch")) << e.text.toStdString();
}

TEST_F(IndyIMAP, IdleConnectionClosesAndReopens) {
  TIndyIMAPManager m;
  bind(m);
  int up = 0, down = 0;
  m.OnConnected = [&](TIndyIMAPManager*, TMailKonto*) { ++up; };
  m.OnDisconnected = [&](TIndyIMAPManager*, TMailKonto*) { ++down; };
  // The default is 300000 ms, five minutes, and the timer rests until a connection exists.
  EXPECT_EQ(m.TimerDisconnect->interval(), 300000);
  EXPECT_FALSE(m.TimerDisconnect->isActive());
  ASSERT_TRUE(m.IsIdIMAP4Ready());
  EXPECT_TRUE(m.TimerDisconnect->isActive());
  // 50 ms lets the idle close happen at once; waitFor runs the event loop, without which the timer
  // could not fire.
  m.TimerDisconnect->setInterval(50);
  m.ResetDisconnectTimer();
  ASSERT_TRUE(testsupport::waitFor([&] { return !m.Connected(); }, 20000));
  EXPECT_EQ(down, 1);
  // The operation finds the link closed and opens a new one by itself, which raises the connected
  // event a second time.
  EXPECT_TRUE(m.NewMailBox(account(), "Nach der Pause"));
  EXPECT_EQ(up, 2);
  m.DoDisconnect();
  EXPECT_EQ(down, 2);
}

// A timer that fires while an operation waits for the server finds the connection busy:
// it gets false and the running operation finishes undisturbed.
TEST_F(IndyIMAP, OperationDuringAWaitIsRefused) {
  TIndyIMAPManager m;
  bind(m);
  // Connects beforehand, so that the timer below fires in the wait of a command and not during the
  // set-up.
  ASSERT_TRUE(m.IsIdIMAP4Ready());
  int tries = 0;
  bool nested = true;
  // A zero timer runs when events are next processed, here inside the wait of NewMailBox below.
  // The result starts as true, so only a refused call can turn it false.
  QTimer::singleShot(0, [&] {
    ++tries;
    nested = m.NewMailBox(account(), "Dazwischen");
    m.DoDisconnect();  // deferred, not done under the running command
  });
  EXPECT_TRUE(m.NewMailBox(account(), "Zuerst"));
  EXPECT_EQ(tries, 1);
  EXPECT_FALSE(nested);
  // 0 says that the mailbox exists and is empty; the -1 below says that the nested one was never
  // created.
  EXPECT_EQ(messagesIn("Zuerst"), 0);
  EXPECT_EQ(messagesIn("Dazwischen"), -1);
}

// A connection that the server drops is an unexpected failure: reported, except for a tentative delete; the
// next operation connects anew.
TEST_F(IndyIMAP, DroppedConnectionIsReportedUnlessTentative) {
  ASSERT_TRUE(server->deliver(kUser, "Kick", imapTestMail("k1@example.test", "eins")))
      << server->errorString().toStdString();
  // Both passes use a new manager but the same mail, which survives because neither delete reaches
  // the server.
  for (const bool tentative : {true, false}) {
    SCOPED_TRACE(tentative);
    TIndyIMAPManager m;
    bind(m);
    int down = 0;
    m.OnDisconnected = [&](TIndyIMAPManager*, TMailKonto*) { ++down; };
    ASSERT_TRUE(m.IsIdIMAP4Ready());
    ASSERT_TRUE(server->doveadm({"kick", kUser})) << server->errorString().toStdString();
    // The kick takes effect asynchronously: wait until the server holds no session of the
    // user, without letting our own events run (the client must not notice before it acts).
    bool gone = false;
    // At most 500 rounds with 20 ms pauses, some 10 seconds plus the doveadm runs. A doveadm call
    // that fails does not count as "gone".
    for (int i = 0; i < 500 && !gone; ++i) {
      QByteArray who;
      gone = server->doveadm({"who", "-1", kUser}, {}, &who) && !who.contains(kUser);
      if (!gone) QThread::msleep(20);
    }
    ASSERT_TRUE(gone);
    // Started only after the kick, so the count covers the delete and not the earlier set-up.
    ProtocolCapture log;
    EXPECT_FALSE(m.DeleteMail(account(), "Kick", QString(), "<k1@example.test>", tentative));
    EXPECT_EQ(down, 1);
    EXPECT_FALSE(m.Connected());
    EXPECT_EQ(log.count(ptException, "TIndyIMAPManager.DeleteMail... "), tentative ? 0 : 1);
    // Each pass needs its own name, since creating an existing mailbox returns false.
    EXPECT_TRUE(m.NewMailBox(account(), tentative ? "Danach1" : "Danach2"));
  }
  EXPECT_EQ(messagesIn("Kick"), 1);
}

// The account table frees its manager through the hook; a manager freed from one of its own
// events lives on until its operation has returned.
TEST_F(IndyIMAP, FreedFromItsOwnEventWhileListing) {
  ASSERT_TRUE(server->deliver(kUser, "Frei", imapTestMail("x1@example.test", "eins")))
      << server->errorString().toStdString();
  ASSERT_TRUE(server->deliver(kUser, "Frei", imapTestMail("x2@example.test", "zwei")))
      << server->errorString().toStdString();
  // FreeIndyIMAPManager takes over the deletion, so the test must not delete the pointer or use it
  // once the event loop has run.
  auto* m = new TIndyIMAPManager;
  bind(*m);
  int listed = 0, ended = 0;
  m->OnDownloadMail = [&](TIndyIMAPManager* sender, int, const TIdMessageCollection&, const QString&,
                          TMailKonto*) {
    if (++listed == 1) {
      FreeIndyIMAPManager(sender);
      FreeIndyIMAPManager(sender);  // a second request while the first waits changes nothing
    }
  };
  m->OnDownloadMailsEnd = [&](TIndyIMAPManager*, int, TMailKonto*) { ++ended; };
  m->DownloadMails("Frei");
  EXPECT_EQ(listed, 1);  // the events were unbound by the free
  EXPECT_EQ(ended, 0);
  // The deferred free runs once the operation is over (AddressSanitizer sees any misstep).
  testsupport::waitFor([] { return false; }, 300);

  // The other case: an open connection with no operation running when the free is requested.
  auto* idle = new TIndyIMAPManager;
  bind(*idle);
  ASSERT_TRUE(idle->IsIdIMAP4Ready());
  FreeIndyIMAPManager(idle);
  FreeIndyIMAPManager(nullptr);
}

// A handler of the connected event that closes the link and wants a new one gets nothing:
// the set-up still running up the stack keeps its client.
TEST_F(IndyIMAP, ReconnectFromTheConnectedEventIsRefused) {
  ProtocolCapture log;
  TIndyIMAPManager m;
  bind(m);
  int calls = 0;
  bool nested = true;
  m.OnConnected = [&](TIndyIMAPManager* sender, TMailKonto*) {
    // The second call belongs to the later successful set-up and must leave its connection alone.
    if (++calls > 1) return;
    sender->DoDisconnect();
    nested = sender->NewMailBox(account(), "Verschachtelt");
  };
  // The handler closed the link that this set-up was making, so the set-up itself fails; a fresh
  // attempt below succeeds.
  EXPECT_FALSE(m.IsIdIMAP4Ready());
  EXPECT_FALSE(nested);
  EXPECT_GE(log.count(ptException, "TIndyIMAPManager.CreateIdIMAP4... "), 1);
  EXPECT_TRUE(m.IsIdIMAP4Ready());
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(messagesIn("Verschachtelt"), -1);
}

// Freed from the connected event, the manager still refuses a second set-up while the first
// one runs up the stack, and is deleted only after that set-up has returned.
TEST_F(IndyIMAP, FreedFromTheConnectedEventStillRefusesAReconnect) {
  ProtocolCapture log;
  auto* m = new TIndyIMAPManager;
  bind(*m);
  int calls = 0;
  bool nested = true;
  m->OnConnected = [&](TIndyIMAPManager* sender, TMailKonto*) {
    ++calls;
    // Only requests the free: the object must stay valid for the next two lines and until
    // IsIdIMAP4Ready has returned.
    FreeIndyIMAPManager(sender);
    sender->DoDisconnect();
    nested = sender->NewMailBox(account(), "NachFreigabe");
  };
  EXPECT_FALSE(m->IsIdIMAP4Ready());
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(nested);
  EXPECT_GE(log.count(ptException, "TIndyIMAPManager.CreateIdIMAP4... "), 1);
  // The deferred free runs now (AddressSanitizer sees any misstep).
  testsupport::waitFor([] { return false; }, 300);
  EXPECT_EQ(messagesIn("NachFreigabe"), -1);
}
