// An active debug log in place of the program's for a test's time.
#pragma once

#include <QStringList>
#include <QTemporaryDir>

#include "LoggerUtils.h"
#include "TestSupport.h"

class ScopedDebugLog {
 public:
  ScopedDebugLog() {
    const QString marker = Dir.filePath(QStringLiteral("test.log"));
    if (testsupport::writeFile(marker, QByteArray()))
      Log.CheckActive(marker, Dir.filePath(QStringLiteral("test.log.txt")));
    Saved = Logger;
    Logger = &Log;
  }
  ~ScopedDebugLog() { Logger = Saved; }
  bool Active() const { return Log.Active(); }
  // The text columns of the lines written so far.
  QStringList Texts() const {
    QStringList texts;
    for (const QString& row : Log.Rows()) texts << row.section(u';', 4).trimmed();
    return texts;
  }

 private:
  QTemporaryDir Dir;
  TLogger Log;
  TLogger* Saved = nullptr;
};
