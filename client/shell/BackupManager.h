#pragma once
// The daily backup into the folder the user chose: once a day a dated copy of the table
// files, and at every start the raw mails that the mirror does not hold yet. Nothing in the
// backup folder is ever overwritten or removed.
#include <QString>

#include "StreamClasses.h"

class TBackupManager : public TStreamableClass {
  VELMORA_CLASS(TBackupManager, TStreamableClass)
 public:
  explicit TBackupManager(TPersistent* AOwner = nullptr);

  // The whole run; nothing while the backup is off or has no folder.
  void CheckDailyBackup();
  // For each direct sub-folder of SourceFolder (not one whose name begins with ".") that
  // holds a file: its files of a size other than 0 that the folder of the same name below
  // TargetBaseFolder lacks are copied there.
  void CopyFolderAndFiles(const QString& SourceFolder, const QString& TargetBaseFolder);
};

extern TBackupManager* BackupManager;
