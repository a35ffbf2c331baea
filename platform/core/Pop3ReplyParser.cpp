#include "Pop3ReplyParser.h"

namespace platform {

void Pop3ReplyParser::feed(const QByteArray& data) {
  if (m_failed) return;
  if (m_pos > 0) {
    m_buffer.remove(0, m_pos);
    m_pos = 0;
  }
  m_buffer += data;
}

bool Pop3ReplyParser::takeLine(QByteArray& line) {
  const qsizetype nl = m_buffer.indexOf('\n', m_pos);
  if (nl < 0) {
    if (m_buffer.size() - m_pos > kMaxLineLength) m_failed = m_lineTooLong = true;
    return false;
  }
  line = m_buffer.mid(m_pos, nl - m_pos);
  m_pos = nl + 1;
  if (line.endsWith('\r')) line.chop(1);
  if (line.size() > kMaxLineLength) {
    m_failed = m_lineTooLong = true;
    return false;
  }
  return true;
}

Pop3ReplyParser::Event Pop3ReplyParser::next(QByteArray& text) {
  if (m_failed) return Event::None;
  QByteArray line;
  if (!takeLine(line)) return Event::None;
  if (m_inBody) {
    if (line == ".") {
      m_inBody = false;
      return Event::End;
    }
    if (line.startsWith('.')) line.remove(0, 1);
    text = line;
    return Event::Line;
  }
  if (line.startsWith("+OK"))
    m_positive = true;
  else if (line.startsWith("-ERR"))
    m_positive = false;
  else if (line.startsWith("+ ") || line == "+")
    m_positive = true;  // SASL continuation
  else {
    m_failed = true;
    return Event::None;
  }
  m_inBody = m_positive && m_multiline;
  m_multiline = false;
  text = line;
  return Event::Status;
}

void Pop3ReplyParser::clear() {
  m_buffer.clear();
  m_pos = 0;
  m_inBody = false;
  m_multiline = false;
}

}  // namespace platform
