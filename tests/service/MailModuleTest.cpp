// The service module in-process: start, initialisation, timers, guarded stop, INI file and
// restart, with short timer intervals and a recording back end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <stdexcept>

#include "ApplicationUtils.h"
#include "DailyRestarterUtils.h"
#include "MailKontenTblUtils.h"
#include "MailManagerUtils.h"
#include "MailModule.h"
#include "MyEventHandlerServiceUtils.h"
#include "MyEventHandlerUtils.h"
#include "ProtocolUtils.h"
#include "ServiceOptionsUtils.h"
#include "TestSupport.h"

using testsupport::readFile;
using testsupport::waitFor;
using testsupport::writeFile;

namespace {

class FakeServer : public TServiceSocketServer {
 public:
  explicit FakeServer(QStringList& Calls) : FCalls(Calls) {}
  void InitialisizeServerSocket() override { FCalls << QStringLiteral("Initialisize"); }
  bool ActivateSocketServer(const QByteArray& IP, qint32 Port) override {
    FCalls << QStringLiteral("Activate %1:%2").arg(QString::fromUtf8(IP)).arg(Port);
    return true;
  }
  void SendShutDownToAnyClients() override { FCalls << QStringLiteral("ShutDown"); }
  void DeactivateSocketServer() override { FCalls << QStringLiteral("Deactivate"); }
  void BindHubs() override { FCalls << QStringLiteral("Bind"); }
  void UnbindHubs() override { FCalls << QStringLiteral("Unbind"); }

 private:
  QStringList& FCalls;
};

TServiceIntervals shortIntervals() {
  TServiceIntervals i;
  i.IniApplication = 1;
  i.Save = 5;
  i.SaveLogger = 5;
  i.CheckDeadClients = 5;
  i.CheckMailMessage = 5;
  return i;
}

// The start on the loop as soon as it runs; the periodic timers armed but not due within a
// test, so that a wait inside a step under test never lets one of them run a step too.
TServiceIntervals quietIntervals() {
  TServiceIntervals i;
  i.IniApplication = 1;
  i.Save = i.SaveLogger = i.CheckDeadClients = i.CheckMailMessage = 3600000;
  return i;
}

class MailModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Folder.isValid());
    FSavedStates = ApplicationManager->ApplicationStates();
    FSavedPort = ServiceOptions->ServicePort();
    FSavedIP = ServiceOptions->ServiceIP();
    makeService(shortIntervals());
  }

  // A module not yet started, with the recording back end.
  void makeService(const TServiceIntervals& Intervals) {
    Service = std::make_unique<TVelmoraMailService>(Intervals);
    Service->ProgramFolder = Folder.path();
    Service->MessageHandler = std::make_unique<FakeServer>(Calls);
    Service->Backend.LoadClasses = [this] {
      Calls << QStringLiteral("Load");
      return true;
    };
    Service->Backend.SaveClasses = [this] {
      Calls << QStringLiteral("Save");
      return true;
    };
    Service->Backend.InitialisizeWatchTimer = [this](QObject*) {
      Calls << QStringLiteral("WatchStart");
      return true;
    };
    Service->Backend.StopWatchTimer = [this] {
      Calls << QStringLiteral("WatchStop");
      return true;
    };
    Service->Backend.DeactivateMailServerSockets = [this] {
      Calls << QStringLiteral("Links");
      return true;
    };
  }

  void TearDown() override {
    if (Service->Started() && !Service->Stopped()) Service->ServiceStop();
    Service.reset();
    ProtocolManager->ThreadWindow = nullptr;
    ProtocolManager->DeliverProtocolTypes = SendProtocolTypes;
    MailDataHooks->RunningAsService = nullptr;
    ApplicationManager->SetApplicationStates(FSavedStates);
    ServiceOptions->SetServicePort(FSavedPort);
    ServiceOptions->SetServiceIP(FSavedIP);
  }

  // Starts the module and collects its protocol entries from then on.
  void start() {
    Service->ServiceStart();
    ProtocolManager->ThreadWindow = [this](TProtocolClassPtr Entry) { Entries << Entry->Text; };
  }
  void startAndInitialise() {
    start();
    ASSERT_TRUE(waitFor([this] { return Service->Initialised(); }, 10000));
  }
  bool hasEntry(const QString& Part) {
    return waitFor([&] { return !Entries.filter(Part).isEmpty(); }, 5000);
  }

  QTemporaryDir Folder;
  std::unique_ptr<TVelmoraMailService> Service;
  QStringList Calls;
  QStringList Entries;
  // Counters of the back-end steps that a test replaces; they outlive the test body, as the
  // stop in TearDown still calls the steps.
  int Saves = 0;
  bool ScriptStarted = false;
  TApplicationStates FSavedStates;
  qint32 FSavedPort = 0;
  QByteArray FSavedIP;
};

TEST_F(MailModuleTest, StartWritesJournalAndInitialisesOnTheLoop) {
  start();
  EXPECT_TRUE(Service->Started());
  ASSERT_TRUE(MailDataHooks->RunningAsService);
  EXPECT_TRUE(MailDataHooks->RunningAsService());
  EXPECT_TRUE(QFileInfo(DatabaseFolder).isDir());
  const QByteArray journal = readFile(ProtocolFolder + QStringLiteral("/Runs.txt"));
  EXPECT_TRUE(journal.split('\n').first().trimmed().endsWith(";Run;Velmora-Mail Service"))
      << journal.constData();
  // Only the hubs are bound; nothing of the back end runs before the main loop does.
  EXPECT_EQ(Calls, QStringList{QStringLiteral("Bind")});
  EXPECT_TRUE(ApplicationManager->HasApplicationState({asLoading}));
  EXPECT_FALSE(ApplicationManager->HasApplicationState({asFormCreate}));

  ASSERT_TRUE(waitFor([this] { return Service->Initialised(); }, 10000));
  EXPECT_EQ(Calls.mid(0, 5),
            (QStringList{QStringLiteral("Bind"), QStringLiteral("Load"), QStringLiteral("Initialisize"),
                         QStringLiteral("Activate 127.0.0.1:%1").arg(ServiceOptions->ServicePort()),
                         QStringLiteral("WatchStart")}));
  EXPECT_FALSE(ApplicationManager->HasApplicationState({asLoading}));
  EXPECT_FALSE(Service->TimerIniApplication.isActive());
  EXPECT_TRUE(Service->TimerSave.isActive());
  EXPECT_TRUE(Service->TimerSaveLogger.isActive());
  EXPECT_TRUE(Service->TimerCheckMailMessage.isActive());
  ASSERT_TRUE(DailyRestarter);
  EXPECT_TRUE(DailyRestarter->Active());
  EXPECT_NEAR(DailyRestarter->RestartTime() * 86400.0, 4 * 3600 + 20 * 60 + 1, 0.01);
  EXPECT_EQ(DailyRestarter->ProtocolFile(), ProtocolFolder + QStringLiteral("/DailyRestart.txt"));
  // The save timer saves again and again.
  EXPECT_TRUE(waitFor([this] { return Calls.count(QStringLiteral("Save")) >= 2; }, 10000));
}

TEST_F(MailModuleTest, SaveTimerRunsOnAfterAFailedSave) {
  Service->Backend.SaveClasses = [this]() -> bool {
    ++Saves;
    throw std::runtime_error("Platte voll");
  };
  startAndInitialise();
  ASSERT_TRUE(waitFor([this] { return Saves >= 2; }, 10000));
  EXPECT_TRUE(Service->TimerSave.isActive());
  EXPECT_TRUE(hasEntry(QStringLiteral("TimerSaveTimer... Platte voll")));
}

TEST_F(MailModuleTest, StopRunsEveryStepInOrderAndSaves) {
  startAndInitialise();
  Calls.clear();
  Service->ServiceStop();
  EXPECT_EQ(Calls, (QStringList{QStringLiteral("WatchStop"), QStringLiteral("WatchStop"),
                                QStringLiteral("ShutDown"), QStringLiteral("Deactivate"),
                                QStringLiteral("Links"), QStringLiteral("Save"), QStringLiteral("Unbind")}));
  EXPECT_FALSE(Service->TimerSave.isActive());
  EXPECT_FALSE(Service->TimerSaveLogger.isActive());
  EXPECT_FALSE(Service->TimerCheckMailMessage.isActive());
  EXPECT_FALSE(DailyRestarter->Timer());
  const QByteArray journal = readFile(ProtocolFolder + QStringLiteral("/Runs.txt"));
  EXPECT_TRUE(journal.split('\n').first().trimmed().endsWith(";Stop;Velmora-Mail Service"))
      << journal.constData();
  // The hub is free again once stopped.
  EXPECT_FALSE(MyEventHandlerService->OnRestartService);
}

TEST_F(MailModuleTest, StopLogsEachFailingStepAndGoesOn) {
  startAndInitialise();
  Service->Backend.StopWatchTimer = []() -> bool { throw std::runtime_error("Uhr klemmt"); };
  Service->Backend.DeactivateMailServerSockets = [] { return false; };
  Service->Backend.SaveClasses = [this] {
    ++Saves;
    return true;
  };
  Service->ServiceStop();
  EXPECT_EQ(Saves, 1);
  EXPECT_TRUE(hasEntry(QStringLiteral("ServiceStop... WatchManager.StopTimer... Uhr klemmt")));
  EXPECT_TRUE(
      hasEntry(QStringLiteral("ServiceStop... MessageHandler.DeactivateServerSocket... fehlgeschlagen")));
  const QByteArray journal = readFile(ProtocolFolder + QStringLiteral("/Runs.txt"));
  EXPECT_TRUE(journal.split('\n').first().trimmed().endsWith(";Stop;Velmora-Mail Service"));
}

TEST_F(MailModuleTest, IniFileCases) {
  struct Case {
    const char* Name;
    const char* Ini;  // nullptr: no file
    const char* IP;
    qint32 Port;
  } cases[] = {
      {"missing", nullptr, "127.0.0.1", 15001},
      {"values", "[ServiceSocket]\nIP=10.1.2.3\nPort=15123\n", "10.1.2.3", 15123},
      {"no keys", "[ServiceSocket]\n", "127.0.0.1", 14090},
      {"bad port", "[ServiceSocket]\nIP=127.0.0.1\nPort=abc\n", "127.0.0.1", 14090},
      {"port out of range", "[ServiceSocket]\nIP=127.0.0.1\nPort=70000\n", "127.0.0.1", 14090},
      {"section and keys in other case", "[servicesocket]\r\nip = 10.1.2.4\r\nPORT = 15124\r\n", "10.1.2.4",
       15124},
      {"quoted address", "[ServiceSocket]\nIP=\"10.1.2.5\"\nPort=15125\n", "10.1.2.5", 15125},
  };
  for (const Case& c : cases) {
    QTemporaryDir dir;
    Service->ProgramFolder = dir.path();
    ServiceOptions->SetServiceIP("192.168.0.9");
    ServiceOptions->SetServicePort(15001);
    if (c.Ini) {
      ASSERT_TRUE(writeFile(Service->IniFileName(), c.Ini));
    }
    Service->ReadIniFile();
    EXPECT_EQ(ServiceOptions->ServiceIP(), QByteArray(c.IP)) << c.Name;
    EXPECT_EQ(ServiceOptions->ServicePort(), c.Port) << c.Name;
    if (!c.Ini) {
      EXPECT_EQ(readFile(Service->SampleIniFileName()),
                QByteArray("[ServiceSocket]\nIP=127.0.0.1\nPort=15001\n"));
      EXPECT_FALSE(QFileInfo::exists(Service->IniFileName()));
    } else {
      EXPECT_FALSE(QFileInfo::exists(Service->SampleIniFileName())) << c.Name;
    }
  }
}

TEST_F(MailModuleTest, UnwritableProgramFolderIsOnlyLogged) {
  // A program "folder" that is a plain file: no write can succeed there, whatever the
  // rights of the user running the tests.
  const QString notAFolder = Folder.filePath(QStringLiteral("plain-file"));
  ASSERT_TRUE(writeFile(notAFolder, "x"));
  Service->ProgramFolder = notAFolder;
  startAndInitialise();
  EXPECT_FALSE(QFileInfo::exists(Service->SampleIniFileName()));
  EXPECT_TRUE(hasEntry(QStringLiteral("VelmoraMailSrv_.ini")));
  // The service goes on: listener opened, timers armed.
  EXPECT_TRUE(Calls.contains(QStringLiteral("Activate 127.0.0.1:%1").arg(ServiceOptions->ServicePort())));
  EXPECT_TRUE(Service->TimerSave.isActive());
}

TEST_F(MailModuleTest, RestartWithoutScriptOnlyLogs) {
  // The restart runs the loop (processEvents) while it works.
  makeService(quietIntervals());
  startAndInitialise();
  Calls.clear();
  Service->StartRestartScript = [this](const QString&, const QString&) { return ScriptStarted = true; };
  MyEventHandlerService->RestartService();
  EXPECT_FALSE(ScriptStarted);
  EXPECT_TRUE(Calls.isEmpty());
  EXPECT_TRUE(Service->TimerSave.isActive());
  EXPECT_FALSE(ApplicationManager->HasApplicationState({asRestart}));
  EXPECT_TRUE(hasEntry(QStringLiteral("/Restart.cmd existiert nicht!")));
}

TEST_F(MailModuleTest, RestartRunsTheScriptAfterSavingWithoutTellingViewers) {
  // The restart runs the loop (processEvents) while it works.
  makeService(quietIntervals());
  startAndInitialise();
  const QString marker = Folder.filePath(QStringLiteral("restarted.txt"));
  // The script runs in the program folder; a plain file without an execute bit.
  ASSERT_TRUE(writeFile(Service->RestartFileName(), "echo \"$PWD\" > restarted.txt\n"));
  Calls.clear();
  EXPECT_TRUE(Service->DoRestartService(QStringLiteral("OnDailyRestart...")));
  EXPECT_EQ(Calls, (QStringList{QStringLiteral("WatchStop"), QStringLiteral("Links"),
                                QStringLiteral("Deactivate"), QStringLiteral("Save")}));
  EXPECT_TRUE(ApplicationManager->HasApplicationState({asRestart}));
  EXPECT_FALSE(Service->TimerSave.isActive());
  EXPECT_FALSE(Service->TimerCheckMailMessage.isActive());
  // The log-save timer keeps running through a restart.
  EXPECT_TRUE(Service->TimerSaveLogger.isActive());
  ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(marker) && !readFile(marker).isEmpty(); }, 10000));
  EXPECT_EQ(readFile(marker).trimmed(), QDir(Folder.path()).canonicalPath().toUtf8());
}

TEST_F(MailModuleTest, DailyRestarterCallsTheRestart) {
  startAndInitialise();
  ASSERT_TRUE(writeFile(Service->RestartFileName(), "true\n"));
  Service->StartRestartScript = [this](const QString& Script, const QString& WorkingFolder) {
    ScriptStarted = Script.endsWith(QStringLiteral("/Restart.cmd")) && !WorkingFolder.isEmpty();
    return true;
  };
  ASSERT_TRUE(DailyRestarter->OnDoRestartApp);
  DailyRestarter->OnDoRestartApp(DailyRestarter);
  EXPECT_TRUE(ScriptStarted);
  EXPECT_FALSE(Calls.contains(QStringLiteral("ShutDown")));
}

// Without "Restart.cmd" the service goes on: the restarter's states must not stop its work.
TEST_F(MailModuleTest, DailyRestartWithoutScriptLeavesTheServiceWorking) {
  startAndInitialise();
  ASSERT_FALSE(QFileInfo::exists(Service->RestartFileName()));
  ApplicationManager->IncludeApplicationState(asExitProcess);
  ApplicationManager->IncludeApplicationState(asRestart);
  ASSERT_TRUE(DailyRestarter->OnDoRestartApp);
  DailyRestarter->OnDoRestartApp(DailyRestarter);
  EXPECT_FALSE(ScriptStarted);
  EXPECT_FALSE(ApplicationManager->HasApplicationState({asRestart}));
  EXPECT_FALSE(ApplicationManager->WantShutDown());
  EXPECT_TRUE(Service->TimerSave.isActive());
}

}  // namespace

namespace {

TEST_F(MailModuleTest, StopBeforeInitialisationSavesNothing) {
  start();
  Service->ServiceStop();
  EXPECT_FALSE(Calls.contains(QStringLiteral("Load")));
  EXPECT_FALSE(Calls.contains(QStringLiteral("Save")));
  EXPECT_FALSE(Service->TimerIniApplication.isActive());
  // The delayed initialisation never runs after the stop.
  EXPECT_FALSE(waitFor([this] { return Service->Initialised(); }, 200));
}

}  // namespace

namespace {

// A client that starts before the next timed save reads the tables from their files: a
// mail the service has sent must be in them as sent, or the client sends it again.
TEST_F(MailModuleTest, AMailTheServerAcceptedIsSavedAtOnce) {
  makeService(quietIntervals());
  startAndInitialise();
  Calls.clear();
  ASSERT_TRUE(MailManager->OnReadySMTP);
  MailManager->OnReadySMTP(nullptr, nullptr);
  EXPECT_EQ(Calls, QStringList{QStringLiteral("Save")});
  // A failing save is reported; the send itself is done.
  Service->Backend.SaveClasses = [] { return false; };
  MailManager->OnReadySMTP(nullptr, nullptr);
  EXPECT_TRUE(hasEntry(QStringLiteral("OnReadySMTP... fehlgeschlagen")));
  Service->ServiceStop();
  EXPECT_FALSE(MailManager->OnReadySMTP);
}

TEST_F(MailModuleTest, HubEventsReachTheirHandlers) {
  QByteArrayList rebuilt;
  int readyDownloads = 0;
  Service->Backend.ReBuildIndex = [&rebuilt](const QByteArray& Konto, const QByteArray& Mail) {
    rebuilt << Konto + '/' + Mail;
  };
  Service->Backend.ReadyDownloadMails = [&readyDownloads] { ++readyDownloads; };
  startAndInitialise();
  MyEventHandlerService->ReBuildIndex(nullptr, "K1", "M1");
  MyEventHandler->ReadyDownloadMails();
  EXPECT_EQ(rebuilt, QByteArrayList{"K1/M1"});
  EXPECT_EQ(readyDownloads, 1);
  // The watchdog is armed by a new connection, the import by a new mail.
  EXPECT_FALSE(Service->TimerCheckbombardement.isActive());
  int watchdogTicks = 0;
  Service->OnCheckbombardementTick = [&watchdogTicks] { ++watchdogTicks; };
  MyEventHandlerService->Checkbombardement(nullptr);
  EXPECT_TRUE(Service->TimerCheckbombardement.isActive());
  // One shot: one check a second after the last accept, then quiet until the next one.
  EXPECT_TRUE(waitFor([&] { return watchdogTicks == 1; }, 5000));
  EXPECT_FALSE(waitFor([&] { return watchdogTicks > 1; }, 2500));
  EXPECT_FALSE(Service->TimerCheckbombardement.isActive());
  Service->OnCheckbombardementTick = nullptr;
  Service->TimerCheckMailMessage.stop();
  MyEventHandlerService->CheckMailMessages(nullptr);
  EXPECT_TRUE(Service->TimerCheckMailMessage.isActive());
  Service->ServiceStop();
  Service->Backend.ReBuildIndex = nullptr;
  Service->Backend.ReadyDownloadMails = nullptr;
  // Once stopped, the hubs reach nothing of the module.
  MyEventHandlerService->ReBuildIndex(nullptr, "K2", "M2");
  EXPECT_EQ(rebuilt.size(), 1);
}

}  // namespace
