// The multi-column list: selection by mouse with Shift and Ctrl (also from a cell), keys and
// paging, the captions' layout, reordering and resizing, the column file, and a list of
// 100,000 painted rows that behaves as a short one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QTest>
#include <cmath>
#include <functional>
#include <memory>

#include "DialogService.h"
#include "FmxForms.h"
#include "InfoPanelsMultiList.h"
#include "MyControlsUtils.h"
#include "ProtocolCapture.h"
#include "StreamUtils.h"

namespace {

// Drives a TMultiList with mouse events sent to its view and with direct HandleKey calls, then
// compares row indexes, positions and colours. A test calls Make, adds its rows or columns and
// mostly calls Show before it clicks, since click points are worked out from the rows' current
// view rectangles. Helpers turn the list's state into plain values: Selection into a vector of
// indexes, Focused into an index or -1, Key into a callback count. The column tests build on the
// same fixture and drag captions and grips inside the header widget.
constexpr TAlphaColor kStart = 0xFFFFFFFF;
constexpr TAlphaColor kHover = 0xFFF0FFFF;
constexpr TAlphaColor kSilver = 0xFFC0C0C0;
// Make does not pass this colour: it is the list's own SelectedColor, and selected rows are filled
// with it. MultiItems->SelectedColor is a different value and holds the silver one.
constexpr TAlphaColor kChosen = 0xFFF0F0F0;
constexpr float kRow = 24;

class MultiListTest : public ::testing::Test {
 protected:
  // The dialog service is shared by the whole process, so the one in place before is kept and goes
  // back in TearDown.
  void SetUp() override {
    auto answering = std::make_unique<AnsweringDialogService>();
    previous = DialogService::Install(std::move(answering));
    form = std::make_unique<FmxForm>();
    form->resize(700, 520);
  }
  // The list goes first because it was built on the form and its base rectangle. The dialog
  // service is put back last, which leaves the test's own one in place while both are destroyed.
  void TearDown() override {
    list.reset();
    form.reset();
    DialogService::Install(std::move(previous));
  }
  // The new list is built before the assignment frees an old one. A test that makes a second list
  // therefore calls list.reset() first, or both would stand on the form for a moment.
  void Make(float Height = 400) {
    list = std::make_unique<TMultiList>(form.get(), form.get(), form->BaseRectangle(), 10, 10, 600, Height,
                                        kStart, kHover, kSilver);
  }
  // Count rows with IDs "r0", "r1", ... and two cells each.
  void AddRows(int Count) {
    // IDs start again at "r0" with each call, so a second call without a Clear between would give
    // duplicate IDs.
    for (int i = 0; i < Count; ++i) {
      TMultiItem* item = list->AddItem(kRow, false, false, QByteArray("r") + QByteArray::number(i));
      // Odd rows get a hint on this first cell, which covers 8 to 158. The second cell ends at
      // 350, so the default click at 400 hits the bare row.
      item->AddLabel(8, 2, 150, QStringLiteral("Betreff %1").arg(i), QString(), 14, 0xFF000000, {},
                     TTextAlign::Leading, i % 2 ? QStringLiteral("Zelle") : QString(), nullptr, nullptr,
                     QString());
      item->AddLabel(200, 2, 150, QStringLiteral("Absender"), QString(), 14, 0xFF000000, {},
                     TTextAlign::Leading, QString(), nullptr, nullptr, QString());
    }
    // Rows get their positions here; adding or inserting alone does not place them.
    list->ArangeItems();
  }
  // A failed ASSERT leaves just this helper, not the test that called it.
  void Show() {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  FmxItemView* View() const { return FmxItemView::Of(list->ScrollBox); }
  TMultiItem* Row(int Index) const { return list->MultiItems->GetItem(Index); }
  // The point is in view coordinates and at half the height of a 24 unit row. A row scrolled out
  // of sight gives a point outside the view, so scroll to it before a click.
  QPoint At(int Index, float X = 400) const {
    return (Row(Index)->Rectangle->ViewRect().topLeft() + QPointF(X, 12)).toPoint();
  }
  void Click(int Index, Qt::KeyboardModifiers Modifiers = Qt::NoModifier, float X = 400) {
    QTest::mouseClick(View(), Qt::LeftButton, Modifiers, At(Index, X));
  }
  // The indexes of the selected rows.
  std::vector<int> Selection() const {
    std::vector<int> out;
    for (int i = 0; i < list->MultiItems->Count(); ++i)
      if (Row(i)->Selected()) out.push_back(i);
    return out;
  }
  // -1 stands for no focused row, which can happen while other rows are still selected.
  int Focused() const { return list->FocusedItem() ? list->FocusedItem()->Index() : -1; }
  // Presses a key through HandleKey; answers how often ChangedFocusedItem ran.
  int Key(quint16 Key, TShiftState Shift = {}) {
    // The callbacks for Enter and Delete are passed as null here; tests of those keys call
    // HandleKey themselves.
    int changed = 0;
    list->HandleKey(
        Key, Shift, nullptr, [&](TSender) { ++changed; }, nullptr);
    return changed;
  }

  // Members are destroyed in reverse order, so the list would go before the form even without
  // TearDown.
  std::unique_ptr<DialogService> previous;
  std::unique_ptr<FmxForm> form;
  std::unique_ptr<TMultiList> list;
};

}  // namespace

TEST_F(MultiListTest, BuildsTheBoxHeaderAndScrollBoxAndPaintsRowsInOneView) {
  Make();
  AddRows(5);
  Show();
  EXPECT_EQ(list->Rectangle->BoundsRect(), QRectF(10, 10, 600, 400));
  EXPECT_EQ(list->ColumnRectangle->Height(), 30);
  EXPECT_EQ(list->SelectedColor, kChosen);
  EXPECT_EQ(list->MultiItems->SelectedColor, kSilver);
  // Rows one below the other from the top, as wide as the scroll box less 2.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Row(i)->Rectangle->Y(), i * kRow) << i;
    EXPECT_EQ(Row(i)->Rectangle->Width(), list->ScrollBox->Width() - 2) << i;
  }
  // Rows and cells are painted by the view itself; a child widget here would mean that one was
  // made for a row.
  EXPECT_TRUE(View()->findChildren<QWidget*>().isEmpty());
}

TEST_F(MultiListTest, TheRowsAreNoChildrenOfTheViewWidgetSoAPaintDoesNotWalkThem) {
  // Qt walks a widget's QObject children at every paint and render: with the rows among them a
  // page of a long list cost more the more rows it had.
  Make();
  AddRows(300);
  EXPECT_LT(View()->children().size(), 5);
  // The rows hang one level deeper, under a single parent object owned by the view. They still
  // belong to the view's object tree, but its direct children stay few however many rows there
  // are.
  EXPECT_EQ(Row(299)->Rectangle->parent(), View()->RowParent());
  EXPECT_EQ(View()->RowParent()->parent(), View());
  EXPECT_EQ(View()->findChildren<FmxItem*>(Qt::FindDirectChildrenOnly).size(), 0);
}

TEST_F(MultiListTest, ArrangesRoundedRowsWithExtraDistanceAndStartsAtTheDefaultTop) {
  Make();
  // The three settings come before AddRows because the arranging at its end already uses them.
  list->MultiItemsRounded = true;
  list->MultiItemsDeltaY = 4;
  list->DefaultRunTop = 6;
  AddRows(3);
  // Hiding a row moves nothing until the next ArangeItems. Row 2 then stands at 6 + 24 + 4 + 1 =
  // 35; with row 1 visible it would be 6 + 2 * 28 = 62.
  Row(1)->Visible = false;
  list->ArangeItems();
  EXPECT_EQ(Row(0)->Rectangle->BoundsRect(), QRectF(10, 6, list->ScrollBox->Width() - 20, kRow));
  // The hidden row counts one unit.
  EXPECT_EQ(Row(2)->Rectangle->Y(), 6 + kRow + 4 + 1);
  EXPECT_EQ(Row(2)->Rectangle->XRadius(), 5);
}

// Each case: the clicks in order (row, modifiers), the selection and the focused row after them.
TEST_F(MultiListTest, SelectionByMouse) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, Qt::KeyboardModifiers>> clicks;
    std::vector<int> selected;
    int focused;
  };
  // Shift fills the range from the row selected before to the clicked one in either direction: 5,
  // then Shift on 2, gives 2 to 5 with the focus on 2. Ctrl toggles a single row. Toggling off the
  // focused row leaves no focus, although row 1 stays selected in the last case.
  const Case cases[] = {
      {"plain click", {{2, Qt::NoModifier}}, {2}, 2},
      {"second plain click clears the first", {{2, Qt::NoModifier}, {4, Qt::NoModifier}}, {4}, 4},
      {"shift with no other row selected", {{3, Qt::ShiftModifier}}, {3}, 3},
      {"shift downwards", {{1, Qt::NoModifier}, {4, Qt::ShiftModifier}}, {1, 2, 3, 4}, 4},
      {"shift upwards", {{5, Qt::NoModifier}, {2, Qt::ShiftModifier}}, {2, 3, 4, 5}, 2},
      {"ctrl adds", {{1, Qt::NoModifier}, {5, Qt::ControlModifier}}, {1, 5}, 5},
      {"ctrl on the focused selected row",
       {{1, Qt::NoModifier}, {5, Qt::ControlModifier}, {5, Qt::ControlModifier}},
       {1},
       -1},
  };
  for (const Case& c : cases) {
    Make();
    AddRows(8);
    Show();
    for (auto [row, modifiers] : c.clicks) Click(row, modifiers);
    EXPECT_EQ(Selection(), c.selected) << c.name;
    EXPECT_EQ(Focused(), c.focused) << c.name;
    // Frees the list before the next case makes its own; otherwise two lists would overlap on the
    // form.
    list.reset();
  }
}

TEST_F(MultiListTest, AClickOnACellSelectsTheRowAndReachesOnMouseDown) {
  Make();
  AddRows(4);
  Show();
  int downs = 0;
  // The sender is the row even when the press lands on one of its cells, so a handler can cast it
  // to TMultiItem without asking what was hit.
  Row(1)->OnMouseDown = [&](TSender Sender, TMouseButton, TShiftState, float, float) {
    EXPECT_EQ(static_cast<TMultiItem*>(Sender), Row(1));
    ++downs;
  };
  // Row 1's first cell has a hint and so takes the mouse itself.
  Click(1, Qt::NoModifier, 20);
  EXPECT_EQ(Selection(), std::vector<int>{1});
  EXPECT_EQ(Focused(), 1);
  EXPECT_EQ(downs, 1);
  // A right button reaches the handler but selects nothing.
  QTest::mouseClick(View(), Qt::RightButton, Qt::NoModifier, At(3));
  EXPECT_EQ(Selection(), std::vector<int>{1});
  // A disabled row is not selected.
  Row(2)->SetEnabled(false);
  Click(2);
  EXPECT_EQ(Selection(), std::vector<int>{1});
}

TEST_F(MultiListTest, CtrlClickOnTheFocusedRowLeavesNoFocusAndUpThenFocusesTheFirst) {
  Make();
  AddRows(6);
  Show();
  Click(3);
  Click(3, Qt::ControlModifier);
  EXPECT_EQ(list->FocusedItem(), nullptr);
  EXPECT_TRUE(Selection().empty());
  // With no focused row there is nothing to move from, so Up goes to row 0 and selects it. It
  // counts as one change like any other move.
  EXPECT_EQ(Key(Fmx::vk::Up), 1);
  EXPECT_EQ(Focused(), 0);
  EXPECT_EQ(Selection(), std::vector<int>{0});
}

TEST_F(MultiListTest, ARowDeselectedByCtrlClickKeepsItsUserColour) {
  Make();
  AddRows(4);
  Show();
  // Two values are set: the user colour is remembered for the time after a selection, the
  // background is what shows now. The first Ctrl click covers it with the selection colour and the
  // second brings it back.
  Row(2)->SetUserColor(qint32(0xFFFFE0E0));
  Row(2)->SetBackgroundColor(0xFFFFE0E0);
  Click(2, Qt::ControlModifier);
  EXPECT_EQ(Row(2)->Rectangle->FillColor(), kChosen);
  Click(2, Qt::ControlModifier);
  EXPECT_EQ(Row(2)->Rectangle->FillColor(), 0xFFFFE0E0u);
  // Cleared selections go back to the user colour as well, other rows to the start colour.
  Click(1);
  // Selects rows 1 and 2 together, one without and one with a user colour, to show that
  // ClearSelections picks the colour for each row separately.
  Click(2, Qt::ShiftModifier);
  list->MultiItems->ClearSelections();
  EXPECT_EQ(Row(2)->Rectangle->FillColor(), 0xFFFFE0E0u);
  EXPECT_EQ(Row(1)->Rectangle->FillColor(), kStart);
}

TEST_F(MultiListTest, UpAndDownMoveTheFocusAndCallChangedFocusedItemAlsoAtTheEnds) {
  Make();
  AddRows(5);
  Show();
  Click(0);
  // Row 0 is already the first, so the focus stays, yet the callback still runs once. A caller
  // must not take the call as proof that the focused row is a different one.
  EXPECT_EQ(Key(Fmx::vk::Up), 1);
  EXPECT_EQ(Focused(), 0);
  EXPECT_EQ(Key(Fmx::vk::Down), 1);
  EXPECT_EQ(Focused(), 1);
  EXPECT_EQ(Selection(), std::vector<int>{1});
  // A shift-state key keeps the selection.
  EXPECT_EQ(Key(Fmx::vk::Down, ssShift), 1);
  EXPECT_EQ(Selection(), (std::vector<int>{1, 2}));
  Click(4);
  EXPECT_EQ(Key(Fmx::vk::Down), 1);
  EXPECT_EQ(Focused(), 4);
  EXPECT_EQ(Selection(), std::vector<int>{4});
  // Ctrl+A and Delete call no ChangedFocusedItem.
  EXPECT_EQ(Key('A', ssCtrl), 0);
  EXPECT_EQ(list->SelectedCount(), 5);
  int deletes = 0;
  quint16 key = Fmx::vk::Delete;
  // Delete removes no row by itself here: it calls the last callback with the list as sender and
  // leaves the rest to it.
  list->HandleKey(key, {}, nullptr, nullptr, [&](TSender Sender) {
    EXPECT_EQ(static_cast<TMultiList*>(Sender), list.get());
    ++deletes;
  });
  EXPECT_EQ(deletes, 1);
}

TEST_F(MultiListTest, EnterShowsTheFocusedRow) {
  Make();
  AddRows(3);
  Show();
  form->activateWindow();
  // The result is not asserted, as a window system may refuse to activate a window. The row passed
  // to the callback is therefore compared only if the form did become the active one.
  QTest::qWaitForWindowActive(form.get());
  Click(1);
  TMultiItem* shown = nullptr;
  quint16 key = Fmx::vk::Return;
  list->HandleKey(
      key, {}, [&](TSender Sender) { shown = Sender; }, nullptr, nullptr);
  if (Fmx::activeForm() == form.get()) EXPECT_EQ(shown, Row(1));
}

TEST_F(MultiListTest, PageDownWithFewerThanThreeRowsInViewMovesNothingAndKeepsTheFocusedRowSelected) {
  Make(90);
  AddRows(6);
  Show();
  // A page is the number of rows that fit, rounded, less 2. Below 2.5 rows the rounding gives at
  // most 2, which makes the step 0.
  ASSERT_LT(list->ScrollBox->Height() / kRow, 2.5);
  Click(1);
  Click(3, Qt::ControlModifier);
  // The step of 0 keeps the focus on row 3, but the key still reduces the selection of 1 and 3 to
  // the focused row and runs the callback.
  EXPECT_EQ(Key(Fmx::vk::Next), 1);
  EXPECT_EQ(Focused(), 3);
  EXPECT_EQ(Selection(), std::vector<int>{3});
  EXPECT_EQ(Key(Fmx::vk::Prior), 1);
  EXPECT_EQ(Focused(), 3);
}

TEST_F(MultiListTest, PageDownAndUpMoveByAPageAndScrollTheView) {
  Make(400);
  AddRows(60);
  Show();
  // The same formula as the paging: a scroll box 370 high holds 15.4 rows, rounded to 15, which
  // gives a step of 13. Two rows of the old page thus remain as overlap.
  const int page = int(std::nearbyint(list->ScrollBox->Height() / kRow)) - 2;
  ASSERT_GT(page, 3);
  Click(0);
  Key(Fmx::vk::Next);
  EXPECT_EQ(Focused(), page);
  Key(Fmx::vk::Next);
  Key(Fmx::vk::Next);
  EXPECT_EQ(Focused(), 3 * page);
  EXPECT_EQ(Selection(), std::vector<int>{3 * page});
  // No call to FocusedItemInView comes before this, so the paging itself must have scrolled.
  EXPECT_GT(list->ScrollBox->ViewportPosition().y(), 0);
  Key(Fmx::vk::Prior);
  EXPECT_EQ(Focused(), 2 * page);
  // At the ends the focus stops at the first and the last row.
  for (int i = 0; i < 10; ++i) Key(Fmx::vk::Next);
  EXPECT_EQ(Focused(), 59);
  for (int i = 0; i < 10; ++i) Key(Fmx::vk::Prior);
  EXPECT_EQ(Focused(), 0);
  EXPECT_EQ(list->ScrollBox->ViewportPosition().y(), 0);
}

TEST_F(MultiListTest, KeysAreIgnoredWhileAnEditOfTheFormHasTheFocus) {
  Make();
  AddRows(4);
  // The edit stands at 450, below the list's end at 410, so the two do not overlap.
  TEditEx* edit = CreateEdit(form.get(), form->BaseRectangle(), QString(), 10, 450, 200, 24, QString(), 14,
                             0xFF000000, {}, TTextAlign::Leading, nullptr, nullptr, false, nullptr, nullptr,
                             nullptr, false, false, false, false, 0);
  Show();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  Click(1);
  // The focus goes to the edit after the click, which leaves row 1 focused in the list and the
  // keyboard with the edit. Both keys must then do nothing, or typing and Ctrl+A in the edit would
  // change the list.
  edit->SetFocus();
  QApplication::processEvents();
  ASSERT_NE(form->Focused(), nullptr);
  EXPECT_EQ(Key(Fmx::vk::Down), 0);
  EXPECT_EQ(Key('A', ssCtrl), 0);
  EXPECT_EQ(Focused(), 1);
  EXPECT_EQ(Selection(), std::vector<int>{1});
}

TEST_F(MultiListTest, ClearFreesRowsAndBodiesAndTheFocusedRow) {
  Make();
  AddRows(5);
  Show();
  Click(2);
  list->Clear();
  EXPECT_EQ(list->MultiItems->Count(), 0);
  // The focused row is a pointer to one of the freed rows, so Clear has to reset it too.
  EXPECT_EQ(list->FocusedItem(), nullptr);
  EXPECT_TRUE(View()->Rows().isEmpty());
  // InsertItem puts a row at the index.
  AddRows(3);
  // The old row 1 moves to index 2 and, after arranging, to 48. The two true flags ask for the top
  // and bottom lines checked below.
  TMultiItem* inserted = list->InsertItem(1, kRow, true, true, "neu");
  list->ArangeItems();
  EXPECT_EQ(Row(1), inserted);
  EXPECT_EQ(inserted->ID(), QByteArray("neu"));
  EXPECT_EQ(Row(2)->Rectangle->Y(), 2 * kRow);
  EXPECT_NE(inserted->TopLineLine, nullptr);
  EXPECT_NE(inserted->BottomLineLine, nullptr);
}

TEST_F(MultiListTest, TheDeleteGlyphMovesIntoTheRowUnderTheMouseAtItsRightEnd) {
  Make();
  AddRows(1);  // a row from before the service: it never takes the glyph
  QList<TImageEx*> deleted;
  list->InitialisizeDeleteService(5, [&](TImageEx* Sender) { deleted.append(Sender); });
  ASSERT_NE(list->DeleteImage, nullptr);
  // DeleteImage changes its target: it points to this glyph in the list's box while no row holds
  // one, and to a row's own glyph otherwise. The box glyph is kept here to tell the two states
  // apart.
  TImageEx* boxGlyph = list->DeleteImage;
  EXPECT_EQ(boxGlyph->Widget()->parentWidget(), list->Rectangle.data());
  for (int i = 1; i < 4; ++i) list->AddItem(30, false, false, QByteArray("d") + QByteArray::number(i));
  list->ArangeItems();
  Show();
  // Parks the real pointer in a corner, since one resting over the list could send its own move
  // and shift the glyph.
  QCursor::setPos(QPoint(1, 1));
  const float width = Row(1)->Rectangle->Width();
  const auto over = [&](int Index, float X, float Y) {
    QTest::mouseMove(View(), (Row(Index)->Rectangle->ViewRect().topLeft() + QPointF(X, Y)).toPoint());
  };
  // The box glyph is a widget and has no item, which gives null here; a glyph in a row answers
  // with that row's rectangle.
  const auto holder = [&]() -> FmxControl* {
    FmxItem* item = list->DeleteImage->Item();
    return item ? item->ParentItem() : nullptr;
  };

  // Outside the last 20 units, at a height of 11 or less, over a row from before: the box keeps it.
  struct Miss {
    int row;
    float x, y;
  };
  // A height of 27 is still inside the 30 unit row but below the zone, so the zone is bounded at
  // the bottom as well.
  for (const Miss& m :
       {Miss{1, width - 25, 15}, Miss{1, width - 10, 11}, Miss{1, width - 10, 27}, Miss{0, width - 10, 15}}) {
    over(m.row, m.x, m.y);
    EXPECT_EQ(list->DeleteImage, boxGlyph) << m.row << " " << m.x << " " << m.y;
  }
  over(2, width - 10, 15);
  TImageEx* glyph = list->DeleteImage;
  ASSERT_NE(glyph, boxGlyph);
  EXPECT_EQ(holder(), Row(2)->Rectangle.data());
  // The glyph starts 20 from the right end and is 16 wide, which leaves 4 units free. Its top is
  // the 5 given to the delete service.
  EXPECT_EQ(glyph->BoundsRect(), QRectF(width - 20, 5, 16, 16));
  EXPECT_EQ(glyph->TagString, QStringLiteral("d2"));
  EXPECT_EQ(glyph->TagObject, Row(2)->Rectangle.data());
  // It stays while the mouse moves in that row, and goes with it to the next.
  over(2, width - 5, 26);
  EXPECT_EQ(list->DeleteImage, glyph);
  over(3, width - 10, 20);
  EXPECT_EQ(holder(), Row(3)->Rectangle.data());
  EXPECT_EQ(list->DeleteImage->TagString, QStringLiteral("d3"));
  // These rows have no cells, so an empty item list means that the glyph has left row 2 and no
  // copy stayed behind.
  ASSERT_EQ(Row(2)->Rectangle->Items().size(), 0);

  // A click on it reports the glyph with its row's ID.
  const QPointF centre = list->DeleteImage->Item()->ViewRect().center();
  QTest::mouseClick(View(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
  ASSERT_EQ(deleted.size(), 1);
  EXPECT_EQ(deleted[0]->TagString, QStringLiteral("d3"));

  list->NilDeleteImageParent();
  EXPECT_EQ(list->DeleteImage, boxGlyph);
  EXPECT_EQ(Row(3)->Rectangle->Items().size(), 0);
  // A row freed while it holds the glyph gives it back; so does Clear.
  over(1, width - 10, 15);
  EXPECT_EQ(holder(), Row(1)->Rectangle.data());
  // Freeing the row also frees what it holds, so the glyph has to go back to the box first or
  // DeleteImage would dangle. Afterwards the former row 2 is row 1, and the next move goes to that
  // one.
  list->MultiItems->Delete(1);
  EXPECT_EQ(list->DeleteImage, boxGlyph);
  over(1, width - 10, 15);
  EXPECT_NE(list->DeleteImage, boxGlyph);
  list->Clear();
  EXPECT_EQ(list->DeleteImage, boxGlyph);
}

// --- Columns

namespace {

class ColumnsTest : public MultiListTest {
 protected:
  // Gives three columns of 200, 120 and 100 units. The labels and separators the tests reach
  // through Col exist only after CreateCaptions, which needs the columns added before it.
  void AddColumns(bool FirstAuto, bool SecondAuto, const QByteArray& SecondCaption = "Von") {
    Make();
    TMultiColumns* c = list->MultiColumns();
    c->AddObject("Betreff", "Der Betreff", "Betreff", TTextAlign::Leading, 200, FirstAuto, true);
    c->AddObject(SecondCaption, "Absender", "Von", TTextAlign::Leading, 120, SecondAuto, true);
    c->AddObject("Datum", "", "Datum", TTextAlign::Trailing, 100, false, true);
    c->CreateCaptions(form.get(), 0xFF505050, 0xFF000000, 14, nullptr);
  }
  TMultiColumn* Col(int Index) const { return list->MultiColumns()->GetItem(Index); }
  QByteArray Order() const {
    QByteArray out;
    for (int i = 0; i < list->MultiColumns()->Count(); ++i) out += Col(i)->Caption() + " ";
    return out.trimmed();
  }
  // Drags with the left button from a point of one header widget to a point of the header.
  // Midway runs after the last move, before the button is released.
  void DragInHeader(QWidget* From, QPoint Start, QPoint End, const std::function<void()>& Midway = {}) {
    QWidget* header = list->ColumnRectangle->Widget();
    QTest::mousePress(From, Qt::LeftButton, Qt::NoModifier, Start);
    // The path is kept in header coordinates because the dragged widget may move during the drag.
    // Its own coordinates would then shift, so each step maps the point back anew.
    const QPoint startInHeader = From->mapTo(header, Start);
    for (int i = 1; i <= 10; ++i) {
      const QPoint at = startInHeader + (End - startInHeader) * i / 10;
      // In a move no button changes, so the held left button stands in the buttons argument.
      // Without it the event would look like a plain hover.
      QMouseEvent move(QEvent::MouseMove, QPointF(From->mapFrom(header, at)),
                       From->mapToGlobal(From->mapFrom(header, at)), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
      QApplication::sendEvent(From, &move);
    }
    if (Midway) Midway();
    QTest::mouseRelease(From, Qt::LeftButton, Qt::NoModifier, From->mapFrom(header, End));
  }
};

}  // namespace

TEST_F(ColumnsTest, ArrangeCaptionsWithoutAutoSizeChangesNothingAndWithTwoResizesOnlyTheFirst) {
  AddColumns(false, false);
  Show();
  // With no auto-size column there is none to take up the free space, and the captions keep the
  // places CreateCaptions gave them.
  const QRectF before = Col(1)->aLabel->BoundsRect();
  const float gripBefore = Col(1)->SeparatorImage->X();
  list->MultiColumns()->ArrangeCaptions(nullptr);
  EXPECT_EQ(Col(0)->Width(), 200);
  EXPECT_EQ(Col(1)->aLabel->BoundsRect(), before);
  EXPECT_EQ(Col(1)->SeparatorImage->X(), gripBefore);
  list.reset();

  AddColumns(true, true);
  Show();
  list->MultiColumns()->StartX = 5;
  list->MultiColumns()->ArrangeCaptions(nullptr);
  const float header = list->ColumnRectangle->Width();
  // The first auto-size column takes the header less StartX and less the columns of fixed width:
  // 600 - 5 - 100 = 495 for a header of 600. The second one's 120 are not taken off, as it is
  // auto-size too, and it keeps its width.
  EXPECT_EQ(Col(0)->Width(), header - 5 - 100);
  EXPECT_EQ(Col(1)->Width(), 120);
  EXPECT_EQ(Col(0)->aLabel->X(), 5);
  EXPECT_EQ(Col(1)->aLabel->X(), 5 + Col(0)->Width());
  // A separator stands 12 units left of its column's right end.
  EXPECT_EQ(Col(2)->SeparatorImage->X(), 5 + Col(0)->Width() + 120 + 100 - 12);
  EXPECT_EQ(list->MultiColumns()->ColumnX(2), 5 + Col(0)->Width() + 120);
}

TEST_F(ColumnsTest, SortGlyphStandsBehindTheSortCaptionAndFollowsTheDirection) {
  AddColumns(false, false);
  Show();
  TMultiColumns* c = list->MultiColumns();
  c->SetSortColumn(1);
  list->UpdateSortImages();
  const float width = QFontMetricsF(Col(1)->aLabel->Font()).horizontalAdvance(QStringLiteral("Von"));
  EXPECT_TRUE(list->SortImageDown->Visible());
  EXPECT_FALSE(list->SortImageUp->Visible());
  // The column starts at 200, and the glyph follows 16 units behind the end of the caption text,
  // measured in the label's own font.
  EXPECT_FLOAT_EQ(list->SortImageDown->X(), 200 + width + 16);
  c->SwapSortDirection();
  list->UpdateSortImages();
  EXPECT_FALSE(list->SortImageDown->Visible());
  EXPECT_TRUE(list->SortImageUp->Visible());
  // -1 means no sort column and hides both glyphs, whichever direction is set.
  c->SetSortColumn(-1);
  list->UpdateSortImages();
  EXPECT_FALSE(list->SortImageDown->Visible());
  EXPECT_FALSE(list->SortImageUp->Visible());
}

TEST_F(ColumnsTest, ACaptionDroppedOnAnotherMovesItsColumnOnceAndRowsStay) {
  AddColumns(true, false);
  AddRows(3);
  Show();
  list->MultiColumns()->ArrangeCaptions(nullptr);
  int changes = 0;
  list->OnChangeColumns = [&](TSender Sender) {
    EXPECT_EQ(static_cast<TMultiColumns*>(Sender), list->MultiColumns());
    ++changes;
  };
  QWidget* header = list->ColumnRectangle->Widget();
  QWidget* from = Col(2)->aLabel->Widget();
  const QPoint target = Col(0)->aLabel->Widget()->geometry().center();
  // The shapes already in the header are noted first, so the one that appears during the drag can
  // be told from them.
  const QList<FmxShape*> before = header->findChildren<FmxShape*>();
  // While dragging, a picture of the caption follows the pointer and the order stays.
  DragInHeader(from, QPoint(5, 10), target, [&] {
    QList<FmxShape*> pictures = header->findChildren<FmxShape*>();
    for (FmxShape* shape : before) pictures.removeOne(shape);
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_TRUE(pictures[0]->isVisible());
    // As large as the caption (its float size rounds to whole pixels either way).
    EXPECT_LE(std::abs(pictures[0]->width() - from->width()), 1);
    EXPECT_LE(std::abs(pictures[0]->height() - from->height()), 1);
    // The picture is centred on the pointer, although the drag began near the caption's left edge.
    EXPECT_LE((pictures[0]->geometry().center() - target).manhattanLength(), 2);
    EXPECT_EQ(Order(), QByteArray("Betreff Von Datum"));
    EXPECT_EQ(changes, 0);
  });
  // The dragged column takes the target's place and pushes the others to the right; it does not
  // swap with the target.
  EXPECT_EQ(Order(), QByteArray("Datum Betreff Von"));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Row(1)->Rectangle->Y(), kRow);
  // The picture of the caption is gone after the drop.
  EXPECT_EQ(header->findChildren<FmxShape*>().size(), before.size());
}

TEST_F(ColumnsTest, ADropOnItselfOrOnACaptionWithTheSameTextOrAShortMoveChangesNothing) {
  // The first two columns share a caption but keep different property names.
  AddColumns(true, false, "Betreff");
  Show();
  list->MultiColumns()->ArrangeCaptions(nullptr);
  int changes = 0;
  list->OnChangeColumns = [&](TSender) { ++changes; };
  QWidget* first = Col(0)->aLabel->Widget();
  DragInHeader(first, QPoint(5, 10), first->geometry().center() + QPoint(10, 0));
  // Captions with equal text count as the same one, so this drop is treated like the one on
  // itself.
  DragInHeader(first, QPoint(5, 10), Col(1)->aLabel->Widget()->geometry().center());
  // Goes from 5 to 8 within the caption, a move of 3 pixels, which is too short to move a column.
  DragInHeader(Col(2)->aLabel->Widget(), QPoint(5, 10),
               Col(2)->aLabel->Widget()->geometry().topLeft() + QPoint(8, 10));
  EXPECT_EQ(changes, 0);
  // Property names are compared here because the equal captions could not show whether columns 0
  // and 1 had changed places.
  EXPECT_EQ(Col(0)->PropertyName(), QByteArray("Betreff"));
  EXPECT_EQ(Col(2)->PropertyName(), QByteArray("Datum"));
}

TEST_F(ColumnsTest, AGripDraggedBy30UnitsWidensItsColumnBy30) {
  AddColumns(false, false);
  Show();
  int changes = 0;
  list->OnChangeColumns = [&](TSender) { ++changes; };
  QWidget* grip = Col(0)->SeparatorImage->Widget();
  QWidget* header = list->ColumnRectangle->Widget();
  DragInHeader(grip, QPoint(8, 8), grip->mapTo(header, QPoint(8, 8)) + QPoint(30, 0));
  // The width follows the pointer's distance, 200 + 30. The ten moves of the drag lead to a single
  // change call, as a listener that stores the layout would want.
  EXPECT_FLOAT_EQ(Col(0)->Width(), 230);
  EXPECT_EQ(changes, 1);
}

// The column file of two columns, written by hand from the record layout: the item count, then
// per column its end position, IntegerA, Caption, Hint, PropertyName (8-bit texts: count and
// bytes), TextAlign (int32), Width (8-byte double), AutoSize and UseSeparator (int32).
TEST_F(ColumnsTest, TheColumnFileHoldsEachColumnsRecordInTheStoredOrder) {
  // Numbers are little-endian. The first record takes 4 + 4 + 11 + 15 + 11 + 4 + 8 + 4 + 4 = 65
  // bytes from offset 4 and ends at 69 (45 hex); the second takes 52 and ends at 121 (79 hex).
  const QByteArray golden = QByteArray::fromHex(
      "02000000"  // two columns
      "45000000"  // first record, from offset 4, ends at 69
      "00000000"  // IntegerA
      "07000000"
      "42657472656666"  // Caption "Betreff"
      "0b000000"
      "4465722042657472656666"  // Hint "Der Betreff"
      "07000000"
      "42657472656666"    // PropertyName "Betreff"
      "01000000"          // TextAlign Leading
      "0000000000106940"  // Width 200.5
      "01000000"          // AutoSize
      "01000000"          // UseSeparator
      "79000000"          // second record ends at 121
      "00000000"          // IntegerA
      "05000000"
      "4772f6df65"  // Caption "Größe" in the system code page
      "00000000"    // Hint empty
      "07000000"
      "47726f65737365"    // PropertyName "Groesse"
      "02000000"          // TextAlign Trailing
      "0000000000005440"  // Width 80
      "00000000"          // AutoSize
      "00000000");        // UseSeparator
  ASSERT_EQ(golden.size(), 121);
  Make();
  TMultiColumns* c = list->MultiColumns();
  // 200.5 is exact in both float and double, so the width can be compared for equality after its
  // way through the file.
  c->AddObject("Betreff", "Der Betreff", "Betreff", TTextAlign::Leading, 200.5f, true, true);
  c->AddObject(
      "Gr\xF6\xDF"
      "e",
      "", "Groesse", TTextAlign::Trailing, 80, false, false);
  EXPECT_EQ(c->SaveToString().toHex(), golden.toHex());

  // Columns can be read without a list: the null owner shows that loading needs no header or
  // captions.
  TMultiColumns read(nullptr);
  ASSERT_TRUE(read.LoadFromString(golden));
  ASSERT_EQ(read.Count(), 2);
  EXPECT_EQ(read.GetItem(1)->Caption(), QByteArray("Gr\xF6\xDF"
                                                   "e"));
  EXPECT_EQ(read.GetItem(1)->TextAlign(), TTextAlign::Trailing);
  EXPECT_EQ(read.GetItem(0)->Width(), 200.5f);
}

TEST_F(ColumnsTest, ALayoutWrittenAndReadBackKeepsOrderWidthsAlignmentAutoSizeAndGripsButNotTheSort) {
  AddColumns(true, false);
  Col(2)->SetUseSeparator(false);
  TMultiColumns* c = list->MultiColumns();
  // Datum moves to the front, which makes Betreff column 1, and that is the one set to 333 next.
  c->Move(2, 0);
  Col(1)->SetWidth(333);
  // Both sort values differ from what a new object starts with, so reading back 0 and ascending
  // proves that the file does not carry them.
  c->SetSortColumn(2);
  c->SetSortDirection(SortDirectionDescending);
  // The process ID in the name keeps test runs at the same time from writing to one file.
  const QString file =
      QDir::temp().filePath(QStringLiteral("MultiColumns-%1.bin").arg(QCoreApplication::applicationPid()));
  ASSERT_TRUE(c->SaveToFile(file));

  TMultiColumns read(nullptr);
  ASSERT_TRUE(read.LoadFromFile(file));
  // Removed before the checks, so a failing one leaves no file behind.
  QFile::remove(file);
  ASSERT_EQ(read.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(read.GetItem(i)->Caption(), Col(i)->Caption()) << i;
    EXPECT_EQ(read.GetItem(i)->Width(), Col(i)->Width()) << i;
    EXPECT_EQ(read.GetItem(i)->TextAlign(), Col(i)->TextAlign()) << i;
    EXPECT_EQ(read.GetItem(i)->AutoSize(), Col(i)->AutoSize()) << i;
    EXPECT_EQ(read.GetItem(i)->UseSeparator(), Col(i)->UseSeparator()) << i;
  }
  EXPECT_EQ(read.GetItem(0)->Caption(), QByteArray("Datum"));
  EXPECT_EQ(read.SortColumn(), 0);
  EXPECT_EQ(read.SortDirection(), SortDirectionAscending);
}

// --- Many rows

TEST_F(MultiListTest, AHundredThousandRowsHoldNoWidgetAndPageDownAndCtrlClickWorkAtTheEnd) {
  Make();
  const int n = 100000;
  for (int i = 0; i < n; ++i) {
    TMultiItem* item = list->AddItem(kRow, false, false, QByteArray::number(i));
    item->AddLabel(8, 2, 150, QString::number(i), QString(), 14, 0xFF000000, {}, TTextAlign::Leading,
                   QString(), nullptr, nullptr, QString());
  }
  list->ArangeItems();
  Show();
  EXPECT_TRUE(View()->findChildren<QWidget*>().isEmpty());
  // The last row stands at 2,399,976, below 2^24, up to which a float holds every whole number.
  // Much longer lists would lose exact row positions.
  EXPECT_EQ(Row(n - 1)->Rectangle->Y(), (n - 1) * kRow);

  // FocusedItemInView moves at most 1001 rows: the view goes to the end first.
  list->ScrollBox->SetViewportPosition(QPointF(0, (n - 10) * kRow));
  list->SetFocusedItem(Row(n - 3));
  list->FocusedItemInView();
  QApplication::processEvents();
  // (n - 2) * kRow is the lower edge of row n - 3, so the focused row must be in view down to its
  // last unit.
  EXPECT_GE(list->ScrollBox->ViewportPosition().y() + list->ScrollBox->viewport()->height(), (n - 2) * kRow);
  // A page from row n - 3 would pass the end, so the focus stops at n - 1; the second press stays
  // there and still reports.
  EXPECT_EQ(Key(Fmx::vk::Next), 1);
  EXPECT_EQ(Focused(), n - 1);
  EXPECT_EQ(Key(Fmx::vk::Next), 1);
  EXPECT_EQ(Focused(), n - 1);
  EXPECT_EQ(Selection(), std::vector<int>{n - 1});
  // The click point comes from the row's place in the view, so the scroll must be done before it
  // is worked out.
  list->FocusedItemInView();
  QApplication::processEvents();
  Click(n - 1, Qt::ControlModifier);
  EXPECT_EQ(list->FocusedItem(), nullptr);
  EXPECT_TRUE(Selection().empty());
  Click(n - 1, Qt::ControlModifier);
  EXPECT_EQ(Focused(), n - 1);
}

TEST_F(ColumnsTest, ASortColumnBeyondTheColumnsBecomesAProtocolEntry) {
  AddColumns(false, false);
  testsupport::ProtocolCapture capture;
  // The setter takes 7 without complaint although the columns are 0 to 2. The failure comes up in
  // UpdateSortImages, which logs one exception entry, lets nothing through to the caller and
  // leaves the glyph hidden.
  list->MultiColumns()->SetSortColumn(7);
  list->UpdateSortImages();
  EXPECT_EQ(capture.count(ptException, QStringLiteral("TMultiList.UpdateSortImages... ")), 1);
  EXPECT_FALSE(list->SortImageDown->Visible());
}
