// The tab control: where the buttons sit for both alignments and after a new layout, which
// page shows for which index, the tab mark, a click's one OnChange, hidden buttons and tabs,
// and the pages' scroll boxes that close open pop-ups.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "FmxContainers.h"
#include "FmxForms.h"
#include "HCControlsUtils.h"
#include "MyControlsUtils.h"
#include "TabSheetsUtils.h"

namespace {

// SetUp puts these two values into the tab colour globals. The building test then finds kSheet as
// the fill of both button and page, and kLine as the stroke of a button's top line.
constexpr TAlphaColor kSheet = 0xFFF3F3F3;
constexpr TAlphaColor kLine = 0xFFC0C0C0;

// A pop-up that is open while registered; closing clears its slot.
class OpenPopup : public QObject, public IFmxPopup {
 public:
  // Registers itself on construction. PopupIsOpen stays true even after a close, so a test reads
  // the slot, not that value, to see whether ClosePopup ran.
  OpenPopup() { ActiveCalendarPopup.Set(this); }
  bool PopupIsOpen() const override { return true; }
  void ClosePopup() override { ActiveCalendarPopup.Clear(); }
};

// The form holds a 600 x 40 row for the buttons and, directly below it, a 600 x 400 area for the
// pages. SetUp makes only these; a test calls Build to get its tab control. The expected positions
// in the tests derive from these sizes and the button width of 110.
class TabSheetsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The colours are globals shared with other tests, so the old values are kept here and put
    // back in TearDown. They are set before Build, because buttons and pages take their colours
    // while being built.
    savedSheet = std::exchange(tabsheets::TabSheetColor, kSheet);
    savedLine = std::exchange(tabsheets::TabLineColor, kLine);
    form = std::make_unique<FmxForm>();
    form->resize(700, 500);
    row = CreateRectangle(form.get(), form->BaseRectangle(), 0xFFFFFFFF, 0, 0, 600, 40, nullptr);
    pages = CreateRectangle(form.get(), form->BaseRectangle(), 0xFFFFFFFF, 0, 40, 600, 400, nullptr);
  }
  void TearDown() override {
    // The control goes first, while the form with the row and the page area that its buttons and
    // pages sit in still exists.
    sheets.reset();
    tabsheets::TabSheetColor = savedSheet;
    tabsheets::TabLineColor = savedLine;
  }
  // Four sheets "Eins" .. "Vier", buttons 110 wide, built.
  void Build(TButtonAlign Align, float LeftDistance, float RightDistance, bool WithScrollBox = false) {
    // A second Build in one test frees the previous control at this assignment, before the new
    // buttons are made, so the row holds one set of buttons at a time.
    sheets = std::make_unique<TTabSheets>(form.get(), pages);
    sheets->TabButtonsParent = row;
    sheets->ButtonAlign = Align;
    sheets->ButtonWidth = 110;
    sheets->LeftDistance = LeftDistance;
    sheets->RightDistance = RightDistance;
    sheets->WithScrollBox = WithScrollBox;
    for (const char* caption : {"Eins", "Zwei", "Drei", "Vier"}) sheets->Add()->Caption = caption;
    // Set before the buttons are built, so the selection made by the build is counted too: changes
    // is 1 after the first Build. Build does not reset the counter; a test that counts later
    // changes sets it to 0 itself.
    sheets->OnChange = [this](TTabSheets* Sender) {
      EXPECT_EQ(Sender, sheets.get());
      ++changes;
    };
    sheets->InitialisizeTabButtons();
  }
  TTabSheet* Sheet(int Index) const { return sheets->GetItem(Index); }
  // The left edges in sheet order, with -1 for a sheet without a button. Along the way it checks
  // that each sheet's Position agrees with its button's place.
  QList<float> ButtonXs() const {
    QList<float> xs;
    for (int i = 0; i < sheets->Count(); ++i) {
      TButtonControl* button = Sheet(i)->TabButton;
      xs << (button && button->Rectangle ? button->Rectangle->X() : -1);
      EXPECT_EQ(xs.last(), Sheet(i)->Position);
    }
    return xs;
  }
  QList<bool> PagesShown() const {
    QList<bool> shown;
    for (int i = 0; i < sheets->Count(); ++i) shown << Sheet(i)->Visible();
    return shown;
  }
  // Whether the button is drawn as the selected tab: side and top lines, no bottom line.
  bool Marked(int Index) const {
    TButtonControl* button = Sheet(Index)->TabButton;
    const bool top = button->TopLine && button->TopLine->Visible();
    const bool bottom = button->BottomLine && button->BottomLine->Visible();
    // Exactly one of the two lines must be visible, so a button with both or with neither fails
    // here, whatever the caller expects.
    EXPECT_NE(top, bottom);
    return top;
  }

  TAlphaColor savedSheet = 0;
  TAlphaColor savedLine = 0;
  std::unique_ptr<FmxForm> form;
  FmxRectangle* row = nullptr;
  FmxRectangle* pages = nullptr;
  std::unique_ptr<TTabSheets> sheets;
  int changes = 0;
};

}  // namespace

TEST_F(TabSheetsFixture, ButtonsSitInARowFromEitherEndAndANewLayoutKeepsFixedGaps) {
  struct Case {
    const char* name;
    TButtonAlign align;
    float left, right;
    QList<float> built, arranged;
  };
  // Built from the left, sheet i sits at 30 + i * 110. Built from the right, the first sits at 600
  // - RightDistance - 4 * 110, which is 100 for 60 and 140 for 20. The new layout ignores both
  // distances: it starts at 1 on the left and ends 60 before the right edge, so the third case
  // moves from 140 back to 100.
  const Case cases[] = {
      {"left from 30", ButtonAlignLeft, 30, 60, {30, 140, 250, 360}, {1, 111, 221, 331}},
      {"right, 60 before the edge", ButtonAlignRight, 30, 60, {100, 210, 320, 430}, {100, 210, 320, 430}},
      {"right, 20 before the edge", ButtonAlignRight, 30, 20, {140, 250, 360, 470}, {100, 210, 320, 430}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(c.align, c.left, c.right);
    EXPECT_EQ(ButtonXs(), c.built);
    for (int i = 0; i < 4; ++i) {
      TRectangleN* body = Sheet(i)->TabButton->Rectangle;
      EXPECT_EQ(body->Widget()->parentWidget(), row->Widget());
      // 16 + 24 = 40, the height of the row: the buttons stand on its lower edge, directly above
      // the pages.
      EXPECT_EQ(body->BoundsRect(), QRectF(c.built[i], 16, 110, 24));
      EXPECT_EQ(body->Anchors(),
                c.align == ButtonAlignLeft ? TAnchors(akLeft) | akTop : TAnchors(akTop) | akRight);
    }
    sheets->AranageTabs();
    EXPECT_EQ(ButtonXs(), c.arranged);
  }
}

TEST_F(TabSheetsFixture, BuildingSelectsTheFirstSheetAndShowsItsPageAlone) {
  Build(ButtonAlignLeft, 30, 60);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(sheets->TabIndex(), 0);
  EXPECT_EQ(sheets->SelectedTabSheet(), Sheet(0));
  // The sheet added last stays the active one until a button is clicked.
  EXPECT_EQ(sheets->ActiveTabSheet, Sheet(3));
  EXPECT_EQ(PagesShown(), (QList<bool>{true, false, false, false}));
  EXPECT_TRUE(Marked(0));
  EXPECT_FALSE(Marked(1));
  TButtonControl* button = Sheet(0)->TabButton;
  EXPECT_EQ(button->Caption, "Eins");
  EXPECT_EQ(button->FillColor, kSheet);
  EXPECT_EQ(button->Family, "Verdana");
  EXPECT_EQ(button->Size, 12);
  EXPECT_EQ(button->Rectangle->XRadius(), 0);
  EXPECT_EQ(button->TopLine->Stroke().Color, kLine);
  FmxRectangle* page = Sheet(2)->Page;
  EXPECT_EQ(page->Widget()->parentWidget(), pages->Widget());
  EXPECT_EQ(page->Align(), TAlignLayout::Client);
  EXPECT_EQ(page->Fill().Color, kSheet);
  // This page is not the one shown, yet it already fills the whole page area.
  EXPECT_EQ(page->BoundsRect(), QRectF(0, 0, 600, 400));
  EXPECT_TRUE(Sheet(2)->ScrollBox.isNull());

  sheets->SetTabIndex(2);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(PagesShown(), (QList<bool>{false, false, true, false}));
  EXPECT_TRUE(Marked(2));
  EXPECT_FALSE(Marked(0));
}

TEST_F(TabSheetsFixture, AnIndexOutsideTheSheetsChangesNothing) {
  Build(ButtonAlignLeft, 30, 60);
  sheets->SetTabIndex(1);
  // Drops the changes from the build and from selecting sheet 1, so the final check covers the
  // three rejected calls alone.
  changes = 0;
  // One below the first index, the sheet count itself (the last valid index is 3), and one far
  // beyond.
  for (int index : {-1, 4, 17}) {
    SCOPED_TRACE(index);
    sheets->SetTabIndex(index);
    EXPECT_EQ(sheets->TabIndex(), 1);
    EXPECT_EQ(PagesShown(), (QList<bool>{false, true, false, false}));
    EXPECT_TRUE(Marked(1));
  }
  EXPECT_EQ(changes, 0);
}

TEST_F(TabSheetsFixture, AClickSelectsItsSheetWithOneChange) {
  Build(ButtonAlignRight, 30, 60);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  changes = 0;
  int indexSeen = -1;
  sheets->OnChange = [&](TSender) {
    ++changes;
    // Read inside the handler, to check that the new index is already in place when OnChange runs.
    indexSeen = sheets->TabIndex();
  };
  QTest::mouseClick(Sheet(2)->TabButton->Rectangle, Qt::LeftButton, {}, QPoint(40, 10));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(indexSeen, 2);
  EXPECT_EQ(sheets->ActiveTabSheet, Sheet(2));
  EXPECT_EQ(PagesShown(), (QList<bool>{false, false, true, false}));
  // The selected sheet's button again: one change as well.
  QTest::mouseClick(Sheet(2)->TabButton->Rectangle, Qt::LeftButton, {}, QPoint(40, 10));
  EXPECT_EQ(changes, 2);
}

TEST_F(TabSheetsFixture, HiddenButtonsLeaveThePagesAlone) {
  Build(ButtonAlignLeft, 30, 60);
  sheets->SetTabIndex(1);
  sheets->SetVisible(false);
  EXPECT_FALSE(sheets->Visible());
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(Sheet(i)->TabButton->Rectangle->Visible());
    // Hiding takes the mark from the selected tab as well. Marked still demands one visible line,
    // so the bottom line reports visible although its button is hidden.
    EXPECT_FALSE(Marked(i));
  }
  EXPECT_EQ(PagesShown(), (QList<bool>{false, true, false, false}));
  sheets->SetVisible(true);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Sheet(i)->TabButton->Rectangle->Visible());
  EXPECT_TRUE(Marked(1));
  EXPECT_FALSE(Marked(0));
}

TEST_F(TabSheetsFixture, AHiddenTabLeavesAGapThatTheNewLayoutCloses) {
  Build(ButtonAlignLeft, 30, 60);
  EXPECT_EQ(sheets->LastVisibleTabSheet(), Sheet(3));
  // Lays out the row at once, without a call to AranageTabs. Sheets 0, 2 and 3 go to 1, 111 and
  // 221, while sheet 1 keeps the 140 it got from the build.
  Sheet(1)->SetTabVisible(false);
  EXPECT_FALSE(Sheet(1)->TabButton->Rectangle->Visible());
  // The hidden button keeps its old place; the others close up from the fixed gap.
  EXPECT_EQ(ButtonXs(), (QList<float>{1, 140, 111, 221}));
  Sheet(3)->SetTabVisible(false);
  EXPECT_EQ(sheets->LastVisibleTabSheet(), Sheet(2));
  // Hiding every button leaves the row empty, and showing the tab again brings it back.
  sheets->SetVisible(false);
  sheets->SetVisible(true);
  // Showing the control's buttons does not override a tab hidden on its own.
  EXPECT_FALSE(Sheet(1)->TabButton->Rectangle->Visible());
  Sheet(1)->SetTabVisible(true);
  EXPECT_TRUE(Sheet(1)->TabButton->Rectangle->Visible());
  EXPECT_EQ(Sheet(1)->TabButton->Rectangle->X(), 111);

  // A rebuild gives a sheet without tab its page but no place in the row.
  Sheet(0)->SetTabVisible(false);
  // Unlike the new layout, a rebuild starts from LeftDistance again, so sheet 1, now the first
  // with a tab, sits at 30 and not at 1.
  sheets->InitialisizeTabButtons();
  EXPECT_FALSE(Sheet(0)->TabButton->Rectangle->Visible());
  EXPECT_NE(Sheet(0)->Page, nullptr);
  EXPECT_EQ(Sheet(1)->TabButton->Rectangle->X(), 30);
}

TEST_F(TabSheetsFixture, AnEmptyControlHasNoSheetToName) {
  TTabSheets empty(form.get(), pages);
  empty.TabButtonsParent = row;
  int changed = 0;
  empty.OnChange = [&](TSender) { ++changed; };
  empty.InitialisizeTabButtons();
  empty.AranageTabs();
  empty.SetTabIndex(0);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(empty.TabIndex(), -1);
  EXPECT_EQ(empty.SelectedTabSheet(), nullptr);
  EXPECT_EQ(empty.LastVisibleTabSheet(), nullptr);
  EXPECT_EQ(empty.ActiveTabSheet, nullptr);
}

TEST_F(TabSheetsFixture, ARebuildFreesTheOldControlsAndTheControlFreesItsOwn) {
  Build(ButtonAlignLeft, 30, 60, true);
  // A QPointer turns null when its object is destroyed. No events run between the rebuild and the
  // checks, so the old controls must be deleted directly; a deleteLater would leave these set.
  QPointer<TButtonControl> oldButton = Sheet(0)->TabButton.data();
  QPointer<QWidget> oldPage = Sheet(0)->Page->Widget();
  QPointer<FmxScrollBox> oldBox = Sheet(0)->ScrollBox;
  ASSERT_FALSE(oldBox.isNull());
  sheets->InitialisizeTabButtons();
  EXPECT_TRUE(oldButton.isNull());
  EXPECT_TRUE(oldPage.isNull());
  EXPECT_TRUE(oldBox.isNull());
  // The search goes through all levels, so 4 means one box for each page and none left from the
  // first build.
  EXPECT_EQ(pages->Widget()->findChildren<FmxScrollBox*>().size(), 4);
  QPointer<QWidget> page = Sheet(3)->Page->Widget();
  QPointer<TButtonControl> button = Sheet(3)->TabButton.data();
  sheets.reset();
  EXPECT_TRUE(page.isNull());
  EXPECT_TRUE(button.isNull());
  EXPECT_TRUE(row->Widget()->findChildren<QWidget*>().isEmpty());
}

TEST_F(TabSheetsFixture, APressOnAPagesScrollBoxClosesAnOpenPopup) {
  Build(ButtonAlignLeft, 30, 60, true);
  FmxScrollBox* box = Sheet(0)->ScrollBox;
  EXPECT_EQ(box->BoundsRect().topLeft(), QPointF(100, 100));
  EXPECT_EQ(box->Width(), 450);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  OpenPopup popup;
  ASSERT_EQ(ActiveCalendarPopup.Get(), &popup);
  // The press goes to the box's content widget, not to the box itself, so it must be noticed there
  // as well.
  QTest::mousePress(box->Content(), Qt::LeftButton, {}, QPoint(20, 20));
  QTest::mouseRelease(box->Content(), Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(ActiveCalendarPopup.Get(), nullptr);
}
