#include "BackupManager.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <exception>

#include "ApplicationUtils.h"
#include "FileUtils.h"
#include "OptionsUtils.h"
#include "ProtocolUtils.h"
#include "WindowsUtils.h"

namespace {

QString withoutTrailingDelimiter(QString Folder) {
  while (Folder.size() > 1 && Folder.endsWith(u'/')) Folder.chop(1);
  return Folder;
}

// The backup holds copies of the private data folders, so its folders are private too
// (0700, whatever the umask). A folder that cannot be made is reported by the call itself.
bool forceFolder(const QString& Folder) {
  return ForceDirectoriesEx(Folder, QString());
}

// The files directly in Folder; names beginning with "." are half-written or hidden ones.
QFileInfoList filesIn(const QString& Folder) {
  if (Folder.isEmpty()) return {};
  return QDir(Folder).entryInfoList(QDir::Files, QDir::Name);
}

// Copies each file of Source with a size other than 0 into Target, leaving any file that
// Target already holds as it is.
void copyMissingFiles(const QFileInfoList& Files, const QString& Target) {
  for (const QFileInfo& source : Files) {
    if (source.size() == 0) continue;
    const QString target = Target + u'/' + source.fileName();
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) continue;
    ProtocolManager->SendToMainThread(ptInfo, QStringLiteral("Datei ") + source.absoluteFilePath() +
                                                  QStringLiteral(" wird nach ") + target +
                                                  QStringLiteral(" kopiert..."));
    CopyFile(source.absoluteFilePath(), target, true);
  }
}

}  // namespace

VELMORA_PROPERTIES(TBackupManager)

TBackupManager::TBackupManager(TPersistent* AOwner) : TStreamableClass(AOwner) {}

void TBackupManager::CheckDailyBackup() {
  if (!Options->UseDatensicherung() || Options->DatensicherungFolder().isEmpty()) return;
  const QString base = withoutTrailingDelimiter(Options->DatensicherungFolder());
  try {
    // The tables once a day: an existing dated folder means today's copy is made.
    const QString dated = base + u'/' + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (!QFileInfo::exists(dated)) {
      if (!forceFolder(dated)) return;
      copyMissingFiles(filesIn(DatabaseFolder), dated);
    }
    const QString pop3Archive = base + QStringLiteral("/Archiv/Mails/Pop3");
    if (!forceFolder(pop3Archive)) return;
    copyMissingFiles(filesIn(MyApplicationManager->ArchivMailsPop3Folder), pop3Archive);
    const QString smtpArchive = base + QStringLiteral("/Archiv/Mails/SMTP");
    if (!forceFolder(smtpArchive)) return;
    copyMissingFiles(filesIn(MyApplicationManager->ArchivMailsSMTPFolder), smtpArchive);
    CopyFolderAndFiles(MyApplicationManager->Pop3Folder, base + QStringLiteral("/Pop3"));
  } catch (const std::exception& E) {
    ProtocolManager->SendToMainThread(
        ptException, QStringLiteral("TBackupManager.CheckDailyBackup... ") + QString::fromUtf8(E.what()));
  }
}

void TBackupManager::CopyFolderAndFiles(const QString& SourceFolder, const QString& TargetBaseFolder) {
  try {
    if (SourceFolder.isEmpty()) return;
    const QString targetBase = withoutTrailingDelimiter(TargetBaseFolder);
    const QFileInfoList folders =
        QDir(SourceFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& folder : folders) {
      if (folder.fileName().startsWith(u'.')) continue;
      const QFileInfoList files = filesIn(folder.absoluteFilePath());
      if (files.isEmpty()) continue;
      const QString target = targetBase + u'/' + folder.fileName();
      if (!forceFolder(target)) return;
      copyMissingFiles(files, target);
    }
  } catch (const std::exception& E) {
    ProtocolManager->SendToMainThread(
        ptException, QStringLiteral("TBackupManager.CopyFolderAndFiles... ") + QString::fromUtf8(E.what()));
  }
}

TBackupManager* BackupManager = nullptr;
