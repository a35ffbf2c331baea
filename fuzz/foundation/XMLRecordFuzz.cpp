// The XML form of tables and records: text parsed into the document tree, a table and a
// record read from it, and what was read written and read back. Nothing may crash, recurse
// without bound, hang or create items beyond the limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzRecords.h"
#include "FuzzSupport.h"
#include "XMLClasses.h"

namespace {

// Items of the collection and of every collection below it.
qint64 itemCount(const TFuzzNodes& nodes) {
  qint64 n = nodes.Count();
  for (int i = 0; i < nodes.Count(); ++i)
    n += itemCount(static_cast<const TFuzzNode*>(nodes.GetItem(i))->Children);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::init(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
  TXMLLib xml;
  if (!xml.LoadFromText(text)) {
    if (xml.LastError.isEmpty() || xml.DocumentElement()) abort();
    return 0;
  }
  TXMLNode* root = xml.DocumentElement();
  if (!root) abort();
  (void)xml.SaveToText();

  TFuzzNodes nodes;
  if (LoadFromXML(&nodes, &xml, root)) {
    // Items announced without item nodes are created with defaults, up to the limit of one
    // load; more than that means a nested limit failed.
    const qint64 items = itemCount(nodes);
    if (items > MaxXMLMissingItems + text.size()) abort();
    // The round trip of a limit-sized table only costs time.
    if (items > 2000) return 0;
    TXMLLib out;
    TXMLNode* outRoot = out.Document()->AddChild(QStringLiteral("Root"));
    if (SaveToXML(&nodes, &out, outRoot)) {
      TXMLLib back;
      TFuzzNodes copy;
      if (!back.LoadFromText(out.SaveToText()) || !LoadFromXML(&copy, &back, back.DocumentElement()) ||
          copy.Count() != nodes.Count())
        abort();
    }
  }
  for (int i = 0; i < root->ChildCount(); ++i) {
    TFuzzInner inner;
    LoadFromXML(&inner, &xml, root->Child(i));
  }
  fuzz::drainEvents();
  return 0;
}
