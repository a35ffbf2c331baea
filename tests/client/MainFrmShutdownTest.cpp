// The main window's timers, its caption and its shutdown (offscreen): handlers are fired
// through the timers' own signals instead of waiting for them.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSessionManager>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <stdexcept>

#include "ApplicationUtils.h"
#include "ClientProgram.h"
#include "DataRoot.h"
#include "DialogService.h"
#include "FMXForm.h"
#include "FileHandlerUtils.h"
#include "LoggerUtils.h"
#include "MainFrm.h"
#include "OptionsUtils.h"
#include "ProtocolCapture.h"
#include "RegistryUtils.h"
#include "ServiceConnectorUtils.h"
#include "TerminationSignals.h"
#include "TestSupport.h"

namespace {

// Fires the timer's signal, as its tick would.
void Fire(QTimer* Timer) {
  // The direct connection runs the connected handlers before this returns, so effects can be
  // checked on the next line. Only the signal is raised: the timer's own state is untouched, so
  // whether it is active afterwards is down to the handler. For a single-shot timer too, Qt's stop
  // at expiry is bypassed.
  ASSERT_TRUE(QMetaObject::invokeMethod(Timer, "timeout", Qt::DirectConnection));
}

// Installs an answering dialog service for the test's lifetime.
class Answers {
 public:
  // Install takes ownership of the new service, and FService keeps a plain pointer to it for
  // reading the recorded texts. That pointer is good only while the service stays installed, which
  // is the lifetime of this object.
  Answers() : FService(new AnsweringDialogService) {
    FPrevious = DialogService::Install(std::unique_ptr<DialogService>(FService));
  }
  ~Answers() { DialogService::Install(std::move(FPrevious)); }
  AnsweringDialogService& Service() { return *FService; }

 private:
  AnsweringDialogService* FService;
  std::unique_ptr<DialogService> FPrevious;
};

// The windows here work on process-wide objects (ApplicationManager, FileHandler,
// ServiceConnector, the static StartSteps), so whatever a test leaves there reaches the next one.
// TearDown resets part of it. Tests that close a window take asClosing and asFormClose back
// themselves, and tests whose save is a stub write the pending change at their end.
class MainWindowTimers : public ::testing::Test {
 protected:
  void TearDown() override {
    // StartSteps is static and may hold lambdas that refer to a finished test's locals; fresh
    // steps drop them.
    TfrmMain::StartSteps = TfrmMain::TStartSteps();
    // The initialisation arms this timer on the global connector, and neither StopTimers nor the
    // end of the window can be relied on to stop it.
    ServiceConnector->StopConnectTimer();
    ApplicationManager->ExcludeApplicationState(asRestart);
  }

  // Runs the initialisation's handler directly instead of waiting the second its timer would take.
  // On return the periodic timers and the service link's timer are running.
  std::unique_ptr<TfrmMain> StartedWindow() {
    auto form = std::make_unique<TfrmMain>();
    form->show();
    form->TimerInitialisizeTimer();
    return form;
  }
};

// A table change that the next save writes.
void ChangeATable() {
  // Appending to the current value makes it differ on every call, so a repeated call counts as a
  // change again.
  Options->SetDatensicherungFolder(Options->DatensicherungFolder() + QStringLiteral("x"));
  ASSERT_TRUE(FileHandler->IsClassesChanged());
}

TEST_F(MainWindowTimers, TheSavingTimersSaveChangedTablesAndTickAgainAfterAFailingSave) {
  auto form = StartedWindow();
  struct Case {
    const char* name;
    QTimer* timer;
    int interval;
    const char* where;
  };
  const Case cases[] = {
      {"10 s", form->TimerSetActions, 10000, "TfrmMain.TimerSetActionsTimer... "},
      {"30 s", form->TimerSave, 30000, "TfrmMain.TimerSaveTimer... "},
  };
  // What the initialisation changed.
  FileHandler->SaveClasses();
  // Each round must begin with unchanged tables, because its first tick expects no save. The save
  // before the loop and the one at the end of the body see to that.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.timer->interval(), c.interval);
    int saves = 0;
    // The stub counts without writing, so the tables stay changed after the second tick. The
    // failing tick below therefore finds work without another ChangeATable, and saves runs 0, 1,
    // 2.
    form->SaveClasses = [&] { ++saves; };
    Fire(c.timer);
    // Nothing changed: nothing saved.
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(c.timer->isActive());

    ChangeATable();
    Fire(c.timer);
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(c.timer->isActive());

    // Listening starts just before the failing tick. The expected entry is the handler's own
    // prefix followed by the exception's text, which shows which of the two handlers caught it.
    testsupport::ProtocolCapture capture;
    form->SaveClasses = [&] {
      ++saves;
      throw std::runtime_error("Datenträger voll");
    };
    Fire(c.timer);
    EXPECT_EQ(saves, 2);
    EXPECT_TRUE(capture.has(ptException, QLatin1String(c.where) + QStringLiteral("Datenträger voll")));
    // The failure stops nothing: the next tick tries again.
    EXPECT_TRUE(c.timer->isActive());
    EXPECT_FALSE(ApplicationManager->ApplicationStates().contains(asRunningCriticalProcess));
    // The throwing stub refers to this round's counter, while the window lives on into the next
    // round, so it is replaced before the counter goes.
    form->SaveClasses = [] { FileHandler->SaveClasses(); };
    FileHandler->SaveClasses();
  }
}

TEST_F(MainWindowTimers, TheCriticalStateHoldsOnlyWhileTheTablesAreSaved) {
  TfrmMain form;
  bool critical = false;
  // Sampled from inside the save, the only moment at which the state should be set; after the call
  // it must be gone again.
  form.SaveClasses = [&] {
    critical = ApplicationManager->ApplicationStates().contains(asRunningCriticalProcess);
  };
  ChangeATable();
  form.SaveChangedClasses();
  EXPECT_TRUE(critical);
  EXPECT_FALSE(ApplicationManager->ApplicationStates().contains(asRunningCriticalProcess));
  // The stub wrote nothing, so the change is written here rather than left for the next test.
  FileHandler->SaveClasses();
}

TEST_F(MainWindowTimers, TheOneShotTimersDoTheirWorkOnce) {
  auto form = StartedWindow();
  int checks = 0;
  // Set after the initialisation, so the count covers just the tick fired below.
  TfrmMain::StartSteps.CheckOnlineUpdates = [&](TfrmMain*) { ++checks; };
  EXPECT_EQ(form->TimerOnlineUpdates->interval(), 5000);
  Fire(form->TimerOnlineUpdates);
  EXPECT_EQ(checks, 1);
  EXPECT_FALSE(form->TimerOnlineUpdates->isActive());

  // A plain object is enough here: the QPointer turns null when the object is destroyed, which
  // proves the handler really deleted it.
  form->HTTPSManager = std::make_unique<QObject>();
  QPointer<QObject> manager = form->HTTPSManager.get();
  EXPECT_EQ(form->TimerFreeAndNilHTTPSManager->interval(), 5000);
  form->TimerFreeAndNilHTTPSManager->start();
  Fire(form->TimerFreeAndNilHTTPSManager);
  EXPECT_TRUE(manager.isNull());
  EXPECT_FALSE(form->TimerFreeAndNilHTTPSManager->isActive());

  EXPECT_EQ(form->TimerUpdateCaption->interval(), 5000);
  // A wrong title makes the handler's work visible. Unlike the two timers above, this one repeats
  // and must still be active after its tick.
  form->setWindowTitle(QStringLiteral("alt"));
  Fire(form->TimerUpdateCaption);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Velmora Mail"));
  EXPECT_TRUE(form->TimerUpdateCaption->isActive());
}

TEST_F(MainWindowTimers, EachArmingOfTheRestartReminderGivesOneMessage) {
  Answers answers;
  TfrmMain form;
  EXPECT_EQ(form.TimerWantRestart->interval(), 5000);
  // The second round shows that the reminder can be armed again after it has fired; two armings
  // must give exactly two texts.
  for (int i = 0; i < 2; ++i) {
    form.WantRestart();
    EXPECT_TRUE(form.TimerWantRestart->isActive());
    Fire(form.TimerWantRestart);
    EXPECT_FALSE(form.TimerWantRestart->isActive());
  }
  EXPECT_EQ(answers.Service().Texts(),
            QStringList(2, QStringLiteral("Bitte starten Sie die Applikation neu!")));
}

TEST_F(MainWindowTimers, StopTimersLeavesTheServiceLinkAndTheRestartTimerRunning) {
  auto form = StartedWindow();
  // The initialisation armed the service link's first attempt.
  EXPECT_EQ(ServiceConnector->ConnectTimer().interval(), 2000);
  // These are started by hand so that the checks after StopTimers mean something: a timer that
  // never ran would pass as stopped.
  form->TimerRestart->start();
  form->TimerWantRestart->start();
  form->TimerFreeAndNilHTTPSManager->start();
  form->StopTimers();
  for (QTimer* t : {form->TimerInitialisize, form->TimerSetActions, form->TimerSave, form->TimerOnlineUpdates,
                    form->TimerWantRestart, form->TimerUpdateCaption, form->TimerFreeAndNilHTTPSManager})
    EXPECT_FALSE(t->isActive()) << t->interval();
  EXPECT_TRUE(form->TimerRestart->isActive());
  EXPECT_TRUE(ServiceConnector->ConnectTimer().isActive());
}

TEST_F(MainWindowTimers, TheRestartTimerDoesNothingUnlessARestartWasAsked) {
  auto form = StartedWindow();
  int restarts = 0;
  // asRestart is not set here, so the tick must only stop its own timer. The window goes on
  // working, as the still active save timer shows.
  form->OnRestartProgram = [&](const QString&) { ++restarts; };
  EXPECT_EQ(form->TimerRestart->interval(), 1000);
  form->TimerRestart->start();
  Fire(form->TimerRestart);
  EXPECT_FALSE(form->TimerRestart->isActive());
  EXPECT_EQ(restarts, 0);
  EXPECT_TRUE(form->TimerSave->isActive());
}

TEST_F(MainWindowTimers, TheRestartSavesReleasesTheGuardAndStartsTheProgramFromItsFolder) {
  auto form = StartedWindow();
  // All stubs write into one list, so a single comparison checks both that each step ran and in
  // which order. The guard has to be free before the new process starts, or that process could
  // find it still held.
  QStringList steps;
  TfrmMain::StartSteps.ShowBalloon = [&](TfrmMain*, const QString& Text) {
    steps << QStringLiteral("balloon ") + Text;
  };
  TfrmMain::StartSteps.FreeTray = [&](TfrmMain*) { steps << QStringLiteral("tray freed"); };
  form->SaveClasses = [&] { steps << QStringLiteral("save"); };
  form->OnReleaseInstanceGuard = [&] { steps << QStringLiteral("guard released"); };
  form->OnRestartProgram = [&](const QString& Exe) { steps << QStringLiteral("start ") + Exe; };
  ChangeATable();
  testsupport::ProtocolCapture capture;
  // This state is what lets the tick go through with the restart; the timer itself need not be
  // running, since Fire raises its signal directly.
  ApplicationManager->IncludeApplicationState(asRestart);
  Fire(form->TimerRestart);
  EXPECT_EQ(steps,
            (QStringList{QStringLiteral("balloon Velmora Mail wird neu gestartet"), QStringLiteral("save"),
                         QStringLiteral("guard released"), QStringLiteral("tray freed"),
                         QStringLiteral("start ") + ApplicationPath() + QStringLiteral("/VelmoraMail")}));
  EXPECT_TRUE(capture.has(ptInfo, QStringLiteral("Restart VelmoraMail...")));
  EXPECT_FALSE(form->TimerSave->isActive());
  // The window that goes with the process does not save a second time.
  form->close();
  // The recording stub left the tables changed, so a second save would have had something to write
  // and would show up as a second entry.
  EXPECT_EQ(steps.count(QStringLiteral("save")), 1);
  FileHandler->SaveClasses();
}

TEST_F(MainWindowTimers, ClosingSavesBeforeTheServiceLinkClosesThenThePlacement) {
  auto form = StartedWindow();
  QStringList steps;
  int ends = 0;
  form->OnProgramEnd = [&] { ++ends; };
  // The connector's timer is what would reconnect: it still runs when the tables are saved.
  form->SaveClasses = [&] {
    // The checks sit inside the stub because they hold at this moment only: the window's timers
    // are already stopped, the link's timer is not yet.
    steps << QStringLiteral("save");
    EXPECT_TRUE(ServiceConnector->ConnectTimer().isActive());
    EXPECT_FALSE(form->TimerSave->isActive());
    FileHandler->SaveClasses();
  };
  ChangeATable();
  // Two distinct, unusual numbers, so that Left and Top can be found in the settings file and
  // cannot be mixed up.
  form->move(321, 123);
  form->close();
  EXPECT_EQ(steps, QStringList{QStringLiteral("save")});
  EXPECT_FALSE(FileHandler->IsClassesChanged());
  EXPECT_FALSE(ServiceConnector->ConnectTimer().isActive());
  EXPECT_FALSE(ServiceConnector->Connected());
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(form->Closed());
  EXPECT_EQ(form->FileRegistry(), nullptr);
  const TApplicationStates states = ApplicationManager->ApplicationStates();
  EXPECT_TRUE(states.contains(asClosing));
  EXPECT_TRUE(states.contains(asFormClose));
  // The placement went into the window's settings file.
  const QString ini = RegistryFolder + u'/' + RegistriesList->UserName() + QStringLiteral("/frmMain.Ini");
  const QByteArray stored = testsupport::readFile(ini);
  EXPECT_TRUE(stored.contains("Left=321")) << stored.constData();
  EXPECT_TRUE(stored.contains("Top=123")) << stored.constData();

  // A second close (the signal after the close box) runs nothing again.
  form->show();
  form->close();
  EXPECT_EQ(steps.size(), 1);
  EXPECT_EQ(ends, 1);
  // The states live in the global manager and TearDown does not clear them; left set, later
  // windows would start out in a closing application.
  ApplicationManager->ExcludeApplicationState(asClosing);
  ApplicationManager->ExcludeApplicationState(asFormClose);
}

TEST_F(MainWindowTimers, AFailingFinalSaveStillClosesTheLinkAndTheWindow) {
  auto form = StartedWindow();
  int ends = 0;
  form->OnProgramEnd = [&] { ++ends; };
  // The exception must be caught within the close handling and logged there. The steps after the
  // save, closing the link and reporting the program's end, still have to run.
  form->SaveClasses = [] { throw std::runtime_error("Datenträger voll"); };
  testsupport::ProtocolCapture capture;
  form->close();
  EXPECT_TRUE(capture.has(ptException, QStringLiteral("FormCloseQuery... Datenträger voll")));
  EXPECT_FALSE(ServiceConnector->ConnectTimer().isActive());
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(form->isVisible());
  ApplicationManager->ExcludeApplicationState(asClosing);
  ApplicationManager->ExcludeApplicationState(asFormClose);
}

// The program's stop requests take the close box's way: the tables are saved while the link
// to the service is still kept up, then the link closes and the program ends.
TEST_F(MainWindowTimers, SignalsAndTheSessionsEndCloseTheWindowLikeItsCloseBox) {
  struct Case {
    const char* name;
    std::function<void()> ask;
  };
  const Case cases[] = {
      {"SIGTERM", [] { ASSERT_EQ(::raise(SIGTERM), 0); }},
      {"SIGINT", [] { ASSERT_EQ(::raise(SIGINT), 0); }},
      {"end of the desktop session",
       [] {
         // The application's own session manager, as the desktop's logout reaches it.
         QSessionManager* session = qApp->findChild<QSessionManager*>();
         ASSERT_NE(session, nullptr);
         emit qApp->commitDataRequest(*session);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto form = StartedWindow();
    // Declared after the window and so destroyed before it: no stop request can be routed to a
    // window that is gone.
    const std::unique_ptr<platform::TerminationSignals> route = CloseOnStopRequests(*form);
    // Must hold before anything is raised, because without a handler SIGTERM or SIGINT would end
    // the test process itself.
    ASSERT_TRUE(route->installed());
    QStringList steps;
    int ends = 0;
    form->OnProgramEnd = [&] { ++ends; };
    form->SaveClasses = [&] {
      steps << QStringLiteral("save");
      EXPECT_TRUE(ServiceConnector->ConnectTimer().isActive());
      FileHandler->SaveClasses();
    };
    ChangeATable();
    c.ask();
    // The request may be carried out only after the raise has returned, so the test waits up to
    // five seconds for the window to close.
    EXPECT_TRUE(testsupport::waitFor([&] { return form->Closed(); }, 5000));
    EXPECT_EQ(steps, QStringList{QStringLiteral("save")});
    EXPECT_FALSE(FileHandler->IsClassesChanged());
    EXPECT_FALSE(ServiceConnector->ConnectTimer().isActive());
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(form->isVisible());
    // Cleared in every round, so that the next way of asking meets a window in a running
    // application.
    ApplicationManager->ExcludeApplicationState(asClosing);
    ApplicationManager->ExcludeApplicationState(asFormClose);
  }
}

// A stop request in the first second, before the tables were loaded, writes no table.
TEST_F(MainWindowTimers, ClosingBeforeTheInitialisationSavesNoTable) {
  TfrmMain form;
  int saves = 0, ends = 0;
  form.SaveClasses = [&] { ++saves; };
  form.OnProgramEnd = [&] { ++ends; };
  form.show();
  // Showing the window arms the initialisation.
  EXPECT_TRUE(form.TimerInitialisize->isActive());
  EXPECT_EQ(form.TimerInitialisize->interval(), 1000);
  // The event loop does not run between show and close, so the one-second timer cannot fire and
  // the initialisation has certainly not happened.
  form.close();
  EXPECT_EQ(saves, 0);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(form.TimerInitialisize->isActive());
  ApplicationManager->ExcludeApplicationState(asClosing);
  ApplicationManager->ExcludeApplicationState(asFormClose);
}

// One row per machine and window state; the expected caption follows from the three flags. For
// example, maker without presentation and not shown gives name, version and memory but no control
// count.
struct CaptionCase {
  const char* name;
  bool maker;
  bool presentation;
  bool shown;
};

// The caption of the maker's machines: name, version, memory size and the FMX form's
// control count (once the window reaches the form).
TEST(MainWindowCaption, ShowsVersionMemoryAndControlsOnlyOnTheMakersMachinesOutsideAPresentation) {
  const CaptionCase cases[] = {
      {"ordinary machine", false, false, true},
      {"maker's machine", true, false, true},
      {"maker's machine before the first show", true, false, false},
      {"maker's machine, presentation", true, true, true},
  };
  const QByteArray code =
      platform::deploymentSetting(QLatin1String(MakerMachineCodeSettingKey), QString(), true).toLatin1();
  // Stops the test before any global has been replaced, so nothing needs restoring on this path.
  ASSERT_FALSE(code.isEmpty());
  const QString savedVersion = ApplicationVersion;
  TApplicationManager* const savedManager = ApplicationManager;
  for (const CaptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so a marker file written for one case cannot influence the next.
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    if (c.maker) {
      ASSERT_TRUE(testsupport::writeFile(program.path() + QStringLiteral("/TeamHarlenz.txt"), code));
    }
    if (c.presentation) {
      ASSERT_TRUE(testsupport::writeFile(program.path() + QStringLiteral("/DemoModus.txt"), ""));
    }
    // A manager of its own looks for the marker files in the temporary folder instead of the
    // program's. It takes over the real manager's states, so the folder is the difference that
    // counts.
    TApplicationManager markers(program.path());
    markers.SetApplicationStates(savedManager->ApplicationStates());
    ApplicationManager = &markers;
    {
      // The inner block destroys the window while ApplicationManager still points at this round's
      // manager; the real one is put back only afterwards.
      TfrmMain form;
      ApplicationVersion = QStringLiteral("3.4.5");
      if (c.shown) {
        form.show();
        // Showing arms the initialisation, which the caption does not need here.
        form.TimerInitialisize->stop();
      }
      form.UpdateCaption();
      const QString caption = form.windowTitle();
      if (!c.maker || c.presentation) {
        EXPECT_EQ(caption, QStringLiteral("Velmora Mail"));
      } else if (!c.shown) {
        // Accepts a whole number or one with a comma and two decimals, then the unit: "(512 B)"
        // and "(12,34 MB)" both fit. The end anchor rejects a control count after it.
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^Velmora Mail 3\\.4\\.5 \\(\\d+(,\\d\\d)? [KMG]?B\\)$"))
                .match(caption)
                .hasMatch())
            << caption.toStdString();
      } else {
        ASSERT_NE(form.FMXForm(), nullptr);
        // The expected count is read from the form itself, so the test does not depend on a fixed
        // number: 42 controls would give " (42)". It is escaped below because its parentheses
        // would otherwise form a regex group.
        const QString controls = QStringLiteral(" (%1)").arg(form.FMXForm()->GetControlsCount());
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^Velmora Mail 3\\.4\\.5 \\(\\d+(,\\d\\d)? [KMG]?B\\)") +
                               QRegularExpression::escape(controls) + u'$')
                .match(caption)
                .hasMatch())
            << caption.toStdString();
      }
    }
    // The replaced pointer refers to a local of this round, so it has to be restored before the
    // round ends.
    ApplicationManager = savedManager;
  }
  ApplicationVersion = savedVersion;
}

}  // namespace
