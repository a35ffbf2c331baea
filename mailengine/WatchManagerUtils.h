#pragma once
// The background timers that keep a program's mail up to date: the download timer (both
// programs) and, in the service only, the link timer towards the remote mail servers and the
// index timer, which adds one not yet indexed mail to the word index per tick.
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

#include "StreamClasses.h"

class TMail;
class TMailKonto;
class TMailManager;

class TWatchManager : public TPersistent {
 public:
  TWatchManager();
  ~TWatchManager() override;

  // Creates (first call) and starts the download timer and, in the service, the link and
  // index timers. Timers are children of Owner when given.
  void InitialisizeTimer(QObject* Owner = nullptr);
  // Stops the download timer and the link timer; the index timer keeps running.
  void StopTimer();
  // Takes the download interval from the options (the service calls it when a client sent
  // new options).
  void ChangeOptionsValues();
  // Starts the download countdown again; the programs call it from their handlers of the
  // hub's OnReadyDownloadMails, which the engine raises after each finished account.
  void EnableDownloadTimer();

  void IndexMail(TMail* Mail);
  // Indexes the mail again on a client's request and tells the viewers the outcome.
  void ReBuildIndex(TMail* Mail);

  // The ticks (public for the programs' own use and for tests).
  void DownloadMails();
  void TimerConnectToMailServersOnTimer();
  void TimerCheckIndexOnTimer();

  QTimer* TimerDownloadMails() const { return FTimerDownloadMails; }
  QTimer* TimerConnectToMailServers() const { return FTimerConnectToMailServers; }
  QTimer* TimerCheckIndex() const { return FTimerCheckIndex; }

  // Intervals in milliseconds; the later download interval is the options' one.
  int DownloadFirstInterval = 12000;
  int ConnectFirstInterval = 10000;
  int ConnectInterval = 120000;
  int CheckIndexInterval = 20000;
  // How long one index tick may build a damaged index again.
  int RebuildSliceMs = 200;

  // What the ticks act on; unset, each is the program's own.
  std::function<bool()> RunningAsService;      // the data model's service flag
  std::function<bool()> ClientRunning;         // the desktop-client process check
  TMailManager* Engine = nullptr;              // the program's mail engine
  std::function<void()> StartDownloadCycle;    // the engine's DownloadMails
  std::function<void()> ConnectToMailServers;  // one pass of the link table

 private:
  bool asService() const;
  bool clientRunning() const;
  TMailManager* engine() const;
  QTimer* makeTimer(QObject* Owner, void (TWatchManager::*Tick)());
  void logMail(const QString& Prefix, TMail* Mail);
  void tellViewers(TMail* Mail);
  void loadIndex();
  void rebuildIndexStep();

  std::unique_ptr<QObject> FContext;
  // The stored word index was looked at once; a damaged one is being built again from every
  // mail, from the account and mail numbered here on.
  bool FIndexChecked = false;
  bool FIndexRebuild = false;
  int FRebuildKonto = 0;
  int FRebuildMail = 0;
  QPointer<QTimer> FTimerDownloadMails;
  QPointer<QTimer> FTimerConnectToMailServers;
  QPointer<QTimer> FTimerCheckIndex;
};

extern TWatchManager* WatchManager;
