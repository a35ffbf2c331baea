// The mail engine's IMAP job queue against a real Dovecot over TLS: jobs run in queue order
// by UID, with their try limits; a failing job does not hold up the others; the service
// never runs a job.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "DovecotServer.h"
#include "IMAPJobsUtils.h"
#include "IndyIMAPUtils.h"
#include "MailEngineGlobals.h"
#include "MailKontenTblUtils.h"
#include "MailManagerTestSupport.h"
#include "MailManagerUtils.h"
#include "SuiteServer.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "WindowsUtils.h"

namespace {

using testsupport::DovecotServer;

// The address serves as login name and account address at once. Its domain part comes back in the
// Message-ID that the engine gives to the sent mail.
const QString kUser = QStringLiteral("jobs@imap.test");

QByteArray message(const QByteArray& subject) {
  return "From: Bob <bob@example.test>\r\nTo: jobs@imap.test\r\nSubject: " + subject +
         "\r\nDate: Tue, 15 Dec 2026 10:11:12 +0100\r\nMessage-ID: <" + subject.toLower() +
         "@imap.test>\r\nMIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\nText\r\n";
}

// Fixture with one Dovecot for the whole suite and a fresh client engine for each test. A test
// fills the global IMAPJobs table, calls TimerIMAPJobsOnTimer by hand for each pass, and then
// compares the job fields with what doveadm reports from the server side. Server state outlives a
// test, so SetUp has to remove it.
class MailManagerIMAPJobs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server.start(QList<DovecotServer::User>{{kUser, QStringLiteral("jobs-secret")}});
  }
  static void TearDownTestSuite() { server.stop(); }

  void SetUp() override {
    // Has to stand first, since the lines below dereference the server.
    VELMORA_REQUIRE_PEER(server, "Dovecot (dovecot-imapd, dovecot-pop3d)");
    // Removes the mails of all mailboxes but keeps the mailboxes. Without it the counts, such as
    // one mail in "Sent", would include mails of earlier tests.
    ASSERT_TRUE(server->doveadm({"expunge", "-u", kUser, "mailbox", "*", "all"}));
    // INBOX is not in the list because IMAP provides it for every user.
    for (const char* box : {"Sent", "Drafts", "Archiv"}) server->createMailbox(kUser, QLatin1String(box));
    MyApplicationManager->CheckFolder();
    // The server's own certificate becomes the trusted bundle, so the TLS check can succeed.
    // QFile::copy does not overwrite, which is fine only because programDir is new for each test.
    ASSERT_TRUE(
        QFile::copy(server->certificateFile(), programDir.filePath(QStringLiteral("TrustedCABundle.pem"))));
    mailmanagertest::setMailTlsFolder(programDir.path());
    // The table is global. Checks by position and by count in the tests hold only if it starts
    // empty.
    IMAPJobs->Clear();
    InitMailEngine(false);
    MailManager->TimerIMAPJobs->stop();  // the test drives the passes
  }

  // Jobs go first, so that none is left pointing at an account or mail by ID when those are
  // cleared. The connections are closed while the accounts still exist, and the engine is freed
  // after both.
  void TearDown() override {
    IMAPJobs->Clear();
    IMAPJobs->Enabled = false;
    MailKonten->CloseIMAPConnections();
    MailKonten->Clear();
    FreeMailEngine();
    mailmanagertest::setMailTlsFolder(QString());
    // The condition never holds, so the call just uses up its limit; the result is ignored on
    // purpose.
    testsupport::waitFor([] { return false; }, 50);
  }

  // The default password is the one the server was started with. Passing another one is how a test
  // makes the login fail.
  TMailKonto* addAccount(const QByteArray& password = "jobs-secret") {
    TMailKonto* konto = MailKonten->Add();
    konto->SetMailKontoTyp(MailKontoTypIMAP);
    konto->SetActive(true);
    konto->SetMailAdresse(kUser.toUtf8());
    konto->SetDisplayName("Jobs");
    konto->SetUserName(kUser.toUtf8());
    konto->SetPasswordPlain(password);
    konto->SetUseSSL(true);
    konto->SetIMAPServer("127.0.0.1");
    konto->SetIMAPPort(server->imapsPort());
    konto->CheckLocalFolderArchitektur();
    return konto;
  }

  // A mail of the account that the server holds in the mailbox, with its UID.
  TMail* deliveredMail(TMailKonto* konto, const QString& box, const QByteArray& subject) {
    // Delivery comes before uidOf, as the UID exists only once the server has stored the mail.
    // EXPECT is used because ASSERT macros need a function that returns void; after a failed
    // delivery the test goes on with an empty UID.
    EXPECT_TRUE(server->deliver(kUser, box, message(subject)));
    TMail* mail = konto->Mails()->Add();
    mail->SetMailState(MailStateReceived);
    mail->SetSubject(QString::fromLatin1(subject));
    mail->SetMessageID("<" + subject.toLower() + "@imap.test>");
    mail->SetIMAPMailBox(box);
    mail->SetIMAPUID(uidOf(box, subject));
    return mail;
  }

  // Turns output such as "uid: 7" into "7": everything after the first colon, without the
  // surrounding white space. No match gives an empty string. Two matches would run together into
  // one unusable text, hence the unique subjects.
  QString uidOf(const QString& box, const QByteArray& subject) {
    QByteArray out;
    server->doveadm({"fetch", "-u", kUser, "uid", "mailbox", box, "subject", QString::fromLatin1(subject)},
                    {}, &out);
    return QString::fromLatin1(out).section(u':', 1).trimmed();
  }
  // Returns the raw text for all mails of the mailbox together, so a substring found in it belongs
  // to a certain mail only if the mailbox holds just that one.
  QByteArray fetch(const QString& field, const QString& box) {
    QByteArray out;
    server->doveadm({"fetch", "-u", kUser, field, "mailbox", box, "all"}, {}, &out);
    return out;
  }
  // Each mail contributes one "uid:" to the output. An empty mailbox and a missing one both give
  // 0.
  int count(const QString& box) { return fetch(QStringLiteral("uid"), box).count("uid:"); }

  // Appends a job by writing its fields directly, so a test can also build jobs that cannot work.
  // Without a mail the MailID stays empty, as in the new-mailbox jobs. MailUID is left unset,
  // while the flag jobs made by MailManager carry it.
  static TIMAPJob* addJob(TMailKonto* konto, TIMAPJobType type, TMail* mail, const QString& box,
                          const QString& target = {}) {
    TIMAPJob* job = IMAPJobs->Add();
    job->IMAPJobType = type;
    job->MailKontoID = konto ? konto->ID() : QByteArray("00000000000000000000000000000000");
    job->MailID = mail ? mail->ID() : QByteArray();
    job->MailBox = box;
    job->TargetMailBox = target;
    return job;
  }

  static testsupport::SuiteServer<DovecotServer> server;
  // Lives as long as one test. It is deleted with the fixture object, after TearDown has reset the
  // TLS folder.
  QTemporaryDir programDir;
};

testsupport::SuiteServer<DovecotServer> MailManagerIMAPJobs::server;

TEST_F(MailManagerIMAPJobs, JobsRunInQueueOrderAgainstTheServer) {
  TMailKonto* konto = addAccount();
  TMail* draft = deliveredMail(konto, QStringLiteral("Drafts"), "Entwurf");
  TMail* inbox = deliveredMail(konto, QStringLiteral("INBOX"), "Lesen");
  TMail* moved = deliveredMail(konto, QStringLiteral("INBOX"), "Verschieben");
  // An empty UID would mean that uidOf did not find the delivered mail, and the delete job below
  // would have nothing to address.
  ASSERT_FALSE(draft->IMAPUID().isEmpty());
  // This mail exists only locally, without mailbox, UID or Message-ID. The checks after the pass
  // show that the job fills these in.
  TMail* sent = konto->Mails()->Add();
  sent->SetMailState(MailStateSended);
  sent->SetDest(QStringLiteral("Bob <bob@example.test>"));
  sent->SetBCC(QStringLiteral("geheim@example.test"));
  sent->SetSubject(QStringLiteral("Gesendet"));
  sent->ParseEMailAddresses();
  ASSERT_TRUE(sent->LoadBlob());
  sent->MailBlob()->SetPlainText("Hallo Bob");
  ASSERT_TRUE(sent->SaveBlob());
  sent->UnloadBlob();
  TIdMessageFlags seen;
  seen.Include(mfSeen);
  sent->SetIMAPFlags(seen);

  // The handlers hold a reference to this local list, so no pass may run jobs after the test body
  // has ended.
  QStringList order;
  MailManager->OnDoSendMail = [&](TMailManager*, TMailKonto*, TMail* m) { order << "send:" + m->Subject(); };
  MailManager->OnDoDeleteMail = [&](TMailManager*, TMailKonto*, TMail* m) {
    order << "delete:" + m->Subject();
  };
  MailManager->OnDoMoveMail = [&](TMailManager*, TMailKonto*, TMail* m, TIMAPJob*) {
    order << "move:" + m->Subject();
  };
  MailManager->OnDoNewMailBox = [&](TMailManager*, TMailKonto*, const QString& b) { order << "new:" + b; };

  TIMAPJob* sendJob = addJob(konto, IMAPJobTypeSent, sent, QStringLiteral("Sent"));
  TIMAPJob* deleteJob = addJob(konto, IMAPJobTypeDelete, draft, QStringLiteral("Drafts"));
  MailManager->CheckIMAPGelesenUngelesen(inbox, true);
  MailManager->CheckIMAPGeantwortet(inbox);
  // The send and delete jobs are entries 0 and 1, so the two calls above have added two jobs, and
  // index 3 is the last.
  ASSERT_EQ(IMAPJobs->Count(), 4);
  TIMAPJob* flagsJob = IMAPJobs->GetItem(3);
  EXPECT_EQ(flagsJob->IMAPJobType, IMAPJobTypeStoreFlags);
  EXPECT_EQ(flagsJob->MailUID, inbox->IMAPUID());
  EXPECT_EQ(flagsJob->MailBox, QStringLiteral("INBOX"));
  EXPECT_FALSE(inbox->Readed());  // the mark itself is the caller's
  // The job names only the target; the source mailbox is known from the mail itself, where
  // deliveredMail has set INBOX.
  TIMAPJob* moveJob = addJob(konto, IMAPJobTypeMove, moved, QString(), QStringLiteral("Archiv"));
  moveJob->EventAfterJob = true;
  // Set by hand here; the pass has to take it back, which is checked below.
  moved->SetIMAPWaitOfReadyJob(true);
  TIMAPJob* newBox = addJob(konto, IMAPJobTypeNewMailBox, nullptr, QStringLiteral("Projekte"));

  // Before the client enables the queue nothing runs.
  MailManager->TimerIMAPJobsOnTimer();
  EXPECT_EQ(sendJob->TryCount, 0);
  MailManager->Initialisize();
  EXPECT_TRUE(IMAPJobs->Enabled);
  MailManager->TimerIMAPJobsOnTimer();
  // SetUp stopped this timer, so it must have been started again since.
  EXPECT_TRUE(MailManager->TimerIMAPJobs->isActive());

  for (int i = 0; i < IMAPJobs->Count(); ++i) {
    const TIMAPJob* job = IMAPJobs->GetItem(i);
    EXPECT_TRUE(job->JobIsReady) << i << " " << job->Error.constData();
    EXPECT_TRUE(job->Error.isEmpty()) << i << " " << job->Error.constData();
    EXPECT_EQ(job->TryCount, 1) << i;
    EXPECT_GT(job->ReadyTimeStamp, 0.0) << i;
  }
  // Six jobs ran but only four entries appear, because the two flag jobs call none of the handlers
  // set above.
  EXPECT_EQ(order, (QStringList{"send:Gesendet", "delete:Entwurf", "move:Verschieben", "new:Projekte"}));

  // The sent mail is stored in "Sent" with its flags and a Message-ID of the account.
  EXPECT_EQ(count(QStringLiteral("Sent")), 1);
  EXPECT_TRUE(fetch(QStringLiteral("flags"), QStringLiteral("Sent")).contains("\\Seen"));
  // The mail had no Message-ID before. The engine forms it from the mail's ID and the domain of
  // the account address.
  EXPECT_EQ(sent->MessageID(), "<" + sent->ID() + "@imap.test>");
  EXPECT_TRUE(
      fetch(QStringLiteral("hdr"), QStringLiteral("Sent")).contains("Message-ID: " + sent->MessageID()));
  EXPECT_EQ(sent->IMAPMailBox(), QStringLiteral("Sent"));
  EXPECT_TRUE(sent->AufIMAPServerExist());
  EXPECT_EQ(count(QStringLiteral("Drafts")), 0);
  // After the move only "Lesen" is left in INBOX, so both flags belong to the same mail.
  const QByteArray flags = fetch(QStringLiteral("flags"), QStringLiteral("INBOX"));
  EXPECT_TRUE(flags.contains("\\Seen") && flags.contains("\\Answered")) << flags.constData();
  EXPECT_EQ(count(QStringLiteral("INBOX")), 1);
  EXPECT_EQ(count(QStringLiteral("Archiv")), 1);
  EXPECT_FALSE(moved->IMAPWaitOfReadyJob());
  EXPECT_EQ(count(QStringLiteral("Projekte")), 0);
  QByteArray boxes;
  // The count of 0 would also hold for a missing mailbox; only this listing shows that it was
  // created.
  server->doveadm({"mailbox", "list", "-u", kUser}, {}, &boxes);
  EXPECT_TRUE(boxes.contains("Projekte"));
  EXPECT_TRUE(newBox->JobIsReady);

  // Ready jobs stay in the table and are not run again.
  order.clear();
  MailManager->TimerIMAPJobsOnTimer();
  EXPECT_TRUE(order.isEmpty());
  EXPECT_EQ(sendJob->TryCount, 1);
  EXPECT_EQ(deleteJob->TryCount, 1);
}

// The first five jobs each fail in a different way, and the last one is good, so its success shows
// that the pass gets to the end of the table.
TEST_F(MailManagerIMAPJobs, TryLimitsAndFailingJobsDoNotBlockTheOthers) {
  TMailKonto* konto = addAccount();
  TMail* gone = konto->Mails()->Add();  // the server has no such mailbox
  gone->SetSubject(QStringLiteral("Weg"));
  gone->SetIMAPMailBox(QStringLiteral("Fehlt"));
  gone->SetIMAPUID(QStringLiteral("999"));
  TMail* good = deliveredMail(konto, QStringLiteral("INBOX"), "Bleibt");
  TIMAPJob* failingDelete = addJob(konto, IMAPJobTypeDelete, gone, QStringLiteral("Fehlt"));
  failingDelete->MaxTrys = 1;
  TIMAPJob* failingFlags = addJob(konto, IMAPJobTypeStoreFlags, gone, QStringLiteral("Fehlt"));
  TIMAPJob* noAccount = addJob(nullptr, IMAPJobTypeDelete, gone, QStringLiteral("INBOX"));
  TIMAPJob* noMail = addJob(konto, IMAPJobTypeDelete, nullptr, QStringLiteral("INBOX"));
  // An ID that no mail has, in contrast to an empty one; the error text below quotes it.
  noMail->MailID = "0123456789ABCDEF0123456789ABCDEF";
  // Uses the same mail as the good job behind it. This one has to end before it touches the mail.
  TIMAPJob* emptyBox = addJob(konto, IMAPJobTypeDelete, good, QString());
  TIMAPJob* goodJob = addJob(konto, IMAPJobTypeDelete, good, QStringLiteral("INBOX"));
  MailManager->Initialisize();

  MailManager->TimerIMAPJobsOnTimer();
  // JobIsReady means that the job is closed, not that it succeeded: the failed delete stays open
  // for another try, while the jobs below are closed with an error.
  EXPECT_FALSE(failingDelete->JobIsReady);
  EXPECT_EQ(failingDelete->TryCount, 1);
  EXPECT_EQ(failingDelete->Error, QByteArray("Mail Weg konnte nicht gel\xC3\xB6scht werden"));
  EXPECT_TRUE(failingFlags->JobIsReady);  // flag jobs end after one try
  EXPECT_EQ(failingFlags->Error, QByteArray("Flags von Mail  kann nicht gesetzt werden!"));
  EXPECT_TRUE(noAccount->JobIsReady);
  // Closed before a try was counted, as there is no account to connect with.
  EXPECT_EQ(noAccount->TryCount, 0);
  EXPECT_TRUE(noMail->JobIsReady);
  EXPECT_EQ(noMail->Error, QByteArray("Mail 0123456789ABCDEF0123456789ABCDEF = nil"));
  EXPECT_TRUE(emptyBox->JobIsReady);
  EXPECT_EQ(emptyBox->Error, "MailBox von " + good->ID() + " ist leer");
  EXPECT_TRUE(goodJob->JobIsReady);
  EXPECT_EQ(count(QStringLiteral("INBOX")), 0);

  // With MaxTrys 1 the failing job is tried twice and then left open with its error.
  MailManager->TimerIMAPJobsOnTimer();
  // Traced: the second pass meets TryCount 1, which is not above MaxTrys 1, and raises it to 2.
  // The third pass meets 2 and leaves the job alone.
  EXPECT_EQ(failingDelete->TryCount, 2);
  MailManager->TimerIMAPJobsOnTimer();
  EXPECT_EQ(failingDelete->TryCount, 2);
  EXPECT_FALSE(failingDelete->JobIsReady);
  EXPECT_FALSE(failingDelete->Error.isEmpty());
}

// The server is up, but the login fails because of the password. Both IMAP jobs stay open and
// uncounted, so failed connections do not use up their tries.
TEST_F(MailManagerIMAPJobs, UnreachableServerLeavesTheJobOpenWithoutATry) {
  TMailKonto* konto = addAccount("falsch");
  TMail* mail = konto->Mails()->Add();
  mail->SetIMAPUID(QStringLiteral("1"));
  TIMAPJob* job = addJob(konto, IMAPJobTypeStoreFlags, mail, QStringLiteral("INBOX"));
  TIMAPJob* second = addJob(konto, IMAPJobTypeNewMailBox, nullptr, QStringLiteral("Neu"));
  // Its job stands behind the two open ones, so closing it also shows that the pass goes on after
  // a failed login.
  TMailKonto* pop = MailKonten->Add();
  pop->SetMailKontoTyp(MailKontoTypPop3);
  TIMAPJob* popJob = addJob(pop, IMAPJobTypeNewMailBox, nullptr, QStringLiteral("Neu"));
  MailManager->Initialisize();
  MailManager->TimerIMAPJobsOnTimer();
  EXPECT_FALSE(job->JobIsReady);
  EXPECT_EQ(job->TryCount, 0);
  EXPECT_FALSE(second->JobIsReady);
  // A POP3 account has no IMAP server: its job is closed at once.
  EXPECT_TRUE(popJob->JobIsReady);
  EXPECT_EQ(popJob->Error, "Mailkonto " + pop->ID() + " ist kein IMAP-Konto");
}

TEST_F(MailManagerIMAPJobs, TheServiceNeverRunsJobs) {
  // SetUp has built a client engine, which has to be freed before one is set up in the service
  // role.
  FreeMailEngine();
  InitMailEngine(true);
  TMailKonto* konto = addAccount();
  TIMAPJob* job = addJob(konto, IMAPJobTypeNewMailBox, nullptr, QStringLiteral("Dienst"));
  IMAPJobs->Enabled = true;  // even a table switched on elsewhere
  MailManager->TimerIMAPJobsOnTimer();
  EXPECT_EQ(job->TryCount, 0);
  EXPECT_FALSE(job->JobIsReady);
  // Not even the connection object of the account was created, so the pass stopped before any
  // contact with the server.
  EXPECT_EQ(konto->IndyIMAPManager, nullptr);
}

}  // namespace
