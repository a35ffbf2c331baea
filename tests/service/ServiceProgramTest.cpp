// The real service program as a process: copied into a program folder of its own, with a
// private data root; it starts, writes its start to the run journal, and on SIGTERM runs
// its stop steps (saving the changed tables) and ends with exit code 0. Its listener takes
// the TLS settings of the deployment settings.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSslCertificate>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>

#include "TestSupport.h"

using testsupport::readFile;
using testsupport::waitFor;

TEST(ServiceProgram, StartsJournalsAndStopsCleanlyOnSigterm) {
  QTemporaryDir programDir, dataDir;
  ASSERT_TRUE(programDir.isValid() && dataDir.isValid());
  const QString exe = programDir.filePath(QStringLiteral("VelmoraMailSrv"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_BIN_DIR "/VelmoraMailSrv"), exe));
  // The marker beside the program switches the debug log on.
  ASSERT_TRUE(testsupport::writeFile(programDir.filePath(QStringLiteral("VelmoraMailSrv.log")), ""));
  // A listener port of its own, should a listener be installed.
  ASSERT_TRUE(testsupport::writeFile(
      programDir.filePath(QStringLiteral("VelmoraMailSrv.ini")),
      "[ServiceSocket]\nIP=127.0.0.1\nPort=" + QByteArray::number(testsupport::freePort()) + "\n"));

  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VELMORA_DATA"), dataDir.path());
  // Leak reports of a sanitised build must not change the exit code under test.
  env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.start(exe, {});
  ASSERT_TRUE(process.waitForStarted(10000));

  const QString protocol = dataDir.path() + QStringLiteral("/Velmora/Mail/Protocol");
  const QString journal = protocol + QStringLiteral("/Runs.txt");
  ASSERT_TRUE(waitFor([&] { return readFile(journal).contains(";Run;Velmora-Mail Service"); }, 20000));
  // The debug log carries its start date in front of its name.
  const auto log = [&protocol] {
    const QStringList files =
        QDir(protocol).entryList({QStringLiteral("*VelmoraMailSrv.log.txt")}, QDir::Files, QDir::Name);
    return files.isEmpty() ? QString() : protocol + u'/' + files.last();
  };
  // Stop only once the delayed initialisation has run.
  ASSERT_TRUE(waitFor([&] { return readFile(log()).contains("Initialisierug beendet..."); }, 30000))
      << readFile(log()).constData();

  // The daily restarter's settings changed at initialisation; before the first 30-second save
  // only the stop steps can write them.
  const QString restarterTable = dataDir.path() + QStringLiteral("/Velmora/Mail/Database/DailyRestarter.bin");
  EXPECT_FALSE(QFileInfo::exists(restarterTable));

  process.terminate();
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);
  const QByteArray lines = readFile(journal);
  EXPECT_TRUE(lines.split('\n').first().trimmed().endsWith(";Stop;Velmora-Mail Service"))
      << lines.constData();
  EXPECT_TRUE(QFileInfo::exists(restarterTable));
  EXPECT_TRUE(readFile(log()).contains("ServiceStop...")) << readFile(log()).constData();
}

namespace {

// The service program in a program folder of its own, with its debug log on and a private
// data root.
class ServiceRun {
 public:
  ServiceRun() {
    exe = programDir.filePath(QStringLiteral("VelmoraMailSrv"));
    QFile::copy(QStringLiteral(VELMORA_BIN_DIR "/VelmoraMailSrv"), exe);
    testsupport::writeFile(programDir.filePath(QStringLiteral("VelmoraMailSrv.log")), "");
    port = testsupport::freePort();
    testsupport::writeFile(programDir.filePath(QStringLiteral("VelmoraMailSrv.ini")),
                           "[ServiceSocket]\nIP=127.0.0.1\nPort=" + QByteArray::number(port) + "\n");
  }
  ~ServiceRun() { Stop(); }

  void Settings(const QByteArray& Lines) {
    QDir().mkpath(dataDir.path() + QStringLiteral("/Velmora/Mail"));
    testsupport::writeFile(dataDir.path() + QStringLiteral("/Velmora/Mail/Settings.ini"),
                           "[Deployment]\n" + Lines);
  }
  bool Start() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_DATA"), dataDir.path());
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(exe, {});
    return process.waitForStarted(10000) &&
           waitFor([this] { return Log().contains("Initialisierug beendet..."); }, 30000);
  }
  void Stop() {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(30000)) process.kill();
    process.waitForFinished(5000);
  }
  QByteArray Log() const {
    const QString protocol = dataDir.path() + QStringLiteral("/Velmora/Mail/Protocol");
    QByteArray all;
    for (const QString& f :
         QDir(protocol).entryList({QStringLiteral("*VelmoraMailSrv.log.txt")}, QDir::Files, QDir::Name))
      all += readFile(protocol + u'/' + f);
    return all;
  }
  // A TLS 1.2 connection to the listener: the certificate and suite it gave, or nothing.
  bool Handshake(QSslCertificate* Certificate = nullptr, QString* Cipher = nullptr) {
    QSslSocket socket;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    config.setProtocol(QSsl::TlsV1_2);
    socket.setSslConfiguration(config);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForEncrypted(15000)) return false;
    if (Certificate) *Certificate = socket.peerCertificate();
    if (Cipher) *Cipher = socket.sessionCipher().name();
    socket.abort();
    return true;
  }

  QTemporaryDir programDir, dataDir;
  QString exe;
  quint16 port = 0;
  QProcess process;
};

// An RSA certificate and its key, enciphered with the pass phrase, beside the program.
bool WriteEncryptedPair(const QString& Folder, const QString& PassPhrase) {
  QProcess openssl;
  openssl.start(QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                 QStringLiteral("rsa:2048"), QStringLiteral("-keyout"), Folder + QStringLiteral("/01key.pem"),
                 QStringLiteral("-out"), Folder + QStringLiteral("/01cert.pem"), QStringLiteral("-days"),
                 QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                 QStringLiteral("-passout"), QStringLiteral("pass:") + PassPhrase});
  return openssl.waitForFinished(60000) && openssl.exitCode() == 0 &&
         readFile(Folder + QStringLiteral("/01key.pem")).contains("ENCRYPTED");
}

}  // namespace

TEST(ServiceProgram, ListenerTakesItsKeyPassPhraseAndCipherListFromTheSettings) {
  ServiceRun run;
  ASSERT_TRUE(WriteEncryptedPair(run.programDir.path(), QStringLiteral("Geheim 1")));
  const QSslCertificate installed =
      QSslCertificate::fromPath(run.programDir.filePath(QStringLiteral("01cert.pem"))).value(0);
  ASSERT_FALSE(installed.isNull());
  run.Settings("TlsKeyPassPhrase=Geheim 1\nTlsCipherList=ECDHE-RSA-AES128-SHA256\n");
  ASSERT_TRUE(run.Start()) << run.Log().constData();
  QSslCertificate presented;
  QString cipher;
  ASSERT_TRUE(run.Handshake(&presented, &cipher)) << run.Log().constData();
  EXPECT_EQ(presented, installed);
  EXPECT_EQ(cipher, QStringLiteral("ECDHE-RSA-AES128-SHA256"));
  run.Stop();
}

TEST(ServiceProgram, WrongKeyPassPhraseIsRefusedWithAClearLine) {
  ServiceRun run;
  ASSERT_TRUE(WriteEncryptedPair(run.programDir.path(), QStringLiteral("Geheim 1")));
  run.Settings("TlsKeyPassPhrase=falsch\n");
  ASSERT_TRUE(run.Start()) << run.Log().constData();
  EXPECT_TRUE(run.Log().contains(
      "nicht lesbar: falsche oder fehlende Passphrase (TlsKeyPassPhrase in Settings.ini)?"))
      << run.Log().constData();
  EXPECT_FALSE(run.Handshake());
  // The installation's pair is never replaced.
  EXPECT_TRUE(readFile(run.programDir.filePath(QStringLiteral("01key.pem"))).contains("ENCRYPTED"));
  run.Stop();
}

TEST(ServiceProgram, CipherListThatOpenSSLRejectsKeepsTheDefaults) {
  ServiceRun run;
  run.Settings("TlsCipherList=KEINE-SOLCHE-SUITE\n");
  ASSERT_TRUE(run.Start()) << run.Log().constData();
  EXPECT_TRUE(run.Log().contains("TlsCipherList \"KEINE-SOLCHE-SUITE\" wird von OpenSSL nicht angenommen"))
      << run.Log().constData();
  EXPECT_TRUE(run.Handshake());
  run.Stop();
}
