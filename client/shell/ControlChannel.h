#pragma once
// A local socket through which a process on the same machine reads what the running client
// shows (the side bar, the live view, the open windows, the tray) and has the screen written to
// a picture. It opens only when the environment names its socket ("VELMORA_CONTROL_SOCKET", a
// path in a folder of the caller's own); it never acts on the program: clicks and keys come the
// way a user's do, through the display server. One request per line, one JSON answer per line:
//   sidebar            the side bar's buttons (caption, count, bold, place), its footer, the lamp
//   view               the live view's name, its edits, its rows
//   windows            the visible top-level windows with their edits
//   popup              the side bar's context menu rows
//   tray               the tray icon's X11 window and the tray menu's entries
//   shot NAME          the whole screen as NAME (letters, digits, "-", "_", ".png") beside the socket
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QLocalServer;
class TfrmMain;

class TControlChannel : public QObject {
 public:
  // MainWindow answers the program's main window, or nullptr while there is none.
  explicit TControlChannel(std::function<TfrmMain*()> MainWindow, QObject* Parent = nullptr);
  ~TControlChannel() override;

  // Opens the socket the environment names; false (nothing opened) when it names none or the
  // socket cannot be opened.
  bool OpenFromEnvironment();
  // The answer to one request line, without its line end.
  QByteArray Answer(const QByteArray& Request);

  static constexpr const char* EnvironmentVariable = "VELMORA_CONTROL_SOCKET";

 private:
  std::function<TfrmMain*()> FMainWindow;
  std::unique_ptr<QLocalServer> FServer;
  QString FFolder;
};
