/*
 * Links the program to its desktop and machine: it guards against a second instance, lists
 * processes, opens files, and finds folders, icons, versions and identity. Most state sits in the
 * global ShellManager, which must be assigned before the free functions that use its hooks, caches
 * or lock are called. The guard pairs a lock file, which decides who runs, with a local socket,
 * over which a later instance hands its window name to the first. Shell errors are kept per
 * thread, so GetLastErrorText must be called on the thread that failed.
 */
#include "ShellUtils.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMutex>
#include <QNetworkInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "DataRoot.h"
#include "LoggerUtils.h"
#include "SafeName.h"
#include "SecurityUtils.h"

struct TMutex {
  std::unique_ptr<QLockFile> Lock;
  std::unique_ptr<QLocalServer> Server;
};

namespace {

const QString kSingleInstanceText = QStringLiteral("Diese Applikation kann nur einmal gestartet werden!");
constexpr qsizetype kMaxHandOverBytes = 1024;

// A folder only this user can write to, so that nobody else can take the guard's name.
QString runtimeFolder() {
  QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
  // Without a usable session folder the guard moves to a private folder below the data root. Both
  // instances must arrive at the same folder, or they don't see each other's lock.
  if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
    dir = platform::dataRoot() + QStringLiteral("/Velmora");
    platform::makePrivateFolder(dir);
  }
  return dir;
}

}  // namespace

TShellManager::TShellManager() = default;
TShellManager::~TShellManager() = default;

QString TShellManager::MutexServerName(const QString& aMutexString) {
  // Per user, so that two users of one machine each run their own programs.
  return QStringLiteral("velmora-") + platform::safeFileName(GetUsername(), QStringLiteral("user")) + u'-' +
         platform::safeFileName(aMutexString, QStringLiteral("mutex"));
}

TMutexHandle TShellManager::DoCreateMutex(const QString& aMutexString, const QString& WindowName,
                                          bool ShowError) {
  const QString base = runtimeFolder() + u'/' + MutexServerName(aMutexString);
  // An absolute path is used by QLocalServer and QLocalSocket as the socket file itself, so the
  // listener and the later instance meet at exactly this name.
  const QString name = base + QStringLiteral(".sock");
  auto mutex = std::make_unique<TMutex>();
  mutex->Lock = std::make_unique<QLockFile>(base + QStringLiteral(".lock"));
  // A lock of a process that died is taken over (QLockFile checks the owner's process id).
  if (mutex->Lock->tryLock(0)) {
    mutex->Server = std::make_unique<QLocalServer>();
    mutex->Server->setSocketOptions(QLocalServer::UserAccessOption);
    // A crashed owner leaves its socket file behind, and listen would then fail with the address
    // in use. Removing it is right only while the lock is held; otherwise it would cut off a
    // running instance.
    QLocalServer::removeServer(name);
    // Only the lock makes the guard. If listening fails, the program still starts, but later
    // instances can't hand over their window name.
    if (!mutex->Server->listen(name)) {
      Logger->Write(QStringLiteral("DoCreateMutex... ") + mutex->Server->errorString());
    }
    QLocalServer* server = mutex->Server.get();
    // The lambdas capture this, so the manager must outlive the server. They run from the event
    // loop of the server's thread.
    QObject::connect(server, &QLocalServer::newConnection, server, [this, server] {
      while (QLocalSocket* socket = server->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
          // A line may arrive in pieces, so nothing is read until the newline is there. A peer
          // that sends more than 1024 bytes without one is dropped, which bounds the buffer.
          if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > kMaxHandOverBytes) socket->abort();
            return;
          }
          const QString window = QString::fromUtf8(socket->readLine(kMaxHandOverBytes)).trimmed();
          socket->disconnectFromServer();
          if (OnActivateWindow) OnActivateWindow(window);
        });
      }
    });
    // Ownership passes to the caller, who gives it back through DoReleaseMutex.
    return mutex.release();
  }

  if (ShowError) {
    if (OnShowMessage)
      OnShowMessage(kSingleInstanceText);
    else
      std::fprintf(stderr, "%s\n", kSingleInstanceText.toLocal8Bit().constData());
  }
  QLocalSocket socket;
  socket.connectToServer(name);
  // The hand-over is best effort: connecting and writing wait at most two seconds each, and this
  // process ends whether or not they succeed.
  if (socket.waitForConnected(2000)) {
    socket.write(WindowName.toUtf8() + '\n');
    socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
  }
  // A hook may return, and the caller then gets null. The default _Exit runs no destructors or
  // atexit handlers.
  if (OnTerminateProcess)
    OnTerminateProcess(0);
  else
    std::_Exit(0);
  return nullptr;
}

void TShellManager::DoReleaseMutex(TMutexHandle aMutex) {
  if (!aMutex) return;
  // The server closes before the lock is released. Closing removes the socket file, and in the
  // other order that could delete the one a successor has just created.
  if (aMutex->Server) aMutex->Server->close();
  if (aMutex->Lock) aMutex->Lock->unlock();
  delete aMutex;
}

// Clears the caller's handle as well, so a second release finds null and does nothing.
void DoReleaseMutex(TMutexHandle& Handle) {
  ShellManager->DoReleaseMutex(Handle);
  Handle = nullptr;
}

TShellManager* ShellManager = nullptr;
TWinVersion ActiveWindowsVersion{};

// ---- processes ----

void GetProcessListEx(QStringList& List, bool) {
  List.clear();
  QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    it.next();
    // Only the folders named by a number are processes; others, such as "/proc/sys", are passed
    // over.
    bool numeric = false;
    it.fileName().toLongLong(&numeric);
    if (!numeric) continue;
    // Processes of other users cannot be read, as on the original platform.
    QString target = QFile::symLinkTarget(it.filePath() + QStringLiteral("/exe"));
    if (target.isEmpty()) continue;
    // A program replaced while running still counts as that program.
    if (target.endsWith(QStringLiteral(" (deleted)"))) target.chop(10);
    List.append(target);
  }
}

bool IsProcessRunning(const QString& Name, bool FullPath) {
  QStringList list;
  GetProcessListEx(list);
  for (const QString& line : list) {
    // The comparison ignores case for bare names and for full paths alike.
    const QString candidate = FullPath ? line : QFileInfo(line).fileName();
    if (candidate.compare(Name, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

qint64 GetProcessMemorySize() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return -1;
  const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
  if (fields.size() < 2) return -1;
  bool ok = false;
  // The second field counts resident pages, so the result is physical memory in use: 2560 pages of
  // 4096 bytes give 10485760. Failures give -1.
  const qint64 pages = fields[1].toLongLong(&ok);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (!ok || pageSize <= 0) return -1;
  return pages * pageSize;
}

bool CreateElevatedUserProcess(const QString& ExeName, const QString& Params, QString& FailedStep) {
  FailedStep = QStringLiteral("StartDetached");
  if (ExeName.isEmpty()) return false;
  // Quotes keep a parameter together: -f "a b" becomes the two arguments -f and a b.
  return QProcess::startDetached(ExeName, QProcess::splitCommand(Params));
}

// ---- shell ----

namespace {
// The reason of the last failed shell call of this thread; GetLastErrorText prefers it.
thread_local QString tLastShellError;
}  // namespace

int ShellOpen(quintptr, const QString& FileName, const QString&) {
  // Cleared first, so that any text found after the hook returns false was set during this call.
  tLastShellError.clear();
  if (FileName.isEmpty()) {
    tLastShellError = QString::fromLocal8Bit(std::strerror(ENOENT));
    return 2;
  }
  static const QStringList kSchemes = {QStringLiteral("http"), QStringLiteral("https"),
                                       QStringLiteral("mailto"), QStringLiteral("file"),
                                       QStringLiteral("ftp")};
  QUrl url(FileName, QUrl::StrictMode);
  // Text that isn't a strict URL with a listed scheme is taken as a path. "notes:1.txt" has the
  // unlisted scheme "notes" and therefore means a file of that name.
  if (!url.isValid() || !kSchemes.contains(url.scheme().toLower())) url = QUrl::fromLocalFile(FileName);
  if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) {
    tLastShellError = QString::fromLocal8Bit(std::strerror(ENOENT));
    return 2;
  }
  if (!ShellManager->OnOpenUrl) {
    Logger->Write(QStringLiteral("ShellOpen... kein Programm zum Öffnen von ") +
                  url.toDisplayString(QUrl::RemoveUserInfo));
    tLastShellError = QStringLiteral("Kein Programm zum Öffnen vorhanden");
    return 31;
  }
  if (ShellManager->OnOpenUrl(url)) return 33;
  // The opener may have said why it refused (SetShellOpenError).
  if (tLastShellError.isEmpty()) tLastShellError = QStringLiteral("Die Datei konnte nicht geöffnet werden");
  return 31;
}

void SetShellOpenError(const QString& Text) {
  tLastShellError = Text;
}

// Maps by the enum's position, so reordering TShellFolder changes the results. sfFONTS is 18 and
// gives 20. The mapping can't be reversed: 33 (by the default) and 45 both give 35.
int GetShellFolderID(TShellFolder ShellFolder) {
  const int n = ShellFolder;
  if (n <= 11) return n;
  switch (n) {
    case 12:
      return 13;
    case 13:
      return 14;
    case 14:
      return 16;
    case 40:
      return 43;
    case 41:
      return 45;
    case 42:
      return 46;
    case 43:
      return 47;
    case 44:
      return 48;
    case 45:
      return 35;
    default:
      return n + 2;
  }
}

// Folders without a counterpart here give an empty string, which callers must tell apart from a
// path.
QString GetShellFolder(TShellFolder ShellFolder) {
  auto location = [](QStandardPaths::StandardLocation l) { return QStandardPaths::writableLocation(l); };
  QString path;
  switch (ShellFolder) {
    case sfDESKTOP:
    case sfDESKTOPDIRECTORY:
      path = location(QStandardPaths::DesktopLocation);
      break;
    case sfPERSONAL:
      path = location(QStandardPaths::DocumentsLocation);
      break;
    case sfMYMUSIC:
      path = location(QStandardPaths::MusicLocation);
      break;
    case sfMYVIDEO:
      path = location(QStandardPaths::MoviesLocation);
      break;
    case sfMYPICTURES:
      path = location(QStandardPaths::PicturesLocation);
      break;
    case sfFONTS:
      path = location(QStandardPaths::FontsLocation);
      break;
    case sfPROFILE:
      path = QDir::homePath();
      break;
    case sfAPPDATA:
      path = location(QStandardPaths::GenericConfigLocation);
      break;
    case sfLOCAL_APPDATA:
      path = location(QStandardPaths::GenericDataLocation);
      break;
    case sfINTERNET_CACHE:
      path = location(QStandardPaths::GenericCacheLocation);
      break;
    // The machine-wide folders of the original platform are the data root here.
    case sfCOMMON_DOCUMENTS:
    case sfCOMMOMN_APPDATA:
    case sfCOMMON_DokumenteUndEinstellungen:
      path = platform::dataRoot();
      break;
    default:
      break;
  }
  while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
  return path;
}

QString GetLastErrorText() {
  return tLastShellError.isEmpty() ? QString::fromLocal8Bit(std::strerror(errno)) : tLastShellError;
}

void ClearFileIconCache() {
  ShellManager->FileIconCache.clear();
}

int GetFileIconIndex(const QString& FileName) {
  if (FileName.isEmpty() || !ShellManager->OnLoadFileIcon) return -1;
  const QFileInfo info(FileName);
  // The key decides which files share an icon: "a.PDF" and "b.pdf" both use ".pdf", and the first
  // one asked for supplies it. The folder key has no leading dot, so it can't clash with a suffix.
  QString key;
  if (info.isDir())
    key = QStringLiteral("<folder>");
  else if (info.suffix().compare(QStringLiteral("exe"), Qt::CaseInsensitive) == 0)
    key = info.absoluteFilePath();  // programs carry their own icons
  else
    key = u'.' + info.suffix().toLower();
  QHash<QString, int>& cache = ShellManager->FileIconCache;
  if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
  const int index = ShellManager->OnLoadFileIcon(FileName);
  // Whatever the hook returns is kept, a negative index too, until ClearFileIconCache.
  cache.insert(key, index);
  return index;
}

int GetSystemIconIndex(const QString& FileName) {
  if (FileName.isEmpty() || !ShellManager->OnGetSystemIcon) return -1;
  return ShellManager->OnGetSystemIcon(FileName);
}

// ---- versions ----

bool GetFileVersionComplete(const QString& FileName, quintptr, quint8& H, quint8& C, quint8& A, quint8& N) {
  H = C = A = N = 0;
  QFile file(FileName);
  // An empty file can't be mapped, so it counts as having no version.
  if (!file.open(QIODevice::ReadOnly) || file.size() <= 0) return false;
  const uchar* data = file.map(0, file.size());
  if (!data) return false;
  // A view into the mapping, not a copy; it must not be used after unmap.
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), file.size());
  // Built at run time so that this function's own text is not found as a block.
  const QByteArray needle = QByteArray(1, '\x01') + QByteArrayLiteral("VelmoraFileVersion=");
  bool found = false;
  // The marker text may also occur without a valid version behind it, so the search goes on after
  // a block that fails to parse.
  for (qsizetype pos = bytes.indexOf(needle); pos >= 0 && !found; pos = bytes.indexOf(needle, pos + 1)) {
    qsizetype i = pos + needle.size();
    quint32 parts[4] = {0, 0, 0, 0};
    int part = 0;
    bool digits = false, valid = true;
    for (; i < bytes.size() && i < pos + needle.size() + 64; ++i) {
      const char ch = bytes[i];
      if (ch >= '0' && ch <= '9') {
        parts[part] = parts[part] * 10 + quint32(ch - '0');
        // The cap keeps the next multiplication by ten within 32 bits for a number that is still
        // valid; once exceeded, the block stays rejected.
        if (parts[part] > 0xFFFFFF) valid = false;
        digits = true;
      } else if (ch == '.' && digits && part < 3) {
        ++part;
        digits = false;
      } else {
        break;
      }
    }
    // Requires a digit after the last dot and the closing 0x01 byte. "2.1." is refused, while
    // "2.1" passes with zeros for the missing parts.
    if (valid && digits && i < bytes.size() && bytes[i] == '\x01') {
      H = quint8(parts[0]);
      N = quint8(parts[1]);
      A = quint8(parts[2]);
      C = quint8(parts[3]);
      found = true;
    }
  }
  file.unmap(const_cast<uchar*>(data));
  return found;
}

QString GetFileVersionString(const QString& FileName, quintptr Handle, bool Strip) {
  quint8 h, c, a, n;
  if (!GetFileVersionComplete(FileName, Handle, h, c, a, n)) return QString();
  QString text = QStringLiteral("%1.%2.%3.%4").arg(h).arg(n).arg(a).arg(c);
  if (Strip)
    while (text.endsWith(QStringLiteral(".0"))) text.chop(2);
  return text;
}

QString WindowsVersionName(TWinVersion Version) {
  // Indexed by the enum value, so the names must keep the order of TWinVersion.
  static const char* const kNames[] = {"unknown", "Win95",  "Win95OSR2", "Win98", "Win98SE", "WinME",
                                       "WinNT3",  "WinNT4", "Win2000",   "WinXP", "Vista"};
  return Version <= wvVista ? QString::fromLatin1(kNames[Version]) : QStringLiteral("unknown");
}

TWinVersion GetWindowsVersion(QString& VersionText, QString& Name) {
  // Kernel version such as "6.1.0-18-amd64": major, minor and the third number as build.
  const QStringList parts = QSysInfo::kernelVersion().split(u'-').value(0).split(u'.');
  // Missing or non-numeric parts count as 0. The example above gives "Version 6.1, Build 0".
  auto number = [&](int i) { return parts.value(i).toInt(); };
  VersionText = QStringLiteral("Version %1.%2, Build %3").arg(number(0)).arg(number(1)).arg(number(2));
  Name = WindowsVersionName(wvUnknown);
  return wvUnknown;
}

// ---- identity ----

QString ComputerName() {
  return QSysInfo::machineHostName().left(255);
}

QString GetCachedComputerName(bool UseCache) {
  QMutexLocker lock(&ShellManager->IdentityLock);
  QString& cache = ShellManager->ComputerNameCache;
  // Passing false for UseCache asks the system again and also renews the name that later callers
  // get.
  if (UseCache && !cache.isEmpty()) return cache;
  cache = ComputerName();
  return cache;
}

QString GetUsername() {
  const uid_t uid = geteuid();
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when the system sets no limit, so a fixed size stands in.
  if (size <= 0) size = 16384;
  std::vector<char> buffer(size_t(size), 0);
  passwd entry{};
  passwd* result = nullptr;
  QString name;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_name)
    name = QString::fromLocal8Bit(result->pw_name);
  if (name.isEmpty()) name = qEnvironmentVariable("USER");
  return name.left(512);
}

QByteArray GetUniqueNumber(const QByteArray& Separator, bool Short) {
  // A version-4 GUID from the system's random source, written out without temporaries: every
  // new record and every socket message draws one.
  unsigned char bytes[16];
  SystemRandomBytes(bytes, sizeof bytes);
  // Sets the high half of byte 6 to 4, the version, and the top bits of byte 8 to 10, the variant,
  // so that its first digit is 8, 9, A or B.
  bytes[6] = (bytes[6] & 0x0F) | 0x40;
  bytes[8] = (bytes[8] & 0x3F) | 0x80;
  // The short form is the last six bytes, which lie behind the two fixed fields and are therefore
  // fully random.
  const int first = Short ? 10 : 0;
  const qsizetype sep = Separator.size();
  // Must match what the loop writes exactly, as the array starts uninitialised. With a one-byte
  // separator the long form has 32 + 15 = 47 bytes and the short one 12 + 5 = 17.
  QByteArray text((16 - first) * 2 + (15 - first) * sep, Qt::Uninitialized);
  static constexpr char digits[] = "0123456789ABCDEF";
  char* out = text.data();
  for (int i = first; i < 16; ++i) {
    if (i > first && sep > 0) {
      std::memcpy(out, Separator.constData(), size_t(sep));
      out += sep;
    }
    *out++ = digits[bytes[i] >> 4];
    *out++ = digits[bytes[i] & 0x0F];
  }
  return text;
}

QByteArray FormatMac(const QByteArray& Hex, const QByteArray& Separator) {
  QByteArray text;
  // Takes whole pairs only, so an odd last digit is dropped. "001A2B" with ":" gives "00:1A:2B".
  for (qsizetype i = 0; i + 1 < Hex.size(); i += 2) {
    if (i > 0) text += Separator;
    text += Hex.mid(i, 2);
  }
  return text;
}

QByteArray GetMacAddress(const QByteArray& Separator) {
  QMutexLocker lock(&ShellManager->IdentityLock);
  QByteArray& cache = ShellManager->MacAddressCache;
  if (!cache.isEmpty()) return cache;
  QByteArray mac;
  const QByteArray zero("000000000000");
  for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
    if (iface.flags().testFlag(QNetworkInterface::IsLoopBack)) continue;
    const QByteArray hex = iface.hardwareAddress().remove(u':').toUpper().toLatin1();
    // Twelve digits are a six-byte address; interfaces with none or a longer one are skipped.
    if (hex.size() != 12) continue;
    mac = hex;
    // An all-zero address is kept only as a fallback while the search goes on for a real one.
    if (mac != zero) break;
  }
  // Nothing is cached here, so the next call searches again, for example once an interface has
  // appeared.
  if (mac.isEmpty()) return QByteArray();
  cache = FormatMac(mac, Separator);
  return cache;
}

void ResetIdentityCaches() {
  QMutexLocker lock(&ShellManager->IdentityLock);
  ShellManager->MacAddressCache.clear();
  ShellManager->ComputerNameCache.clear();
}
