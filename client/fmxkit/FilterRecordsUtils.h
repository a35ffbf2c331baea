#pragma once
// The record filter: the list of references to stored items that a view shows, in the order in
// which it shows them. A view never reorders a stored table; it fills a filter with the items
// that pass its search and sorts the filter by the property of the chosen column. The entries
// refer to the items and own none of them.
#include <QByteArray>
#include <QObject>

#include "StreamClasses.h"

class TFilterRecords;

// One entry. Only VisibleCollectionItem and Parent are set here; the other members are free
// for the views.
class TFilterRecord : public TVisibleCollectionItem {
  VELMORA_CLASS(TFilterRecord, TVisibleCollectionItem)
 public:
  explicit TFilterRecord(TCollection* Collection);

  VELMORA_FIELD(bool, Deleted)

  // The stored item this entry shows; not owned.
  TVisibleCollectionItem* VisibleCollectionItem = nullptr;
  TFilterRecords* Parent = nullptr;
  TFilterRecord* PreviousRecord = nullptr;
  TFilterRecord* NextRecord = nullptr;
  bool Hidden = false;
  bool IsNew = false;
  bool IsChanged = false;
  TFilterRecords* FilterRecords = nullptr;
  QByteArray Dirty;
};

class TFilterRecords : public TVisibleCollection {
  VELMORA_CLASS(TFilterRecords, TVisibleCollection)
 public:
  // The owner is not kept.
  explicit TFilterRecords(QObject* AOwner = nullptr);

  // Appends an empty entry.
  TFilterRecord* Add() override;
  TFilterRecord* GetItem(int Index) const { return static_cast<TFilterRecord*>(Items(Index)); }
  void SetItem(int Index, const TFilterRecord* Value) { GetItem(Index)->Assign(Value); }

  TFilterRecord* AddObject(TVisibleCollectionItem* VisibleCollectionItem);
  TFilterRecord* InsertObject(int aIndex, TVisibleCollectionItem* VisibleCollectionItem);
  // The first entry that refers to exactly this object, or nullptr.
  TFilterRecord* FilterRecordOfObject(const TVisibleCollectionItem* aVisibleCollectionItem) const;

  // Sorts the entries' item references by the item property FieldName (any case), read through
  // the property manager on every comparison; the kind of the first item's property decides
  // how values compare: integers, enumerations and sets as signed integers, floats as numbers,
  // texts byte by byte as Windows-1252 bytes. No sort for an unknown name or an object
  // property. The quicksort is not stable: equal values keep no particular order.
  void Sort(const QByteArray& FieldName, bool Aufsteigend);
};
