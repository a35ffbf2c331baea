/*
 * Turns objects with described properties into binary records and back, and copies, measures,
 * sorts and searches them through the same descriptions. A record is a 32-bit end position
 * followed by the published values, base class first; a collection is a 32-bit count followed by
 * its item records. A file method hands its stream step to TRecordFile, which deals with key,
 * cipher and disk, while the two record routines do the reading and writing and call back into
 * nested records and collections. End positions count from the start of the stream, so stored
 * bytes that move to another place need their end positions moved too. Errors travel as exceptions
 * inside and mostly surface as a protocol entry and a false result.
 */
#include "StreamClasses.h"

#include <QFile>
#include <QFileInfo>
#include <QVarLengthArray>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>

#include "ApplicationUtils.h"
#include "AtomicFile.h"
#include "Cp1252.h"
#include "CryptUtils.h"
#include "LoggerUtils.h"
#include "ProtocolUtils.h"
#include "SecurityUtils.h"
#include "ShellUtils.h"
#include "SpeicherManagerUtils.h"

// ---------------------------------------------------------------------------------------
// Helpers

namespace {

void protocol(TProtocolType Type, const QString& Text) {
  ProtocolManager->SendToMainThread(Type, Text);
}

QString exceptionText(const std::exception& e) {
  // An EStreamError carries its own message text and is asked for that; the what() text of other
  // exceptions is taken as UTF-8.
  if (auto* se = dynamic_cast<const EStreamError*>(&e)) return se->Message();
  return QString::fromUtf8(e.what());
}

bool sameName(const char* a, const QByteArray& b) {
  // Case is ignored, so an ignore name given as "items" also hits a property declared as "Items".
  return qstricmp(a, b.constData()) == 0;
}

bool savingRefused() {
  // One program-wide flag stops saving. The stream methods of records, items and collections ask
  // it before they write, so a refused save leaves the target stream as it was.
  return SpeicherManager->GlobalApplicationError();
}

void countCreate(const void* Obj) {
  // The live count balances because the base classes that count in the constructor also uncount in
  // the destructor. A derived class that counted again would enter the same object twice.
  SpeicherManager->IncGlobalAllocCounter(Obj);
}
void countDestroy(const void* Obj) {
  SpeicherManager->DecGlobalAllocCounter(Obj);
}

// The system's ID form: 32 upper-case hexadecimal digits of a random version-4 GUID.
QByteArray newUniqueNumber() {
  return GetUniqueNumber();
}

// Short texts that come again from one record to the next (a mail's own address and folder,
// every item's version "1") are held once while a table is read: a property's text is the
// previous record's text of the same property when the bytes are the same. Kept only while
// a read runs (RepeatScope), per thread.
constexpr qint32 kRepeatedTextMax = 64;
struct TRepeatedTexts {
  int Readers = 0;
  std::vector<QByteArray> Bytes;  // by property slot
  std::vector<QString> Texts;
};
thread_local TRepeatedTexts gRepeated;

struct TRepeatScope {
  TRepeatScope() { ++gRepeated.Readers; }
  ~TRepeatScope() {
    // Scopes nest: a collection opens one around all its items and every record opens another.
    // When an item ends, Readers falls from 2 to 1 and the texts stay for the next item; only the
    // outermost end, from 1 to 0, drops them.
    if (--gRepeated.Readers > 0) return;
    gRepeated.Bytes.clear();
    gRepeated.Texts.clear();
  }
};

template <class Text>
Text* repeatedSlot(std::vector<Text>& Slots, int Slot) {
  // A nullptr tells the caller to go without the cache: the text belongs to no property (slot -1)
  // or no read is running. The returned pointer goes into a vector that a later call may enlarge,
  // so it must be used at once and not kept.
  if (Slot < 0 || gRepeated.Readers == 0) return nullptr;
  if (size_t(Slot) >= Slots.size()) Slots.resize(size_t(Slot) + 1);
  return &Slots[size_t(Slot)];
}

// An 8-bit text inside a record: as ReadStr, but a count beyond the remaining bytes is a
// broken record (it would otherwise allocate whatever the count says). Slot: the property's,
// for the texts that repeat.
// The count of a text: read in place when whole, as a partial read (missing bytes zero)
// otherwise; false when not a byte is left.
bool readTextCount(TMemoryStream& F, qint32& Count) {
  if (const char* p = F.Peek(4)) {
    F.Skip(4);
    Count = qFromLittleEndian<qint32>(p);
    return true;
  }
  // Fewer than four bytes are left. With 05 00 as the last two, buf becomes 05 00 00 00 and the
  // count 5; the caller then fails on the five missing bytes.
  unsigned char buf[4] = {};
  if (F.Read(buf, 4) == 0) return false;
  Count = qFromLittleEndian<qint32>(buf);
  return true;
}

QByteArray readRecordStr(TMemoryStream& F, int Slot = -1) {
  qint32 n = 0;
  // Three outcomes besides a normal text: the marker StreamReadErrorText when no byte is left, an
  // empty text for a count of zero or less, and an exception when the count asks for more than the
  // stream holds.
  if (!readTextCount(F, n)) return QByteArray(StreamReadErrorText);
  if (n <= 0) return QByteArray();
  const char* p = F.Peek(n);
  if (!p)
    throw EStreamError(QStringLiteral("Stream-Lesefehler an Position ") + QString::number(F.Position()));
  F.Skip(n);
  // QByteArray shares its buffer when copied, so a hit in the slot costs a reference instead of an
  // allocation. A thousand records with the same folder text then hold one buffer together. Texts
  // above 64 bytes skip the comparison and are built directly.
  QByteArray* last = n <= kRepeatedTextMax ? repeatedSlot(gRepeated.Bytes, Slot) : nullptr;
  if (!last) return QByteArray(p, n);
  if (last->size() != n || std::memcmp(last->constData(), p, size_t(n)) != 0) *last = QByteArray(p, n);
  return *last;
}

QString readRecordStrU(TMemoryStream& F, int Slot = -1) {
  qint32 n = 0;
  if (!readTextCount(F, n)) return QString::fromLatin1(StreamReadErrorText);
  if (n <= 0) return QString();
  // The count is in UTF-16 units, so twice as many bytes follow. The product is formed in 64 bits
  // because a damaged count near 2147483647 would overflow in 32.
  const char* p = F.Peek(qint64(n) * 2);
  if (!p)
    throw EStreamError(QStringLiteral("Stream-Lesefehler an Position ") + QString::number(F.Position()));
  F.Skip(qint64(n) * 2);
  // The stored units are little-endian and the slot holds them in the machine's order. A plain
  // memory comparison is valid only where both orders agree, so on other machines the cache stays
  // off and each text is converted.
  QString* last = (Q_BYTE_ORDER == Q_LITTLE_ENDIAN && n <= kRepeatedTextMax)
                      ? repeatedSlot(gRepeated.Texts, Slot)
                      : nullptr;
  if (last && last->size() == n && std::memcmp(last->utf16(), p, size_t(n) * 2) == 0) return *last;
  QString s(n, Qt::Uninitialized);
  qFromLittleEndian<quint16>(p, n, s.data());
  if (last) *last = s;
  return s;
}

const char* objectClassName(TObjectKind Kind, void* Obj) {
  // The void pointer carries no type of its own: Kind must be the one its property declares,
  // because every cast here relies on it. String lists and streams are no TPersistent, so they get
  // fixed names.
  switch (Kind) {
    case TObjectKind::StringList:
      return "TStringList";
    case TObjectKind::Stream:
      return "TMemoryStream";
    case TObjectKind::Collection:
      return static_cast<TStreamableCollection*>(Obj)->ClassName();
    case TObjectKind::Record:
      return static_cast<TStreamableClass*>(Obj)->ClassName();
    case TObjectKind::Other:
      return static_cast<TPersistent*>(Obj)->ClassName();
    case TObjectKind::None:
      break;
  }
  return "";
}

// A stored collection of ItemClass items at F's position, walked as the reader would read it
// but without making anything. True, with F after the collection, when the reader would take
// every item and write it back as exactly these bytes (every property of the item class is
// of a kind that does, every item record complete and no longer than its class); false, with
// F where it was, otherwise (the collection's own reader then takes it, and refuses what it
// refuses).
bool skipExactCollection(const TClassInfo& ItemClass, TMemoryStream& F) {
  const qint64 from = F.Position();
  const auto fail = [&] {
    F.SetPosition(from);
    return false;
  };
  // A value counts only when it lies wholly before Limit. For the count and the end positions that
  // is the stream's size, for the values the record's own end, so no value can borrow bytes from
  // the next item.
  const auto int32At = [&](qint64 Limit, qint32& Value) {
    const char* p = F.Position() + 4 <= Limit ? F.Peek(4) : nullptr;
    if (!p) return false;
    Value = qFromLittleEndian<qint32>(p);
    F.Skip(4);
    return true;
  };
  qint32 n = 0;
  // Every item has at least its 4-byte end position, which bounds a believable count: 1000 items
  // with 100 bytes left fail here before any loop starts.
  if (!int32At(F.Size(), n) || n < 0 || qint64(n) * 4 > F.Remaining()) return fail();
  for (qint32 i = 0; i < n; ++i) {
    const qint64 start = F.Position();
    qint32 end = 0;
    // start + 4 is the place right behind the end position itself; an item without properties ends
    // exactly there, and nothing can end earlier.
    if (!int32At(F.Size(), end) || end < start + 4 || end > F.Size()) return fail();
    const qint64 E = end;
    for (const TPropInfo* p : ItemClass.PublishedProperties) {
      if (!p->ReadsBackExactly) return fail();
      switch (p->Kind) {
        case tkInteger:
        case tkEnumeration:
        case tkSet: {
          qint32 v = 0;
          if (!int32At(E, v)) return fail();
          // A bool stored as 2 would be loaded as true and written back as 1, so it does not come
          // back as the same bytes.
          if (p->EnumNames == TEnumNames<bool>::Names && v != 0 && v != 1) return fail();
          break;
        }
        case tkFloat:
        case tkInt64: {
          const char* b = F.Position() + 8 <= E ? F.Peek(8) : nullptr;
          if (!b) return fail();
          // -0 reads as equal to a default 0 and would be written back as +0.
          if (p->Kind == tkFloat && qFromLittleEndian<quint64>(b) == (quint64(1) << 63)) return fail();
          F.Skip(8);
          break;
        }
        case tkLString:
        case tkUString: {
          qint32 count = 0;
          if (!int32At(E, count) || count < 0) return fail();
          const qint64 bytes = p->Kind == tkUString ? qint64(count) * 2 : qint64(count);
          if (F.Position() + bytes > E) return fail();
          F.Skip(bytes);
          break;
        }
        default:
          // Only the items' own end positions are moved when kept bytes change place. A nested
          // record or collection has further end positions inside, so a list with such a property
          // has to be read in full.
          return fail();
      }
    }
    // Bytes left before E belong to a longer record than the class knows. The reader would skip
    // them and a later save would lose them, so such a list cannot be kept as bytes.
    if (F.Position() != E) return fail();
  }
  return true;
}

// Calls Patch_(At, End) for the end position of every item record of a walked collection
// (see skipExactCollection) in Bytes, whose end positions count from Base.
template <class Patch>
void forEachItemEnd(const char* Bytes, qint64 Base, Patch&& Patch_) {
  // A list read at position 100 with item ends 112 and 120 is visited with Base 100 at the offsets
  // 4 and 12. The end is read before Patch_ is called, so Patch_ may overwrite the field without
  // disturbing the walk. The bytes must have passed skipExactCollection, because nothing is
  // checked here.
  const qint32 n = qFromLittleEndian<qint32>(Bytes);
  qint64 at = 4;
  for (qint32 i = 0; i < n; ++i) {
    const qint64 end = qFromLittleEndian<qint32>(Bytes + at);
    Patch_(at, end);
    at = end - Base;
  }
}

// ASCII-only case folding, as the sort order of texts asks.
int compareTextAscii(const QByteArray& a, const QByteArray& b) {
  // Letters are raised to upper case, so "_" (95) sorts behind all of them. Other bytes compare by
  // value, and where one text is the beginning of the other the shorter one comes first: "AB"
  // before "abc".
  const qsizetype n = qMin(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    unsigned char x = uchar(a[i]), y = uchar(b[i]);
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int compareTextAscii(const QString& a, const QString& b) {
  // Compares UTF-16 units, so characters outside ASCII can sort differently from the 8-bit form:
  // in code page 1252 the euro sign is 0x80 and comes before 0xE4, here it is 0x20AC and comes
  // after it.
  const qsizetype n = qMin(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    char16_t x = a[i].unicode(), y = b[i].unicode();
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Class descriptions

TClassInfo::TClassInfo(const char* Name_, const TClassInfo* Parent_, std::initializer_list<TPropInfo> Own)
    : Name(Name_), Parent(Parent_), OwnProperties(Own) {
  // One counter serves all classes, so a slot stands for a single property declaration in the
  // whole program. Derived classes share the parent's entries and with them the slots. Only
  // uniqueness matters, hence the relaxed order.
  static std::atomic<int> nextSlot{0};
  for (TPropInfo& p : OwnProperties) p.Slot = nextSlot.fetch_add(1, std::memory_order_relaxed);
  if (Parent) Properties = Parent->Properties;
  // These are pointers into OwnProperties of this class and its ancestors, so those vectors must
  // not change afterwards. The order built here, ancestors first, is also the stored order of a
  // record: swapping or inserting properties shifts everything behind them in existing data, and
  // so does adding one to a base class. Only a property added at the very end leaves old records
  // readable.
  for (const TPropInfo& p : OwnProperties) Properties.push_back(&p);
  for (const TPropInfo* p : Properties)
    if (p->Published) PublishedProperties.push_back(p);
  // Look-ups go the other way, from this class up to the root, and the first entry for a name
  // wins. A redeclared property thus hides the inherited one from FindProperty, while both stay in
  // the stored order.
  for (const TClassInfo* c = this; c; c = c->Parent)
    for (const TPropInfo& p : c->OwnProperties) LookupOrder.push_back(&p);
  for (const TPropInfo* p : LookupOrder) {
    QByteArray key(p->Name);
    // Keys are folded exactly as FindProperty folds the name it is asked for; a difference between
    // the two would make names unfindable.
    for (char& c : key)
      if (c >= 'a' && c <= 'z') c = char(c - 32);
    if (!FByName.contains(key)) FByName.insert(key, p);
    if (p->Published) {
      PublishedLookupOrder.push_back(p);
      if (!FPublishedByName.contains(key)) FPublishedByName.insert(key, p);
    }
  }
  // Runs parallel to PublishedProperties, so that copying between objects of one class needs no
  // look-up by name. The target need not be the property itself: for a hidden inherited one it is
  // the redeclaration. The name map must be filled before this.
  for (const TPropInfo* p : PublishedProperties) SelfAssignTargets.push_back(FindProperty(p->Name, false));
}

bool TClassInfo::InheritsFrom(const TClassInfo& Other) const {
  // A class counts as inheriting from itself. Addresses are compared, not names, so each class
  // must have a single description object.
  for (const TClassInfo* c = this; c; c = c->Parent)
    if (c == &Other) return true;
  return false;
}

const TPropInfo* TClassInfo::FindProperty(QByteArrayView Name_, bool PublishedOnly) const {
  // Upper-cased on the stack: sorting and copying look names up for every item.
  QVarLengthArray<char, 64> upper(Name_.size());
  for (qsizetype i = 0; i < Name_.size(); ++i) {
    const char c = Name_[i];
    upper[i] = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
  }
  const auto& map = PublishedOnly ? FPublishedByName : FByName;
  // fromRawData only wraps the stack buffer; that is enough for a search, since the map keeps
  // nothing of it. An unknown name gives nullptr.
  return map.value(QByteArray::fromRawData(upper.constData(), upper.size()), nullptr);
}

const TClassInfo& TPersistent::StaticClassInfo() {
  static const TClassInfo info("TPersistent", nullptr, {});
  return info;
}

// ---------------------------------------------------------------------------------------
// String lists

QByteArray StringListToText(const QStringList& List) {
  QByteArray text;
  // Every line gets a CR LF, the last one too. That keeps an empty list (no bytes) apart from a
  // list with one empty line (just CR LF), and TextToStringList brings both back. A line that
  // itself contains a break returns as two.
  for (const QString& line : List) {
    text += platform::toCp1252(line);
    text += "\r\n";
  }
  return text;
}

QStringList TextToStringList(const QByteArray& Text) {
  QStringList list;
  qsizetype start = 0;
  const qsizetype n = Text.size();
  qsizetype i = 0;
  while (i < n) {
    const char c = Text[i];
    if (c == '\r' || c == '\n') {
      list.append(platform::fromCp1252(Text.mid(start, i - start)));
      // CR LF is one break, and so is a CR or an LF alone: "a", CR, LF, LF, "b" gives the three
      // lines "a", empty and "b".
      if (c == '\r' && i + 1 < n && Text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  // Text behind the last break still counts as a line. Where the text ends in a break, start
  // equals n and no empty line is added.
  if (start < n) list.append(platform::fromCp1252(Text.mid(start)));
  return list;
}

// ---------------------------------------------------------------------------------------
// Record routines

bool SaveStreamableClassToStream(TPersistent* Obj, TMemoryStream& F, const QByteArray& IgnoreClass,
                                 const QByteArray& IgnoreProperty) {
  if (!Obj) return false;
  // step and childClass serve only the exception report, so they are set before the write they
  // describe; otherwise the report would name the previous value.
  int step = 0;
  const char* childClass = nullptr;
  try {
    // The end is unknown until the values are written, so a zero holds its place at P. A record
    // that starts at 100 with one integer and one empty text takes 4 + 4 + 4 bytes, and 112 is
    // entered at 100 afterwards.
    const qint64 P = F.Position();
    WriteInteger(F, 0);
    bool ok = true;
    for (const TPropInfo* p : Obj->ClassInfo().PublishedProperties) {
      switch (p->Kind) {
        case tkInteger:
          step = 1;
          WriteInteger(F, p->GetOrd(Obj));
          break;
        case tkEnumeration:
          step = 2;
          WriteInteger(F, p->GetOrd(Obj));
          break;
        case tkSet:
          step = 6;
          WriteInteger(F, p->GetOrd(Obj));
          break;
        case tkFloat:
          step = 3;
          WriteDouble(F, p->GetFloat(Obj));
          break;
        case tkInt64:
          step = 12;
          WriteInt64(F, p->GetInt64(Obj));
          break;
        case tkLString:
          step = 4;
          // An ignored text is stored as an empty one and not left out: the reader goes by order
          // alone, and a gap would shift every value behind it. PeekStr, where there is one, gives
          // the text in place and spares a copy.
          if (!IgnoreProperty.isEmpty() && sameName(p->Name, IgnoreProperty))
            WriteStr(F, QByteArray());
          else if (p->PeekStr)
            WriteStr(F, *p->PeekStr(Obj));
          else
            WriteStr(F, p->GetStr(Obj));
          break;
        case tkUString:
          step = 5;
          if (p->PeekUStr)
            WriteStrU(F, *p->PeekUStr(Obj));
          else
            WriteStrU(F, p->GetUStr(Obj));
          break;
        case tkClass: {
          step = 7;
          // An ignored object leaves no bytes at all, so the record must be loaded with the same
          // IgnoreClass, or the reader would take the following value for this object. The name
          // compared is the property's, not that of the object's class.
          if (!IgnoreClass.isEmpty() && sameName(p->Name, IgnoreClass)) break;
          if (const QByteArrayView kept = p->PeekKept ? p->PeekKept(Obj) : QByteArrayView();
              !kept.isEmpty()) {
            // A list kept as it was read goes back as those bytes, its end positions moved to
            // where it now stands.
            if (savingRefused()) {
              // Kept bytes do not pass through the collection's SaveToStream, which would have
              // refused, so the refusal is repeated here.
              ok = false;
              break;
            }
            const qint64 base = F.Position();
            // The room lies inside F's own buffer, so it is filled and patched before anything
            // else is written to F.
            char* room = F.WriteRoom(kept.size());
            std::memcpy(room, kept.data(), size_t(kept.size()));
            // Checked before the end positions are narrowed to 32 bits below; beyond the limit
            // they would wrap to wrong places.
            if (base + kept.size() > std::numeric_limits<qint32>::max())
              throw EStreamError(
                  QStringLiteral("Datensatz endet hinter 2 GiB (Position %1)").arg(base + kept.size()));
            // Kept end positions count from the start of the list. A list with an item end of 12
            // that is now written at 300 gets 312 there.
            forEachItemEnd(room, 0, [&](qint64 At, qint64 End) {
              qToLittleEndian<qint32>(qint32(End + base), room + At);
            });
            break;
          }
          // PeekObject only looks, while GetObject may make the object. Saving must not create
          // lists that nobody has asked for.
          void* o = p->PeekObject ? p->PeekObject(Obj) : p->GetObject(Obj);
          if (!o) {
            // A collection not made yet is stored as the empty one it stands for.
            if (p->PeekObject) WriteInteger(F, 0);
            break;
          }
          childClass = objectClassName(p->ObjectKind, o);
          switch (p->ObjectKind) {
            case TObjectKind::StringList:
              step = 8;
              WriteStr(F, StringListToText(*static_cast<QStringList*>(o)));
              break;
            case TObjectKind::Stream: {
              step = 9;
              const QByteArray& bytes = static_cast<TMemoryStream*>(o)->Bytes();
              WriteInteger(F, qint32(bytes.size()));
              F.Write(bytes.constData(), bytes.size());
              break;
            }
            case TObjectKind::Collection:
              step = 10;
              // After a child has failed, later records and collections are no longer written, yet
              // the record is still closed with its end position. The false result is what tells
              // the caller that the bytes are incomplete.
              if (ok) ok = static_cast<TStreamableCollection*>(o)->SaveToStream(F);
              break;
            case TObjectKind::Record:
              step = 11;
              if (ok) ok = static_cast<TStreamableClass*>(o)->SaveToStream(F);
              break;
            case TObjectKind::Other:
            case TObjectKind::None:
              Logger->Write(QStringLiteral("SaveStreamableClassToStream... Class unknown!"));
              break;
          }
          break;
        }
        default:
          break;
      }
    }
    const qint64 E = F.Position();
    // End positions are 32-bit: a stream beyond 2 GiB cannot hold a readable record.
    if (E > std::numeric_limits<qint32>::max())
      throw EStreamError(QStringLiteral("Datensatz endet hinter 2 GiB (Position %1)").arg(E));
    // Goes back to fill in the reserved end position and then returns to E; without the second
    // move the next write would land on this record's first value.
    F.SetPosition(P);
    WriteInteger(F, qint32(E));
    F.SetPosition(E);
    return ok;
  } catch (const std::exception& e) {
    const QString text = exceptionText(e);
    protocol(ptException, QStringLiteral("SaveStreamableClassToStream... (%1 %2) %3")
                              .arg(QLatin1String(Obj->ClassName()))
                              .arg(step)
                              .arg(text));
    if (childClass)
      protocol(ptException, QStringLiteral("SaveStreamableClassToStream... aChildObject = (%1) %2")
                                .arg(QLatin1String(childClass), text));
    return false;
  }
}

namespace {

// Records that hold collections of their own class (folder trees) nest as deep as the data
// says; a stored record deeper than this is refused rather than run off the stack.
constexpr int kMaxRecordDepth = 200;
thread_local int gRecordDepth = 0;

// Counts on entry and uncounts on every way out, an exception included. The count is per thread,
// as the stack is that it protects.
struct TDepthGuard {
  TDepthGuard() { ++gRecordDepth; }
  ~TDepthGuard() { --gRecordDepth; }
};

}  // namespace

// Values are taken by position in the order of the class description until the record's end. A
// record from a class with fewer properties ends early, and the remaining properties keep the
// values they had. A longer one is skipped to its end and marks the object read-only, since saving
// it would lose the unknown rest.
bool LoadStreamableClassFromStream(TPersistent* Obj, TMemoryStream& F, bool& IsReadOnly,
                                   const QByteArray& IgnoreClass) {
  if (!Obj) return false;
  IsReadOnly = false;
  const char* propName = "";
  TDepthGuard depth;
  TRepeatScope repeated;
  try {
    // The guard has counted this record already, so nesting levels 1 to 200 pass and level 201
    // throws.
    if (gRecordDepth > kMaxRecordDepth)
      throw EStreamError(QStringLiteral("Datensätze zu tief verschachtelt an Position %1").arg(F.Position()));
    const qint64 start = F.Position();
    const qint64 E = ReadInteger(F);
    // A record ends after its own end position and inside the stream; anything else is a
    // broken record, not a position to seek to.
    if (E < start + 4 || E > F.Size())
      throw EStreamError(
          QStringLiteral("Ungültige Endposition %1 des Datensatzes an Position %2").arg(E).arg(start));
    bool ok = true;
    // A value that reaches past the record's end means a damaged length or end position: the
    // reader would otherwise take the next record's bytes and seek back as if all were well.
    const auto room = [&](qint64 Bytes) {
      // With E = 120 and the position at 114, an 8-byte value would end at 122 and throws, while a
      // 4-byte value ending at 118 passes.
      if (F.Position() + Bytes > E)
        throw EStreamError(QStringLiteral("Wert reicht über das Ende des Datensatzes an Position %1 hinaus")
                               .arg(F.Position()));
    };
    for (const TPropInfo* p : Obj->ClassInfo().Properties) {
      if (F.Position() >= E) {
        F.SetPosition(E);
        return ok;
      }
      if (!p->Published) continue;
      propName = p->Name;
      switch (p->Kind) {
        case tkInteger:
        case tkEnumeration:
        case tkSet: {
          room(4);
          const qint32 v = ReadInteger(F);
          // The value is read even where no setter exists, because the position has to move past
          // it for the next property.
          if (p->SetOrd) p->SetOrd(Obj, v);
          break;
        }
        case tkFloat: {
          room(8);
          const double v = ReadDouble(F);
          if (p->SetFloat) p->SetFloat(Obj, v);
          break;
        }
        case tkInt64: {
          room(8);
          const qint64 v = ReadInt64(F);
          if (p->SetInt64) p->SetInt64(Obj, v);
          break;
        }
        case tkLString: {
          QByteArray v = readRecordStr(F, p->Slot);
          if (p->SetStr) p->SetStr(Obj, std::move(v));
          break;
        }
        case tkUString: {
          QString v = readRecordStrU(F, p->Slot);
          if (p->SetUStr) p->SetUStr(Obj, std::move(v));
          break;
        }
        case tkClass: {
          if (!IgnoreClass.isEmpty() && sameName(p->Name, IgnoreClass)) break;
          // Only properties with SetKept can hold a list as bytes. The branch is taken while no
          // list has been made; a list that exists already is filled in place further down.
          if (p->SetKept && (!p->PeekKept(Obj).isEmpty() || !p->PeekObject(Obj))) {
            // A list not made yet: an empty one stays unmade, one that reads back exactly is
            // kept as its bytes until asked for; anything else is made and read below.
            const qint64 from = F.Position();
            const char* count = F.Peek(4);
            if (count && qFromLittleEndian<qint32>(count) == 0) {
              F.Skip(4);
              // Storing nothing also drops bytes kept from an earlier load, which would otherwise
              // survive an empty list.
              p->SetKept(Obj, {});
              break;
            }
            // On success F stands behind the list, which gives its size. The bytes are then copied
            // out, since F's buffer does not belong to the object and may be gone before the list
            // is asked for.
            if (skipExactCollection(p->KeptItemClass(), F)) {
              const qint64 size = F.Position() - from;
              F.SetPosition(from);
              QVarLengthArray<char, 1024> kept(size);
              std::memcpy(kept.data(), F.Peek(size), size_t(size));
              F.Skip(size);
              forEachItemEnd(kept.data(), from, [&](qint64 At, qint64 End) {
                // End positions are turned from stream positions into distances from the list's
                // start: read at 300, an item end of 312 is kept as 12. Saving adds the new place
                // again, and LoadKeptCollection reads from a stream that starts at 0.
                qToLittleEndian<qint32>(qint32(End - from), kept.data() + At);
              });
              p->SetKept(Obj, QByteArrayView(kept.data(), size));
              break;
            }
            // Bytes from an earlier load are dropped before the list is made, so that it does not
            // start from old content.
            p->SetKept(Obj, {});
          }
          void* o = p->PeekObject ? p->PeekObject(Obj) : p->GetObject(Obj);
          if (!o && p->PeekObject) {
            // A stored empty collection leaves one that is not made yet as it is; any other
            // count (sound or not) goes to the collection's own reader.
            const char* count = F.Peek(4);
            if (count && qFromLittleEndian<qint32>(count) == 0) {
              F.Skip(4);
              break;
            }
            o = p->GetObject(Obj);
          }
          if (!o) break;
          switch (p->ObjectKind) {
            case TObjectKind::StringList:
              *static_cast<QStringList*>(o) = TextToStringList(readRecordStr(F));
              break;
            case TObjectKind::Stream: {
              const qint32 n = ReadInteger(F);
              if (n <= 0) break;
              // Peek gives nothing when fewer than n bytes are left, so a damaged length is found
              // before the target stream is touched.
              const char* bytes = F.Peek(n);
              if (!bytes)
                throw EStreamError(QStringLiteral("Stream-Lesefehler an Position ") +
                                   QString::number(F.Position()));
              auto* s = static_cast<TMemoryStream*>(o);
              s->SetPosition(0);
              s->Write(bytes, n);
              F.Skip(n);
              break;
            }
            case TObjectKind::Collection:
              // One failed child makes the whole result false and stops the reading of later
              // records and collections; the object may then be partly filled.
              if (ok) ok = static_cast<TStreamableCollection*>(o)->LoadFromStream(F);
              break;
            case TObjectKind::Record:
              if (ok) ok = static_cast<TStreamableClass*>(o)->LoadFromStream(F);
              break;
            case TObjectKind::Other:
            case TObjectKind::None:
              break;
          }
          break;
        }
        default:
          break;
      }
      // Texts and objects carry their own length and are checked on reading only against the
      // stream. This finds the ones that ran past the record's end, which room() could not know
      // beforehand.
      room(0);
    }
    // With E = 140 and the last known value ending at 132, eight bytes belong to properties this
    // class does not have. Moving to E keeps the next record readable.
    if (F.Position() < E) IsReadOnly = true;
    F.SetPosition(E);
    return ok;
  } catch (const std::exception& e) {
    protocol(ptException, QStringLiteral("LoadStreamableClassFromStream... (%1, %2, Position %3) %4")
                              .arg(QLatin1String(Obj->ClassName()), QLatin1String(propName))
                              .arg(F.Position())
                              .arg(exceptionText(e)));
    // F stays where reading failed and not at the record's end. That is why a collection gives up
    // its remaining items after a failure.
    return false;
  }
}

// Pairs the properties by name, so source and target may be of different classes. Published
// properties of the source are copied to whatever property of that name the target has, published
// or not. Those the target lacks are skipped, and those only the target has keep their values.
void AssignStreamableClass(const TPersistent* Source, TPersistent* Target, bool WithNewID,
                           const QByteArray& IgnoreClassName) {
  if (!Source) {
    protocol(ptError, QStringLiteral("AssignStreamableClass... SourceClass = nil!"));
    return;
  }
  if (!Target) {
    protocol(ptError, QStringLiteral("AssignStreamableClass... TargetClass = nil! ") +
                          QLatin1String(Source->ClassName()));
    return;
  }
  try {
    const TClassInfo& targetClass = Target->ClassInfo();
    const TClassInfo& sourceClass = Source->ClassInfo();
    const bool sameClass = &targetClass == &sourceClass;
    for (size_t i = 0; i < sourceClass.PublishedProperties.size(); ++i) {
      const TPropInfo* p = sourceClass.PublishedProperties[i];
      const TPropInfo* t =
          sameClass ? sourceClass.SelfAssignTargets[i] : targetClass.FindProperty(p->Name, false);
      if (!t) continue;
      switch (p->Kind) {
        case tkInteger:
        case tkEnumeration:
        case tkSet:
          // The setter decides, not the kind: an integer can go into an enumeration, while a
          // target without an ordinal setter is passed over.
          if (t->SetOrd) t->SetOrd(Target, p->GetOrd(Source));
          break;
        case tkFloat:
          if (t->SetFloat) t->SetFloat(Target, p->GetFloat(Source));
          break;
        case tkInt64:
          if (t->SetInt64) t->SetInt64(Target, p->GetInt64(Source));
          break;
        case tkLString:
        case tkUString: {
          // Between 8-bit and 16-bit texts the value goes through code page 1252, so a character
          // outside that page cannot survive the way into an 8-bit property.
          if (t->Kind == tkLString && t->SetStr)
            t->SetStr(Target,
                      p->Kind == tkLString ? p->GetStr(Source) : platform::toCp1252(p->GetUStr(Source)));
          else if (t->Kind == tkUString && t->SetUStr)
            t->SetUStr(Target,
                       p->Kind == tkUString ? p->GetUStr(Source) : platform::fromCp1252(p->GetStr(Source)));
          // Comes after the plain copy and overwrites it. Only the property named ID gets a new
          // number; a GUID is copied as it is. The wish is handed on to nested collections, but a
          // nested record uses its plain Assign and keeps its ID.
          if (WithNewID && qstricmp(p->Name, "ID") == 0) {
            if (t->SetStr)
              t->SetStr(Target, newUniqueNumber());
            else if (t->SetUStr)
              t->SetUStr(Target, QString::fromLatin1(newUniqueNumber()));
          }
          break;
        }
        case tkClass: {
          // Copying bytes is allowed only where copying item by item would give the same list: the
          // same item class, no new IDs, no class to leave out, and two different objects.
          if (p->PeekKept && t->Kind == tkClass && t->SetKept && Source != Target && !WithNewID &&
              IgnoreClassName.isEmpty() && t->KeptItemClass == p->KeptItemClass) {
            // Between two lists not made yet, the kept bytes (or their absence) are the copy.
            const QByteArrayView kept = p->PeekKept(Source);
            const bool sourceMade = kept.isEmpty() && p->PeekObject(Source);
            const bool targetMade = t->PeekKept(Target).isEmpty() && t->PeekObject(Target);
            if (!sourceMade && !targetMade) {
              t->SetKept(Target, kept);
              break;
            }
          }
          void* so = p->PeekObject ? p->PeekObject(Source) : p->GetObject(Source);
          if (!so && p->PeekObject) {
            // An empty source not made yet: a target not made yet is as empty already.
            if (t->Kind != tkClass || (t->PeekObject && !t->PeekObject(Target))) break;
            // The target's list exists and may hold items, so the empty source list has to be made
            // after all: its assignment is what empties the target.
            so = p->GetObject(Source);
          }
          if (!so) break;
          // Here the name compared is that of the object's class, whereas saving and loading
          // compare IgnoreClass with the property's name.
          if (!IgnoreClassName.isEmpty() && sameName(objectClassName(p->ObjectKind, so), IgnoreClassName))
            break;
          if (t->Kind != tkClass) break;
          void* to = t->GetObject(Target);
          // The same object on both sides has nothing to copy.
          if (!to || to == so) break;
          switch (p->ObjectKind) {
            case TObjectKind::StringList:
              if (t->ObjectKind == TObjectKind::StringList)
                *static_cast<QStringList*>(to) = *static_cast<const QStringList*>(so);
              break;
            case TObjectKind::Stream:
              if (t->ObjectKind == TObjectKind::Stream)
                static_cast<TMemoryStream*>(to)->SetBytes(static_cast<TMemoryStream*>(so)->Bytes());
              break;
            case TObjectKind::Collection:
              if (t->ObjectKind == TObjectKind::Collection) {
                auto* tc = static_cast<TStreamableCollection*>(to);
                if (WithNewID)
                  tc->AssignWithNewID(static_cast<TStreamableCollection*>(so));
                else
                  tc->Assign(static_cast<TStreamableCollection*>(so));
              }
              break;
            case TObjectKind::Record:
              if (t->ObjectKind == TObjectKind::Record)
                static_cast<TStreamableClass*>(to)->Assign(static_cast<TStreamableClass*>(so));
              break;
            case TObjectKind::Other:
              // IgnoreClassName works on this level only; the nested object is copied with an
              // empty one, while WithNewID is passed on.
              if (t->ObjectKind == TObjectKind::Other)
                AssignStreamableClass(static_cast<TPersistent*>(so), static_cast<TPersistent*>(to), WithNewID,
                                      QByteArray());
              break;
            case TObjectKind::None:
              break;
          }
          break;
        }
        default:
          break;
      }
    }
  } catch (const std::exception& e) {
    protocol(ptException, QStringLiteral("AssignStreamableClass... %1 / %2 / %3")
                              .arg(exceptionText(e), QLatin1String(Source->ClassName()),
                                   QLatin1String(Target->ClassName())));
  }
}

// Adds up the stored size of the values. An integer, a double and the 8-bit text "abc" give 4 + 8
// + (4 + 3) = 19. The record's own end position, string lists and streams are not part of the sum,
// so it is not the length of the saved record.
int StreamableClassSize(TPersistent* Obj, const QByteArray& IgnoreClass) {
  if (!Obj) return 0;
  int size = 0;
  try {
    for (const TPropInfo* p : Obj->ClassInfo().PublishedProperties) {
      switch (p->Kind) {
        case tkInteger:
        case tkEnumeration:
        case tkSet:
          size += 4;
          break;
        case tkFloat:
        case tkInt64:
          size += 8;
          break;
        case tkLString:
          size += 4 + int(p->GetStr(Obj).size());
          break;
        case tkUString:
          size += 4 + 2 * int(p->GetUStr(Obj).size());
          break;
        case tkClass: {
          if (!IgnoreClass.isEmpty() && sameName(p->Name, IgnoreClass)) break;
          // A kept list of two items with 6 bytes of values each is 4 + 2 * (4 + 6) = 24 bytes
          // long; less two end positions that leaves 16, the same as the made list's Size() of 4 +
          // 6 + 6.
          if (const QByteArrayView kept = p->PeekKept ? p->PeekKept(Obj) : QByteArrayView();
              !kept.isEmpty()) {
            // As the made list would count itself: its items without their end positions.
            size += int(kept.size()) - 4 * qFromLittleEndian<qint32>(kept.data());
            break;
          }
          void* o = p->PeekObject ? p->PeekObject(Obj) : p->GetObject(Obj);
          if (!o) {
            // A list not made yet counts as the 4-byte zero that saving writes for it.
            if (p->PeekObject) size += 4;
            break;
          }
          if (p->ObjectKind == TObjectKind::Collection)
            size += static_cast<TStreamableCollection*>(o)->Size();
          else if (p->ObjectKind == TObjectKind::Record)
            size += static_cast<TStreamableClass*>(o)->Size();
          break;
        }
        default:
          break;
      }
    }
  } catch (const std::exception& e) {
    protocol(ptException, QStringLiteral("StreamableClassSize... %1 / %2")
                              .arg(QLatin1String(Obj->ClassName()), exceptionText(e)));
  }
  return size;
}

// ---------------------------------------------------------------------------------------
// Collections made on demand

quintptr TOnDemandHolder::keptBlock(QByteArrayView Bytes) {
  if (Bytes.isEmpty()) return 0;
  // The block is a 64-bit length followed by the bytes themselves, so a single word in the holder
  // is enough for both.
  auto* block = static_cast<qint64*>(std::malloc(sizeof(qint64) + size_t(Bytes.size())));
  if (!block) throw std::bad_alloc();
  *block = Bytes.size();
  std::memcpy(block + 1, Bytes.data(), size_t(Bytes.size()));
  // The tag marks the word as a block of bytes. It must lie in a bit that malloc's alignment
  // leaves zero, because freeKept clears it to get the address back. Zero stands for nothing kept.
  return reinterpret_cast<quintptr>(block) | kKeptTag;
}

void TOnDemandHolder::freeKept(quintptr Bits) {
  // A word without the tag is no block from keptBlock and is left alone; the address is valid for
  // free() only after the tag is removed.
  if (Bits & kKeptTag) std::free(reinterpret_cast<void*>(Bits & ~kKeptTag));
}

// The stream wraps Kept without copying, so the bytes must stay alive until the read is over.
// Their end positions count from the list's start, which is position 0 of this stream. There is no
// result: a failure shows only in the protocol.
void LoadKeptCollection(TStreamableCollection* Collection, QByteArrayView Kept) {
  // The bytes were walked when they were kept: they read whole.
  TMemoryStream F(QByteArray::fromRawData(Kept.data(), Kept.size()));
  if (!Collection->LoadFromStream(F) || F.Position() != F.Size())
    protocol(ptException, QLatin1String(Collection->ClassName()) +
                              QStringLiteral(".LoadFromStream... gespeicherte Liste nicht lesbar"));
}

// ---------------------------------------------------------------------------------------
// TStreamableClass

VELMORA_PROPERTIES(TStreamableClass, published<&Self::FInteger1>("Integer1"))

TStreamableClass::TStreamableClass(TPersistent* AOwner) : FOwner(AOwner) {
  countCreate(this);
}

TStreamableClass::~TStreamableClass() {
  countDestroy(this);
}

void TStreamableClass::Change() {
  // Set before the handler runs, so that a handler which looks at the object already sees it as
  // changed.
  Changed = true;
  if (OnChange) OnChange(this);
}

void TStreamableClass::OnChanged(TPersistent*) {
  // Takes a sender as OnChange handlers do, so a contained object's change can be passed on as a
  // change of this one.
  Change();
}

void TStreamableClass::Assign(const TPersistent* Source) {
  AssignStreamableClass(Source, this, false, QByteArray());
}

bool TStreamableClass::LoadFromStream(TMemoryStream& F) {
  return LoadStreamableClassFromStream(this, F, FIsReadOnly);
}

bool TStreamableClass::SaveToStream(TMemoryStream& F) {
  if (savingRefused()) return false;
  return SaveStreamableClassToStream(this, F);
}

QByteArray TStreamableClass::SaveToString() {
  try {
    TMemoryStream F;
    // Empty bytes mean failure and cannot be mistaken for a record, which has at least its 4-byte
    // end position.
    if (!SaveToStream(F)) return QByteArray();
    return F.Bytes();
  } catch (const std::exception& e) {
    protocol(ptException, QStringLiteral("TVelmoraServer.SaveToString... ") + exceptionText(e));
    return QByteArray();
  }
}

bool TStreamableClass::LoadFromString(const QByteArray& Source) {
  // Empty input is refused before the object is touched. Otherwise the record must begin at the
  // first byte of Source, since its end positions count from there.
  if (Source.isEmpty()) return false;
  TMemoryStream F(Source);
  return LoadFromStream(F);
}

int TStreamableClass::Size() {
  return StreamableClassSize(this);
}

// ---------------------------------------------------------------------------------------
// TCollectionItem / TCollection

VELMORA_PROPERTIES(TCollectionItem)

TCollectionItem::TCollectionItem(TCollection* Collection) {
  SetCollection(Collection);
}

TCollectionItem::~TCollectionItem() {
  // An item may be deleted directly and then takes itself out of its collection. Delete and Clear
  // of the collection unlink it beforehand, so that this call finds nothing to do.
  SetCollection(nullptr);
}

void TCollectionItem::SetCollection(TCollection* Value) {
  if (Value == FCollection) return;
  if (FCollection) {
    auto& items = FCollection->FItems;
    auto it = std::find(items.begin(), items.end(), this);
    if (it != items.end()) items.erase(it);
    // Tells apart states with equal counts: if one item leaves this way and another is added,
    // Count() is as before, but look-ups built earlier no longer fit. TIDCollection compares this
    // number to notice it.
    ++FCollection->FDetachCount;
  }
  FCollection = Value;
  if (FCollection) {
    // The item goes to the end, so the present size is its index. The hint is only a first guess
    // for IndexOfLiving and may become outdated later.
    FIndexHint = int(FCollection->FItems.size());
    FCollection->FItems.push_back(this);
  }
}

int TCollectionItem::Index() const {
  return FCollection ? FCollection->IndexOfLiving(this) : -1;
}

VELMORA_PROPERTIES(TCollection)

TCollection::TCollection(TItemClass ItemClass) : FItemClass(ItemClass) {}

TCollection::~TCollection() {
  // Named with its class because the derived parts are already gone here. What a derived Clear
  // does in addition has to happen in the derived destructor.
  TCollection::Clear();
}

int TCollection::IndexOf(const TCollectionItem* Item) const {
  // Compares pointers only: callers ask whether an item they hold still exists.
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : int(it - FItems.begin());
}

int TCollection::IndexOfLiving(const TCollectionItem* Item) const {
  if (!Item) return -1;
  // Items stay where they were unless one before them left (one place down) or the list was
  // re-sorted; only then is the list searched.
  const int hint = Item->FIndexHint;
  const int count = Count();
  // The hint is believed only after a look at the list. If one item before an item with hint 7 was
  // deleted, it now stands at 6, and the second test finds and stores that. After two deletions
  // both tests miss, and the search corrects the hint to 5.
  if (hint >= 0 && hint < count && FItems[size_t(hint)] == Item) return hint;
  if (hint >= 1 && hint - 1 < count && FItems[size_t(hint - 1)] == Item) return Item->FIndexHint = hint - 1;
  const int index = IndexOf(Item);
  if (index >= 0) Item->FIndexHint = index;
  return index;
}

TCollectionItem* TCollection::Add() {
  // Create passes this collection to the item's constructor, which enters itself through
  // SetCollection; adding it here again would list it twice.
  return FItemClass.Create(this);
}

TCollectionItem* TCollection::Insert(int Index) {
  TCollectionItem* item = Add();
  // The item is appended first and then moved. With an index outside the list Move does nothing,
  // and the item stays at the end.
  Move(Count() - 1, Index);
  return item;
}

void TCollection::Delete(int Index) {
  if (Index < 0 || Index >= Count()) return;
  TCollectionItem* item = FItems[size_t(Index)];
  // The item is taken out and unlinked before it is deleted, so its destructor does not search the
  // list. The detach count stays as it is: removal by this path is visible in Count() alone.
  FItems.erase(FItems.begin() + Index);
  item->FCollection = nullptr;
  delete item;
}

void TCollection::Clear() {
  // Raised once for all items, so that look-ups built before this count as outdated. The list is
  // swapped out first, and whatever looks at the collection while its items are being destroyed
  // finds it empty.
  ++FDetachCount;
  std::vector<TCollectionItem*> items;
  items.swap(FItems);
  for (TCollectionItem* item : items) {
    item->FCollection = nullptr;
    delete item;
  }
}

void TCollection::Move(int FromIndex, int ToIndex) {
  if (FromIndex < 0 || FromIndex >= Count() || ToIndex < 0 || ToIndex >= Count() || FromIndex == ToIndex)
    return;
  TCollectionItem* item = FItems[size_t(FromIndex)];
  FItems.erase(FItems.begin() + FromIndex);
  // ToIndex is the place in the finished list. Moving 0 to 2 in A B C leaves B C after the removal
  // and B C A after the insertion.
  FItems.insert(FItems.begin() + ToIndex, item);
}

// ---------------------------------------------------------------------------------------
// TStreamableCollectionItem

VELMORA_PROPERTIES(TStreamableCollectionItem, published<&Self::FIntegerA>("IntegerA"))

TStreamableCollectionItem::TStreamableCollectionItem(TCollection* Collection) : TCollectionItem(Collection) {
  countCreate(this);
}

TStreamableCollectionItem::~TStreamableCollectionItem() {
  countDestroy(this);
}

void TStreamableCollectionItem::Change() {
  // Inside an update block a change is neither marked nor reported, so copying or loading many
  // properties does not call the handler for each one.
  if (UpdateCount > 0) return;
  Changed = true;
  if (OnChange) OnChange(this);
}

void TStreamableCollectionItem::OnChanged(TPersistent*) {
  Change();
}

void TStreamableCollectionItem::Assign(const TPersistent* Source) {
  // The block spans the whole copy, because otherwise each setter that calls Change would report
  // an item that is only half filled.
  BeginUpdate();
  AssignStreamableClass(Source, this, false, QByteArray());
  EndUpdate();
}

void TStreamableCollectionItem::AssignWithNewID(const TPersistent* Source) {
  BeginUpdate();
  AssignStreamableClass(Source, this, true, QByteArray());
  EndUpdate();
}

void TStreamableCollectionItem::AssignAndIgnoreClass(const TPersistent* Source,
                                                     const QByteArray& IgnoreClassName) {
  BeginUpdate();
  AssignStreamableClass(Source, this, false, IgnoreClassName);
  EndUpdate();
}

bool TStreamableCollectionItem::LoadFromStream(TMemoryStream& F, const QByteArray& IgnoreClass) {
  BeginUpdate();
  const bool ok = LoadStreamableClassFromStream(this, F, FIsReadOnly, IgnoreClass);
  EndUpdate();
  // Comes after the block is closed, so that a mark set up to then does not remain on an item that
  // has just been read.
  Changed = false;
  return ok;
}

bool TStreamableCollectionItem::SaveToStream(TMemoryStream& F, const QByteArray& IgnoreClass,
                                             const QByteArray& IgnoreProperty) {
  if (savingRefused()) return false;
  const bool ok = SaveStreamableClassToStream(this, F, IgnoreClass, IgnoreProperty);
  Changed = false;
  return ok;
}

int TStreamableCollectionItem::Size(const QByteArray& IgnoreClass) {
  return StreamableClassSize(this, IgnoreClass);
}

QByteArray TStreamableCollectionItem::SaveToString(const QByteArray& IgnoreClass) {
  if (savingRefused()) return QByteArray();
  try {
    TMemoryStream F;
    if (!SaveToStream(F, IgnoreClass)) return QByteArray();
    return F.Bytes();
  } catch (const std::exception& e) {
    protocol(ptException,
             QLatin1String(ClassName()) + QStringLiteral(".SaveToString... ") + exceptionText(e));
    return QByteArray();
  }
}

bool TStreamableCollectionItem::LoadFromString(const QByteArray& Source, const QByteArray& IgnoreClass) {
  if (Source.isEmpty()) return false;
  TMemoryStream F(Source);
  return LoadFromStream(F, IgnoreClass);
}

// ---------------------------------------------------------------------------------------
// TSortableCollection / TStreamableCollection

VELMORA_PROPERTIES(TSortableCollection)

void TSortableCollection::Sort(const QByteArray& aPropName) {
  if (Count() < 2 || aPropName.isEmpty()) return;
  // The property name and the kind are members that Compare reads during the sort, so one
  // collection cannot run two sorts at the same time.
  PropName = aPropName;
  try {
    // The first item's class decides whether the property exists and of what kind it is; Compare
    // then looks the name up in each item's own class.
    const TPropInfo* p = Items(0)->ClassInfo().FindProperty(aPropName, true);
    if (!p) return;
    SortTypeKind = p->Kind;
    switch (SortTypeKind) {
      // Values of these kinds have no order, so the list stays as it is.
      case tkClass:
      case tkMethod:
      case tkVariant:
      case tkArray:
      case tkRecord:
      case tkInterface:
      case tkDynArray:
      case tkClassRef:
      case tkPointer:
      case tkProcedure:
        return;
      default:
        break;
    }
    // Set only after the early returns, since each of them would leave the wait cursor standing.
    WaitCursor();
    // A stable sort gives exactly the order of repeated neighbour swaps of greater items.
    std::stable_sort(ItemList().begin(), ItemList().end(),
                     [&](TCollectionItem* a, TCollectionItem* b) { return Compare(a, b, PropName) < 0; });
    RestoreCursor();
  } catch (const std::exception& e) {
    RestoreCursor();
    protocol(ptException, QStringLiteral("TSortableCollection.Sort... ") + exceptionText(e));
  }
}

int TSortableCollection::Compare(TCollectionItem*, TCollectionItem*, const QByteArray&) {
  // Everything counts as equal here, and the stable sort then keeps the present order. An order
  // comes only from a derived Compare.
  return 0;
}

VELMORA_PROPERTIES(TStreamableCollection)

TStreamableCollection::TStreamableCollection(TItemClass ItemClass) : TSortableCollection(ItemClass) {
  // Items are later cast to TStreamableCollectionItem without a test, so the item class must
  // descend from it. The check exists only in builds with assertions.
  Q_ASSERT(ItemClass.Info && ItemClass.Info().InheritsFrom(TStreamableCollectionItem::StaticClassInfo()));
  countCreate(this);
}

TStreamableCollection::~TStreamableCollection() {
  // Items must not call back into a collection that is going away.
  Clear();
  countDestroy(this);
}

TStreamableCollectionItem* TStreamableCollection::Add() {
  auto* item = static_cast<TStreamableCollectionItem*>(TSortableCollection::Add());
  // Every change an item reports reaches the collection's OnChanged. Items made by other means
  // than this Add would lack the link.
  item->OnChange = [this](TPersistent* Sender) { OnChanged(Sender); };
  Change();
  return item;
}

void TStreamableCollection::Delete(int Index) {
  TSortableCollection::Delete(Index);
  Change();
}

void TStreamableCollection::Clear() {
  // Clearing is silent: loading, assigning and the destructor use it without reporting.
  // ClearAndChange is the form that reports.
  TSortableCollection::Clear();
}

void TStreamableCollection::ClearAndChange() {
  Clear();
  Change();
}

void TStreamableCollection::Change() {
  if (UpdateCount > 0) return;
  Changed = true;
  if (OnChange) OnChange(this);
}

const TPropInfo* TStreamableCollection::sortProperty(const TCollectionItem* Item,
                                                     const QByteArray& aPropName) {
  const TClassInfo* cls = &Item->ClassInfo();
  // Sorting asks for the same class and name at each comparison, so the last answer is kept, a
  // nullptr for an unknown property included. In a list of mixed item classes the answer is looked
  // up again each time the class changes.
  if (cls != FSortClass || aPropName != FSortName) {
    FSortClass = cls;
    FSortName = aPropName;
    FSortProp = cls->FindProperty(aPropName, true);
  }
  return FSortProp;
}

int TStreamableCollection::Compare(TCollectionItem* Item1, TCollectionItem* Item2,
                                   const QByteArray& aPropName) {
  const TPropInfo* p1 = sortProperty(Item1, aPropName);
  const TPropInfo* p2 = sortProperty(Item2, aPropName);
  if (!p1 || !p2) return 0;
  switch (SortTypeKind) {
    case tkInteger:
    case tkEnumeration: {
      if (!p1->GetOrd || !p2->GetOrd) return 0;
      // Taken in 64 bits because 2147483647 - (-1) does not fit into 32 and would turn the order
      // round.
      const qint64 d = qint64(p1->GetOrd(Item1)) - qint64(p2->GetOrd(Item2));
      return d < 0 ? -1 : (d > 0 ? 1 : 0);
    }
    case tkInt64: {
      if (!p1->GetInt64 || !p2->GetInt64) return 0;
      const qint64 a = p1->GetInt64(Item1), b = p2->GetInt64(Item2);
      return a < b ? -1 : (a > b ? 1 : 0);
    }
    case tkFloat: {
      if (!p1->GetFloat || !p2->GetFloat) return 0;
      const double a = p1->GetFloat(Item1), b = p2->GetFloat(Item2);
      if (std::isnan(a) || std::isnan(b)) return -1;
      return a < b ? -1 : (a > b ? 1 : 0);
    }
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      // SortTypeKind came from the first item, but each item may be of its own class, so the
      // actual kinds decide. A pair of one 8-bit and one 16-bit text counts as equal.
      if (p1->Kind == tkUString && p2->Kind == tkUString)
        return compareTextAscii(p1->GetUStr(Item1), p2->GetUStr(Item2));
      if (p1->Kind == tkLString && p2->Kind == tkLString)
        return compareTextAscii(p1->GetStr(Item1), p2->GetStr(Item2));
      return 0;
    default:
      // Kinds that Sort lets through but that have no case here, such as sets, compare as equal
      // and keep their order.
      return 0;
  }
}

void TStreamableCollection::assignItems(const TPersistent* Source, bool WithNewID) {
  // Anything that is no streamable collection is ignored without a report, which makes the cast
  // below valid.
  if (!Source || !Source->InheritsFrom(TStreamableCollection::StaticClassInfo())) return;
  const auto* src = static_cast<const TStreamableCollection*>(Source);
  // Stops before Clear, which would delete the very items that are to be copied.
  if (src == this) return;
  try {
    // The handler runs while the old items are still there; after this they are gone.
    if (OnAssign) OnAssign(this);
    Clear();
    for (TCollectionItem* item : *src) {
      // The copies are of this collection's item class. From source items of another class they
      // take the properties whose names both have.
      TStreamableCollectionItem* copy = Add();
      if (WithNewID)
        copy->AssignWithNewID(item);
      else
        copy->Assign(item);
    }
  } catch (const std::exception& e) {
    protocol(ptException, QStringLiteral("TStreamableCollection.Assign... ") + exceptionText(e));
  }
}

void TStreamableCollection::Assign(const TPersistent* Source) {
  assignItems(Source, false);
}

void TStreamableCollection::AssignWithNewID(const TPersistent* Source) {
  assignItems(Source, true);
}

bool TStreamableCollection::LoadFromStream(TMemoryStream& F, const QByteArray& IgnoreClass) {
  (void)IgnoreClass;
  BeginUpdate();
  bool ok = false;
  TRepeatScope repeated;
  try {
    // The old items go before anything is read, so a failed load does not bring them back: the
    // collection then holds only the items read before the failure.
    Clear();
    // A count cut short is no count (a two-byte rest would read as zero items).
    if (F.Remaining() > 0 && F.Remaining() < 4)
      throw EStreamError(QStringLiteral("Stream-Lesefehler an Position ") + QString::number(F.Position()));
    const qint32 n = ReadInteger(F);
    // Every item record takes at least its 4-byte end position.
    if (n < 0 || qint64(n) * 4 > F.Remaining())
      throw EStreamError(QStringLiteral("Ungültige Anzahl %1 an Position %2").arg(n).arg(F.Position() - 4));
    // Comes after the check of the count, so a damaged count cannot ask for memory that the stream
    // could never fill.
    if (n > 0) ItemList().reserve(size_t(n));
    // An item that fails leaves the stream at no known place: what follows cannot be read,
    // and a table that lost items must not pass for a sound one.
    for (qint32 i = 0; i < n; ++i) {
      // A shortcut that has added and read the item itself when it returns true. When it returns
      // false, F must still stand at the record's start, because the general way below reads from
      // there.
      if (readItemDirectly(F)) continue;
      TStreamableCollectionItem* item = Add();
      if (!item->LoadFromStream(F)) {
        // Takes out only the half-read last item. The ones before it stay, and the exception makes
        // the result false.
        TSortableCollection::Delete(Count() - 1);
        throw EStreamError(QStringLiteral("Eintrag %1 von %2 nicht lesbar").arg(i + 1).arg(n));
      }
    }
    Changed = false;
    ok = true;
  } catch (const std::exception& e) {
    protocol(ptException,
             QLatin1String(ClassName()) + QStringLiteral(".LoadFromStream... ") + exceptionText(e));
  }
  EndUpdate();
  return ok;
}

bool TStreamableCollection::SaveToStream(TMemoryStream& F, const QByteArray& IgnoreProperty) {
  if (savingRefused()) return false;
  try {
    // The count comes first because LoadFromStream and skipExactCollection both start from it.
    WriteInteger(F, Count());
    for (TCollectionItem* item : *this) {
      auto* streamable = static_cast<TStreamableCollectionItem*>(item);
      // The direct way takes no ignored property, so it is tried only when there is none.
      if (IgnoreProperty.isEmpty() && writeItemDirectly(F, streamable)) continue;
      streamable->SaveToStream(F, QByteArray(), IgnoreProperty);
    }
    return true;
  } catch (const std::exception& e) {
    protocol(ptException, QStringLiteral("TStreamableCollection.SaveToStream... ClassName = %1... %2")
                              .arg(QLatin1String(ClassName()), exceptionText(e)));
    return false;
  }
}

bool TStreamableCollection::LoadFromString(const QByteArray& Source) {
  if (Source.isEmpty()) return false;
  TMemoryStream F(Source);
  return LoadFromStream(F);
}

QByteArray TStreamableCollection::SaveToString() {
  if (savingRefused()) return QByteArray();
  try {
    TMemoryStream F;
    if (!SaveToStream(F)) return QByteArray();
    return F.Bytes();
  } catch (const std::exception& e) {
    protocol(ptException, QStringLiteral("TStreamableCollection.SaveToString... ClassName = %1... %2")
                              .arg(QLatin1String(ClassName()), exceptionText(e)));
    return QByteArray();
  }
}

int TStreamableCollection::Size() {
  // Starts with the 4 bytes of the count. The items add their values without end positions: three
  // items of 20 bytes give 64.
  int size = 4;
  for (TCollectionItem* item : *this) size += static_cast<TStreamableCollectionItem*>(item)->Size();
  return size;
}

// ---------------------------------------------------------------------------------------
// TIDCollectionItem / TIDCollection

// clang-format off
VELMORA_PROPERTIES(TIDCollectionItem,
    published<&Self::FVersion>("Version"),
    publishedExact<&Self::GUID, &Self::SetGUID>("GUID"),
    publishedExact<&Self::ID, &Self::SetID>("ID"),
    published<&Self::FIntegerB>("IntegerB"))
// clang-format on

// The usual version is one constant text: items come by the hundred thousand.
TIDCollectionItem::TIDCollectionItem(TCollection* Collection)
    : TStreamableCollectionItem(Collection), FVersion(QByteArrayLiteral("1")) {}

void TIDCollectionItem::drawGUID() const {
  // The number is drawn when it is first needed, even from const access. An item whose GUID is set
  // before that, as in loading, never costs a random number.
  FGUIDDeferred = false;
  FGUID = newUniqueNumber();
}

void TIDCollectionItem::drawID() const {
  FIDDeferred = false;
  FID = newUniqueNumber();
}

TIDCollectionItem::~TIDCollectionItem() {
  // Deleted while listed (not through Delete): the collection counts it as detached and
  // rebuilds its look-ups; they must not keep this item until then.
  if (FLookupOwner && FLookupOwner == Collection()) FLookupOwner->lookupRemove(this);
}

void TIDCollectionItem::SetGUID(const QByteArray& Value) {
  // The flag is cleared in either case, so a value once set is never replaced by a drawn one.
  // While it was still set the item had no valid number, so even an equal text counts as a change.
  if (!std::exchange(FGUIDDeferred, false) && FGUID == Value) return;
  FGUID = Value;
  // The look-ups are brought up to date before the handlers run, so that a handler searching for
  // the new value finds the item.
  keysChanged();
  Change();
}

void TIDCollectionItem::SetID(const QByteArray& Value) {
  if (!std::exchange(FIDDeferred, false) && FID == Value) return;
  FID = Value;
  keysChanged();
  Change();
}

void TIDCollectionItem::keysChanged() {
  // The text has changed by now, but the look-ups remove the item by the keys stored in it when it
  // was entered. lookupInsert then computes new keys from the new text. An item that belongs to no
  // look-ups has nothing to update.
  if (!FLookupOwner || FLookupOwner != Collection()) return;
  TIDCollection* owner = FLookupOwner;
  // Only an item the look-ups hold is put back; one they missed comes in with the rebuild.
  if (owner->lookupRemoveIfHeld(this)) owner->lookupInsert(this);
}

void TIDCollectionItem::Merge(const TIDCollectionItem* MergeIDCollectionItem) {
  if (!MergeIDCollectionItem) return;
  FVersion = MergeIDCollectionItem->FVersion;
  const QByteArray& guid = MergeIDCollectionItem->GUID();
  const QByteArray& id = MergeIDCollectionItem->ID();
  // Worked out before the values are overwritten. An undrawn number of this item counts as
  // different, since no look-up can hold the item under a value it did not have.
  const bool keys = FGUIDDeferred || FIDDeferred || FGUID != guid || FID != id;
  FGUIDDeferred = FIDDeferred = false;
  FGUID = guid;
  FID = id;
  // Only the look-ups are updated. Merging calls no Change, so a caller that needs a report has to
  // make it.
  if (keys) keysChanged();
}

namespace {

// A hash of the text that is the same for texts equal without regard to case: ASCII letters
// and the Latin-1 letters fold to upper case (at least as wide as the comparison's folding;
// candidates are compared in full afterwards).
quint32 foldedKey(const QByteArray& Text) {
  quint64 h = 0xcbf29ce484222325ull ^ quint64(Text.size());
  for (const char c : Text) {
    unsigned char u = uchar(c);
    // Small letters lie 0x20 above their capitals in both ranges, so 0x61 becomes 0x41 and 0xE9
    // becomes 0xC9. 0xF7 is the division sign and no letter, so it stays.
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) u -= 0x20;
    h = (h ^ u) * 0x100000001b3ull;
  }
  // 32 bits: every item keeps its two keys.
  return quint32(h ^ (h >> 32));
}

}  // namespace

// Multimaps, because different texts can share a key and several items can have the same ID. The
// maps fit the collection only while Held equals its Count() and DetachSeen its DetachCount();
// both are compared before use.
struct TIDCollection::TLookups {
  std::unordered_multimap<size_t, TIDCollectionItem*> ByID;
  std::unordered_multimap<size_t, TIDCollectionItem*> ByGUID;
  size_t Held = 0;
  quint64 DetachSeen = 0;
};

VELMORA_PROPERTIES(TIDCollection)

TIDCollection::TIDCollection(TItemClass ItemClass) : TStreamableCollection(ItemClass) {}

TIDCollection::~TIDCollection() {
  // The items outlive these look-ups (the base classes delete them): they must not reach back.
  if (FLookups)
    for (TCollectionItem* item : *this) {
      auto* idItem = static_cast<TIDCollectionItem*>(item);
      if (idItem->FLookupOwner == this) idItem->FLookupOwner = nullptr;
    }
  FLookups.reset();
}

TIDCollectionItem* TIDCollection::Add() {
  auto* item = static_cast<TIDCollectionItem*>(TStreamableCollection::Add());
  item->Parent = this;
  // A new item is entered at once only if the look-ups were complete before it. With 10 held and
  // 11 listed it goes in; with 9 held and 11 listed another one is missing as well, and the next
  // search rebuilds everything.
  if (FLookups && FLookups->Held + 1 == size_t(Count()) && FLookups->DetachSeen == DetachCount())
    lookupInsert(item);
  return item;
}

void TIDCollection::Delete(int Index) {
  if (Index >= 0 && Index < Count() && FLookups) {
    TIDCollectionItem* item = GetItem(Index);
    // Taken out while the item still exists. Held and Count() fall together, so the look-ups
    // remain valid and a deletion costs no rebuild.
    if (item->FLookupOwner == this) lookupRemove(item);
  }
  TStreamableCollection::Delete(Index);
}

void TIDCollection::Clear() {
  if (FLookups) {
    // The items' links are cut before the look-ups go, so that none of them points to an owner
    // without look-ups.
    for (TCollectionItem* item : *this) {
      auto* idItem = static_cast<TIDCollectionItem*>(item);
      if (idItem->FLookupOwner == this) idItem->FLookupOwner = nullptr;
    }
    FLookups.reset();
  }
  TStreamableCollection::Clear();
}

void TIDCollection::lookupInsert(TIDCollectionItem* Item) const {
  // Asking for the ID and the GUID draws them if they are still open, so an item in the look-ups
  // has settled values. The keys are stored in the item because removal needs them after the texts
  // have changed.
  Item->FIDKey = foldedKey(Item->ID());
  Item->FGUIDKey = foldedKey(Item->GUID());
  FLookups->ByID.emplace(Item->FIDKey, Item);
  FLookups->ByGUID.emplace(Item->FGUIDKey, Item);
  // Look-ups are built during const searches, yet the item needs an owner it can change, to
  // re-enter itself when its ID or GUID is set.
  Item->FLookupOwner = const_cast<TIDCollection*>(this);
  ++FLookups->Held;
}

bool TIDCollection::lookupRemoveIfHeld(TIDCollectionItem* Item) const {
  if (!FLookups || Item->FLookupOwner != this) return false;
  bool held = false;
  for (auto* map : {&FLookups->ByID, &FLookups->ByGUID}) {
    // Searches under the stored keys and not the present texts. Several items can share a key, so
    // the pointer decides which entry goes.
    auto [from, to] = map->equal_range(map == &FLookups->ByID ? Item->FIDKey : Item->FGUIDKey);
    for (auto it = from; it != to; ++it)
      if (it->second == Item) {
        map->erase(it);
        held = true;
        break;
      }
  }
  Item->FLookupOwner = nullptr;
  // Counts items and not map entries, so it falls by one although both maps gave up an entry.
  if (held) --FLookups->Held;
  return held;
}

void TIDCollection::lookupRemove(TIDCollectionItem* Item) const {
  lookupRemoveIfHeld(Item);
}

const TIDCollection::TLookups& TIDCollection::lookups() const {
  // Rebuilds when there are no look-ups yet, when an item was added or lost without them, or when
  // one left by another way than Delete. The last test catches one leaving and one joining, which
  // leaves the count equal. A rebuild ends the life of references returned before.
  if (!FLookups || FLookups->Held != size_t(Count()) || FLookups->DetachSeen != DetachCount()) {
    FLookups = std::make_unique<TLookups>();
    FLookups->DetachSeen = DetachCount();
    FLookups->ByID.reserve(size_t(Count()));
    FLookups->ByGUID.reserve(size_t(Count()));
    for (TCollectionItem* item : *this) lookupInsert(static_cast<TIDCollectionItem*>(item));
  }
  return *FLookups;
}

int TIDCollection::firstIndexOf(const QByteArray& Value, bool ByGUID, bool CaseSensitive) const {
  const TLookups& l = lookups();
  const auto& map = ByGUID ? l.ByGUID : l.ByID;
  // The map returns its candidates in no useful order, so all are looked at and the smallest index
  // wins. With the same ID at places 8 and 3 the result is 3, as in a search from the front.
  int first = -1;
  auto [from, to] = map.equal_range(foldedKey(Value));
  for (auto it = from; it != to; ++it) {
    const QByteArray& text = ByGUID ? it->second->GUID() : it->second->ID();
    // Keys ignore case and can collide, so the texts themselves are compared: a case-sensitive
    // search for "AB" also meets "ab" and drops it here.
    const bool equal = CaseSensitive ? text == Value : text.compare(Value, Qt::CaseInsensitive) == 0;
    if (!equal) continue;
    const int index = IndexOfLiving(it->second);
    if (index >= 0 && (first < 0 || index < first)) first = index;
  }
  return first;
}

int TIDCollection::IndexOfID(const QByteArray& aID) const {
  // An empty ID matches nothing, so items without an ID are not taken for one another. Merging
  // therefore adds such an item and does not overwrite another one.
  if (aID.isEmpty()) return -1;
  return firstIndexOf(aID, false, false);
}

int TIDCollection::IndexOfGUID(const QByteArray& aGUID) const {
  return firstIndexOf(aGUID, true, false);
}

TIDCollectionItem* TIDCollection::firstWithID(const QByteArray& aID, bool CaseSensitive) const {
  const int index = firstIndexOf(aID, false, CaseSensitive);
  return index < 0 ? nullptr : GetItem(index);
}

// Items of Source that Target lacks (by ID) are added, the others merged into Target's item.
// A template, so that each collection's own Add() and item type are used.
template <class TColl>
static void mergeCollectionByID(TColl* Target, const TColl* Source, bool& HasAdded, const QString& Name) {
  HasAdded = false;
  if (!Source) return;
  try {
    for (int i = 0; i < Source->Count(); ++i) {
      auto* source = Source->GetItem(i);
      // Searched anew for each item, so additions made in this loop are seen: a second source item
      // with the same ID is merged into the one just added.
      const int index = Target->IndexOfID(source->ID());
      if (index < 0) {
        Target->Add()->Assign(source);
        HasAdded = true;
      } else {
        Target->GetItem(index)->Merge(source);
      }
    }
  } catch (const std::exception& e) {
    protocol(ptException, Name + QStringLiteral(".Merge... ") + exceptionText(e));
  }
  // Adding has marked the target as changed; the mark is taken back, after an exception too.
  // HasAdded is the way the caller learns of new items.
  Target->Changed = false;
}

void TIDCollection::Merge(const TIDCollection* MergeIDCollection, bool& HasAdded) {
  mergeCollectionByID(this, MergeIDCollection, HasAdded, QStringLiteral("TIDCollection"));
}

TIDCollectionItem* TIDCollection::MergeBytes(const QByteArray& Bytes, bool& HasAdded) {
  HasAdded = false;
  // The trial item belongs to no collection, so a message that cannot be read leaves no trace in
  // the list; unique_ptr frees it on the early return as well.
  std::unique_ptr<TCollectionItem> temp(ItemClass().Create(nullptr));
  auto* item = static_cast<TIDCollectionItem*>(temp.get());
  // A damaged or empty message would otherwise add an item with made-up values.
  if (!item->LoadFromString(Bytes)) return nullptr;
  const int index = IndexOfID(item->ID());
  HasAdded = index < 0;
  TIDCollectionItem* target = nullptr;
  if (HasAdded) {
    // The received record's identity replaces the new item's at once.
    target = Add();
  } else {
    target = GetItem(index);
  }
  // Copies all published properties for both cases, the identity included, so an existing item is
  // replaced by the received state.
  target->Assign(item);
  // The trial item is gone before Change calls a handler. The item returned belongs to the
  // collection.
  temp.reset();
  Change();
  return target;
}

// ---------------------------------------------------------------------------------------
// TVisibleCollectionItem / TVisibleCollection

// clang-format off
VELMORA_PROPERTIES(TVisibleCollectionItem,
    published<&Self::FMarked>("Marked"),
    published<&Self::FUserColor>("UserColor"),
    published<&Self::FImageIndex>("ImageIndex"))
// clang-format on

TVisibleCollectionItem::TVisibleCollectionItem(TCollection* Collection) : TIDCollectionItem(Collection) {}

void TVisibleCollectionItem::DrawBackground(qint32& ItemColor, int& EraseAction) const {
  // The mark goes before the user's colour. A user colour of 0 means none, and then both outputs
  // keep what the caller put in.
  if (FMarked) {
    ItemColor = 0x000000FF;
    EraseAction = 0;
  } else if (FUserColor != 0) {
    ItemColor = FUserColor;
    EraseAction = 0;
  }
}

void TVisibleCollectionItem::Merge(const TIDCollectionItem* MergeItem) {
  if (!MergeItem) return;
  TIDCollectionItem::Merge(MergeItem);
  // An item of a more general class has no mark, colour or image to give; the ID values taken over
  // above are all that is merged then.
  if (!MergeItem->InheritsFrom(TVisibleCollectionItem::StaticClassInfo())) return;
  const auto* source = static_cast<const TVisibleCollectionItem*>(MergeItem);
  FImageIndex = source->FImageIndex;
  FMarked = source->FMarked;
  FUserColor = source->FUserColor;
}

VELMORA_PROPERTIES(TVisibleCollection)

TVisibleCollectionItem* TVisibleCollection::Add() {
  auto* item = static_cast<TVisibleCollectionItem*>(TIDCollection::Add());
  item->Parent = this;
  return item;
}

void TVisibleCollection::Merge(const TVisibleCollection* MergeVisibleCollection, bool& HasAdded) {
  mergeCollectionByID(this, MergeVisibleCollection, HasAdded, QStringLiteral("TVisibleCollection"));
}

void TVisibleCollection::DeleteItem(const QByteArray& ObjectID) {
  const int index = IndexOfID(ObjectID);
  // This search ignores case, so it can delete an item that ItemOfID does not find under the same
  // text. An unknown ID does nothing.
  if (index >= 0) Delete(index);
}

TVisibleCollectionItem* TVisibleCollection::ItemOfID(const QByteArray& aID) const {
  // Compares with case, unlike IndexOfID. The result is nullptr when nothing matches and otherwise
  // the first such item in the list.
  return static_cast<TVisibleCollectionItem*>(firstWithID(aID, true));
}

qint32 TVisibleCollection::ImageIndexOfID(const QByteArray& aID) const {
  const TVisibleCollectionItem* item = ItemOfID(aID);
  return item ? item->ImageIndex() : -1;
}

// ---------------------------------------------------------------------------------------
// Record files

namespace {

void debugLog(const QString& Text) {
  Logger->Write(Text);
}

// The enter and leave lines of a file operation in the debug log.
struct TLogFrame {
  explicit TLogFrame(const QString& Line, bool Active = true)
      : Index(Active ? Logger->EnterMethode(Line) : -1) {}
  ~TLogFrame() {
    // Runs on every way out, early returns and exceptions included, so each enter line gets its
    // leave line. An inactive frame has Index -1 and writes neither.
    if (Index >= 0) Logger->LeaveMethode(Index);
  }
  int Index;
};

// Item files log their enter and leave lines only outside maker-machine mode.
bool logItemFiles() {
  return !ApplicationManager->IsTeamHarlenzRechner();
}

// Record file bodies: DES over the whole body, or the AES-128 string cipher as Base64 text.
// A method that is neither refuses: writing the clear body would store what the key handler
// asked to be enciphered.
QByteArray RecordFileEncipher(const QByteArray& Body, const QByteArray& Key, TCryptMethode Methode,
                              bool AddTrailer) {
  if (Methode == CryptMethodeLbDES) {
    // CryptStream works in the array it is given, so it gets a copy. Its third argument sets the
    // direction: false here, true when deciphering.
    QByteArray out = Body;
    QString error;
    if (!CryptStream(out, Key, false, &error)) throw EStreamError(error);
    return out;
  }
  if (Methode == CryptMethodeCodec) {
    QByteArray out = EncryptAES128String(Body, Key);
    // An empty result is the sign of failure. Throwing stops the save before the file is touched.
    if (out.isEmpty()) throw EStreamError(QStringLiteral("Verschlüsselung fehlgeschlagen"));
    // The trailer is put behind the finished cipher text and is not enciphered, so the reader has
    // to cut it off before deciphering.
    if (AddTrailer) out.append(CryptedTrailer, CryptedTrailerLength);
    return out;
  }
  throw EStreamError(QStringLiteral("Unbekannte Verschlüsselungsmethode ") +
                     QString::number(qint32(Methode)));
}

QByteArray RecordFileDecipher(const QByteArray& Body, const QByteArray& Key, TCryptMethode Methode) {
  if (Methode == CryptMethodeLbDES) {
    QByteArray out = Body;
    QString error;
    if (!CryptStream(out, Key, true, &error)) throw EStreamError(error);
    return out;
  }
  if (Methode == CryptMethodeCodec) {
    // The cipher's Base64 text always comes in whole groups of four: a shorter one was cut,
    // even where its last group would still decode.
    qsizetype letters = 0;
    // White space does not count: eight characters and a line break make 8 and pass, seven make a
    // remainder of 3 and are refused.
    for (char c : Body) letters += !QChar::isSpace(uchar(c));
    if (letters % 4 != 0) throw EStreamError(QStringLiteral("Invalid file format"));
    bool ok = true;
    QByteArray out = DecryptAES128String(Body, Key, &ok);
    if (!ok) throw EStreamError(QStringLiteral("Invalid file format"));
    return out;
  }
  return Body;
}

struct TCursorGuard {
  // Pairs the two calls for the whole operation, so the cursor comes back after a cancelled key
  // and after an exception too.
  TCursorGuard() { WaitCursor(); }
  ~TCursorGuard() { RestoreCursor(); }
};

bool readWholeFile(const QString& FileName, QByteArray& Bytes) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EStreamError(QStringLiteral("Datei kann nicht gelesen werden: ") + file.errorString());
  // One buffer of the file's size (in large pages for a large table), read in one go; a
  // file that is no regular one, or that changes meanwhile, is read to its end as it comes.
  const qint64 size = file.size();
  if (size > 0) {
    QByteArray bytes(size, Qt::Uninitialized);
    AdviseLargeBuffer(bytes.constData(), size);
    const qint64 got = file.read(bytes.data(), size);
    if (got < 0) throw EStreamError(QStringLiteral("Datei kann nicht gelesen werden: ") + file.errorString());
    // Fewer bytes than announced can arrive. Cutting the array keeps its uninitialised rest from
    // being taken for file content.
    bytes.truncate(got);
    if (got == size) bytes += file.readAll();
    Bytes = std::move(bytes);
    return true;
  }
  Bytes = file.readAll();
  return true;
}

void writeWholeFile(const QString& FileName, const QByteArray& Bytes) {
  // A failed write becomes an exception, so the save routine does not reach the step that clears
  // Changed.
  if (!platform::writeFileAtomic(FileName, Bytes))
    throw EStreamError(QStringLiteral("Datei kann nicht geschrieben werden: ") + FileName);
}

// Asks the key handler. Returns false when the load or save is cancelled.
bool askKey(const TOnGetCryptKey& Handler, TPersistent* Sender, QByteArray& Key, TCryptMethode& Methode) {
  // The defaults stand before the handler is asked. With no handler, or one that leaves the key
  // empty, the file is treated as plain; one that sets only a key gets DES.
  Key.clear();
  Methode = CryptMethodeLbDES;
  bool cancel = false;
  if (Handler) Handler(Sender, Key, Methode, cancel);
  return !cancel;
}

// What records, items and collections do alike with their files; the kinds differ only in
// these settings and in the stream step each passes in.
struct TRecordFile {
  // Only pointers and a reference are held, so such an object must not outlive the call that made
  // it.
  TPersistent* Obj;
  const QString& FileName;
  // nullptr: the file is never enciphered and no key is asked for.
  const TOnGetCryptKey* OnGetCryptKey;
  bool LogFrame = true;

  QString line(const char* Operation) const {
    return QLatin1String(Obj->ClassName()) + QLatin1Char('.') + QLatin1String(Operation) +
           QStringLiteral("... ");
  }
  void report(const char* Operation, const std::exception& e) const {
    protocol(ptException, line(Operation) + exceptionText(e));
  }
  // False when the handler cancels; Key stays empty without a handler.
  bool key(QByteArray& Key, TCryptMethode& Methode) const {
    return !OnGetCryptKey || askKey(*OnGetCryptKey, Obj, Key, Methode);
  }

  // Writes the body that Write produced, enciphered when a key is given; Changed is cleared
  // once the file is written.
  bool save(bool& Changed, bool AddTrailer, const std::function<bool(TMemoryStream&)>& Write) const {
    TLogFrame frame(line("SaveToFile") + QStringLiteral("Filename = ") + FileName, LogFrame);
    try {
      TCursorGuard cursor;
      TMemoryStream F;
      // The file written last time tells how much room the body takes: one buffer, not a
      // run of doublings and copies of a large table.
      const qint64 previous = QFileInfo(FileName).size();
      // A previous file of 800000 bytes leads to room for 904096: the same size again, an eighth
      // more, and 4096. Without a previous file the buffer grows as needed.
      if (previous > 0) F.Reserve(previous + previous / 8 + 4096);
      // The body is made before the key is asked for, so a refused or failed save never reaches
      // the handler. The old file stays untouched until the finished body is written.
      if (!Write(F)) return false;
      QByteArray key;
      TCryptMethode methode = CryptMethodeLbDES;
      if (!this->key(key, methode)) return false;
      QByteArray body = F.Bytes();
      // An empty key means no cipher, whichever method the handler named.
      if (!key.isEmpty()) body = RecordFileEncipher(body, key, methode, AddTrailer);
      writeWholeFile(FileName, body);
      Changed = false;
      return true;
    } catch (const std::exception& e) {
      report("SaveToFile", e);
      return false;
    }
  }

  // Reads the file, deciphers it with the key and hands the body to Read. With a key, a
  // record (IsCrypted given) first loses its "Crypted" trailer and notes whether there was
  // one; a plain record is taken whole, since its last text may end in those letters.
  bool load(bool* IsCrypted, const std::function<bool(TMemoryStream&)>& Read) const {
    TLogFrame frame(line("LoadFromFile") + QStringLiteral("Filename = ") + FileName, LogFrame);
    // A missing file is an ordinary case: it gives one line in the debug log and false, and the
    // key handler is not asked.
    if (!QFileInfo(FileName).isFile()) {
      debugLog(QStringLiteral("File not found... ") + FileName);
      return false;
    }
    try {
      TCursorGuard cursor;
      QByteArray body;
      readWholeFile(FileName, body);
      QByteArray key;
      TCryptMethode methode = CryptMethodeLbDES;
      if (!this->key(key, methode)) return false;
      if (!key.isEmpty() && IsCrypted && body.size() >= CryptedTrailerLength) {
        *IsCrypted = body.endsWith(QByteArrayView(CryptedTrailer, CryptedTrailerLength));
        // Must happen before deciphering: the trailer is no part of the cipher text and would
        // spoil its groups of four. Without a key, or with a body shorter than the trailer,
        // IsCrypted keeps its former value.
        if (*IsCrypted) body.chop(CryptedTrailerLength);
      }
      if (!key.isEmpty()) body = RecordFileDecipher(body, key, methode);
      TMemoryStream F(std::move(body));
      return Read(F);
    } catch (const std::exception& e) {
      report("LoadFromFile", e);
      return false;
    }
  }
};

// A table file holds its record or collection and nothing after it: bytes left over mean a
// damaged count or end position (a shortened count would otherwise drop the rest unseen).
bool readToTheEnd(const TRecordFile& File, const TMemoryStream& F) {
  // A file of 500 bytes whose record ends at 480 is refused. The object has been filled by then,
  // so the false result is the only sign not to rely on it.
  if (F.Position() == F.Size()) return true;
  protocol(ptException,
           File.line("LoadFromFile") + QStringLiteral("Daten hinter dem Ende an Position %1 von %2 Bytes")
                                           .arg(F.Position())
                                           .arg(F.Size()));
  return false;
}

}  // namespace

bool TStreamableClass::SaveToFile(const QString& FileName) {
  const TRecordFile file{this, FileName, &OnGetCryptKey};
  // IsCrypted comes from the last load, so a file that was read with its trailer is written with
  // one again.
  return file.save(Changed, IsCrypted, [this](TMemoryStream& F) { return SaveToStream(F); });
}

bool TStreamableClass::LoadFromFile(const QString& FileName, const QString& Kennung,
                                    const QByteArray& AnsiKennung, qint64 StartIndex) {
  const TRecordFile file{this, FileName, &OnGetCryptKey};
  return file.load(&IsCrypted, [&](TMemoryStream& F) {
    bool matches = true;
    // The identification is compared in the deciphered body at StartIndex and must be stored there
    // with its count. If both are given, only the 16-bit one is checked; if neither is, no check
    // is made. A mismatch ends the load before the object is touched.
    if (!Kennung.isEmpty()) {
      F.SetPosition(StartIndex);
      matches = ReadStrU(F) == Kennung;
    } else if (!AnsiKennung.isEmpty()) {
      F.SetPosition(StartIndex);
      matches = ReadStr(F) == AnsiKennung;
    }
    if (!matches) return false;
    // The comparison has moved the position. The record starts at 0, and its end positions count
    // from there.
    F.SetPosition(0);
    const bool result = LoadFromStream(F) && readToTheEnd(file, F);
    Changed = false;
    return result;
  });
}

bool TStreamableCollectionItem::LoadFromFile(const QString& FileName) {
  const TRecordFile file{this, FileName, nullptr, logItemFiles()};
  return file.load(nullptr, [this](TMemoryStream& F) {
    // Unlike records and collections, an item accepts a file with bytes behind its record.
    const bool result = LoadFromStream(F);
    Changed = false;
    return result;
  });
}

bool TStreamableCollectionItem::SaveToFile(const QString& FileName) {
  // Refused before the log lines and the wait cursor; the stream step would refuse as well.
  if (savingRefused()) return false;
  const TRecordFile file{this, FileName, nullptr, logItemFiles()};
  return file.save(Changed, false, [this](TMemoryStream& F) { return SaveToStream(F); });
}

bool TStreamableCollection::SaveToFile(const QString& FileName, const QByteArray& IgnoreProperty) {
  if (savingRefused()) return false;
  const TRecordFile file{this, FileName, &OnGetCryptKey};
  return file.save(Changed, false, [&](TMemoryStream& F) { return SaveToStream(F, IgnoreProperty); });
}

bool TStreamableCollection::LoadFromFile(const QString& FileName) {
  const TRecordFile file{this, FileName, &OnGetCryptKey};
  // Spans the whole load, in addition to the block inside LoadFromStream, so that no change is
  // reported before the file has been checked to its end.
  BeginUpdate();
  const bool result = file.load(nullptr, [&](TMemoryStream& F) {
    if (!LoadFromStream(F) || !readToTheEnd(file, F)) return false;
    // Reached only when the table was read whole. After a failure the collection can hold a part
    // of the items, and the false result alone tells the caller.
    Changed = false;
    return true;
  });
  EndUpdate();
  return result;
}
