/*
 * Collects bytes into lines and lines into replies, which wait in a queue until next() takes them.
 * Bytes may arrive cut anywhere, because an unfinished line stays in the buffer and an unfinished
 * reply in m_current between calls of feed().
 */
#include "SmtpReplyParser.h"

namespace platform {

QByteArray SmtpReply::text() const {
  return lines.join(' ');
}

void SmtpReplyParser::feed(const QByteArray& data) {
  if (m_failed) return;
  m_buffer += data;
  qsizetype start = 0;
  for (;;) {
    const qsizetype nl = m_buffer.indexOf('\n', start);
    if (nl < 0) break;
    QByteArray line = m_buffer.mid(start, nl - start);
    start = nl + 1;
    if (line.endsWith('\r')) line.chop(1);
    if (line.size() < 3 || line.size() > kMaxLineLength) {
      m_failed = true;
      break;
    }
    bool ok = false;
    const int code = line.left(3).toInt(&ok);
    // A bare "250" counts as a final line.
    const char sep = line.size() > 3 ? line[3] : ' ';
    // "250-SIZE" followed by "250 HELP" is one reply with two lines; a different code in between
    // is a syntax error.
    if (!ok || code < 100 || code > 599 || (sep != ' ' && sep != '-') ||
        (!m_current.lines.isEmpty() && code != m_current.code) || m_current.lines.size() >= kMaxLines) {
      m_failed = true;
      break;
    }
    m_current.code = code;
    m_current.lines.append(line.mid(4));
    if (sep == ' ') {
      m_ready.append(m_current);
      m_current = SmtpReply();
    }
  }
  m_buffer.remove(0, start);
  // Limits a line whose LF has not arrived yet.
  if (m_buffer.size() > kMaxLineLength) m_failed = true;
  if (m_failed) m_buffer.clear();
}

bool SmtpReplyParser::next(SmtpReply& reply) {
  if (m_ready.isEmpty()) return false;
  reply = m_ready.takeFirst();
  return true;
}

void SmtpReplyParser::clear() {
  m_buffer.clear();
  m_ready.clear();
  m_current = SmtpReply();
}

}  // namespace platform
