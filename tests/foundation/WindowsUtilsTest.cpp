// Version record, data folder tree and the client-running check.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include "ApplicationUtils.h"
#include "ChildProcess.h"
#include "DataRoot.h"
#include "ProtocolUtils.h"
#include "TestSupport.h"
#include "WindowsUtils.h"

using testsupport::hex;

// Written from the record table: end position, Integer1, nine 8-bit texts, UBR.
static const char* kWindowsVersionRecord =
    "37000000"         // end position 55
    "00000000"         // Integer1
    "01000000 41"      // BuildLab "A"
    "00000000"         // BuildLabEx
    "00000000"         // CSDBuildNumber
    "00000000"         // CSDVersion
    "01000000 36"      // CurrentBuildNumber "6"
    "02000000 3132"    // CurrentVersion "12"
    "00000000"         // EditionId
    "03000000 446562"  // ProductName "Deb"
    "00000000"         // ReleaseId
    "04030201";        // UBR

namespace {

// The folder globals, the data root and the protocol router belong to the whole test
// program: saved on creation, restored on destruction, whatever the test did.
class FolderGlobalsGuard {
 public:
  FolderGlobalsGuard() : FRoot(qgetenv("VELMORA_DATA")), FManager(ProtocolManager) {
    for (QString* g : FGlobals) FSaved.push_back(*g);
  }
  ~FolderGlobalsGuard() {
    for (size_t i = 0; i < FSaved.size(); ++i) *FGlobals[i] = FSaved[i];
    qputenv("VELMORA_DATA", FRoot);
    ProtocolManager = FManager;
  }

 private:
  QString* FGlobals[12] = {&UsersPuplicDocumentsFolder,
                           &ProgramDataFolder,
                           &MySystemFolder,
                           &ImageFolder,
                           &MyProgramDataFolder,
                           &DatabaseFolder,
                           &ArchiveFolder,
                           &DownloadsFolder,
                           &BackupFolder,
                           &TempFolder,
                           &RegistryFolder,
                           &ProtocolFolder};
  std::vector<QString> FSaved;
  QByteArray FRoot;
  TProtocolManager* FManager;
};

}  // namespace

TEST(WindowsUtils, VersionRecordMatchesGoldenBytes) {
  TWindowsVersion v;
  v.BuildLab = "A";
  v.CurrentBuildNumber = "6";
  v.CurrentVersion = "12";
  v.ProductName = "Deb";
  v.UBR = 0x01020304;
  EXPECT_EQ(v.SaveToString().toHex(), hex(kWindowsVersionRecord).toHex());

  TWindowsVersion read;
  ASSERT_TRUE(read.LoadFromString(hex(kWindowsVersionRecord)));
  EXPECT_EQ(read.BuildLab, QByteArray("A"));
  EXPECT_EQ(read.CurrentVersion, QByteArray("12"));
  EXPECT_EQ(read.ProductName, QByteArray("Deb"));
  EXPECT_EQ(read.UBR, 0x01020304);
}

TEST(WindowsUtils, VersionOfThisMachineTravelsWithAllValues) {
  TWindowsVersion v;
  ASSERT_TRUE(WindowsManager->GetWindowsVersion(&v));
  EXPECT_FALSE(v.ProductName.isEmpty());
  EXPECT_EQ(v.CurrentBuildNumber, QSysInfo::kernelVersion().toLatin1());
  v.CSDVersion = "x";
  v.UBR = 7;
  TWindowsVersion copy;
  ASSERT_TRUE(copy.LoadFromString(v.SaveToString()));
  for (auto field :
       {&TWindowsVersion::BuildLab, &TWindowsVersion::BuildLabEx, &TWindowsVersion::CSDBuildNumber,
        &TWindowsVersion::CSDVersion, &TWindowsVersion::CurrentBuildNumber, &TWindowsVersion::CurrentVersion,
        &TWindowsVersion::EditionId, &TWindowsVersion::ProductName, &TWindowsVersion::ReleaseId})
    EXPECT_EQ(copy.*field, v.*field);
  EXPECT_EQ(copy.UBR, 7);
  EXPECT_FALSE(WindowsManager->GetWindowsVersion(nullptr));
}

TEST(WindowsUtils, CheckFolderBuildsTheDataTree) {
  FolderGlobalsGuard guard;

  TMyApplicationManager m;
  m.CheckFolder();
  const QString root = platform::dataRoot();
  const QString data = root + "/Velmora/Mail";
  EXPECT_EQ(UsersPuplicDocumentsFolder, root + "/");
  EXPECT_EQ(MyProgramDataFolder, data);
  EXPECT_EQ(DatabaseFolder, data + "/Database");
  EXPECT_EQ(ArchiveFolder, data + "/Database/Archiv");
  EXPECT_EQ(m.ArchivMailsIMAPReceiveFolder, data + "/Database/Archiv/Mails/IMAP/Receive");
  EXPECT_EQ(m.QuillonFolder, data + "/Quillons");
  EXPECT_EQ(ProtocolFolder, data + "/Protocol");
  EXPECT_EQ(RegistryFolder, data + "/Registry");
  EXPECT_EQ(MySystemFolder, ApplicationPath() + "/System");
  EXPECT_FALSE(QFileInfo::exists(MySystemFolder) && MySystemFolder.startsWith(root));

  const QStringList created = {DatabaseFolder,
                               m.Pop3Folder,
                               m.SMTPFolder,
                               m.IMAPFolder,
                               ArchiveFolder,
                               m.ArchivMailsFolder,
                               m.ArchivMailsPop3Folder,
                               m.ArchivMailsSMTPFolder,
                               m.ArchivMailsIMAPReceiveFolder,
                               m.ArchivMailsIMAPSendFolder,
                               m.ArchivMailsImportFolder,
                               DownloadsFolder,
                               BackupFolder,
                               m.IndexFolder,
                               m.FotosFolder,
                               TempFolder,
                               RegistryFolder,
                               m.QuillonFolder,
                               ProtocolFolder};
  for (const QString& f : created) EXPECT_TRUE(QFileInfo(f).isDir()) << f.toStdString();
  EXPECT_EQ(QFileInfo(DatabaseFolder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
            QFile::Permissions());
}

static unsigned modeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

// Reading a setting before the folder set-up, or a tree left by an older start, must not
// leave open folders: every folder below the data root ends 0700, the root itself is not ours.
TEST(WindowsUtils, DataFoldersArePrivateAlsoWhenTheyExistedOpen) {
  FolderGlobalsGuard guard;
  QTemporaryDir dir;
  const QString root = dir.path() + "/root";
  const mode_t oldMask = ::umask(022);
  ASSERT_TRUE(QDir().mkpath(root + "/Velmora/Mail/Database/Archiv"));
  ASSERT_TRUE(QFile::setPermissions(root, QFile::Permissions(0x7755)));
  qputenv("VELMORA_DATA", root.toUtf8());
  platform::resetDeploymentSettings();
  // A setting read first creates "Velmora/Mail" on its own.
  ASSERT_TRUE(QDir(root + "/Velmora").removeRecursively());
  platform::deploymentSetting(QStringLiteral("TestValue"), QStringLiteral("1"));
  for (const QString& f : {root + "/Velmora", root + "/Velmora/Mail"})
    EXPECT_EQ(modeOf(f), 0700u) << f.toStdString();
  // An open tree from elsewhere is tightened by the set-up.
  ASSERT_TRUE(QDir().mkpath(root + "/Velmora/Mail/Database/Archiv/Mails"));
  ASSERT_TRUE(QFile::setPermissions(root + "/Velmora", QFile::Permissions(0x7755)));
  TMyApplicationManager m;
  m.CheckFolder();
  ::umask(oldMask);
  platform::resetDeploymentSettings();

  int folders = 0;
  QDirIterator it(root + "/Velmora", QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  for (QString f = root + "/Velmora"; !f.isEmpty(); f = it.hasNext() ? it.next() : QString()) {
    ++folders;
    EXPECT_EQ(modeOf(f), 0700u) << f.toStdString();
  }
  EXPECT_GE(folders, 22);  // the tree of the folder set-up
  EXPECT_EQ(modeOf(root), 0755u);
}

// Keys that every child reads, the first the one the programs really make: twenty missing
// keys in a row give the children twenty chances to decide one each.
static QStringList raceKeys() {
  QStringList keys{QStringLiteral("DefaultAES128Key")};
  for (int i = 1; i < 20; ++i) keys << QStringLiteral("RaceKey%1").arg(i);
  return keys;
}

TEST(WindowsUtilsChild, DISABLED_ReadDeploymentKey) {
  const QString out = qEnvironmentVariable("VELMORA_KEY_OUT");
  if (out.isEmpty()) GTEST_SKIP();
  qputenv("VELMORA_DATA", qgetenv("VELMORA_KEY_ROOT"));
  platform::resetDeploymentSettings();
  // Start together: each child says it is ready, then waits for the go file.
  ASSERT_TRUE(testsupport::writeFile(out + ".ready", "ready"));
  const QString go = qEnvironmentVariable("VELMORA_KEY_GO");
  while (!QFileInfo::exists(go)) QThread::usleep(200);
  QStringList values;
  for (const QString& key : raceKeys()) values << platform::deploymentSetting(key, QString(), true);
  ASSERT_TRUE(testsupport::writeFile(out, values.join(u'\n').toLatin1()));
}

// Client, service and tray starting together on a fresh data folder: all end with the keys
// that the file holds, never one each.
TEST(WindowsUtils, ProgramsStartingTogetherAgreeOnOneDeploymentKey) {
  QTemporaryDir dir;
  for (int round = 0; round < 3; ++round) {
    const QString root = dir.filePath(QStringLiteral("root%1").arg(round));
    const QString go = dir.filePath(QStringLiteral("go%1").arg(round));
    std::vector<std::unique_ptr<QProcess>> children;
    QStringList outs;
    for (int i = 0; i < 4; ++i) {
      outs << dir.filePath(QStringLiteral("key%1-%2").arg(round).arg(i));
      children.push_back(
          testsupport::startChildJob(QStringLiteral("WindowsUtilsChild.DISABLED_ReadDeploymentKey"),
                                     {{QStringLiteral("VELMORA_KEY_ROOT"), root},
                                      {QStringLiteral("VELMORA_KEY_GO"), go},
                                      {QStringLiteral("VELMORA_KEY_OUT"), outs.last()}}));
    }
    for (auto& c : children) ASSERT_TRUE(c->waitForStarted());
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
          for (const QString& out : outs)
            if (!QFileInfo::exists(out + ".ready")) return false;
          return true;
        },
        60000));
    ASSERT_TRUE(testsupport::writeFile(go, "go"));
    for (auto& c : children) {
      ASSERT_TRUE(c->waitForFinished(60000));
      EXPECT_EQ(c->exitCode(), 0);
    }
    QSettings ini(root + "/Velmora/Mail/Settings.ini", QSettings::IniFormat);
    QStringList stored;
    for (const QString& key : raceKeys()) {
      stored << ini.value("Deployment/" + key).toString();
      ASSERT_EQ(stored.last().size(), 32) << key.toStdString();
    }
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(QString::fromLatin1(testsupport::readFile(outs[i])), stored.join(u'\n'))
          << "round " << round << " child " << i;
  }
}

TEST(WindowsUtils, CheckFolderReportsFoldersItCannotCreate) {
  FolderGlobalsGuard guard;
  TProtocolManager manager;
  ProtocolManager = &manager;
  int exceptions = 0;
  manager.OnSendProtocol = [&](TProtocolManager*, TProtocolClassPtr entry) {
    if (entry->ProtocolType == ptException) ++exceptions;
  };
  // A data root that is a file: nothing below it can be created.
  QTemporaryDir dir;
  const QString blocker = dir.path() + "/file";
  ASSERT_TRUE(testsupport::writeFile(blocker, "x"));
  qputenv("VELMORA_DATA", blocker.toUtf8());

  TMyApplicationManager m;
  m.CheckFolder();
  EXPECT_EQ(MyProgramDataFolder, blocker + "/Velmora/Mail");
  EXPECT_EQ(ProtocolFolder, blocker + "/Velmora/Mail/Protocol");
  EXPECT_GT(exceptions, 0);
}

TEST(WindowsUtils, ClientRunningOnlyFromTheSameFolder) {
  QTemporaryDir here, elsewhere;
  const QString exe = here.path() + "/VelmoraMail";
  ASSERT_TRUE(QFile::copy("/bin/sleep", exe));
  QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcess p;
  p.start(exe, {"30"});
  ASSERT_TRUE(p.waitForStarted());
  EXPECT_TRUE(TAppHandler::ExeRunning(here.path(), "VelmoraMail"));
  EXPECT_FALSE(TAppHandler::ExeRunning(elsewhere.path(), "VelmoraMail"));
  EXPECT_FALSE(AppHandler->AppRunning());
  p.kill();
  p.waitForFinished();
  EXPECT_FALSE(TAppHandler::ExeRunning(here.path(), "VelmoraMail"));
}

TEST(WindowsUtils, RunQuillonWithoutProgramFails) {
  if (QFileInfo::exists(ApplicationPath() + "/Quillon"))
    GTEST_SKIP() << "tray notifier built beside the tests";
  EXPECT_FALSE(AppHandler->RunQuillonExe());
}
