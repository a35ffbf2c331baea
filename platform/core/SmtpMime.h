#pragma once
// Encoders for outgoing Internet mail: RFC 2047 header words, RFC 2045 bodies, address
// lists as the SMTP client takes them, and the RFC 5322 date.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace platform {

// The text as header value: plain ASCII stays as it is, anything else (non-ASCII, control
// characters, "=?") becomes UTF-8 base64 encoded words of at most 75 characters, folded
// onto continuation lines. CR and LF never survive as line breaks.
QByteArray encodeHeaderText(const QString& text);

// A whole header line ("Name: value") folded at blanks so that lines stay within 78
// characters where the value allows it. Lines that are already folded stay as they are.
QByteArray foldHeaderLine(const QByteArray& line);

// Quoted-printable of text: line breaks (CR LF, LF or CR) become CR LF, other bytes are
// encoded as needed, soft breaks keep lines at 76 characters. A line starting with "." is
// encoded so that it survives any relay.
QByteArray encodeQuotedPrintable(const QByteArray& text);

// Base64 in lines of 76 characters, each ended by CR LF.
QByteArray encodeBase64Lines(const QByteArray& data);

// Splits an address list at "," and ";" outside quoted text and angle brackets, trims
// every entry and drops empty ones.
QStringList splitAddressList(const QString& list);

// The bare address of one entry ("Name <a@b>" -> "a@b"); empty when the address holds a
// character that could break an SMTP command (control characters, blanks, "<", ">").
QByteArray bareAddress(const QString& entry);

// An address list as header value: display names encoded where needed, entries joined by
// ", " and folded between entries.
QByteArray encodeAddressList(const QString& list);

// "Thu, 17 Dec 2026 04:09:38 +0100" with English names whatever the locale.
QByteArray rfc5322Date(const QDateTime& dt);

extern const char* const kEnglishDayNames[7];     // Mon..Sun
extern const char* const kEnglishMonthNames[12];  // Jan..Dec

}  // namespace platform
