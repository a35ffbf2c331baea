#pragma once
// The client's main window: it hosts the FMX form as its whole client area, runs the
// program's start (folders, translation table, debug log), places itself on its first show
// and, a second later, loads the data, chooses the first view, starts the mail engine and
// arms the connection to the service.
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <vector>

#include "FMXForm.h"
#include "ProtocolUtils.h"

class TPartInfo;

class QCloseEvent;
class QTimer;
class TActionEx;
class TActionList;
class TDateItem;
class TDialogHostWindow;
class TFileRegistry;
class THTTPSManager;
class TIMAPJob;
class TJunkItem;
class TKontakt;
class TMail;
class TMailKonto;
class TMailManager;
class TMailMessage;
class TMailServer;
class TPopupMenu;
class TQuillonNotifier;
class TVCardItem;
class TvCard;
class VclImageList;

class TfrmMain : public QMainWindow {
  Q_OBJECT
 public:
  // What other units of the shell add to the window's start. A step that is not set does
  // nothing.
  struct TStartSteps {
    // FormCreate: the application's key hook and its deactivation.
    std::function<void(TfrmMain*)> BindApplicationEvents;
    // FormCreate, after the window bound the event hub and the mail engine: further bindings.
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

  // ---- Tray icon, tray menu and balloons (MainFrmTray.cpp) ----
  // Puts the tray into the start: made in the first show, its actions refreshed, the
  // restart's balloon and the icon freed before a restart.
  static void UseTray(TStartSteps& Steps);
  void CreateTrayActions();
  void CreateTaskbarPopupMenu();
  void InitTrayIcon();
  // Refreshes the three actions unless the program is going down.
  void RefreshTrayActions();
  void FreeTrayIcon();
  // The tray menu's actions: show the window, hide it, and quit through the shutdown steps.
  void actShowFormExecute();
  void actHideFormExecute();
  void actShutDownExecute();
  // Left click, double click and right click open the menu at the pointer, 20 pixels to the
  // left; the middle button does nothing.
  void TrayIconActivated(QSystemTrayIcon::ActivationReason Reason);
  void PopupTaskbarMenu();
  // A click on a balloon: the window comes to the front, a hidden one stays hidden.
  void TrayIconOnBalloonClick();
  // The new-mail balloon: sender, subject and the first 40 characters of the first text line.
  void ShowNewMailBalloon(TMailKonto* MailKonto, TMail* Mail);
  // The balloon of a mail-server message that reached this workstation.
  void ShowMailMessageBalloon(TMailMessage* MailMessage);
  // One balloon with the program's name as title; failures are dropped.
  void ShowTrayBalloon(const QString& Text);
  // The texts of the two balloons.
  static QString NewMailBalloonText(const TMail* Mail);
  static QString MailMessageBalloonText(const TMailMessage* MailMessage);
  // Whether the icon is in a tray now: not without a tray host, though it is set visible and
  // shows as soon as a host appears.
  bool TrayIconShown() const;
  QSystemTrayIcon* TrayIcon = nullptr;
  TPopupMenu* PopupMenuTaskbar = nullptr;
  TActionList* ActionList1 = nullptr;
  TActionEx* actShowForm = nullptr;
  TActionEx* actHideForm = nullptr;
  TActionEx* actShutDown = nullptr;
  // The desktop notifications of the balloons; made with the first balloon when there is no
  // tray.
  TQuillonNotifier* Notifier();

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

  // ---- Message routing, attachments and the office preview (MainFrmRouting.cpp,
  // MainFrmAttachments.cpp) ----
  // FormCreate installs them once: the application's key routing and its deactivation, and
  // the route of the protocol entries into this window.
  void BindMessageRouting();
  // A key press of the application, before the shortcuts and the focused control see it.
  // True only when the press is handled and goes no further: Tab or Shift+Tab that the FMX
  // form takes.
  bool AppOnMessage(quint16 Key, TShiftState Shift);
  void AppOnDeactivate();
  // Message 2024: one protocol entry for the program's list and the protocol view; dropped
  // while the window has no reference to the FMX form.
  void WMProtocol(TProtocolClassPtr Entry);
  // Writes the mail's part into the mail's own folder below "Temp" and hands it to the
  // desktop's guarded opener.
  void ShowAttachment(TMail* Mail, const QByteArray& PartInfoID);
  // The file of the part in Folder/<mail ID>/ (mode 0600), replacing one of that name; empty,
  // after an entry, when the part has no name or the mail's ID is not 32 hexadecimal digits.
  static QString WriteAttachmentFile(const QString& Folder, const QByteArray& MailID, const TPartInfo* Part);
  // The preview of a document as HTML; empty when nothing was converted.
  QString ConvertOfficeToHTML(const QString& OfficeFileName);

 private:
  // The application's event filter; freed with the members, before the window's widgets go,
  // so no event reaches a window that is being destroyed.
  std::unique_ptr<QObject> FMessageRouter;

 public:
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

  // ---- Event hub and mail engine bindings (MainFrmEvents.cpp) ----
  // One row per event that FormCreate binds, for the life of the window: its group (how the
  // handler acts), the event's name, and how it is bound, unbound and asked whether it is
  // bound. The window's destruction unbinds every row.
  struct TEventBinding {
    const char* Group;
    const char* Name;
    void (*Bind)(TfrmMain* Window);
    void (*Unbind)();
    bool (*IsBound)();
  };
  static const std::vector<TEventBinding>& EventBindings();
  void BindEvents();
  static void UnbindEvents();

  // Forwards to the FMX main form, skipped while the window has no reference to it.
  void OnUpdateMainBar(TSender Sender);
  void OnUpdateMainView(TSender Sender);
  void OnRepaintMainView(TSender Sender);
  void OnEditKontaktFrmIsClose(TSender Sender);
  void OnEditTerminFrmIsClose(TPersistent* Sender, TDateItem* DateItem);
  void OnEditJunkItemFrmIsClose(TSender Sender);
  void OnRefreshKalender(TPersistent* Sender, TDateItem* DateItem);
  void OnAfterDeletePop3(TPersistent* Sender, int DeleteCount);
  void OnCleanErrorDisplay(TSender Sender);
  void OnUpdateIMAPConnenctionState(TPersistent* Sender, bool Connected);
  void OnIndyIMAPManagerOnError(TPersistent* Sender, const QString& aError);
  void OnUpdateMailStateInView(TPersistent* Sender, TMail* Mail, const QByteArray& LocalFolderID, bool New,
                               bool Update, bool Delete);
  void OnUpdateGelesenStateInView(TPersistent* Sender, TMailKonto* MailKonto,
                                  const QByteArray& LocalFolderID);
  void OnShowBottomText(TPersistent* Sender, const QString& Text);
  void OnShowUrl(TPersistent* Sender, const QString& URL);
  QString OnGetFileName(const QString& ExistFileName, QObject* aEdit, const QString& DefaultDirectory);
  QString OnGetGraficFileName(const QString& ExistFileName, QObject* aEdit, const QString& DefaultDirectory);
  void OnWM_WINDOWPOSCHANGING(TPersistent* Sender, int Left, int Top, int LastLeft, int LastTop);
  void OnShowProgressBar(TSender Sender);
  bool OnIsModalDialogOpen(TPersistent* Sender);
  bool OnIsModalFormOpen(TPersistent* Sender);
  void OnReadBytesStart(TSocketRW* Sender, quint32& BufferSize);
  void OnReadBytesRead(TSocketRW* Sender, quint32& Position);
  void OnReadBytesEnd(TSender Sender);
  void OnUpdateServiceConnectionState(TSender Sender);
  void OnUpdateMailServerConnectionState(TMailServerSocket* MailServerSocket, bool Connected);
  void OnUpdateMailServerConnectionStates(TSender Sender);
  void OnUpdateMailServerToMuchParticipants(const QByteArray& MailServerSocketID,
                                            const QByteArray& MailServerName);
  void OnUpdateMailServerUnknownParticipant(const QByteArray& MailServerSocketID,
                                            const QByteArray& MailServerName);

  // Forwards to the service connector.
  void OnSendMailServerToService(TMailServer* MailServer, bool Delete);
  void OnSendMailMessageToService(TMail* Mail, TMailServer* MailServer, TMailMessage* MailMessage,
                                  bool Delete);
  void OnSendMailKontoToService(TMailKonto* MailKonto, bool Delete);
  void OnSendMailKontoIndexToService(TMailKonto* MailKonto, int Index);
  void OnSendLocalFoldersToService(TMailKonto* MailKonto, TLocalFolders* LocalFolders);
  void OnSendKategorieToService(TKategorie* Kategorie, bool Delete);
  void OnSendKontaktGruppeToService(TKontaktGruppe* KontaktGruppe, bool Delete);
  void OnSendDateItemsGroupToService(TDateItemsGroup* DateItemsGroup, bool Delete);
  void OnSendDateItemToService(TDateItemsGroup* DateItemsGroup, TDateItem* DateItem, bool Delete);
  void OnSendJunkItemToService(TJunkItem* JunkItem, bool Delete);
  void OnSendOptionsToService(TSender Sender);
  void OnUpdateMail(TMailKonto* MailKonto, TMail* Mail, bool Delete);
  void OnRestartService(TSender Sender);
  void OnGetServiceOptions(TSender Sender);
  void OnTakeServiceOptions(TSender Sender);
  void OnGetServiceValues(TSender Sender);
  void OnGetTagesProtokoll(TSender Sender);
  void OnAddToSearchManager(TPersistent* Sender, TMail* Mail);

  // Handlers that do their own work.
  void OnInfoRestartApp(TSender Sender);
  QPoint OnMainformPosition(TPersistent* Sender);
  QPoint OnGetCursorPos(TPersistent* Sender);
  // Both act only on a point inside one of the program's windows.
  void OnDoMouseMove(TPersistent* Sender, int X, int Y);
  void OnMouseClick(TPersistent* Sender, int X, int Y);
  void OnShutDown(TSender Sender);
  void OnShowMessage(TPersistent* Sender, const QString& S);
  void OnReadyDownloadMails(TSender Sender);
  void OnSetForegroundWindow(TSender Sender);
  void OnSaveFiles(TSender Sender);
  void OnMailsAbrufen(TSender Sender);
  void OnDownloadThisAccount(TPersistent* Sender, TMailKonto* MailKonto, TLocalFolder* LocalFolder);
  void OnMailsBeiProviderLöschen(TPersistent* Sender, TMailKonto* MailKonto);
  void OnShowAttachment(TPersistent* Sender, TMail* Mail, const QByteArray& PartInfoID);
  QString OnConvertOfficeToHTML(TPersistent* Sender, const QString& OfficeFileName);
  void OnShowPop3Balloon(TMailMessage* MailMessage);
  void OnSendDateItem(TPersistent* Sender, TDateItem* DateItem);
  bool OnGetSystemImage(TPersistent* Sender, const QString& FileName, TMemoryStream*& MemoryStream);
  // Opens the first ".eml" file of the list; the others are ignored.
  void OnTakeDragDrop(TPersistent* Sender, const QStringList& T);
  void OnTakeCheckedKontakte(TPersistent* Sender, TvCard* vCard);
  void OnNeuerVCardKontakt(TPersistent* Sender, TvCard* vCard);
  void OnDeleteMail(TPersistent* Sender, TMailKonto* MailKonto, TMail* Mail);
  void OnIMAPAnswheredMailState(TPersistent* Sender, TMail* Mail);
  void OnOrdnerAlsGelesenMarkieren(TPersistent* Sender, TMailKonto* MailKonto, TLocalFolder* LocalFolder);
  void OnSetCaption(TPersistent* Sender, const QString& Text);
  void OnCheckOnlineUpdate(TSender Sender);
  void OnNotConnectedMailMessage(TMailServer* MailServer, TMailMessage* MailMessage);
  // The new-mail balloon of the mail engine's OnNewMail (shown while ShowPop3Balloon is on).
  void NewMailBalloon(TMailKonto* MailKonto, TMail* Mail);

  // The mail engine's events.
  void MailManagerOnNewMail(TMailManager* Sender, TMailKonto* MailKonto, TMail* Mail);
  void MailManagerOnDownloadMailsBegin(TMailManager* Sender, int MailsCount, TMailKonto* MailKonto);
  void MailManagerOnDownloadMailsNext(TMailManager* Sender, int MailIndex, int MailsCount,
                                      TMailKonto* MailKonto);
  void MailManagerOnDownloadMailsEnd(TMailManager* Sender, int MailsCount, TMailKonto* MailKonto);
  void MailManagerOnDoSendMail(TMailManager* Sender, TMailKonto* MailKonto, TMail* Mail);
  void MailManagerOnDoDeleteMail(TMailManager* Sender, TMailKonto* MailKonto, TMail* Mail);
  void MailManagerOnDoNewMailBox(TMailManager* Sender, TMailKonto* MailKonto, const QString& MailBox);
  void MailManagerOnReadySMTP(QObject* Sender, TMail* Mail);
  void MailManagerOnDoMoveMail(TMailManager* Sender, TMailKonto* MailKonto, TMail* Mail, TIMAPJob* IMAPJob);
  void MailManagerOnDoRenameMailBox(TMailManager* Sender, TMailKonto* MailKonto, const QString& MailBox,
                                    const QString& TargetMailBox);
  void MailManagerOnDoDeleteMailBox(TMailManager* Sender, TMailKonto* MailKonto, const QString& MailBox);
  // A failure never counts as sent: with an error the mail goes back to the outbox, unless
  // the engine marked it as a permanent failure.
  void MailManagerOnSmtpStateEvent(TMailManager* Sender, const QByteArray& MailID,
                                   const QByteArray& StateText, int Error);

  // Where the download and transfer sounds go: the desktop's player, asynchronously. Tests
  // replace it.
  static std::function<void(const QString& FileName)> SoundPlayer;
  // The desktop's file icons, one per kind of file, in the order first asked for; the
  // foundation's file-icon hooks answer indexes into it.
  static VclImageList* FileIcons();

  // The online update (MainFrmOnlineUpdate.cpp). The automatic check runs from
  // TimerOnlineUpdates; the manual one is the settings view's request.
  bool CheckOnlineUpdateManuell = false;
  // The folder of the update downloader's TLS files; empty means the program folder.
  QString HTTPSManagerKeyPath;
  void CheckOnlineUpdateAutomatic();
  void CheckOnlineUpdateNow();
  static void DeleteUpdateFiles();
  // The running downloader, or nullptr.
  THTTPSManager* CurrentHTTPSManager() const;
  // Starts the verified installer as a program of its own (no arguments, no shell); false with
  // the reason. Unset: StartInstallerProcess. Tests replace it.
  std::function<bool(const QString& FileName, QString& Reason)> OnStartInstaller;
  // A detached process of the file, by its absolute path, with no arguments.
  static bool StartInstallerProcess(const QString& FileName, QString& Reason);
  // Ends the program once the installer runs. Unset: the event loop ends with this code.
  std::function<void(int ExitCode)> OnEndForUpdate;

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

  THTTPSManager* CreateHTTPSManager();
  void HTTPSManagerOnRequestDone(THTTPSManager* Sender);
  // The steps after a finished download; true when the manual flag is to stay as it is.
  bool VersionFileDone(THTTPSManager* Sender);
  bool InstallerDone(THTTPSManager* Sender);
  // Content: the verified bytes, written anew as FileName right before the start.
  bool StartVerifiedInstaller(const QString& FileName, const QByteArray& Content, QString& Reason);
  void ShowUpdateInfo(const QString& Text);

  TFireMonkeyForm* FContainerForm = nullptr;
  QPointer<TFireMonkeyForm> FFireMonkeyForm;
  TFileRegistry* FFileRegistry = nullptr;
  TQuillonNotifier* FNotifier = nullptr;
  int FFormShowCounter = 0;
  bool FClosed = false;
  // Set once the initialisation has loaded the tables: before that, a save would write empty
  // tables over the stored ones.
  bool FTablesLoaded = false;
};
