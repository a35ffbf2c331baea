#include "SoundFile.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

bool playSoundFile(const QString& FileName) {
  const QFileInfo file(FileName);
  if (FileName.isEmpty() || !file.isFile()) return false;
  // Always a path with a leading "/": a name such as "-n.wav" is never read as an option.
  const QString path = file.absoluteFilePath();
  for (const char* player : {"pw-play", "paplay", "aplay"}) {
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(player));
    if (!program.isEmpty() && QProcess::startDetached(program, {path})) return true;
  }
  return false;
}

}  // namespace platform
