// The register of table files: every table saved and read back, the write rules of client
// and service, and a damaged table file among sound ones.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "ApplicationUtils.h"
#include "ColorUtilsFMX.h"
#include "DailyRestarterUtils.h"
#include "FileHandlerUtils.h"
#include "IMAPJobsUtils.h"
#include "JunkItemsUtils.h"
#include "KalenderTblUtils.h"
#include "KategorienUtils.h"
#include "MailKontenTblUtils.h"
#include "MailServerTblUtils.h"
#include "OptionsUtils.h"
#include "PropManagerUtils.h"
#include "ProtocolUtils.h"
#include "SearchTblUtils.h"
#include "TableDamages.h"
#include "TestSupport.h"
#include "ViewMailPropsUtils.h"

// From the register's own sources (the contact and calendar headers clash with the mail view
// header in one source file).
TPersistent* FileHandlerContactTable(int Index);
TPersistent* FileHandlerKalender();
void FileHandlerKalenderDefaults();

namespace {

struct Table {
  const char* file;
  TPersistent* object;
};

void setChanged(TPersistent* o, bool value) {
  if (auto* c = dynamic_cast<TStreamableClass*>(o)) c->Changed = value;
  if (auto* c = dynamic_cast<TStreamableCollection*>(o)) c->Changed = value;
}

TStreamableCollection* collection(TPersistent* o) {
  return dynamic_cast<TStreamableCollection*>(o);
}

// Adds an item with a fixed ID, so that saved bytes do not depend on a random GUID.
void addItem(TPersistent* table, const char* id) {
  auto* item = dynamic_cast<TIDCollectionItem*>(collection(table)->Add());
  ASSERT_NE(item, nullptr);
  item->SetID(id);
  item->SetGUID(id);
}

class FileHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    FileHandler->DatabasePath = dir.path();
    FileHandler->ServiceOptionsTable = &serviceOptions;
    FileHandler->ColorItemsMain = &colorItemsMain;
    previousProtocol = ProtocolManager->OnSendProtocol;
    ProtocolManager->OnSendProtocol = [this](TProtocolManager*, TProtocolClassPtr e) {
      protocol.append(e->Text);
    };
    clearTables();
  }
  void TearDown() override {
    ProtocolManager->OnSendProtocol = previousProtocol;
    clearTables();
    FileHandler->DatabasePath.clear();
    FileHandler->ServiceOptionsTable = nullptr;
    FileHandler->ColorItemsMain = nullptr;
    FileHandler->RunningAsService = nullptr;
    FileHandler->ClientRunning = nullptr;
    for (const Table& t : tables()) setChanged(t.object, false);
  }

  void clearTables() {
    for (const Table& t : tables())
      if (auto* c = collection(t.object)) c->Clear();
    FileHandlerKalenderDefaults();
  }

  // Every table the register keeps, with the stand-ins of this test for the two kept by
  // higher layers. The word index is written but never loaded by the register.
  std::vector<Table> tables() {
    return {{"MailKonten.bin", MailKonten},
            {"ViewMailProps.bin", ViewMailProps},
            {"MailServer.bin", MailServers},
            {"Kontakte.bin", FileHandlerContactTable(0)},
            {"ViewKontakteProps.bin", FileHandlerContactTable(2)},
            {"KontaktGruppen.bin", FileHandlerContactTable(1)},
            {"Kategorien.bin", Kategorien},
            {"IMAPJobs.bin", IMAPJobs},
            {"ColorItemsMain.bin", &colorItemsMain},
            {"Kalender.bin", FileHandlerKalender()},
            {"CalendarManager.bin", CalendarManager},
            {"JunkItems.bin", JunkItems},
            {"LetterColors.bin", LetterColors},
            {"Options.bin", Options},
            {"ServiceOptions.bin", &serviceOptions},
            {"DailyRestarter.bin", DailyRestarter},
            {"ColorItems.bin", ColorRows},
            {"SearchEngine.bin", SearchManager}};
  }

  void markAll() {
    for (const Table& t : tables()) setChanged(t.object, true);
  }

  // Saves every table: the client's, then the service's while no client runs.
  void saveAll() {
    markAll();
    FileHandler->ClientRunning = [] { return false; };
    FileHandler->RunningAsService = [] { return false; };
    FileHandler->SaveClasses();
    FileHandler->RunningAsService = [] { return true; };
    FileHandler->SaveClasses();
  }

  void fill() {
    addItem(MailKonten, "A0000000000000000000000000000001");
    MailKonten->GetItem(0)->SetMailAdresse("anna@example.org");
    MailKonten->GetItem(0)->SetDefaultKonto(true);
    ViewMailProps->SetSortColumn(4);
    addItem(MailServers, "B0000000000000000000000000000001");
    addItem(FileHandlerContactTable(0), "C0000000000000000000000000000001");
    addItem(FileHandlerContactTable(1), "D0000000000000000000000000000001");
    addItem(Kategorien, "E0000000000000000000000000000001");
    addItem(IMAPJobs, "F0000000000000000000000000000001");
    colorItemsMain.AddColorItem(0xFF112233)->SetID("1");
    CalendarManager->SetBayern(true);
    addItem(JunkItems, "20000000000000000000000000000001");
    LetterColors->Initialisize();
    ColorRows->Initialisize();
    Options->SetArbeitsplatzname("Platz 7");
    Options->SetPop3DownloadInterval(600000);
    serviceOptions.SetArbeitsplatzname("Dienst");
    DailyRestarter->SetRestartTime(0.25);
    SearchManager->AddText("Rechnung", "A0000000000000000000000000000009");
  }

  QTemporaryDir dir;
  TOptions serviceOptions;  // stands in for the mail engine's service settings
  TColorItems colorItemsMain;
  QStringList protocol;
  std::function<void(TProtocolManager*, TProtocolClassPtr)> previousProtocol;
};

}  // namespace

TEST_F(FileHandlerTest, FileNamesLieInTheDatabaseFolder) {
  FileHandler->DatabasePath.clear();
  const QString db = DatabaseFolder;
  EXPECT_EQ(FileHandler->GetOptionsBinFile(), db + "/Options.bin");
  EXPECT_EQ(FileHandler->GetMailManagerBinFile(), db + "/MailManager.bin");
  EXPECT_EQ(FileHandler->GetSearchManagerBinFile(), db + "/SearchEngine.bin");
  EXPECT_EQ(FileHandler->GetColorItemsMainBinFile(), db + "/ColorItemsMain.bin");
  EXPECT_EQ(FileHandler->GetMailServerBinFile(), db + "/MailServer.bin");
}

TEST_F(FileHandlerTest, EveryTableSavedAndLoadedBackGivesTheSameBytes) {
  fill();
  saveAll();
  QDir first(dir.path());
  for (const Table& t : tables()) EXPECT_TRUE(first.exists(t.file)) << t.file;
  EXPECT_FALSE(first.exists("MailManager.bin"));
  const QByteArray serversBefore = MailServers->SaveToString();

  // Emptied and changed in memory, then everything comes back from the files.
  clearTables();
  CalendarManager->SetBayern(false);
  Options->SetPop3DownloadInterval(1);
  serviceOptions.SetArbeitsplatzname("x");
  FileHandler->LoadClasses();
  EXPECT_TRUE(FileHandler->DamagedFiles.isEmpty());
  ASSERT_EQ(MailKonten->Count(), 1);
  EXPECT_EQ(MailKonten->GetItem(0)->MailAdresse(), QByteArray("anna@example.org"));
  EXPECT_EQ(collection(FileHandlerContactTable(0))->Count(), 1);
  EXPECT_EQ(colorItemsMain.Count(), 1);
  EXPECT_TRUE(CalendarManager->Bayern());
  EXPECT_EQ(Options->Pop3DownloadInterval(), 600000);
  EXPECT_EQ(serviceOptions.Arbeitsplatzname(), QByteArray("Dienst"));
  EXPECT_FALSE(FileHandler->IsClassesChanged());
  // The server table is enciphered with a fresh nonce each time: compared as records.
  EXPECT_EQ(MailServers->SaveToString(), serversBefore);

  QTemporaryDir second;
  FileHandler->DatabasePath = second.path();
  saveAll();
  for (const Table& t : tables()) {
    if (QByteArray(t.file) == "MailServer.bin") continue;
    EXPECT_EQ(testsupport::readFile(second.filePath(t.file)), testsupport::readFile(dir.filePath(t.file)))
        << t.file;
  }
}

TEST_F(FileHandlerTest, WriteRules) {
  // Columns: the client; the service while the client runs; the service alone.
  struct Rule {
    const char* file;
    bool client, serviceWithClient, serviceAlone;
  };
  const Rule rules[] = {
      {"MailKonten.bin", true, false, true},       {"MailServer.bin", true, false, true},
      {"Kontakte.bin", true, false, true},         {"KontaktGruppen.bin", true, false, true},
      {"Kalender.bin", true, false, true},         {"IMAPJobs.bin", true, false, true},
      {"ViewMailProps.bin", true, false, false},   {"ViewKontakteProps.bin", true, false, false},
      {"Kategorien.bin", true, false, false},      {"ColorItemsMain.bin", true, false, false},
      {"CalendarManager.bin", true, false, false}, {"JunkItems.bin", true, false, false},
      {"LetterColors.bin", true, false, false},    {"Options.bin", true, false, false},
      {"ColorItems.bin", true, false, false},      {"ServiceOptions.bin", false, true, true},
      {"DailyRestarter.bin", false, true, true},   {"SearchEngine.bin", false, true, true},
      {"MailManager.bin", false, false, false},    {"Unbekannt.bin", false, false, false},
  };
  for (const Rule& r : rules) {
    const QString f = QLatin1String(r.file);
    EXPECT_EQ(TFileHandler::MayWrite(f, false, false), r.client) << r.file;
    EXPECT_EQ(TFileHandler::MayWrite(f, false, true), r.client) << r.file;
    EXPECT_EQ(TFileHandler::MayWrite(f, true, true), r.serviceWithClient) << r.file;
    EXPECT_EQ(TFileHandler::MayWrite(f, true, false), r.serviceAlone) << r.file;
  }

  // The same rules through SaveClasses, with every table changed.
  fill();
  bool clientRuns = true;
  FileHandler->RunningAsService = [] { return true; };
  FileHandler->ClientRunning = [&] { return clientRuns; };
  markAll();
  FileHandler->SaveClasses();
  QDir db(dir.path());
  for (const Rule& r : rules)
    EXPECT_EQ(db.exists(r.file), r.serviceWithClient) << "service, client running: " << r.file;
  // The shared tables stay changed and are written once the client has ended.
  EXPECT_TRUE(MailKonten->Changed);
  clientRuns = false;
  FileHandler->SaveClasses();
  for (const Rule& r : rules) EXPECT_EQ(db.exists(r.file), r.serviceAlone) << "service alone: " << r.file;

  // The client never writes the service's files, however changed they are.
  QTemporaryDir clientDir;
  FileHandler->DatabasePath = clientDir.path();
  FileHandler->RunningAsService = [] { return false; };
  markAll();
  FileHandler->SaveClasses();
  QDir cdb(clientDir.path());
  for (const Rule& r : rules) EXPECT_EQ(cdb.exists(r.file), r.client) << "client: " << r.file;
  EXPECT_TRUE(SearchManager->Changed);
}

TEST_F(FileHandlerTest, ChangedServiceSettingsAloneAreNoChange) {
  for (const Table& t : tables()) setChanged(t.object, false);
  EXPECT_FALSE(FileHandler->IsClassesChanged());
  serviceOptions.Changed = true;
  EXPECT_FALSE(FileHandler->IsClassesChanged());
  for (const Table& t : tables()) {
    if (t.object == &serviceOptions) continue;
    setChanged(t.object, true);
    EXPECT_TRUE(FileHandler->IsClassesChanged()) << t.file;
    setChanged(t.object, false);
  }
}

TEST_F(FileHandlerTest, DamagedTableIsReportedKeptAsideAndTheOthersLoad) {
  fill();
  saveAll();
  // A count far beyond the bytes that follow, and a calendar cut short inside its record.
  const QByteArray kalender = testsupport::readFile(dir.filePath("Kalender.bin"));
  ASSERT_TRUE(testsupport::writeFile(dir.filePath("Kontakte.bin"), testsupport::hex("FF FF FF 7F 01 02")));
  ASSERT_TRUE(testsupport::writeFile(dir.filePath("Kalender.bin"), testsupport::hex("FF FF FF 7F")));
  clearTables();
  CalendarManager->SetBayern(false);
  protocol.clear();

  FileHandler->LoadClasses();
  EXPECT_EQ(FileHandler->DamagedFiles,
            QStringList({dir.filePath("Kontakte.bin"), dir.filePath("Kalender.bin")}));
  EXPECT_EQ(MailKonten->Count(), 1);
  EXPECT_EQ(collection(FileHandlerContactTable(1))->Count(), 1);
  EXPECT_TRUE(CalendarManager->Bayern());
  EXPECT_EQ(Options->Pop3DownloadInterval(), 600000);
  EXPECT_EQ(colorItemsMain.Count(), 1);
  EXPECT_FALSE(protocol.filter("Kontakte.bin").isEmpty()) << protocol.join('\n').toStdString();
  EXPECT_FALSE(protocol.filter("Kalender.bin").isEmpty());

  // The damaged bytes are kept in a copy beside the file.
  const QStringList copies = QDir(dir.path()).entryList({"Kalender.bin.*.defekt"});
  ASSERT_EQ(copies.size(), 1);
  EXPECT_EQ(testsupport::readFile(dir.filePath(copies[0])), testsupport::hex("FF FF FF 7F"));
  EXPECT_NE(kalender.size(), 0);
  EXPECT_EQ(QDir(dir.path()).entryList({"Kontakte.bin.*.defekt"}).size(), 1);
}

// Every table file of the register, damaged in five ways: the load reports the file and keeps
// a copy of the damaged bytes, and no save of either program writes over the damaged file,
// however changed its table becomes; the other tables still load.
TEST_F(FileHandlerTest, EveryDamagedTableIsReportedKeptAndNeverSavedOver) {
  fill();
  addItem(MailKonten, "A0000000000000000000000000000002");
  saveAll();
  QMap<QString, QByteArray> sound;
  for (const Table& t : tables())
    if (QByteArray(t.file) != "SearchEngine.bin")
      sound.insert(t.file, testsupport::readFile(dir.filePath(t.file)));

  for (const testsupport::TableDamage& d : testsupport::tableDamages()) {
    for (auto it = sound.constBegin(); it != sound.constEnd(); ++it) {
      SCOPED_TRACE(std::string(d.name) + " " + it.key().toStdString());
      QDir db(dir.path());
      for (const QString& old : db.entryList({"*.defekt"})) db.remove(old);
      for (auto s = sound.constBegin(); s != sound.constEnd(); ++s)
        ASSERT_TRUE(testsupport::writeFile(dir.filePath(s.key()), s.value()));
      const QString path = dir.filePath(it.key());
      const QByteArray damaged = d.damage(it.value());
      ASSERT_TRUE(testsupport::writeFile(path, damaged));
      clearTables();
      protocol.clear();

      FileHandler->LoadClasses();
      EXPECT_EQ(FileHandler->DamagedFiles, QStringList{path});
      EXPECT_FALSE(protocol.filter("Tabelle nicht lesbar: " + path).isEmpty())
          << protocol.join('\n').toStdString();
      const QStringList copies = db.entryList({it.key() + ".*.defekt"});
      ASSERT_EQ(copies.size(), 1);
      EXPECT_EQ(testsupport::readFile(dir.filePath(copies[0])), damaged);
      if (it.key() != "MailKonten.bin") EXPECT_EQ(MailKonten->Count(), 2);

      // Every table changed, saved by the client and by the service alone: the damaged file
      // stays as it was, the sound ones are written.
      saveAll();
      EXPECT_EQ(testsupport::readFile(path), damaged);
      EXPECT_FALSE(protocol.filter("nicht über die unlesbare Datei gespeichert: " + path).isEmpty());
      // Once the damaged file is gone, the table is saved again.
      ASSERT_TRUE(QFile::remove(path));
      saveAll();
      EXPECT_TRUE(QFileInfo::exists(path));
    }
  }
}

TEST_F(FileHandlerTest, DefaultsOfEmptyTablesAndTheOnlyAccount) {
  addItem(MailKonten, "A0000000000000000000000000000001");
  markAll();
  FileHandler->RunningAsService = [] { return false; };
  FileHandler->SaveClasses();
  // Empty calendar, letter-colour and palette files give their defaults.
  clearTables();
  ColorRows->Clear();
  for (const char* f : {"Kalender.bin", "LetterColors.bin", "ColorItems.bin"}) QFile::remove(dir.filePath(f));
  Options->SetArbeitsplatzname(QByteArray());
  FileHandler->LoadClasses();
  ASSERT_EQ(MailKonten->Count(), 1);
  EXPECT_TRUE(MailKonten->GetItem(0)->DefaultKonto());

  // The four standard calendars, in order, with their hints and icons.
  auto* groups =
      dynamic_cast<TStreamableCollection*>(PropManager->GetClass(FileHandlerKalender(), "DateItemsGroups"));
  ASSERT_NE(groups, nullptr);
  const struct {
    const char *name, *hint, *icon;
  } calendars[] = {
      {"Email-Termine", "Termine aus Emails einblenden", "mail.png"},
      {"Kalender-Termine", "Termine aus Kalender einblenden", "Kalender.png"},
      {"Geburtstage", "Geburtstage einblenden", "candle.png"},
      {"Ferien", "Ferien einblenden", "Palme.png"},
  };
  ASSERT_EQ(groups->Count(), 4);
  for (int i = 0; i < 4; ++i) {
    const TPersistent* g = groups->GetItem(i);
    EXPECT_EQ(PropManager->GetPropertyStr(g, "Name"), calendars[i].name);
    EXPECT_EQ(PropManager->GetPropertyStr(g, "Hint"), calendars[i].hint);
    EXPECT_EQ(PropManager->GetPropertyStr(g, "ImageFileName"),
              (ImageFolder + "/16x16/" + calendars[i].icon).toLatin1());
    EXPECT_TRUE(PropManager->GetPropertyBool(g, "Visible"));
  }

  // The 26 letter colours of A to Z, from the table of the mail view settings.
  const TAlphaColor colours[26] = {0xFF1C508E, 0xFF82911D, 0xFF480A29, 0xFF025FB8, 0xFF2D6649, 0xFF0D0B10,
                                   0xFF3F437B, 0xFF392866, 0xFF634C34, 0xFFA0772A, 0xFF574117, 0xFF3C8AB8,
                                   0xFF5E533D, 0xFF11740A, 0xFFFF6A4B, 0xFF5F5B33, 0xFFFF318A, 0xFFFF22AF,
                                   0xFF571369, 0xFF802880, 0xFF4A02B8, 0xFF68744D, 0xFF6C0A30, 0xFF162E6A,
                                   0xFF066BF6, 0xFF86B517};
  ASSERT_EQ(LetterColors->Count(), 26);
  for (int i = 0; i < 26; ++i) {
    EXPECT_EQ(LetterColors->GetItem(i)->Letter(), QByteArray(1, char('A' + i)));
    EXPECT_EQ(LetterColors->GetItem(i)->Color(), colours[i]) << char('A' + i);
  }
  EXPECT_EQ(ColorRows->Count(), 8);
  EXPECT_FALSE(Options->Arbeitsplatzname().isEmpty());
  EXPECT_TRUE(FileHandler->DamagedFiles.isEmpty());
}

TEST_F(FileHandlerTest, NothingHappensBeforeTheFoldersAreSet) {
  FileHandler->DatabasePath = QLatin1String(FolderPlaceholder);
  markAll();
  FileHandler->SaveClasses();
  FileHandler->LoadClasses();
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral(".:./Options.bin")));
  EXPECT_FALSE(protocol.filter("Datenbankordner").isEmpty());
}
