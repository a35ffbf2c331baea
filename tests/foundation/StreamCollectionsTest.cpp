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

// SetID replaces the drawn ID, while the drawn GUID stays. The list owns the entry; the returned
// pointer is good until the entry is deleted or the list is reloaded.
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

  // A setter between BeginUpdate() and EndUpdate() marks neither the entry nor, through it, the
  // list. After EndUpdate() a setter marks both again.
  e->BeginUpdate();
  e->SetUserColor(0x00FF00);
  e->EndUpdate();
  EXPECT_FALSE(e->Changed);
  EXPECT_FALSE(list.Changed);

  e->SetMarked(true);
  EXPECT_TRUE(e->Changed);
  EXPECT_TRUE(list.Changed);

  list.Changed = false;
  // Clear() does not set the mark, so code that needs the removal noticed has to call
  // ClearAndChange().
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
  // The load writes the two stored bytes over the start of Daten and leaves the rest, so 12345
  // turns into xy345. Loading a whole table does not meet this, as it replaces its entries.
  EXPECT_EQ(e->Daten.Bytes(), "xy345");
}

TEST(StreamCollections, IdentityLookups) {
  TEntries list;
  addEntry(list, "ABC", "a")->SetImageIndex(7);
  addEntry(list, "", "leer")->SetGUID("");
  // IndexOfID and IndexOfGUID ignore case, ItemOfID and ImageIndexOfID do not, so "abc" is found
  // by the first and not by the last two. An empty ID counts as no ID and finds nothing, even
  // though entry 1 has one; an empty GUID does find that entry.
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
  // The bytes are one entry's own record, with positions from 0. Its ID decides: NEU is not in the
  // table yet, so the entry is appended and added is set.
  EXPECT_TRUE(table.MergeBytes(bytes, added));
  EXPECT_TRUE(added);
  EXPECT_TRUE(table.Changed);
  ASSERT_EQ(table.Count(), 2);
  EXPECT_EQ(table.GetItem(1)->Nummer, 5);

  e->Nummer = 6;
  table.Changed = false;
  // The same ID again: the listed entry gives way to the new content and the count stays 2. added
  // is false, yet the table is marked, because its content has changed.
  EXPECT_TRUE(table.MergeBytes(e->SaveToString(), added));
  EXPECT_FALSE(added);
  EXPECT_TRUE(table.Changed);
  ASSERT_EQ(table.Count(), 2);
  EXPECT_EQ(table.GetItem(1)->Nummer, 6);
  EXPECT_EQ(table.GetItem(1)->Parent, &table);

  // Empty or damaged bytes add nothing.
  table.Changed = false;
  EXPECT_FALSE(table.MergeBytes(QByteArray(), added));
  // Cut after 20 bytes, the record stops before the end position it claims, so the load fails; an
  // entry begun for it must not stay in the table.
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
  // An entry known by its ID keeps its own content, here Name and Nummer, and takes over Version,
  // GUID, Marked, UserColor and ImageIndex. MergeBytes(), in contrast, replaces the content.
  local.Merge(&remote, added);
  EXPECT_TRUE(added);
  // addEntry() had marked local, and B was appended as well. Merge() still leaves the list
  // unmarked, so a caller has to go by added.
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

  // The target already holds the entry from the first Assign(). The count stays 1, so the old
  // content is replaced and not added to; the ID is drawn anew while GUID and Version come from
  // the source.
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
  // Gross of b1 and c1 is 2^40 and 2^33, whose lower 32 bits are zero: a comparison cut to 32 bits
  // would put both before a1 with its 5.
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
  // The list is not reset between cases, so each order builds on the one before. Sorting by Wert
  // starts from a1 c1 b1 b2; c1 and b1 both have 2.5 and stay in that order, giving b2 a1 c1 b1.
  // Moving or changing a case can alter what the later ones must expect.
  for (const Case& c : cases) {
    list.Sort(c.prop);
    EXPECT_EQ(names(list), c.order) << c.prop;
  }
}

TEST(StreamCollections, DrawBackgroundAndToggleMarker) {
  TEntry e(nullptr);
  qint32 color = 123;
  int erase = 5;
  // Without a user colour or marker both arguments come back untouched. A user colour is written
  // to color and sets erase to 0.
  e.DrawBackground(color, erase);
  EXPECT_EQ(color, 123);
  EXPECT_EQ(erase, 5);
  e.SetUserColor(0x00AA00);
  e.DrawBackground(color, erase);
  EXPECT_EQ(color, 0x00AA00);
  EXPECT_EQ(erase, 0);
  e.ToggleMarker();
  EXPECT_TRUE(e.Marked());
  // The marker comes before the user colour, which is still set: the result is 0x000000FF and not
  // 0x00AA00.
  e.DrawBackground(color, erase);
  EXPECT_EQ(color, 0x000000FF);
}

TEST(StreamCollections, ItemsLeaveTheirCollectionWhenDestroyed) {
  TEntries list;
  addEntry(list, "1", "a");
  TEntry* b = addEntry(list, "2", "b");
  addEntry(list, "3", "c");
  // The entry takes itself out of its list while being destroyed. Otherwise the list would keep a
  // pointer to freed memory and delete it a second time.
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
  // The load has to close its update bracket on failure too; with a count left above 0, later
  // changes would no longer mark the list.
  EXPECT_EQ(list.UpdateCount, 0);
}

namespace {

// The look-ups as plain searches over the list, to hold the hashed ones against.
int linearIndexOfID(const TEntries& list, const QByteArray& id) {
  // Keeps the special case of IndexOfID(): an empty ID finds nothing. linearIndexOfGUID() has no
  // such line, because an empty GUID is a value that can be found.
  if (id.isEmpty()) return -1;
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i)->ID().compare(id, Qt::CaseInsensitive) == 0) return i;
  return -1;
}
int linearIndexOfGUID(const TEntries& list, const QByteArray& guid) {
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i)->GUID().compare(guid, Qt::CaseInsensitive) == 0) return i;
  return -1;
}
TVisibleCollectionItem* linearItemOfID(const TEntries& list, const QByteArray& id) {
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i)->ID() == id) return list.GetItem(i);
  return nullptr;
}

// Latin-1 letters lie 0x20 apart from their other case, so E4 becomes C4. D7 and F7, the
// multiplication and division signs, sit inside the ranges and are left out; DF and FF have no
// partner in Latin-1.
QByteArray flipCase(QByteArray s) {
  for (char& c : s) {
    const uchar u = uchar(c);
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7))
      c = char(u - 0x20);
    else if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
      c = char(u + 0x20);
  }
  return s;
}

// Every item's own ID and GUID must lead to the first item holding it; a sample of texts (the
// stored ones, their case flipped, absent ones) must give what a plain search gives.
void checkLookups(const TEntries& list, const char* phase) {
  // A failing ASSERT leaves just this function, so the calling test goes on with its next phase;
  // the trace names the phase that failed.
  SCOPED_TRACE(phase);
  for (int i = 0; i < list.Count(); ++i) {
    const TEntry* e = list.GetItem(i);
    const int byID = list.IndexOfID(e->ID());
    if (e->ID().isEmpty()) {
      ASSERT_EQ(byID, -1) << i;
    } else {
      ASSERT_GE(byID, 0) << i;
      ASSERT_LE(byID, i);
      ASSERT_EQ(list.GetItem(byID)->ID().compare(e->ID(), Qt::CaseInsensitive), 0) << i;
    }
    const int byGUID = list.IndexOfGUID(e->GUID());
    ASSERT_GE(byGUID, 0) << i;
    ASSERT_LE(byGUID, i);
    const TVisibleCollectionItem* exact = list.ItemOfID(e->ID());
    if (!e->ID().isEmpty()) {
      ASSERT_NE(exact, nullptr) << i;
      ASSERT_EQ(exact->ID(), e->ID());
      ASSERT_LE(exact->Index(), i);
    }
  }
  std::vector<QByteArray> probes = {"", "nicht-da", "NICHT-DA", "\xE4rger", "\xC4RGER"};
  // The plain searches walk the list from the start, so just every 149th entry is probed: 68 of
  // 10000, with four texts each.
  for (int i = 0; i < list.Count(); i += 149) {
    probes.push_back(list.GetItem(i)->ID());
    probes.push_back(flipCase(list.GetItem(i)->ID()));
    probes.push_back(list.GetItem(i)->GUID());
    probes.push_back(flipCase(list.GetItem(i)->GUID()));
  }
  for (const QByteArray& p : probes) {
    ASSERT_EQ(list.IndexOfID(p), linearIndexOfID(list, p)) << p.toHex().constData();
    ASSERT_EQ(list.IndexOfGUID(p), linearIndexOfGUID(list, p)) << p.toHex().constData();
    ASSERT_EQ(list.ItemOfID(p), linearItemOfID(list, p)) << p.toHex().constData();
  }
}

}  // namespace

TEST(IDLookups, TenThousandItemsLoadedMergedSortedAndChanged) {
  // IDs of every kind a table meets: drawn ones, short ones told apart only by case
  // (including Latin-1 letters), the same ID twice in different case, empty IDs and GUIDs.
  TEntries source;
  for (int i = 0; i < 10000; ++i) {
    TEntry* e = source.Add();
    // 7919 shares no factor with 10000, so the products modulo 10000 hit each number from 0 to
    // 9999 once: 00000, 07919, 05838 and so on. The names are distinct and out of order, and the
    // padding makes text order equal number order.
    e->Name = QByteArray::number((i * 7919) % 10000).rightJustified(5, '0');
    if (i % 10 == 1) e->SetID("id" + QByteArray::number(i / 10) + (i % 20 == 1 ? "\xE4x" : "\xC4X"));
    // Entry 2 gets the ID of entry 0 in the other case, entry 12 that of entry 10. IndexOfID()
    // must then lead to the earlier one, while ItemOfID() tells the two apart.
    if (i % 10 == 2) e->SetID(flipCase(source.GetItem(i - 2)->ID()));
    if (i % 97 == 3) e->SetID(QByteArray());
    if (i % 13 == 4) e->SetGUID(QByteArray());
    if (i % 50 == 5) e->SetGUID(source.GetItem(i - 5)->GUID().toLower());
  }
  const QByteArray stored = source.SaveToString();

  // The real reload: into a table that already answered look-ups about other items.
  TEntries table;
  // Filled and searched first, so that anything kept for looking up these 500 entries would give
  // wrong answers after the load if it were not dropped.
  for (int i = 0; i < 500; ++i) table.Add();
  checkLookups(table, "before loading");
  ASSERT_TRUE(table.LoadFromString(stored));
  ASSERT_EQ(table.Count(), 10000);
  checkLookups(table, "loaded");

  // A merge of 3,000 items: every second one known (its ID in other case), the rest new.
  TEntries incoming;
  for (int i = 0; i < 3000; ++i) {
    TEntry* e = incoming.Add();
    if (i % 2 == 0) e->SetID(flipCase(table.GetItem(i * 3)->ID()));
    e->SetGUID("merged-" + QByteArray::number(i));
    e->Name = "m" + QByteArray::number(i);
  }
  // Counted before the merge, because afterwards the added IDs would be found.
  int unknown = 0;
  for (int i = 0; i < incoming.Count(); ++i) unknown += linearIndexOfID(table, incoming.GetItem(i)->ID()) < 0;
  ASSERT_GT(unknown, 1500);  // the new ones, and known ones whose ID is empty
  bool added = false;
  table.Merge(&incoming, added);
  EXPECT_TRUE(added);
  ASSERT_EQ(table.Count(), 10000 + unknown);
  checkLookups(table, "merged");

  table.Sort("Name");
  checkLookups(table, "sorted");

  // Single changes: records merged from the link, IDs and GUIDs set, items deleted by ID, by
  // position, destroyed while listed and moved to another table, one inserted, one moved.
  for (int i = 0; i < 200; ++i) {
    TEntry e(nullptr);
    e.SetID(i % 2 ? table.GetItem(i * 50)->ID() : "link-" + QByteArray::number(i));
    e.Name = "link";
    ASSERT_NE(table.MergeBytes(e.SaveToString(), added), nullptr);
  }
  // There are 150 different texts for 300 entries: neu-0 goes to the entries at 0 and 4650, so
  // after single changes, too, a look-up has to return the first of two.
  for (int i = 0; i < 300; ++i) table.GetItem(i * 31)->SetID("neu-" + QByteArray::number(i % 150));
  for (int i = 0; i < 300; ++i) table.GetItem(i * 29 + 5)->SetGUID(table.GetItem(i)->GUID());
  for (int i = 0; i < 100; ++i) table.DeleteItem(table.GetItem(i * 17)->ID());
  for (int i = 0; i < 100; ++i) table.Delete(table.Count() - 1 - i * 13);
  for (int i = 0; i < 20; ++i) delete table.GetItem(i * 101);
  TEntries other;
  // The entry leaves one list and joins the other, so both have to correct what they look up by;
  // that is why other is checked as well.
  for (int i = 0; i < 20; ++i) table.GetItem(i * 103)->SetCollection(&other);
  static_cast<TEntry*>(table.Insert(7))->SetID("eingef\xFCgt");
  table.Move(table.Count() - 1, 0);
  checkLookups(table, "changed");
  checkLookups(other, "moved away");

  table.Sort("Nummer");
  table.Sort("Name");
  checkLookups(table, "sorted again");

  ASSERT_TRUE(table.LoadFromString(stored));
  checkLookups(table, "reloaded");
  table.Clear();
  EXPECT_EQ(table.IndexOfID(source.GetItem(0)->ID()), -1);
  // Even the empty GUID, which matches entries stored without one, finds nothing in an empty list.
  EXPECT_EQ(table.IndexOfGUID(QByteArray()), -1);
}

// Items read from a stream take GUID and ID from their record; what a record does not hold
// (a short record of an older writer) is drawn as for a new item.
TEST(IDLookups, LoadedItemsKeepTheirStoredIdentityAndDrawWhatIsMissing) {
  TEntries source;
  addEntry(source, "STORED-ID", "a")->SetGUID("STORED-GUID");
  addEntry(source, "", "b")->SetGUID("");
  TEntries table;
  ASSERT_TRUE(table.LoadFromString(source.SaveToString()));
  ASSERT_EQ(table.Count(), 2);
  EXPECT_EQ(table.GetItem(0)->ID(), "STORED-ID");
  EXPECT_EQ(table.GetItem(0)->GUID(), "STORED-GUID");
  // A stored empty ID is a value like any other and is kept; just a missing one is drawn.
  EXPECT_EQ(table.GetItem(1)->ID(), "");
  EXPECT_EQ(table.GetItem(1)->GUID(), "");
  EXPECT_FALSE(table.GetItem(0)->Changed);

  // Count 2; a record holding only IntegerA and Version (ends at 17), one only IntegerA
  // (ends at 25).
  const QByteArray fixed = hex("02000000 11000000 00000000 01000000 31 19000000 07000000");
  ASSERT_TRUE(table.LoadFromString(fixed));
  ASSERT_EQ(table.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(table.GetItem(i)->ID().size(), 32) << i;
    EXPECT_EQ(table.GetItem(i)->GUID().size(), 32) << i;
    EXPECT_EQ(table.IndexOfID(table.GetItem(i)->ID()), i);
    EXPECT_EQ(table.IndexOfGUID(table.GetItem(i)->GUID()), i);
  }
  EXPECT_NE(table.GetItem(0)->ID(), table.GetItem(1)->ID());
  EXPECT_EQ(table.GetItem(1)->IntegerA(), 7);
  // Items made afterwards draw at once again.
  EXPECT_EQ(table.Add()->ID().size(), 32);
}

// A table's reader holds a short text that comes again in the next record once (the record's
// own copy is the previous one's); every record still reads back exactly its own text, also
// when texts of the same length differ, and a change of one record leaves the others alone.
TEST(StreamCollections, RepeatedTextsReadBackExactlyAndAreHeldOnce) {
  const QByteArray longName(200, 'x');
  // Neighbours are what a reader could confuse: the same text again, another of equal length
  // (INBOX, INBOY), an empty one between two equal ones, and long ones of 200 and 100 characters.
  const struct {
    QByteArray name;
    QString titel;
  } rows[] = {
      {"INBOX", QStringLiteral("Grüße")}, {"INBOX", QStringLiteral("Grüße")},
      {"INBOY", QStringLiteral("Grüßf")}, {"", QString()},
      {"INBOY", QStringLiteral("Grüßf")}, {longName, QStringLiteral("Grüßf")},
      {longName, QString(100, u'ä')},     {"\xE4", QString(100, u'ä')},
      {"\xE4", QStringLiteral("Grüßf")},
  };
  TEntries source;
  for (const auto& r : rows) {
    TEntry* e = source.Add();
    e->Name = r.name;
    e->Titel = r.titel;
  }
  const QByteArray stored = source.SaveToString();

  // Loaded twice into one table, with another table's texts of the same lengths between.
  TEntries other;
  for (const auto& r : rows) {
    TEntry* e = other.Add();
    e->Name = QByteArray(r.name.size(), 'q');
    e->Titel = QString(r.titel.size(), u'q');
  }
  TEntries table;
  // Between the two loads of stored come texts of the same lengths made of q; a text taken over by
  // its length alone would show up as q's in the checks below.
  for (const QByteArray& bytes : {stored, other.SaveToString(), stored}) {
    ASSERT_TRUE(table.LoadFromString(bytes));
    ASSERT_EQ(table.Count(), int(std::size(rows)));
  }
  for (int i = 0; i < table.Count(); ++i) {
    EXPECT_EQ(table.GetItem(i)->Name, rows[i].name) << i;
    EXPECT_EQ(table.GetItem(i)->Titel, rows[i].titel) << i;
    EXPECT_EQ(table.GetItem(i)->Version(), "1") << i;
  }
  EXPECT_EQ(table.SaveToString(), stored);

  // Held once: the second record's texts are the first one's.
  EXPECT_EQ(table.GetItem(1)->Name.constData(), table.GetItem(0)->Name.constData());
  EXPECT_EQ(table.GetItem(1)->Titel.constData(), table.GetItem(0)->Titel.constData());
  table.GetItem(0)->Name[0] = 'X';
  table.GetItem(0)->Titel[0] = u'X';
  EXPECT_EQ(table.GetItem(1)->Name, "INBOX");
  EXPECT_EQ(table.GetItem(1)->Titel, QStringLiteral("Grüße"));
}
