// The online update against a real HTTPS file server on 127.0.0.1 (Python's http.server with
// TLS), with keys and signatures made by the openssl command line tool and the FMX dialogs
// answered by the test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "ApplicationUtils.h"
#include "DataRoot.h"
#include "FMXForm.h"
#include "FileHandlerUtils.h"
#include "FmxForms.h"
#include "HTTPSManager.h"
#include "HTTPUtils.h"
#include "LangUtils.h"
#include "MainFrm.h"
#include "MyControlsProgress.h"
#include "MyEventHandlerUtils.h"
#include "OnlineUpdateUtils.h"
#include "OptionsUtils.h"
#include "ProtocolCapture.h"
#include "ServiceConnectorUtils.h"
#include "TestSupport.h"
#include "Xdotool.h"

namespace {

// Folds the ways a tool can fail into one false: a program that cannot be started or runs past 120
// s fails waitForFinished, a crash fails the exit status, and an error result fails the exit code.
// The failure is recorded here with the command line and the tool's error output, so a caller only
// has to stop.
bool RunTool(const QString& Program, const QStringList& Args, const QString& Dir = QString()) {
  QProcess p;
  if (!Dir.isEmpty()) p.setWorkingDirectory(Dir);
  p.start(Program, Args);
  const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  if (!ok)
    ADD_FAILURE() << qPrintable(Program + u' ' + Args.join(u' ')) << ": "
                  << p.readAllStandardError().constData();
  return ok;
}

// Makes the missing parent folders first and truncates, so a later case can overwrite an earlier
// one's file. A short write counts as a failure; empty data gives 0 == 0 and therefore succeeds
// with an empty file.
bool WriteFile(const QString& Name, const QByteArray& Data) {
  QDir().mkpath(QFileInfo(Name).absolutePath());
  QFile f(Name);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(Data) == Data.size();
}

// A missing file and an empty one both come back as an empty array. Tests for which the difference
// matters ask QFileInfo::exists as well.
QByteArray ReadFile(const QString& Name) {
  QFile f(Name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void SetDeployment(const QString& Key, const QString& Value) {
  {
    // The inner block ends the QSettings object, and its destructor writes the value out. The file
    // on disk is thus up to date before the deployment settings are reset below.
    QSettings ini(platform::dataRoot() + QStringLiteral("/Velmora/Mail/Settings.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Deployment/") + Key, Value);
  }
  platform::resetDeploymentSettings();
}

// The texts shown are those of the program's table.
void LoadLangTable() {
  // A fatal assertion returns from this function alone, so a caller's SetUp goes on after a failed
  // load; the test is still marked as failed.
  ASSERT_TRUE(LangManager->LoadFromFile(ApplicationPath() + QStringLiteral("/Lang.txt")));
}

// A public key as the settings file holds it: the PEM on one line.
QString OneLine(const QByteArray& Pem) {
  // Both characters go, so "\r\n" and "\n" line ends give the same result. The BEGIN and END
  // markers stay in the text and run straight into the key data.
  return QString::fromLatin1(Pem).remove(u'\n').remove(u'\r');
}

// The HTTPS file server: serves Root, trusted through "TrustedCABundle.pem" in TlsFolder. With
// ClientCa it takes only clients that show a certificate issued by it.
class UpdatePeer {
 public:
  // Each step that fails leaves Port at 0, since a constructor cannot carry a fatal assertion to
  // the test. Whoever makes a peer must therefore check Port before using Url(). The certificate
  // names the IP address as its subjectAltName because clients connect by address and not by host
  // name.
  explicit UpdatePeer(const QString& ClientCa = QString()) {
    Root = Dir.path() + QStringLiteral("/www");
    TlsFolder = Dir.path() + QStringLiteral("/tls");
    QDir().mkpath(Root + QStringLiteral("/downloads"));
    QDir().mkpath(TlsFolder);
    if (!RunTool(QStringLiteral("openssl"),
                 {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-days", "2",
                  "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", Dir.path() + "/key.pem", "-out",
                  Dir.path() + "/cert.pem"}))
      return;
    // The certificate is self-signed and so is its own issuer; a plain copy of it serves as the
    // authority that the downloader is given.
    QFile::copy(Dir.path() + "/cert.pem", TlsFolder + "/TrustedCABundle.pem");
    QStringList args{QStringLiteral(VELMORA_TEST_DATA_DIR "/update_server.py"), Root,
                     Dir.path() + "/cert.pem", Dir.path() + "/key.pem"};
    // The third file is passed on only when there is one; without it the server gets no client
    // authority and asks for no certificate.
    if (!ClientCa.isEmpty()) args << ClientCa;
    P.start(QStringLiteral("/usr/bin/python3"), args);
    // The server's first output line is its port. Waiting for a whole line matters: with "43512"
    // under way, reading at the first byte could take "43" for the port. Text that is no number
    // leaves Port at 0.
    if (P.waitForStarted(10000) && testsupport::waitFor([this] { return P.canReadLine(); }, 30000))
      Port = P.readLine().trimmed().toUShort();
  }
  ~UpdatePeer() {
    // The server runs until it is killed. Waiting for its end keeps the process object from being
    // destroyed while its process still runs.
    P.kill();
    P.waitForFinished(5000);
  }
  // The host has to be the literal address in the certificate, or the check of the server's name
  // would fail.
  QString Url() const { return QStringLiteral("https://127.0.0.1:") + QString::number(Port); }
  QString Remote(const QString& Name) const { return Root + QStringLiteral("/downloads/") + Name; }
  // What the server saw since the last call: "CONNECT" and "GET <path>" lines.
  QStringList Seen() {
    // Its lines may still be on the way.
    QTest::qWait(100);
    P.waitForReadyRead(100);
    // Reading empties the buffer, so each line is reported once. Tests call Seen() and drop the
    // result to forget earlier traffic; two calls in a row give the second an empty list. The port
    // line was already taken by the constructor.
    const QString text = QString::fromLatin1(P.readAllStandardOutput());
    return text.split(u'\n', Qt::SkipEmptyParts);
  }

  // Declared before P and so destroyed after it: the served folder and the key files outlast the
  // process that uses them.
  QTemporaryDir Dir;
  QString Root;
  QString TlsFolder;
  QProcess P;
  quint16 Port = 0;
};

// Signing keys made once for the suite.
struct Keys {
  QTemporaryDir Dir;
  bool Ok = false;
  // Takes names relative to the key folder. Tests also use it for data files and signatures, which
  // then disappear together with the keys.
  QString Path(const char* Name) const { return Dir.path() + u'/' + QLatin1String(Name); }
  QByteArray Public(const char* Name) const { return ReadFile(Path(Name)); }

  // The chain stops at the first tool that fails and leaves Ok false, so tests check Ok before
  // they sign. Each private key must come before the public key derived from it. "ed2.pem" has no
  // public file because it serves only to make sound signatures under a key that is not the
  // configured one. The RSA pair of 3072 bits lies exactly on the accepted limit, the one of 2048
  // bits below it.
  Keys() {
    Ok = RunTool("openssl", {"genpkey", "-algorithm", "ed25519", "-out", Path("ed.pem")}) &&
         RunTool("openssl", {"pkey", "-in", Path("ed.pem"), "-pubout", "-out", Path("ed.pub")}) &&
         RunTool("openssl", {"genpkey", "-algorithm", "ed25519", "-out", Path("ed2.pem")}) &&
         RunTool("openssl", {"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:3072", "-out",
                             Path("rsa.pem")}) &&
         RunTool("openssl", {"pkey", "-in", Path("rsa.pem"), "-pubout", "-out", Path("rsa.pub")}) &&
         RunTool("openssl", {"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out",
                             Path("rsa2048.pem")}) &&
         RunTool("openssl", {"pkey", "-in", Path("rsa2048.pem"), "-pubout", "-out", Path("rsa2048.pub")}) &&
         RunTool("openssl", {"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out",
                             Path("ec.pem")}) &&
         RunTool("openssl", {"pkey", "-in", Path("ec.pem"), "-pubout", "-out", Path("ec.pub")});
  }
  // Signs File into Signature: Ed25519 over the raw bytes, or RSA-PSS with SHA-256, MGF1 with
  // SHA-256 and a 32-byte salt.
  bool SignEd25519(const char* Key, const QString& File, const QString& Signature) const {
    // Ed25519 takes the message itself and not a digest of it, which is what -rawin asks for.
    return RunTool("openssl",
                   {"pkeyutl", "-sign", "-inkey", Path(Key), "-rawin", "-in", File, "-out", Signature});
  }
  bool SignRsaPss(const char* Key, const QString& File, const QString& Signature) const {
    // All PSS parameters are spelled out so that the signature does not depend on the tool's
    // defaults. The salt of 32 bytes is as long as a SHA-256 digest.
    return RunTool("openssl",
                   {"dgst", "-sha256", "-sign", Path(Key), "-sigopt", "rsa_padding_mode:pss", "-sigopt",
                    "rsa_pss_saltlen:32", "-sigopt", "rsa_mgf1_md:sha256", "-out", Signature, File});
  }
};

// ---- Versions

TEST(UpdateVersions, DottedNumbersComparedPartByPart) {
  // expected is the sign of the remote version against the own one. "2.10" against "2.9" compares
  // 2 with 2, then 10 with 9, and gives 1. "2.15.0" against "2.15" gives 0 because a missing part
  // counts as 0. "2.16abc" is not read as 2.16: the whole text counts as 0 and loses against 2.15.
  const struct {
    const char* remote;
    const char* own;
    int expected;
  } cases[] = {
      {"2.15.2", "2.15.1", 1},                        // an own version of three parts is a version, not 0
      {"2.15.1", "2.15.2", -1}, {"2.10", "2.9", 1},   // not 2.1 against 2.9
      {"2.9", "2.10", -1},      {"2,16", "2.15", 1},  // "," reads as "."
      {"2.15", "2.15", 0},      {"2.15.0", "2.15", 0},
      {" 2.16\r\n", "2.15", 1}, {"abc", "2.15", -1},  // no number: 0
      {"", "2.15", -1},         {"2.16abc", "2.15", -1},
      {"2..16", "2.15", -1},    {"3", "", 1},  // an own version that is none counts as 0
  };
  for (const auto& c : cases) {
    // Only the sign of the result is part of the contract, so it is reduced to -1, 0 or 1 before
    // it is compared.
    const int r = OnlineUpdate::CompareVersions(QString::fromLatin1(c.remote), QString::fromLatin1(c.own));
    EXPECT_EQ(r < 0 ? -1 : r > 0 ? 1 : 0, c.expected) << c.remote << " against " << c.own;
  }
}

// ---- Signatures, straight

class UpdateSignatures : public ::testing::Test {
 protected:
  // Key generation is slow, above all for RSA, so one set is shared by the suite. It has to be
  // static because googletest makes a new fixture object for each test.
  static void SetUpTestSuite() { keys = new Keys; }
  void SetUp() override { LoadLangTable(); }
  static void TearDownTestSuite() {
    delete keys;
    keys = nullptr;
  }
  static Keys* keys;
};
Keys* UpdateSignatures::keys = nullptr;

TEST_F(UpdateSignatures, OnlyEd25519AndLongRsaPssOverTheExactBytes) {
  ASSERT_TRUE(keys->Ok);
  const QString file = keys->Path("data.bin");
  QByteArray data = "#!/bin/sh\nexit 0\n";
  // The 17 bytes of script are followed by 1000 zero bytes. Code that treated the data as a C
  // string would stop at byte 17 and miss what comes after.
  data += QByteArray(1000, '\0');
  ASSERT_TRUE(WriteFile(file, data));
  ASSERT_TRUE(keys->SignEd25519("ed.pem", file, keys->Path("data.ed.sig")));
  // A sound signature over the same bytes by another key. Checked against "ed.pub" it shows that
  // the signature is tied to the configured key and not merely well formed.
  ASSERT_TRUE(keys->SignEd25519("ed2.pem", file, keys->Path("data.ed2.sig")));
  ASSERT_TRUE(keys->SignRsaPss("rsa.pem", file, keys->Path("data.rsa.sig")));
  ASSERT_TRUE(keys->SignRsaPss("rsa2048.pem", file, keys->Path("data.rsa2048.sig")));
  // PKCS #1 v1.5 instead of PSS.
  ASSERT_TRUE(RunTool("openssl", {"dgst", "-sha256", "-sign", keys->Path("rsa.pem"), "-out",
                                  keys->Path("data.v15.sig"), file}));
  // ECDSA with P-256: a sound signature, but not a key kind that is taken.
  ASSERT_TRUE(RunTool("openssl", {"dgst", "-sha256", "-sign", keys->Path("ec.pem"), "-out",
                                  keys->Path("data.ec.sig"), file}));
  const QByteArray edSig = ReadFile(keys->Path("data.ed.sig"));
  // Fixes the full length, so that left(63) in the table below is a signature short by exactly one
  // byte.
  EXPECT_EQ(edSig.size(), 64);
  QByteArray changed = data;
  // Changes byte 1016, the last one, which lies behind the zeros. The refusal proves that the
  // signature covers the data to its very end.
  changed[changed.size() - 1] = '\1';

  // Each refused row differs from an accepted one in a single respect, and its reason tells which
  // check refused it. The signatures for RSA 2048 and P-256 match their own keys, so those rows
  // can fail only on the kind or length of the key. The row with a private key shows that a
  // readable PEM of the wrong sort counts as unreadable.
  const struct {
    const char* name;
    QByteArray data;
    QByteArray sig;
    QByteArray key;
    bool valid;
    const char* reason;
  } cases[] = {
      {"Ed25519", data, edSig, keys->Public("ed.pub"), true, ""},
      {"Ed25519, key on one line", data, edSig, OneLine(keys->Public("ed.pub")).toLatin1(), true, ""},
      {"RSA-PSS 3072", data, ReadFile(keys->Path("data.rsa.sig")), keys->Public("rsa.pub"), true, ""},
      {"one byte changed", changed, edSig, keys->Public("ed.pub"), false,
       "Die Signatur des Updates ist ungültig"},
      {"another key", data, ReadFile(keys->Path("data.ed2.sig")), keys->Public("ed.pub"), false,
       "Die Signatur des Updates ist ungültig"},
      {"RSA PKCS #1 v1.5", data, ReadFile(keys->Path("data.v15.sig")), keys->Public("rsa.pub"), false,
       "Die Signatur des Updates ist ungültig"},
      {"RSA 2048", data, ReadFile(keys->Path("data.rsa2048.sig")), keys->Public("rsa2048.pub"), false,
       "Der Schlüssel für Updates wird nicht angenommen (Ed25519 oder RSA ab 3072 Bit)"},
      {"EC P-256", data, ReadFile(keys->Path("data.ec.sig")), keys->Public("ec.pub"), false,
       "Der Schlüssel für Updates wird nicht angenommen (Ed25519 oder RSA ab 3072 Bit)"},
      {"private key as key", data, edSig, ReadFile(keys->Path("ed.pem")), false,
       "Der Schlüssel für Updates ist nicht lesbar (UpdatePublicKey)"},
      {"no key", data, edSig, QByteArray(), false,
       "Kein Schlüssel für Updates eingestellt (UpdatePublicKey)"},
      {"no signature", data, QByteArray(), keys->Public("ed.pub"), false, "Die Signatur des Updates fehlt"},
      {"truncated signature", data, edSig.left(63), keys->Public("ed.pub"), false,
       "Die Signatur des Updates ist ungültig"},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so a reason left by the case before cannot pass for this one's.
    // Accepted signatures must leave it empty.
    QString reason;
    EXPECT_EQ(OnlineUpdate::VerifySignature(c.data, c.sig, c.key, reason), c.valid) << c.name;
    EXPECT_EQ(reason, QString::fromUtf8(c.reason)) << c.name;
  }
}

// ---- The downloader

class HTTPSManagerTest : public ::testing::Test {
 protected:
  // One server process for the suite. What a test puts into its folder stays there for the tests
  // after it, so they write each file they rely on.
  static void SetUpTestSuite() { peer = new UpdatePeer; }
  static void TearDownTestSuite() {
    delete peer;
    peer = nullptr;
  }
  void SetUp() override {
    // Repeated before each test because the peer reports a failed start only through its port.
    ASSERT_NE(peer->Port, 0);
    LoadLangTable();
    // Drops the lines of the previous test, so that Seen() in this one shows its own traffic.
    peer->Seen();
  }
  QByteArray Url(const QString& Name) const {
    return (peer->Url() + QStringLiteral("/downloads/") + Name).toUtf8();
  }
  static UpdatePeer* peer;
  // Belongs to the fixture object and is therefore new and empty for each test.
  QTemporaryDir target;
};
UpdatePeer* HTTPSManagerTest::peer = nullptr;

TEST(HTTPSManagerNames, StatesAndRequests) {
  // The names cover the numbers 0 to 9. The values just outside, 10 and -1, give an empty string
  // and not a neighbour's name.
  EXPECT_EQ(THTTPSManager::RequestToStr(0), QStringLiteral("httpABORT"));
  EXPECT_EQ(THTTPSManager::RequestToStr(1), QStringLiteral("httpGET"));
  EXPECT_EQ(THTTPSManager::RequestToStr(3), QStringLiteral("httpPUT"));
  EXPECT_EQ(THTTPSManager::RequestToStr(9), QStringLiteral("httpTRACE"));
  EXPECT_EQ(THTTPSManager::RequestToStr(10), QString());
  EXPECT_EQ(THTTPSManager::RequestToStr(-1), QString());
  THTTPSManager manager(nullptr, QString());
  EXPECT_EQ(manager.StateToStr(), QStringLiteral("Ready"));
  // An upload only notes its address.
  EXPECT_FALSE(manager.PutFile("https://127.0.0.1:1/x", QStringLiteral("/nonexistent")));
  EXPECT_EQ(manager.URL, QByteArray("https://127.0.0.1:1/x"));
  EXPECT_FALSE(manager.Busy());
}

TEST_F(HTTPSManagerTest, TwentyMebibytesArriveWholeWithProgressBeforeTheirEnd) {
  QByteArray big(20 * 1024 * 1024, '\0');
  // One random byte in each 4096 makes 5120 marks over the file, enough for the comparison at the
  // end to notice a lost or misplaced block without drawing 20 million numbers.
  for (qsizetype i = 0; i < big.size(); i += 4096) big[i] = char(QRandomGenerator::global()->generate());
  ASSERT_TRUE(WriteFile(peer->Remote("big.exe"), big));
  THTTPSManager manager(nullptr, peer->TlsFolder);
  // The cap must lie above the 20 MiB served here, or the request would fail as too large.
  manager.MaxFileSize = 64 * 1024 * 1024;
  QStringList events;
  QList<qint64> positions;
  // The callback's arguments are easy to mix up: Position carries the size of the whole answer and
  // Size the bytes received so far. At the beginning that makes "begin 20971520 0", at the end
  // both numbers are equal.
  manager.OnBeginDoc = [&](THTTPSManager* S, qint64 Position, qint64 Size) {
    EXPECT_EQ(S, &manager);
    events << QStringLiteral("begin %1 %2").arg(Position).arg(Size);
  };
  manager.OnDocData = [&](THTTPSManager*, qint64 Position, qint64 Size) {
    EXPECT_EQ(Position, big.size());
    positions << Size;
  };
  manager.OnEndDoc = [&](THTTPSManager*, qint64 Position, qint64 Size) {
    events << QStringLiteral("end %1 %2").arg(Position).arg(Size);
    // The file is whole when its end is reported.
    EXPECT_EQ(QFileInfo(manager.LocalFileName).size(), big.size());
  };
  manager.OnRequestDone = [&](THTTPSManager* S) {
    events << QStringLiteral("done ") + S->StateToStr();
    // The state already reads "Ready" here while Busy() still holds. The manager is free again
    // only after GetFile has returned.
    EXPECT_TRUE(S->Busy());
  };
  manager.OnException = [&](THTTPSManager*, const std::exception& E) {
    events << QString::fromUtf8(E.what());
  };
  // Made before the request, so that the lines logged during it fall into the capture's lifetime.
  testsupport::ProtocolCapture capture;
  const QString local = target.path() + QStringLiteral("/big.exe");
  // The result is false although the download succeeds. Success has to be read from the status
  // code, the last error and the events.
  EXPECT_FALSE(manager.GetFile(Url("big.exe"), local));
  EXPECT_FALSE(manager.Busy());
  EXPECT_EQ(events, (QStringList{QStringLiteral("begin 20971520 0"), QStringLiteral("end 20971520 20971520"),
                                 QStringLiteral("done Ready")}));
  // At least two reports, the first of them below the full size, show that progress came while
  // data was still arriving. The order check below allows equal neighbours but no step back.
  ASSERT_GE(positions.size(), 2);
  EXPECT_LT(positions.first(), big.size());
  EXPECT_EQ(positions.last(), big.size());
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_TRUE(ReadFile(local) == big);
  EXPECT_EQ(manager.LastStatusCode(), 200);

  EXPECT_TRUE(
      capture.has(ptInfo, QStringLiteral("THTTPSManager.GetFile... ") + QString::fromUtf8(Url("big.exe"))));
  EXPECT_TRUE(capture.has(ptInfo, QStringLiteral("SslHttpClientOnCommand GET /downloads/big.exe HTTP/1.0")));
  EXPECT_TRUE(capture.has(ptInfo, QStringLiteral("SslHttpClientOnSslHandshakeDone, error #0")));
  EXPECT_TRUE(capture.hasPrefix(ptInfo, QStringLiteral("SslHttpClientOnDocBegin 20")));
  EXPECT_TRUE(capture.hasPrefix(ptInfo, QStringLiteral("SslHttpClientOnDocEnd... ")));
  EXPECT_TRUE(capture.has(ptInfo, QStringLiteral("SslHttpClientOnRequestDone Request = httpGET")));
  // A complete download must leave neither an error nor an exception in the log.
  EXPECT_EQ(capture.count(ptError), 0);
  EXPECT_EQ(capture.count(ptException), 0);
}

TEST_F(HTTPSManagerTest, AnErrorPageIsTheFileAndAnAnswerAboveTheCapIsNone) {
  THTTPSManager manager(nullptr, peer->TlsFolder);
  int exceptions = 0, done = 0;
  manager.OnRequestDone = [&](THTTPSManager*) { ++done; };
  manager.OnException = [&](THTTPSManager*, const std::exception&) { ++exceptions; };
  const QString local = target.path() + QStringLiteral("/v.txt");
  // An answer with status 404 is a finished request like any other: the page is written to the
  // local file, OnRequestDone runs and no exception is reported. A caller that wants the real file
  // has to look at the status.
  manager.GetFile(Url("missing.txt"), local);
  EXPECT_EQ(manager.LastStatusCode(), 404);
  EXPECT_TRUE(ReadFile(local).toUpper().contains("NOT FOUND"));
  EXPECT_EQ(done, 1);
  EXPECT_EQ(exceptions, 0);

  // Above the cap: the request fails and the old file stays as it was.
  ASSERT_TRUE(WriteFile(peer->Remote("large.txt"), QByteArray(100 * 1024, 'x')));
  // The old content is a marker: if the request touched the file before failing, "alt" would be
  // gone or cut short.
  ASSERT_TRUE(WriteFile(local, "alt"));
  testsupport::ProtocolCapture capture;
  // 64 KiB against an answer of 100 KiB. The same manager is used again, so a finished request
  // does not stop it from making another.
  manager.MaxFileSize = 64 * 1024;
  manager.GetFile(Url("large.txt"), local);
  EXPECT_EQ(ReadFile(local), QByteArray("alt"));
  EXPECT_EQ(manager.LastError(), heTooLarge);
  // A request that fails on its way reports through both callbacks: done goes from 1 to 2 and
  // exceptions from 0 to 1. An address refused beforehand reports only the exception, as the next
  // test shows.
  EXPECT_EQ(done, 2);
  EXPECT_EQ(exceptions, 1);
  EXPECT_TRUE(capture.has(ptError, QStringLiteral("SslHttpClientOnRequestDone Request done, error #4")));
  EXPECT_TRUE(capture.has(ptException,
                          QStringLiteral("THTTPSManager.GetFile... Die Antwort des Servers ist zu groß")));
}

TEST_F(HTTPSManagerTest, NoAddressOrAPlainOneContactsNothing) {
  THTTPSManager manager(nullptr, peer->TlsFolder);
  int exceptions = 0, done = 0;
  manager.OnRequestDone = [&](THTTPSManager*) { ++done; };
  manager.OnException = [&](THTTPSManager*, const std::exception&) { ++exceptions; };
  const QString local = target.path() + QStringLiteral("/v.txt");
  // Three unusable addresses: none at all, a path without a host, and plain HTTP. The last one
  // names the peer's real port, so a connection attempted in spite of the scheme would reach a
  // listening server.
  for (const QByteArray& url : {QByteArray(), QByteArray("/downloads/velmoramailinstall.txt"),
                                ("http://127.0.0.1:" + QByteArray::number(peer->Port) + "/downloads/x")}) {
    manager.GetFile(url, local);
    EXPECT_EQ(manager.LastError(), heBadUrl) << url.constData();
  }
  EXPECT_EQ(exceptions, 3);
  // The requests are refused before they start, so there is nothing to report as done.
  EXPECT_EQ(done, 0);
  EXPECT_FALSE(QFileInfo::exists(local));
  // Seen() is used unfiltered: even a bare "CONNECT" line would fail the test.
  EXPECT_EQ(peer->Seen(), QStringList());
}

TEST_F(HTTPSManagerTest, TheClientCertificateGoesOnlyWithBothFilesAndItsPassPhrase) {
  // A client certificate whose key is encrypted with a pass phrase; the server takes only
  // clients that show it.
  QTemporaryDir client;
  // The manager looks for the client certificate and its key under these two names in its key
  // folder, so the copies made below have to keep them.
  const QString cert = client.path() + QStringLiteral("/01cert.pem");
  const QString key = client.path() + QStringLiteral("/01key.pem");
  ASSERT_TRUE(RunTool("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-subj", "/CN=Velmora Client",
                                  "-days", "2", "-passout", "pass:Geheim 1", "-keyout", key, "-out", cert}));
  // Guards the test itself: with an unencrypted key the pass phrase would not matter, and the rows
  // with a wrong one or none would prove nothing.
  ASSERT_TRUE(ReadFile(key).contains("ENCRYPTED"));
  // The client certificate is self-signed, so it can also serve as the authority by which this
  // second server judges its clients.
  UpdatePeer strict(cert);
  ASSERT_NE(strict.Port, 0);
  ASSERT_TRUE(WriteFile(strict.Remote("v.txt"), "2.16"));
  const QByteArray url = (strict.Url() + QStringLiteral("/downloads/v.txt")).toUtf8();
  // Only the row with both files and the right pass phrase is answered. Each other row takes away
  // or spoils something it needs.
  const struct {
    const char* name;
    bool cert, key;
    const char* passPhrase;  // the setting TlsKeyPassPhrase
    bool answered;
  } cases[] = {
      {"both, with the pass phrase", true, true, "Geheim 1", true},
      {"both, a wrong pass phrase", true, true, "falsch", false},
      {"both, no pass phrase", true, true, "", false},
      {"the certificate alone", true, false, "Geheim 1", false},
      {"the key alone", false, true, "Geheim 1", false},
      {"neither", false, false, "Geheim 1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case keeps the files of the last one out. The server's authority is
    // copied into every folder, so a failure comes from the client's side of the handshake and not
    // from distrust of the server.
    QTemporaryDir keyPath;
    ASSERT_TRUE(QFile::copy(strict.TlsFolder + QStringLiteral("/TrustedCABundle.pem"),
                            keyPath.path() + QStringLiteral("/TrustedCABundle.pem")));
    if (c.cert) {
      ASSERT_TRUE(QFile::copy(cert, keyPath.path() + QStringLiteral("/01cert.pem")));
    }
    if (c.key) {
      ASSERT_TRUE(QFile::copy(key, keyPath.path() + QStringLiteral("/01key.pem")));
    }
    // Set before the manager is made and before the request, so this case's pass phrase is in
    // force when the key is needed.
    SetDeployment(QStringLiteral("TlsKeyPassPhrase"), QString::fromUtf8(c.passPhrase));
    THTTPSManager manager(nullptr, keyPath.path());
    int exceptions = 0;
    manager.OnException = [&](THTTPSManager*, const std::exception&) { ++exceptions; };
    const QString local = target.path() + QStringLiteral("/v.txt");
    // The cases share this path, and the first one leaves "2.16" there. Without the removal the
    // check that nothing was written would fail for the later ones.
    QFile::remove(local);
    strict.Seen();
    manager.GetFile(url, local);
    // Kept in a variable because Seen() hands each line out only once.
    const QStringList seen = strict.Seen();
    if (c.answered) {
      EXPECT_EQ(manager.LastError(), 0);
      EXPECT_EQ(manager.LastStatusCode(), 200);
      EXPECT_EQ(ReadFile(local), QByteArray("2.16"));
      EXPECT_TRUE(seen.contains(QStringLiteral("GET /downloads/v.txt")));
      EXPECT_EQ(exceptions, 0);
    } else {
      // Which error it is stays open, since the cases fail at different points. What counts is
      // that no request for the file reached the server and that the failure was reported once.
      EXPECT_NE(manager.LastError(), 0);
      EXPECT_FALSE(QFileInfo::exists(local));
      EXPECT_FALSE(seen.contains(QStringLiteral("GET /downloads/v.txt")));
      EXPECT_EQ(exceptions, 1);
    }
  }
  // The setting lives in a file shared by the tests, so it is emptied again for those that follow.
  SetDeployment(QStringLiteral("TlsKeyPassPhrase"), QString());
}

TEST_F(HTTPSManagerTest, AnUntrustedServerIsRefused) {
  // Without the test's authority the server's certificate is not trusted.
  QTemporaryDir empty;
  THTTPSManager manager(nullptr, empty.path());
  int exceptions = 0;
  manager.OnException = [&](THTTPSManager*, const std::exception&) { ++exceptions; };
  // The file is really there to be fetched; that nothing arrives is due to the refused certificate
  // and not to a missing file.
  ASSERT_TRUE(WriteFile(peer->Remote("v.txt"), "2.16"));
  const QString local = target.path() + QStringLiteral("/v.txt");
  manager.GetFile(Url("v.txt"), local);
  EXPECT_EQ(manager.LastError(), heTls);
  EXPECT_EQ(exceptions, 1);
  EXPECT_FALSE(QFileInfo::exists(local));
}

// ---- The main window's checks

class OnlineUpdateWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    peer = new UpdatePeer;
    keys = new Keys;
  }
  static void TearDownTestSuite() {
    delete peer;
    delete keys;
    peer = nullptr;
    keys = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(peer->Port, 0);
    ASSERT_TRUE(keys->Ok);
    // The settings are in place before the window is made, so it does not start with the address
    // or key of an earlier test.
    SetDeployment(QStringLiteral("UpdateServerURL"), peer->Url());
    SetDeployment(QStringLiteral("UpdatePublicKey"), OneLine(keys->Public("ed.pub")));
    TfrmMain::StartSteps = TfrmMain::TStartSteps();
    Options->SetOnlineUpdateActive(true);
    form = std::make_unique<TfrmMain>();
    form->show();
    // Runs the start timer's handler directly, so the test does not have to wait for the timer.
    form->TimerInitialisizeTimer();
    // The automatic check runs only where a test fires it.
    form->TimerOnlineUpdates->stop();
    ASSERT_TRUE(form->FMXForm());
    // Points the downloader at the folder with the peer's certificate. Without it each request
    // would end as the one to an untrusted server does.
    form->HTTPSManagerKeyPath = peer->TlsFolder;
    // Notes the code with which an update would end the program. An empty list afterwards means
    // that no end was asked for.
    form->OnEndForUpdate = [this](int Code) { exitCodes << Code; };
    savedVersion = ApplicationVersion;
    // A fixed own version keeps the results independent of the build: 2.16 is newer, 2.15 equal
    // and 2.9 older.
    ApplicationVersion = QStringLiteral("2.15");
    // The server outlives the single tests, so files served by an earlier one have to go. Tests
    // that need a version file must serve it after SetUp.
    QFile::remove(peer->Remote(OnlineUpdate::VersionFileName));
    QFile::remove(peer->Remote(OnlineUpdate::InstallerFileName));
    QFile::remove(peer->Remote(QStringLiteral("velmoramailinstall.exe.sig")));
    peer->Seen();
  }
  void TearDown() override {
    // The answerer holds a pointer to this fixture, so it is taken away before the fixture goes.
    Fmx::setModalAnswerer(nullptr);
    // The window goes before the settings it was made with are taken back.
    form.reset();
    ApplicationVersion = savedVersion;
    TfrmMain::StartSteps = TfrmMain::TStartSteps();
    ServiceConnector->StopConnectTimer();
    Options->SetOnlineUpdateActive(true);
    SetDeployment(QStringLiteral("UpdateServerURL"), QString());
    SetDeployment(QStringLiteral("UpdatePublicKey"), QString());
  }

  // Answers every FMX dialog with its button Button (0 = "Ja"/"OK"), noting kind and text.
  void AnswerWith(int Button, std::function<void()> Meanwhile = nullptr) {
    // Button and Meanwhile are captured by value because the answerer is called long after
    // AnswerWith has returned.
    Fmx::setModalAnswerer([this, Button, Meanwhile](FmxModalDialog& D) {
      Dialogs << D.DialogKind() + QStringLiteral(": ") + D.DialogText();
      // Runs after the text is noted and before the button is clicked, that is, while the dialog
      // is still open and the check behind it still under way.
      if (Meanwhile) Meanwhile();
      // A message has its one button only.
      const QList<QWidget*> buttons = D.DialogButtons();
      // Button 1 means "Nein" in a question. In a message with one button the index becomes min(1,
      // 0) = 0, so the same answerer can close both kinds.
      QTest::mouseClick(buttons.at(qMin<qsizetype>(Button, buttons.size() - 1)), Qt::LeftButton);
    });
  }
  // The free timer's tick, 5 s after a check ended.
  void FreeManager() {
    // The tick is made by hand to save the wait of 5 s, but only after checking that the timer is
    // really running. Until the downloader is gone further checks are ignored, so tests call this
    // between two checks.
    ASSERT_TRUE(form->TimerFreeAndNilHTTPSManager->isActive());
    EXPECT_EQ(form->TimerFreeAndNilHTTPSManager->interval(), 5000);
    form->TimerFreeAndNilHTTPSManagerTimer();
    EXPECT_FALSE(form->HTTPSManager);
  }
  void ServeVersion(const QByteArray& Text) {
    ASSERT_TRUE(WriteFile(peer->Remote(OnlineUpdate::VersionFileName), Text));
  }
  QStringList Gets() {
    QStringList out;
    // Uses up the lines of Seen() and leaves out "CONNECT". "GET /downloads/x" becomes
    // "/downloads/x", since the method and its space take four characters.
    for (const QString& line : peer->Seen())
      if (line.startsWith(QStringLiteral("GET "))) out << line.mid(4);
    return out;
  }

  static UpdatePeer* peer;
  static Keys* keys;
  std::unique_ptr<TfrmMain> form;
  QStringList Dialogs;
  QList<int> exitCodes;
  QString savedVersion;
};
UpdatePeer* OnlineUpdateWindow::peer = nullptr;
Keys* OnlineUpdateWindow::keys = nullptr;

// The expected texts have the form in which AnswerWith notes a dialog: its kind, a colon and its
// text. The version in the question is the one shown to the user, so "2,16" on the server also
// appears as 2.16.
const QString kNoUpdates = QStringLiteral("TfrmShowMessage: Es liegen keine neuen Updates vor");
const QString kAsk216 = QString::fromUtf8(
    "TfrmYesNo: Es ist ein neues Update für Velmora-Mail vorhanden.\r\n"
    "Möchten Sie jetzt die Installation durchführen?\r\nVersion 2.16");
const QString kVersionPath = QStringLiteral("/downloads/velmoramailinstall.txt");
const QString kInstallerPath = QStringLiteral("/downloads/velmoramailinstall.exe");

TEST_F(OnlineUpdateWindow, TheVersionFileDecides) {
  const struct {
    const char* name;
    QByteArray served;  // empty: no file, the server's page "File not found"
    QStringList dialogs;
  } cases[] = {
      {"2,16 against 2.15", "2,16\n", {kAsk216}},
      {"equal", "2.15\r\n", {kNoUpdates}},
      {"NOT FOUND page", QByteArray(), {kNoUpdates}},
      {"no number", "abc", {kNoUpdates}},
      {"older", "2.9", {kNoUpdates}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes away the file of the case before; otherwise the row without a file would be answered
    // with that one's version.
    QFile::remove(peer->Remote(OnlineUpdate::VersionFileName));
    if (!c.served.isEmpty()) ServeVersion(c.served);
    Dialogs.clear();
    // "Nein" to the question: nothing more is fetched.
    AnswerWith(1);
    testsupport::ProtocolCapture capture;
    form->CheckOnlineUpdateNow();
    EXPECT_EQ(Dialogs, c.dialogs);
    // One fetch even when the version is newer: the installer is asked for only after a "Ja".
    EXPECT_EQ(Gets(), QStringList{kVersionPath});
    EXPECT_EQ(capture.count(ptException), 0);
    // Without this the next case's check would be ignored, as the downloader of this one still
    // exists.
    FreeManager();
  }
  EXPECT_TRUE(exitCodes.isEmpty());
}

TEST_F(OnlineUpdateWindow, OneCheckAtATime) {
  ServeVersion("2.16");
  // A manual check while another runs (the automatic one, asking its question) is ignored.
  AnswerWith(1, [this] { form->CheckOnlineUpdateNow(); });
  // The timer's check opens its question, and the answerer then asks for a manual check from
  // inside that dialog. One dialog and one fetch afterwards show that the inner call did nothing.
  form->TimerOnlineUpdatesTimer();
  EXPECT_EQ(Dialogs, QStringList{kAsk216});
  EXPECT_EQ(Gets(), QStringList{kVersionPath});
  // The ignored manual call must not turn the running automatic check into a manual one, because
  // only a manual check reports that there is nothing new.
  EXPECT_FALSE(form->CheckOnlineUpdateManuell);
  EXPECT_GT(Options->OnlineUpdateLastRequest(), 0);

  // Less than 5 s after it ended the downloader is still there: ignored again.
  ASSERT_TRUE(form->HTTPSManager);
  // Replaces the answerer, so the calls below no longer start a second check from within a dialog.
  AnswerWith(1);
  form->CheckOnlineUpdateNow();
  EXPECT_EQ(Gets(), QStringList());
  FreeManager();
  form->CheckOnlineUpdateNow();
  EXPECT_EQ(Gets(), QStringList{kVersionPath});
  FreeManager();
}

TEST_F(OnlineUpdateWindow, TheSettingsViewsRequestIsTheManualCheck) {
  ServeVersion("2.15");
  AnswerWith(0);
  // Enters through the event handler and not through the window. The message about no new updates
  // proves that it arrives as a manual check, since the automatic one stays silent.
  MyEventHandler->CheckOnlineUpdate(nullptr);
  EXPECT_EQ(Gets(), QStringList{kVersionPath});
  EXPECT_EQ(Dialogs, QStringList{kNoUpdates});
  FreeManager();
}

TEST_F(OnlineUpdateWindow, TheOptionStopsOnlyTheAutomaticCheck) {
  ServeVersion("2.15");
  Options->SetOnlineUpdateActive(false);
  AnswerWith(0);
  // SetUp stopped this timer. It is started again so that finding it inactive after the tick shows
  // that the tick itself switched it off.
  form->TimerOnlineUpdates->start();
  form->TimerOnlineUpdatesTimer();
  EXPECT_FALSE(form->TimerOnlineUpdates->isActive());
  EXPECT_FALSE(form->HTTPSManager);
  // Not even a connection was made, which Gets() would hide.
  EXPECT_EQ(peer->Seen(), QStringList());
  form->CheckOnlineUpdateNow();
  EXPECT_EQ(Gets(), QStringList{kVersionPath});
  EXPECT_EQ(Dialogs, QStringList{kNoUpdates});
  FreeManager();

  // Switched on, the automatic check shows nothing when there is nothing new.
  Options->SetOnlineUpdateActive(true);
  Dialogs.clear();
  form->TimerOnlineUpdatesTimer();
  EXPECT_EQ(Gets(), QStringList{kVersionPath});
  EXPECT_EQ(Dialogs, QStringList());
  FreeManager();
}

TEST_F(OnlineUpdateWindow, WithoutAnAddressNothingIsContacted) {
  // A newer version waits on the server, so contact by mistake would show itself as a question as
  // well as in the server's lines.
  ServeVersion("2.16");
  SetDeployment(QStringLiteral("UpdateServerURL"), QString());
  AnswerWith(0);
  testsupport::ProtocolCapture capture;
  form->TimerOnlineUpdatesTimer();
  // Each check makes a downloader even without an address, and it has to go before the next check
  // is accepted.
  FreeManager();
  form->CheckOnlineUpdateNow();
  FreeManager();
  EXPECT_EQ(peer->Seen(), QStringList());
  // Like an unreachable server: nothing is shown, the failure is logged.
  EXPECT_EQ(Dialogs, QStringList());
  // One entry for each of the two checks, the automatic and the manual one.
  EXPECT_EQ(capture.count(ptException, QStringLiteral("THTTPSManager.GetFile... ")), 2);
}

TEST_F(OnlineUpdateWindow, AnUnreachableServerShowsNothing) {
  QTcpServer closed;
  // Listening for a moment makes the system pick a free port. After close() nothing listens there,
  // so a connection to it is refused.
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const QString url = QStringLiteral("https://127.0.0.1:") + QString::number(closed.serverPort());
  closed.close();
  SetDeployment(QStringLiteral("UpdateServerURL"), url);
  AnswerWith(0);
  // A manual check shows nothing here either: no connection is not reported as "no new updates".
  form->CheckOnlineUpdateNow();
  EXPECT_EQ(Dialogs, QStringList());
  FreeManager();
}

// An installer that notes its start and its argument count beside itself.
QByteArray InstallerScript(const QString& Marker, const QByteArray& Comment = QByteArray()) {
  // "$#" is the number of arguments, so a start without any writes "0". The marker path stands in
  // single quotes and may hold spaces but no quote of its own; Comment becomes the second line and
  // must not contain a line break.
  return "#!/bin/sh\n# " + Comment + "\necho \"$#\" > '" + Marker.toUtf8() + "'\n";
}

TEST_F(OnlineUpdateWindow, OnlyASignedInstallerRuns) {
  QTemporaryDir markers;
  const QString installer = peer->Remote(OnlineUpdate::InstallerFileName);
  const QString signature = installer + QStringLiteral(".sig");
  const QString status = installer + QStringLiteral(".status");
  const QString local = DownloadsFolder + QStringLiteral("/velmoramailinstall.exe");
  const QString failed = QStringLiteral("TfrmShowMessage: Fehler beim Starten des Updates!\r\n");
  enum Sign { None, Ed, Ed2, Rsa, Garbage };
  // Each row is one combination of served file, signature and configured key. A row that runs has
  // an empty reason, a refused one the text of its message, and nullptr stands for an installer
  // that the server does not have.
  const struct {
    const char* name;
    int status;           // the server's answer for the installer; 0: it has none ("File not found")
    const char* comment;  // a line of the installer
    Sign sign;
    const char* key;  // public key file in the settings; nullptr: empty setting
    bool runs;
    const char* reason;  // of the error shown; nullptr: "no new updates" is shown
  } cases[] = {
      {"Ed25519", 200, "", Ed, "ed.pub", true, ""},
      {"RSA-PSS 3072", 200, "", Rsa, "rsa.pub", true, ""},
      // The words of a missing file's page, inside a sound installer.
      {"Ed25519 holding NOT FOUND", 200, "NOT FOUND", Ed, "ed.pub", true, ""},
      {"wrong signature", 200, "", Garbage, "ed.pub", false, "Die Signatur des Updates ist ungültig"},
      {"wrong signature holding not found", 200, "file not found", Garbage, "ed.pub", false,
       "Die Signatur des Updates ist ungültig"},
      {"no .sig", 200, "", None, "ed.pub", false,
       "Die Signatur des Updates fehlt (Der Server antwortet mit dem Status 404)"},
      {"another key", 200, "", Ed2, "ed.pub", false, "Die Signatur des Updates ist ungültig"},
      {"empty UpdatePublicKey", 200, "", Ed, nullptr, false,
       "Kein Schlüssel für Updates eingestellt (UpdatePublicKey)"},
      {"RSA 2048", 200, "", Rsa, "rsa2048.pub", false,
       "Der Schlüssel für Updates wird nicht angenommen (Ed25519 oder RSA ab 3072 Bit)"},
      {"no installer on the server", 0, "", None, "ed.pub", false, nullptr},
      // Signed, but the server calls the answer a failure: it is not the installer.
      {"status 500", 500, "", Ed, "ed.pub", false, "Der Server antwortet mit dem Status 500"},
  };
  ServeVersion("2,16");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A marker of its own for each case, so a late start from one cannot be taken for another's.
    // "RSA-PSS 3072" gives "RSA-PSS_3072". The names become file names, so they must not contain a
    // slash.
    const QString marker = markers.path() + u'/' + QLatin1String(c.name).toString().replace(u' ', u'_');
    QFile::remove(installer);
    QFile::remove(signature);
    QFile::remove(status);
    if (c.status != 0) {
      ASSERT_TRUE(WriteFile(installer, InstallerScript(marker, c.comment)));
    }
    // The server takes its answer's status from a file beside the installer; for 200 none is
    // written.
    if (c.status != 0 && c.status != 200) {
      ASSERT_TRUE(WriteFile(status, QByteArray::number(c.status)));
    }
    bool signedOk = true;
    switch (c.sign) {
      case None:
        break;
      case Ed:
        signedOk = keys->SignEd25519("ed.pem", installer, signature);
        break;
      case Ed2:
        signedOk = keys->SignEd25519("ed2.pem", installer, signature);
        break;
      case Rsa:
        // The private key follows the configured public key. For "rsa2048.pub" the signature is
        // therefore a matching one, and the refusal comes from the key's length alone. c.key may
        // be nullptr and is tested first.
        signedOk = keys->SignRsaPss(c.key && QByteArray(c.key) == "rsa2048.pub" ? "rsa2048.pem" : "rsa.pem",
                                    installer, signature);
        break;
      case Garbage:
        // 64 bytes is the right length for Ed25519, so this is refused for its content and not for
        // its size.
        signedOk = WriteFile(signature, QByteArray(64, 'x'));
        break;
    }
    ASSERT_TRUE(signedOk);
    // Set again for each case: SetUp configures "ed.pub", and the case before may have left
    // another key or none.
    SetDeployment(QStringLiteral("UpdatePublicKey"), c.key ? OneLine(keys->Public(c.key)) : QString());
    exitCodes.clear();
    Dialogs.clear();
    // Saves and the start in the order they happen. Each save also changes the download on
    // disk after its check: what starts must still be the checked bytes.
    QStringList order;
    // The replaced script would write to a marker with ".changed" at its end, which tells the two
    // programs apart after the start. The real save still follows, so the steps after it find what
    // they expect.
    form->SaveClasses = [&] {
      order << QStringLiteral("save");
      WriteFile(local, InstallerScript(marker + QStringLiteral(".changed")));
      FileHandler->SaveClasses();
    };
    QByteArray started;
    int startedMode = 0;
    form->OnStartInstaller = [&](const QString& FileName, QString& Reason) {
      order << QStringLiteral("start");
      started = ReadFile(FileName);
      // Qt keeps the rights in four hexadecimal digits: owner, current user, group and others.
      // Mode 0700 on a file of one's own gives 7 for the first two and 0 for the rest, hence
      // 0x7700.
      startedMode = int(QFileInfo(FileName).permissions()) & 0x7777;
      // The hook only looks on; the real start follows, so the marker file is written by a real
      // process.
      return TfrmMain::StartInstallerProcess(FileName, Reason);
    };
    AnswerWith(0);
    form->CheckOnlineUpdateNow();
    // The signature is fetched only for an installer answered with 200 while a key is set.
    QStringList gets{kVersionPath, kInstallerPath};
    // With status 500 or an empty key the third fetch is missing. In the row without a signature
    // file it is made all the same and answered with 404.
    if (c.status == 200 && c.key) gets << kInstallerPath + QStringLiteral(".sig");
    EXPECT_EQ(Gets(), gets);
    if (c.runs) {
      EXPECT_EQ(Dialogs, QStringList{kAsk216});
      EXPECT_EQ(exitCodes, QList<int>{0});
      // Every save (the disconnection may save once more) comes before the one start.
      ASSERT_GE(order.size(), 2);
      EXPECT_EQ(order.count(QStringLiteral("start")), 1);
      EXPECT_EQ(order.last(), QStringLiteral("start"));
      // What starts is the signed installer as served, mode 0700, whatever became of the
      // download meanwhile.
      EXPECT_TRUE(started == ReadFile(installer));
      EXPECT_EQ(startedMode, 0x7700);
      // The installer runs apart from this process, so its marker may appear some time after the
      // check has returned.
      EXPECT_TRUE(testsupport::waitFor([&] { return QFileInfo::exists(marker); }, 20000));
      // Started as a program of its own, without arguments.
      EXPECT_EQ(ReadFile(marker).trimmed(), QByteArray("0"));
      // If the changed download had been started, its own marker would be there.
      EXPECT_FALSE(QFileInfo::exists(marker + QStringLiteral(".changed")));
      EXPECT_TRUE(form->Closed());
      // The next case needs a window that goes on.
      form.reset();
      SetUp();
      // The SetUp just called removed the version file from the server, so it has to be served
      // again for the next case.
      ServeVersion("2,16");
    } else {
      const QString shown = c.reason ? failed + QString::fromUtf8(c.reason) : kNoUpdates;
      EXPECT_EQ(Dialogs, (QStringList{kAsk216, shown}));
      EXPECT_TRUE(exitCodes.isEmpty());
      // A refused installer stops the update before its preparations: nothing was saved and
      // nothing started.
      EXPECT_EQ(order, QStringList());
      // Gives a process started by mistake time to write its marker before its absence is checked.
      QTest::qWait(200);
      EXPECT_FALSE(QFileInfo::exists(marker));
      EXPECT_FALSE(form->Closed());
      // The program goes on.
      EXPECT_TRUE(form->TimerSave->isActive());
      FreeManager();
    }
  }
}

// A verified installer that does not start: after the steps before its start (timers
// stopped, tables saved, service link closed) the program goes on as before, and the
// downloader still goes 5 s later, so that the user can check again.
TEST_F(OnlineUpdateWindow, AnInstallerThatDoesNotStartLeavesTheProgramWorking) {
  QTemporaryDir markers;
  const QString installer = peer->Remote(OnlineUpdate::InstallerFileName);
  // The error message names this path and is compared letter by letter, so it is brought into the
  // cleaned form that the message uses.
  const QString local = QDir::cleanPath(DownloadsFolder + QStringLiteral("/velmoramailinstall.exe"));
  const QString failed = QStringLiteral("TfrmShowMessage: Fehler beim Starten des Updates!\r\n");
  const struct {
    const char* name;
    bool blockFile;          // a folder takes the installer's place after its check
    const char* startError;  // the start's own error; nullptr: it is not reached
  } cases[] = {
      {"the installer cannot be written", true, nullptr},
      {"the start fails", false, "Kein Programm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString marker = markers.path() + u'/' + QLatin1String(c.name).toString().replace(u' ', u'_');
    ASSERT_TRUE(WriteFile(installer, InstallerScript(marker)));
    ASSERT_TRUE(keys->SignEd25519("ed.pem", installer, installer + QStringLiteral(".sig")));
    ServeVersion("2,16");
    Dialogs.clear();
    QStringList order;
    form->SaveClasses = [&] {
      order << QStringLiteral("save");
      // A folder that is not empty stands where the file should go, so it can neither be opened
      // for writing nor simply replaced. A second save changes nothing: removing a folder as a
      // file fails, and mkpath accepts one that exists.
      if (c.blockFile) {
        QFile::remove(local);
        QDir().mkpath(local + QStringLiteral("/x"));
      }
      FileHandler->SaveClasses();
    };
    form->OnStartInstaller = [&](const QString&, QString& Reason) {
      order << QStringLiteral("start");
      // Reached only in the second case, where startError is set; in the first the update stops
      // before the start.
      Reason = QString::fromUtf8(c.startError);
      return false;
    };
    AnswerWith(0);
    form->CheckOnlineUpdateNow();
    const QString reason = c.blockFile ? QStringLiteral("Datei kann nicht geschrieben werden: ") + local
                                       : QString::fromUtf8(c.startError);
    EXPECT_EQ(Dialogs, (QStringList{kAsk216, failed + reason}));
    EXPECT_TRUE(order.contains(QStringLiteral("save")));
    // The blocked file ends the update between the save and the start; in the other case both
    // steps happen.
    EXPECT_EQ(order.contains(QStringLiteral("start")), !c.blockFile);
    EXPECT_TRUE(exitCodes.isEmpty());
    EXPECT_FALSE(form->Closed());
    QTest::qWait(200);
    EXPECT_FALSE(QFileInfo::exists(marker));
    // The timers run again and the service link is sought again.
    EXPECT_TRUE(form->TimerSave->isActive());
    EXPECT_TRUE(form->TimerSetActions->isActive());
    // The link was closed on the way to the start, so an active connect timer is the sign that the
    // program is trying to get it back.
    EXPECT_TRUE(ServiceConnector->ConnectTimer().isActive());
    FreeManager();
    // The folder must go, or the next case could not write its download to that path.
    if (c.blockFile) {
      EXPECT_TRUE(QDir(local).removeRecursively());
    }
    // A new manual check is taken.
    ServeVersion("2.15");
    Dialogs.clear();
    // Version 2.15 equals the own one, so the message about no new updates shows that the check
    // ran to its end and was not ignored.
    form->CheckOnlineUpdateNow();
    EXPECT_EQ(Dialogs, QStringList{kNoUpdates});
    FreeManager();
    peer->Seen();
  }
}

TEST_F(OnlineUpdateWindow, ATwentyMebibyteInstallerShowsItsProgressAndStartsWhole) {
  const QString installer = peer->Remote(OnlineUpdate::InstallerFileName);
  QByteArray big = "#!/bin/sh\nexit 0\n";
  big.resize(20 * 1024 * 1024);
  // Begins at byte 64, behind the 17 bytes of script, so that the marks do not damage its first
  // lines.
  for (qsizetype i = 64; i < big.size(); i += 4096) big[i] = char(QRandomGenerator::global()->generate());
  ASSERT_TRUE(WriteFile(installer, big));
  ASSERT_TRUE(keys->SignEd25519("ed.pem", installer, installer + QStringLiteral(".sig")));
  ServeVersion("2.16");
  TProgressPanel* progress = form->FMXForm()->ProgressPanel;
  ASSERT_NE(progress, nullptr);
  // The progress bar as the user sees it, looked at while the events run.
  QList<quint32> positions;
  bool hidden = false;
  QTimer look;
  look.setInterval(5);
  // The timer fires only while events are processed, that is, during the download inside
  // CheckOnlineUpdateNow. What it reads is what a user could have seen at that moment.
  QObject::connect(&look, &QTimer::timeout, [&] {
    // Skips samples that are not about the installer: a different maximum belongs to something
    // else, such as the small version file, and 0 is the empty bar before and after the download.
    if (progress->Max() != quint32(big.size()) || progress->Progress() == 0) return;
    positions << progress->Progress();
    if (!progress->Visible()) hidden = true;
  });
  QByteArray started;
  // Keeps the bytes and reports success without running anything; this test is about the download
  // and not about the start.
  form->OnStartInstaller = [&](const QString& FileName, QString&) {
    started = ReadFile(FileName);
    return true;
  };
  AnswerWith(0);
  look.start();
  form->CheckOnlineUpdateNow();
  look.stop();
  EXPECT_EQ(Dialogs, QStringList{kAsk216});
  EXPECT_EQ(exitCodes, QList<int>{0});
  EXPECT_TRUE(started == big);
  // The bar moved while the installer came, and was emptied at its end.
  ASSERT_FALSE(positions.isEmpty());
  // A first sample below the full size shows a bar that grew, not one that jumped to its end.
  EXPECT_LT(positions.first(), quint32(big.size()));
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_FALSE(hidden);
  EXPECT_EQ(progress->Progress(), 0u);
}

TEST_F(OnlineUpdateWindow, OldUpdateFilesGoBeforeACheck) {
  const QString version = DownloadsFolder + QStringLiteral("/velmoramailinstall.txt");
  const QString installer = DownloadsFolder + QStringLiteral("/velmoramailinstall.exe");
  // A file that has nothing to do with updates, to show that only the update's own two files are
  // removed from the folder.
  const QString other = DownloadsFolder + QStringLiteral("/Rechnung.pdf");
  ASSERT_TRUE(WriteFile(version, "2.99"));
  ASSERT_TRUE(WriteFile(installer, "alt"));
  ASSERT_TRUE(WriteFile(other, "%PDF"));
  TfrmMain::DeleteUpdateFiles();
  EXPECT_FALSE(QFileInfo::exists(version));
  EXPECT_FALSE(QFileInfo::exists(installer));
  EXPECT_EQ(ReadFile(other), QByteArray("%PDF"));
  // Nothing there: nothing to do.
  TfrmMain::DeleteUpdateFiles();
  QFile::remove(other);

  // A check clears an earlier check's installer before it fetches its version file.
  ASSERT_TRUE(WriteFile(installer, "alt"));
  // With an equal version no installer is fetched, so the old one can be missing afterwards only
  // because the check removed it.
  ServeVersion("2.15");
  AnswerWith(0);
  form->CheckOnlineUpdateNow();
  EXPECT_EQ(Dialogs, QStringList{kNoUpdates});
  EXPECT_FALSE(QFileInfo::exists(installer));
  // The check's own version file stays after it ends; the next check or DeleteUpdateFiles()
  // removes it.
  EXPECT_EQ(ReadFile(version), QByteArray("2.15"));
  FreeManager();
}

// ---- The program itself, under Xvfb (label xvfb)

// The visible windows of a process other than its main window; xdotool's window ids.
QStringList OtherWindows(qint64 Pid) {
  QStringList out;
  // The process id limits the search to the started program, so windows of other programs on the
  // same display do not count.
  const QByteArray ids = XdotoolOutput({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--pid"), QString::number(Pid)},
                                       5000);
  for (const QByteArray& id : ids.split('\n')) {
    // The output ends with a line break, which leaves an empty last piece.
    if (id.trimmed().isEmpty()) continue;
    const QByteArray name =
        XdotoolOutput({QStringLiteral("getwindowname"), QString::fromLatin1(id.trimmed())}, 5000);
    // The title alone sets the main window apart. A window whose name cannot be read gives an
    // empty text and counts as another window.
    if (name.trimmed() != "Velmora Mail") out << QString::fromLatin1(id.trimmed());
  }
  return out;
}

TEST(OnlineUpdateProgram, ASignedUpdateStartsItsInstallerAndTheProgramEndsWithZero) {
  UpdatePeer peer;
  ASSERT_NE(peer.Port, 0);
  QTemporaryDir program, data, runtime, keyDir, markers;
  const QString key = keyDir.path() + QStringLiteral("/ed.pem");
  ASSERT_TRUE(RunTool("openssl", {"genpkey", "-algorithm", "ed25519", "-out", key}));
  ASSERT_TRUE(RunTool("openssl", {"pkey", "-in", key, "-pubout", "-out", key + QStringLiteral(".pub")}));

  // The program folder holds the authority of the test server (the update's trust material).
  const QString exe = program.path() + QStringLiteral("/VelmoraMail");
  // The program is copied into a folder of its own because it looks for its language table and the
  // trusted authority beside itself.
  ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_BIN_DIR "/VelmoraMail"), exe));
  ASSERT_TRUE(
      QFile::copy(QStringLiteral(VELMORA_BIN_DIR "/Lang.txt"), program.path() + QStringLiteral("/Lang.txt")));
  ASSERT_TRUE(QFile::copy(peer.TlsFolder + QStringLiteral("/TrustedCABundle.pem"),
                          program.path() + QStringLiteral("/TrustedCABundle.pem")));
  {
    // The block makes sure that the settings are written to disk before the other process starts
    // and reads them.
    QDir().mkpath(data.path() + QStringLiteral("/Velmora/Mail"));
    QSettings ini(data.path() + QStringLiteral("/Velmora/Mail/Settings.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Deployment/UpdateServerURL"), peer.Url());
    ini.setValue(QStringLiteral("Deployment/UpdatePublicKey"),
                 OneLine(ReadFile(key + QStringLiteral(".pub"))));
  }
  const QString marker = markers.path() + QStringLiteral("/started");
  const QString installer = peer.Remote(OnlineUpdate::InstallerFileName);
  ASSERT_TRUE(WriteFile(installer, InstallerScript(marker)));
  ASSERT_TRUE(RunTool("openssl", {"pkeyutl", "-sign", "-inkey", key, "-rawin", "-in", installer, "-out",
                                  installer + QStringLiteral(".sig")}));
  // The own version of a separate process cannot be set from here, so the served one is far above
  // any real one.
  ASSERT_TRUE(WriteFile(peer.Remote(OnlineUpdate::VersionFileName), "999"));
  peer.Seen();

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // A data folder and a runtime folder of its own keep this run apart from the user's data and
  // from another running copy.
  env.insert(QStringLiteral("VELMORA_DATA"), data.path());
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  // xdotool finds and operates only real X11 windows, so a platform without them would not do.
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  QProcess client;
  client.setProcessEnvironment(env);
  client.setProcessChannelMode(QProcess::ForwardedChannels);
  client.start(exe, {});
  ASSERT_TRUE(client.waitForStarted(10000));
  // The automatic check asks 5 s after the start; Enter answers "Ja".
  QStringList question;
  // Also ends when the program has stopped, so a crash at the start fails at once and not after 60
  // s.
  testsupport::waitFor(
      [&] {
        question = OtherWindows(client.processId());
        return !question.isEmpty() || client.state() == QProcess::NotRunning;
      },
      60000);
  // Exactly one window besides the main one: none means that no question came, and with two it
  // would be unclear which one gets the key.
  ASSERT_EQ(question.size(), 1);
  EXPECT_TRUE(Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), question.first(),
                       QStringLiteral("key"), QStringLiteral("Return")}));
  const bool ended = client.waitForFinished(60000);
  // The process is cleared away before the assertion below, because a failed assertion leaves the
  // test at once.
  if (!ended) {
    client.kill();
    client.waitForFinished(5000);
  }
  ASSERT_TRUE(ended);
  EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(client.exitCode(), 0);
  // The installer must outlive the program that started it, so its marker is awaited after the
  // program's end.
  ASSERT_TRUE(testsupport::waitFor([&] { return QFileInfo::exists(marker); }, 20000));
  EXPECT_EQ(ReadFile(marker).trimmed(), QByteArray("0"));
  QStringList gets;
  for (const QString& line : peer.Seen())
    if (line.startsWith(QStringLiteral("GET "))) gets << line.mid(4);
  // The order counts too: version file, installer, then signature, with nothing fetched twice.
  EXPECT_EQ(gets, (QStringList{kVersionPath, kInstallerPath, kInstallerPath + QStringLiteral(".sig")}));
}

}  // namespace
