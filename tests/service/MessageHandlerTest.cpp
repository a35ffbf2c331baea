// The service's TLS listener against the client's real connector and raw TLS peers on
// 127.0.0.1: login with the certificate the service made itself, bad login, the handshake
// watchdog, the connection limit, the frame cap before login, the table reload on a
// viewer's leave, and the service's own certificate files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

#include "../../client/shell/ServiceConnectorUtils.h"
#include "MessageHandlerUtils.h"
#include "MyEventHandlerServiceUtils.h"
#include "SSLManagerUtils.h"
#include "ServiceLinkUtils.h"
#include "ServiceOptionsUtils.h"
#include "ShellUtils.h"
#include "TestSupport.h"

using testsupport::freePort;
using testsupport::waitFor;

namespace {

constexpr int Wait = 15000;

// A TLS peer that speaks only what the test makes it say.
class RawPeer {
 public:
  explicit RawPeer(quint16 Port) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    Socket.setSslConfiguration(config);
    QObject::connect(&Socket, &QAbstractSocket::disconnected, [this] { Disconnected = true; });
    Socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), Port);
    Link = std::make_unique<TLinkConnection>(&Socket, 600000);
    Link->OnMessage = [this](TLinkConnection*, TSocketMessage& m) {
      Received.append(m.Command);
      Identities.append(m.IdentityID);
    };
  }
  bool Encrypted() {
    return waitFor([this] { return Socket.isEncrypted() || Disconnected; }, Wait) && !Disconnected;
  }
  void Send(TMessageType Type, TMessageCommand Command, const QByteArray& Data = {},
            const QByteArray& P1 = {}) {
    auto m = CreateLinkMessage(Type, Command, P1, {}, {}, {}, Data, UpdateActionEmpty, "RAWPEER", true);
    Link->Send(*m);
  }
  void SendRaw(const QByteArray& Bytes) { Socket.write(Bytes); }
  bool GotReply(TMessageCommand Command) {
    return waitFor([&] { return Received.contains(Command); }, Wait);
  }
  bool ClosedByService() {
    return waitFor([this] { return Disconnected; }, Wait);
  }

  QSslSocket Socket;
  std::unique_ptr<TLinkConnection> Link;
  QList<TMessageCommand> Received;
  QList<QByteArray> Identities;
  bool Disconnected = false;
};

QByteArray PartnerData(const QByteArray& Mac, bool IsViewer) {
  TPartnerMessage p;
  p.ArbeitsplatzName = "Platz";
  p.IdentityID = "RAWPEER";
  p.MacAddress = Mac;
  p.Description = "Viewer";
  p.IsViewer = IsViewer;
  return p.SaveToString();
}

class MessageHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FSavedMax = ServiceOptions->MaxConnections();
    ServiceOptions->SetMaxConnections(0);
    Handler.LoadClasses = [this] {
      ++Reloads;
      return true;
    };
    Handler.OnCommand = [this](TTCPClientItemEx*, TSocketMessage& m) { Commands.append(m.Command); };
    // Only the watchdog may close within a test's waits.
    Handler.LoginTimeoutMs = 600000;
    // The service module restarts its watchdog timer on this hub event; the tests run the
    // tick themselves, so a slow handshake under the sanitizers cannot be cut short.
    MyEventHandlerService->OnCheckbombardement = [this](TPersistent*) { ++WatchdogRestarts; };
    Handler.InitialisizeServerSocket();
    Port = freePort();
    ASSERT_TRUE(Handler.ActivateSocketServer("127.0.0.1", Port));
  }
  void TearDown() override {
    MyEventHandlerService->OnCheckbombardement = nullptr;
    ServiceOptions->SetMaxConnections(FSavedMax);
  }

  // A connector of the client that has logged in, or nullptr.
  std::unique_ptr<TServiceConnector> LoggedInViewer() {
    auto c = std::make_unique<TServiceConnector>();
    c->DoConnect("127.0.0.1", Port);
    if (!waitFor([&] { return c->LoggedIn(); }, Wait)) return nullptr;
    return c;
  }
  bool ServerHolds(int Count) {
    return waitFor([&] { return int(Handler.Clients().size()) == Count; }, Wait);
  }

  TMessageHandler Handler;
  int WatchdogRestarts = 0;
  quint16 Port = 0;
  int Reloads = 0;
  QList<TMessageCommand> Commands;

 private:
  qint32 FSavedMax = 0;
};

TEST_F(MessageHandlerTest, ViewerLogsInWithTheServiceCertificateAndItsLeaveReloadsTables) {
  auto viewer = LoggedInViewer();
  ASSERT_TRUE(viewer);
  // The connector asks for its table right after the login: the command gets through.
  ASSERT_TRUE(waitFor([&] { return Commands.contains(msGetTableData); }, Wait));
  ASSERT_EQ(Handler.Clients().size(), 1u);
  const TTCPClientItemEx* client = Handler.Clients().front().get();
  EXPECT_TRUE(client->AcceptsCommands());
  EXPECT_EQ(client->HandshakeState(), HandshakeStateOk);
  EXPECT_EQ(client->Description, "Viewer");
  EXPECT_EQ(client->MacAddress, GetMacAddress());
  EXPECT_EQ(Handler.ClientExistCount(GetMacAddress()), 1);
  EXPECT_EQ(Reloads, 0);

  viewer->DoDisconnect();
  ASSERT_TRUE(ServerHolds(0));
  EXPECT_EQ(Reloads, 1);
}

TEST_F(MessageHandlerTest, BadLoginIsAnsweredAndClosedAndNeverReloads) {
  Handler.LoginValue = "00000000000000000000000000000000";
  TServiceConnector viewer;
  viewer.DoConnect("127.0.0.1", Port);
  ASSERT_TRUE(waitFor([&] { return viewer.HandshakeState == HandshakeStateAckBadPassword; }, Wait));
  ASSERT_TRUE(ServerHolds(0));
  EXPECT_FALSE(viewer.LoggedIn());
  // A viewer that never logged in changed nothing the service must reload.
  EXPECT_EQ(Reloads, 0);
  EXPECT_TRUE(Commands.isEmpty());
}

TEST_F(MessageHandlerTest, WatchdogClosesPeersWithoutIdentityAndKeepsTheOthers) {
  auto viewer = LoggedInViewer();
  ASSERT_TRUE(viewer);
  RawPeer silent(Port);
  ASSERT_TRUE(silent.Encrypted());
  RawPeer helloOnly(Port);
  ASSERT_TRUE(helloOnly.Encrypted());
  helloOnly.Send(MessageTypeHandshake, msHello);
  ASSERT_TRUE(helloOnly.GotReply(msAckHello));
  RawPeer identified(Port);
  ASSERT_TRUE(identified.Encrypted());
  identified.Send(MessageTypeHandshake, msMyProperties, PartnerData("0A0B0C0D0E0F", true));
  ASSERT_TRUE(identified.GotReply(msAckMyProperties));
  // Every accept and every finished TLS handshake restarts the watchdog.
  EXPECT_EQ(WatchdogRestarts, 8);

  Handler.CheckBombardement();
  EXPECT_TRUE(silent.ClosedByService());
  EXPECT_TRUE(helloOnly.ClosedByService());
  ASSERT_TRUE(ServerHolds(2));
  EXPECT_FALSE(identified.Disconnected);
  EXPECT_TRUE(viewer->LoggedIn());
}

// The watchdog judges only peers that could have sent their identity: one whose TLS handshake
// is not done (the busy service's own share of it may take longer than the watchdog's second)
// stays, and its login deadline ends it.
TEST_F(MessageHandlerTest, APeerStillInItsTlsHandshakeIsLeftToTheLoginDeadline) {
  Handler.LoginTimeoutMs = 1500;
  QTcpSocket plain;
  bool closed = false;
  QObject::connect(&plain, &QAbstractSocket::disconnected, [&] { closed = true; });
  plain.connectToHost(QStringLiteral("127.0.0.1"), Port);
  ASSERT_TRUE(plain.waitForConnected(Wait));
  ASSERT_TRUE(ServerHolds(1));
  Handler.CheckBombardement();
  QCoreApplication::processEvents();
  EXPECT_FALSE(closed);
  EXPECT_FALSE(Handler.Clients().front()->Closed());
  EXPECT_TRUE(waitFor([&] { return closed; }, Wait));
  EXPECT_TRUE(ServerHolds(0));
}

TEST_F(MessageHandlerTest, ConnectionLimitRefusesTheNextPeerUntilOneLeaves) {
  ServiceOptions->SetMaxConnections(1);
  auto viewer = LoggedInViewer();
  ASSERT_TRUE(viewer);
  RawPeer refused(Port);
  EXPECT_TRUE(refused.ClosedByService());
  EXPECT_TRUE(refused.Received.isEmpty());
  EXPECT_TRUE(viewer->LoggedIn());

  viewer->DoDisconnect();
  ASSERT_TRUE(ServerHolds(0));
  auto next = LoggedInViewer();
  EXPECT_TRUE(next);
}

struct FrameCase {
  const char* name;
  int payloadBytes;
  bool closes;
};

class MessageHandlerFrameTest : public MessageHandlerTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(MessageHandlerFrameTest, FrameCapBeforeLogin) {
  const FrameCase& c = GetParam();
  RawPeer peer(Port);
  ASSERT_TRUE(peer.Encrypted());
  peer.Send(MessageTypeHandshake, msMyProperties, PartnerData("0A0B0C0D0E0F", true));
  ASSERT_TRUE(peer.GotReply(msAckMyProperties));
  // A command before the login and a frame of the given size that reads as no message.
  peer.Send(MessageTypeCommand, msGetTableData);
  peer.SendRaw(BuildLengthFrame(QByteArray(c.payloadBytes, 'x')));
  if (c.closes) {
    EXPECT_TRUE(peer.ClosedByService());
  } else {
    peer.Send(MessageTypeHandshake, msHello);
    EXPECT_TRUE(peer.GotReply(msAckHello));
    EXPECT_FALSE(peer.Disconnected);
  }
  EXPECT_TRUE(Commands.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, MessageHandlerFrameTest,
                         ::testing::Values(FrameCase{"AtTheCap", 64 * 1024, false},
                                           FrameCase{"OneOverTheCap", 64 * 1024 + 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// What a raw peer must send to be a logged-in viewer.
bool LogIn(RawPeer& Peer, TMessageHandler& Handler, const QByteArray& Mac) {
  Handler.LoginValue = "0123456789ABCDEF0123456789ABCDEF";
  if (!Peer.Encrypted()) return false;
  Peer.Send(MessageTypeHandshake, msMyProperties, PartnerData(Mac, true));
  Peer.Send(MessageTypeHandshake, msLogin, {}, Handler.LoginValue);
  if (!Peer.GotReply(msAckLogin)) return false;
  Peer.Link->SetLoggedIn();
  return true;
}

TEST_F(MessageHandlerTest, LoggedInViewerIsCutOffAtTheFrameCapOfTheLink) {
  RawPeer peer(Port);
  ASSERT_TRUE(LogIn(peer, Handler, "0A0B0C0D0E0F"));
  ASSERT_EQ(Handler.Clients().size(), 1u);
  EXPECT_EQ(Handler.Clients().front()->Link.SocketRW()->MaxFrameSize(), FrameLimitAfterLogin);
  // Above the cap before login, far below the one after: read and dropped as no message.
  peer.SendRaw(BuildLengthFrame(QByteArray(1024 * 1024, 'x')));
  peer.Send(MessageTypeHandshake, msHello);
  ASSERT_TRUE(peer.GotReply(msAckHello));
  // A frame of 1 GiB is refused from its length alone, before anything is held for it.
  peer.SendRaw("1073741824;" + QByteArray(64 * 1024, 'x'));
  EXPECT_TRUE(peer.ClosedByService());
  EXPECT_TRUE(ServerHolds(0));
}

TEST_F(MessageHandlerTest, RepliesOfTheServiceCarryNoIdentity) {
  const QByteArray ownIdentity = ServiceOptions->IdentityID();
  ASSERT_FALSE(ownIdentity.isEmpty());
  RawPeer peer(Port);
  ASSERT_TRUE(peer.Encrypted());
  peer.Send(MessageTypeHandshake, msHello);
  ASSERT_TRUE(peer.GotReply(msAckHello));
  ASSERT_TRUE(LogIn(peer, Handler, "0A0B0C0D0E0F"));
  RawPeer refused(Port);
  ASSERT_TRUE(refused.Encrypted());
  refused.Send(MessageTypeHandshake, msMyProperties, PartnerData("0A0B0C0D0E10", true));
  refused.Send(MessageTypeHandshake, msLogin, {}, "falsch");
  ASSERT_TRUE(refused.GotReply(msBadPassword));
  Handler.SendShutDownToAnyClients();
  ASSERT_TRUE(peer.GotReply(msServiceShutDown));
  EXPECT_EQ(peer.Received,
            (QList<TMessageCommand>{msAckHello, msAckMyProperties, msAckLogin, msServiceShutDown}));
  EXPECT_EQ(refused.Received, (QList<TMessageCommand>{msAckMyProperties, msBadPassword}));
  for (const QByteArray& identity : peer.Identities + refused.Identities)
    EXPECT_TRUE(identity.isEmpty()) << identity.constData();
}

TEST_F(MessageHandlerTest, SecondLoginOfOneWorkstationClosesTheOlderOnly) {
  auto first = LoggedInViewer();
  ASSERT_TRUE(first);
  // The same MAC address without a login changes nothing.
  RawPeer unauthenticated(Port);
  ASSERT_TRUE(unauthenticated.Encrypted());
  unauthenticated.Send(MessageTypeHandshake, msMyProperties, PartnerData(GetMacAddress(), true));
  ASSERT_TRUE(unauthenticated.GotReply(msAckMyProperties));
  unauthenticated.Send(MessageTypeHandshake, msLogin, {}, "wrong");
  ASSERT_TRUE(unauthenticated.GotReply(msBadPassword));
  EXPECT_TRUE(unauthenticated.ClosedByService());
  EXPECT_TRUE(first->LoggedIn());

  auto second = LoggedInViewer();
  ASSERT_TRUE(second);
  ASSERT_TRUE(waitFor([&] { return !first->Connected(); }, Wait));
  ASSERT_TRUE(ServerHolds(1));
  EXPECT_TRUE(second->LoggedIn());
}

TEST_F(MessageHandlerTest, StopNoticeReachesEveryPeerThenTheListenerCloses) {
  auto viewer = LoggedInViewer();
  ASSERT_TRUE(viewer);
  QList<TMessageCommand> seen;
  viewer->OnDatasAvailable = [&](TServiceConnector*, TSocketMessage& m) { seen.append(m.Command); };
  RawPeer identified(Port);
  ASSERT_TRUE(identified.Encrypted());
  identified.Send(MessageTypeHandshake, msMyProperties, PartnerData("0A0B0C0D0E0F", true));
  ASSERT_TRUE(identified.GotReply(msAckMyProperties));

  Handler.SendShutDownToAnyClients();
  EXPECT_TRUE(waitFor([&] { return seen.contains(msServiceShutDown); }, Wait));
  EXPECT_TRUE(identified.GotReply(msServiceShutDown));

  Handler.DeactivateSocketServer();
  EXPECT_FALSE(Handler.Listening());
  EXPECT_TRUE(identified.ClosedByService());
  EXPECT_TRUE(waitFor([&] { return !viewer->Connected(); }, Wait));
  ASSERT_TRUE(ServerHolds(0));
}

TEST_F(MessageHandlerTest, PeerWithIdentityButNoLoginIsClosedAtTheLoginDeadline) {
  RawPeer identified(Port);
  ASSERT_TRUE(identified.Encrypted());
  identified.Send(MessageTypeHandshake, msMyProperties, PartnerData("0A0B0C0D0E0F", true));
  ASSERT_TRUE(identified.GotReply(msAckMyProperties));
  // The deadline runs from the accept; the test lets it pass now.
  ASSERT_TRUE(ServerHolds(1));
  QTimer& deadline = Handler.Clients().front()->Link.LoginTimer();
  ASSERT_TRUE(deadline.isActive());
  EXPECT_EQ(deadline.interval(), Handler.LoginTimeoutMs);
  deadline.start(0);
  EXPECT_TRUE(identified.ClosedByService());
  ASSERT_TRUE(ServerHolds(0));
  EXPECT_EQ(Reloads, 0);
}

TEST_F(MessageHandlerTest, ListenerThatCannotBindReportsIt) {
  TMessageHandler second;
  second.InitialisizeServerSocket();
  EXPECT_FALSE(second.ActivateSocketServer("127.0.0.1", Port));
  EXPECT_FALSE(second.Listening());
  EXPECT_FALSE(second.ActivateSocketServer("kein.host", 0));
  EXPECT_TRUE(Handler.Listening());
}

// A connection without a socket, handed decoded messages: its replies reach the callback
// until a refused login closes it; nothing after that is handled or answered.
TEST(MessageHandlerSocketless, RepliesGoToTheCallbackUntilTheConnectionCloses) {
  TMessageHandler handler;
  handler.LoginValue = "richtig";
  TTCPClientItemEx client(nullptr, 600000);
  QList<TMessageCommand> replies;
  client.OnSendWithoutSocket = [&](const TSocketMessage& m) { replies.append(m.Command); };
  int commands = 0;
  handler.OnCommand = [&](TTCPClientItemEx*, TSocketMessage&) { ++commands; };
  auto send = [&](TMessageType Type, TMessageCommand Command, const QByteArray& P1 = {}) {
    auto m = CreateLinkMessage(Type, Command, P1, {}, {}, {}, {}, UpdateActionEmpty, "PEER", true);
    handler.InterpretMessage(&client, m.get());
  };
  send(MessageTypeHandshake, msHello);
  send(MessageTypeCommand, msGetServiceValues);
  send(MessageTypeHandshake, msLogin, "falsch");
  EXPECT_EQ(replies, (QList<TMessageCommand>{msAckHello, msBadPassword}));
  EXPECT_TRUE(client.Closed());
  send(MessageTypeHandshake, msHello);
  EXPECT_EQ(replies.size(), 2);
  EXPECT_EQ(commands, 0);

  // Without the callback a connection without a socket sends nothing and says so.
  TTCPClientItemEx mute(nullptr, 600000);
  auto hello =
      CreateLinkMessage(MessageTypeHandshake, msAckHello, {}, {}, {}, {}, {}, UpdateActionEmpty, {}, false);
  EXPECT_FALSE(mute.SendString(*hello));
}

TEST(SSLManagerTest, CreatesItsOwnCertificateOnceWithAPrivateKeyFile) {
  const QString certFile = LinkCertificateFile();
  const QString keyFile = LinkKeyFile();
  ASSERT_TRUE(certFile.startsWith(testsupport::dataRoot())) << "no installation pair beside the test program";
  QFile::remove(certFile);
  QFile::remove(keyFile);
  SSLManager->Reset();
  ASSERT_TRUE(SSLManager->Initialisize());
  ASSERT_TRUE(QFileInfo::exists(certFile));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(keyFile).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const QByteArray cert = testsupport::readFile(certFile);
  const QByteArray key = testsupport::readFile(keyFile);
  const QList<QSslCertificate> certs = QSslCertificate::fromData(cert, QSsl::Pem);
  ASSERT_EQ(certs.size(), 1);
  EXPECT_GT(certs.first().expiryDate(), QDateTime::currentDateTimeUtc().addYears(10));
  EXPECT_EQ(SSLManager->SslContext.localCertificate(), certs.first());

  // The next start takes the same pair.
  SSLManager->Reset();
  ASSERT_TRUE(SSLManager->Initialisize());
  EXPECT_EQ(testsupport::readFile(certFile), cert);
  EXPECT_EQ(testsupport::readFile(keyFile), key);

  // A damaged key makes a new pair, not a listener without one.
  ASSERT_TRUE(testsupport::writeFile(keyFile, "kaputt"));
  SSLManager->Reset();
  ASSERT_TRUE(SSLManager->Initialisize());
  EXPECT_NE(testsupport::readFile(certFile), cert);
  ASSERT_EQ(::stat(QFile::encodeName(keyFile).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
