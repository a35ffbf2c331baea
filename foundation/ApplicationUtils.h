#pragma once
// The program-wide state set, the special modes that marker files beside the program switch
// on, the program folder, the folder globals and a wait that keeps events running.
#include <QString>
#include <atomic>
#include <initializer_list>

enum TApplicationState : quint8 {
  asLoading = 0,
  asClosing = 1,
  asCreatingScreenShot = 2,
  asCreatingActiveWindowScreenShot = 3,
  asCreatingActiveControlScreenShot = 4,
  asFormCreate = 5,
  asFormShow = 6,
  asFormClose = 7,
  asFormDestroy = 8,
  asShutDownDisconnectClients = 9,
  asShutDownDeactivateServer = 10,
  asShutDown = 11,
  asRestart = 12,
  asOnlyRunRestarter_ = 13,
  asMessageBoxIsShowing = 14,
  asModalWindowIsShowing = 15,
  asExtractUpdates = 16,
  asPollingDirectory_ = 17,
  asRunningCriticalProcess = 18,
  asExitProcess = 19,
  asInitialisize = 20,
};

// A set of up to 32 states, one bit each.
class TApplicationStates {
 public:
  constexpr TApplicationStates() = default;
  constexpr TApplicationStates(std::initializer_list<TApplicationState> states) {
    for (auto s : states) FBits |= bit(s);
  }
  constexpr static TApplicationStates fromBits(quint32 bits) {
    TApplicationStates s;
    s.FBits = bits;
    return s;
  }
  constexpr quint32 bits() const { return FBits; }
  constexpr bool contains(TApplicationState s) const { return (FBits & bit(s)) != 0; }
  constexpr bool isEmpty() const { return FBits == 0; }
  constexpr void insert(TApplicationState s) { FBits |= bit(s); }
  constexpr void remove(TApplicationState s) { FBits &= ~bit(s); }
  constexpr bool intersects(TApplicationStates other) const { return (FBits & other.FBits) != 0; }
  friend constexpr bool operator==(TApplicationStates a, TApplicationStates b) { return a.FBits == b.FBits; }

 private:
  constexpr static quint32 bit(TApplicationState s) { return quint32(1) << quint32(s); }
  quint32 FBits = 0;
};

class TApplicationManager {
 public:
  // programFolder: where the marker files are looked for; empty means ApplicationPath().
  explicit TApplicationManager(const QString& programFolder = QString());

  TApplicationStates ApplicationStates() const { return TApplicationStates::fromBits(FStates.load()); }
  void SetApplicationStates(TApplicationStates States) { FStates.store(States.bits()); }

  void IncludeApplicationState(TApplicationState aApplicationState);
  void ExcludeApplicationState(TApplicationState aApplicationState);
  void IncludeApplicationStatePolling() { IncludeApplicationState(asPollingDirectory_); }
  void ExcludeApplicationStatePolling() { ExcludeApplicationState(asPollingDirectory_); }

  // True when any of the given states is set; false for an empty list.
  bool HasApplicationState(TApplicationStates aApplicationStates) const;
  // The program is going down: closing, deactivating the server, shutting down or restarting.
  bool WantShutDown() const;
  // Something that must not be interrupted runs: polling, a critical process or a restart.
  bool AnyProcessing() const;

  // The marker tests look at the disk once per run and keep their first answer.
  bool IsTeamHarlenzRechner();
  bool IsDemoModus();
  bool IsAdminModus();

 private:
  QString markerFolder() const;

  // Read by the service's stop steps on another thread.
  std::atomic<quint32> FStates{0};
  QString FProgramFolder;
  bool FTeamHarlenzTested = false, FTeamHarlenz = false;
  bool FDemoTested = false, FDemo = false;
  bool FAdminTested = false, FAdmin = false;
};

extern TApplicationManager* ApplicationManager;

// Folder of the executable, without a trailing separator.
QString ApplicationPath();

// Lets events run for the given time, then returns; returns at once for 0 or less, or when
// there is no application object. Waits in an event loop, so the wait costs no processor time.
void WaitWithMessages(int Milliseconds);

// The deployment setting holding the maker-machine code.
inline constexpr const char* MakerMachineCodeSettingKey = "MakerMachineCode";

// Program identity, filled by each program's start-up code.
extern QString ApplicationTitle;
extern QString ApplicationExeName;
extern double ApplicationStart;
extern QString ApplicationVersion;
extern quint8 ApplicationVersionH;
extern quint8 ApplicationVersionN;
extern quint8 ApplicationVersionA;
extern quint8 ApplicationVersionC;
extern double ApplicationExeFileDate;
extern QString ApplicationPathShortName;
extern QString MyComputerName;

// What a folder global holds from the program's start until the program-folder set-up
// assigns it.
inline constexpr const char* FolderPlaceholder = ".:.";

extern QString AnwendungsdatenAppFolder;
extern QString AnwendungsdatenAppSystemFolder;
extern QString AnwendungsdatenFolder;
extern QString ArchiveFolder;
extern QString AttachmentsFolder;
extern QString BackGroundFolder;
extern QString BackupFolder;
extern QString C_ProgrammeFolder;
extern QString DatabaseFolder;
extern QString DownloadsFolder;
extern QString EigeneDateienAppFolder;
extern QString EigeneDateienAppSystemFolder;
extern QString EigeneDateienFolder;
extern QString ExportFolder;
extern QString GemeinsameDateienAppFolder;
extern QString HelpFolder;
extern QString ImageFolder;
extern QString ImportFolder;
extern QString MailsFolder;
extern QString MyProgramDataFolder;
extern QString MySystemFolder;
extern QString OptionsFolder;
extern QString PDFFolder;
extern QString ProgramDataFolder;
extern QString ProtocolFolder;
extern QString RegistryFolder;
extern QString ReportFolder;
extern QString SymbolsFolder;
extern QString SystemFolder;
extern QString TempFolder;
extern QString TemplateFolder;
extern QString UpdateFolder;
extern QString UsersPuplicDocumentsFolder;
extern QString WorkstationsFolder;
