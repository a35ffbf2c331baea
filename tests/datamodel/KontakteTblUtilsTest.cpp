// Contacts, contact groups, the contacts view state and the business cards kept with a
// contact. Stored bytes are written out by hand from the property tables.
#include <gtest/gtest.h>

#include <functional>

#include "KontakteTblUtils.h"
#include "LangUtils.h"
#include "TestSupport.h"
#include "WindowsUtils.h"

using testsupport::hex;

namespace {

// The directory macro must expand to a string literal, since it is joined with the next literal at
// compile time.
QString fixture(const char* name) {
  return QStringLiteral(VELMORA_SOURCE_DIR "/tests/data/vcard/") + QLatin1String(name);
}

// Empties the global group table again after a test.
struct GroupsGuard {
  // Being a destructor, this also runs when a failed ASSERT leaves the test early, so no groups
  // leak into later tests.
  ~GroupsGuard() { KontaktGruppen->Clear(); }
};

// Numbers are little-endian, and end positions count from the first byte of the whole table, also
// inside nested lists. The group reference ends at 0x97 = 151, the card at 0x205 = 517 and the
// contact at 0x219 = 537, which is the total length. A list with no entries is just a zero count
// without an end position. Whoever inserts a field must therefore raise the end position of every
// record that ends after it, the enclosing ones included.
const char* const kContactTable =
    "01000000"                                                                          // one contact
    "19020000"                                                                          // its end position
    "00000000 01000000 31 01000000 47 01000000 4B 00000000 00000000 00000000 FFFFFFFF"  // item fields
    "02000000 4A00 F600"                                                                // Anzeigename "Jö"
    "03000000 6100 4000 6200"                                                           // EmailAdresse
    "00000000 00000000 00000000 00000000"  // Strasse, Plz, Ort, Telefon
    "0000000000000000"                     // Created
    "00000000 00000000 00000000 00000000"  // Vermerk, Vorname, Nachname, Mobile
    // UseKontaktGruppen: one reference to "GRP"
    "01000000 97000000 00000000 01000000 31 01000000 67 01000000 75 00000000 00000000 00000000 FFFFFFFF"
    "03000000 475250"
    "01000000 00000000 01000000 00000000 00000000"  // InAuswahl..., WantSend..., Einladen...,
                                                    // Erforderlich..., SendPerMail...
    "00000000"                                      // ParentID
    "04000000"                                      // DateItemAnswhereState: diasAbgesagt
    "00000000"                                      // UseLastMailServerID
    "00000000"                                      // ShowFoto
    "00000000"                                      // OriginalFotoFileName
    "0000000000000000 0000000000000000 0000000000005940 0000000000005940"  // crop rectangle
    // VCards: one card
    "01000000 05020000 00000000 01000000 31 01000000 63 01000000 76 00000000 00000000 00000000 FFFFFFFF"
    "03000000 3300 2E00 3000"     // VCardVersion "3.0"
    "00000000 00000000 00000000"  // ProductID, UniqueID, Classification
    "0000000000000000"            // BirthDay
    "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"  // names ..
                                                                                                 // WebsiteURL
    "00000000"  // no e-mail addresses
    "01000000 8D010000 00000000 01000000 31 01000000 70 01000000 74 00000000 00000000 00000000 FFFFFFFF"
    "0A000000 01000000 01000000 3100"                        // phone: voice and cell, preferred, "1"
    "A5010000 00000000 00000000 00000000 00000000 00000000"  // business info record
    "00000000"                                               // Categories
    "00000000"                                               // no addresses
    "00000000 00000000"                                      // MailingLabels, Comments
    "D5010000 00000000 04000000 4A00 5000 4500 4700 00000000 01000000 00000000"  // photo: "JPEG", Base64
    "ED010000 00000000 00000000 00000000 00000000 00000000"                      // logo
    "0000000000000040 0000000000000000 0000000000000000"  // Created 2.0, Latitude, Longitude
    "00000000 00000000 00000000 00000000 00000000";       // Organisation .. AnredeHTML

}  // namespace

TEST(KontakteTbl, StoredContactBytes) {
  TKontakte table;
  TKontakt* k = table.Add();
  // GUIDs and IDs of the contact and of each nested item are fixed by hand, because they are part
  // of the compared bytes.
  k->SetGUID("G");
  k->SetID("K");
  k->SetAnzeigename(QStringLiteral("Jö"));
  k->SetEmailAdresse(QStringLiteral("a@b"));
  TUseKontaktGruppe* u = k->UseKontaktGruppen.AddObject("GRP");
  u->SetGUID("g");
  u->SetID("u");
  k->SetInAuswahlListenUnterdrücken(true);
  k->SetEinladenInTermin(true);
  k->SetDateItemAnswhereState(diasAbgesagt);
  TVCardItem* card = k->VCards.Add();
  card->SetGUID("c");
  card->SetID("v");
  card->SetVCardVersion(QStringLiteral("3.0"));
  // Add gives a new card a Created value of its own, so it has to be overwritten to get the same
  // bytes on each run. 2.0 is stored as the double 00 00 00 00 00 00 00 40.
  card->SetCreated(2.0);
  TVCardPhone* p = card->VCardPhones.Add();
  p->SetGUID("p");
  p->SetID("t");
  // Voice and cell are stored together as one number, 0A, with one bit for each kind.
  p->SetPhoneTypes({ptVoice, ptCell});
  p->SetPreferred(true);
  p->SetNumber(QStringLiteral("1"));
  const QByteArray expected = hex(kContactTable);
  // Comparing hex text instead of raw bytes makes the differing position readable in the failure
  // message.
  EXPECT_EQ(table.SaveToString().toHex(' '), expected.toHex(' '));

  TKontakte back;
  // The hand-written bytes are loaded, not the output of SaveToString, so an error made alike in
  // writing and reading cannot cancel itself out.
  ASSERT_TRUE(back.LoadFromString(expected));
  ASSERT_EQ(back.Count(), 1);
  const TKontakt* b = back.GetItem(0);
  EXPECT_EQ(b->Anzeigename(), QStringLiteral("Jö"));
  EXPECT_TRUE(b->InAuswahlListenUnterdrücken());
  EXPECT_EQ(b->DateItemAnswhereState(), diasAbgesagt);
  EXPECT_EQ(b->UseKontaktGruppen.GetItem(0)->KontaktGruppeID(), "GRP");
  ASSERT_EQ(b->VCards.Count(), 1);
  // The parentheses around the set are needed: without them the preprocessor would take the comma
  // inside the braces as a separator of macro arguments.
  EXPECT_EQ(b->VCards.GetItem(0)->VCardPhones.GetItem(0)->PhoneTypes(), (TvPhoneTypes{ptVoice, ptCell}));
  EXPECT_EQ(b->VCards.GetItem(0)->VCardPhoto.ObjectType(), QStringLiteral("JPEG"));
  EXPECT_EQ(b->VCards.GetItem(0)->Created(), 2.0);
}

TEST(KontakteTbl, ViewPropsBytesAndSwap) {
  TViewKontakteProps v;
  EXPECT_EQ(v.SortDirection(), SortDirectionAscending);
  v.SetSortColumn(3);
  // Cleared after SetSortColumn, so the flag checked below can come only from the swap.
  v.Changed = false;
  v.SwapSortDirection();
  EXPECT_TRUE(v.Changed);
  // The first number is 0x10 = 16, the length of the whole record. Column 3 and direction 1 stand
  // at the end; one swap has turned ascending into 1.
  EXPECT_EQ(v.SaveToString().toHex(' '), hex("10000000 00000000 03000000 01000000").toHex(' '));
}

TEST(KontakteTbl, NewContactDefaults) {
  TKontakte table;
  TKontakt* k = table.Add();
  EXPECT_EQ(k->SelectionPositionX(), 0.0);
  EXPECT_EQ(k->SelectionPositionY(), 0.0);
  EXPECT_EQ(k->SelectionWidth(), 100.0);
  EXPECT_EQ(k->SelectionHeight(), 100.0);
  // The defaults above are in place without marking the new contact as changed.
  EXPECT_FALSE(k->Changed);
  k->VCards.Add();  // a change inside a business card list marks the contact
  EXPECT_TRUE(k->Changed);
  // Without this reset the next check would pass on the flag left by the business card.
  k->Changed = false;
  k->UseKontaktGruppen.AddObject("X");
  EXPECT_TRUE(k->Changed);
}

// An edited card is saved: whatever part of it the editor changes marks the contact and its
// table changed, and the table's stored form carries the new value.
TEST(KontakteTbl, EditingAnyPartOfABusinessCardMarksTheContact) {
  // Each row has an edit, a check that is run on the reloaded card, and a name printed on failure.
  // The new value must differ from the default of a fresh card, because setting an equal value
  // marks nothing. The logo row can set Base64Encoded to true for this reason, whereas a new photo
  // already has it. Rows that use GetItem(0) rely on the loop below adding one e-mail address, one
  // phone and one address.
  const struct {
    const char* what;
    std::function<void(TVCardItem*)> edit;
    std::function<bool(const TVCardItem*)> check;
  } edits[] = {
      {"name", [](TVCardItem* c) { c->SetSurName("Neu"); },
       [](const TVCardItem* c) { return c->SurName() == "Neu"; }},
      {"birthday", [](TVCardItem* c) { c->SetBirthDay(40000); },
       [](const TVCardItem* c) { return c->BirthDay() == 40000; }},
      {"position", [](TVCardItem* c) { c->SetLatitude(1.5); },
       [](const TVCardItem* c) { return c->Latitude() == 1.5; }},
      {"e-mail", [](TVCardItem* c) { c->VCardEMailAddresses.GetItem(0)->SetEMailAddress("n@x.de"); },
       [](const TVCardItem* c) { return c->VCardEMailAddresses.GetItem(0)->EMailAddress() == "n@x.de"; }},
      {"e-mail type", [](TVCardItem* c) { c->VCardEMailAddresses.GetItem(0)->SetEmailType(ftWork); },
       [](const TVCardItem* c) { return c->VCardEMailAddresses.GetItem(0)->EmailType() == ftWork; }},
      {"phone kinds", [](TVCardItem* c) { c->VCardPhones.GetItem(0)->SetPhoneTypes({ptFax}); },
       [](const TVCardItem* c) { return c->VCardPhones.GetItem(0)->PhoneTypes() == TvPhoneTypes{ptFax}; }},
      {"address", [](TVCardItem* c) { c->VCardAddresses.GetItem(0)->SetLocality("Ulm"); },
       [](const TVCardItem* c) { return c->VCardAddresses.GetItem(0)->Locality() == "Ulm"; }},
      {"address preferred", [](TVCardItem* c) { c->VCardAddresses.GetItem(0)->SetPreferred(true); },
       [](const TVCardItem* c) { return c->VCardAddresses.GetItem(0)->Preferred(); }},
      {"business", [](TVCardItem* c) { c->VCardBusinessInfo.SetRole("Chefin"); },
       [](const TVCardItem* c) { return c->VCardBusinessInfo.Role() == "Chefin"; }},
      {"photo", [](TVCardItem* c) { c->VCardPhoto.SetEmbeddedData("QUJD"); },
       [](const TVCardItem* c) { return c->VCardPhoto.EmbeddedData() == "QUJD"; }},
      {"logo", [](TVCardItem* c) { c->VCardLogo.SetBase64Encoded(true); },
       [](const TVCardItem* c) { return c->VCardLogo.Base64Encoded(); }},
  };
  for (const auto& e : edits) {
    // Each row gets a table of its own, so neither flags nor values of an earlier edit carry over.
    TKontakte table;
    TKontakt* k = table.Add();
    TVCardItem* card = k->VCards.Add();
    card->VCardEMailAddresses.Add();
    card->VCardPhones.Add();
    card->VCardAddresses.Add();
    // Adding the card and its parts has marked the contact, so both flags are cleared right before
    // the edit.
    k->Changed = false;
    table.Changed = false;
    e.edit(card);
    EXPECT_TRUE(card->Changed) << e.what;
    EXPECT_TRUE(k->Changed) << e.what;
    EXPECT_TRUE(table.Changed) << e.what;
    TKontakte back;
    // The whole table goes through its stored form, so a part that reports its change but is left
    // out when saving fails in the check below.
    ASSERT_TRUE(back.LoadFromString(table.SaveToString())) << e.what;
    EXPECT_TRUE(e.check(back.GetItem(0)->VCards.GetItem(0))) << e.what;
    // The same value again is no change.
    k->Changed = false;
    e.edit(card);
    EXPECT_FALSE(k->Changed) << e.what;
  }
}

TEST(KontakteTbl, LookUps) {
  TKontakte t;
  // MergeKontakt looks for the e-mail address and adds a contact only when none has it. Anna
  // becomes entry 0 and Bert, who has no name, entry 1.
  TKontakt* anna = t.MergeKontakt(QStringLiteral("Anna Weiß"), QStringLiteral("anna@example.de"));
  TKontakt* bert = t.MergeKontakt(QString(), QStringLiteral("bert@example.de"));
  EXPECT_EQ(t.Count(), 2);
  // Surrounding blanks, angle brackets and case do not count when an address is looked up.
  EXPECT_EQ(t.KontaktOfEmailAdresse(QStringLiteral("  <ANNA@Example.DE> ")), anna);
  // Nothing is left of "<>" once the brackets are removed, and an empty address finds no contact.
  EXPECT_EQ(t.KontaktOfEmailAdresse(QStringLiteral("<>")), nullptr);
  // Found despite the different case, so no third contact appears. The stored address takes the
  // new spelling, while the empty name changes nothing.
  EXPECT_EQ(t.MergeKontakt(QString(), QStringLiteral("Anna@example.de")), anna);
  EXPECT_EQ(anna->Anzeigename(), QStringLiteral("Anna Weiß"));  // an empty name keeps the old one
  EXPECT_EQ(anna->EmailAdresse(), QStringLiteral("Anna@example.de"));
  EXPECT_EQ(t.KontaktOfAnzeigename(QStringLiteral("anna weiß")), anna);
  // Bert has an empty name, yet a search for the empty name does not return him.
  EXPECT_EQ(t.KontaktOfAnzeigename(QString()), nullptr);
  // KontaktOfValue trims the text and accepts a part of the address or of the name, in any case.
  EXPECT_EQ(t.KontaktOfValue(QStringLiteral(" BERT ")), bert);
  EXPECT_EQ(t.KontaktOfValue(QStringLiteral("weiß")), anna);
  // Only blanks leave an empty search text after trimming. It gives null instead of matching the
  // first contact.
  EXPECT_EQ(t.KontaktOfValue(QStringLiteral(" ")), nullptr);
  EXPECT_EQ(t.KontaktOfID(bert->ID()), bert);
  // An unknown ID is handed back as the text to display.
  EXPECT_EQ(t.DisplayKontaktOfID("FEHLT"), QStringLiteral("FEHLT"));
  EXPECT_EQ(t.DisplayKontaktOfID(anna->ID()), QStringLiteral("Anna Weiß"));
  // This third contact has neither name nor address. DisplayKontakte skips it without leaving a
  // separator behind, and shows the address for Bert, who has no name.
  t.Add();
  EXPECT_EQ(t.DisplayKontakte(QStringLiteral(", ")), QStringLiteral("Anna Weiß, bert@example.de"));

  EXPECT_EQ(bert->DisplayNameAndEmailAddress(), QStringLiteral("<bert@example.de>"));
  EXPECT_EQ(anna->DisplayNameAndEmailAddress(), QStringLiteral("Anna Weiß <Anna@example.de>"));
  // Comma and blanks are put in even when street, postcode and town are empty: "" + ", " + "" + "
  // " + "" gives a comma and two blanks.
  EXPECT_EQ(t.GetItem(2)->DisplayAnschrift(), QStringLiteral(",  "));
  anna->SetStrasse(QStringLiteral("Weg 1"));
  anna->SetPlz(QStringLiteral("12345"));
  anna->SetOrt(QStringLiteral("Ort"));
  EXPECT_EQ(anna->DisplayAnschrift(), QStringLiteral("Weg 1, 12345 Ort"));
  anna->SetMobile(QStringLiteral("0170"));
  // The " / " appears only when both numbers are there; a single one stands alone.
  EXPECT_EQ(anna->DisplayPhones(), QStringLiteral("0170"));
  anna->SetTelefon(QStringLiteral("030"));
  EXPECT_EQ(anna->DisplayPhones(), QStringLiteral("030 / 0170"));

  anna->Checked = true;
  bert->Checked = true;
  bert->SetEinladenInTermin(true);
  EXPECT_EQ(t.CheckedCount(), 2);
  // Both contacts are checked, but only Bert has EinladenInTermin set.
  EXPECT_EQ(t.EinladenInTerminCound(), 1);
  t.DeleteCheckedState();
  EXPECT_EQ(t.CheckedCount(), 0);
}

TEST(KontakteTbl, GroupsAndReferences) {
  GroupsGuard guard;
  // The guard clears the same global table without testing the pointer.
  ASSERT_NE(KontaktGruppen, nullptr);
  TKontaktGruppe* freunde = KontaktGruppen->Add();
  freunde->SetName(QStringLiteral("Freunde"));
  TKontaktGruppe* arbeit = KontaktGruppen->Add();
  arbeit->SetName(QStringLiteral("Arbeit"));
  EXPECT_EQ(KontaktGruppen->DisplayKontaktGruppeOfID(arbeit->ID()), QStringLiteral("Arbeit"));
  // As with contacts, an unknown group ID is displayed as it is.
  EXPECT_EQ(KontaktGruppen->DisplayKontaktGruppeOfID("WEG"), QStringLiteral("WEG"));
  EXPECT_EQ(freunde->DisplayString(), QStringLiteral("Freunde"));

  TKontakte t;
  TKontakt* a = t.MergeKontakt(QStringLiteral("A"), QStringLiteral("a@x.de"));
  TKontakt* b = t.MergeKontakt(QStringLiteral("B"), QStringLiteral("b@x.de"));
  a->UseKontaktGruppen.AddObject(freunde->ID());
  // No group in the table has this ID, so the reference points nowhere, as it does after its group
  // was deleted.
  a->UseKontaktGruppen.AddObject("GELOESCHT");
  a->UseKontaktGruppen.AddObject(arbeit->ID());
  b->UseKontaktGruppen.AddObject(freunde->ID());
  b->UseKontaktGruppen.AddObject(freunde->ID());
  EXPECT_EQ(b->UseKontaktGruppen.Count(), 2);  // AddObject does not check
  // The reference without a group contributes empty text but keeps its separator, hence the "; ;
  // ". The ID is not displayed here, unlike in DisplayKontaktGruppeOfID.
  EXPECT_EQ(a->DisplayUseKontaktGruppen(), QStringLiteral("Freunde; ; Arbeit"));
  // Contacts are counted, not references: a refers to the group once and b twice, which makes 2
  // and not 3.
  EXPECT_EQ(t.KontaktGruppeInUse(freunde->ID()), 2);
  // Contact a does hold this reference, but an ID without a group in the table counts as not in
  // use, and the display below stays empty.
  EXPECT_EQ(t.KontaktGruppeInUse("GELOESCHT"), 0);
  // Each address is followed by "; ", the last one too.
  EXPECT_EQ(t.DisplayKontaktGruppeInUse(arbeit->ID()), QStringLiteral("a@x.de; "));
  EXPECT_EQ(t.DisplayKontaktGruppeInUse("GELOESCHT"), QString());
  EXPECT_EQ(a->UseKontaktGruppen.KontaktGruppeOfID(arbeit->ID()), arbeit);
  EXPECT_EQ(a->UseKontaktGruppen.KontaktGruppeOfID("GELOESCHT"), nullptr);
  // The group exists in the global table, but b has no reference to it. KontaktGruppeOfID needs
  // both, the reference in its own list and the group in the table.
  EXPECT_EQ(b->UseKontaktGruppen.KontaktGruppeOfID(arbeit->ID()), nullptr);
  TUseKontaktGruppe* first = b->UseKontaktGruppen.GetItem(0);
  EXPECT_EQ(b->UseKontaktGruppen.UseKontaktGruppeOfID(first->ID()), first);
  // Only the first of the two equal references goes. The one that stays is the second, so the old
  // pointer is merely compared below and no longer used.
  b->UseKontaktGruppen.DeleteKontaktGruppe(freunde->ID());
  EXPECT_EQ(b->UseKontaktGruppen.Count(), 1);
  EXPECT_NE(b->UseKontaktGruppen.GetItem(0), first);
}

TEST(KontakteTbl, MergeBytesOfGroups) {
  TKontaktGruppen groups;
  TKontaktGruppe* known = groups.Add();
  known->SetName(QStringLiteral("Alt"));

  TKontaktGruppen other;
  TKontaktGruppe* changed = other.Add();
  // The shared ID is what makes this entry a replacement for the known group and not a new one.
  changed->SetID(known->ID());
  changed->SetName(QStringLiteral("Neu"));
  TKontaktGruppe* fresh = other.Add();
  fresh->SetName(QStringLiteral("Frisch"));

  // Starts as true, so the false expected below must have been written by MergeBytes.
  bool added = true;
  groups.Changed = false;
  // The known group is updated in place: the pointer taken before the merge stays valid and shows
  // the new name.
  ASSERT_TRUE(groups.MergeBytes(changed->SaveToString(), added));
  EXPECT_FALSE(added);
  EXPECT_EQ(groups.Count(), 1);
  EXPECT_EQ(known->Name(), QStringLiteral("Neu"));
  EXPECT_TRUE(groups.Changed);
  // An unknown ID is appended at the end and keeps the ID it had in the other table.
  ASSERT_TRUE(groups.MergeBytes(fresh->SaveToString(), added));
  EXPECT_TRUE(added);
  ASSERT_EQ(groups.Count(), 2);
  EXPECT_EQ(groups.GetItem(1)->Name(), QStringLiteral("Frisch"));
  EXPECT_EQ(groups.GetItem(1)->ID(), fresh->ID());
  // One byte is too short even for the four-byte number at the start of a record. The merge
  // reports failure and leaves the table as it was.
  EXPECT_FALSE(groups.MergeBytes(QByteArray("\x05", 1), added));
  EXPECT_EQ(groups.Count(), 2);
}

TEST(KontakteTbl, PhotoFileNameOnlyForGuids) {
  TKontakte t;
  TKontakt* k = t.Add();
  // The folder is global state, so it is kept here and put back at the end. Only EXPECT checks lie
  // in between, so a failing one does not skip the restore.
  const QString saved = MyApplicationManager->FotosFolder;
  MyApplicationManager->FotosFolder = QStringLiteral("/daten/Fotos");
  // 32 hexadecimal digits are the accepted form; the ID becomes the file name, with ".png" added.
  k->SetID("0123456789ABCDEF0123456789ABCDEF");
  EXPECT_EQ(k->CreateFotoFileName(), QStringLiteral("/daten/Fotos/0123456789ABCDEF0123456789ABCDEF.png"));
  // The ID goes straight into a path, so anything but the GUID form must give an empty name. The
  // third value has the right length of 32 but ends in a slash; the last has only valid digits but
  // is 33 long.
  for (const char* id : {"../../etc/passwd", "", "0123456789ABCDEF0123456789ABCDE/", "A/B",
                         "0123456789ABCDEF0123456789ABCDEF0"}) {
    k->SetID(id);
    EXPECT_TRUE(k->CreateFotoFileName().isEmpty()) << id;
  }
  MyApplicationManager->FotosFolder = saved;
}

TEST(VCardItems, FromReadFileAndDisplayWords) {
  // The German words expected below belong to this language file, so it has to load before they
  // are compared.
  ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt")));
  EXPECT_EQ(VCardPhoneTypesToString({ptVoice, ptCell}, false), QStringLiteral("Telefon - Mobil"));
  // With true, the general word for voice is left out next to the more specific kind, so "Telefon
  // - Mobil" shrinks to "Mobil".
  EXPECT_EQ(VCardPhoneTypesToString({ptVoice, ptCell}, true), QStringLiteral("Mobil"));
  EXPECT_EQ(VCardPhoneTypesToString({}, false), QString());
  EXPECT_EQ(VCardPhoneTypesToString({ptText, ptFax, ptVideo, ptPager, ptTextPhone}, false),
            QStringLiteral("Text - Fax - Video - Pager - TextPhone"));
  EXPECT_EQ(VCardFieldTypeToString(ftHome), QStringLiteral("Privat"));
  EXPECT_EQ(VCardFieldTypeToString(ftWork), QStringLiteral("Beruflich"));
  EXPECT_EQ(VCardFieldTypeToString(ftOther), QStringLiteral("Andere"));
  // A number outside the enumeration gives empty text.
  EXPECT_EQ(VCardFieldTypeToString(TvFieldType(7)), QString());

  TVCards cards;
  TVCardItem* fresh = cards.Add();
  EXPECT_GT(fresh->Created(), 40000.0);
  // A new photo is preset to JPEG and Base64 although it has no data yet; a new logo starts
  // without either setting.
  EXPECT_EQ(fresh->VCardPhoto.ObjectType(), QStringLiteral("JPEG"));
  EXPECT_TRUE(fresh->VCardPhoto.Base64Encoded());
  EXPECT_TRUE(fresh->VCardPhoto.EmbeddedData().isEmpty());
  EXPECT_TRUE(fresh->VCardLogo.ObjectType().isEmpty());
  EXPECT_FALSE(fresh->VCardLogo.Base64Encoded());

  TvCard file;
  ASSERT_TRUE(file.LoadFromFile(fixture("rfc2426-3.0.vcf")));
  ASSERT_EQ(file.vContacts.Count(), 2);
  VCardToVCardItem(&file, fresh);
  // Single fields such as the name are simply written again, while the lists grow. Only the first
  // contact of the file is read, and its 2 e-mail addresses, 2 phones and 1 address become 4, 4
  // and 2.
  VCardToVCardItem(&file, fresh);  // a second import appends, it does not merge
  EXPECT_EQ(fresh->FormattedName(), QStringLiteral("Frank Dawson"));
  EXPECT_EQ(fresh->VCardVersion(), QStringLiteral("3.0"));
  EXPECT_EQ(fresh->VCardEMailAddresses.Count(), 4);
  EXPECT_EQ(fresh->VCardPhones.Count(), 4);
  EXPECT_EQ(fresh->VCardAddresses.Count(), 2);
  EXPECT_EQ(fresh->VCardAddresses.GetItem(0)->Locality(), QStringLiteral("Raleigh"));
  EXPECT_EQ(fresh->VCardAddresses.GetItem(0)->StreetAddress(), QStringLiteral("6544 Battleford Drive"));
  EXPECT_EQ(fresh->VCardBusinessInfo.Organization(), QStringLiteral("Lotus Development Corporation"));
  EXPECT_EQ(fresh->VCardPhones.GetItem(1)->PhoneTypes(), (TvPhoneTypes{ptFax}));
  // The card is found by any spelling of its address, with the same tolerance for blanks, brackets
  // and case as the contact lookup.
  EXPECT_EQ(cards.VCardOfEmailAdresse(QStringLiteral(" <FRANK_DAWSON@LOTUS.COM>")), fresh);
  EXPECT_EQ(cards.VCardOfEmailAdresse(QStringLiteral("howes@netscape.com")),
            nullptr);  // second contact not taken
  EXPECT_EQ(cards.VCardOfEmailAdresse(QString()), nullptr);

  // Loading into the same object replaces the two contacts read before, so item 0 is now the one
  // from this file.
  ASSERT_TRUE(file.LoadFromFile(fixture("phone-3.0-photo.vcf")));
  TVCardItem* photo = cards.Add();
  VCardToVCardItem(&file, photo);
  EXPECT_EQ(photo->Comments(), QStringLiteral("Erste Zeile\r\nZweite Zeile, mit Komma; und Semikolon"));
  // The photo text arrives in the card exactly as the file object returns it.
  EXPECT_EQ(photo->VCardPhoto.EmbeddedData().toLatin1(), file.vContacts.Items(0)->GetPhotoStr());
  EXPECT_EQ(photo->VCardPhoto.ObjectType(), QStringLiteral("JPEG"));
  // The position is read from decimal text, so it is compared with the small rounding tolerance of
  // this macro.
  EXPECT_DOUBLE_EQ(photo->Latitude(), 52.5163);
  EXPECT_EQ(photo->ProductID(), QStringLiteral("-//Example Corp.//Phone Contacts 17.0//EN"));
}

TEST(KontakteTbl, ContactsFromBusinessCards) {
  TvCard file;
  ASSERT_TRUE(file.LoadFromFile(fixture("outlook-2.1-qp.vcf")));
  TKontakte t;
  TKontakt* old = t.MergeKontakt(QStringLiteral("Alt"), QStringLiteral("alt@x.de"));
  TKontakt* other = t.MergeKontakt(QStringLiteral("Anders"), QStringLiteral("anders@x.de"));
  // The check mark selects who receives the card: TakeVisitenKarte gives it to Alt and passes over
  // Anders. It only attaches the card, and the fields of the contact, such as its name, stay as
  // they are.
  old->Checked = true;
  t.TakeVisitenKarte(nullptr, &file);
  EXPECT_EQ(old->VCards.Count(), 1);
  EXPECT_EQ(other->VCards.Count(), 0);
  EXPECT_EQ(old->Anzeigename(), QStringLiteral("Alt"));

  // TakeVisitenKarte and the merges may have left the flag set, so it is cleared to show that the
  // new contact marks the table.
  t.Changed = false;
  TKontakt* k = t.NeuerKontaktOvervCard(nullptr, &file);
  ASSERT_NE(k, nullptr);
  EXPECT_TRUE(t.Changed);
  // NeuerKontaktOvervCard both attaches the card and copies its values into the contact's own
  // fields, so the name here is the formatted name of the card, title included.
  EXPECT_EQ(k->Anzeigename(), QStringLiteral("Dr. Jürgen Müller"));
  EXPECT_EQ(k->Vorname(), QStringLiteral("Jürgen"));
  EXPECT_EQ(k->Nachname(), QStringLiteral("Müller"));
  EXPECT_EQ(k->Organisation(), QStringLiteral("Bäckerei Müller GmbH"));
  EXPECT_EQ(k->Position(), QStringLiteral("Geschäftsführer"));
  EXPECT_EQ(k->EmailAdresse(), QStringLiteral("juergen.mueller@example.de"));
  EXPECT_EQ(k->Telefon(), QStringLiteral("+49 89 1234568"));  // the last phone that is no cell phone
  EXPECT_EQ(k->Mobile(), QStringLiteral("+49 171 7654321"));
  EXPECT_EQ(k->Strasse(), QStringLiteral("Hauptstraße 5"));
  EXPECT_EQ(k->Plz(), QStringLiteral("80331"));
  EXPECT_EQ(k->Ort(), QStringLiteral("München"));
  ASSERT_EQ(k->VCards.Count(), 1);

  // Without a formatted name: first name, a blank, surname. The contact is marked changed.
  TVCardItem* card = k->VCards.GetItem(0);
  card->SetFormattedName(QString());
  // Cleared so that the flag checked below can come only from CopyVCardItemToKontakt.
  k->Changed = false;
  t.CopyVCardItemToKontakt(k, card);
  EXPECT_EQ(k->Anzeigename(), QStringLiteral("Jürgen Müller"));
  EXPECT_TRUE(k->Changed);

  TvCard empty;
  // A file object without contacts gives null, and no empty contact is left in the table: the
  // count stays at Alt, Anders and the imported one.
  EXPECT_EQ(t.NeuerKontaktOvervCard(nullptr, &empty), nullptr);
  EXPECT_EQ(t.Count(), 3);
}

TEST(KontakteTbl, GlobalTablesExist) {
  // The three global objects must exist without any setup by a test, since other code uses them
  // directly through these pointers.
  ASSERT_NE(Kontakte, nullptr);
  ASSERT_NE(KontaktGruppen, nullptr);
  ASSERT_NE(ViewKontakteProps, nullptr);
}
