// Run journal "Runs.txt" and the daily restarter, on a clock that the tests set.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "ApplicationUtils.h"
#include "DailyRestarterUtils.h"
#include "DateUtils.h"
#include "ProtocolUtils.h"
#include "TestSupport.h"

using testsupport::hex;

namespace {

double at(int y, int m, int d, int h, int n, int s, int z = 0) {
  return EncodeDate(y, m, d) + EncodeTime(h, n, s, z);
}

// Keeps the application states of the process as they were.
struct StateGuard {
  TApplicationStates saved = ApplicationManager->ApplicationStates();
  ~StateGuard() { ApplicationManager->SetApplicationStates(saved); }
};

}  // namespace

TEST(RunsManager, NewestLineOnTop) {
  QTemporaryDir tmp;
  const QString folder = tmp.path() + QStringLiteral("/Protokoll/");
  TRunsManager runs;
  double now = at(2026, 12, 14, 4, 20, 5);
  runs.Clock = [&] { return now; };
  runs.Run(folder, QStringLiteral("Velmora-Mail Service"));
  now = at(2026, 12, 14, 4, 21, 0);
  runs.Run(folder, QStringLiteral("Velmora-Mail Service"));
  now = at(2026, 12, 15, 23, 59, 59);
  runs.Stop(folder);
  EXPECT_EQ(runs.FileName(), tmp.path() + QStringLiteral("/Protokoll/Runs.txt"));
  EXPECT_EQ(testsupport::readFile(runs.FileName()),
            QByteArray("2026-12-15 23:59:59;Stop;Velmora-Mail Service\r\n"
                       "2026-12-14 04:21:00;Run;Velmora-Mail Service\r\n"
                       "2026-12-14 04:20:05;Run;Velmora-Mail Service\r\n"));
}

TEST(RunsManager, EmptyFolderWritesNothingAndUnreadableJournalStays) {
  TRunsManager runs;
  runs.Run(QString(), QStringLiteral("X"));
  runs.Stop(QString());
  EXPECT_TRUE(runs.ProgramName.isEmpty());

  QTemporaryDir tmp;
  ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("Runs.txt")));  // a folder where the file should be
  QStringList entries;
  ProtocolManager->OnSendProtocol = [&](TProtocolManager*, TProtocolClassPtr e) {
    if (e->ProtocolType == ptException) entries.append(e->Text);
  };
  runs.Run(tmp.path(), QStringLiteral("X"));
  ProtocolManager->OnSendProtocol = nullptr;
  EXPECT_TRUE(QFileInfo(tmp.path() + QStringLiteral("/Runs.txt")).isDir());
  ASSERT_FALSE(entries.isEmpty());
  EXPECT_TRUE(entries.last().startsWith(QStringLiteral("TRunsManager.Run... ")))
      << entries.last().toStdString();
}

TEST(DailyRestarter, RestartOncePerDayAfterTheRestartTime) {
  StateGuard guard;
  struct Step {
    double now;
    bool fires;
  };
  const double restart = EncodeTime(4, 20, 1, 1);
  struct Case {
    const char* name;
    double last;
    std::vector<Step> steps;
  } cases[] = {
      {"start 03:00, last yesterday",
       at(2026, 12, 13, 4, 20, 2),
       {{at(2026, 12, 14, 3, 0, 0), false},
        {at(2026, 12, 14, 4, 20, 1, 0), false},
        {at(2026, 12, 14, 4, 21, 1), true},
        {at(2026, 12, 14, 4, 22, 1), false},
        {at(2026, 12, 14, 23, 59, 0), false},
        {at(2026, 12, 15, 4, 20, 0), false},
        {at(2026, 12, 15, 4, 20, 30), true}}},
      {"start 10:00, last yesterday", at(2026, 12, 13, 4, 20, 2), {{at(2026, 12, 14, 10, 1, 0), true}}},
      {"last earlier today", at(2026, 12, 14, 0, 5, 0), {{at(2026, 12, 14, 10, 1, 0), false}}},
  };
  for (const Case& c : cases) {
    TDailyRestarter r;
    r.SetRestartTime(restart);
    r.SetLastRestart(c.last);
    r.SetActive(true);
    int requests = 0;
    r.OnDoRestartApp = [&](TPersistent*) { ++requests; };
    for (const Step& s : c.steps) {
      ApplicationManager->SetApplicationStates(guard.saved);
      r.Clock = [&] { return s.now; };
      const int before = requests;
      r.CheckRestart();
      EXPECT_EQ(requests - before, s.fires ? 1 : 0)
          << c.name << " at " << DateTimeToText("", s.now).toStdString();
      if (s.fires) {
        EXPECT_EQ(r.LastRestart(), s.now);
        EXPECT_TRUE(ApplicationManager->WantShutDown());
        EXPECT_TRUE(ApplicationManager->HasApplicationState({asExitProcess}));
        EXPECT_TRUE(ApplicationManager->HasApplicationState({asRestart}));
      }
    }
  }
}

TEST(DailyRestarter, NoRequestWhenInactiveVetoedOrShuttingDown) {
  StateGuard guard;
  const double now = at(2026, 12, 14, 10, 0, 0);
  for (int variant = 0; variant < 4; ++variant) {
    ApplicationManager->SetApplicationStates(guard.saved);
    TDailyRestarter r;
    r.Clock = [&] { return now; };
    r.SetActive(variant != 0);
    r.SetRestartTime(variant == 1 ? 0.0 : EncodeTime(4, 20, 1, 1));
    if (variant == 2) r.OnCanRestartApp = [](TPersistent*, bool& can) { can = false; };
    if (variant == 3) ApplicationManager->IncludeApplicationState(asShutDown);
    int requests = 0;
    r.OnDoRestartApp = [&](TPersistent*) { ++requests; };
    r.CheckRestart();
    EXPECT_EQ(requests, 0) << variant;
    EXPECT_EQ(r.LastRestart(), 0.0) << variant;
  }
}

TEST(DailyRestarter, ProtocolLineAndTimer) {
  StateGuard guard;
  QTemporaryDir tmp;
  // A folder name with an umlaut: the stored name is in the system code page.
  ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("Übersicht")));
  const QString log = tmp.path() + QStringLiteral("/Übersicht/DailyRestart.txt");
  ASSERT_TRUE(testsupport::writeFile(log, "alte Zeile"));
  TDailyRestarter r;
  r.SetRestartTime(EncodeTime(4, 20, 1, 1));
  r.SetLastRestart(at(2026, 12, 13, 4, 20, 2));
  r.SetProtocolEvents(true);
  ASSERT_TRUE(r.SetProtocolFile(log));
  EXPECT_TRUE(
      r.ProtocolFileName().contains("/\xDC"
                                    "bersicht/"));
  EXPECT_EQ(r.ProtocolFile(), log);
  r.Clock = [] { return at(2026, 12, 14, 4, 21, 3); };
  r.Run();
  ASSERT_NE(r.Timer(), nullptr);
  EXPECT_EQ(r.Timer()->interval(), 60000);
  EXPECT_TRUE(r.Timer()->isActive());
  EXPECT_TRUE(r.Active());
  r.Changed = false;
  r.CheckRestart();
  EXPECT_FALSE(r.Timer()->isActive());
  EXPECT_TRUE(r.Changed);
  EXPECT_EQ(testsupport::readFile(log),
            QByteArray("alte Zeile\r\n2026-12-14 04-21-03 Daily-Restart... Restart-Time: 04:20:01 Delay: ") +
                DurationText(false, at(2026, 12, 13, 4, 20, 2), at(2026, 12, 14, 4, 21, 3)).toLatin1() +
                " Last Restart: 13.12.2026 04:20:02\r\n");
  r.Stop();
  EXPECT_EQ(r.Timer(), nullptr);
  r.SetActive(true);
  r.CheckRunMode();
  EXPECT_NE(r.Timer(), nullptr);
}

TEST(DailyRestarter, StoredRecordBytes) {
  // End position, Integer1, Active, RestartTime, LastRestart, ProtocolEvents, ProtocolFileName.
  const QByteArray expected =
      hex("29000000 00000000 01000000 000000000000E03F 0000000000000040 00000000 05000000 E42E747874");
  TDailyRestarter r;
  r.SetActive(true);
  r.SetRestartTime(0.5);
  r.SetLastRestart(2.0);
  ASSERT_TRUE(r.SetProtocolFile(QStringLiteral("ä.txt")));
  EXPECT_EQ(r.SaveToString().toHex(' '), expected.toHex(' '));
  // A character outside the code page is refused, not stored as something else.
  EXPECT_FALSE(r.SetProtocolFile(QStringLiteral("\u4E2D.txt")));
  EXPECT_EQ(r.ProtocolFile(), QStringLiteral("ä.txt"));
  TDailyRestarter back;
  EXPECT_DOUBLE_EQ(back.RestartTime(), EncodeTime(4, 15, 0, 0));
  ASSERT_TRUE(back.LoadFromString(expected));
  EXPECT_TRUE(back.Active());
  EXPECT_EQ(back.RestartTime(), 0.5);
  EXPECT_EQ(back.LastRestart(), 2.0);
  EXPECT_EQ(back.ProtocolFile(), QStringLiteral("ä.txt"));
}

TEST(DailyRestarter, NaNCountsAsChange) {
  TDailyRestarter r;
  r.SetLastRestart(std::nan(""));
  r.Changed = false;
  r.SetLastRestart(std::nan(""));
  EXPECT_TRUE(r.Changed);
  r.Changed = false;
  r.SetRestartTime(r.RestartTime());
  EXPECT_FALSE(r.Changed);
}
