/*
 * Turns an SmtpMessage into the finished bytes of an Internet mail. buildSmtpMessage first builds
 * a tree of Part objects: the text as one part or as plain and HTML alternatives, wrapped with the
 * attached files when there are some. It then puts the message header in front of the top part's
 * own header, and emitPart flattens the tree into lines marked as header or body. The getData hook
 * sees those lines last, just before they are joined with CR LF. dotStuff is a separate later step
 * on the joined bytes.
 */
#include "SmtpMessage.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUuid>
#include <cctype>

#include "SmtpMime.h"

namespace platform {

namespace {

// The "=_" at the front cannot occur in quoted-printable or base64 output, so a delimiter never
// matches a line of an encoded part. The UUID keeps nested multiparts apart.
QByteArray newBoundary() {
  return "=_Velmora_" + QUuid::createUuid().toByteArray(QUuid::Id128);
}

// Backslashes are doubled first; the other order would double the ones added for the quotes. a"b
// becomes "a\"b".
QByteArray quotedParam(const QByteArray& v) {
  QByteArray q = v;
  q.replace("\\", "\\\\").replace("\"", "\\\"");
  return "\"" + q + "\"";
}

// A part under construction: header lines and body (already encoded, CR LF lines).
struct Part {
  QList<QByteArray> header;
  QByteArray body;
  QList<Part> children;
  // Set for multiparts only; emitPart must write the same value that multipart() put into the
  // Content-Type line.
  QByteArray boundary;
  bool lineOriented = false;  // base64: its final line break is not part of the content
};

Part textPart(const QByteArray& type, const QString& text) {
  Part p;
  p.header << "Content-Type: " + type + "; charset=\"utf-8\""
           << "Content-Transfer-Encoding: quoted-printable";
  p.body = encodeQuotedPrintable(text.toUtf8());
  return p;
}

Part multipart(const QByteArray& subtype, QList<Part> children) {
  Part p;
  p.boundary = newBoundary();
  p.header << "Content-Type: multipart/" + subtype + "; boundary=\"" + p.boundary + "\"";
  p.children = std::move(children);
  return p;
}

// All breaks shrink to LF before they grow to CR LF, otherwise an existing CR LF would become CR
// CR LF. "a\r\nb\rc" gives "a\r\nb\r\nc\r\n"; empty data stays empty.
QByteArray normalizeCrlf(const QByteArray& data) {
  QByteArray n = data;
  n.replace("\r\n", "\n");
  n.replace('\r', '\n');
  n.replace("\n", "\r\n");
  if (!n.isEmpty() && !n.endsWith("\r\n")) n += "\r\n";
  return n;
}

bool has8Bit(const QByteArray& data) {
  for (char c : data)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

bool attachmentPart(const QString& path, const SmtpMessageHooks& hooks, Part& out, QString& error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("Anhang kann nicht gelesen werden: ") + path;
    return false;
  }
  const QByteArray data = f.readAll();
  const QString name = QFileInfo(path).fileName();
  // The type comes from the file name's extension alone, the content is not examined.
  QByteArray type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name().toLatin1();
  if (type.isEmpty() || type == "application/octet-stream") type = "application/octet-stream";
  bool noEncoding = false;
  // The hook runs before the header is written because its answers decide both the Content-Type
  // line and the encoding branch below.
  if (hooks.attachContentType) hooks.attachContentType(path, type, noEncoding);

  const QByteArray encodedName = encodeHeaderText(name);
  // encodeHeaderText returns its input unchanged when nothing needs encoding, so equality means
  // that the plain filename parameter is enough. Otherwise "ü.txt" also gets
  // filename*=UTF-8''%C3%BC.txt.
  const bool asciiName = encodedName == name.toUtf8();
  QByteArray disposition = "Content-Disposition: attachment; filename=";
  if (asciiName) {
    disposition += quotedParam(encodedName);
  } else {
    // RFC 2231 for readers that follow the standard, kept on one line so that per-line
    // rewriting never splits it.
    disposition += quotedParam(encodedName).replace("\r\n ", " ") + "; filename*=UTF-8''" +
                   name.toUtf8().toPercentEncoding("", "!#$&+^`{}|~");
  }
  // A ";" means that the hook supplied its own parameters, so no name is added to them.
  const bool hasParams = type.contains(';');
  out.header << "Content-Type: " + type +
                    (hasParams ? "" : "; name=" + quotedParam(encodedName).replace("\r\n ", " "));
  if (noEncoding) {
    // Without this line the MIME default of 7bit applies, which is right only for pure ASCII data.
    if (has8Bit(data)) out.header << "Content-Transfer-Encoding: 8bit";
    out.body = normalizeCrlf(data);
  } else {
    out.header << "Content-Transfer-Encoding: base64";
    out.body = encodeBase64Lines(data);
    out.lineOriented = true;
  }
  out.header << disposition;
  if (hooks.attachHeader) hooks.attachHeader(out.header);
  return true;
}

// Calls itself for children, so a multipart/alternative inside a multipart/mixed comes out with
// its own delimiters. The blank line that ends a part's header is still marked as header.
void emitPart(const Part& p, QList<std::pair<QByteArray, bool>>& lines) {
  for (const QByteArray& h : p.header) lines.append({h, true});
  lines.append({QByteArray(), true});
  if (!p.children.isEmpty()) {
    lines.append({"This is a multi-part message in MIME format.", false});
    // The line break before a delimiter belongs to the delimiter, not to the part.
    for (const Part& c : p.children) {
      lines.append({"--" + p.boundary, false});
      emitPart(c, lines);
    }
    lines.append({"--" + p.boundary + "--", false});
    return;
  }
  QByteArray body = p.body;
  // The caller adds CR LF after each line, so base64 gives up its last break here. Other bodies
  // keep theirs: "a\r\n" yields "a" and an empty line, and the break after the empty one belongs
  // to the delimiter.
  if (p.lineOriented && body.endsWith("\r\n")) body.chop(2);
  for (const QByteArray& l : body.split('\n')) {
    QByteArray line = l;
    if (line.endsWith('\r')) line.chop(1);
    lines.append({line, false});
  }
}

}  // namespace

bool buildSmtpMessage(const SmtpMessage& msg, const SmtpMessageHooks& hooks, QByteArray& out,
                      QString& error) {
  // Html with an empty htmlText falls back to the plain part; with Plain, htmlText is ignored.
  const bool html = msg.contentType == SmtpContentType::Html && !msg.htmlText.isEmpty();
  const QByteArray plainType =
      msg.calendar ? QByteArray("text/calendar; method=REQUEST") : QByteArray("text/plain");
  Part body;
  // Plain text goes first because MIME orders alternatives from the simplest to the preferred one.
  if (html && !msg.plainText.isEmpty())
    body =
        multipart("alternative", {textPart(plainType, msg.plainText), textPart("text/html", msg.htmlText)});
  else if (html)
    body = textPart("text/html", msg.htmlText);
  else
    body = textPart(plainType, msg.plainText);

  Part top = body;
  if (!msg.attachments.isEmpty()) {
    QList<Part> children{body};
    for (const QString& path : msg.attachments) {
      Part a;
      // Leaves before `out` is touched, so after a failure the caller still has its old content
      // there.
      if (!attachmentPart(path, hooks, a, error)) return false;
      children.append(a);
    }
    top = multipart("mixed", children);
  }

  QList<QByteArray> header;
  const QDateTime date = msg.date.isValid() ? msg.date : QDateTime::currentDateTime();
  header << "Date: " + rfc5322Date(date);
  header << "From: " + encodeAddressList(msg.from);
  if (!splitAddressList(msg.to).isEmpty()) header << "To: " + encodeAddressList(msg.to);
  if (!splitAddressList(msg.cc).isEmpty()) header << "Cc: " + encodeAddressList(msg.cc);
  header << foldHeaderLine("Subject: " + encodeHeaderText(msg.subject));
  QByteArray domain = msg.messageIdDomain;
  // Works byte by byte and keeps the length: "my_host" becomes "my-host".
  for (char& c : domain)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) c = '-';
  if (domain.isEmpty()) domain = "localhost";
  header << "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::Id128).toUpper() + "@" + domain + ">";
  header << "MIME-Version: 1.0";
  if (!msg.xMailer.isEmpty()) header << "X-Mailer: " + encodeHeaderText(msg.xMailer);
  if (msg.priority == SmtpPriority::High)
    header << "X-Priority: 1"
           << "X-MSMail-Priority: High"
           << "Importance: High";
  else if (msg.priority == SmtpPriority::Low)
    header << "X-Priority: 5"
           << "X-MSMail-Priority: Low"
           << "Importance: Low";
  if (hooks.processHeader) {
    QList<QByteArray> extra;
    hooks.processHeader(extra);
    for (QByteArray& e : extra) {
      // One entry stays one header line; a line break inside it would otherwise start another
      // header or end the header early.
      e.replace('\r', ' ').replace('\n', ' ');
      header << e;
    }
  }
  // The top part's header is also the message header, so the mail fields and Content-Type must be
  // joined before emitPart runs.
  top.header = header + top.header;
  if (hooks.headerLine)
    for (const QByteArray& h : top.header) hooks.headerLine(h);

  QList<std::pair<QByteArray, bool>> lines;
  emitPart(top, lines);
  out.clear();
  int lineNo = 0;
  for (auto& [line, inHeader] : lines) {
    // Numbers start at 1 and count list entries; a folded header is one entry and one number, even
    // though it covers several lines of output.
    if (hooks.getData) hooks.getData(++lineNo, line, inHeader);
    out += line;
    out += "\r\n";
  }
  return true;
}

// ".a\r\n..b" becomes "..a\r\n...b\r\n.\r\n", and an empty message just ".\r\n". The last line
// gets its missing CR LF first, because the end mark counts only on a line of its own.
QByteArray dotStuff(const QByteArray& message) {
  QByteArray out;
  out.reserve(message.size() + 64);
  if (message.startsWith('.')) out += '.';
  qsizetype start = 0;
  while (start < message.size()) {
    qsizetype nl = message.indexOf('\n', start);
    // A last line without LF is taken up to the end of the message, which also ends the loop.
    if (nl < 0) nl = message.size() - 1;
    out += message.mid(start, nl - start + 1);
    start = nl + 1;
    if (start < message.size() && message[start] == '.') out += '.';
  }
  if (!out.isEmpty() && !out.endsWith("\r\n")) out += "\r\n";
  out += ".\r\n";
  return out;
}

}  // namespace platform
