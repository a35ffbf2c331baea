// Combo panels and combo rectangles with their flying drop-downs: the bases' defaults, the
// built controls, opening and closing with the list height, the one open combo of the kit,
// the keyboard, row clicks, the edit's change events, the ids, the frame's lifetime and the
// list following its window. Offscreen; the focus and window moves under X are in
// ComboPanelsX11Test.cpp.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <deque>
#include <functional>
#include <memory>

#include "ComboPanelsUtils.h"
#include "FmxForms.h"
#include "FmxItems.h"
#include "MyControlsDart.h"
#include "MyControlsUtils.h"

namespace {

// The three colours equal those a TComboRectangle has by itself. A TComboPanel gets them through
// its constructor.
constexpr TAlphaColor kStart = 0xFFFFFFFF;
constexpr TAlphaColor kStop = 0xFFF0FFFF;
constexpr TAlphaColor kSelected = 0xFFC0C0C0;

// What a combo reported, in order.
struct Reports {
  // Events keeps the order of expand, enter and click. Edit changes are counted apart, since
  // typing may report several times and would blur that order.
  QStringList Events;
  QList<TInfoItem*> Clicked;
  int Changes = 0;
};

class ComboFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<FmxForm>();
    // A fixed place on the screen, because the lists are windows of their own and are checked in
    // global coordinates.
    form->setGeometry(300, 200, 640, 480);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  void TearDown() override { form.reset(); }

  // Reports that outlive the combos: their edits may still report while the form goes.
  Reports& NewReports() { return reports.emplace_back(); }

  FmxControl* Root() const { return form->BaseRectangle(); }

  // A combo panel at (20, 30), 200 wide, its edit 26 high and its list 150, reporting into R.
  TComboPanel* Panel(Reports& R, float Left = 20, float Top = 30) {
    // The form is the owner and frees the combo, so a test deletes it only where it needs the
    // place again. The handlers hold R by reference, so R must live longer than the combo.
    auto* combo = new TComboPanel(
        form.get(), Root(), nullptr, Left, Top, 200, 150, 26, QString(), 0, 0, {},
        [&R](TComboPanel*, TInfoItem* Item) {
          R.Events << QStringLiteral("click");
          R.Clicked << Item;
        },
        [&R](TSender) { ++R.Changes; }, false, false, kStart, kStop, kSelected, true, false, false);
    combo->OnExpand = [&R](TSender) { R.Events << QStringLiteral("expand"); };
    combo->OnEnter = [&R](TSender) { R.Events << QStringLiteral("enter"); };
    return combo;
  }
  // Starts at x 300, clear of a default panel, which ends at 20 + 200 = 220.
  TComboRectangle* Rectangle(Reports& R, float X = 300, float Y = 30) {
    auto* combo = new TComboRectangle(
        form.get(), Root(), X, Y, 180, 28, 120, QString(), 0, 0,
        [&R](TComboRectangle*, TInfoItem* Item) {
          R.Events << QStringLiteral("click");
          R.Clicked << Item;
        },
        [&R](TSender) { ++R.Changes; }, false, false, false);
    combo->OnExpand = [&R](TSender) { R.Events << QStringLiteral("expand"); };
    combo->OnEnter = [&R](TSender) { R.Events << QStringLiteral("enter"); };
    return combo;
  }

  // Count rows of Height with the ids "r0", ... and the captions "Zeile 0", ...
  template <class Combo>
  static void AddRows(Combo* C, int Count, float Height = 20) {
    for (int i = 0; i < Count; ++i) {
      TInfoItem* item = C->AddItem(Height, false, false, QByteArray("r") + QByteArray::number(i));
      // The caption and the label are separate: the label is what the row shows, the caption is
      // what a click copies into the edit. Both get the same text here.
      item->Caption = QStringLiteral("Zeile %1").arg(i);
      item->AddLabel(4, 0, 150, item->Caption, QString(), 14, 0xFF000000, {}, TTextAlign::Leading, QString(),
                     nullptr, nullptr, QString());
    }
  }
  static TInfoItem* Row(TListPanel* List, int Index) { return List->InfoItems->GetItem(Index); }
  // Sends the key straight to the edit, so the edit does not need the focus.
  static void Key(QWidget* Edit, Qt::Key K, Qt::KeyboardModifiers M = {}) { QTest::keyClick(Edit, K, M); }
  // Clicks a row of an open list in its item view.
  static void ClickRow(TListPanel* List, int Index) {
    // Rows are no widgets of their own. The click goes to the shared item view, at a point 30
    // right of and 8 below the row's corner, which is inside even a row only 20 high.
    FmxItemView* view = FmxItemView::Of(List->ScrollBox);
    const QPoint at = (Row(List, Index)->Rectangle->ViewRect().topLeft() + QPointF(30, 8)).toPoint();
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
  }

  // A deque keeps references to its elements valid when it grows at the end, which the captured R
  // needs. It is declared before the form and so is also destroyed after it.
  std::deque<Reports> reports;
  std::unique_ptr<FmxForm> form;
};

}  // namespace

TEST(ComboBases, TakeCalibri14AndBlackForEmptyFontArguments) {
  FmxForm form;
  // The form is the QObject parent of this stack object, so it has to be declared first. In the
  // other order the form would try to delete an object on the stack.
  const TBaseControl defaults(&form, form.BaseRectangle(), QString(), 0, 0, fsBold);
  EXPECT_EQ(defaults.Family, QStringLiteral("Calibri"));
  EXPECT_EQ(defaults.Size, 14);
  // Colour 0 stands for "not given" and becomes opaque black, just as size 0 becomes 14.
  EXPECT_EQ(defaults.Color, 0xFF000000u);
  EXPECT_EQ(defaults.Style, TFontStyles(fsBold));
  EXPECT_EQ(defaults.ColorOver, 0u);
  EXPECT_EQ(defaults.parent(), &form);

  const TBaseCombo given(&form, form.BaseRectangle(), 1, 2, 3, 4, 5, nullptr, QStringLiteral("Verdana"), 12,
                         0xFF102030, {}, true, true, false);
  EXPECT_EQ(given.Family, QStringLiteral("Verdana"));
  EXPECT_EQ(given.Size, 12);
  EXPECT_EQ(given.Color, 0xFF102030u);
  // Four different numbers, so that two swapped arguments would show.
  EXPECT_EQ(QRectF(given.Left, given.Top, given.Width, given.Height), QRectF(1, 2, 3, 4));
  EXPECT_EQ(given.EditHeight, 5);
  EXPECT_TRUE(given.OhneRahmen);
  EXPECT_TRUE(given.WithShaddow);
  EXPECT_FALSE(given.Rounded);
}

TEST_F(ComboFixture, APanelBuildsItsFrameEditDartAndAHiddenFlyingForm) {
  Reports& r = NewReports();
  TComboPanel* combo = Panel(r);
  EXPECT_EQ(combo->Family, QStringLiteral("Calibri"));
  EXPECT_EQ(combo->Size, 14);
  EXPECT_EQ(combo->Color, 0xFF000000u);
  EXPECT_EQ(combo->ItemHeight, 20);
  EXPECT_TRUE(combo->AutoHeight);
  EXPECT_TRUE(combo->Rounded);

  TRectangleExWidget* frame = combo->RectangleEdit;
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->parentWidget(), Root()->Widget());
  EXPECT_EQ(frame->BoundsRect(), QRectF(20, 30, 200, 26));
  EXPECT_EQ(frame->Fill().Color, 0xFFFFFFFFu);
  EXPECT_EQ(frame->Stroke().Color, 0xFFC0C0C0u);
  EXPECT_EQ(frame->Stroke().Kind, TBrushKind::Solid);
  EXPECT_FLOAT_EQ(frame->Stroke().Thickness, 0.5f);
  EXPECT_EQ(frame->XRadius(), 5);
  // The frame and the edit both point back to their combo through TagObject.
  EXPECT_EQ(frame->TagObject, combo);

  TEditEx* edit = combo->EditEx;
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->parentWidget(), frame);
  EXPECT_EQ(edit->ParentRectangle, static_cast<FmxRectangle*>(frame));
  EXPECT_EQ(edit->StyleLookup(), QStringLiteral("Edit2Style1"));
  EXPECT_EQ(edit->Align(), TAlignLayout::Client);
  EXPECT_EQ(edit->Margins(), (TBounds{4, 2, 4, 2}));
  // The margins 4, 2, 4, 2 leave 200 - 8 = 192 by 26 - 4 = 22 of the frame.
  EXPECT_EQ(edit->BoundsRect(), QRectF(4, 2, 192, 22));
  EXPECT_EQ(edit->font().family(), QStringLiteral("Calibri"));
  EXPECT_EQ(edit->font().pixelSize(), 14);
  EXPECT_EQ(edit->TagObject, combo);
  EXPECT_FALSE(edit->ReadOnly());

  ASSERT_NE(combo->DartControlEx, nullptr);
  // The dart ends 3 before the right edge: 200 - 16 - 3 = 181, and (26 - 16) / 2 = 5 centres it.
  EXPECT_EQ(combo->DartControlEx->DartRectangle->BoundsRect(), QRectF(181, 5, 16, 16));
  EXPECT_TRUE(combo->DartControlEx->Collapsed());

  TfrmFlying* flying = combo->frmFlying;
  ASSERT_NE(flying, nullptr);
  EXPECT_STREQ(flying->metaObject()->className(), "TfrmFlying");
  EXPECT_EQ(flying->windowTitle(), QStringLiteral("TComboPanel"));
  EXPECT_EQ(flying->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  // The list must not take the focus, so that keys still reach the edit while it is open.
  EXPECT_TRUE(flying->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_EQ(flying->parentWidget(), form.get());
  EXPECT_FALSE(flying->isVisible());
  // The flying form exists from the start, hidden and with height 0. Opening makes it grow instead
  // of creating it.
  EXPECT_EQ(flying->FormHeight(), 0);
  EXPECT_EQ(combo->ListPanel->Rectangle->window(), flying);
  EXPECT_FLOAT_EQ(combo->IntAnimation->Duration(), 0.2f);
  EXPECT_FALSE(combo->Expanded());
}

TEST_F(ComboFixture, ARectangleIsItsOwnFrameAndKeepsItsDartAtTheRightEnd) {
  Reports& r = NewReports();
  TComboRectangle* combo = Rectangle(r);
  EXPECT_EQ(combo->parentWidget(), Root()->Widget());
  EXPECT_EQ(combo->BoundsRect(), QRectF(300, 30, 180, 28));
  EXPECT_EQ(combo->ItemHeight, 24);
  EXPECT_EQ(combo->StartColor, 0xFFFFFFFFu);
  EXPECT_EQ(combo->StopColor, 0xFFF0FFFFu);
  EXPECT_EQ(combo->SelectedColor, 0xFFC0C0C0u);
  EXPECT_EQ(combo->XRadius(), 0);
  EXPECT_EQ(combo->EditEx->Margins(), (TBounds{4, 1, 4, 1}));
  EXPECT_EQ(combo->EditEx->StyleLookup(), QStringLiteral("Edit2Style1"));
  // The same rule as for the panel: 180 - 16 - 3 = 161 and (28 - 16) / 2 = 6.
  EXPECT_EQ(combo->DartControlEx->DartRectangle->BoundsRect(), QRectF(161, 6, 16, 16));
  ASSERT_NE(combo->frmFlying, nullptr);
  EXPECT_EQ(combo->frmFlying->windowTitle(), QStringLiteral("TComboRectangle"));
  EXPECT_EQ(combo->ListPanel->Rectangle->window(), combo->frmFlying);
  EXPECT_FLOAT_EQ(combo->IntAnimation->Duration(), 0.3f);

  combo->SetWidth(240);
  // The dart follows a new width: 240 - 16 - 3 = 221.
  EXPECT_EQ(combo->DartControlEx->DartRectangle->X(), 221);
}

TEST_F(ComboFixture, OpeningSizesAndPlacesTheListBelowTheFrame) {
  struct Case {
    const char* name;
    int rows;
    float rowHeight;
    bool autoHeight;
    int expected;
  };
  // The heights fit (row height + 1) per row, for at most 20 rows, plus 3: 25 rows of 20 give 21 *
  // 20 + 3 = 423, and 20 rows of 30 give 31 * 20 + 3 = 623. Few rows fall below rows plus margins,
  // which then wins: 3 rows of 20 give 66 by the first rule but need 3 * 20 + 8 = 68. At 5 rows of
  // 20 both rules give 108.
  const Case cases[] = {
      {"25 rows of 20", 25, 20, true, 423},
      // Short lists get at least their rows and the list's margins (4 + 4): they do not scroll.
      {"3 rows of 20", 3, 20, true, 68},
      {"1 row of 24", 1, 24, true, 32},
      {"5 rows of 20", 5, 20, true, 108},
      {"20 rows of 30", 20, 30, true, 623},
      {"no rows keeps the stored height", 0, 20, true, 150},
      {"AutoHeight off keeps the stored height", 25, 20, false, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reports& r = NewReports();
    TComboPanel* combo = Panel(r);
    combo->AutoHeight = c.autoHeight;
    AddRows(combo, c.rows, c.rowHeight);
    combo->SetExpanded(true);
    // Opening writes the computed height back into Height, so the stored 150 is lost once
    // AutoHeight has worked on rows.
    EXPECT_EQ(combo->Height, c.expected);
    TfrmFlying* flying = combo->frmFlying;
    EXPECT_TRUE(flying->isVisible());
    // Up to 20 rows have to fit completely. The events are processed first so that the layout has
    // set the scroll bar's range.
    if (c.autoHeight && c.rows > 0 && c.rows <= 20) {
      QCoreApplication::processEvents();
      EXPECT_EQ(combo->ListPanel->ScrollBox->verticalScrollBar()->maximum(), 0);
    }
    const QPoint corner = combo->RectangleEdit->mapToGlobal(QPoint(0, 26));
    // The list starts one pixel above the frame's lower edge and so covers the border line. It is
    // as wide as the frame.
    EXPECT_EQ(flying->geometry(), QRect(corner - QPoint(0, 1), QSize(200, c.expected)));
    EXPECT_FALSE(combo->DartControlEx->Collapsed());
    combo->SetExpanded(false);
    EXPECT_FALSE(flying->isVisible());
    EXPECT_EQ(flying->FormHeight(), 0);
    EXPECT_TRUE(combo->DartControlEx->Collapsed());
    // Deleting the combo is not relied on to remove its frame. The frame goes first, the same
    // order as when the form is freed, and the next case can use the same place.
    delete combo->RectangleEdit.data();
    delete combo;
  }

  Reports& r = NewReports();
  TComboRectangle* rectangle = Rectangle(r);
  AddRows(rectangle, 25, 24);
  rectangle->SetExpanded(true);
  // A rectangle stores the result in ExpandedHeight and follows the same limit: 25 rows of 24
  // count as 20, and 20 * 25 + 3 = 503.
  EXPECT_EQ(rectangle->ExpandedHeight, 20 * 25 + 3);
  // The rectangle is 28 high, so y 27 is again one pixel of overlap.
  EXPECT_EQ(rectangle->frmFlying->geometry(),
            QRect(rectangle->mapToGlobal(QPoint(0, 27)), QSize(180, 20 * 25 + 3)));
}

TEST_F(ComboFixture, OneComboIsOpenAtATimeAndExpandingTwiceReportsOnce) {
  Reports& a = NewReports();
  Reports& b = NewReports();
  Reports& c = NewReports();
  TComboPanel* first = Panel(a);
  TComboPanel* second = Panel(b, 20, 100);
  TComboRectangle* third = Rectangle(c);
  AddRows(first, 3);
  AddRows(second, 3);
  AddRows(third, 3);

  first->SetExpanded(true);
  // Setting the value it already has does nothing here, unlike with the calendar field, which
  // reopens.
  first->SetExpanded(true);
  EXPECT_EQ(a.Events, QStringList{"expand"});
  EXPECT_EQ(ActiveComboPanel.Get(), first);

  second->SetExpanded(true);
  EXPECT_FALSE(first->Expanded());
  EXPECT_FALSE(first->frmFlying->isVisible());
  // The second "expand" comes from closing: OnExpand reports both directions, so a handler has to
  // read Expanded() to tell them apart.
  EXPECT_EQ(a.Events, (QStringList{"expand", "expand"}));
  EXPECT_EQ(ActiveComboPanel.Get(), second);

  third->SetExpanded(true);
  EXPECT_FALSE(second->Expanded());
  // Panels and rectangles have separate registries, yet opening one kind must close the other and
  // empty its registry.
  EXPECT_EQ(ActiveComboPanel.Get(), nullptr);
  EXPECT_EQ(ActiveComboRectangle.Get(), third);

  // True because an open list was closed. The repeated call below finds none and returns false.
  EXPECT_TRUE(UnvisibleFleyingControls());
  EXPECT_FALSE(third->Expanded());
  EXPECT_FALSE(third->frmFlying->isVisible());
  EXPECT_EQ(ActiveComboRectangle.Get(), nullptr);
  EXPECT_FALSE(UnvisibleFleyingControls());
}

TEST_F(ComboFixture, TheDartAndADoubleClickOnTheEditToggleTheList) {
  Reports& r = NewReports();
  TComboPanel* combo = Panel(r);
  AddRows(combo, 2);
  QTest::mouseClick(combo->DartControlEx->DartRectangle->Widget(), Qt::LeftButton, {}, QPoint(8, 8));
  // A combo opens within the click, without a timer in between, so its state can be checked at
  // once.
  EXPECT_TRUE(combo->Expanded());
  QTest::mouseClick(combo->DartControlEx->DartRectangle->Widget(), Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_FALSE(combo->Expanded());
  QTest::mouseDClick(combo->EditEx, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_TRUE(combo->Expanded());
  QTest::mouseDClick(combo->EditEx, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_FALSE(combo->Expanded());
}

TEST_F(ComboFixture, EnterReportsOnlyOnEnterWhileClosedAndTheChosenRowWhileOpen) {
  struct Case {
    const char* name;
    int rows;
    bool open;
    int selected;  // -1: none
    QStringList events;
    int clickedRow;  // -1: nullptr, -2: no click
    QString text;
  };
  // "enter" always comes before "click". A single row is taken even when it is not selected. With
  // several rows and none selected the click is still reported, but with nullptr, so a click
  // handler has to cope with that.
  const Case cases[] = {
      {"closed", 1, false, -1, {"enter"}, -2, ""},
      {"open, one unselected row", 1, true, -1, {"expand", "enter", "click"}, 0, "Zeile 0"},
      {"open, a selected row", 3, true, 2, {"expand", "enter", "click"}, 2, "Zeile 2"},
      {"open, nothing selected", 3, true, -1, {"expand", "enter", "click"}, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reports& r = NewReports();
    TComboPanel* combo = Panel(r);
    AddRows(combo, c.rows);
    // Selecting the item directly leaves the edit empty, so a text found later was put there by
    // Enter.
    if (c.selected >= 0) Row(combo->ListPanel, c.selected)->SetSelected(true);
    if (c.open) combo->SetExpanded(true);
    Key(combo->EditEx, Qt::Key_Return);
    EXPECT_EQ(r.Events, c.events);
    if (c.clickedRow == -2) {
      EXPECT_TRUE(r.Clicked.isEmpty());
    } else {
      ASSERT_EQ(r.Clicked.size(), 1);
      EXPECT_EQ(r.Clicked[0], c.clickedRow < 0 ? nullptr : Row(combo->ListPanel, c.clickedRow));
    }
    // The caption is copied by code, so the text changes while the change count stays 0.
    EXPECT_EQ(combo->EditEx->Text(), c.text);
    EXPECT_EQ(r.Changes, 0);
    combo->SetExpanded(false);
    delete combo->RectangleEdit.data();
    delete combo;
  }

  // Without a click handler Enter only reports OnEnter, open or not.
  Reports& r = NewReports();
  TComboRectangle* rectangle = Rectangle(r);
  // Without the handler even the single row is not taken, and Selected() stays null.
  rectangle->OnClickRectangleItem = nullptr;
  AddRows(rectangle, 1);
  rectangle->SetExpanded(true);
  // The keypad's Enter key has to act like Return in the cases above.
  Key(rectangle->EditEx, Qt::Key_Enter);
  EXPECT_EQ(r.Events, (QStringList{"expand", "enter"}));
  EXPECT_EQ(rectangle->Selected(), nullptr);
}

TEST_F(ComboFixture, ArrowKeysMoveTheSelectionInAnOpenListAndStopAtTheEnds) {
  struct Case {
    const char* name;
    bool open;
    int selected;  // -1: none
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int expected;
  };
  // With nothing selected both keys go to row 0. At the ends the selection stays and does not wrap
  // around, and Shift makes no difference. A closed list ignores the keys, so an unseen selection
  // cannot change.
  const Case cases[] = {
      {"down with nothing selected", true, -1, Qt::Key_Down, {}, 0},
      {"up with nothing selected", true, -1, Qt::Key_Up, {}, 0},
      {"down", true, 1, Qt::Key_Down, {}, 2},
      {"up", true, 2, Qt::Key_Up, {}, 1},
      {"down with shift", true, 1, Qt::Key_Down, Qt::ShiftModifier, 2},
      {"up on the first row", true, 0, Qt::Key_Up, {}, 0},
      {"down on the last row", true, 4, Qt::Key_Down, {}, 4},
      {"closed", false, 1, Qt::Key_Down, {}, 1},
      {"closed, nothing selected", false, -1, Qt::Key_Down, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reports& r = NewReports();
    TComboPanel* combo = Panel(r);
    AddRows(combo, 5);
    if (c.selected >= 0) Row(combo->ListPanel, c.selected)->SetSelected(true);
    if (c.open) combo->SetExpanded(true);
    Key(combo->EditEx, c.key, c.modifiers);
    TInfoItem* selected = combo->Selected();
    EXPECT_EQ(selected ? selected->Index() : -1, c.expected);
    // Counts the marked rows as well, since Selected() alone would not show an old row that stayed
    // marked.
    int count = 0;
    for (int i = 0; i < 5; ++i) count += Row(combo->ListPanel, i)->Selected() ? 1 : 0;
    EXPECT_EQ(count, c.expected < 0 ? 0 : 1);
    // Moving the selection is not a choice; that takes Enter or a click.
    EXPECT_TRUE(r.Clicked.isEmpty());
    combo->SetExpanded(false);
    delete combo->RectangleEdit.data();
    delete combo;
  }
}

TEST_F(ComboFixture, TheArrowKeysScrollTheSelectedRowIntoView) {
  Reports& r = NewReports();
  TComboPanel* combo = Panel(r);
  // Twice the 20 rows that the list height allows, so the last ones can be reached only by
  // scrolling.
  AddRows(combo, 40);
  combo->SetExpanded(true);
  FmxScrollBox* box = combo->ListPanel->ScrollBox;
  // The first press selects row 0, so 40 presses end on row 39.
  for (int i = 0; i < 40; ++i) Key(combo->EditEx, Qt::Key_Down);
  TInfoItem* last = combo->Selected();
  ASSERT_EQ(last, Row(combo->ListPanel, 39));
  const float v = static_cast<float>(box->ViewportPosition().y());
  EXPECT_GT(v, 0);
  // The row's lower edge lies inside the viewport, and the next check puts its upper edge below
  // the viewport's top, so the whole row is visible.
  EXPECT_GE(v + box->Height(), last->Rectangle->Y() + last->Height);
  EXPECT_LT(v, last->Rectangle->Y());
  // 39 presses lead back to row 0, and the last one stays there. The view has to return to the
  // very top.
  for (int i = 0; i < 40; ++i) Key(combo->EditEx, Qt::Key_Up);
  EXPECT_EQ(combo->Selected(), Row(combo->ListPanel, 0));
  EXPECT_EQ(box->ViewportPosition().y(), 0);
}

TEST_F(ComboFixture, ARowClickReportsTheRowAndCopiesItsCaptionUnlessNoSVNEBeiClick) {
  struct Case {
    const char* name;
    bool noCopy;
    bool handler;
    QString text;
    int clicks;
  };
  // NoSVNEBeiClick suppresses the copying alone; the handler still gets the row. Without a handler
  // the copying stops too.
  const Case cases[] = {
      {"copies the caption", false, true, "Zeile 2", 1},
      {"NoSVNEBeiClick keeps the text", true, true, "getippt", 1},
      {"without a handler nothing happens", false, false, "getippt", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reports& r = NewReports();
    TComboPanel* combo = Panel(r);
    AddRows(combo, 4);
    // A text that no row has, so that "kept" and "copied" cannot be confused.
    combo->SetText(QStringLiteral("getippt"));
    combo->NoSVNEBeiClick = c.noCopy;
    if (!c.handler) combo->OnClickInfoItem = nullptr;
    combo->SetExpanded(true);
    ClickRow(combo->ListPanel, 2);
    EXPECT_EQ(combo->EditEx->Text(), c.text);
    EXPECT_EQ(r.Clicked.size(), c.clicks);
    if (c.clicks) {
      EXPECT_EQ(r.Clicked[0], Row(combo->ListPanel, 2));
    }
    // The list stays open: the handlers close it.
    EXPECT_TRUE(combo->Expanded());
    EXPECT_EQ(r.Changes, 0);
    combo->SetExpanded(false);
    delete combo->RectangleEdit.data();
    delete combo;
  }
}

TEST_F(ComboFixture, CodeNeverRaisesOnChangeEditAndTypingDoes) {
  Reports& r = NewReports();
  TComboPanel* combo = Panel(r);
  AddRows(combo, 3);
  // The true selects the new row at once, 15 becomes its Tag and "q" its id. The edit takes the
  // label text "15 Minuten", not the caption "Viertel".
  combo->AddItemEx(20, 4, 0, 150, true, QStringLiteral("Viertel"), QStringLiteral("15 Minuten"), "q", 15);
  EXPECT_EQ(combo->EditEx->Text(), QStringLiteral("15 Minuten"));
  TInfoItem* extra = Row(combo->ListPanel, 3);
  EXPECT_TRUE(extra->Selected());
  EXPECT_EQ(extra->Caption, QStringLiteral("Viertel"));
  EXPECT_EQ(extra->Tag, 15);
  EXPECT_EQ(combo->GetID(), QByteArray("q"));

  combo->SetText(QStringLiteral("frei"));
  // The id finds the row again although the edit holds free text, and selecting it replaces that
  // text.
  combo->SetID("r1");
  EXPECT_EQ(combo->EditEx->Text(), QStringLiteral("Zeile 1"));
  EXPECT_EQ(combo->GetID(), QByteArray("r1"));
  combo->SetSelected(Row(combo->ListPanel, 2));
  EXPECT_EQ(combo->EditEx->Text(), QStringLiteral("Zeile 2"));
  EXPECT_EQ(combo->GetID(), QByteArray("r2"));
  EXPECT_EQ(r.Changes, 0);

  // An unknown id leaves the text and the selection.
  combo->SetID("nix");
  EXPECT_EQ(combo->EditEx->Text(), QStringLiteral("Zeile 2"));
  EXPECT_EQ(combo->GetID(), QByteArray("r2"));
  EXPECT_EQ(r.Changes, 0);

  // Typing goes on behind the present text, which is why "ab" is appended.
  combo->EditEx->setFocus();
  QTest::keyClicks(combo->EditEx, QStringLiteral("ab"));
  EXPECT_EQ(combo->EditEx->Text(), QStringLiteral("Zeile 2ab"));
  // At least one report per key; the exact number is left open.
  EXPECT_GE(r.Changes, 2);
}

TEST_F(ComboFixture, EnabledAndVisibleActOnTheFrameAndTheRegistration) {
  Reports& a = NewReports();
  Reports& b = NewReports();
  TComboPanel* first = Panel(a);
  TComboPanel* second = Panel(b, 20, 100);
  AddRows(first, 2);

  first->SetEnabled(false);
  EXPECT_FALSE(first->Enabled());
  // Disabling the combo has to reach the edit and the dart as well, so neither typing nor a click
  // gets through.
  EXPECT_FALSE(first->EditEx->isEnabled());
  EXPECT_FALSE(first->DartControlEx->DartRectangle->Widget()->isEnabled());
  first->SetEnabled(true);
  EXPECT_TRUE(first->EditEx->isEnabled());

  first->SetExpanded(true);
  // Making a combo visible counts as taking over: it closes the open one and registers itself,
  // although its own list stays closed.
  second->SetVisible_(true);
  EXPECT_FALSE(first->Expanded());
  EXPECT_TRUE(second->Visible_());
  EXPECT_EQ(ActiveComboPanel.Get(), second);
  // Registered only because it was made visible: the registry leaves it alone.
  EXPECT_FALSE(UnvisibleFleyingControls());
  EXPECT_EQ(ActiveComboPanel.Get(), second);

  // Hiding gives up only its own registration.
  first->SetExpanded(true);
  EXPECT_EQ(ActiveComboPanel.Get(), first);
  // The registry names the first panel by now, so hiding the second must not clear it.
  second->SetVisible_(false);
  EXPECT_FALSE(second->Visible_());
  EXPECT_FALSE(second->RectangleEdit->isVisible());
  EXPECT_EQ(ActiveComboPanel.Get(), first);
  // Hiding an open combo closes its list: nothing could close it later.
  first->SetVisible_(false);
  EXPECT_FALSE(first->Expanded());
  EXPECT_FALSE(first->frmFlying->isVisible());
  EXPECT_EQ(ActiveComboPanel.Get(), nullptr);
}

TEST_F(ComboFixture, TheFlyingFormGoesWithTheFrameAndTheComboStaysUsable) {
  Reports& r = NewReports();
  TComboPanel* combo = Panel(r);
  AddRows(combo, 3);
  combo->SetExpanded(true);
  // Its own QPointer shows that the window is really destroyed and not merely forgotten by the
  // combo.
  QPointer<TfrmFlying> flying = combo->frmFlying.data();
  delete combo->RectangleEdit.data();
  EXPECT_TRUE(flying.isNull());
  // The flying form goes with the frame at once, while the combo object lives on because the form
  // owns it.
  EXPECT_EQ(combo->frmFlying, nullptr);
  // From here on the combo has no frame, edit or list. Each of these calls has to find that out by
  // itself, and GetID then returns an empty array.
  combo->SetExpanded(false);
  combo->SetExpanded(true);
  combo->SetText(QStringLiteral("weg"));
  EXPECT_EQ(combo->GetID(), QByteArray());
  delete combo;

  // Freed with the form: frames first, then the combos (ASan watches).
  Reports& s = NewReports();
  // Both kinds are left to the form this time, rows included, to run the automatic order of
  // destruction.
  AddRows(Panel(s), 2);
  AddRows(Rectangle(s), 2);
  form.reset();
}

TEST_F(ComboFixture, AnOpenListFollowsItsWindowAndAClosedOneStays) {
  Reports& a = NewReports();
  Reports& b = NewReports();
  TComboPanel* open = Panel(a);
  TComboRectangle* rectangle = Rectangle(b);
  AddRows(open, 3);
  AddRows(rectangle, 3);
  open->SetExpanded(true);
  const QPoint before = open->frmFlying->pos();
  const QPoint rectangleBefore = rectangle->frmFlying->pos();
  // Takes the old and the new position of the window and moves open lists by the difference, here
  // (40, 25). The form itself stays where it is.
  MoveOpenFlyingForms(QPoint(300, 200), QPoint(340, 225));
  EXPECT_EQ(open->frmFlying->pos(), before + QPoint(40, 25));
  EXPECT_EQ(rectangle->frmFlying->pos(), rectangleBefore);

  // Opening the rectangle closes the panel, so the next move concerns the rectangle's list.
  rectangle->SetExpanded(true);
  const QPoint opened = rectangle->frmFlying->pos();
  MoveOpenFlyingForms(QPoint(340, 225), QPoint(330, 215));
  EXPECT_EQ(rectangle->frmFlying->pos(), opened + QPoint(-10, -10));

  QWidget plain;
  plain.move(50, 60);
  // The old position is (100, 100) and the new one (107, 95), a shift of (7, -5), so (50, 60)
  // becomes (57, 55). The window's own position need not match the old one.
  MoveFormBy(&plain, 100, 100, 107, 95);
  EXPECT_EQ(plain.pos(), QPoint(57, 55));
  // A null window is allowed and is passed over.
  MoveFormBy(nullptr, 0, 0, 1, 1);
}

TEST_F(ComboFixture, AnimationsRunTheirDurationsAndReportTheirEnd) {
  // The scale is global. The other tests rely on 0, where an animation ends at once; 1 gives the
  // real durations.
  Fmx::setAnimationScale(1);
  Reports& r = NewReports();
  TComboPanel* combo = Panel(r);
  AddRows(combo, 3);
  int finished = 0;
  combo->OnAnimationFinish = [&](TSender Sender) {
    EXPECT_EQ(static_cast<TComboPanel*>(Sender), combo);
    ++finished;
  };
  combo->SetExpanded(true);
  EXPECT_TRUE(combo->IntAnimation->Running());
  // The nominal 0.2 seconds in milliseconds at scale 1.
  EXPECT_EQ(combo->IntAnimation->duration(), 200);
  EXPECT_TRUE(QTest::qWaitFor([&] { return finished == 1; }, 2000));
  // Three rows of 20 plus the margins of 8 make 68, reached once the animation has reported its
  // end.
  EXPECT_EQ(combo->frmFlying->FormHeight(), 3 * 20 + 8);
  // The handler holds the local finished by reference, but the combo lives until TearDown.
  // Clearing it keeps a late report from writing to a dead variable.
  combo->OnAnimationFinish = nullptr;
  // Back to 0, or the tests that run after this one would read list heights in the middle of an
  // animation.
  Fmx::setAnimationScale(0);
}
