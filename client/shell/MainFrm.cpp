/*
 * Carries the main window through the program's life: creation, first show, loading, periodic
 * saving, closing and restart. The constructor prepares the timers and runs FormCreate; the first
 * show starts TimerInitialisize, whose single tick loads the tables and only then starts the
 * saving timers. FTablesLoaded keeps a close before that point from saving, and FClosed keeps the
 * shutdown from running twice. FFireMonkeyForm stays null until the inner form was first shown, so
 * its users test it. Optional functions in StartSteps add to these phases or, for the update
 * check, replace the built-in step.
 */
#include "MainFrm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QRegularExpression>
#include <QShowEvent>
#include <QTimer>

#include "ApplicationUtils.h"
#include "BackupManager.h"
#include "DataRoot.h"
#include "DateUtils.h"
#include "DialogService.h"
#include "FMXForm.h"
#include "FileHandlerUtils.h"
#include "FileUtils.h"
#include "FlyingFrm.h"
#include "FormManagerUtils.h"
#include "HTTPSManager.h"
#include "IniFile.h"
#include "LangUtils.h"
#include "LoggerUtils.h"
#include "MailKontenTblUtils.h"
#include "MailManagerUtils.h"
#include "MailServerSocketUtils.h"
#include "OptionsUtils.h"
#include "ProtocolUtils.h"
#include "RegistryUtils.h"
#include "ServiceConnectorUtils.h"
#include "ShellUtils.h"
#include "WSAUtils.h"
#include "WatchManagerUtils.h"
#include "WindowsUtils.h"

namespace {

// Files in "Temp" older than this many days go at start.
constexpr int kTempFileDays = 90;

// Reports an exception of a step as the protocol entry "<Where>... <text>", also while the
// program is going down: the shutdown and the restart report their failures too.
void reportException(const char* Where, const std::exception& E) {
  ProtocolManager->SendToMainThread(
      ptException, QLatin1String(Where) + QStringLiteral("... ") + QString::fromUtf8(E.what()), true, true);
}

// Holds a state of the program for a scope, also when the scope ends with an exception.
class TStateScope {
 public:
  explicit TStateScope(TApplicationState State) : FState(State) {
    ApplicationManager->IncludeApplicationState(FState);
  }
  ~TStateScope() { ApplicationManager->ExcludeApplicationState(FState); }
  // A copy would take the state away as soon as the first of the two ends.
  TStateScope(const TStateScope&) = delete;
  TStateScope& operator=(const TStateScope&) = delete;

 private:
  TApplicationState FState;
};

// Lets callers append "/name" without doubling the slash: "/data//" becomes "/data". A lone "/"
// stays, as it would otherwise turn into an empty path.
QString withoutTrailingDelimiter(QString Folder) {
  while (Folder.size() > 1 && Folder.endsWith(u'/')) Folder.chop(1);
  return Folder;
}

bool isMailIdFolderName(const QString& Name) {
  // Exactly 32 hexadecimal digits; a name with 31 digits or with a "g" in it fails. Being static,
  // the expression is built once.
  static const QRegularExpression re(QStringLiteral("^[0-9A-Fa-f]{32}$"));
  return re.match(Name).hasMatch();
}

// Deletes the files directly in Folder dated before Limit; false at the first failure.
bool deleteOldFiles(const QString& Folder, double Limit) {
  // The list is complete before the first deletion, so deleting does not disturb the loop. Hidden
  // and system files are included, as they would keep the folder from becoming empty.
  const QFileInfoList files = QDir(Folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QFileInfo& info : files) {
    const QString name = info.absoluteFilePath();
    // A file dated exactly at the limit stays.
    if (FileDate(name) >= Limit) continue;
    ProtocolManager->SendToMainThread(ptInfo,
                                      QStringLiteral("TfrmMain.DeleteTempDirectory... lösche Datei ") + name);
    if (!TryDeleteFile(name)) return false;
  }
  return true;
}

}  // namespace

// Shared by the class and read as early as the constructor, through FormCreate. The binding steps
// must therefore be set before the window is created.
TfrmMain::TStartSteps TfrmMain::StartSteps;

TfrmMain::TfrmMain(QWidget* Parent) : QMainWindow(Parent) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QLatin1String(Caption));
  setMinimumSize(870, 535);
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(13);
  setFont(font);

  // Holds the address of the member pointer, so that the loop below can store the new timer in it.
  struct TimerSetup {
    QTimer** Timer;
    int Interval;
  };
  // Intervals in milliseconds. The loop creates the timers without starting them.
  const TimerSetup timers[] = {
      {&TimerInitialisize, 1000}, {&TimerSetActions, 10000},
      {&TimerSave, 30000},        {&TimerOnlineUpdates, 5000},
      {&TimerWantRestart, 5000},  {&TimerUpdateCaption, 5000},
      {&TimerRestart, 1000},      {&TimerFreeAndNilHTTPSManager, 5000},
  };
  for (const TimerSetup& t : timers) {
    *t.Timer = new QTimer(this);
    (*t.Timer)->setInterval(t.Interval);
  }
  // A QTimer repeats by default. A slot meant to run once therefore stops its timer first, and one
  // that goes on starts it again after its work, which also keeps a slow step from being entered
  // twice.
  connect(TimerInitialisize, &QTimer::timeout, this, &TfrmMain::TimerInitialisizeTimer);
  connect(TimerSetActions, &QTimer::timeout, this, &TfrmMain::TimerSetActionsTimer);
  connect(TimerSave, &QTimer::timeout, this, &TfrmMain::TimerSaveTimer);
  connect(TimerOnlineUpdates, &QTimer::timeout, this, &TfrmMain::TimerOnlineUpdatesTimer);
  connect(TimerWantRestart, &QTimer::timeout, this, &TfrmMain::TimerWantRestartTimer);
  connect(TimerUpdateCaption, &QTimer::timeout, this, &TfrmMain::TimerUpdateCaptionTimer);
  connect(TimerRestart, &QTimer::timeout, this, &TfrmMain::TimerRestartTimer);
  connect(TimerFreeAndNilHTTPSManager, &QTimer::timeout, this, &TfrmMain::TimerFreeAndNilHTTPSManagerTimer);

  // Defaults, assigned before FormCreate so that a binding step called there can put its own
  // functions in their place.
  SaveClasses = [] { FileHandler->SaveClasses(); };
  OnRestartProgram = [](const QString& ExeName) {
    QString failedStep;
    if (!CreateElevatedUserProcess(ExeName, QString(), failedStep))
      ProtocolManager->SendToMainThread(
          ptError, QStringLiteral("Restart VelmoraMail... ") + ExeName + QStringLiteral(": ") + failedStep,
          true, true);
    // Reached whether or not the new process started. The call asks the event loop to end and
    // returns, so the caller's remaining lines still run.
    QCoreApplication::exit(0);
  };

  setCentralWidget(FireMonkeyContainer1CreateFMXForm(nullptr));
  FormCreate();
}

TfrmMain::~TfrmMain() {
  // The hub and the engine outlive the window: none of their events may reach it afterwards.
  UnbindEvents();
}

// Null asks for a new form with this window as parent. FContainerForm is set at once,
// FFireMonkeyForm later, when the form reports its first show.
TFireMonkeyForm* TfrmMain::FireMonkeyContainer1CreateFMXForm(TFireMonkeyForm* Form) {
  if (!Form) Form = new TFireMonkeyForm(this);
  FContainerForm = Form;
  // The window reaches the form only once it has been shown.
  Form->OnFirstShow = [this](TFireMonkeyForm* Sender) { FFireMonkeyForm = Sender; };
  return Form;
}

void TfrmMain::FormCreate() {
  ApplicationManager->SetApplicationStates({asLoading, asFormCreate});
  ApplicationStart = Now();

  const QString exe = QCoreApplication::applicationFilePath();
  ApplicationVersion = GetFileVersionString(exe, 0, true);
  GetFileVersionComplete(exe, 0, ApplicationVersionH, ApplicationVersionC, ApplicationVersionA,
                         ApplicationVersionN);
  // main() gave the application object the same name.
  ApplicationTitle = QStringLiteral("VelmoraMail");
  // Without the file the date keeps its earlier value.
  if (QFileInfo::exists(exe)) ApplicationExeFileDate = FileDate(exe);

  MyApplicationManager->CheckFolder();
  LangManager->LoadFromFile(ApplicationPath() + QStringLiteral("/Lang.txt"));

  // Name, mode and paths are given to the logger before the first line is written.
  Logger->SetApplicationName(ApplicationTitle);
  Logger->SetLogFileMode(LogFileModeFile);
  Logger->CheckActive(ApplicationPath() + QStringLiteral("/VelmoraMail.exe.log"),
                      withoutTrailingDelimiter(ProtocolFolder) + QStringLiteral("/VelmoraMail.exe.log.txt"));
  Logger->WriteEmptyRow();
  Logger->Write(QString(75, u'-'));
  // The entry also goes into the log.
  ProtocolManager->SendToMainThread(ptInfo, QStringLiteral("Start Velmora Mail..."));
  // A damaged Settings.ini is met before the log takes lines; its report follows from here on.
  platform::setDeploymentReport(
      [](const QString& Text) { ProtocolManager->SendToMainThread(ptError, Text); });

  BindMessageRouting();
  // Each optional step follows the window's own binding and so finds it done.
  if (StartSteps.BindApplicationEvents) StartSteps.BindApplicationEvents(this);
  // The service's table of link connections replaces the client's copy.
  ServiceConnector->OnLoadMailServerSockets = [](const QByteArray& Data) {
    // The result is kept aside because the pointer is refreshed after a failed load too; the
    // service connector then gets the answer.
    const bool loaded = MailServerSockets->LoadFromString(Data);
    MailServerSockets->UpdateMailServerPointer();
    return loaded;
  };
  BindEvents();
  if (StartSteps.BindEvents) StartSteps.BindEvents(this);
}

// Qt calls this at every show, also on return from the tray; FormShow sorts out the repeats.
void TfrmMain::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  FormShow();
}

void TfrmMain::moveEvent(QMoveEvent* Event) {
  QMainWindow::moveEvent(Event);
  // Moves that happen before the inner form was first shown are dropped. The form gets the old
  // position and then the new one.
  if (FFireMonkeyForm)
    FFireMonkeyForm->WM_WINDOWPOSCHANGINGOnlyMainForm(nullptr, Event->oldPos().x(), Event->oldPos().y(),
                                                      Event->pos().x(), Event->pos().y());
}

void TfrmMain::FormShow() {
  // Only the first show places the window; showing it again from the tray keeps it where it is.
  if (++FFormShowCounter > 1) return;
  ApplicationManager->IncludeApplicationState(asFormShow);
  try {
    if (StartSteps.CreateTray) StartSteps.CreateTray(this);
    // Stays null when this step or the tray step before it throws. The window then gets the
    // default size below, and closing skips saving its position.
    FFileRegistry = new TFileRegistry(this, true, true, QString(), 4, false, true);
  } catch (const std::exception& E) {
    ProtocolManager->SendToMainThread(ptException,
                                      QStringLiteral("TfrmMain.FormShow... ") + QString::fromUtf8(E.what()));
  }
  // Stands behind the catch, so the state is also taken back after a failure.
  ApplicationManager->ExcludeApplicationState(asFormShow);

  if (!FFileRegistry || !FFileRegistry->WindowPosExist()) {
    resize(1700, 1000);
    FormManager->CenterFormFromScreen(this, 0, 0);
  }
  // Runs after the stored position was considered, so a demo gets its fixed size, centred,
  // whatever was saved.
  if (ApplicationManager->IsDemoModus()) {
    resize(1800, 1100);
    FormManager->CenterFormFromScreen(this, 0, 0);
  }
  if (StartSteps.UpdateTrayActions) StartSteps.UpdateTrayActions(this);
  UpdateCaption();
  // Loading waits for this timer, one second, so the show event returns before the tables are
  // read.
  TimerInitialisize->start();
}

// Builds the text anew from the constant each time, so repeated calls do not pile up additions.
// The extended form is the name, the version, the process memory in brackets and, once the inner
// form exists, its number of controls in brackets.
void TfrmMain::UpdateCaption() {
  QString caption = QLatin1String(Caption);
  // The maker's machines show what the program costs; a presentation shows the name only.
  if (ApplicationManager->IsTeamHarlenzRechner() && !ApplicationManager->IsDemoModus()) {
    caption += u' ' + ApplicationVersion;
    caption += QStringLiteral(" (") +
               DisplayFileSize(FileSizeNamesShort, FileSizeBaseNormal, GetProcessMemorySize()) + u')';
    if (FFireMonkeyForm)
      caption += QStringLiteral(" (") + QString::number(FFireMonkeyForm->GetControlsCount()) + u')';
  }
  setWindowTitle(caption);
}

// Started by TimerInitialisizeTimer after the tables are loaded, so no tick can save unread
// tables. The ten seconds count from the end of one save to the start of the next check.
void TfrmMain::TimerSetActionsTimer() {
  TimerSetActions->stop();
  try {
    if (FileHandler->IsClassesChanged()) SaveClasses();
  } catch (const std::exception& E) {
    reportException("TfrmMain.TimerSetActionsTimer", E);
  }
  // A failed save is tried again at the next tick.
  TimerSetActions->start();
}

void TfrmMain::TimerSaveTimer() {
  TimerSave->stop();
  try {
    SaveChangedClasses();
    // Writes the collected log lines to disk. When the save above throws, they wait for the next
    // tick.
    if (Logger->Active()) Logger->SaveToFile();
  } catch (const std::exception& E) {
    reportException("TfrmMain.TimerSaveTimer", E);
  }
  TimerSave->start();
}

void TfrmMain::TimerOnlineUpdatesTimer() {
  // Not started again here: the check runs once, five seconds after initialisation.
  TimerOnlineUpdates->stop();
  if (StartSteps.CheckOnlineUpdates)
    StartSteps.CheckOnlineUpdates(this);
  else
    CheckOnlineUpdateAutomatic();
}

void TfrmMain::WantRestart() {
  // Starting a running timer begins its five seconds anew, so several requests in quick succession
  // lead to one message.
  TimerWantRestart->start();
}

void TfrmMain::TimerWantRestartTimer() {
  // Stopped before the dialog: if that runs its own event loop, a running timer would put another
  // message on top every five seconds.
  TimerWantRestart->stop();
  DialogService::Current().ShowMessage(LangText(QStringLiteral("Bitte starten Sie die Applikation neu!")),
                                       this);
}

void TfrmMain::TimerFreeAndNilHTTPSManagerTimer() {
  TimerFreeAndNilHTTPSManager->stop();
  // A downloader still inside its request goes at a later tick, never under its own feet.
  if (const THTTPSManager* manager = CurrentHTTPSManager(); manager && manager->Busy()) {
    // GetFile and GetBytes let events run while they wait, so this tick can fall into the middle
    // of a request. Trying again in five seconds leaves the manager alive until its depth is back
    // at 0.
    TimerFreeAndNilHTTPSManager->start();
    return;
  }
  HTTPSManager.reset();
}

// Does not catch: an exception from the save goes to the caller, which reports it. The scope
// object takes the critical state away in that case too.
void TfrmMain::SaveChangedClasses() {
  UpdateCaption();
  const TStateScope critical(asRunningCriticalProcess);
  if (FileHandler->IsClassesChanged()) SaveClasses();
}

void TfrmMain::StopTimers() {
  // TimerRestart is not in the list, so stopping the others does not cancel a restart that is
  // already due.
  for (QTimer* timer : {TimerInitialisize, TimerSetActions, TimerSave, TimerOnlineUpdates, TimerWantRestart,
                        TimerUpdateCaption, TimerFreeAndNilHTTPSManager})
    timer->stop();
  if (WatchManager) WatchManager->StopTimer();
}

void TfrmMain::closeEvent(QCloseEvent* Event) {
  bool canClose = true;
  // The shutdown runs at the first close. FormClose sets FClosed, and TimerRestartTimer does so as
  // well, having done its own saving. The close is accepted in every case; canClose is not
  // consulted.
  if (!FClosed) FormCloseQuery(canClose);
  Event->accept();
  if (!FClosed) FormClose();
}

void TfrmMain::FormCloseQuery(bool& CanClose) {
  CanClose = true;
  StopTimers();
  // The service reads every table again when the connection closes, so the last save comes
  // first.
  try {
    // Closing within the first second can come before LoadClasses; saving then would write tables
    // that were not read yet. Once they are loaded, the save runs without asking whether something
    // changed.
    if (FTablesLoaded) SaveClasses();
  } catch (const std::exception& E) {
    reportException("FormCloseQuery", E);
  }
  // No new connection after the last save: the program is going.
  ServiceConnector->StopConnectTimer();
  // Reached after a failed save too, because the catch above lets the shutdown go on.
  ServiceConnector->DoDisconnect();
  if (WatchManager) WatchManager->StopTimer();
  try {
    ApplicationManager->IncludeApplicationState(asClosing);
    Logger->Write(QStringLiteral("Ini-Datei wird gespeichert..."));
    // The window position is taken over before the list is saved, and the object is deleted after
    // both.
    if (FFileRegistry) FFileRegistry->SaveWindow();
    TFileRegistry::SaveRegistriesList();
    delete FFileRegistry;
    // Null marks it as gone for the tests in FormShow and in this method.
    FFileRegistry = nullptr;
    Logger->Write(QStringLiteral("Velmora Mail is done"));
    // The save timer is stopped by now, so the last lines reach the file through this call.
    if (Logger->Active()) Logger->SaveToFile();
  } catch (const std::exception& E) {
    reportException("FormCloseQuery", E);
  }
}

void TfrmMain::FormClose() {
  // Set before OnProgramEnd, so a close event caused by that handler does not start the shutdown
  // again.
  FClosed = true;
  ApplicationManager->IncludeApplicationState(asFormClose);
  if (OnProgramEnd) OnProgramEnd();
}

void TfrmMain::TimerRestartTimer() {
  TimerRestart->stop();
  // Without the restart state the tick does nothing, and the timer stays stopped.
  if (!ApplicationManager->HasApplicationState({asRestart})) return;
  ProtocolManager->SendToMainThread(ptInfo, QStringLiteral("Restart VelmoraMail..."), true, true);
  StopTimers();
  if (StartSteps.ShowBalloon) StartSteps.ShowBalloon(this, QStringLiteral("Velmora Mail wird neu gestartet"));
  try {
    // A failed save is reported but does not hold up the restart.
    SaveChangedClasses();
  } catch (const std::exception& E) {
    reportException("TfrmMain.TimerRestartTimer", E);
  }
  if (Logger->Active()) {
    Logger->Write(QStringLiteral("Velmora Mail wird neu gestartet..."));
    Logger->SaveToFile();
    // Comes after the last write; the steps below log nothing themselves.
    Logger->Done();
  }
  // Must precede OnRestartProgram: while this process still holds the guard, the new one could
  // take itself for a second start.
  if (OnReleaseInstanceGuard) OnReleaseInstanceGuard();
  // Messages are handled during this second, which is one reason why the timers were stopped
  // above.
  WaitWithMessages(1000);
  if (StartSteps.FreeTray) StartSteps.FreeTray(this);
  // The shutdown must not run a second time when the window goes with the process.
  FClosed = true;
  // The program's own file from its folder, started without a shell.
  if (OnRestartProgram) OnRestartProgram(ApplicationPath() + QStringLiteral("/VelmoraMail"));
}

void TfrmMain::ReadIniFile() {
  // Paired with UnInitialisizeWSA at the end; the local address is asked for in between.
  WSAManager->InitialisizeWSA();
  const QByteArray localIp = WSAManager->GetLocalIp();
  // These two values hold when there is no ini file. They also serve as defaults for the keys
  // below, so a file that names just ServiceIP leaves the detected local address in force.
  Options->SetLocalIP(localIp);
  Options->SetServiceIP(QByteArrayLiteral("127.0.0.1"));
  const QString iniName = withoutTrailingDelimiter(RegistryFolder) + QStringLiteral("/VelmoraMail.ini");
  if (QFileInfo::exists(iniName)) {
    const platform::IniFile ini(iniName);
    const QString section = QStringLiteral("Socket");
    Options->SetLocalIP(ini.readString(section, QStringLiteral("LocalIP"), QString::fromLatin1(localIp))
                            .trimmed()
                            .toLatin1());
    Options->SetServiceIP(ini.readString(section, QStringLiteral("ServiceIP"), QStringLiteral("127.0.0.1"))
                              .trimmed()
                              .toLatin1());
  }
  WSAManager->UnInitialisizeWSA();
}

// Runs once, one second after the first show. The tables come first, as the options, accounts and
// timers below build on them; the connection to the service starts near the end.
void TfrmMain::TimerInitialisizeTimer() {
  TimerInitialisize->stop();
  const int frame = Logger->EnterMethode(QStringLiteral("TfrmMain.TimerInitialisizeTimer"));
  FileHandler->LoadClasses();
  // From now on closing the window saves the tables.
  FTablesLoaded = true;

  // The public address is asked for at most once a calendar day; without a configured page
  // the look-up is off and the address stays empty.
  const double today = Today();
  if (today > Options->LastInternetIPReaded()) {
    // Stored before the look-up starts, so a failed one is not repeated on the same day. A start
    // on the next day finds a larger date and asks again.
    Options->SetLastInternetIPReaded(today);
    GetInternetIPAsync(QByteArray(), [](bool, const QString& Ip) {
      // The answer arrives later, when the options may already be gone, hence the test.
      if (Options) Options->SetInternetIP(Ip.toLatin1());
    });
  }

  ReadIniFile();
  // Created while none is set and kept afterwards. The check belongs after LoadClasses, so that it
  // does not judge options still unread.
  if (Options->IdentityID().isEmpty()) Options->SetIdentityID(TOptions::CreateIdentityID());

  if (TFireMonkeyForm* form = FFireMonkeyForm) {
    // Both callbacks are set before Initialisize, so the form can ask for its place on the screen
    // while it builds itself.
    form->OnMainformPositionFMX = [this](TPersistent*) { return MainformPositionFMX(); };
    form->OnMainformRectFMX = [this](TPersistent*) { return MainformRectFMX(); };
    form->Initialisize();
    form->IsInitialisize = true;
    form->UpdateMainBar();
    form->UpdateTreeView();
  }

  MailKonten->CheckPop3Folder();
  if (MailKonten->KeinOderEinUnvollständigesKonto()) {
    // With no account at all, an inactive first one is added so the settings have something to
    // show. With a single incomplete account, the settings open without adding any. Otherwise the
    // first view appears.
    if (MailKonten->Count() == 0) MailKonten->AddFirstIMAPKonto()->SetActive(false);
    if (FFireMonkeyForm) FFireMonkeyForm->SwitchToViewEx(LangText(QStringLiteral("Einstellungen")));
  } else if (FFireMonkeyForm) {
    FFireMonkeyForm->SwitchToFirstView();
  }
  activateWindow();

  // Started this late on purpose: their slots save or use what was loaded above.
  TimerSetActions->start();
  TimerSave->start();
  TimerOnlineUpdates->start();
  TimerUpdateCaption->start();
  TimerFreeAndNilHTTPSManager->stop();

  WatchManager->InitialisizeTimer(this);
  MailManager->Initialisize();
  ServiceConnector->InitialisizeSocket();
  ServiceConnector->StartConnectTimer(2000, 10000);

  Logger->LeaveMethode(frame);
  ProtocolManager->SendToMainThread(ptInfo, QStringLiteral("Initialisierung beendet..."));
  // Flushed here because the first tick of the save timer is still up to thirty seconds away.
  if (Logger->Active()) Logger->SaveToFile();

  BackupManager->CheckDailyBackup();
  if (StartSteps.CheckDailyBackup) StartSteps.CheckDailyBackup(this);
  DeleteTempDirectory();
  // Set as the very last step, so whoever tests this state finds the start completed.
  ApplicationManager->IncludeApplicationState(asInitialisize);
}

QPoint TfrmMain::MainformPositionFMX() const {
  const QWidget* form = centralWidget();
  // The top left corner of the inner area in screen coordinates, without title bar and frame. The
  // fallback pos() includes the frame.
  return form ? form->mapToGlobal(QPoint(0, 0)) : pos();
}

QRect TfrmMain::MainformRectFMX() const {
  const QWidget* form = centralWidget();
  // Same origin as MainformPositionFMX, with the size of the inner form instead of the whole
  // window.
  return form ? QRect(form->mapToGlobal(QPoint(0, 0)), form->size()) : geometry();
}

bool TfrmMain::ActivateFromOtherInstance(const QString& WindowName) {
  // False tells the caller that the request named another window; nothing is changed then. Upper
  // and lower case do not matter.
  if (WindowName.compare(QLatin1String(WindowClassName), Qt::CaseInsensitive) != 0) return false;
  // Brings back a minimised or hidden window. The show event this may cause does not place it
  // anew, because FormShow acts on the first show alone.
  showNormal();
  raise();
  activateWindow();
  Logger->Write(QStringLiteral("TfrmMain... von einem weiteren Start nach vorn geholt"));
  // The line must be readable at once: the flush timer may be minutes away.
  if (Logger->Active()) Logger->SaveToFile();
  return true;
}

void TfrmMain::DeleteOldTempFiles(const QString& Folder, double Today) {
  // Dates are counted in days: with Today at 46000 the limit is 45910, and a file dated 45909.5
  // goes.
  const double limit = Today - kTempFileDays;
  try {
    // An empty name has to end here, since QDir takes it for the current directory and old files
    // there would be deleted.
    if (Folder.isEmpty() || !QFileInfo(Folder).isDir()) return;
    if (!deleteOldFiles(Folder, limit)) return;
    // Per-mail folders of opened attachments; a link is never followed out of "Temp".
    const QFileInfoList folders =
        QDir(Folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& info : folders) {
      // Other folders in "Temp" stay untouched, whatever their age.
      if (!isMailIdFolderName(info.fileName())) continue;
      const QString path = info.absoluteFilePath();
      if (!deleteOldFiles(path, limit)) return;
      QDir dir(path);
      // The folder goes once nothing is left in it, hidden and system entries included; a single
      // younger file keeps it.
      if (dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        QDir(Folder).rmdir(info.fileName());
    }
  } catch (...) {
    // A failing clean-up is tried again at the next start.
  }
}

void TfrmMain::DeleteTempDirectory() {
  DeleteOldTempFiles(TempFolder, Today());
}
