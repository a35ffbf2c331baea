// The suggestion drop-down presentation "SuggestEditStyle": registered with the kit, selected by
// nothing in the client; its filter, the selected item on an exact match, keys and the list's
// height.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QListWidget>
#include <QTest>
#include <memory>

#include "MyControlsUtils.h"

namespace {

class SuggestEdit : public ::testing::Test {
 protected:
  // A bare rectangle serves as the parent of the edit. Most tests never show it, because keys are
  // sent straight to the edit.
  void SetUp() override {
    form->SetSize(400, 300);
    edit = CreateEditEx(form.get(), form.get(), QString(), 10, 10, 200, 24, QString(), 14, 0, {},
                        TTextAlign::Leading, nullptr, nullptr, false, nullptr, nullptr, nullptr, 0, false);
  }
  // The keys arrive one by one and add to the text already there, so the filter runs after each
  // letter: "BE" followed by "x" gives "BEx".
  void Type(const QString& Text) {
    edit->setFocus();
    QTest::keyClicks(edit, Text);
  }
  // Sends a press without a release directly to the widget, so an open list cannot take the key
  // and each call counts as one key-down.
  static void Key(QWidget* W, Qt::Key K) {
    QKeyEvent press(QEvent::KeyPress, K, Qt::NoModifier);
    QApplication::sendEvent(W, &press);
  }
  void ClosePopupByKey() { Key(edit, Qt::Key_Escape); }
  // The control type comes first, because without a presentation AssignItems has nothing to fill.
  // The second list runs parallel to the texts and gives a data object to Bern alone, at index 1.
  TStyledSuggestEdit* Suggest() {
    edit->SetControlType(QStringLiteral("SuggestEditStyle"));
    edit->AssignItems({QStringLiteral("Berlin"), QStringLiteral("Bern"), QStringLiteral("Bonn"),
                       QStringLiteral("Hamburg"), QStringLiteral("bernau")},
                      {nullptr, form.get(), nullptr, nullptr, nullptr});
    return edit->Presentation();
  }

  std::unique_ptr<FmxRectangleWidget> form{new FmxRectangleWidget};
  TEditEx* edit = nullptr;
};

// A client may call these methods whether or not a presentation was chosen; they have to cope with
// there being none.
TEST_F(SuggestEdit, WithoutThePresentationTheCallsDoNothing) {
  EXPECT_TRUE(Fmx::presentationRegistered(QStringLiteral("SuggestEditStyle")));
  EXPECT_EQ(edit->ControlType(), QString());
  edit->AssignItems({QStringLiteral("a")});
  edit->ForceDropDown();
  edit->PressEnter();
  EXPECT_EQ(edit->Presentation(), nullptr);
  EXPECT_EQ(edit->SelectedItem().Text, QString());
  EXPECT_EQ(edit->SelectedItem().Data, nullptr);
  // An unknown presentation name gives none either.
  edit->SetControlType(QStringLiteral("GibtEsNicht"));
  EXPECT_EQ(edit->Presentation(), nullptr);
}

TEST_F(SuggestEdit, TypingFiltersByPrefixIgnoringCase) {
  TStyledSuggestEdit* suggest = Suggest();
  ASSERT_NE(suggest, nullptr);
  EXPECT_EQ(suggest->_Items().size(), 5);
  Type(QStringLiteral("BE"));
  // These are indexes into the assigned items, not places in the list: Berlin, Bern and bernau
  // match, Bonn does not.
  EXPECT_EQ(suggest->EntryIndexes(), (QList<int>{0, 1, 4}));
  EXPECT_TRUE(suggest->PopupOpen());
  // A prefix is not yet a choice; -1 stands for no selected item.
  EXPECT_EQ(suggest->_ItemIndex(), -1);
  Type(QStringLiteral("x"));
  EXPECT_TRUE(suggest->EntryIndexes().isEmpty());
  EXPECT_FALSE(suggest->PopupOpen());
  // With no entries the height falls to 1 instead of 0.
  EXPECT_FLOAT_EQ(suggest->PopupHeight(), 1);
  // The drop-down shows every item, whatever was typed.
  edit->ForceDropDown();
  EXPECT_EQ(suggest->EntryIndexes().size(), 5);
  EXPECT_TRUE(suggest->PopupOpen());
}

// Works out the height of an entry from differences, so that borders and font do not matter. The
// four entries for "b" and the one for "bo" differ by three entries, and five must be one entry
// higher than four.
TEST_F(SuggestEdit, TheListHoldsAtMostFiveEntriesInHeight) {
  TStyledSuggestEdit* suggest = Suggest();
  edit->ForceDropDown();
  const float five = suggest->PopupHeight();
  Type(QStringLiteral("b"));
  ASSERT_EQ(suggest->EntryIndexes().size(), 4);
  const float four = suggest->PopupHeight();
  Type(QStringLiteral("o"));
  ASSERT_EQ(suggest->EntryIndexes().size(), 1);
  const float one = suggest->PopupHeight();
  const float entry = (four - one) / 3;
  EXPECT_GT(entry, 0);
  EXPECT_NEAR(five - four, entry, 0.01);
  // A new width reaches the drop-down, and opens nothing.
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  // The list is closed first, so that the check after the change of width can show that it stays
  // closed.
  ClosePopupByKey();
  edit->SetWidth(260);
  EXPECT_FALSE(suggest->PopupOpen());
  EXPECT_EQ(edit->findChild<QListWidget*>()->width(), 260);
  edit->AssignItems(QStringList(12, QStringLiteral("Eintrag")));
  edit->ForceDropDown();
  // Twelve entries get the height of five; the list does not grow past that.
  EXPECT_NEAR(suggest->PopupHeight(), five, 0.01);
}

TEST_F(SuggestEdit, AnExactMatchBecomesTheSelectedItem) {
  TStyledSuggestEdit* suggest = Suggest();
  int itemChanges = 0;
  suggest->_OnItemChange = [&](FmxControl* Sender) {
    EXPECT_EQ(Sender, static_cast<FmxControl*>(edit));
    ++itemChanges;
  };
  // "B", "BE" and "BER" equal no item, so the change is reported once, on the last letter.
  Type(QStringLiteral("BERN"));
  EXPECT_EQ(suggest->_ItemIndex(), 1);
  EXPECT_EQ(itemChanges, 1);
  // The item's own text, the caret at its end; its entry left the list, which stays open.
  EXPECT_EQ(edit->Text(), QStringLiteral("Bern"));
  EXPECT_EQ(edit->cursorPosition(), 4);
  // Of the two matches, Bern is now chosen and leaves the list, so bernau remains.
  EXPECT_EQ(suggest->EntryIndexes(), (QList<int>{4}));
  EXPECT_TRUE(suggest->PopupOpen());
  EXPECT_EQ(edit->SelectedItem().Text, QStringLiteral("Bern"));
  EXPECT_EQ(edit->SelectedItem().Data, form.get());
  // Typing on forgets the choice.
  Type(QStringLiteral("a"));
  // "Berna" is no item, although bernau still starts with it.
  EXPECT_EQ(suggest->_ItemIndex(), -1);
  EXPECT_EQ(edit->SelectedItem().Text, QString());
}

// The selected entry is a place in the filtered list, while the item index counts all items. Here
// the places 0 to 3 stand for the items 0, 1, 2 and 4.
TEST_F(SuggestEdit, KeysMoveChooseAndClose) {
  TStyledSuggestEdit* suggest = Suggest();
  Type(QStringLiteral("b"));
  ASSERT_EQ(suggest->EntryIndexes(), (QList<int>{0, 1, 2, 4}));
  int keyDowns = 0;
  edit->OnKeyDown = [&](FmxControl*, quint16&, QChar&, TShiftState) { ++keyDowns; };
  Key(edit, Qt::Key_Down);
  // With nothing selected before, the first Down goes to the first entry.
  EXPECT_EQ(suggest->SelectedEntry(), 0);
  Key(edit, Qt::Key_Down);
  Key(edit, Qt::Key_Down);
  EXPECT_EQ(suggest->SelectedEntry(), 2);
  Key(edit, Qt::Key_Up);
  EXPECT_EQ(suggest->SelectedEntry(), 1);
  for (int i = 0; i < 6; ++i) Key(edit, Qt::Key_Down);
  // Six steps from entry 1 would pass the end; the selection stops at the last entry and does not
  // wrap round.
  EXPECT_EQ(suggest->SelectedEntry(), 3);
  // The edit's own key-down event follows every key.
  EXPECT_EQ(keyDowns, 10);
  Key(edit, Qt::Key_Return);
  // Entry 3 of the filtered list is item 4.
  EXPECT_EQ(suggest->_ItemIndex(), 4);
  EXPECT_EQ(edit->Text(), QStringLiteral("bernau"));
  EXPECT_FALSE(suggest->PopupOpen());

  edit->ForceDropDown();
  EXPECT_TRUE(suggest->PopupOpen());
  Key(edit, Qt::Key_Escape);
  EXPECT_FALSE(suggest->PopupOpen());
  // Choosing by the model's call.
  edit->ForceDropDown();
  // After the forced drop-down the list holds every item, so entry 3 is now Hamburg and no longer
  // bernau.
  suggest->SelectEntry(3);
  edit->PressEnter();
  EXPECT_EQ(edit->SelectedItem().Text, QStringLiteral("Hamburg"));
}

}  // namespace
