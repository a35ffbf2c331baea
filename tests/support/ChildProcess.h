#pragma once
// Tests that need a second program start this test program again, with one disabled test as
// the child's job and its settings in the environment. The job tests return at once when a
// plain test run meets them (their environment variable is unset).
#include <QCoreApplication>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <memory>

namespace testsupport {

inline std::unique_ptr<QProcess> startChildJob(const QString& Test, const QHash<QString, QString>& Env) {
  auto child = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (auto it = Env.cbegin(); it != Env.cend(); ++it) env.insert(it.key(), it.value());
  // A child that is killed on purpose has no leaks to report.
  env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
  child->setProcessEnvironment(env);
  child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child->setStandardOutputFile(QProcess::nullDevice());
  child->start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + Test});
  return child;
}

}  // namespace testsupport
