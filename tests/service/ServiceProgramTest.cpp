// The real service program as a process: copied into a program folder of its own, with a
// private data root; it starts, writes its start to the run journal, and on SIGTERM runs
// its stop steps (saving the changed tables) and ends with exit code 0. Its listener takes
// the TLS settings of the deployment settings.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSslCertificate>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <functional>

#include "ChildProcess.h"
#include "ColorUtilsFMX.h"
#include "CryptUtils.h"
#include "DailyRestarterUtils.h"
#include "DataRoot.h"
#include "FileHandlerUtils.h"
#include "IMAPJobsUtils.h"
#include "JunkItemsUtils.h"
#include "KalenderTblUtils.h"
#include "KategorienUtils.h"
#include "MailKontenTblUtils.h"
#include "MailServerTblUtils.h"
#include "OptionsUtils.h"
#include "SearchTblUtils.h"
#include "ServiceOptionsUtils.h"
#include "TableDamages.h"
#include "TestSupport.h"
#include "ViewMailPropsUtils.h"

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

// From the register's own sources: the contact tables (0 contacts, 1 groups, 2 view state).
TPersistent* FileHandlerContactTable(int Index);
TPersistent* FileHandlerKalender();
void FileHandlerKalenderDefaults();

namespace {

const QByteArray kKey = "0123456789ABCDEF0123456789ABCDEF";
const QByteArray kSettings =
    "[Deployment]\n"
    "DefaultAES128Key=" +
    kKey +
    "\n"
    "ServiceLoginWord=Anmeldewort-der-Installation\n"
    "MailServerTableKey=FEDCBA9876543210FEDCBA9876543210\n"
    "LinkServerLoginWord=Verbindungswort\n";
const QByteArray kPassword = "Postfach-Passwort";

QString databaseOf(const QString& root) {
  return root + QStringLiteral("/Velmora/Mail/Database");
}

}  // namespace

// Writes a data folder as the programs do: its Settings.ini, then accounts with mails and an
// enciphered password, and every other table (the child's job of the tests below).
TEST(ServiceProgramChild, DISABLED_WriteTheDataFolder) {
  const QString root = qEnvironmentVariable("VELMORA_FIXTURE_ROOT");
  if (root.isEmpty()) GTEST_SKIP();
  qputenv("VELMORA_DATA", root.toUtf8());
  ASSERT_TRUE(QDir().mkpath(databaseOf(root)));
  ASSERT_TRUE(testsupport::writeFile(root + QStringLiteral("/Velmora/Mail/Settings.ini"), kSettings));
  platform::resetDeploymentSettings();
  FileHandler->DatabasePath = databaseOf(root);
  for (int k = 0; k < 2; ++k) {
    TMailKonto* konto = MailKonten->Add();
    konto->SetMailAdresse("konto" + QByteArray::number(k) + "@example.test");
    konto->SetPasswordPlain(kPassword);
    konto->CheckLocalFolderArchitektur();
    for (int m = 0; m < 50; ++m) konto->Mails()->Add()->SetSubject(QStringLiteral("Mail %1").arg(m));
  }
  // One (inactive) server, so the enciphered server table spans whole cipher blocks: a
  // changed first letter then always changes its count. The body of an empty table is
  // shorter than a block, and there a changed nonce deciphers to the same table once in
  // about 256 files.
  MailServers->Add()->SetName("Zweigstelle");
  FileHandlerKalenderDefaults();
  LetterColors->Initialisize();
  ColorRows->Initialisize();
  SearchManager->AddText("Rechnung", "A0000000000000000000000000000009");
  // Every table of the register, saved as the client and as the service writes it.
  TPersistent* tables[] = {MailKonten,
                           ViewMailProps,
                           MailServers,
                           FileHandlerContactTable(0),
                           FileHandlerContactTable(1),
                           FileHandlerContactTable(2),
                           Kategorien,
                           IMAPJobs,
                           FileHandlerKalender(),
                           CalendarManager,
                           JunkItems,
                           LetterColors,
                           Options,
                           ServiceOptions,
                           DailyRestarter,
                           ColorRows,
                           SearchManager};
  FileHandler->ClientRunning = [] { return false; };
  for (bool service : {false, true}) {
    FileHandler->RunningAsService = [service] { return service; };
    for (TPersistent* t : tables) {
      if (auto* c = dynamic_cast<TStreamableClass*>(t)) c->Changed = true;
      if (auto* c = dynamic_cast<TStreamableCollection*>(t)) c->Changed = true;
    }
    FileHandler->SaveClasses();
  }
  EXPECT_TRUE(QFileInfo::exists(databaseOf(root) + QStringLiteral("/ServiceOptions.bin")));
}

namespace {

bool WriteDataFolder(const QString& Root) {
  auto child = testsupport::startChildJob(QStringLiteral("ServiceProgramChild.DISABLED_WriteTheDataFolder"),
                                          {{QStringLiteral("VELMORA_FIXTURE_ROOT"), Root}});
  return child->waitForFinished(120000) && child->exitCode() == 0;
}

}  // namespace

// Every table file damaged in one of five ways, the real service started on it: it runs,
// names each damaged file, keeps the damaged bytes, and its stop (which saves every changed
// table) writes over none of them.
TEST(ServiceProgram, DamagedTablesAreReportedKeptAndNeverSavedOver) {
  for (const testsupport::TableDamage& d : testsupport::tableDamages()) {
    SCOPED_TRACE(d.name);
    ServiceRun run;
    ASSERT_TRUE(WriteDataFolder(run.dataDir.path()));
    const QDir db(databaseOf(run.dataDir.path()));
    QMap<QString, QByteArray> damaged;
    for (const QString& f : db.entryList({QStringLiteral("*.bin")}, QDir::Files)) {
      // The word index is read at the first index tick, not at the start (tested on its own).
      if (f == QLatin1String(SearchEngineFile)) continue;
      const QByteArray sound = readFile(db.filePath(f));
      damaged.insert(f, d.damage(sound));
      ASSERT_TRUE(testsupport::writeFile(db.filePath(f), damaged[f]));
    }
    ASSERT_GE(damaged.size(), 15);
    ASSERT_TRUE(run.Start()) << run.Log().constData();
    EXPECT_EQ(run.process.state(), QProcess::Running);
    run.Stop();
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process.exitCode(), 0);
    const QByteArray log = run.Log();
    for (auto it = damaged.constBegin(); it != damaged.constEnd(); ++it) {
      SCOPED_TRACE(it.key().toStdString());
      EXPECT_TRUE(log.contains("Tabelle nicht lesbar: " + db.filePath(it.key()).toUtf8()));
      EXPECT_EQ(readFile(db.filePath(it.key())), it.value());
      const QStringList copies = db.entryList({it.key() + QStringLiteral(".*.defekt")});
      ASSERT_EQ(copies.size(), 1);
      EXPECT_EQ(readFile(db.filePath(copies[0])), it.value());
    }
  }
}

// A Settings.ini cut in the middle: the service starts, keeps every key the file holds and
// writes nothing into it, and the stored password still deciphers with the kept key.
TEST(ServiceProgram, SettingsCutInTheMiddleKeepTheirKeys) {
  ServiceRun run;
  ASSERT_TRUE(WriteDataFolder(run.dataDir.path()));
  const QString ini = run.dataDir.path() + QStringLiteral("/Velmora/Mail/Settings.ini");
  const QByteArray cut = kSettings.left(kSettings.indexOf("ServiceLoginWord=") + 25);
  ASSERT_TRUE(testsupport::writeFile(ini, cut));
  ASSERT_TRUE(run.Start()) << run.Log().constData();
  run.Stop();
  EXPECT_EQ(run.process.exitCode(), 0);
  EXPECT_EQ(readFile(ini), cut);
  // The debug log is written in Windows-1252.
  EXPECT_TRUE(run.Log().contains("Settings.ini nicht vollst\xE4ndig lesbar: " + ini.toUtf8()))
      << run.Log().constData();
  const QStringList copies = QDir(run.dataDir.path() + QStringLiteral("/Velmora/Mail"))
                                 .entryList({QStringLiteral("Settings.ini.*.defekt")});
  ASSERT_EQ(copies.size(), 1);
  TMailKonten konten;
  ASSERT_TRUE(konten.LoadFromFile(databaseOf(run.dataDir.path()) + QStringLiteral("/MailKonten.bin")));
  ASSERT_EQ(konten.Count(), 2);
  EXPECT_EQ(DecryptAES128String(konten.GetItem(0)->Password(), kKey), kPassword);
}
