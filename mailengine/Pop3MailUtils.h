#pragma once
// A raw mail parsed into a record: the main header fields, every line of the top-level
// header and every MIME entity with its decoded bytes. THeaderLines and TPartInfos are also
// the stored header lines and parts of every mail body.
#include <QByteArray>
#include <QString>
#include <memory>

#include "MailPartsUtils.h"
#include "StreamClasses.h"

namespace platform::mime {
class MimeMessage;
}

class TPop3Mail : public TStreamableClass {
  VELMORA_CLASS(TPop3Mail, TStreamableClass)
 public:
  // At most this many MIME entities of a raw mail become parts.
  static constexpr int MaxParts = 10;

  explicit TPop3Mail(TPersistent* AOwner = nullptr);
  ~TPop3Mail() override;

  VELMORA_FIELD(QString, From)
  VELMORA_FIELD(QString, Dest)
  VELMORA_FIELD(QString, CC)
  VELMORA_FIELD(QString, BCC)
  VELMORA_FIELD(QString, Subject)
  VELMORA_FIELD(QByteArray, HeaderCharset)
  VELMORA_FIELD(bool, SkipBlankParts)
  VELMORA_FIELD(QString, Filename)
  VELMORA_FIELD(QByteArray, Partname)
  VELMORA_FIELD(QString, PartFilename)
  VELMORA_FIELD(QByteArray, Date)
  VELMORA_FIELD(QString, ReturnPath)
  VELMORA_FIELD(QByteArray, ContentType)
  VELMORA_FIELD(QByteArray, Encoding)
  VELMORA_FIELD(QByteArray, Charset)
  VELMORA_FIELD(QByteArray, RawText)
  VELMORA_FIELD(QByteArray, Uidl)
  VELMORA_FIELD(qint32, SizeTotal)
  VELMORA_FIELD(qint32, Importance)
  VELMORA_FIELD(qint32, Priority)
  VELMORA_FIELD(QString, MessageID)

  VELMORA_FIELD_CHILD(THeaderLines, HeaderLines)
  VELMORA_FIELD_CHILD(TPartInfos, PartInfos)

  // Parses a raw mail file; false when it does not exist or cannot be decoded.
  bool LoadFromRawFile(const QString& aFileName);
  // The main header fields and the header lines of a parsed message; the parts stay as
  // they are.
  void ReadHeaderFields(const platform::mime::MimeMessage& Message);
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
};
