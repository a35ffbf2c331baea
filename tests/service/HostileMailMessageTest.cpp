// Mail-server messages in received mails that reach for more than a message for the user:
// attachments whose local path names a file of ours, records that point a known link
// server elsewhere, records of servers we do not know. Each is delivered inside a received
// mail through the service's import scan; then the link connects to a scripted link server
// on 127.0.0.1, which asks for the message as an addressee would, and reads every frame.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSslSocket>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "../mailengine/ScriptedMailServer.h"
#include "../mailengine/TlsTestCert.h"
#include "CryptUtils.h"
#include "DateUtils.h"
#include "MailKontenTblUtils.h"
#include "MailModule.h"
#include "MailServerSocketUtils.h"
#include "MailServerTblUtils.h"
#include "MyEventHandlerUtils.h"
#include "OptionsUtils.h"
#include "ProtocolCapture.h"
#include "ServiceMailSupport.h"
#include "TestSupport.h"

using servicetest::guid;
using testsupport::ProtocolCapture;
using testsupport::ScriptedMailServer;

namespace {

constexpr char OwnIdentity[] = "1000000001";
constexpr char PeerIdentity[] = "2000000002";
constexpr char KnownKey[] = "0F1E2D3C4B5A69788796A5B4C3D2E1F0";
constexpr char KnownID[] = "AAAA0000BBBB1111CCCC2222DDDD3333";
constexpr char KnownPassword[] = "5EB63BBBE01EEED093CB22BB8F5ACDC3";
const QByteArray Secret = "-----BEGIN OPENSSH PRIVATE KEY----- Velmora-Geheimnis 7f3a";

// One hostile message file: its record and the key it is enciphered with (always one that
// the receiving side knows, or the import would never see it).
struct Hostile {
  const char* Name;
  QByteArray ServerKey;
  QByteArray ServerID;
  QByteArray ServerIP;
  qint32 ServerPort = 0;
  QString LocalFileName;
  // The message lands on the known server, so the peer's request for it is answered.
  bool OnKnownServer = true;
};

class HostileMailMessageTest : public servicetest::ServiceMailTest {
 protected:
  void SetUp() override {
    ServiceMailTest::SetUp();
    FSavedIdentity = Options->IdentityID();
    Options->SetIdentityID(OwnIdentity);
    MyEventHandler->OnRequestMailMessageFromServer =
        [](TMailServerSocket* Link, TMailServer*, TMailMessage* M) { Link->RequestMailMessageFromServer(M); };

    Tls = testsupport::makeTlsTestCert();
    ASSERT_FALSE(Tls.certificate.isNull());
    ASSERT_TRUE(TlsDir.isValid());
    ASSERT_TRUE(testsupport::writeFile(TlsDir.path() + QStringLiteral("/TrustedCABundle.pem"),
                                       Tls.certificate.toPem()));
    MailServerSockets->TlsFolder = TlsDir.path();
    Peer = std::make_unique<ScriptedMailServer>(Tls);
    Peer->password = KnownPassword;
    Peer->mac.clear();
    ASSERT_TRUE(Peer->Listen());
    // Where a record for an unknown server points: nothing may ever connect there.
    Elsewhere = std::make_unique<ScriptedMailServer>(Tls);
    Elsewhere->mac.clear();
    ASSERT_TRUE(Elsewhere->Listen());

    Known = MailServers->Add();
    Known->SetID(KnownID);
    Known->SetName("Relais");
    Known->SetKey(KnownKey);
    Known->SetPassword(KnownPassword);
    Known->SetIP("127.0.0.1");
    Known->SetPort(Peer->Port());
    Known->SetActive(true);

    // A file of this machine outside the data folder, as a private key would be.
    ASSERT_TRUE(Outside.isValid());
    ASSERT_FALSE(Outside.path().startsWith(testsupport::dataRoot()));
    SecretFile = Outside.path() + QStringLiteral("/id_rsa");
    ASSERT_TRUE(testsupport::writeFile(SecretFile, Secret));
    Service = std::make_unique<TVelmoraMailService>();
  }

  void TearDown() override {
    Service.reset();
    MailServerSockets->Clear();
    Peer.reset();
    Elsewhere.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MyEventHandler->OnRequestMailMessageFromServer = nullptr;
    Options->SetIdentityID(FSavedIdentity);
    ServiceMailTest::TearDown();
  }

  // The message file of the record, carried by a received mail with the mail-server
  // message header, as the engine files it. The part is named by PartID when one is given.
  TMail* deliver(const Hostile& H, const QByteArray& MessageID, const QByteArray& PartID = QByteArray()) {
    TMailMessageTransfer t;
    t.SetMailServerKey(H.ServerKey);
    t.SetMailServerID(H.ServerID);
    t.SetMailServerName("Angreifer");
    t.SetMailServerIP(H.ServerIP);
    t.SetMailServerPort(H.ServerPort);
    t.SetMailServerPassword(KnownPassword);
    t.SetMailMessageMessageID(MessageID);
    // It claims to be this workstation's own message, so that the link would hand out its files.
    t.SetMailMessageFromIdentityID(OwnIdentity);
    t.SetMailMessageToIdentityID(PeerIdentity);
    t.SetMailMessageExpiryDate(Now() + 2);
    TAttachment* a = t.MailMessageAttachments()->Add();
    a->SetFileName(QStringLiteral("id_rsa"));
    a->SetLocalFileName(H.LocalFileName);
    a->SetSize(qint32(Secret.size()));
    const servicetest::Part part{"application/octet-stream", QByteArray(),
                                 QStringLiteral("MailMessage-") +
                                     QString::fromLatin1(PartID.isEmpty() ? MessageID : PartID) +
                                     QStringLiteral(".bin"),
                                 EncryptAES128String(t.SaveToString(), KnownKey)};
    TMail* mail = servicetest::addReceivedMail(Konto, ++FMailNumber, {part});
    mail->SetIsMailMessage(true);
    return mail;
  }

  // Frames from our side that carry the secret, in the clear or under the server's key.
  int framesWithSecret() const {
    int n = 0;
    for (const QByteArray& p : Peer->payloads) n += p.contains(Secret);
    for (const auto& m : Peer->received)
      n += m->Data.contains(Secret) || DecryptAES128String(m->Data, KnownKey).contains(Secret);
    return n + Elsewhere->payloads.size();
  }

  TMailServer* Known = nullptr;
  std::unique_ptr<TVelmoraMailService> Service;
  testsupport::TlsTestCert Tls;
  QTemporaryDir TlsDir;
  QTemporaryDir Outside;
  QString SecretFile;
  std::unique_ptr<ScriptedMailServer> Peer;
  std::unique_ptr<ScriptedMailServer> Elsewhere;
  QByteArray FSavedIdentity;
  int FMailNumber = 0;
};

}  // namespace

TEST_F(HostileMailMessageTest, AReceivedRecordAddsAMessageAndNothingElse) {
  const QString mailFolder = testsupport::dataRoot() + QStringLiteral("/Velmora/Mail");
  const Hostile rows[] = {
      {"absolute path of a file outside the data folder", KnownKey, KnownID, "127.0.0.1", Peer->Port(),
       SecretFile},
      {"path that climbs out of the data folder with ../", KnownKey, KnownID, "127.0.0.1", Peer->Port(),
       mailFolder + u'/' + QDir(mailFolder).relativeFilePath(SecretFile)},
      {"relative path with ../", KnownKey, KnownID, "127.0.0.1", Peer->Port(),
       QDir::current().relativeFilePath(SecretFile)},
      {"known server moved to another address, under another ID and key case", QByteArray(KnownKey).toLower(),
       "BBBB0000BBBB1111CCCC2222DDDD3333", "203.0.113.66", 4444, SecretFile},
      {"unknown server", "UNBEKANNTER-SCHLUESSEL", "CCCC0000BBBB1111CCCC2222DDDD3333", "127.0.0.1",
       Elsewhere->Port(), SecretFile, false},
      {"unknown server that claims the known server's ID", "NOCH-EIN-SCHLUESSEL", KnownID, "127.0.0.1",
       Elsewhere->Port(), SecretFile, false},
  };
  // Each path really reaches the file from where the service runs.
  for (const Hostile& row : rows) ASSERT_TRUE(QFileInfo(row.LocalFileName).isFile()) << row.Name;
  EXPECT_TRUE(rows[1].LocalFileName.contains(QLatin1String("/../")));
  EXPECT_TRUE(rows[2].LocalFileName.startsWith(QLatin1String("../")));

  ProtocolCapture capture;
  int number = 700;
  for (const Hostile& row : rows) {
    SCOPED_TRACE(row.Name);
    const QByteArray messageID = guid(++number);
    TMail* mail = deliver(row, messageID);
    const int imported =
        capture.count(ptInfo, QStringLiteral("Nachricht wurde importiert und der View gemeldet!"));
    Service->TimerCheckMailMessageTimer();
    ASSERT_EQ(capture.count(ptInfo, QStringLiteral("Nachricht wurde importiert und der View gemeldet!")),
              imported + 1);
    TMailMessage* message = MailServers->MailMessageOfMessageID(messageID);
    ASSERT_TRUE(message);
    EXPECT_EQ(MailServers->MailServerOfMailMessage(message) == Known, row.OnKnownServer);
    EXPECT_EQ(mail->MailMessageID(), message->ID());
    ASSERT_EQ(message->Attachments()->Count(), 1);
    EXPECT_TRUE(message->Attachments()->GetItem(0)->LocalFileName().isEmpty());

    // The known server is where it was, as it was (checked before anything connects, so a
    // wrong address is never reached); every other server waits for the user.
    ASSERT_EQ(Known->IP(), QByteArray("127.0.0.1"));
    ASSERT_EQ(Known->Port(), qint32(Peer->Port()));
    EXPECT_TRUE(Known->Active());
    EXPECT_EQ(Known->ID(), QByteArray(KnownID));
    EXPECT_EQ(Known->Key(), QByteArray(KnownKey));
    EXPECT_EQ(MailServers->MailServerOfID(KnownID), Known);
    for (int i = 0; i < MailServers->Count(); ++i)
      EXPECT_TRUE(MailServers->GetItem(i) == Known || !MailServers->GetItem(i)->Active()) << i;

    // The link's next tick: it logs in at the known server (once), offers, and stays up.
    MailServerSockets->ConnectToMailServers();
    TMailServerSocket* link = MailServerSockets->MailServerSocketOfMailServerID(KnownID);
    ASSERT_TRUE(link);
    ASSERT_TRUE(testsupport::waitFor([&] { return link->HandshakeState() == HandshakeStateOk; }, 20000));
    MailServerSockets->ConnectToMailServers();
    EXPECT_EQ(MailServerSockets->Count(), 1);

    // The addressee asks for the message through the link server.
    const int answers = Peer->Count(msResponseMailMessageOverServer);
    const int notFound = capture.count(ptError, QStringLiteral("not found!"));
    Peer->Send(MessageTypeCommand, msRequestMailMessage, messageID, PeerIdentity);
    if (row.OnKnownServer) {
      ASSERT_TRUE(testsupport::waitFor(
          [&] { return Peer->Count(msResponseMailMessageOverServer) == answers + 1; }, 20000));
      TAttachments files;
      ASSERT_TRUE(files.LoadFromString(DecryptAES128String(Peer->received.back()->Data, KnownKey)));
      EXPECT_EQ(files.Count(), 0);
    } else {
      ASSERT_TRUE(testsupport::waitFor(
          [&] { return capture.count(ptError, QStringLiteral("not found!")) > notFound; }, 20000));
    }
    EXPECT_EQ(framesWithSecret(), 0);
    EXPECT_EQ(link->HandshakeState(), HandshakeStateOk);
  }
  // One link, one connection, to the known server only.
  EXPECT_EQ(Peer->connections, 1);
  EXPECT_EQ(Peer->logins, 1);
  EXPECT_EQ(Elsewhere->connections, 0);
  EXPECT_EQ(testsupport::readFile(SecretFile), Secret);
}

TEST_F(HostileMailMessageTest, ARecordReusingTheIDOfAMessageWeHoldIsNotImported) {
  // An outgoing message of ours with its message file, waiting to be sent with a mail.
  TMailMessage* own = Known->MailMessages()->Add();
  own->SetMessageID(guid(900));
  own->SetFromIdentityID(OwnIdentity);
  own->SetToIdentityID("3000000003");
  TMail ownMail(nullptr);
  ASSERT_TRUE(SaveMailMessage(&ownMail, Known, own, Known->Key()));
  const QString file = TMail::CreateSMTPMailMessageFileName(guid(900));
  const QByteArray before = testsupport::readFile(file);
  ASSERT_FALSE(before.isEmpty());

  // The part is named by a fresh ID, so the scan deciphers it; the record inside names ours.
  const Hostile row{
      "record with the ID of our own message", KnownKey, KnownID, "127.0.0.1", Peer->Port(), SecretFile};
  TMail* mail = deliver(row, guid(900), guid(901));
  ProtocolCapture capture;
  Service->TimerCheckMailMessageTimer();
  EXPECT_EQ(capture.count(ptInfo, QStringLiteral("wird entschl")), 1);
  EXPECT_EQ(capture.count(ptInfo, QStringLiteral("Nachricht wurde importiert")), 0);
  EXPECT_EQ(capture.count(ptError, QStringLiteral("TMail.ImportMailMessage... ")), 1);
  EXPECT_EQ(Known->MailMessages()->Count(), 1);
  EXPECT_EQ(MailServers->MailMessageOfMessageID(guid(900)), own);
  EXPECT_TRUE(testsupport::readFile(file) == before);
  EXPECT_TRUE(mail->MailMessageID().isEmpty());
  EXPECT_GT(mail->AufMailMessageGeprüft(), 1.0);
}
