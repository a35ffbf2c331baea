/*
 * Encodes text, addresses and dates into the ASCII-oriented forms that mail headers and bodies
 * use. Header text and display names share needsEncoding, which decides whether they pass
 * unchanged or go through encodedWords in chunks that keep characters whole. Address lists are cut
 * by splitAddressList, each entry is divided into name and address by splitEntry, and bareAddress
 * decides whether the address is usable. The functions keep no state between calls.
 */
#include "SmtpMime.h"

#include <QTimeZone>

namespace platform {

// Starts with Monday because QDate::dayOfWeek() counts from 1 for Monday; the index is that number
// minus 1.
const char* const kEnglishDayNames[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kEnglishMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

namespace {

bool needsEncoding(const QByteArray& utf8) {
  // Plain text holding "=?" could be taken for an encoded word by the reader, so it is encoded
  // although it is ASCII.
  if (utf8.contains("=?")) return true;
  for (char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x7F || (c < 0x20 && c != '\t')) return true;
  }
  return false;
}

QByteArray flattenLineBreaks(const QString& text) {
  QString t = text;
  // The pair goes first so that one CR LF leaves one blank instead of two.
  t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  t.replace(u'\r', u' ');
  t.replace(u'\n', u' ');
  return t.toUtf8();
}

// Splits UTF-8 into chunks whose base64 form fits an encoded word, never inside a
// multi-byte sequence.
QList<QByteArray> utf8Chunks(const QByteArray& utf8, int maxBytes) {
  QList<QByteArray> out;
  int start = 0;
  while (start < utf8.size()) {
    // While the byte at `end` is a continuation byte (10xxxxxx), the cut moves back to the start
    // of its character. With 44 ASCII bytes followed by "ü", the first chunk ends at 44 and "ü"
    // opens the next.
    int end = qMin<int>(start + maxBytes, utf8.size());
    while (end < utf8.size() && end > start && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    // Only continuation bytes in the whole chunk means malformed UTF-8; cutting at the full size
    // keeps the loop moving.
    if (end == start) end = qMin<int>(start + maxBytes, utf8.size());
    out.append(utf8.mid(start, end - start));
    start = end;
  }
  return out;
}

QByteArray encodedWords(const QByteArray& utf8) {
  // "=?UTF-8?B?" + base64 + "?=" stays within 75 characters with 45 input bytes.
  QList<QByteArray> words;
  // 45 bytes give 60 base64 characters, 72 with the 12 around them. Readers drop the white space
  // between neighbouring encoded words, so the folding adds no blank to the text.
  for (const QByteArray& chunk : utf8Chunks(utf8, 45)) words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
  return words.join("\r\n ");
}

}  // namespace

QByteArray encodeHeaderText(const QString& text) {
  const QByteArray utf8 = flattenLineBreaks(text);
  if (!needsEncoding(utf8)) return utf8;
  return encodedWords(utf8);
}

QByteArray foldHeaderLine(const QByteArray& line) {
  if (line.size() <= 78 || line.contains('\n')) return line;
  QByteArray out;
  QByteArray rest = line;
  while (rest.size() > 78) {
    // The last blank that keeps this line short, not the one right after the field name.
    qsizetype cut = rest.lastIndexOf(' ', 78);
    // A cut right after the field name would leave a first line without a value, so the next blank
    // beyond the limit is taken and the line runs long.
    if (cut <= rest.indexOf(':') + 1) cut = rest.indexOf(' ', 79);
    if (cut < 0) break;
    out += rest.left(cut) + "\r\n";
    // The blank at the cut stays at the front of the rest: it marks the next line as a
    // continuation.
    rest = rest.mid(cut);
  }
  return out + rest;
}

QByteArray encodeQuotedPrintable(const QByteArray& text) {
  QByteArray normalized = text;
  normalized.replace("\r\n", "\n");
  normalized.replace('\r', '\n');
  const QList<QByteArray> lines = normalized.split('\n');
  static const char hexDigits[] = "0123456789ABCDEF";
  QByteArray out;
  out.reserve(text.size() * 11 / 10 + 16);
  for (qsizetype li = 0; li < lines.size(); ++li) {
    const QByteArray& line = lines[li];
    QByteArray cur;
    for (qsizetype i = 0; i < line.size(); ++i) {
      const auto c = static_cast<unsigned char>(line[i]);
      const bool last = i == line.size() - 1;
      QByteArray piece;
      // A blank or tab at the end of a line is encoded, since relays may strip trailing white
      // space.
      const bool plain = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last);
      if (plain && !(c == '.' && cur.isEmpty())) {
        piece = QByteArray(1, static_cast<char>(c));
      } else {
        piece = QByteArray("=") + hexDigits[c >> 4] + hexDigits[c & 15];
      }
      // 75 leaves room for the "=" of the soft break. An escape is never split: with 74 characters
      // collected, "=3D" moves to the next line as a whole.
      if (cur.size() + piece.size() > 75) {
        out += cur + "=\r\n";
        cur.clear();
        // The "." was judged while the line still had content; after the soft break it stands
        // first and needs its escape after all.
        if (piece == ".") piece = "=2E";
      }
      cur += piece;
    }
    out += cur;
    // No break follows the last piece, so text without a final line break does not gain one.
    if (li + 1 < lines.size()) out += "\r\n";
  }
  return out;
}

QByteArray encodeBase64Lines(const QByteArray& data) {
  const QByteArray b64 = data.toBase64();
  QByteArray out;
  out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
  // 100 bytes give 136 characters, thus lines of 76 and 60. Empty data gives no line at all.
  for (qsizetype i = 0; i < b64.size(); i += 76) out += b64.mid(i, 76) + "\r\n";
  return out;
}

QStringList splitAddressList(const QString& list) {
  QStringList out;
  QString cur;
  bool quoted = false;
  int angle = 0;
  for (qsizetype i = 0; i < list.size(); ++i) {
    const QChar c = list[i];
    // An escaped character is copied together with its backslash, so \" inside a quoted name does
    // not end the quotes.
    if (c == u'\\' && quoted && i + 1 < list.size()) {
      cur += c;
      cur += list[++i];
      continue;
    }
    if (c == u'"')
      quoted = !quoted;
    else if (!quoted && c == u'<')
      ++angle;
    else if (!quoted && c == u'>' && angle > 0)
      --angle;
    // "Doe, J" <j@x>; b@y in this form gives two entries, as the comma is inside quotes. An
    // unclosed quote or "<" keeps the rest of the list in one entry.
    if (!quoted && angle == 0 && (c == u',' || c == u';')) {
      if (!cur.trimmed().isEmpty()) out.append(cur.trimmed());
      cur.clear();
      continue;
    }
    cur += c;
  }
  if (!cur.trimmed().isEmpty()) out.append(cur.trimmed());
  return out;
}

namespace {

void splitEntry(const QString& entry, QString& display, QString& address) {
  const qsizetype open = entry.lastIndexOf(u'<');
  const qsizetype close = entry.lastIndexOf(u'>');
  if (open >= 0 && close > open) {
    address = entry.mid(open + 1, close - open - 1).trimmed();
    display = entry.left(open).trimmed();
    if (display.size() >= 2 && display.startsWith(u'"') && display.endsWith(u'"')) {
      display = display.mid(1, display.size() - 2);
      display.replace(QStringLiteral("\\\""), QStringLiteral("\""));
      display.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    }
  } else {
    // Without a bracket pair the whole entry counts as the address. "Ann a@b" therefore keeps its
    // blank and is refused by bareAddress.
    address = entry.trimmed();
    address.remove(u'<');
    address.remove(u'>');
    display.clear();
  }
}

}  // namespace

QByteArray bareAddress(const QString& entry) {
  QString display, address;
  splitEntry(entry, display, address);
  for (QChar c : address)
    if (c.unicode() < 0x21 || c == u'<' || c == u'>' || c.unicode() == 0x7F) return {};
  return address.toUtf8();
}

QByteArray encodeAddressList(const QString& list) {
  QList<QByteArray> parts;
  for (const QString& entry : splitAddressList(list)) {
    QString display, address;
    splitEntry(entry, display, address);
    const QByteArray addr = bareAddress(entry);
    // An entry without a usable address is left out silently, its display name included.
    if (addr.isEmpty()) continue;
    if (display.isEmpty()) {
      parts.append(addr);
      continue;
    }
    const QByteArray disp = flattenLineBreaks(display);
    QByteArray phrase;
    if (needsEncoding(disp)) {
      // Encoded words stand without quotes, because readers do not decode them inside a quoted
      // string.
      phrase = encodedWords(disp);
    } else {
      static const QByteArray specials("()<>[]:;@\\,.\"");
      bool special = false;
      for (char ch : disp) special = special || specials.contains(ch);
      if (special) {
        QByteArray q = disp;
        q.replace("\\", "\\\\").replace("\"", "\\\"");
        phrase = "\"" + q + "\"";
      } else {
        phrase = disp;
      }
    }
    parts.append(phrase + " <" + addr + ">");
  }
  return parts.join(",\r\n ");
}

// Needs a valid date: an invalid one has day and month 0, which would index before the name
// tables.
QByteArray rfc5322Date(const QDateTime& dt) {
  const QDate d = dt.date();
  const QTime t = dt.time();
  const int offsetMin = dt.offsetFromUtc() / 60;
  // The sign is written separately, so hours and minutes are taken from the absolute value: -210
  // minutes gives "-0330".
  const int absMin = offsetMin < 0 ? -offsetMin : offsetMin;
  return QStringLiteral("%1, %2 %3 %4 %5:%6:%7 %8%9%10")
      .arg(QLatin1String(kEnglishDayNames[d.dayOfWeek() - 1]))
      .arg(d.day(), 2, 10, QLatin1Char('0'))
      .arg(QLatin1String(kEnglishMonthNames[d.month() - 1]))
      .arg(d.year(), 4, 10, QLatin1Char('0'))
      .arg(t.hour(), 2, 10, QLatin1Char('0'))
      .arg(t.minute(), 2, 10, QLatin1Char('0'))
      .arg(t.second(), 2, 10, QLatin1Char('0'))
      .arg(offsetMin < 0 ? QStringLiteral("-") : QStringLiteral("+"))
      .arg(absMin / 60, 2, 10, QLatin1Char('0'))
      .arg(absMin % 60, 2, 10, QLatin1Char('0'))
      .toLatin1();
}

}  // namespace platform
