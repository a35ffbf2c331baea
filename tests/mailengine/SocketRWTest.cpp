// The frame, its reader and writer, and a TLS round trip over 127.0.0.1.
#include <gtest/gtest.h>

#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <memory>
#include <stdexcept>

#include "ProtocolCapture.h"
#include "SocketRWUtils.h"
#include "TestSupport.h"
#include "TlsTestCert.h"

using testsupport::hex;

// Readable failure output.
static void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}
static void PrintTo(const QByteArray& b, std::ostream* os) {
  *os << "hex " << b.toHex(' ').constData();
}

namespace {

// Records every event of a reader as a short line, and the payloads delivered.
struct Recorder {
  QStringList events;
  QList<QByteArray> payloads;
  int frameErrors = 0;

  void bind(TSocketRW& rw) {
    rw.OnReadSocketReady = [this](TSocketRW*, QByteArray& p) {
      payloads.append(p);
      events.append(QStringLiteral("ready %1").arg(p.size()));
    };
    rw.OnReadBytesStart = [this](TSocketRW*, quint32& n) {
      events.append(QStringLiteral("start %1").arg(n));
    };
    rw.OnReadBytesRead = [this](TSocketRW*, quint32& n) { events.append(QStringLiteral("read %1").arg(n)); };
    rw.OnReadBytesEnd = [this](TPersistent*) { events.append(QStringLiteral("end")); };
    rw.OnFrameError = [this](TSocketRW*) { ++frameErrors; };
  }
};

// Frames of a stream whose bytes, cut anywhere, must give back the same payloads.
QList<QByteArray> samplePayloads() {
  QByteArray binary;
  for (int i = 0; i < 300; ++i) binary.append(char(i * 7));
  return {QByteArray(), QByteArray("Hallo"), QByteArray("12;34;"), binary, QByteArray(1, '\0'), QByteArray()};
}

QByteArray streamOf(const QList<QByteArray>& payloads) {
  QByteArray stream;
  for (const QByteArray& p : payloads) stream += BuildLengthFrame(p);
  return stream;
}

QList<QByteArray> feedInPieces(const QByteArray& stream, const QList<qsizetype>& cuts) {
  TSocketRW rw(nullptr);
  Recorder rec;
  rec.bind(rw);
  qsizetype from = 0;
  for (qsizetype cut : cuts) {
    rw.ProcessChunk(stream.mid(from, cut - from));
    from = cut;
  }
  rw.ProcessChunk(stream.mid(from));
  EXPECT_FALSE(rw.HasFrameError());
  EXPECT_EQ(rw.ReadBytesTotal(), stream.size());
  return rec.payloads;
}

}  // namespace

// Frames written by hand: decimal length without sign or leading zeros, ";", the bytes.
TEST(SocketFrame, BuildLengthFrameMatchesHandWrittenBytes) {
  struct Case {
    QByteArray payload;
    QByteArray frame;
  } cases[] = {
      {QByteArray(), hex("30 3B")},
      {QByteArray("Hallo"), hex("35 3B 48 61 6C 6C 6F")},
      {hex("00 FF 3B 0D 0A 81 8D 8F 90 9D"), hex("31 30 3B 00 FF 3B 0D 0A 81 8D 8F 90 9D")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BuildLengthFrame(c.payload), c.frame) << c.payload.toHex().constData();
  EXPECT_EQ(BuildLengthFrame(QByteArray(1000, 'x')).left(5), QByteArray("1000;"));
}

TEST(SocketFrame, ExtractLengthOfStringAcceptsOnlyDigitsAndSemicolon) {
  struct Case {
    const char* chunk;
    bool error;
    quint32 length;
    const char* rest;
  } cases[] = {
      {"5;abc", false, 5, "abc"},
      {"0;", false, 0, ""},
      {"2147483647;x", false, 2147483647u, "x"},
      {"2147483648;", true, 0, ""},
      {"99999999999;", true, 0, ""},
      {"-1;", true, 0, ""},
      {"abc;", true, 0, ""},
      {";", true, 0, ""},
      {"12x3", true, 0, ""},
      {"12", true, 0, ""},
  };
  for (const Case& c : cases) {
    quint32 length = 77;
    bool error = !c.error;
    QByteArray rest = "old";
    const bool ok = ExtractLengthOfString(QByteArray(c.chunk), length, error, rest);
    EXPECT_EQ(error, c.error) << c.chunk;
    EXPECT_EQ(ok, !c.error) << c.chunk;
    EXPECT_EQ(length, c.length) << c.chunk;
    EXPECT_EQ(rest, QByteArray(c.rest)) << c.chunk;
  }
  quint32 length = 1;
  bool error = true;
  QByteArray rest = "x";
  EXPECT_TRUE(ExtractLengthOfString(QByteArray(), length, error, rest));
  EXPECT_FALSE(error);
  EXPECT_EQ(length, 0u);
  EXPECT_TRUE(rest.isEmpty());
}

TEST(SocketFrame, ExcludeFrameStripsOnlyACompleteLowerLayerFrame) {
  EXPECT_EQ(ExcludeFrame(hex("0B 41 42 1C 0D")), QByteArray("AB"));
  EXPECT_EQ(ExcludeFrame(QByteArray("ABCD")), QByteArray("ABCD"));
  EXPECT_EQ(ExcludeFrame(hex("1C 0D")), hex("1C 0D"));
}

TEST(SocketFrame, StateNamesFollowTheSocketStateNumbers) {
  const char* names[] = {"invalide State", "Opened",    "Bound",     "Connecting", "SocksConnected",
                         "Connected",      "Accepting", "Listening", "Closed"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(SocketStateName(i), QString::fromLatin1(names[i]));
  EXPECT_EQ(SocketStateName(9), QStringLiteral("unknown State"));
  EXPECT_EQ(SocketStateName(-1), QStringLiteral("unknown State"));
  EXPECT_EQ(IcsSocketState(QAbstractSocket::ConnectedState), wsConnected);
  EXPECT_EQ(IcsSocketState(QAbstractSocket::UnconnectedState), wsClosed);
}

TEST(SocketReader, SameFramesWhetherInOneLumpByteByByteOrCutAnywhere) {
  const QList<QByteArray> payloads = samplePayloads();
  const QByteArray stream = streamOf(payloads);

  EXPECT_EQ(feedInPieces(stream, {}), payloads);

  QList<qsizetype> everyByte;
  for (qsizetype i = 1; i < stream.size(); ++i) everyByte.append(i);
  EXPECT_EQ(feedInPieces(stream, everyByte), payloads);

  for (qsizetype cut = 1; cut < stream.size(); ++cut) ASSERT_EQ(feedInPieces(stream, {cut}), payloads) << cut;
}

TEST(SocketReader, FrameInThreeReceivesRaisesStartOnceAndProgressTwice) {
  TSocketRW rw(nullptr);
  Recorder rec;
  rec.bind(rw);
  rw.ProcessChunk("10;abc");
  rw.ProcessChunk("def");
  EXPECT_TRUE(rec.payloads.isEmpty());
  EXPECT_EQ(rw.SocketReadState(), SocketReadStateReading);
  rw.ProcessChunk("ghij");
  EXPECT_EQ(rec.events, QStringList({"start 10", "read 3", "read 6", "ready 10", "end"}));
  EXPECT_EQ(rec.payloads, QList<QByteArray>{"abcdefghij"});
  EXPECT_EQ(rw.SocketReadState(), SocketReadStateReaded);
  EXPECT_EQ(rw.ReadBlocks(), 3u);
  EXPECT_EQ(rw.ReadBlocksProMessage(), 3u);
}

TEST(SocketReader, OneByteShortIsHeldUntilTheLastByteArrives) {
  TSocketRW rw(nullptr);
  Recorder rec;
  rec.bind(rw);
  rw.ProcessChunk("5;Hall");
  EXPECT_TRUE(rec.payloads.isEmpty());
  EXPECT_EQ(rw.ExpectedBytes(), 5u);
  EXPECT_EQ(rw.ReadBytes(), 4u);
  rw.ProcessChunk("o0;2;ab");
  EXPECT_EQ(rec.payloads, (QList<QByteArray>{"Hallo", "", "ab"}));
  EXPECT_EQ(rec.events, QStringList({"start 5", "read 4", "read 5", "ready 5", "end", "start 0", "read 0",
                                     "ready 0", "end", "start 2", "ready 2", "end"}));
}

TEST(SocketReader, WelcomeBannerBeforeTheFirstFrameIsDropped) {
  const QByteArray stream = QByteArray("Welcome to OverByte ICS TcpSrv\r\n") + "5;Hallo";
  ASSERT_EQ(stream.size(), 32 + 7);
  EXPECT_EQ(feedInPieces(stream, {}), QList<QByteArray>{"Hallo"});
  QList<qsizetype> everyByte;
  for (qsizetype i = 1; i < stream.size(); ++i) everyByte.append(i);
  EXPECT_EQ(feedInPieces(stream, everyByte), QList<QByteArray>{"Hallo"});
}

// A bad frame stops the reading for good: nothing after it can be trusted to start a frame.
TEST(SocketReader, HostileLengthsDropTheConnectionsData) {
  struct Case {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"too many digits", "99999999999;"},
      {"above int32", "2147483648;"},
      {"sign", "-1;"},
      {"letters", "abc;"},
      {"no separator", "12x"},
      {"no digits", ";5;Hallo"},
      {"over the cap", "11;01234567890"},
      {"eleven digits without end", "12345678901"},
      {"not the banner", "Welcome to the machine\r\n5;Hallo"},
      {"after a good frame", "2;ok-1;"},
  };
  for (const Case& c : cases) {
    for (bool byteByByte : {false, true}) {
      testsupport::ProtocolCapture log;
      TSocketRW rw(nullptr);
      rw.SetMaxFrameSize(10);
      Recorder rec;
      rec.bind(rw);
      if (byteByByte) {
        for (char b : c.bytes) rw.ProcessChunk(QByteArray(1, b));
      } else {
        rw.ProcessChunk(c.bytes);
      }
      rw.ProcessChunk("5;Hallo");
      EXPECT_TRUE(rw.HasFrameError()) << c.name;
      EXPECT_EQ(rec.frameErrors, 1) << c.name;
      EXPECT_EQ(log.count(ptError, QStringLiteral("TSocketRW.ReadString... ")), 1) << c.name;
      const QList<QByteArray> expected =
          QByteArray(c.name) == "after a good frame" ? QList<QByteArray>{"ok"} : QList<QByteArray>{};
      EXPECT_EQ(rec.payloads, expected) << c.name << (byteByByte ? " byte by byte" : "");
    }
  }
}

TEST(SocketReader, DigitsWithoutSeparatorWaitForMoreBytes) {
  TSocketRW rw(nullptr);
  Recorder rec;
  rec.bind(rw);
  rw.ProcessChunk("1234567890");
  EXPECT_FALSE(rw.HasFrameError());
  EXPECT_TRUE(rec.events.isEmpty());
}

TEST(SocketReader, HugeAnnouncedLengthAllocatesOnlyWhatArrives) {
  TSocketRW rw(nullptr);
  Recorder rec;
  rec.bind(rw);
  rw.ProcessChunk("2147483647;ab");
  EXPECT_FALSE(rw.HasFrameError());
  EXPECT_EQ(rw.ExpectedBytes(), 2147483647u);
  EXPECT_EQ(rw.ReadBytes(), 2u);
  EXPECT_EQ(rec.events, QStringList({"start 2147483647", "read 2"}));
}

TEST(SocketReader, FrameCapCountsThePayloadOnly) {
  TSocketRW rw(nullptr);
  rw.SetMaxFrameSize(FrameLimitBeforeLogin);
  Recorder rec;
  rec.bind(rw);
  const QByteArray atCap(int(FrameLimitBeforeLogin), 'a');
  rw.ProcessChunk(BuildLengthFrame(atCap));
  ASSERT_EQ(rec.payloads.size(), 1);
  EXPECT_EQ(rec.payloads[0], atCap);
  rw.ProcessChunk(QByteArray::number(FrameLimitBeforeLogin + 1) + ";");
  EXPECT_TRUE(rw.HasFrameError());
}

// The owner may free the reader from a handler (a bad login closes the connection).
TEST(SocketReader, HandlerThatFreesTheReaderEndsTheLoop) {
  auto* rw = new TSocketRW(nullptr);
  int delivered = 0;
  rw->OnReadSocketReady = [&](TSocketRW* sender, QByteArray&) {
    ++delivered;
    delete sender;
  };
  rw->ProcessChunk("1;a1;b1;c");
  EXPECT_EQ(delivered, 1);
}

TEST(SocketReader, ThrowingHandlerIsCaughtAndStopsTheReading) {
  testsupport::ProtocolCapture log;
  TSocketRW rw(nullptr);
  int frameErrors = 0;
  QList<QByteArray> got;
  rw.OnReadSocketReady = [&](TSocketRW*, QByteArray& p) {
    got.append(p);
    throw std::runtime_error("kaputt");
  };
  rw.OnFrameError = [&](TSocketRW*) { ++frameErrors; };
  EXPECT_NO_THROW(rw.ProcessChunk("1;a1;b"));
  EXPECT_NO_THROW(rw.ProcessChunk("1;c"));
  EXPECT_EQ(got, QList<QByteArray>{"a"});
  EXPECT_TRUE(rw.HasFrameError());
  EXPECT_EQ(frameErrors, 1);
  EXPECT_EQ(log.count(ptException, QStringLiteral("TSocketRW.ReadString: 1;a1;b / kaputt")), 1);
}

TEST(SocketReader, DiscardInputDropsTheRestOfTheChunk) {
  TSocketRW rw(nullptr);
  QList<QByteArray> got;
  rw.OnReadSocketReady = [&](TSocketRW* sender, QByteArray& p) {
    got.append(p);
    sender->DiscardInput();
  };
  rw.ProcessChunk("1;a1;b");
  rw.ProcessChunk("1;c");
  EXPECT_EQ(got, QList<QByteArray>{"a"});
}

TEST(SocketWriter, SendOnAClosedSocketSendsAndCountsNothing) {
  testsupport::ProtocolCapture log;
  QTcpSocket socket;
  TSocketRW rw(&socket);
  EXPECT_EQ(rw.SendString("Hallo"), 0);
  EXPECT_EQ(rw.WriteBytesTotal(), 0);
  EXPECT_EQ(
      log.count(ptError,
                QStringLiteral(
                    "TSocketRW.SendString... Verbindung ist getrennt, Daten können nicht gesendet werden!")),
      1);
  TSocketRW noSocket(nullptr);
  EXPECT_EQ(noSocket.SendString("Hallo"), 0);
}

namespace {

// Echoes every payload it receives back to the sender, over TLS. With a frame cap, a frame
// above it closes the connection, as a link does before its peer has logged in.
class EchoServer {
 public:
  explicit EchoServer(const testsupport::TlsTestCert& tls, quint32 frameCap = MaxFrameLength) {
    server.setSslConfiguration(testsupport::serverConfiguration(tls));
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, [this, frameCap] {
      while (server.hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(server.nextPendingConnection());
        auto rw = std::make_shared<TSocketRW>(socket);
        rw->SetMaxFrameSize(frameCap);
        rw->OnReadSocketReady = [](TSocketRW* sender, QByteArray& payload) { sender->SendString(payload); };
        rw->OnFrameError = [this](TSocketRW* sender) {
          ++frameErrors;
          sender->WSocket()->abort();
        };
        QObject::connect(socket, &QSslSocket::readyRead, socket, [rw] { rw->ReadString(); });
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QSslServer server;
  int frameErrors = 0;
};

// A client socket that trusts only the throw-away certificate, with a reader on it.
struct TlsClient {
  explicit TlsClient(const testsupport::TlsTestCert& tls) : rw(&socket) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates({tls.certificate});
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket.setSslConfiguration(config);
    rw.OnReadSocketReady = [this](TSocketRW*, QByteArray& p) { got.append(p); };
    QObject::connect(&socket, &QSslSocket::readyRead, [this] { rw.ReadString(); });
  }
  bool connectTo(quint16 port) {
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    return testsupport::waitFor([&] { return socket.isEncrypted(); }, 20000);
  }
  QSslSocket socket;
  TSocketRW rw;
  QList<QByteArray> got;
};

}  // namespace

TEST(SocketLink, FramesSurviveATlsRoundTrip) {
  const testsupport::TlsTestCert tls = testsupport::makeTlsTestCert();
  ASSERT_FALSE(tls.certificate.isNull());
  ASSERT_FALSE(tls.key.isNull());
  EchoServer echo(tls);
  ASSERT_TRUE(echo.server.listen(QHostAddress::LocalHost, 0));
  TlsClient client(tls);
  ASSERT_TRUE(client.connectTo(echo.server.serverPort())) << client.socket.errorString().toStdString();

  // Larger than one receive, so it is assembled from several pieces.
  QByteArray big(SocketReadChunkSize * 2 + 17, '\0');
  for (qsizetype i = 0; i < big.size(); ++i) big[i] = char(i % 251);
  const QList<QByteArray> sent = {QByteArray("Hallo"), QByteArray(), big, QByteArray("7;x"),
                                  QByteArray("Ende")};
  qint64 expectedWritten = 0;
  for (const QByteArray& p : sent) {
    EXPECT_GT(client.rw.SendString(p), 0);
    expectedWritten += BuildLengthFrame(p).size();
  }
  EXPECT_EQ(client.rw.WriteBytesTotal(), expectedWritten);
  ASSERT_TRUE(testsupport::waitFor([&] { return client.got.size() == sent.size(); }, 20000))
      << client.got.size();
  EXPECT_EQ(client.got, sent);
  EXPECT_EQ(client.rw.ReadBytesTotal(), expectedWritten);
  EXPECT_FALSE(client.rw.HasFrameError());
  EXPECT_EQ(echo.frameErrors, 0);
  client.socket.disconnectFromHost();
}

TEST(SocketLink, FrameAboveTheCapClosesTheConnection) {
  const testsupport::TlsTestCert tls = testsupport::makeTlsTestCert();
  EchoServer echo(tls, FrameLimitBeforeLogin);
  ASSERT_TRUE(echo.server.listen(QHostAddress::LocalHost, 0));
  TlsClient client(tls);
  ASSERT_TRUE(client.connectTo(echo.server.serverPort())) << client.socket.errorString().toStdString();

  client.rw.SendString("Hallo");
  ASSERT_TRUE(testsupport::waitFor([&] { return client.got.size() == 1; }, 20000));
  client.rw.SendString(QByteArray(int(FrameLimitBeforeLogin) + 1, 'x'));
  client.rw.SendString("nach der Grenze");
  ASSERT_TRUE(testsupport::waitFor([&] { return client.socket.state() == QAbstractSocket::UnconnectedState; },
                                   20000));
  EXPECT_EQ(echo.frameErrors, 1);
  EXPECT_EQ(client.got, QList<QByteArray>{"Hallo"});
}
