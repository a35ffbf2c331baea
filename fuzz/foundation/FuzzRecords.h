#pragma once
// Record classes of the foundation fuzz programs: a collection of items with every property
// kind, a nested record, a self-nesting tree, a string list and a byte stream.
#include "StreamClasses.h"

namespace {

enum TFuzzKind : qint32 { fkA, fkB, fkC };

class TFuzzInner : public TStreamableClass {
  VELMORA_CLASS(TFuzzInner, TStreamableClass)
 public:
  QString Text;
  double Value = 0;
};

class TFuzzNode;
class TFuzzNodes : public TStreamableCollection {
  VELMORA_CLASS(TFuzzNodes, TStreamableCollection)
 public:
  TFuzzNodes();
};

class TFuzzNode : public TVisibleCollectionItem {
  VELMORA_CLASS(TFuzzNode, TVisibleCollectionItem)
 public:
  explicit TFuzzNode(TCollection* Collection) : TVisibleCollectionItem(Collection) {}
  QByteArray Name;
  qint64 Big = 0;
  TFuzzKind Kind = fkA;
  TSet<TFuzzKind> Kinds;
  bool Flag = false;
  TFuzzInner Inner;
  QStringList Lines;
  TMemoryStream Data;
  TFuzzNodes Children;
};

TFuzzNodes::TFuzzNodes() : TStreamableCollection(ItemClassOf<TFuzzNode>()) {}

}  // namespace

VELMORA_PROPERTIES(TFuzzInner, published<&Self::Text>("Text"), published<&Self::Value>("Value"))
VELMORA_PROPERTIES(TFuzzNodes)
// clang-format off
VELMORA_PROPERTIES(TFuzzNode,
    published<&Self::Name>("Name"),
    published<&Self::Big>("Big"),
    published<&Self::Kind>("Kind"),
    published<&Self::Kinds>("Kinds"),
    published<&Self::Flag>("Flag"),
    published<&Self::Inner>("Inner"),
    published<&Self::Lines>("Lines"),
    published<&Self::Data>("Data"),
    published<&Self::Children>("Children"))
// clang-format on
