/*
 * Keeps lists of named types that are found by ID or name, and lists of documents that are turned
 * into text or XML and back. Names and descriptions are held as Windows-1252 bytes and converted
 * to QString where they meet the file system, the shell, messages or XML, so new code must convert
 * at the same borders. Searches run through the list from the start, and name searches compare
 * upper-cased copies. On the XML path the list writes a counted element and each document its own
 * values below it; reading goes the same way and appends to what the list already holds.
 */
#include "DocumentTypesUtils.h"

#include <QFileInfo>
#include <QLocale>

#include "Cp1252.h"
#include "DateUtils.h"
#include "FileUtils.h"
#include "MyEventHandlerUtils.h"
#include "ShellUtils.h"
#include "XMLClasses.h"

VELMORA_PROPERTIES(TCustomCollectionType, published<&Self::FTypeName>("TypeName"),
                   published<&Self::FTypImageIndex>("ImageIndex"), published<&Self::FPrirority>("Prirority"),
                   published<&Self::FPlatz>("Platz"), published<&Self::FDescription>("Description"))
VELMORA_PROPERTIES(TCustomCollectionTypes)
VELMORA_PROPERTIES(TDocumentType)
VELMORA_PROPERTIES(TDocumentTypes)
VELMORA_PROPERTIES(TDocumentItem, published<&Self::FCreated>("Created"),
                   published<&Self::FFileName>("FileName"), published<&Self::FDescription>("Description"),
                   published<&Self::FBinary>("Binary"), published<&Self::FDateTime>("DateTime"),
                   published<&Self::FSize>("Size"), published<&Self::FDocumentTypeID>("DocumentTypeID"))
VELMORA_PROPERTIES(TDocumentItems)

TDocumentTypes* DocumentTypes = nullptr;

// ---------------------------------------------------------------------------------------
// Typed lists

TCustomCollectionType* TCustomCollectionTypes::Merge(const TCustomCollectionType* CustomCollectionType) {
  // The ID alone decides: an entry with the same ID is overwritten, otherwise a new one is added,
  // even if another entry has the same name. Change runs after Assign, when the entry has its new
  // values. A null argument leaves the list untouched.
  if (!CustomCollectionType) return nullptr;
  TCustomCollectionType* target = CustomCollectionTypOfID(CustomCollectionType->ID());
  if (!target) target = Add();
  target->Assign(CustomCollectionType);
  Change();
  return target;
}

int TCustomCollectionTypes::IndexOfTypeName(const QByteArray& aTypeName) const {
  // Upper-cased once before the loop, so "BRIEF" finds "Brief". With duplicate names the first
  // entry wins.
  const QByteArray wanted = platform::cp1252Upper(aTypeName);
  for (int i = 0; i < Count(); ++i)
    if (platform::cp1252Upper(GetItem(i)->TypeName()) == wanted) return i;
  return -1;
}

TCustomCollectionType* TCustomCollectionTypes::CustomCollectionTypOfID(const QByteArray& aID) const {
  const int i = IndexOfID(aID);
  return i < 0 ? nullptr : GetItem(i);
}

TCustomCollectionType* TCustomCollectionTypes::CustomCollectionTypOfName(const QByteArray& aName) const {
  const int i = IndexOfTypeName(aName);
  return i < 0 ? nullptr : GetItem(i);
}

QByteArray TCustomCollectionTypes::DisplayTypNameOfID(const QByteArray& aID) const {
  const TCustomCollectionType* t = CustomCollectionTypOfID(aID);
  return t ? t->TypeName() : QByteArray();
}

qint32 TCustomCollectionTypes::ImageIndexOfID(const QByteArray& aID) const {
  const TCustomCollectionType* t = CustomCollectionTypOfID(aID);
  // A type's own index may be -1 too, as it is for a fresh TDocumentType, so -1 does not prove
  // that the ID is unknown.
  return t ? t->ImageIndex() : -1;
}

QByteArray TCustomCollectionTypes::TypIDOfName(const QByteArray& aName, bool NoEmpty) const {
  // With NoEmpty false an empty name is searched like any other and can find an entry whose name
  // is empty.
  if (aName.isEmpty() && NoEmpty) return QByteArray();
  const TCustomCollectionType* t = CustomCollectionTypOfName(aName);
  return t ? t->ID() : QByteArray();
}

namespace {
// One entry with its closing separator: name "Brief", ID "A1" and image 3 give "Brief|A1|3;". Both
// callers cut the last ";" off.
QByteArray typPiece(const TCustomCollectionType* t) {
  return t->TypeName() + '|' + t->ID() + '|' + QByteArray::number(t->ImageIndex()) + ';';
}
}  // namespace

QByteArray TCustomCollectionTypes::TypsToString(bool EmptyRow) const {
  // The empty row is a piece with no name, no ID and image -1. On an empty list it is the whole
  // result, "||-1" after the cut.
  QByteArray s = EmptyRow ? QByteArray("||-1;") : QByteArray();
  for (int i = 0; i < Count(); ++i) s += typPiece(GetItem(i));
  if (s.endsWith(';')) s.chop(1);
  return s;
}

QByteArray TCustomCollectionTypes::TypsToStringEx(const QByteArray& OnlyIDs) const {
  QByteArray s;
  // The pieces come in the order of the list, not in the order of the IDs in OnlyIDs.
  for (int i = 0; i < Count(); ++i) {
    const TCustomCollectionType* t = GetItem(i);
    // An empty ID "occurs" in every text; such an entry is no real selection.
    if (!t->ID().isEmpty() && OnlyIDs.contains(t->ID())) s += typPiece(t);
  }
  if (s.endsWith(';')) s.chop(1);
  return s;
}

void TDocumentTypes::AddFirstValues() {
  // Existing entries are not looked at, so a second call appends both names again.
  for (const char* name : {"Anschreiben", "Allgemeines Dokument"}) {
    TDocumentType* t = Add();
    t->SetTypeName(QByteArray(name));
    t->SetImageIndex(DocumentImageIndex);
  }
}

// ---------------------------------------------------------------------------------------
// Documents

TDocumentItem::TDocumentItem(TCollection* Collection) : TVisibleCollectionItem(Collection), FCreated(Now()) {}

bool TDocumentItem::OpenDocument() {
  const QString name = platform::fromCp1252(FFileName);
  if (!FFileName.isEmpty() && QFileInfo::exists(name))
    MyEventHandler->ShellExecuteSimple(this, name, QString());
  else
    MyEventHandler->ShowMessage(this, QStringLiteral("Dokument ") + name +
                                          QStringLiteral(" existiert nicht oder ist nicht erreichbar!"));
  return false;
}

namespace {
// Writes the fewest digits that still read back as the same double, so dates survive ToXML and
// FromXML exactly: 45123.5 becomes "45123.5".
QString xmlFloat(double v) {
  return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

void addValue(TXMLNode* parent, const char* name, const QString& value) {
  parent->AddChild(QLatin1String(name))->SetAttribute(QStringLiteral("V"), value);
}

// The "V" (or "v") attribute of the named child; empty when either is missing.
QString valueOf(const TXMLNode* node, const char* name) {
  const TXMLNode* child = node->ChildNamed(QLatin1String(name));
  if (!child) return QString();
  // Presence decides, not content: an empty "V" is returned as it is and "v" is not tried.
  if (child->HasAttribute(QStringLiteral("V"))) return child->Attribute(QStringLiteral("V"));
  return child->Attribute(QStringLiteral("v"));
}
}  // namespace

bool TDocumentItem::ToXML(TXMLNode* XMLParentNode) const {
  if (!XMLParentNode) return false;
  TXMLNode* doc = XMLParentNode->AddChild(QStringLiteral("Document"));
  addValue(doc, "ID", platform::fromCp1252(ID()));
  addValue(doc, "Created", xmlFloat(FCreated));
  addValue(doc, "FileName", platform::fromCp1252(FFileName));
  addValue(doc, "Description", platform::fromCp1252(FDescription));
  addValue(doc, "DateTime", xmlFloat(FDateTime));
  addValue(doc, "Size", QString::number(FSize));
  addValue(doc, "DocumentTypeID", platform::fromCp1252(FDocumentTypeID));
  return true;
}

bool TDocumentItem::FromXML(const TXMLNode* XMLDocumentNode) {
  if (!XMLDocumentNode) return false;
  // A missing value reads as empty text, which becomes 0 for numbers and dates. Every field set
  // here is therefore overwritten, even the creation time from the constructor.
  SetCreated(valueOf(XMLDocumentNode, "Created").toDouble());
  SetFileName(platform::toCp1252(valueOf(XMLDocumentNode, "FileName")));
  SetDescription(platform::toCp1252(valueOf(XMLDocumentNode, "Description")));
  SetDateTime(valueOf(XMLDocumentNode, "DateTime").toDouble());
  SetSize(valueOf(XMLDocumentNode, "Size").toInt());
  SetDocumentTypeID(platform::toCp1252(valueOf(XMLDocumentNode, "DocumentTypeID")));
  return true;
}

TDocumentItem* TDocumentItems::AddFile(const QString& aFileName) {
  TDocumentItem* d = Add();
  d->FFileName = platform::toCp1252(aFileName);
  d->FDateTime = GetFileDate(aFileName);
  // The size field has 32 bits, so the value is clamped before the cast: a negative size becomes
  // 0, and 3221225472 bytes become 2147483647 instead of wrapping to a negative number.
  d->FSize = qint32(qBound(qint64(0), FileSizeOf(aFileName), qint64(INT32_MAX)));
  return d;
}

int TDocumentItems::IndexOfFileName(const QByteArray& aFileName) const {
  // Two passes, so that a full match anywhere beats a bare name further up: with "C:\a\x.txt"
  // before "x.txt", "X.TXT" finds the second entry. The wanted name is not cut, so one with a
  // folder can match only in the first pass.
  const QByteArray wanted = platform::cp1252Upper(aFileName);
  for (int i = 0; i < Count(); ++i)
    if (platform::cp1252Upper(GetItem(i)->FileName()) == wanted) return i;
  for (int i = 0; i < Count(); ++i) {
    // Both separators: the names may come from either kind of system.
    QByteArray name = GetItem(i)->FileName();
    // The later of the two separators counts, and -1 means none: "C:\docs/a.txt" has them at 2 and
    // 7, which leaves "a.txt".
    const qsizetype cut = qMax(name.lastIndexOf('/'), name.lastIndexOf('\\'));
    if (cut >= 0) name = name.mid(cut + 1);
    if (platform::cp1252Upper(name) == wanted) return i;
  }
  return -1;
}

QByteArray TDocumentItems::DisplayDocumentsList() const {
  QByteArray s;
  for (int i = 0; i < Count(); ++i) s += GetItem(i)->FileName() + "\r\n";
  if (s.endsWith("\r\n")) s.chop(2);
  return s;
}

QByteArray TDocumentItems::DisplayDocumentsString(char Delimiter) const {
  QByteArray s;
  for (int i = 0; i < Count(); ++i) s += GetItem(i)->FileName() + Delimiter;
  if (s.endsWith(Delimiter)) s.chop(1);
  return s;
}

QByteArray TDocumentItems::DisplayFirstDocument() const {
  return Count() ? GetItem(0)->FileName() : QByteArray();
}

int TDocumentItems::GetFirstImageIndex() {
  if (!Count()) return 0;
  TDocumentItem* d = GetItem(0);
  // The icon is looked up once per document and kept in the base class's image index; later calls
  // answer the kept value.
  if (!d->ImageIndexReaded) {
    d->TVisibleCollectionItem::SetImageIndex(GetFileIconIndex(platform::fromCp1252(d->FileName())));
    d->ImageIndexReaded = true;
  }
  return d->TVisibleCollectionItem::ImageIndex();
}

void TDocumentItems::EnterDocumentNames(const QByteArray& S, char Delimiter) {
  ClearAndChange();
  // Splitting an empty text would still give one empty piece and so add a nameless document. Empty
  // pieces inside a text do count: "a;;b" split at ";" makes three documents. Only names are set;
  // unlike AddFile, no date or size is read from the files.
  if (S.isEmpty()) return;
  for (const QByteArray& piece : S.split(Delimiter)) Add()->SetFileName(piece);
}

void TDocumentItems::ClearBinaries() {
  for (int i = 0; i < Count(); ++i) GetItem(i)->SetBinary(QByteArray());
}

QString TDocumentItems::ToString(const QString& Delimiter) const {
  const QString sep = Delimiter.isEmpty() ? QStringLiteral("|") : Delimiter;
  QString s;
  for (int i = 0; i < Count(); ++i) {
    const TDocumentItem* d = GetItem(i);
    s += QStringList{platform::fromCp1252(d->ID()),
                     DateTimeToText("dd/mm/yyyy", d->Created()),
                     platform::fromCp1252(d->FileName()),
                     platform::fromCp1252(d->Description()),
                     DateTimeToText(QByteArray(), d->DateTime()),
                     QString::number(d->FileSize()),
                     platform::fromCp1252(d->DocumentTypeID())}
             .join(sep);
  }
  return s;
}

bool TDocumentItems::ToXML(TXMLNode* XMLParentNode) const {
  if (!XMLParentNode) return false;
  TXMLNode* list = XMLParentNode->AddChild(QStringLiteral("Documents"));
  // FromXML reads at most this many documents, so without the attribute it would read none.
  list->SetAttribute(QStringLiteral("Count"), QString::number(Count()));
  for (int i = 0; i < Count(); ++i) GetItem(i)->ToXML(list);
  return true;
}

bool TDocumentItems::FromXML(const TXMLNode* XMLParentNode) {
  if (!XMLParentNode) return false;
  const TXMLNode* list = XMLParentNode->ChildNamed(QStringLiteral("Documents"));
  // No "Documents" element counts as success and leaves the list as it was; only a null parent
  // gives false.
  if (!list) return true;
  // Only the "Document" children that exist are read, whatever the announced count says.
  const int count = list->Attribute(QStringLiteral("Count")).toInt();
  int seen = 0;
  // Count is an upper limit: 3 announced with 2 present reads 2, and 1 announced with 2 present
  // reads 1. Children with other names are skipped without being counted.
  for (int i = 0; i < list->ChildCount() && seen < count; ++i) {
    const TXMLNode* node = list->Child(i);
    if (node->Name != QLatin1String("Document")) continue;
    ++seen;
    // Appends without clearing first, so a caller who wants to replace the documents must empty
    // the list before.
    Add()->FromXML(node);
  }
  return true;
}
