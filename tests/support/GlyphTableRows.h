#pragma once
// The rows of the checked-in glyph table (platform/gui/GlyphTable.txt): glyph file name and its
// source, a path below the Tango theme's 16x16 folder or "drawn".
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QString>

namespace testsupport {

inline QString glyphTablePath() {
  return QStringLiteral(VELMORA_SOURCE_DIR "/platform/gui/GlyphTable.txt");
}

inline QString tango16Folder() {
  return QStringLiteral("/usr/share/icons/Tango/16x16");
}

// Name to source; a malformed or repeated row makes the map empty, so that every check fails.
inline QMap<QString, QString> glyphTableRows() {
  QMap<QString, QString> rows;
  QFile file(glyphTablePath());
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  static const QRegularExpression row(QStringLiteral("^(\\S+) +(\\S+) *$"));
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (line.startsWith(u'#') || line.isEmpty()) continue;
    const QRegularExpressionMatch m = row.match(line);
    if (!m.hasMatch() || rows.contains(m.captured(1))) return {};
    rows.insert(m.captured(1), m.captured(2));
  }
  return rows;
}

}  // namespace testsupport
