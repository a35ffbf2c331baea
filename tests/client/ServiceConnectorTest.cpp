// The client's service connector against a small service end on 127.0.0.1 that speaks the
// link layer: handshake over TLS, refused logins, the login deadline, the frame cap, record
// pushes merged by ID, the connect timer and the check of the service's certificate.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCipher>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "DataRoot.h"
#include "KategorienUtils.h"
#include "MailServerSocketUtils.h"
#include "MailServerTblUtils.h"
#include "MyEventHandlerUtils.h"
#include "OptionsUtils.h"
#include "ProtocolCapture.h"
#include "ServiceConnectorUtils.h"
#include "ServiceLinkUtils.h"
#include "ServiceOptionsUtils.h"
#include "TermineTblUtils.h"
#include "TestSupport.h"
#include "TlsTestCert.h"

using testsupport::waitFor;

namespace {

// Upper bound handed to every waitFor below, where a passing test goes on once its condition
// holds. The deadlines of 200 ms and the pause of 400 ms must stay well below it, and the 600000
// of the frame cap test well above.
constexpr int Wait = 20000;

// The service's end of the link as the layer gives it: handshake, login check, commands of
// logged-in viewers only; update commands are merged into its own tables.
class TestServiceEnd {
 public:
  // What the service end knows of one accepted connection. A command is put in received before any
  // check and in executed only once the peer accepts commands, so comparing the two lists shows
  // where a message was stopped. Handshake messages appear in received alone.
  struct Conn {
    QSslSocket* socket = nullptr;
    std::unique_ptr<TLinkConnection> link;
    TLinkServicePeer peer;
    QList<TMessageCommand> received;  // every message the layer handed on
    QList<TMessageCommand> executed;  // commands that ran
    int refused = 0;
  };

  // The TLS configuration is set before listen, so the first connection already uses it. Port 0
  // lets the system pick a free port, which allows two service ends in one test; clients must
  // therefore ask port() afterwards.
  TestServiceEnd(const testsupport::TlsTestCert& tls, const QByteArray& loginValue,
                 int loginTimeoutMs = LinkLoginTimeoutMs)
      : login(loginValue), timeout(loginTimeoutMs) {
    server.setSslConfiguration(testsupport::serverConfiguration(tls));
    // One signal may stand for several queued connections, hence the loop. The lambda holds this
    // without a context object, which works because the connection ends with server, a member of
    // the same object.
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, [this] {
      while (server.hasPendingConnections())
        accept(qobject_cast<QSslSocket*>(server.nextPendingConnection()));
    });
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  }

  quint16 port() const { return server.serverPort(); }
  // The newest connection, or nullptr while none has been accepted. Waits test it before use,
  // since the client may start connecting before accept has run. The pointer lasts as long as the
  // service end, because conns is never shortened.
  Conn* last() { return conns.empty() ? nullptr : conns.back().get(); }

  // Sends to every logged-in viewer.
  void push(TMessageCommand command, const QByteArray& p1, const QByteArray& data) {
    // Connections that are closed or still in the handshake are skipped without a word. A test
    // that wants to send to a client before its login has to use the link directly.
    for (auto& c : conns) {
      if (!c->peer.AcceptsCommands() || c->link->Closed()) continue;
      auto m = CreateLinkMessage(MessageTypeCommand, command, p1, {}, {}, {}, data, UpdateActionEmpty,
                                 "SERVICE", false);
      c->link->Send(*m);
    }
  }

  QSslServer server;
  // Each Conn sits on the heap because OnMessage keeps its address; stored by value, the entries
  // would move when the vector grows. Declared after server, the list is destroyed before it.
  std::vector<std::unique_ptr<Conn>> conns;
  TKategorien kategorien;
  TDateItemsGroups groups;
  // When set, the service stays silent on Hello.
  bool silent = false;

 private:
  // Wraps the socket in a link and sets the message handler before the login deadline starts. The
  // raw pointer c is taken first because conn is empty after the move into conns, while the
  // handler needs the address for the connection's whole life.
  void accept(QSslSocket* socket) {
    auto conn = std::make_unique<Conn>();
    Conn* c = conn.get();
    c->socket = socket;
    c->link = std::make_unique<TLinkConnection>(socket, timeout);
    c->link->OnMessage = [this, c](TLinkConnection*, TSocketMessage& m) { handle(*c, m); };
    c->link->StartLoginDeadline();
    conns.push_back(std::move(conn));
  }

  // Answers under the MessageID of the request, so that the two can be paired. The messages of
  // push keep the ID they were created with, as they answer nothing.
  void reply(Conn& c, const TSocketMessage& request, TMessageType type, TMessageCommand command,
             const QByteArray& p1 = {}, const QByteArray& data = {}) {
    auto m = CreateLinkMessage(type, command, p1, {}, {}, {}, data, UpdateActionEmpty, "SERVICE", false);
    m->MessageID = request.MessageID;
    c.link->Send(*m);
  }

  // Every message is recorded first, then takes one of two ways: a handshake goes to the peer,
  // which decides on reply, login and close, and anything else runs only if the peer already
  // accepts commands. With silent set a handshake is still recorded but gets no answer.
  void handle(Conn& c, TSocketMessage& m) {
    c.received.append(m.Command);
    if (m.MessageType == MessageTypeHandshake) {
      if (silent) return;
      const TLinkHandshakeResult r = c.peer.HandleHandshake(m, login);
      // The reply goes out before the link is closed, so a client with a wrong password still
      // learns the reason. msNone means that the peer has nothing to say to this message.
      if (r.Reply != msNone) reply(c, m, MessageTypeHandshake, r.Reply);
      // Tells the link of the login that the peer has decided. FullHandshakeOverTls checks
      // afterwards that the frame cap has risen to FrameLimitAfterLogin.
      if (r.LoggedIn) c.link->SetLoggedIn();
      if (r.Close) c.link->Close();
      return;
    }
    if (!c.peer.AcceptsCommands()) {
      ++c.refused;
      return;
    }
    c.executed.append(m.Command);
    switch (m.Command) {
      // The answer returns the table's name in Parameter1 and carries no records. That is enough
      // for the tests, which look for msGetTableData in executed as the sign of a completed login.
      case msGetTableData:
        reply(c, m, MessageTypeCommand, msTakeTableData, m.Parameter1, QByteArray());
        break;
      case msUpdateKategorie:
        ApplyLinkUpdate(&kategorien, m, m.Parameter1);
        break;
      // Two IDs are needed here: Parameter1 finds the group, Parameter2 the item in it. An update
      // for an unknown group changes nothing, yet it is already listed in executed.
      case msUpdateDateItem:
        if (TDateItemsGroup* g = groups.DateItemsGroupOfID(m.Parameter1))
          ApplyLinkUpdate(&g->DateItems(), m, m.Parameter2);
        break;
      default:
        break;
    }
  }

  QByteArray login;
  int timeout;
};

// A link client of bare frames, for what the connector itself never sends.
struct RawClient {
  // Peer verification is off because these tests are about the frames and not the certificate. The
  // constructor waits for encryption and leaves the outcome in ok, as ASSERT macros cannot be used
  // in a constructor; each test checks it before writing.
  explicit RawClient(quint16 port) {
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    ok = waitFor([&] { return socket.isEncrypted(); }, Wait);
  }
  // Gives a complete frame with its length, so several can be joined with + and sent in one write.
  // That is how the tests make sure that later frames are already under way when an earlier one is
  // judged.
  static QByteArray frame(TMessageType type, TMessageCommand command, const QByteArray& p1 = {},
                          const QByteArray& data = {}) {
    auto m = CreateLinkMessage(type, command, p1, {}, {}, {}, data, UpdateActionChange, "1000000001", true);
    return BuildLengthFrame(m->SaveToString());
  }
  // The data for msMyProperties, with which a bare client presents itself as a viewer before it
  // sends its login.
  static QByteArray viewerProperties() {
    TPartnerMessage p;
    p.IsViewer = true;
    p.Description = "Viewer";
    return p.SaveToString();
  }
  QSslSocket socket;
  bool ok = false;
};

// Gives each test a fresh certificate, a temporary directory and a connector that knows the
// service by the certificate file. The options are global, so SetUp writes the values the tests
// rely on anew each time.
class ServiceConnectorTest : public ::testing::Test {
 protected:
  // The port is not set here, because it is known only once a service end listens; loginTo or the
  // test itself sets it. The certificate is written as PEM before the connector is pointed at the
  // file.
  void SetUp() override {
    tls = testsupport::makeTlsTestCert();
    ASSERT_FALSE(tls.certificate.isNull());
    ASSERT_TRUE(dir.isValid());
    certFile = dir.filePath(QStringLiteral("link.pem"));
    ASSERT_TRUE(testsupport::writeFile(certFile, tls.certificate.toPem()));
    Options->SetServiceIP("127.0.0.1");
    Options->SetIdentityID("1000000001");
    Options->SetServicePasswort(loginValue);
    Options->SetUseService(true);
    connector = std::make_unique<TServiceConnector>();
    connector->LinkCertificateFile = certFile;
  }
  void TearDown() override {
    connector.reset();
    MyEventHandler->OnUpdateServiceConnectionState = nullptr;
  }

  // Connects and waits until both ends agree on the login. LoggedIn is only the client's view; an
  // executed msGetTableData shows that the service end accepts commands as well. The result of
  // DoConnect is not looked at, since a failed attempt ends as false after the wait.
  bool loginTo(TestServiceEnd& service) {
    Options->SetServicePort(service.port());
    connector->DoConnect(Options->ServiceIP(), Options->ServicePort());
    return waitFor(
        [&] {
          return connector->LoggedIn() && service.last() && service.last()->executed.contains(msGetTableData);
        },
        Wait);
  }

  const QByteArray loginValue = "0123456789ABCDEF0123456789ABCDEF";
  testsupport::TlsTestCert tls;
  QTemporaryDir dir;
  QString certFile;
  std::unique_ptr<TServiceConnector> connector;
};

}  // namespace

TEST_F(ServiceConnectorTest, FullHandshakeOverTls) {
  testsupport::ProtocolCapture log;
  int stateEvents = 0;
  MyEventHandler->OnUpdateServiceConnectionState = [&](TPersistent*) { ++stateEvents; };
  TestServiceEnd service(tls, loginValue);
  ASSERT_TRUE(loginTo(service));

  TestServiceEnd::Conn* c = service.last();
  // The exact order matters: four handshake messages, the last being the client's own msOk, and
  // only then the first command. A command sent too early would show up further left in this list.
  EXPECT_EQ(c->received, (QList<TMessageCommand>{msHello, msMyProperties, msLogin, msOk, msGetTableData}));
  EXPECT_EQ(c->peer.HandshakeState, HandshakeStateOk);
  EXPECT_TRUE(c->peer.Partner.IsViewer);
  EXPECT_EQ(c->peer.Partner.Description, QByteArray("Viewer"));
  EXPECT_EQ(c->peer.Partner.IdentityID, QByteArray("1000000001"));
  EXPECT_EQ(connector->HandshakeState, HandshakeStateOk);
  EXPECT_EQ(connector->ConnectionState, ConnectionStateConnected);
  EXPECT_TRUE(connector->RealConnected);
  EXPECT_GE(stateEvents, 1);
  ASSERT_TRUE(waitFor(
      [&] { return log.count(ptInfo, QStringLiteral("Importiere Tabelle MailServerSockets")) == 1; }, Wait));
  // Logged in, both ends take frames above the cap of the handshake.
  EXPECT_EQ(c->link->SocketRW()->MaxFrameSize(), FrameLimitAfterLogin);

  // A push from the service is handled: msProtocol becomes an entry without "Client receive".
  service.push(msProtocol, QByteArray::number(int(ptWarning)), {});
  // Built by hand because push has no argument for Parameter3, which holds the text of the entry.
  // Parameter1 gives the kind of entry as a number, here ptWarning.
  auto m = CreateLinkMessage(MessageTypeCommand, msProtocol, QByteArray::number(int(ptWarning)), {}, "Hallo",
                             {}, {}, UpdateActionEmpty, "SERVICE", false);
  c->link->Send(*m);
  ASSERT_TRUE(waitFor([&] { return log.count(ptWarning, QStringLiteral("Service... Hallo")) == 1; }, Wait));
  EXPECT_EQ(log.count(ptInfo, QStringLiteral("Client receive Protocol")), 0);

  connector->DoDisconnect();
  // Both flags are awaited, as the connection may end only after DoDisconnect has returned.
  ASSERT_TRUE(waitFor([&] { return !connector->Connected() && !connector->RealConnected; }, Wait));
  EXPECT_EQ(connector->ConnectionState, ConnectionStateDisconnect);
}

TEST_F(ServiceConnectorTest, BadPasswordClosesTheConnection) {
  testsupport::ProtocolCapture log;
  TestServiceEnd service(tls, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");
  Options->SetServicePort(service.port());
  connector->DoConnect(Options->ServiceIP(), Options->ServicePort());
  // The state must name the wrong password and still do so after the close, or the user would see
  // no more than a lost connection. The service end uses a different password than the options, so
  // the handshake itself runs normally up to msLogin.
  ASSERT_TRUE(waitFor([&] { return connector->HandshakeState == HandshakeStateAckBadPassword; }, Wait));
  ASSERT_TRUE(waitFor([&] { return !connector->Connected(); }, Wait));
  EXPECT_EQ(log.count(ptError, QStringLiteral("Das Service-Passwort ist falsch!")), 1);
  TestServiceEnd::Conn* c = service.last();
  EXPECT_EQ(c->peer.HandshakeState, HandshakeStateCancelLogin);
  EXPECT_TRUE(c->peer.Stopped);
  EXPECT_TRUE(c->link->Closed());
  // The connector asks for its tables only after a login, so a refused one leaves no command
  // behind.
  EXPECT_TRUE(c->executed.isEmpty());
  // Nothing but the handshake left the client.
  EXPECT_EQ(c->received, (QList<TMessageCommand>{msHello, msMyProperties, msLogin}));
}

TEST_F(ServiceConnectorTest, DataAfterABadLoginIsDropped) {
  TestServiceEnd service(tls, loginValue);
  RawClient raw(service.port());
  ASSERT_TRUE(raw.ok);
  // One write: the bad login, then what an attacker would try next.
  raw.socket.write(RawClient::frame(MessageTypeHandshake, msHello) +
                   RawClient::frame(MessageTypeHandshake, msMyProperties, {}, RawClient::viewerProperties()) +
                   RawClient::frame(MessageTypeHandshake, msLogin, "wrong") +
                   RawClient::frame(MessageTypeHandshake, msLogin, loginValue) +
                   RawClient::frame(MessageTypeCommand, msRestartService));
  // Five frames are sent but three arrive in received. handle records before it checks anything,
  // so the missing two were held back by the link itself: once the third frame has led to Close,
  // neither the correct password nor the command behind it is handed on.
  ASSERT_TRUE(waitFor([&] { return raw.socket.state() == QAbstractSocket::UnconnectedState; }, Wait));
  TestServiceEnd::Conn* c = service.last();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->received, (QList<TMessageCommand>{msHello, msMyProperties, msLogin}));
  EXPECT_EQ(c->peer.HandshakeState, HandshakeStateCancelLogin);
  EXPECT_TRUE(c->executed.isEmpty());
}

TEST_F(ServiceConnectorTest, CommandsBeforeLoginAreRefused) {
  TestServiceEnd service(tls, loginValue);
  RawClient raw(service.port());
  ASSERT_TRUE(raw.ok);
  raw.socket.write(RawClient::frame(MessageTypeHandshake, msHello) +
                   RawClient::frame(MessageTypeHandshake, msMyProperties, {}, RawClient::viewerProperties()) +
                   RawClient::frame(MessageTypeCommand, msRestartService) +
                   RawClient::frame(MessageTypeHandshake, msOk));
  // All four frames arrive, which shows that a command before the login is refused without closing
  // the connection. Of the four, only msRestartService takes the way past the handshake, hence
  // refused is 1.
  ASSERT_TRUE(waitFor([&] { return service.last() && service.last()->received.size() == 4; }, Wait));
  TestServiceEnd::Conn* c = service.last();
  EXPECT_EQ(c->refused, 1);
  EXPECT_TRUE(c->executed.isEmpty());
  // An early Ok changes nothing.
  EXPECT_EQ(c->peer.HandshakeState, HandshakeStateAckMyProperties);

  // The connector sends no command before its login either.
  testsupport::ProtocolCapture log;
  // A second service end that never answers msHello keeps the connector connected but not logged
  // in for the rest of the test.
  TestServiceEnd silent(tls, loginValue);
  silent.silent = true;
  Options->SetServicePort(silent.port());
  connector->DoConnect(Options->ServiceIP(), Options->ServicePort());
  ASSERT_TRUE(waitFor([&] { return silent.last() && silent.last()->received.contains(msHello); }, Wait));
  // Three ways to send are tried: a raw message, a command without data and a record. The record
  // is borrowed from the other service end's table, as its content plays no part.
  auto m = connector->CreateSocketMessage(MessageTypeCommand, msRestartService);
  EXPECT_FALSE(connector->DoSendString(*m));
  connector->RestartService();
  TKategorie* k = service.kategorien.Add();
  connector->SendKategorieToService(k, false);
  // Lets pending socket work run, so that a command sent by mistake would have a chance to reach
  // the service end before the list is compared.
  QCoreApplication::processEvents();
  EXPECT_EQ(silent.last()->received, QList<TMessageCommand>{msHello});
  EXPECT_EQ(log.count(ptError, QStringLiteral("Nicht beim Dienst angemeldet")), 1);
}

TEST_F(ServiceConnectorTest, ServicePushBeforeLoginIsIgnoredByTheClient) {
  testsupport::ProtocolCapture log;
  TestServiceEnd service(tls, loginValue);
  service.silent = true;
  Options->SetServicePort(service.port());
  connector->DoConnect(Options->ServiceIP(), Options->ServicePort());
  ASSERT_TRUE(waitFor([&] { return service.last() && service.last()->received.contains(msHello); }, Wait));
  // Sent over the link itself, because push leaves out connections without a login. The client
  // must report the command by name as an error and must not create the warning the message asks
  // for, which is why the count of all ptWarning entries has to be 0.
  auto m = CreateLinkMessage(MessageTypeCommand, msProtocol, QByteArray::number(int(ptWarning)), {}, "früh",
                             {}, {}, UpdateActionEmpty, "SERVICE", false);
  service.last()->link->Send(*m);
  ASSERT_TRUE(
      waitFor([&] { return log.count(ptError, QStringLiteral("nicht angemeldet, Protocol")) == 1; }, Wait));
  EXPECT_EQ(log.count(ptWarning), 0);
}

TEST_F(ServiceConnectorTest, LoginDeadlineClosesBothEnds) {
  // The service end closes a connection that does not log in in time.
  TestServiceEnd service(tls, loginValue, 200);
  // The client sends msHello and then stops. A handshake that has merely begun does not hold off
  // the deadline of 200 ms; only a login does.
  RawClient raw(service.port());
  ASSERT_TRUE(raw.ok);
  raw.socket.write(RawClient::frame(MessageTypeHandshake, msHello));
  ASSERT_TRUE(waitFor([&] { return raw.socket.state() == QAbstractSocket::UnconnectedState; }, Wait));
  EXPECT_TRUE(service.last()->link->Closed());

  // The connector closes a link whose service never accepts the login.
  TestServiceEnd silent(tls, loginValue);
  silent.silent = true;
  // Here the limit is the connector's own. The silent service end keeps the default
  // LinkLoginTimeoutMs, and the 200 ms are set before connecting so that they apply to this
  // attempt.
  connector->LoginTimeoutMs = 200;
  Options->SetServicePort(silent.port());
  connector->DoConnect(Options->ServiceIP(), Options->ServicePort());
  ASSERT_TRUE(waitFor([&] { return silent.last() && silent.last()->received.contains(msHello); }, Wait));
  ASSERT_TRUE(waitFor([&] { return !connector->Connected(); }, Wait));
  EXPECT_NE(connector->HandshakeState, HandshakeStateOk);
}

TEST_F(ServiceConnectorTest, FrameAboveTheCapBeforeLoginCloses) {
  // A deadline beyond the wait, so only the cap can close the connection.
  TestServiceEnd service(tls, loginValue, 600000);
  RawClient raw(service.port());
  ASSERT_TRUE(raw.ok);
  // The header announces one byte more than the cap, but only 1000 bytes follow. The frame can
  // never be complete, so the close must come from the announced length alone and not from
  // counting the bytes received.
  raw.socket.write(QByteArray::number(FrameLimitBeforeLogin + 1) + ';' + QByteArray(1000, 'x'));
  ASSERT_TRUE(waitFor([&] { return raw.socket.state() == QAbstractSocket::UnconnectedState; }, Wait));
  EXPECT_TRUE(service.last()->received.isEmpty());
}

TEST_F(ServiceConnectorTest, PushedRecordsMergeByIdOnTheService) {
  TestServiceEnd service(tls, loginValue);
  // The service end starts with K1 and with T1 in group G1, both named "Alt". The client's copies
  // below use the same IDs, so a correct merge changes these records, while K2 is new and must be
  // added.
  TKategorie* old = service.kategorien.Add();
  old->SetID("K1");
  old->SetBezeichnung(QStringLiteral("Alt"));
  TDateItemsGroup* serviceGroup = service.groups.Add();
  serviceGroup->SetID("G1");
  TDateItem* oldItem = serviceGroup->DateItems().Add();
  oldItem->SetID("T1");
  oldItem->SetName(QStringLiteral("Alt"));
  ASSERT_TRUE(loginTo(service));

  // The client's own changed copies.
  TKategorien kategorien;
  TKategorie* changed = kategorien.Add();
  changed->SetID("K1");
  changed->SetBezeichnung(QStringLiteral("Geändert"));
  changed->SetColor(0xFF112233u);
  TKategorie* added = kategorien.Add();
  added->SetID("K2");
  added->SetBezeichnung(QStringLiteral("Neu"));
  TDateItemsGroups groups;
  TDateItemsGroup* group = groups.Add();
  group->SetID("G1");
  TDateItem* item = group->DateItems().Add();
  item->SetID("T1");
  item->SetName(QStringLiteral("Besprechung über Öl"));
  item->SetOrt(QStringLiteral("Raum 2"));
  // Half a day is exact in binary, so the value can be compared with EXPECT_EQ after its way
  // through the message.
  item->SetBeginDateTime(46000.5);

  // The date item is sent last on purpose. Messages of one link arrive in order and handle
  // finishes each before the next, so once msUpdateDateItem has run, both categories are in place
  // too.
  connector->SendKategorieToService(changed, false);
  connector->SendKategorieToService(added, false);
  connector->SendDateItemToService(group, item, false);
  TestServiceEnd::Conn* c = service.last();
  ASSERT_TRUE(waitFor([&] { return c->executed.count(msUpdateDateItem) == 1; }, Wait));

  // Two and not three: K1 was changed in place and only K2 was added.
  ASSERT_EQ(service.kategorien.Count(), 2);
  EXPECT_EQ(service.kategorien.KategorieOfID("K1")->Bezeichnung(), QStringLiteral("Geändert"));
  EXPECT_EQ(service.kategorien.KategorieOfID("K1")->Color(), 0xFF112233u);
  EXPECT_EQ(service.kategorien.KategorieOfID("K2")->Bezeichnung(), QStringLiteral("Neu"));
  ASSERT_EQ(serviceGroup->DateItems().Count(), 1);
  const TDateItem* merged = static_cast<TDateItem*>(serviceGroup->DateItems().Items(0));
  EXPECT_EQ(merged->Name(), QStringLiteral("Besprechung über Öl"));
  EXPECT_EQ(merged->Ort(), QStringLiteral("Raum 2"));
  EXPECT_EQ(merged->BeginDateTime(), 46000.5);

  // Delete: the item goes by the ID in the parameters.
  connector->SendDateItemToService(group, item, true);
  connector->SendKategorieToService(added, true);
  // The third msUpdateKategorie is the delete, after the two changes sent above. It follows the
  // delete of the date item, so that one has been carried out as well when the wait ends.
  ASSERT_TRUE(waitFor([&] { return c->executed.count(msUpdateKategorie) == 3; }, Wait));
  EXPECT_EQ(serviceGroup->DateItems().Count(), 0);
  EXPECT_EQ(service.kategorien.Count(), 1);
  EXPECT_EQ(service.kategorien.KategorieOfID("K2"), nullptr);
}

TEST_F(ServiceConnectorTest, ConnectTimerConnectsAndClosesWithUseService) {
  TestServiceEnd service(tls, loginValue);
  Options->SetServicePort(service.port());
  // The first interval is 20 ms and later ones are 150 ms. No DoConnect is called in this test;
  // connecting, closing and connecting again all come from the timer's ticks.
  connector->StartConnectTimer(20, 150);
  EXPECT_EQ(connector->ConnectTimer().interval(), 20);
  ASSERT_TRUE(waitFor([&] { return connector->LoggedIn(); }, Wait));
  EXPECT_EQ(connector->ConnectTimer().interval(), 150);
  EXPECT_TRUE(connector->ConnectTimer().isActive());
  const size_t connections = service.conns.size();

  // Connected: further ticks make no second connection.
  QTimer pause;
  pause.setSingleShot(true);
  pause.start(400);
  waitFor([&] { return !pause.isActive(); }, Wait);
  EXPECT_EQ(service.conns.size(), connections);

  // Only the option changes. The next tick notices it and closes the link, while the timer itself
  // runs on; otherwise switching the option on again would have no effect.
  Options->SetUseService(false);
  ASSERT_TRUE(waitFor([&] { return !connector->Connected(); }, Wait));
  EXPECT_EQ(connector->ConnectionState, ConnectionStateDisconnect);

  // Switched on again, the timer connects anew.
  Options->SetUseService(true);
  ASSERT_TRUE(waitFor([&] { return connector->LoggedIn(); }, Wait));
  EXPECT_EQ(service.conns.size(), connections + 1);

  // Shows the default first interval. No events are processed between start and stop, so this
  // connector never ticks and makes no connection, although the service is switched on.
  TServiceConnector defaults;
  defaults.StartConnectTimer();
  EXPECT_EQ(defaults.ConnectTimer().interval(), 2000);
  defaults.StopConnectTimer();
}

TEST_F(ServiceConnectorTest, WrongServiceCertificateIsRefused) {
  testsupport::ProtocolCapture log;
  // The service end shows a second certificate, while the connector still holds the file made from
  // the first. Both are valid test certificates, so the difference between them is what must end
  // the handshake.
  const testsupport::TlsTestCert other = testsupport::makeTlsTestCert();
  ASSERT_FALSE(other.certificate.isNull());
  TestServiceEnd service(other, loginValue);
  Options->SetServicePort(service.port());
  connector->DoConnect(Options->ServiceIP(), Options->ServicePort());
  ASSERT_TRUE(waitFor(
      [&] { return log.count(ptError, QStringLiteral("OnWSocketSslHandshakeDone Error")) >= 1; }, Wait));
  ASSERT_TRUE(waitFor([&] { return !connector->Connected(); }, Wait));
  EXPECT_EQ(connector->HandshakeState, HandshakeStateNone);
  EXPECT_FALSE(connector->RealConnected);
  // The service end may have accepted a connection by now or not, depending on when the client
  // broke off. Either way no message, and so no password, may have arrived.
  for (auto& c : service.conns) EXPECT_TRUE(c->received.isEmpty());
}

TEST_F(ServiceConnectorTest, CipherListIsTakenFromTheDeploymentSettings) {
  // The service end speaks TLS 1.2 and takes any suite: the suite agreed is the connector's
  // choice. A list OpenSSL rejects is reported, and the defaults still connect.
  const QString folder = testsupport::dataRoot() + QStringLiteral("/Velmora/Mail");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString ini = folder + QStringLiteral("/Settings.ini");
  // Kept so that the settings file gets its former content back at the end, since later tests read
  // the same data root.
  const QByteArray before = testsupport::readFile(ini);
  // One value for TlsCipherList, the suite expected from it and the number of error entries. The
  // second case is a rule and not a name: ECDHE+AES256+SHA384 must come out as
  // ECDHE-ECDSA-AES256-SHA384. The third matches no suite, so it is reported once and any agreed
  // suite will do.
  struct Case {
    QByteArray setting;
    QString agreed;  // empty: any suite of the defaults
    int reported;
  } cases[] = {
      {"ECDHE-ECDSA-AES128-SHA256", QStringLiteral("ECDHE-ECDSA-AES128-SHA256"), 0},
      {"ECDHE+AES256+SHA384", QStringLiteral("ECDHE-ECDSA-AES256-SHA384"), 0},
      {"KEIN-SOLCHES-VERFAHREN", QString(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting.constData());
    ASSERT_TRUE(testsupport::writeFile(ini, "[Deployment]\nTlsCipherList=" + c.setting + "\n"));
    platform::resetDeploymentSettings();
    testsupport::ProtocolCapture log;
    TestServiceEnd service(tls, loginValue);
    QSslConfiguration config = service.server.sslConfiguration();
    // The cipher list of OpenSSL governs TLS 1.2 and below; suites of TLS 1.3 are set separately.
    // Without this limit both ends could agree on TLS 1.3 and the list would have no visible
    // effect.
    config.setProtocol(QSsl::TlsV1_2);
    service.server.setSslConfiguration(config);
    // The fixture's connector was made before the settings changed, so each case takes a new one
    // after the reset and gives it the certificate file again.
    connector = std::make_unique<TServiceConnector>();
    connector->LinkCertificateFile = certFile;
    ASSERT_TRUE(loginTo(service));
    // Read at the service's end while the link is still up, so it is the suite in actual use and
    // not merely the connector's wish.
    const QString agreed = service.last()->socket->sessionCipher().name();
    if (!c.agreed.isEmpty()) {
      EXPECT_EQ(agreed, c.agreed);
    }
    EXPECT_FALSE(agreed.isEmpty());
    EXPECT_EQ(log.count(ptError, QStringLiteral("TlsCipherList")), c.reported);
    connector->DoDisconnect();
    ASSERT_TRUE(waitFor([&] { return !connector->Connected(); }, Wait));
  }
  ASSERT_TRUE(testsupport::writeFile(ini, before));
  platform::resetDeploymentSettings();
}

TEST_F(ServiceConnectorTest, ConnectRefusesBadTargetsWithoutAnAttempt) {
  struct Case {
    QByteArray ip;
    qint32 port;
    QString certFile;
    QString error;
  };
  const QList<Case> cases = {
      {"", 14090, QString(), QStringLiteral("Die IP-Adresse der Zieladresse ist leer!")},
      {"127.0.0.1", 0, QString(), QStringLiteral("Der Port 0 der Zieladresse ist ungültig!")},
      {"127.0.0.1", 14090, QStringLiteral("/nonexistent/link.pem"),
       QStringLiteral("Das Zertifikat des Dienstes fehlt")},
  };
  for (const Case& tc : cases) {
    testsupport::ProtocolCapture log;
    // Only the last case replaces the certificate file. The first two run with the fixture's good
    // one, so an empty address or port 0 is their sole reason to fail; a new case without a file
    // of its own belongs before the last.
    if (!tc.certFile.isEmpty()) connector->LinkCertificateFile = tc.certFile;
    EXPECT_FALSE(connector->DoConnect(tc.ip, tc.port));
    EXPECT_EQ(log.count(ptError, tc.error), 1) << tc.error.toStdString();
    // No service end is started here. The missing entry shows that DoConnect gave up before trying
    // to connect, and not because nobody answered.
    EXPECT_EQ(log.count(ptSocket, QStringLiteral("Connect to Service")), 0);
    EXPECT_FALSE(connector->Connected());
  }
}

namespace {

// A received message as the dispatcher gets it.
std::unique_ptr<TSocketMessage> fromService(TMessageCommand command, const QByteArray& p1 = {},
                                            const QByteArray& p2 = {}, const QByteArray& p3 = {},
                                            const QByteArray& data = {},
                                            TUpdateAction action = UpdateActionEmpty) {
  // Parameter4 stays empty, as no case needs it. Nothing is sent: the tests hand the message
  // straight to HandleMessage.
  return CreateLinkMessage(MessageTypeCommand, command, p1, p2, p3, {}, data, action, "SERVICE", false);
}

// A link server "S1" with the message "M1" in the client's table, removed again afterwards.
struct KnownServer {
  // Works on the global MailServers, so the entry must be gone before the next test. The
  // destructor finds it by ID, which means that a test using this must leave S1 in the table.
  KnownServer() {
    server = MailServers->Add();
    server->SetID("S1");
    message = server->MailMessages()->Add();
    message->SetID("M1");
    message->SetMessageID("<m1@example.invalid>");
    message->SetFromIdentityID("1000000099");
  }
  ~KnownServer() { MailServers->Delete(MailServers->IndexOfID("S1")); }
  TMailServer* server;
  TMailMessage* message;
};

// The record itself has the ID E1 whatever ID the message names in Parameter3. The table is only
// needed to create the event, as the caller gets the serialized bytes.
QByteArray eventData(TEventType type) {
  TMailMessageEvents events;
  TMailMessageEvent* e = events.Add();
  e->SetID("E1");
  e->SetEventType(type);
  return e->SaveToString();
}

}  // namespace

TEST_F(ServiceConnectorTest, DispatcherHandlesWhatTheServiceSends) {
  // Sets the state a login would leave, so that HandleMessage accepts commands without a service
  // end or a socket.
  connector->HandshakeState = HandshakeStateOk;
  KnownServer known;
  int balloons = 0, mainViews = 0, loaded = 0;
  MyEventHandler->OnShowPop3Balloon = [&](TMailMessage*) { ++balloons; };
  MyEventHandler->OnUpdateMainView = [&](TPersistent*) { ++mainViews; };
  MyEventHandler->OnServiceOptionsIsLoaded = [&](TPersistent*) { ++loaded; };
  Options->SetShowPop3Balloon(true);

  {
    testsupport::ProtocolCapture log;
    TServiceOptions sent;
    sent.SetMaxConnections(7);
    connector->HandleMessage(*fromService(msTakeServiceOptions, {}, {}, {}, sent.SaveToString()));
    EXPECT_EQ(ServiceOptions->MaxConnections(), 7);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(log.count(ptInfo, QStringLiteral("Client receive TakeServiceOptions")), 1);
    // ServiceOptions is global; the 7 taken over from the message must not reach later tests.
    ServiceOptions->SetMaxConnections(0);
  }
  {
    // An event other than Transfered is only appended.
    testsupport::ProtocolCapture log;
    connector->HandleMessage(
        *fromService(msUpdateMailMessageEvent, "S1", "M1", "E1", eventData(EventTypeTransfer)));
    EXPECT_EQ(known.message->MailMessageEvents()->Count(), 1);
    EXPECT_EQ(balloons, 0);
    EXPECT_EQ(mainViews, 1);
    // A message from another workstation arrived: the balloon.
    connector->HandleMessage(
        *fromService(msUpdateMailMessageEvent, "S1", "M1", "E2", eventData(EventTypeTransfered)));
    // The message names E2, so it counts as a second event beside E1 even though its record
    // carries E1. Only this one, of type EventTypeTransfered, raises the balloon.
    EXPECT_EQ(known.message->MailMessageEvents()->Count(), 2);
    EXPECT_EQ(balloons, 1);
    EXPECT_EQ(log.count(ptError), 0);
  }
  {
    // Delete removes by Parameter2 even when Parameter3 names no mail.
    testsupport::ProtocolCapture log;
    // After this M1 is gone, so known.message must not be used any more. S1 stays, which the error
    // cases below rely on.
    connector->HandleMessage(*fromService(msUpdateMailMessage, "S1", "M1", "", {}, UpdateActionDelete));
    EXPECT_EQ(known.server->MailMessages()->Count(), 0);
    EXPECT_EQ(log.count(ptError), 0);
  }

  // Each case holds a function and not the message, because a unique_ptr cannot be copied out of
  // an initializer list. The message is built when its turn comes.
  struct Case {
    std::function<std::unique_ptr<TSocketMessage>()> message;
    QString error;
  };
  // Each message names one thing the client does not have. The event for M9 uses the existing S1,
  // so the error must be about the mail and not the server. The data "x" is a mere filler, as
  // these cases end at the unknown ID.
  const QList<Case> errors = {
      {[] { return fromService(msUpdateMailMessage, "S9", "M1", "", "x", UpdateActionChange); },
       QStringLiteral("msUpdateMailMessage... MailServer S9 unknown!")},
      {[] { return fromService(msUpdateMailMessageEvent, "S1", "M9", "E1", "x"); },
       QStringLiteral("msUpdateMailMessageEvent... MailMessage M9 unknown!")},
      {[] { return fromService(msHasDocumentScan, "K9", "X1"); },
       QStringLiteral("msHasDocumentScan... Mailkonto K9 unknown!")},
      {[] { return fromService(msIndexError, "K9", "X1", "kaputt"); },
       QStringLiteral("msIndexError... Mailkonto K9 unknown!")},
      {[] { return fromService(msNotFoundMailMessage, "M7"); },
       QStringLiteral("msNotFoundMailMessage... MessageID = M7 not found!")},
      {[] { return fromService(msUnknownParticipant, "host", "Server A", "L1"); },
       QStringLiteral("Anmeldung beim Server host/Server A fehlgeschlagen!")},
      {[] { return fromService(msUpdateKontakt); },
       QStringLiteral("TServiceConnector.OnReadSocketReady... unbekanntes Command! UpdateKontakt")},
      {[] {
         // Here the type is wrong and not the command: msHello is a proper handshake command, but
         // nothing is handled under MessageTypeAcknowledge.
         auto m = fromService(msHello);
         m->MessageType = MessageTypeAcknowledge;
         return m;
       },
       QStringLiteral("unbekannter MessageType... Acknowledge")},
      {[] {
         // The reverse of the case before: the type is handled, but msTakeClientList does not
         // belong to the handshake and must be reported there.
         auto m = fromService(msTakeClientList);
         m->MessageType = MessageTypeHandshake;
         return m;
       },
       QStringLiteral("TServiceConnector.MessageTypeHandshake... unbekanntes Command! TakeClientList")},
  };
  for (const Case& c : errors) {
    testsupport::ProtocolCapture log;
    connector->HandleMessage(*c.message());
    EXPECT_EQ(log.count(ptError, c.error), 1) << c.error.toStdString();
  }
  // These handlers refer to local counters of this test, and TearDown clears only
  // OnUpdateServiceConnectionState.
  MyEventHandler->OnShowPop3Balloon = nullptr;
  MyEventHandler->OnUpdateMainView = nullptr;
  MyEventHandler->OnServiceOptionsIsLoaded = nullptr;
}

// The service's own link certificate names no host; the client knows it by the file alone.
TEST_F(ServiceConnectorTest, PinnedCertificateWithoutHostNameIsAccepted) {
  const QString key = dir.filePath(QStringLiteral("own-key.pem"));
  const QString cert = dir.filePath(QStringLiteral("own-cert.pem"));
  QProcess openssl;
  // Creates a self-signed certificate whose subject is a plain name and no host. The option -nodes
  // leaves the key without a passphrase, so it can be read below without one.
  openssl.start(
      QStringLiteral("openssl"),
      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"),
       QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"),
       QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=VelmoraMailSrv")});
  ASSERT_TRUE(openssl.waitForFinished(60000));
  ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
  testsupport::TlsTestCert own;
  // value(0) gives a null certificate if the file holds none, which the check below reports.
  own.certificate = QSslCertificate::fromPath(cert).value(0);
  QFile kf(key);
  ASSERT_TRUE(kf.open(QIODevice::ReadOnly));
  own.key = QSslKey(kf.readAll(), QSsl::Ec);
  ASSERT_FALSE(own.certificate.isNull());
  ASSERT_FALSE(own.key.isNull());

  TestServiceEnd service(own, loginValue);
  connector->LinkCertificateFile = cert;
  ASSERT_TRUE(loginTo(service));
}

// A link state names the link by ID; a link the client has not seen is learnt from the record.
TEST_F(ServiceConnectorTest, LinkStatePushReachesTheHubWithItsServer) {
  connector->HandshakeState = HandshakeStateOk;
  KnownServer known;
  // A table of the test's own, used just to produce the record's bytes. L1 is thus still missing
  // in the global MailServerSockets when the first case runs.
  TMailServerSockets sent;
  TMailServerSocket* record = sent.Add();
  record->SetID("L1");
  record->SetMailServerID("S1");
  const QByteArray data = record->SaveToString();

  QList<std::pair<TMailServer*, bool>> states;
  // Notes the server found through the link instead of the link itself, so the checks can tell
  // whether MailServerID "S1" was resolved to the client's own object.
  MyEventHandler->OnUpdateMailServerConnectionState = [&](TMailServerSocket* link, bool connected) {
    states.append({link ? link->MailServer : nullptr, connected});
  };
  struct Case {
    QByteArray id, flag, data;
    bool reached, connected;
  };
  // The order counts: the first case makes L1 known and the second, which brings no record,
  // depends on it. In the last one the message says L9 but the record says L1, and the record must
  // not stand in for the missing link.
  const Case cases[] = {
      {"L1", "True", data, true, true},    // learnt from the record
      {"L1", "False", {}, true, false},    // known now: the record is not needed
      {"L9", "True", {}, false, false},    // neither known nor described
      {"L9", "True", data, false, false},  // the record describes another link
  };
  for (const Case& c : cases) {
    testsupport::ProtocolCapture log;
    states.clear();
    connector->HandleMessage(*fromService(msUpdateMailServerSocketConnectionState, c.id, c.flag, {}, c.data));
    if (c.reached) {
      ASSERT_EQ(states.size(), 1) << c.id.constData();
      EXPECT_EQ(states[0].first, known.server);
      EXPECT_EQ(states[0].second, c.connected);
      EXPECT_EQ(log.count(ptError), 0);
    } else {
      EXPECT_TRUE(states.isEmpty());
      EXPECT_EQ(
          log.count(ptError, QStringLiteral("msUpdateMailServerSocketConnectionState... MailServerSocket ") +
                                 QString::fromLatin1(c.id) + QStringLiteral(" unknown!")),
          1);
    }
  }
  MyEventHandler->OnUpdateMailServerConnectionState = nullptr;
  // The first case left L1 in the global table. It is removed here, before the destructor of known
  // deletes the server that the link points to.
  MailServerSockets->Delete(MailServerSockets->IndexOfID("L1"));
}
