#include "FoundationGlobals.h"

#include "ApplicationUtils.h"
#include "ColorUtilsFMX.h"
#include "DailyRestarterUtils.h"
#include "DataRoot.h"
#include "DebugManagerUtils.h"
#include "LangUtils.h"
#include "LoggerUtils.h"
#include "MyEventHandlerUtils.h"
#include "OptionsUtils.h"
#include "ProgressManagerUtils.h"
#include "PropManagerUtils.h"
#include "ProtocolUtils.h"
#include "SecurityUtils.h"
#include "ShellUtils.h"
#include "SpeicherManagerUtils.h"
#include "WSAUtils.h"
#include "WindowsUtils.h"
#include "ZipUtils.h"

namespace {

void startFolder(QString& Folder) {
  Folder = QLatin1String(FolderPlaceholder);
}

template <QString* Folder>
constexpr TProgramValue folder(const char* Name) {
  return programglobals::Value<Folder>(
      Name, +[] { startFolder(*Folder); });
}
#define VELMORA_FOLDER(Global) folder<&Global>(#Global)

template <int* Index>
constexpr TProgramValue imageIndex(const char* Name) {
  return programglobals::Value<Index>(
      Name, +[] { *Index = -1; });
}
#define VELMORA_IMAGE_INDEX(Global) imageIndex<&Global>(#Global)

void startWindowsVersion() {
  QString text, name;
  ActiveWindowsVersion = GetWindowsVersion(text, name);
}

void createColorRows() {
  ColorRows = new TColorRows();
  ColorRows->Initialisize();
}

// The values a program's start-up code and folder set-up fill.
constexpr TProgramValue Values[] = {
    VELMORA_VALUE(ApplicationTitle),
    VELMORA_VALUE(ApplicationExeName),
    VELMORA_VALUE(ApplicationStart),
    VELMORA_VALUE(ApplicationVersion),
    VELMORA_VALUE(ApplicationVersionH),
    VELMORA_VALUE(ApplicationVersionN),
    VELMORA_VALUE(ApplicationVersionA),
    VELMORA_VALUE(ApplicationVersionC),
    VELMORA_VALUE(ApplicationExeFileDate),
    VELMORA_VALUE(ApplicationPathShortName),
    VELMORA_VALUE(MyComputerName),
    VELMORA_VALUE(ActiveWindowsVersion, startWindowsVersion),
    VELMORA_FOLDER(AnwendungsdatenAppFolder),
    VELMORA_FOLDER(AnwendungsdatenAppSystemFolder),
    VELMORA_FOLDER(AnwendungsdatenFolder),
    VELMORA_FOLDER(ArchiveFolder),
    VELMORA_FOLDER(AttachmentsFolder),
    VELMORA_FOLDER(BackGroundFolder),
    VELMORA_FOLDER(BackupFolder),
    VELMORA_FOLDER(C_ProgrammeFolder),
    VELMORA_FOLDER(DatabaseFolder),
    VELMORA_FOLDER(DownloadsFolder),
    VELMORA_FOLDER(EigeneDateienAppFolder),
    VELMORA_FOLDER(EigeneDateienAppSystemFolder),
    VELMORA_FOLDER(EigeneDateienFolder),
    VELMORA_FOLDER(ExportFolder),
    VELMORA_FOLDER(GemeinsameDateienAppFolder),
    VELMORA_FOLDER(HelpFolder),
    VELMORA_FOLDER(ImageFolder),
    VELMORA_FOLDER(ImportFolder),
    VELMORA_FOLDER(MailsFolder),
    VELMORA_FOLDER(MyProgramDataFolder),
    VELMORA_FOLDER(MySystemFolder),
    VELMORA_FOLDER(OptionsFolder),
    VELMORA_FOLDER(PDFFolder),
    VELMORA_FOLDER(ProgramDataFolder),
    VELMORA_FOLDER(ProtocolFolder),
    VELMORA_FOLDER(RegistryFolder),
    VELMORA_FOLDER(ReportFolder),
    VELMORA_FOLDER(SymbolsFolder),
    VELMORA_FOLDER(SystemFolder),
    VELMORA_FOLDER(TempFolder),
    VELMORA_FOLDER(TemplateFolder),
    VELMORA_FOLDER(UpdateFolder),
    VELMORA_FOLDER(UsersPuplicDocumentsFolder),
    VELMORA_FOLDER(WorkstationsFolder),
    VELMORA_IMAGE_INDEX(iiRombusBlue),
    VELMORA_IMAGE_INDEX(iiRombusAqua),
    VELMORA_IMAGE_INDEX(iiRombusYellow),
    VELMORA_IMAGE_INDEX(iiRombusPetrol),
    VELMORA_IMAGE_INDEX(iiRombusBrown),
    VELMORA_IMAGE_INDEX(iiRombusRed),
    VELMORA_IMAGE_INDEX(iiRombusOrange),
};

// In the order of a program's start: the deployment settings and the object counters first
// (every record counts itself from its creation to its end), then what the start handlers
// use in turn (application state and folders, the debug log, protocol entries, machine
// services, the options record, the event hubs, the run journal and the daily restarter).
constexpr TProgramObject Objects[] = {
    VELMORA_OBJECT(platform::deploymentSettings),
    VELMORA_OBJECT(SpeicherManager),
    VELMORA_OBJECT(GuiServices),
    VELMORA_OBJECT(EventHandler),
    VELMORA_OBJECT(DebugManager),
    VELMORA_OBJECT(ApplicationManager),
    VELMORA_OBJECT(MyApplicationManager),
    // The debug log's lines carry the machine's name, which the shell manager keeps.
    VELMORA_OBJECT(ShellManager),
    VELMORA_OBJECT(Logger),
    VELMORA_OBJECT(ProtocolManager),
    VELMORA_OBJECT(WindowsManager),
    VELMORA_OBJECT(AppHandler),
    VELMORA_OBJECT(LangManager),
    VELMORA_OBJECT(PropManager),
    VELMORA_OBJECT(ProgressManager),
    VELMORA_OBJECT(SecurityManager),
    VELMORA_OBJECT(ZipManager),
    VELMORA_OBJECT(WSAManager),
    // Its defaults include the login value, a digest of the security manager.
    VELMORA_OBJECT(Options),
    VELMORA_OBJECT(MyEventHandler),
    VELMORA_OBJECT(RunsManager),
    VELMORA_OBJECT(DailyRestarter),
    VELMORA_OBJECT(ColorRows, createColorRows),
};

}  // namespace

void CreateFoundationGlobals() {
  StartProgramValues(Values);
  CreateProgramObjects(Objects);
}

void FreeFoundationGlobals() {
  if (platform::deploymentSettings) platform::setDeploymentReport(nullptr);
  FreeProgramObjects(Objects);
  ClearProgramValues(Values);
}

void ListFoundationGlobals(TProgramGlobalsList& List) {
  List.Add(Objects);
  List.Add(Values);
}
