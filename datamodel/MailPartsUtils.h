#pragma once
// The header lines and MIME parts of a mail: filled when a raw mail is parsed, and stored
// in every mail body.
#include <QByteArray>
#include <QString>

#include "StreamClasses.h"

class THeaderLine : public TVisibleCollectionItem {
  VELMORA_CLASS(THeaderLine, TVisibleCollectionItem)
 public:
  explicit THeaderLine(TCollection* Collection) : TVisibleCollectionItem(Collection) {}
  // The field name: the text before the first ":" of the line.
  VELMORA_FIELD(QString, Key)
  // Everything after that colon, a leading blank included.
  VELMORA_FIELD(QString, KeyValue)
};

class THeaderLines : public TVisibleCollection {
  VELMORA_CLASS(THeaderLines, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(THeaderLine)
 public:
  THeaderLines() : TVisibleCollection(ItemClassOf<THeaderLine>()) {}

  // Every line as Key:KeyValue, joined by CR LF.
  QString Text() const;
  // KeyValue of the first line whose Key equals Key without regard to case; untrimmed.
  QString FindValueFromKey(const QString& Key) const;
};

class TPartInfo : public TVisibleCollectionItem {
  VELMORA_CLASS(TPartInfo, TVisibleCollectionItem)
 public:
  explicit TPartInfo(TCollection* Collection) : TVisibleCollectionItem(Collection) {}

  VELMORA_FIELD(QByteArray, ContentType)
  VELMORA_FIELD(QByteArray, Charset)
  VELMORA_FIELD(QByteArray, ApplicationType)
  VELMORA_FIELD(QString, Name)
  VELMORA_FIELD(QByteArray, Encoding)
  VELMORA_FIELD(QString, Disposition)
  VELMORA_FIELD(QByteArray, ContentId)
  VELMORA_FIELD(QString, FileName)
  VELMORA_FIELD(quint32, CodePage)
  VELMORA_FIELD(bool, IsTextPart)
  VELMORA_FIELD(QByteArray, Bytes)
  VELMORA_FIELD(QString, Description)

  // "Size" of the stored record (Size() is the record-size estimate of the item).
  qint32 GetSize() const { return FSize; }
  void SetSize(qint32 Value) { SetField(FSize, Value); }

  // Position in the collection, from 0; not stored (see TPop3Mail::ResetPartInfoNumbers).
  int PartNumber = 0;

  // Disposition "attachment" or "inline", or a "message/" content type.
  bool IsAttachment() const;
  bool HasCalendar() const;
  // FileName, or Name when FileName is empty.
  QString GetFileName() const;
  // GetFileName made safe for use as a file name on disk (base name only, no separators).
  QString SafeFileName() const;

 private:
  qint32 FSize = 0;
};

class TPartInfos : public TVisibleCollection {
  VELMORA_CLASS(TPartInfos, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TPartInfo)
 public:
  TPartInfos() : TVisibleCollection(ItemClassOf<TPartInfo>()) {}

  TPartInfo* PartInfoOfID(const QByteArray& aID) const;
  TPartInfo* PartInfoOfFileName(const QString& aFileName) const;
  // Finds "<x>" by "x", "<x>" or "cid" forms alike, without regard to case.
  TPartInfo* PartInfoOfContentId(const QByteArray& aContentId) const;
  int AttachmentCount() const;
  // Index of the first text/html part, or -1.
  int HasHTML() const;
  bool HasCalendar() const;
  // One-line preview of the first text/plain part.
  QString ParseErsteTextZeile() const;
};

// Header lines and parts owned by a mail body or a fetched mail: children of Owner whose
// changes are Owner's changes.
void AdoptMailParts(TStreamableClass* Owner, THeaderLines* HeaderLines, TPartInfos* PartInfos);
