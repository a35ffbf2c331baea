#pragma once
// POP3 responses (RFC 1939) from a byte stream, without any socket. The caller says before
// each response whether a multi-line body follows a positive status; body lines come out
// one at a time with the byte-stuffing removed, so a large message never sits in memory.
#include <QByteArray>

namespace platform {

class Pop3ReplyParser {
 public:
  static constexpr int kMaxLineLength = 1 << 20;

  enum class Event { None, Status, Line, End };

  void feed(const QByteArray& data);
  // Set before the response of the next command is read.
  void expectMultiline(bool multiline) { m_multiline = multiline; }
  // The next event: Status (text = the status line, positive() tells +OK), then for a
  // positive multi-line response Line events and End. None when more bytes are needed.
  Event next(QByteArray& text);
  bool positive() const { return m_positive; }
  bool inBody() const { return m_inBody; }
  bool failed() const { return m_failed; }
  // The failure was a line longer than kMaxLineLength.
  bool lineTooLong() const { return m_lineTooLong; }
  void clear();

 private:
  bool takeLine(QByteArray& line);

  QByteArray m_buffer;
  qsizetype m_pos = 0;
  bool m_multiline = false;
  bool m_inBody = false;
  bool m_positive = false;
  bool m_failed = false;
  bool m_lineTooLong = false;
};

}  // namespace platform
