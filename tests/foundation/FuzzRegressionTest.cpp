// Inputs that once made a foundation parser crash, hang or grow without bound, kept in
// fuzz/regressions/<fuzz program>/: each must now load, or fail, within the limits.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "../../fuzz/foundation/FuzzRecords.h"
#include "XMLClasses.h"

namespace {

QList<QByteArray> regressionInputs(const char* program) {
  QList<QByteArray> inputs;
  const QDir dir(QStringLiteral(VELMORA_SOURCE_DIR "/fuzz/regressions/") + QLatin1String(program));
  for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::ReadOnly)) inputs.append(f.readAll());
  }
  return inputs;
}

// Items of the table and of every table below it.
qint64 itemCount(const TFuzzNodes& nodes) {
  qint64 n = nodes.Count();
  for (int i = 0; i < nodes.Count(); ++i)
    n += itemCount(static_cast<const TFuzzNode*>(nodes.GetItem(i))->Children);
  return n;
}

}  // namespace

// Twenty item nodes, each announcing 100000 items of a nested table without holding them:
// the missing items of all nested tables together stay within one load's limit.
TEST(FuzzRegression, XMLTablesCreateMissingItemsWithinOneLimit) {
  const QList<QByteArray> inputs = regressionInputs("XMLRecordFuzz");
  ASSERT_FALSE(inputs.isEmpty());
  for (const QByteArray& text : inputs) {
    TXMLLib xml;
    if (!xml.LoadFromText(text)) continue;
    TFuzzNodes nodes;
    LoadFromXML(&nodes, &xml, xml.DocumentElement());
    EXPECT_LE(itemCount(nodes), MaxXMLMissingItems + text.size());
  }
}
