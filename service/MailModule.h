#pragma once
// The service module: prepares the program when the host starts it, initialises the back end
// three seconds later on the main loop, keeps the save, log, watchdog and import timers,
// stops in guarded steps and restarts itself through "Restart.cmd" of its program folder.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "ServiceSocketServer.h"

class TDateItem;
class TMail;
class TMailKonto;
class TMailManager;
class TPersistent;

// Timer intervals in milliseconds; tests shorten them.
struct TServiceIntervals {
  int IniApplication = 3000;
  int Save = 30000;
  int SaveLogger = 10000;
  int Restart = 1000;
  int CheckDeadClients = 30000;
  int Checkbombardement = 1000;
  int CheckMailMessage = 60000;
};

// The shared back end the service drives. main binds the program's managers; a step left
// unset is skipped. A step answers false (or throws) when it failed.
struct TServiceBackend {
  std::function<bool()> LoadClasses;
  std::function<bool()> SaveClasses;
  std::function<bool(QObject* Owner)> InitialisizeWatchTimer;
  std::function<bool()> StopWatchTimer;
  std::function<bool()> DeactivateMailServerSockets;
  // Hub requests that the watch manager answers.
  std::function<void()> ReadyDownloadMails;
  std::function<void()> ChangeWatchManagerOptions;
  std::function<void(const QByteArray& MailKontoID, const QByteArray& MailID)> ReBuildIndex;
};

// The back end of the running program: the register of table files, the watch manager and
// the links to the mail servers.
TServiceBackend ProgramServiceBackend();

// Identity of the service (also written into the systemd unit file).
inline constexpr const char* ServiceName = "VelmoraMailService";
inline constexpr const char* ServiceDisplayName = "Velmora-Mail Service";
inline constexpr const char* ServiceDescription = "VelmoraMail-Service";
inline constexpr const char* ServiceProgramName = "Velmora-Mail Service";

class TVelmoraMailService : public QObject {
 public:
  explicit TVelmoraMailService(const TServiceIntervals& Intervals = TServiceIntervals(),
                               QObject* Parent = nullptr);
  ~TVelmoraMailService() override;

  // Where "VelmoraMailSrv.ini", its sample and "Restart.cmd" live (default: the program
  // folder).
  QString ProgramFolder;
  TServiceBackend Backend;
  // The listener for the client programs; empty until one is installed.
  std::unique_ptr<TServiceSocketServer> MessageHandler;
  // Starts "Restart.cmd" detached in the program folder; true when it started. Tests
  // replace it; the default runs the file through /bin/sh with the path as its argument.
  std::function<bool(const QString& Script, const QString& WorkingFolder)> StartRestartScript;
  // The handshake watchdog is handled by the listener; this runs its tick.
  std::function<void()> OnCheckbombardementTick;

  QTimer TimerIniApplication;
  QTimer TimerSave;
  QTimer TimerSaveLogger;
  QTimer TimerRestart;
  QTimer TimerCheckDeadClients;
  QTimer TimerCheckbombardement;
  QTimer TimerCheckMailMessage;

  bool IsFirst_UpdateMyInternetIP_Call = false;

  // Handlers the host calls, each on the main loop.
  void ServiceCreate();
  void ServiceStart();
  void ServiceStop();
  void ServicePause();
  void ServiceContinue();
  void ServiceShutdown();

  void TimerIniApplicationTimer();
  void TimerSaveTimer();
  void TimerSaveLoggerTimer();
  void TimerRestartTimer();
  void TimerCheckDeadClientsTimer() {}
  void TimerCheckbombardementTimer();
  // Mail-server messages that travel inside received mails: deciphers and imports each new
  // one; every mail is examined once, whatever the outcome.
  void TimerCheckMailMessageTimer();

  // A mail filed as received: its categories by sender, its info file for the tray
  // notifier, and the next import scan a full minute later.
  void OnNewMail(TMailManager* Sender, TMailKonto* MailKonto, TMail* Mail);
  // The info file "Mail-<mail ID>.txt"; nothing while a client program runs.
  void ShowMailInfo(TMailKonto* MailKonto, TMail* Mail);
  // The info file "DateItem-<ID>.txt" of a due reminder; nothing while a client runs.
  void OnShowErinnerung(TPersistent* Sender, TDateItem* DateItem);
  // A viewer changed a mail: the next import scan a full minute later.
  void OnCheckMailMessages();
  // True while the desktop client of the program folder runs.
  bool ClientRunning() const;
  // Run when a logged-in viewer leaves: the tables are loaded again from their files, so
  // that the service sees what the client saved there; then what the service did to the
  // accounts' mails since the accounts table was last in step with its file is merged in.
  // A mail the service took in (fetched mails above all, which may be gone from the server
  // by now) is put back when its account is still there and holds no mail with its ID, its
  // UIDL (POP3) or its mailbox and UID (IMAP). A mail the service changed keeps the
  // service's record while the file still holds it as it was at that time; a mail the client
  // changed or removed is the client's.
  bool ReloadAfterViewer();

  // Timers off, watch timers stopped; the log-save timer and the watchdog keep running.
  void DisableAllTimer();
  // False when "Restart.cmd" is missing (the service goes on) or could not be started.
  bool DoRestartService(const QString& Reason);
  void OnDailyRestart();
  // Takes "IP" and "Port" of "VelmoraMailSrv.ini", or writes the sample file.
  void ReadIniFile();

  QString IniFileName() const;
  QString SampleIniFileName() const;
  QString RestartFileName() const;

  bool Started() const { return FStarted; }
  bool Stopped() const { return FStopped; }
  bool Initialised() const { return FInitialised; }

 private:
  void bindHubs();
  void unbindHubs();
  // The accounts table is in step with its file (loaded, or saved): its mails' fingerprints.
  void NoteMailsInFile();
  bool SaveTables();

  TServiceIntervals FIntervals;
  bool FStarted = false;
  bool FStopped = false;
  bool FInitialised = false;
  // Saving before the tables were loaded would write empty tables over the files.
  bool FTablesLoaded = false;
  bool FHubsBound = false;
  // The mails that the table file held at its last load or save: ID and record fingerprint.
  QHash<QByteArray, QByteArray> FMailsInFile;
};

// The running service module (set by the host while one exists).
extern TVelmoraMailService* VelmoraMailService;
