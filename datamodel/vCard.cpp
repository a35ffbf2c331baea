/*
 * Reads vCard text into the contacts of a TvCard. InsertFromBytes drives the work: the bytes are
 * decoded to text, split into physical lines, joined to logical lines and handed to readLines,
 * which sorts each property into the contact currently open. Photo data is gathered as Base64 text
 * along the way and becomes pictures in a last pass over the newly added contacts. A malformed
 * date, number or position raises EvCardError, which ends the read and comes out as LastError with
 * a false result. The Load methods empty the contact list first, the Insert methods append to it.
 */
#include "vCard.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <stdexcept>

#include "Cp1252.h"
#include "DateUtils.h"
#include "StreamUtils.h"

// ---------------------------------------------------------------------------------------
// Model

TvPictureKind DetectPictureKind(const QByteArray& b) {
  // Reading past the end gives 0, so the tests below need no length checks of their own.
  auto u8 = [&](int i) { return i < b.size() ? quint8(b[i]) : quint8(0); };
  auto u16le = [&](int i) { return quint16(u8(i) | (u8(i + 1) << 8)); };
  auto u32le = [&](int i) { return quint32(u16le(i)) | (quint32(u16le(i + 2)) << 16); };
  // TIFF exists in both byte orders: "II" stores the 42 low byte first, "MM" (below) high byte
  // first.
  if (b.startsWith("II") && u16le(2) == 42) return pkTIFF;
  if (b.startsWith("BM")) return pkBMP;
  if (b.startsWith("MM") && u8(2) == 0 && u8(3) == 42) return pkTIFF;
  if (u8(0) == 0xFF && u8(1) == 0xD8) return pkJPEG;
  if (b.startsWith("\x89PNG\r\n\x1A\n")) return pkPNG;
  if (u32le(0) == 0x9AC6CDD7u) return pkWMF;
  // An EMF starts with record type 1 and has its signature at offset 40, so at least 44 bytes are
  // needed to recognise one.
  if (u32le(0) == 1 && b.mid(40, 4) == " EMF") return pkEMF;
  if (b.startsWith("GIF")) return pkGIF;
  // This looks at two bytes only and is the weakest test, so it must stay behind the real
  // signatures.
  if (u16le(2) == 1) return pkICO;
  return pkNone;
}

// The detected kind overrides the type the card declared: PNG bytes under a JPEG label end up as
// itPNG. For other kinds PhotoType keeps its value.
void TvContact::SetPhoto(const TvPicture& Value) {
  FPhoto = Value;
  if (Value.Kind == pkJPEG) PhotoType = itJPEG;
  if (Value.Kind == pkGIF) PhotoType = itGIF;
  if (Value.Kind == pkPNG) PhotoType = itPNG;
}

void TvContact::Assign(const TvContact& S) {
  ID = S.ID;
  FirstName = S.FirstName;
  LastName = S.LastName;
  MiddleName = S.MiddleName;
  NamePrefix = S.NamePrefix;
  NameSuffix = S.NameSuffix;
  FullName = S.FullName;
  NickName = S.NickName;
  Company = S.Company;
  JobTitle = S.JobTitle;
  BirthDay = S.BirthDay;
  Profession = S.Profession;
  WebsiteURL = S.WebsiteURL;
  Emails.Assign(S.Emails);
  PhoneNumbers.Assign(S.PhoneNumbers);
  Addresses.Assign(S.Addresses);
  vCardVersion = S.vCardVersion;
  Categories = S.Categories;
  GeoLocation = S.GeoLocation;
  Note = S.Note;
  Updated = S.Updated;
  Source = S.Source;
  FPhoto = S.FPhoto;
  PhotoURL = S.PhotoURL;
  PhotoEncoding = S.PhotoEncoding;
  PhotoType = S.PhotoType;
  ProdID = S.ProdID;
  SortString = S.SortString;
  TimeZone = S.TimeZone;
}

// ---------------------------------------------------------------------------------------
// Text helpers

QByteArray Base64Decode(const QByteArray& Text) {
  // Decoding stops at the first character outside the alphabet, be it "=" padding or a blank, so
  // callers must strip white space beforehand.
  QByteArray out;
  out.reserve(Text.size() * 3 / 4 + 1);
  quint32 bits = 0;
  int pending = 0;
  for (char ch : Text) {
    int v;
    if (ch >= 'A' && ch <= 'Z')
      v = ch - 'A';
    else if (ch >= 'a' && ch <= 'z')
      v = ch - 'a' + 26;
    else if (ch >= '0' && ch <= '9')
      v = ch - '0' + 52;
    else if (ch == '+')
      v = 62;
    else if (ch == '/')
      v = 63;
    else
      break;
    // Older bits are shifted out at the top, which does no harm because at most the lowest 12 are
    // still needed. For "TWE=" the values 19, 22 and 4 give 18 bits: 'M' comes out after the
    // second character, 'a' after the third, and the 2 bits left over are dropped.
    bits = (bits << 6) | quint32(v);
    pending += 6;
    if (pending >= 8) {
      pending -= 8;
      out.append(char((bits >> pending) & 0xFF));
    }
  }
  return out;
}

QByteArray Base64Encode(const QByteArray& Bytes) {
  return Bytes.toBase64();
}

namespace {

// A Latin-1 name is taken at its word. No name or a UTF-8 name is tried as strict UTF-8 first; if
// that fails, and for other charset names, the bytes are read as Windows-1252.
QString decodeBytes(const QByteArray& bytes, const QByteArray& Charset) {
  const QByteArray cs = Charset.trimmed().toUpper();
  auto strictUtf8 = [&](bool& ok) {
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = d(bytes);
    ok = !d.hasError();
    return s;
  };
  if (cs == "ISO-8859-1" || cs == "LATIN1" || cs == "ISO8859-1") return QString::fromLatin1(bytes);
  if (cs.isEmpty() || cs == "UTF-8" || cs == "UTF8") {
    bool ok = false;
    const QString s = strictUtf8(ok);
    if (ok) return s;
  }
  return platform::fromCp1252(bytes);
}

// A character that is not a hex digit counts as 0.
int hexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  return 0;
}

}  // namespace

QString DecodeQuotedPrintable(const QString& Text, const QByteArray& Charset) {
  QString out;
  // Bytes are collected and decoded together because one character may span several escapes:
  // "=C3=A4" has to reach the decoder as the pair C3 A4 to become "ä".
  QByteArray bytes;
  auto flush = [&] {
    if (!bytes.isEmpty()) out += decodeBytes(bytes, Charset);
    bytes.clear();
  };
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const QChar c = Text[i];
    if (c == u'=') {
      if (i + 2 < Text.size()) {
        bytes.append(char(hexDigit(Text[i + 1]) * 16 + hexDigit(Text[i + 2])));
        i += 2;
      }
      continue;  // with fewer than two characters after it, the "=" is dropped
    }
    if (c.unicode() < 0x80) {
      bytes.append(char(c.unicode()));
    } else {
      // Characters already decoded with the file stay as they are.
      flush();
      out += c;
    }
  }
  flush();
  return out;
}

QString DecodeLineEscapes(const QString& Text) {
  QString s = Text;
  s.replace(QLatin1String("=0D"), QLatin1String("\r"));
  s.replace(QLatin1String("=0A"), QLatin1String("\n"));
  // "=3D" must come last: "=3D0A" stands for the literal text "=0A", and replacing it earlier
  // would let the step above turn it into a line feed.
  s.replace(QLatin1String("=3D"), QLatin1String("="));
  return s;
}

TvFieldType vCardFieldTypeOfParams(const QString& Params) {
  const QString u = Params.toUpper();
  // HOME is tested first, so parameters that name both HOME and WORK give ftHome.
  if (u.contains(QLatin1String("HOME"))) return ftHome;
  if (u.contains(QLatin1String("WORK"))) return ftWork;
  return ftOther;
}

TvPhoneTypes vCardPhoneTypesOfParams(const QString& Params) {
  // The words are searched anywhere in the parameters, so "TYPE=CELL,VOICE" and the older
  // "CELL;VOICE" both give the two types together.
  const QString u = Params.toUpper();
  static const std::pair<const char*, TvPhoneType> words[] = {
      {"TEXT", ptText},   {"VOICE", ptVoice},        {"FAX", ptFax}, {"CELL", ptCell}, {"VIDEO", ptVideo},
      {"PAGER", ptPager}, {"TEXTPHONE", ptTextPhone}};
  TvPhoneTypes t;
  for (const auto& w : words)
    if (u.contains(QLatin1String(w.first))) t.Include(w.second);
  return t;
}

// ---------------------------------------------------------------------------------------
// Reader

namespace {

// Thrown by the value parsers and caught in InsertFromBytes. Message keeps the text as a QString,
// so it reaches LastError without a detour through what().
struct EvCardError : std::runtime_error {
  explicit EvCardError(const QString& m) : std::runtime_error(m.toStdString()), Message(m) {}
  QString Message;
};

// Turns the input into text: UTF-8 first (a byte-order mark skipped), else by byte-order
// mark, else the system code page.
QString decodeStream(const QByteArray& Bytes) {
  QByteArray data = Bytes;
  if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
  {
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = d(data);
    // Strict decoding lets other encodings fall through: a UTF-16 mark starts with FF or FE, and
    // neither byte can occur in valid UTF-8.
    if (!d.hasError() && !s.trimmed().isEmpty()) return s;
  }
  // Reached when the marked text is blank or not valid UTF-8; fromUtf8 then puts replacement
  // characters where the bytes are invalid.
  if (Bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(Bytes.mid(3));
  if (Bytes.startsWith("\xFF\xFE")) {
    QStringDecoder d(QStringDecoder::Utf16LE);
    return d(Bytes.mid(2));
  }
  if (Bytes.startsWith("\xFE\xFF")) {
    QStringDecoder d(QStringDecoder::Utf16BE);
    return d(Bytes.mid(2));
  }
  return platform::fromCp1252(Bytes);
}

// CR, LF and CR LF each end one line. Empty lines are kept, but a break at the very end of the
// text adds none.
QStringList physicalLines(const QString& text) {
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines.append(text.mid(start, i - start));
      // Skipping the LF of a CR LF pair matters for folding: an empty line in between would part a
      // continuation from the line it belongs to.
      if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  if (start < n) lines.append(text.mid(start));
  return lines;
}

// The first ":" outside double quotes; -1 when none.
qsizetype colonIndex(const QString& line) {
  // A quoted parameter may hold a colon: in ADR;LABEL="Weg 1: Hof":;; the value starts after the
  // second one.
  bool quoted = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    if (line[i] == u'"') quoted = !quoted;
    if (line[i] == u':' && !quoted) return i;
  }
  return -1;
}

bool isQuotedPrintableLine(const QString& line) {
  const qsizetype c = colonIndex(line);
  // Only the part before the colon is examined, so a note that merely mentions the encoding in its
  // text does not count as encoded.
  const QString head = (c < 0 ? line : line.left(c)).toUpper();
  return head.contains(QLatin1String("QUOTED-PRINTABLE")) || head.contains(QLatin1String("=QUOTED"));
}

// Joins quoted-printable soft breaks ("=" at the end) and folded lines (a line starting with
// a blank or tab continues the one before, without that character).
QStringList logicalLines(const QStringList& lines) {
  QStringList out;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QString line = lines[i];
    for (;;) {
      if (i + 1 >= lines.size()) break;
      // This test comes before the fold test because a soft break takes the next line whole,
      // including a leading blank. A value ending in "a=" followed by the line "=20b" becomes
      // "a=20b". The loop goes on until the joined line needs no further part.
      if (isQuotedPrintableLine(line) && line.endsWith(u'=')) {
        line.chop(1);
        line += lines[++i];
      } else if (!lines[i + 1].isEmpty() && (lines[i + 1][0] == u' ' || lines[i + 1][0] == u'\t')) {
        // Just one character is the fold mark; further blanks belong to the value.
        line += lines[++i].mid(1);
      } else {
        break;
      }
    }
    out.append(line);
  }
  return out;
}

// "item1.EMAIL;..." -> "EMAIL;...".
QString withoutGroup(const QString& line) {
  const qsizetype c = colonIndex(line);
  if (c < 0) return line;
  qsizetype end = line.indexOf(u';');
  if (end < 0 || end > c) end = c;
  const qsizetype dot = line.left(end).indexOf(u'.');
  if (dot <= 0) return line;
  for (qsizetype i = 0; i < dot; ++i) {
    const QChar ch = line[i];
    // A prefix with characters other than ASCII letters, digits and hyphens is not a group name,
    // and the line stays as it is.
    if (!(ch.isLetterOrNumber() && ch.unicode() < 0x80) && ch != u'-') return line;
  }
  return line.mid(dot + 1);
}

QString paramsOf(const QString& line) {
  const qsizetype c = colonIndex(line);
  if (c < 0) return QString();
  const qsizetype s = line.indexOf(u';');
  // With no ";" in the line, the text before the colon is the result, so "TEL:1" gives "TEL". For
  // "TEL;HOME:1" the colon is at 8 and the ";" at 3, which gives the 4 characters "HOME".
  if (s < 0) return line.left(c);
  // Here the first ";" lies in the value, so the property has no parameters.
  if (s > c) return QString();
  return line.mid(s + 1, c - s - 1);
}

QString afterColon(const QString& line) {
  const qsizetype c = colonIndex(line);
  return c < 0 ? QString() : line.mid(c + 1);
}

QByteArray charsetOf(const QString& params) {
  static const QRegularExpression re(QStringLiteral("CHARSET=([^;:]+)"),
                                     QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(params);
  return m.hasMatch() ? m.captured(1).trimmed().toLatin1() : QByteArray();
}

// The first ";" that is not escaped by a backslash; -1 when none.
qsizetype componentEnd(const QString& s, qsizetype from = 0) {
  for (qsizetype i = from; i < s.size(); ++i) {
    if (s[i] == u'\\') {
      // The character after a backslash is skipped whatever it is. In "a\\;b" the second backslash
      // is the escaped one, and the ";" at index 3 is a real separator.
      ++i;
      continue;
    }
    if (s[i] == u';') return i;
  }
  return -1;
}

QString unescape(QString s) {
  // Escaped line breaks are left alone here; where they matter, callers pass the result on to
  // newlines().
  s.replace(QLatin1String("\\,"), QLatin1String(","));
  s.replace(QLatin1String("\\;"), QLatin1String(";"));
  // Some exporters (Google) escape the colon of a link too; a backslash there is never meant.
  s.replace(QLatin1String("\\:"), QLatin1String(":"));
  return s;
}

// The extension of a phone number (";ext=102", RFC 3966) is part of the number, while the
// value is otherwise cut at its first ";".
QString phoneExtension(const QString& value) {
  static const QRegularExpression re(QStringLiteral(";\\s*(ext=[^;]*)"),
                                     QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(value);
  return m.hasMatch() ? u';' + m.captured(1).trimmed() : QString();
}

// A value wholly or partly in double quotes gives the quoted text.
QString unquote(const QString& s) {
  const qsizetype q = s.indexOf(u'"');
  if (q < 0) return s;
  const qsizetype e = s.indexOf(u'"', q + 1);
  // Without a closing quote, the rest of the text counts as quoted.
  return e < 0 ? s.mid(q + 1) : s.mid(q + 1, e - q - 1);
}

QString newlines(QString s) {
  s.replace(QLatin1String("\\n"), QLatin1String("\n"));
  s.replace(QLatin1String("\\N"), QLatin1String("\n"));
  return s;
}

QStringList splitLines(const QString& s) {
  // An empty text gives no lines at all, where split would give one empty line.
  if (s.isEmpty()) return {};
  QString t = s;
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  t.replace(u'\r', u'\n');
  // One final break only ends the last line: "a\n" gives one entry, not two.
  if (t.endsWith(u'\n')) t.chop(1);
  return t.split(u'\n');
}

struct Line {
  QString text;   // the line as the handlers see it
  QString upper;  // the same in capitals
  QString params;
  QByteArray charset;
  bool qp = false;

  explicit Line(const QString& t) { set(t); }
  void set(const QString& t) {
    text = t;
    upper = t.toUpper();
    params = paramsOf(t);
    // A charset once found is kept, because readLines calls set() again with the parameters of N
    // and FN removed and the value still has to be decoded with it. The qp flag survives for the
    // same reason: set() does not touch it.
    if (charset.isEmpty()) charset = charsetOf(params);
  }
  bool startsWith(const char* p) const { return upper.startsWith(QLatin1String(p)); }

  QString decode(const QString& s) const { return qp ? DecodeQuotedPrintable(s, charset) : s; }

  // The first component of the value, unescaped, trimmed and out of quotes.
  QString value() const {
    QString v = afterColon(text);
    const qsizetype semi = componentEnd(v);
    const qsizetype quote = v.indexOf(u'"');
    if (semi >= 0 && (quote < 0 || quote < semi)) v = v.left(semi);
    // Decoding comes after the search for separators, so a ";" written as "=3B" in a
    // quoted-printable value stays part of the text.
    v = unescape(decode(v)).trimmed();
    return unquote(v);
  }
  // The whole value, not cut at ";" (texts such as NOTE).
  QString textValue() const { return unescape(decode(afterColon(text))).trimmed(); }
};

double dateOf(const QString& value, const QString& params) {
  // Accepts "19800517" and "1980-05-17", each optionally followed by "T" and a time, which is
  // ignored.
  static const QRegularExpression re(QStringLiteral("^(\\d{4})-?(\\d{2})-?(\\d{2})(?:$|T)"));
  const QString v = value.trimmed();
  const auto m = re.match(v);
  double d = 0;
  if (m.hasMatch() && TryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), d))
    return d;
  // A birthday without a year, or given as free text, has no day count.
  if (v.startsWith(QLatin1String("--")) || params.toUpper().contains(QLatin1String("VALUE=TEXT"))) return 0;
  // Any other text ends the whole read, not just this property.
  throw EvCardError(QStringLiteral("\"%1\" ist kein gültiges Datum").arg(v.left(40)));
}

double timestampOf(const QString& value) {
  static const QRegularExpression re(
      QStringLiteral("^(\\d{4})-?(\\d{2})-?(\\d{2})(?:T(\\d{2}):?(\\d{2}):?(\\d{2}))?"));
  const QString v = value.trimmed();
  const auto m = re.match(v);
  double d = 0;
  if (m.hasMatch() && TryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), d)) {
    // Without a time part these groups are empty and convert to 0, which means midnight. A zone
    // mark after the seconds is not evaluated.
    const int h = m.captured(4).toInt(), n = m.captured(5).toInt(), s = m.captured(6).toInt();
    // Second 60 is a leap second; it is accepted and stored as 59, so "T235960" becomes 23:59:59.
    if (h < 24 && n < 60 && s < 61) return d + EncodeTime(h, n, qMin(s, 59), 0);
  }
  throw EvCardError(QStringLiteral("\"%1\" ist kein gültiger Zeitstempel").arg(v.left(40)));
}

double numberOf(const QString& s) {
  bool ok = false;
  const double d = s.trimmed().toDouble(&ok);
  if (!ok) throw EvCardError(QStringLiteral("\"%1\" ist keine gültige Zahl").arg(s.left(40)));
  return d;
}

QStringList categoriesOf(const QString& raw) {
  QStringList items;
  QString cur;
  // Commas separate only outside quotes and when not escaped; blank entries are dropped. The text
  // "a,b",c\,d,e gives three entries: a,b then c,d then e.
  bool quoted = false;
  for (qsizetype i = 0; i < raw.size(); ++i) {
    const QChar c = raw[i];
    if (c == u'"') {
      // Inside quotes, a doubled quote stands for one quote character and does not end the quoted
      // part.
      if (quoted && i + 1 < raw.size() && raw[i + 1] == u'"') {
        cur += u'"';
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (c == u'\\' && i + 1 < raw.size() && (raw[i + 1] == u',' || raw[i + 1] == u';')) {
      cur += raw[++i];
    } else if (c == u',' && !quoted) {
      if (!cur.trimmed().isEmpty()) items.append(cur.trimmed());
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.trimmed().isEmpty()) items.append(cur.trimmed());
  return items;
}

// Expects text already in capitals. When no known type is named, the current one is handed back,
// so a bare PHOTO line keeps what was set before.
TvImageType imageTypeOf(const QString& upper, TvImageType current) {
  if (upper.contains(QLatin1String("JPEG")) || upper.contains(QLatin1String("JPG"))) return itJPEG;
  if (upper.contains(QLatin1String("GIF"))) return itGIF;
  if (upper.contains(QLatin1String("PNG"))) return itPNG;
  return current;
}

QByteArray withoutBlanks(const QString& s) {
  QByteArray out;
  out.reserve(s.size());
  // Characters beyond ASCII become "?", at which Base64Decode stops.
  for (QChar c : s)
    if (!c.isSpace()) out.append(char(c.unicode() < 0x80 ? c.unicode() : '?'));
  return out;
}

// Tells where a following line without a colon belongs: to the Base64 text, to the link, or
// nowhere.
enum class PhotoState { None, Photo, PhotoURL };

// Three things carry over from line to line: cur is the open contact, null outside BEGIN and END;
// addr is the address still waiting for a LABEL line; photo with photoStr is the picture still
// being collected.
void readLines(TvCard& Card, const QStringList& lines) {
  TvContact* cur = nullptr;
  TvAddress* addr = nullptr;
  PhotoState photo = PhotoState::None;
  QByteArray photoStr;
  // Hands the collected Base64 text to the open contact, so it must run before cur changes. It
  // appends, which is why a new photo first empties the stored text.
  auto endPhoto = [&] {
    if (cur && photo == PhotoState::Photo) cur->SetPhotoStr(cur->GetPhotoStr() + photoStr);
    photoStr.clear();
    photo = PhotoState::None;
  };

  for (const QString& raw : lines) {
    const QString grouped = withoutGroup(raw);
    // Quoted-printable lines are left as they are here because their values are decoded later;
    // doing both would decode "=3D41" twice, to "=41" and then to "A".
    Line L(isQuotedPrintableLine(grouped) ? grouped : DecodeLineEscapes(grouped));
    L.qp = isQuotedPrintableLine(L.text);

    // Blanks are removed for these two tests only, so "BEGIN : VCARD" is recognised as well.
    QString noBlanks = L.upper;
    noBlanks.remove(u' ');
    noBlanks.remove(u'\t');
    if (noBlanks.startsWith(QLatin1String("BEGIN:VCARD"))) {
      // A BEGIN without a preceding END is accepted: the earlier contact gets its photo text and a
      // new one is opened.
      endPhoto();
      cur = Card.vContacts.Add();
      addr = nullptr;
      continue;
    }
    if (noBlanks.startsWith(QLatin1String("END:VCARD"))) {
      endPhoto();
      cur = nullptr;
      addr = nullptr;
      continue;
    }

    // N and FN with parameters read as their bare form; the charset and encoding stay known.
    if (L.startsWith("N;")) {
      L.set(QStringLiteral("N:") + afterColon(L.text));
    } else if (L.text.startsWith(QLatin1String("FN;"))) {
      L.set(QStringLiteral("FN:") + afterColon(L.text));
    }
    // Lines before the first BEGIN or after an END are ignored.
    if (!cur) continue;

    // A claimed line ends a running photo at once. Unclaimed ones go on to the photo check at the
    // bottom of the loop, where a missing colon marks a continuation.
    bool claimed = true;
    if (L.startsWith("VERSION")) {
      // Anything that names neither 3.0 nor 4.0 counts as 2.1. GEO, ADR, LABEL and PHOTO depend on
      // this value, so VERSION has to come before them in the card.
      cur->vCardVersion = L.text.contains(QLatin1String("3.0"))   ? vv30
                          : L.text.contains(QLatin1String("4.0")) ? vv40
                                                                  : vv21;
    } else if (L.startsWith("UID:")) {
      QString id = L.text.mid(4);
      // Only the text after the last colon is kept: "urn:uuid:1234" gives "1234".
      id = id.mid(id.lastIndexOf(u':') + 1);
      cur->ID = id.trimmed();
    } else if (L.startsWith("PRODID:")) {
      cur->ProdID = L.text.mid(7);
      claimed = false;
    } else if (L.startsWith("N:")) {
      const QString text = L.text.mid(2);
      // The parts are cut before they are decoded, so an encoded or escaped ";" stays within its
      // name. For "Muster;Eva;Maria;;" the separators are at 6, 10 and 16, which gives last, first
      // and middle name.
      const qsizetype s1 = componentEnd(text);
      if (s1 >= 0) {
        cur->LastName = unescape(L.decode(text.left(s1)));
        const qsizetype s2 = componentEnd(text, s1 + 1);
        cur->FirstName = unescape(L.decode(s2 < 0 ? text.mid(s1 + 1) : text.mid(s1 + 1, s2 - s1 - 1)));
        if (s2 >= 0) {
          const qsizetype s3 = componentEnd(text, s2 + 1);
          if (s3 >= 0) cur->MiddleName = unescape(L.decode(text.mid(s2 + 1, s3 - s2 - 1)));
        }
      }
      claimed = false;
    } else if (L.text.startsWith(QLatin1String("FN:"))) {
      cur->FullName = L.value();
    } else if (L.startsWith("NICKNAME")) {
      cur->NickName = L.value();
    } else if (L.startsWith("ORG")) {
      cur->Company = L.value();
    } else if (L.startsWith("TITLE")) {
      cur->JobTitle = L.value();
    } else if (L.startsWith("ROLE")) {
      cur->Profession = L.value();
    } else if (L.startsWith("SOURCE")) {
      cur->Source = L.value();
    } else if (L.startsWith("SORT-STRING")) {
      cur->SortString = L.value();
    } else if (L.startsWith("TIMEZONE")) {
      cur->TimeZone = L.value();
    } else if (L.startsWith("BDAY")) {
      cur->BirthDay = dateOf(L.value(), L.params);
    } else if (L.startsWith("CATEGORIES")) {
      cur->Categories = categoriesOf(L.decode(afterColon(L.text)));
    } else if (L.startsWith("GEO")) {
      QString g = afterColon(L.text).trimmed();
      if (g.startsWith(QLatin1String("geo:"), Qt::CaseInsensitive)) g = g.mid(4);
      // Version 4.0 writes a geo URI with a comma, the older ones use a semicolon; if the expected
      // separator is absent, the other is tried. "geo:52.5,13.4;u=10" gives 52.5 and 13.4, with
      // the part from ";" on cut off below.
      QChar sep = cur->vCardVersion == vv40 ? u',' : u';';
      if (!g.contains(sep)) sep = sep == u',' ? u';' : u',';
      const qsizetype at = g.indexOf(sep);
      if (at < 0) throw EvCardError(QStringLiteral("\"%1\" ist keine gültige Position").arg(g.left(40)));
      QString lon = g.mid(at + 1);
      if (sep == u',') lon = lon.section(u';', 0, 0);  // geo URI parameters
      cur->GeoLocation.Latitude = numberOf(g.left(at));
      cur->GeoLocation.Longitude = numberOf(lon);
    } else if (L.startsWith("NOTE")) {
      // Notes take the whole value, since an unescaped ";" in them is ordinary text.
      cur->Note = splitLines(newlines(L.textValue()));
    } else if (L.startsWith("REV")) {
      cur->Updated = timestampOf(L.value());
    } else if (L.startsWith("EMAIL")) {
      TvEmail* e = cur->Emails.Add();
      // The plain search covers "PREF", "TYPE=PREF" and "PREF=1" alike.
      e->Preferred = L.params.toUpper().contains(QLatin1String("PREF"));
      e->EmailType = vCardFieldTypeOfParams(L.params);
      e->EmailAddress = L.value();
      if (e->EmailAddress.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        e->EmailAddress.remove(0, 7);
    } else if (L.startsWith("TEL")) {
      TvPhone* p = cur->PhoneNumbers.Add();
      p->PhoneNumber = L.value();
      // The extension is put back after value() has cut it off: "tel:+49-30-1;ext=102" first gives
      // "tel:+49-30-1", then gets ";ext=102" again, and the next line removes "tel:". The test
      // keeps it from being added twice.
      if (!p->PhoneNumber.contains(u';')) p->PhoneNumber += phoneExtension(L.decode(afterColon(L.text)));
      if (p->PhoneNumber.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive)) p->PhoneNumber.remove(0, 4);
      p->Preferred = L.params.toUpper().contains(QLatin1String("PREF"));
      p->PhoneType = vCardPhoneTypesOfParams(L.params);
      p->FieldType = vCardFieldTypeOfParams(L.params);
    } else if (L.startsWith("ADR")) {
      // addr stays set after this branch so that a LABEL line further on can fill in the same
      // address.
      addr = cur->Addresses.Add();
      QString params = L.params;
      if (cur->vCardVersion == vv40 && params.toUpper().contains(QLatin1String("LABEL"))) {
        params.remove(u'"');
        const qsizetype at = params.indexOf(QLatin1String("LABEL="), 0, Qt::CaseInsensitive);
        if (at >= 0) {
          qsizetype end = componentEnd(params, at + 6);
          if (end < 0) end = params.size();
          addr->MailingLabel = splitLines(newlines(unescape(params.mid(at + 6, end - at - 6))));
          // The label has to go before the type is determined; otherwise a word such as "Workshop"
          // in it would read as WORK.
          params.remove(at, end - at);
        }
      }
      addr->Preferred = params.toUpper().contains(QLatin1String("PREF"));
      addr->AddressType = vCardFieldTypeOfParams(params);
      const QString text = afterColon(L.text);
      QStringList parts;
      qsizetype start = 0;
      while (parts.size() < 8) {
        const qsizetype e = componentEnd(text, start);
        parts.append(text.mid(start, e < 0 ? -1 : e - start));
        if (e < 0) break;
        start = e + 1;
      }
      // The order here is the order of the components in the value and must not change.
      // ";;Hauptstr. 5;Berlin;;10115;Germany" fills Street, City, PostCode and Country and leaves
      // the others empty.
      QString* fields[] = {&addr->POBox,  &addr->Number,   &addr->Street, &addr->City,
                           &addr->Region, &addr->PostCode, &addr->Country};
      for (int i = 0; i < 7 && i < parts.size(); ++i) *fields[i] = unescape(L.decode(parts[i])).trimmed();
    } else if (L.startsWith("X-SOCIALPROFILE")) {
      TvSocialItem* s = cur->SocialProfile.Add();
      // Returns the text between the key and the next ";": "TYPE=chat;X-USER=eva" gives "chat" and
      // "eva". A missing key gives an empty text.
      auto param = [&](const QString& key) {
        const qsizetype at = L.params.indexOf(key, 0, Qt::CaseInsensitive);
        if (at < 0) return QString();
        const qsizetype end = L.params.indexOf(u';', at);
        return L.params.mid(at + key.size(), end < 0 ? -1 : end - at - key.size());
      };
      s->Service = param(QStringLiteral("TYPE="));
      s->User = param(QStringLiteral("X-USER="));
      s->URI = afterColon(L.text);
    } else if (L.startsWith("LABEL")) {
      // The label goes to the latest address, and clearing addr keeps a second LABEL from
      // overwriting it. In version 4.0 the label is a parameter of ADR instead.
      if (addr && cur->vCardVersion != vv40) {
        addr->MailingLabel = splitLines(newlines(L.textValue()));
        addr = nullptr;
      }
    } else if (L.startsWith("URL")) {
      cur->WebsiteURL = L.value();
    } else if (L.startsWith("PHOTO")) {
      // A second PHOTO line may follow directly, so the text collected for the first is stored
      // before the state is set anew.
      endPhoto();
      cur->PhotoType = imageTypeOf(L.params.toUpper(), cur->PhotoType);
      // indexOf gives -1 for the form that is absent, so qMax picks the one found. Both search
      // texts are 8 characters long, hence the offset that reaches the link.
      const qsizetype uri =
          qMax(L.upper.indexOf(QLatin1String("LUE=URI:")), L.upper.indexOf(QLatin1String("LUE=URL:")));
      const QString value = afterColon(L.text).trimmed();
      if (uri >= 0) {
        cur->PhotoEncoding = feExternalURL;
        cur->PhotoURL = L.text.mid(uri + 8).trimmed();
        photo = PhotoState::PhotoURL;
      } else if (value.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
        // A data URI (vCard 4.0): media type, then the Base64 text after the comma.
        const qsizetype comma = value.indexOf(u',');
        const QString header = value.left(comma < 0 ? value.size() : comma).toUpper();
        cur->PhotoType = imageTypeOf(header, cur->PhotoType);
        cur->PhotoEncoding = feInternalBase64;
        cur->SetPhotoStr(QByteArray());
        // Without the Base64 mark nothing is collected, and the contact is left with an empty
        // photo text.
        if (comma >= 0 && header.contains(QLatin1String(";BASE64"))) {
          photoStr = withoutBlanks(value.mid(comma + 1));
          photo = PhotoState::Photo;
        }
      } else if (cur->vCardVersion == vv40 &&
                 (value.startsWith(QLatin1String("http:"), Qt::CaseInsensitive) ||
                  value.startsWith(QLatin1String("https:"), Qt::CaseInsensitive))) {
        cur->PhotoEncoding = feExternalURL;
        cur->PhotoURL = value;
        photo = PhotoState::PhotoURL;
      } else {
        cur->PhotoEncoding = feInternalBase64;
        cur->SetPhotoStr(QByteArray());
        photoStr = withoutBlanks(value);
        photo = PhotoState::Photo;
      }
      // Skips the common ending on purpose: endPhoto there would close the photo that has just
      // been opened.
      continue;
    } else {
      claimed = false;
    }

    if (claimed) {
      endPhoto();
      continue;
    }
    // Continuation of a photo: lines without ":"; any other property line ends it.
    if (photo != PhotoState::None) {
      if (colonIndex(L.text) >= 0) {
        endPhoto();
      } else if (photo == PhotoState::PhotoURL) {
        cur->PhotoURL += L.text.trimmed();
      } else {
        photoStr += withoutBlanks(L.text);
      }
    }
  }
  // Saves a photo still being collected when the text stops without END:VCARD.
  endPhoto();
}

// Starts at firstNew, so contacts from earlier inserts keep the pictures they have.
void decodePhotos(TvCard& Card, int firstNew) {
  for (int i = firstNew; i < Card.vContacts.Count(); ++i) {
    TvContact* c = Card.vContacts.Items(i);
    if (c->GetPhotoStr().isEmpty()) {
      c->SetPhoto(TvPicture());
      continue;
    }
    const QByteArray bytes = Base64Decode(c->GetPhotoStr());
    // 44 bytes is the furthest DetectPictureKind looks, up to the end of the EMF signature;
    // shorter data counts as no picture.
    const TvPictureKind kind = bytes.size() >= 44 ? DetectPictureKind(bytes) : pkNone;
    // Data of unknown kind gives an empty picture, while the Base64 text stays in the contact.
    c->SetPhoto(kind == pkNone ? TvPicture() : TvPicture{bytes, kind});
  }
}

}  // namespace

bool TvCard::InsertFromBytes(const QByteArray& Bytes) {
  LastError.clear();
  if (Bytes.size() > MaxvCardBytes) {
    LastError = QStringLiteral("vCard zu groß (%1 Bytes)").arg(Bytes.size());
    return false;
  }
  // Must be taken before reading, as it marks where the new contacts begin.
  const int firstNew = vContacts.Count();
  try {
    readLines(*this, logicalLines(physicalLines(decodeStream(Bytes))));
  } catch (const EvCardError& e) {
    LastError = e.Message;
    // Contacts added before the error remain in the list.
    return false;
  }
  decodePhotos(*this, firstNew);
  return true;
}

bool TvCard::InsertFromStream(TMemoryStream& Stream) {
  return InsertFromBytes(Stream.Bytes());
}

bool TvCard::InsertFromFile(const QString& FileName) {
  QFile f(FileName);
  if (!f.open(QIODevice::ReadOnly)) {
    LastError = QStringLiteral("Datei kann nicht geöffnet werden: ") + FileName;
    return false;
  }
  // Checking the size here as well refuses an oversized file before its content is read into
  // memory.
  if (f.size() > MaxvCardBytes) {
    LastError = QStringLiteral("vCard zu groß (%1 Bytes)").arg(f.size());
    return false;
  }
  return InsertFromBytes(f.readAll());
}

bool TvCard::LoadFromFile(const QString& FileName) {
  // The list is emptied before the file is opened, so it is also empty after a failed open.
  vContacts.Clear();
  return InsertFromFile(FileName);
}

bool TvCard::LoadFromStream(TMemoryStream& Stream) {
  vContacts.Clear();
  return InsertFromStream(Stream);
}

bool TvCard::LoadFromBytes(const QByteArray& Bytes) {
  vContacts.Clear();
  return InsertFromBytes(Bytes);
}
