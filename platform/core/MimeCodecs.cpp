#include "MimeCodecs.h"

#include <QStringDecoder>
#include <array>

#include "Cp1252.h"

namespace platform::mime {

namespace {

constexpr std::array<signed char, 256> makeBase64Table() {
  std::array<signed char, 256> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 26; ++i) {
    t['A' + i] = static_cast<signed char>(i);
    t['a' + i] = static_cast<signed char>(26 + i);
  }
  for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<signed char>(52 + i);
  t['+'] = 62;
  t['/'] = 63;
  return t;
}
constexpr auto kBase64 = makeBase64Table();

inline int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

inline char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

// Lower-cases and strips blanks and quotes from a charset label.
QByteArray normaliseCharset(QByteArrayView charset) {
  QByteArray out;
  out.reserve(charset.size());
  for (char c : charset) {
    if (c == ' ' || c == '\t' || c == '"' || c == '\'') continue;
    out.append(lowerAscii(c));
  }
  return out;
}

enum class Builtin { None, Utf8, Latin1, Latin9, Cp1252 };

Builtin builtinOf(const QByteArray& n) {
  if (n == "utf-8" || n == "utf8") return Builtin::Utf8;
  if (n == "iso-8859-1" || n == "iso8859-1" || n == "iso_8859-1" || n == "latin1" || n == "latin-1" ||
      n == "l1" || n == "iso-ir-100" || n == "cp819" || n == "ibm819")
    return Builtin::Latin1;
  if (n == "iso-8859-15" || n == "iso8859-15" || n == "iso_8859-15" || n == "latin9" || n == "latin-9" ||
      n == "l9")
    return Builtin::Latin9;
  if (n == "windows-1252" || n == "cp1252" || n == "x-cp1252" || n == "us-ascii" || n == "ascii" ||
      n == "ansi_x3.4-1968" || n == "us" || n == "iso646-us")
    return Builtin::Cp1252;
  return Builtin::None;
}

QString fromLatin9(QByteArrayView bytes) {
  QString out = QString::fromLatin1(bytes.data(), bytes.size());
  for (QChar& c : out) {
    switch (c.unicode()) {
      case 0xA4:
        c = QChar(0x20AC);
        break;
      case 0xA6:
        c = QChar(0x0160);
        break;
      case 0xA8:
        c = QChar(0x0161);
        break;
      case 0xB4:
        c = QChar(0x017D);
        break;
      case 0xB8:
        c = QChar(0x017E);
        break;
      case 0xBC:
        c = QChar(0x0152);
        break;
      case 0xBD:
        c = QChar(0x0153);
        break;
      case 0xBE:
        c = QChar(0x0178);
        break;
      default:
        break;
    }
  }
  return out;
}

QString fromUnlabelled(QByteArrayView bytes) {
  if (isValidUtf8(bytes)) return QString::fromUtf8(bytes.data(), bytes.size());
  return platform::fromCp1252(QByteArray::fromRawData(bytes.data(), bytes.size()));
}

}  // namespace

QByteArray decodeBase64(QByteArrayView input) {
  QByteArray out;
  out.resize(input.size() / 4 * 3 + 3);
  char* dst = out.data();
  quint32 acc = 0;
  int bits = 0;
  for (char ch : input) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '=') break;
    const int v = kBase64[c];
    if (v < 0) continue;
    acc = (acc << 6) | quint32(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      *dst++ = char((acc >> bits) & 0xFF);
    }
  }
  out.truncate(dst - out.data());
  return out;
}

QByteArray decodeQuotedPrintable(QByteArrayView input) {
  QByteArray out;
  out.resize(input.size());
  char* dst = out.data();
  const char* p = input.data();
  const char* const end = p + input.size();
  while (p < end) {
    const char c = *p;
    if (c != '=') {
      *dst++ = c;
      ++p;
      continue;
    }
    if (end - p >= 3) {
      const int hi = hexValue(p[1]);
      const int lo = hexValue(p[2]);
      if (hi >= 0 && lo >= 0) {
        *dst++ = char((hi << 4) | lo);
        p += 3;
        continue;
      }
    }
    // A soft line break: "=" then optional blanks, then the end of the line or input.
    const char* q = p + 1;
    while (q < end && (*q == ' ' || *q == '\t')) ++q;
    if (q == end) {
      p = end;
      continue;
    }
    if (*q == '\n') {
      p = q + 1;
      continue;
    }
    if (*q == '\r') {
      p = (q + 1 < end && q[1] == '\n') ? q + 2 : q + 1;
      continue;
    }
    *dst++ = c;
    ++p;
  }
  out.truncate(dst - out.data());
  return out;
}

QByteArray decodeQEncoding(QByteArrayView input) {
  QByteArray out;
  out.reserve(input.size());
  const char* p = input.data();
  const char* const end = p + input.size();
  while (p < end) {
    const char c = *p;
    if (c == '_') {
      out.append(' ');
      ++p;
    } else if (c == '=' && end - p >= 3 && hexValue(p[1]) >= 0 && hexValue(p[2]) >= 0) {
      out.append(char((hexValue(p[1]) << 4) | hexValue(p[2])));
      p += 3;
    } else {
      out.append(c);
      ++p;
    }
  }
  return out;
}

bool isValidUtf8(QByteArrayView bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int n;
    quint32 cp;
    if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (end - p <= n) return false;
    for (int i = 1; i <= n; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    p += n + 1;
  }
  return true;
}

bool isKnownCharset(QByteArrayView charset) {
  const QByteArray n = normaliseCharset(charset);
  if (n.isEmpty()) return false;
  if (builtinOf(n) != Builtin::None) return true;
  return QStringDecoder(n.constData()).isValid();
}

QString decodeCharset(QByteArrayView bytes, QByteArrayView charset, bool* known) {
  if (known) *known = true;
  const QByteArray n = normaliseCharset(charset);
  switch (builtinOf(n)) {
    case Builtin::Utf8: {
      // A BOM carries no text.
      if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
      return QString::fromUtf8(bytes.data(), bytes.size());
    }
    case Builtin::Latin1:
      // Mail labelled ISO-8859-1 is mostly Windows-1252 (quotes, dashes and the euro sign in
      // 0x80-0x9F, where ISO-8859-1 has only unused control codes): read it as that superset.
    case Builtin::Cp1252:
      return platform::fromCp1252(QByteArray::fromRawData(bytes.data(), bytes.size()));
    case Builtin::Latin9:
      return fromLatin9(bytes);
    case Builtin::None:
      break;
  }
  if (!n.isEmpty()) {
    QStringDecoder decoder(n.constData());
    if (decoder.isValid()) return decoder.decode(bytes);
  }
  if (known) *known = false;
  return fromUnlabelled(bytes);
}

quint32 codePageOfCharset(QByteArrayView charset) {
  const QByteArray n = normaliseCharset(charset);
  if (n.isEmpty()) return 0;
  if (n == "utf-8" || n == "utf8") return 65001;
  if (n == "us-ascii" || n == "ascii") return 20127;
  if (n == "utf-7") return 65000;
  if (n == "utf-16" || n == "utf-16le") return 1200;
  if (n == "utf-16be") return 1201;
  if (n.startsWith("windows-125") && n.size() == 12 && n.at(11) >= '0' && n.at(11) <= '8')
    return 1250 + quint32(n.at(11) - '0');
  if (n == "cp1252" || n == "x-cp1252") return 1252;
  if (n.startsWith("iso-8859-")) {
    bool ok = false;
    const int part = n.mid(9).toInt(&ok);
    if (ok && part >= 1 && part <= 16) return 28590 + quint32(part);
  }
  if (n == "latin1") return 28591;
  if (n == "koi8-r") return 20866;
  if (n == "koi8-u") return 21866;
  if (n == "shift_jis" || n == "shift-jis" || n == "sjis") return 932;
  if (n == "gb2312" || n == "gbk") return 936;
  if (n == "gb18030") return 54936;
  if (n == "big5") return 950;
  if (n == "euc-kr" || n == "ks_c_5601-1987") return 949;
  if (n == "euc-jp") return 20932;
  if (n == "iso-2022-jp") return 50220;
  if (n == "ibm850" || n == "cp850") return 850;
  if (n == "ibm437" || n == "cp437") return 437;
  return 0;
}

}  // namespace platform::mime
