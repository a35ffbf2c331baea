// Categories, their sender addresses and the category references of a mail.
#include <gtest/gtest.h>

#include "Cp1252.h"
#include "KategorienUtils.h"
#include "TestSupport.h"

using testsupport::hex;

namespace {

// The global table, emptied before and after each test.
class KategorienTest : public ::testing::Test {
 protected:
  void SetUp() override { Kategorien->Clear(); }
  void TearDown() override { Kategorien->Clear(); }

  // Entries go into the global table, which owns them, so the returned pointer is good only until
  // the next Clear. A sender address that repeats within the list is dropped silently, because the
  // null result of AddAddress is not looked at here.
  TKategorie* add(const QByteArray& id, const QString& name, std::initializer_list<const char*> senders) {
    TKategorie* k = Kategorien->Add();
    k->SetID(id);
    k->SetBezeichnung(name);
    for (const char* s : senders) k->AutoItems().AddAddress(QString::fromUtf8(s));
    return k;
  }
};

}  // namespace

TEST_F(KategorienTest, SenderAddressesIgnoreCase) {
  TAutoItems items;
  ASSERT_NE(items.AddAddress(QStringLiteral("chef@firma.de")), nullptr);
  // Null means the address is already listed. The comparison ignores case, surrounding blanks and
  // angle brackets, so this line and the next add nothing.
  EXPECT_EQ(items.AddAddress(QStringLiteral("CHEF@Firma.DE")), nullptr);
  EXPECT_EQ(items.AddAddress(QStringLiteral(" <chef@firma.de>")), nullptr);
  ASSERT_NE(items.AddAddress(QString::fromUtf8("müller@x.de")), nullptr);
  EXPECT_EQ(items.Count(), 2);
  // Case folding covers umlauts too, not just ASCII letters. The index is 1 because the two
  // refused additions took no place.
  EXPECT_EQ(items.IndexOfAddress(QString::fromUtf8("MÜLLER@X.DE")), 1);
  EXPECT_EQ(items.IndexOfAddress(QStringLiteral("nobody@x.de")), -1);
  EXPECT_EQ(items.DisplayAddresses("; "), QString::fromUtf8("chef@firma.de; müller@x.de"));

  // DeleteAddress removes every entry of the address, however it got in twice.
  items.Add()->SetEmailAddress(QStringLiteral("Chef@firma.de"));
  // Add() went past the duplicate test of AddAddress, so the list is chef, müller, Chef at this
  // point. Entries 0 and 2 go and müller stays.
  items.DeleteAddress(QStringLiteral("chef@FIRMA.de"));
  EXPECT_EQ(items.DisplayAddresses(";"), QString::fromUtf8("müller@x.de"));
  TAutoItems empty;
  EXPECT_EQ(empty.DisplayAddresses(";"), QString());
}

TEST_F(KategorienTest, IdListInTableOrder) {
  add("K1", QStringLiteral("Kunden"), {"a@x.de", "b@x.de"});
  add("K2", QStringLiteral("Privat"), {"c@x.de"});
  add("K3", QStringLiteral("Wichtig"), {"A@X.DE"});
  // A semicolon follows every ID, the last one included. K3 is found although its address is
  // stored in capitals.
  EXPECT_EQ(Kategorien->IDListOfEmailAddress(QStringLiteral("a@x.de")), QByteArray("K1;K3;"));
  EXPECT_EQ(Kategorien->IDListOfEmailAddress(QStringLiteral("c@x.de")), QByteArray("K2;"));
  EXPECT_EQ(Kategorien->IDListOfEmailAddress(QStringLiteral("z@x.de")), QByteArray());
  // The table finds IDs without regard to case; the reference list of a mail does not.
  EXPECT_EQ(Kategorien->KategorieOfID("k2")->DisplayString(), QStringLiteral("Privat"));
  EXPECT_EQ(Kategorien->KategorieOfID("K9"), nullptr);
}

TEST_F(KategorienTest, AddressListChangesMarkTheCategory) {
  TKategorie* k = add("K1", QStringLiteral("Kunden"), {});
  // Both flags are cleared after the setup, so only the AddAddress below can set them: the change
  // travels from the address list to the category and on to the table.
  k->Changed = false;
  Kategorien->Changed = false;
  k->AutoItems().AddAddress(QStringLiteral("a@x.de"));
  EXPECT_TRUE(k->Changed);
  EXPECT_TRUE(Kategorien->Changed);

  TKategorien fresh;
  // Adding a category does not mark the new category itself as changed.
  EXPECT_FALSE(fresh.Add()->Changed);
}

TEST_F(KategorienTest, UseKategorien) {
  add("K1", QStringLiteral("Kunden"), {"a@x.de"});
  TUseKategorien use;
  use.AddObject("K1");
  use.AddObject("K1");  // no duplicate test
  use.AddObject("GONE");
  EXPECT_EQ(use.Count(), 3);
  // With two references to K1, the first one is returned.
  EXPECT_EQ(use.UseKategorieOfKategorieID("K1"), use.GetItem(0));
  EXPECT_EQ(use.UseKategorieOfKategorieID("k1"), nullptr);  // exact match only
  EXPECT_EQ(use.KategorieOfID("K1"), Kategorien->KategorieOfID("K1"));
  EXPECT_EQ(use.KategorieOfID("GONE"), nullptr);  // referenced, but no longer in the table
  EXPECT_EQ(use.KategorieOfID("K2"), nullptr);
  // Only the first matching reference goes: K1, K1, GONE becomes K1, GONE. DeleteAddress of the
  // sender list, in contrast, removes all matches.
  use.DeleteKategorie("K1");
  EXPECT_EQ(use.Count(), 2);
  EXPECT_EQ(use.GetItem(0)->KategorieID(), QByteArray("K1"));
  EXPECT_NE(use.GetItem(0)->ID(), QByteArray());  // a reference has an ID of its own
}

TEST_F(KategorienTest, AutomaticCategoriesOfANewMail) {
  add("K1", QStringLiteral("Kunden"), {"a@x.de"});
  add("K2", QStringLiteral("Wichtig"), {"A@x.de"});
  add("K3", QStringLiteral("Andere"), {"b@x.de"});
  TUseKategorien use;
  use.AddObject("K2");
  // The sender matches K1 and K2, but K2 is already referenced and is not added twice. K1 is
  // appended behind it, so the order is K2, K1 and not that of the table.
  AddAutoKategorien(use, QStringLiteral("a@X.de"));
  ASSERT_EQ(use.Count(), 2);
  EXPECT_EQ(use.GetItem(0)->KategorieID(), QByteArray("K2"));
  EXPECT_EQ(use.GetItem(1)->KategorieID(), QByteArray("K1"));
}

TEST_F(KategorienTest, StoredRecordsMatchFixtures) {
  TKategorie* k = add("K", QStringLiteral("Rot"), {});
  // GUIDs and IDs are set by hand to make the stored bytes predictable.
  k->SetGUID("G");
  k->SetColor(0xFFFF0000);
  TAutoItem* a = k->AutoItems().AddAddress(QStringLiteral("x@y"));
  a->SetGUID("g");
  a->SetID("a");
  const QByteArray base = hex("00 00 00 00 01 00 00 00 31");  // IntegerA, Version "1"
  const QByteArray visible =
      hex("00 00 00 00 00 00 00 00 00 00 00 00 FF FF FF FF");  // IntegerB .. ImageIndex
  // The leading 6A is 106, the end position of the record: 57 bytes up to and including the item
  // count, then 49 for the address item. The item counts from the start of the outer record as
  // well, so it also says 106. GUID and ID are stored as bytes, Bezeichnung as UTF-16 with its
  // length in characters: 3 for "Rot", followed by 6 bytes. Numbers are little-endian.
  const QByteArray expected = hex("6A 00 00 00") + base + hex("01 00 00 00 47 01 00 00 00 4B") + visible +
                              hex("03 00 00 00 52 00 6F 00 74 00")  // Bezeichnung
                              + hex("00 00 FF FF")                  // Color
                              + hex("01 00 00 00")                  // AutoItems: one item
                              + hex("6A 00 00 00") + base + hex("01 00 00 00 67 01 00 00 00 61") + visible +
                              hex("03 00 00 00 78 00 40 00 79 00");  // EmailAddress
  EXPECT_EQ(k->SaveToString(), expected);

  TUseKategorien use;
  TUseKategorie* u = use.AddObject("K");
  u->SetGUID("G");
  u->SetID("U");
  // 2C is 44, the full length of the record. The ID of the reference itself is "U" (55); the
  // category it points to comes last, "K" (4B).
  EXPECT_EQ(u->SaveToString(), hex("2C 00 00 00") + base + hex("01 00 00 00 47 01 00 00 00 55") + visible +
                                   hex("01 00 00 00 4B"));
}

TEST_F(KategorienTest, MergeBytesAddsThenReplaces) {
  TKategorien source;
  TKategorie* k = source.Add();
  k->SetID("K1");
  k->SetBezeichnung(QString::fromUtf8("Kundenanfragen Ä"));
  k->AutoItems().AddAddress(QStringLiteral("a@x.de"));
  // Stored as 9D 8D 81 80. Windows-1252 leaves 9D, 8D and 81 undefined and maps 80 to the euro
  // sign, so a conversion that loses any of them would alter the colour checked below.
  k->SetColor(0x80818D9D);  // record bytes that the code page leaves undefined or remaps
  // The link carries the string form widened through the system code page; the receiver
  // narrows it back before the merge.
  QString received = platform::fromCp1252(k->SaveToString());

  bool hasAdded = false;
  Kategorien->Changed = false;
  Kategorien->MergeBytes(platform::toCp1252(received), hasAdded);
  EXPECT_TRUE(hasAdded);
  EXPECT_TRUE(Kategorien->Changed);
  ASSERT_NE(Kategorien->KategorieOfID("K1"), nullptr);
  EXPECT_EQ(Kategorien->KategorieOfID("K1")->Bezeichnung(), QString::fromUtf8("Kundenanfragen Ä"));
  EXPECT_EQ(Kategorien->IDListOfEmailAddress(QStringLiteral("A@x.de")), QByteArray("K1;"));

  EXPECT_EQ(Kategorien->KategorieOfID("K1")->Color(), 0x80818D9Du);

  k->SetBezeichnung(QStringLiteral("Kunden"));
  // hasAdded is still true from the first merge, so the call has to reset it itself. The ID K1 is
  // known by now, so the entry is replaced and the count stays 1.
  Kategorien->MergeBytes(k->SaveToString(), hasAdded);  // the byte form
  EXPECT_FALSE(hasAdded);
  EXPECT_EQ(Kategorien->Count(), 1);
  EXPECT_EQ(Kategorien->KategorieOfID("K1")->Bezeichnung(), QStringLiteral("Kunden"));
}
