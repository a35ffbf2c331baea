#include "AtomicFile.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cstdio>

#include "DataRoot.h"

namespace platform {

bool writeFileAtomic(const QString& path, const QByteArray& data, const QString& tempFolder,
                     bool privateMode) {
  const QFile::Permissions perms =
      privateMode ? (QFile::ReadOwner | QFile::WriteOwner)
                  : (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  if (tempFolder.isEmpty()) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.setPermissions(perms);
    if (file.write(data) != data.size()) {
      file.cancelWriting();
      return false;
    }
    if (!file.flush() || ::fsync(file.handle()) != 0) {
      file.cancelWriting();
      return false;
    }
    return file.commit();
  }
  // Written elsewhere, then moved in, so a scanner of the target folder never sees it grow.
  makePrivateFolder(tempFolder);
  QTemporaryFile tmp(QDir(tempFolder).filePath(QStringLiteral("XXXXXX.tmp")));
  if (!tmp.open()) return false;
  tmp.setPermissions(perms);
  if (tmp.write(data) != data.size() || !tmp.flush() || ::fsync(tmp.handle()) != 0) return false;
  tmp.close();
  const QByteArray from = QFile::encodeName(tmp.fileName());
  const QByteArray to = QFile::encodeName(path);
  if (std::rename(from.constData(), to.constData()) != 0) {
    // Different file systems: fall back to a copy next to the target, then rename.
    QFile::remove(path + QStringLiteral(".part"));
    if (!QFile::copy(tmp.fileName(), path + QStringLiteral(".part"))) return false;
    const QByteArray part = QFile::encodeName(path + QStringLiteral(".part"));
    if (std::rename(part.constData(), to.constData()) != 0) return false;
    return true;
  }
  tmp.setAutoRemove(false);
  return true;
}

}  // namespace platform
