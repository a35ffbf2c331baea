#include "WindowsUtils.h"

#include <QFileInfo>
#include <QSysInfo>

#include "ApplicationUtils.h"
#include "Cp1252.h"
#include "DataRoot.h"
#include "FileUtils.h"
#include "LoggerUtils.h"
#include "ProtocolUtils.h"
#include "ShellUtils.h"

VELMORA_PROPERTIES(TWindowsVersion, published<&Self::BuildLab>("BuildLab"),
                   published<&Self::BuildLabEx>("BuildLabEx"),
                   published<&Self::CSDBuildNumber>("CSDBuildNumber"),
                   published<&Self::CSDVersion>("CSDVersion"),
                   published<&Self::CurrentBuildNumber>("CurrentBuildNumber"),
                   published<&Self::CurrentVersion>("CurrentVersion"),
                   published<&Self::EditionId>("EditionId"), published<&Self::ProductName>("ProductName"),
                   published<&Self::ReleaseId>("ReleaseId"), published<&Self::UBR>("UBR"))

namespace {

constexpr auto kClientExe = "VelmoraMail";
constexpr auto kQuillonExe = "Quillon";

}  // namespace

// ---- TWindowsManager ----

bool TWindowsManager::GetWindowsVersion(TWindowsVersion* WindowsVersion) const {
  if (!WindowsVersion) return false;
  const QString kernel = QSysInfo::kernelVersion();
  const QString product = QSysInfo::prettyProductName();
  if (kernel.isEmpty() && product.isEmpty()) return false;
  auto bytes = [](const QString& s) { return platform::toCp1252(s); };
  WindowsVersion->BuildLab = bytes(QSysInfo::kernelType() + u' ' + kernel);
  WindowsVersion->BuildLabEx = bytes(QSysInfo::buildAbi());
  WindowsVersion->CSDBuildNumber.clear();
  WindowsVersion->CSDVersion.clear();
  WindowsVersion->CurrentBuildNumber = bytes(kernel);
  WindowsVersion->CurrentVersion = bytes(QSysInfo::productVersion());
  WindowsVersion->EditionId = bytes(QSysInfo::productType());
  WindowsVersion->ProductName = bytes(product);
  WindowsVersion->ReleaseId = bytes(QSysInfo::productVersion());
  WindowsVersion->UBR = 0;
  return true;
}

// ---- TMyApplicationManager ----

void TMyApplicationManager::CheckFolder() {
  // Private folders: missing ones are made 0700 and existing ones tightened to it.
  auto make = [](const QString& folder) {
    if (ForceDirectoriesLogged(folder)) platform::makePrivateFolder(folder);
  };
  const QString root = platform::dataRoot();
  ProgramDataFolder = root + u'/';
  UsersPuplicDocumentsFolder = root + u'/';

  const QString program = ApplicationPath();
  MySystemFolder = program + QStringLiteral("/System");
  ImageFolder = program + QStringLiteral("/Images");

  MyProgramDataFolder = root + QStringLiteral("/Velmora/Mail");
  make(MyProgramDataFolder);

  DatabaseFolder = MyProgramDataFolder + QStringLiteral("/Database");
  make(DatabaseFolder);
  Pop3Folder = DatabaseFolder + QStringLiteral("/Pop3");
  SMTPFolder = DatabaseFolder + QStringLiteral("/SMTP");
  IMAPFolder = DatabaseFolder + QStringLiteral("/IMAP");
  ArchiveFolder = DatabaseFolder + QStringLiteral("/Archiv");
  for (const QString& f : {Pop3Folder, SMTPFolder, IMAPFolder, ArchiveFolder}) make(f);

  ArchivMailsFolder = ArchiveFolder + QStringLiteral("/Mails");
  make(ArchivMailsFolder);
  ArchivMailsPop3Folder = ArchivMailsFolder + QStringLiteral("/Pop3");
  ArchivMailsSMTPFolder = ArchivMailsFolder + QStringLiteral("/SMTP");
  ArchivMailsIMAPReceiveFolder = ArchivMailsFolder + QStringLiteral("/IMAP/Receive");
  ArchivMailsIMAPSendFolder = ArchivMailsFolder + QStringLiteral("/IMAP/Send");
  ArchivMailsImportFolder = ArchivMailsFolder + QStringLiteral("/Import");
  for (const QString& f : {ArchivMailsPop3Folder, ArchivMailsSMTPFolder, ArchivMailsIMAPReceiveFolder,
                           ArchivMailsIMAPSendFolder, ArchivMailsImportFolder})
    make(f);

  DownloadsFolder = MyProgramDataFolder + QStringLiteral("/Downloads");
  BackupFolder = MyProgramDataFolder + QStringLiteral("/Backup");
  IndexFolder = MyProgramDataFolder + QStringLiteral("/Index");
  FotosFolder = MyProgramDataFolder + QStringLiteral("/Fotos");
  TempFolder = MyProgramDataFolder + QStringLiteral("/Temp");
  RegistryFolder = MyProgramDataFolder + QStringLiteral("/Registry");
  QuillonFolder = MyProgramDataFolder + QStringLiteral("/Quillons");
  ProtocolFolder = MyProgramDataFolder + QStringLiteral("/Protocol");
  for (const QString& f : {DownloadsFolder, BackupFolder, IndexFolder, FotosFolder, TempFolder,
                           RegistryFolder, QuillonFolder, ProtocolFolder})
    make(f);
}

// ---- TAppHandler ----

bool TAppHandler::ExeRunning(const QString& Folder, const QString& ExeName) {
  return IsProcessRunning(Folder + u'/' + ExeName, true);
}

bool TAppHandler::AppRunning() const {
  return ExeRunning(ApplicationPath(), QLatin1String(kClientExe));
}

bool TAppHandler::QuillonExeRunning() const {
  return ExeRunning(ApplicationPath(), QLatin1String(kQuillonExe));
}

bool TAppHandler::RunQuillonExe() const {
  if (QuillonExeRunning()) return true;
  Logger->WriteWithLevel(QStringLiteral("TAppHandler.RunQuillonExe..."));
  const QString exe = ApplicationPath() + u'/' + QLatin1String(kQuillonExe);
  if (!QFileInfo(exe).isFile()) {
    Logger->WriteWithLevel(QStringLiteral("TAppHandler.RunQuillonExe... keine Quillon.exe gefunden!"));
    return false;
  }
  QStringList processes;
  GetProcessListEx(processes);
  for (const QString& p : processes)
    if (QFileInfo(p).fileName().contains(QLatin1String(kQuillonExe), Qt::CaseInsensitive)) return false;

  ProtocolManager->SendToMainThread(ptInfo, QStringLiteral("Run ") + exe);
  QString failedStep;
  const bool started = CreateElevatedUserProcess(exe, QString(), failedStep);
  if (started)
    ProtocolManager->SendToMainThread(ptError,
                                      QStringLiteral("CreateElevatedUserProcess = true ") + failedStep);
  else
    ProtocolManager->SendToMainThread(
        ptError, QStringLiteral("CreateElevatedUserProcess fehlgeschlagen! ") + failedStep);
  return started;
}

TWindowsManager* WindowsManager = nullptr;
TMyApplicationManager* MyApplicationManager = nullptr;
TAppHandler* AppHandler = nullptr;
