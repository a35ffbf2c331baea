#pragma once
// Two services for a program that runs unattended: the run journal "Runs.txt" (one line per
// start and stop, newest first) and the daily restarter, which once per calendar day, after
// a set time of day, asks its owner to restart the program.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "StreamClasses.h"

class QTimer;

class TRunsManager : public TPersistent {
 public:
  QString ProtocolFolder;
  QString ProgramName;
  // The clock of the journal lines (local day count); tests replace it.
  std::function<double()> Clock;

  TRunsManager();
  // Stores both names and writes "<time>;Run;<ProgramName>" on top of the journal. Nothing
  // happens for an empty folder.
  void Run(const QString& aProtocolFolder, const QString& aProgramName);
  // Writes "<time>;Stop;<ProgramName of the last Run>" on top of the journal.
  void Stop(const QString& aProtocolFolder);
  // ProtocolFolder without a trailing separator + "/Runs.txt".
  QString FileName() const;

 private:
  void writeLine(const char* Word, bool IsRun);
};

extern TRunsManager* RunsManager;

class TDailyRestarter : public TStreamableClass {
  VELMORA_CLASS(TDailyRestarter, TStreamableClass)
 public:
  explicit TDailyRestarter(TPersistent* AOwner = nullptr);
  ~TDailyRestarter() override;

  VELMORA_FIELD(bool, Active)
  VELMORA_FIELD(double, RestartTime, 4.0 / 24.0 + 15.0 / 1440.0)
  VELMORA_FIELD(double, LastRestart)
  VELMORA_FIELD(bool, ProtocolEvents)
  // A path of this machine in the system code page (Windows-1252), like every 8-bit text.
  VELMORA_FIELD(QByteArray, ProtocolFileName)
  // The path as text; a character outside the code page cannot be stored and makes the set
  // fail (false, nothing changed).
  QString ProtocolFile() const;
  bool SetProtocolFile(const QString& Path);

  TNotifyEvent OnDoRestartApp;
  std::function<void(TPersistent* Sender, bool& CanRestart)> OnCanRestartApp;
  // The clock of the restart test (local day count); tests replace it.
  std::function<double()> Clock;

  // Starts the once-a-minute check and sets Active.
  void Run();
  // Stops and frees the timer.
  void Stop();
  void CheckRunMode();
  // The check of one tick; see the class comment.
  void CheckRestart();

  QTimer* Timer() const { return FTimer.get(); }

 private:
  std::unique_ptr<QTimer> FTimer;
};

// Exists while the application object lives.
extern TDailyRestarter* DailyRestarter;
