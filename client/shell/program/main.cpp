// The desktop client: mail, contacts and calendar, with the service as its back end.
#include <QApplication>

#include "ApplicationUtils.h"
#include "ClientGlobals.h"
#include "ClientProgram.h"
#include "ControlChannel.h"
#include "GlyphPainter.h"
#include "MainFrm.h"
#include "ShellUtils.h"
#include "TerminationSignals.h"
#include "ViewIMAPJobsUtils.h"
#include "ViewInterfaces.h"
#include "ViewKontakteUtils.h"
#include "ViewProtokollUtils.h"
#include "ViewServiceUtils.h"

VELMORA_FILE_VERSION("0.1.0.0")

namespace {

// The views the main form switches to, each made by its factory. A view that has no factory
// here shows an empty stand-in in its place.
void RegisterViews(TViewFactories& Views) {
  Views.Kontakte = CreateViewKontakte;
  Views.Protokoll = CreateViewProtokoll;
  Views.Service = CreateViewService;
  Views.IMAPJobs = CreateViewIMAPJobs;
}

}  // namespace

int main(int argc, char** argv) {
  ChooseDisplayPlatform();
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("VelmoraMail"));
  // The window may be hidden in the tray: the program ends when the main window closes
  // (OnProgramEnd), never because a last message box closed.
  QApplication::setQuitOnLastWindowClosed(false);
  // The engine starts with the program's objects, before any window or image list.
  TProgramGlobalsScope globals(ClientGlobals);

  TfrmMain* mainForm = nullptr;
  InstallClientGuiHooks([&mainForm] { return mainForm; });
  // A second start shows its message, hands the window class name over and ends here.
  TMutexHandle mutex = ShellManager->DoCreateMutex(QStringLiteral("VelmoraMailMutex"),
                                                   QLatin1String(TfrmMain::WindowClassName), true);

  // The painted glyphs join the copied ones before any image list loads them.
  glyphs::writeMissingDrawnGlyphs(glyphs::glyphFolder16(ApplicationPath()));
  SetProgramIcon();
  RegisterViews(ViewFactories());
  TfrmMain::UseTray(TfrmMain::StartSteps);

  int result = 0;
  {
    TfrmMain form;
    mainForm = &form;
    form.OnProgramEnd = [] { QCoreApplication::quit(); };
    form.OnReleaseInstanceGuard = [&mutex] { DoReleaseMutex(mutex); };
    const std::unique_ptr<platform::TerminationSignals> stopRequests = CloseOnStopRequests(form);
    form.show();
    // Only when the environment names its socket (end-to-end tests read the screen through it).
    TControlChannel control([&mainForm] { return mainForm; });
    control.OpenFromEnvironment();
    result = app.exec();
    mainForm = nullptr;
  }
  DoReleaseMutex(mutex);
  return result;
}
