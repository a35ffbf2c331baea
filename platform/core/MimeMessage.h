#pragma once
// A MIME message parsed in one pass over its raw bytes: every entity (the message itself,
// multipart containers, enclosed messages and leaf parts) in order of appearance, with its
// header fields and the location of its body. Bodies are decoded on demand, so parsing
// copies no content. Hostile input is bounded by MimeLimits: nesting depth, entity count
// and header fields per entity.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <vector>

namespace platform::mime {

struct MimeLimits {
  int maxDepth = 20;           // levels of multiparts and enclosed messages below the top
  int maxEntities = 1000;      // entities kept of one message; further ones are counted
  int maxHeaderFields = 1000;  // fields kept per header block
};

// One header field, as offsets into the raw message.
struct MimeField {
  qsizetype begin = 0;       // start of the field name
  qsizetype nameEnd = 0;     // end of the name (before blanks and the colon)
  qsizetype valueBegin = 0;  // just after the colon
  qsizetype end = 0;         // end of the last line of the field, without its line break
};

struct MimeEntity {
  int parent = -1;  // index of the enclosing entity, -1 for the message itself
  int depth = 0;
  int childCount = 0;
  qsizetype headerBegin = 0;
  qsizetype bodyBegin = 0;
  qsizetype bodyEnd = 0;
  QList<MimeField> fields;

  QByteArray mediaType;         // lower-case "type/subtype"; the default when absent or invalid
  bool explicitType = false;    // the entity had a valid Content-Type of its own
  QByteArray charset;           // "charset" parameter as written
  QByteArray boundary;          // "boundary" parameter (multiparts)
  QByteArray transferEncoding;  // lower-case, empty when absent
  QByteArray disposition;       // lower-case disposition type, empty when absent
  QByteArray contentId;         // trimmed, angle brackets kept
  QString name;                 // "name" parameter of Content-Type
  QString fileName;             // "filename" parameter of Content-Disposition
  QString description;          // Content-Description, decoded

  bool isMultipart() const { return mediaType.startsWith("multipart/"); }
  bool isText() const { return mediaType.startsWith("text/"); }
  QByteArrayView mainType() const;
  QByteArrayView subType() const;
  // An entity whose body was split into children (a multipart or an enclosed message).
  bool isContainer() const { return childCount > 0; }
  // The attachment's name: filename of the disposition, else name of the content type.
  QString attachmentName() const { return fileName.isEmpty() ? name : fileName; }
};

class MimeMessage {
 public:
  MimeMessage() = default;
  static MimeMessage parse(const QByteArray& raw, const MimeLimits& limits = {});

  const QByteArray& raw() const { return m_raw; }
  // Pre-order: [0] is the message itself, each container before its children.
  const std::vector<MimeEntity>& entities() const { return m_entities; }
  const MimeEntity& entity(int index) const { return m_entities[size_t(index)]; }
  int entityCount() const { return int(m_entities.size()); }
  QList<int> children(int index) const;

  // Entities not kept because of maxEntities, and whether a depth limit cut the tree.
  int droppedEntities() const { return m_dropped; }
  bool depthLimited() const { return m_depthLimited; }

  QByteArrayView fieldName(const MimeField& f) const;
  // Everything after the colon up to the end of the field, folding line breaks included.
  QByteArrayView fieldValue(const MimeField& f) const;
  QByteArrayView fieldText(const MimeField& f) const;  // name, colon and value

  // Raw value of the first field called `name` (any letter case); empty when absent.
  QByteArrayView headerValue(int entity, QByteArrayView name) const;
  bool hasHeader(int entity, QByteArrayView name) const;
  // Unstructured text of the first such field, encoded words decoded (see decodeHeaderText).
  QString headerText(int entity, QByteArrayView name, QByteArray* charset = nullptr) const;

  // The body as it stands in the message.
  QByteArrayView rawBody(const MimeEntity& e) const;
  // The body after its transfer encoding (base64, quoted-printable; others as they stand).
  QByteArray decodedBody(const MimeEntity& e) const;
  // The decoded body converted from the entity's charset.
  QString text(const MimeEntity& e) const;

 private:
  void parseEntity(qsizetype begin, qsizetype end, int depth, int parent, bool digestChild);
  qsizetype parseHeader(qsizetype begin, qsizetype end, MimeEntity& e);
  void interpretFields(MimeEntity& e, bool digestChild);
  void splitMultipart(int index);

  QByteArray m_raw;
  std::vector<MimeEntity> m_entities;
  MimeLimits m_limits;
  int m_dropped = 0;
  bool m_depthLimited = false;
};

}  // namespace platform::mime
