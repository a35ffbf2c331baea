// The mail engine's IMAP jobs against replayed server transcripts: one row per job kind and
// server answer, with what the job must look like after one pass of the queue.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cctype>

#include "FakeMailServer.h"
#include "IMAPJobsUtils.h"
#include "IndyIMAPUtils.h"
#include "MailEngineGlobals.h"
#include "MailKontenTblUtils.h"
#include "MailManagerUtils.h"
#include "TestSupport.h"
#include "WindowsUtils.h"

using testsupport::FakeMailServer;
using testsupport::Transcript;

namespace {

// A macro, so that the literal joins with the raw string behind it in each row. It uses up the
// tags V0001 and V0002, so every row's own commands start at V0003. UIDPLUS is announced, and the
// rows expect UID EXPUNGE for a single mail. MOVE is announced too, yet a move is expected as
// copy, flag and expunge.
#define LOGIN                                                \
  "S: * OK [CAPABILITY IMAP4rev1 LITERAL+] Dovecot ready.\n" \
  "C: V0001 LOGIN \"jobs@example.test\" \"jobs-secret\"\n"   \
  "S: V0001 OK Logged in\n"                                  \
  "C: V0002 CAPABILITY\n"                                    \
  "S: * CAPABILITY IMAP4rev1 LITERAL+ UIDPLUS MOVE\n"        \
  "S: V0002 OK Capability completed.\n"

struct Row {
  const char* name;
  TIMAPJobType type;
  const char* mailBox;
  const char* targetMailBox;
  const char* transcript;
  // True means the queue is done with the job, not that it succeeded. A refused send, move or
  // delete stays open, while refused flags and mailbox commands are closed with an error text. A
  // refused tentative delete is closed without one.
  bool ready;
  const char* error;   // the job's error text after the pass
  const char* events;  // the mail manager's events, joined by " | "
};

// Each refusal row ends its transcript at the refused command, so anything the job sends after it
// counts as a deviation. For the refused move this matters most: after a failed UID COPY the
// original must not be flagged as deleted, or the mail would be lost. The last row breaks the
// connection before the tagged answer and expects both an error text and the event.
const Row kRows[] = {
    {"sent mail stored", IMAPJobTypeSent, "Sent", "", LOGIN R"(
       C: V0003 SELECT "Sent"
       S: V0003 OK Select completed.
       C: V0004 APPEND "Sent" (\Seen) {<*>}
       S: + OK
       C: <literal>
       C:
       S: V0004 OK [APPENDUID 1734430000 3] Append completed.
     )",
     true, "", "send Bericht"},
    {"sent mail refused", IMAPJobTypeSent, "Sent", "", LOGIN R"(
       C: V0003 SELECT "Sent"
       S: V0003 OK Select completed.
       C: V0004 APPEND "Sent" (\Seen) {<*>}
       S: V0004 NO [OVERQUOTA] Quota exceeded
     )",
     false, "Mail Bericht konnte nicht versendet werden", ""},
    {"mail moved", IMAPJobTypeMove, "", "Archiv", LOGIN R"(
       C: V0003 SELECT "INBOX"
       S: V0003 OK Select completed.
       C: V0004 UID COPY 7 "Archiv"
       S: V0004 OK Copy completed.
       C: V0005 UID STORE 7 +FLAGS.SILENT (\Deleted)
       S: V0005 OK Store completed.
       C: V0006 UID EXPUNGE 7
       S: V0006 OK Expunge completed.
     )",
     true, "", "move Bericht"},
    {"move refused", IMAPJobTypeMove, "", "Archiv", LOGIN R"(
       C: V0003 SELECT "INBOX"
       S: V0003 OK Select completed.
       C: V0004 UID COPY 7 "Archiv"
       S: V0004 NO [TRYCREATE] Mailbox doesn't exist: Archiv
     )",
     false, "Mail Bericht konnte nicht versendet werden", ""},
    {"mail deleted", IMAPJobTypeDelete, "INBOX", "", LOGIN R"(
       C: V0003 SELECT "INBOX"
       S: V0003 OK Select completed.
       C: V0004 UID STORE 7 +FLAGS.SILENT (\Deleted)
       S: V0004 OK Store completed.
       C: V0005 UID EXPUNGE 7
       S: * 2 EXPUNGE
       S: V0005 OK Expunge completed.
     )",
     true, "", "delete Bericht"},
    {"delete refused", IMAPJobTypeDelete, "INBOX", "", LOGIN R"(
       C: V0003 SELECT "INBOX"
       S: V0003 OK [READ-ONLY] Select completed.
       C: V0004 UID STORE 7 +FLAGS.SILENT (\Deleted)
       S: V0004 NO [READ-ONLY] Mailbox is read-only.
     )",
     false, "Mail Bericht konnte nicht gelöscht werden", ""},
    {"tentative delete refused", IMAPJobTypeTryDelete, "INBOX", "", LOGIN R"(
       C: V0003 SELECT "INBOX"
       S: V0003 BAD Error in IMAP command SELECT.
     )",
     true, "", ""},
    {"flags refused", IMAPJobTypeStoreFlags, "INBOX", "", LOGIN R"(
       C: V0003 SELECT "INBOX"
       S: V0003 OK Select completed.
       C: V0004 UID STORE 7 FLAGS.SILENT (\Seen)
       S: V0004 NO [CANNOT] Flags not permitted.
     )",
     true, "Flags von Mail <b1@example.test> kann nicht gesetzt werden!", ""},
    {"mailbox created", IMAPJobTypeNewMailBox, "Projekte", "", LOGIN R"(
       C: V0003 CREATE "Projekte"
       S: V0003 OK Create completed.
     )",
     true, "", "new Projekte"},
    {"mailbox not created", IMAPJobTypeNewMailBox, "Projekte", "", LOGIN R"(
       C: V0003 CREATE "Projekte"
       S: V0003 NO [ALREADYEXISTS] Mailbox already exists
     )",
     true, "Mailbox Projekte kann nicht angelegt werden!", ""},
    {"mailbox not renamed", IMAPJobTypeRenameMailBox, "Projekte", "Archiv", LOGIN R"(
       C: V0003 RENAME "Projekte" "Archiv"
       S: V0003 NO [ALREADYEXISTS] Mailbox already exists
     )",
     true, "Mailbox Projekte kann nicht umbenannt werden!", ""},
    {"mailbox deleted while the server closes", IMAPJobTypeDeleteMailBox, "Projekte", "", LOGIN R"(
       C: V0003 DELETE "Projekte"
       S: * BYE Server shutting down.
       X:
     )",
     true, "Mailbox Projekte kann nicht gelöscht werden!", "deleted box Projekte"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Row.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

// A template, because the two suites below take different parameter types but need the same engine
// set-up. Accounts, jobs and the mail manager are global, so each test starts and ends with them
// emptied.
template <class Param>
class EngineTest : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    MyApplicationManager->CheckFolder();
    IMAPJobs->Clear();
    InitMailEngine(false);
    // A tick of the timer could start a second pass and raise TryCount above the 1 that OnePass
    // expects. It can be stopped only after InitMailEngine has set up the engine.
    MailManager->TimerIMAPJobs->stop();  // the test drives the pass
  }
  // Jobs refer to accounts and mails by ID, so the queue is emptied before the accounts, and the
  // engine goes last.
  void TearDown() override {
    IMAPJobs->Clear();
    IMAPJobs->Enabled = false;
    MailKonten->Clear();
    FreeMailEngine();
  }
};

using IMAPJobsTranscript = EngineTest<Row>;
// The hierarchy delimiter the server announces.
using IMAPJobsDelimiter = EngineTest<const char*>;

// The account stays in the global list MailKonten and is removed by TearDown, so callers must not
// delete it. The server is held by the connection's factory and has to live as long as the
// connection is used.
TMailKonto* AddKonto(FakeMailServer& server) {
  TMailKonto* konto = MailKonten->Add();
  konto->SetMailKontoTyp(MailKontoTypIMAP);
  konto->SetActive(true);
  konto->SetMailAdresse("jobs@example.test");
  konto->SetDisplayName("Jobs");
  konto->SetUserName("jobs@example.test");
  konto->SetPasswordPlain("jobs-secret");
  konto->SetUseSSL(false);
  konto->SetIMAPServer("127.0.0.1");
  konto->SetIMAPPort(143);
  konto->CheckLocalFolderArchitektur();
  // The account owns its IMAP connection; the engine binds this one instead of a new one.
  konto->IndyIMAPManager = new TIndyIMAPManager();
  // The factory puts the transcript in place of a socket, so the address and port set above are
  // not contacted.
  konto->IndyIMAPManager->TransportFactory = server.imapIoFactory();
  // If the transcript has no answer for a command, the job fails after a second and does not hang
  // the test.
  konto->IndyIMAPManager->TimeoutMs = 1000;
  return konto;
}

}  // namespace

TEST_P(IMAPJobsTranscript, OnePass) {
  const Row& row = GetParam();
  FakeMailServer server(Transcript::fromText(row.transcript, QString::fromUtf8(row.name)));
  TMailKonto* konto = AddKonto(server);

  TMail* mail = konto->Mails()->Add();
  mail->SetSubject(QStringLiteral("Bericht"));
  mail->SetMessageID("<b1@example.test>");
  mail->SetIMAPMailBox(QStringLiteral("INBOX"));
  // This UID is the 7 in the scripted UID COPY, UID STORE and UID EXPUNGE commands.
  mail->SetIMAPUID(QStringLiteral("7"));
  // The flags row sends this set as it stands, hence its "FLAGS.SILENT (\Seen)".
  TIdMessageFlags seen;
  seen.Include(mfSeen);
  mail->SetIMAPFlags(seen);
  // Only this job uploads the mail itself, through APPEND, so only it needs recipients and a text.
  // The other kinds get by with the UID or a mailbox name.
  if (row.type == IMAPJobTypeSent) {
    mail->SetMailState(MailStateSended);
    mail->SetDest(QStringLiteral("Bob <bob@example.test>"));
    mail->ParseEMailAddresses();
    ASSERT_TRUE(mail->LoadBlob());
    mail->MailBlob()->SetPlainText("Hallo Bob");
    ASSERT_TRUE(mail->SaveBlob());
    // With the text unloaded after saving, the job has to fetch it from storage again, as it would
    // for a mail written earlier.
    mail->UnloadBlob();
  }

  TIMAPJob* job = IMAPJobs->Add();
  job->IMAPJobType = row.type;
  // The job knows its account and mail by ID only, so both must be in their lists before the pass
  // runs.
  job->MailKontoID = konto->ID();
  job->MailID = mail->ID();
  job->MailBox = QString::fromUtf8(row.mailBox);
  job->TargetMailBox = QString::fromUtf8(row.targetMailBox);
  job->EventAfterJob = true;  // a move tells the views when it is done

  // The handlers below hold a reference to this list, so they may fire only while this test body
  // is running.
  QStringList events;
  MailManager->OnDoSendMail = [&](TMailManager*, TMailKonto*, TMail* m) { events << "send " + m->Subject(); };
  MailManager->OnDoMoveMail = [&](TMailManager*, TMailKonto*, TMail* m, TIMAPJob*) {
    events << "move " + m->Subject();
  };
  MailManager->OnDoDeleteMail = [&](TMailManager*, TMailKonto*, TMail* m) {
    events << "delete " + m->Subject();
  };
  MailManager->OnDoNewMailBox = [&](TMailManager*, TMailKonto*, const QString& b) { events << "new " + b; };
  MailManager->OnDoDeleteMailBox = [&](TMailManager*, TMailKonto*, const QString& b) {
    events << "deleted box " + b;
  };
  MailManager->Initialisize();
  // Calling the timer's handler directly runs the pass to its end before it returns, so the checks
  // can follow without waiting.
  MailManager->TimerIMAPJobsOnTimer();

  // A refused job is tried once per pass, even when it stays open for a later one.
  EXPECT_EQ(job->TryCount, 1);
  EXPECT_EQ(job->JobIsReady, row.ready);
  EXPECT_EQ(job->Error.toStdString(), row.error);
  EXPECT_EQ(events.join(QLatin1String(" | ")).toStdString(), row.events);
  // This catches what the job fields can't show, such as a command that was sent wrongly.
  EXPECT_EQ(server.problems().toStdString(), "");
}

// GoogleTest allows only letters, digits and underscores in these names, so "mail moved" becomes
// "mail_moved". Row names must still differ after that. The cast is needed because isalnum is
// undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Rows, IMAPJobsTranscript, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

// The server's names become the account's folder tree (levels joined by "." locally), and a job
// on a folder of that tree sends the server's names again.
TEST_P(IMAPJobsDelimiter, FolderTreeAndJobsFollowTheServersDelimiter) {
  const QByteArray delimiter = GetParam();
  QByteArray text = R"(
    C: V0003 LIST "" "*"
    S: * LIST (\HasChildren) "/" INBOX
    S: * LIST (\HasChildren) "/" Archiv
    S: * LIST (\HasChildren) "/" "Archiv/2024"
    S: * LIST (\HasNoChildren) "/" "Archiv/2024/Q1"
    S: V0003 OK List completed.
    C: V0004 SELECT "Archiv/2024/Q1"
    S: V0004 OK Select completed.
    C: V0005 UID COPY 7 "Archiv/2024"
    S: V0005 OK Copy completed.
    C: V0006 UID STORE 7 +FLAGS.SILENT (\Deleted)
    S: V0006 OK Store completed.
    C: V0007 UID EXPUNGE 7
    S: V0007 OK Expunge completed.
  )";
  // Every slash is replaced, both the announced delimiter and those inside names: for "." the line
  // reads "." "Archiv.2024.Q1". The text may therefore hold no slash with another meaning.
  text.replace("/", delimiter);
  FakeMailServer server(
      Transcript::fromText(LOGIN + text, QStringLiteral("delimiter ") + QString::fromLatin1(delimiter)));
  TMailKonto* konto = AddKonto(server);
  MailManager->Initialisize();
  // This binds the account's connection to the engine and has to come before the mailbox listing
  // uses it.
  MailManager->CheckIndyIMAPManager(konto);
  konto->IndyIMAPManager->SynchronisizeMailBoxes();

  TLocalFolder* archiv = konto->LocalFolders()->LocalFolderOfName(QStringLiteral("Archiv"));
  ASSERT_NE(archiv, nullptr);
  TLocalFolder* year = archiv->LocalFolders()->LocalFolderOfName(QStringLiteral("2024"));
  ASSERT_NE(year, nullptr);
  TLocalFolder* quarter = year->LocalFolders()->LocalFolderOfName(QStringLiteral("Q1"));
  ASSERT_NE(quarter, nullptr);
  // One child per level shows that "Archiv/2024/Q1" was hung below its parents and not added a
  // second time as a folder of its own.
  EXPECT_EQ(archiv->LocalFolders()->Count(), 1);
  EXPECT_EQ(year->LocalFolders()->Count(), 1);
  EXPECT_EQ(quarter->LocalFolders()->Count(), 0);
  EXPECT_EQ(konto->LocalFolders()->LocalFolderOfFullName(QStringLiteral("Archiv.2024.Q1")), quarter);

  TMail* mail = konto->Mails()->Add();
  mail->SetSubject(QStringLiteral("Bericht"));
  mail->SetMessageID("<b1@example.test>");
  // FullName gives "Archiv.2024.Q1" for both delimiters, while the transcript expects SELECT with
  // the server's form. The "/" run therefore proves the translation back; in the "." run both
  // forms are equal.
  mail->SetIMAPMailBox(quarter->FullName());
  mail->SetIMAPUID(QStringLiteral("7"));
  TIMAPJob* job = IMAPJobs->Add();
  job->IMAPJobType = IMAPJobTypeMove;
  job->MailKontoID = konto->ID();
  job->MailID = mail->ID();
  job->TargetMailBox = year->FullName();
  job->EventAfterJob = true;
  QStringList events;
  MailManager->OnDoMoveMail = [&](TMailManager*, TMailKonto*, TMail* m, TIMAPJob*) {
    events << "move " + m->Subject();
  };
  // The pass goes on with the connection that listed the mailboxes: its first command is V0004,
  // with no second log-in.
  MailManager->TimerIMAPJobsOnTimer();

  EXPECT_TRUE(job->JobIsReady);
  EXPECT_EQ(job->Error.toStdString(), "");
  EXPECT_EQ(events.join(QLatin1String(" | ")).toStdString(), "move Bericht");
  EXPECT_EQ(server.problems().toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Delimiters, IMAPJobsDelimiter, ::testing::Values("/", "."),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // Neither delimiter is allowed in a test name. Anything but "/" is
                           // called Dot, so a third delimiter would need a name of its own here.
                           return std::string(info.param[0] == '/' ? "Slash" : "Dot");
                         });
