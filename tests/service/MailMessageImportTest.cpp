// The import of mail-server messages that travel as enciphered attachments of received
// mails: which key is taken, which parts and mails are skipped, and that every mail is
// examined once. The cipher has no known-answer vector; the attachments are enciphered
// here with the same string cipher.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "CryptUtils.h"
#include "MailKontenTblUtils.h"
#include "MailModule.h"
#include "MailServerTblUtils.h"
#include "MyEventHandlerUtils.h"
#include "OptionsUtils.h"
#include "ProtocolCapture.h"
#include "ServiceMailSupport.h"
#include "TestSupport.h"

using servicetest::addReceivedMail;
using servicetest::guid;
using testsupport::ProtocolCapture;

namespace {

// Only the tail of the log entry: the scan puts "Nachricht " and an ID before it. Counting with
// this text alone therefore counts the decipherings of all messages, while the tests that want one
// message prepend its ID.
const QString kDeciphering = QStringLiteral("wird entschlüsselt...");
const QString kImported = QStringLiteral("Nachricht wurde importiert und der View gemeldet!");
const QString kNoKey =
    QStringLiteral("Nachricht kann wegen fehlendem/falschem Key nicht entschlüsselt werden!");

// A message file as the sending side writes it: the transfer record of its server and
// message in string form, enciphered with the server's key.
QByteArray messageFile(const QByteArray& ServerKey, const QByteArray& MessageID) {
  // The key plays two roles here: it is stored inside the record and it enciphers the record. The
  // server ID written, such as "SRV-KEY-TWO", differs on purpose from the IDs that addServer
  // gives, so a match can come from the key alone.
  TMailMessageTransfer t;
  t.SetMailServerKey(ServerKey);
  t.SetMailServerName("Link");
  t.SetMailServerID("SRV-" + ServerKey);
  t.SetMailMessageMessageID(MessageID);
  t.SetMailMessageFromEmailAddress("sender@example.org");
  return EncryptAES128String(t.SaveToString(), ServerKey);
}

// The message ID travels twice, in the file name and inside the enciphered record. The name lets
// the scan log the ID, and skip a known message, before anything is deciphered.
servicetest::Part messagePart(const QByteArray& ServerKey, const QByteArray& MessageID) {
  return {"application/octet-stream", QByteArray(),
          QStringLiteral("MailMessage-") + QString::fromLatin1(MessageID) + QStringLiteral(".bin"),
          messageFile(ServerKey, MessageID)};
}

// Fixture that calls the timer handler directly instead of waiting for the timer, so each test
// decides when a scan happens and can compare the state before and after it.
class MailMessageImportTest : public servicetest::ServiceMailTest {
 protected:
  void SetUp() override {
    ServiceMailTest::SetUp();
    // Records each hand-over to the view as "mail ID/message ID", so one comparison checks which
    // messages were reported, how often and in which order.
    MyEventHandler->OnSendMailMessageToView = [this](TMail* Mail, TMailServer*, TMailMessage* Message, bool) {
      Viewed << Mail->ID() + '/' + Message->MessageID();
    };
    Service = std::make_unique<TVelmoraMailService>();
  }

  void TearDown() override {
    // Undone in reverse order of SetUp. The hub outlives the fixture and its callback captures
    // this, so it must be cleared before the fixture goes away.
    Service.reset();
    MyEventHandler->OnSendMailMessageToView = nullptr;
    ServiceMailTest::TearDown();
  }

  TMailServer* addServer(const QByteArray& Key) {
    TMailServer* s = MailServers->Add();
    // The count is read after Add and so includes the new server: in an empty table the first gets
    // "S1", the second "S2".
    s->SetID("S" + QByteArray::number(MailServers->Count()));
    s->SetKey(Key);
    return s;
  }

  TMail* addMessageMail(int Number, const QList<servicetest::Part>& Parts) {
    TMail* mail = addReceivedMail(Konto, Number, Parts);
    // Without this mark the scan passes the mail over, as the plain mail in EachMailIsExaminedOnce
    // shows.
    mail->SetIsMailMessage(true);
    return mail;
  }

  std::unique_ptr<TVelmoraMailService> Service;
  QByteArrayList Viewed;
};

TEST_F(MailMessageImportTest, SecondServersKeyFits) {
  // The server without a key comes first: trying it would hand the cipher an empty key.
  addServer(QByteArray());
  TMailServer* first = addServer("KEY-ONE");
  TMailServer* second = addServer("KEY-TWO");
  TMail* mail = addMessageMail(
      1, {{"text/plain", "UTF-8", QString(), "Anbei die Nachricht."}, messagePart("KEY-TWO", guid(101))});
  ProtocolCapture capture;
  Service->TimerCheckMailMessageTimer();

  EXPECT_EQ(first->MailMessages()->Count(), 0);
  ASSERT_EQ(second->MailMessages()->Count(), 1);
  // Message and mail must point at each other: the message stores the mail's ID, the mail stores
  // the message's own ID, which is not the MessageID carried in the attachment.
  const TMailMessage* message = second->MailMessages()->GetItem(0);
  EXPECT_EQ(message->MessageID(), guid(101));
  EXPECT_EQ(message->MailID(), mail->ID());
  EXPECT_EQ(mail->MailMessageID(), message->ID());
  EXPECT_EQ(Viewed, QByteArrayList{mail->ID() + '/' + guid(101)});
  // A mail not yet examined reads 0, so a value above 1.0 shows that the scan has stamped it.
  EXPECT_GT(mail->AufMailMessageGeprüft(), 1.0);
  // The scan has to load the body to reach the attachments and must release it again afterwards.
  EXPECT_FALSE(mail->Loaded);
  EXPECT_EQ(capture.count(ptInfo,
                          QStringLiteral("Nachricht ") + QString::fromLatin1(guid(101)) + ' ' + kDeciphering),
            1);
  EXPECT_EQ(capture.count(ptInfo, kImported), 1);
  // No error at all: neither a key-less trial nor a failed one.
  EXPECT_EQ(capture.count(ptError), 0);
  EXPECT_EQ(capture.count(ptException), 0);
  EXPECT_TRUE(Service->TimerCheckMailMessage.isActive());
}

TEST_F(MailMessageImportTest, GarbageOfAWrongKeyIsNotTaken) {
  const QByteArray file = messageFile("KEY-TWO", guid(102));
  // A wrong key whose garbage passes the length and "??" test: it must not end the search.
  QByteArray wrong;
  // Tries "WRONG-0", "WRONG-1" and so on, and stops at the first key whose output looks plausible.
  // If none is found, the assertion below fails, so the test cannot pass without its wrong key.
  for (int i = 0; i < 20000 && wrong.isEmpty(); ++i) {
    const QByteArray key = "WRONG-" + QByteArray::number(i);
    const QByteArray plain = DecryptAES128String(file, key);
    if (plain.size() > 10 && !plain.startsWith("??")) wrong = key;
  }
  ASSERT_FALSE(wrong.isEmpty());
  // Added before the right server, so that its plausible garbage is met first and the search has
  // to go on past it.
  addServer(wrong);
  TMailServer* right = addServer("KEY-TWO");
  TMail* mail = addMessageMail(
      2, {{"application/octet-stream", QByteArray(), "MAILMESSAGE-" + guid(102) + ".bin", file}});
  ProtocolCapture capture;
  Service->TimerCheckMailMessageTimer();
  ASSERT_EQ(right->MailMessages()->Count(), 1);
  // The mail takes the ID of the local server entry, not the "SRV-KEY-TWO" that the record
  // carries.
  EXPECT_EQ(mail->MailServerID(), right->ID());
  // The garbage was never handed to the import.
  EXPECT_EQ(capture.count(ptException, QStringLiteral("TMail.ImportMailMessage")), 0);
  EXPECT_EQ(capture.count(ptError, kNoKey), 0);
  EXPECT_EQ(capture.count(ptInfo, kImported), 1);
}

TEST_F(MailMessageImportTest, PartsThatGiveNoMessage) {
  // Both cases must end alike: deciphering is announced, no key fits, nothing is imported. The
  // first deciphers correctly but has 10 characters, and the length test wants more than 10.
  struct Case {
    const char* Name;
    QByteArray Bytes;
  } cases[] = {
      // Exactly ten characters do not count as fitting.
      {"ten characters", EncryptAES128String("0123456789", "KEY-ONE")},
      {"other key only", messageFile("KEY-ELSEWHERE", guid(103))},
  };
  addServer("KEY-ONE");
  int number = 10;
  for (const Case& c : cases) {
    TMail* mail = addMessageMail(
        ++number, {{"application/octet-stream", QByteArray(), "MAILMESSAGE-123.bin", c.Bytes}});
    // A fresh capture for each case. The mail of the first case is still there during the second
    // scan; the count of 1 holds because a stamped mail is not tried again.
    ProtocolCapture capture;
    Service->TimerCheckMailMessageTimer();
    // The 123 can only come from the file name, since the content is never deciphered
    // successfully. The upper-case prefix is accepted like the mixed-case one of messagePart.
    EXPECT_EQ(capture.count(ptInfo, QStringLiteral("Nachricht 123 ") + kDeciphering), 1) << c.Name;
    EXPECT_EQ(capture.count(ptError, kNoKey), 1) << c.Name;
    EXPECT_EQ(capture.count(ptInfo, kImported), 0) << c.Name;
    EXPECT_GT(mail->AufMailMessageGeprüft(), 1.0) << c.Name;
  }
  EXPECT_EQ(MailServers->GetItem(0)->MailMessages()->Count(), 0);
  EXPECT_TRUE(Viewed.isEmpty());
}

TEST_F(MailMessageImportTest, AlreadyImportedMessageIsSkipped) {
  TMailServer* server = addServer("KEY-ONE");
  // Makes guid(201) known to the server before the mail arrives.
  server->MailMessages()->Add()->SetMessageID(guid(201));
  TMail* mail = addMessageMail(3, {messagePart("KEY-ONE", guid(201)), messagePart("KEY-ONE", guid(202))});
  ProtocolCapture capture;
  Service->TimerCheckMailMessageTimer();
  // One entry for two parts: the known message is skipped before deciphering, and skipping it does
  // not end the work on the mail's remaining parts.
  EXPECT_EQ(capture.count(ptInfo, kDeciphering), 1);
  EXPECT_EQ(capture.count(ptInfo, QString::fromLatin1(guid(202)) + ' ' + kDeciphering), 1);
  ASSERT_EQ(server->MailMessages()->Count(), 2);
  EXPECT_EQ(server->MailMessages()->GetItem(1)->MessageID(), guid(202));
  EXPECT_EQ(Viewed, QByteArrayList{mail->ID() + '/' + guid(202)});
}

TEST_F(MailMessageImportTest, EachMailIsExaminedOnce) {
  addServer("KEY-ONE");
  TMail* later = addMessageMail(4, {messagePart("KEY-LATER", guid(301))});
  TMail* sent = addMessageMail(5, {messagePart("KEY-ONE", guid(302))});
  sent->SetTransportDirection(TransportDirectionSend);
  TMail* plain = addReceivedMail(Konto, 6, {messagePart("KEY-ONE", guid(303))});
  ProtocolCapture capture;
  Service->TimerCheckMailMessageTimer();
  // Kept to prove below that the second scan leaves the stamp untouched, not merely that one
  // exists.
  const double examined = later->AufMailMessageGeprüft();
  EXPECT_GT(examined, 1.0);
  // Only received mails with a mail-server message header are examined.
  EXPECT_EQ(sent->AufMailMessageGeprüft(), 0);
  EXPECT_EQ(plain->AufMailMessageGeprüft(), 0);
  EXPECT_EQ(capture.count(ptInfo, kDeciphering), 1);

  // A key that arrives later does not help a mail already examined.
  addServer("KEY-LATER");
  Service->TimerCheckMailMessageTimer();
  // The capture spans both scans, so a total still at 1 means the second one deciphered nothing.
  EXPECT_EQ(capture.count(ptInfo, kDeciphering), 1);
  EXPECT_EQ(later->AufMailMessageGeprüft(), examined);
  EXPECT_EQ(MailServers->MailMessageOfMessageID(guid(301)), nullptr);
}

TEST_F(MailMessageImportTest, NoScanWhileTheServiceIsNotUsed) {
  addServer("KEY-ONE");
  TMail* mail = addMessageMail(7, {messagePart("KEY-ONE", guid(401))});
  Options->SetUseService(false);
  // Started by hand, so that the check further down shows the handler leaves a running timer alone
  // when it returns early.
  Service->TimerCheckMailMessage.start();
  ProtocolCapture capture;
  Service->TimerCheckMailMessageTimer();
  EXPECT_TRUE(capture.entries.isEmpty());
  EXPECT_EQ(mail->AufMailMessageGeprüft(), 0);
  // The timer keeps running, and the mail waits for the option.
  EXPECT_TRUE(Service->TimerCheckMailMessage.isActive());
  Options->SetUseService(true);
  Service->TimerCheckMailMessageTimer();
  // The skipped scan must not have stamped the mail, or this one would pass it over and the
  // message would be lost.
  EXPECT_NE(MailServers->MailMessageOfMessageID(guid(401)), nullptr);
}

TEST_F(MailMessageImportTest, UnreadableBodyCountsAsExaminedAndStaysOnDisk) {
  addServer("KEY-ONE");
  TMail* mail = addMessageMail(8, {messagePart("KEY-ONE", guid(501))});
  const QString bodyFile = mail->GetBlobFileName();
  // The length of 20 takes in the literal's closing NUL: three control bytes, a space, "kein", a
  // space and "Mailinhalt" make 19.
  const QByteArray garbage("\x01\x02\x03 kein Mailinhalt", 20);
  ASSERT_TRUE(testsupport::writeFile(bodyFile, garbage));
  ProtocolCapture capture;
  Service->TimerCheckMailMessageTimer();
  EXPECT_EQ(
      capture.count(ptError,
                    QStringLiteral("TVelmoraMailService.TimerCheckMailMessageTimer... Mail.Loaded = false!")),
      1);
  EXPECT_GT(mail->AufMailMessageGeprüft(), 1.0);
  EXPECT_FALSE(mail->Loaded);
  // Compared byte for byte: a scan that fails to load a body must neither rewrite nor delete its
  // file, even though the mail is stamped and will not be examined again.
  EXPECT_EQ(testsupport::readFile(bodyFile), garbage);
  EXPECT_TRUE(Service->TimerCheckMailMessage.isActive());
}

}  // namespace
