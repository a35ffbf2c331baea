#pragma once
// Stream parser for IMAP4rev1 server responses. It knows nothing of sockets: bytes go in
// as they arrive (in any split), whole responses come out. Literals, quoted strings and
// nested lists are handled; every size and depth is bounded so that a hostile server
// cannot make us allocate without limit or recurse without end.
#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {

struct ImapLimits {
  // One line of a response, literals not counted.
  qsizetype maxLineLength = 8 * 1024 * 1024;
  // One literal ({n}).
  qint64 maxLiteralSize = 256LL * 1024 * 1024;
  // A whole response: lines and literals together.
  qint64 maxResponseSize = 512LL * 1024 * 1024;
  // Nesting of parenthesised lists.
  int maxDepth = 32;
};

struct ImapValue {
  enum Kind { Atom, String, Nil, List };
  Kind kind = Nil;
  QByteArray data;  // atom text or string bytes (literals included)
  QList<ImapValue> items;

  bool isAtom() const { return kind == Atom; }
  bool isString() const { return kind == String; }
  bool isNil() const { return kind == Nil; }
  bool isList() const { return kind == List; }
  // Atom or string contents; empty for NIL and lists.
  QByteArray text() const { return (kind == Atom || kind == String) ? data : QByteArray(); }
  // Atom that is a number (no sign, at most 2^63-1).
  qint64 number(bool* ok = nullptr) const;
  // Case-insensitive comparison of an atom with `name`.
  bool is(const char* name) const;
};

struct ImapResponse {
  enum Type { Untagged, Tagged, Continuation };
  enum Status { NoStatus, Ok, No, Bad, PreAuth, Bye };

  Type type = Untagged;
  QByteArray tag;            // tagged responses only
  Status status = NoStatus;  // status responses (tagged, or untagged OK/NO/BAD/PREAUTH/BYE)
  QByteArray code;           // response code name, upper case ("UIDVALIDITY", "ALERT")
  QList<ImapValue> codeArgs;
  QByteArray text;         // human-readable text of a status or continuation response
  bool hasNumber = false;  // "* 5 EXISTS" and "* 3 FETCH (...)"
  qint64 number = 0;
  QByteArray name;          // "EXISTS", "FETCH", "LIST", "CAPABILITY", ... (upper case)
  QList<ImapValue> values;  // the data after the name
  bool malformed = false;   // the data could not be parsed completely; what was read is kept
};

class ImapParser {
 public:
  explicit ImapParser(const ImapLimits& limits = ImapLimits());

  void feed(const QByteArray& bytes);
  // Takes the next complete response; false when more bytes are needed or after an error.
  bool next(ImapResponse& out);
  // The stream broke a limit or is not IMAP; the connection cannot be trusted any more.
  bool hasError() const { return !m_error.isEmpty(); }
  QString errorString() const { return m_error; }
  // Bytes held that do not yet form a whole response.
  qsizetype pendingBytes() const { return m_buf.size() - m_begin; }
  void reset();

  // Parses one complete response (all its lines and literals, CRLF included).
  static bool parseResponse(const QByteArray& raw, const ImapLimits& limits, ImapResponse& out,
                            QString* error);

 private:
  static bool parse(QByteArrayView raw, const ImapLimits& limits, ImapResponse& out, QString* error);
  bool frame(qsizetype* end);
  void compact();

  ImapLimits m_limits;
  QByteArray m_buf;
  qsizetype m_begin = 0;      // start of the response being framed
  qsizetype m_scan = 0;       // framing has looked at everything before this
  qsizetype m_lineStart = 0;  // start of the current line segment
  qint64 m_literalLeft = 0;   // bytes of a literal still to skip
  QString m_error;
};

}  // namespace platform
