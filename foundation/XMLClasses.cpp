#include "XMLClasses.h"

#include <QFile>
#include <QLocale>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "AtomicFile.h"
#include "Cp1252.h"
#include "ProtocolUtils.h"
#include "SpeicherManagerUtils.h"

// ---------------------------------------------------------------------------------------
// Document tree

TXMLNode* TXMLNode::AddChild(const QString& aName) {
  FChildren.push_back(std::make_unique<TXMLNode>(aName, this));
  return FChildren.back().get();
}

TXMLNode* TXMLNode::ChildNamed(const QString& aName) const {
  for (const auto& c : FChildren)
    if (c->Name == aName) return c.get();
  return nullptr;
}

bool TXMLNode::HasAttribute(const QString& aName) const {
  for (const auto& a : FAttributes)
    if (a.first == aName) return true;
  return false;
}

QString TXMLNode::Attribute(const QString& aName) const {
  for (const auto& a : FAttributes)
    if (a.first == aName) return a.second;
  return QString();
}

void TXMLNode::SetAttribute(const QString& aName, const QString& Value) {
  for (auto& a : FAttributes)
    if (a.first == aName) {
      a.second = Value;
      return;
    }
  FAttributes.emplace_back(aName, Value);
}

bool TXMLLib::LoadFromText(const QByteArray& Xml) {
  Clear();
  LastError.clear();
  QXmlStreamReader reader(Xml);
  TXMLNode* current = FDocument.get();
  int depth = 0;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement: {
        if (++depth > MaxDepth) {
          reader.raiseError(QStringLiteral("XML-Verschachtelung tiefer als %1 Ebenen").arg(MaxDepth));
          break;
        }
        current = current->AddChild(reader.name().toString());
        for (const QXmlStreamAttribute& a : reader.attributes())
          current->SetAttribute(a.qualifiedName().toString(), a.value().toString());
        break;
      }
      case QXmlStreamReader::EndElement:
        if (current->ChildCount() > 0 && current->Text.trimmed().isEmpty()) current->Text.clear();
        current = current->Parent();
        --depth;
        break;
      case QXmlStreamReader::Characters:
        if (current != FDocument.get()) current->Text += reader.text();
        break;
      case QXmlStreamReader::DTD:
        // Our documents never carry one; refusing it keeps entity tricks out.
        reader.raiseError(QStringLiteral("XML mit DTD wird nicht gelesen"));
        break;
      default:
        break;
    }
  }
  if (!reader.hasError() && !DocumentElement())
    LastError = QStringLiteral("XML-Dokument ohne Element");
  else if (reader.hasError())
    LastError = QStringLiteral("%1 (Zeile %2, Spalte %3)")
                    .arg(reader.errorString())
                    .arg(reader.lineNumber())
                    .arg(reader.columnNumber());
  if (!LastError.isEmpty()) {
    Clear();
    return false;
  }
  return true;
}

namespace {

void writeNode(QXmlStreamWriter& w, const TXMLNode* n) {
  if (n->ChildCount() == 0 && n->Text.isEmpty())
    w.writeEmptyElement(n->Name);
  else
    w.writeStartElement(n->Name);
  for (const auto& a : n->Attributes()) w.writeAttribute(a.first, a.second);
  if (n->ChildCount() == 0 && n->Text.isEmpty()) return;
  if (!n->Text.isEmpty()) w.writeCharacters(n->Text);
  for (int i = 0; i < n->ChildCount(); ++i) writeNode(w, n->Child(i));
  w.writeEndElement();
}

}  // namespace

QByteArray TXMLLib::SaveToText(bool* Ok) const {
  QByteArray out;
  QXmlStreamWriter w(&out);
  w.setAutoFormatting(true);
  w.setAutoFormattingIndent(2);
  w.writeStartDocument();
  for (int i = 0; i < FDocument->ChildCount(); ++i) writeNode(w, FDocument->Child(i));
  w.writeEndDocument();
  if (Ok) *Ok = !w.hasError();
  return out;
}

bool TXMLLib::LoadFromFile(const QString& FileName) {
  QFile f(FileName);
  if (!f.open(QIODevice::ReadOnly)) {
    Clear();
    LastError = f.errorString();
    return false;
  }
  return LoadFromText(f.readAll());
}

bool TXMLLib::SaveToFile(const QString& FileName) const {
  bool ok = false;
  const QByteArray text = SaveToText(&ok);
  return ok && platform::writeFileAtomic(FileName, text);
}

// ---------------------------------------------------------------------------------------
// Record routines

namespace {

void protocol(TProtocolType Type, const QString& Text) {
  ProtocolManager->SendToMainThread(Type, Text);
}

bool savingRefused() {
  return SpeicherManager->GlobalApplicationError();
}

QString exceptionText(const std::exception& e) {
  if (auto* se = dynamic_cast<const EStreamError*>(&e)) return se->Message();
  return QString::fromUtf8(e.what());
}

// The spare integers get no node and are never read.
bool isSpare(const char* Name) {
  static constexpr const char* spares[] = {"Integer1", "Integer2", "Integer3", "Integer4",
                                           "IntegerA", "IntegerB", "IntegerC", "IntegerD"};
  for (const char* s : spares)
    if (qstricmp(Name, s) == 0) return true;
  return false;
}

QString nodeName(const char* Name) {
  return QString::fromUtf8(Name);
}

QString floatText(double v) {
  return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

[[noreturn]] void badValue(const QString& v) {
  throw EStreamError(QStringLiteral("Ungültiger Wert \"%1\"").arg(v.left(40)));
}

qint32 intValue(const TXMLNode* n) {
  if (!n->HasAttribute(QStringLiteral("V"))) return 0;
  const QString v = n->Attribute(QStringLiteral("V"));
  bool ok = false;
  const qint32 r = v.trimmed().toInt(&ok);
  if (!ok) badValue(v);
  return r;
}

qint64 int64Value(const TXMLNode* n) {
  if (!n->HasAttribute(QStringLiteral("V"))) return 0;
  const QString v = n->Attribute(QStringLiteral("V"));
  bool ok = false;
  const qint64 r = v.trimmed().toLongLong(&ok);
  if (!ok) badValue(v);
  return r;
}

double floatValue(const TXMLNode* n) {
  if (!n->HasAttribute(QStringLiteral("V"))) return 0;
  const QString v = n->Attribute(QStringLiteral("V"));
  bool ok = false;
  const double r = v.trimmed().toDouble(&ok);
  if (!ok) badValue(v);
  return r;
}

}  // namespace

bool SaveStreamableClassToXML(TPersistent* Obj, TXMLLib* XMLLib, TXMLNode* ParentNode) {
  if (!Obj || !XMLLib || !ParentNode) return false;
  try {
    TXMLNode* objNode = ParentNode->AddChild(nodeName(Obj->ClassName()));
    bool ok = true;
    for (const TPropInfo* p : Obj->ClassInfo().PublishedProperties) {
      if (isSpare(p->Name)) continue;
      TXMLNode* n = objNode->AddChild(nodeName(p->Name));
      switch (p->Kind) {
        case tkInteger:
          n->SetAttribute(QStringLiteral("TypeKind"), QStringLiteral("integer"));
          n->SetAttribute(QStringLiteral("V"), QString::number(p->GetOrd(Obj)));
          break;
        case tkEnumeration:
          n->SetAttribute(QStringLiteral("TypeKind"), QStringLiteral("enum"));
          n->SetAttribute(QStringLiteral("V"), QString::number(p->GetOrd(Obj)));
          break;
        case tkSet:
          n->SetAttribute(QStringLiteral("TypeKind"), QStringLiteral("set"));
          n->SetAttribute(QStringLiteral("V"), QString::number(p->GetOrd(Obj)));
          break;
        case tkFloat:
          n->SetAttribute(QStringLiteral("TypeKind"), QStringLiteral("float"));
          n->SetAttribute(QStringLiteral("V"), floatText(p->GetFloat(Obj)));
          break;
        case tkInt64:
          n->SetAttribute(QStringLiteral("TypeKind"), QStringLiteral("int64"));
          n->SetAttribute(QStringLiteral("V"), QString::number(p->GetInt64(Obj)));
          break;
        case tkLString:
          // Bytes map one to one onto the system code page, so every byte value comes back.
          n->SetAttribute(QStringLiteral("TypeKind"), QStringLiteral("string"));
          n->SetAttribute(QStringLiteral("V"), platform::fromCp1252(p->GetStr(Obj)));
          break;
        case tkUString:
          // Kept as Unicode: forcing it through the 8-bit code page would lose every
          // character outside it.
          n->SetAttribute(QStringLiteral("TypeKind"), QStringLiteral("string"));
          n->SetAttribute(QStringLiteral("V"), p->GetUStr(Obj));
          break;
        case tkClass: {
          void* o = p->GetObject(Obj);
          if (!o) break;
          if (p->ObjectKind == TObjectKind::Collection) {
            if (!SaveToXML(static_cast<TStreamableCollection*>(o), XMLLib, objNode)) ok = false;
          } else if (p->ObjectKind == TObjectKind::Record) {
            if (!SaveStreamableClassToXML(static_cast<TStreamableClass*>(o), XMLLib, objNode)) ok = false;
          }
          break;
        }
        default:
          break;
      }
    }
    return ok;
  } catch (const std::exception& e) {
    protocol(ptException, QStringLiteral("SaveStreamableClassToXML... (%1) %2")
                              .arg(QString::fromUtf8(Obj->ClassName()), exceptionText(e)));
    return false;
  }
}

bool LoadStreamableClassFromXML(TPersistent* Obj, TXMLLib* XMLLib, TXMLNode* RootNode) {
  if (!Obj || !XMLLib || !RootNode) return false;
  try {
    for (const TPropInfo* p : Obj->ClassInfo().PublishedProperties) {
      if (isSpare(p->Name)) continue;
      const TXMLNode* n = RootNode->ChildNamed(nodeName(p->Name));
      if (!n) continue;
      try {
        switch (p->Kind) {
          case tkInteger:
          case tkEnumeration:
          case tkSet:
            if (p->SetOrd) p->SetOrd(Obj, intValue(n));
            break;
          case tkInt64:
            if (p->SetInt64) p->SetInt64(Obj, int64Value(n));
            break;
          case tkFloat:
            if (p->SetFloat) p->SetFloat(Obj, floatValue(n));
            break;
          case tkLString:
            if (p->SetStr) p->SetStr(Obj, platform::toCp1252(n->Attribute(QStringLiteral("V"))));
            break;
          case tkUString:
            if (p->SetUStr) p->SetUStr(Obj, n->Attribute(QStringLiteral("V")));
            break;
          case tkClass: {
            void* o = p->GetObject(Obj);
            if (!o) break;
            if (p->ObjectKind == TObjectKind::Collection) {
              LoadFromXML(static_cast<TStreamableCollection*>(o), XMLLib, RootNode);
            } else if (p->ObjectKind == TObjectKind::Record) {
              if (TXMLNode* child = RootNode->ChildNamed(QStringLiteral("T") + nodeName(p->Name)))
                LoadStreamableClassFromXML(static_cast<TStreamableClass*>(o), XMLLib, child);
            }
            break;
          }
          default:
            break;
        }
      } catch (const std::exception& e) {
        protocol(ptException,
                 QStringLiteral("LoadStreamableClassFromXML... (ClassName = %1, Property = %2) %3")
                     .arg(QString::fromUtf8(Obj->ClassName()), nodeName(p->Name), exceptionText(e)));
      }
    }
    return true;
  } catch (const std::exception& e) {
    protocol(ptException, QStringLiteral("LoadStreamableClassFromXML... (%1) %2")
                              .arg(QString::fromUtf8(Obj->ClassName()), exceptionText(e)));
    return false;
  }
}

bool SaveToXML(TStreamableClass* Obj, TXMLLib* XMLLib, TXMLNode* ParentNode) {
  if (savingRefused()) return false;
  return SaveStreamableClassToXML(Obj, XMLLib, ParentNode);
}

bool LoadFromXML(TStreamableClass* Obj, TXMLLib* XMLLib, TXMLNode* RootNode) {
  if (savingRefused()) return false;
  return LoadStreamableClassFromXML(Obj, XMLLib, RootNode);
}

bool SaveToXML(TStreamableCollectionItem* Item, TXMLLib* XMLLib, TXMLNode* ParentNode) {
  if (savingRefused()) return false;
  return SaveStreamableClassToXML(Item, XMLLib, ParentNode);
}

bool LoadFromXML(TStreamableCollectionItem* Item, TXMLLib* XMLLib, TXMLNode* RootNode) {
  if (!Item) return false;
  Item->BeginUpdate();
  const bool ok = LoadStreamableClassFromXML(Item, XMLLib, RootNode);
  Item->EndUpdate();
  Item->Changed = false;
  return ok;
}

bool SaveToXML(TStreamableCollection* Collection, TXMLLib* XMLLib, TXMLNode* RootNode) {
  if (!Collection || !XMLLib || !RootNode || savingRefused()) return false;
  try {
    TXMLNode* node = RootNode->AddChild(QString::fromUtf8(Collection->ClassName()));
    node->SetAttribute(QStringLiteral("count"), QString::number(Collection->Count()));
    bool ok = true;
    for (int i = 0; i < Collection->Count(); ++i)
      if (!SaveStreamableClassToXML(Collection->GetItem(i), XMLLib, node)) ok = false;
    return ok;
  } catch (const std::exception& e) {
    protocol(ptException, QString::fromUtf8(Collection->ClassName()) + QStringLiteral(".SaveToXML... ") +
                              exceptionText(e));
    return false;
  }
}

namespace {

// Items announced but not present in the XML are shared by one whole load, nested collections
// included: a limit per collection node would multiply with every level of nesting.
thread_local int xmlCollectionLoads = 0;
thread_local qint64 xmlMissingItemsLeft = 0;

struct TMissingItemsBudget {
  TMissingItemsBudget() {
    if (xmlCollectionLoads++ == 0) xmlMissingItemsLeft = MaxXMLMissingItems;
  }
  ~TMissingItemsBudget() { --xmlCollectionLoads; }
};

}  // namespace

bool LoadFromXML(TStreamableCollection* Collection, TXMLLib* XMLLib, TXMLNode* RootNode) {
  if (!Collection || !XMLLib) return false;
  const TMissingItemsBudget budget;
  Collection->BeginUpdate();
  bool ok = false;
  try {
    Collection->Clear();
    if (RootNode) {
      const QString collName = QString::fromUtf8(Collection->ClassName());
      const TXMLNode* node = nullptr;
      for (int i = 0; i < RootNode->ChildCount() && !node; ++i) {
        const TXMLNode* c = RootNode->Child(i);
        if (c->Name == collName && c->HasAttribute(QStringLiteral("count"))) node = c;
      }
      if (node) {
        const QString itemName = QString::fromUtf8(Collection->ItemClass().Info().Name);
        std::vector<TXMLNode*> itemNodes;
        for (int i = 0; i < node->ChildCount(); ++i)
          if (node->Child(i)->Name == itemName) itemNodes.push_back(node->Child(i));
        bool countOk = false;
        const int count = node->Attribute(QStringLiteral("count")).trimmed().toInt(&countOk);
        const qint64 missing = qint64(count) - qint64(itemNodes.size());
        if (!countOk || count < 0 || missing > xmlMissingItemsLeft)
          throw EStreamError(QStringLiteral("Ungültige Anzahl \"%1\"")
                                 .arg(node->Attribute(QStringLiteral("count")).left(40)));
        if (missing > 0) xmlMissingItemsLeft -= missing;
        for (int i = 0; i < count; ++i) {
          TStreamableCollectionItem* item = Collection->Add();
          if (size_t(i) < itemNodes.size()) LoadFromXML(item, XMLLib, itemNodes[size_t(i)]);
        }
      }
      Collection->Changed = false;
      ok = true;
    }
  } catch (const std::exception& e) {
    protocol(ptException, QString::fromUtf8(Collection->ClassName()) + QStringLiteral(".LoadFromXML... ") +
                              exceptionText(e));
    ok = false;
  }
  Collection->EndUpdate();
  return ok;
}
