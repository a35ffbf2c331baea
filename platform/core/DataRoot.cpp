#include "DataRoot.h"

#include <errno.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>

namespace platform {

QString dataRoot() {
  QString root = qEnvironmentVariable("VELMORA_DATA");
  if (root.isEmpty()) root = qEnvironmentVariable("XDG_DATA_HOME");
  if (root.isEmpty()) root = QDir::homePath() + QStringLiteral("/.local/share");
  while (root.size() > 1 && root.endsWith(u'/')) root.chop(1);
  return root;
}

bool makePrivateFolder(const QString& Folder) {
  if (Folder.isEmpty()) return false;
  const QString path = QDir::cleanPath(QDir(Folder).absolutePath());
  const QString root = QDir::cleanPath(QDir(dataRoot()).absolutePath());
  QStringList chain;  // Folder and its parents, innermost first
  for (QString current = path;;) {
    chain.append(current);
    const QString parent = QFileInfo(current).absolutePath();
    if (parent == current) break;
    current = parent;
  }
  bool ok = true;
  for (auto it = chain.crbegin(); it != chain.crend() && ok; ++it) {
    const QByteArray name = QFile::encodeName(*it);
    const bool below = it->startsWith(root + u'/') || (root == QStringLiteral("/") && *it != root);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
      ok = ::mkdir(name.constData(), 0700) == 0 || errno == EEXIST;
      continue;
    }
    if (!S_ISDIR(st.st_mode)) return false;
    if (below && st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0700) ::chmod(name.constData(), 0700);
  }
  return QFileInfo(path).isDir();
}

QString programFolder() {
  QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
  if (dir.isEmpty()) dir = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
  return dir;
}

DeploymentSettings* deploymentSettings = nullptr;

void resetDeploymentSettings() {
  deploymentSettings->values.clear();
}

QString deploymentSetting(const QString& key, const QString& defaultValue, bool randomWhenMissing) {
  QHash<QString, QString>& cache = deploymentSettings->values;
  if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
  const QString folder = dataRoot() + QStringLiteral("/Velmora/Mail");
  makePrivateFolder(folder);
  const QString file = folder + QStringLiteral("/Settings.ini");
  const QString full = QStringLiteral("Deployment/") + key;
  QString value;
  if (QSettings ini(file, QSettings::IniFormat); ini.contains(full)) {
    value = ini.value(full).toString();
    cache.insert(key, value);
    return value;
  }
  // Another program may be writing the key right now: decide under the shared lock, on what
  // the file holds once it is ours. (QSettings keeps its own "Settings.ini.lock" while it
  // writes, hence a name of our own.)
  QLockFile lock(folder + QStringLiteral("/Settings.ini.keylock"));
  lock.setStaleLockTime(30000);
  // Without the lock after that long, its holder is stuck: going on beats hanging the start.
  (void)lock.tryLock(30000);
  QSettings ini(file, QSettings::IniFormat);
  if (ini.contains(full)) {
    value = ini.value(full).toString();
  } else {
    value = defaultValue;
    if (value.isEmpty() && randomWhenMissing) {
      unsigned char bytes[16];
      if (RAND_bytes(bytes, sizeof bytes) == 1)
        value = QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex().toUpper());
    }
    ini.setValue(full, value);
    ini.sync();
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
  }
  cache.insert(key, value);
  return value;
}

}  // namespace platform
