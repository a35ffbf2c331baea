// The web client against real peers on 127.0.0.1: Python's http.server (plain and TLS) and
// openssl s_server with a certificate nobody trusts.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "DebugManagerUtils.h"
#include "HTTPUtils.h"
#include "PropManagerUtils.h"
#include "ProtocolUtils.h"
#include "ScopedGlobals.h"
#include "SpeicherManagerUtils.h"
#include "TestSupport.h"
#include "WSAUtils.h"

namespace {

// A self-signed certificate for 127.0.0.1 in Dir ("cert.pem", "key.pem").
bool MakeCertificate(const QString& Dir) {
  QProcess P;
  P.start("openssl",
          {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-days", "2", "-addext",
           "subjectAltName=IP:127.0.0.1", "-keyout", Dir + "/key.pem", "-out", Dir + "/cert.pem"});
  return P.waitForFinished(60000) && P.exitCode() == 0;
}

class HttpPeer {
 public:
  explicit HttpPeer(const QStringList& TlsFiles = {}) {
    P.start("/usr/bin/python3",
            QStringList{QStringLiteral(VELMORA_TEST_DATA_DIR "/http_peer.py")} + TlsFiles);
    if (P.waitForStarted(10000) && testsupport::waitFor([this] { return P.canReadLine(); }, 20000))
      Port = P.readLine().trimmed().toUShort();
  }
  ~HttpPeer() {
    P.kill();
    P.waitForFinished(5000);
  }
  QByteArray Url(const char* Scheme, const QByteArray& Path) const {
    return QByteArray(Scheme) + "://127.0.0.1:" + QByteArray::number(Port) + Path;
  }
  QProcess P;
  quint16 Port = 0;
};

class HttpClient : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = ProtocolManager;
    ProtocolManager = &manager;
    manager.OnSendProtocol = [this](TProtocolManager*, TProtocolClassPtr entry) {
      entries << QString::number(entry->ProtocolType) + u' ' + entry->Text;
    };
    DebugManager->Clear();
  }
  void TearDown() override {
    DebugManager->Clear();
    ProtocolManager = saved;
  }
  TProtocolManager manager;
  TProtocolManager* saved = nullptr;
  QStringList entries;
};

TEST(HttpClientKind, TlsChosenByTheScheme) {
  const struct {
    const char* url;
    bool ssl;
  } cases[] = {
      {"https://127.0.0.1/", true},
      {"HTTPS://127.0.0.1/", true},
      {"http://127.0.0.1/HTTPS/page", false},
      {"http://https.example.invalid/", false},
  };
  for (const auto& c : cases) {
    TAnyHTTPClient client(nullptr, c.url);
    EXPECT_EQ(client.IsSSL(), c.ssl) << c.url;
    EXPECT_EQ(client.Client()->IsSsl(), c.ssl) << c.url;
  }
}

// The facade publishes the values of the client in use, in the stored order of its table.
TEST(HttpClientKind, FacadePublishesItsProperties) {
  TAnyHTTPClient client(nullptr, "http://h/");
  client.SetHeaderList({"A: b"});
  client.SetSendBody("x=1");
  client.Client()->ErrorCode = 3;
  client.Client()->StatusCode = 404;
  client.Client()->ResponseStr = "nix";
  EXPECT_EQ(PropManager->GetPropertyStr(&client, "URL"), "http://h/");
  EXPECT_EQ(PropManager->GetPropertyInt(&client, "StatusCode"), 404);
  EXPECT_EQ(PropManager->GetPropertyTypeKind(&client, "IsSSL"), tkEnumeration);
  EXPECT_EQ(PropManager->GetPropertyTypeKind(&client, "HeaderList"), tkClass);
  // End position, Integer1, URL, IsSSL, SendBody, HeaderList as one text, ResponseStr,
  // ErrorCode, StatusCode.
  const QByteArray expected = testsupport::hex(
      "39000000 00000000"
      "09000000 687474703A2F2F682F"  // "http://h/"
      "00000000"                     // IsSSL false
      "03000000 783D31"              // "x=1"
      "06000000 413A20620D0A"        // "A: b" CR LF
      "03000000 6E6978"              // "nix"
      "03000000"                     // ErrorCode
      "94010000");                   // StatusCode 404
  EXPECT_EQ(client.SaveToString().toHex(' '), expected.toHex(' '));

  // Reading a record sets what can be set and leaves the request's outcome alone.
  TAnyHTTPClient other(nullptr, "http://anders/");
  ASSERT_TRUE(other.LoadFromString(expected));
  EXPECT_EQ(other.URL(), "http://h/");
  EXPECT_EQ(other.SendBody(), "x=1");
  EXPECT_EQ(other.HeaderList(), QStringList{"A: b"});
  EXPECT_EQ(other.ResponseStr(), "");
  EXPECT_EQ(other.StatusCode(), 0);
}

TEST(HttpClientKind, StatisticsLine) {
  EXPECT_EQ(THTTPClient::StatisticsText(10000, 6000),
            "10000 bytes document received/sent in 6 seconds (1666 Bytes/sec)");
  EXPECT_EQ(THTTPClient::StatisticsText(100000, 6000),
            "100000 bytes document received/sent in 6 seconds (16000 Bytes/sec)");
  EXPECT_EQ(THTTPClient::StatisticsText(10000, 3000),
            "10000 bytes document received/sent in 3000 milliseconds");
  EXPECT_EQ(THTTPClient::StatisticsText(10, 4999), "10 bytes document received/sent in 4999 milliseconds");
}

// The response reader alone: the same answer once whole and once byte by byte must end
// alike, and the close of the link completes an answer without a length.
TEST(HttpResponseReader, AnswersWholeAndByteByByte) {
  using R = THttpResponseReader;
  const struct {
    const char* name;
    QByteArray answer;
    R::TStep end;  // after the bytes and the close
    int error;
    QByteArray body;
    int status;
  } cases[] = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", R::rsDone, heNone, "hello", 200},
      {"bytes beyond the length", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n" + QByteArray(5000, 'x'),
       R::rsDone, heNone, "xx", 200},
      {"no length: the close ends it", "HTTP/1.0 200 OK\r\nServer: x\r\n\r\nbody", R::rsDone, heNone, "body",
       200},
      {"body above the cap", "HTTP/1.0 200 OK\r\n\r\n" + QByteArray(5000, 'x'), R::rsFailed, heTooLarge, "",
       200},
      {"length above the cap", "HTTP/1.1 200 OK\r\nContent-Length: 4097\r\n\r\n", R::rsFailed, heTooLarge, "",
       200},
      {"shorter than announced", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", R::rsFailed, heConnect,
       "", 200},
      {"header cut short", "HTTP/1.1 200 OK\r\nContent-", R::rsFailed, heConnect, "", 0},
      {"no status line", "HTP/1.1 200 OK\r\n\r\n", R::rsFailed, heProtocol, "", 0},
      {"redirect", "HTTP/1.1 302 Found\r\nLocation: /next\r\n\r\n", R::rsRedirect, heNone, "", 302},
      {"302 without a target is an answer", "HTTP/1.1 302 Found\r\nContent-Length: 1\r\n\r\nz", R::rsDone,
       heNone, "z", 302},
      {"header above its cap", "HTTP/1.1 200 OK\r\nX: " + QByteArray(70000, 'a') + "\r\n\r\n", R::rsFailed,
       heTooLarge, "", 0},
  };
  for (const auto& c : cases) {
    for (bool byteByByte : {false, true}) {
      R reader(4096);
      R::TStep step = R::rsMore;
      if (byteByByte) {
        for (qsizetype i = 0; i < c.answer.size() && step == R::rsMore; ++i)
          step = reader.Feed(c.answer.mid(i, 1));
      } else {
        step = reader.Feed(c.answer);
      }
      if (step == R::rsMore) step = reader.Close();
      EXPECT_EQ(step, c.end) << c.name << (byteByByte ? " (byte by byte)" : "");
      EXPECT_EQ(reader.Error, c.error) << c.name;
      if (c.end == R::rsDone) EXPECT_EQ(reader.Body, c.body) << c.name;
      if (c.status) EXPECT_EQ(reader.StatusCode, c.status) << c.name;
      // The end stays.
      EXPECT_EQ(reader.Feed("more"), c.end) << c.name;
    }
  }
}

TEST(HttpResponseReader, RedirectTargets) {
  const struct {
    const char* from;
    const char* location;
    bool ssl;
    const char* next;  // empty: refused
  } cases[] = {
      {"http://a.test/x/y?q=1", "/z", false, "http://a.test/z"},
      {"http://a.test/x/y", "z?b=2", false, "http://a.test/x/z?b=2"},
      {"https://a.test/x", "//b.test/p", true, "https://b.test/p"},
      {"https://a.test/x", "http://b.test/p", true, ""},
      {"http://a.test/x", "https://b.test/p", false, ""},
      {"http://a.test/x", "ftp://b.test/p", false, ""},
      {"http://a.test/x", "file:///etc/passwd", false, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(THttpResponseReader::RedirectTarget(c.from, c.location, c.ssl), QByteArray(c.next))
        << c.from << " -> " << c.location;
}

TEST_F(HttpClient, RequestLineAndHeadersAsSent) {
  HttpPeer peer;
  ASSERT_NE(peer.Port, 0);
  TAnyHTTPClient client(nullptr, peer.Url("http", "/echo?a=1"));
  client.SetHeaderList({"X-Extra: eins"});
  QByteArray received;
  client.OnGetResponseData = [&](QObject*, const QByteArray& data) { received = data; };
  client.PrepareConnection();
  client.Get();
  EXPECT_EQ(client.LastResponseError, 0);
  EXPECT_FALSE(client.WaitForResponse);
  EXPECT_EQ(client.StatusCode(), 200);
  const QByteArray expected =
      "GET /echo?a=1 HTTP/1.0\r\n"
      "Host: 127.0.0.1:" +
      QByteArray::number(peer.Port) +
      "\r\n"
      "Accept: */*\r\n"
      "Accept-Language: en, fr\r\n"
      "Connection: Keep-Alive\r\n"
      "X-Extra: eins\r\n\r\n";
  EXPECT_EQ(client.ResponseStr(), expected);
  EXPECT_EQ(received, expected);
  // Switch 210 is off: a successful request leaves no entry.
  EXPECT_TRUE(entries.isEmpty()) << entries.join('\n').toStdString();
}

TEST_F(HttpClient, PostSendsTheBody) {
  HttpPeer peer;
  ASSERT_NE(peer.Port, 0);
  TAnyHTTPClient client(nullptr, peer.Url("http", "/echo"));
  client.SetSendBody(QByteArray("a=\0b", 4));
  client.PrepareConnection();
  bool done = false;
  client.OnGetResponseData = [&](QObject*, const QByteArray&) { done = true; };
  client.PostASync();
  ASSERT_TRUE(testsupport::waitFor([&] { return done; }, 20000));
  EXPECT_TRUE(client.ResponseStr().startsWith("POST /echo HTTP/1.0\r\n"));
  EXPECT_TRUE(client.ResponseStr().contains("Content-Length: 4\r\n"));
  EXPECT_TRUE(client.ResponseStr().endsWith(QByteArray("\r\n\r\na=\0b", 8)));
}

TEST_F(HttpClient, BodyBytesKeptAndCapped) {
  HttpPeer peer;
  ASSERT_NE(peer.Port, 0);
  {
    TAnyHTTPClient client(nullptr, peer.Url("http", "/binary"));
    client.PrepareConnection();
    client.Get();
    QByteArray expected;
    for (int r = 0; r < 4; ++r)
      for (int i = 0; i < 256; ++i) expected += char(i);
    EXPECT_EQ(client.ResponseStr(), expected);
  }
  TAnyHTTPClient client(nullptr, peer.Url("http", "/big"));
  client.Client()->MaxBodySize = 100000;
  client.PrepareConnection();
  client.Get();
  EXPECT_EQ(client.LastResponseError, heTooLarge);
  EXPECT_TRUE(client.ResponseStr().isEmpty());
  EXPECT_EQ(entries, QStringList{"5 Request done, error #4"});
}

TEST_F(HttpClient, UntrustedCertificateGivesOneErrorEntry) {
  QTemporaryDir dir;
  ASSERT_TRUE(MakeCertificate(dir.path()));
  const quint16 port = testsupport::freePort();
  QProcess server;
  server.start("openssl", {"s_server", "-accept", "127.0.0.1:" + QString::number(port), "-cert",
                           dir.path() + "/cert.pem", "-key", dir.path() + "/key.pem", "-www", "-quiet"});
  ASSERT_TRUE(server.waitForStarted(10000));
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        QTcpSocket probe;
        probe.connectToHost("127.0.0.1", port);
        return probe.waitForConnected(200);
      },
      20000));
  int errorCode = 0;
  TAnyHTTPClient client(nullptr, "https://127.0.0.1:" + QByteArray::number(port) + "/");
  client.OnGetResponseError = [&](QObject*, int code) { errorCode = code; };
  client.PrepareConnection();
  client.Get();
  server.kill();
  server.waitForFinished(5000);
  EXPECT_EQ(client.LastResponseError, heTls);
  EXPECT_EQ(errorCode, heTls);
  EXPECT_EQ(entries, QStringList{"5 Request done, error #2"});
}

TEST_F(HttpClient, TrustedTlsWorksAndRedirectToPlainIsRefused) {
  QTemporaryDir dir;
  ASSERT_TRUE(MakeCertificate(dir.path()));
  ASSERT_TRUE(QFile::copy(dir.path() + "/cert.pem", dir.path() + "/TrustedCABundle.pem"));
  HttpPeer tls({dir.path() + "/cert.pem", dir.path() + "/key.pem"});
  HttpPeer plain;
  ASSERT_NE(tls.Port, 0);
  ASSERT_NE(plain.Port, 0);
  {
    TAnyHTTPClient client(nullptr, tls.Url("https", "/echo"));
    client.Client()->SslContext().materialFolder = dir.path();
    client.PrepareConnection();
    client.Get();
    EXPECT_EQ(client.LastResponseError, 0);
    EXPECT_TRUE(client.ResponseStr().startsWith("GET /echo HTTP/1.0\r\n"));
  }
  {
    // https -> https redirect is followed.
    TAnyHTTPClient client(nullptr, tls.Url("https", "/redirect?" + tls.Url("https", "/ip")));
    client.Client()->SslContext().materialFolder = dir.path();
    client.PrepareConnection();
    client.Get();
    EXPECT_EQ(client.LastResponseError, 0);
    EXPECT_TRUE(client.ResponseStr().contains("203.0.113.7"));
  }
  entries.clear();
  TAnyHTTPClient client(nullptr, tls.Url("https", "/redirect?" + plain.Url("http", "/echo")));
  client.Client()->SslContext().materialFolder = dir.path();
  client.PrepareConnection();
  client.Get();
  EXPECT_EQ(client.LastResponseError, heRedirect);
  EXPECT_TRUE(client.ResponseStr().isEmpty());
  EXPECT_EQ(entries, QStringList{"5 Request done, error #5"});
}

TEST_F(HttpClient, DebugSwitchKeepsSecretsOut) {
  HttpPeer peer;
  ASSERT_NE(peer.Port, 0);
  DebugManager->LoadIDs("210");
  TAnyHTTPClient client(nullptr, "http://nutzer:geheim1@127.0.0.1:" + QByteArray::number(peer.Port) +
                                     "/redirect?/echo?pw=geheim2");
  client.SetHeaderList({"Authorization: Basic c2VjcmV0", "Cookie: sid=geheim3"});
  client.PrepareConnection();
  client.Get();
  EXPECT_EQ(client.LastResponseError, 0);
  EXPECT_TRUE(client.ResponseStr().startsWith("GET /echo?pw=geheim2 HTTP/1.0\r\n"));
  const QString all = entries.join('\n');
  EXPECT_TRUE(all.contains("OnCommand... GET /redirect?*** HTTP/1.0")) << all.toStdString();
  EXPECT_TRUE(
      all.contains("Location changed to \"http://127.0.0.1:" + QString::number(peer.Port) + "/echo\""))
      << all.toStdString();
  EXPECT_TRUE(all.contains("Request done, StatusCode #200"));
  for (const char* secret : {"c2VjcmV0", "geheim"}) EXPECT_FALSE(all.contains(secret)) << all.toStdString();
}

TEST_F(HttpClient, ConnectionRefusedIsOneError) {
  TAnyHTTPClient client(nullptr, "http://127.0.0.1:" + QByteArray::number(testsupport::freePort()) + "/");
  client.PrepareConnection();
  client.Get();
  EXPECT_EQ(client.LastResponseError, heConnect);
  EXPECT_EQ(entries.size(), 1);
}

TEST_F(HttpClient, InternetIpFromPage) {
  HttpPeer peer;
  ASSERT_NE(peer.Port, 0);
  QString ip;
  EXPECT_TRUE(GetInternetIP(peer.Url("http", "/ip"), ip));
  EXPECT_EQ(ip, "203.0.113.7");
  EXPECT_FALSE(GetInternetIP(peer.Url("http", "/missing"), ip));
  EXPECT_TRUE(ip.isEmpty());

  bool called = false, found = false;
  GetInternetIPAsync(peer.Url("http", "/ip"), [&](bool f, const QString& i) {
    called = true;
    found = f;
    ip = i;
  });
  EXPECT_FALSE(called);  // the caller's loop goes on meanwhile
  ASSERT_TRUE(testsupport::waitFor([&] { return called; }, 20000));
  EXPECT_TRUE(found);
  EXPECT_EQ(ip, "203.0.113.7");
}

// A program may end right after the answer has come: the client of the look-up goes with
// the program-wide objects it counted itself in, not later with the application object.
TEST(HttpClientLookup, EndsWithTheProgramObjects) {
  HttpPeer peer;
  ASSERT_NE(peer.Port, 0);
  const int outerCount = SpeicherManager->GlobalAllocCounter();
  {
    testsupport::ScopedGlobals program(testsupport::TestProgram);
    bool called = false;
    GetInternetIPAsync(peer.Url("http", "/ip"), [&](bool, const QString&) { called = true; });
    // One pass of the loop at a time, so that what the answer leaves queued stays queued.
    QDeadlineTimer deadline(20000);
    while (!called && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_TRUE(called);
    EXPECT_EQ(program.Finish(), QStringList());
  }
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(SpeicherManager->GlobalAllocCounter(), outerCount);
}

TEST_F(HttpClient, InternetIpOffWithoutSetting) {
  QString ip = "x";
  EXPECT_FALSE(GetInternetIP(QByteArray(), ip));
  EXPECT_TRUE(ip.isEmpty());
}

}  // namespace
