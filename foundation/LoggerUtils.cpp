#include "LoggerUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <ctime>

#include "ApplicationUtils.h"
#include "AtomicFile.h"
#include "Cp1252.h"
#include "DataRoot.h"
#include "FileUtils.h"
#include "IniFile.h"
#include "ShellUtils.h"

namespace {

constexpr int kMaxRows = 5000;
constexpr int kRowsAfterTrim = 4000;
constexpr quint32 kFlushIntervalMs = 180000;
const QByteArray kLineEnd("\r\n");

QString indentation(int n) {
  return n > 0 ? QString(n, u' ') : QString();
}

}  // namespace

quint32 GetTickCount32() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return quint32(quint64(ts.tv_sec) * 1000u + quint64(ts.tv_nsec) / 1000000u);
}

QString FormatByteSize(qint64 Value) {
  return DisplayFileSize(FileSizeNamesShort, FileSizeBaseNormal, Value);
}

// ---- TTimeMeasure ----

TTimeMeasure::TTimeMeasure() {
  Start();
}

void TTimeMeasure::Start() {
  FTimer.start();
  FStart = FTimer.msecsSinceReference() * 1000000;
}

double TTimeMeasure::Time() const {
  return double(FTimer.nsecsElapsed()) / double(Frequency());
}

qint64 TTimeMeasure::Seconds() const {
  return qRound64(Time());
}

QString TTimeMeasure::TimeStr() const {
  return QString::number(Time(), 'f', 2).replace(u'.', u',');
}

qint64 TTimeMeasure::Now() const {
  return FStart + FTimer.nsecsElapsed();
}

// ---- TLogMethods ----

TLogMethod* TLogMethods::Add(const QString& aMethodeName) {
  FItems.push_back(std::make_unique<TLogMethod>(aMethodeName));
  return FItems.back().get();
}

void TLogMethods::Delete(int Index) {
  if (Index >= 0 && Index < Count()) FItems.erase(FItems.begin() + Index);
}

// ---- TLogger ----

TLogger::TLogger(std::function<quint32()> aTickCount)
    : TickCount(std::move(aTickCount)),
      CurrentTime([] { return QDateTime::currentDateTime(); }),
      MemorySize(&GetProcessMemorySize),
      ComputerNameSource([] { return GetCachedComputerName(true); }),
      UserNameSource([] {
        // The user of a process does not change; looked up once, not on every line.
        static const QString name = GetUsername();
        return name;
      }) {
  FLastLogTime = TickCount();
}

TLogger::~TLogger() {
  if (FLogFile.isOpen()) FLogFile.close();
}

QString TLogger::BuildFileName(const QString& DatePart) const {
  QString path = FPath;
  while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
  return path + u'/' + DatePart + u'_' + FShortFileName;
}

void TLogger::CheckActive(const QString& aExistingFileName, const QString& aOwnLogfileName) {
  QMutexLocker lock(&FLock);
  FExistingFileName = aExistingFileName;
  FOwnLogfileName = aOwnLogfileName;
  if (FExistingFileName.isEmpty() || !QFileInfo::exists(FExistingFileName)) {
    FActive = false;
    return;
  }
  FActive = true;
  if (FApplicationName.isEmpty()) FApplicationName = ComputerNameSource();
  FApplicationName.remove(u':');
  FFileName = FOwnLogfileName.isEmpty() ? FExistingFileName + u'.' + FApplicationName + QStringLiteral(".txt")
                                        : FOwnLogfileName;
  if (FLogFileMode == LogFileModeFile) {
    const QFileInfo info(FFileName);
    FPath = info.absolutePath();
    FShortFileName = info.fileName();
    FDatePartFileName = CurrentTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss"));
    FFileName = BuildFileName(FDatePartFileName);
    platform::makePrivateFolder(FPath);
  }
  // An empty marker switches full logging on; only a number decides otherwise.
  // Read afresh each time: a marker rewritten within the same second must count.
  const QString value =
      platform::IniFile(FExistingFileName).readString(QStringLiteral("System"), QStringLiteral("SaveToFile"));
  bool isNumber = false;
  const int number = value.toInt(&isNumber);
  FWithWriteToFile = isNumber ? number != 0 : true;
  LoadFromFile();
}

void TLogger::OpenLogFile() {
  if (FLogFile.isOpen()) FLogFile.close();
  FLogFile.setFileName(FFileName);
  const bool existed = FLogFile.exists();
  if (!FLogFile.open(QIODevice::WriteOnly | QIODevice::Append)) {
    FLogError = true;
    return;
  }
  if (!existed) FLogFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

void TLogger::LoadFromFile() {
  QMutexLocker lock(&FLock);
  if (FLogFileMode == LogFileModeStringList) {
    QFile file(FFileName);
    if (!FFileName.isEmpty() && file.open(QIODevice::ReadOnly)) {
      QString text = platform::fromCp1252(file.readAll());
      text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      if (text.endsWith(u'\n')) text.chop(1);
      FRows = text.isEmpty() ? QStringList() : text.split(u'\n');
    }
    return;
  }
  OpenLogFile();
}

void TLogger::StoreRow(const QString& Line) {
  if (FLogFileMode == LogFileModeStringList) {
    if (FRows.size() > kMaxRows) FRows.remove(0, FRows.size() - kRowsAfterTrim);
    FRows.append(Line);
    return;
  }
  // A failed write (disk full) must not disturb the caller; the line is lost.
  if (!FLogError && FLogFile.isOpen()) FLogFile.write(platform::toCp1252(Line) + kLineEnd);
}

void TLogger::Write(const QString& S) {
  QMutexLocker lock(&FLock);
  if (!FActive) return;
  if (FWithWriteToFile) {
    const QString memory = FormatByteSize(MemorySize()).rightJustified(10, u' ');
    const QString time = CurrentTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss (zzz)"));
    StoreRow(memory + u';' + time + u';' + FApplicationName + u';' + UserNameSource() + u';' + S);
  }
  const quint32 now = TickCount();
  if (quint32(now - FLastLogTime) > kFlushIntervalMs) {
    FLastLogTime = now;
    SaveToFile();
  }
}

void TLogger::WriteWithLevel(const QString& S) {
  QMutexLocker lock(&FLock);
  Write(indentation(FEnterLeaveLevel) + S);
}

void TLogger::WriteEmptyRow() {
  QMutexLocker lock(&FLock);
  if (FActive) StoreRow(QString());
}

void TLogger::WriteException(const QString& S, int) {
  Write(QStringLiteral("Exception ") + S);
}

int TLogger::EnterMethode(const QString& S) {
  QMutexLocker lock(&FLock);
  if (!FActive) return -1;
  FLogMethods.Add(S);
  Write(indentation(FEnterLeaveLevel) + S + QStringLiteral(" enter;"));
  ++FEnterLeaveLevel;
  return FLogMethods.Count() - 1;
}

QString TLogger::LeaveMethodeEx(int Index) {
  QMutexLocker lock(&FLock);
  if (!FActive) return QString();
  --FEnterLeaveLevel;
  QString time;
  if (Index >= 0 && Index < FLogMethods.Count()) {
    const TLogMethod* item = FLogMethods.Items(Index);
    time = item->TimeMeasure.TimeStr();
    Write(indentation(FEnterLeaveLevel) + item->MethodeName + QStringLiteral(" leave;") + time);
    FLogMethods.Delete(FLogMethods.Count() - 1);
  }
  if (FEnterLeaveLevel == 0) WriteEmptyRow();
  return time;
}

void TLogger::LeaveMethode(int Index) {
  LeaveMethodeEx(Index);
}

void TLogger::SaveToFile() {
  QMutexLocker lock(&FLock);
  if (!FActive) return;
  if (FLogFileMode == LogFileModeStringList) {
    if (!FWithWriteToFile || FFileName.isEmpty()) return;
    QByteArray data;
    for (const QString& row : std::as_const(FRows)) data += platform::toCp1252(row) + kLineEnd;
    platform::writeFileAtomic(FFileName, data, QString(), true);
    return;
  }
  if (FLogError) return;
  // Closing and reopening puts every line written so far on the disk; a failure here is
  // retried by the next flush.
  FLogFile.close();
  FLogFile.setFileName(FFileName);
  FLogFile.open(QIODevice::WriteOnly | QIODevice::Append);
}

QByteArray TLogger::ReadFileBytes(const QString& Name) {
  QFile file(Name);
  if (Name.isEmpty() || !file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

QByteArray TLogger::Text() {
  QMutexLocker lock(&FLock);
  if (FLogFileMode == LogFileModeStringList) {
    QByteArray data;
    for (const QString& row : std::as_const(FRows)) data += platform::toCp1252(row) + kLineEnd;
    return data;
  }
  if (FLogFile.isOpen()) FLogFile.close();
  const QByteArray data = ReadFileBytes(FFileName);
  if (FActive && !FLogError) OpenLogFile();
  return data;
}

QString TLogger::FileNameYesterday() const {
  const QString date = CurrentTime().date().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
  return BuildFileName(date);
}

QByteArray TLogger::TextYesterday() {
  QMutexLocker lock(&FLock);
  if (FLogFileMode == LogFileModeStringList) return QByteArrayLiteral("Yesterday not avaible!");
  if (FLogFile.isOpen()) FLogFile.close();
  const QByteArray data = ReadFileBytes(FileNameYesterday());
  if (FActive && !FLogError) OpenLogFile();
  return data;
}

void TLogger::CreateNextLogFile() {
  QMutexLocker lock(&FLock);
  if (FLogFileMode != LogFileModeFile || !FActive) return;
  if (FLogFile.isOpen()) FLogFile.close();
  FFileName = BuildFileName(CurrentTime().toString(QStringLiteral("yyyy-MM-dd")));
  OpenLogFile();
}

void TLogger::Done() {
  QMutexLocker lock(&FLock);
  if (!FActive) return;
  Write(QStringLiteral("TLogger.Done..."));
  SaveToFile();
  if (FLogFileMode == LogFileModeFile && !FLogError) FLogFile.close();
  FActive = false;
}

TLogger* Logger = nullptr;

void StartProgramLog(const QString& protocolFolder) {
  QString exe = QCoreApplication::instance() ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                             : QString();
  if (exe.isEmpty()) exe = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
  QString folder = protocolFolder;
  if (folder.isEmpty()) folder = ProtocolFolder;
  if (folder.isEmpty() || folder == QLatin1String(FolderPlaceholder))
    folder = platform::dataRoot() + QStringLiteral("/Velmora/Mail/Protocol");
  Logger->SetLogFileMode(LogFileModeFile);
  Logger->CheckActive(platform::programFolder() + u'/' + exe + QStringLiteral(".log"),
                      folder + u'/' + exe + QStringLiteral(".log.txt"));
  Logger->WriteEmptyRow();
  Logger->Write(QString(60, u'-'));
}
