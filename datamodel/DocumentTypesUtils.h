#pragma once
// Typed lists (named types with an image index, a priority and a position), the document
// types built on them, and the documents attached to an appointment with their XML form.
#include <QByteArray>
#include <QString>

#include "StreamClasses.h"

class TXMLNode;

class TCustomCollectionType : public TVisibleCollectionItem {
  VELMORA_CLASS(TCustomCollectionType, TVisibleCollectionItem)
 public:
  explicit TCustomCollectionType(TCollection* Collection) : TVisibleCollectionItem(Collection) {}

  VELMORA_FIELD(QByteArray, TypeName)
  // The type's own image index, stored after TypeName; the base class's ImageIndex is a
  // separate stored value (TVisibleCollectionItem::ImageIndex).
  qint32 ImageIndex() const { return FTypImageIndex; }
  void SetImageIndex(qint32 Value) { SetField(FTypImageIndex, Value); }
  VELMORA_FIELD(qint32, Prirority)
  VELMORA_FIELD(qint32, Platz)
  VELMORA_FIELD(QByteArray, Description)

  // For the users of the list; never stored.
  qint32 UOTID = 0;
  qint32 Used = 0;

 protected:
  qint32 FTypImageIndex = 0;
};

class TCustomCollectionTypes : public TVisibleCollection {
  VELMORA_CLASS(TCustomCollectionTypes, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TCustomCollectionType)
 public:
  explicit TCustomCollectionTypes(TItemClass ItemClass) : TVisibleCollection(ItemClass) {}

  TCustomCollectionType* Merge(const TCustomCollectionType* CustomCollectionType);
  // Without regard to case; -1 when none.
  int IndexOfTypeName(const QByteArray& aTypeName) const;
  TCustomCollectionType* CustomCollectionTypOfID(const QByteArray& aID) const;
  TCustomCollectionType* CustomCollectionTypOfName(const QByteArray& aName) const;
  QByteArray DisplayTypNameOfID(const QByteArray& aID) const;
  QByteArray DisplayOfID(const QByteArray& aID) const { return DisplayTypNameOfID(aID); }
  // The type's own image index; -1 when not found.
  qint32 ImageIndexOfID(const QByteArray& aID) const;
  QByteArray TypIDOfName(const QByteArray& aName, bool NoEmpty) const;
  // "TypeName|ID|ImageIndex" pieces joined by ";", led by "||-1" when EmptyRow.
  QByteArray TypsToString(bool EmptyRow) const;
  // The same pieces for the entries whose ID occurs in OnlyIDs.
  QByteArray TypsToStringEx(const QByteArray& OnlyIDs) const;
};

// The image index every document type starts with.
inline constexpr qint32 DocumentImageIndex = -1;

class TDocumentType : public TCustomCollectionType {
  VELMORA_CLASS(TDocumentType, TCustomCollectionType)
 public:
  explicit TDocumentType(TCollection* Collection) : TCustomCollectionType(Collection) {
    FTypImageIndex = DocumentImageIndex;
  }
};

class TDocumentTypes : public TCustomCollectionTypes {
  VELMORA_CLASS(TDocumentTypes, TCustomCollectionTypes)
  VELMORA_COLLECTION_ITEMS(TDocumentType)
 public:
  explicit TDocumentTypes(TPersistent* Owner = nullptr)
      : TCustomCollectionTypes(ItemClassOf<TDocumentType>()) {
    Parent = Owner;
  }
  // Appends "Anschreiben" and "Allgemeines Dokument".
  void AddFirstValues();
};

// The program's document types (empty at start).
extern TDocumentTypes* DocumentTypes;

class TDocumentItem : public TVisibleCollectionItem {
  VELMORA_CLASS(TDocumentItem, TVisibleCollectionItem)
 public:
  explicit TDocumentItem(TCollection* Collection);

  VELMORA_FIELD(double, Created)
  VELMORA_FIELD(QByteArray, FileName)
  VELMORA_FIELD(QByteArray, Description)
  VELMORA_FIELD(QByteArray, Binary)
  VELMORA_FIELD(double, DateTime)
  // The stored property "Size" (the name Size is the record size of the base class).
  qint32 FileSize() const { return FSize; }
  void SetSize(qint32 Value) { SetField(FSize, Value); }
  VELMORA_FIELD(QByteArray, DocumentTypeID)

  // The base ImageIndex holds the file's icon.
  bool ImageIndexReaded = false;

  // Opens the file through the shell, or tells the user it is missing; always false.
  bool OpenDocument();
  // Writes a "Document" element (never the bytes) under XMLParentNode.
  bool ToXML(TXMLNode* XMLParentNode) const;
  // Reads the values of a "Document" element (not its ID).
  bool FromXML(const TXMLNode* XMLDocumentNode);

 private:
  friend class TDocumentItems;
  qint32 FSize = 0;
};

class TDocumentItems : public TVisibleCollection {
  VELMORA_CLASS(TDocumentItems, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TDocumentItem)
 public:
  explicit TDocumentItems(TPersistent* Owner = nullptr) : TVisibleCollection(ItemClassOf<TDocumentItem>()) {
    Parent = Owner;
  }

  // Notifications for the views; never stored.
  TNotifyEvent FOnSetActions;
  TNotifyEvent FOnTvKeyDown;

  // A document for the file with its date and size.
  TDocumentItem* AddFile(const QString& aFileName);
  // Full name without regard to case first, then the bare file name; -1 when none.
  int IndexOfFileName(const QByteArray& aFileName) const;
  QByteArray DisplayDocumentsList() const;
  QByteArray DisplayDocumentsString(char Delimiter) const;
  QByteArray DisplayFirstDocument() const;
  int GetFirstImageIndex();
  void EnterDocumentNames(const QByteArray& S, char Delimiter);
  void ClearBinaries();
  QString ToString(const QString& Delimiter) const;
  bool ToXML(TXMLNode* XMLParentNode) const;
  bool FromXML(const TXMLNode* XMLParentNode);
};
