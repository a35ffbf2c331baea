// The daily backup into the chosen folder: the dated copy of the tables, the mirrors of the
// raw mails, and what it never touches.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ApplicationUtils.h"
#include "BackupManager.h"
#include "OptionsUtils.h"
#include "ProtocolCapture.h"
#include "TestSupport.h"
#include "WindowsUtils.h"

namespace {

// Creates the missing parent folders first, so the tests can name deep paths directly. False when
// either step fails; empty Data makes a file of length 0.
bool Write(const QString& Path, const QByteArray& Data) {
  return QDir().mkpath(QFileInfo(Path).absolutePath()) && testsupport::writeFile(Path, Data);
}

// Points the global folders and options at a tree below Root for each test. The parameter is
// appended to the configured backup folder, so each test runs with and without a trailing "/",
// while the expected paths are always built from Backup without it.
class DailyBackup : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    MyApplicationManager->CheckFolder();
    Root = testsupport::dataRoot() + QStringLiteral("/BackupTest");
    // What an aborted run left behind could pass for today's backup or for files already mirrored.
    QDir(Root).removeRecursively();
    Backup = Root + QStringLiteral("/Sicherung");
    // TearDown restores by index, so the order here has to match the order there.
    SavedFolders = {DatabaseFolder, MyApplicationManager->ArchivMailsPop3Folder,
                    MyApplicationManager->ArchivMailsSMTPFolder, MyApplicationManager->Pop3Folder};
    // Folders of their own, so that files of other tests do not count.
    DatabaseFolder = Root + QStringLiteral("/Database");
    MyApplicationManager->ArchivMailsPop3Folder = Root + QStringLiteral("/Archiv/Pop3");
    MyApplicationManager->ArchivMailsSMTPFolder = Root + QStringLiteral("/Archiv/SMTP");
    MyApplicationManager->Pop3Folder = Root + QStringLiteral("/Pop3");
    Options->SetUseDatensicherung(true);
    Options->SetDatensicherungFolder(Backup + QLatin1String(GetParam()));
  }
  // The folders and options are global and outlive the test. The folders get their saved values
  // back, whereas the backup options are simply switched off and emptied.
  void TearDown() override {
    DatabaseFolder = SavedFolders[0];
    MyApplicationManager->ArchivMailsPop3Folder = SavedFolders[1];
    MyApplicationManager->ArchivMailsSMTPFolder = SavedFolders[2];
    MyApplicationManager->Pop3Folder = SavedFolders[3];
    Options->SetUseDatensicherung(false);
    Options->SetDatensicherungFolder(QString());
    QDir(Root).removeRecursively();
  }
  QString Dated() const {
    return Backup + u'/' + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
  }

  QString Root, Backup;
  QStringList SavedFolders;
};

TEST_P(DailyBackup, CopiesTheTablesOnceADayAndMirrorsNewRawMailsAtEveryStart) {
  ASSERT_TRUE(Write(DatabaseFolder + QStringLiteral("/Kontakte.bin"), "Kontakte 1"));
  // An empty table is expected to be left out, and so is the subfolder below: only files directly
  // in the database folder count.
  ASSERT_TRUE(Write(DatabaseFolder + QStringLiteral("/Leer.bin"), ""));
  ASSERT_TRUE(Write(DatabaseFolder + QStringLiteral("/Unterordner/Tief.bin"), "tief"));
  ASSERT_TRUE(Write(MyApplicationManager->ArchivMailsPop3Folder + QStringLiteral("/a.eml"), "Mail A"));
  ASSERT_TRUE(Write(MyApplicationManager->ArchivMailsPop3Folder + QStringLiteral("/b.eml"), "Mail B"));
  ASSERT_TRUE(Write(MyApplicationManager->ArchivMailsSMTPFolder + QStringLiteral("/s.eml"), "Gesendet"));
  ASSERT_TRUE(Write(MyApplicationManager->Pop3Folder + QStringLiteral("/Konto1/m1.eml"), "Konto 1"));
  // Cases the account mirror has to skip: an empty mail, a hidden folder, a mail lying outside any
  // account folder and, with Konto2, an account without mails.
  ASSERT_TRUE(Write(MyApplicationManager->Pop3Folder + QStringLiteral("/Konto1/leer.eml"), ""));
  ASSERT_TRUE(Write(MyApplicationManager->Pop3Folder + QStringLiteral("/.versteckt/x.eml"), "x"));
  ASSERT_TRUE(Write(MyApplicationManager->Pop3Folder + QStringLiteral("/direkt.eml"), "direkt"));
  ASSERT_TRUE(QDir().mkpath(MyApplicationManager->Pop3Folder + QStringLiteral("/Konto2")));
  // A mirror file with other content than its source stays as it is.
  ASSERT_TRUE(Write(Backup + QStringLiteral("/Archiv/Mails/Pop3/b.eml"), "anders"));

  // Has to exist before the call whose messages it is to count.
  testsupport::ProtocolCapture capture;
  BackupManager->CheckDailyBackup();
  EXPECT_EQ(capture.count(ptException), 0);
  EXPECT_EQ(testsupport::readFile(Dated() + QStringLiteral("/Kontakte.bin")), QByteArray("Kontakte 1"));
  EXPECT_FALSE(QFileInfo::exists(Dated() + QStringLiteral("/Leer.bin")));
  EXPECT_FALSE(QFileInfo::exists(Dated() + QStringLiteral("/Unterordner")));
  EXPECT_EQ(testsupport::readFile(Backup + QStringLiteral("/Archiv/Mails/Pop3/a.eml")), QByteArray("Mail A"));
  // Still "anders" and not "Mail B": a file that already exists in the mirror is not compared or
  // replaced.
  EXPECT_EQ(testsupport::readFile(Backup + QStringLiteral("/Archiv/Mails/Pop3/b.eml")), QByteArray("anders"));
  EXPECT_EQ(testsupport::readFile(Backup + QStringLiteral("/Archiv/Mails/SMTP/s.eml")),
            QByteArray("Gesendet"));
  EXPECT_EQ(testsupport::readFile(Backup + QStringLiteral("/Pop3/Konto1/m1.eml")), QByteArray("Konto 1"));
  EXPECT_FALSE(QFileInfo::exists(Backup + QStringLiteral("/Pop3/Konto1/leer.eml")));
  EXPECT_FALSE(QFileInfo::exists(Backup + QStringLiteral("/Pop3/Konto2")));
  EXPECT_FALSE(QFileInfo::exists(Backup + QStringLiteral("/Pop3/.versteckt")));
  EXPECT_FALSE(QFileInfo::exists(Backup + QStringLiteral("/Pop3/direkt.eml")));
  // Each copy is announced with both full names; the layout is the same with a trailing "/".
  EXPECT_TRUE(capture.has(ptInfo, QStringLiteral("Datei ") + MyApplicationManager->ArchivMailsPop3Folder +
                                      QStringLiteral("/a.eml wird nach ") + Backup +
                                      QStringLiteral("/Archiv/Mails/Pop3/a.eml kopiert...")));
  // The four are Kontakte.bin, a.eml, s.eml and m1.eml. b.eml is missing from the count because
  // its mirror file was there before.
  EXPECT_EQ(capture.count(ptInfo, QStringLiteral(" kopiert...")), 4);

  // The second start of the day: the tables are not copied again, a new raw mail is.
  ASSERT_TRUE(Write(DatabaseFolder + QStringLiteral("/Kontakte.bin"), "Kontakte 2"));
  ASSERT_TRUE(Write(MyApplicationManager->Pop3Folder + QStringLiteral("/Konto1/m2.eml"), "neu"));
  // A capture of its own, so the four messages of the first run do not enter the count below.
  testsupport::ProtocolCapture second;
  BackupManager->CheckDailyBackup();
  // The old content shows that the changed table did not reach today's copy.
  EXPECT_EQ(testsupport::readFile(Dated() + QStringLiteral("/Kontakte.bin")), QByteArray("Kontakte 1"));
  EXPECT_EQ(testsupport::readFile(Backup + QStringLiteral("/Pop3/Konto1/m2.eml")), QByteArray("neu"));
  EXPECT_EQ(testsupport::readFile(Backup + QStringLiteral("/Archiv/Mails/Pop3/b.eml")), QByteArray("anders"));
  // The one copy is m2.eml; a second copy of the tables or of a mirrored mail would raise the
  // count.
  EXPECT_EQ(second.count(ptInfo, QStringLiteral(" kopiert...")), 1);
  // Nothing in the backup folder was removed or written over: the first file names are all there.
  QStringList all;
  // Lists folders only. After sorting, the date comes first because digits sort before letters,
  // which the expected list relies on.
  for (const QFileInfo& info : QDir(Backup).entryInfoList(QDir::AllDirs | QDir::NoDotAndDotDot))
    all << info.fileName();
  all.sort();
  EXPECT_EQ(all, (QStringList{QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
                              QStringLiteral("Archiv"), QStringLiteral("Pop3")}));
}

// The backup holds copies of private data: every folder it makes is 0700 whatever the umask,
// and a folder that was there before keeps its mode.
TEST_P(DailyBackup, MakesItsFoldersPrivate) {
  // One table and one account mail are enough to make the backup create the dated folder and the
  // Konto1 folder.
  ASSERT_TRUE(Write(DatabaseFolder + QStringLiteral("/Kontakte.bin"), "Kontakte"));
  ASSERT_TRUE(Write(MyApplicationManager->Pop3Folder + QStringLiteral("/Konto1/m1.eml"), "Konto 1"));
  ASSERT_TRUE(QDir().mkpath(Root));
  // Sets the mode to 0755 explicitly, whatever umask Root was created under, so the check at the
  // end has a known value to compare with.
  ASSERT_TRUE(QFile::setPermissions(Root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                              QFile::ExeOther));
  // Under umask 022 a folder made with the usual 0777 would come out as 0755, so 0700 can only
  // come from the backup itself. The umask belongs to the whole process and is put back right
  // after the call.
  const mode_t previous = ::umask(022);
  BackupManager->CheckDailyBackup();
  ::umask(previous);
  const auto mode = [](const QString& Path) {
    // -1 for a path that does not exist, so a missing folder fails the comparison instead of going
    // unnoticed. The mask 07777 keeps the set-id and sticky bits, which must be clear too.
    struct stat st {};
    return ::stat(QFile::encodeName(Path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
  };
  // The SMTP mirror folder is expected although this test writes no sent mail; the account
  // folders, in contrast, appear only when there is a mail to copy, as Konto2 shows above.
  for (const QString& folder :
       {Backup, Dated(), Backup + QStringLiteral("/Archiv"), Backup + QStringLiteral("/Archiv/Mails"),
        Backup + QStringLiteral("/Archiv/Mails/Pop3"), Backup + QStringLiteral("/Archiv/Mails/SMTP"),
        Backup + QStringLiteral("/Pop3"), Backup + QStringLiteral("/Pop3/Konto1")})
    EXPECT_EQ(mode(folder), 0700) << folder.toStdString();
  EXPECT_EQ(mode(Root), 0755);
  EXPECT_EQ(testsupport::readFile(Dated() + QStringLiteral("/Kontakte.bin")), QByteArray("Kontakte"));
}

// Runs each TEST_P above twice, the second time with "/" appended to the backup folder.
INSTANTIATE_TEST_SUITE_P(Folder, DailyBackup, ::testing::Values("", "/"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // Looks at the first character: for "" it is the terminating zero,
                           // giving "Plain", for "/" it is not. The parameter itself cannot serve
                           // as a name, since googletest accepts only letters, digits and
                           // underscores there.
                           return std::string(*info.param ? "WithTrailingSlash" : "Plain");
                         });

// Two halves: a folder with the setting off, then the setting on with an empty folder. The second
// has no path to look at, so it checks that no message of any kind was sent.
TEST(DailyBackupOff, DoesNothingWithoutTheSettingOrAFolder) {
  MyApplicationManager->CheckFolder();
  const QString backup = testsupport::dataRoot() + QStringLiteral("/BackupOff");
  QDir(backup).removeRecursively();
  Options->SetUseDatensicherung(false);
  Options->SetDatensicherungFolder(backup);
  BackupManager->CheckDailyBackup();
  EXPECT_FALSE(QFileInfo::exists(backup));
  Options->SetUseDatensicherung(true);
  Options->SetDatensicherungFolder(QString());
  testsupport::ProtocolCapture capture;
  BackupManager->CheckDailyBackup();
  EXPECT_TRUE(capture.entries.isEmpty());
  Options->SetUseDatensicherung(false);
}

// A backup folder that cannot be made is reported once, naming the folder, and the run ends
// there (no mirror is tried below it); the start goes on.
TEST(DailyBackupOff, AnUnusableFolderIsReported) {
  MyApplicationManager->CheckFolder();
  const QString blocker = testsupport::dataRoot() + QStringLiteral("/BackupBlocker");
  QDir(blocker).removeRecursively();
  // A plain file in the place of the parent folder makes creating the folder fail for every user,
  // even root, which withdrawn permissions would not.
  ASSERT_TRUE(testsupport::writeFile(blocker, "eine Datei"));
  Options->SetUseDatensicherung(true);
  Options->SetDatensicherungFolder(blocker + QStringLiteral("/Sicherung"));
  testsupport::ProtocolCapture capture;
  BackupManager->CheckDailyBackup();
  EXPECT_EQ(capture.count(ptException), 1);
  // Compares the beginning only, so further text may follow the path.
  EXPECT_TRUE(capture.hasPrefix(ptException, QStringLiteral("Verzeichnis kann nicht erstellt werden: ") +
                                                 blocker + QStringLiteral("/Sicherung")));
  // No copy was announced either, so the run ended at the folder that could not be made.
  EXPECT_EQ(capture.count(ptInfo, QStringLiteral(" kopiert...")), 0);
  Options->SetUseDatensicherung(false);
  Options->SetDatensicherungFolder(QString());
  // The blocker lies directly in the shared data folder, where no fixture clears it away.
  QFile::remove(blocker);
}

}  // namespace
