#include "DebugManagerUtils.h"

#include <QFile>
#include <QFileInfo>

#include "Cp1252.h"
#include "TokenizerUtils.h"

VELMORA_PROPERTIES(TDebugManager)

namespace {

int toIntDefault0(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  return ok ? value : 0;
}

}  // namespace

void TDebugManager::LoadIDs(const QString& IDs) {
  Clear();
  for (const QString& part : IDs.split(u',')) Set(toIntDefault0(part), true);
}

void TDebugManager::LoadIDsFromFile(const QString& FileName) {
  if (!QFileInfo(FileName).isFile()) return;
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QString text = platform::fromCp1252(file.readAll());
  Clear();
  for (QString line : text.split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    if (line.isEmpty() || line.startsWith(u';')) continue;
    TTokenizer tokens(line, QStringLiteral(";"), 1);
    const QString first = tokens.TokenNext().trimmed();
    const QString value = tokens.TokenNext().trimmed();
    if (first.compare(QLatin1String("All"), Qt::CaseInsensitive) == 0)
      All();
    else if (first.compare(QLatin1String("Nothing"), Qt::CaseInsensitive) == 0)
      Nothing();
    else
      Set(toIntDefault0(first), value != QLatin1String("-"));
  }
}

TDebugManager* DebugManager = nullptr;
