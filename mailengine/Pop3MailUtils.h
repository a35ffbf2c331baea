#pragma once
// A raw mail parsed into a record: the main header fields, every line of the top-level
// header and every MIME entity with its decoded bytes. THeaderLines and TPartInfos are also
// the stored header lines and parts of every mail body.
#include <QByteArray>
#include <QString>
#include <memory>

#include "MailPartsUtils.h"
#include "StreamClasses.h"

class TPop3Mail : public TStreamableClass {
  VELMORA_CLASS(TPop3Mail, TStreamableClass)
 public:
  // At most this many MIME entities of a raw mail become parts.
  static constexpr int MaxParts = 10;

  explicit TPop3Mail(TPersistent* AOwner = nullptr);
  ~TPop3Mail() override;

  VELMORA_STORED(QString, From)
  VELMORA_STORED(QString, Dest)
  VELMORA_STORED(QString, CC)
  VELMORA_STORED(QString, BCC)
  VELMORA_STORED(QString, Subject)
  VELMORA_STORED(QByteArray, HeaderCharset)
  VELMORA_STORED_VALUE(bool, SkipBlankParts, {})
  VELMORA_STORED(QString, Filename)
  VELMORA_STORED(QByteArray, Partname)
  VELMORA_STORED(QString, PartFilename)
  VELMORA_STORED(QByteArray, Date)
  VELMORA_STORED(QString, ReturnPath)
  VELMORA_STORED(QByteArray, ContentType)
  VELMORA_STORED(QByteArray, Encoding)
  VELMORA_STORED(QByteArray, Charset)
  VELMORA_STORED(QByteArray, RawText)
  VELMORA_STORED(QByteArray, Uidl)
  VELMORA_STORED_VALUE(qint32, SizeTotal, {})
  VELMORA_STORED_VALUE(qint32, Importance, {})
  VELMORA_STORED_VALUE(qint32, Priority, {})
  VELMORA_STORED(QString, MessageID)

 public:
  THeaderLines* HeaderLines() const { return FHeaderLines.get(); }
  TPartInfos* PartInfos() const { return FPartInfos.get(); }

  // Parses a raw mail file; false when it does not exist or cannot be decoded.
  bool LoadFromRawFile(const QString& aFileName);
  // Reads the record file, then numbers the parts.
  bool LoadFromFile(const QString& FileName);
  using TStreamableClass::SaveToFile;
  // Writes the readable structure text; always false (nobody looks at the result).
  bool SaveToStructFile(const QString& aFileName);
  void ResetPartInfoNumbers();

  QString AttachmentsNames() const;
  TPartInfo* FirstPDFPartInfo() const;
  QByteArray FirstPDFToString() const;
  double DateTimeDouble() const;
  QString FromClean() const;
  QString DestClean() const;
  QString FromOhneDomain() const;

 private:
  std::unique_ptr<THeaderLines> FHeaderLines;
  std::unique_ptr<TPartInfos> FPartInfos;
};
