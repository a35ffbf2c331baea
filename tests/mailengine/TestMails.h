/*
 * Joins byte strings into raw mails with CRLF line ends. Single parts from textPart and attachment
 * go into multipart, whose result is again a full entity: it can be nested in another multipart or
 * made into a mail by mimeMail. Arguments go in as given, without header encoding or escaping.
 */
#pragma once
// Raw mails for the mail manager's tests, built from headers and parts.
#include <QByteArray>
#include <QList>

namespace testmails {

inline QByteArray message(const QByteArray& from, const QByteArray& subject,
                          const QByteArray& extraHeaders = {}) {
  return extraHeaders + "From: " + from + "\r\nTo: Anna <anna@cycle.test>\r\nSubject: " + subject +
         "\r\nDate: Tue, 15 Dec 2026 10:11:12 +0100\r\nMessage-ID: <" + subject.toLower().replace(' ', '-') +
         "@cycle.test>\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nText von " +
         subject + "\r\n";
}

// A MIME part with base64 content of `size` bytes (byte i is i modulo 251).
inline QByteArray attachment(const QByteArray& type, const QByteArray& name, int size,
                             const QByteArray& disposition = "attachment",
                             const QByteArray& description = {}) {
  QByteArray content;
  for (int i = 0; i < size; ++i) content.append(char(i % 251));
  QByteArray part = "Content-Type: " + type + "; name=\"" + name +
                    "\"\r\nContent-Disposition: " + disposition + "; filename=\"" + name +
                    "\"\r\nContent-Transfer-Encoding: base64\r\n";
  if (!description.isEmpty()) part += "Content-Description: " + description + "\r\n";
  QByteArray encoded = content.toBase64();
  // The CRLF in front of the first line ends the header block. 100 bytes give 136 base64
  // characters, so lines of 76 and 60; size 0 skips the loop and leaves an empty body.
  for (qsizetype i = 0; i < encoded.size(); i += 76) part += "\r\n" + encoded.mid(i, 76);
  return part + "\r\n";
}

// A multipart entity (headers and body) of the given parts.
inline QByteArray multipart(const QByteArray& subtype, const QByteArray& boundary,
                            const QList<QByteArray>& parts) {
  QByteArray out = "Content-Type: multipart/" + subtype + "; boundary=\"" + boundary + "\"\r\n\r\n";
  for (const QByteArray& p : parts) out += "--" + boundary + "\r\n" + p + "\r\n";
  return out + "--" + boundary + "--\r\n";
}

// body has to start with its own Content-Type header, since the header block is still open here.
inline QByteArray mimeMail(const QByteArray& subject, const QByteArray& body) {
  return "From: Bob Beispiel <bob@example.test>\r\nTo: Anna <anna@cycle.test>\r\nSubject: " + subject +
         "\r\nDate: Tue, 15 Dec 2026 10:11:12 +0100\r\nMessage-ID: <" + subject.toLower().replace(' ', '-') +
         "@cycle.test>\r\nMIME-Version: 1.0\r\n" + body;
}

inline QByteArray textPart(const QByteArray& type, const QByteArray& text) {
  return "Content-Type: " + type + "; charset=utf-8\r\n\r\n" + text + "\r\n";
}

}  // namespace testmails
