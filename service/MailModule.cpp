/*
 * Carries the mail service from start to restart or stop on one event loop, without locks.
 * ServiceStart sets up the log and the event hubs and returns; a one-shot timer then loads the
 * tables, reads the ini file, opens the listener and starts the periodic timers. Saves go through
 * SaveTables, which does nothing until the load step has run. FMailsInFile ties load, save and
 * ReloadAfterViewer together: it holds a digest of each mail record as the table file has it, so
 * that changes made here can be told from those made by a client. Stop and restart end the sources
 * of new work first and save afterwards.
 */
#include "MailModule.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <exception>

#include "ApplicationUtils.h"
#include "AtomicFile.h"
#include "Cp1252.h"
#include "DailyRestarterUtils.h"
#include "DataRoot.h"
#include "DateUtils.h"
#include "FileHandlerUtils.h"
#include "FileUtils.h"
#include "IniFile.h"
#include "KategorienUtils.h"
#include "LoggerUtils.h"
#include "MailInfoFiles.h"
#include "MailKontenTblUtils.h"
#include "MailManagerUtils.h"
#include "MailServerSocketUtils.h"
#include "MailServerTblUtils.h"
#include "MyEventHandlerServiceUtils.h"
#include "MyEventHandlerUtils.h"
#include "OptionsUtils.h"
#include "ProtocolUtils.h"
#include "ServiceOptionsUtils.h"
#include "ServiceRoutines.h"
#include "ShellUtils.h"
#include "WatchManagerUtils.h"
#include "WindowsUtils.h"

// The destructor resets this pointer when it still points at the object being destroyed, so the
// end of another instance leaves it alone.
TVelmoraMailService* VelmoraMailService = nullptr;

namespace {

const char* const IniSection = "ServiceSocket";
constexpr qint32 DefaultServicePort = 14090;

void logLine(const QString& Text) {
  Logger->Write(Text);
}

// Runs one step; a throw or a false answer is logged with the step's label and the caller
// goes on with the next step.
template <typename Fn>
bool guarded(const QString& Prefix, const QString& Label, Fn&& Step) {
  // Prefix and label carry their own "... " endings, and the outcome is appended, as in
  // "ServiceStop... RunsManager.Stop... fehlgeschlagen". Callers with a single step pass an empty
  // label.
  try {
    if (Step()) return true;
    ProtocolManager->SendToMainThread(ptError, Prefix + Label + QStringLiteral("fehlgeschlagen"), true, true);
  } catch (const std::exception& e) {
    ProtocolManager->SendToMainThread(ptException, Prefix + Label + QString::fromLocal8Bit(e.what()), true,
                                      true);
  } catch (...) {
    ProtocolManager->SendToMainThread(ptException, Prefix + Label + QStringLiteral("unbekannter Fehler"),
                                      true, true);
  }
  // Reached after a false answer as well as after a caught exception, so a caller that needs the
  // outcome sees one value for both.
  return false;
}

// An unset step answers true, so guarded does not report a missing back end function as a failure.
bool runStep(const std::function<bool()>& Step, bool Enabled = true) {
  if (!Enabled) return true;
  return Step ? Step() : true;
}

QByteArray iniSample(const QByteArray& IP, qint32 Port) {
  return QByteArray("[") + IniSection + "]\nIP=" + IP + "\nPort=" + QByteArray::number(Port) + "\n";
}

// The desktop client's executable in the program folder.
const char* const ClientExeName = "VelmoraMail";

const QString CheckMailMessagePrefix = QStringLiteral("TVelmoraMailService.TimerCheckMailMessageTimer... ");

QString exceptionText(const std::exception& e) {
  return QString::fromLocal8Bit(e.what());
}

// Deciphers and imports every message part of the loaded mail whose message is not yet
// known, with the first link server's key that fits.
void importMailMessages(TMail* Mail) {
  // The parts are reached through the mail's blob, so the caller loads it before this call and
  // unloads it after.
  TPartInfos* parts = Mail->MailBlob()->PartInfos();
  for (int p = 0; p < parts->Count(); ++p) {
    const TPartInfo* part = parts->GetItem(p);
    // The name is upper-cased first, so "MailMessage", "mailmessage" and "MAILMESSAGE" all match
    // anywhere in it; other attachments are passed over.
    if (!part->FileName().toUpper().contains(QLatin1String("MAILMESSAGE"))) continue;
    const QByteArray messageID = MailMessageIDOfFileName(part->FileName());
    // Checked before deciphering: a message that arrives a second time costs no key search and is
    // not imported twice.
    if (MailServers->MailMessageOfMessageID(messageID)) continue;
    ProtocolManager->SendToMainThread(ptInfo, CheckMailMessagePrefix + QStringLiteral("Nachricht ") +
                                                  platform::fromCp1252(messageID) +
                                                  QStringLiteral(" wird entschlüsselt..."));
    QByteArray plain;
    if (!DecipherMailMessage(part->Bytes(), plain)) {
      ProtocolManager->SendToMainThread(
          ptError,
          CheckMailMessagePrefix +
              QStringLiteral("Nachricht kann wegen fehlendem/falschem Key nicht entschlüsselt werden!"));
      // One part without a fitting key does not end the loop; later parts of the same mail still
      // get their turn.
      continue;
    }
    // The import reports its own failure; success is reported only once it happened.
    if (ImportMailMessage(Mail, Mail, plain))
      ProtocolManager->SendToMainThread(
          ptInfo,
          CheckMailMessagePrefix + QStringLiteral("Nachricht wurde importiert und der View gemeldet!"));
  }
}

// A detached process outlives its parent, which the script needs, since the service that starts it
// is about to be replaced. The answer tells whether the shell was started, not how the script
// ended.
bool defaultStartRestartScript(const QString& Script, const QString& WorkingFolder) {
  // A script file run by the shell program with its path as the one argument: no command
  // line is ever parsed, and the file needs no execute bit.
  return QProcess::startDetached(QStringLiteral("/bin/sh"), {Script}, WorkingFolder);
}

}  // namespace

// The managers' calls give no result here, so the steps with a bool answer return true and can
// report a failure just by throwing, which guarded catches. The lambdas capture nothing and reach
// the managers when they run, not when the back end is built.
TServiceBackend ProgramServiceBackend() {
  TServiceBackend backend;
  backend.LoadClasses = [] {
    FileHandler->LoadClasses();
    return true;
  };
  backend.SaveClasses = [] {
    FileHandler->SaveClasses();
    return true;
  };
  backend.InitialisizeWatchTimer = [](QObject* Owner) {
    WatchManager->InitialisizeTimer(Owner);
    return true;
  };
  backend.StopWatchTimer = [] {
    WatchManager->StopTimer();
    return true;
  };
  backend.DeactivateMailServerSockets = [] {
    MailServerSockets->DeactivateSocketServers();
    return true;
  };
  backend.ReadyDownloadMails = [] { WatchManager->EnableDownloadTimer(); };
  backend.ChangeWatchManagerOptions = [] { WatchManager->ChangeOptionsValues(); };
  backend.ReBuildIndex = [](const QByteArray& MailKontoID, const QByteArray& MailID) {
    // Both IDs are looked up at the time of the call; an unknown account or a mail that has gone
    // since the request ends it without an error.
    TMailKonto* konto = MailKonten->MailKontoOfID(MailKontoID);
    TMail* mail = konto ? konto->MailOfID(MailID) : nullptr;
    if (mail) WatchManager->ReBuildIndex(mail);
  };
  return backend;
}

// Sets up the timers from one table and starts just the dead-client timer. The folder and the
// script starter get their defaults here and can be replaced before ServiceStart.
TVelmoraMailService::TVelmoraMailService(const TServiceIntervals& Intervals, QObject* Parent)
    : QObject(Parent),
      ProgramFolder(ApplicationPath()),
      StartRestartScript(defaultStartRestartScript),
      FIntervals(Intervals) {
  struct Setup {
    QTimer* Timer;
    int Interval;
    bool SingleShot;
    void (TVelmoraMailService::*Handler)();
  };
  // The third column is the single-shot flag: the initialisation and the burst check fire once per
  // start, the others repeat.
  const Setup setups[] = {
      {&TimerIniApplication, FIntervals.IniApplication, true, &TVelmoraMailService::TimerIniApplicationTimer},
      {&TimerSave, FIntervals.Save, false, &TVelmoraMailService::TimerSaveTimer},
      {&TimerSaveLogger, FIntervals.SaveLogger, false, &TVelmoraMailService::TimerSaveLoggerTimer},
      {&TimerRestart, FIntervals.Restart, false, &TVelmoraMailService::TimerRestartTimer},
      {&TimerCheckDeadClients, FIntervals.CheckDeadClients, false,
       &TVelmoraMailService::TimerCheckDeadClientsTimer},
      // One check per burst of accepts: each accept restarts it.
      {&TimerCheckbombardement, FIntervals.Checkbombardement, true,
       &TVelmoraMailService::TimerCheckbombardementTimer},
      {&TimerCheckMailMessage, FIntervals.CheckMailMessage, false,
       &TVelmoraMailService::TimerCheckMailMessageTimer},
  };
  // Interval, mode and handler are set here; each timer's start belongs to the step that needs it,
  // so a timer added to the table stays idle until some code starts it.
  for (const Setup& s : setups) {
    s.Timer->setInterval(s.Interval);
    s.Timer->setSingleShot(s.SingleShot);
    connect(s.Timer, &QTimer::timeout, this, s.Handler);
  }
  // The only timer that runs from creation on.
  TimerCheckDeadClients.start();
}

// The hub callbacks capture this object, so they must be gone before it is. After a ServiceStop
// the call does nothing, because the hubs are already unbound.
TVelmoraMailService::~TVelmoraMailService() {
  unbindHubs();
  if (VelmoraMailService == this) VelmoraMailService = nullptr;
}

QString TVelmoraMailService::IniFileName() const {
  return ProgramFolder + QStringLiteral("/VelmoraMailSrv.ini");
}

// The extra underscore keeps the sample apart from the real settings: ReadIniFile does not read
// this name, so its values count once the file is renamed.
QString TVelmoraMailService::SampleIniFileName() const {
  return ProgramFolder + QStringLiteral("/VelmoraMailSrv_.ini");
}

QString TVelmoraMailService::RestartFileName() const {
  return ProgramFolder + QStringLiteral("/Restart.cmd");
}

// Sets the same start time and states that ServiceStart sets again, so the program counts as
// loading from its creation on.
void TVelmoraMailService::ServiceCreate() {
  logLine(QStringLiteral("Velmora-Mail Service wird erzeugt..."));
  ApplicationStart = Now();
  ApplicationManager->SetApplicationStates({asLoading, asFormCreate});
}

// Does the quick preparations and leaves the loading of the tables to TimerIniApplication, so the
// host gets control back soon. asFormCreate is taken away at the end of this method, asLoading not
// before the initialisation is through.
void TVelmoraMailService::ServiceStart() {
  MailManager->RunningAsService = true;
  MailDataHooks->RunningAsService = [] { return true; };
  ApplicationStart = Now();
  ApplicationManager->SetApplicationStates({asLoading, asFormCreate});

  // Without an application object the path is empty, and the file date below is then left as it
  // was.
  const QString exe = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
  ApplicationVersion = GetFileVersionString(exe, 0, true);
  GetFileVersionComplete(exe, 0, ApplicationVersionH, ApplicationVersionC, ApplicationVersionA,
                         ApplicationVersionN);
  if (!exe.isEmpty() && QFileInfo::exists(exe)) ApplicationExeFileDate = FileDate(exe);
  ApplicationTitle = QStringLiteral("Service");
  ApplicationPathShortName = QStringLiteral("/Velmora-Mail");

  MyApplicationManager->CheckFolder();

  StartProgramLog(ProtocolFolder);
  const int frame = Logger->EnterMethode(QStringLiteral("Start Velmora-Mail Service"));
  Logger->WriteWithLevel(QStringLiteral("ProgramFolder = ") + ProgramFolder);
  Logger->WriteWithLevel(QStringLiteral("DatabaseFolder = ") + DatabaseFolder);
  // A damaged Settings.ini is met when the program-wide objects are made, before the log
  // takes lines: its report is handed over from here on.
  platform::setDeploymentReport(
      [](const QString& Text) { ProtocolManager->SendToMainThread(ptError, Text); });

  bindHubs();

  // The service shows nothing: every entry but the unknown kind goes to a receiver that
  // drops it, so entries end in the debug log only.
  ProtocolManager->ThreadWindow = [](TProtocolClassPtr) {};
  ProtocolManager->DeliverProtocolTypes = AllProtocolTypes & ~ProtocolTypeBit(ptUnknown);
  IsFirst_UpdateMyInternetIP_Call = true;

  // A stop sets FStopped but leaves FStarted true, so a caller asking whether the service is still
  // up needs both values.
  FStarted = true;
  FStopped = false;
  RunsManager->Run(ProtocolFolder, QLatin1String(ServiceProgramName));
  ApplicationManager->ExcludeApplicationState(asFormCreate);
  TimerIniApplication.start();
  Logger->LeaveMethode(frame);
}

void TVelmoraMailService::ReadIniFile() {
  // Set before the file is looked for: without an ini file the listener stays on the loopback
  // address, and the sample below shows that same address. The port then stays what ServiceOptions
  // already holds.
  ServiceOptions->SetServiceIP(QByteArrayLiteral("127.0.0.1"));
  const QString iniName = IniFileName();
  if (QFileInfo::exists(iniName)) {
    logLine(QStringLiteral("Lese Ini-Datei ") + iniName);
    const platform::IniFile ini(iniName);
    const QString section = QLatin1String(IniSection);
    QString ip = ini.readString(section, QStringLiteral("IP"), QStringLiteral("127.0.0.1"));
    // A value in double quotes stands for what is between them.
    if (ip.size() >= 2 && ip.startsWith(u'"') && ip.endsWith(u'"')) ip = ip.mid(1, ip.size() - 2);
    ServiceOptions->SetServiceIP(ip.toUtf8());
    // Port=65535 is taken as it is, while Port=70000, Port=0 and a negative number end as 14090.
    const int port = ini.readInteger(section, QStringLiteral("Port"), DefaultServicePort);
    // A value that is no port number counts as missing.
    ServiceOptions->SetServicePort(port > 0 && port <= 65535 ? port : DefaultServicePort);
    return;
  }
  // Each start without the real ini file writes the sample anew, over edits made in it. A failed
  // write is just a warning, since the service can run on the defaults.
  const QString sample = SampleIniFileName();
  logLine(QStringLiteral("Schreibe Ini-Datei ") + sample);
  if (!platform::writeFileAtomic(sample,
                                 iniSample(ServiceOptions->ServiceIP(), ServiceOptions->ServicePort())))
    ProtocolManager->SendToMainThread(
        ptWarning, QStringLiteral("Ini-Datei kann nicht geschrieben werden: ") + sample, true, true);
}

void TVelmoraMailService::TimerIniApplicationTimer() {
  // The timer fires once by itself; the stop matters when this method is called directly, as it
  // cancels the pending shot that would load everything a second time.
  TimerIniApplication.stop();
  const int frame = Logger->EnterMethode(QStringLiteral("Run Application..."));
  guarded(QStringLiteral("Run Application... "), QStringLiteral("LoadClasses... "),
          [this] { return runStep(Backend.LoadClasses); });
  FTablesLoaded = true;
  NoteMailsInFile();

  // The description lives in the unit file; nothing is stored at start.
  ReadIniFile();
  logLine(QStringLiteral("Router-IP = ") + QString::fromUtf8(ServiceOptions->InternetIP()));

  logLine(QStringLiteral("ApplicationPath ") + ProgramFolder);
  logLine(QStringLiteral("ParamStr[0] = ") +
          (QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString()));
  logLine(QStringLiteral("DatabaseFolder = ") + DatabaseFolder);
  logLine(QStringLiteral("RegistryFolder = ") + RegistryFolder);
  logLine(QStringLiteral("ProtocolFolder = ") + ProtocolFolder);
  logLine(QStringLiteral("Service-IP = ") + QString::fromUtf8(ServiceOptions->ServiceIP()));
  logLine(QStringLiteral("Service-Port = ") + QString::number(ServiceOptions->ServicePort()));

  // Runs after ReadIniFile, which supplies address and port. A listener that does not come up is
  // reported, and the initialisation goes on with the timers.
  if (MessageHandler) {
    MessageHandler->InitialisizeServerSocket();
    if (!MessageHandler->ActivateSocketServer(ServiceOptions->ServiceIP(), ServiceOptions->ServicePort()))
      ProtocolManager->SendToMainThread(
          ptError, QStringLiteral("Run Application... Socket-Server nicht aktiv"), true, true);
  }

  guarded(QStringLiteral("Run Application... "), QStringLiteral("InitialisizeTimer... "),
          [this] { return Backend.InitialisizeWatchTimer ? Backend.InitialisizeWatchTimer(this) : true; });

  // 04:20:01.001
  DailyRestarter->SetRestartTime((4 * 3600 + 20 * 60 + 1) / 86400.0 + 1.0 / 86400000.0);
  DailyRestarter->SetProtocolFile(ProtocolFolder + QStringLiteral("/DailyRestart.txt"));
  // Set before the restarter is switched on, so it finds its callback when the time comes. It
  // captures this object, and unbindHubs takes it away again.
  DailyRestarter->OnDoRestartApp = [this](TPersistent*) { OnDailyRestart(); };
  DailyRestarter->SetActive(true);
  DailyRestarter->Run();

  // Started this late so that the first save and the first import scan find the tables already
  // loaded.
  TimerSave.start();
  TimerSaveLogger.start();
  TimerCheckDeadClients.start();
  TimerCheckMailMessage.start();
  ApplicationManager->ExcludeApplicationState(asLoading);
  FInitialised = true;
  Logger->LeaveMethode(frame);
  logLine(QStringLiteral("Initialisierug beendet..."));
  // Writes the start lines out at once instead of leaving them in memory until the next tick of
  // TimerSaveLogger.
  if (Logger->Active()) Logger->SaveToFile();
}

// The order matters: watch timer and own timers go first so that no new work begins, then clients
// are told and get 500 ms, then the sockets close. The tables are saved after that, when clients
// can no longer change them through the listener.
void TVelmoraMailService::ServiceStop() {
  FStopped = true;
  const int frame = Logger->EnterMethode(QStringLiteral("ServiceStop..."));
  const QString prefix = QStringLiteral("ServiceStop... ");
  // Every step is guarded on its own: a failure early on must not keep the tables unsaved.
  guarded(prefix, QStringLiteral("RunsManager.Stop... "), [] {
    RunsManager->Stop(ProtocolFolder);
    return true;
  });
  guarded(prefix, QStringLiteral("WatchManager.StopTimer... "),
          [this] { return runStep(Backend.StopWatchTimer); });
  guarded(prefix, QStringLiteral("DisableAllTimer... "), [this] {
    DisableAllTimer();
    return true;
  });
  guarded(prefix, QStringLiteral("SendShutDownToAnyClients... "), [this] {
    if (MessageHandler) {
      MessageHandler->SendShutDownToAnyClients();
      WaitWithMessages(500);
    }
    return true;
  });
  guarded(prefix, QStringLiteral("MessageHandler.DeactivateServerSocket... "), [this] {
    if (MessageHandler) MessageHandler->DeactivateSocketServer();
    return runStep(Backend.DeactivateMailServerSockets);
  });
  guarded(prefix, QStringLiteral("SaveChangedValues... "), [this] { return SaveTables(); });
  guarded(prefix, QStringLiteral("DailyRestarter.Stop... "), [] {
    DailyRestarter->Stop();
    return true;
  });
  // DisableAllTimer leaves these two running through the steps above, so they are stopped here,
  // before the log is closed.
  TimerSaveLogger.stop();
  TimerCheckbombardement.stop();
  unbindHubs();
  Logger->LeaveMethode(frame);
  if (Logger->Active()) Logger->Done();
}

// Notes the pause and writes the log out; timers, sockets and state flags are not touched here.
void TVelmoraMailService::ServicePause() {
  logLine(QStringLiteral("Velmora-Mail Service wird angehalten..."));
  if (Logger->Active()) Logger->SaveToFile();
}

void TVelmoraMailService::ServiceContinue() {
  logLine(QStringLiteral("Velmora-Mail Service wird fortgesetzt..."));
  if (Logger->Active()) Logger->SaveToFile();
}

void TVelmoraMailService::ServiceShutdown() {
  logLine(QStringLiteral("Velmora-Mail Service shutdown..."));
}

void TVelmoraMailService::TimerSaveTimer() {
  // Stopped during the save, so the next interval counts from the end of a save and not from its
  // beginning. guarded swallows errors, so the restart below is reached after a failed save too.
  TimerSave.stop();
  guarded(QStringLiteral("TimerSaveTimer... "), QString(), [this] { return SaveTables(); });
  TimerSave.start();
}

void TVelmoraMailService::TimerSaveLoggerTimer() {
  if (Logger->Active()) Logger->SaveToFile();
}

void TVelmoraMailService::TimerCheckbombardementTimer() {
  if (OnCheckbombardementTick) OnCheckbombardementTick();
}

void TVelmoraMailService::TimerCheckMailMessageTimer() {
  // Returns before the stop, so the timer ticks on and the scan begins by itself once the option
  // is switched on.
  if (!Options->UseService()) return;
  TimerCheckMailMessage.stop();
  ProtocolManager->SendToMainThread(ptInfo, QStringLiteral("."));
  ProtocolManager->SendToMainThread(
      ptInfo, CheckMailMessagePrefix + QStringLiteral("neue Nachrichten auf MailMessages prüfen..."));
  // The mail whose body may be loaded at the moment. The catch blocks unload it; it is null
  // between mails, so a finished mail is not unloaded again.
  TMail* inHand = nullptr;
  try {
    for (int k = 0; k < MailKonten->Count(); ++k) {
      const TMails* mails = MailKonten->GetItem(k)->Mails();
      for (int i = 0; i < mails->Count(); ++i) {
        TMail* mail = mails->GetItem(i);
        // A check time of 0 means not examined yet. Now() gives a value far above 1.0, so a mail
        // stamped below is skipped from the next scan on.
        if (!mail->IsMailMessage() || mail->TransportDirection() != TransportDirectionReceive ||
            mail->AufMailMessageGeprüft() > 1.0)
          continue;
        inHand = mail;
        const bool loaded = mail->LoadBlob() && mail->Loaded;
        // Examined once, whatever the outcome.
        mail->SetAufMailMessageGeprüft(Now());
        if (!loaded) {
          ProtocolManager->SendToMainThread(ptError,
                                            CheckMailMessagePrefix + QStringLiteral("Mail.Loaded = false!"));
          // Dropped without saving: an unreadable body file must not be overwritten by an empty body.
          mail->ClearBlob();
        } else {
          importMailMessages(mail);
          mail->UnloadBlob();
        }
        inHand = nullptr;
      }
    }
  } catch (const std::exception& e) {
    // A throw ends this scan. Mails behind the failing one keep their old check time and are taken
    // up at the next tick, since the timer is started again below.
    ProtocolManager->SendToMainThread(ptException, CheckMailMessagePrefix + exceptionText(e));
    if (inHand) inHand->UnloadBlob();
  } catch (...) {
    ProtocolManager->SendToMainThread(ptException,
                                      CheckMailMessagePrefix + QStringLiteral("unbekannter Fehler"));
    if (inHand) inHand->UnloadBlob();
  }
  TimerCheckMailMessage.start();
}

void TVelmoraMailService::OnCheckMailMessages() {
  // Stop and start count the interval anew. With 60000 ms, mails arriving at second 0 and second
  // 40 lead to one scan at second 100.
  TimerCheckMailMessage.stop();
  TimerCheckMailMessage.start();
}

namespace {

// A record's fingerprint: equal strings, equal fingerprints; kept instead of the record.
QByteArray recordDigest(TMail* Mail) {
  // The digest covers what SaveToString puts into the record and takes 32 bytes per mail, whatever
  // the record's length.
  return QCryptographicHash::hash(Mail->SaveToString(), QCryptographicHash::Sha256);
}

}  // namespace

// Rebuilt from scratch, so mails that are gone leave no note behind. Call it just when memory and
// table file agree; otherwise ReloadAfterViewer would take unsaved changes for saved ones.
void TVelmoraMailService::NoteMailsInFile() {
  FMailsInFile.clear();
  for (int k = 0; k < MailKonten->Count(); ++k) {
    const TMails* mails = MailKonten->GetItem(k)->Mails();
    for (int i = 0; i < mails->Count(); ++i) {
      TMail* mail = mails->GetItem(i);
      FMailsInFile.insert(mail->ID(), recordDigest(mail));
    }
  }
}

bool TVelmoraMailService::SaveTables() {
  // Answers true, as having nothing to save yet is no failure that guarded should report.
  if (!FTablesLoaded) return true;
  // Read before the save, because a written table clears the flag. True before and false after
  // means the file was written and the notes are renewed; true before and after means it was not,
  // and they stay.
  const bool written = MailKonten->Changed;
  const bool ok = runStep(Backend.SaveClasses);
  // The accounts table was written: its file holds what is here. Unwritten, the notes stay
  // those of the file.
  if (ok && written && !MailKonten->Changed) NoteMailsInFile();
  return ok;
}

// Works in three passes: mails that differ from their note are collected as strings, the tables
// are loaded again, and the strings are merged into the new tables where the client's state allows
// it.
bool TVelmoraMailService::ReloadAfterViewer() {
  // Holds IDs and bytes but no pointers, since the load between collecting and merging may replace
  // the account and mail objects.
  struct Kept {
    QByteArray KontoID;
    QByteArray Bytes;
    // Empty for a mail the file lacks; else the file's record as last noted.
    QByteArray InFile;
  };
  std::vector<Kept> kept;
  for (int k = 0; k < MailKonten->Count(); ++k) {
    TMailKonto* konto = MailKonten->GetItem(k);
    const TMails* mails = konto->Mails();
    for (int i = 0; i < mails->Count(); ++i) {
      TMail* mail = mails->GetItem(i);
      const auto noted = FMailsInFile.constFind(mail->ID());
      // Unchanged here since the last load or save, so the file's version, perhaps edited by the
      // client, is taken as it is.
      if (noted != FMailsInFile.cend() && *noted == recordDigest(mail)) continue;
      // Its body is in its body file already; the record travels in its string form.
      if (mail->Loaded) mail->UnloadBlob();
      kept.push_back(
          {konto->ID(), mail->SaveToString(), noted != FMailsInFile.cend() ? *noted : QByteArray()});
    }
  }
  const bool ok = runStep(Backend.LoadClasses);
  // The notes now describe what the client left in the file, while Kept::InFile still has the
  // earlier digest; comparing the two shows whether the client touched the mail.
  NoteMailsInFile();
  int restored = 0, changed = 0;
  for (const Kept& k : kept) {
    TMailKonto* konto = MailKonten->MailKontoOfID(k.KontoID);
    if (!konto) continue;
    // Parses the record outside any account, just to read its ID, UIDL and IMAP values for the
    // checks below.
    TMail probe(nullptr);
    if (!probe.LoadFromString(k.Bytes)) continue;
    bool added = false;
    if (!k.InFile.isEmpty()) {
      // Changed here since the last save: kept only while the file still holds the record as
      // it was then; a mail the client changed or removed is the client's.
      const auto now = FMailsInFile.constFind(probe.ID());
      // With digest A noted, a changed record here and A still in the file, the service's record
      // wins. If the file now has digest C or lacks the mail, the client's state stands.
      if (now == FMailsInFile.cend() || *now != k.InFile) continue;
      if (konto->MailOfID(probe.ID()) && konto->Mails()->MergeBytes(k.Bytes, added)) ++changed;
      continue;
    }
    // From here on the mail was unknown to the file at the last load or save. The client may have
    // fetched the same message under another ID, so the server's own identifiers are compared as
    // well.
    if (konto->MailOfID(probe.ID())) continue;
    if (!probe.UIDL().isEmpty() && konto->IsPop3Konto() &&
        konto->MailOfUIDL(QString::fromLatin1(probe.UIDL())))
      continue;
    // The mailbox belongs to the comparison because IMAP UIDs are unique just within one mailbox.
    if (!probe.IMAPUID().isEmpty() && konto->MailOfIMAPUID(probe.IMAPMailBox(), probe.IMAPUID())) continue;
    if (konto->Mails()->MergeBytes(k.Bytes, added)) ++restored;
  }
  if (restored > 0 || changed > 0) {
    // Marks the table for the next SaveTables. The notes are left at the file's state on purpose:
    // if another viewer leaves before that save, the merged mails still differ from them and are
    // kept once more.
    MailKonten->Change();
    logLine(QStringLiteral("ReloadAfterViewer... ") + QString::number(restored) +
            QStringLiteral(" Mails des Dienstes wieder übernommen, ") + QString::number(changed) +
            QStringLiteral(" Änderungen des Dienstes behalten"));
  }
  return ok;
}

bool TVelmoraMailService::ClientRunning() const {
  return TAppHandler::ExeRunning(ProgramFolder, QLatin1String(ClientExeName));
}

// Categories are added before the info file is written. A null mail skips both but still puts off
// the next import scan.
void TVelmoraMailService::OnNewMail(TMailManager*, TMailKonto* MailKonto, TMail* Mail) {
  if (Mail) {
    // A category the engine already gave stays single.
    AddAutoKategorien(*Mail->UseKategorien(), Mail->Froms()->DisplayFirstAddress());
    if (Options->ShowPop3Balloon()) ShowMailInfo(MailKonto, Mail);
  }
  OnCheckMailMessages();
}

void TVelmoraMailService::ShowMailInfo(TMailKonto*, TMail* Mail) {
  logLine(QStringLiteral("TVelmoraMailService.ShowMailInfo..."));
  if (!Mail) return;
  if (ClientRunning()) {
    logLine(QStringLiteral("TVelmoraMailService.ShowMailInfo... Exe is running"));
    return;
  }
  const QString folder = MyApplicationManager->QuillonFolder;
  const QString name = MailInfoFileName(Mail->ID());
  const QByteArray content = MailInfoContent(Mail);
  logLine(QStringLiteral("TVelmoraMailService.ShowBalloon... Datei ") + QDir(folder).filePath(name) +
          QStringLiteral(" wird abgelegt"));
  // The answer is not needed, as WriteInfoFile reports its own failure and a missing notice must
  // not disturb the filing of the mail.
  WriteInfoFile(folder, name, content);
}

void TVelmoraMailService::OnShowErinnerung(TPersistent*, TDateItem* DateItem) {
  logLine(QStringLiteral("TVelmoraMailService.OnShowErinnerung..."));
  if (!DateItem) return;
  // A running client shows its own reminder window.
  if (ClientRunning()) {
    logLine(QStringLiteral("TVelmoraMailService.OnShowErinnerung... Exe is running"));
    return;
  }
  WriteInfoFile(MyApplicationManager->QuillonFolder, DateItemInfoFileName(DateItem),
                DateItemInfoContent(DateItem));
}

// TimerRestart is not stopped here; its own handler does that. ServiceStop has already stopped the
// watch timer when it calls this, so StopWatchTimer must bear a second call.
void TVelmoraMailService::DisableAllTimer() {
  TimerIniApplication.stop();
  TimerSave.stop();
  TimerCheckDeadClients.stop();
  TimerCheckMailMessage.stop();
  guarded(QStringLiteral("DisableAllTimer... "), QString(),
          [this] { return runStep(Backend.StopWatchTimer); });
}

bool TVelmoraMailService::DoRestartService(const QString& Reason) {
  logLine(QStringLiteral("DoRestartService..."));
  QCoreApplication::processEvents();
  const QString script = RestartFileName();
  // Checked before anything is shut down, so a missing script leaves timers, sockets and
  // application states untouched.
  if (!QFileInfo::exists(script)) {
    ProtocolManager->SendToMainThread(
        ptWarning, QStringLiteral("Datei ") + ProgramFolder + QStringLiteral("/Restart.cmd existiert nicht!"),
        true, true);
    QCoreApplication::processEvents();
    return false;
  }
  logLine(Reason);
  QCoreApplication::processEvents();

  DisableAllTimer();
  ApplicationManager->IncludeApplicationState(asRestart);
  const QString prefix = QStringLiteral("DoRestartService... ");
  guarded(prefix, QStringLiteral("DeactivateSocketServers... "),
          [this] { return runStep(Backend.DeactivateMailServerSockets); });
  guarded(prefix, QStringLiteral("DeactivateSocketServer... "), [this] {
    if (MessageHandler) MessageHandler->DeactivateSocketServer();
    return true;
  });
  // Saved after both kinds of sockets are closed and before the script starts, so that the next
  // instance loads files that are up to date.
  guarded(prefix, QStringLiteral("SaveChangedValues... "), [this] { return SaveTables(); });
  if (Logger->Active()) {
    logLine(QStringLiteral("Dienst wird neu gestartet... ") + script);
    Logger->Done();
  }
  if (!StartRestartScript || !StartRestartScript(script, ProgramFolder)) {
    ProtocolManager->SendToMainThread(ptError, prefix + QStringLiteral("Start fehlgeschlagen: ") + script,
                                      true, true);
    return false;
  }
  return true;
}

void TVelmoraMailService::TimerRestartTimer() {
  const QString script = RestartFileName();
  if (!QFileInfo::exists(script)) {
    logLine(QStringLiteral("TimerRestartTimer... ") + script + QStringLiteral(" nicht vorhanden!"));
    // The timer is left running here, so the script is looked for again at the next tick, by
    // default one second later.
    return;
  }
  // Stopped before events are processed below; a further tick during the wait would otherwise
  // begin a second restart.
  TimerRestart.stop();
  logLine(QStringLiteral("Restart Service-Controller..."));
  QCoreApplication::processEvents();
  DisableAllTimer();
  ApplicationManager->IncludeApplicationState(asRestart);
  WaitWithMessages(1000);
  if (MessageHandler) MessageHandler->DeactivateSocketServer();
  guarded(QStringLiteral("TimerRestartTimer... "), QStringLiteral("SaveChangedValues... "),
          [this] { return SaveTables(); });
  if (Logger->Active()) {
    logLine(QStringLiteral("Dienst wird neu gestartet..."));
    Logger->Done();
  }
  if (StartRestartScript) StartRestartScript(script, ProgramFolder);
}

void TVelmoraMailService::OnDailyRestart() {
  // False has two meanings, and the second test tells them apart: with the script present the
  // shutdown has already happened and the states must stay, without it the service was not touched
  // and goes on.
  if (DoRestartService(QStringLiteral("OnDailyRestart...")) || QFileInfo::exists(RestartFileName())) return;
  // No restart happens: the states the restarter set would stop downloads and reminders for good.
  ApplicationManager->ExcludeApplicationState(asRestart);
  ApplicationManager->ExcludeApplicationState(asExitProcess);
}

void TVelmoraMailService::bindHubs() {
  FHubsBound = true;
  // The callbacks look into Backend when they are called, so a step set or replaced after binding
  // takes effect, and an unset one is skipped.
  MyEventHandler->OnReadyDownloadMails = [this](TPersistent*) {
    if (Backend.ReadyDownloadMails) Backend.ReadyDownloadMails();
  };
  MyEventHandler->OnRequestMailMessageFromServer = [](TMailServerSocket* MailServerSocket, TMailServer*,
                                                      TMailMessage* MailMessage) {
    if (MailServerSocket && MailMessage) MailServerSocket->RequestMailMessageFromServer(MailMessage);
  };
  MyEventHandlerService->OnCheckbombardement = [this](TPersistent*) {
    TimerCheckbombardement.stop();
    TimerCheckbombardement.start();
  };
  MyEventHandlerService->OnCheckMailMessages = [this](TPersistent*) { OnCheckMailMessages(); };
  MyEventHandlerService->OnChangeWatchManagerOptions = [this](TPersistent*) {
    if (Backend.ChangeWatchManagerOptions) Backend.ChangeWatchManagerOptions();
  };
  MyEventHandlerService->OnReBuildIndex = [this](TPersistent*, const QByteArray& MailKontoID,
                                                 const QByteArray& MailID) {
    if (Backend.ReBuildIndex) Backend.ReBuildIndex(MailKontoID, MailID);
  };
  MyEventHandlerService->OnRestartService = [this](TPersistent*) { DoRestartService(QString()); };
  MyEventHandler->OnShowErinnerung = [this](TPersistent* Sender, TDateItem* DateItem) {
    OnShowErinnerung(Sender, DateItem);
  };
  MailManager->OnNewMail = [this](TMailManager* Sender, TMailKonto* MailKonto, TMail* Mail) {
    OnNewMail(Sender, MailKonto, Mail);
  };
  // A mail the server accepted is saved as sent at once: a client starting before the next
  // timed save would read it from the outbox and send it a second time.
  MailManager->OnReadySMTP = [this](QObject*, TMail*) {
    guarded(QStringLiteral("OnReadySMTP... "), QString(), [this] { return SaveTables(); });
  };
  // The listener is asked once, so it must be installed before ServiceStart for its own hubs to be
  // bound.
  if (MessageHandler) MessageHandler->BindHubs();
}

void TVelmoraMailService::unbindHubs() {
  // The hubs are shared by the whole program: an instance that was never started must not wipe the
  // callbacks of the one that runs.
  if (!FHubsBound) return;
  FHubsBound = false;
  MyEventHandler->OnReadyDownloadMails = nullptr;
  MyEventHandler->OnRequestMailMessageFromServer = nullptr;
  MyEventHandlerService->OnCheckbombardement = nullptr;
  MyEventHandlerService->OnCheckMailMessages = nullptr;
  MyEventHandlerService->OnChangeWatchManagerOptions = nullptr;
  MyEventHandlerService->OnReBuildIndex = nullptr;
  MyEventHandlerService->OnRestartService = nullptr;
  MyEventHandler->OnShowErinnerung = nullptr;
  MailManager->OnNewMail = nullptr;
  MailManager->OnReadySMTP = nullptr;
  // Set by TimerIniApplicationTimer and not by bindHubs, but cleared here because it captures this
  // object as well.
  DailyRestarter->OnDoRestartApp = nullptr;
  if (MessageHandler) MessageHandler->UnbindHubs();
}
