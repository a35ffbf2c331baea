#pragma once
// Process, shell and machine identity: the single-instance guard, the process list,
// opening files and links, special folders, file icons, executable versions and the
// identifiers of this machine and its user.
#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QLocalServer;
class QLockFile;

// The operating-system family values that the peer identity carries. This platform is none
// of them, so it reports wvUnknown.
enum TWinVersion : quint8 {
  wvUnknown = 0,
  wvWin95 = 1,
  wvWin95OSR2 = 2,
  wvWin98 = 3,
  wvWin98SE = 4,
  wvWinME = 5,
  wvWinNT3 = 6,
  wvWinNT4 = 7,
  wvWin2000 = 8,
  wvWinXP = 9,
  wvVista = 10,
};

enum TShellFolder : quint8 {
  sfDESKTOP,
  sfINTERNET,
  sfPROGRAMS,
  sfCONTROLS,
  sfPRINTERS,
  sfPERSONAL,
  sfFAVORITES,
  sfSTARTUP,
  sfRECENT,
  sfSENDTO,
  sfBITBUCKET,
  sfSTARTMENU,
  sfMYMUSIC,
  sfMYVIDEO,
  sfDESKTOPDIRECTORY,
  sfDRIVES,
  sfNETWORK,
  sfNETHOOD,
  sfFONTS,
  sfTEMPLATES,
  sfCOMMON_STARTMENU,
  sfCOMMON_PROGRAMS,
  sfCOMMON_STARTUP,
  sfCOMMON_DESKTOPDIRECTORY,
  sfAPPDATA,
  sfPRINTHOOD,
  sfLOCAL_APPDATA,
  sfALTSTARTUP,
  sfCOMMON_ALTSTARTUP,
  sfCOMMON_FAVORITES,
  sfINTERNET_CACHE,
  sfCOOKIES,
  sfHISTORY,
  sfCOMMOMN_APPDATA,
  sfWINDOWS,
  sfSYSTEM,
  sfPROGRAM_FILES,
  sfMYPICTURES,
  sfPROFILE,
  sfSYSTEMX86,
  sfPROGRAM_FILES_COMMON,
  sfCOMMON_TEMPLATES,
  sfCOMMON_DOCUMENTS,
  sfCOMMON_ADMINTOOLS,
  sfADMINTOOLS,
  sfCOMMON_DokumenteUndEinstellungen,
};

// The named guard of a desktop program; null when none is held.
struct TMutex;
using TMutexHandle = TMutex*;

class TShellManager {
 public:
  TShellManager();
  ~TShellManager();

  // Takes the program-wide guard `aMutexString` (per user). When another instance holds it:
  // shows the single-instance message (with ShowError), asks that instance to bring its
  // window `WindowName` to the front and ends this process with exit code 0.
  TMutexHandle DoCreateMutex(const QString& aMutexString, const QString& WindowName, bool ShowError);
  void DoReleaseMutex(TMutexHandle aMutex);

  // Hooks that the GUI programs set; headless programs keep the defaults.
  // Opens a file or link with the desktop's default application; default: logs and fails.
  std::function<bool(const QUrl&)> OnOpenUrl;
  // Shows the single-instance message; default: the text goes to stderr.
  std::function<void(const QString&)> OnShowMessage;
  // A later instance asked this one to show its window of the given class name.
  std::function<void(const QString&)> OnActivateWindow;
  // Ends the process; default: immediate exit.
  std::function<void(int)> OnTerminateProcess;
  // Adds the small icon of a file (or folder) to the program's icon list, returns its index.
  std::function<int(const QString&)> OnLoadFileIcon;
  // The file's icon index in the shared icon list of the GUI, -1 when there is none.
  std::function<int(const QString&)> OnGetSystemIcon;

  // The per-user base name of the guard's lock file and hand-over socket.
  static QString MutexServerName(const QString& aMutexString);

  // The machine's name and address as first asked (GetCachedComputerName, GetMacAddress);
  // worker threads ask too.
  QMutex IdentityLock;
  QString ComputerNameCache;
  QByteArray MacAddressCache;
  // The icon index of each kind of file asked for so far (GetFileIconIndex).
  QHash<QString, int> FileIconCache;
};

extern TShellManager* ShellManager;
extern TWinVersion ActiveWindowsVersion;

void DoReleaseMutex(TMutexHandle& Handle);

// Processes: the full paths of the executables of every readable process of this machine.
void GetProcessListEx(QStringList& List, bool WithObjects = false);
bool IsProcessRunning(const QString& Name, bool FullPath);
qint64 GetProcessMemorySize();
// Starts a program detached; the parameters are split like a command line but never run
// through a shell. FailedStep names the step that was tried last.
bool CreateElevatedUserProcess(const QString& ExeName, const QString& Params, QString& FailedStep);

// Shell: opens the file (or a link such as "https:" or "mailto:") with its default
// application; the parameters cannot be passed on and are ignored. Returns 33 on success,
// 2 for a missing file and 31 when no application opened it (above 32 = success);
// GetLastErrorText then tells why.
int ShellOpen(quintptr Handle, const QString& FileName, const QString& Params = QString());
// Called by the OnOpenUrl hook when it refuses: the reason GetLastErrorText then gives.
void SetShellOpenError(const QString& Text);
QString GetShellFolder(TShellFolder ShellFolder);
// The identifier the special folder had on its original platform (kept for stored values).
int GetShellFolderID(TShellFolder ShellFolder);
QString GetLastErrorText();
int GetFileIconIndex(const QString& FileName);
int GetSystemIconIndex(const QString& FileName);
void ClearFileIconCache();

// Versions. An executable carries its version as the marker VELMORA_FILE_VERSION embeds.
bool GetFileVersionComplete(const QString& FileName, quintptr Handle, quint8& H, quint8& C, quint8& A,
                            quint8& N);
QString GetFileVersionString(const QString& FileName, quintptr Handle = 0, bool Strip = false);
TWinVersion GetWindowsVersion(QString& VersionText, QString& Name);
QString WindowsVersionName(TWinVersion Version);

// Identity.
QString ComputerName();
QString GetCachedComputerName(bool UseCache = true);
QString GetUsername();
QByteArray GetUniqueNumber(const QByteArray& Separator = QByteArray(), bool Short = false);
QByteArray FormatMac(const QByteArray& Hex, const QByteArray& Separator);
QByteArray GetMacAddress(const QByteArray& Separator = QByteArray());
// Forgets the cached MAC text and computer name (tests).
void ResetIdentityCaches();

// Embeds the version block into a program: VELMORA_FILE_VERSION("2.1.0.0") at file scope
// of the program's main source.
#define VELMORA_FILE_VERSION(text)                                           \
  extern "C" __attribute__((used)) const char velmora_file_version_block[] = \
      "\x01VelmoraFileVersion=" text "\x01";
