#pragma once
// Builds the RFC 5322/MIME message that the SMTP client sends after DATA: text and HTML
// as multipart/alternative, attached files as multipart/mixed, UTF-8 throughout.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

enum class SmtpPriority { Normal, High, Low };
enum class SmtpContentType { Plain, Html };

struct SmtpMessageHooks {
  // Per attached file: may change the part's content type, and switch the transfer
  // encoding off (the bytes then go out as they are, with CR LF line ends).
  std::function<void(const QString& file, QByteArray& contentType, bool& noEncoding)> attachContentType;
  // May append further lines to the top-level header.
  std::function<void(QList<QByteArray>& headerLines)> processHeader;
  // Reports each top-level header line.
  std::function<void(const QByteArray& line)> headerLine;
  // Reports the header lines of each attached file's part.
  std::function<void(const QList<QByteArray>& lines)> attachHeader;
  // Sees every generated line and may rewrite it (CR LF inside gives several lines);
  // `inHeader` is true for header lines of the message and of its parts.
  std::function<void(int lineNo, QByteArray& line, bool inHeader)> getData;
};

struct SmtpMessage {
  QString from;  // header text, e.g. "Anna Beispiel <anna@example.test>"
  QString to;    // display lists, "," or ";" separated
  QString cc;
  QString subject;
  QString xMailer;
  SmtpPriority priority = SmtpPriority::Normal;
  SmtpContentType contentType = SmtpContentType::Plain;
  bool calendar = false;  // plain text goes out as "text/calendar; method=REQUEST"
  QString plainText;
  QString htmlText;
  QStringList attachments;  // file paths
  QDateTime date;           // empty: now
  QByteArray messageIdDomain;
};

// Builds the message; false with `error` when an attached file cannot be read.
bool buildSmtpMessage(const SmtpMessage& msg, const SmtpMessageHooks& hooks, QByteArray& out, QString& error);

// The message as it travels after DATA: lines starting with "." get a second one, and the
// terminating "." line is appended.
QByteArray dotStuff(const QByteArray& message);

}  // namespace platform
