// The fixture of the program-wide objects: a test that leaves a program-wide object changed
// fails the check at the start of the next test, which names the test and the object.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include "LoggerUtils.h"
#include "MailEngineGlobals.h"
#include "MailManagerUtils.h"
#include "ScopedGlobals.h"

// Run only by the test below, in a process of their own, in this order.
TEST(DISABLED_GlobalsProbe, ReplacesTheLogger) {
  static TLogger other;
  Logger = &other;
}

TEST(DISABLED_GlobalsProbe, StartsTheEngineAndLeavesIt) {
  InitMailEngine(false);
}

TEST(DISABLED_GlobalsProbe, ComesLast) {}

TEST(ScopedGlobals, ALeftObjectFailsTheNextTestsCheck) {
  QProcess probe;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The engine left behind is never freed; that is the point of the probe.
  env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
  probe.setProcessEnvironment(env);
  probe.setProcessChannelMode(QProcess::MergedChannels);
  probe.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_also_run_disabled_tests"),
               QStringLiteral("--gtest_filter=DISABLED_GlobalsProbe.*")});
  ASSERT_TRUE(probe.waitForFinished(60000));
  const QString out = QString::fromUtf8(probe.readAll());
  EXPECT_NE(probe.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("[       OK ] DISABLED_GlobalsProbe.ReplacesTheLogger")))
      << out.toStdString();
  EXPECT_TRUE(out.contains(
      QStringLiteral("program-wide objects left changed by DISABLED_GlobalsProbe.ReplacesTheLogger: "
                     "Logger (replaced)")))
      << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("[  FAILED  ] DISABLED_GlobalsProbe.StartsTheEngineAndLeavesIt")))
      << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral(
      "program-wide objects left changed by DISABLED_GlobalsProbe.StartsTheEngineAndLeavesIt: MailManager")))
      << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("[  FAILED  ] DISABLED_GlobalsProbe.ComesLast")))
      << out.toStdString();
}
