/*
 * Keeps a journal of program starts and stops, and triggers a restart at most once per calendar
 * day. The journal is rewritten as a whole for each entry, with the new line placed before the old
 * content. The restarter's minute timer calls CheckRestart, which compares the clock with the
 * restart time and the last restart, asks the owner for consent, logs the event, sets the
 * application states and finally calls the restart handler. Run has to be called, directly or
 * through CheckRunMode, before any tick occurs. Failures in writing either file are reported but
 * do not stop the program or the restart.
 */
#include "DailyRestarterUtils.h"

#include <QFileInfo>
#include <QTimer>
#include <cmath>

#include "ApplicationUtils.h"
#include "Cp1252.h"
#include "DateUtils.h"
#include "FileUtils.h"
#include "LoggerUtils.h"
#include "ProtocolUtils.h"

namespace {

QString timeText(double x, const char* Format) {
  const QDateTime dt = DateTimeOfDayCount(x);
  return dt.isValid() ? dt.toString(QString::fromLatin1(Format)) : QString();
}

// Strips repeated separators of both kinds but keeps a single remaining character, so that "/"
// does not turn into an empty path.
QString withoutTrailingSeparator(QString Folder) {
  while (Folder.size() > 1 && (Folder.endsWith(u'/') || Folder.endsWith(u'\\'))) Folder.chop(1);
  return Folder;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Run journal

TRunsManager::TRunsManager() : Clock(&Now) {}

QString TRunsManager::FileName() const {
  return withoutTrailingSeparator(ProtocolFolder) + QStringLiteral("/Runs.txt");
}

void TRunsManager::Run(const QString& aProtocolFolder, const QString& aProgramName) {
  if (aProtocolFolder.isEmpty()) return;
  ProtocolFolder = aProtocolFolder;
  ProgramName = aProgramName;
  writeLine(";Run;", true);
}

void TRunsManager::Stop(const QString& aProtocolFolder) {
  if (aProtocolFolder.isEmpty()) return;
  ProtocolFolder = aProtocolFolder;
  writeLine(";Stop;", false);
}

// A file cannot be extended at its start, so the old content is read and written back behind the
// new line. If that read fails nothing is written, as the earlier entries would otherwise be lost.
void TRunsManager::writeLine(const char* Word, bool IsRun) {
  QString error;
  if (!ForceDirectoriesEx(ProtocolFolder)) {
    error = QStringLiteral("Ordner kann nicht angelegt werden: ") + ProtocolFolder;
  } else {
    const QString name = FileName();
    QByteArray old;
    bool readOk = true;
    // Without a file, old stays empty and readOk true, and the first entry creates the journal.
    if (QFileInfo::exists(name)) old = FileToStrEx(name, readOk);
    if (!readOk) {
      error = QStringLiteral("Datei kann nicht gelesen werden: ") + name;
    } else {
      const QByteArray line =
          platform::toCp1252(timeText(Clock(), "yyyy-MM-dd HH:mm:ss") + QLatin1String(Word) + ProgramName) +
          "\r\n";
      if (!Str2File(line + old, name)) error = QStringLiteral("Datei kann nicht geschrieben werden: ") + name;
    }
  }
  if (!error.isEmpty())
    ProtocolManager->SendToMainThread(ptException,
                                      IsRun ? QStringLiteral("TRunsManager.Run... ") + error : error);
}

TRunsManager* RunsManager = nullptr;

// ---------------------------------------------------------------------------------------
// Daily restarter

TDailyRestarter::TDailyRestarter(TPersistent* AOwner) : TStreamableClass(AOwner), Clock(&Now) {}

TDailyRestarter::~TDailyRestarter() {
  Stop();
}

void TDailyRestarter::Run() {
  if (!FTimer) {
    FTimer = std::make_unique<QTimer>();
    // Connected only when the timer is created; a second connection after a repeated Run would
    // check twice per tick. Capturing this is sound because the timer is owned here and goes
    // first.
    QObject::connect(FTimer.get(), &QTimer::timeout, [this] { CheckRestart(); });
  }
  FTimer->setInterval(60000);
  FTimer->start();
  SetActive(true);
}

// Leaves Active as it is, so a later CheckRunMode can start the timer again.
void TDailyRestarter::Stop() {
  if (FTimer) {
    FTimer->stop();
    FTimer.reset();
  }
}

void TDailyRestarter::CheckRunMode() {
  if (FActive)
    Run();
  else
    Stop();
}

void TDailyRestarter::CheckRestart() {
  if (ApplicationManager->WantShutDown() || !FActive || !(FRestartTime > 0)) return;
  const double now = Clock();
  const double today = std::floor(now);
  const double restartFraction = FRestartTime - std::floor(FRestartTime);
  // The last condition limits the restart to one per day. With a restart time of 04:15 (0.1771), a
  // clock of 45000.178 and a last restart of 44999.18, all three hold; once LastRestart is
  // 45000.178 its whole part equals today and the test fails until midnight.
  if (!(now - today >= FRestartTime && now > today + restartFraction && std::floor(FLastRestart) < today))
    return;

  bool canRestart = true;
  if (OnCanRestartApp) OnCanRestartApp(this, canRestart);
  // After a refusal nothing has changed and the timer still runs, so the owner is asked again a
  // minute later.
  if (!canRestart) return;

  // Only stopped, not freed: this code may be running inside the timer's own timeout signal.
  if (FTimer) FTimer->stop();

  if (FProtocolEvents) {
    try {
      const QString fileName = ProtocolFile();
      QByteArray text;
      if (QFileInfo::exists(fileName)) {
        bool ok = true;
        text = FileToStrEx(fileName, ok);
        if (!ok) throw EStreamError(QStringLiteral("Datei kann nicht gelesen werden: ") + fileName);
        // Closes an unfinished last line so that the new entry starts on a line of its own.
        if (!text.isEmpty() && !text.endsWith('\n')) text += "\r\n";
      }
      // Has to be built before SetLastRestart(now) below, since both the delay and the last
      // restart are taken from the old value.
      const QString line = timeText(now, "yyyy-MM-dd HH-mm-ss") +
                           QStringLiteral(" Daily-Restart... Restart-Time: ") +
                           timeText(FRestartTime, "HH:mm:ss") + QStringLiteral(" Delay: ") +
                           DurationText(false, FLastRestart, now) + QStringLiteral(" Last Restart: ") +
                           DateTimeToText(QByteArray("dd.mm.yyyy hh:nn:ss"), FLastRestart);
      if (!Str2File(text + platform::toCp1252(line) + "\r\n", fileName))
        throw EStreamError(QStringLiteral("Datei kann nicht geschrieben werden: ") + fileName);
    } catch (const EStreamError& e) {
      // A failed entry is logged and goes no further; the restart takes place all the same.
      Logger->WriteWithLevel(QStringLiteral("TDailyRestarter.OnTimer... ") + e.Message());
    }
  }

  // Set before the handler is called, so that it already finds the new date and both application
  // states.
  SetLastRestart(now);
  ApplicationManager->IncludeApplicationState(asExitProcess);
  ApplicationManager->IncludeApplicationState(asRestart);
  if (OnDoRestartApp) OnDoRestartApp(this);
}

QString TDailyRestarter::ProtocolFile() const {
  return platform::fromCp1252(FProtocolFileName);
}

bool TDailyRestarter::SetProtocolFile(const QString& Path) {
  const QByteArray bytes = platform::toCp1252(Path);
  // Converting back shows whether each character survived the code page; a replaced one makes the
  // texts differ.
  if (platform::fromCp1252(bytes) != Path) return false;
  SetProtocolFileName(bytes);
  return true;
}

VELMORA_PROPERTIES(TDailyRestarter, published<&Self::Active, &Self::SetActive>("Active"),
                   published<&Self::RestartTime, &Self::SetRestartTime>("RestartTime"),
                   published<&Self::LastRestart, &Self::SetLastRestart>("LastRestart"),
                   published<&Self::ProtocolEvents, &Self::SetProtocolEvents>("ProtocolEvents"),
                   published<&Self::ProtocolFileName, &Self::SetProtocolFileName>("ProtocolFileName"))

TDailyRestarter* DailyRestarter = nullptr;
