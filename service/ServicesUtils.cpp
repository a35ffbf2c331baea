/*
 * Lists, queries, starts, stops, installs and removes the user's systemd services by running
 * systemctl --user, and looks up rows in a separate table of peers. Calls that put a service name
 * on the command line check it first, then hand it to runSystemCtl, whose text output becomes
 * TUnitLine rows or a state number; error texts are reported through ProtocolManager, which has to
 * be set by then. EnumServicesEx and ReadLocalServices refill the shared ServiceItems, while
 * LocalServiceExist and DisplayItems read only what the last refill left there. The systemctl
 * calls block the calling thread until the program ends or times out.
 */
#include "ServicesUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <vector>

#include "AtomicFile.h"
#include "Cp1252.h"
#include "DateUtils.h"
#include "ProtocolUtils.h"
#include "TokenizerUtils.h"

VELMORA_PROPERTIES(TServiceItem, published<&Self::DisplayName, &Self::SetDisplayName>("DisplayName"),
                   published<&Self::ServiceName, &Self::SetServiceName>("ServiceName"),
                   published<&Self::Status, &Self::SetStatus>("Status"),
                   published<&Self::ServiceType, &Self::SetServiceType>("ServiceType"))
VELMORA_PROPERTIES(TServiceItems)
VELMORA_PROPERTIES(TServicesManager, published<&Self::FServiceItems>("ServiceItems"))

VELMORA_PROPERTIES(TSocket, published<&Self::Created, &Self::SetCreated>("Created"),
                   published<&Self::RemoteIP, &Self::SetRemoteIP>("RemoteIP"),
                   published<&Self::RemotePort, &Self::SetRemotePort>("RemotePort"),
                   published<&Self::ComputerName, &Self::SetComputerName>("ComputerName"),
                   published<&Self::WindowsUser, &Self::SetWindowsUser>("WindowsUser"),
                   published<&Self::ComputerDateTime, &Self::SetComputerDateTime>("ComputerDateTime"),
                   published<&Self::ArbeitsplatzName, &Self::SetArbeitsplatzName>("ArbeitsplatzName"),
                   published<&Self::MacAddress, &Self::SetMacAddress>("MacAddress"),
                   published<&Self::IdentityID, &Self::SetIdentityID>("IdentityID"),
                   published<&Self::EmailAdresse, &Self::SetEmailAdresse>("EmailAdresse"),
                   published<&Self::EmailName, &Self::SetEmailName>("EmailName"),
                   published<&Self::ConnectBegin, &Self::SetConnectBegin>("ConnectBegin"),
                   published<&Self::ConnectEnd, &Self::SetConnectEnd>("ConnectEnd"),
                   published<&Self::Password, &Self::SetPassword>("Password"))
VELMORA_PROPERTIES(TSockets)

QString TServiceItem::DisplayState() const {
  // The numbers are those of TServiceState. stateOf yields 1 to 4 only, so 5 and 7 appear only
  // when Status was set some other way.
  switch (FStatus) {
    case 1:
      return QStringLiteral("gestoppt");
    case 2:
      return QStringLiteral("wird gestartet");
    case 3:
      return QStringLiteral("wird gestoppt");
    case 4:
      return QStringLiteral("gestartet");
    case 5:
      return QStringLiteral("wird fortgesetzt");
    case 7:
      return QStringLiteral("pausiert");
    default:
      return QString();
  }
}

QString TServiceItem::DisplayType() const {
  // EnumServicesEx sets 16 for each service it lists, so its items read "eigener Prozess".
  switch (FServiceType) {
    case 1:
      return QStringLiteral("Gerätetreiber");
    case 2:
      return QStringLiteral("Dateitreiber");
    case 16:
      return QStringLiteral("eigener Prozess");
    case 32:
      return QStringLiteral("teilt Prozess");
    default:
      return QString();
  }
}

// Sets the two names only; Status and ServiceType are left to the caller, as EnumServicesEx does
// right after. Duplicates are not looked for.
TServiceItem* TServiceItems::AddItem(const QByteArray& DisplayName, const QByteArray& Name) {
  TServiceItem* item = Add();
  item->SetDisplayName(DisplayName);
  item->SetServiceName(Name);
  return item;
}

// Searches the list in memory and does not ask systemctl, so the answer is as old as the last
// refill. ServiceExist is the variant that asks anew.
bool TServicesManager::LocalServiceExist(const QByteArray& Service) const {
  for (int i = 0; i < FServiceItems->Count(); ++i)
    if (SameAnsiText(FServiceItems->GetItem(i)->ServiceName(), Service)) return true;
  return false;
}

QByteArray TServicesManager::DisplayItems() const {
  QByteArray result;
  for (int i = 0; i < FServiceItems->Count(); ++i) {
    const TServiceItem* item = FServiceItems->GetItem(i);
    // The names are stored as CP1252 bytes already, so only the state and type texts are
    // converted. An item with status 4 and type 16 gives "My Foo;foo;gestartet;eigener Prozess"
    // and CR LF.
    result += item->DisplayName() + ';' + item->ServiceName() + ';' +
              platform::toCp1252(item->DisplayState()) + ';' + platform::toCp1252(item->DisplayType()) +
              "\r\n";
  }
  return result;
}

namespace {

// Unit names only: never an option, a path or a pattern.
bool validServiceName(const QString& Name) {
  // The first character may not be "-", or systemctl would read the name as an option. "/" is not
  // accepted anywhere, because the name also becomes part of a file path below the unit folder.
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.@:-]*$"));
  return Name.size() <= 200 && pattern.match(Name).hasMatch();
}

// Both spellings are accepted: "foo" and "foo.service" give "foo.service". The test is
// case-sensitive.
QString unitOf(const QString& Name) {
  return Name.endsWith(QLatin1String(".service")) ? Name : Name + QStringLiteral(".service");
}

// Never yields 0, which GetStatus keeps for "unknown". A reloading unit is still up and counts as
// running; "inactive", "failed" and any other word, even an empty one, count as stopped.
quint32 stateOf(const QString& ActiveState) {
  if (ActiveState == QLatin1String("active") || ActiveState == QLatin1String("reloading"))
    return ServiceStateRunning;
  if (ActiveState == QLatin1String("activating")) return ServiceStateStartPending;
  if (ActiveState == QLatin1String("deactivating")) return ServiceStateStopPending;
  return ServiceStateStopped;
}

}  // namespace

// One call of the service-manager program; false (with the error text) when it did not
// run or ended with an error.
static bool runSystemCtl(const QString& Program, const QStringList& Args, QByteArray& Output,
                         QString& Error) {
  // Error is written only on failure, so callers may preset it. Output is replaced once the
  // program has ended, even if the exit code is not 0.
  QProcess process;
  process.start(Program, QStringList{QStringLiteral("--user")} + Args);
  // Up to 10 s for the start and 120 s for the run, since start and stop wait for their jobs. On a
  // timeout the error text is taken before kill, and the short wait afterwards lets the killed
  // process be collected before QProcess is destroyed.
  if (!process.waitForStarted(10000) || !process.waitForFinished(120000)) {
    Error = process.errorString();
    process.kill();
    process.waitForFinished(1000);
    return false;
  }
  Output = process.readAllStandardOutput();
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    Error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    // A program that fails silently still gets a text: exit code 5 without error output becomes
    // "Exit-Code 5".
    if (Error.isEmpty()) Error = QStringLiteral("Exit-Code ") + QString::number(process.exitCode());
    return false;
  }
  return true;
}

// One parsed row of list-units: Name without ".service", ActiveState as the word systemd prints,
// to be translated by stateOf.
struct TUnitLine {
  QString Name, Display, ActiveState;
};

// The user's service units with their descriptions and states.
static bool listServiceUnits(const QString& Program, std::vector<TUnitLine>& Units, QString& Error) {
  QByteArray output;
  // --all adds the inactive units. --no-legend and --plain drop the header, the footer and the
  // leading marks, so that the unit name is the first field of a row.
  if (!runSystemCtl(Program,
                    {QStringLiteral("list-units"), QStringLiteral("--type=service"), QStringLiteral("--all"),
                     QStringLiteral("--no-legend"), QStringLiteral("--plain")},
                    output, Error))
    return false;
  for (const QByteArray& raw : output.split('\n')) {
    // The columns are unit, load, active, sub and description. simplified() folds the padding
    // between them, so a single blank separates the fields; "foo.service loaded active running My
    // Foo" gives Name "foo", ActiveState "active" and Display "My Foo". Runs of blanks inside a
    // description shrink to one as well.
    const QStringList fields = QString::fromUtf8(raw).simplified().split(u' ');
    // Skips the empty piece after the last line feed and rows that are not services. Four fields
    // are enough, because the description may be missing; the name then stands in for it.
    if (fields.size() < 4 || !fields[0].endsWith(QLatin1String(".service"))) continue;
    TUnitLine unit{fields[0].chopped(8), fields.mid(4).join(u' '), fields[2]};
    if (unit.Display.isEmpty()) unit.Display = unit.Name;
    Units.push_back(unit);
  }
  return true;
}

QStringList TServicesManager::EnumServices(const QString& Machine) {
  QStringList list;
  // Another machine gives an empty list without a message, the same result as a failed listing.
  if (!Machine.isEmpty()) return list;
  std::vector<TUnitLine> units;
  QString error;
  if (!listServiceUnits(SystemCtl, units, error)) {
    ProtocolManager->SendToMainThread(ptException,
                                      QStringLiteral("TServicesManager.EnumServices... ") + error);
    return list;
  }
  // The name comes last, so readers cut at the last ";" and a description may contain one itself.
  // Sorting therefore goes by the display name.
  for (const TUnitLine& unit : units) list << unit.Display + u';' + unit.Name;
  list.sort();
  return list;
}

bool TServicesManager::EnumServicesEx(const QString&) {
  // Cleared before the listing, so a failure leaves ServiceItems empty rather than outdated. The
  // items keep the order of systemctl; they are not sorted as in EnumServices.
  FServiceItems->Clear();
  std::vector<TUnitLine> units;
  QString error;
  if (!listServiceUnits(SystemCtl, units, error)) {
    ProtocolManager->SendToMainThread(ptException,
                                      QStringLiteral("TServicesManager.EnumServicesEx... ") + error);
    return false;
  }
  for (const TUnitLine& unit : units) {
    TServiceItem* item =
        FServiceItems->AddItem(platform::toCp1252(unit.Display), platform::toCp1252(unit.Name));
    item->SetStatus(stateOf(unit.ActiveState));
    item->SetServiceType(ServiceTypeOwnProcess);
  }
  return true;
}

bool TServicesManager::ReadLocalServices() {
  FServiceItems->Clear();
  for (const QString& line : EnumServices(QString())) {
    // "A;B;foo" is cut at index 3 into the display name "A;B" and the service name "foo". State
    // and type are not part of these lines, so they are not set here.
    const qsizetype cut = line.lastIndexOf(u';');
    FServiceItems->AddItem(platform::toCp1252(line.left(cut)), platform::toCp1252(line.mid(cut + 1)));
  }
  return false;
}

QByteArray TServicesManager::DisplayServicesList(const QString&) {
  // The result can be ignored: after a failed listing ServiceItems is empty, and so is the
  // returned text.
  EnumServicesEx(QString());
  return DisplayItems();
}

// Runs a full listing on each call. The listed names have no ".service", so Service has to be
// given without it, unlike in GetStatus, Start and Stop.
bool TServicesManager::ServiceExist(const QString& Machine, const QString& Service) {
  for (const QString& line : EnumServices(Machine))
    if (line.mid(line.lastIndexOf(u';') + 1).compare(Service, Qt::CaseInsensitive) == 0) return true;
  return false;
}

quint32 TServicesManager::GetStatus(const QString& Machine, const QString& Service) {
  if (!Machine.isEmpty() || !validServiceName(Service)) return 0;
  QByteArray output;
  QString error;
  // systemctl show succeeds for an unknown unit too and reports LoadState=not-found; the exit code
  // alone does not tell whether the service exists.
  if (!runSystemCtl(SystemCtl,
                    {QStringLiteral("show"), QStringLiteral("--property=LoadState"),
                     QStringLiteral("--property=ActiveState"), unitOf(Service)},
                    output, error)) {
    ProtocolManager->SendToMainThread(ptError, QStringLiteral("TServicesManager.GetStatus... ") + error);
    return 0;
  }
  QString load, active;
  for (const QByteArray& raw : output.split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    // The lines are recognised by their key, so their order does not matter. 10 and 12 are the
    // lengths of "LoadState=" and "ActiveState=".
    if (line.startsWith(QLatin1String("LoadState="))) load = line.mid(10);
    if (line.startsWith(QLatin1String("ActiveState="))) active = line.mid(12);
  }
  if (load.isEmpty() || load == QLatin1String("not-found")) return 0;
  return stateOf(active);
}

// A state of 0, for an unknown service or a failed query, also answers false.
bool TServicesManager::IsRunning(const QString& Machine, const QString& Service) {
  return GetStatus(Machine, Service) == ServiceStateRunning;
}

bool TServicesManager::Start(const QString& Machine, const QString& ServiceName) {
  if (!Machine.isEmpty() || !validServiceName(ServiceName)) return false;
  QByteArray output;
  QString error;
  // systemctl waits until the start job has finished.
  if (!runSystemCtl(SystemCtl, {QStringLiteral("start"), unitOf(ServiceName)}, output, error)) {
    ProtocolManager->SendToMainThread(ptError, QStringLiteral("ServicesManager.Start Service ") +
                                                   ServiceName + QStringLiteral(": ") + error);
    return false;
  }
  // Success of the command is not enough; the state is asked again. A unit that does its work and
  // ends at once is inactive by then and answers false.
  return GetStatus(Machine, ServiceName) == ServiceStateRunning;
}

bool TServicesManager::Stop(const QString& Machine, const QString& ServiceName) {
  if (!Machine.isEmpty() || !validServiceName(ServiceName)) return false;
  QByteArray output;
  QString error;
  if (!runSystemCtl(SystemCtl, {QStringLiteral("stop"), unitOf(ServiceName)}, output, error)) {
    ProtocolManager->SendToMainThread(ptError, QStringLiteral("ServicesManager.Stop Service ") + ServiceName +
                                                   QStringLiteral(": ") + error);
    return false;
  }
  // A unit that ended as "failed" counts as stopped here, because stateOf maps it to
  // ServiceStateStopped.
  return GetStatus(Machine, ServiceName) == ServiceStateStopped;
}

QStringList TServicesManager::EnumServices0() {
  return EnumServices(QString());
}

// The configured folder wins, then XDG_CONFIG_HOME, then ~/.config; an empty variable counts as
// unset. UnitFolder only decides where files are written and removed and is not passed on to
// systemctl.
static QString userUnitFolder(const QString& Configured) {
  if (!Configured.isEmpty()) return Configured;
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
  return config + QStringLiteral("/systemd/user");
}

// systemd reads "%" and "$" in ExecStart as specifiers; a quoted, escaped path stays literal.
static QString unitFileArgument(const QString& Path) {
  QString escaped = Path;
  // Backslashes have to be doubled first; done after the quotes, it would double the ones just
  // added. /opt/a b/50% ends up as "/opt/a b/50%%", quotes included, so the blank does not split
  // the path.
  escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
  escaped.replace(u'%', QStringLiteral("%%")).replace(u'$', QStringLiteral("$$"));
  return u'"' + escaped + u'"';
}

// A line feed in a path or display name would end its line in the unit file and let the rest be
// read as a further directive. Tabs are refused too; an empty text passes.
static bool cleanUnitText(const QString& Text) {
  for (QChar c : Text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  return true;
}

bool TServicesManager::RegisterService(const QString& Machine, const QString& ServiceFile,
                                       const QString& ServiceName, const QString& DisplayName) {
  // A refused argument returns false without a message and before anything is written. The path
  // must be absolute because the service does not start in the caller's working directory.
  if (!Machine.isEmpty() || !validServiceName(ServiceName) || ServiceFile.isEmpty() ||
      !QFileInfo(ServiceFile).isAbsolute() || !cleanUnitText(ServiceFile) || !cleanUnitText(DisplayName))
    return false;
  const QString folder = userUnitFolder(UnitFolder);
  QDir().mkpath(folder);
  // The two-argument form of arg() replaces both places in one pass, so a "%2" inside the display
  // name is not filled in with the path.
  const QByteArray unit =
      QStringLiteral(
          "[Unit]\n"
          "Description=%1\n"
          "\n"
          "[Service]\n"
          "ExecStart=%2\n"
          "\n"
          "[Install]\n"
          "WantedBy=default.target\n")
          .arg(DisplayName.isEmpty() ? ServiceName : DisplayName, unitFileArgument(ServiceFile))
          .toUtf8();
  if (!platform::writeFileAtomic(folder + u'/' + unitOf(ServiceName), unit)) return false;
  QByteArray output;
  QString error;
  // daemon-reload makes systemd read the new file before enable uses it. The && keeps the error of
  // the first command that failed.
  const bool created =
      runSystemCtl(SystemCtl, {QStringLiteral("daemon-reload")}, output, error) &&
      runSystemCtl(SystemCtl, {QStringLiteral("enable"), unitOf(ServiceName)}, output, error);
  if (!created)
    ProtocolManager->SendToMainThread(ptError,
                                      QStringLiteral("TServicesManager.RegisterService... ") + error);
  ReadLocalServices();
  return created;
}

bool TServicesManager::UnregisterService(const QString& Machine, const QString& ServiceName) {
  if (!Machine.isEmpty() || !validServiceName(ServiceName)) return false;
  const QString file = userUnitFolder(UnitFolder) + u'/' + unitOf(ServiceName);
  // Only units whose file lies in this folder can be removed, although listings also show services
  // from other places.
  if (!QFileInfo::exists(file)) return false;
  QByteArray output;
  QString error;
  // A unit that is not enabled cannot be disabled; that is no reason to keep it.
  runSystemCtl(SystemCtl, {QStringLiteral("disable"), unitOf(ServiceName)}, output, error);
  // Removed only after disable, which still needs the file to find the unit. The ".d" folder holds
  // the drop-in of ChangeServiceConfig2 and would otherwise apply to a later service of the same
  // name. The result depends on this removal alone; a running service is not stopped.
  const bool deleted = QFile::remove(file);
  QDir(file + QStringLiteral(".d")).removeRecursively();
  runSystemCtl(SystemCtl, {QStringLiteral("daemon-reload")}, output, error);
  ReadLocalServices();
  return deleted;
}

bool TServicesManager::InstallLocalService(const QString& ServiceFile, const QString& ServiceName,
                                           const QString& DisplayName) {
  const bool ok = RegisterService(QString(), ServiceFile, ServiceName, DisplayName);
  // Comes on top of the message RegisterService may have sent, and is the only one when the
  // arguments were refused.
  if (!ok)
    ProtocolManager->SendToMainThread(
        ptException, QStringLiteral("TServicesManager.InstallLocalService... ") + ServiceName);
  return ok;
}

bool TServicesManager::UninstallLocalService(const QString& ServiceName) {
  const bool ok = UnregisterService(QString(), ServiceName);
  if (!ok)
    ProtocolManager->SendToMainThread(
        ptException, QStringLiteral("TServicesManager.UninstallLocalService... ") + ServiceName);
  return ok;
}

bool TServicesManager::ChangeServiceConfig(const QString& Machine, const QString& ServiceName) {
  if (!Machine.isEmpty() || !validServiceName(ServiceName)) return false;
  QByteArray output;
  QString error;
  if (!runSystemCtl(SystemCtl, {QStringLiteral("enable"), unitOf(ServiceName)}, output, error)) {
    ProtocolManager->SendToMainThread(ptError,
                                      QStringLiteral("ServicesManager.ChangeServiceConfig... ") + error);
    return false;
  }
  return true;
}

bool TServicesManager::ChangeServiceConfig2(const QString& Machine, const QString& ServiceName) {
  if (!Machine.isEmpty() || !validServiceName(ServiceName)) return false;
  // A drop-in is merged with the unit's own settings, so the unit file written by RegisterService
  // stays unchanged.
  const QString dropIn = userUnitFolder(UnitFolder) + u'/' + unitOf(ServiceName) + QStringLiteral(".d");
  QDir().mkpath(dropIn);
  const QByteArray text =
      "[Unit]\nStartLimitIntervalSec=60\nStartLimitBurst=3\n\n[Service]\nRestart=on-failure\nRestartSec=5\n";
  QByteArray output;
  // Preset for the case that writing fails: the || then skips runSystemCtl, which would otherwise
  // supply the text.
  QString error = QStringLiteral("drop-in not written");
  if (!platform::writeFileAtomic(dropIn + QStringLiteral("/restart.conf"), text) ||
      !runSystemCtl(SystemCtl, {QStringLiteral("daemon-reload")}, output, error)) {
    ProtocolManager->SendToMainThread(ptError,
                                      QStringLiteral("ServicesManager.ChangeServiceConfig... ") + error);
    return false;
  }
  return true;
}

TSocket::TSocket(TCollection* Collection) : TVisibleCollectionItem(Collection), FCreated(Now()) {}

TSocket* TSockets::SocketOfID(const QByteArray& ID) const {
  const int index = IndexOfID(ID);
  return index >= 0 ? GetItem(index) : nullptr;
}

TSocket* TSockets::SocketOfEmailAdresse(const QByteArray& Address) const {
  // Rows without an address hold an empty one; without this check an empty search would find the
  // first of them.
  if (Address.isEmpty()) return nullptr;
  for (int i = 0; i < Count(); ++i)
    if (SameAnsiText(GetItem(i)->EmailAdresse(), Address)) return GetItem(i);
  return nullptr;
}

TSocket* TSockets::SocketOfPeerAddrAndPort(const QByteArray& PeerAddr, qint32 PeerPort) const {
  if (PeerAddr.isEmpty()) return nullptr;
  // The address is compared byte by byte, so "::1" does not find a row that holds
  // "0:0:0:0:0:0:0:1".
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->RemoteIP() == PeerAddr && GetItem(i)->RemotePort() == PeerPort) return GetItem(i);
  return nullptr;
}

// Both start as null and have to be assigned before use.
TServicesManager* ServicesManager = nullptr;
TSockets* Sockets = nullptr;
