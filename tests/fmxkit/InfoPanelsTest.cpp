// List panels: rows are painted bodies in one item view of the panel's scroll box, selected,
// hovered, clicked, disabled, looked up, cleared and arranged as the kit's drop-downs and menus
// expect of them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "DialogService.h"
#include "FmxAnimations.h"
#include "FmxForms.h"
#include "InfoPanelsUtils.h"

namespace {

constexpr TAlphaColor kStart = 0xFFFFFFFF;
constexpr TAlphaColor kHover = 0xFFF0FFFF;
// Passed to the panel as the selected colour; the panel gives its rows kChosen in its place.
constexpr TAlphaColor kSilver = 0xFFC0C0C0;
constexpr TAlphaColor kChosen = 0xFFF0F0F0;
constexpr float kRow = 24;

class ListPanelTest : public ::testing::Test {
 protected:
  // The answering service goes in before the form and the panel are made, so that messages they
  // show are collected as texts from the start.
  void SetUp() override {
    auto answering = std::make_unique<AnsweringDialogService>();
    // Install takes over the ownership, so the plain pointer is fetched first. It is good until
    // TearDown installs the former service again.
    dialogs = answering.get();
    previous = DialogService::Install(std::move(answering));
    form = std::make_unique<FmxForm>();
    form->resize(600, 500);
    panel = std::make_unique<TListPanel>(form.get(), form->BaseRectangle(), 20, 30, 250, 300, kStart, kHover,
                                         kSilver);
  }
  // The panel goes before the form that owns its box, and the service is changed last, so that a
  // message shown while the two are taken down still lands in the answering one.
  void TearDown() override {
    panel.reset();
    form.reset();
    DialogService::Install(std::move(previous));
  }

  // Count rows of kRow, with IDs "r0", "r1", ... and a caption label each.
  void AddRows(int Count) {
    for (int i = 0; i < Count; ++i) {
      TInfoItem* item = panel->AddItem(kRow, false, false, QByteArray("r") + QByteArray::number(i));
      item->Caption = QStringLiteral("Zeile %1").arg(i);
      item->AddLabel(8, 2, 200, item->Caption, QString(), 14, 0xFF000000, {}, TTextAlign::Leading, QString(),
                     nullptr, nullptr, QString());
    }
    // AddItem puts each new row at the same place at the top; only ArangeItems stacks them. Tests
    // that add rows without this helper have to call it themselves before they rely on positions.
    panel->ArangeItems();
  }
  void Show() {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  FmxItemView* View() const { return FmxItemView::Of(panel->ScrollBox); }
  TInfoItem* Row(int Index) const { return panel->InfoItems->GetItem(Index); }
  // A point of the view inside the given row.
  QPoint At(int Index, float X = 150, float Y = 12) const {
    // The defaults hit the middle of a row 24 high. The point also lies on the caption label,
    // which lets the mouse through, so the row gets it. The place is read anew at each call and
    // follows the last arrangement.
    return (Row(Index)->Rectangle->ViewRect().topLeft() + QPointF(X, Y)).toPoint();
  }

  AnsweringDialogService* dialogs = nullptr;
  std::unique_ptr<DialogService> previous;
  std::unique_ptr<FmxForm> form;
  std::unique_ptr<TListPanel> panel;
};

// Restores the kit's animation factor of the unit tests.
struct RealAnimations {
  // The reset sits in a destructor so that an ASSERT that leaves the test early cannot leave real
  // durations switched on for the tests after it.
  RealAnimations() { Fmx::setAnimationScale(1); }
  ~RealAnimations() { Fmx::setAnimationScale(0); }
};

}  // namespace

TEST_F(ListPanelTest, BuildsAWhiteRoundedBoxWithAScrollBoxAndTakesALighterSelectedColour) {
  TRectangleExWidget* box = panel->Rectangle;
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->parentWidget(), form->BaseRectangle()->Widget());
  EXPECT_EQ(box->BoundsRect(), QRectF(20, 30, 250, 300));
  EXPECT_EQ(box->FillColor(), kStart);
  EXPECT_EQ(box->Stroke().Kind, TBrushKind::Solid);
  EXPECT_EQ(box->Stroke().Color, kSilver);
  EXPECT_FLOAT_EQ(box->Stroke().Thickness, 0.5f);
  EXPECT_EQ(box->XRadius(), 5);
  EXPECT_EQ(box->YRadius(), 5);
  // The box points back to its panel, as each row body does to its row, so that a body found on
  // screen leads to the object behind it.
  EXPECT_EQ(box->TagItem, panel.get());
  ASSERT_NE(panel->ScrollBox, nullptr);
  EXPECT_EQ(panel->ScrollBox->parentWidget(), box);
  EXPECT_EQ(panel->ScrollBox->Align(), TAlignLayout::Client);
  EXPECT_EQ(panel->ScrollBox->Margins(), (TBounds{4, 4, 4, 4}));
  // The margins of 4 on each side leave 250 - 8 = 242 by 300 - 8 = 292.
  EXPECT_EQ(panel->ScrollBox->BoundsRect(), QRectF(4, 4, 242, 292));
  // The rows take the lighter colour; the collection keeps what the caller passed.
  EXPECT_EQ(panel->SelectedColor, kChosen);
  // Two values on purpose: a look at the collection's colour does not tell what a selected row is
  // painted in. For that the panel's own SelectedColor counts.
  EXPECT_EQ(panel->InfoItems->SelectedColor, kSilver);
  EXPECT_EQ(panel->InfoItems->StartColor, kStart);
  EXPECT_EQ(panel->InfoItems->Parent, panel.get());
  // Another selected colour is kept.
  TListPanel other(form.get(), form->BaseRectangle(), 0, 0, 100, 100, kStart, kHover, 0xFF2A96FF);
  EXPECT_EQ(other.SelectedColor, 0xFF2A96FF);
  EXPECT_TRUE(panel->Visible());
  panel->SetVisible(false);
  EXPECT_FALSE(panel->Visible());
}

TEST_F(ListPanelTest, FiveHundredRowsHoldNoRowWidget) {
  // The box already holds the scroll box and its parts, so the count before is the measure, not
  // zero. A single widget per row would add 500.
  const qsizetype widgetsBefore = panel->Rectangle->findChildren<QWidget*>().size();
  AddRows(500);
  EXPECT_EQ(panel->Rectangle->findChildren<QWidget*>().size(), widgetsBefore);
  EXPECT_EQ(View()->Rows().size(), 500);
  EXPECT_EQ(panel->ItemsHeight(), 500 * kRow);
  TInfoItem* last = Row(499);
  ASSERT_NE(last->Rectangle, nullptr);
  EXPECT_EQ(last->Rectangle->Item()->View(), View());
  // The last row starts at 499 * 24 = 11976. An arranged row is 10 narrower than the panel, here
  // 240.
  EXPECT_EQ(last->Rectangle->BoundsRect(), QRectF(1, 499 * kRow, 250 - 10, kRow));
  EXPECT_EQ(last->Rectangle->TagItem, last);
  EXPECT_TRUE(last->Rectangle->ClipChildren());
  EXPECT_EQ(last->Rectangle->Stroke().Kind, TBrushKind::None);
  // The label is an item of the row body, 24 high, and lets the mouse through.
  ASSERT_EQ(last->Rectangle->Items().size(), 1);
  FmxControl* label = last->Rectangle->Items()[0];
  EXPECT_EQ(label->BoundsRect(), QRectF(8, 2, 200, 24));
  EXPECT_FALSE(label->HitTest());
  // No row is hovered yet, so no row holds an animation object.
  EXPECT_EQ(View()->findChildren<FmxAnimation*>().size(), 0);
}

TEST_F(ListPanelTest, AListTooLongForItsBoxScrollsOnlyVertically) {
  Show();
  AddRows(30);
  // Lets the pending layout events run, so that the scroll bars show the new height: 30 rows of 24
  // make 720, against the 292 of the scroll box.
  QCoreApplication::processEvents();
  EXPECT_TRUE(panel->ScrollBox->verticalScrollBar()->isVisible());
  EXPECT_GT(panel->ScrollBox->verticalScrollBar()->maximum(), 0);
  // The rows are as wide as the panel allows without the bar; they never scroll sideways.
  EXPECT_FALSE(panel->ScrollBox->horizontalScrollBar()->isVisible());
}

TEST_F(ListPanelTest, ARowIsBuiltAtTheTopOfTheBoxWithItsColours) {
  // Not followed by ArangeItems, because this test is about the state that AddItem alone leaves
  // behind.
  TInfoItem* item = panel->AddItem(30, false, false, "eins");
  EXPECT_EQ(item->ID(), QByteArray("eins"));
  EXPECT_EQ(item->Parent, panel->InfoItems);
  EXPECT_EQ(item->Owner, form.get());
  EXPECT_EQ(item->Height, 30);
  EXPECT_TRUE(item->Enabled());
  EXPECT_TRUE(item->Visible);
  // Before arranging: at (1, 1), the scroll box's width - 3 wide.
  EXPECT_EQ(item->Rectangle->BoundsRect(), QRectF(1, 1, 242 - 3, 30));
  EXPECT_EQ(item->Rectangle->FillColor(), kStart);
  EXPECT_EQ(item->StartColor, kStart);
  EXPECT_EQ(item->StopColor, kHover);
  EXPECT_EQ(item->SelectedColor, kChosen);
  // The row has both animation descriptions from the beginning, although no FmxAnimation object
  // exists before the first hover.
  ASSERT_NE(item->Rectangle->ColorAnimationEnter, nullptr);
  EXPECT_EQ(item->Rectangle->ColorAnimationEnter->PropertyName(), QStringLiteral("Fill.Color"));
  EXPECT_EQ(item->Rectangle->ColorAnimationEnter->Trigger, QStringLiteral("IsMouseOver=true"));
  EXPECT_EQ(item->Rectangle->ColorAnimationEnter->StartColor(), kStart);
  EXPECT_EQ(item->Rectangle->ColorAnimationEnter->StopColor(), kHover);
  EXPECT_EQ(item->Rectangle->ColorAnimationExit->Trigger, QStringLiteral("IsMouseOver=false"));
  // The exit animation is the enter animation with its two colours swapped, so a row that was
  // hovered ends in its start colour again.
  EXPECT_EQ(item->Rectangle->ColorAnimationExit->StartColor(), kHover);
  EXPECT_EQ(item->Rectangle->ColorAnimationExit->StopColor(), kStart);
  EXPECT_FLOAT_EQ(item->Rectangle->ColorAnimationEnter->Duration, 0.2f);
}

TEST_F(ListPanelTest, SeparatorLinesLieAtTheTopAndBottomOfTheirRows) {
  // The second and third arguments of AddItem ask for the top and the bottom line. A row without
  // one has a null pointer there, so code has to check before it uses a line.
  TInfoItem* top = panel->AddItem(30, true, false, "a");
  TInfoItem* bottom = panel->AddItem(26, false, true, "b");
  TInfoItem* none = panel->AddItem(26, false, false, "c");
  panel->ArangeItems();
  ASSERT_NE(top->TopLineLine, nullptr);
  EXPECT_TRUE(top->TopLine);
  EXPECT_EQ(top->BottomLineLine, nullptr);
  EXPECT_EQ(top->TopLineLine->Align(), TAlignLayout::Top);
  EXPECT_EQ(top->TopLineLine->Stroke().Color, kChosen);
  EXPECT_FLOAT_EQ(top->TopLineLine->Stroke().Thickness, 1);
  EXPECT_EQ(top->TopLineLine->BoundsRect().top(), 0);
  EXPECT_EQ(top->TopLineLine->Height(), 1);
  ASSERT_NE(bottom->BottomLineLine, nullptr);
  EXPECT_TRUE(bottom->BottomLine);
  EXPECT_EQ(bottom->BottomLineLine->Align(), TAlignLayout::Bottom);
  // The line lies inside the row: its lower edge is at 26, which is the height the row was given.
  EXPECT_EQ(bottom->BottomLineLine->BoundsRect().bottom(), 26);
  EXPECT_EQ(none->TopLineLine, nullptr);
  EXPECT_EQ(none->BottomLineLine, nullptr);
  // A separator through the middle of a row.
  FmxLine* middle = none->AddLine();
  // Half of the row's height of 26 puts the line at 13, and 2 units free on either side leave 240
  // - 4 = 236 of the width.
  EXPECT_EQ(middle->BoundsRect(), QRectF(2, 13, 250 - 10 - 4, 1));
}

TEST_F(ListPanelTest, ArrangingStacksVisibleRowsAndCountsOneUnitPerSwitchedOffRow) {
  AddRows(4);
  Row(1)->Visible = false;
  Row(2)->Height = 40;
  // The offset does not move the rows down, as the first one still starts at 0. It shows in their
  // width, which is 246 here and 240 without it.
  panel->YOffset = 6;
  // Taken before arranging, because a row that is switched off is passed over and must keep the
  // place it had.
  const QRectF hiddenBefore = Row(1)->Rectangle->BoundsRect();
  panel->ArangeItems();
  // 24 + 1 + 40 + 24 = 89. The hidden row still counts 1, so the third row starts at 25 and not at
  // 24, and the fourth at 65.
  EXPECT_EQ(panel->ItemsHeight(), kRow + 1 + 40 + kRow);
  EXPECT_EQ(Row(0)->Rectangle->BoundsRect(), QRectF(1, 0, 246, kRow));
  EXPECT_EQ(Row(1)->Rectangle->BoundsRect(), hiddenBefore);
  EXPECT_EQ(Row(2)->Rectangle->BoundsRect(), QRectF(1, kRow + 1, 246, 40));
  EXPECT_EQ(Row(3)->Rectangle->BoundsRect(), QRectF(1, kRow + 41, 246, kRow));
}

TEST_F(ListPanelTest, ClickingSelectsOneRowAndPaintsEveryOtherInTheStartColour) {
  AddRows(4);
  Show();
  QList<TInfoItem*> clicked;
  // Set after the rows were added, so the handler has to reach rows that already exist.
  panel->InfoItems->SetOnClicks([&](TInfoItem* Sender) { clicked << Sender; }, nullptr);
  int changes = 0;
  panel->InfoItems->OnChange = [&](TPersistent*) { ++changes; };
  // A row given another background loses it when another row is selected.
  Row(3)->SetBackgroundColor(0xFFFFE0E0);
  QTest::mouseClick(View(), Qt::LeftButton, {}, At(1));
  // Compares the whole list: one click gives exactly one call, with the row that was hit as its
  // sender.
  ASSERT_EQ(clicked, (QList<TInfoItem*>{Row(1)}));
  EXPECT_TRUE(Row(1)->Selected());
  // Only that there was a notice is fixed. How often OnChange runs for one click is left open, so
  // handlers should bear being called repeatedly.
  EXPECT_GT(changes, 0);
  EXPECT_EQ(panel->Selected(), Row(1));
  EXPECT_EQ(panel->ID(), QByteArray("r1"));
  EXPECT_EQ(Row(1)->Rectangle->FillColor(), kChosen);
  for (int i : {0, 2, 3}) {
    EXPECT_FALSE(Row(i)->Selected()) << i;
    EXPECT_EQ(Row(i)->Rectangle->FillColor(), kStart) << i;
    // The stored start colour is checked besides the painted one. Row 3 is the telling case, since
    // it had been given another background before.
    EXPECT_EQ(Row(i)->StartColor, kStart) << i;
  }
  // The selected row keeps its colour under the pointer; the others light up.
  QTest::mouseMove(View(), At(1, 20));
  // A selected row must not take the hover colour, or the selection would vanish from sight under
  // the pointer.
  EXPECT_EQ(Row(1)->Rectangle->FillColor(), kChosen);
  QTest::mouseMove(View(), At(2, 20));
  EXPECT_EQ(Row(2)->Rectangle->FillColor(), kHover);
  EXPECT_EQ(Row(1)->Rectangle->FillColor(), kChosen);
  QTest::mouseMove(View(), At(0, 20));
  EXPECT_EQ(Row(2)->Rectangle->FillColor(), kStart);

  QTest::mouseClick(View(), Qt::LeftButton, {}, At(2));
  EXPECT_EQ(panel->Selected(), Row(2));
  EXPECT_FALSE(Row(1)->Selected());
  EXPECT_EQ(Row(1)->Rectangle->FillColor(), kStart);
  // Unselecting leaves no row selected.
  Row(2)->SetSelected(false);
  // With nothing selected the panel gives a null row and an empty ID, so callers have to be ready
  // for both.
  EXPECT_EQ(panel->Selected(), nullptr);
  EXPECT_EQ(panel->ID(), QByteArray());
  EXPECT_EQ(Row(2)->Rectangle->FillColor(), kStart);
}

TEST_F(ListPanelTest, ADisabledRowIsNeitherSelectedNorClickedButReportsTheMouse) {
  AddRows(3);
  Show();
  TInfoItem* row = Row(1);
  // Not arranged afterwards, so the body still takes the mouse. That is the state in which a
  // disabled row reports the raw mouse events but neither clicks nor double clicks.
  row->SetEnabled(false);
  QStringList seen;
  row->OnClick = [&](TInfoItem*) { seen << QStringLiteral("click"); };
  row->OnDblClick = [&](TInfoItem*) { seen << QStringLiteral("dbl"); };
  // X and Y are the row's own coordinates: the point at 30, 10 of the second row arrives as 30,10
  // and not with the 24 of the row above added.
  row->OnMouseDown = [&](TInfoItem* Sender, TMouseButton, TShiftState, float X, float Y) {
    seen << QStringLiteral("down %1 %2,%3").arg(Sender == row).arg(X).arg(Y);
  };
  row->OnMouseMove = [&](TInfoItem* Sender, TShiftState, float, float) {
    // Moves can come in any number, so only the first is noted, together with a separate entry
    // that tells whether the sender was right.
    if (!seen.contains(QStringLiteral("move")))
      seen << QStringLiteral("move") << QString::number(Sender == row);
  };
  row->OnMouseUp = [&](TInfoItem* Sender, TMouseButton, TShiftState, float, float) {
    seen << QStringLiteral("up %1").arg(Sender == row);
  };
  QTest::mouseMove(View(), At(1, 30, 10));
  QTest::mouseClick(View(), Qt::LeftButton, {}, At(1, 30, 10));
  QTest::mouseDClick(View(), Qt::LeftButton, {}, At(1, 30, 10));
  EXPECT_FALSE(row->Selected());
  EXPECT_EQ(panel->Selected(), nullptr);
  EXPECT_FALSE(seen.contains(QStringLiteral("click")));
  EXPECT_FALSE(seen.contains(QStringLiteral("dbl")));
  EXPECT_TRUE(seen.contains(QStringLiteral("down 1 30,10"))) << seen.join('|').toStdString();
  EXPECT_TRUE(seen.contains(QStringLiteral("move")));
  EXPECT_TRUE(seen.contains(QStringLiteral("up 1")));
  // Counts entries that are exactly "1", which only the move handler writes. Texts such as "up 1"
  // do not count.
  EXPECT_EQ(seen.count(QStringLiteral("1")), 1);

  // Arranged while disabled, its body lets the mouse through; enabled again, it takes it back.
  panel->ArangeItems();
  // SetEnabled alone leaves the body's HitTest as it was; the next ArangeItems brings it into
  // line. So a change of Enabled needs both steps before the mouse behaves accordingly.
  EXPECT_FALSE(row->Rectangle->HitTest());
  EXPECT_EQ(View()->ItemAt(At(1, 30, 10)), nullptr);
  row->SetEnabled(true);
  panel->ArangeItems();
  EXPECT_EQ(View()->ItemAt(At(1, 30, 10)), row->Rectangle.data());
}

TEST_F(ListPanelTest, LooksUpRowsByIdTextAndBody) {
  AddRows(3);
  // A row with an empty ID exists here, and still ExistID says no for the empty ID in the table
  // below.
  TInfoItem* unnamed = panel->AddItem(kRow, false, false, QByteArray());
  unnamed->Caption = QStringLiteral("Ohne Kennung");
  struct Case {
    QByteArray ID;
    bool Exists;
  };
  // IDs are compared without regard to case: "R2" finds the row "r2". The same goes for the text
  // "zeile 2" further down.
  for (const Case& c : {Case{"r1", true}, Case{"R2", true}, Case{"r9", false}, Case{"", false}})
    EXPECT_EQ(panel->InfoItems->ExistID(c.ID), c.Exists) << c.ID.constData();
  EXPECT_EQ(panel->InfoItems->InfoItemOfText(QStringLiteral("zeile 2")), Row(2));
  EXPECT_EQ(panel->InfoItems->InfoItemOfText(QStringLiteral("Zeile 7")), nullptr);
  EXPECT_EQ(panel->InfoItems->InfoItemOfRectangle(Row(1)->Rectangle.data()), Row(1));
  EXPECT_EQ(panel->InfoItems->InfoItemOfRectangle(nullptr), nullptr);
  // The panel's own box is a rectangle too, but not the body of a row. The answer is null and not
  // an error.
  EXPECT_EQ(panel->InfoItems->InfoItemOfRectangle(panel->Rectangle.data()), nullptr);

  panel->SetID("r2");
  EXPECT_EQ(panel->Selected(), Row(2));
  panel->SetID("nichts");
  // An unknown ID changes nothing; the earlier selection stays. Whoever needs to know whether
  // SetID found its row has to ask for the ID afterwards.
  EXPECT_EQ(panel->Selected(), Row(2));
  panel->SetSelected(Row(0));
  EXPECT_EQ(panel->ID(), QByteArray("r0"));
}

TEST_F(ListPanelTest, ItemsHeightKeepsItsValueAfterClearUntilTheNextArrangement) {
  AddRows(5);
  ASSERT_EQ(panel->ItemsHeight(), 5 * kRow);
  // A QPointer turns null by itself when the body is freed, so the test can ask about it after the
  // row is gone.
  QPointer<TRectangleExItem> body = Row(0)->Rectangle;
  panel->Clear();
  EXPECT_EQ(panel->InfoItems->Count(), 0);
  EXPECT_TRUE(body.isNull());
  EXPECT_EQ(View()->Rows().size(), 0);
  // The height is stored by ArangeItems and not worked out on demand. After Clear it is still 5 *
  // 24 = 120, so code that sizes a menu by it has to arrange first.
  EXPECT_EQ(panel->ItemsHeight(), 5 * kRow);
  panel->ArangeItems();
  EXPECT_EQ(panel->ItemsHeight(), 0);
}

TEST_F(ListPanelTest, ClearingRowsWithOrWithoutTheirBodies) {
  AddRows(4);
  QPointer<TRectangleExItem> first = Row(0)->Rectangle;
  QPointer<TRectangleExItem> second = Row(1)->Rectangle;
  // Removes the row at index 1 together with its body, which is why the collection and the view
  // both go from 4 to 3.
  panel->InfoItems->DeleteWithRectangle(1);
  EXPECT_TRUE(second.isNull());
  EXPECT_EQ(panel->InfoItems->Count(), 3);
  EXPECT_EQ(View()->Rows().size(), 3);
  // Rows cleared without their bodies leave the bodies to their owner, no longer tied to a row.
  panel->InfoItems->ClearInfoItems();
  EXPECT_EQ(panel->InfoItems->Count(), 0);
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first->TagItem, nullptr);
  // The body outlives its row, so its handler and its back pointer must be cleared; otherwise a
  // click on it would call into a freed object.
  EXPECT_FALSE(static_cast<bool>(first->OnClick));
  EXPECT_EQ(View()->Rows().size(), 3);
  // A body freed by its owner leaves its row without one; the colour operations do nothing.
  TInfoItem* row = panel->AddItem(kRow, false, false, "x");
  // The body is deleted behind the row's back, as happens when its owner goes first. The row's
  // pointer must notice this by itself, since the row is used further below.
  delete row->Rectangle.data();
  EXPECT_EQ(row->Rectangle, nullptr);
  row->SetBackgroundColor(0xFF00FF00);
  row->SetSelected(true);
  EXPECT_TRUE(row->Selected());
  // Without a body there is nothing to put a label on, so AddLabel returns null and the caller has
  // to check the result.
  EXPECT_EQ(row->AddLabel(0, 0, 10, QString(), QString(), 12, 0, {}, TTextAlign::Leading, QString(), nullptr,
                          nullptr, QString()),
            nullptr);
  // Destroying the panel frees its rows but not the bodies, which go with the box.
  QPointer<TRectangleExWidget> box = panel->Rectangle;
  // The form still lives and with it the box and the leftover bodies. TearDown resets the panel
  // once more, which does nothing on an empty pointer.
  panel.reset();
  EXPECT_FALSE(box.isNull());
  EXPECT_FALSE(first.isNull());
}

TEST_F(ListPanelTest, BoundsMoveTheBoxWithoutArrangingTheRows) {
  AddRows(3);
  panel->SetWidth(180);
  EXPECT_EQ(panel->Rectangle->BoundsRect(), QRectF(20, 30, 180, 300));
  // The box is 180 wide now, but the rows keep their 240 until the next arrangement, which makes
  // them 180 - 10 = 170.
  EXPECT_EQ(Row(2)->Rectangle->Width(), 240);
  panel->ArangeItems();
  EXPECT_EQ(Row(2)->Rectangle->Width(), 170);
  panel->SetLeft(5);
  panel->SetTop(6);
  panel->SetHeight(70);
  // Each setter changes its own value only: the width of 180 from above is still there after left,
  // top and height were set.
  EXPECT_EQ(panel->Rectangle->BoundsRect(), QRectF(5, 6, 180, 70));
  EXPECT_EQ(panel->Left(), 5);
  EXPECT_EQ(panel->Height(), 70);
}

TEST_F(ListPanelTest, LabelsWithAHintTakeTheMouseAndCarryTheirEvents) {
  AddRows(2);
  Show();
  int labelClicks = 0;
  // Lies over the caption label from 150 to 210. The point clicked below, 170, belongs to both,
  // but the caption lets the mouse through and this label does not.
  FmxLabel* label = Row(0)->AddLabel(
      150, 2, 60, QStringLiteral("Info"), QString(), 12, 0xFF2A96FF, fsBold, TTextAlign::Trailing,
      QStringLiteral("Mehr dazu"), [&](FmxControl*) { ++labelClicks; }, nullptr, QStringLiteral("tag"));
  EXPECT_TRUE(label->HitTest());
  EXPECT_EQ(label->Hint(), QStringLiteral("Mehr dazu"));
  EXPECT_EQ(label->TagString, QStringLiteral("tag"));
  EXPECT_EQ(label->Font().family(), QStringLiteral("Calibri"));
  EXPECT_TRUE(label->Font().bold());
  EXPECT_EQ(label->HorzAlign(), TTextAlign::Trailing);
  EXPECT_FALSE(label->WordWrap());
  QTest::mouseClick(View(), Qt::LeftButton, {}, At(0, 170, 10));
  EXPECT_EQ(labelClicks, 1);
  // The label took the click: the row is not selected.
  EXPECT_FALSE(Row(0)->Selected());
}

TEST_F(ListPanelTest, FailuresOfRowHandlersReachTheUserAsTheirTexts) {
  AddRows(3);
  Show();
  // The handlers throw while Qt delivers a mouse event. The row has to catch that itself, because
  // exceptions must not pass through Qt's event handling.
  Row(1)->OnMouseEnter = [](TInfoItem*) { throw std::runtime_error("Eintritt kaputt"); };
  Row(1)->OnMouseLeave = [](TInfoItem*) { throw std::runtime_error("Austritt kaputt"); };
  QTest::mouseMove(View(), At(1));
  // One move does two things: it leaves row 1, whose handler fails, and enters row 2, which has no
  // handler. So exactly two texts are expected, in this order.
  QTest::mouseMove(View(), At(2));
  EXPECT_EQ(dialogs->Texts(), (QStringList{"TInfoItem.RectangleMouseEnter... Eintritt kaputt",
                                           "TInfoItem.RectangleMouseLeave... Austritt kaputt"}));
  // The hover colours went on regardless.
  EXPECT_EQ(Row(1)->Rectangle->FillColor(), kStart);
  EXPECT_EQ(Row(2)->Rectangle->FillColor(), kHover);
}

TEST_F(ListPanelTest, AFailureWhileStoppingAnimationsIsShownAndArrangingGoesOn) {
  AddRows(3);
  Show();
  // With the factor 0 the fade would be over at once and there would be nothing left to stop.
  // Being local, this object puts the factor back before TearDown runs.
  RealAnimations real;
  QTest::mouseMove(View(), At(0));
  FmxItemAnimation* enter = Row(0)->Rectangle->ColorAnimationEnter;
  ASSERT_TRUE(enter->Running());
  // Stopping a running animation calls OnFinish, so this is the way to make a step of ArangeItems
  // fail from outside.
  enter->OnFinish = [](FmxAnimation*) { throw std::runtime_error("Animation kaputt"); };
  // Changed after the last arrangement, so that the new height can only show up if the rows are
  // still stacked after the failure.
  Row(2)->Height = 50;
  panel->ArangeItems();
  EXPECT_EQ(dialogs->Texts(), (QStringList{"TListPanel.ArangeItems... Animation kaputt"}));
  EXPECT_FALSE(enter->Running());
  // Stopped, the enter animation stands at its hover colour.
  EXPECT_EQ(Row(0)->Rectangle->FillColor(), kHover);
  // The rows before it give 2 * 24 = 48 as its top, and its own 50 bring the total to 98.
  EXPECT_EQ(Row(2)->Rectangle->BoundsRect(), QRectF(1, 2 * kRow, 240, 50));
  EXPECT_EQ(panel->ItemsHeight(), 2 * kRow + 50);
}
