#pragma once
// What the client's main() does before and around its main window: the display platform, the
// GUI hooks of the foundation and the program icon.
#include <functional>
#include <memory>

class QWidget;
class TfrmMain;

namespace platform {
class TerminationSignals;
}

// Takes the X11 platform (through XWayland) when the user chose none and both a Wayland and
// an X display are there: Wayland lets no program place its windows, which the drop-downs need.
void ChooseDisplayPlatform();

// Fills the foundation's GUI hooks: busy cursor, beep and shadow, the single-instance message
// in a message box, and the hand-over of a later start, which brings `MainForm` to the front
// when it asks for the main window's class name.
void InstallClientGuiHooks(std::function<TfrmMain*()> MainForm);

// The program icon of the glyph folder for every window; a theme icon stands in when it is
// missing.
void SetProgramIcon();

// SIGTERM, SIGINT and the end of the desktop session close the main window like its close box,
// so its shutdown saves the tables before the service sees the connection close. The signals
// take this way as long as the returned route lives.
std::unique_ptr<platform::TerminationSignals> CloseOnStopRequests(QWidget& MainWindow);
