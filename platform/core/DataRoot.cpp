#include "DataRoot.h"

#include <errno.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <utility>

#include "AtomicFile.h"
#include "IniFile.h"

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
  deploymentSettings->damagedFile.clear();
}

void setDeploymentReport(std::function<void(const QString& text)> report) {
  deploymentSettings->report = std::move(report);
  if (!deploymentSettings->report) return;
  const QStringList pending = std::exchange(deploymentSettings->pendingReports, {});
  for (const QString& text : pending) deploymentSettings->report(text);
}

namespace {

// What Settings.ini holds, read by our own rules: a file written by these programs (or by
// QSettings) ends every line with a line break and holds only sections, comments and
// "key=value" lines, so anything else means it was cut short or damaged.
struct SettingsFile {
  bool exists = false;
  bool complete = true;
  QByteArray bytes;
  IniFile ini;
  // A key of "[Deployment]", its value without the quotes QSettings may have put around it.
  bool deployment(const QString& key, QString& value) const;
};

QString unquoted(QString value) {
  value = value.trimmed();
  if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) {
    QString out;
    for (qsizetype i = 1; i + 1 < value.size(); ++i) {
      if (value[i] == u'\\' && i + 2 < value.size()) ++i;
      out += value[i];
    }
    return out;
  }
  return value;
}

SettingsFile readSettingsFile(const QString& path) {
  SettingsFile f;
  QFile file(path);
  if (!file.exists()) return f;
  f.exists = true;
  if (!file.open(QIODevice::ReadOnly)) {
    f.complete = false;
    return f;
  }
  f.bytes = file.readAll();
  if (f.bytes.isEmpty()) return f;
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8.decode(f.bytes);
  if (utf8.hasError() || f.bytes.contains('\0') || !f.bytes.endsWith('\n')) f.complete = false;
  // A cut last line is no value: a key cut short must not be taken.
  f.ini.setBytes(f.bytes.left(f.bytes.lastIndexOf('\n') + 1));
  const QStringList lines = text.split(u'\n');
  // The last piece follows the last line break: empty in a whole file, a cut line otherwise.
  for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
    if (line.startsWith(u'[') && line.endsWith(u']')) continue;
    if (line.indexOf(u'=') <= 0) f.complete = false;
  }
  return f;
}

bool SettingsFile::deployment(const QString& key, QString& value) const {
  const QString section = QStringLiteral("Deployment");
  if (!ini.valueExists(section, key)) return false;
  value = unquoted(ini.readString(section, key));
  return true;
}

// The bytes of a whole file with the line "key=value" added at the end of "[Deployment]".
QByteArray withKey(const QByteArray& bytes, const QString& key, const QString& value) {
  const QByteArray line = key.toUtf8() + '=' + value.toUtf8() + '\n';
  QList<QByteArray> lines = bytes.split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  qsizetype insertAt = -1;
  bool inSection = false;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QByteArray t = lines[i].trimmed();
    if (t.startsWith('[') && t.endsWith(']')) {
      inSection = t.mid(1, t.size() - 2).trimmed().toLower() == "deployment";
      if (inSection) insertAt = i + 1;
      continue;
    }
    if (inSection && !t.isEmpty()) insertAt = i + 1;
  }
  QByteArray out;
  if (insertAt < 0) {
    out = bytes;
    if (!out.isEmpty() && !out.endsWith('\n')) out += '\n';
    return out + "[Deployment]\n" + line;
  }
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i == insertAt) out += line;
    out += lines[i] + '\n';
  }
  if (insertAt == lines.size()) out += line;
  return out;
}

QString randomKey() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return QString();
  return QString::fromLatin1(
      QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex().toUpper());
}

void reportSettings(const QString& text) {
  qWarning("%s", qUtf8Printable(text));
  if (deploymentSettings->report)
    deploymentSettings->report(text);
  else
    deploymentSettings->pendingReports.append(text);
}

// Keeps the damaged file's bytes beside it and says so, once per run.
void keepDamagedSettings(const QString& path, const QByteArray& bytes) {
  if (deploymentSettings->damagedFile == path) return;
  deploymentSettings->damagedFile = path;
  const QString copy = path + u'.' +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                       QStringLiteral(".defekt");
  const bool kept = writeFileAtomic(copy, bytes, QString(), true);
  reportSettings(QStringLiteral("Settings.ini nicht vollständig lesbar: ") + path +
                 (kept ? QStringLiteral(", gesichert als ") + copy : QString()) +
                 QStringLiteral("; es wird kein Schlüssel hineingeschrieben"));
}

}  // namespace

QString deploymentSetting(const QString& key, const QString& defaultValue, bool randomWhenMissing) {
  QHash<QString, QString>& cache = deploymentSettings->values;
  if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
  const QString folder = dataRoot() + QStringLiteral("/Velmora/Mail");
  makePrivateFolder(folder);
  const QString file = folder + QStringLiteral("/Settings.ini");
  SettingsFile settings = readSettingsFile(file);
  if (!settings.complete) keepDamagedSettings(file, settings.bytes);
  if (QString value; settings.deployment(key, value)) {
    cache.insert(key, value);
    return value;
  }
  const auto fallback = [&] {
    return defaultValue.isEmpty() && randomWhenMissing ? randomKey() : defaultValue;
  };
  if (!settings.complete) {
    const QString value = fallback();
    cache.insert(key, value);
    return value;
  }
  // Another program may be writing the key right now: decide under the shared lock, on what
  // the file holds once it is ours.
  QLockFile lock(folder + QStringLiteral("/Settings.ini.keylock"));
  lock.setStaleLockTime(30000);
  // Without the lock after that long, its holder is stuck: going on beats hanging the start.
  (void)lock.tryLock(30000);
  settings = readSettingsFile(file);
  QString value;
  if (settings.deployment(key, value)) {
    // Another program wrote it meanwhile.
  } else if (!settings.complete) {
    keepDamagedSettings(file, settings.bytes);
    value = fallback();
  } else {
    value = fallback();
    writeFileAtomic(file, withKey(settings.bytes, key, value), QString(), true);
  }
  cache.insert(key, value);
  return value;
}

}  // namespace platform
