#pragma once
// What the extraction targets look at after an archive was unpacked: the bytes below a folder
// and the names in one.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>

namespace fuzz {

inline qint64 bytesBelow(const QString& folder) {
  qint64 total = 0;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) total += QFileInfo(it.next()).size();
  return total;
}

inline QStringList entriesOf(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace fuzz
