#include "AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cstdio>

#include "DataRoot.h"

namespace platform {

namespace {

// A rename is only durable once the folder's own entry list is on disk: without this, a
// power loss right after the save may bring back neither the old file nor the new one.
bool syncFolderOf(const QString& path) {
  const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

QFile::Permissions permissionsOf(bool privateMode) {
  return privateMode ? (QFile::ReadOwner | QFile::WriteOwner)
                     : (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

}  // namespace

bool writeFileAtomic(const QString& path, const std::function<bool(QIODevice&)>& write, bool privateMode) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.setPermissions(permissionsOf(privateMode));
  if (!write(file) || !file.flush() || ::fsync(file.handle()) != 0) {
    file.cancelWriting();
    return false;
  }
  return file.commit() && syncFolderOf(path);
}

bool writeFileAtomic(const QString& path, const QByteArray& data, const QString& tempFolder,
                     bool privateMode) {
  const QFile::Permissions perms = permissionsOf(privateMode);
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
    return file.commit() && syncFolderOf(path);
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
    return syncFolderOf(path);
  }
  tmp.setAutoRemove(false);
  return syncFolderOf(path);
}

}  // namespace platform
