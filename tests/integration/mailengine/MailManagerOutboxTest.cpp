// The mail engine's outbox against a real SMTP server (aiosmtpd, implicit TLS): the tick
// sends one outbox mail at a time, the sent mail moves to the sent folder with its archive
// copy, a refused send keeps the mail in the outbox.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "ApplicationUtils.h"
#include "ICSHelp.h"
#include "MailEngineGlobals.h"
#include "MailKontenTblUtils.h"
#include "MailManagerTestSupport.h"
#include "MailManagerUtils.h"
#include "MailServerTblUtils.h"
#include "MyEventHandlerUtils.h"
#include "ProtocolCapture.h"
#include "SmtpTestServer.h"
#include "SuiteServer.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "WindowsUtils.h"

namespace {

using testsupport::header;
using testsupport::partOfType;
using testsupport::SmtpTestServer;

// A 1x1 PNG and a second image, as a composer embeds them.
const QByteArray kPng1 = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
// The length is given explicitly: 8 bytes of PNG signature and 12 of text. It is not a picture
// that could be shown, but the test compares only bytes.
const QByteArray kPng2("\x89PNG\r\n\x1a\nzweites Bild", 20);

// Fixture with one SMTP server for the whole suite and a fresh client engine for each test. A test
// puts mails into the outbox, calls TimerCheckSMTPOrderOnTimer by hand, waits for the mail state
// and for smtpIdle, and then looks at what the server received. The server's message list grows
// across tests, so positions and counts are relative to the starting size kept in before.
class MailManagerOutbox : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server.start(); }
  static void TearDownTestSuite() { server.stop(); }

  void SetUp() override {
    VELMORA_REQUIRE_PEER(server, "SMTP server (python3-aiosmtpd, openssl)");
    MyApplicationManager->CheckFolder();
    // The server's certificate is its own trust anchor here. The folder is set before the engine
    // starts.
    ASSERT_TRUE(
        QFile::copy(server->certificateFile(), programDir.filePath(QStringLiteral("TrustedCABundle.pem"))));
    mailmanagertest::setMailTlsFolder(programDir.path());
    InitMailEngine(false);
    MailManager->TimerCheckSMTPOrder->stop();  // the test drives the ticks
    // These two handlers sit on the engine object, so they can be set only after InitMailEngine. A
    // test that builds a new engine, as the service test does, loses them.
    MailManager->OnSmtpStateEvent = [this](TMailManager*, const QByteArray& id, const QByteArray& state,
                                           int e) {
      states.append({id, state, e});
    };
    MailManager->OnReadySMTP = [this](QObject*, TMail* mail) { readyMails.append(mail); };
    MyEventHandler->OnUpdateMailStateInView = [this](TPersistent*, TMail*, const QByteArray& folder,
                                                     bool isNew, bool, bool isDelete) {
      viewUpdates.append({folder, isNew, isDelete});
    };
    // Taken last: the first message of this test is at(before), the second at(before + 1).
    before = server->messages().size();
  }

  void TearDown() override {
    // MyEventHandler is not rebuilt with the engine. The handler points into this fixture object
    // and has to be gone before the object is.
    MyEventHandler->OnUpdateMailStateInView = nullptr;
    MailKonten->Clear();
    FreeMailEngine();
    mailmanagertest::setMailTlsFolder(QString());
  }

  // A POP3 account without an incoming server is enough, as only sending is tested. All accounts
  // log in as the same server user, so the address decides just the sender, and the password
  // decides whether the login works.
  TMailKonto* addAccount(const QString& address, const QByteArray& password) {
    TMailKonto* konto = MailKonten->Add();
    konto->SetMailKontoTyp(MailKontoTypPop3);
    konto->SetActive(true);
    konto->SetMailAdresse(address.toUtf8());
    konto->SetDisplayName("Anna Beispiel");
    konto->SetUserName(server->user().toUtf8());
    konto->SetPasswordPlain(password);
    konto->SetSMTPServer("127.0.0.1");
    konto->SetSMTPPort(server->port());
    konto->CheckLocalFolderArchitektur();
    return konto;
  }

  // Builds a mail with four receivers: two in To, separated by a semicolon and one of them with a
  // comma inside its quoted name, one in CC and one in BCC. The addresses are parsed after all
  // three fields are set; a test that changes a field has to parse again.
  static TMail* addOutboxMail(TMailKonto* konto, const QString& subject, const QByteArray& html = {}) {
    TMail* mail = konto->Mails()->Add();
    mail->SetTransportDirection(TransportDirectionSend);
    mail->SetMailState(MailStatePostausgang);
    mail->SetLocalFolderID(konto->LocalFolders()->LocalFolderIDOfType(FolderTypePostausgang));
    mail->SetDest(QStringLiteral("Bob <bob@example.test>; \"Doe, Carl\" <carl@example.test>"));
    mail->SetCC(QStringLiteral("cc@example.test"));
    mail->SetBCC(QStringLiteral("Geheim <hidden@example.test>"));
    mail->SetSubject(subject);
    mail->ParseEMailAddresses();
    // The body is kept apart from the mail: load, change, save, then unload. Saving has to come
    // before unloading, so that the send finds the text.
    EXPECT_TRUE(mail->LoadBlob());
    mail->MailBlob()->SetPlainText("Hallo Bob");
    mail->MailBlob()->SetHTMLText(html);
    EXPECT_TRUE(mail->SaveBlob());
    mail->UnloadBlob();
    return mail;
  }

  // Idle means that the last conversation has ended or that none was ever started. Tests call it
  // after the mail state has changed too, because a tick during a running conversation starts
  // nothing, and the next step would then wait in vain. False means that the limit ran out.
  bool smtpIdle() {
    return testsupport::waitFor(
        [] {
          return ICSMailManager->SmtpSSLGlobalResult == SmtpGlobalResultQuit ||
                 ICSMailManager->SmtpSSLGlobalResult == SmtpGlobalResultNone;
        },
        20000);
  }

  // One call of OnSmtpStateEvent: the step, such as "smtpAuth", with 0 or the SMTP reply code of
  // the failure, such as 535.
  struct State {
    QByteArray mailID, name;
    int error;
  };
  struct ViewUpdate {
    QByteArray folder;
    bool isNew, isDelete;
  };

  static testsupport::SuiteServer<SmtpTestServer> server;
  QTemporaryDir programDir;
  QList<State> states;
  // Kept only for comparison; the mails belong to the account tables that TearDown clears.
  QList<TMail*> readyMails;
  QList<ViewUpdate> viewUpdates;
  int before = 0;
};

testsupport::SuiteServer<SmtpTestServer> MailManagerOutbox::server;

TEST_F(MailManagerOutbox, ServiceSendsNothingWhileTheClientRunsAndOnceAfterIt) {
  FreeMailEngine();
  InitMailEngine(true);
  // The new engine has its own timer, so the stop in SetUp does not cover it.
  MailManager->TimerCheckSMTPOrder->stop();
  // A program named like the client in the service's program folder.
  const QString exe = programDir.filePath(QStringLiteral("VelmoraMail"));
  // A real process is needed, since ExeRunning is asked for a program by folder and name. A copy
  // of sleep under the client's name gives one that does nothing for 60 seconds.
  ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), exe));
  QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcess client;
  client.start(exe, {QStringLiteral("60")});
  ASSERT_TRUE(client.waitForStarted());
  const QString folder = programDir.path();
  MailManager->ClientRunning = [folder] {
    return TAppHandler::ExeRunning(folder, QStringLiteral("VelmoraMail"));
  };
  // Shows that the process is really seen; otherwise the quiet ticks below would say nothing about
  // the rule.
  ASSERT_TRUE(MailManager->ClientRunning());

  TMailKonto* konto = addAccount(QStringLiteral("anna@example.test"), server->password().toUtf8());
  TMail* mail = addOutboxMail(konto, QStringLiteral("Nur einmal"));
  for (int i = 0; i < 3; ++i) MailManager->TimerCheckSMTPOrderOnTimer();
  EXPECT_EQ(ICSMailManager->SmtpSSLGlobalResult, SmtpGlobalResultNone);
  // Expects a message not to come, so this takes the whole limit whenever the test passes.
  EXPECT_FALSE(server->waitForMessages(before + 1, 1000));
  EXPECT_EQ(mail->MailState(), MailStatePostausgang);
  EXPECT_TRUE(MailManager->TimerCheckSMTPOrder->isActive());

  client.kill();
  // kill() only sends the signal. The process has to be gone before ClientRunning is asked again.
  client.waitForFinished();
  ASSERT_FALSE(MailManager->ClientRunning());
  MailManager->TimerCheckSMTPOrderOnTimer();
  ASSERT_TRUE(server->waitForMessages(before + 1, 20000));
  ASSERT_TRUE(smtpIdle());
  EXPECT_EQ(mail->MailState(), MailStateSended);
  // The mail is marked as sent now, so further ticks must not send it a second time.
  for (int i = 0; i < 3; ++i) MailManager->TimerCheckSMTPOrderOnTimer();
  EXPECT_FALSE(server->waitForMessages(before + 2, 1000));
  ASSERT_EQ(server->messages().size(), before + 1);
  EXPECT_TRUE(server->messages().last().data.contains("Subject: Nur einmal"));
}

TEST_F(MailManagerOutbox, OutboxMailIsSentWithInlineImagesAndBecomesSent) {
  // The "e" of the greeting is written as \x65 because a plain e would be read as one more digit
  // of the escape before it. The first image gets an escaped line feed and a real line break after
  // 20 base64 characters, which the decoding has to skip.
  const QByteArray html = "<p>Gr\xC3\xBC\xC3\x9F\x65 <img src=\"data:image/png;base64," +
                          kPng1.toBase64().insert(20, "&#xA;\r\n") +
                          "\"> und <img src=\"data:image/png;base64," + kPng2.toBase64() + "\"></p>";
  TMailKonto* konto = addAccount(QStringLiteral("anna@example.test"), "secret");
  TMail* mail = addOutboxMail(konto, QStringLiteral("Bilder"), html);
  MailManager->TimerCheckSMTPOrderOnTimer();
  EXPECT_TRUE(MailManager->TimerCheckSMTPOrder->isActive());
  // The tick only starts the send. The conversation goes on while waitFor runs, so the state
  // changes later.
  ASSERT_TRUE(testsupport::waitFor([&] { return mail->MailState() == MailStateSended; }, 20000));
  ASSERT_TRUE(smtpIdle());

  EXPECT_EQ(readyMails, QList<TMail*>{mail});
  EXPECT_EQ(MailManager->GlobalSendMail, mail);
  EXPECT_EQ(mail->LocalFolderID(), konto->LocalFolders()->LocalFolderIDOfType(FolderTypeGesendete));
  EXPECT_TRUE(mail->Readed());
  EXPECT_GT(mail->ReadedAt(), 0.0);
  // The view hears of the move in two steps: first the mail leaves the outbox, then it appears as
  // new in the sent folder.
  ASSERT_EQ(viewUpdates.size(), 2);
  EXPECT_EQ(viewUpdates[0].folder, konto->LocalFolders()->LocalFolderIDOfType(FolderTypePostausgang));
  EXPECT_TRUE(viewUpdates[0].isDelete);
  EXPECT_EQ(viewUpdates[1].folder, mail->LocalFolderID());
  EXPECT_TRUE(viewUpdates[1].isNew);
  // Without this check the loop below would pass with no events at all.
  ASSERT_FALSE(states.isEmpty());
  for (const State& s : states) {
    EXPECT_EQ(s.mailID, mail->ID());
    EXPECT_EQ(s.error, 0) << s.name.constData();
  }

  ASSERT_TRUE(server->waitForMessages(before + 1, 10000));
  const SmtpTestServer::Message m = server->messages().at(before);
  EXPECT_EQ(m.mailFrom, QStringLiteral("anna@example.test"));
  // The BCC receiver is among the envelope receivers, so the server delivers to him, but his
  // address must not appear in the message data.
  EXPECT_EQ(m.rcptTos,
            (QStringList{"bob@example.test", "carl@example.test", "cc@example.test", "hidden@example.test"}));
  EXPECT_FALSE(m.data.contains("hidden@example.test"));
  // The archive copy is the message as the server got it.
  EXPECT_EQ(testsupport::readFile(mail->CreateSMTPFileName()), m.data);

  const QJsonObject d = SmtpTestServer::describe(m.file);
  ASSERT_FALSE(d.isEmpty());
  EXPECT_TRUE(d.value(QStringLiteral("defects")).toArray().isEmpty());
  EXPECT_EQ(header(d, "from"), QStringLiteral("Anna Beispiel <anna@example.test>"));
  // The semicolon between the receivers has become the comma that mail headers use; the comma in
  // the name survives because of the quotes.
  EXPECT_EQ(header(d, "to"), QStringLiteral("Bob <bob@example.test>, \"Doe, Carl\" <carl@example.test>"));
  EXPECT_EQ(header(d, "subject"), QStringLiteral("Bilder"));
  EXPECT_TRUE(header(d, "bcc").isEmpty());
  const QJsonArray parts = d.value(QStringLiteral("parts")).toArray();
  const QString htmlBack =
      partOfType(parts, QStringLiteral("text/html")).value(QStringLiteral("text")).toString();
  EXPECT_TRUE(
      htmlBack.contains(QStringLiteral("<img src=\"cid:image1.png@1\"> und <img src=\"cid:image2.png@2\">")))
      << htmlBack.toStdString();
  EXPECT_FALSE(htmlBack.contains(QStringLiteral("data:image")));
  for (int i = 0; i < 2; ++i) {
    const QJsonObject img = partOfType(parts, QStringLiteral("image/png"), i);
    // The images are numbered from 1 in the order of the HTML text. The Content-ID header has
    // angle brackets, the cid: link in the text has none: <image1.png@1> and cid:image1.png@1.
    EXPECT_EQ(img.value(QStringLiteral("content_id")).toString(),
              QStringLiteral("<image%1.png@%1>").arg(i + 1));
    // The first image comes back byte for byte although its base64 text had been broken up.
    EXPECT_EQ(QByteArray::fromHex(img.value(QStringLiteral("bytes_hex")).toString().toLatin1()),
              i ? kPng2 : kPng1);
  }

  // Nothing is left in the outbox: a further tick sends nothing.
  MailManager->TimerCheckSMTPOrderOnTimer();
  // Returns at once if the tick started nothing; if it had started a send, this would wait for its
  // end, and the count below would show it.
  ASSERT_TRUE(smtpIdle());
  EXPECT_EQ(server->messages().size(), before + 1);
}

TEST_F(MailManagerOutbox, OneSendAtATimeFirstAccountFirst) {
  TMailKonto* first = addAccount(QStringLiteral("anna@example.test"), "secret");
  TMailKonto* second = addAccount(QStringLiteral("anna2@example.test"), "secret");
  TMail* a = addOutboxMail(first, QStringLiteral("Erste"));
  TMail* b = addOutboxMail(second, QStringLiteral("Zweite"));
  MailManager->TimerCheckSMTPOrderOnTimer();
  // The tick marks the conversation as started before it returns, and this is what makes the next
  // tick hold back.
  EXPECT_EQ(ICSMailManager->SmtpSSLGlobalResult, SmtpGlobalResultStart);
  // A tick while the conversation runs starts nothing.
  MailManager->TimerCheckSMTPOrderOnTimer();
  ASSERT_TRUE(smtpIdle());
  EXPECT_EQ(a->MailState(), MailStateSended);
  // One conversation carries one mail: the second one waits for a later tick, although it was
  // ready all the time.
  EXPECT_EQ(b->MailState(), MailStatePostausgang);
  ASSERT_TRUE(server->waitForMessages(before + 1, 10000));
  EXPECT_EQ(server->messages().size(), before + 1);

  MailManager->TimerCheckSMTPOrderOnTimer();
  ASSERT_TRUE(testsupport::waitFor([&] { return b->MailState() == MailStateSended; }, 20000));
  ASSERT_TRUE(smtpIdle());
  ASSERT_TRUE(server->waitForMessages(before + 2, 10000));
  const QList<SmtpTestServer::Message> all = server->messages();
  EXPECT_TRUE(all.at(before).data.contains("Subject: Erste"));
  EXPECT_TRUE(all.at(before + 1).data.contains("Subject: Zweite"));
  // The login is the same for both accounts, so the sender address is what shows that the second
  // account was used.
  EXPECT_EQ(all.at(before + 1).mailFrom, QStringLiteral("anna2@example.test"));
}

TEST_F(MailManagerOutbox, RefusedSendKeepsTheMailInTheOutbox) {
  TMailKonto* konto = addAccount(QStringLiteral("anna@example.test"), "falsch");
  TMail* mail = addOutboxMail(konto, QStringLiteral("Abgelehnt"));
  MailManager->TimerCheckSMTPOrderOnTimer();
  ASSERT_TRUE(smtpIdle());
  EXPECT_EQ(mail->MailState(), MailStatePostausgang);
  EXPECT_EQ(mail->LocalFolderID(), konto->LocalFolders()->LocalFolderIDOfType(FolderTypePostausgang));
  EXPECT_TRUE(readyMails.isEmpty());
  EXPECT_EQ(server->messages().size(), before);
  // Several state events arrive in one conversation, so the failed login is searched for rather
  // than expected at a fixed position.
  bool refused = false;
  for (const State& s : states)
    if (s.name == "smtpAuth" && s.error == 535 && s.mailID == mail->ID()) refused = true;
  EXPECT_TRUE(refused);
  // The body is still there and the next tick with the right password sends it.
  EXPECT_TRUE(QFileInfo::exists(mail->GetBlobFileName()));
  // Only the password changes. The mail was never taken out of the outbox, so it needs no new
  // entry to be sent.
  konto->SetPasswordPlain("secret");
  MailManager->TimerCheckSMTPOrderOnTimer();
  ASSERT_TRUE(testsupport::waitFor([&] { return mail->MailState() == MailStateSended; }, 20000));
  ASSERT_TRUE(smtpIdle());
  ASSERT_TRUE(server->waitForMessages(before + 1, 10000));
  EXPECT_TRUE(server->messages().at(before).data.contains("Hallo Bob"));
}

// A receiver text with a line break (a header smuggled into the list) is never sent: the
// list parser would leave "1" as the only receiver and drop the intended one. The mail stays
// in the outbox with one error entry, and the mail behind it goes out.
TEST_F(MailManagerOutbox, ReceiverWithALineBreakIsRefusedAndTheNextMailGoes) {
  TMailKonto* konto = addAccount(QStringLiteral("anna@example.test"), "secret");
  TMail* hostile = addOutboxMail(konto, QStringLiteral("Eingeschleust"));
  hostile->SetDest(QStringLiteral("b@example.test\r\nX-Injected-Addr: 1"));
  // The CC receiver from addOutboxMail stays, so the mail still has a valid address. It is refused
  // for the line break and not for a lack of receivers.
  hostile->SetBCC(QString());
  // Without parsing again the mail would keep the addresses of the text that addOutboxMail had
  // set.
  hostile->ParseEMailAddresses();
  TMail* sound = addOutboxMail(konto, QStringLiteral("Ordentlich"));
  // Has to exist before the first tick, so that it sees the error entry.
  testsupport::ProtocolCapture capture;
  MailManager->TimerCheckSMTPOrderOnTimer();
  ASSERT_TRUE(testsupport::waitFor([&] { return sound->MailState() == MailStateSended; }, 20000));
  ASSERT_TRUE(smtpIdle());
  ASSERT_TRUE(server->waitForMessages(before + 1, 10000));
  // The refused mail is still in the outbox when this tick runs. The count of 1 below therefore
  // also shows that repeated ticks do not repeat the entry.
  MailManager->TimerCheckSMTPOrderOnTimer();
  ASSERT_TRUE(smtpIdle());
  EXPECT_EQ(server->messages().size(), before + 1);
  const SmtpTestServer::Message sent = server->messages().at(before);
  EXPECT_TRUE(sent.data.contains("Ordentlich"));
  // A receiver "1" left over from the broken text would fail here.
  for (const QString& rcpt : sent.rcptTos) EXPECT_TRUE(rcpt.contains(u'@')) << rcpt.toStdString();
  EXPECT_EQ(hostile->MailState(), MailStatePostausgang);
  EXPECT_EQ(
      capture.count(ptError, QStringLiteral("Zeilenumbruch, die Mail wird nicht gesendet: Eingeschleust")),
      1);
}

// Sends three mails that differ in how their content is chosen: a packed message file in place of
// the attachments, the fallback to the mail's own attachments, and an answer to an appointment.
TEST_F(MailManagerOutbox, MailServerMessageReplacesTheAttachmentsAndAnswersGoAsCalendar) {
  TMailKonto* konto = addAccount(QStringLiteral("anna@example.test"), "secret");
  TMailServer* ms = MailServers->Add();
  TMailMessage* message = ms->MailMessages()->Add();
  // Two IDs are in play: MessageID names the file on disk, while the mail refers to the message by
  // its ID().
  message->SetMessageID("0123456789ABCDEF0123456789ABCDEF");
  const QString messageFile = TMail::CreateSMTPMailMessageFileName(message->MessageID());
  ASSERT_TRUE(testsupport::writeFile(messageFile, "verpackte Nachricht"));
  const QString own = programDir.filePath(QStringLiteral("Eigen.pdf"));
  ASSERT_TRUE(testsupport::writeFile(own, "%PDF"));

  TMail* carried = addOutboxMail(konto, QStringLiteral("Nachricht"));
  // The attachment names form a list in which each entry ends with a semicolon.
  carried->SetSMTPAttachmentNames(own + u';');
  carried->SetMailServerID(ms->ID());
  carried->SetMailMessageID(message->ID());
  // Without its message in the tables the mail goes out with its own attachments.
  TMail* orphan = addOutboxMail(konto, QStringLiteral("Ohne Nachricht"));
  orphan->SetSMTPAttachmentNames(own + u';');
  orphan->SetMailServerID(ms->ID());
  orphan->SetMailMessageID("FEDCBA9876543210FEDCBA9876543210");
  TMail* answer = addOutboxMail(konto, QStringLiteral("Zusage"));
  answer->SetTerminAntwort(tiZugesagt);
  ASSERT_TRUE(answer->LoadBlob());
  // Replaces the text that addOutboxMail stored. Together with the appointment answer set above,
  // this body goes out as text/calendar.
  answer->MailBlob()->SetPlainText("BEGIN:VCALENDAR\r\nMETHOD:REPLY\r\nEND:VCALENDAR\r\n");
  ASSERT_TRUE(answer->SaveBlob());
  answer->UnloadBlob();

  // Each mail gets its own tick and is waited for before the next, as only one send runs at a
  // time. This also fixes the order in which the messages are read below.
  for (TMail* mail : {carried, orphan, answer}) {
    MailManager->TimerCheckSMTPOrderOnTimer();
    ASSERT_TRUE(testsupport::waitFor([&] { return mail->MailState() == MailStateSended; }, 20000));
    ASSERT_TRUE(smtpIdle());
  }
  // The table is global and TearDown does not clear it. It may go only after the sends, which look
  // up the message in it.
  MailServers->Clear();
  ASSERT_TRUE(server->waitForMessages(before + 3, 10000));
  const QList<SmtpTestServer::Message> all = server->messages();
  // File names are collected only for the two mails with attachments; the answer is checked by its
  // single part.
  QStringList names[2];
  QJsonObject d[3];
  for (int i = 0; i < 3; ++i) d[i] = SmtpTestServer::describe(all.at(before + i).file);
  for (int i = 0; i < 2; ++i)
    for (const QJsonValue& v : d[i].value(QStringLiteral("parts")).toArray())
      if (!v.toObject().value(QStringLiteral("filename")).toString().isEmpty())
        names[i] << v.toObject().value(QStringLiteral("filename")).toString();
  // Exactly one name: the packed message has replaced Eigen.pdf and was not added to it.
  EXPECT_EQ(names[0], QStringList{QFileInfo(messageFile).fileName()});
  EXPECT_EQ(header(d[0], "x-mailer"), QStringLiteral("Velmora Mail / MailMessage"));
  EXPECT_EQ(names[1], QStringList{QStringLiteral("Eigen.pdf")});
  const QJsonArray parts = d[2].value(QStringLiteral("parts")).toArray();
  // Stops the test here if the number is wrong, since first() needs an element.
  ASSERT_EQ(parts.size(), 1);
  EXPECT_EQ(parts.first().toObject().value(QStringLiteral("type")).toString(),
            QStringLiteral("text/calendar"));
}

}  // namespace
