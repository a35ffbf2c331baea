#pragma once
// SMTP replies (RFC 5321 section 4.2) from a byte stream, without any socket: feed bytes
// as they arrive, take complete replies out.
#include <QByteArray>
#include <QList>

namespace platform {

struct SmtpReply {
  int code = 0;
  QList<QByteArray> lines;  // text after "NNN-" / "NNN ", one entry per line
  QByteArray text() const;  // the lines joined by blanks
};

class SmtpReplyParser {
 public:
  static constexpr int kMaxLineLength = 4096;
  static constexpr int kMaxLines = 512;

  void feed(const QByteArray& data);
  // Takes the next complete reply; false when none is complete yet.
  bool next(SmtpReply& reply);
  // The server broke the reply syntax or a limit; nothing more is returned after that.
  bool failed() const { return m_failed; }
  // Drops everything buffered (after STARTTLS nothing sent in the clear may count).
  void clear();

 private:
  QByteArray m_buffer;
  QList<SmtpReply> m_ready;
  SmtpReply m_current;
  bool m_failed = false;
};

}  // namespace platform
