#pragma once
// The one way this program opens a file or link for the user: foundation's ShellOpen calls
// the hook ShellManager->OnOpenUrl, which InstallGuiServices fills with OpenWithDesktop. It
// hands the link to the desktop's opener and nothing else (never a shell line, never a program
// with parameters), and only what the desktop shows rather than runs:
// - links with the scheme http, https or mailto;
// - local files and folders, except a file the desktop would run: a ".desktop" entry, content
//   starting with "#!" or with the ELF header, a file with an execute bit, or a file of an
//   executable type (Windows programs and installers, Java archives). Such a file is left where
//   it is and named in a ptError entry.
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

// The desktop's opener (QDesktopServices::openUrl); tests put a recording stand-in in its place.
using TDesktopOpenService = std::function<bool(const QUrl&)>;

// The guarded opener: true when the link was handed to the desktop and it accepted it. A refusal
// writes one ptError entry and sets the text GetLastErrorText gives (SetShellOpenError).
bool OpenWithDesktop(const QUrl& Url);

// Sets OpenWithDesktop as ShellManager->OnOpenUrl (client and tray notifier alike).
void InstallDesktopOpener();

// Why the desktop would run this local file instead of showing it; empty when it would show it
// (folders and files that cannot be read included: the desktop reports those itself).
QString DesktopWouldRun(const QString& LocalFile);

// Replaces the desktop's opener; an empty one restores QDesktopServices::openUrl. Answers the
// previous one.
TDesktopOpenService SetDesktopOpenService(TDesktopOpenService Service);

// A stand-in of the desktop's opener for the time it lives: records every link handed on and
// answers Answer. Nothing reaches the real desktop meanwhile.
class RecordingDesktopService {
 public:
  explicit RecordingDesktopService(bool Answer = true);
  ~RecordingDesktopService();
  RecordingDesktopService(const RecordingDesktopService&) = delete;
  RecordingDesktopService& operator=(const RecordingDesktopService&) = delete;

  QList<QUrl> Opened;
  bool Answer = true;

 private:
  TDesktopOpenService Previous;
};
