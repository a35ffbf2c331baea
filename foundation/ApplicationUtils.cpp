#include "ApplicationUtils.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include "DataRoot.h"

TApplicationManager::TApplicationManager(const QString& programFolder) : FProgramFolder(programFolder) {}

void TApplicationManager::IncludeApplicationState(TApplicationState aApplicationState) {
  FStates.fetch_or(TApplicationStates{aApplicationState}.bits());
}

void TApplicationManager::ExcludeApplicationState(TApplicationState aApplicationState) {
  FStates.fetch_and(~TApplicationStates{aApplicationState}.bits());
}

bool TApplicationManager::HasApplicationState(TApplicationStates aApplicationStates) const {
  return ApplicationStates().intersects(aApplicationStates);
}

bool TApplicationManager::WantShutDown() const {
  return HasApplicationState({asClosing, asShutDownDeactivateServer, asShutDown, asRestart});
}

bool TApplicationManager::AnyProcessing() const {
  return HasApplicationState({asPollingDirectory_, asRunningCriticalProcess, asRestart});
}

QString TApplicationManager::markerFolder() const {
  return FProgramFolder.isEmpty() ? ApplicationPath() : FProgramFolder;
}

bool TApplicationManager::IsTeamHarlenzRechner() {
  if (FTeamHarlenzTested) return FTeamHarlenz;
  const QString name = QStringLiteral("/TeamHarlenz.txt");
  QString file = markerFolder() + name;
  if (!QFile::exists(file)) {
    // The data folder global holds the placeholder until the folder set-up has run.
    const QString dataFolder = MyProgramDataFolder == QLatin1String(FolderPlaceholder)
                                   ? platform::dataRoot() + QStringLiteral("/Velmora/Mail")
                                   : MyProgramDataFolder;
    file = dataFolder + name;
  }
  bool on = false;
  QFile f(file);
  if (f.exists() && f.open(QIODevice::ReadOnly)) {
    const QByteArray content = f.readAll();
    const QByteArray code =
        platform::deploymentSetting(QLatin1String(MakerMachineCodeSettingKey), QString(), true).toLatin1();
    // An empty code would let an empty file switch the mode on.
    on = !code.isEmpty() && content == code;
  }
  FTeamHarlenz = on;
  FTeamHarlenzTested = true;
  return FTeamHarlenz;
}

bool TApplicationManager::IsDemoModus() {
  if (!FDemoTested) {
    FDemo = QFile::exists(markerFolder() + QStringLiteral("/DemoModus.txt"));
    FDemoTested = true;
  }
  return FDemo;
}

bool TApplicationManager::IsAdminModus() {
  if (!FAdminTested) {
    FAdmin = QFile::exists(markerFolder() + QStringLiteral("/Admin.txt"));
    FAdminTested = true;
  }
  return FAdmin;
}

TApplicationManager* ApplicationManager = nullptr;

QString ApplicationPath() {
  return platform::programFolder();
}

void WaitWithMessages(int Milliseconds) {
  if (Milliseconds <= 0 || !QCoreApplication::instance()) return;
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  timer.start(Milliseconds);
  loop.exec();
}

QString ApplicationTitle;
QString ApplicationExeName;
double ApplicationStart = 0;
QString ApplicationVersion;
quint8 ApplicationVersionH = 0;
quint8 ApplicationVersionN = 0;
quint8 ApplicationVersionA = 0;
quint8 ApplicationVersionC = 0;
double ApplicationExeFileDate = 0;
QString ApplicationPathShortName;
QString MyComputerName;

QString AnwendungsdatenAppFolder;
QString AnwendungsdatenAppSystemFolder;
QString AnwendungsdatenFolder;
QString ArchiveFolder;
QString AttachmentsFolder;
QString BackGroundFolder;
QString BackupFolder;
QString C_ProgrammeFolder;
QString DatabaseFolder;
QString DownloadsFolder;
QString EigeneDateienAppFolder;
QString EigeneDateienAppSystemFolder;
QString EigeneDateienFolder;
QString ExportFolder;
QString GemeinsameDateienAppFolder;
QString HelpFolder;
QString ImageFolder;
QString ImportFolder;
QString MailsFolder;
QString MyProgramDataFolder;
QString MySystemFolder;
QString OptionsFolder;
QString PDFFolder;
QString ProgramDataFolder;
QString ProtocolFolder;
QString RegistryFolder;
QString ReportFolder;
QString SymbolsFolder;
QString SystemFolder;
QString TempFolder;
QString TemplateFolder;
QString UpdateFolder;
QString UsersPuplicDocumentsFolder;
QString WorkstationsFolder;
