#include "QuillonLogUtils.h"

#include <QFile>
#include <QFileInfo>

#include "Cp1252.h"
#include "FileUtils.h"
#include "ShellUtils.h"
#include "SpeicherManagerUtils.h"

namespace {
// A tray that runs for months must not grow without end; the oldest lines go first.
constexpr int kMaxRows = 10000;
constexpr int kRowsAfterTrim = 8000;
}  // namespace

QString IntToStrFormat(qint64 Value, int Width) {
  return QString::number(Value).rightJustified(Width, u' ', false);
}

QString FormatQuillonLogLine(const TQuillonLogLine& Line) {
  QString counters;
  if (Line.MemoryBytes >= 0) counters += IntToStrFormat(Line.MemoryBytes / 1024, 8) + QStringLiteral(" Kb");
  if (Line.ClassCount >= 0)
    counters += QStringLiteral(", ") + IntToStrFormat(Line.ClassCount, 5) + QStringLiteral(" classes");
  return IntToStrFormat(Line.RowCount, 5) + u';' + counters + u';' +
         Line.Time.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss-zzz")) + u';' + Line.ApplicationName + u';' +
         Line.UserName + u';' + Line.Text;
}

TQuillonLogger::TQuillonLogger()
    : CurrentTime([] { return QDateTime::currentDateTime(); }),
      MemorySize(&GetProcessMemorySize),
      ClassCount([] { return SpeicherManager->GlobalAllocCounter(); }),
      UserNameSource([] {
        static const QString name = GetUsername();
        return name;
      }) {}

void TQuillonLogger::CheckActive(const QString& MarkerFileName, const QString& LogFileName) {
  FActive = !MarkerFileName.isEmpty() && QFileInfo::exists(MarkerFileName) && !LogFileName.isEmpty();
  FFileName = LogFileName;
}

void TQuillonLogger::Write(const QString& S) {
  if (!FActive) return;
  if (FRows.size() >= kMaxRows) FRows.remove(0, FRows.size() - kRowsAfterTrim);
  TQuillonLogLine line;
  line.RowCount = int(FRows.size());
  if (WithMemory) line.MemoryBytes = std::max<qint64>(MemorySize(), 0);
  if (WithClassCounter) line.ClassCount = ClassCount();
  line.Time = CurrentTime();
  line.ApplicationName = ApplicationName;
  line.UserName = UserNameSource();
  line.Text = S;
  const QString text = FormatQuillonLogLine(line);
  FRows.append(text);
  QFile file(FFileName);
  const bool existed = file.exists();
  // A failed write (disk full) must not disturb the tray; the line stays in memory only.
  if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
    if (!existed) file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(platform::toCp1252(text) + "\r\n");
  }
}

TQuillonLogger* QuillonLogger = nullptr;
