// The link to a remote mail server, against a scripted server on 127.0.0.1 that speaks the
// frames and messages over TLS: handshake, offers, requests, responses with enciphered
// attachments, refused peers, hostile frames and reconnects.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include "CryptUtils.h"
#include "DateUtils.h"
#include "MailKontenTblUtils.h"
#include "MailServerSocketUtils.h"
#include "MailServerTblUtils.h"
#include "MyEventHandlerServiceUtils.h"
#include "MyEventHandlerUtils.h"
#include "OptionsUtils.h"
#include "ProtocolCapture.h"
#include "ScriptedMailServer.h"
#include "TestSupport.h"
#include "TlsTestCert.h"
#include "TransactionTransferUtils.h"
#include "WatchManagerUtils.h"

using testsupport::ScriptedMailServer;

namespace {

constexpr char OwnIdentity[] = "1000000001";
constexpr char PeerIdentity[] = "2000000002";
constexpr char ServerKey[] = "0F1E2D3C4B5A69788796A5B4C3D2E1F0";
constexpr char ServerPassword[] = "5EB63BBBE01EEED093CB22BB8F5ACDC3";
constexpr char ServerMac[] = "0A1B2C3D4E5F";

class MailServerLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tls = testsupport::makeTlsTestCert();
    ASSERT_FALSE(tls.certificate.isNull());
    ASSERT_TRUE(dir.isValid());
    // The link verifies the server against this bundle, as the mail connections do.
    ASSERT_TRUE(
        testsupport::writeFile(dir.path() + QStringLiteral("/TrustedCABundle.pem"), tls.certificate.toPem()));
    previousService = MailDataHooks->RunningAsService;
    MailDataHooks->RunningAsService = [] { return true; };
    previousIdentity = Options->IdentityID();
    Options->SetIdentityID(OwnIdentity);

    links.MailServerTable = &servers;
    links.TlsFolder = dir.path();
    links.ImportFolder = dir.path() + QStringLiteral("/Import");

    peer = std::make_unique<ScriptedMailServer>(tls);
    ASSERT_TRUE(peer->Listen());
    server = servers.Add();
    server->SetName("Relais");
    server->SetIP("127.0.0.1");
    server->SetPort(peer->Port());
    server->SetActive(true);
    server->SetKey(ServerKey);
    server->SetPassword(ServerPassword);
    server->SetMacAddress(ServerMac);

    MyEventHandler->OnRequestMailMessageFromServer =
        [](TMailServerSocket* link, TMailServer*, TMailMessage* m) { link->RequestMailMessageFromServer(m); };
    MyEventHandlerService->OnReadBytesStart = [this](TSocketRW*, quint32&) { ++readStart; };
    MyEventHandlerService->OnReadBytesRead = [this](TSocketRW*, quint32&) { ++readRead; };
    MyEventHandlerService->OnReadBytesEnd = [this](TPersistent*) { ++readEnd; };
  }

  void TearDown() override {
    links.Clear();
    peer.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MyEventHandler->OnRequestMailMessageFromServer = nullptr;
    MyEventHandlerService->OnReadBytesStart = nullptr;
    MyEventHandlerService->OnReadBytesRead = nullptr;
    MyEventHandlerService->OnReadBytesEnd = nullptr;
    MailDataHooks->RunningAsService = previousService;
    Options->SetIdentityID(previousIdentity);
    // No key or login value ever reaches a protocol entry.
    for (const auto& e : capture.entries) {
      EXPECT_FALSE(e.text.contains(QLatin1String(ServerKey))) << e.text.toStdString();
      EXPECT_FALSE(e.text.contains(QLatin1String(ServerPassword))) << e.text.toStdString();
    }
  }

  TMailMessage* AddMessage(const QByteArray& from, const QByteArray& to) {
    TMailMessage* m = server->MailMessages()->Add();
    m->SetCreated(Now());
    m->SetFromIdentityID(from);
    m->SetToIdentityID(to);
    m->SetFromEmailAddress(from == OwnIdentity ? "ich@example.org" : "du@example.org");
    return m;
  }

  TMailServerSocket* LoggedInLink() {
    links.ConnectToMailServers();
    TMailServerSocket* link = links.MailServerSocketOfMailServerID(server->ID());
    if (!link) return nullptr;
    if (!testsupport::waitFor([&] { return link->HandshakeState() == HandshakeStateOk; }, 20000))
      return nullptr;
    return link;
  }

  bool WaitClosed(TMailServerSocket* link) {
    return testsupport::waitFor(
        [&] { return link->WSocket && link->WSocket->state() == QAbstractSocket::UnconnectedState; }, 20000);
  }

  testsupport::ProtocolCapture capture;
  testsupport::TlsTestCert tls;
  QTemporaryDir dir;
  std::function<bool()> previousService;
  QByteArray previousIdentity;
  TMailServers servers;
  TMailServerSockets links;
  TMailServer* server = nullptr;
  std::unique_ptr<ScriptedMailServer> peer;
  int readStart = 0, readRead = 0, readEnd = 0;
};

}  // namespace

TEST_F(MailServerLinkTest, HandshakeOffersOwnMessagesAndAnswersRequestsWithTheirFiles) {
  TMailMessage* own = AddMessage(OwnIdentity, PeerIdentity);
  const QByteArray binary = [] {
    QByteArray b;
    for (int i = 0; i < 256; ++i) b += char(i);
    return b;
  }();
  const QString textFile = dir.path() + QStringLiteral("/Angebot.txt");
  const QString binFile = dir.path() + QStringLiteral("/Bild.bin");
  ASSERT_TRUE(testsupport::writeFile(textFile, "Hallo Welt"));
  ASSERT_TRUE(testsupport::writeFile(binFile, binary));
  for (const auto& [name, path, size] : {std::tuple{QStringLiteral("Angebot.txt"), textFile, 10},
                                         std::tuple{QStringLiteral("Bild.bin"), binFile, 256}}) {
    TAttachment* a = own->Attachments()->Add();
    a->SetFileName(name);
    a->SetLocalFileName(path);
    a->SetSize(size);
  }
  TMailMessage* theirs = AddMessage(PeerIdentity, OwnIdentity);
  theirs->Attachments()->Add()->SetFileName(QStringLiteral("Plan.txt"));

  TMailServerSocket* link = LoggedInLink();
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->RealConnected);
  EXPECT_EQ(link->ConnectionState, ConnectionStateConnected);

  // Handshake as the server saw it.
  ASSERT_TRUE(testsupport::waitFor([&] { return peer->Count(msSendTransactions) == 1; }, 20000));
  ASSERT_EQ(peer->received.size(), 5u);
  const TMessageCommand order[] = {msHello, msMyProperties, msLogin, msOk, msSendTransactions};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(peer->received[i]->Command, order[i]) << i;
    EXPECT_EQ(peer->received[i]->Counter, qint32(i + 1));
    EXPECT_TRUE(peer->received[i]->IsService);
    EXPECT_EQ(peer->received[i]->FromIdentityID, QByteArray(OwnIdentity));
  }
  TPartnerMessage partner;
  ASSERT_TRUE(partner.LoadFromString(peer->Last(msMyProperties)->Data));
  EXPECT_TRUE(partner.IsService);
  EXPECT_FALSE(partner.IsViewer);
  EXPECT_EQ(partner.RemotePort, qint32(peer->Port()));
  EXPECT_EQ(partner.IdentityID, QByteArray(OwnIdentity));
  EXPECT_EQ(peer->Last(msLogin)->Parameter1, QByteArray(ServerPassword));

  // The offer lists only this installation's open message, with names and sizes.
  const TSocketMessage* offer = peer->Last(msSendTransactions);
  EXPECT_EQ(offer->Parameter2, QByteArray(ServerKey));
  EXPECT_EQ(offer->Parameter3, QByteArray(ServerPassword));
  TTransactionTransfers transactions;
  ASSERT_TRUE(transactions.LoadFromString(offer->Data));
  ASSERT_EQ(transactions.Count(), 1);
  EXPECT_EQ(transactions.GetItem(0)->MailMessageMessageID(), own->MessageID());
  ASSERT_EQ(transactions.GetItem(0)->MailMessageAttachments()->Count(), 2);
  EXPECT_EQ(transactions.GetItem(0)->MailMessageAttachments()->GetItem(1)->FileName(),
            QStringLiteral("Bild.bin"));
  EXPECT_EQ(transactions.GetItem(0)->MailMessageAttachments()->GetItem(1)->Size(), 256);
  EXPECT_TRUE(own->MailMessageEvents()->MailMessageEventOfEventType(EventTypeUpload));

  // The next tick offers again, passes the deletion orders on and asks for the other's message.
  links.ConnectToMailServers();
  ASSERT_TRUE(testsupport::waitFor([&] { return peer->Count(msRequestMailMessageOverServer) == 1; }, 20000));
  EXPECT_EQ(peer->Count(msSendTransactions), 2);
  EXPECT_EQ(peer->Count(msSendDeletedTransactions), 1);
  EXPECT_EQ(peer->Last(msRequestMailMessageOverServer)->Parameter1, theirs->MessageID());
  EXPECT_EQ(theirs->TryToGetCount(), 1);
  EXPECT_TRUE(theirs->MailMessageEvents()->MailMessageEventOfEventType(EventTypeRequestData));

  // The server relays the addressee's request for our message: the files go out enciphered.
  auto request = peer->Message(MessageTypeCommand, msRequestMailMessage);
  request->Data = own->SaveToString();
  request->Parameter1 = own->MessageID();
  request->Parameter2 = PeerIdentity;
  request->Parameter3 = "du@example.org";
  peer->Send(*request);
  ASSERT_TRUE(testsupport::waitFor([&] { return peer->Count(msResponseMailMessageOverServer) == 1; }, 20000));
  const TSocketMessage* response = peer->Last(msResponseMailMessageOverServer);
  EXPECT_EQ(response->Parameter1, own->MessageID());
  EXPECT_EQ(response->ToIdentityID, QByteArray(PeerIdentity));
  TAttachments files;
  ASSERT_TRUE(files.LoadFromString(DecryptAES128String(response->Data, ServerKey)));
  ASSERT_EQ(files.Count(), 2);
  EXPECT_EQ(files.GetItem(0)->Bytes(), QByteArray("Hallo Welt"));
  EXPECT_EQ(files.GetItem(1)->Bytes(), binary);
  EXPECT_GE(own->TransferedAt(), 1);
  EXPECT_EQ(own->MailMessageEvents()->GetItem(own->MailMessageEvents()->Count() - 1)->Error(),
            QByteArray("2 Dateien wurden \xFC"
                       "bertragen"));

  // The server sends the other's files; each lands in the message's folder of the import
  // folder, names made safe and repeated names numbered.
  TAttachments sent;
  QByteArray big(700000, '\0');
  for (qsizetype i = 0; i < big.size(); ++i) big[i] = char((i * 7) % 253);
  const std::pair<QString, QByteArray> parts[] = {{QStringLiteral("Plan.txt"), "erste"},
                                                  {QStringLiteral("Plan.txt"), "zweite"},
                                                  {QStringLiteral("../../Boese.txt"), big}};
  for (const auto& [name, bytes] : parts) {
    TAttachment* a = sent.Add();
    a->SetFileName(name);
    a->SetLocalFileName(QStringLiteral("C:/Daten/") + name);
    a->SetBytes(bytes);
  }
  auto answer = peer->Message(MessageTypeCommand, msResponseMailMessage);
  answer->Parameter1 = theirs->MessageID();
  answer->Parameter2 = PeerIdentity;
  answer->Parameter3 = "du@example.org";
  answer->Data = EncryptAES128String(sent.SaveToString(), ServerKey);
  const int endsBefore = readEnd;
  const mode_t oldMask = ::umask(022);
  peer->Send(*answer);
  const bool imported = testsupport::waitFor([&] { return theirs->TransferedAt() >= 1; }, 60000);
  ::umask(oldMask);
  ASSERT_TRUE(imported);
  const QString folder = links.ImportFolder + u'/' + QString::fromLatin1(theirs->MessageID());
  // The import folder is the user's alone, whatever the umask would allow.
  EXPECT_EQ(QFileInfo(folder).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
            QFile::Permissions());
  EXPECT_EQ(testsupport::readFile(folder + QStringLiteral("/Plan.txt")), QByteArray("erste"));
  EXPECT_EQ(testsupport::readFile(folder + QStringLiteral("/Plan.txt_2")), QByteArray("zweite"));
  const QStringList stored = QDir(folder).entryList(QDir::Files);
  EXPECT_EQ(stored.size(), 3) << stored.join(u',').toStdString();
  EXPECT_FALSE(QFile::exists(links.ImportFolder + QStringLiteral("/Boese.txt")));
  EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/Boese.txt")));
  ASSERT_EQ(theirs->Attachments()->Count(), 3);
  EXPECT_EQ(theirs->Attachments()->GetItem(0)->LocalFileName(), folder + QStringLiteral("/Plan.txt"));
  EXPECT_TRUE(theirs->MailMessageEvents()->MailMessageEventOfEventType(EventTypeTransfered));
  // A frame larger than one receive raised the progress events.
  EXPECT_GT(readStart, 0);
  EXPECT_GT(readRead, 0);
  EXPECT_GT(readEnd, endsBefore);

  // History commands act only on this server's messages.
  auto blocked = peer->Message(MessageTypeCommand, msMailMessageBlocket);
  blocked->Parameter1 = own->MessageID();
  peer->Send(*blocked);
  ASSERT_TRUE(testsupport::waitFor([&] { return own->Blocket(); }, 20000));
  EXPECT_EQ(own->MailMessageEvents()->MailMessageEventOfEventType(EventTypeBlocket)->Partner(),
            QByteArray("Relais-PC"));
  auto unknown = peer->Message(MessageTypeCommand, msBadServerKey);
  unknown->Parameter1 = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF";
  peer->Send(*unknown);
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return capture.count(ptError, QStringLiteral("msBadServerKey... kann MailMessage")) == 1; },
      20000));
}

TEST_F(MailServerLinkTest, RequestsForForeignOrUnknownMessagesAreNotAnswered) {
  TMailMessage* own = AddMessage(OwnIdentity, PeerIdentity);
  TMailMessage* theirs = AddMessage(PeerIdentity, OwnIdentity);
  TMailServerSocket* link = LoggedInLink();
  ASSERT_TRUE(link);
  int notFound = 0;
  MyEventHandler->OnSendMailMessageNotFoundToView = [&](TMailMessage*) { ++notFound; };
  struct Row {
    QByteArray messageID;
    QByteArray asker;
    QString entry;
  };
  const Row rows[] = {
      {"ABABABABABABABABABABABABABABABAB", PeerIdentity, QStringLiteral("not found!")},
      {theirs->MessageID(), PeerIdentity, QStringLiteral("ist nicht f\u00fcr")},
      {own->MessageID(), "3000000003", QStringLiteral("ist nicht f\u00fcr")},
  };
  for (const Row& row : rows) {
    const int before = capture.count(ptError, row.entry);
    auto request = peer->Message(MessageTypeCommand, msRequestMailMessage);
    request->Parameter1 = row.messageID;
    request->Parameter2 = row.asker;
    peer->Send(*request);
    EXPECT_TRUE(testsupport::waitFor([&] { return capture.count(ptError, row.entry) > before; }, 20000))
        << row.entry.toStdString();
  }
  MyEventHandler->OnSendMailMessageNotFoundToView = nullptr;
  EXPECT_EQ(notFound, 1);
  EXPECT_EQ(peer->Count(msResponseMailMessageOverServer), 0);
  EXPECT_LT(own->TransferedAt(), 1);
}

TEST_F(MailServerLinkTest, AResponseUnderAnotherKeyImportsNothing) {
  TMailMessage* theirs = AddMessage(PeerIdentity, OwnIdentity);
  TMailServerSocket* link = LoggedInLink();
  ASSERT_TRUE(link);
  TAttachments sent;
  sent.Add()->SetFileName(QStringLiteral("Plan.txt"));
  sent.GetItem(0)->SetBytes("geheim");
  auto answer = peer->Message(MessageTypeCommand, msResponseMailMessage);
  answer->Parameter1 = theirs->MessageID();
  answer->Data = EncryptAES128String(sent.SaveToString(), "FALSCHERSCHLUESSEL00000000000000");
  peer->Send(*answer);
  ASSERT_TRUE(
      testsupport::waitFor([&] { return capture.count(ptError, QStringLiteral("bad Key!")) == 1; }, 20000));
  EXPECT_LT(theirs->TransferedAt(), 1);
  EXPECT_EQ(theirs->MailMessageEvents()->MailMessageEventOfEventType(EventTypeError)->Error(),
            QByteArray("bad Key"));
  EXPECT_FALSE(QDir(links.ImportFolder + u'/' + QString::fromLatin1(theirs->MessageID())).exists());
  EXPECT_EQ(link->HandshakeState(), HandshakeStateOk);
}

TEST_F(MailServerLinkTest, AMessageWithoutFilesIsAnsweredWithEmptyData) {
  TMailMessage* own = AddMessage(OwnIdentity, PeerIdentity);
  ASSERT_TRUE(LoggedInLink());
  auto request = peer->Message(MessageTypeCommand, msRequestMailMessage);
  request->Parameter1 = own->MessageID();
  request->Parameter2 = QByteArray(PeerIdentity).toLower();
  peer->Send(*request);
  ASSERT_TRUE(testsupport::waitFor([&] { return peer->Count(msResponseMailMessageOverServer) == 1; }, 20000));
  EXPECT_TRUE(peer->Last(msResponseMailMessageOverServer)->Data.isEmpty());
  EXPECT_GE(own->TransferedAt(), 1);
  EXPECT_EQ(own->MailMessageEvents()->MailMessageEventOfEventType(EventTypeTransfered)->Error(),
            QByteArray("0 Dateien wurden \xFC"
                       "bertragen"));
}

TEST_F(MailServerLinkTest, ATickDuringTheLoginOffersAndAsksNothing) {
  AddMessage(OwnIdentity, PeerIdentity);
  TMailMessage* theirs = AddMessage(PeerIdentity, OwnIdentity);
  peer->answerHello = false;
  links.ConnectToMailServers();
  ASSERT_TRUE(testsupport::waitFor([&] { return peer->Count(msHello) == 1; }, 20000));
  links.ConnectToMailServers();
  testsupport::waitFor([] { return false; }, 200);
  EXPECT_EQ(peer->received.size(), 1u);
  EXPECT_EQ(theirs->TryToGetCount(), 0);
  EXPECT_EQ(theirs->MailMessageEvents()->Count(), 0);
}

// A server that refuses the login, or that is not the one set up, gets no offer: the key
// and the messages stay here.
TEST_F(MailServerLinkTest, RefusedPeersGetNoOffer) {
  struct Row {
    const char* name;
    std::function<void(ScriptedMailServer&)> setUp;
    THandshakeState state;
    QString entry;
    int loginsSent;
  };
  const Row rows[] = {
      {"wrong password", [](ScriptedMailServer& p) { p.password = "ANDERES"; }, HandshakeStateAckBadPassword,
       QStringLiteral("Das Passwort ist falsch!"), 1},
      {"foreign MAC address", [](ScriptedMailServer& p) { p.mac = "99:88:77:66:55:44"; }, HandshakeStateNone,
       QStringLiteral("fremden MAC-Adresse"), 0},
  };
  AddMessage(OwnIdentity, PeerIdentity);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    links.Clear();
    peer = std::make_unique<ScriptedMailServer>(tls);
    ASSERT_TRUE(peer->Listen());
    server->SetPort(peer->Port());
    row.setUp(*peer);
    links.ConnectToMailServers();
    TMailServerSocket* link = links.MailServerSocketOfMailServerID(server->ID());
    ASSERT_TRUE(link);
    ASSERT_TRUE(testsupport::waitFor([&] { return capture.count(ptError, row.entry) > 0; }, 20000));
    ASSERT_TRUE(WaitClosed(link));
    EXPECT_EQ(link->HandshakeState(), row.state);
    EXPECT_FALSE(link->RealConnected);
    EXPECT_EQ(peer->Count(msLogin), row.loginsSent);
    EXPECT_EQ(peer->Count(msSendTransactions), 0);
    // The next tick tries again and is refused again.
    links.ConnectToMailServers();
    ASSERT_TRUE(testsupport::waitFor([&] { return capture.count(ptError, row.entry) > 1; }, 20000));
    EXPECT_EQ(peer->Count(msSendTransactions), 0);
  }
}

// Whatever breaks the link's rules closes the connection before anything else is read.
TEST_F(MailServerLinkTest, HostileInputClosesTheLink) {
  struct Row {
    const char* name;
    bool afterLogin;
    std::function<void(ScriptedMailServer&)> act;
    QString entry;
  };
  const Row rows[] = {
      {"length prefix that is no number", true, [](ScriptedMailServer& p) { p.SendRaw("x5;Hallo"); },
       QStringLiteral("ungültiger Rahmen")},
      // Only the announcement and a first piece: the cap acts before the frame is complete.
      {"frame above the cap before the login", false,
       [](ScriptedMailServer& p) { p.SendRaw("70000;" + QByteArray(1000, 'A')); },
       QStringLiteral("überschreitet die Grenze")},
      {"server that never answers the hello", false, [](ScriptedMailServer&) {},
       QStringLiteral("nicht rechtzeitig")},
      {"payload that is no message", true, [](ScriptedMailServer& p) { p.SendRaw("5;Hallo"); },
       QStringLiteral("nicht lesbar")},
      {"command before the login", false,
       [](ScriptedMailServer& p) {
         auto m = p.Message(MessageTypeCommand, msMailMessageBlocket);
         p.Send(*m);
       },
       QStringLiteral("vor der Anmeldung")},
  };
  TMailMessage* own = AddMessage(OwnIdentity, PeerIdentity);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    links.Clear();
    peer = std::make_unique<ScriptedMailServer>(tls);
    ASSERT_TRUE(peer->Listen());
    server->SetPort(peer->Port());
    peer->answerHello = row.afterLogin;
    links.ConnectToMailServers();
    TMailServerSocket* link = links.MailServerSocketOfMailServerID(server->ID());
    ASSERT_TRUE(link);
    // Short enough for the silent server, long enough for every other row.
    link->LoginTimeoutMs = 3000;
    if (row.afterLogin)
      ASSERT_TRUE(testsupport::waitFor([&] { return link->HandshakeState() == HandshakeStateOk; }, 20000));
    else
      ASSERT_TRUE(testsupport::waitFor([&] { return peer->Count(msHello) == 1; }, 20000));
    row.act(*peer);
    ASSERT_TRUE(WaitClosed(link));
    EXPECT_GE(capture.count(ptError, row.entry) + capture.count(ptException, row.entry), 1);
    EXPECT_EQ(link->ConnectionState, ConnectionStateAckError);
    EXPECT_NE(link->HandshakeState(), HandshakeStateOk);
    EXPECT_FALSE(own->Blocket());
  }
}

TEST_F(MailServerLinkTest, BrokenConnectionsAreRetriedByTheLinkTimer) {
  AddMessage(OwnIdentity, PeerIdentity);
  // Nobody listens yet: the first attempt fails.
  const quint16 port = testsupport::freePort();
  peer = std::make_unique<ScriptedMailServer>(tls);
  server->SetPort(port);
  // The service's link timer, ticking fast; nothing else of the watch manager runs.
  TWatchManager watch;
  watch.RunningAsService = [] { return true; };
  watch.ConnectToMailServers = [this] { links.ConnectToMailServers(); };
  watch.DownloadFirstInterval = watch.CheckIndexInterval = 3600000;
  watch.ConnectFirstInterval = 0;
  watch.ConnectInterval = 50;
  watch.InitialisizeTimer();
  watch.TimerCheckIndex()->stop();
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        TMailServerSocket* l = links.MailServerSocketOfMailServerID(server->ID());
        return l && l->ConnectionState == ConnectionStateConnectError;
      },
      20000));
  TMailServerSocket* link = links.MailServerSocketOfMailServerID(server->ID());
  ASSERT_TRUE(peer->Listen(port));
  ASSERT_TRUE(testsupport::waitFor([&] { return link->HandshakeState() == HandshakeStateOk; }, 20000));
  EXPECT_EQ(peer->logins, 1);

  // The server drops the connection; a later tick connects and logs in again.
  peer->current->abort();
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return peer->logins == 2 && link->HandshakeState() == HandshakeStateOk; }, 20000));
  EXPECT_EQ(links.Count(), 1);
}

TEST_F(MailServerLinkTest, AServerWithAnUntrustedCertificateIsNotSpokenTo) {
  const testsupport::TlsTestCert other = testsupport::makeTlsTestCert();
  peer = std::make_unique<ScriptedMailServer>(other);
  ASSERT_TRUE(peer->Listen());
  server->SetPort(peer->Port());
  AddMessage(OwnIdentity, PeerIdentity);
  links.ConnectToMailServers();
  TMailServerSocket* link = links.MailServerSocketOfMailServerID(server->ID());
  ASSERT_TRUE(link);
  ASSERT_TRUE(
      testsupport::waitFor([&] { return link->ConnectionState == ConnectionStateConnectError; }, 20000));
  ASSERT_TRUE(WaitClosed(link));
  EXPECT_TRUE(peer->received.empty());
  EXPECT_NE(link->HandshakeState(), HandshakeStateOk);
}

TEST_F(MailServerLinkTest, OutsideTheServiceALinkDoesNothing) {
  MailDataHooks->RunningAsService = [] { return false; };
  AddMessage(OwnIdentity, PeerIdentity);
  TMailServerSocket* link = links.AddEx(server);
  EXPECT_EQ(link->MailServerID(), server->ID());
  EXPECT_EQ(link->ConnectionString(), "127.0.0.1:" + QByteArray::number(peer->Port()));
  EXPECT_FALSE(link->InitialisizeSocket());
  EXPECT_FALSE(link->DoConnect(server->IP(), server->Port()));
  EXPECT_EQ(link->WSocket, nullptr);
  EXPECT_FALSE(link->Connected());
  EXPECT_FALSE(link->DoDisconnect());
  EXPECT_TRUE(link->CreateTransactionList().isEmpty());
  EXPECT_FALSE(link->SendOpenTransactions());
  EXPECT_FALSE(link->DoSendString(new TSocketMessage(), true));
  testsupport::waitFor([] { return false; }, 100);
  EXPECT_EQ(peer->server.hasPendingConnections(), false);
  EXPECT_TRUE(peer->received.empty());
}

TEST(MailServerLinkTable, LookUpsAndMirror) {
  TMailServers servers;
  TMailServer* server = servers.Add();
  server->SetName("Relais");
  server->SetIP("10.0.0.1");
  server->SetPort(14091);
  TMailServerSockets links;
  links.MailServerTable = &servers;
  TMailServerSocket* link = links.AddEx(server);
  EXPECT_EQ(link->DisplayString(), QByteArray("Relais"));
  EXPECT_EQ(links.MailServerSocketOfMailServerID(server->ID().toLower()), link);
  EXPECT_EQ(links.MailServerSocketOfID(link->ID().toLower()), link);
  EXPECT_EQ(links.MailServerSocketOfID(QByteArray()), nullptr);
  EXPECT_EQ(links.MailServerSocketOfMailServerID(QByteArray()), nullptr);

  // The client's mirror takes the service's link by ID and finds its server afterwards.
  TMailServerSockets mirror;
  mirror.MailServerTable = &servers;
  bool added = false;
  auto* copy = static_cast<TMailServerSocket*>(mirror.MergeBytes(link->SaveToString(), added));
  ASSERT_TRUE(copy);
  EXPECT_TRUE(added);
  EXPECT_EQ(copy->IP(), QByteArray("10.0.0.1"));
  EXPECT_EQ(copy->Port(), 14091);
  EXPECT_EQ(copy->DisplayString(), QByteArray("MailServer is nil!"));
  mirror.UpdateMailServerPointer();
  EXPECT_EQ(copy->MailServer, server);
  EXPECT_EQ(mirror.MergeBytes(link->SaveToString(), added), copy);
  EXPECT_FALSE(added);
  EXPECT_EQ(mirror.MergeBytes("kein Datensatz", added), nullptr);

  links.DeleteMailServerSocketOfMailServer(server);
  EXPECT_EQ(links.Count(), 0);
}

TEST(MailServerLinkTable, AnEntryFreesItsLampWithItself) {
  TMailServers servers;
  TMailServer* first = servers.Add();
  TMailServer* second = servers.Add();
  TMailServerSockets links;
  links.MailServerTable = &servers;
  TMailServerSocket* firstLink = links.AddEx(first);
  TMailServerSocket* secondLink = links.AddEx(second);
  QPointer<QObject> firstLamp = new QObject;
  firstLink->FMXImage = firstLamp.data();
  // A lamp freed before its entry (its form went first) leaves an empty slot behind.
  auto* secondLamp = new QObject;
  secondLink->FMXImage = secondLamp;
  delete secondLamp;
  EXPECT_TRUE(secondLink->FMXImage.isNull());

  links.DeleteMailServerSocketOfMailServer(first);
  EXPECT_TRUE(firstLamp.isNull());
  EXPECT_EQ(links.Count(), 1);
  links.DeleteMailServerSocketOfMailServer(second);
  EXPECT_EQ(links.Count(), 0);
}
