#include "SearchTblUtils.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <limits>

#include "ApplicationUtils.h"
#include "AtomicFile.h"
#include "Cp1252.h"
#include "DateUtils.h"
#include "FileUtils.h"
#include "LoggerUtils.h"
#include "MailKontenTblUtils.h"
#include "MailPartsUtils.h"
#include "ProtocolUtils.h"
#include "SpeicherManagerUtils.h"
#include "TokenizerUtils.h"

namespace {

void protocol(TProtocolType Type, const QString& Text) {
  ProtocolManager->SendToMainThread(Type, Text);
}

// Attachment files bigger than this are not read for the index.
constexpr qint64 MaxIndexedFileBytes = 64 * 1024 * 1024;

constexpr std::array<bool, 256> makeSeparators() {
  std::array<bool, 256> s{};
  for (int c = 0; c <= 47; ++c) s[size_t(c)] = true;
  for (int c = 58; c <= 64; ++c) s[size_t(c)] = true;
  for (int c = 91; c <= 96; ++c) s[size_t(c)] = true;
  for (int c = 123; c <= 127; ++c) s[size_t(c)] = true;
  for (int c : {130, 136, 145, 146, 148, 151, 160, 161, 175, 176, 177, 179, 180, 182, 183, 184, 186, 187})
    s[size_t(c)] = true;
  for (int c = 164; c <= 172; ++c) s[size_t(c)] = true;
  return s;
}
constexpr std::array<bool, 256> Separators = makeSeparators();

// The stop words, in UTF-8 here and in the code page's case folding at run time.
const char* const StopWords[] = {
    "Von",     "und",      "der",    "für",    "die",    "Sie",     "mit",   "nicht",  "den",   "auf",
    "Wir",     "ist",      "eine",   "das",    "oder",   "bei",     "uns",   "diese",  "Ihre",  "sich",
    "Hallo",   "www",      "sind",   "Grüße",  "Ihr",    "Zur",     "über",  "auch",   "ein",   "dem",
    "werden",  "dass",     "einen",  "noch",   "ich",    "Tel",     "hier",  "jetzt",  "Ihnen", "als",
    "aus",     "zum",      "mehr",   "wenn",   "unsere", "bis",     "Ihrem", "nur",    "alle",  "unter",
    "einer",   "kann",     "nach",   "Fax",    "wird",   "keine",   "sehr",  "des",    "wie",   "Ihrer",
    "HRB",     "Viele",    "Dank",   "dieser", "https",  "Was",     "100",   "Herr",   "Uhr",   "info",
    "Vielen",  "The",      "hat",    "vom",    "com",    "einem",   "dann",  "Grüßen", "Email", "neue",
    "unseren", "Gruß",     "habe",   "USt",    "durch",  "sein",    "wurde", "wieder", "Aber",  "Gerne",
    "vor",     "with",     "schon",  "lieber", "per",    "unserer", "App",   "Dieses", "and",   "HRA",
    "mir",     "Web",      "Liebe",  "mal",    "Dir",    "this",    "you",   "from",   "Heute", "for",
    "Tag",     "Ihres",    "sowie",  "Lieben", "mich",   "anderen", "Str",   "weiter", "PDF",   "Name",
    "guten",   "diesem",   "eines",  "Dich",   "time",   "your",    "meine", "ganz",   "not",   "bin",
    "damit",   "weiteren", "geht",   "html",   "alles",  "also",    "beim",  "deine",  "kein",  "war",
    "Danke",   "Frau",     "diesen", "nun",    "wurden", "muss",    "neu",   "ohne",   "weder", "dies",
    "gut",     "Herren",   "dazu",   "EUR",    "weil",   "will",    "erst",  "gibt",   "viel",  "seit",
    "find",    "bzw",      "Dein",   "wäre",   "gilt",   "man",     "http",  "würde",  "mein",  "gern",
    "ins",     "hatte",    "kannst", "hin"};

// The code page's lower-case byte of every byte.
const std::array<char, 256>& lowerTable() {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i) all[i] = char(i);
    const QByteArray lower = platform::cp1252Lower(all);
    for (int i = 0; i < 256; ++i) t[size_t(i)] = lower[i];
    return t;
  }();
  return table;
}

// Folds into Out, reusing its buffer: the look-ups of the hot paths allocate nothing.
void foldInto(QByteArrayView In, QByteArray& Out) {
  const auto& t = lowerTable();
  Out.resize(In.size());
  char* d = Out.data();
  for (qsizetype i = 0; i < In.size(); ++i) d[i] = t[uchar(In[i])];
}

QByteArray foldWord(const QByteArray& Word) {
  return platform::cp1252Lower(Word);
}

// Mail IDs are compared without regard to case.
QByteArray foldID(const QByteArray& ID) {
  return platform::cp1252Lower(ID);
}

const QSet<QByteArray>& stopWordSet() {
  static const QSet<QByteArray> set = [] {
    QSet<QByteArray> s;
    for (const char* w : StopWords) s.insert(foldWord(platform::toCp1252(QString::fromUtf8(w))));
    return s;
  }();
  return set;
}

QByteArray utf8ToCp1252(const QByteArray& Bytes) {
  return platform::toCp1252(QString::fromUtf8(Bytes));
}

bool isUtf8Charset(const QByteArray& Charset) {
  return Charset.trimmed().compare("UTF-8", Qt::CaseInsensitive) == 0;
}

QString exceptionText(const std::exception& e) {
  return QString::fromUtf8(e.what());
}

// ---------------------------------------------------------------------------------------
// Visible text of HTML

struct NamedEntity {
  const char* Name;
  char16_t Code;
};
const NamedEntity Entities[] = {
    {"amp", u'&'},     {"lt", u'<'},      {"gt", u'>'},      {"quot", u'"'},    {"apos", u'\''},
    {"nbsp", 0xA0},    {"auml", 0xE4},    {"ouml", 0xF6},    {"uuml", 0xFC},    {"Auml", 0xC4},
    {"Ouml", 0xD6},    {"Uuml", 0xDC},    {"szlig", 0xDF},   {"eacute", 0xE9},  {"egrave", 0xE8},
    {"agrave", 0xE0},  {"aacute", 0xE1},  {"Eacute", 0xC9},  {"ccedil", 0xE7},  {"euro", 0x20AC},
    {"copy", 0xA9},    {"reg", 0xAE},     {"shy", 0xAD},     {"ndash", 0x2013}, {"mdash", 0x2014},
    {"bdquo", 0x201E}, {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"laquo", 0xAB},   {"raquo", 0xBB},
    {"sect", 0xA7},    {"deg", 0xB0},     {"middot", 0xB7},  {"hellip", 0x2026}};

bool blockTag(const QByteArray& Name) {
  static const QSet<QByteArray> tags = {"br", "p",  "div",        "tr", "td",   "th", "li",
                                        "h1", "h2", "h3",         "h4", "h5",   "h6", "table",
                                        "ul", "ol", "blockquote", "hr", "title"};
  return tags.contains(Name);
}

// Appends the character of a reference ("&...;" at Pos) and advances Pos; false when the text
// at Pos is no reference.
bool appendReference(const QByteArray& Html, qsizetype& Pos, QByteArray& Out) {
  const qsizetype semi = Html.indexOf(';', Pos + 1);
  if (semi < 0 || semi - Pos > 12) return false;
  const QByteArray name = Html.mid(Pos + 1, semi - Pos - 1);
  char32_t code = 0;
  if (name.startsWith('#')) {
    bool ok = false;
    const uint v = (name.size() > 1 && (name[1] == 'x' || name[1] == 'X')) ? name.mid(2).toUInt(&ok, 16)
                                                                           : name.mid(1).toUInt(&ok, 10);
    if (!ok || v == 0 || v > 0x10FFFF) return false;
    code = v;
  } else {
    for (const auto& e : Entities)
      if (name == e.Name) code = e.Code;
    if (!code) return false;
  }
  Out += platform::toCp1252(QString::fromUcs4(&code, 1));
  Pos = semi + 1;
  return true;
}

}  // namespace

QByteArray HtmlInnerText(const QByteArray& Html) {
  QByteArray out;
  out.reserve(Html.size());
  QByteArray lower;
  const qsizetype n = Html.size();
  qsizetype i = 0;
  while (i < n) {
    const char c = Html[i];
    if (c == '<') {
      if (Html.mid(i, 4) == "<!--") {
        const qsizetype end = Html.indexOf("-->", i + 4);
        i = end < 0 ? n : end + 3;
        continue;
      }
      const qsizetype end = Html.indexOf('>', i + 1);
      if (end < 0) break;
      qsizetype k = i + 1;
      const bool closing = k < end && Html[k] == '/';
      if (closing) ++k;
      qsizetype nameEnd = k;
      while (nameEnd < end && (std::isalnum(uchar(Html[nameEnd])) != 0)) ++nameEnd;
      const QByteArray name = Html.mid(k, nameEnd - k).toLower();
      i = end + 1;
      if (!closing && (name == "script" || name == "style")) {
        // Their content is no visible text.
        if (lower.isEmpty()) lower = Html.toLower();
        const qsizetype close = lower.indexOf("</" + name, i);
        if (close < 0) break;
        const qsizetype closeEnd = Html.indexOf('>', close);
        i = closeEnd < 0 ? n : closeEnd + 1;
        continue;
      }
      if (blockTag(name))
        out += '\n';
      else
        out += ' ';
      continue;
    }
    if (c == '&' && appendReference(Html, i, out)) continue;
    out += c;
    ++i;
  }
  return out;
}

QByteArray DocumentToText(const QString& Extension, const QByteArray& Bytes) {
  const QString ext = Extension.toUpper();
  if (Bytes.contains('\0')) return QByteArray();
  qsizetype controls = 0;
  for (char c : Bytes) {
    const uchar u = uchar(c);
    if (u < 32 && u != '\t' && u != '\r' && u != '\n' && u != '\f') ++controls;
  }
  // Binary formats read as text would fill the index with noise.
  if (controls * 10 > Bytes.size()) return QByteArray();
  if (ext == QLatin1String("HTML") || ext == QLatin1String("XML")) return HtmlInnerText(Bytes);
  return Bytes;
}

QByteArray PrepareIndexText(const QByteArray& Text) {
  QByteArray out;
  out.reserve(Text.size());
  for (char c : Text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '&')
      out += "&amp;";
    else
      out += c;
  }
  return out.trimmed();
}

QByteArray DecodeUTF8IfEncoded(const QByteArray& S) {
  for (char c : S) {
    switch (uchar(c)) {
      case 0xC3:
      case 0xA4:
      case 0xB6:
      case 0x9C:
      case 0x9F:
      case 0xBC:
        return utf8ToCp1252(S);
      default:
        break;
    }
  }
  return S;
}

// ---------------------------------------------------------------------------------------
// Collections

VELMORA_PROPERTIES(TMailItem, published<&Self::FMailID>("MailID"))
VELMORA_PROPERTIES(TMailItems)

TMailItem* TMailItems::MailItemOfMailID(const QByteArray& aMailID) const {
  const QByteArray key = foldID(aMailID);
  for (int i = 0; i < Count(); ++i)
    if (foldID(GetItem(i)->MailID()) == key) return GetItem(i);
  return nullptr;
}

namespace {

// The code page folds the ASCII bytes as ASCII does (A-Z to a-z, nothing else).
bool asciiFoldsPlainly() {
  static const bool plain = [] {
    const auto& t = lowerTable();
    for (int c = 0; c < 128; ++c)
      if (uchar(t[size_t(c)]) != ((c >= 'A' && c <= 'Z') ? c + 32 : c)) return false;
    return true;
  }();
  return plain;
}

// Eight bytes of a text folded to lower case; Plain: the code page folds ASCII as ASCII does.
inline quint64 foldedWord(quint64 w, bool Plain) {
  constexpr quint64 ones = 0x0101010101010101ull;
  if (Plain && (w & (ones * 0x80)) == 0) {
    // Bytes from 'A' to 'Z' get 0x20: bit 7 of (b + 0x3F) is set from 'A' on, of
    // (b + 0x25) from '[' on; zero bytes stay zero.
    const quint64 upper = ((w + ones * 0x3F) ^ (w + ones * 0x25)) & (ones * 0x80);
    return w | (upper >> 2);
  }
  const auto& t = lowerTable();
  unsigned char bytes[8];
  std::memcpy(bytes, &w, 8);
  for (unsigned char& c : bytes) c = uchar(t[c]);
  std::memcpy(&w, bytes, 8);
  return w;
}

// Up to eight bytes of a text (the rest zero) as one word.
inline quint64 wordAt(const char* p, qsizetype n) {
  quint64 w = 0;
  if (n >= 8)
    std::memcpy(&w, p, 8);
  else
    std::memcpy(&w, p, size_t(n));
  return w;
}

// A hash of the case-folded ID, eight bytes at a time (IDs are mostly ASCII GUIDs).
size_t foldedHash(QByteArrayView ID) {
  const bool plain = asciiFoldsPlainly();
  quint64 h = 0x9E3779B97F4A7C15ull ^ quint64(ID.size());
  const char* p = ID.data();
  for (qsizetype n = ID.size(); n > 0; p += 8, n -= 8) {
    h = (h ^ foldedWord(wordAt(p, n), plain)) * 0x9FB21C651E98DF25ull;
    h ^= h >> 29;
  }
  // IDs often differ only in their last bytes, which the steps above leave in the high bits:
  // the final mix spreads them over the low bits that pick a slot.
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return size_t(h);
}

bool foldedEqual(QByteArrayView a, QByteArrayView b) {
  if (a.size() != b.size()) return false;
  const bool plain = asciiFoldsPlainly();
  for (qsizetype i = 0; i < a.size(); i += 8) {
    const quint64 x = wordAt(a.data() + i, a.size() - i);
    const quint64 y = wordAt(b.data() + i, a.size() - i);
    if (x != y && foldedWord(x, plain) != foldedWord(y, plain)) return false;
  }
  return true;
}

// Exact comparison, eight bytes at a time: IDs are short and a call to memcmp per reference
// costs more than the comparison.
inline bool sameBytes(QByteArrayView a, QByteArrayView b) {
  const qsizetype n = a.size();
  if (n != b.size()) return false;
  qsizetype i = 0;
  for (; i + 8 <= n; i += 8) {
    quint64 x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) return false;
  }
  return i == n || wordAt(a.data() + i, n - i) == wordAt(b.data() + i, n - i);
}

struct TPropForm {
  const char* Name;
  TTypeKind Kind;
};

// The class stores exactly these published properties, in this order.
bool storesProperties(const TClassInfo& Info, std::initializer_list<TPropForm> Form) {
  if (Info.PublishedProperties.size() != Form.size()) return false;
  auto p = Info.PublishedProperties.begin();
  for (const TPropForm& f : Form) {
    if (std::strcmp((*p)->Name, f.Name) != 0 || (*p)->Kind != f.Kind) return false;
    ++p;
  }
  return true;
}

inline qint32 readLE32(const char* p) {
  return qFromLittleEndian<qint32>(p);
}
inline void writeLE32(char* p, qint64 v) {
  qToLittleEndian<qint32>(qint32(v), p);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The mail IDs of a word list

// Every mail ID that the words of one list refer to, held once and numbered in the order
// first met. IDs that differ in case are different entries (the stored bytes keep the case);
// look-ups without regard to case find all of them. It may hold IDs that no word lists any
// more (a deleted word's): a caller asking whether a mail is listed gets "maybe" then.
class TMailIDPool {
 public:
  TMailIDPool() { FEnds.push_back(0); }

  quint32 Count() const { return quint32(FEnds.size() - 1); }
  // The length every ID of the pool has (IDs are mostly GUIDs of one form); -1 when they
  // differ or there is none.
  qsizetype UniformLength() const { return FUniform; }
  qsizetype MaxLength() const { return FMax; }
  QByteArrayView ID(quint32 N) const {
    // IDs of one length are found without the look-up of where each ends.
    if (FUniform >= 0) return QByteArrayView(FBytes.data() + size_t(N) * size_t(FUniform), FUniform);
    return QByteArrayView(FBytes.data() + FEnds[N], qsizetype(FEnds[N + 1] - FEnds[N]));
  }
  // foldedHash of ID N.
  size_t FoldedHash(quint32 N) const { return FHashes[N]; }

  // The number of the ID with exactly these bytes; a new number when there is none.
  quint32 Intern(QByteArrayView ID) {
    if (2 * (size_t(Count()) + 1) > FSlots.size()) grow();
    return intern(ID, foldedHash(ID));
  }

  // Intern for each of N IDs that Next gives one after the other, the numbers into Out. A
  // word read from the file lists up to every mail: the table slot and the held ID each
  // look-up needs are fetched into the cache some IDs ahead, so that the cache misses of a
  // large pool overlap instead of following one another.
  template <class NextID>
  void InternAll(size_t N, NextID&& Next, quint32* Out) {
    while (2 * (size_t(Count()) + N) > FSlots.size()) grow();
    constexpr size_t Ahead = 8;
    constexpr size_t Ring = 32;  // a power of two above 2 * Ahead
    QByteArrayView ids[Ring];
    size_t hashes[Ring];
    const size_t mask = FSlots.size() - 1;
    for (size_t i = 0; i < N + 2 * Ahead; ++i) {
      if (i < N) {
        const QByteArrayView id = Next();
        const size_t h = foldedHash(id);
        ids[i % Ring] = id;
        hashes[i % Ring] = h;
        __builtin_prefetch(&FSlots[h & mask]);
      }
      if (i >= Ahead && i - Ahead < N) {
        // Only a hint: the look-up below reads the slot again.
        const quint64 slot = FSlots[hashes[(i - Ahead) % Ring] & mask];
        const quint32 n = quint32(slot & 0xFFFFFFFFu);
        if (n != 0 && n <= Count()) __builtin_prefetch(this->ID(n - 1).data());
      }
      if (i >= 2 * Ahead) {
        const size_t k = i - 2 * Ahead;
        Out[k] = intern(ids[k % Ring], hashes[k % Ring]);
      }
    }
  }

  // Calls Pred with the number of every ID equal to ID without regard to case, until Pred
  // says true; whether it did.
  template <class P>
  bool AnyFolded(QByteArrayView ID, P&& Pred) const {
    if (FSlots.empty()) return false;
    const size_t h = foldedHash(ID);
    const quint64 tag = quint64(h >> 32) << 32;
    const size_t mask = FSlots.size() - 1;
    for (size_t k = h & mask;; k = (k + 1) & mask) {
      const quint64 slot = FSlots[k];
      if (slot == 0) return false;
      if ((slot & ~0xFFFFFFFFull) != tag) continue;
      const quint32 n = quint32(slot & 0xFFFFFFFFu) - 1;
      if (foldedEqual(this->ID(n), ID) && Pred(n)) return true;
    }
  }

 private:
  // Intern with the ID's folded hash H, the table having room for one more.
  quint32 intern(QByteArrayView ID, size_t h) {
    const quint64 tag = quint64(h >> 32) << 32;
    const size_t mask = FSlots.size() - 1;
    for (size_t k = h & mask;; k = (k + 1) & mask) {
      const quint64 slot = FSlots[k];
      if (slot == 0) {
        FUniform = Count() == 0 || FUniform == ID.size() ? ID.size() : -1;
        FMax = std::max(FMax, ID.size());
        FBytes.insert(FBytes.end(), ID.data(), ID.data() + ID.size());
        FEnds.push_back(FBytes.size());
        FHashes.push_back(h);
        FSlots[k] = tag | quint64(Count());
        return Count() - 1;
      }
      if ((slot & ~0xFFFFFFFFull) != tag) continue;
      const quint32 n = quint32(slot & 0xFFFFFFFFu) - 1;
      if (sameBytes(this->ID(n), ID)) return n;
    }
  }

  void grow() {
    std::vector<quint64> table(FSlots.empty() ? 1024 : 2 * FSlots.size(), 0);
    const size_t mask = table.size() - 1;
    for (quint32 n = 0; n < Count(); ++n) {
      const size_t h = FHashes[n];
      size_t k = h & mask;
      while (table[k] != 0) k = (k + 1) & mask;
      table[k] = (quint64(h >> 32) << 32) | quint64(n + 1);
    }
    FSlots.swap(table);
  }

  // The IDs one after the other, in the order of their numbers (the order the index met
  // them, which is mostly the order the mail view asks for them), and where each ends.
  std::vector<char> FBytes;
  std::vector<size_t> FEnds;
  std::vector<size_t> FHashes;
  // Open addressing by the folded hash: its high half above the number + 1; 0 is free.
  std::vector<quint64> FSlots;
  qsizetype FUniform = -1;
  qsizetype FMax = 0;
};

// ---------------------------------------------------------------------------------------
// Word items

VELMORA_PROPERTIES(TWortItem, published<&Self::FWort>("Wort"), published<&Self::MailItems>("MailItems"))

TWortItem::TWortItem(TCollection* Collection) : TStreamableCollectionItem(Collection) {
  if (const auto* words = dynamic_cast<const TWortItems*>(Collection)) FPool = words->Pool();
}

TWortItem::~TWortItem() = default;

TMailIDPool& TWortItem::pool() const {
  if (!FPool) FPool = std::make_shared<TMailIDPool>();
  return *FPool;
}

TMailItems* TWortItem::MailItems() const {
  if (!FAsItems) {
    FAsItems = true;
    // Made only here: a loaded index has a hundred thousand words that never need it.
    FMailItems = std::make_unique<TMailItems>();
    FMailItems->OnChange = [this](TPersistent*) { const_cast<TWortItem*>(this)->Change(); };
    if (!FRefs.empty()) {
      // Making the items changes nothing stored.
      FMailItems->BeginUpdate();
      for (const quint32 n : FRefs) {
        TMailItem* item = FMailItems->Add();
        item->SetMailID(FPool->ID(n).toByteArray());
        item->Changed = false;
      }
      FMailItems->EndUpdate();
      std::vector<quint32>().swap(FRefs);
    }
  }
  return FMailItems.get();
}

int TWortItem::MailCount() const {
  return FAsItems ? FMailItems->Count() : int(FRefs.size());
}

QByteArrayView TWortItem::MailIDAt(int Index) const {
  return FAsItems ? QByteArrayView(FMailItems->GetItem(Index)->MailID()) : FPool->ID(FRefs[size_t(Index)]);
}

bool TWortItem::FoundMailID(const QByteArray& MailID) const {
  if (FAsItems) return FMailItems->MailItemOfMailID(MailID) != nullptr;
  if (FRefs.empty()) return false;
  return FPool->AnyFolded(
      MailID, [this](quint32 n) { return std::find(FRefs.begin(), FRefs.end(), n) != FRefs.end(); });
}

void TWortItem::AddMailID(const QByteArray& MailID) {
  // The pool knows every mail some word lists, also when this word holds items.
  const quint32 n = pool().Intern(MailID);
  if (FAsItems) {
    FMailItems->Add()->SetMailID(MailID);
  } else {
    FRefs.push_back(n);
    Change();
  }
}

VELMORA_PROPERTIES(TWortItems)

TWortItems::TWortItems()
    : TStreamableCollection(ItemClassOf<TWortItem>()), FPool(std::make_shared<TMailIDPool>()) {}

TWortItems::~TWortItems() = default;

TWortItem* TWortItems::WortItemOfWort(const QByteArray& aWort) {
  for (; FHashed < Count(); ++FHashed) {
    TWortItem* item = GetItem(FHashed);
    // The first item of a word wins.
    const QByteArray key = foldWord(item->Wort());
    if (!FByWort.contains(key)) FByWort.insert(key, item);
  }
  foldInto(aWort, FKey);
  const auto it = FByWort.constFind(FKey);
  return it == FByWort.cend() ? nullptr : it.value();
}

const QString& TWortItems::WortText(int Index) {
  while (int(FTexts.size()) < Count())
    FTexts.push_back(platform::fromCp1252(GetItem(int(FTexts.size()))->Wort()));
  return FTexts[size_t(Index)];
}

void TWortItems::keepForms() {
  if (int(FForms.size()) == Count()) return;
  while (int(FForms.size()) < Count()) FForms.push_back(SearchMaskForm(WortText(int(FForms.size()))));
  const size_t sorted = FSortedForms.size();
  for (int i = int(sorted); i < Count(); ++i) FSortedForms.push_back(i);
  const auto less = [this](int a, int b) { return FForms[size_t(a)] < FForms[size_t(b)]; };
  std::sort(FSortedForms.begin() + qsizetype(sorted), FSortedForms.end(), less);
  std::inplace_merge(FSortedForms.begin(), FSortedForms.begin() + qsizetype(sorted), FSortedForms.end(),
                     less);
}

std::vector<int> TWortItems::MatchingItems(const QString& Mask) {
  std::vector<int> found;
  if (Mask.isEmpty()) {
    found.resize(size_t(Count()));
    for (int i = 0; i < Count(); ++i) found[size_t(i)] = i;
    return found;
  }
  keepForms();
  const QString mask = SearchMaskForm(Mask);
  // Every matching word starts with the mask's letters before its first wildcard.
  qsizetype head = 0;
  while (head < mask.size() && mask[head] != u'*' && mask[head] != u'?') ++head;
  const QString prefix = mask.left(head);
  if (prefix.isEmpty()) {
    for (int i = 0; i < Count(); ++i)
      if (MatchesSearchMaskForm(FForms[size_t(i)], mask)) found.push_back(i);
    return found;
  }
  auto it = std::lower_bound(FSortedForms.begin(), FSortedForms.end(), prefix,
                             [this](int a, const QString& p) { return FForms[size_t(a)] < p; });
  for (; it != FSortedForms.end() && FForms[size_t(*it)].startsWith(prefix); ++it)
    if (MatchesSearchMaskForm(FForms[size_t(*it)], mask)) found.push_back(*it);
  std::sort(found.begin(), found.end());
  return found;
}

void TWortItems::forgetForms() {
  FByWort.clear();
  FHashed = 0;
  FTexts.clear();
  FForms.clear();
  FSortedForms.clear();
}

void TWortItems::Delete(int Index) {
  forgetForms();
  TStreamableCollection::Delete(Index);
}

void TWortItems::Clear() {
  forgetForms();
  TStreamableCollection::Clear();
  FPool = std::make_shared<TMailIDPool>();
}

// The plain word record: end position, IntegerA, Wort, mail count, then per mail its end
// position, IntegerA 0 and MailID, each record ending right after its last value.
qint64 TWortItems::ReadPlainRecord(const char* p, qint64 avail, qint64 start) {
  if (!p || avail < 16) return 0;
  const qint64 length = qint64(readLE32(p)) - start;
  if (length < 16 || length > avail) return 0;
  const qint32 wortLength = readLE32(p + 8);
  if (wortLength < 0 || 16 + qint64(wortLength) > length) return 0;
  const qint32 mails = readLE32(p + 12 + wortLength);
  qint64 at = 16 + qint64(wortLength);
  if (mails < 0 || qint64(mails) * 12 > length - at) return 0;
  // The whole record is checked before the pool takes any of its IDs.
  const qint64 first = at;
  for (qint32 i = 0; i < mails; ++i) {
    if (at + 12 > length) return 0;
    const char* r = p + at;
    const qint32 idLength = readLE32(r + 8);
    if (readLE32(r + 4) != 0 || idLength < 0 || at + 12 + qint64(idLength) > length ||
        qint64(readLE32(r)) != start + at + 12 + idLength)
      return 0;
    at += 12 + qint64(idLength);
  }
  if (at != length) return 0;
  std::vector<quint32> refs(static_cast<size_t>(mails));
  const char* next = p + first;
  FPool->InternAll(
      size_t(mails),
      [&] {
        const QByteArrayView id(next + 12, readLE32(next + 8));
        next += 12 + id.size();
        return id;
      },
      refs.data());
  TWortItem* item = Add();
  item->FIntegerA = readLE32(p + 4);
  item->FWort = QByteArray(p + 12, wortLength);
  item->FRefs = std::move(refs);
  item->Changed = false;
  return length;
}

bool TWortItems::readItemDirectly(TMemoryStream& F) {
  const qint64 avail = F.Remaining();
  const qint64 length = ReadPlainRecord(F.Peek(avail), avail, F.Position());
  if (length == 0) return false;
  F.Skip(length);
  return true;
}

bool TWortItems::SaveToStream(TMemoryStream& F, const QByteArray& IgnoreProperty) {
  // An upper bound: room reserved and not written costs no memory.
  qint64 room = 4;
  const qint64 perRef = 12 + qint64(FPool->MaxLength());
  for (int i = 0; i < Count(); ++i) {
    const TWortItem* word = GetItem(i);
    room += 16 + word->Wort().size();
    room += word->asItems() ? 64 * qint64(word->MailCount()) : perRef * qint64(word->FRefs.size());
  }
  // The owner's record goes on after the list (LastBuild): without room for it the buffer
  // would be moved once more, a copy of the whole list.
  room += 4096;
  // Past the 32-bit end positions the writer refuses anyway.
  if (F.Position() + room < std::numeric_limits<qint32>::max()) F.Reserve(F.Position() + room);
  return TStreamableCollection::SaveToStream(F, IgnoreProperty);
}

namespace {

// The generic record walk writes a word, and each of its mail items, as WriteRecord does.
bool writtenAsRecord(const TWortItem* Word) {
  static const bool forms =
      storesProperties(TWortItem::StaticClassInfo(),
                       {{"IntegerA", tkInteger}, {"Wort", tkLString}, {"MailItems", tkClass}}) &&
      storesProperties(TMailItem::StaticClassInfo(), {{"IntegerA", tkInteger}, {"MailID", tkLString}});
  if (!forms || &Word->ClassInfo() != &TWortItem::StaticClassInfo()) return false;
  if (!Word->asItems()) return true;
  const TMailItems* items = Word->MailItems();
  if (&items->ClassInfo() != &TMailItems::StaticClassInfo()) return false;
  for (int i = 0; i < items->Count(); ++i)
    if (&items->GetItem(i)->ClassInfo() != &TMailItem::StaticClassInfo()) return false;
  return true;
}

}  // namespace

qint64 TWortItems::RecordLength(const TWortItem* word) {
  qint64 length = 16 + word->Wort().size();
  if (word->asItems()) {
    const TMailItems* items = word->FMailItems.get();
    for (int i = 0; i < items->Count(); ++i) length += 12 + items->GetItem(i)->MailID().size();
  } else if (const qsizetype uniform = word->FPool->UniformLength(); uniform >= 0) {
    length += qint64(word->FRefs.size()) * (12 + uniform);
  } else {
    for (const quint32 n : word->FRefs) length += 12 + word->FPool->ID(n).size();
  }
  return length;
}

void TWortItems::WriteRecord(char* p, qint64 start, TWortItem* word) {
  const QByteArray& wort = word->Wort();
  const auto reference = [&](qint64& at, qint32 integerA, QByteArrayView id) {
    char* r = p + at;
    writeLE32(r, start + at + 12 + id.size());
    writeLE32(r + 4, integerA);
    writeLE32(r + 8, id.size());
    if (!id.isEmpty()) std::memcpy(r + 12, id.data(), size_t(id.size()));
    at += 12 + id.size();
  };
  writeLE32(p + 4, word->IntegerA());
  writeLE32(p + 8, wort.size());
  if (!wort.isEmpty()) std::memcpy(p + 12, wort.constData(), size_t(wort.size()));
  qint64 at = 16 + wort.size();
  if (word->asItems()) {
    TMailItems* items = word->FMailItems.get();
    writeLE32(p + 12 + wort.size(), items->Count());
    for (int i = 0; i < items->Count(); ++i) {
      TMailItem* item = items->GetItem(i);
      reference(at, item->IntegerA(), item->MailID());
      item->Changed = false;
    }
  } else {
    writeLE32(p + 12 + wort.size(), qint64(word->FRefs.size()));
    for (const quint32 n : word->FRefs) reference(at, 0, word->FPool->ID(n));
  }
  writeLE32(p, start + at);
  word->Changed = false;
}

bool TWortItems::writeItemDirectly(TMemoryStream& F, TStreamableCollectionItem* Item) {
  auto* word = static_cast<TWortItem*>(Item);
  // Words holding items take the generic record walk, unless it writes what WriteRecord
  // writes.
  if (word->asItems() && !writtenAsRecord(word)) return false;
  const qint64 length = RecordLength(word);
  const qint64 start = F.Position();
  // End positions are 32-bit, as in every record.
  if (start + length > std::numeric_limits<qint32>::max())
    throw EStreamError(QStringLiteral("Datensatz endet hinter 2 GiB (Position %1)").arg(start + length));
  WriteRecord(F.WriteRoom(length), start, word);
  return true;
}

VELMORA_PROPERTIES(TQuicklistItem)
VELMORA_PROPERTIES(TQuicklist)

// ---------------------------------------------------------------------------------------
// TSearchManager

VELMORA_PROPERTIES(TSearchManager, published<&Self::FWortItems>("WortItems"),
                   published<&Self::LastBuild, &Self::SetLastBuild>("LastBuild"))

TSearchManager* SearchManager = nullptr;

TSearchManager::TSearchManager(TPersistent* AOwner)
    : TStreamableClass(AOwner),
      FWortItems(std::make_unique<TWortItems>()),
      FQuicklist(std::make_unique<TQuicklist>()) {
  FWortItems->OnChange = [this](TPersistent*) { Change(); };
}

TSearchManager::~TSearchManager() = default;

bool TSearchManager::LoadFromStream(TMemoryStream& F) {
  forgetLookups();
  FWortItems->Clear();
  FQuicklist->Clear();
  const bool result = TStreamableClass::LoadFromStream(F);
  // Words read before the damage are no index of the mails: none is kept.
  if (!result) FWortItems->Clear();
  forgetLookups();
  return result;
}

bool TSearchManager::directFileForm() const {
  static const bool forms =
      storesProperties(TSearchManager::StaticClassInfo(),
                       {{"Integer1", tkInteger}, {"WortItems", tkClass}, {"LastBuild", tkFloat}});
  return forms && &ClassInfo() == &TSearchManager::StaticClassInfo() &&
         &FWortItems->ClassInfo() == &TWortItems::StaticClassInfo() && !OnGetCryptKey;
}

namespace {

// Pieces of the index file go to and come from the disk through one buffer of this size
// (larger while a single word's record is larger).
constexpr qint64 FileChunkBytes = 4 * 1024 * 1024;

struct TLogFrame {
  explicit TLogFrame(const QString& Line) : Index(Logger->EnterMethode(Line)) {}
  ~TLogFrame() { Logger->LeaveMethode(Index); }
  int Index;
};

struct TCursorGuard {
  TCursorGuard() { WaitCursor(); }
  ~TCursorGuard() { RestoreCursor(); }
};

// Reads a file front to back through one buffer: Need makes the next N bytes readable at
// Data() (false when the file ends before), Take moves past them.
class TChunkReader {
 public:
  explicit TChunkReader(QFile& File) : FFile(File) {}
  bool Need(qint64 N) {
    if (FEnd - FBegin >= N) return true;
    // The rest to the front, then fill up.
    const qint64 rest = FEnd - FBegin;
    if (FBegin > 0 && rest > 0) std::memmove(FBuffer.data(), FBuffer.data() + FBegin, size_t(rest));
    FBegin = 0;
    FEnd = rest;
    if (qint64(FBuffer.size()) < std::max(N, FileChunkBytes))
      FBuffer.resize(size_t(std::max(N, FileChunkBytes)));
    while (FEnd < N) {
      const qint64 got = FFile.read(FBuffer.data() + FEnd, qint64(FBuffer.size()) - FEnd);
      if (got <= 0) return false;
      FEnd += got;
    }
    return true;
  }
  const char* Data() const { return FBuffer.data() + FBegin; }
  qint64 Available() const { return FEnd - FBegin; }
  void Take(qint64 N) {
    FBegin += N;
    FPosition += N;
  }
  // The file position of Data().
  qint64 Position() const { return FPosition; }
  bool AtEnd() { return FBegin == FEnd && FFile.atEnd(); }

 private:
  QFile& FFile;
  std::vector<char> FBuffer;
  qint64 FBegin = 0;
  qint64 FEnd = 0;
  qint64 FPosition = 0;
};

}  // namespace

bool TSearchManager::SaveToFile(const QString& FileName) {
  bool direct = directFileForm();
  for (int i = 0; direct && i < FWortItems->Count(); ++i) direct = writtenAsRecord(FWortItems->GetItem(i));
  if (!direct) return TStreamableClass::SaveToFile(FileName);
  TLogFrame frame(QStringLiteral("TSearchManager.SaveToFile... Filename = ") + FileName);
  if (SpeicherManager->GlobalApplicationError()) return false;
  try {
    TCursorGuard cursor;
    if (!saveDirectly(FileName)) return false;
    Changed = false;
    return true;
  } catch (const std::exception& e) {
    protocol(ptException, QStringLiteral("TSearchManager.SaveToFile... ") + exceptionText(e));
    return false;
  }
}

// The manager's record: end position, Integer1, the word list (count and word records),
// LastBuild; every end position counted from the start of the file.
bool TSearchManager::saveDirectly(const QString& FileName) {
  TWortItems* words = FWortItems.get();
  qint64 total = 12 + 8;
  for (int i = 0; i < words->Count(); ++i) total += TWortItems::RecordLength(words->GetItem(i));
  if (total > std::numeric_limits<qint32>::max())
    throw EStreamError(QStringLiteral("Datensatz endet hinter 2 GiB (Position %1)").arg(total));
  std::vector<char> buffer;
  buffer.reserve(size_t(FileChunkBytes));
  qint64 position = 0;
  const auto room = [&](qint64 n) {
    const size_t at = buffer.size();
    buffer.resize(at + size_t(n));
    position += n;
    return buffer.data() + at;
  };
  const auto flush = [&](QIODevice& file) {
    const bool ok =
        buffer.empty() || file.write(buffer.data(), qint64(buffer.size())) == qint64(buffer.size());
    buffer.clear();
    return ok;
  };
  const bool written = platform::writeFileAtomic(FileName, [&](QIODevice& file) {
    char* head = room(12);
    writeLE32(head, total);
    writeLE32(head + 4, Integer1());
    writeLE32(head + 8, words->Count());
    for (int i = 0; i < words->Count(); ++i) {
      TWortItem* word = words->GetItem(i);
      const qint64 length = TWortItems::RecordLength(word);
      if (qint64(buffer.size()) + length > FileChunkBytes && !flush(file)) return false;
      const qint64 start = position;
      TWortItems::WriteRecord(room(length), start, word);
    }
    const double lastBuild = LastBuild();
    quint64 bits;
    std::memcpy(&bits, &lastBuild, 8);
    qToLittleEndian<quint64>(bits, room(8));
    return position == total && flush(file);
  });
  if (!written) throw EStreamError(QStringLiteral("Datei kann nicht geschrieben werden: ") + FileName);
  return true;
}

bool TSearchManager::LoadFromFile(const QString& FileName) {
  if (!directFileForm() || !QFileInfo(FileName).isFile()) return TStreamableClass::LoadFromFile(FileName);
  {
    TLogFrame frame(QStringLiteral("TSearchManager.LoadFromFile... Filename = ") + FileName);
    try {
      TCursorGuard cursor;
      if (loadDirectly(FileName)) {
        Changed = false;
        return true;
      }
    } catch (const std::exception&) {
      // The generic reader below says what is wrong with the file.
    }
  }
  return TStreamableClass::LoadFromFile(FileName);
}

bool TSearchManager::loadDirectly(const QString& FileName) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const qint64 size = file.size();
  if (size < 20 || size > std::numeric_limits<qint32>::max()) return false;
  TChunkReader in(file);
  if (!in.Need(12)) return false;
  const char* head = in.Data();
  const qint32 count = readLE32(head + 8);
  // Every word record takes at least 16 bytes.
  if (readLE32(head) != size || count < 0 || qint64(count) * 16 > size - 20) return false;
  const qint32 integer1 = readLE32(head + 4);
  in.Take(12);

  forgetLookups();
  FQuicklist->Clear();
  TWortItems* words = FWortItems.get();
  words->BeginUpdate();
  words->Clear();
  bool whole = true;
  for (qint32 i = 0; whole && i < count; ++i) {
    whole = in.Need(4);
    if (!whole) break;
    const qint64 length = qint64(readLE32(in.Data())) - in.Position();
    // A length beyond the file's end is damage: the generic reader reports it.
    whole = length >= 16 && length <= size - 8 - in.Position() && in.Need(length) &&
            words->ReadPlainRecord(in.Data(), length, in.Position()) == length;
    if (whole) in.Take(length);
  }
  double lastBuild = 0;
  whole = whole && in.Need(8) && in.Position() + 8 == size;
  if (whole) {
    const quint64 bits = qFromLittleEndian<quint64>(in.Data());
    std::memcpy(&lastBuild, &bits, 8);
    in.Take(8);
    whole = in.AtEnd();
  }
  words->Changed = false;
  words->EndUpdate();
  forgetLookups();
  if (!whole) return false;
  SetInteger1(integer1);
  SetLastBuild(lastBuild);
  return true;
}

void TSearchManager::forgetLookups() {
  FListedAsItems.clear();
  FListedBuilt = false;
  FTouched.clear();
  FTouchedMail.clear();
  FTouchedWasListed = false;
  FQuickHashes.clear();
  FQuickNumbers.clear();
  FQuickFolded.clear();
  FQuickBuilt = false;
}

bool TSearchManager::isListed(const QByteArray& MailID) {
  if (FWortItems->Pool()->AnyFolded(MailID, [](quint32) { return true; })) return true;
  if (!FListedBuilt) {
    FListedAsItems.clear();
    for (int i = 0; i < FWortItems->Count(); ++i) {
      const TWortItem* word = FWortItems->GetItem(i);
      if (!word->asItems() && word->FPool == FWortItems->Pool()) continue;
      for (int j = 0; j < word->MailCount(); ++j)
        FListedAsItems.insert(foldID(word->MailIDAt(j).toByteArray()));
    }
    FListedBuilt = true;
  }
  return !FListedAsItems.isEmpty() && FListedAsItems.contains(foldID(MailID));
}

bool TSearchManager::Unwichtig(const QByteArray& S) const {
  try {
    foldInto(S, FKey);
    return stopWordSet().contains(FKey);
  } catch (const std::exception& e) {
    protocol(ptException, QStringLiteral("TSearchManager.Unwichtig... ") + exceptionText(e));
    return false;
  }
}

void TSearchManager::handleWord(QByteArrayView View, const QByteArray& MailID) {
  View = View.trimmed();
  if (View.size() <= 2) return;
  FWordBuf.resize(View.size());
  std::memcpy(FWordBuf.data(), View.data(), size_t(View.size()));
  const QByteArray& Word = FWordBuf;
  if (Unwichtig(Word)) return;
  TWortItem* item = FWortItems->WortItemOfWort(Word);
  if (!item) {
    item = FWortItems->Add();
    item->SetWort(QByteArray(Word.constData(), Word.size()));
    if (OnNewWort) OnNewWort(this, Word);
  }
  if (FTouched.contains(item)) return;
  FTouched.insert(item);
  // Only a mail indexed before can already be listed by a word this pass has not touched.
  if (FTouchedWasListed && item->FoundMailID(MailID)) return;
  item->AddMailID(MailID);
  FQuickBuilt = false;
}

void TSearchManager::AddText(const QByteArray& Text, const QByteArray& MailID) {
  const QByteArray key = foldID(MailID);
  if (key != FTouchedMail) {
    FTouched.clear();
    FTouchedMail = key;
    FTouchedWasListed = isListed(MailID);
  }
  const char* p = Text.constData();
  const qsizetype n = Text.size();
  qsizetype start = -1;
  for (qsizetype i = 0; i < n; ++i) {
    if (Separators[uchar(p[i])]) {
      if (start >= 0) handleWord(QByteArrayView(p + start, i - start), MailID);
      start = -1;
    } else if (start < 0) {
      start = i;
    }
  }
  if (start >= 0) handleWord(QByteArrayView(p + start, n - start), MailID);
}

namespace {

bool insideDataFolder(const QFileInfo& File) {
  const QString folder = QFileInfo(MyProgramDataFolder).canonicalFilePath();
  const QString file = File.canonicalFilePath();
  return !folder.isEmpty() && !file.isEmpty() && file.startsWith(folder + u'/');
}

}  // namespace

void TSearchManager::indexAttachment(const QString& FileName, const QByteArray& Bytes,
                                     const QByteArray& Charset, bool AlwaysUtf8, const QByteArray& MailID) {
  QString ext = ExtractFileExtWithoutDot(QString(FileName).replace(u'\\', u'/')).toUpper();
  if (ext.isEmpty()) return;
  if (ext == QLatin1String("HTM")) ext = QStringLiteral("HTML");
  if (ext == QLatin1String("CHML")) ext = QStringLiteral("CHM");
  QString name = QString(FileName).replace(u'/', u'\\');
  name = name.mid(name.lastIndexOf(u'\\') + 1);
  if (name.startsWith(QLatin1String("~$"))) return;
  QByteArray text = DocumentToText(ext, Bytes);
  if (text.isEmpty()) return;
  text = PrepareIndexText(text);
  if (text.isEmpty()) return;
  if (AlwaysUtf8 || isUtf8Charset(Charset)) text = utf8ToCp1252(text);
  text = DecodeUTF8IfEncoded(text);
  AddText(HtmlInnerText(text), MailID);
}

void TSearchManager::ReBuildMail(TMail* Mail) {
  if (!Mail) return;
  const bool loadedHere = !Mail->Loaded;
  const QByteArray mailID = Mail->ID();
  try {
    if (loadedHere) Mail->LoadBlob();
    TMailBlob* blob = Mail->MailBlob();
    if (Mail->TransportDirection() != TransportDirectionReceive) {
      const QByteArray text =
          !blob->HTMLText().isEmpty() ? HtmlInnerText(blob->HTMLText()) : blob->PlainText();
      AddText(text, mailID);
      for (const QString& path : Mail->SMTPAttachmentNames().split(u';', Qt::SkipEmptyParts)) {
        const QFileInfo info(path);
        if (!info.isFile() || IsPictureFile(path) || HasFileExt(path, QStringLiteral("ICS"))) continue;
        // The list travels with the mail record between the programs: only files of the data
        // folder are read, never a path that names some other file of the user's.
        if (!insideDataFolder(info)) continue;
        if (info.size() > MaxIndexedFileBytes) continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        indexAttachment(path, file.readAll(), QByteArray(), true, mailID);
      }
    } else {
      TPartInfos* parts = blob->PartInfos();
      const TPartInfo* html = nullptr;
      const TPartInfo* plain = nullptr;
      for (int i = 0; i < parts->Count(); ++i) {
        const TPartInfo* p = parts->GetItem(i);
        if (!html && p->ContentType().trimmed().compare("text/html", Qt::CaseInsensitive) == 0) html = p;
        if (!plain && p->ContentType().trimmed().compare("text/plain", Qt::CaseInsensitive) == 0) plain = p;
      }
      QByteArray text;
      if (html) {
        text = html->Bytes();
        if (isUtf8Charset(html->Charset())) text = utf8ToCp1252(text);
        text = HtmlInnerText(DecodeUTF8IfEncoded(text));
      } else if (plain) {
        text = plain->Bytes();
        if (isUtf8Charset(plain->Charset())) text = utf8ToCp1252(text);
      }
      AddText(text, mailID);
      if (!Mail->Subject().contains(QLatin1String("Velmora Mail-Server Visitenkarte"))) {
        for (int i = 0; i < parts->Count(); ++i) {
          const TPartInfo* p = parts->GetItem(i);
          const QString fileName = p->GetFileName();
          if (!p->IsAttachment() || fileName.isEmpty()) continue;
          if (fileName.toUpper().contains(QLatin1String("MAILMESSAGE")) || IsPictureFile(fileName) ||
              HasFileExt(fileName, QStringLiteral("ICS")))
            continue;
          indexAttachment(fileName, p->Bytes(), p->Charset(), false, mailID);
        }
      }
    }
  } catch (const std::exception& e) {
    const QString text = exceptionText(e);
    protocol(ptException, QStringLiteral("TSearchManager.ReBuildMail... ") + text);
    Mail->SetIndexError(platform::toCp1252(text));
  }
  // Released before the flag is set, so that marking the mail does not rewrite its body.
  if (loadedHere) Mail->UnloadBlob();
  // The client's index is never saved: its marks stay here, where they can never make the
  // service skip a mail that the stored index lacks.
  if (MailDataHooks->RunningAsService && !MailDataHooks->RunningAsService())
    FIndexedHere.insert(mailID);
  else
    Mail->SetHasDocumentsScan(true);
}

bool TSearchManager::IsIndexed(const TMail* Mail) const {
  return Mail && (Mail->HasDocumentsScan() || FIndexedHere.contains(Mail->ID()));
}

void TSearchManager::ReBuild(bool DoClear) {
  if (DoClear) {
    if (FWortItems->Count() > 0) FWortItems->ClearAndChange();
    FQuicklist->Clear();
    forgetLookups();
    FIndexedHere.clear();
  }
  StopIndex = false;
  StartTime = Now();
  EndTime = 0;
  for (int k = 0; k < MailKonten->Count() && !StopIndex; ++k) {
    TMailKonto* konto = MailKonten->GetItem(k);
    TMails* mails = konto->Mails();
    for (int m = 0; m < mails->Count() && !StopIndex; ++m) {
      TMail* mail = mails->GetItem(m);
      // An emptied index needs every mail again, whatever marks they carry.
      if (!DoClear && IsIndexed(mail)) continue;
      if (OnNewMail) OnNewMail(this, konto, mail);
      ReBuildMail(mail);
    }
  }
  SetLastBuild(Now());
  EndTime = Now();
  OnNewWort = nullptr;
  OnNewMail = nullptr;
}

void TSearchManager::FillQuicklist(const QString& Wort) {
  FQuicklist->Clear();
  FQuickHashes.clear();
  FQuickNumbers.clear();
  FQuickFolded.clear();
  FQuickBuilt = false;
  for (const int i : FWortItems->MatchingItems(Wort)) FQuicklist->Add()->WortItem = FWortItems->GetItem(i);
}

bool TSearchManager::FoundMailID(const QByteArray& MailID) {
  const TMailIDPool& pool = *FWortItems->Pool();
  if (!FQuickBuilt) {
    // A table small enough to stay in the cache while the mail view asks for every mail:
    // the folded hashes of the quick list's mails (each mail once), and their numbers.
    std::vector<quint32> numbers;
    FQuickFolded.clear();
    for (int i = 0; i < FQuicklist->Count(); ++i) {
      const TWortItem* word = FQuicklist->GetItem(i)->WortItem;
      if (!word) continue;
      if (!word->asItems() && word->FPool == FWortItems->Pool())
        numbers.insert(numbers.end(), word->FRefs.begin(), word->FRefs.end());
      else
        for (int j = 0; j < word->MailCount(); ++j)
          FQuickFolded.insert(foldID(word->MailIDAt(j).toByteArray()));
    }
    size_t tableSize = 16;
    while (tableSize < 2 * numbers.size()) tableSize *= 2;
    FQuickHashes.assign(tableSize, 0);
    FQuickNumbers.assign(tableSize, 0);
    for (const quint32 n : numbers) {
      const size_t h = pool.FoldedHash(n) | 1;  // 0 marks a free slot
      size_t k = h & (tableSize - 1);
      while (FQuickHashes[k] != 0 && !(FQuickHashes[k] == h && FQuickNumbers[k] == n))
        k = (k + 1) & (tableSize - 1);
      FQuickHashes[k] = h;
      FQuickNumbers[k] = n;
    }
    FQuickBuilt = true;
  }
  const size_t tableSize = FQuickHashes.size();
  if (tableSize > 0) {
    const size_t h = foldedHash(MailID) | 1;
    for (size_t k = h & (tableSize - 1); FQuickHashes[k] != 0; k = (k + 1) & (tableSize - 1))
      if (FQuickHashes[k] == h && foldedEqual(pool.ID(FQuickNumbers[k]), MailID)) return true;
  }
  return !FQuickFolded.isEmpty() && FQuickFolded.contains(foldID(MailID));
}
