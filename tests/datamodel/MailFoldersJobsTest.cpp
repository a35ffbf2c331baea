// Folder trees of accounts, view settings and letter colours, junk rules, the IMAP job queue.
#include <gtest/gtest.h>

#include "IMAPJobsUtils.h"
#include "JunkItemsUtils.h"
#include "LangUtils.h"
#include "MailKontenTblUtils.h"
#include "MailRecordTestSupport.h"
#include "TestSupport.h"
#include "ViewMailPropsUtils.h"

namespace {

// Walks the folders depth first and gives one line per folder as "name|type number|alias", with
// one more leading space for each level down. Order, nesting, type and alias are thus compared in
// one step: Kunden below INBOX appears as " Kunden|0|", where nothing after the last bar means
// that the folder has no alias.
QStringList tree(const TLocalFolders* list, const QString& indent = QString()) {
  QStringList out;
  for (int i = 0; i < list->Count(); ++i) {
    const TLocalFolder* f = list->GetItem(i);
    out << indent + f->Name() + u'|' + QString::number(f->FolderType()) + u'|' + f->Alias();
    out += tree(f->LocalFolders(), indent + u' ');
  }
  return out;
}

// Joins the lines into one std::string, which gtest prints as readable text when a comparison
// fails.
std::string lines(const QStringList& list) {
  return list.join(u'\n').toStdString();
}

// Icon indexes as a client with the icon files in this order would give them.
const QStringList kIcons = {"mail_into.png",      "spam.png",    "scroll2_edit.png",
                            "mail_forward.png",   "garbage.png", "DeleteMini.png",
                            "sign_forbidden.png", "gear.png",    "folder.png"};

// Gives the folder tests an icon hook that answers with a file's position in kIcons, and one
// account that belongs to no list. gtest builds a new fixture object for each test, so the tree
// starts empty, but the hook is global and has to be taken out again.
class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // "garbage.png" gives 4 and "folder.png" gives 8. A name outside the list gives -1, because
    // indexOf reports a miss that way.
    MailDataHooks->LocalFolderIconIndex = [](const QString& file) { return int(kIcons.indexOf(file)); };
  }
  // The NamesAndIcons test runs without this fixture and expects -1 when no icons are available. A
  // hook left in place would make its result depend on the order of the tests.
  void TearDown() override { MailDataHooks->LocalFolderIconIndex = nullptr; }
  // The type stays at its default, IMAP; a test that needs POP3 sets it itself.
  TMailKonto konto{nullptr};
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Folder tree

TEST_F(FolderTest, MailboxNamesMapOntoTheTree) {
  // A dot in a mailbox name separates levels, so "Archiv.Sent" first finds or makes Archiv and
  // then Sent below it.
  TLocalFolders* top = konto.LocalFolders();
  // The engine maps every prefix of every mailbox name.
  for (const char* name : {"INBOX", "INBOX.Kunden", "Projekte", "Projekte.Alt", "sent items", "Archiv.Sent",
                           "Trash", "Drafts", "Spam", "AntiSpam", "Junk-E-Mail", "Gelöschte Elemente"})
    top->SearchOrCreateFolder(top, QString::fromUtf8(name), QString());
  // The type follows from the last piece of the name at either depth: "sent items" and
  // "Archiv.Sent" both end in a folder of type 3, while the bare parent Archiv gets 10, unknown.
  // Kunden has no special name either, but standing below INBOX it takes 0, the inbox type.
  EXPECT_EQ(lines(tree(top)), lines(QStringList{
                                  "INBOX|0|" + LangText("Posteingang"),
                                  " Kunden|0|",
                                  "Projekte|10|",  // a user's folder keeps its type when seen again
                                  " Alt|10|",
                                  "sent items|3|" + LangText("Gesendete"),
                                  "Archiv|10|",  // seen only as the parent on the way to its child
                                  " Sent|3|" + LangText("Gesendete"),
                                  "Trash|5|" + LangText("Papierkorb"),
                                  "Drafts|2|" + LangText("Entwürfe"),
                                  "Spam|4|" + LangText("Spam"),
                                  "AntiSpam|6|" + LangText("AntiSpam"),
                                  "Junk-E-Mail|8|" + LangText("Junk-E-Mail"),
                                  "Gelöschte Elemente|7|" + LangText("Gelöschte"),
                              }));
  // GetImageIndex works the index out from the type, while ImageIndex is the stored value. The
  // loop visited INBOX twice, by itself and as the parent of Kunden, so its stored value is set;
  // Trash was visited once and still has -1.
  EXPECT_EQ(top->LocalFolderOfName("INBOX")->GetImageIndex(), 0);
  EXPECT_EQ(top->LocalFolderOfName("INBOX")->ImageIndex(), 0);
  EXPECT_EQ(top->LocalFolderOfName("INBOX")->LocalFolders()->GetItem(0)->ImageIndex(), 8);  // default icon
  EXPECT_EQ(top->LocalFolderOfName("Trash")->ImageIndex(), -1);  // special new folders keep it

  // A second synchronisation keeps the type of a user's folder and sets the special icons.
  TLocalFolder* alt = top->SearchOrCreateFolder(top, "Projekte.Alt", "Alt");
  EXPECT_EQ(alt->FolderType(), FolderTypeUnknown);
  EXPECT_EQ(top->LocalFolderOfName("Projekte")->FolderType(), FolderTypeUnknown);
  EXPECT_EQ(alt->FullName(), QStringLiteral("Projekte.Alt"));
  // The second visit stores the index of the picture for the type: 4 is garbage.png here, and 1 on
  // the next line is spam.png.
  EXPECT_EQ(top->SearchOrCreateFolder(top, "Trash", "Trash")->ImageIndex(), 4);
  EXPECT_EQ(top->SearchOrCreateFolder(top, "SPAM", "SPAM")->ImageIndex(), 1);
  // Count covers this level alone, so the three nested folders are not among the ten.
  EXPECT_EQ(top->Count(), 10);  // "SPAM" is the folder "Spam"
}

TEST_F(FolderTest, EmptyPiecesAndRenamesOfMailboxNames) {
  TLocalFolders* top = konto.LocalFolders();
  // Two dots in a row make three pieces: "INBOX", an empty one and "Kind". The empty piece becomes
  // a real folder with an empty name. Skipping it would turn the full name into "INBOX.Kind",
  // which is another mailbox.
  TLocalFolder* deep = top->SearchOrCreateFolder(top, "INBOX..Kind", QString());
  EXPECT_EQ(lines(tree(top)), lines(QStringList{"INBOX|0|" + LangText("Posteingang"), " |0|", "  Kind|0|"}));
  EXPECT_EQ(deep->FullName(), QStringLiteral("INBOX..Kind"));

  TLocalFolder* box = top->SearchOrCreateFolder(top, "Alt", QString());
  // A rename is first noted beside the old name. When a mailbox with the new name turns up, the
  // search has to return this same folder instead of making a second one, and it then clears the
  // note.
  box->SetRenameName("Neu");
  EXPECT_EQ(box->FullRenameName(), QStringLiteral("Neu"));
  EXPECT_EQ(top->SearchOrCreateFolder(top, "Neu", QString()), box);  // found by its pending name
  EXPECT_EQ(box->RenameName(), QString());
}

// Searches by name, ID and type look at the folders of the list they are called on; a search by
// full name goes down the tree. The child B is therefore invisible from the top until its path is
// given.
TEST_F(FolderTest, LookupsSearchTheirOwnLevelOnlyExceptByFullName) {
  TLocalFolders* top = konto.LocalFolders();
  TLocalFolder* child = top->SearchOrCreateFolder(top, "A.B", QString());
  child->SetAlternateName("Beta");
  child->SetFolderType(FolderTypeGesendete);
  TLocalFolder* a = top->LocalFolderOfName("a");
  // The pointer is used below, so the test has to stop here on a miss. The lookup by "a" finds "A"
  // because case is ignored.
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(top->LocalFolderOfName("B"), nullptr);
  EXPECT_EQ(top->LocalFolderOfID(child->ID()), nullptr);
  // IDs are compared without regard to case too.
  EXPECT_EQ(a->LocalFolders()->LocalFolderOfID(child->ID().toLower()), child);
  EXPECT_EQ(top->LocalFolderOfFullName("a.b"), child);
  // A path may also be built from alternate names. A has none, so its piece is empty and the path
  // of the child is ".Beta", again matched without regard to case.
  EXPECT_EQ(top->LocalFolderOfFullName(".beta"), child);  // the parent has no alternate name
  EXPECT_EQ(top->LocalFolderOfType(FolderTypeGesendete), nullptr);
  EXPECT_EQ(a->LocalFolders()->LocalFolderNameOfType(FolderTypeGesendete), QStringLiteral("B"));
  a->SetAlias("Ah");
  // A folder without an alias contributes its name: "Ah" is the alias of A, and "B" the plain name
  // of the child.
  EXPECT_EQ(child->FullAlias(), QStringLiteral("Ah.B"));
}

TEST_F(FolderTest, StandardFoldersOfAPop3Account) {
  konto.SetMailKontoTyp(MailKontoTypPop3);
  // A folder of type 7 from an earlier set-up. It is not in the expected list below, so the check
  // has to remove it as well as add the six standard folders.
  TLocalFolder* old = konto.LocalFolders()->Add();
  old->SetName("Gelöschte");
  old->SetFolderType(FolderTypeGelöschte);
  konto.CheckLocalFolderArchitektur();
  // Kept for the second call further down, which must neither add nor remove anything on a
  // complete tree.
  const QStringList once = tree(konto.LocalFolders());
  EXPECT_EQ(lines(once),
            lines(QStringList{
                "Posteingang|0|" + LangText("Posteingang"), "Entwürfe|2|" + LangText("Entwürfe"),
                "Gesendete|3|" + LangText("Gesendete"), "Papierkorb|5|" + LangText("Papierkorb"),
                "Junk-E-Mail|8|" + LangText("Junk-E-Mail"), "Postausgang|9|" + LangText("Postausgang")}));
  EXPECT_EQ(konto.LocalFolders()->LocalFolderOfType(FolderTypeGesendete)->AlternateName(),
            QStringLiteral("Gesendete"));
  // Item 5 is Postausgang, and 7 is the position of gear.png in kIcons.
  EXPECT_EQ(konto.LocalFolders()->GetItem(5)->ImageIndex(), 7);
  konto.CheckLocalFolderArchitektur();
  EXPECT_EQ(tree(konto.LocalFolders()), once);

  // A new account is of type IMAP. Its folders come from the mailbox names of the server, so the
  // check leaves the tree empty.
  TMailKonto imap(nullptr);
  imap.CheckLocalFolderArchitektur();
  EXPECT_EQ(imap.LocalFolders()->Count(), 0);
}

TEST_F(FolderTest, ServerExistenceMarks) {
  TLocalFolders* top = konto.LocalFolders();
  TLocalFolder* child = top->SearchOrCreateFolder(top, "INBOX.Kunden", QString());
  TLocalFolder* inbox = top->LocalFolderOfName("INBOX");
  inbox->SetAufIMAPServer(true);
  child->SetAufIMAPServer(true);
  // The reset goes down the tree from the given list, so the nested folder loses its mark as well.
  konto.ResetLocalFolderIMAPServerExist(top);
  EXPECT_FALSE(inbox->AufIMAPServer());
  EXPECT_FALSE(child->AufIMAPServer());
  // The names are compared with full folder names without regard to case. "inbox.kunden" marks the
  // child alone: INBOX lies on the way to it but is not in the list itself, so it stays unmarked.
  const QStringList names{"inbox.kunden", "Fehlt"};
  konto.CheckLocalFolderIMAPServerExist(&names);
  EXPECT_TRUE(child->AufIMAPServer());
  EXPECT_FALSE(inbox->AufIMAPServer());
  // A null list must be accepted; the test passes here if the call returns.
  konto.CheckLocalFolderIMAPServerExist(nullptr);
}

TEST_F(FolderTest, TreeChangesMarkTheAccountAndSurviveTheStringForm) {
  EXPECT_FALSE(konto.Changed);
  TLocalFolders* top = konto.LocalFolders();
  // Makes three folders, one inside the other. A change at any of these depths has to reach the
  // account, or the account would not be known to need saving.
  top->SearchOrCreateFolder(top, "A.B.C", QString());
  EXPECT_TRUE(konto.Changed);
  TMailKonto copy(nullptr);
  ASSERT_TRUE(copy.LoadFromString(konto.SaveToString()));
  EXPECT_EQ(tree(copy.LocalFolders()), tree(top));
  // The full name is put together from the parents, so this also shows that loading links the
  // folders to their parents again.
  EXPECT_EQ(copy.LocalFolders()->LocalFolderOfFullName("A.B.C")->FullName(), QStringLiteral("A.B.C"));

  TLocalFolder incoming(nullptr);
  // A record with a known ID updates that folder in place. The flag starts as true so that the
  // check below proves MergeBytes wrote false into it.
  incoming.SetID(top->GetItem(0)->ID());
  incoming.SetName("A2");
  bool added = true;
  top->MergeBytes(incoming.SaveToString(), added);
  EXPECT_FALSE(added);
  EXPECT_EQ(top->GetItem(0)->Name(), QStringLiteral("A2"));
}

TEST_F(FolderTest, SetIndexMovesFoldersAndAccountsWithinTheirLists) {
  TLocalFolders* top = konto.LocalFolders();
  for (const char* name : {"A", "B", "C"}) top->SearchOrCreateFolder(top, name, QString());
  TLocalFolder* a = top->LocalFolderOfName("A");
  // Making the folders has already set the flag; it is cleared so that the check after the move
  // sees the move alone.
  konto.Changed = false;
  // The index is the final position, counted after the folder has been taken out: A goes from 0 to
  // 2, and B and C each move up by one.
  a->SetIndex(2);
  EXPECT_EQ(lines(tree(top)), "B|10|\nC|10|\nA|10|");
  EXPECT_EQ(a->Index(), 2);
  EXPECT_TRUE(konto.Changed);
  // Outside the list, or the own place: nothing moves and nothing is marked.
  konto.Changed = false;
  // With three folders the valid places are 0 to 2, so -1 and 3 lie outside, and 2 is where A
  // already stands.
  for (int bad : {-1, 3, 2}) a->SetIndex(bad);
  EXPECT_EQ(a->Index(), 2);
  EXPECT_FALSE(konto.Changed);
  // A folder that belongs to no list has no position: setting one does nothing and reading it
  // gives -1.
  TLocalFolder loose(nullptr);
  loose.SetIndex(0);
  EXPECT_EQ(loose.Index(), -1);

  TMailKonten konten;
  auto* first = static_cast<TMailKonto*>(konten.Add());
  auto* second = static_cast<TMailKonto*>(konten.Add());
  konten.Changed = false;
  // The account list follows the same rules as the folder list: second goes to the front, first
  // slides to 1, and index 5 in a list of two is ignored below.
  second->SetIndex(0);
  EXPECT_EQ(konten.GetItem(0), second);
  EXPECT_EQ(first->Index(), 1);
  EXPECT_TRUE(konten.Changed);
  konten.Changed = false;
  first->SetIndex(5);
  EXPECT_EQ(first->Index(), 1);
  EXPECT_FALSE(konten.Changed);
}

TEST(FolderTypes, NamesAndIcons) {
  EXPECT_EQ(FolderTypeToString(FolderTypePosteingangAntiSpam), QStringLiteral("AntiSpam"));
  // Numbers outside the enum, which may come from stored data, get a fallback text here and the
  // default picture below instead of an error.
  EXPECT_EQ(FolderTypeToString(TFolderType(42)), QStringLiteral("unbekannt"));
  EXPECT_EQ(FolderTypeIconFile(FolderTypeAntiSpam), QStringLiteral("spam.png"));
  EXPECT_EQ(FolderTypeIconFile(77), QStringLiteral("folder.png"));
  TLocalFolder f(nullptr);
  // No hook is set in this test, so the call has to manage without one.
  EXPECT_EQ(f.GetImageIndex(), -1);  // no image list (the service)
  // A new folder is subscribed and shown. Setting these defaults must not count as a change.
  EXPECT_TRUE(f.IMAPAbonnieren());
  EXPECT_TRUE(f.Anzeigen());
  EXPECT_FALSE(f.Changed);
}

// ---------------------------------------------------------------------------------------
// View settings and letter colours

TEST(ViewMailProps, DefaultsSwapAndActiveFolderType) {
  TViewMailProps props;
  // A missing file is reported as false, and the object then holds its defaults: column 4,
  // descending.
  EXPECT_FALSE(props.LoadFromFile(testsupport::dataRoot() + "/fehlt/ViewMailProps.bin"));
  EXPECT_EQ(props.SortColumn(), 4);
  EXPECT_EQ(props.SortDirection(), SortDirectionDescending);
  props.SwapSortDirection();
  EXPECT_EQ(props.SortDirection(), SortDirectionAscending);
  EXPECT_TRUE(props.Changed);

  TMailKonto konto(nullptr);
  // With a null first argument the search starts in the list it is called on.
  TLocalFolder* top = konto.LocalFolders()->SearchOrCreateFolder(nullptr, "Trash", QString());
  TLocalFolder* nested = konto.LocalFolders()->SearchOrCreateFolder(nullptr, "Trash.Sent", QString());
  EXPECT_EQ(props.ActiveFolderType(&konto), FolderTypeUnknown);
  props.SetActiveLocalFolderID(top->ID());
  EXPECT_EQ(props.ActiveFolderType(&konto), FolderTypePapierkorb);
  props.SetActiveLocalFolderID(nested->ID());
  // The nested folder has a type of its own, but the active folder is looked up by ID at the top
  // level alone, so the answer is unknown.
  EXPECT_EQ(props.ActiveFolderType(&konto), FolderTypeUnknown);

  // Builds the expected record by hand, independently of the writer. It starts with its own end
  // position, numbers take four bytes, and a text is its length followed by its characters. The
  // sizes add up to 16 for the four numbers, 6 for "K1", 5 for "P", 4 for a field left at its
  // default and 10 for the mailbox, 41 in all.
  const QByteArray expected = [] {
    QByteArray b;
    const auto i32 = [&b](qint32 v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    i32(0);  // end position, patched below
    i32(0);  // Integer1
    i32(7);  // SortColumn
    i32(0);  // SortDirection
    i32(2);
    b += "K1";
    i32(1);
    b += "P";
    i32(0);
    // The length counts characters, not bytes: "INB" has 3 of them in UTF-16 and takes 6 bytes.
    i32(3);
    // The explicit size is needed because the text contains zero bytes; without it append would
    // stop after "I".
    b.append("I\0N\0B\0", 6);
    const qint32 end = qint32(b.size());
    // The end position is known once all fields are written, so it goes over the placeholder at
    // the start.
    memcpy(b.data(), &end, 4);
    return b;
  }();
  TViewMailProps stored;
  stored.SetSortColumn(7);
  stored.SetSortDirection(SortDirectionAscending);
  stored.SetSelectedNodeMailKontoID("K1");
  stored.SetSelectedNodeMailProperty("P");
  stored.SetActiveLocalFolderMailBox("INB");
  EXPECT_EQ(stored.SaveToString().toHex(' '), expected.toHex(' '));
}

TEST(LetterColors, DefaultsAndLookups) {
  TLetterColors colors;
  colors.Initialisize();
  ASSERT_EQ(colors.Count(), 26);
  EXPECT_EQ(colors.GetItem(0)->Letter(), "A");
  // The letters stand in order from A at 0, so item 14 is O and item 25 is Z.
  EXPECT_EQ(colors.GetItem(14)->Color(), 0xFFFF6A4Bu);
  EXPECT_EQ(colors.GetItem(25)->Color(), 0xFF86B517u);
  EXPECT_EQ(colors.GetItem(2)->Color(), MakeAlphaColor(72, 10, 41, 255));
  // The first character decides, and for ASCII letters its case does not matter. Digits, letters
  // outside A to Z and an empty name all give the neutral grey 0xFFC0C0C0.
  const struct {
    const char* name;
    TAlphaColor color;
  } rows[] = {{"anna", 0xFF1C508E},  {"Zora", 0xFF86B517}, {"1und1", 0xFFC0C0C0},
              {"Ärger", 0xFFC0C0C0}, {"", 0xFFC0C0C0},     {"ßtraße", 0xFFC0C0C0}};
  for (const auto& r : rows)
    EXPECT_EQ(colors.LetterColorColorOfString(QString::fromUtf8(r.name)), r.color) << r.name;
  colors.AddEx('\xc4', 0xFF000001);  // Ä in the system code page
  EXPECT_EQ(colors.LetterColorColorOfString(QStringLiteral("Ärger")), 0xFF000001u);
  EXPECT_EQ(colors.LetterColorColorOfString(QStringLiteral("ärger")), 0xFFC0C0C0u);  // non-ASCII: exact only
  // Filling the table again first empties it, otherwise the extra letter would remain and the
  // count would be 27.
  colors.Initialisize();
  EXPECT_EQ(colors.Count(), 26);
}

// ---------------------------------------------------------------------------------------
// Junk rules

TEST(JunkItems, NewRuleDefaultsAndTexts) {
  TJunkItems items;
  TJunkItem* item = items.Add();
  EXPECT_TRUE(item->Active());
  EXPECT_EQ(item->JunkItemType(), JunkItemTypeEmailaddress);
  EXPECT_EQ(item->Kollisionen(), 0);
  // The defaults of a new rule do not count as a change.
  EXPECT_FALSE(item->Changed);
  item->SetEintrag("spam.de");
  item->SetJunkItemType(JunkItemTypeDomain);
  EXPECT_EQ(item->DisplayString(), QStringLiteral("spam.de - ") + LangText("Domaine"));
  // 3 lies past the known rule types.
  EXPECT_EQ(JunkItemTypeToString(3), QStringLiteral("Error"));
  EXPECT_EQ(items.JunkItemOfID(item->ID()), item);
}

TEST(JunkItems, MatchingTable) {
  // Address rules compare the whole address without regard to case. Domain rules want the exact
  // part after the @, so a subdomain does not match and a sender without @ has no domain. IP rules
  // want a complete four-part address alone between square brackets in a Received line:
  // "[10.1.2.3.4]", "[10.1.2]" and an unclosed bracket do not count, while the second of two
  // bracketed addresses does.
  const struct {
    TJunkItemType type;
    const char* eintrag;
    const char* from;
    const char* received;
    bool match;
  } rows[] = {
      {JunkItemTypeEmailaddress, "bad@spam.de", "Bad <BAD@Spam.DE>", "", true},
      {JunkItemTypeEmailaddress, "bad@spam.de", "bad@spam.de.evil", "", false},
      {JunkItemTypeDomain, "SPAM.de", "x <y@spam.de>", "", true},
      // A comment after the address is no part of it.
      {JunkItemTypeEmailaddress, "bad@spam.de", "Bad <bad@spam.de> (Werbung)", "", true},
      {JunkItemTypeDomain, "spam.de", "x <y@spam.de> (c)", "", true},
      {JunkItemTypeDomain, "spam.de", "y@sub.spam.de", "", false},
      {JunkItemTypeDomain, "spam.de", "spam.de", "", false},
      {JunkItemTypeIP, "10.1.2.3", "a@b.de", "from a [192.168.0.1] by b [10.1.2.3]", true},
      {JunkItemTypeIP, "10.1.2.3", "a@b.de", "from a [10.1.2.3.4]", false},
      {JunkItemTypeIP, "10.1.2", "a@b.de", "from a [10.1.2]", false},
      {JunkItemTypeIP, "10.1.2.3", "a@b.de", "from a [10.1.2.3", false},
      {JunkItemTypeIP, "10.1.2.3", "a@b.de", "", false},
  };
  for (const auto& r : rows) {
    TJunkItems items;
    TJunkItem* rule = items.Add();
    rule->SetJunkItemType(r.type);
    rule->SetEintrag(QString::fromUtf8(r.eintrag));
    TMail mail(nullptr);
    mail.SetFrom(QString::fromUtf8(r.from));
    // Every mail gets the listed IP address in a header of another name. The rows without a match
    // prove that this header is not searched.
    THeaderLine* other = mail.MailBlob()->HeaderLines()->Add();
    other->SetKey("X-Received");
    other->SetKeyValue(" [10.1.2.3]");
    if (*r.received) {
      THeaderLine* line = mail.MailBlob()->HeaderLines()->Add();
      // Written in lower case to show that header names are compared without regard to case.
      line->SetKey("received");
      line->SetKeyValue(QString::fromUtf8(r.received));
    }
    EXPECT_EQ(rule->Matches(&mail), r.match) << r.eintrag << " / " << r.from << " / " << r.received;
    // Matches alone just answers; CheckMail applies the rules and, on a match, sets both the junk
    // mark and the state. Neither of them counts the hit, so Kollisionen stays 0.
    EXPECT_EQ(items.CheckMail(&mail), r.match);
    EXPECT_EQ(mail.JunkMail(), r.match);
    EXPECT_EQ(mail.MailState(), r.match ? MailStateJunk : MailStateNone);
    EXPECT_EQ(rule->Kollisionen(), 0);
  }
}

TEST(JunkItems, InactiveRulesAndJunkMailsAreLeftAlone) {
  TJunkItems items;
  TJunkItem* rule = items.Add();
  rule->SetEintrag("a@b.de");
  rule->SetActive(false);
  TMail mail(nullptr);
  mail.SetFrom("a@b.de");
  EXPECT_FALSE(items.CheckMail(&mail));
  rule->SetActive(true);
  // The rule would now match, but a mail already marked as junk is passed over: the answer is
  // false and its state is not touched.
  mail.SetJunkMail(true);
  mail.SetMailState(MailStateReceived);
  EXPECT_FALSE(items.CheckMail(&mail));
  EXPECT_EQ(mail.MailState(), MailStateReceived);
}

TEST(JunkItems, MergeReplacesOrAdds) {
  TJunkItems items;
  TJunkItem* rule = items.Add();
  rule->SetEintrag("alt");
  TJunkItem incoming(nullptr);
  incoming.SetID(rule->ID());
  incoming.SetEintrag(QStringLiteral("neü"));
  incoming.SetJunkItemType(JunkItemTypeIP);
  bool added = true;
  items.MergeBytes(incoming.SaveToString(), added);
  EXPECT_FALSE(added);
  ASSERT_EQ(items.Count(), 1);
  EXPECT_EQ(rule->Eintrag(), QStringLiteral("neü"));
  EXPECT_EQ(rule->JunkItemType(), JunkItemTypeIP);
  // The same record with an unknown ID becomes a second rule, while the merge above replaced the
  // first one through the pointer still held in rule.
  incoming.SetID("OTHER");
  items.MergeBytes(incoming.SaveToString(), added);
  EXPECT_TRUE(added);
  EXPECT_EQ(items.Count(), 2);
}

// ---------------------------------------------------------------------------------------
// IMAP job queue

TEST(IMAPJobs, KindNames) {
  // The position in this table is the number of the job type, so a new type in the enum needs its
  // text at the same place.
  const char* names[] = {"none", "Sent",        "Synchronisieren", "Delete",         "TryDelete",
                         "Move", "New MailBox", "Rename MailBox",  "Delete MailBox", "Store Flags"};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(IMAPJobTypeToString(i), QString::fromLatin1(names[i]));
  EXPECT_EQ(IMAPJobTypeToString(10), QStringLiteral("unknown"));
  EXPECT_EQ(IMAPJobTypeToString(-1), QStringLiteral("unknown"));
}

// One engine tick: take the next job that may run, count the try, let it fail or succeed.
TEST(IMAPJobs, QueueOrderAndTries) {
  TIMAPJobs jobs;
  // The test leaves this flag off, and NextJob hands out jobs all the same.
  EXPECT_FALSE(jobs.Enabled);
  const auto add = [&jobs](TIMAPJobType type, qint32 maxTrys) {
    TIMAPJob* j = jobs.Add();
    j->IMAPJobType = type;
    j->MaxTrys = maxTrys;
    return j;
  };
  // Neither this job nor the synchronisation after it is ever handed out by NextJob, although both
  // stand before the jobs that are.
  TIMAPJob* none = add(IMAPJobTypeNone, 0);
  TIMAPJob* sync = add(IMAPJobTypeSynchronisieren, 0);
  TIMAPJob* once = add(IMAPJobTypeMove, 1);
  TIMAPJob* unlimited = add(IMAPJobTypeStoreFlags, 0);
  EXPECT_EQ(once->TryCount, 0);
  EXPECT_FALSE(once->JobIsReady);
  // Times are day counts in which 45292 is 1 January 2024, so a value above 40000 shows that Add
  // stamped the job with a current date.
  EXPECT_GT(once->TimeStamp, 40000.0);

  QList<TIMAPJob*> taken;
  for (int tick = 0; tick < 6; ++tick) {
    TIMAPJob* job = jobs.NextJob();
    if (!job) break;
    // The try is counted before it runs. With MaxTrys 1 the move job is given out at counts 0 and
    // 1 and refused at 2, while MaxTrys 0 sets no limit.
    job->BeginTry();
    taken << job;
    job->Error = "Fehler";  // every try fails
  }
  // The move job is tried twice (MaxTrys 1), then only the unlimited job runs.
  EXPECT_EQ(taken, (QList<TIMAPJob*>{once, once, unlimited, unlimited, unlimited, unlimited}));
  EXPECT_EQ(once->TryCount, 2);
  // A job that has used up its tries is not marked as done; it stays in the queue, which still
  // holds all four.
  EXPECT_FALSE(once->JobIsReady);
  EXPECT_FALSE(once->CanRun());
  EXPECT_EQ(jobs.Count(), 4);
  EXPECT_FALSE(none->CanRun());
  EXPECT_FALSE(sync->CanRun());
  EXPECT_FALSE(sync->JobIsReady);

  // Marks the job as done at the given time. It was the last one that could run, so the queue has
  // nothing more to give.
  unlimited->SetReady(45000.25);
  EXPECT_EQ(jobs.NextJob(), nullptr);
  EXPECT_DOUBLE_EQ(unlimited->ReadyTimeStamp, 45000.25);
}

TEST(IMAPJobs, QueueSurvivesARestart) {
  TIMAPJobs jobs;
  for (int i = 0; i < 5; ++i) {
    TIMAPJob* j = jobs.Add();
    // Covers types 3 to 7, and MaxTrys from -1 to 3 below, so a negative number has to survive the
    // file as well.
    j->IMAPJobType = TIMAPJobType(i + 3);
    j->MailKontoID = "K" + QByteArray::number(i);
    j->MailBox = QStringLiteral("INBOX.Ü%1").arg(i);
    j->TargetMailBox = QStringLiteral("Ziel");
    j->TryCount = i;
    j->MaxTrys = i - 1;
    j->UseMessageID = i % 2;
    j->MailMessageID = QStringLiteral("<m%1@x>").arg(i);
  }
  const QString file = testsupport::dataRoot() + "/IMAPJobs.bin";
  ASSERT_TRUE(jobs.SaveToFile(file));
  TIMAPJobs back;
  ASSERT_TRUE(back.LoadFromFile(file));
  ASSERT_EQ(back.Count(), 5);
  for (int i = 0; i < 5; ++i) {
    const TIMAPJob* j = back.GetItem(i);
    EXPECT_EQ(j->ID(), jobs.GetItem(i)->ID());
    EXPECT_EQ(j->IMAPJobType, TIMAPJobType(i + 3));
    EXPECT_EQ(j->MailBox, QStringLiteral("INBOX.Ü%1").arg(i));
    EXPECT_EQ(j->MaxTrys, i - 1);
    EXPECT_EQ(j->UseMessageID, bool(i % 2));
    EXPECT_DOUBLE_EQ(j->TimeStamp, jobs.GetItem(i)->TimeStamp);
  }
  EXPECT_EQ(back.IMAPJobOfID(jobs.GetItem(3)->ID()), back.GetItem(3));
  // Comparing the bytes also covers the fields that are not checked one by one above.
  EXPECT_EQ(back.SaveToString(), jobs.SaveToString());
}

// ---------------------------------------------------------------------------------------
// Stored forms of the small records

TEST(SmallRecords, JunkItemJobAndLetterColorsMatchGoldenFixtures) {
  TJunkItem junk(nullptr);
  // ID and GUID are set by hand because new objects get fresh ones, and no fixture could match
  // those.
  junk.SetID("J1");
  junk.SetGUID("GJ");
  junk.SetEintrag("10.1.2.3");
  junk.SetActive(false);
  junk.SetKollisionen(4);
  junk.SetDescription(QStringLiteral("Ärger"));
  junk.SetJunkItemType(JunkItemTypeIP);
  EXPECT_EQ(junk.SaveToString().toHex(' '), mailrecords::hexFixture("TJunkItem.hex").toHex(' '));

  TIMAPJob job(nullptr);
  job.SetID("JOB1");
  job.SetGUID("GQ");
  job.TimeStamp = 45292.5;
  job.IMAPJobType = IMAPJobTypeMove;
  job.MailKontoID = "K1";
  job.MailID = "M1";
  job.MailUID = "17";
  job.MailBox = "INBOX";
  job.TargetMailBox = "INBOX.Alt";
  job.EventAfterJob = true;
  job.Info = "i";
  job.Error = "e";
  job.TryCount = 2;
  job.MaxTrys = 0;
  job.DeleteTotal = true;
  job.MailMessageID = "<m@x>";
  job.UseMessageID = true;
  const QByteArray jobBytes = mailrecords::hexFixture("TIMAPJob.hex");
  EXPECT_EQ(job.SaveToString().toHex(' '), jobBytes.toHex(' '));
  // Reads the fixture rather than the bytes just written, so the reader is checked on its own.
  TIMAPJob back(nullptr);
  ASSERT_TRUE(back.LoadFromString(jobBytes));
  EXPECT_EQ(back.TargetMailBox, QStringLiteral("INBOX.Alt"));
  EXPECT_EQ(back.MaxTrys, 0);
  EXPECT_TRUE(back.UseMessageID);

  TLetterColors colors;
  TLetterColor* a = colors.AddEx('A', 0xFF1C508E);
  a->SetID("L1");
  a->SetGUID("GL");
  TLetterColor* ae = colors.Add();
  ae->SetID("L2");
  ae->SetGUID("GL");
  // This letter gets no colour, so it keeps the default, which equals the grey for unknown
  // letters. The colour lookup below could not tell the two apart, therefore the last check asks
  // for the entry itself.
  ae->SetLetter("\xc4");
  const QByteArray table = mailrecords::hexFixture("LetterColors.hex");
  EXPECT_EQ(colors.SaveToString().toHex(' '), table.toHex(' '));
  TLetterColors loaded;
  ASSERT_TRUE(loaded.LoadFromString(table));
  EXPECT_EQ(loaded.LetterColorColorOfString(QStringLiteral("Äpfel")), 0xFFC0C0C0u);
  EXPECT_EQ(loaded.LetterColorColorOfString(QStringLiteral("anna")), 0xFF1C508Eu);
  EXPECT_EQ(loaded.LetterColorOfLetter('\xc4'), loaded.GetItem(1));
}
