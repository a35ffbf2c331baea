#pragma once
// Golden data folders (tests/data/<format>/): real-world sample files, each with the reading
// our reader must give of it beside it in "<file>.ref", written by hand from the sample. One
// test per sample, found in the folder when the test program starts, so adding a sample and
// its .ref adds a test.
//
// A .ref holds one "field: value" per line ("#" lines and empty lines are skipped). The
// reading must give exactly these fields: a field the .ref lacks, or one it names that the
// reading lacks or gives otherwise, fails the test, naming the file and the field. A
// reading known to be wrong is marked with "<file>.fixme" holding the reason: its test
// skips with the reason and the differences (and fails once the reading is right, so that
// the mark goes).
#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct GoldenFile {
  QString path;  // the sample
  QString name;  // its file name
};

// The samples of tests/data/<folder> whose names end in one of the suffixes, by name.
std::vector<GoldenFile> goldenFiles(const char* folder, const QStringList& suffixes);

// What a reader gave of a sample, in the order of the reading.
class GoldenReading {
 public:
  // Line breaks in the value become "\n"; blanks at its ends are dropped (as in the .ref).
  void add(const QString& field, const QString& value);
  void addIfSet(const QString& field, const QString& value) {
    if (!value.isEmpty()) add(field, value);
  }
  const QList<std::pair<QString, QString>>& fields() const { return m_fields; }

 private:
  QList<std::pair<QString, QString>> m_fields;
};

// Compares the reading with the sample's .ref (and honours a .fixme).
void checkGolden(const GoldenFile& file, const GoldenReading& reading);

// The test's name: the file name with everything but letters and digits as "_".
std::string goldenTestName(const ::testing::TestParamInfo<GoldenFile>& info);

// Lets gtest print a sample by its name.
inline void PrintTo(const GoldenFile& f, std::ostream* os) {
  *os << f.name.toStdString();
}

}  // namespace testsupport
