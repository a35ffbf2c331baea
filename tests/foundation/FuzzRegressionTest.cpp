// Inputs that once made a foundation parser crash, hang or grow without bound, kept in
// fuzz/regressions/<fuzz program>/: each must now load, or fail, within the limits.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "../../fuzz/foundation/FuzzRecords.h"
#include "XMLClasses.h"

namespace {

struct Regression {
  QString path;
  QString name;
};

void PrintTo(const Regression& r, std::ostream* os) {
  *os << r.name.toStdString();
}

// The inputs of one fuzz program, one test each, named after the file (and so the fault).
std::vector<Regression> regressionInputs(const char* program) {
  std::vector<Regression> inputs;
  const QDir dir(QStringLiteral(VELMORA_SOURCE_DIR "/fuzz/regressions/") + QLatin1String(program));
  for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
    inputs.push_back({dir.filePath(name), name});
  return inputs;
}

std::string testName(const ::testing::TestParamInfo<Regression>& info) {
  std::string name;
  for (QChar c : info.param.name)
    name += (c.isLetterOrNumber() && c.unicode() < 128) ? char(c.unicode()) : '_';
  return name;
}

// Items of the table and of every table below it.
qint64 itemCount(const TFuzzNodes& nodes) {
  qint64 n = nodes.Count();
  for (int i = 0; i < nodes.Count(); ++i)
    n += itemCount(static_cast<const TFuzzNode*>(nodes.GetItem(i))->Children);
  return n;
}

class XMLRecordFuzzRegression : public ::testing::TestWithParam<Regression> {};

}  // namespace

// Item nodes announcing many items of a nested table without holding them: the missing
// items of all nested tables together stay within one load's limit.
TEST_P(XMLRecordFuzzRegression, TablesCreateMissingItemsWithinOneLimit) {
  QFile f(GetParam().path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  TXMLLib xml;
  if (!xml.LoadFromText(text)) return;
  TFuzzNodes nodes;
  LoadFromXML(&nodes, &xml, xml.DocumentElement());
  EXPECT_LE(itemCount(nodes), MaxXMLMissingItems + text.size());
}

INSTANTIATE_TEST_SUITE_P(Inputs, XMLRecordFuzzRegression,
                         ::testing::ValuesIn(regressionInputs("XMLRecordFuzz")), testName);
