/*
 * Prepares the process around the main window through the environment, the foundation's hooks and
 * the application object. ChooseDisplayPlatform has to run before QApplication is constructed,
 * because Qt reads the variable there, while SetProgramIcon needs that object to exist. The hooks
 * and the stop route act later, from callbacks that reach the window.
 */
#include "ClientProgram.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QSessionManager>
#include <QStyle>
#include <QWidget>

#include "ApplicationUtils.h"
#include "DialogService.h"
#include "GlyphPainter.h"
#include "GuiServices.h"
#include "MainFrm.h"
#include "ShellUtils.h"
#include "TerminationSignals.h"

void ChooseDisplayPlatform() {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
  if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "xcb");
}

void InstallClientGuiHooks(std::function<TfrmMain*()> MainForm) {
  InstallGuiServices();
  ShellManager->OnShowMessage = ShowMessageFiller();
  // MainForm is asked at each activation, so while there is no window the request is dropped.
  ShellManager->OnActivateWindow = [MainForm = std::move(MainForm)](const QString& WindowName) {
    if (TfrmMain* form = MainForm ? MainForm() : nullptr) form->ActivateFromOtherInstance(WindowName);
  };
}

void SetProgramIcon() {
  QIcon icon;
  const QString file = glyphs::glyphFolder16(ApplicationPath()) + u'/' + glyphs::programIconFile();
  // A QIcon built from a missing file can still be non-null, which would skip both fallbacks;
  // hence the test first.
  if (QFileInfo(file).isFile()) icon = QIcon(file);
  if (icon.isNull()) icon = QIcon::fromTheme(QStringLiteral("mail-unread"));
  if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
  QApplication::setWindowIcon(icon);
}

std::unique_ptr<platform::TerminationSignals> CloseOnStopRequests(QWidget& MainWindow) {
  // The window is captured by reference, so the route must be released before the window is
  // destroyed.
  auto route = std::make_unique<platform::TerminationSignals>([&MainWindow] { MainWindow.close(); });
  route->install();
#if QT_CONFIG(sessionmanager)
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, &MainWindow,
                   [&MainWindow](QSessionManager&) { MainWindow.close(); });
#endif
  return route;
}
