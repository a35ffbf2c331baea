#pragma once
// The operating-system version record that every socket message carries, the folder tree of
// the shared data folder, and the check whether the desktop client runs.
#include <QByteArray>
#include <QString>

#include "StreamClasses.h"

// Version values of the machine. The stored names are those of the peers' records; on this
// platform they are filled from the system's own description (see GetWindowsVersion).
class TWindowsVersion : public TStreamableClass {
  VELMORA_CLASS(TWindowsVersion, TStreamableClass)
 public:
  explicit TWindowsVersion(TPersistent* AOwner = nullptr) : TStreamableClass(AOwner) {}

  VELMORA_FIELD_PUBLIC(QByteArray, BuildLab)
  VELMORA_FIELD_PUBLIC(QByteArray, BuildLabEx)
  VELMORA_FIELD_PUBLIC(QByteArray, CSDBuildNumber)
  VELMORA_FIELD_PUBLIC(QByteArray, CSDVersion)
  VELMORA_FIELD_PUBLIC(QByteArray, CurrentBuildNumber)
  VELMORA_FIELD_PUBLIC(QByteArray, CurrentVersion)
  VELMORA_FIELD_PUBLIC(QByteArray, EditionId)
  VELMORA_FIELD_PUBLIC(QByteArray, ProductName)
  VELMORA_FIELD_PUBLIC(QByteArray, ReleaseId)
  VELMORA_FIELD_PUBLIC(qint32, UBR)
};

class TWindowsManager {
 public:
  // Fills the record from the running system: ProductName the distribution's pretty name,
  // CurrentVersion and ReleaseId its version, EditionId its identifier, CurrentBuildNumber
  // the kernel version, BuildLab kernel type and version, BuildLabEx the ABI; the rest stay
  // empty, UBR 0. False (record untouched) when the system describes nothing.
  bool GetWindowsVersion(TWindowsVersion* WindowsVersion) const;
};

class TMyApplicationManager {
 public:
  // Sets up and creates (mode 0700) the folder tree below the data root: the data folder
  // "<root>/Velmora/Mail" and its sub-folders. Also sets the program-wide folder globals
  // UsersPuplicDocumentsFolder and ProgramDataFolder (the data root, with a trailing
  // separator), MySystemFolder and ImageFolder (program folder + "/System", "/Images", not
  // created), MyProgramDataFolder, DatabaseFolder, ArchiveFolder, DownloadsFolder,
  // BackupFolder, TempFolder, RegistryFolder and ProtocolFolder. Never throws; a folder that
  // cannot be created is reported and its variable keeps its path.
  void CheckFolder();

  QString Pop3Folder;
  QString SMTPFolder;
  QString IMAPFolder;
  QString ArchivMailsFolder;
  QString ArchivMailsPop3Folder;
  QString ArchivMailsSMTPFolder;
  QString ArchivMailsIMAPReceiveFolder;
  QString ArchivMailsIMAPSendFolder;
  QString ArchivMailsImportFolder;
  QString QuillonFolder;
  QString IndexFolder;
  QString FotosFolder;
};

class TAppHandler {
 public:
  // True while the desktop client "VelmoraMail" of this program's folder runs.
  bool AppRunning() const;
  // The same for the tray notifier "Quillon".
  bool QuillonExeRunning() const;
  // Starts the tray notifier of the program folder unless it already runs. True when it
  // runs already or was started.
  bool RunQuillonExe() const;

  // True when a readable process runs the executable `ExeName` of `Folder` (full paths,
  // compared without regard to case).
  static bool ExeRunning(const QString& Folder, const QString& ExeName);
};

extern TWindowsManager* WindowsManager;
extern TMyApplicationManager* MyApplicationManager;
extern TAppHandler* AppHandler;
