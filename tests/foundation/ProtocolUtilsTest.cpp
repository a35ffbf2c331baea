/*
 * Exercises the protocol manager, which takes typed entries from the main thread and from workers,
 * writes them to the debug log and hands them to a receiver. Most tests run on a fixture that
 * points the global Logger and ProtocolManager at private objects, send entries, and then judge
 * log rows and deliveries separately, since each has its own type filter. The OnSendProtocol and
 * OnServiceMessage callbacks run before the sending call returns. Entries for MainForm and
 * ThreadWindow are posted, so those tests must run the event loop before they count what arrived.
 * Other tests cover the files the manager writes.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <thread>

#include "ApplicationUtils.h"
#include "LoggerUtils.h"
#include "ProtocolUtils.h"
#include "TestSupport.h"

namespace {

// A private router and an active list-mode debug log in place of the program's globals.
class ProtocolFixture : public ::testing::Test {
 protected:
  // The marker file has to exist before CheckActive looks for it, and the old globals are saved
  // before they are overwritten.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    const QString marker = dir.filePath(QStringLiteral("test.log"));
    ASSERT_TRUE(testsupport::writeFile(marker, QByteArray()));
    log.CheckActive(marker, dir.filePath(QStringLiteral("test.log.txt")));
    savedLogger = Logger;
    savedManager = ProtocolManager;
    Logger = &log;
    ProtocolManager = &manager;
  }
  void TearDown() override {
    // Must come first: while events run, the globals still point at this fixture's log and
    // manager.
    QCoreApplication::processEvents();  // no posted entry outlives the fixture
    Logger = savedLogger;
    ProtocolManager = savedManager;
    // The application states are global too. Without this reset, a shutdown state set by one test
    // would make the next one lose its entries.
    ApplicationManager->SetApplicationStates({});
  }
  // The text columns of the log lines.
  QStringList loggedTexts() const {
    QStringList texts;
    // Section 4 to the end is the fifth column and everything after it, so a text with semicolons
    // stays whole: "a;b;c;d;x;y" gives "x;y".
    for (const QString& row : log.Rows()) texts << row.section(u';', 4);
    return texts;
  }

  // Members are destroyed in reverse order: the manager goes first, then the log, and the folder
  // that holds the log file last.
  QTemporaryDir dir;
  TLogger log;
  TProtocolManager manager;
  TLogger* savedLogger = nullptr;
  TProtocolManager* savedManager = nullptr;
};

TEST(ProtocolTypes, WordsHintsImagesAndReverseLookup) {
  EXPECT_EQ(ProtocolTypToString(ptUnknown), QStringLiteral("nicht belegt"));
  EXPECT_EQ(ProtocolTypToString(ptInfoDetail), QStringLiteral("Detail-Information"));
  EXPECT_EQ(ProtocolTypToString(ptException), QStringLiteral("Ausnahmefehler"));
  EXPECT_EQ(ProtocolTypToHint(ptEmptyParam), QStringLiteral("Schnittstelle erwatet einen Parameter"));
  EXPECT_EQ(ProtocolTypToHint(ptFirewall), QStringLiteral("Warnungen der internen Firewall"));
  // ptFirewall is 9, so 10 is the first value past the known types. Such values get a fixed text
  // instead of reading beyond the table.
  EXPECT_EQ(ProtocolTypToString(TProtocolType(10)), QStringLiteral("unknown ProtocolType!"));
  EXPECT_EQ(ProtocolTypToHint(TProtocolType(200)), QStringLiteral("unknown ProtocolType!"));

  // The lookup ignores case but not blanks: "fehler" is found, while "Fehler " with its trailing
  // blank falls back to ptUnknown.
  EXPECT_EQ(ProtocolStringToTyp(QStringLiteral("fehler")), ptError);
  EXPECT_EQ(ProtocolStringToTyp(QStringLiteral("VERBINDUNGEN")), ptSocket);
  EXPECT_EQ(ProtocolStringToTyp(QStringLiteral("Fehler ")), ptUnknown);

  // Image indexes come from global variables that stay at -1 until an image list is set up. A type
  // outside the known range, such as 42, takes the blue image. The globals go back to -1 at the
  // end so that other tests find them unset.
  EXPECT_EQ(GetImageIndexFromTyp(ptError), -1);
  iiRombusRed = 7;
  iiRombusBlue = 3;
  EXPECT_EQ(GetImageIndexFromTyp(ptFirewall), 7);
  EXPECT_EQ(GetImageIndexFromTyp(TProtocolType(42)), 3);
  iiRombusRed = iiRombusBlue = -1;
}

TEST_F(ProtocolFixture, FiltersDecideWhatIsLoggedAndDelivered) {
  struct Case {
    TProtocolType type;
    // Two independent filters: ptInfoDetail is logged but not delivered by default, while
    // ptUnknown and ptDebug pass neither.
    bool logged, delivered;
    // Null where nothing is logged; it is read only when logged is true.
    const char* logText;
  } cases[] = {
      {ptUnknown, false, false, nullptr},
      {ptSocket, true, true, "m1"},
      {ptInfo, true, true, "m2"},
      {ptInfoDetail, true, false, "m3"},
      {ptWarning, true, true, "m4"},
      {ptError, true, true, "m5"},
      {ptException, true, true, "Exception m6"},
      {ptDebug, false, false, nullptr},
      {ptEmptyParam, true, true, "m8"},
      {ptFirewall, true, true, "m9"},
  };
  std::vector<TProtocolClassPtr> received;
  // The callback receives the entry by value and owns it, so it has to move it out to keep it
  // beyond the call.
  manager.OnSendProtocol = [&](TProtocolManager* sender, TProtocolClassPtr entry) {
    EXPECT_EQ(sender, &manager);
    received.push_back(std::move(entry));
  };
  // Each case compares the counts before and after its own send, so one wrong type does not shift
  // the results of those after it. The text carries the type's number: ptException is 6, sends
  // "m6" and is logged as "Exception m6".
  for (const auto& c : cases) {
    const int rowsBefore = int(log.Rows().size());
    const size_t deliveredBefore = received.size();
    ProtocolManager->SendToMainThread(c.type, QStringLiteral("m%1").arg(int(c.type)));
    EXPECT_EQ(int(log.Rows().size()) - rowsBefore, c.logged ? 1 : 0) << int(c.type);
    if (c.logged) {
      EXPECT_EQ(loggedTexts().last(), QString::fromUtf8(c.logText));
    }
    EXPECT_EQ(received.size() - deliveredBefore, c.delivered ? 1u : 0u) << int(c.type);
  }
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.front()->ProtocolType, ptSocket);
  EXPECT_EQ(received.front()->Text, QStringLiteral("m1"));
}

// One open frame puts one blank before the text, so log entries line up with the method calls
// around them.
TEST_F(ProtocolFixture, LogLineIsIndentedByOpenFrames) {
  log.EnterMethode(QStringLiteral("Frame"));
  manager.OnSendProtocol = [](TProtocolManager*, TProtocolClassPtr) {};
  ProtocolManager->SendToMainThread(ptInfo, QStringLiteral("drin"));
  EXPECT_EQ(loggedTexts().last(), QStringLiteral(" drin"));
}

// The service callback gets only the manager, not the entry. Entries wait in a queue until
// TakePostMessageItems fetches them, and the type filters do not apply here: even ptDebug and
// ptUnknown arrive.
TEST_F(ProtocolFixture, ServiceCallbackTakesEveryTypeAsMessage2024) {
  int calls = 0;
  manager.OnServiceMessage = [&](TProtocolManager* sender) {
    EXPECT_EQ(sender, &manager);
    ++calls;
  };
  ProtocolManager->SendToMainThread(ptDebug, QStringLiteral("d"), true, false, 1);
  ProtocolManager->SendToMainThread(ptUnknown, QStringLiteral("u"));
  EXPECT_EQ(calls, 2);
  // Taking the items also empties the queue, which is why the count is 0 afterwards.
  std::vector<TPostMessageItem> items = manager.TakePostMessageItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].WM_Message, 2024u);
  EXPECT_EQ(items[0].WParam, 0);
  EXPECT_EQ(items[0].LParam->ProtocolType, ptDebug);
  EXPECT_EQ(items[0].LParam->ID, 1);
  EXPECT_EQ(manager.PostMessageItemCount(), 0);
  EXPECT_TRUE(log.Rows().isEmpty()) << "ptDebug and ptUnknown are never logged";
}

// A service that never fetches its messages must not use up memory. Of 5100 entries 5000 remain,
// and the last is still "5099", so the limit does not cost the newest one.
TEST_F(ProtocolFixture, UntakenServiceMessagesStayBounded) {
  manager.OnServiceMessage = [](TProtocolManager*) {};
  for (int i = 0; i < 5100; ++i) ProtocolManager->SendToMainThread(ptDebug, QString::number(i));
  std::vector<TPostMessageItem> items = manager.TakePostMessageItems();
  ASSERT_EQ(items.size(), 5000u);
  EXPECT_EQ(items.back().LParam->Text, QStringLiteral("5099"));
}

TEST_F(ProtocolFixture, EveryEntryIsDroppedWhileShuttingDown) {
  std::vector<TProtocolClassPtr> received;
  manager.OnSendProtocol = [&](TProtocolManager*, TProtocolClassPtr entry) {
    received.push_back(std::move(entry));
  };
  for (TApplicationState state : {asClosing, asShutDownDeactivateServer, asShutDown, asRestart}) {
    ApplicationManager->SetApplicationStates({state});
    ProtocolManager->SendToMainThread(ptError, QStringLiteral("weg"));
    EXPECT_TRUE(received.empty()) << int(state);
    EXPECT_TRUE(log.Rows().isEmpty()) << int(state);
  }
  // The last state of the loop, asRestart, is still set here. The fourth argument overrides the
  // shutdown check, so this entry is delivered.
  ProtocolManager->SendToMainThread(ptError, QStringLiteral("trotzdem"), true, true);
  ASSERT_EQ(received.size(), 1u);
  // These states replace asRestart and do not block entries, not even asExitProcess.
  ApplicationManager->SetApplicationStates({asLoading, asFormCreate, asExitProcess});
  ProtocolManager->SendToMainThread(ptError, QStringLiteral("normal"));
  EXPECT_EQ(received.size(), 2u);
}

TEST_F(ProtocolFixture, OwnTimeStampCountsOnlyAboveOneTenth) {
  std::vector<TProtocolClassPtr> received;
  manager.OnSendProtocol = [&](TProtocolManager*, TProtocolClassPtr entry) {
    received.push_back(std::move(entry));
  };
  // Time stamps count days from 30 December 1899, with the time of day as the fraction: 45000.25
  // is six in the morning. The stamp 0.05 is ignored and the current time used instead; a day of
  // slack is enough to tell the two apart.
  const double today = double(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
  ProtocolManager->SendToMainThread(ptInfo, QStringLiteral("a"), true, false, 0, nullptr, false, 0.05);
  ProtocolManager->SendToMainThread(ptInfo, QStringLiteral("b"), true, false, 0, nullptr, false, 45000.25);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_GE(received[0]->TimeStamp, today - 1);
  EXPECT_DOUBLE_EQ(received[1]->TimeStamp, 45000.25);
}

TEST_F(ProtocolFixture, MainFormReceivesLaterOnTheMainThread) {
  std::vector<TProtocolClassPtr> received;
  Qt::HANDLE receiverThread = nullptr;
  manager.MainForm = [&](TProtocolClassPtr entry) {
    receiverThread = QThread::currentThreadId();
    received.push_back(std::move(entry));
  };
  ProtocolManager->SendToMainThread(ptWarning, QStringLiteral("vom Hauptthread"));
  ProtocolManager->SendToMainThread(ptInfoDetail, QStringLiteral("nicht angezeigt"));
  EXPECT_TRUE(received.empty()) << "posted, not called directly";
  std::thread worker([] { ProtocolManager->SendToMainThread(ptError, QStringLiteral("vom Arbeitsthread")); });
  // Joining without running events works only because the worker posts and returns. If it waited
  // for the receiver, this would hang.
  worker.join();
  ASSERT_TRUE(testsupport::waitFor([&] { return received.size() == 2; }, 5000));
  EXPECT_EQ(received[0]->Text, QStringLiteral("vom Hauptthread"));
  EXPECT_EQ(received[1]->Text, QStringLiteral("vom Arbeitsthread"));
  EXPECT_EQ(receiverThread, QThread::currentThreadId());
}

// Handing a window message over: posted messages arrive later on the main thread, sent ones
// before the call returns (from a worker thread too); the service route records them.
TEST_F(ProtocolFixture, PostAndSendMessageToTheMainThread) {
  auto entry = [](const char* text) {
    auto e = std::make_unique<TProtocolClass>();
    e->Text = QString::fromUtf8(text);
    return e;
  };
  QStringList received;
  Qt::HANDLE receiverThread = nullptr;
  manager.MainForm = [&](TProtocolClassPtr e) {
    receiverThread = QThread::currentThreadId();
    received << e->Text;
  };
  manager.PostMessageToMainThread(WM_PROTOCOL, 0, entry("gepostet"));
  // The main form's route accepts WM_PROTOCOL only; this entry must not show up in any of the
  // later counts.
  manager.PostMessageToMainThread(WM_PROTOCOL + 1, 0, entry("unbekannt"));
  EXPECT_TRUE(received.isEmpty());
  // A sent message overtakes the one posted earlier, since it does not go through the event queue
  // on the main thread.
  manager.SendMessageToMainThread(WM_PROTOCOL, 0, entry("gesendet"));
  EXPECT_EQ(received, QStringList{"gesendet"});
  std::thread worker([&] {
    manager.SendMessageToMainThread(WM_PROTOCOL, 0, entry("vom Arbeitsthread"));
    // The receiver has run when the call returns.
    EXPECT_TRUE(received.contains("vom Arbeitsthread"));
  });
  // The order matters: the worker blocks in its send until this thread runs events, so joining
  // first would deadlock.
  ASSERT_TRUE(testsupport::waitFor([&] { return received.size() == 3; }, 5000));
  worker.join();
  EXPECT_EQ(received, (QStringList{"gesendet", "gepostet", "vom Arbeitsthread"}));
  EXPECT_EQ(receiverThread, QThread::currentThreadId());

  // The thread window comes first.
  QStringList service;
  manager.ThreadWindow = [&](TProtocolClassPtr e) { service << e->Text; };
  manager.SendMessageToMainThread(WM_PROTOCOL, 0, entry("Dienst"));
  EXPECT_EQ(service, QStringList{"Dienst"});
  EXPECT_EQ(received.size(), 3);

  // The service callback: recorded with its message and parameter, then the handler runs.
  int calls = 0;
  // The service callback takes precedence over both windows. It runs inside the post call, without
  // an event loop, and records any message number, here 4711.
  manager.OnServiceMessage = [&](TProtocolManager*) { ++calls; };
  manager.PostMessageToMainThread(4711, 3, entry("Rückruf"));
  EXPECT_EQ(calls, 1);
  std::vector<TPostMessageItem> items = manager.TakePostMessageItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].WM_Message, 4711u);
  EXPECT_EQ(items[0].WParam, 3);
  EXPECT_EQ(items[0].LParam->Text, QStringLiteral("Rückruf"));

  // Without any receiver nothing happens (and the entry is freed).
  TProtocolManager bare;
  bare.PostMessageToMainThread(WM_PROTOCOL, 0, entry("niemand"));
  bare.SendMessageToMainThread(WM_PROTOCOL, 0, entry("niemand"));
  QCoreApplication::processEvents();
  EXPECT_EQ(bare.ProtocolItems().Count(), 0);
}

TEST_F(ProtocolFixture, ThreadWindowTakesTheServiceTypeSet) {
  std::vector<TProtocolClassPtr> received;
  manager.ThreadWindow = [&](TProtocolClassPtr entry) { received.push_back(std::move(entry)); };
  // A bit mask with one bit per type. It replaces the default delivery set, so ptInfoDetail now
  // gets through.
  manager.DeliverProtocolTypes = AllProtocolTypes & ~ProtocolTypeBit(ptUnknown);
  ProtocolManager->SendToMainThread(ptInfoDetail, QStringLiteral("detail"));
  ProtocolManager->SendToMainThread(ptUnknown, QStringLiteral("nie"));
  ASSERT_TRUE(testsupport::waitFor([&] { return !received.empty(); }, 5000));
  // Gives a wrongly posted second entry the chance to arrive before the count is checked.
  QCoreApplication::processEvents();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0]->Text, QStringLiteral("detail"));
}

// Entries sent before a receiver exists are kept in the manager's own list, and the delivery
// filter still applies: ptInfoDetail goes to the log only.
TEST_F(ProtocolFixture, WithoutReceiverEntriesAreKept) {
  ProtocolManager->SendToMainThread(ptError, QStringLiteral("früh"));
  ProtocolManager->SendToMainThread(ptInfoDetail, QStringLiteral("nur im Log"));
  ASSERT_EQ(manager.ProtocolItems().Count(), 1);
  EXPECT_EQ(manager.ProtocolItems().Items(0)->Text, QStringLiteral("früh"));
  EXPECT_EQ(manager.ProtocolItems().Items(0)->ProtocolType, ptError);
}

// AddItem takes the pointer by reference and empties it in every case, even when it adds nothing
// because an update is running. Callers must not use the entry afterwards.
TEST_F(ProtocolFixture, AddItemInsideUpdateConsumesTheEntry) {
  auto entry = std::make_unique<TProtocolClass>();
  entry->Text = QStringLiteral("x");
  manager.BeginUpdate();
  EXPECT_TRUE(manager.Updated());
  EXPECT_EQ(manager.AddItem(entry), nullptr);
  EXPECT_EQ(entry, nullptr);
  manager.EndUpdate();
  // One EndUpdate too many must not drive the state below zero, or later items would be refused.
  manager.EndUpdate();
  EXPECT_FALSE(manager.Updated());
  TProtocolClassPtr none;
  EXPECT_EQ(manager.AddItem(none), nullptr);
  entry = std::make_unique<TProtocolClass>();
  entry->ProtocolType = ptWarning;
  entry->TimeStamp = 45000.5;
  TProtocolItem* item = manager.AddItem(entry);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->ProtocolType, ptWarning);
  EXPECT_DOUBLE_EQ(item->TimeStamp, 45000.5);
  EXPECT_EQ(entry, nullptr);
}

TEST_F(ProtocolFixture, SavedProtocolLines) {
  TProtocolClassPtr entry = std::make_unique<TProtocolClass>();
  entry->ProtocolType = ptError;
  entry->TimeStamp = 45415.5;  // 03.05.2024 12:00
  entry->Text = QStringLiteral("Größe");
  manager.AddItem(entry);
  const QString file = dir.filePath(QStringLiteral("protokoll.txt"));
  manager.SaveProtocol(file);
  // Text is written in a single-byte encoding, with ö as F6 and ß as DF, and a CRLF ends the line.
  // The literal is split because the "e" would otherwise be read as part of the hex escape.
  EXPECT_EQ(testsupport::readFile(file), QByteArray("Fehler;03.05.2024 12:00:00;Gr\xF6\xDF"
                                                    "e\r\n"));
}

TEST_F(ProtocolFixture, DatabaseErrorDumpGoesBelowTheProtocolFolder) {
  const QString saved = ProtocolFolder;
  ProtocolFolder = dir.filePath(QStringLiteral("Protocol"));
  ProtocolManager->SendToMainThread(ptError, QStringLiteral("Tabelle kaputt: ä"), true, false, 0, nullptr,
                                    true);
  // Restored before the asserts, which may leave the test early.
  ProtocolFolder = saved;
  const QFileInfoList dumps =
      QDir(dir.filePath(QStringLiteral("Protocol/DBError"))).entryInfoList(QDir::Files);
  ASSERT_EQ(dumps.size(), 1);
  // The name is the time down to the millisecond, such as 2024_05_03-12_00_00_000.txt.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}_\\d\\d_\\d\\d-\\d\\d_\\d\\d_\\d\\d_\\d{3}\\.txt$"))
                  .match(dumps[0].fileName())
                  .hasMatch())
      << dumps[0].fileName().toStdString();
  EXPECT_EQ(testsupport::readFile(dumps[0].filePath()), QByteArray("Tabelle kaputt: \xE4"));
}

TEST_F(ProtocolFixture, DebugDumpNeedsMarkerAndKeepsHostileDescriptionsInItsFolder) {
  const QString savedData = MyProgramDataFolder;
  MyProgramDataFolder = dir.filePath(QStringLiteral("Data"));
  manager.DebugMarkerFolder = dir.filePath(QStringLiteral("prog"));
  // Without Debug.txt in the marker folder nothing is written, and not even the Debug folder is
  // created.
  manager.SaveDebugFile("inhalt", QStringLiteral("ohne Marker"));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Data/Debug"))));

  ASSERT_TRUE(QDir().mkpath(manager.DebugMarkerFolder));
  ASSERT_TRUE(testsupport::writeFile(manager.DebugMarkerFolder + QStringLiteral("/Debug.txt"), QByteArray()));
  // Seen from Data/Debug/Text, three steps up lead to the test folder, so an unfiltered
  // description would end up in "evil" there.
  manager.SaveDebugFile("inhalt", QStringLiteral("../../../evil/\nname"));
  // Empty content writes no file, hence the single text file expected below.
  manager.SaveDebugFile(QByteArray(), QStringLiteral("leer"));
  manager.SaveXMLDebugFile("<a/>", QStringLiteral("imap"));
  MyProgramDataFolder = savedData;

  const QFileInfoList texts =
      QDir(dir.filePath(QStringLiteral("Data/Debug/Text"))).entryInfoList(QDir::Files);
  ASSERT_EQ(texts.size(), 1);
  EXPECT_TRUE(texts[0].fileName().endsWith(QStringLiteral(".txt")));
  EXPECT_FALSE(texts[0].fileName().contains(u'/'));
  EXPECT_EQ(testsupport::readFile(texts[0].filePath()), QByteArray("inhalt"));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("evil"))));
  const QFileInfoList xmls = QDir(dir.filePath(QStringLiteral("Data/Debug/Xml"))).entryInfoList(QDir::Files);
  ASSERT_EQ(xmls.size(), 1);
  EXPECT_TRUE(xmls[0].fileName().endsWith(QStringLiteral("-imap.xml")));
}

// A failed write returns false and is also reported through the manager itself as a ptException
// entry. Missing folders are not created, and a successful write reports nothing.
TEST_F(ProtocolFixture, StringToFileReportsFailure) {
  std::vector<TProtocolClassPtr> received;
  manager.OnSendProtocol = [&](TProtocolManager*, TProtocolClassPtr entry) {
    received.push_back(std::move(entry));
  };
  EXPECT_TRUE(manager.StringToFile("abc", dir.filePath(QStringLiteral("ok.txt"))));
  EXPECT_FALSE(manager.StringToFile("abc", dir.filePath(QStringLiteral("missing/folder/x.txt"))));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0]->ProtocolType, ptException);
  EXPECT_TRUE(received[0]->Text.startsWith(QStringLiteral("TProtocolManager.StringToFile... ")));
}

}  // namespace

namespace {

TEST(ProtocolManagerLifetime, PostedEntryOfADestroyedManagerIsDroppedSafely) {
  int calls = 0;
  {
    TProtocolManager local;
    local.MainForm = [&](TProtocolClassPtr) { ++calls; };
    TProtocolManager* saved = ProtocolManager;
    ProtocolManager = &local;
    local.SendToMainThread(ptError, QStringLiteral("zu spät"));
    // The global is put back before the block ends, so it never points at the destroyed manager.
    ProtocolManager = saved;
  }
  // The posted entry is still pending when its manager is already gone; running the events now
  // must not call the form.
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 0);
}

}  // namespace
