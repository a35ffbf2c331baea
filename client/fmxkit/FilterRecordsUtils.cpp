#include "FilterRecordsUtils.h"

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

struct TSorter {
  const TPropManager* Props;
  QByteArray Name;
  TCompareKind Kind;
  std::vector<TCollectionItem*>& Entries;

  TVisibleCollectionItem* item(int Index) const {
    return static_cast<TFilterRecord*>(Entries[size_t(Index)])->VisibleCollectionItem;
  }
  TVisibleCollectionItem*& ref(int Index) const {
    return static_cast<TFilterRecord*>(Entries[size_t(Index)])->VisibleCollectionItem;
  }

  int compare(int A, int B) const {
    const TVisibleCollectionItem* a = item(A);
    const TVisibleCollectionItem* b = item(B);
    switch (Kind) {
      case TCompareKind::Ordinal: {
        const qint32 x = Props->GetPropertyIntAll(a, Name), y = Props->GetPropertyIntAll(b, Name);
        return x < y ? -1 : (x > y ? 1 : 0);
      }
      case TCompareKind::Float: {
        const double x = Props->GetPropertyFloatAll(a, Name), y = Props->GetPropertyFloatAll(b, Name);
        return x < y ? -1 : (x > y ? 1 : 0);
      }
      case TCompareKind::Text: {
        // Unsigned bytes; a prefix sorts first.
        const int c = Props->GetPropertyStrAll(a, Name).compare(Props->GetPropertyStrAll(b, Name));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
      }
      case TCompareKind::None:
        break;
    }
    return 0;
  }

  void quickSort(int L, int R, bool Ascending) {
    const int sign = Ascending ? 1 : -1;
    int I = 0;
    do {
      I = L;
      int J = R;
      int P = (L + R) / 2;
      do {
        while (sign * compare(I, P) < 0) ++I;
        while (sign * compare(J, P) > 0) --J;
        if (I <= J) {
          if (I != J) std::swap(ref(I), ref(J));
          if (P == I)
            P = J;
          else if (P == J)
            P = I;
          ++I;
          --J;
        }
      } while (I <= J);
      if (L < J) quickSort(L, J, Ascending);
      L = I;
    } while (L < R);
  }
};

}  // namespace

void TFilterRecords::Sort(const QByteArray& FieldName, bool Aufsteigend) {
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
  TSorter sorter{props, FieldName, kind, ItemList()};
  sorter.quickSort(0, Count() - 1, Aufsteigend);
}
