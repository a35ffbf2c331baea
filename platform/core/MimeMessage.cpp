#include "MimeMessage.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "MimeCodecs.h"
#include "MimeHeader.h"

namespace platform::mime {

namespace {

inline bool isBlank(char c) {
  return c == ' ' || c == '\t';
}
inline char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

QByteArray lowerTrimmed(QByteArrayView v) {
  qsizetype b = 0, e = v.size();
  while (b < e && (isBlank(v[b]) || v[b] == '\r' || v[b] == '\n')) ++b;
  while (e > b && (isBlank(v[e - 1]) || v[e - 1] == '\r' || v[e - 1] == '\n')) --e;
  QByteArray out;
  out.reserve(e - b);
  for (qsizetype i = b; i < e; ++i)
    if (v[i] != '\r' && v[i] != '\n') out.append(lowerAscii(v[i]));
  return out;
}

bool validMediaType(const QByteArray& t) {
  const qsizetype slash = t.indexOf('/');
  if (slash <= 0 || slash == t.size() - 1 || t.indexOf('/', slash + 1) >= 0) return false;
  for (char c : t)
    if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == ';') return false;
  return true;
}

// Enclosed messages whose body is a message of its own.
bool enclosesMessage(const QByteArray& type) {
  return type == "message/rfc822" || type == "message/global" || type == "message/news" ||
         type == "message/external-body";
}

}  // namespace

QByteArrayView MimeEntity::mainType() const {
  const qsizetype slash = mediaType.indexOf('/');
  return QByteArrayView(mediaType).first(slash < 0 ? mediaType.size() : slash);
}

QByteArrayView MimeEntity::subType() const {
  const qsizetype slash = mediaType.indexOf('/');
  return slash < 0 ? QByteArrayView() : QByteArrayView(mediaType).sliced(slash + 1);
}

MimeMessage MimeMessage::parse(const QByteArray& raw, const MimeLimits& limits) {
  MimeMessage m;
  m.m_raw = raw;
  m.m_limits = limits;
  m.m_entities.reserve(8);
  m.parseEntity(0, raw.size(), 0, -1, false);
  return m;
}

void MimeMessage::parseEntity(qsizetype begin, qsizetype end, int depth, int parent, bool digestChild) {
  if (entityCount() >= m_limits.maxEntities) {
    ++m_dropped;
    return;
  }
  const int index = entityCount();
  m_entities.emplace_back();
  {
    MimeEntity& e = m_entities.back();
    e.parent = parent;
    e.depth = depth;
    e.headerBegin = begin;
    e.bodyBegin = parseHeader(begin, end, e);
    e.bodyEnd = end;
    interpretFields(e, digestChild);
  }
  if (parent >= 0) ++m_entities[size_t(parent)].childCount;

  const MimeEntity& e = m_entities[size_t(index)];
  const bool multipart = e.isMultipart() && !e.boundary.isEmpty();
  const bool message =
      enclosesMessage(e.mediaType) && (e.transferEncoding.isEmpty() || e.transferEncoding == "7bit" ||
                                       e.transferEncoding == "8bit" || e.transferEncoding == "binary");
  if (!multipart && !message) return;
  if (depth >= m_limits.maxDepth) {
    m_depthLimited = true;
    return;
  }
  if (multipart) {
    splitMultipart(index);
  } else {
    const qsizetype b = e.bodyBegin, en = e.bodyEnd;
    parseEntity(b, en, depth + 1, index, false);
  }
}

qsizetype MimeMessage::parseHeader(qsizetype begin, qsizetype end, MimeEntity& e) {
  const char* const base = m_raw.constData();
  qsizetype p = begin;
  // A mailbox separator line ("From sender date") before the first field.
  if (e.parent < 0 && end - p >= 5 && std::memcmp(base + p, "From ", 5) == 0) {
    const void* nl = std::memchr(base + p, '\n', size_t(end - p));
    p = nl ? static_cast<const char*>(nl) - base + 1 : end;
  }
  bool haveField = false;
  int fieldCount = 0;
  while (p < end) {
    const void* nl = std::memchr(base + p, '\n', size_t(end - p));
    const qsizetype lineEnd = nl ? static_cast<const char*>(nl) - base : end;
    const qsizetype next = nl ? lineEnd + 1 : end;
    qsizetype contentEnd = lineEnd;
    if (contentEnd > p && base[contentEnd - 1] == '\r') --contentEnd;
    if (contentEnd == p) return next;  // the blank line that ends the header
    const char first = base[p];
    if (isBlank(first)) {
      if (haveField) e.fields.back().end = contentEnd;
      p = next;
      continue;
    }
    // A field name is printable ASCII up to the colon; blanks before the colon are allowed.
    qsizetype q = p;
    while (q < contentEnd && base[q] != ':' && static_cast<unsigned char>(base[q]) > ' ' &&
           static_cast<unsigned char>(base[q]) < 127)
      ++q;
    qsizetype nameEnd = q;
    while (q < contentEnd && isBlank(base[q])) ++q;
    if (q >= contentEnd || base[q] != ':' || nameEnd == p) return p;  // no field: the body starts here
    if (fieldCount < m_limits.maxHeaderFields) {
      e.fields.append(MimeField{p, nameEnd, q + 1, contentEnd});
      haveField = true;
    } else {
      haveField = false;  // dropped; its continuation lines go with it
    }
    ++fieldCount;
    p = next;
  }
  return end;
}

void MimeMessage::interpretFields(MimeEntity& e, bool digestChild) {
  bool haveType = false, haveCte = false, haveDisp = false, haveId = false, haveDesc = false;
  for (const MimeField& f : e.fields) {
    const QByteArrayView name = fieldName(f);
    if (name.size() < 10 || lowerAscii(name[0]) != 'c') continue;  // every field below is "Content-..."
    const QByteArrayView value = fieldValue(f);
    if (!haveType && sameFieldName(name, "content-type")) {
      haveType = true;
      const MimeHeaderValue v = parseHeaderValue(value);
      QByteArray type = lowerTrimmed(v.value);
      if (validMediaType(type)) {
        e.mediaType = std::move(type);
        e.explicitType = true;
      }
      for (const MimeParam& p : v.params) {
        if (p.name == "charset")
          e.charset = p.rawValue.trimmed();
        else if (p.name == "boundary")
          e.boundary = p.rawValue;
        else if (p.name == "name")
          e.name = p.value;
      }
    } else if (!haveCte && sameFieldName(name, "content-transfer-encoding")) {
      haveCte = true;
      e.transferEncoding = lowerTrimmed(value);
    } else if (!haveDisp && sameFieldName(name, "content-disposition")) {
      haveDisp = true;
      const MimeHeaderValue v = parseHeaderValue(value);
      e.disposition = lowerTrimmed(v.value);
      e.fileName = v.param("filename");
    } else if (!haveId && sameFieldName(name, "content-id")) {
      haveId = true;
      e.contentId = unfold(value).trimmed();
    } else if (!haveDesc && sameFieldName(name, "content-description")) {
      haveDesc = true;
      e.description = decodeHeaderText(value);
    }
  }
  if (!e.explicitType)
    e.mediaType = digestChild ? QByteArrayLiteral("message/rfc822") : QByteArrayLiteral("text/plain");
}

void MimeMessage::splitMultipart(int index) {
  const char* const base = m_raw.constData();
  const MimeEntity& e = m_entities[size_t(index)];
  const qsizetype b = e.bodyBegin, end = e.bodyEnd;
  const int depth = e.depth;
  const bool digest = e.mediaType == "multipart/digest";
  QByteArray needle = "\n--" + e.boundary;
  const QByteArrayView delim = QByteArrayView(needle).sliced(1);
  // Boundaries are long and rare in the body: a skipping search touches few bytes.
  const std::boyer_moore_horspool_searcher searcher(needle.cbegin(), needle.cend());

  // Finds the next delimiter line starting at or after `from`; returns its start and sets
  // `lineNext` (start of the following line) and `close`.
  auto findDelimiter = [&](qsizetype from, qsizetype& lineNext, bool& close) -> qsizetype {
    qsizetype pos = from;
    while (pos < end) {
      qsizetype s;
      if (pos == b && end - b >= delim.size() &&
          std::memcmp(base + b, delim.data(), size_t(delim.size())) == 0) {
        s = b;
      } else {
        const qsizetype searchFrom = pos == b ? b : pos - 1;
        const char* hit = std::search(base + searchFrom, base + end, searcher);
        if (hit == base + end) return -1;
        s = hit - base + 1;
      }
      qsizetype q = s + delim.size();
      bool isClose = false;
      if (end - q >= 2 && base[q] == '-' && base[q + 1] == '-') {
        isClose = true;
        q += 2;
      }
      while (q < end && isBlank(base[q])) ++q;
      if (q < end && base[q] == '\r') ++q;
      if (q >= end || base[q] == '\n') {
        lineNext = q < end ? q + 1 : end;
        close = isClose;
        return s;
      }
      pos = s + 1;  // the boundary text continues: not a delimiter line
    }
    return -1;
  };

  qsizetype lineNext = 0;
  bool close = false;
  qsizetype s = findDelimiter(b, lineNext, close);
  if (s < 0) return;  // no delimiter: the body stays one undivided piece
  if (close) {
    // Only a close delimiter: no parts; what comes before it is all there is.
    qsizetype preambleEnd = s;
    if (preambleEnd > b && base[preambleEnd - 1] == '\n') --preambleEnd;
    if (preambleEnd > b && base[preambleEnd - 1] == '\r') --preambleEnd;
    m_entities[size_t(index)].bodyEnd = preambleEnd;
    return;
  }
  while (!close) {
    const qsizetype partBegin = lineNext;
    qsizetype nextLine = 0;
    bool nextClose = false;
    const qsizetype t = partBegin < end ? findDelimiter(partBegin, nextLine, nextClose) : -1;
    qsizetype partEnd;
    if (t < 0) {
      partEnd = end;  // unterminated: the last part runs to the end
    } else {
      // The line break before a delimiter belongs to the delimiter.
      partEnd = t;
      if (partEnd > partBegin && base[partEnd - 1] == '\n') --partEnd;
      if (partEnd > partBegin && base[partEnd - 1] == '\r') --partEnd;
    }
    if (t >= 0 && t == partBegin) {
      // Two delimiter lines in a row enclose nothing: no part.
    } else if (entityCount() >= m_limits.maxEntities) {
      ++m_dropped;
    } else {
      parseEntity(partBegin, partEnd, depth + 1, index, digest);
    }
    if (t < 0) break;
    lineNext = nextLine;
    close = nextClose;
  }
}

QList<int> MimeMessage::children(int index) const {
  QList<int> out;
  for (int i = index + 1; i < entityCount(); ++i) {
    if (m_entities[size_t(i)].depth <= m_entities[size_t(index)].depth) break;
    if (m_entities[size_t(i)].parent == index) out.append(i);
  }
  return out;
}

QByteArrayView MimeMessage::fieldName(const MimeField& f) const {
  return QByteArrayView(m_raw).sliced(f.begin, f.nameEnd - f.begin);
}

QByteArrayView MimeMessage::fieldValue(const MimeField& f) const {
  return QByteArrayView(m_raw).sliced(f.valueBegin, f.end - f.valueBegin);
}

QByteArrayView MimeMessage::fieldText(const MimeField& f) const {
  return QByteArrayView(m_raw).sliced(f.begin, f.end - f.begin);
}

QByteArrayView MimeMessage::headerValue(int entity, QByteArrayView name) const {
  if (entity < 0 || entity >= entityCount()) return {};
  for (const MimeField& f : m_entities[size_t(entity)].fields)
    if (sameFieldName(fieldName(f), name)) return fieldValue(f);
  return {};
}

bool MimeMessage::hasHeader(int entity, QByteArrayView name) const {
  if (entity < 0 || entity >= entityCount()) return false;
  for (const MimeField& f : m_entities[size_t(entity)].fields)
    if (sameFieldName(fieldName(f), name)) return true;
  return false;
}

QString MimeMessage::headerText(int entity, QByteArrayView name, QByteArray* charset) const {
  return decodeHeaderText(headerValue(entity, name), charset);
}

QByteArrayView MimeMessage::rawBody(const MimeEntity& e) const {
  return QByteArrayView(m_raw).sliced(e.bodyBegin, e.bodyEnd - e.bodyBegin);
}

QByteArray MimeMessage::decodedBody(const MimeEntity& e) const {
  const QByteArrayView body = rawBody(e);
  if (e.transferEncoding == "base64") return decodeBase64(body);
  if (e.transferEncoding == "quoted-printable") return decodeQuotedPrintable(body);
  if (e.bodyBegin == 0 && e.bodyEnd == m_raw.size()) return m_raw;  // shares the raw bytes
  return body.toByteArray();
}

QString MimeMessage::text(const MimeEntity& e) const {
  return decodeCharset(decodedBody(e), e.charset);
}

}  // namespace platform::mime
