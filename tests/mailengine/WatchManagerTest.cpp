// The watch timers with short intervals and stand-ins for the mail engine and the link table.
#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include "FileHandlerUtils.h"
#include "MailKontenTblUtils.h"
#include "MyEventHandlerUtils.h"
#include "OptionsUtils.h"
#include "ProtocolCapture.h"
#include "SearchTblUtils.h"
#include "TestSupport.h"
#include "WatchManagerUtils.h"

namespace {

// Gives each test a watch manager whose callbacks append a word to events instead of doing work,
// so that order and number of calls can be read from one list. The event handler, options,
// accounts and database path are program-wide; SetUp keeps the hooks and options it finds, and
// TearDown puts them back and empties the rest.
class WatchManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    FileHandler->DatabasePath = dir.path();
    MailKonten->Clear();
    saved.Assign(Options);
    previousReady = MyEventHandler->OnReadyDownloadMails;
    previousScan = MyEventHandler->OnSendHasDocumentScanToView;
    previousProgress = MyEventHandler->OnShowProgressBar;
    MyEventHandler->OnSendHasDocumentScanToView = [this](TPersistent*, TMailKonto*, TMail* m) {
      events << QStringLiteral("indexed ") + QString::fromLatin1(m->ID());
    };
    MyEventHandler->OnShowProgressBar = [this](TPersistent*) { events << QStringLiteral("progress"); };
    // The lambdas read the fixture's flags at the time of the call, so a test can switch between
    // service and client after SetUp.
    wm.RunningAsService = [this] { return service; };
    wm.ClientRunning = [this] { return clientRuns; };
    wm.StartDownloadCycle = [this] {
      events << QStringLiteral("download");
      // The timer may still be null here: a test can call DownloadMails without InitialisizeTimer.
      downloadTimerActiveInCycle = wm.TimerDownloadMails() && wm.TimerDownloadMails()->isActive();
    };
    wm.ConnectToMailServers = [this] { events << QStringLiteral("connect"); };
  }
  void TearDown() override {
    MyEventHandler->OnReadyDownloadMails = previousReady;
    MyEventHandler->OnSendHasDocumentScanToView = previousScan;
    MyEventHandler->OnShowProgressBar = previousProgress;
    Options->Assign(&saved);
    Options->Changed = false;
    MailKonten->Clear();
    // The temporary directory goes away with the fixture, so the global path must not keep
    // pointing to it.
    FileHandler->DatabasePath.clear();
  }

  // Adds an account to the global list, which holds it until MailKonten is cleared. Its mails are
  // numbered from 1: mails = 2 gives the IDs M1 and M2, and 0 leaves the account without mail.
  TMailKonto* account(bool active, int mails) {
    auto* konto = static_cast<TMailKonto*>(MailKonten->Add());
    konto->SetActive(active);
    konto->SetMailAdresse("anna@example.org");
    for (int i = 0; i < mails; ++i) {
      auto* mail = static_cast<TMail*>(konto->Mails()->Add());
      mail->SetID(QByteArray("M") + QByteArray::number(i + 1));
      mail->SetSubject(QStringLiteral("Betreff %1").arg(i + 1));
    }
    return konto;
  }

  QTemporaryDir dir;
  TWatchManager wm;
  TOptions saved;
  bool service = true;
  bool clientRuns = false;
  // Starts as true, so a false value afterwards shows that a cycle ran and found the timer off.
  bool downloadTimerActiveInCycle = true;
  QStringList events;
  TNotifyEvent previousReady;
  TOnSendHasDocumentScanToView previousScan;
  TNotifyEvent previousProgress;
};

}  // namespace

TEST_F(WatchManagerTest, TimersTickInOrderAndTheDownloadWaitsForTheEngine) {
  TMailKonto* konto = account(true, 2);
  Options->SetPop3DownloadInterval(60);
  // The intervals, in milliseconds, set the order: connect at about 10, index ticks at about 40
  // and 80, the first download at 90. The second download follows about 60 after the ready event,
  // when both mails have had their index tick.
  wm.ConnectFirstInterval = 10;
  // Takes effect after the first tick and is too long to run out during the test, so exactly one
  // connect is expected.
  wm.ConnectInterval = 1000000;
  wm.CheckIndexInterval = 40;
  wm.DownloadFirstInterval = 90;
  // The programs' handler of the hub event; the stand-in engine finishes a little later.
  MyEventHandler->OnReadyDownloadMails = [this](TPersistent*) {
    events << QStringLiteral("ready");
    wm.EnableDownloadTimer();
  };
  wm.StartDownloadCycle = [this] {
    events << QStringLiteral("download");
    downloadTimerActiveInCycle = wm.TimerDownloadMails()->isActive();
    // Runs from the event loop after this callback has returned, so the ready event comes later
    // than the start of the cycle, as with an engine that works in the background.
    QTimer::singleShot(5, [] { MyEventHandler->ReadyDownloadMails(); });
  };

  wm.InitialisizeTimer();
  ASSERT_TRUE(testsupport::waitFor([&] { return events.count(QStringLiteral("download")) == 2; }, 20000));
  wm.StopTimer();
  // StopTimer leaves the index timer running, so it is stopped on its own before the events are
  // read.
  wm.TimerCheckIndex()->stop();

  const int connect = events.indexOf(QStringLiteral("connect"));
  const int firstIndex = events.indexOf(QStringLiteral("indexed M1"));
  const int download = events.indexOf(QStringLiteral("download"));
  ASSERT_GE(connect, 0);
  EXPECT_LT(connect, firstIndex);
  EXPECT_LT(firstIndex, download);
  // indexOf finds the first entry of each kind: the progress display is asked for directly before
  // the first download starts.
  EXPECT_EQ(events.indexOf(QStringLiteral("progress")), download - 1);
  // Off from the start of a cycle; the second cycle only after the engine's ready event.
  EXPECT_FALSE(downloadTimerActiveInCycle);
  const int ready = events.indexOf(QStringLiteral("ready"));
  EXPECT_GT(ready, download);
  EXPECT_GT(events.lastIndexOf(QStringLiteral("download")), ready);
  EXPECT_EQ(wm.TimerDownloadMails()->interval(), 60);
  EXPECT_EQ(wm.TimerConnectToMailServers()->interval(), 1000000);
  EXPECT_EQ(events.count(QStringLiteral("connect")), 1);
  // One mail per index tick, in order, each once.
  EXPECT_EQ(events.filter(QStringLiteral("indexed")), QStringList({"indexed M1", "indexed M2"}));
  EXPECT_TRUE(konto->Mails()->GetItem(1)->HasDocumentsScan());
}

// Calls the tick's method directly, one row per situation, without any timer running. Of the rows
// with an active account, two start a cycle: the service when it is switched on and no client
// runs, and the client when the service is switched off.
TEST_F(WatchManagerTest, DownloadTickStartsACycleOnlyWhenItMay) {
  struct Case {
    const char* name;
    int accounts;  // 0: none, 1: inactive, 2: active
    bool service, clientRuns, useService;
    bool cycle;
    const char* info;  // the service's idle report, if any
  };
  const Case cases[] = {
      {"no account, service", 0, true, false, true, false, "MailKonten.Count = 0"},
      {"no account, client", 0, false, false, true, false, nullptr},
      {"inactive account, service", 1, true, false, true, false, "MailKonten.ActiveKonten= 0"},
      {"inactive, service beside client", 1, true, true, true, false, nullptr},
      {"service beside client", 2, true, true, true, false, nullptr},
      {"service switched off", 2, true, false, false, false, nullptr},
      {"service alone", 2, true, false, true, true, "TWatchManager.DownloadMails..."},
      {"client", 2, false, true, false, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Accounts, flags, events and capture are set afresh for each row, so no row sees what an
    // earlier one left.
    MailKonten->Clear();
    if (c.accounts) account(c.accounts == 2, 1);
    service = c.service;
    clientRuns = c.clientRuns;
    Options->SetUseService(c.useService);
    events.clear();
    testsupport::ProtocolCapture capture;
    wm.DownloadMails();
    EXPECT_EQ(events.contains(QStringLiteral("download")), c.cycle);
    EXPECT_EQ(events.contains(QStringLiteral("progress")), c.cycle);
    // Counting by the method's name catches a report with another text too: rows without info
    // expect none at all, the others exactly one.
    const int infos = capture.count(ptInfo, QStringLiteral("TWatchManager.DownloadMails"));
    if (c.info) {
      EXPECT_EQ(infos, 1);
      EXPECT_EQ(capture.count(ptInfo, QLatin1String(c.info)), 1);
    } else {
      EXPECT_EQ(infos, 0);
    }
  }
}

TEST_F(WatchManagerTest, IndexTickDoesNothingWhileIndexingIsOff) {
  TMailKonto* konto = account(true, 1);
  Options->SetMailUndDokumenteIndizieren(false);
  wm.TimerCheckIndexOnTimer();
  EXPECT_FALSE(konto->Mails()->GetItem(0)->HasDocumentsScan());
  EXPECT_TRUE(events.isEmpty());

  Options->SetMailUndDokumenteIndizieren(true);
  wm.TimerCheckIndexOnTimer();
  // The first tick has marked the only mail, so this one finds nothing to index and adds no event.
  wm.TimerCheckIndexOnTimer();
  EXPECT_TRUE(konto->Mails()->GetItem(0)->HasDocumentsScan());
  EXPECT_EQ(events, QStringList({"indexed M1"}));

  // Indexing again on request tells the viewers once more.
  wm.ReBuildIndex(konto->Mails()->GetItem(0));
  EXPECT_EQ(events, QStringList({"indexed M1", "indexed M1"}));
}

// The intervals are read rather than waited for, and the connect ticks are called directly. wm
// plays the client; a second manager plays the service beside it.
TEST_F(WatchManagerTest, ClientHasOnlyTheDownloadTimerAndLinkTickNeedsTheService) {
  service = false;
  wm.InitialisizeTimer();
  ASSERT_NE(wm.TimerDownloadMails(), nullptr);
  EXPECT_TRUE(wm.TimerDownloadMails()->isActive());
  EXPECT_EQ(wm.TimerDownloadMails()->interval(), 12000);
  // In the client these two timers are not created at all, so code that uses them has to allow for
  // null.
  EXPECT_EQ(wm.TimerConnectToMailServers(), nullptr);
  EXPECT_EQ(wm.TimerCheckIndex(), nullptr);
  // The tick itself checks for the service: called by hand in the client, it connects to nothing.
  wm.TimerConnectToMailServersOnTimer();
  EXPECT_TRUE(events.isEmpty());

  // The option interval comes with new options; stopping leaves the index timer alone.
  Options->SetPop3DownloadInterval(450000);
  wm.ChangeOptionsValues();
  EXPECT_EQ(wm.TimerDownloadMails()->interval(), 450000);

  TWatchManager inService;
  inService.RunningAsService = [] { return true; };
  inService.ConnectToMailServers = [this] { events << QStringLiteral("connect"); };
  inService.InitialisizeTimer();
  EXPECT_EQ(inService.TimerConnectToMailServers()->interval(), 10000);
  EXPECT_EQ(inService.TimerCheckIndex()->interval(), 20000);
  inService.StopTimer();
  EXPECT_FALSE(inService.TimerDownloadMails()->isActive());
  EXPECT_FALSE(inService.TimerConnectToMailServers()->isActive());
  EXPECT_TRUE(inService.TimerCheckIndex()->isActive());
  inService.TimerCheckIndex()->stop();

  // Running as the service is not enough; the option must be on as well before the tick connects.
  Options->SetUseService(false);
  inService.TimerConnectToMailServersOnTimer();
  EXPECT_TRUE(events.isEmpty());
  Options->SetUseService(true);
  inService.TimerConnectToMailServersOnTimer();
  EXPECT_EQ(events, QStringList({"connect"}));
  // The interval has gone from the first 10000 to the regular 120000, and the timer runs again
  // although StopTimer had stopped it.
  EXPECT_EQ(inService.TimerConnectToMailServers()->interval(), 120000);
  EXPECT_TRUE(inService.TimerConnectToMailServers()->isActive());
  inService.StopTimer();
  wm.StopTimer();
}

// A damaged word index is reported, its bytes are kept, and it is built again from every
// mail (each of which carries its mark from the first indexing): never cut to the few words
// read before the damage, never holding words the file did not hold.
TEST_F(WatchManagerTest, DamagedWordIndexIsKeptAsideAndBuiltAgainFromEveryMail) {
  TMailKonto* konto = account(true, 0);
  for (int i = 0; i < 40; ++i) {
    auto* mail = static_cast<TMail*>(konto->Mails()->Add());
    mail->SetID(QByteArray("M") + QByteArray::number(i));
    mail->SetTransportDirection(TransportDirectionSend);
    mail->LoadBlob();
    mail->Loaded = true;
    // Each mail brings one word of its own and one that they all share, so 40 mails give 40 + 1 =
    // 41 different words.
    mail->MailBlob()->SetPlainText("Wort" + QByteArray::number(i) + " Gemeinsam");
  }
  // Sorted, so that two indexes compare equal when they hold the same words in a different order.
  auto words = [] {
    QStringList list;
    for (int i = 0; i < SearchManager->WortItems()->Count(); ++i)
      list << QString::fromLatin1(SearchManager->WortItems()->GetItem(i)->Wort());
    list.sort();
    return list;
  };
  FileHandler->RunningAsService = [] { return true; };
  FileHandler->ClientRunning = [] { return false; };
  // A failed ASSERT leaves the test function at once; the destructor still resets the global
  // callbacks, which a plain statement at the end would not do.
  struct Restore {
    ~Restore() {
      FileHandler->RunningAsService = nullptr;
      FileHandler->ClientRunning = nullptr;
    }
  } restore;
  SearchManager->ReBuild(true);
  // With every mail marked, a search for unmarked mails finds nothing to do. The index can come
  // back only if the rebuild passes over the marks.
  for (int i = 0; i < konto->Mails()->Count(); ++i) konto->Mails()->GetItem(i)->SetHasDocumentsScan(true);
  const QStringList sound = words();
  ASSERT_EQ(sound.size(), 41);
  const QString path = FileHandler->GetSearchManagerBinFile();
  ASSERT_TRUE(SearchManager->SaveToFile(path));
  const QByteArray stored = testsupport::readFile(path);

  QByteArray countRaised = stored;  // end position, Integer1, word count
  // The count lies at byte 8 in little-endian order. It rises from 41 to 48, so the file promises
  // seven words more than it holds.
  qToLittleEndian<qint32>(qFromLittleEndian<qint32>(stored.constData() + 8) + 7, countRaised.data() + 8);
  QByteArray lengthFlipped = stored;  // the first word's length, after its end and IntegerA
  // The header takes 12 bytes and the two fields before the length take 8, hence byte 20. Flipping
  // bit 0x40 changes the value by 64: a length of 5 would become 69.
  lengthFlipped[20] = char(lengthFlipped[20] ^ 0x40);
  const struct {
    const char* name;
    QByteArray bytes;
  } damages[] = {{"cut in half", stored.left(stored.size() / 2)},
                 {"word count raised", countRaised},
                 {"length bit flipped", lengthFlipped}};
  for (const auto& d : damages) {
    SCOPED_TRACE(d.name);
    QDir db(dir.path());
    // Removes the copy kept in the round before, so that the single copy expected below belongs to
    // this damage.
    for (const QString& old : db.entryList({"*.defekt"})) db.remove(old);
    ASSERT_TRUE(testsupport::writeFile(path, d.bytes));
    // Empties the index in memory, so words found later come from the file or from the mails.
    SearchManager->WortItems()->Clear();
    testsupport::ProtocolCapture capture;
    // A new manager for each damage carries over no state from the previous rebuild.
    TWatchManager w;
    w.RunningAsService = [] { return true; };
    w.RebuildSliceMs = 1;  // several ticks, as with many mails
    int halfBuiltSaves = 0;
    // Ticks until the rebuild reports its end. The limit of 100 keeps a rebuild that never
    // finishes from hanging the test; the comparison with sound then shows what is lacking.
    for (int tick = 0; tick < 100 && capture.count(ptInfo, "neu aufgebaut") == 0; ++tick) {
      w.TimerCheckIndexOnTimer();
      // Never fewer or other words than the mails hold once the rebuild has begun.
      for (const QString& word : words()) EXPECT_TRUE(sound.contains(word)) << word.toStdString();
      // The service's save leaves the damaged file while the index is half built: a stop now
      // meets it again at the next start, never a part of the index that loads as whole.
      if (capture.count(ptInfo, "neu aufgebaut") == 0) {
        FileHandler->SaveClasses();
        EXPECT_EQ(testsupport::readFile(path), d.bytes) << "tick " << tick;
        ++halfBuiltSaves;
      }
    }
    // Shows that at least one save fell into an unfinished rebuild. Had the first tick done
    // everything, the check inside the loop would never have run.
    EXPECT_GT(halfBuiltSaves, 0);
    EXPECT_EQ(words(), sound);
    // The rebuilt index must count as changed, since the save that follows has to write it.
    EXPECT_TRUE(SearchManager->Changed);
    FileHandler->SaveClasses();  // the whole index now replaces the damaged file
    // Emptied first, so the comparison after loading judges the file and not what was still in
    // memory.
    SearchManager->WortItems()->Clear();
    ASSERT_TRUE(SearchManager->LoadFromFile(path));
    EXPECT_EQ(words(), sound);
    // The damage is reported once, although the rebuild took several ticks.
    EXPECT_EQ(capture.count(ptError, "Wortindex nicht lesbar: " + path), 1);
    const QStringList copies = db.entryList({"SearchEngine.bin.*.defekt"});
    ASSERT_EQ(copies.size(), 1);
    // The copy must hold the damaged bytes unchanged, even though the index file itself has been
    // replaced by now.
    EXPECT_EQ(testsupport::readFile(dir.filePath(copies[0])), d.bytes);
  }
  // SearchManager is shared by the whole program, so its words are not left for the next test.
  SearchManager->WortItems()->Clear();
}
