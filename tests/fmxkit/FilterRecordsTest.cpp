// The record filter: entries that refer to stored items, and its quicksort by a property read
// through the property manager.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <memory>

#include "Cp1252.h"
#include "FilterRecordsUtils.h"
#include "KontakteTblUtils.h"

namespace {

// The filter is declared after the table and so destroyed first, while the contacts that its
// entries refer to still exist.
class FilterRecordsTest : public ::testing::Test {
 protected:
  TKontakt* Contact(const QString& Name, double Created = 0, qint32 IntegerA = 0) {
    TKontakt* k = table.Add();
    k->SetAnzeigename(Name);
    k->SetCreated(Created);
    k->SetIntegerA(IntegerA);
    filter.AddObject(k);
    return k;
  }
  // Reads the order through the entries, not the table. The cast is unchecked: an entry made by
  // filter.Add() has a null reference, so no test calls this while one is in the list.
  QStringList Names() const {
    QStringList names;
    for (int i = 0; i < filter.Count(); ++i)
      names << static_cast<TKontakt*>(filter.GetItem(i)->VisibleCollectionItem)->Anzeigename();
    return names;
  }

  TKontakte table;
  TFilterRecords filter;
};

TEST_F(FilterRecordsTest, EntriesReferToTheItemsAndOwnNone) {
  TKontakt* a = Contact("A");
  TKontakt* b = Contact("B");
  TFilterRecord* twice = filter.AddObject(a);
  // The entries now run b, a, b, a: the two from Contact, one appended, one put in front. So index
  // 0 is the first entry for b and index 1 the first for a.
  TFilterRecord* first = filter.InsertObject(0, b);
  ASSERT_EQ(filter.Count(), 4);
  EXPECT_EQ(filter.GetItem(0), first);
  EXPECT_EQ(first->Parent, &filter);
  EXPECT_EQ(twice->Parent, &filter);
  // The earlier of two entries for one item.
  EXPECT_EQ(filter.FilterRecordOfObject(a), filter.GetItem(1));
  EXPECT_EQ(filter.FilterRecordOfObject(b), first);
  EXPECT_EQ(filter.FilterRecordOfObject(table.Add()), nullptr);
  TFilterRecord* empty = filter.Add();
  EXPECT_EQ(empty->Parent, &filter);
  EXPECT_EQ(empty->VisibleCollectionItem, nullptr);

  // Clearing and freeing remove the entries only.
  filter.Clear();
  EXPECT_EQ(table.Count(), 3);
  auto other = std::make_unique<TFilterRecords>();
  other->AddObject(a);
  other->AddObject(b);
  other.reset();
  ASSERT_EQ(table.Count(), 3);
  EXPECT_EQ(a->Anzeigename(), "A");
  EXPECT_EQ(b->Anzeigename(), "B");
}

TEST_F(FilterRecordsTest, TextSortsByWindows1252BytesUpperCaseFirstPrefixFirst) {
  // The names test single bytes: "Mül" is a prefix of "Müller" and comes first, "Muster" precedes
  // both because u is 0x75, and "Zander" (0x5A) precedes "mueller" (0x6D).
  for (const char* name : {"mueller", "Zander", "Müller", "Mül", "€uro", "", "Ärger", "Muster", "zeta"})
    Contact(QString::fromUtf8(name));
  filter.Sort("anzeigename", true);  // the name in any case
  // "€" is 0x80 and "Ä" 0xC4 in Windows-1252 ("€" would sort after "Ä" in UTF-16), "ü" 0xFC.
  const QStringList ascending = {"", "Muster", "Mül", "Müller", "Zander", "mueller", "zeta", "€uro", "Ärger"};
  EXPECT_EQ(Names(), ascending);
  filter.Sort("Anzeigename", false);
  QStringList descending = ascending;
  std::reverse(descending.begin(), descending.end());
  EXPECT_EQ(Names(), descending);
}

TEST_F(FilterRecordsTest, NumbersAndFlagsSortByValue) {
  Contact("a", 45000.5, 7);
  Contact("b", -1.25, -3);
  // The largest qint32 beside -3 shows that values are compared, not subtracted: 2147483647 - (-3)
  // would overflow and could turn the order round. In Created, c and a differ by a quarter, which
  // a cut to whole numbers would lose.
  Contact("c", 45000.25, 2147483647);
  Contact("d", 0, 0);
  filter.Sort("Created", true);
  EXPECT_EQ(Names(), QStringList({"b", "d", "c", "a"}));
  filter.Sort("IntegerA", true);  // signed
  EXPECT_EQ(Names(), QStringList({"b", "d", "a", "c"}));
  filter.Sort("IntegerA", false);
  EXPECT_EQ(Names(), QStringList({"c", "a", "d", "b"}));
  static_cast<TKontakt*>(filter.GetItem(2)->VisibleCollectionItem)->SetShowFoto(true);
  filter.Sort("ShowFoto", false);  // a Boolean as an enumeration
  EXPECT_EQ(Names().first(), "d");
}

TEST_F(FilterRecordsTest, NoSortForUnknownNamesObjectsOneEntryOrNone) {
  filter.Sort("Anzeigename", true);  // empty: nothing happens
  Contact("b");
  filter.Sort("Anzeigename", true);
  EXPECT_EQ(Names(), QStringList({"b"}));
  Contact("c");
  Contact("a");
  for (const char* name : {"Wohnort", "VCards", "UseKontaktGruppen", ""}) {
    filter.Sort(name, true);
    EXPECT_EQ(Names(), QStringList({"b", "c", "a"})) << name;
  }
  // The entries stay in place; only their references move.
  TFilterRecord* first = filter.GetItem(0);
  filter.Sort("Anzeigename", true);
  // The entry that stood for b before the sort now stands for a, so code that keeps an entry
  // across Sort can't count on its item.
  EXPECT_EQ(filter.GetItem(0), first);
  EXPECT_EQ(Names(), QStringList({"a", "b", "c"}));
}

TEST_F(FilterRecordsTest, QuicksortEqualsAReferenceSortOnBytes) {
  QRandomGenerator rng(4711);
  const QString alphabet = QString::fromUtf8("aAbBzZäÄöÖüÜß€ -.0129éÉ");
  QSet<QString> seen;
  // Names are kept distinct, and the alphabet's characters have one Windows-1252 byte each, so
  // there is exactly one right order and the descending result must be its exact reverse.
  while (seen.size() < 1000) {
    QString name;
    const int length = 1 + int(rng.bounded(8));
    for (int i = 0; i < length; ++i) name += alphabet.at(int(rng.bounded(alphabet.size())));
    if (!seen.contains(name)) {
      seen.insert(name);
      Contact(name);
    }
  }
  QStringList reference = Names();
  std::sort(reference.begin(), reference.end(), [](const QString& a, const QString& b) {
    const QByteArray x = platform::toCp1252(a), y = platform::toCp1252(b);
    // Where char is signed, bytes from 0x80 up are negative and would sort before ASCII; quint8
    // puts "Ä" (0xC4) after "z" (0x7A).
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                        [](char p, char q) { return quint8(p) < quint8(q); });
  });
  filter.Sort("Anzeigename", true);
  EXPECT_EQ(Names(), reference);
  filter.Sort("Anzeigename", false);
  std::reverse(reference.begin(), reference.end());
  EXPECT_EQ(Names(), reference);
}

}  // namespace
