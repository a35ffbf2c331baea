#pragma once
// Record classes of the foundation fuzz programs: a collection of items with every property
// kind, a nested record, a self-nesting tree, a string list and a byte stream.
#include "StreamClasses.h"

namespace {

enum TFuzzKind : qint32 { fkA, fkB, fkC };

class TFuzzInner : public TStreamableClass {
  VELMORA_CLASS(TFuzzInner, TStreamableClass)
 public:
  VELMORA_FIELD_PUBLIC(QString, Text)
  VELMORA_FIELD_PUBLIC(double, Value)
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
  VELMORA_FIELD_PUBLIC(QByteArray, Name)
  VELMORA_FIELD_PUBLIC(qint64, Big)
  VELMORA_FIELD_PUBLIC(TFuzzKind, Kind, fkA)
  VELMORA_FIELD_PUBLIC(TSet<TFuzzKind>, Kinds)
  VELMORA_FIELD_PUBLIC(bool, Flag)
  VELMORA_FIELD_PUBLIC(TFuzzInner, Inner)
  VELMORA_FIELD_PUBLIC(QStringList, Lines)
  VELMORA_FIELD_PUBLIC(TMemoryStream, Data)
  VELMORA_FIELD_PUBLIC(TFuzzNodes, Children)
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
