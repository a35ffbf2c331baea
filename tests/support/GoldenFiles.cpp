#include "GoldenFiles.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace testsupport {

namespace {

// A .ref value has to fit on one line, so a break becomes a backslash and an n: "a\r\nb" and
// "a\rb" both give a\nb. CRLF goes first, or it would count as two breaks. Trimming comes last, so
// a break at the end of the value survives as text.
QString tidy(QString value) {
  value.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
  value.replace(u'\n', QLatin1String("\\n"));
  return value.trimmed();
}

}  // namespace

std::vector<GoldenFile> goldenFiles(const char* folder, const QStringList& suffixes) {
  std::vector<GoldenFile> files;
  const QDir dir(
      QDir::cleanPath(QStringLiteral(VELMORA_TEST_SUPPORT_DIR "/../data/") + QLatin1String(folder)));
  QStringList patterns;
  for (const QString& s : suffixes) patterns << QStringLiteral("*") + s;
  for (const QString& name : dir.entryList(patterns, QDir::Files, QDir::Name))
    files.push_back({dir.filePath(name), name});
  return files;
}

void GoldenReading::add(const QString& field, const QString& value) {
  m_fields.append({field, tidy(value)});
}

void checkGolden(const GoldenFile& file, const GoldenReading& reading) {
  QFile ref(file.path + QStringLiteral(".ref"));
  if (!ref.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << file.path.toStdString()
                  << ".ref: missing; write the expected reading of the sample there";
    return;
  }
  QList<std::pair<QString, QString>> expected;
  QStringList problems;
  QHash<QString, int> seen;
  int number = 0;
  for (const QByteArray& raw : ref.readAll().split('\n')) {
    ++number;
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    // Only the first colon separates: "time: 10:30" has the value 10:30. A colon at position 0
    // leaves no field name and is reported.
    const qsizetype colon = line.indexOf(u':');
    if (colon <= 0) {
      problems << QStringLiteral(".ref line %1 is not \"field: value\"").arg(number);
      continue;
    }
    const QString field = line.left(colon).trimmed();
    if (seen.contains(field)) problems << QStringLiteral("field '%1' is named twice in the .ref").arg(field);
    seen.insert(field, int(expected.size()));
    expected.append({field, line.mid(colon + 1).trimmed()});
  }

  QHash<QString, QString> read;
  for (const auto& [field, value] : reading.fields()) {
    if (read.contains(field)) problems << QStringLiteral("the reading gives field '%1' twice").arg(field);
    // For a field given twice the later value replaces the earlier one and is what the .ref is
    // compared with.
    read.insert(field, value);
  }
  for (const auto& [field, value] : expected) {
    if (!read.contains(field))
      problems
          << QStringLiteral("field '%1': expected '%2', the reading has no such field").arg(field, value);
    else if (read.value(field) != value)
      problems << QStringLiteral("field '%1': expected '%2', read '%3'").arg(field, value, read.value(field));
  }
  for (const auto& [field, value] : reading.fields())
    if (!seen.contains(field))
      problems << QStringLiteral("field '%1': read '%2', but the .ref does not name it").arg(field, value);

  QFile fixme(file.path + QStringLiteral(".fixme"));
  if (fixme.open(QIODevice::ReadOnly)) {
    const std::string reason = QString::fromUtf8(fixme.readAll()).trimmed().toStdString();
    if (problems.isEmpty()) {
      ADD_FAILURE() << file.path.toStdString() << ": reads as its .ref says now; remove its .fixme ("
                    << reason << ")";
      return;
    }
    // GTEST_SKIP returns from this function, so the failures below are not raised; code after the
    // call in the test still runs.
    GTEST_SKIP() << file.path.toStdString() << ": known gap: " << reason << "\n  "
                 << problems.join(QStringLiteral("\n  ")).toStdString();
  }
  for (const QString& p : problems) ADD_FAILURE() << file.path.toStdString() << ": " << p.toStdString();
}

// gtest takes only ASCII letters, digits and underscores here, hence the limit of 128: "é-1.txt"
// becomes "__1_txt". Names must stay distinct after this, as gtest rejects duplicates.
std::string goldenTestName(const ::testing::TestParamInfo<GoldenFile>& info) {
  std::string name;
  for (QChar c : info.param.name)
    name += (c.isLetterOrNumber() && c.unicode() < 128) ? char(c.unicode()) : '_';
  return name;
}

}  // namespace testsupport
