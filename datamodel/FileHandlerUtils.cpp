#include "FileHandlerUtils.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "ApplicationUtils.h"
#include "AtomicFile.h"
#include "ColorUtilsFMX.h"
#include "Cp1252.h"
#include "DailyRestarterUtils.h"
#include "IMAPJobsUtils.h"
#include "JunkItemsUtils.h"
#include "KalenderTblUtils.h"
#include "KategorienUtils.h"
#include "LoggerUtils.h"
#include "MailKontenTblUtils.h"
#include "MailServerTblUtils.h"
#include "OptionsUtils.h"
#include "ProtocolUtils.h"
#include "SearchTblUtils.h"
#include "ShellUtils.h"
#include "ViewMailPropsUtils.h"
#include "WindowsUtils.h"

VELMORA_PROPERTIES(TFileHandler)

// Kontakte, KontaktGruppen and ViewKontakteProps (0, 1, 2), from FileHandlerContactsUtils.cpp.
TPersistent* FileHandlerContactTable(int Index);
// The calendar record, and its default calendars when it holds none.
TPersistent* FileHandlerKalender();
void FileHandlerKalenderDefaults();

namespace {

TPersistent* kontakte() {
  return FileHandlerContactTable(0);
}
TPersistent* kontaktGruppen() {
  return FileHandlerContactTable(1);
}
TPersistent* viewKontakteProps() {
  return FileHandlerContactTable(2);
}

const char* const OptionsBin = "Options.bin";
const char* const ServiceOptionsBin = "ServiceOptions.bin";
const char* const MailManagerBin = "MailManager.bin";
const char* const MailKontenBin = "MailKonten.bin";
const char* const ViewMailPropsBin = "ViewMailProps.bin";
const char* const MailServerBin = "MailServer.bin";
const char* const ViewKontaktePropsBin = "ViewKontakteProps.bin";
const char* const KontakteBin = "Kontakte.bin";
const char* const KontaktGruppenBin = "KontaktGruppen.bin";
const char* const JunkItemsBin = "JunkItems.bin";
const char* const SearchEngineBin = "SearchEngine.bin";
const char* const KategorienBin = "Kategorien.bin";
const char* const KalenderBin = "Kalender.bin";
const char* const CalendarManagerBin = "CalendarManager.bin";
const char* const LetterColorsBin = "LetterColors.bin";
const char* const IMAPJobsBin = "IMAPJobs.bin";
const char* const DailyRestarterBin = "DailyRestarter.bin";
const char* const ColorItemsBin = "ColorItems.bin";
const char* const ColorItemsMainBin = "ColorItemsMain.bin";

struct TTableRule {
  const char* Name;
  TTableWriter Writer;
};

const TTableRule TableRules[] = {
    {MailKontenBin, TableWriterShared},      {MailServerBin, TableWriterShared},
    {KontakteBin, TableWriterShared},        {KontaktGruppenBin, TableWriterShared},
    {KalenderBin, TableWriterShared},        {IMAPJobsBin, TableWriterShared},
    {ViewMailPropsBin, TableWriterClient},   {ViewKontaktePropsBin, TableWriterClient},
    {KategorienBin, TableWriterClient},      {ColorItemsMainBin, TableWriterClient},
    {CalendarManagerBin, TableWriterClient}, {JunkItemsBin, TableWriterClient},
    {LetterColorsBin, TableWriterClient},    {OptionsBin, TableWriterClient},
    {ColorItemsBin, TableWriterClient},      {ServiceOptionsBin, TableWriterService},
    {DailyRestarterBin, TableWriterService}, {SearchEngineBin, TableWriterService},
    {MailManagerBin, TableWriterNobody},
};

// Records and collections have no common stored base; these pick the right one.
bool loadTable(TPersistent* Obj, const QString& FileName) {
  if (auto* c = dynamic_cast<TStreamableClass*>(Obj)) return c->LoadFromFile(FileName);
  if (auto* c = dynamic_cast<TStreamableCollection*>(Obj)) return c->LoadFromFile(FileName);
  return false;
}

bool tableChanged(const TPersistent* Obj) {
  if (auto* c = dynamic_cast<const TStreamableClass*>(Obj)) return c->Changed;
  if (auto* c = dynamic_cast<const TStreamableCollection*>(Obj)) return c->Changed;
  return false;
}

bool saveTable(TPersistent* Obj, const QString& FileName) {
  // The word index writes its file piece by piece (the same bytes).
  if (auto* c = dynamic_cast<TSearchManager*>(Obj)) return c->SaveToFile(FileName);
  if (auto* c = dynamic_cast<TStreamableClass*>(Obj)) return c->SaveToFile(FileName);
  if (auto* c = dynamic_cast<TStreamableCollection*>(Obj)) return c->SaveToFile(FileName);
  return false;
}

void report(TProtocolType Type, const QString& Text) {
  ProtocolManager->SendToMainThread(Type, Text);
}

// What a failed load leaves behind: a collection is emptied (items read before the damage
// would pass for the whole table), a record gets back what it held before the load.
struct TTableSnapshot {
  explicit TTableSnapshot(TPersistent* Obj) : Record(dynamic_cast<TStreamableClass*>(Obj)) {
    if (Record) {
      Bytes = Record->SaveToString();
      Changed = Record->Changed;
    }
  }
  void Restore(TPersistent* Obj) const {
    if (auto* c = dynamic_cast<TStreamableCollection*>(Obj)) {
      c->Clear();
      c->Changed = false;
    } else if (Record && !Bytes.isEmpty()) {
      Record->LoadFromString(Bytes);
      Record->Changed = Changed;
    }
  }
  TStreamableClass* Record;
  QByteArray Bytes;
  bool Changed = false;
};

}  // namespace

TFileHandler::TFileHandler(TPersistent* AOwner) : TStreamableClass(AOwner) {}

QString TFileHandler::KeepDamagedCopy(const QString& Path) {
  const QString copy = Path + u'.' +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                       QStringLiteral(".defekt");
  QFile source(Path);
  if (!source.open(QIODevice::ReadOnly)) return QString();
  return platform::writeFileAtomic(copy, source.readAll(), QString(), true) ? copy : QString();
}

TFileHandler::TDamagedFile TFileHandler::damagedFile(const QString& Path) {
  TDamagedFile d;
  const QFileInfo info(Path);
  d.Exists = info.isFile();
  d.Size = info.size();
  d.Modified = info.lastModified().toMSecsSinceEpoch();
  return d;
}

void TFileHandler::HoldDamagedFile(const QString& Path) {
  FDamaged.insert(Path, damagedFile(Path));
}

void TFileHandler::ReleaseDamagedFile(const QString& Path) {
  FDamaged.remove(Path);
}

QString TFileHandler::folder() const {
  return DatabasePath.isEmpty() ? DatabaseFolder : DatabasePath;
}

QString TFileHandler::file(const char* Name) const {
  return folder() + u'/' + QLatin1String(Name);
}

QString TFileHandler::GetOptionsBinFile() const {
  return file(OptionsBin);
}
QString TFileHandler::GetServiceOptionsBinFile() const {
  return file(ServiceOptionsBin);
}
QString TFileHandler::GetMailManagerBinFile() const {
  return file(MailManagerBin);
}
QString TFileHandler::GetMailKontenBinFile() const {
  return file(MailKontenBin);
}
QString TFileHandler::GetViewMailPropsBinFile() const {
  return file(ViewMailPropsBin);
}
QString TFileHandler::GetMailServerBinFile() const {
  return file(MailServerBin);
}
QString TFileHandler::GetViewKontaktePropsBinFile() const {
  return file(ViewKontaktePropsBin);
}
QString TFileHandler::GetKontakteBinFile() const {
  return file(KontakteBin);
}
QString TFileHandler::GetKontaktGruppenBinFile() const {
  return file(KontaktGruppenBin);
}
QString TFileHandler::GetJunkItemsBinFile() const {
  return file(JunkItemsBin);
}
QString TFileHandler::GetSearchManagerBinFile() const {
  return file(SearchEngineBin);
}
QString TFileHandler::GetKategorienBinFile() const {
  return file(KategorienBin);
}
QString TFileHandler::GetKalenderBinFile() const {
  return file(KalenderBin);
}
QString TFileHandler::GetCalendarManagerBinFile() const {
  return file(CalendarManagerBin);
}
QString TFileHandler::GetLetterColorsBinFile() const {
  return file(LetterColorsBin);
}
QString TFileHandler::GetIMAPJobsBinFile() const {
  return file(IMAPJobsBin);
}
QString TFileHandler::GetDailyRestarterBinFile() const {
  return file(DailyRestarterBin);
}
QString TFileHandler::GetColorItemsBinFile() const {
  return file(ColorItemsBin);
}
QString TFileHandler::GetColorItemsMainBinFile() const {
  return file(ColorItemsMainBin);
}

bool TFileHandler::asService() const {
  if (RunningAsService) return RunningAsService();
  return MailDataHooks->RunningAsService && MailDataHooks->RunningAsService();
}

bool TFileHandler::clientRunning() const {
  if (ClientRunning) return ClientRunning();
  return AppHandler->AppRunning();
}

TTableWriter TFileHandler::WriterOfFile(const QString& FileName) {
  for (const TTableRule& rule : TableRules)
    if (FileName == QLatin1String(rule.Name)) return rule.Writer;
  return TableWriterNobody;
}

bool TFileHandler::MayWrite(const QString& FileName, bool AsService, bool ClientRunning) {
  switch (WriterOfFile(FileName)) {
    case TableWriterShared:
      return !AsService || !ClientRunning;
    case TableWriterClient:
      return !AsService;
    case TableWriterService:
      return AsService;
    case TableWriterNobody:
      break;
  }
  return false;
}

void TFileHandler::LoadClasses() {
  DamagedFiles.clear();
  const QString dir = folder();
  // Before the folders are set up the paths would point into the working directory.
  if (dir.isEmpty() || dir == QLatin1String(FolderPlaceholder)) {
    report(ptError, QStringLiteral("TFileHandler.LoadClasses... Datenbankordner nicht gesetzt"));
    return;
  }

  auto load = [&](TPersistent* Obj, const char* Name) {
    if (!Obj) return;
    const QString path = file(Name);
    const TTableSnapshot before(Obj);
    if (loadTable(Obj, path) || !QFileInfo(path).isFile()) {
      FDamaged.remove(path);
      return;
    }
    before.Restore(Obj);
    DamagedFiles.append(path);
    const TDamagedFile seen = damagedFile(path);
    // The same damaged file at the next load (the service reloads often) is not copied again.
    const auto held = FDamaged.constFind(path);
    if (held != FDamaged.constEnd() && held->Size == seen.Size && held->Modified == seen.Modified) {
      report(ptError, QStringLiteral("Tabelle nicht lesbar: ") + path + QStringLiteral(", gesichert als ") +
                          held->Copy);
      return;
    }
    TDamagedFile damaged = seen;
    damaged.Copy = KeepDamagedCopy(path);
    FDamaged.insert(path, damaged);
    if (!damaged.Copy.isEmpty())
      report(ptError, QStringLiteral("Tabelle nicht lesbar: ") + path + QStringLiteral(", gesichert als ") +
                          damaged.Copy);
    else
      report(ptError, QStringLiteral("Tabelle nicht lesbar: ") + path);
  };

  load(MailKonten, MailKontenBin);
  if (MailKonten->Count() == 1) MailKonten->SetDefaultKonto(MailKonten->GetItem(0), true);
  load(ViewMailProps, ViewMailPropsBin);
  load(MailServers, MailServerBin);
  if (OnMailServersLoaded) OnMailServersLoaded();
  load(kontakte(), KontakteBin);
  load(viewKontakteProps(), ViewKontaktePropsBin);
  load(kontaktGruppen(), KontaktGruppenBin);
  load(Kategorien, KategorienBin);
  load(IMAPJobs, IMAPJobsBin);
  load(ColorItemsMain, ColorItemsMainBin);
  load(FileHandlerKalender(), KalenderBin);
  FileHandlerKalenderDefaults();
  load(CalendarManager, CalendarManagerBin);
  load(JunkItems, JunkItemsBin);
  load(LetterColors, LetterColorsBin);
  if (LetterColors->Count() == 0) LetterColors->Initialisize();
  load(Options, OptionsBin);
  if (Options->Arbeitsplatzname().isEmpty())
    Options->SetArbeitsplatzname(platform::toCp1252(GetCachedComputerName()));
  load(ServiceOptionsTable, ServiceOptionsBin);
  load(DailyRestarter, DailyRestarterBin);
  load(ColorRows, ColorItemsBin);
  if (ColorRows->Count() == 0) ColorRows->Initialisize();
}

bool TFileHandler::IsClassesChanged() const {
  const TPersistent* tables[] = {MailKonten, ViewMailProps,  MailServers,           viewKontakteProps(),
                                 Kategorien, kontakte(),     kontaktGruppen(),      SearchManager,
                                 ColorRows,  ColorItemsMain, FileHandlerKalender(), CalendarManager,
                                 JunkItems,  IMAPJobs,       LetterColors,          DailyRestarter,
                                 Options};
  for (const TPersistent* table : tables)
    if (table && tableChanged(table)) return true;
  return false;
}

void TFileHandler::SaveClasses() {
  const QString dir = folder();
  if (dir.isEmpty() || dir == QLatin1String(FolderPlaceholder)) {
    report(ptError, QStringLiteral("TFileHandler.SaveClasses... Datenbankordner nicht gesetzt"));
    return;
  }
  const bool service = asService();
  // Asked once per save, so that one save never writes half of the shared tables.
  bool clientKnown = false, clientRuns = false;
  auto save = [&](TPersistent* Obj, const char* Name) {
    if (!Obj || !tableChanged(Obj)) return;
    if (service && WriterOfFile(QLatin1String(Name)) == TableWriterShared && !clientKnown) {
      clientRuns = clientRunning();
      clientKnown = true;
    }
    if (!MayWrite(QLatin1String(Name), service, clientRuns)) return;
    const QString path = file(Name);
    if (const auto held = FDamaged.find(path); held != FDamaged.end()) {
      const TDamagedFile now = damagedFile(path);
      if (now.Exists && now.Size == held->Size && now.Modified == held->Modified) {
        if (!held->SaveRefused)
          report(ptError, QStringLiteral("Tabelle wird nicht über die unlesbare Datei gespeichert: ") + path);
        held->SaveRefused = true;
        return;
      }
      // Replaced or removed since: no longer the file that could not be read.
      FDamaged.erase(held);
    }
    saveTable(Obj, path);
  };

  if (service) {
    save(ServiceOptionsTable, ServiceOptionsBin);
    save(DailyRestarter, DailyRestarterBin);
    save(SearchManager, SearchEngineBin);
    save(MailKonten, MailKontenBin);
    save(MailServers, MailServerBin);
    save(kontakte(), KontakteBin);
    save(kontaktGruppen(), KontaktGruppenBin);
    save(FileHandlerKalender(), KalenderBin);
    save(IMAPJobs, IMAPJobsBin);
  } else {
    save(MailKonten, MailKontenBin);
    save(ViewMailProps, ViewMailPropsBin);
    save(MailServers, MailServerBin);
    save(kontakte(), KontakteBin);
    save(viewKontakteProps(), ViewKontaktePropsBin);
    save(kontaktGruppen(), KontaktGruppenBin);
    save(Kategorien, KategorienBin);
    save(IMAPJobs, IMAPJobsBin);
    save(ColorItemsMain, ColorItemsMainBin);
    save(FileHandlerKalender(), KalenderBin);
    save(CalendarManager, CalendarManagerBin);
    save(JunkItems, JunkItemsBin);
    save(LetterColors, LetterColorsBin);
    save(Options, OptionsBin);
    save(ColorRows, ColorItemsBin);
  }
  if (Logger->Active()) Logger->SaveToFile();
}

TFileHandler* FileHandler = nullptr;
