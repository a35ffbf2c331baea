// Record collections: change tracking, identity look-ups, merging and sorting.
#include <gtest/gtest.h>

#include "ProtocolCapture.h"
#include "StreamClasses.h"
#include "TestSupport.h"

using testsupport::hex;
using testsupport::ProtocolCapture;

namespace {

class TEntry : public TVisibleCollectionItem {
  VELMORA_CLASS(TEntry, TVisibleCollectionItem)
 public:
  explicit TEntry(TCollection* Collection) : TVisibleCollectionItem(Collection) {}
  VELMORA_FIELD_PUBLIC(QByteArray, Name)
  VELMORA_FIELD_PUBLIC(QString, Titel)
  VELMORA_FIELD_PUBLIC(qint32, Nummer)
  VELMORA_FIELD_PUBLIC(double, Wert)
  VELMORA_FIELD_PUBLIC(bool, Aktiv)
  VELMORA_FIELD_PUBLIC(qint64, Gross)
  VELMORA_FIELD_PUBLIC(TMemoryStream, Daten)
};

class TEntries : public TVisibleCollection {
  VELMORA_CLASS(TEntries, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TEntry)
 public:
  TEntries() : TVisibleCollection(ItemClassOf<TEntry>()) {}
};

}  // namespace

// clang-format off
VELMORA_PROPERTIES(TEntry,
    published<&Self::Name>("Name"),
    published<&Self::Titel>("Titel"),
    published<&Self::Nummer>("Nummer"),
    published<&Self::Wert>("Wert"),
    published<&Self::Aktiv>("Aktiv"),
    published<&Self::Gross>("Gross"),
    published<&Self::Daten>("Daten"))
// clang-format on
VELMORA_PROPERTIES(TEntries)

namespace {

TEntry* addEntry(TEntries& list, const QByteArray& id, const QByteArray& name) {
  TEntry* e = list.Add();
  e->SetID(id);
  e->Name = name;
  return e;
}

QByteArray names(const TEntries& list) {
  QByteArray s;
  for (int i = 0; i < list.Count(); ++i) s += list.GetItem(i)->Name + ' ';
  return s.trimmed();
}

}  // namespace

TEST(StreamCollections, NewItemsHaveIdentityAndDefaults) {
  TEntries list;
  TEntry* e = list.Add();
  EXPECT_EQ(e->Version(), "1");
  EXPECT_EQ(e->ImageIndex(), -1);
  EXPECT_EQ(e->ID().size(), 32);
  EXPECT_EQ(e->GUID().size(), 32);
  EXPECT_NE(e->ID(), e->GUID());
  EXPECT_EQ(e->ID(), e->ID().toUpper());
  EXPECT_FALSE(e->Changed);
  EXPECT_EQ(e->Parent, &list);
  EXPECT_EQ(static_cast<TIDCollectionItem*>(e)->Parent, &list);
  EXPECT_EQ(e->Index(), 0);
}

TEST(StreamCollections, ChangesMarkItemAndCollectionOutsideUpdates) {
  TEntries list;
  EXPECT_FALSE(list.Changed);
  TEntry* e = list.Add();
  EXPECT_TRUE(list.Changed);
  list.Changed = false;

  e->BeginUpdate();
  e->SetUserColor(0x00FF00);
  e->EndUpdate();
  EXPECT_FALSE(e->Changed);
  EXPECT_FALSE(list.Changed);

  e->SetMarked(true);
  EXPECT_TRUE(e->Changed);
  EXPECT_TRUE(list.Changed);

  list.Changed = false;
  list.Clear();
  EXPECT_FALSE(list.Changed);
  addEntry(list, "1", "a");
  list.Changed = false;
  list.ClearAndChange();
  EXPECT_TRUE(list.Changed);
  EXPECT_EQ(list.Count(), 0);
}

TEST(StreamCollections, LoadReplacesItemsAndLeavesNothingChanged) {
  TEntries source;
  addEntry(source, "A", "eins")->Daten.Write("\x00\x01", 2);
  addEntry(source, "B", "zwei");
  const QByteArray bytes = source.SaveToString();
  EXPECT_FALSE(source.GetItem(0)->Changed);

  TEntries target;
  addEntry(target, "X", "alt");
  ASSERT_TRUE(target.LoadFromString(bytes));
  EXPECT_EQ(names(target), "eins zwei");
  EXPECT_EQ(target.GetItem(0)->Daten.Bytes(), QByteArray("\x00\x01", 2));
  EXPECT_FALSE(target.Changed);
  for (int i = 0; i < target.Count(); ++i) EXPECT_FALSE(target.GetItem(i)->Changed);
  EXPECT_EQ(target.SaveToString(), bytes);
  EXPECT_FALSE(target.LoadFromString(QByteArray()));
}

TEST(StreamCollections, StreamPropertyKeepsBytesBeyondTheStoredCount) {
  TEntries list;
  TEntry* e = addEntry(list, "A", "a");
  e->Daten.Write("xy", 2);
  const QByteArray item = e->SaveToString();
  e->Daten.SetBytes("12345");
  ASSERT_TRUE(e->LoadFromString(item));
  EXPECT_EQ(e->Daten.Bytes(), "xy345");
}

TEST(StreamCollections, IdentityLookups) {
  TEntries list;
  addEntry(list, "ABC", "a")->SetImageIndex(7);
  addEntry(list, "", "leer")->SetGUID("");
  EXPECT_EQ(list.IndexOfID("abc"), 0);
  EXPECT_EQ(list.IndexOfID(""), -1);
  EXPECT_EQ(list.IndexOfGUID(""), 1);
  EXPECT_EQ(list.ItemOfID("abc"), nullptr);
  EXPECT_EQ(list.ItemOfID("ABC"), list.GetItem(0));
  EXPECT_EQ(list.ImageIndexOfID("ABC"), 7);
  EXPECT_EQ(list.ImageIndexOfID("abc"), -1);
  list.Changed = false;
  list.DeleteItem("nix");
  EXPECT_FALSE(list.Changed);
  list.DeleteItem("abc");
  EXPECT_TRUE(list.Changed);
  EXPECT_EQ(names(list), "leer");
}

TEST(StreamCollections, MergeBytesAddsThenReplaces) {
  TEntries source;
  TEntry* e = addEntry(source, "NEU", "neu");
  e->Nummer = 5;
  const QByteArray bytes = e->SaveToString();

  TEntries table;
  addEntry(table, "ALT", "alt");
  table.Changed = false;
  bool added = false;
  EXPECT_TRUE(table.MergeBytes(bytes, added));
  EXPECT_TRUE(added);
  EXPECT_TRUE(table.Changed);
  ASSERT_EQ(table.Count(), 2);
  EXPECT_EQ(table.GetItem(1)->Nummer, 5);

  e->Nummer = 6;
  table.Changed = false;
  EXPECT_TRUE(table.MergeBytes(e->SaveToString(), added));
  EXPECT_FALSE(added);
  EXPECT_TRUE(table.Changed);
  ASSERT_EQ(table.Count(), 2);
  EXPECT_EQ(table.GetItem(1)->Nummer, 6);
  EXPECT_EQ(table.GetItem(1)->Parent, &table);

  // Empty or damaged bytes add nothing.
  table.Changed = false;
  EXPECT_FALSE(table.MergeBytes(QByteArray(), added));
  EXPECT_FALSE(table.MergeBytes(bytes.left(20), added));
  EXPECT_FALSE(added);
  EXPECT_FALSE(table.Changed);
  EXPECT_EQ(table.Count(), 2);
}

TEST(StreamCollections, MergeTakesIdentityAndMarkersAndAddsTheRest) {
  TEntries local;
  TEntry* l = addEntry(local, "A", "lokal");
  l->Nummer = 1;

  TEntries remote;
  TEntry* r = addEntry(remote, "A", "fern");
  r->SetVersion("9");
  r->SetGUID("GG");
  r->SetMarked(true);
  r->SetUserColor(0x112233);
  r->SetImageIndex(4);
  r->Nummer = 2;
  addEntry(remote, "B", "neu")->Nummer = 3;

  bool added = false;
  local.Merge(&remote, added);
  EXPECT_TRUE(added);
  EXPECT_FALSE(local.Changed);
  ASSERT_EQ(local.Count(), 2);
  EXPECT_EQ(l->Name, "lokal");
  EXPECT_EQ(l->Nummer, 1);
  EXPECT_EQ(l->Version(), "9");
  EXPECT_EQ(l->GUID(), "GG");
  EXPECT_TRUE(l->Marked());
  EXPECT_EQ(l->UserColor(), 0x112233);
  EXPECT_EQ(l->ImageIndex(), 4);
  EXPECT_EQ(local.GetItem(1)->ID(), "B");
  EXPECT_EQ(local.GetItem(1)->Nummer, 3);

  local.Merge(nullptr, added);
  EXPECT_FALSE(added);
}

TEST(StreamCollections, AssignCopiesAllItemsAndWithNewIDKeepsGuidAndVersion) {
  TEntries source;
  TEntry* s = addEntry(source, "ID1", "a");
  s->SetGUID("GUID1");
  s->SetVersion("3");
  TEntries target;
  int assigns = 0;
  target.OnAssign = [&](TPersistent*) { ++assigns; };
  target.Assign(&source);
  EXPECT_EQ(assigns, 1);
  ASSERT_EQ(target.Count(), 1);
  EXPECT_EQ(target.GetItem(0)->ID(), "ID1");
  EXPECT_FALSE(target.GetItem(0)->Changed);

  target.AssignWithNewID(&source);
  ASSERT_EQ(target.Count(), 1);
  EXPECT_NE(target.GetItem(0)->ID(), "ID1");
  EXPECT_EQ(target.GetItem(0)->GUID(), "GUID1");
  EXPECT_EQ(target.GetItem(0)->Version(), "3");

  TEntry single(nullptr);
  single.AssignWithNewID(s);
  EXPECT_NE(single.ID(), "ID1");
  EXPECT_EQ(single.Name, "a");
}

TEST(StreamCollections, SortIsStableAndAscendingByKind) {
  TEntries list;
  struct Row {
    const char* name;
    const char* titel;
    qint32 nummer;
    double wert;
    bool aktiv;
    qint64 gross;
  } rows[] = {
      {"b1", "beta", 3, 2.5, true, 1LL << 40},
      {"a1", "Alpha", -1, 1.0, false, 5},
      {"b2", "BETA", 3, -7.0, true, -1},
      {"c1", "gamma", 2, 2.5, false, 1LL << 33},
  };
  for (const Row& r : rows) {
    TEntry* e = addEntry(list, r.name, r.name);
    e->Titel = QString::fromLatin1(r.titel);
    e->Nummer = r.nummer;
    e->Wert = r.wert;
    e->Aktiv = r.aktiv;
    e->Gross = r.gross;
  }
  struct Case {
    const char* prop;
    const char* order;
  } cases[] = {
      {"Titel", "a1 b1 b2 c1"},   // without case, equal texts keep their order
      {"Nummer", "a1 c1 b1 b2"},  // integer
      {"Wert", "b2 a1 c1 b1"},    // float, equal values keep their order
      {"Aktiv", "a1 c1 b2 b1"},   // false before true
      {"Name", "a1 b1 b2 c1"},    // 8-bit text
      {"Gross", "b2 a1 c1 b1"},   // 64-bit integer
      {"Daten", "b2 a1 c1 b1"},   // object: unchanged
      {"Fehlt", "b2 a1 c1 b1"},   // no such property: unchanged
  };
  for (const Case& c : cases) {
    list.Sort(c.prop);
    EXPECT_EQ(names(list), c.order) << c.prop;
  }
}

TEST(StreamCollections, DrawBackgroundAndToggleMarker) {
  TEntry e(nullptr);
  qint32 color = 123;
  int erase = 5;
  e.DrawBackground(color, erase);
  EXPECT_EQ(color, 123);
  EXPECT_EQ(erase, 5);
  e.SetUserColor(0x00AA00);
  e.DrawBackground(color, erase);
  EXPECT_EQ(color, 0x00AA00);
  EXPECT_EQ(erase, 0);
  e.ToggleMarker();
  EXPECT_TRUE(e.Marked());
  e.DrawBackground(color, erase);
  EXPECT_EQ(color, 0x000000FF);
}

TEST(StreamCollections, ItemsLeaveTheirCollectionWhenDestroyed) {
  TEntries list;
  addEntry(list, "1", "a");
  TEntry* b = addEntry(list, "2", "b");
  addEntry(list, "3", "c");
  delete b;
  EXPECT_EQ(names(list), "a c");
  list.Delete(0);
  EXPECT_EQ(names(list), "c");
  EXPECT_EQ(list.Size(), 4 + list.GetItem(0)->Size());
}

TEST(StreamCollections, BrokenCountIsRefused) {
  ProtocolCapture capture;
  TEntries list;
  addEntry(list, "1", "a");
  EXPECT_FALSE(list.LoadFromString(hex("FF FF FF 7F 00")));
  EXPECT_FALSE(list.LoadFromString(hex("FF FF FF FF")));
  EXPECT_TRUE(capture.hasPrefix(ptException, "TEntries.LoadFromStream... "));
  EXPECT_EQ(list.UpdateCount, 0);
}
