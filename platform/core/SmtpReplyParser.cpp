#include "SmtpReplyParser.h"

namespace platform {

QByteArray SmtpReply::text() const {
  return lines.join(' ');
}

void SmtpReplyParser::feed(const QByteArray& data) {
  if (failed_) return;
  buffer_ += data;
  qsizetype start = 0;
  for (;;) {
    const qsizetype nl = buffer_.indexOf('\n', start);
    if (nl < 0) break;
    QByteArray line = buffer_.mid(start, nl - start);
    start = nl + 1;
    if (line.endsWith('\r')) line.chop(1);
    if (line.size() < 3 || line.size() > kMaxLineLength) {
      failed_ = true;
      break;
    }
    bool ok = false;
    const int code = line.left(3).toInt(&ok);
    const char sep = line.size() > 3 ? line[3] : ' ';
    if (!ok || code < 100 || code > 599 || (sep != ' ' && sep != '-') ||
        (!current_.lines.isEmpty() && code != current_.code) || current_.lines.size() >= kMaxLines) {
      failed_ = true;
      break;
    }
    current_.code = code;
    current_.lines.append(line.mid(4));
    if (sep == ' ') {
      ready_.append(current_);
      current_ = SmtpReply();
    }
  }
  buffer_.remove(0, start);
  if (buffer_.size() > kMaxLineLength) failed_ = true;
  if (failed_) buffer_.clear();
}

bool SmtpReplyParser::next(SmtpReply& reply) {
  if (ready_.isEmpty()) return false;
  reply = ready_.takeFirst();
  return true;
}

void SmtpReplyParser::clear() {
  buffer_.clear();
  ready_.clear();
  current_ = SmtpReply();
}

}  // namespace platform
