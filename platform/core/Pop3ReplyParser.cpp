#include "Pop3ReplyParser.h"

namespace platform {

void Pop3ReplyParser::feed(const QByteArray& data) {
  if (failed_) return;
  if (pos_ > 0) {
    buffer_.remove(0, pos_);
    pos_ = 0;
  }
  buffer_ += data;
}

bool Pop3ReplyParser::takeLine(QByteArray& line) {
  const qsizetype nl = buffer_.indexOf('\n', pos_);
  if (nl < 0) {
    if (buffer_.size() - pos_ > kMaxLineLength) failed_ = true;
    return false;
  }
  line = buffer_.mid(pos_, nl - pos_);
  pos_ = nl + 1;
  if (line.endsWith('\r')) line.chop(1);
  if (line.size() > kMaxLineLength) {
    failed_ = true;
    return false;
  }
  return true;
}

Pop3ReplyParser::Event Pop3ReplyParser::next(QByteArray& text) {
  if (failed_) return Event::None;
  QByteArray line;
  if (!takeLine(line)) return Event::None;
  if (inBody_) {
    if (line == ".") {
      inBody_ = false;
      return Event::End;
    }
    if (line.startsWith('.')) line.remove(0, 1);
    text = line;
    return Event::Line;
  }
  if (line.startsWith("+OK"))
    positive_ = true;
  else if (line.startsWith("-ERR"))
    positive_ = false;
  else if (line.startsWith("+ ") || line == "+")
    positive_ = true;  // SASL continuation
  else {
    failed_ = true;
    return Event::None;
  }
  inBody_ = positive_ && multiline_;
  multiline_ = false;
  text = line;
  return Event::Status;
}

void Pop3ReplyParser::clear() {
  buffer_.clear();
  pos_ = 0;
  inBody_ = false;
  multiline_ = false;
}

}  // namespace platform
