#include "SoundFile.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

bool playSoundFile(const QString& FileName) {
  if (FileName.isEmpty() || !QFileInfo(FileName).isFile()) return false;
  for (const char* player : {"pw-play", "paplay", "aplay"}) {
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(player));
    if (!program.isEmpty() && QProcess::startDetached(program, {FileName})) return true;
  }
  return false;
}

}  // namespace platform
