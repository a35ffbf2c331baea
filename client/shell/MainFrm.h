#pragma once
// The client's main window: it hosts the FMX form as its whole client area, runs the
// program's start (folders, translation table, debug log), places itself on its first show
// and, a second later, loads the data, chooses the first view, starts the mail engine and
// arms the connection to the service.
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "FMXForm.h"

class QCloseEvent;
class QTimer;
class TDateItem;
class TDialogHostWindow;
class TFileRegistry;
class TJunkItem;
class TKontakt;
class TMailMessage;
class TMailServer;
class TVCardItem;
class TvCard;

class TfrmMain : public QMainWindow {
  Q_OBJECT
 public:
  // What other units of the shell add to the window's start. A step that is not set does
  // nothing.
  struct TStartSteps {
    // FormCreate: the application's key hook and its deactivation.
    std::function<void(TfrmMain*)> BindApplicationEvents;
    // FormCreate: the events of the event hub and of the mail engine.
    std::function<void(TfrmMain*)> BindEvents;
    // FormShow: the tray actions, the tray menu and the tray icon, in that order.
    std::function<void(TfrmMain*)> CreateTray;
    // FormShow: the enabled states of the tray actions.
    std::function<void(TfrmMain*)> UpdateTrayActions;
    // The end of the initialisation, after the daily backup.
    std::function<void(TfrmMain*)> CheckDailyBackup;
    // The one-shot update check, a few seconds after the initialisation.
    std::function<void(TfrmMain*)> CheckOnlineUpdates;
    // The restart: a tray balloon with the text, then the tray icon freed.
    std::function<void(TfrmMain*, const QString&)> ShowBalloon;
    std::function<void(TfrmMain*)> FreeTray;
  };
  static TStartSteps StartSteps;

  // The window's class name, which a later start of the program hands over.
  static constexpr const char* WindowClassName = "TfrmMain";
  static constexpr const char* Caption = "Velmora Mail";

  explicit TfrmMain(QWidget* Parent = nullptr);
  ~TfrmMain() override;

  // The window's timers, all stopped until a step of the start enables them. The connection
  // to the service has its own timer in the service connector.
  QTimer* TimerInitialisize;
  QTimer* TimerSetActions;
  QTimer* TimerSave;
  QTimer* TimerOnlineUpdates;
  QTimer* TimerWantRestart;
  QTimer* TimerUpdateCaption;
  QTimer* TimerRestart;
  QTimer* TimerFreeAndNilHTTPSManager;

  // The FMX form the window was built with (its central widget).
  TFireMonkeyForm* FireMonkeyContainer1() const { return FContainerForm; }
  // The FMX form once it has been shown; null before. Calls into the form go through it.
  TFireMonkeyForm* FMXForm() const { return FFireMonkeyForm; }
  TFileRegistry* FileRegistry() const { return FFileRegistry; }
  int FormShowCounter() const { return FFormShowCounter; }

  void FormShow();
  void TimerInitialisizeTimer();
  void UpdateCaption();

  // The timers' handlers.
  void TimerSetActionsTimer();
  void TimerSaveTimer();
  void TimerOnlineUpdatesTimer();
  void TimerWantRestartTimer();
  void TimerUpdateCaptionTimer() { UpdateCaption(); }
  void TimerRestartTimer();
  void TimerFreeAndNilHTTPSManagerTimer();

  // Saves the changed tables while the program counts as busy with something critical.
  void SaveChangedClasses();
  // Stops the window's timers and the watch timers; the service link and the restart timer
  // keep running.
  void StopTimers();
  // Arms the reminder that the program must be started again (5 s later, once per arming).
  void WantRestart();
  // The shutdown: the timers stop, the tables are saved before the service connection
  // closes, then the placement and the settings files. The window always agrees to close.
  void FormCloseQuery(bool& CanClose);
  void FormClose();
  bool Closed() const { return FClosed; }

  // Saves the tables; the timers and the shutdown call it. Tests replace it to make a save
  // fail.
  std::function<void()> SaveClasses;
  // The program ends after the window closed (main() quits the event loop).
  std::function<void()> OnProgramEnd;
  // Releases the single-instance guard before a restart starts the next instance.
  std::function<void()> OnReleaseInstanceGuard;
  // Starts the program again and ends this process; replaced by tests.
  std::function<void(const QString& ExeName)> OnRestartProgram;
  // The update check's downloader while one runs; the timer frees it when it is done.
  std::unique_ptr<QObject> HTTPSManager;
  // Hands the window to the front when a later start asked for it by its class name.
  // True when the name was this window's.
  bool ActivateFromOtherInstance(const QString& WindowName);

  // Deletes the files of Folder dated before Today minus 90 days, and those of its per-mail
  // folders (named by a mail's ID: 32 hexadecimal digits), removing a per-mail folder left
  // empty. Other sub-folders stay as they are. Each deleted file is reported; the first
  // failure ends the pass.
  static void DeleteOldTempFiles(const QString& Folder, double Today);
  void DeleteTempDirectory();

  // ---- Dialog hosts (MainFrmDialogHosts.cpp) ----
  // The hub's dialog openers: an open host of the kind with the same key field comes to the
  // front, else the kind's factory (DialogHosts.h) makes one with this window as its parent form.
  // A kind without a factory opens nothing and writes one debug-log line.
  void OnShowMail(TPersistent* Sender, TMail* Mail, TFormState FormState);
  void OnPrintMail(TMail* Mail);
  // Always a new composer (the hub's OnNewMail, not the mail engine's).
  void OnNewMail(TPersistent* Sender, TMail* Mail, TFormState FormState);
  void OnAnswhereMail(TPersistent* Sender, TMail* Mail, TFormState FormState, int TerminAntwort);
  void OnShowMailTechnisch(TPersistent* Sender, TMail* Mail);
  void OnShowSearchManager(TSender Sender);
  void OnEditSignatur(TPersistent* Sender, TMailKonto* MailKonto, TKontakt* Kontakt);
  void OnEditKontakt(TPersistent* Sender, TKontakt* Kontakt);
  void OnEditTermin(TPersistent* Sender, TDateItem* DateItem, bool IsNew);
  void OnEditJunkItem(TPersistent* Sender, TJunkItem* JunkItem);
  void OnOrdnerAbonnieren(TPersistent* Sender, TMailKonto* MailKonto);
  void OnEditHTMLTable(TPersistent* Sender, QObject* HTMLEditor, QObject* Element);
  void OnEditHTMLLinie(TPersistent* Sender, QObject* HTMLEditor, QObject* Element);
  void OnEditHTMLBild(TPersistent* Sender, QObject* HTMLEditor, QObject* Element);
  void OnShowErinnerung(TPersistent* Sender, TDateItem* DateItem);
  void OnEditMailServerProtocol(TPersistent* Sender, TMailServer* MailServer);
  void OnEditMailMessage(TMailMessage* MailMessage);
  void OnOpenImportDateItems(TPersistent* Sender, const QString& FileName);
  void OnOpenExportDateItems(TSender Sender);
  void OnFotoBearbeiten(TPersistent* Sender, TKontakt* Kontakt, TVCardItem* VCardItem);
  void OnOpenVCard(TPersistent* Sender, TMail* Mail, const QString& FileName);
  void OnVisitenKarteZuordnen(TPersistent* Sender, TvCard* vCard, bool MultiSelect);
  void OnEditVisitenKarte(TPersistent* Sender, TKontakt* Kontakt, TVCardItem* VCardItem, bool IsNew);
  void OnShowInfo(TSender Sender);
  void OnGetColorPicker(TPersistent* Sender, quint32 aColor, const TOnClickColor& OnClickColor);
  // Closers and updates of open hosts.
  void OnCloseFireMonkeyFormShowMail(TPersistent* Sender, TMail* Mail);
  void OnCloseFireMonkeyFormAnswhereMail(TPersistent* Sender, TMail* Mail);
  // The first reader or technical view of the mail, in form order: one window per call.
  void OnCloseAnyWindowFromMail(TPersistent* Sender, TMail* Mail);
  // Sender is the appointment.
  void OnCloseAnyWindowFromDateItem(TSender Sender);
  void OnInfoDeleteMailServer(TMailServer* MailServer);
  void OnUpdateKontaktVisitenKarte(TPersistent* Sender, TKontakt* Kontakt, TVCardItem* VCardItem);
  void OnUpdateKontaktCropImage(TPersistent* Sender, TKontakt* Kontakt, TVCardItem* VCardItem);
  int OnAnyChildWindowCound(TPersistent* Sender);
  // Opens the file or link through the guarded desktop opener (ShellOpen); a parameter is never
  // passed on, only logged. Answers ShellOpen's result (above 32: opened).
  int OnShellExecuteSimple(TPersistent* Sender, const QString& FileName, const QString& Param);
  // ---- end of the dialog hosts ----

 protected:
  void showEvent(QShowEvent* Event) override;
  // An open drop-down list follows the window.
  void moveEvent(QMoveEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  void FormCreate();
  // Creates the FMX form when none is given; the window keeps it as its client area.
  TFireMonkeyForm* FireMonkeyContainer1CreateFMXForm(TFireMonkeyForm* Form);
  void ReadIniFile();
  // The FMX side's questions about the window: the screen point of the FMX form's origin and
  // the client area's rectangle in screen coordinates.
  QPoint MainformPositionFMX() const;
  QRect MainformRectFMX() const;

  TFireMonkeyForm* FContainerForm = nullptr;
  QPointer<TFireMonkeyForm> FFireMonkeyForm;
  TFileRegistry* FFileRegistry = nullptr;
  int FFormShowCounter = 0;
  bool FClosed = false;
  // Set once the initialisation has loaded the tables: before that, a save would write empty
  // tables over the stored ones.
  bool FTablesLoaded = false;
};
