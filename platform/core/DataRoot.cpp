#include "DataRoot.h"

#include <openssl/rand.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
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
  QDir().mkpath(folder);
  const QString file = folder + QStringLiteral("/Settings.ini");
  QSettings ini(file, QSettings::IniFormat);
  const QString full = QStringLiteral("Deployment/") + key;
  QString value;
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
