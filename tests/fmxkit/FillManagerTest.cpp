// The fill manager over small hand-made tables: the frame of a filling, the row layouts, the
// filter, every record list and every fixed list. The translation table is the program's
// "Lang.txt" with each text marked "T:", so that a test sees which texts were translated and
// that each one has its entry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>
#include <functional>
#include <memory>
#include <stdexcept>

#include "ComboPanelsUtils.h"
#include "ComboPopupUtils.h"
#include "Cp1252.h"
#include "EMailAddressListUtils.h"
#include "FillManagerUtils.h"
#include "FmxForms.h"
#include "FmxItems.h"
#include "JunkItemsUtils.h"
#include "KalenderTblUtils.h"
#include "KalenderUtils.h"
#include "KategorienUtils.h"
#include "KontakteTblUtils.h"
#include "LangUtils.h"
#include "MailKontenTblUtils.h"
#include "MailServerTblUtils.h"
#include "MyControlsUtils.h"
#include "OptionsUtils.h"
#include "ViewMailPropsUtils.h"

namespace {

constexpr TAlphaColor kStart = 0xFFFFFFFF;
constexpr TAlphaColor kStop = 0xFFF0FFFF;
constexpr TAlphaColor kSelected = 0xFFC0C0C0;

// The marked form of a text. An expected list uses it only where the filling looks the text up in
// the table; a caption given bare, such as "Bayern", must come through untranslated.
QString T(const QString& Text) {
  return QStringLiteral("T:") + Text;
}

// Every entry of the program's translation table, its text marked.
void LoadMarkedTranslations() {
  QFile file(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
  // The table is a global one. It is emptied first, so that the marked texts replace whatever was
  // loaded before.
  LangManager->LangItems.Clear();
  // The first line is passed over, as are blank lines and lines starting with a semicolon. Of the
  // others only the part before the first "|" counts: a line that begins "Woche|" gives the entry
  // "Woche" with the text "T:Woche".
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    if (line.isEmpty() || line.startsWith(u';')) continue;
    const QString original = line.section(u'|', 0, 0);
    LangManager->LangItems.Add(original, T(original));
  }
}

// A copy of the four values of a row that the tables compare. The defaults matter: an entry such
// as {"", "Berlin"} also demands that Tag and Tag2 are 0, so a stray tag fails the comparison.
struct Row {
  QByteArray ID;
  QString Caption;
  int Tag = 0;
  int Tag2 = 0;
  bool operator==(const Row&) const = default;
};

// GoogleTest finds this function by its name and argument type and prints a mismatching row as
// text instead of raw bytes.
void PrintTo(const Row& R, std::ostream* Os) {
  *Os << "{" << R.ID.toStdString() << ", " << R.Caption.toStdString() << ", " << R.Tag << ", " << R.Tag2
      << "}";
}

// Takes the rows in list order as plain values. The result stays valid after the list is filled
// again, which lets one filling be compared with another.
QList<Row> RowsOf(const TListPanel* List) {
  QList<Row> rows;
  for (int i = 0; i < List->InfoItems->Count(); ++i) {
    const TInfoItem* item = List->InfoItems->GetItem(i);
    rows << Row{item->ID(), item->Caption, item->Tag, item->Tag2};
  }
  return rows;
}

QStringList CaptionsOf(const TListPanel* List) {
  QStringList captions;
  for (int i = 0; i < List->InfoItems->Count(); ++i) captions << List->InfoItems->GetItem(i)->Caption;
  return captions;
}

// A row without a rectangle counts as one without items, so the searches built on this need no
// null check of their own.
QList<FmxItem*> ItemsOf(const TInfoItem* Item) {
  return Item->Rectangle ? Item->Rectangle->Items() : QList<FmxItem*>();
}

// Returns the row's first item of the wanted kind in the order of Items, or null. In a row with
// two labels it finds only the first one; such rows are examined through their TagObject fields.
template <class Kind>
Kind* First(const TInfoItem* Item) {
  for (FmxItem* item : ItemsOf(Item))
    if (auto* found = dynamic_cast<Kind*>(item)) return found;
  return nullptr;
}

// Builds one form with the two kinds of combo control side by side, since many lists exist once
// for each. A test first fills the global record tables through Accounts, Contacts or Servers,
// then calls the fill manager and reads the rows back from the control's ListPanel.
class FillManagerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadMarkedTranslations();
    form = std::make_unique<FmxForm>();
    form->setGeometry(300, 200, 640, 480);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The form is passed as owner of both controls, so the fixture keeps plain pointers to them.
    // The widths, 200 here and 180 for the rectangle, are what the expected label widths are
    // derived from.
    panel = new TComboPanel(
        form.get(), form->BaseRectangle(), nullptr, 20, 30, 200, 150, 26, QString(), 0, 0, {},
        [](TComboPanel*, TInfoItem*) {}, nullptr, false, false, kStart, kStop, kSelected, true, false, false);
    rectangle = new TComboRectangle(
        form.get(), form->BaseRectangle(), 300, 30, 180, 28, 120, QString(), 0, 0,
        [](TComboRectangle*, TInfoItem*) {}, nullptr, false, false, false);
    // Both edits report into one counter. A filling may write the current value into the edit, but
    // it must do so without raising OnChange, so the tests expect the counter to be 0 at the end.
    panel->EditEx->OnChange = [this](TSender) { ++changes; };
    rectangle->EditEx->OnChange = [this](TSender) { ++changes; };
  }
  void TearDown() override {
    // The popup was built on the form and goes before it. Deletions posted with deleteLater wait
    // for an event loop that does not run here, so they are carried out by hand and nothing
    // survives into the next test.
    popup.reset();
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Sets a filter text as if it had been typed, but without OnChange, so the tests' own input does
  // not count in changes.
  void SetEditText(TEditEx* Edit, const QString& Text) { SetEditTextWithoutChange(Edit, Text, true); }

  // Accounts: Anna (POP3), Bernd (IMAP).
  void Accounts() {
    const auto add = [](const char* ID, const char* Name, const char* Address, TMailKontoTyp Typ) {
      TMailKonto* k = MailKonten->Add();
      k->SetID(ID);
      k->SetDisplayName(Name);
      k->SetMailAdresse(Address);
      k->SetMailKontoTyp(Typ);
      return k;
    };
    add("k1", "Anna Konto", "anna@velmora.test", MailKontoTypPop3);
    add("k2", "Bernd Konto", "bernd@velmora.test", MailKontoTypIMAP);
  }
  // Groups "Familie" (used) and "Verein" (unused); contacts Carla, Dieter (suppressed in pick
  // lists, in "Familie"), Emil.
  void Contacts() {
    TKontaktGruppe* familie = KontaktGruppen->Add();
    familie->SetID("g1");
    familie->SetName(QStringLiteral("Familie"));
    TKontaktGruppe* verein = KontaktGruppen->Add();
    verein->SetID("g2");
    verein->SetName(QStringLiteral("Verein"));
    // The new contact is handed back, so that the group and the last used server can be set only
    // for those contacts that need them.
    const auto add = [](const char* ID, const QString& Name, const QString& Address, bool Suppressed) {
      TKontakt* k = Kontakte->Add();
      k->SetID(ID);
      k->SetAnzeigename(Name);
      k->SetEmailAdresse(Address);
      k->SetInAuswahlListenUnterdrücken(Suppressed);
      return k;
    };
    add("c1", QStringLiteral("Carla Ärmel"), QStringLiteral("carla@velmora.test"), false)
        ->UseKontaktGruppen.AddObject("g1");
    TKontakt* dieter = add("c2", QStringLiteral("Dieter"), QStringLiteral("dieter@velmora.test"), true);
    dieter->UseKontaktGruppen.AddObject("g1");
    // The server IDs refer to the rows made by Servers: Dieter last used s2, which is "Ost", and
    // Emil s1, which is "Nord". Carla has none. The test of the blue servers depends on this
    // assignment.
    dieter->SetUseLastMailServerID("s2");
    add("c3", QStringLiteral("Emil"), QStringLiteral("emil@velmora.test"), false)
        ->SetUseLastMailServerID("s1");
  }
  // Link servers: Nord (active, password), Ost (active, no password), Süd (inactive, password).
  void Servers() {
    const auto add = [](const char* ID, const char* Name, const char* Password, bool Active) {
      TMailServer* s = MailServers->Add();
      s->SetID(ID);
      s->SetName(Name);
      s->SetPassword(Password);
      s->SetActive(Active);
    };
    add("s1", "Nord", "geheim", true);
    add("s2", "Ost", "", true);
    // The literal is split because a hex escape takes in every hex digit that follows: written in
    // one piece, the "d" would become part of the escape. The byte FC is "ü" in code page 1252.
    add("s3",
        "S\xFC"
        "d",
        "geheim", false);
  }

  std::unique_ptr<FmxForm> form;
  // These two belong to the form and are invalid once it has been reset.
  TComboPanel* panel = nullptr;
  TComboRectangle* rectangle = nullptr;
  // Stays null except in the tests that make one, as the popup's list exists only after the popup
  // was opened.
  std::unique_ptr<TComboPopup> popup;
  int changes = 0;
};

}  // namespace

// --- The frame

TEST_F(FillManagerFixture, AFillingRebuildsTheWholeListWithRowsOf24) {
  Accounts();
  // A height other than 24 is set first, so that the check below proves that the filling sets it.
  panel->ItemHeight = 20;
  FillManager->UpdateMailkontenInComboPanel(panel, "", true);
  // The second call with the same data must replace the rows. If a filling only appended, there
  // would be four rows instead of two.
  FillManager->UpdateMailkontenInComboPanel(panel, "", true);
  EXPECT_EQ(panel->ItemHeight, 24);
  ASSERT_EQ(panel->ListPanel->InfoItems->Count(), 2);
  TInfoItem* row = panel->ListPanel->InfoItems->GetItem(0);
  EXPECT_EQ(row->Height, 24);
  // A row points to its record itself, not to a copy, so a click handler can get from the row to
  // the account.
  EXPECT_EQ(row->ForeignObject, MailKonten->GetItem(0));
  // A record row: the label at (4, 1), the control's width - 10, size 16, black, "Calibri".
  auto* label = First<FmxLabel>(row);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->BoundsRect().topLeft(), QPointF(4, 1));
  EXPECT_FLOAT_EQ(label->Width(), 190);
  EXPECT_EQ(label->Font().pixelSize(), 16);
  EXPECT_EQ(label->Font().family(), QStringLiteral("Calibri"));
  EXPECT_EQ(label->FontColor(), 0xFF000000u);
  EXPECT_EQ(label->Text(), row->Caption);
  // Arranged: the rows lie one below the other.
  EXPECT_FLOAT_EQ(panel->ListPanel->InfoItems->GetItem(1)->Rectangle->Y(), 24);
  // The account-type list leaves the row height as it is.
  panel->ItemHeight = 20;
  FillManager->UpdateMailKontoTypInComboPanel(panel, MailKonten->GetItem(0));
  EXPECT_EQ(panel->ItemHeight, 20);
  // The mail period list keeps the given row height too.
  FillManager->UpdateMailZeitraumFilterInComboPanel(panel);
  EXPECT_EQ(panel->ItemHeight, 20);
}

// --- Record lists

TEST_F(FillManagerFixture, AccountsAreFilteredOnTheirLabelAndMarkedBySenderIgnoringCase) {
  Accounts();
  struct Case {
    QString Edit;
    bool FullList;
    QStringList Captions;
  };
  // The filter is matched against these full labels, ignoring case. "KONTO <A" runs across the end
  // of the name and the start of the address and so finds Anna, while Bernd's label goes on with
  // "<b".
  const QString anna = QStringLiteral("Anna Konto <anna@velmora.test>");
  const QString bernd = QStringLiteral("Bernd Konto <bernd@velmora.test>");
  for (const Case& c :
       {Case{QString(), false, {anna, bernd}}, Case{QStringLiteral("bernd"), false, {bernd}},
        Case{QStringLiteral("bernd"), true, {anna, bernd}}, Case{QStringLiteral("KONTO <A"), false, {anna}},
        Case{QStringLiteral("zzz"), false, {}}}) {
    SetEditText(panel->EditEx, c.Edit);
    // The second argument is the sender whose row is to be marked. It is written in capitals on
    // purpose; the account's own address is in small letters.
    FillManager->UpdateMailkontenInComboPanel(panel, "ANNA@velmora.test", c.FullList);
    EXPECT_EQ(CaptionsOf(panel->ListPanel), c.Captions) << c.Edit.toStdString();
    // The rectangle's list must follow the same filter rules, so each case is run on both controls
    // with its own edit.
    SetEditText(rectangle->EditEx, c.Edit);
    FillManager->FillMailkonten(rectangle, "ANNA@velmora.test", c.FullList);
    EXPECT_EQ(CaptionsOf(rectangle->ListPanel), c.Captions) << c.Edit.toStdString();
  }
  SetEditText(panel->EditEx, QString());
  FillManager->UpdateMailkontenInComboPanel(panel, "ANNA@velmora.test", false);
  // The list's ID is that of its marked row, so this one value shows which account was chosen.
  EXPECT_EQ(panel->ListPanel->ID(), QByteArray("k1"));
  // The edit is left alone.
  EXPECT_TRUE(panel->EditEx->Text().isEmpty());
  // By ID: unfiltered, the exact ID.
  SetEditText(panel->EditEx, QStringLiteral("zzz"));
  // With "zzz" still in the edit both accounts appear, so this variant does not look at the filter
  // text.
  FillManager->UpdateMailkontenInComboPanelEx(panel, "k2");
  EXPECT_EQ(CaptionsOf(panel->ListPanel), (QStringList{anna, bernd}));
  EXPECT_EQ(panel->ListPanel->ID(), QByteArray("k2"));
  // Unlike the sender's address, the ID is compared with its case: "K2" is not "k2", no row is
  // marked and the list's ID is empty.
  FillManager->UpdateMailkontenInComboPanelEx(panel, "K2");
  EXPECT_TRUE(panel->ListPanel->ID().isEmpty());
  EXPECT_EQ(changes, 0);
}

TEST_F(FillManagerFixture, LinkServersByEmptyRowPasswordAndFilter) {
  Servers();
  struct Case {
    QString Edit;
    bool EmptyItem;
    bool OnlyWithPassword;
    bool FullList;
    QList<QByteArray> IDs;
  };
  // The rows are compared by ID, and "" stands for the empty row. The filter "o" finds Nord and
  // Ost, and Ost appears although it has no password. In the last case the full list ignores
  // "ost", so the empty row and the password condition count again and leave "" and s1.
  const Case cases[] = {
      {QString(), false, false, false, {"s1", "s2"}},
      {QString(), true, false, false, {"", "s1", "s2"}},
      {QString(), true, true, false, {"", "s1"}},
      // A filter text drops the empty row and the password condition.
      {QStringLiteral("o"), true, true, false, {"s1", "s2"}},
      {QStringLiteral("ost"), true, true, false, {"s2"}},
      // The inactive server never shows.
      {QStringLiteral("s\u00fcd"), false, false, false, {}},
      {QStringLiteral("ost"), true, true, true, {"", "s1"}},
  };
  for (const Case& c : cases) {
    SetEditText(panel->EditEx, c.Edit);
    FillManager->UpdateMailServerInComboPanel(panel, "", c.EmptyItem, c.OnlyWithPassword, c.FullList);
    QList<QByteArray> ids;
    for (const Row& r : RowsOf(panel->ListPanel)) ids << r.ID;
    EXPECT_EQ(ids, c.IDs) << c.Edit.toStdString() << c.EmptyItem << c.OnlyWithPassword << c.FullList;
    SetEditText(rectangle->EditEx, c.Edit);
    FillManager->FillMailServer(rectangle, "", c.EmptyItem, c.OnlyWithPassword, c.FullList);
    // The two controls must agree in every compared value of the rows, not just in the IDs checked
    // above.
    EXPECT_EQ(RowsOf(rectangle->ListPanel), RowsOf(panel->ListPanel));
  }
  // The row of aID is marked; with FullList the edit shows its name.
  SetEditText(panel->EditEx, QString());
  FillManager->UpdateMailServerInComboPanel(panel, "s2", true, false, false);
  EXPECT_EQ(panel->ListPanel->ID(), QByteArray("s2"));
  EXPECT_TRUE(panel->EditEx->Text().isEmpty());
  FillManager->UpdateMailServerInComboPanel(panel, "", true, false, false);
  // The list's ID would be empty with no row marked as well, so the empty row itself is asked
  // whether it is selected.
  EXPECT_TRUE(panel->ListPanel->InfoItems->GetItem(0)->Selected());
  SetEditText(panel->EditEx, QStringLiteral("alt"));
  // The stale text "alt" would match no server, but the full list does not filter and then
  // overwrites it. The counter below shows that this raises no change.
  FillManager->UpdateMailServerInComboPanel(panel, "s2", true, false, true);
  EXPECT_EQ(panel->EditEx->Text(), QStringLiteral("Ost"));
  EXPECT_EQ(changes, 0);
  TInfoItem* ost = panel->ListPanel->Selected();
  // The label is kept in TagObject3, where the colouring of used servers can find it again without
  // searching the row's items.
  auto* label = dynamic_cast<FmxLabel*>(ost->TagObject3);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->Text(), QStringLiteral("Ost"));
  // The width here comes from the edit and not, as in the account rows, from the whole control.
  EXPECT_FLOAT_EQ(label->Width(), panel->EditEx->Width() - 10);
  EXPECT_EQ(ost->ForeignObject, MailServers->GetItem(1));
}

TEST_F(FillManagerFixture, ServersUsedByRecipientsTurnBlue) {
  Servers();
  Contacts();
  // The lists are filled before the colouring call, because that call changes the labels of the
  // rows already present and builds none itself.
  FillManager->UpdateMailServerInComboPanel(panel, "", true, false, true);
  FillManager->FillMailServer(rectangle, "", true, false, true);
  // Collects the font colours of the server labels. The empty row has no label in TagObject3 and
  // is passed over, so with these tables the result holds two colours: Nord first, then Ost.
  const auto colours = [](TListPanel* List) {
    QList<TAlphaColor> result;
    for (int i = 0; i < List->InfoItems->Count(); ++i)
      if (auto* label = dynamic_cast<FmxLabel*>(List->InfoItems->GetItem(i)->TagObject3))
        result << label->FontColor();
    return result;
  };
  TEMailAddressList recipients;
  // The contact is found by address with case ignored, and its last server s2 makes "Ost" blue.
  // The address after it belongs to no contact and colours nothing.
  recipients.AddAddress(QStringLiteral("Dieter <DIETER@velmora.test>"));
  recipients.AddAddress(QStringLiteral("niemand@velmora.test"));
  FillManager->UpdateMailServerUsed(panel, &recipients);
  FillManager->FillMailServerUsed(rectangle, &recipients);
  const QList<TAlphaColor> onlyOst{0xFF000000u, 0xFF0000FFu};
  EXPECT_EQ(colours(panel->ListPanel), onlyOst);
  EXPECT_EQ(colours(rectangle->ListPanel), onlyOst);
  // Every label turns black first.
  recipients.AddAddresses(QStringLiteral("emil@velmora.test"));
  FillManager->UpdateMailServerUsed(panel, &recipients);
  // Emil's last server is s1, so "Nord" is blue now and "Ost", blue from the call before, must be
  // black again.
  EXPECT_EQ(colours(panel->ListPanel), (QList<TAlphaColor>{0xFF0000FFu, 0xFF000000u}));
}

TEST_F(FillManagerFixture, RecipientFilterTakesThePartAfterTheLastSemicolonWithoutSpaces) {
  Contacts();
  const QString carla = QStringLiteral("Carla Ärmel <carla@velmora.test>");
  const QString emil = QStringLiteral("Emil <emil@velmora.test>");
  struct Case {
    QString Edit;
    QStringList Captions;
  };
  const Case cases[] = {
      {QString(), {"Familie", "Verein", carla, emil}},
      {QStringLiteral("verein"), {"Verein"}},
      // Umlauts match their spelled-out form.
      {QStringLiteral("aermel"), {carla}},
      {QStringLiteral("a@b.test; em il"), {emil}},
      {QStringLiteral("x;y; fa mi"), {"Familie"}},
      // Without ";" the text is matched whole, its space kept.
      {QStringLiteral("em il"), {}},
      {QStringLiteral("Carla Ä"), {carla}},
      {QStringLiteral("emil@velmora.test; "), {"Familie", "Verein", carla, emil}},
  };
  for (const Case& c : cases) {
    SetEditText(panel->EditEx, c.Edit);
    FillManager->UpdateKontakteInComboPanelEx(panel, nullptr, nullptr, false);
    EXPECT_EQ(CaptionsOf(panel->ListPanel), c.Captions) << c.Edit.toStdString();
    SetEditText(rectangle->EditEx, c.Edit);
    FillManager->FillKontakte(rectangle, nullptr, nullptr, false);
    EXPECT_EQ(CaptionsOf(rectangle->ListPanel), c.Captions) << c.Edit.toStdString();
  }
  FillManager->FillKontakte(rectangle, nullptr, nullptr, true);
  EXPECT_EQ(rectangle->ListPanel->InfoItems->Count(), 4);
}

TEST_F(FillManagerFixture, RecipientRowsCarryCheckBoxesAndDisabledUnusedGroups) {
  Contacts();
  // Emil is ticked beforehand, although he is not among the existing addresses, to show that marks
  // left from an earlier use do not survive the filling.
  Kontakte->GetItem(2)->Checked = true;
  TEMailAddressList exist;
  // The entry has no name and is in capitals: an address alone is enough to tick Carla, whatever
  // its case.
  exist.AddAddress(QStringLiteral("<CARLA@velmora.test>"));
  int checks = 0;
  FillManager->UpdateKontakteInComboPanelEx(
      panel, &exist, [&checks](TSender) { ++checks; }, true);
  EXPECT_TRUE(panel->HasCheckBoxes);
  // The marks: cleared, then set from the list.
  EXPECT_TRUE(Kontakte->GetItem(0)->Checked);
  EXPECT_FALSE(Kontakte->GetItem(2)->Checked);
  struct Expect {
    QByteArray ID;
    bool Enabled;
    bool Bold;
    bool Checked;
  };
  // Groups come first and in bold, contacts after them. "Verein" has no members, so its row is
  // there but disabled. c2 is missing because Dieter is suppressed.
  const Expect expected[] = {{"g1", true, true, false},
                             {"g2", false, true, false},
                             {"c1", true, false, true},
                             {"c3", true, false, false}};
  ASSERT_EQ(panel->ListPanel->InfoItems->Count(), 4);
  for (int i = 0; i < 4; ++i) {
    TInfoItem* row = panel->ListPanel->InfoItems->GetItem(i);
    EXPECT_EQ(row->ID(), expected[i].ID);
    EXPECT_EQ(row->Enabled(), expected[i].Enabled) << i;
    auto* label = First<FmxLabel>(row);
    auto* box = First<FmxCheckBox>(row);
    ASSERT_TRUE(label && box);
    EXPECT_EQ(label->Font().bold(), expected[i].Bold) << i;
    // The label starts at 26 to clear the check box, which covers 5 to 21.
    EXPECT_EQ(label->BoundsRect().topLeft(), QPointF(26, 1));
    EXPECT_EQ(box->BoundsRect().topLeft(), QPointF(5, 2));
    EXPECT_FLOAT_EQ(box->Width(), 16);
    EXPECT_EQ(box->IsChecked(), expected[i].Checked) << i;
    // In this list the box points to the whole panel; in the lists of groups and of federal states
    // it points to the row's rectangle. A check handler has to know which list it serves.
    EXPECT_EQ(box->TagObject, panel);
  }
  // Ticking the boxes while the rows are built must not call the handler, otherwise filling the
  // list would look like input by the user. The toggle that follows is a real change and is
  // reported once.
  EXPECT_EQ(checks, 0);
  First<FmxCheckBox>(panel->ListPanel->InfoItems->GetItem(3))->SetIsChecked(true);
  EXPECT_EQ(checks, 1);
}

TEST_F(FillManagerFixture, ASuppressedContactIsMissingOnlyFromTheRecipientLists) {
  Contacts();
  Accounts();
  // Looks for Dieter by his ID, as the caption of his row differs between the lists: name and
  // address in some, the address alone in others.
  const auto hasDieter = [](TListPanel* List) {
    for (int i = 0; i < List->InfoItems->Count(); ++i)
      if (List->InfoItems->GetItem(i)->ID() == "c2") return true;
    return false;
  };
  FillManager->UpdateKontakteInComboPanelEx(panel, nullptr, nullptr, true);
  EXPECT_FALSE(hasDieter(panel->ListPanel));
  FillManager->FillKontakte(rectangle, nullptr, nullptr, true);
  EXPECT_FALSE(hasDieter(rectangle->ListPanel));
  FillManager->UpdateKontakteUndMailKontenInComboPanel(panel, "", true);
  EXPECT_FALSE(hasDieter(panel->ListPanel));
  // The plain contact list leaves nobody out, in contrast to the three lists checked before it.
  FillManager->UpdateKontakteInComboPanel(panel, true);
  EXPECT_TRUE(hasDieter(panel->ListPanel));

  popup = std::make_unique<TComboPopup>(form.get(), form.get(), form->BaseRectangle(), nullptr, 20, 250, 220,
                                        200, 26, QString(), 0, 0, TFontStyles(), nullptr, nullptr, nullptr,
                                        false, false, kStart, kStop, kSelected, true, false);
  // The filling is attached before the popup is opened, so that it runs as part of the opening,
  // when the list exists.
  popup->OnFillListPanel = [this](TSender) {
    FillManager->UpdateKontakteInComboPopupEx(popup.get(), nullptr, true, nullptr);
  };
  popup->SetExpanded(true);
  // The list may not be there as soon as SetExpanded returns. The wait lets events run until the
  // pointer is set, for at most two seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return popup->ListPanel != nullptr; }, 2000));
  EXPECT_TRUE(hasDieter(popup->ListPanel));
}

TEST_F(FillManagerFixture, ThePlainContactListAndAccountsWithContacts) {
  Contacts();
  Accounts();
  // The closing bracket occurs only in the combined label, not in the name or the address, so this
  // shows that the filter works on the label.
  SetEditText(panel->EditEx, QStringLiteral("velmora.test>"));
  FillManager->UpdateKontakteInComboPanel(panel, false);
  EXPECT_EQ(CaptionsOf(panel->ListPanel),
            (QStringList{"Carla Ärmel <carla@velmora.test>", "Dieter <dieter@velmora.test>",
                         "Emil <emil@velmora.test>"}));
  EXPECT_EQ(panel->ListPanel->Selected(), nullptr);
  EXPECT_EQ(panel->ListPanel->InfoItems->GetItem(1)->ForeignObject, Kontakte->GetItem(1));

  SetEditText(panel->EditEx, QStringLiteral("e"));
  FillManager->UpdateKontakteUndMailKontenInComboPanel(panel, "c3", false);
  QList<QByteArray> ids;
  for (const Row& r : RowsOf(panel->ListPanel)) ids << r.ID;
  // Accounts stand before contacts. The letter "e" is in every label, so the filter drops nobody;
  // c2 is missing only because Dieter is suppressed.
  EXPECT_EQ(ids, (QList<QByteArray>{"k1", "k2", "c1", "c3"}));
  EXPECT_EQ(panel->ListPanel->ID(), QByteArray("c3"));
  SetEditText(panel->EditEx, QStringLiteral("bernd"));
  // The row to be marked, c3, is filtered out here. The filter decides alone which rows appear,
  // and the ID asked for does not bring its row back.
  FillManager->UpdateKontakteUndMailKontenInComboPanel(panel, "c3", false);
  EXPECT_EQ(CaptionsOf(panel->ListPanel), (QStringList{"Bernd Konto <bernd@velmora.test>"}));
}

TEST_F(FillManagerFixture, ThePopupListsTakeTheirFilterFromTheSearchEdit) {
  Contacts();
  popup = std::make_unique<TComboPopup>(form.get(), form.get(), form->BaseRectangle(), nullptr, 20, 250, 220,
                                        200, 26, QString(), 0, 0, TFontStyles(), nullptr, nullptr, nullptr,
                                        false, false, kStart, kStop, kSelected, true, false);
  // Closed: there is no list to fill.
  FillManager->UpdateKontakteInComboPopupEx(popup.get(), nullptr, false, nullptr);
  // Neither filling may touch the list while the popup is closed, as ListPanel is null until it
  // opens.
  FillManager->UpdateKontakteAusKontaktGruppeInComboPopup(popup.get(), KontaktGruppen->GetItem(0));
  popup->SetExpanded(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return popup->ListPanel != nullptr; }, 2000));

  TAutoItems exist;
  // Again in capitals: the third box, Emil's, is expected to be ticked and the first one not.
  exist.AddAddress(QStringLiteral("EMIL@velmora.test"));
  int checks = 0;
  // The popup's own text is the chosen value and not a search. Although it reads "carla", all
  // three addresses are listed.
  popup->SetText(QStringLiteral("carla"));
  FillManager->UpdateKontakteInComboPopupEx(
      popup.get(), [&checks](TSender) { ++checks; }, false, &exist);
  EXPECT_EQ(CaptionsOf(popup->ListPanel),
            (QStringList{"carla@velmora.test", "dieter@velmora.test", "emil@velmora.test"}));
  SetEditText(popup->PopupEdit, QStringLiteral("d"));
  FillManager->UpdateKontakteInComboPopupEx(
      popup.get(), [&checks](TSender) { ++checks; }, false, &exist);
  EXPECT_EQ(CaptionsOf(popup->ListPanel), (QStringList{"dieter@velmora.test"}));
  SetEditText(popup->PopupEdit, QString());
  FillManager->UpdateKontakteInComboPopupEx(
      popup.get(), [&checks](TSender) { ++checks; }, false, &exist);
  ASSERT_EQ(popup->ListPanel->InfoItems->Count(), 3);
  EXPECT_TRUE(First<FmxCheckBox>(popup->ListPanel->InfoItems->GetItem(2))->IsChecked());
  EXPECT_FALSE(First<FmxCheckBox>(popup->ListPanel->InfoItems->GetItem(0))->IsChecked());
  EXPECT_EQ(popup->ItemHeight, 24);
  EXPECT_EQ(checks, 0);

  FillManager->UpdateKontakteAusKontaktGruppeInComboPopup(popup.get(), KontaktGruppen->GetItem(0));
  // A group's members are listed even if they are suppressed in the pick lists, so Dieter appears
  // beside Carla.
  EXPECT_EQ(CaptionsOf(popup->ListPanel), (QStringList{"carla@velmora.test", "dieter@velmora.test"}));
  // The label is 10 narrower than the popup: 220 - 10 = 210.
  EXPECT_FLOAT_EQ(First<FmxLabel>(popup->ListPanel->InfoItems->GetItem(0))->Width(), 210);
  // "Verein" has no members; the call must clear the rows of the group before it and leave an
  // empty list.
  FillManager->UpdateKontakteAusKontaktGruppeInComboPopup(popup.get(), KontaktGruppen->GetItem(1));
  EXPECT_EQ(popup->ListPanel->InfoItems->Count(), 0);
}

TEST_F(FillManagerFixture, TheGroupsOfAContactInAListPanel) {
  Contacts();
  TListPanel list(form.get(), form->BaseRectangle(), 20, 250, 200, 150, kStart, kStop, kSelected);
  // This counter hides the fixture's member of the same name and counts the handler calls of the
  // check boxes.
  int changes = 0;
  FillManager->UpdateKontaktGruppenInListPanel(&list, Kontakte->GetItem(0),
                                               [&changes](TSender) { ++changes; });
  // A missing list is allowed and ignored; the rows filled just before must stay as they are.
  FillManager->UpdateKontaktGruppenInListPanel(nullptr, Kontakte->GetItem(0), nullptr);
  ASSERT_EQ(list.InfoItems->Count(), 2);
  for (int i = 0; i < 2; ++i) {
    TInfoItem* row = list.InfoItems->GetItem(i);
    EXPECT_EQ(row->Height, 26);
    EXPECT_EQ(row->ForeignObject, KontaktGruppen->GetItem(i));
    auto* label = First<FmxLabel>(row);
    auto* box = First<FmxCheckBox>(row);
    ASSERT_TRUE(label && box);
    EXPECT_EQ(label->Font().family(), QStringLiteral("Verdana"));
    EXPECT_EQ(label->Font().pixelSize(), 13);
    EXPECT_EQ(label->BoundsRect().topLeft(), QPointF(24, 4));
    EXPECT_EQ(box->BoundsRect().topLeft(), QPointF(5, 4));
    // Carla belongs to "Familie" alone, so the first box is ticked and the second is not.
    EXPECT_EQ(box->IsChecked(), i == 0);
    // The two links let a check handler find its record: from the box to the row's rectangle, from
    // there by TagItem to the row, and by ForeignObject to the group.
    EXPECT_EQ(box->TagObject, row->Rectangle.data());
    EXPECT_EQ(row->Rectangle->TagItem, row);
  }
  EXPECT_EQ(changes, 0);
}

TEST_F(FillManagerFixture, TheCategoryListAlwaysStartsWithKeine) {
  // With no categories at all the list must still have its first row, so the empty table is tried
  // as well as one with two entries.
  for (int count : {0, 2}) {
    Kategorien->Clear();
    for (int i = 0; i < count; ++i) {
      TKategorie* k = Kategorien->Add();
      k->SetID(QByteArray("cat") + QByteArray::number(i));
      k->SetBezeichnung(i == 0 ? QStringLiteral("Arbeit") : QStringLiteral("Privat"));
      k->SetColor(i == 0 ? 0xFFFF0000u : 0xFF00FF00u);
    }
    // The ID of an existing category is passed, yet no row is expected to be selected afterwards,
    // neither with nor without that category in the table.
    FillManager->UpdateKategorienFilterInComboPanel(panel, "cat1");
    FillManager->FillKategorienFilter(rectangle, "cat1");
    for (TListPanel* list : {panel->ListPanel, rectangle->ListPanel}) {
      ASSERT_EQ(list->InfoItems->Count(), count + 1);
      TInfoItem* keine = list->InfoItems->GetItem(0);
      EXPECT_TRUE(keine->ID().isEmpty());
      // The translated text is in the caption, while the row's label is left empty and only its
      // italic font is set. Code that reads the choice must use the caption.
      EXPECT_EQ(keine->Caption, T(QStringLiteral("keine")));
      auto* label = First<FmxLabel>(keine);
      ASSERT_NE(label, nullptr);
      EXPECT_TRUE(label->Text().isEmpty());
      EXPECT_TRUE(label->Font().italic());
      EXPECT_EQ(list->Selected(), nullptr);
    }
  }
  // Only the built-in first row goes through the translation table. Names of categories are the
  // user's data and are shown as they are.
  const QList<Row> expected{{"", T("keine")}, {"cat0", "Arbeit"}, {"cat1", "Privat"}};
  EXPECT_EQ(RowsOf(panel->ListPanel), expected);
  EXPECT_EQ(RowsOf(rectangle->ListPanel), expected);
  TInfoItem* arbeit = panel->ListPanel->InfoItems->GetItem(1);
  auto* square = First<FmxRectangle>(arbeit);
  ASSERT_NE(square, nullptr);
  // The colour square stands 28 from the right edge, at 200 - 28 = 172. With its width of 14 it
  // leaves another 14 free beside it.
  EXPECT_EQ(square->BoundsRect(), QRectF(200 - 28, 4, 14, 14));
  EXPECT_EQ(square->Fill().Color, 0xFFFF0000u);
  EXPECT_FALSE(square->HitTest());
  EXPECT_EQ(square->XRadius(), 2);
  EXPECT_FLOAT_EQ(First<FmxLabel>(arbeit)->Y(), 1);
  EXPECT_EQ(First<FmxLabel>(arbeit)->Font().pixelSize(), 14);
  // The same label sits one pixel lower in the rectangle's list, so the two layouts cannot be
  // swapped for each other.
  EXPECT_FLOAT_EQ(First<FmxLabel>(rectangle->ListPanel->InfoItems->GetItem(1))->Y(), 2);
}

TEST_F(FillManagerFixture, CalendarsWithAndWithoutCheckBoxes) {
  TDateItemsGroups& groups = Kalender->DateItemsGroups();
  // The calendar groups belong to the global calendar and may hold entries already, so the list is
  // emptied before the three are added.
  groups.Clear();
  for (const char* name : {"Privat", "Arbeit", "Feiertage"}) {
    TDateItemsGroup* group = groups.Add();
    group->SetName(QString::fromLatin1(name));
  }
  // The first and the third are ticked and the middle one is not, so that the joined text and the
  // boxes show a gap.
  groups.GetItem(0)->Checked = true;
  groups.GetItem(2)->Checked = true;
  FillManager->UpdateTerminGruppenInComboPanel(panel, groups.GetItem(1));
  EXPECT_EQ(CaptionsOf(panel->ListPanel), (QStringList{"Privat", "Arbeit", "Feiertage"}));
  EXPECT_EQ(panel->ListPanel->Selected(), panel->ListPanel->InfoItems->GetItem(1));
  // Here the calendar passed in is the current one: its row is selected and its name goes into the
  // edit. The ticks set above play no part in this variant.
  EXPECT_EQ(panel->EditEx->Text(), QStringLiteral("Arbeit"));
  EXPECT_EQ(First<FmxLabel>(panel->ListPanel->InfoItems->GetItem(0))->Font().family(),
            QStringLiteral("Verdana"));

  int checks = 0;
  FillManager->UpdateTerminGruppenWithCheckedInComboPanel(panel, [&checks](TSender) { ++checks; });
  // This variant shows every ticked calendar, joined by semicolons in list order and without one
  // at the end.
  EXPECT_EQ(panel->EditEx->Text(), QStringLiteral("Privat;Feiertage"));
  QList<bool> checked;
  for (int i = 0; i < 3; ++i) {
    TInfoItem* row = panel->ListPanel->InfoItems->GetItem(i);
    auto* box = First<FmxCheckBox>(row);
    ASSERT_NE(box, nullptr);
    checked << box->IsChecked();
    EXPECT_EQ(box->BoundsRect().topLeft(), QPointF(4, 1));
    EXPECT_EQ(First<FmxLabel>(row)->BoundsRect(), QRectF(24, 2, 170, 24));
  }
  EXPECT_EQ(checked, (QList<bool>{true, false, true}));
  EXPECT_EQ(checks, 0);
  EXPECT_EQ(changes, 0);
}

TEST_F(FillManagerFixture, FontsAreFilteredAndMarkedIgnoringCase) {
  const QStringList fonts{"Calibri", "Verdana", "Courier New"};
  // The font to mark is given in small letters. The row is found all the same, and its ID keeps
  // the spelling of the list.
  FillManager->UpdateFontsInComboPanel(panel, fonts, QStringLiteral("verdana"), true);
  EXPECT_EQ(RowsOf(panel->ListPanel),
            (QList<Row>{{"Calibri", "Calibri"}, {"Verdana", "Verdana"}, {"Courier New", "Courier New"}}));
  EXPECT_EQ(panel->ListPanel->ID(), QByteArray("Verdana"));
  // The names are shown in "Verdana", not in themselves.
  EXPECT_EQ(First<FmxLabel>(panel->ListPanel->InfoItems->GetItem(2))->Font().family(),
            QStringLiteral("Verdana"));
  SetEditText(rectangle->EditEx, QStringLiteral("ri"));
  FillManager->FillFonts(rectangle, fonts, QString(), false);
  // "ri" is in "Calibri" and in "Courier New" but not in "Verdana". The empty font name marks no
  // row.
  EXPECT_EQ(CaptionsOf(rectangle->ListPanel), (QStringList{"Calibri", "Courier New"}));
  EXPECT_EQ(rectangle->ListPanel->Selected(), nullptr);
}

// --- Fixed lists

TEST_F(FillManagerFixture, EveryFixedListHasTheRowsOfItsTable) {
  // The letter colours are a global table. Two known entries replace whatever is in it, so that
  // the expected rows can be written down.
  LetterColors->Clear();
  LetterColors->AddEx('A', 0xFF1C508E);
  LetterColors->AddEx('B', 0xFF82911D);
  TMailKonto* konto = MailKonten->Add();
  TJunkItem junk(nullptr);

  // The sizes run one by one from 7 to 20 and then in growing steps up to 72, which makes 23 rows.
  // The ID is the number as text, so the current size can be found by it.
  QList<Row> sizes;
  for (int n : {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 24, 26, 28, 32, 36, 42, 48, 72})
    sizes << Row{QByteArray::number(n), QString::number(n)};
  // Every quarter of an hour from 00:00 to 23:45 makes 24 * 4 = 96 rows. The row of a time is hour
  // * 4 + minute / 15, so 08:15 is row 33.
  QList<Row> hours;
  for (int h = 0; h < 24; ++h)
    for (int m = 0; m < 60; m += 15)
      hours << Row{"", QStringLiteral("%1:%2").arg(h, 2, 10, QChar('0')).arg(m, 2, 10, QChar('0'))};
  // The first week and the first month have no number: the row says just "Woche", and the next is
  // "2. Woche". The days are numbered from 1 on, and one further row after the 31st stands for the
  // last day of the month.
  QList<Row> weeks, months, days, expiry;
  weeks << Row{"", T("Woche")};
  months << Row{"", T("Monat")};
  for (int n = 2; n <= 12; ++n) {
    weeks << Row{"", QString::number(n) + ". " + T("Woche")};
    months << Row{"", QString::number(n) + ". " + T("Monat")};
  }
  for (int n = 1; n <= 31; ++n) days << Row{"", QString::number(n) + ". " + T("Tag")};
  days << Row{"", T("bzw. am letzten Tag")};
  // The number of days is kept in Tag as well, so it need not be read out of the text. One day
  // takes the singular "Tag", the others "Tage".
  for (int n = 1; n <= 14; ++n) expiry << Row{"", QString::number(n) + " " + T(n == 1 ? "Tag" : "Tage"), n};
  QList<Row> periods;
  for (const char* p :
       {"Heute", "Gestern", "Aktuelle Woche", "Aktueller Monat", "Aktuelles Jahr", "Gesamter Zeitraum"})
    periods << Row{platform::toCp1252(T(QString::fromUtf8(p))), T(QString::fromUtf8(p))};
  QList<Row> states;
  // The sixteen names are shown untranslated, and the rows have no ID, so a state is known by its
  // position or its caption.
  for (const char* s : {"Baden-Württemberg", "Bayern", "Berlin", "Brandenburg", "Bremen", "Hamburg", "Hessen",
                        "Mecklenburg-Vorpommern", "Niedersachsen", "Nordrhein-Westfalen", "Rheinland-Pfalz",
                        "Saarland", "Sachsen", "Sachsen-Anhalt", "Schleswig-Holstein", "Thüringen"})
    states << Row{"", QString::fromUtf8(s)};

  QList<Row> aligns;
  // The IDs of these rows are in code page 1252 too, but made from the untranslated words, so they
  // are the same in every language.
  for (const char* a : {"Linksbündig", "Rechtsbündig", "Eingebettet"})
    aligns << Row{platform::toCp1252(QString::fromUtf8(a)), QString::fromUtf8(a)};
  // Each case fills one control and returns the list it has filled, because the rows may be in the
  // panel or in the rectangle. The functions capture by reference and are valid only inside this
  // test.
  struct Case {
    const char* Name;
    std::function<TListPanel*()> Fill;
    QList<Row> Rows;
  };
  const QList<Case> cases{
      {"account type",
       [&] {
         FillManager->UpdateMailKontoTypInComboPanel(panel, konto);
         return panel->ListPanel;
       },
       {{"0", "Pop3"}, {"1", "IMAP"}}},
      {"mail period",
       [&] {
         FillManager->UpdateMailZeitraumFilterInComboPanel(panel);
         return panel->ListPanel;
       },
       periods},
      {"mail period rect",
       [&] {
         FillManager->FillMailZeitraumFilter(rectangle);
         return rectangle->ListPanel;
       },
       periods},
      {"priority",
       [&] {
         // The priority is in Tag, 0 for low and 1 for high, next to an ID made from the
         // translated text.
         FillManager->UpdatePrioritätInComboPanel(panel, 0);
         return panel->ListPanel;
       },
       {{platform::toCp1252(T("niedrig")), T("niedrig"), 0}, {platform::toCp1252(T("hoch")), T("hoch"), 1}}},
      {"priority rect",
       [&] {
         FillManager->FillPriorität(rectangle, 0);
         return rectangle->ListPanel;
       },
       {{platform::toCp1252(T("niedrig")), T("niedrig"), 0}, {platform::toCp1252(T("hoch")), T("hoch"), 1}}},
      {"font size",
       [&] {
         FillManager->UpdateFontSizeInComboPanel(panel, "12");
         return panel->ListPanel;
       },
       sizes},
      {"font size rect",
       [&] {
         FillManager->FillFontSize(rectangle, "12");
         return rectangle->ListPanel;
       },
       sizes},
      {"hours",
       [&] {
         // A time of day is passed as a fraction of a day, so 0.5 means 12:00.
         FillManager->UpdateStundenInComboPanel(panel, 0.5);
         return panel->ListPanel;
       },
       hours},
      {"hours rect",
       [&] {
         FillManager->FillStunden(rectangle, 0.5);
         return rectangle->ListPanel;
       },
       hours},
      {"repetition",
       [&] {
         // These texts are expected without the mark. "keine" does have an entry in the table, as
         // the category list shows, so this list does not look its texts up.
         FillManager->UpdateWiederholungsTypenInComboPanel(panel, dwtNone);
         return panel->ListPanel;
       },
       {{"", "keine"}, {"", "Täglich"}, {"", "Wöchentlich"}, {"", "Monatlich"}, {"", "Jährlich"}}},
      {"weekday",
       [&] {
         FillManager->UpdateWochentageInComboPanel(panel, 1);
         return panel->ListPanel;
       },
       {{"", T("Montag")},
        {"", T("Dienstag")},
        {"", T("Mittwoch")},
        {"", T("Donnerstag")},
        {"", T("Freitag")},
        {"", T("Samstag")},
        {"", T("Sonntag")}}},
      {"weeks",
       [&] {
         FillManager->UpdateWochenNummernInComboPanel(panel, 1);
         return panel->ListPanel;
       },
       weeks},
      {"holiday rule",
       [&] {
         FillManager->UpdateBeiSonnUndFeiertagenInComboPanel(panel, fmAkzeptieren);
         return panel->ListPanel;
       },
       {{"", "findet statt"}, {"", "findet nicht statt"}, {"", "vordatieren"}, {"", "rückdatieren"}}},
      {"months",
       [&] {
         FillManager->UpdateMonateInComboPanel(panel, 1);
         return panel->ListPanel;
       },
       months},
      {"days",
       [&] {
         FillManager->UpdateMonatsTageInComboPanel(panel, 1);
         return panel->ListPanel;
       },
       days},
      {"reminder",
       [&] {
         // The first row is blank and stands for no reminder. The list of repeated reminders
         // starts the same way.
         FillManager->UpdateErinnerungVorgabeInComboPanel(panel, evNone);
         return panel->ListPanel;
       },
       {{"", ""},
        {"", "zum Termin"},
        {"", "5 Minuten vorher"},
        {"", "15 Minuten vorher"},
        {"", "30 Minuten vorher"},
        {"", "1 Stunde vorher"},
        {"", "2 Stunden vorher"},
        {"", "1 Tag vorher"},
        {"", "2 Tage vorher"},
        {"", "1 Wochen vorher"}}},
      {"repeated reminder",
       [&] {
         FillManager->UpdateErinnerungVorgabeErneutInComboPanel(panel, eveNone);
         return panel->ListPanel;
       },
       {{"", ""},
        {"", "in 5 Minuten"},
        {"", "in 15 Minuten"},
        {"", "in 30 Minuten"},
        {"", "in einer Stunde"},
        {"", "in zwei Stunden"},
        {"", "in einem Tag"},
        {"", "in zwei Tagen"},
        {"", "in einer Woche"}}},
      {"states",
       [&] {
         FillManager->UpdateBundesländerInComboPanel(panel, nullptr);
         return panel->ListPanel;
       },
       states},
      {"fetch interval",
       [&] {
         // Tag2 is the interval in milliseconds: 5 minutes are 5 * 60 * 1000 = 300000.
         FillManager->UpdateAbrufDerMailsInComboPanel(panel);
         return panel->ListPanel;
       },
       {{"", T("alle 5 Minuten"), 0, 300000},
        {"", T("alle 10 Minuten"), 0, 600000},
        {"", T("alle 20 Minuten"), 0, 1200000},
        {"", T("alle 30 Minuten"), 0, 1800000}}},
      {"expiry",
       [&] {
         FillManager->UpdateExpiryDateInComboPanel(panel, 1);
         return panel->ListPanel;
       },
       expiry},
      {"text format",
       [&] {
         // Tag2 tells the formats apart, 0 for HTML and 1 for plain text. "HTML" is not
         // translated.
         FillManager->UpdateTextFormatInComboPanel(panel);
         return panel->ListPanel;
       },
       {{"", "HTML", 0, 0}, {"", T("Nur Text"), 0, 1}}},
      {"search mask",
       [&] {
         FillManager->UpdateSuchtextErgänzenInComboPanel(panel);
         return panel->ListPanel;
       },
       {{"", T("Keine Platzhalter")},
        {"", T("Mit vorangestelltem Platzhalter")},
        {"", T("Mit angehängtem Platzhalter")},
        {"", T("Mit umschließenden Platzhaltern")}}},
      {"junk type",
       [&] {
         FillManager->UpdateJunkItemTypInComboPanel(panel, &junk);
         return panel->ListPanel;
       },
       {{"", T("E-Mail-Adresse")}, {"", T("IP-Adresse")}, {"", T("Domaine")}}},
      {"letter colours",
       [&] {
         FillManager->UpdateBetreffColorsInComboPanel(panel);
         return panel->ListPanel;
       },
       {{"", "A " + T("Textfarbe")}, {"", "B " + T("Textfarbe")}}},
      {"image align",
       [&] {
         FillManager->UpdateImageAlignInComboPanel(panel, "Eingebettet");
         return panel->ListPanel;
       },
       aligns},
      {"image align rect",
       [&] {
         FillManager->FillImageAlign(rectangle, "Eingebettet");
         return rectangle->ListPanel;
       },
       aligns},
  };
  // All cases share the same two controls and follow one another without a cleanup, so each
  // filling must also remove the rows of the one before it.
  for (const Case& c : cases) {
    TListPanel* list = c.Fill();
    EXPECT_EQ(RowsOf(list), c.Rows) << c.Name;
    // Each row's label shows its caption, except the letter colours' two labels.
    for (int i = 0; i < list->InfoItems->Count(); ++i) {
      TInfoItem* row = list->InfoItems->GetItem(i);
      // A letter colour row splits its caption between two labels, so comparing the first label
      // with the whole caption would fail.
      if (QByteArray(c.Name) != "letter colours") {
        ASSERT_NE(First<FmxLabel>(row), nullptr) << c.Name;
        EXPECT_EQ(First<FmxLabel>(row)->Text(), row->Caption) << c.Name << i;
      }
      // This text would stand in a caption whose translation could not be found. Together with the
      // marks it checks that the table has an entry for the texts looked up.
      EXPECT_FALSE(row->Caption.contains(QLatin1String(LanguageErrorText))) << c.Name;
    }
  }
}

// The fillings run one after another on the same controls, and each check reads what the last call
// left. Some lists leave the edit alone, so the order of the calls matters when this test is
// changed.
TEST_F(FillManagerFixture, FixedListsChooseMarkAndShowTheCurrentValue) {
  TMailKonto* konto = MailKonten->Add();
  konto->SetMailKontoTyp(MailKontoTypPop3);
  FillManager->UpdateMailKontoTypInComboPanel(panel, konto);
  EXPECT_EQ(panel->ListPanel->ID(), QByteArray("0"));
  EXPECT_EQ(panel->EditEx->Text(), QStringLiteral("Pop3"));
  // Both type rows point to the account being edited, so a click handler knows which one to
  // change.
  EXPECT_EQ(panel->ListPanel->InfoItems->GetItem(1)->ForeignObject, konto);

  // The option holds the translated text in code page 1252, the same form as the row's ID. The
  // current week is the third row, so index 2 is expected.
  Options->SetActiveMailTimeFilter(platform::toCp1252(T("Aktuelle Woche")));
  FillManager->FillMailZeitraumFilter(rectangle);
  EXPECT_EQ(rectangle->EditEx->Text(), T("Aktuelle Woche"));
  EXPECT_EQ(rectangle->ListPanel->Selected(), rectangle->ListPanel->InfoItems->GetItem(2));
  EXPECT_EQ(rectangle->ListPanel->InfoItems->GetItem(2)->TagString, T("Aktuelle Woche"));
  EXPECT_EQ(rectangle->ListPanel->InfoItems->GetItem(2)->Height, 26);
  // With no period stored the list falls back to its first entry, "Heute".
  Options->SetActiveMailTimeFilter("");
  FillManager->UpdateMailZeitraumFilterInComboPanel(panel);
  EXPECT_EQ(panel->EditEx->Text(), T("Heute"));

  FillManager->UpdateFontSizeInComboPanel(panel, QStringLiteral("14"));
  EXPECT_EQ(panel->ListPanel->ID(), QByteArray("14"));
  // The font size list marks its row but does not write into the edit, so the text is still the
  // one left by the mail period list.
  EXPECT_EQ(panel->EditEx->Text(), T("Heute"));

  FillManager->UpdateWiederholungsTypenInComboPanel(panel, dwtMonatlich);
  EXPECT_EQ(panel->ListPanel->InfoItems->GetItem(3)->Selected(), true);
  EXPECT_EQ(panel->EditEx->Text(), QStringLiteral("Monatlich"));
  // Weekdays count from 1 for Monday to 7 for Sunday. A number outside that range, such as 9,
  // empties the edit rather than keeping the old day.
  FillManager->UpdateWochentageInComboPanel(panel, 7);
  EXPECT_EQ(panel->EditEx->Text(), T("Sonntag"));
  FillManager->UpdateWochentageInComboPanel(panel, 9);
  EXPECT_TRUE(panel->EditEx->Text().isEmpty());
  FillManager->UpdateBeiSonnUndFeiertagenInComboPanel(panel, fmRueckdatieren);
  EXPECT_EQ(panel->EditEx->Text(), QStringLiteral("rückdatieren"));
  FillManager->UpdateErinnerungVorgabeInComboPanel(panel, ev15MinutenVorher);
  EXPECT_EQ(panel->EditEx->Text(), QStringLiteral("15 Minuten vorher"));
  EXPECT_EQ(panel->ListPanel->ID(), QByteArray());
  // The rows of this list have no IDs, so the list's ID says nothing about the choice and the row
  // itself is asked.
  EXPECT_TRUE(panel->ListPanel->InfoItems->GetItem(3)->Selected());
  FillManager->UpdateErinnerungVorgabeErneutInComboPanel(panel, eveInZweiTagen);
  EXPECT_EQ(panel->EditEx->Text(), QStringLiteral("in zwei Tagen"));

  // The states are flags in a global object. They are cleared first, so that exactly the two set
  // here are on.
  CalendarManager->ClearStates();
  CalendarManager->SetBayern(true);
  CalendarManager->SetThueringen(true);
  int checks = 0;
  FillManager->UpdateBundesländerInComboPanel(panel, [&checks](TSender) { ++checks; });
  // The chosen states are joined by a slash in the order of the list, with none at the end.
  EXPECT_EQ(panel->EditEx->Text(), QStringLiteral("Bayern/Thüringen"));
  TInfoItem* bayern = panel->ListPanel->InfoItems->GetItem(1);
  auto* box = First<FmxCheckBox>(bayern);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->IsChecked());
  EXPECT_FALSE(First<FmxCheckBox>(panel->ListPanel->InfoItems->GetItem(0))->IsChecked());
  EXPECT_EQ(box->BoundsRect().topLeft(), QPointF(5, 4));
  // The box points to its row's rectangle, as in the list of a contact's groups.
  EXPECT_EQ(box->TagObject, bayern->Rectangle.data());
  EXPECT_EQ(First<FmxLabel>(bayern)->BoundsRect().topLeft(), QPointF(24, 3));
  EXPECT_EQ(checks, 0);

  Options->SetTextFormat(TextFormatNurText);
  FillManager->UpdateTextFormatInComboPanel(panel);
  EXPECT_TRUE(panel->ListPanel->InfoItems->GetItem(1)->Selected());
  EXPECT_EQ(panel->EditEx->Text(), T("Nur Text"));
  // The search mask is stored like the mail period, as translated text in code page 1252, and is
  // matched to its row by that text. Its third row is index 2.
  Options->SetSuchmaske(platform::toCp1252(T("Mit angehängtem Platzhalter")));
  FillManager->UpdateSuchtextErgänzenInComboPanel(panel);
  EXPECT_TRUE(panel->ListPanel->InfoItems->GetItem(2)->Selected());
  EXPECT_EQ(panel->EditEx->Text(), T("Mit angehängtem Platzhalter"));
  TJunkItem junk(nullptr);
  junk.SetJunkItemType(JunkItemTypeDomain);
  FillManager->UpdateJunkItemTypInComboPanel(panel, &junk);
  EXPECT_TRUE(panel->ListPanel->InfoItems->GetItem(2)->Selected());
  EXPECT_EQ(panel->EditEx->Text(), T("Domaine"));
  FillManager->UpdateExpiryDateInComboPanel(panel, 3);
  // The number and the word are put together and only the word is translated, which gives "3
  // T:Tage". The edit shows the value, but no row is selected in this list.
  EXPECT_EQ(panel->EditEx->Text(), QStringLiteral("3 ") + T("Tage"));
  EXPECT_EQ(panel->ListPanel->Selected(), nullptr);
  FillManager->UpdateImageAlignInComboPanel(panel, QStringLiteral("Rechtsbündig"));
  // The ID is compared byte by byte in code page 1252. No split of the literal is needed here,
  // because "n" is not a hex digit.
  EXPECT_EQ(panel->ListPanel->ID(), QByteArray("Rechtsb\xFCndig"));
  EXPECT_EQ(panel->EditEx->Text(), QStringLiteral("Rechtsbündig"));

  LetterColors->Clear();
  LetterColors->AddEx('Q', 0xFFFF318A);
  FillManager->UpdateBetreffColorsInComboPanel(panel);
  TInfoItem* q = panel->ListPanel->InfoItems->GetItem(0);
  // The row has two labels: the letter in TagObject and the word in TagObject2. Both have the
  // letter's colour, and the row is never selected.
  auto* letter = dynamic_cast<FmxLabel*>(q->TagObject);
  auto* word = dynamic_cast<FmxLabel*>(q->TagObject2);
  ASSERT_TRUE(letter && word);
  EXPECT_EQ(letter->Text(), QStringLiteral("Q"));
  EXPECT_EQ(word->Text(), T("Textfarbe"));
  EXPECT_EQ(letter->FontColor(), 0xFFFF318Au);
  EXPECT_EQ(word->FontColor(), 0xFFFF318Au);
  EXPECT_TRUE(letter->Font().bold());
  EXPECT_EQ(word->BoundsRect().topLeft(), QPointF(40, 3));
  EXPECT_EQ(panel->ListPanel->Selected(), nullptr);
  EXPECT_EQ(changes, 0);
}

TEST_F(FillManagerFixture, ATimeOffTheQuarterHoursIsShownButChoosesAndScrollsNothing) {
  struct Case {
    double Time;
    QString Shown;
    int Chosen;
  };
  // Chosen is the expected row, or -1 for none: 08:15 is 8 * 4 + 1 = 33 and 18:00 is 18 * 4 = 72.
  // The edit shows hours and minutes even when no row fits, so 08:15:30 reads "08:15" but selects
  // nothing.
  const Case cases[] = {
      {8.0 / 24 + 7.0 / 1440, "08:07", -1},
      {8.0 / 24 + 15.0 / 1440, "08:15", 33},
      // A day count in front is not part of the time.
      {46000 + 18.0 / 24, "18:00", 72},
      // Quarter hours to the second: 08:15:30 is none.
      {8.0 / 24 + 15.0 / 1440 + 30.0 / 86400, "08:15", -1},
  };
  // Filled while closed (the list gets its scroll range only when it opens) and while open.
  for (const Case& c : cases) {
    for (bool rect : {false, true}) {
      for (bool open : {false, true}) {
        // Opens or closes the control that the current round is about, so that the steps below are
        // the same for both kinds.
        const auto expand = [&](bool Value) {
          if (rect)
            rectangle->SetExpanded(Value);
          else
            panel->SetExpanded(Value);
        };
        TListPanel* list = rect ? rectangle->ListPanel : panel->ListPanel;
        TEditEx* edit = rect ? rectangle->EditEx : panel->EditEx;
        expand(open);
        // The scroll position of the round before is undone. Otherwise a list that wrongly stays
        // where it was could pass for one that scrolled to its row.
        list->ScrollBox->SetViewportPosition(QPointF(0, 0));
        SetEditText(edit, QStringLiteral("alt"));
        if (rect)
          FillManager->FillStunden(rectangle, c.Time);
        else
          FillManager->UpdateStundenInComboPanel(panel, c.Time);
        const std::string what =
            c.Shown.toStdString() + (rect ? " rect" : " panel") + (open ? " open" : " closed");
        EXPECT_EQ(edit->Text(), c.Shown) << what;
        ASSERT_EQ(list->InfoItems->Count(), 96);
        // Whichever way the list was filled, it is read while open. If it was closed before, a
        // scroll asked for during the filling must take effect now.
        expand(true);
        // Gives the event loop a moment, so that layout and scrolling are finished before the
        // position is read.
        QTest::qWait(20);
        const double top = list->ScrollBox->ViewportPosition().y();
        if (c.Chosen < 0) {
          EXPECT_EQ(list->Selected(), nullptr) << what;
          EXPECT_EQ(top, 0) << what;
        } else {
          TInfoItem* row = list->InfoItems->GetItem(c.Chosen);
          EXPECT_EQ(list->Selected(), row) << what;
          // The chosen row is brought to the top edge of the view, not just somewhere into sight.
          // The second check rules out a list that did not move at all.
          EXPECT_NEAR(top, row->Rectangle->Y(), 0.5) << what;
          EXPECT_GT(top, 0) << what;
        }
        // Every round starts from a closed control, which the rounds that fill while closed rely
        // on.
        expand(false);
      }
    }
  }
  EXPECT_EQ(changes, 0);
}

TEST_F(FillManagerFixture, WeekMonthDayFetchAndPriorityEdgeCases) {
  struct Case {
    const char* Name;
    std::function<void()> Fill;
    QString Shown;
  };
  // Week 1 has no number in its text, and day 32 means the last day of the month, the extra row
  // after the 31st. The edit and the selected row must show the same text.
  const Case cases[] = {
      {"week 1", [&] { FillManager->UpdateWochenNummernInComboPanel(panel, 1); }, T("Woche")},
      {"week 3", [&] { FillManager->UpdateWochenNummernInComboPanel(panel, 3); }, "3. " + T("Woche")},
      {"month 3", [&] { FillManager->UpdateMonateInComboPanel(panel, 3); }, "3. " + T("Monat")},
      {"day 32", [&] { FillManager->UpdateMonatsTageInComboPanel(panel, 32); }, T("bzw. am letzten Tag")},
      {"day 5", [&] { FillManager->UpdateMonatsTageInComboPanel(panel, 5); }, "5. " + T("Tag")},
  };
  for (const Case& c : cases) {
    // The old text "alt" makes sure that the edit is really written and does not just keep a
    // matching text from the case before.
    SetEditText(panel->EditEx, QStringLiteral("alt"));
    c.Fill();
    EXPECT_EQ(panel->EditEx->Text(), c.Shown) << c.Name;
    // With no row selected this compares an empty text with the expected one, so a missing
    // selection fails the check instead of crashing the test.
    EXPECT_EQ(panel->ListPanel->Selected() ? panel->ListPanel->Selected()->Caption : QString(), c.Shown)
        << c.Name;
  }
  // The last day's row: its label at (4, 4) in size 10.
  auto* last = First<FmxLabel>(panel->ListPanel->InfoItems->GetItem(31));
  EXPECT_EQ(last->BoundsRect().topLeft(), QPointF(4, 4));
  EXPECT_EQ(last->Font().pixelSize(), 10);

  for (const auto& [interval, shown] :
       {std::pair{300000, T("alle 5 Minuten")}, std::pair{1800000, T("alle 30 Minuten")},
        std::pair{900000, QString()}}) {
    SetEditText(panel->EditEx, QStringLiteral("alt"));
    // The interval is read from the options during the filling, so it must be set first. 900000 is
    // 15 minutes, which the list does not offer: the edit is emptied. Not even a matching interval
    // selects a row.
    Options->SetPop3DownloadInterval(interval);
    FillManager->UpdateAbrufDerMailsInComboPanel(panel);
    EXPECT_EQ(panel->EditEx->Text(), shown) << interval;
    EXPECT_EQ(panel->ListPanel->Selected(), nullptr);
  }
  // An unknown priority such as 2 selects nothing and leaves the edit as it was, unlike the fetch
  // interval, which clears it.
  for (const auto& [priority, marked, shown] : {std::tuple{0, 0, T("niedrig")}, std::tuple{1, 1, T("hoch")},
                                                std::tuple{2, -1, QStringLiteral("alt")}}) {
    SetEditText(panel->EditEx, QStringLiteral("alt"));
    FillManager->UpdatePrioritätInComboPanel(panel, priority);
    EXPECT_EQ(panel->EditEx->Text(), shown) << priority;
    EXPECT_EQ(panel->ListPanel->Selected(),
              marked < 0 ? nullptr : panel->ListPanel->InfoItems->GetItem(marked));
  }
  EXPECT_EQ(changes, 0);
}

// --- Errors while rows are added

TEST_F(FillManagerFixture, AnErrorWhileAddingKeepsTheRowsSoFarOrReachesTheCallerAsEachListSays) {
  // Each record list needs at least two rows, because the error is also raised before the second
  // one. Hence two calendars, two categories, two letter colours, and a group with two members.
  Accounts();
  Servers();
  Contacts();
  for (const char* id : {"cat0", "cat1"}) Kategorien->Add()->SetID(id);
  TDateItemsGroups& groups = Kalender->DateItemsGroups();
  groups.Clear();
  for (const char* name : {"Privat", "Arbeit"}) groups.Add()->SetName(QString::fromLatin1(name));
  LetterColors->Clear();
  LetterColors->AddEx('A', 0xFF1C508E);
  LetterColors->AddEx('B', 0xFF82911D);
  TJunkItem junk(nullptr);
  TListPanel plain(form.get(), form->BaseRectangle(), 20, 250, 200, 150, kStart, kStop, kSelected);
  popup = std::make_unique<TComboPopup>(form.get(), form.get(), form->BaseRectangle(), nullptr, 20, 250, 220,
                                        200, 26, QString(), 0, 0, TFontStyles(), nullptr, nullptr, nullptr,
                                        false, false, kStart, kStop, kSelected, true, false);
  // The popup stays open for the whole test: its list exists only while it is open, and the cases
  // below hold a pointer to it.
  popup->SetExpanded(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return popup->ListPanel != nullptr; }, 2000));

  // List is where the rows are expected, and PassesOn tells whether an error raised during the
  // filling leaves the fill manager or is caught inside it.
  struct Case {
    const char* Name;
    std::function<void()> Fill;
    TListPanel* List;
    bool PassesOn;
  };
  TFillManager* f = FillManager;
  TListPanel* p = panel->ListPanel;
  TListPanel* r = rectangle->ListPanel;
  // The last value differs from list to list and has to match each one. The two reminder lists
  // show it: the first keeps the error to itself, the repeated one lets it through.
  const QList<Case> cases{
      {"accounts", [&] { f->UpdateMailkontenInComboPanel(panel, "", true); }, p, false},
      {"accounts rect", [&] { f->FillMailkonten(rectangle, "", true); }, r, false},
      {"accounts by ID", [&] { f->UpdateMailkontenInComboPanelEx(panel, "k1"); }, p, false},
      {"link servers", [&] { f->UpdateMailServerInComboPanel(panel, "", false, false, true); }, p, false},
      {"link servers rect", [&] { f->FillMailServer(rectangle, "", false, false, true); }, r, false},
      {"contacts", [&] { f->UpdateKontakteInComboPanel(panel, true); }, p, false},
      {"recipients", [&] { f->UpdateKontakteInComboPanelEx(panel, nullptr, nullptr, true); }, p, false},
      {"recipients rect", [&] { f->FillKontakte(rectangle, nullptr, nullptr, true); }, r, false},
      {"addresses", [&] { f->UpdateKontakteInComboPopupEx(popup.get(), nullptr, true, nullptr); },
       popup->ListPanel, false},
      {"group members",
       [&] { f->UpdateKontakteAusKontaktGruppeInComboPopup(popup.get(), KontaktGruppen->GetItem(0)); },
       popup->ListPanel, false},
      {"accounts and contacts", [&] { f->UpdateKontakteUndMailKontenInComboPanel(panel, "", true); }, p,
       false},
      {"groups of a contact",
       [&] { f->UpdateKontaktGruppenInListPanel(&plain, Kontakte->GetItem(0), nullptr); }, &plain, true},
      {"categories", [&] { f->UpdateKategorienFilterInComboPanel(panel, ""); }, p, false},
      {"categories rect", [&] { f->FillKategorienFilter(rectangle, ""); }, r, false},
      {"calendars", [&] { f->UpdateTerminGruppenInComboPanel(panel, nullptr); }, p, false},
      {"calendars checked", [&] { f->UpdateTerminGruppenWithCheckedInComboPanel(panel, nullptr); }, p, false},
      {"fonts",
       [&] {
         f->UpdateFontsInComboPanel(panel, {"Calibri", "Verdana"}, "", true);
       },
       p, false},
      {"fonts rect",
       [&] {
         f->FillFonts(rectangle, {"Calibri", "Verdana"}, "", true);
       },
       r, false},
      {"account type", [&] { f->UpdateMailKontoTypInComboPanel(panel, MailKonten->GetItem(0)); }, p, true},
      {"mail period", [&] { f->UpdateMailZeitraumFilterInComboPanel(panel); }, p, true},
      {"mail period rect", [&] { f->FillMailZeitraumFilter(rectangle); }, r, true},
      {"priority", [&] { f->UpdatePrioritätInComboPanel(panel, 0); }, p, false},
      {"priority rect", [&] { f->FillPriorität(rectangle, 0); }, r, false},
      {"font size", [&] { f->UpdateFontSizeInComboPanel(panel, "12"); }, p, false},
      {"font size rect", [&] { f->FillFontSize(rectangle, "12"); }, r, false},
      {"hours", [&] { f->UpdateStundenInComboPanel(panel, 0.5); }, p, false},
      {"hours rect", [&] { f->FillStunden(rectangle, 0.5); }, r, false},
      {"repetition", [&] { f->UpdateWiederholungsTypenInComboPanel(panel, dwtNone); }, p, false},
      {"weekday", [&] { f->UpdateWochentageInComboPanel(panel, 1); }, p, false},
      {"weeks", [&] { f->UpdateWochenNummernInComboPanel(panel, 1); }, p, false},
      {"holiday rule", [&] { f->UpdateBeiSonnUndFeiertagenInComboPanel(panel, fmAkzeptieren); }, p, false},
      {"months", [&] { f->UpdateMonateInComboPanel(panel, 1); }, p, false},
      {"days", [&] { f->UpdateMonatsTageInComboPanel(panel, 1); }, p, false},
      {"reminder", [&] { f->UpdateErinnerungVorgabeInComboPanel(panel, evNone); }, p, false},
      {"repeated reminder", [&] { f->UpdateErinnerungVorgabeErneutInComboPanel(panel, eveNone); }, p, true},
      {"states", [&] { f->UpdateBundesländerInComboPanel(panel, nullptr); }, p, true},
      {"fetch interval", [&] { f->UpdateAbrufDerMailsInComboPanel(panel); }, p, true},
      {"expiry", [&] { f->UpdateExpiryDateInComboPanel(panel, 1); }, p, true},
      {"text format", [&] { f->UpdateTextFormatInComboPanel(panel); }, p, true},
      {"search mask", [&] { f->UpdateSuchtextErgänzenInComboPanel(panel); }, p, true},
      {"junk type", [&] { f->UpdateJunkItemTypInComboPanel(panel, &junk); }, p, true},
      {"letter colours", [&] { f->UpdateBetreffColorsInComboPanel(panel); }, p, true},
      {"image align", [&] { f->UpdateImageAlignInComboPanel(panel, "Eingebettet"); }, p, false},
      {"image align rect", [&] { f->FillImageAlign(rectangle, "Eingebettet"); }, r, false},
  };
  for (const Case& c : cases) {
    // The error comes before the first row, or before the second.
    for (int failAt : {0, 1}) {
      int rows = 0;
      FillManagerBeforeRow = [&rows, failAt] {
        // The hook runs before each row is added, and rows counts its calls. With failAt 0 the
        // first call throws and no row exists; with 1 the first row is added and the second call
        // throws.
        if (rows++ == failAt) throw std::runtime_error("Testfehler");
      };
      bool reached = false;
      try {
        c.Fill();
      } catch (const std::runtime_error&) {
        reached = true;
      }
      // The hook is removed before the first check, because it refers to the local counter and a
      // failed assertion leaves the test at once. Left in place, it would throw in later fillings
      // or use a dead variable.
      FillManagerBeforeRow = nullptr;
      const std::string what = std::string(c.Name) + " at " + std::to_string(failAt);
      EXPECT_EQ(reached, c.PassesOn) << what;
      // Either way the rows so far stay, arranged, and the list paints again.
      ASSERT_EQ(c.List->InfoItems->Count(), failAt) << what;
      // The list suspends its painting while it is filled. An error must not skip the end of that
      // state, or the list would stay frozen.
      EXPECT_FALSE(c.List->ScrollBox->IsUpdating()) << what;
      if (failAt == 1) {
        TInfoItem* first = c.List->InfoItems->GetItem(0);
        EXPECT_FLOAT_EQ(first->Rectangle->Y(), 0) << what;
        // The height of the contents equals that of the single row, which shows that the rows were
        // arranged after the error and not only added.
        EXPECT_FLOAT_EQ(c.List->ItemsHeight(), first->Height) << what;
      }
    }
    // Without an error the list is whole again.
    c.Fill();
    // The same filling is repeated without the hook. It must start from an empty list and not be
    // hindered by anything the failed attempts left behind.
    EXPECT_GE(c.List->InfoItems->Count(), 2) << c.Name;
  }
}
