/*
 * Turns a byte stream into IMAP responses in two passes. feed() appends to one buffer, then next()
 * has frame() find where a response ends, looking just at line ends and literal sizes, and parse()
 * reads that stretch through a Cursor. The offsets into the buffer persist between calls, so
 * framing resumes where it stopped. One feed() may complete several responses, so next() has to be
 * called until it returns false. A broken limit blocks the parser until reset(), while a framed
 * response that fails to parse comes out marked malformed and the stream goes on.
 */
#include "ImapParser.h"

namespace platform {

namespace {

constexpr int kMaxDigits = 18;  // fits in qint64 without overflow checks

// Rejects empty input, signs and more than kMaxDigits digits, and leaves *out untouched on
// failure. Leading zeros count towards the digit limit.
bool parseDigits(const char* s, qsizetype n, qint64* out) {
  if (n <= 0 || n > kMaxDigits) return false;
  qint64 v = 0;
  for (qsizetype i = 0; i < n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  return true;
}

// "{123}" or "{123+}" right before the line end. Returns 1 when found, 0 when the line does
// not end in a literal, -1 when it does but the size is not a sane number.
int literalAtLineEnd(const QByteArray& buf, qsizetype lineStart, qsizetype lineEnd, qint64* size) {
  if (lineEnd <= lineStart || buf[lineEnd - 1] != '}') return 0;
  qsizetype digitsEnd = lineEnd - 1;
  if (digitsEnd > lineStart && buf[digitsEnd - 1] == '+') --digitsEnd;
  qsizetype digitsBegin = digitsEnd;
  while (digitsBegin > lineStart && buf[digitsBegin - 1] >= '0' && buf[digitsBegin - 1] <= '9') --digitsBegin;
  // A brace pair without digits, or digits with no opening brace before them, is ordinary text.
  // With "{5}" digitsBegin and digitsEnd enclose the "5"; -1 is left for digit runs too long for
  // parseDigits().
  if (digitsBegin == digitsEnd || digitsBegin == lineStart || buf[digitsBegin - 1] != '{') return 0;
  return parseDigits(buf.constData() + digitsBegin, digitsEnd - digitsBegin, size) ? 1 : -1;
}

// inCode means the text sits inside a bracketed response code, where ']' closes the code and so
// cannot belong to an atom. Bytes above 0x7f are accepted.
bool isAtomChar(char c, bool inCode) {
  const auto u = static_cast<unsigned char>(c);
  if (u <= 0x20 || u == 0x7f) return false;
  switch (c) {
    case '(':
    case ')':
    case '{':
    case '"':
      return false;
    case ']':
      return !inCode;
    default:
      return true;
  }
}

// Walks one complete response (in place: a fetched message is copied out once, as its
// literal). Every read checks the bytes that remain.
class Cursor {
 public:
  Cursor(QByteArrayView s, const ImapLimits& limits) : m_s(s), m_limits(limits) {}

  qsizetype pos() const { return m_p; }
  bool atEnd() const { return m_p >= m_s.size(); }
  // The '\0' at the end matches none of the characters callers test for, so they can compare
  // without checking atEnd() first.
  char peek() const { return atEnd() ? '\0' : m_s[m_p]; }
  bool atLineEnd() const { return atEnd() || m_s[m_p] == '\r' || m_s[m_p] == '\n'; }
  void skip() { ++m_p; }
  void skipSpaces() {
    while (!atEnd() && m_s[m_p] == ' ') ++m_p;
  }
  QString error() const { return m_error; }

  bool readAtom(QByteArray& out, bool inCode) {
    const qsizetype start = m_p;
    while (!atEnd()) {
      const char c = m_s[m_p];
      if (c == '[' && !inCode) {
        // Section specifiers such as BODY[HEADER.FIELDS (DATE)] hold spaces and parentheses.
        int depth = 0;
        while (!atEnd()) {
          const char d = m_s[m_p];
          if (d == '\r' || d == '\n') return fail("unterminated section specifier");
          ++m_p;
          if (d == '[') ++depth;
          if (d == ']' && --depth == 0) break;
        }
        // The atom goes on after the closing bracket, so a suffix such as the "<0>" in "BODY[]<0>"
        // stays part of the same name.
        continue;
      }
      if (!isAtomChar(c, inCode)) break;
      ++m_p;
    }
    // An empty atom is an error, which also keeps the loops in readList() and parse() moving: each
    // value read either consumes bytes or fails.
    if (m_p == start)
      return fail(QStringLiteral("unexpected character 0x%1").arg(quint8(peek()), 2, 16, QChar('0')));
    out = piece(start, m_p - start);
    return true;
  }

  bool readQuoted(QByteArray& out) {
    ++m_p;  // opening quote
    const qsizetype start = m_p;
    // Most strings hold no escape: take them in one piece.
    while (!atEnd()) {
      const char c = m_s[m_p];
      if (c == '"') {
        out = piece(start, m_p - start);
        ++m_p;
        return true;
      }
      if (c == '\\') break;
      if (c == '\r' || c == '\n') return fail("line break inside a quoted string");
      ++m_p;
    }
    // Reached at the first backslash: the plain part is taken whole and the rest goes byte by
    // byte. For a\"b, "a" is copied here, then the loop drops the backslash and appends the quote
    // and "b".
    out = piece(start, m_p - start);
    while (!atEnd()) {
      char c = m_s[m_p++];
      if (c == '"') return true;
      if (c == '\r' || c == '\n') return fail("line break inside a quoted string");
      if (c == '\\') {
        if (atEnd()) break;
        c = m_s[m_p++];
      }
      out.append(c);
    }
    return fail("unterminated quoted string");
  }

  bool readLiteral(QByteArray& out) {
    ++m_p;  // '{'
    const qsizetype digits = m_p;
    while (!atEnd() && m_s[m_p] >= '0' && m_s[m_p] <= '9') ++m_p;
    qint64 size = 0;
    if (!parseDigits(m_s.constData() + digits, m_p - digits, &size)) return fail("bad literal size");
    if (peek() == '+') ++m_p;
    if (peek() != '}') return fail("bad literal");
    ++m_p;
    if (peek() == '\r') ++m_p;
    if (peek() != '\n') return fail("literal size not at the line end");
    ++m_p;
    // Checked against the bytes that remain before piece() slices, since the slice must lie inside
    // the view.
    if (size > m_limits.maxLiteralSize || size > m_s.size() - m_p)
      return fail("literal larger than the response");
    out = piece(m_p, size);
    m_p += size;
    return true;
  }

  bool readValue(ImapValue& v, int depth, bool inCode) {
    switch (peek()) {
      case '(':
        return readList(v, depth + 1, inCode);
      case '"':
        v.kind = ImapValue::String;
        return readQuoted(v.data);
      case '{':
        v.kind = ImapValue::String;
        return readLiteral(v.data);
      default:
        if (!readAtom(v.data, inCode)) return false;
        // Just the bare atom becomes Nil; a quoted "NIL" took the string branch above and stays a
        // String.
        if (v.data.compare("NIL", Qt::CaseInsensitive) == 0) {
          v.kind = ImapValue::Nil;
          v.data.clear();
        } else {
          v.kind = ImapValue::Atom;
        }
        return true;
    }
  }

  bool readList(ImapValue& v, int depth, bool inCode) {
    // A top-level list has depth 1, so with maxDepth 32 the 33rd nested level is refused before it
    // recurses further.
    if (depth > m_limits.maxDepth) return fail("lists nested too deeply");
    ++m_p;  // '('
    v.kind = ImapValue::List;
    while (true) {
      skipSpaces();
      if (peek() == ')') {
        ++m_p;
        return true;
      }
      // Line breaks belonging to a literal are consumed by readLiteral(), so one seen here means
      // the response ended before the ')'.
      if (atLineEnd()) return fail("unterminated list");
      ImapValue item;
      if (!readValue(item, depth, inCode)) return false;
      v.items.append(std::move(item));
    }
  }

  QByteArray restOfLine() {
    qsizetype end = m_s.size();
    if (end > m_p && m_s[end - 1] == '\n') --end;
    if (end > m_p && m_s[end - 1] == '\r') --end;
    const QByteArray text = m_p < end ? piece(m_p, end - m_p) : QByteArray();
    m_p = m_s.size();
    return text;
  }

 private:
  bool fail(const QString& why) {
    // The first error is kept, as it is the one nearest the cause.
    if (m_error.isEmpty()) m_error = why;
    return false;
  }
  // Makes a deep copy, so parsed values stay valid after compact() moves or clears the buffer.
  QByteArray piece(qsizetype from, qsizetype n) const { return m_s.sliced(from, n).toByteArray(); }

  QByteArrayView m_s;
  const ImapLimits& m_limits;
  qsizetype m_p = 0;
  QString m_error;
};

ImapResponse::Status statusOf(const QByteArray& word) {
  const QByteArray w = word.toUpper();
  if (w == "OK") return ImapResponse::Ok;
  if (w == "NO") return ImapResponse::No;
  if (w == "BAD") return ImapResponse::Bad;
  if (w == "PREAUTH") return ImapResponse::PreAuth;
  if (w == "BYE") return ImapResponse::Bye;
  return ImapResponse::NoStatus;
}

}  // namespace

qint64 ImapValue::number(bool* ok) const {
  qint64 v = 0;
  // Strings never count as numbers, even when they hold digits; without `ok` a failure looks the
  // same as 0.
  const bool good = kind == Atom && parseDigits(data.constData(), data.size(), &v);
  if (ok) *ok = good;
  return good ? v : 0;
}

bool ImapValue::is(const char* name) const {
  return kind == Atom && data.compare(QByteArray(name), Qt::CaseInsensitive) == 0;
}

ImapParser::ImapParser(const ImapLimits& limits) : m_limits(limits) {}

void ImapParser::reset() {
  m_buf.clear();
  m_begin = m_scan = m_lineStart = 0;
  m_literalLeft = 0;
  m_error.clear();
}

void ImapParser::feed(const QByteArray& bytes) {
  // Bytes arriving after an error are dropped, so the buffer stops growing.
  if (hasError()) return;
  m_buf.append(bytes);
}

// Example: "* 1 FETCH (BODY[] {5}", line end, "hello)", line end. The first line sets
// m_literalLeft to 5, the next round jumps over "hello" unread, and the line holding ")" has no
// literal, so *end lands just after it.
bool ImapParser::frame(qsizetype* end) {
  while (true) {
    if (m_literalLeft > 0) {
      const qint64 available = m_buf.size() - m_scan;
      if (available < m_literalLeft) {
        // If 3 of 5 literal bytes are here, 2 remain owed and the next call goes on from there.
        m_literalLeft -= available;
        m_scan = m_buf.size();
        return false;
      }
      m_scan += m_literalLeft;
      m_literalLeft = 0;
      m_lineStart = m_scan;
    }
    const qsizetype nl = m_buf.indexOf('\n', m_scan);
    if (nl < 0) {
      m_scan = m_buf.size();
      // Limits are tested on the unfinished line too; otherwise a line that never ends would grow
      // the buffer without bound.
      if (m_scan - m_lineStart > m_limits.maxLineLength)
        m_error = QStringLiteral("IMAP response line too long");
      else if (m_scan - m_begin > m_limits.maxResponseSize)
        m_error = QStringLiteral("IMAP response too large");
      return false;
    }
    if (nl - m_lineStart > m_limits.maxLineLength) {
      m_error = QStringLiteral("IMAP response line too long");
      return false;
    }
    if (nl + 1 - m_begin > m_limits.maxResponseSize) {
      m_error = QStringLiteral("IMAP response too large");
      return false;
    }
    qsizetype lineEnd = nl;
    if (lineEnd > m_lineStart && m_buf[lineEnd - 1] == '\r') --lineEnd;
    qint64 literal = 0;
    const int found = literalAtLineEnd(m_buf, m_lineStart, lineEnd, &literal);
    if (found < 0 || (found > 0 && literal > m_limits.maxLiteralSize)) {
      m_error = QStringLiteral("IMAP literal too large");
      return false;
    }
    m_scan = nl + 1;
    m_lineStart = m_scan;
    if (found == 0) {
      *end = m_scan;
      return true;
    }
    // The announced size is charged before its bytes arrive, so an oversized response is refused
    // without buffering the literal.
    if (m_scan - m_begin + literal > m_limits.maxResponseSize) {
      m_error = QStringLiteral("IMAP response too large");
      return false;
    }
    // For "{0}" this stays 0 and the next round simply searches the following line.
    m_literalLeft = literal;
  }
}

void ImapParser::compact() {
  if (m_begin == m_buf.size()) {
    m_buf.clear();
    m_begin = m_scan = m_lineStart = 0;
  } else if (m_begin > 65536 && m_begin > m_buf.size() / 2) {
    m_buf.remove(0, m_begin);
    m_scan -= m_begin;
    m_lineStart -= m_begin;
    m_begin = 0;
  }
}

bool ImapParser::next(ImapResponse& out) {
  if (hasError()) return false;
  qsizetype end = 0;
  if (!frame(&end)) return false;
  // Parsed where it stands; the buffer moves only afterwards.
  out = ImapResponse();
  // The result is ignored on purpose: the frame's end is known, so a malformed response is still
  // handed out and skipped. The view points into m_buf, so nothing may change the buffer until
  // this returns.
  parse(QByteArrayView(m_buf.constData() + m_begin, end - m_begin), m_limits, out, nullptr);
  m_begin = end;
  compact();
  return true;
}

bool ImapParser::parseResponse(const QByteArray& raw, const ImapLimits& limits, ImapResponse& out,
                               QString* error) {
  return parse(raw, limits, out, error);
}

// Appends to the lists in `out` without clearing them, so it expects a fresh ImapResponse. On
// failure the fields read so far stay filled in.
bool ImapParser::parse(QByteArrayView raw, const ImapLimits& limits, ImapResponse& out, QString* error) {
  Cursor c(raw, limits);
  auto bad = [&](const QString& why) {
    out.malformed = true;
    if (error) *error = why.isEmpty() ? QStringLiteral("malformed response") : why;
    return false;
  };

  if (c.peek() == '+') {
    out.type = ImapResponse::Continuation;
    c.skip();
    if (c.peek() == ' ') c.skip();
    out.text = c.restOfLine();
    return true;
  }
  QByteArray word;
  if (c.peek() == '*') {
    out.type = ImapResponse::Untagged;
    c.skip();
  } else {
    out.type = ImapResponse::Tagged;
    if (!c.readAtom(out.tag, true)) return bad(c.error());
  }
  c.skipSpaces();
  if (out.type == ImapResponse::Untagged && c.peek() >= '0' && c.peek() <= '9') {
    QByteArray digits;
    if (!c.readAtom(digits, true) || !parseDigits(digits.constData(), digits.size(), &out.number))
      return bad(QStringLiteral("bad message number"));
    out.hasNumber = true;
    c.skipSpaces();
  }
  if (c.atLineEnd() || !c.readAtom(word, true)) return bad(c.error());
  out.name = word.toUpper();
  // A word after a number is always data, so "* 3 OK" would not be taken for a status.
  out.status = out.hasNumber ? ImapResponse::NoStatus : statusOf(word);

  if (out.status != ImapResponse::NoStatus) {
    out.name.clear();
    c.skipSpaces();
    // "* OK [UIDVALIDITY 42] ready" gives the code UIDVALIDITY, one argument, the atom 42, and the
    // text "ready".
    if (c.peek() == '[') {
      c.skip();
      if (!c.readAtom(out.code, true)) return bad(c.error());
      out.code = out.code.toUpper();
      while (true) {
        c.skipSpaces();
        if (c.peek() == ']') {
          c.skip();
          break;
        }
        if (c.atLineEnd()) return bad(QStringLiteral("unterminated response code"));
        ImapValue v;
        if (!c.readValue(v, 0, true)) return bad(c.error());
        out.codeArgs.append(std::move(v));
      }
      if (c.peek() == ' ') c.skip();
    }
    out.text = c.restOfLine();
    return true;
  }
  if (out.type == ImapResponse::Tagged) return bad(QStringLiteral("tagged response without status"));

  while (true) {
    c.skipSpaces();
    if (c.atLineEnd()) break;
    if (c.peek() == ')') return bad(QStringLiteral("unbalanced parenthesis"));
    ImapValue v;
    if (!c.readValue(v, 0, false)) return bad(c.error());
    out.values.append(std::move(v));
  }
  return true;
}

}  // namespace platform
