#include "VCalendarTblUtils.h"

#include <sanitizer/asan_interface.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "AtomicFile.h"
#include "Cp1252.h"
#include "DataRoot.h"
#include "DateUtils.h"
#include "ProtocolUtils.h"

VELMORA_PROPERTIES(TVParameter, published<&Self::FParaName>("ParaName"),
                   published<&Self::FParaValue>("ParaValue"))
VELMORA_PROPERTIES(TVParameters)
VELMORA_PROPERTIES(TVBlockItem, published<&Self::FItemName>("ItemName"),
                   publishedOnDemand<&Self::FNameParameters, &Self::NameParametersMade>("NameParameters"),
                   published<&Self::FValueParameters>("ValueParameters"))
VELMORA_PROPERTIES(TVBlockItems)
VELMORA_PROPERTIES(TVBlock, published<&Self::FItemName>("ItemName"),
                   published<&Self::FItemValue>("ItemValue"), published<&Self::FVBlockItems>("VBlockItems"),
                   published<&Self::FVBlocks>("VBlocks"))
VELMORA_PROPERTIES(TVBlocks)
VELMORA_PROPERTIES(TVCalendar, published<&Self::FVBlocks>("VBlocks"))

namespace {

void report(TProtocolType Type, const QString& Text) {
  ProtocolManager->SendToMainThread(Type, Text);
}

bool sameText(const QByteArray& a, const QByteArray& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The text after the first ":" up to the next one (the whole text without a ":").
QByteArray betweenColons(const QByteArray& S) {
  const qsizetype first = S.indexOf(':');
  if (first < 0) return S;
  const qsizetype second = S.indexOf(':', first + 1);
  return second < 0 ? S.mid(first + 1) : S.mid(first + 1, second - first - 1);
}

QByteArray removeChars(QByteArray S, const char* chars) {
  for (const char* c = chars; *c; ++c) S.replace(*c, QByteArray());
  return S;
}

QByteArray unquote(QByteArray S) {
  if (S.size() >= 2 && S.startsWith('"') && S.endsWith('"')) S = S.mid(1, S.size() - 2);
  return S;
}

// A piece of the text being read.
struct TSpan {
  const char* P = nullptr;
  qsizetype N = 0;
  bool operator==(const char* Text) const {
    return qsizetype(std::strlen(Text)) == N && std::memcmp(P, Text, size_t(N)) == 0;
  }
};

// Splits Text at Sep outside double quotes.
void splitQuoted(const char* p, qsizetype n, char Sep, std::vector<TSpan>& Out) {
  bool quoted = false;
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char c = p[i];
    if (c == '"')
      quoted = !quoted;
    else if (c == Sep && !quoted) {
      Out.push_back({p + start, i - start});
      start = i + 1;
    }
  }
  Out.push_back({p + start, n - start});
}

// Splits a value at ";" that no backslash escapes.
void splitUnescaped(const char* p, qsizetype n, std::vector<TSpan>& Out) {
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    if (p[i] == '\\')
      ++i;
    else if (p[i] == ';') {
      Out.push_back({p + start, i - start});
      start = i + 1;
    }
  }
  Out.push_back({p + start, n - start});
}

// The texts of one read: short ones that come again (names, parameter names and values such
// as "ATTENDEE", "CN", "RSVP", "TRUE") are made once and shared, as QByteArray shares copies;
// a read of 10,000 events makes about a million texts, most of them repeats.
class TTextPieces {
 public:
  TTextPieces() : FSlots(kSlots) {}
  QByteArray operator()(TSpan S) {
    if (S.N <= 0) return QByteArray();
    if (S.N > kShort) return QByteArray(S.P, S.N);
    size_t h = size_t(S.N);
    for (qsizetype i = 0; i < S.N; ++i) h = h * 31 + uchar(S.P[i]);
    QByteArray& slot = FSlots[h & (kSlots - 1)];
    if (slot.size() != S.N || std::memcmp(slot.constData(), S.P, size_t(S.N)) != 0)
      slot = QByteArray(S.P, S.N);
    return slot;
  }

 private:
  static constexpr qsizetype kShort = 24;
  static constexpr size_t kSlots = 1024;
  std::vector<QByteArray> FSlots;
};

void setPiece(TSpan Piece, bool SplitAtEquals, TTextPieces& Text, QByteArray& Name, QByteArray& Value) {
  const void* eq = SplitAtEquals ? std::memchr(Piece.P, '=', size_t(Piece.N)) : nullptr;
  if (!eq) {
    Name = Text(Piece);
    Value.clear();
  } else {
    const qsizetype at = static_cast<const char*>(eq) - Piece.P;
    Name = Text({Piece.P, at});
    Value = Text({Piece.P + at + 1, Piece.N - at - 1});
  }
}

// Objects of the tree come from large blocks: a read makes half a million of them, which
// the general heap hands out and takes back one by one at a high price. A block goes back
// when its last object does, from whatever thread; blocks are not reused before that. The
// address sanitizer is told which parts are handed out, so misuse is still caught.
constexpr size_t kPoolBlock = 256 * 1024;
struct TPoolBlock {
  // The objects handed out and not yet given back, plus one while the block is current.
  std::atomic<size_t> Live{1};
  size_t Used = 0;
};
constexpr size_t kPoolHeader = (sizeof(TPoolBlock) + 15) & ~size_t(15);

void releaseBlock(TPoolBlock* B) {
  if (B->Live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    ASAN_UNPOISON_MEMORY_REGION(B, kPoolBlock);
    B->~TPoolBlock();
    std::free(B);
  }
}

struct TCurrentBlock {
  TPoolBlock* Block = nullptr;
  ~TCurrentBlock() {
    if (Block) releaseBlock(std::exchange(Block, nullptr));
  }
};
thread_local TCurrentBlock currentBlock;

void* treeAllocate(size_t Size) {
  Size = (Size + 15) & ~size_t(15);
  TPoolBlock* b = currentBlock.Block;
  if (!b || b->Used + Size > kPoolBlock) {
    void* raw = std::aligned_alloc(kPoolBlock, kPoolBlock);
    if (!raw) throw std::bad_alloc();
    if (b) releaseBlock(b);
    b = new (raw) TPoolBlock;
    b->Used = kPoolHeader;
    ASAN_POISON_MEMORY_REGION(reinterpret_cast<char*>(b) + kPoolHeader, kPoolBlock - kPoolHeader);
    currentBlock.Block = b;
  }
  void* p = reinterpret_cast<char*>(b) + b->Used;
  b->Used += Size;
  b->Live.fetch_add(1, std::memory_order_relaxed);
  ASAN_UNPOISON_MEMORY_REGION(p, Size);
  return p;
}

void treeFree(void* P, size_t Size) {
  if (!P) return;
  ASAN_POISON_MEMORY_REGION(P, (Size + 15) & ~size_t(15));
  releaseBlock(reinterpret_cast<TPoolBlock*>(quintptr(P) & ~quintptr(kPoolBlock - 1)));
}

}  // namespace

#define VCALENDAR_TREE_ALLOCATION(Class)                                    \
  void* Class::operator new(size_t Size) {                                  \
    static_assert(sizeof(Class) < 4096, "a tree object fits a pool block"); \
    return treeAllocate(Size);                                              \
  }                                                                         \
  void Class::operator delete(void* Object, size_t Size) {                  \
    treeFree(Object, Size);                                                 \
  }
VCALENDAR_TREE_ALLOCATION(TVParameter)
VCALENDAR_TREE_ALLOCATION(TVBlockItem)
VCALENDAR_TREE_ALLOCATION(TVBlock)
#undef VCALENDAR_TREE_ALLOCATION

QString TerminAntwortToString(TTerminAntwort Value) {
  switch (Value) {
    case tiZugesagt:
      return QStringLiteral("Zugesagt");
    case tiAbgelehnt:
      return QStringLiteral("Abgelehnt");
    case tiUnterVorbehalt:
      return QStringLiteral("Unter Vorbehalt");
    case tiAndereZeit:
      return QStringLiteral("Andere Zeit");
    default:
      return QString();
  }
}

QByteArray VCalendarProdID() {
  return platform::deploymentSetting(QString::fromLatin1(VCalendarProdIDSettingKey),
                                     QString::fromLatin1(VCalendarProdIDDefault))
      .toUtf8();
}

QByteArray VCalendarEscapeText(const QByteArray& Text) {
  QByteArray out;
  out.reserve(Text.size() + 8);
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case ';':
        out += "\\;";
        break;
      case ',':
        out += "\\,";
        break;
      case '\r':
        if (i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
        out += "\\n";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
  return out;
}

QByteArray VCalendarUnescapeText(const QByteArray& Text) {
  if (!Text.contains('\\')) return Text;
  QByteArray out;
  out.reserve(Text.size());
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (c != '\\' || i + 1 == Text.size()) {
      out += c;
      continue;
    }
    const char n = Text[++i];
    out += (n == 'n' || n == 'N') ? '\n' : n;
  }
  return out;
}

QByteArray VCalendarParamValue(const QByteArray& Value) {
  QByteArray v;
  v.reserve(Value.size());
  for (char c : Value) {
    if (c == '"')
      v += '\'';
    else if (uchar(c) >= 0x20 && c != 0x7F)
      v += c;
  }
  if (v.contains(':') || v.contains(';') || v.contains(',')) return '"' + v + '"';
  return v;
}

QByteArray VCalendarFoldLine(const QByteArray& Line) {
  if (Line.size() <= VCalendarFoldOctets) return Line + "\r\n";
  QByteArray out;
  out.reserve(Line.size() + Line.size() / 70 * 3 + 4);
  qsizetype pos = 0;
  bool first = true;
  while (pos < Line.size()) {
    const qsizetype room = first ? VCalendarFoldOctets : VCalendarFoldOctets - 1;
    qsizetype end = std::min(pos + room, Line.size());
    if (end < Line.size()) {
      qsizetype cut = end;
      // Step back over UTF-8 continuation bytes so that a sequence stays on one line.
      while (cut > pos && (uchar(Line[cut]) & 0xC0) == 0x80) --cut;
      if (cut > pos) end = cut;
    }
    if (!first) out += ' ';
    out.append(Line.constData() + pos, end - pos);
    out += "\r\n";
    pos = end;
    first = false;
  }
  return out;
}

QByteArray VCalendarToUtf8(const QByteArray& Value) {
  bool ascii = true;
  for (char c : Value)
    if (uchar(c) >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii || Value.isValidUtf8()) return Value;
  return platform::fromCp1252(Value).toUtf8();
}

QByteArray VCalendarDateTime(double aDateTime) {
  int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
  if (!DecodeDate(aDateTime, y, m, d)) y = 1899, m = 12, d = 30;
  DecodeTime(aDateTime, h, n, s, ms);
  return QString::asprintf("%04d%02d%02dT%02d%02d%02d", y, m, d, h, n, s).toLatin1();
}

QByteArray VCalendarUtcDateTime(double aDateTime) {
  const QDateTime utc = DateTimeOfDayCount(aDateTime).toUTC();
  return utc.isValid() ? utc.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1()
                       : VCalendarDateTime(aDateTime) + 'Z';
}

// ---------------------------------------------------------------------------------------

QByteArray TVParameters::FirstValue() const {
  if (!Count()) return QByteArray();
  const TVParameter* p = GetItem(0);
  return p->ParaValue().isEmpty() ? p->ParaName() : p->ParaValue();
}

QByteArray TVParameters::ValueOfName(const QByteArray& aName) const {
  for (int i = 0; i < Count(); ++i)
    if (sameText(GetItem(i)->ParaName(), aName)) return GetItem(i)->ParaValue();
  return QByteArray();
}

QByteArray TVParameters::GetEmailAddress() const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->ParaName().toUpper().contains("MAILTO")) {
      const QByteArray& n = GetItem(i)->ParaName();
      if (!n.contains(':')) return QByteArray();
      return betweenColons(n);
    }
  return QByteArray();
}

QByteArray TVParameters::DisplayValues() const {
  QByteArray out;
  for (int i = 0; i < Count(); ++i) {
    if (i) out += ';';
    out += GetItem(i)->ParaName();
    if (!GetItem(i)->ParaValue().isEmpty()) out += '=' + GetItem(i)->ParaValue();
  }
  return out;
}

TVBlockItem::TVBlockItem(TCollection* Collection) : TVisibleCollectionItem(Collection) {
  FValueParameters.OnChange = [this](TPersistent* s) { OnChanged(s); };
}

TVParameters* TVBlockItem::NameParametersMade() const {
  if (!FNameParameters) {
    FNameParameters = std::make_unique<TVParameters>();
    auto* self = const_cast<TVBlockItem*>(this);
    FNameParameters->OnChange = [self](TPersistent* s) { self->OnChanged(s); };
  }
  return FNameParameters.get();
}

TVBlock* TVBlockItem::ParentBlock() const {
  auto* items = dynamic_cast<TVBlockItems*>(Collection());
  return items ? items->OwnerBlock : nullptr;
}

QByteArray TVBlockItem::Name() const {
  const qsizetype semi = FItemName.indexOf(';');
  return semi < 0 ? FItemName : FItemName.left(semi);
}

void TVBlockItem::SetNameAndValue(const QByteArray& aName, const QByteArray& aValue) {
  SetItemName(aName);
  FValueParameters.ClearAndChange();
  FValueParameters.Add()->SetParaName(aValue);
}

TVParameter* TVBlockItem::AddNameParameter(const QByteArray& aName, const QByteArray& aValue) {
  TVParameter* p = NameParametersMade()->Add();
  p->SetParaName(aName);
  p->SetParaValue(aValue);
  return p;
}

QByteArray TVBlockItem::NamePlusPara() const {
  QByteArray out = FItemName;
  if (!HasNameParameters()) return out;
  const TVParameters& names = NameParameters();
  for (int i = 0; i < names.Count(); ++i) {
    const TVParameter* p = names.GetItem(i);
    out += ';' + p->ParaName();
    if (!p->ParaValue().isEmpty()) out += '=' + p->ParaValue();
  }
  return out;
}

TVBlockItem* TVBlockItems::AddAndValues(const QByteArray& aName, const QByteArray& aValue) {
  TVBlockItem* item = Add();
  item->SetNameAndValue(aName, aValue);
  return item;
}

TVBlockItem* TVBlockItems::VBlockItemOfName(const QByteArray& aName) const {
  for (int i = 0; i < Count(); ++i)
    if (sameText(GetItem(i)->Name(), aName)) return GetItem(i);
  return nullptr;
}

TVBlock::TVBlock(TCollection* Collection)
    : TVisibleCollectionItem(Collection), FVBlocks(std::make_unique<TVBlocks>()) {
  FVBlockItems.OwnerBlock = this;
  FVBlockItems.OnChange = [this](TPersistent* s) { OnChanged(s); };
  FVBlocks->OnChange = [this](TPersistent* s) { OnChanged(s); };
}

TVBlock::~TVBlock() = default;

void TVBlock::SetNameAndValue(const QByteArray& aName, const QByteArray& aValue) {
  SetItemName(aName);
  SetItemValue(aValue);
}

QByteArray TVBlock::DisplayChildsCr() const {
  QByteArray out;
  for (int i = 0; i < FVBlockItems.Count(); ++i)
    out += FVBlockItems.GetItem(i)->ItemName() + " | " + FVBlockItems.GetItem(i)->ValueParas() + "\r\n";
  return out;
}

namespace {
double blockDate(const TVBlock* B, const char* Name) {
  const TVBlockItem* item = B->VBlockItems().VBlockItemOfName(Name);
  if (!item) return 0;
  QByteArray v = item->ValueParameters().FirstValue();
  if (v.contains(':')) v = betweenColons(v);
  return ParseICalDateTime(QString::fromLatin1(v),
                           QString::fromUtf8(item->NameParameters().ValueOfName("TZID")));
}
QByteArray blockText(const TVBlock* B, const char* Name) {
  const TVBlockItem* item = B->VBlockItems().VBlockItemOfName(Name);
  return item ? VCalendarUnescapeText(item->ValueParameters().FirstValue()) : QByteArray();
}
}  // namespace

double TVBlock::GetStartDateTime() const {
  return blockDate(this, "DTSTART");
}
double TVBlock::GetEndDateTime() const {
  return blockDate(this, "DTEND");
}
QByteArray TVBlock::GetSummery() const {
  return blockText(this, "SUMMARY");
}
QByteArray TVBlock::GetUId() const {
  return blockText(this, "UID");
}

// ---------------------------------------------------------------------------------------

TVCalendar::TVCalendar(TPersistent* AOwner) : TStreamableClass(AOwner) {
  FVBlocks.OnChange = [this](TPersistent* s) { OnChanged(s); };
}

namespace {

// Reads logical (unfolded) lines from a text, within the line-length limit.
class LineReader {
 public:
  explicit LineReader(const QByteArray& Text) : p(Text.constData()), n(Text.size()) {}
  // False at the end of the text; Error set when a line is too long. An unfolded line is
  // the text itself; a folded one is joined in a buffer kept for the next.
  bool next(TSpan& Line, QString& Error) {
    qsizetype s = 0, e = 0;
    if (!physical(s, e)) return false;
    Line = {p + s, e - s};
    if (continues()) {
      joined.resize(0);
      joined.append(p + s, e - s);
      do {
        physical(s, e);
        joined.append(p + s + 1, e - s - 1);
        if (joined.size() > VCalendarMaxLineLength) {
          Error = QStringLiteral("iCalendar-Zeile zu lang");
          return false;
        }
      } while (continues());
      Line = {joined.constData(), joined.size()};
    }
    if (Line.N > VCalendarMaxLineLength) {
      Error = QStringLiteral("iCalendar-Zeile zu lang");
      return false;
    }
    return true;
  }

 private:
  // The next physical line is a continuation; empty lines before it are dropped, as other
  // readers do.
  bool continues() {
    qsizetype q = pos;
    while (q < n && (p[q] == '\r' || p[q] == '\n')) ++q;
    // Empty lines are skipped either way; stepping over them here keeps reading linear.
    pos = q;
    return q < n && (p[q] == ' ' || p[q] == '\t');
  }
  bool physical(qsizetype& s, qsizetype& e) {
    if (pos >= n) return false;
    s = pos;
    // The next LF is looked up only once it lies behind us, so CR-only texts stay linear.
    if (lf < pos) {
      const void* hit = memchr(p + pos, '\n', size_t(n - pos));
      lf = hit ? static_cast<const char*>(hit) - p : n;
    }
    const void* cr = memchr(p + pos, '\r', size_t(lf - pos));
    e = cr ? static_cast<const char*>(cr) - p : lf;
    if (e >= n) {
      pos = n;
      return true;
    }
    pos = e + 1;
    if (p[e] == '\r' && pos < n && p[pos] == '\n') ++pos;
    return true;
  }
  const char* p;
  qsizetype n;
  qsizetype pos = 0;
  qsizetype lf = -1;
  QByteArray joined;
};

}  // namespace

bool TVCalendar::Load(const QByteArray& Bytes) {
  LastError.clear();
  if (Bytes.isEmpty()) return true;
  if (Bytes.size() > VCalendarMaxTextSize) {
    LastError = QStringLiteral("iCalendar-Text zu groß (%1 Bytes)").arg(Bytes.size());
    report(ptException, LastError);
    return false;
  }
  LineReader reader(Bytes);
  TTextPieces text;
  TSpan line;
  QString error;
  // The first non-empty line opens the root block.
  do {
    if (!reader.next(line, error)) {
      if (!error.isEmpty()) {
        LastError = error;
        report(ptException, LastError);
        return false;
      }
      return true;  // no lines: the tree stays as it was
    }
  } while (line.N == 0);

  FVBlocks.Clear();
  TVBlock* root = FVBlocks.Add();
  {
    const QByteArray first(line.P, line.N);
    const qsizetype colon = first.indexOf(':');
    root->FItemName = colon < 0 ? first : first.left(colon);
    root->FItemValue = colon < 0 ? QByteArray() : betweenColons(first);
  }
  // Blocks being read report no change per line: the root's addition already marked the
  // calendar changed.
  auto open = [](TVBlock* b) {
    b->FVBlockItems.BeginUpdate();
    b->FVBlocks->BeginUpdate();
  };
  auto close = [](TVBlock* b) {
    b->FVBlockItems.EndUpdate();
    b->FVBlocks->EndUpdate();
  };
  open(root);
  std::vector<TVBlock*> stack{root};
  std::vector<TSpan> pieces;
  std::vector<TSpan> values;
  while (!stack.empty()) {
    if (!reader.next(line, error)) break;
    if (line.N == 0) continue;
    // The name part ends at the first ":" outside double quotes.
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < line.N; ++i) {
      const char c = line.P[i];
      if (c == '"')
        quoted = !quoted;
      else if (c == ':' && !quoted) {
        colon = i;
        break;
      }
    }
    const qsizetype nameLen = colon < 0 ? line.N : colon;
    pieces.clear();
    splitQuoted(line.P, nameLen, ';', pieces);
    const TSpan name = pieces.front();
    const TSpan value = colon < 0 ? TSpan{line.P + line.N, 0} : TSpan{line.P + colon + 1, line.N - colon - 1};
    if (name == "END") {
      close(stack.back());
      stack.pop_back();
      continue;
    }
    TVBlock* block = stack.back();
    if (name == "BEGIN") {
      if (int(stack.size()) >= VCalendarMaxDepth) {
        error = QStringLiteral("iCalendar-Blöcke zu tief verschachtelt");
        break;
      }
      TVBlock* child = block->FVBlocks->Add();
      child->FItemName = text(name);
      child->FItemValue = text(value);
      open(child);
      stack.push_back(child);
      continue;
    }
    if (qsizetype(pieces.size()) - 1 > VCalendarMaxParameters) {
      error = QStringLiteral("iCalendar-Zeile mit zu vielen Parametern");
      break;
    }
    values.clear();
    splitUnescaped(value.P, value.N, values);
    if (qsizetype(values.size()) > VCalendarMaxParameters) {
      error = QStringLiteral("iCalendar-Zeile mit zu vielen Werten");
      break;
    }
    TVBlockItem* item = block->FVBlockItems.Add();
    item->FItemName = text(name);
    // The new line already told its block of the change; its parts need not tell again.
    TVParameters* names = pieces.size() > 1 ? item->NameParametersMade() : nullptr;
    if (names) names->BeginUpdate();
    item->FValueParameters.BeginUpdate();
    for (size_t i = 1; i < pieces.size(); ++i) {
      TVParameter* p = names->Add();
      setPiece(pieces[i], true, text, p->FParaName, p->FParaValue);
    }
    const bool many = values.size() > 1;
    for (const TSpan& v : values) {
      TVParameter* p = item->FValueParameters.Add();
      setPiece(v, many, text, p->FParaName, p->FParaValue);
    }
    if (names) names->EndUpdate();
    item->FValueParameters.EndUpdate();
  }
  for (TVBlock* b : stack) close(b);
  if (!error.isEmpty()) {
    LastError = error;
    report(ptException, LastError);
    return false;
  }
  return true;
}

namespace {

void writeBlock(const TVBlock* B, bool Utf8, QByteArray& Out) {
  Out += VCalendarFoldLine(B->ItemName() + B->Delimiter + B->ItemValue());
  QByteArray line;
  for (int i = 0; i < B->VBlockItems().Count(); ++i) {
    const TVBlockItem* item = B->VBlockItems().GetItem(i);
    line = item->ItemName();
    const int nameCount = item->HasNameParameters() ? item->NameParameters().Count() : 0;
    for (int k = 0; k < nameCount; ++k) {
      const TVParameters& names = item->NameParameters();
      line += ';';
      line += names.GetItem(k)->ParaName();
      if (!names.GetItem(k)->ParaValue().isEmpty()) {
        line += '=';
        line += Utf8 ? VCalendarToUtf8(names.GetItem(k)->ParaValue()) : names.GetItem(k)->ParaValue();
      }
    }
    line += item->Delimiter;
    line += Utf8 ? VCalendarToUtf8(item->ValueParas()) : item->ValueParas();
    Out += VCalendarFoldLine(line);
  }
  for (int i = 0; i < B->VBlocks().Count(); ++i) writeBlock(B->VBlocks().GetItem(i), Utf8, Out);
  Out += VCalendarFoldLine("END" + B->Delimiter + B->ItemValue());
}

}  // namespace

QByteArray TVCalendar::WriteBytes(const QString& Encoding) const {
  const TVBlock* root = RootBlock();
  if (!root) return QByteArray();
  QByteArray out;
  writeBlock(root, Encoding == QLatin1String("utf-8"), out);
  return out;
}

bool TVCalendar::SaveICSToFile(const QString& FileName, const QString& Encoding) const {
  if (!RootBlock()) return false;
  if (!platform::writeFileAtomic(FileName, WriteBytes(Encoding))) {
    report(ptError, QStringLiteral("iCalendar-Datei konnte nicht geschrieben werden: ") + FileName);
    return false;
  }
  return true;
}

namespace {
void protocolBlock(const TVBlock* B, int Indent) {
  const QString pad(Indent, u' ');
  report(ptInfo, pad + platform::fromCp1252(B->DisplayNameAndValue()));
  for (int i = 0; i < B->VBlockItems().Count(); ++i) {
    const TVBlockItem* item = B->VBlockItems().GetItem(i);
    report(ptInfo, pad + QStringLiteral("  ") +
                       platform::fromCp1252(item->NamePlusPara() + ':' + item->ValueParas()));
  }
  for (int i = 0; i < B->VBlocks().Count(); ++i) protocolBlock(B->VBlocks().GetItem(i), Indent + 2);
  report(ptInfo, pad + QStringLiteral("END:") + platform::fromCp1252(B->ItemValue()));
}

template <class Pred>
TVBlock* findBlock(const TVBlocks& Blocks, const Pred& pred) {
  for (int i = 0; i < Blocks.Count(); ++i) {
    TVBlock* b = Blocks.GetItem(i);
    if (pred(b)) return b;
    if (TVBlock* hit = findBlock(b->VBlocks(), pred)) return hit;
  }
  return nullptr;
}
}  // namespace

void TVCalendar::WriteToProtocol() const {
  for (int i = 0; i < FVBlocks.Count(); ++i) protocolBlock(FVBlocks.GetItem(i), 0);
}

TVBlock* TVCalendar::VBlockOfName(const QByteArray& aName) const {
  return findBlock(FVBlocks, [&](TVBlock* b) { return sameText(b->ItemName(), aName); });
}
TVBlock* TVCalendar::VBlockOfValue(const QByteArray& aValue) const {
  return findBlock(FVBlocks, [&](TVBlock* b) { return sameText(b->ItemValue(), aValue); });
}
TVBlock* TVCalendar::VBlockOfID(const QByteArray& aID) const {
  return findBlock(FVBlocks, [&](TVBlock* b) { return sameText(b->ID(), aID); });
}

TVBlockItem* TVCalendar::VBlockItemOfEvent(const QByteArray& aName) const {
  const TVBlock* event = VBlockOfValue("VEVENT");
  return event ? event->VBlockItems().VBlockItemOfName(aName) : nullptr;
}

QByteArray TVCalendar::rootValue(const char* aName) const {
  const TVBlock* root = RootBlock();
  const TVBlockItem* item = root ? root->VBlockItems().VBlockItemOfName(aName) : nullptr;
  return item ? item->ValueParameters().FirstValue() : QByteArray();
}

QByteArray TVCalendar::eventValue(const char* aName) const {
  const TVBlockItem* item = VBlockItemOfEvent(aName);
  return item ? item->ValueParameters().FirstValue() : QByteArray();
}

QByteArray TVCalendar::VERSION() const {
  return rootValue("VERSION");
}
QByteArray TVCalendar::PRODID() const {
  return VCalendarUnescapeText(rootValue("PRODID"));
}
QByteArray TVCalendar::METHODValue() const {
  return rootValue("METHOD");
}

namespace {
// A date-time line of the event in local time ("Z" and TZID converted).
double eventDate(const TVCalendar* C, const char* Name) {
  const TVBlockItem* item = C->VBlockItemOfEvent(Name);
  const QByteArray v = item ? item->ValueParameters().FirstValue() : QByteArray();
  if (v.isEmpty()) return 0;
  return ParseICalDateTime(QString::fromLatin1(v),
                           QString::fromUtf8(item->NameParameters().ValueOfName("TZID")));
}
QByteArray colonPart(const QByteArray& v) {
  return v.contains(':') ? betweenColons(v) : v;
}
QByteArray withCrLf(QByteArray v) {
  return v.replace("\n", "\r\n");
}
}  // namespace

double TVCalendar::CREATED() const {
  return eventDate(this, "CREATED");
}
double TVCalendar::LASTMODIFIED() const {
  return eventDate(this, "LAST-MODIFIED");
}
double TVCalendar::DTSTAMP() const {
  return eventDate(this, "DTSTAMP");
}
double TVCalendar::DTSTART() const {
  return eventDate(this, "DTSTART");
}
double TVCalendar::DTEND() const {
  return eventDate(this, "DTEND");
}
QByteArray TVCalendar::UID() const {
  return VCalendarUnescapeText(eventValue("UID"));
}
QByteArray TVCalendar::SUMMARY() const {
  return VCalendarUnescapeText(eventValue("SUMMARY"));
}
QByteArray TVCalendar::PRIORITY() const {
  return eventValue("PRIORITY");
}
QByteArray TVCalendar::SEQUENCE() const {
  return eventValue("SEQUENCE");
}
QByteArray TVCalendar::TRANSP() const {
  return eventValue("TRANSP");
}
QByteArray TVCalendar::CATEGORIES() const {
  return VCalendarUnescapeText(eventValue("CATEGORIES"));
}
QByteArray TVCalendar::DESCRIPTION() const {
  return withCrLf(VCalendarUnescapeText(eventValue("DESCRIPTION")));
}
QByteArray TVCalendar::DESCRIPTIONAlternate() const {
  return colonPart(withCrLf(VCalendarUnescapeText(eventValue("X-ALT-DESC"))));
}
QByteArray TVCalendar::COMMENT() const {
  return colonPart(VCalendarUnescapeText(eventValue("COMMENT")));
}
QByteArray TVCalendar::CLASSS() const {
  return colonPart(eventValue("CLASS"));
}
QByteArray TVCalendar::LOCATION() const {
  return removeChars(VCalendarUnescapeText(eventValue("LOCATION")), "\"");
}

namespace {
QByteArray nameAndAddress(const QByteArray& Name, const QByteArray& Address, bool Plain) {
  if (Address.isEmpty()) return Name;
  if (Name.isEmpty()) return Address;
  if (Plain) return Name + " <" + Address + ">";
  return Name + "&#32;&#60;" + Address + "&#62;";
}
}  // namespace

QByteArray TVCalendar::ORGANIZER(bool WithSpitzeKlammenOrHTML) const {
  const TVBlockItem* item = VBlockItemOfEvent("ORGANIZER");
  if (!item) return QByteArray();
  const QByteArray name = removeChars(item->NameParameters().ValueOfName("CN"), "\"\\");
  return nameAndAddress(name, item->ValueParameters().GetEmailAddress(), WithSpitzeKlammenOrHTML);
}

QByteArray TVCalendar::AttendeeFullName(const TVBlockItem* VBlockItem, bool WithSpitzeKlammenOrHTML) {
  if (!VBlockItem) return QByteArray();
  QByteArray name;
  const TVParameters& names = VBlockItem->NameParameters();
  for (int i = names.Count() - 1; i >= 0; --i)
    if (sameText(names.GetItem(i)->ParaName(), "CN")) {
      name = unquote(names.GetItem(i)->ParaValue());
      break;
    }
  QByteArray address;
  const TVParameters& values = VBlockItem->ValueParameters();
  for (int i = values.Count() - 1; i >= 0; --i) {
    const QByteArray& n = values.GetItem(i)->ParaName();
    if (n.toLower().contains("mailto") && n.contains(':')) {
      address = betweenColons(n);
      break;
    }
  }
  if (address.isEmpty()) return name;
  if (WithSpitzeKlammenOrHTML) return name + " <" + address + ">";
  return name + "&#32;&#60;" + address + "&#62;";
}

QString TVCalendar::DisplayDateRange() const {
  auto text = [](double x) { return x > 0.01 ? DateTimeToText("ddd dd/mm/yyyy hh:nn", x) : QString(); };
  return text(DTSTART()) + QStringLiteral(" - ") + text(DTEND());
}
