/*
 * Keeps a list of entries that each point at a stored item, finds an entry by its item and sorts
 * the list by a named property. Sort asks the property manager for the type of that property on
 * the first item, picks a way of comparing from it and hands the entries to TSorter. The quicksort
 * exchanges only the item pointers inside the entries, so the entry objects keep their places and
 * their other members.
 */
#include "FilterRecordsUtils.h"

#include <algorithm>
#include <array>

#include "Cp1252.h"
#include "PropManagerUtils.h"

VELMORA_PROPERTIES(TFilterRecord, published<&Self::FDeleted>("Deleted"))
VELMORA_PROPERTIES(TFilterRecords)

TFilterRecord::TFilterRecord(TCollection* Collection) : TVisibleCollectionItem(Collection) {}

TFilterRecords::TFilterRecords(QObject* AOwner) : TVisibleCollection(ItemClassOf<TFilterRecord>()) {
  (void)AOwner;
}

TFilterRecord* TFilterRecords::Add() {
  auto* item = static_cast<TFilterRecord*>(inherited::Add());
  item->Parent = this;
  return item;
}

TFilterRecord* TFilterRecords::AddObject(TVisibleCollectionItem* VisibleCollectionItem) {
  TFilterRecord* item = Add();
  item->VisibleCollectionItem = VisibleCollectionItem;
  return item;
}

TFilterRecord* TFilterRecords::InsertObject(int aIndex, TVisibleCollectionItem* VisibleCollectionItem) {
  TFilterRecord* item = AddObject(VisibleCollectionItem);
  // AddObject has just appended the entry, so it sits at Count() - 1; with three entries before
  // the call it moves from index 3 to aIndex.
  Move(Count() - 1, aIndex);
  return item;
}

TFilterRecord* TFilterRecords::FilterRecordOfObject(
    const TVisibleCollectionItem* aVisibleCollectionItem) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->VisibleCollectionItem == aVisibleCollectionItem) return GetItem(i);
  return nullptr;
}

namespace {

enum class TCompareKind { None, Ordinal, Float, Text };

// A UTF-16 code unit as its Windows-1252 byte, as the property manager's 8-bit text gives it
// ('?' for a character outside the code page).
unsigned char cp1252Byte(char16_t U) {
  if (U < 0x80 || (U >= 0xA0 && U <= 0xFF)) return static_cast<unsigned char>(U);
  // Built once, on the first character that needs it: index b holds the character of byte 0x80 +
  // b, so U+20AC is found at index 0 and gives 0x80.
  static const auto high = [] {
    std::array<char16_t, 32> table{};
    for (int b = 0; b < 32; ++b)
      table[size_t(b)] = platform::cp1252ToUnicode(static_cast<unsigned char>(0x80 + b));
    return table;
  }();
  for (int b = 0; b < 32; ++b)
    if (high[size_t(b)] == U) return static_cast<unsigned char>(0x80 + b);
  return '?';
}

int compareCp1252(const QString& A, const QString& B) {
  const qsizetype n = std::min(A.size(), B.size());
  const QChar* a = A.constData();
  const QChar* b = B.constData();
  for (qsizetype i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    const unsigned char x = cp1252Byte(a[i].unicode()), y = cp1252Byte(b[i].unicode());
    // Two different characters can give the same byte, as two outside the code page both become
    // '?'. They then count as equal and the next position decides; if none does, the shorter text
    // sorts first.
    if (x != y) return x < y ? -1 : 1;
  }
  return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
}

template <typename T>
int sign(T X, T Y) {
  return X < Y ? -1 : (X > Y ? 1 : 0);
}

struct TSorter {
  const TPropManager* Props;
  QByteArray Name;
  TCompareKind Kind;
  // The property as the first item's class declares it: items of that class are read through
  // it directly (the same values as the property manager's, without a look-up by name and
  // without copying texts); any other item goes through the property manager.
  const TClassInfo* Class;
  const TPropInfo* Prop;
  std::vector<TCollectionItem*>& Entries;

  // Returns the pointer member itself, not a copy, because quickSort swaps through it.
  TVisibleCollectionItem*& ref(int Index) const {
    return static_cast<TFilterRecord*>(Entries[size_t(Index)])->VisibleCollectionItem;
  }
  // Classes are compared by the address of their class info, so an item of a derived class does
  // not match and is read by name through the property manager. A null item or a property that was
  // not found also rules out the direct way.
  bool direct(const TPersistent* A, const TPersistent* B) const {
    return Prop && A && B && &A->ClassInfo() == Class && &B->ClassInfo() == Class;
  }

  int compare(int I, int J) const {
    const TVisibleCollectionItem* a = ref(I);
    const TVisibleCollectionItem* b = ref(J);
    const bool fast = direct(a, b);
    switch (Kind) {
      case TCompareKind::Ordinal:
        if (fast && Prop->Kind == tkSet) return 0;  // the property manager reads a set as 0
        if (fast && Prop->GetOrd) return sign(Prop->GetOrd(a), Prop->GetOrd(b));
        return sign(Props->GetPropertyIntAll(a, Name), Props->GetPropertyIntAll(b, Name));
      case TCompareKind::Float:
        if (fast && Prop->GetFloat) return sign(Prop->GetFloat(a), Prop->GetFloat(b));
        return sign(Props->GetPropertyFloatAll(a, Name), Props->GetPropertyFloatAll(b, Name));
      case TCompareKind::Text: {
        if (fast && Prop->Kind == tkUString && Prop->PeekUStr) {
          const QString* x = Prop->PeekUStr(a);
          const QString* y = Prop->PeekUStr(b);
          if (x && y) return compareCp1252(*x, *y);
        }
        if (fast && Prop->Kind == tkLString && Prop->PeekStr) {
          const QByteArray* x = Prop->PeekStr(a);
          const QByteArray* y = Prop->PeekStr(b);
          if (x && y) return sign(x->compare(*y), 0);
        }
        // Unsigned bytes; a prefix sorts first.
        return sign(Props->GetPropertyStrAll(a, Name).compare(Props->GetPropertyStrAll(b, Name)), 0);
      }
      case TCompareKind::None:
        break;
    }
    return 0;
  }

  void quickSort(int L, int R, bool Ascending) {
    // Multiplying by -1 turns every comparison round, so the same two scans serve the descending
    // order.
    const int dir = Ascending ? 1 : -1;
    int I = 0;
    do {
      I = L;
      int J = R;
      int P = (L + R) / 2;
      do {
        while (dir * compare(I, P) < 0) ++I;
        while (dir * compare(J, P) > 0) --J;
        if (I <= J) {
          if (I != J) std::swap(ref(I), ref(J));
          // The pivot is an index, not a copied value. When a swap moves the pivot's item, P must
          // follow it, or the scans would go on against another item: with I = 2, J = 4 and P = 2,
          // the item is at 4 afterwards and P becomes 4.
          if (P == I)
            P = J;
          else if (P == J)
            P = I;
          ++I;
          --J;
        }
      } while (I <= J);
      // Only the left part recurses; the right part is sorted by the next round of the outer loop,
      // which starts at I.
      if (L < J) quickSort(L, J, Ascending);
      L = I;
    } while (L < R);
  }
};

}  // namespace

void TFilterRecords::Sort(const QByteArray& FieldName, bool Aufsteigend) {
  // An empty list must leave here, since the code below reads the property type from entry 0.
  if (Count() == 0) return;
  static const TPropManager fallback;
  const TPropManager* props = PropManager ? PropManager : &fallback;
  TCompareKind kind = TCompareKind::None;
  switch (props->GetPropertyTypeKindAll(GetItem(0)->VisibleCollectionItem, FieldName)) {
    case tkUnknown:
    case tkClass:
      return;
    case tkInteger:
    case tkEnumeration:
    case tkSet:
      kind = TCompareKind::Ordinal;
      break;
    case tkFloat:
      kind = TCompareKind::Float;
      break;
    case tkChar:
    case tkWChar:
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      kind = TCompareKind::Text;
      break;
    default:
      break;
  }
  const TVisibleCollectionItem* first = GetItem(0)->VisibleCollectionItem;
  TSorter sorter{
      props,     FieldName, kind, &first->ClassInfo(), first->ClassInfo().FindProperty(FieldName, false),
      ItemList()};
  sorter.quickSort(0, Count() - 1, Aufsteigend);
}
