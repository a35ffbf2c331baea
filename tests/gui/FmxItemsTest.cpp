// List rows as painted items in one viewport: no widget per row or cell, hit-testing down the
// item tree, enter and leave per row, hover animations made on first use, painting of the
// rows in view only.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QSet>
#include <QTest>
#include <QToolTip>
#include <memory>

#include "FmxContainers.h"
#include "FmxItems.h"

namespace {

constexpr float kRowHeight = 24;

// A list of Count rows of three labels and one image each, in a 400 x 300 scroll box.
struct RowList {
  std::unique_ptr<FmxScrollBox> Box = std::make_unique<FmxScrollBox>();
  FmxItemView* View;
  QList<FmxRectangleItem*> Rows;

  explicit RowList(int Count, float Left = 1, float Height = kRowHeight) {
    Box->SetSize(400, 300);
    View = new FmxItemView(Box.get());
    View->BeginUpdate();
    for (int i = 0; i < Count; ++i) {
      auto* row = new FmxRectangleItem(View);
      row->SetHeight(Height);
      row->SetFillColor(0xFFFFFFFF);
      row->SetStrokeKind(TBrushKind::None);
      row->SetClipChildren(true);
      row->Tag = i;
      for (int c = 0; c < 3; ++c) {
        FmxLabel* label = Fmx::createLabel(row);
        label->SetBounds(30 + c * 110, 2, 100, 20);
        label->SetText(QStringLiteral("Zeile %1 Spalte %2").arg(i).arg(c));
      }
      FmxImage* image = Fmx::createImage(row);
      image->SetBounds(6, 4, 16, 16);
      Rows.append(row);
    }
    View->EndUpdate();
    View->ArrangeRows(Left, 380);
  }

  void Show() {
    Box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Box.get()));
  }
  // The point of the view at the given position relative to a row.
  QPoint At(int Row, float X, float Y) const {
    return (Rows[Row]->ViewRect().topLeft() + QPointF(X, Y)).toPoint();
  }
};

}  // namespace

TEST(FmxItemView, ThousandRowsHoldNoWidgetPerRowOrCell) {
  FmxScrollBox empty;
  const qsizetype widgetsOfAnEmptyBox = empty.findChildren<QWidget*>().size();
  RowList list(1000);
  EXPECT_EQ(list.View->findChildren<QWidget*>().size(), 0);
  // The box holds its own parts and the one view, nothing per row.
  EXPECT_EQ(list.Box->findChildren<QWidget*>().size(), widgetsOfAnEmptyBox + 1);
  EXPECT_EQ(list.View->Rows().size(), 1000);
  EXPECT_EQ(list.Rows[999]->BoundsRect(), QRectF(1, 999 * kRowHeight, 380, kRowHeight));
  EXPECT_EQ(list.View->Height(), 1000 * kRowHeight);
  // Nothing is animated yet, so no row holds an animation.
  EXPECT_EQ(list.View->findChildren<FmxAnimation*>().size(), 0);
}

TEST(FmxItemView, ArrangesVisibleRowsByARunningTop) {
  RowList list(4);
  list.Rows[1]->SetVisible(false);
  list.Rows[2]->SetHeight(40);
  EXPECT_EQ(list.View->ArrangeRows(2, 300, 1), 1 + kRowHeight + 40 + kRowHeight);
  EXPECT_EQ(list.Rows[0]->BoundsRect(), QRectF(2, 0, 300, kRowHeight));
  EXPECT_EQ(list.Rows[2]->BoundsRect(), QRectF(2, kRowHeight + 1, 300, 40));
  EXPECT_EQ(list.Rows[3]->BoundsRect(), QRectF(2, kRowHeight + 41, 300, kRowHeight));
  // The hidden row keeps its place and takes no clicks.
  EXPECT_EQ(list.View->ItemAt(QPointF(27, kRowHeight + 5)), list.Rows[2]);
}

TEST(FmxItemView, HoldsItsSizeWhileUpdating) {
  RowList list(20);
  list.View->UpdateExtent();
  const float before = list.View->Height();
  list.View->BeginUpdate();
  for (int i = 0; i < 30; ++i) (new FmxRectangleItem(list.View))->SetHeight(kRowHeight);
  list.View->ArrangeRows(1, 380);
  EXPECT_EQ(list.View->Height(), before);
  list.View->EndUpdate();
  EXPECT_EQ(list.View->Height(), 50 * kRowHeight);
  EXPECT_EQ(list.Box->Content()->Height(), 50 * kRowHeight);
}

TEST(FmxItemView, ClickOnALabelWithoutHitTestReachesTheRowWithRowCoordinates) {
  // Rows at a fractional left edge and height, so the coordinates are floats.
  RowList list(5, 1.25f, 20.5f);
  list.Show();
  struct Down {
    FmxControl* Sender;
    TMouseButton Button;
    float X, Y;
  };
  QList<Down> downs;
  int rowClicks = 0;
  int labelDowns = 0;
  FmxRectangleItem* row = list.Rows[1];
  row->OnMouseDown = [&](FmxControl* Sender, TMouseButton Button, TShiftState, float X, float Y) {
    downs.append({Sender, Button, X, Y});
  };
  row->OnClick = [&](FmxControl*) { ++rowClicks; };
  FmxControl* label = row->Items()[0];
  ASSERT_FALSE(label->HitTest());
  label->OnMouseDown = [&](FmxControl*, TMouseButton, TShiftState, float, float) { ++labelDowns; };

  // (110, 30) of the view lies on the first label of row 1 (top 20.5).
  ASSERT_EQ(list.View->ItemAt(QPointF(110, 30)), row);
  QTest::mouseClick(list.View, Qt::LeftButton, {}, QPoint(110, 30));
  ASSERT_EQ(downs.size(), 1);
  EXPECT_EQ(downs[0].Sender, row);
  EXPECT_EQ(downs[0].Button, TMouseButton::mbLeft);
  EXPECT_FLOAT_EQ(downs[0].X, 108.75f);
  EXPECT_FLOAT_EQ(downs[0].Y, 9.5f);
  EXPECT_EQ(rowClicks, 1);
  EXPECT_EQ(labelDowns, 0);

  // A label that takes the mouse gets it instead; the row does not.
  label->SetHitTest(true);
  QTest::mouseClick(list.View, Qt::LeftButton, {}, QPoint(110, 30));
  EXPECT_EQ(labelDowns, 1);
  EXPECT_EQ(downs.size(), 1);
}

TEST(FmxItemView, MouseEventsCarryTheirButtonsAndDoubleClicks) {
  RowList list(3);
  list.Show();
  FmxRectangleItem* row = list.Rows[2];
  QStringList seen;
  row->OnMouseDown = [&](FmxControl*, TMouseButton B, TShiftState S, float, float) {
    seen << QStringLiteral("down%1%2").arg(int(B)).arg(S.testFlag(ssDouble) ? "d" : "");
  };
  row->OnMouseUp = [&](FmxControl*, TMouseButton B, TShiftState, float X, float Y) {
    seen << QStringLiteral("up%1@%2,%3").arg(int(B)).arg(X).arg(Y);
  };
  row->OnClick = [&](FmxControl*) { seen << QStringLiteral("click"); };
  row->OnDblClick = [&](FmxControl*) { seen << QStringLiteral("dbl"); };
  // (25, 5) of a row is its bare body, between the image and the first label.
  QTest::mouseClick(list.View, Qt::RightButton, {}, list.At(2, 25, 5));
  EXPECT_EQ(seen, (QStringList{"down1", "up1@25,5"}));
  seen.clear();
  QTest::mouseDClick(list.View, Qt::LeftButton, {}, list.At(2, 25, 5));
  EXPECT_TRUE(seen.contains(QStringLiteral("down0d"))) << seen.join(' ').toStdString();
  EXPECT_TRUE(seen.contains(QStringLiteral("dbl")));
  // A press on a row and a release outside it is no click; the pressed row still gets the release.
  seen.clear();
  QTest::mousePress(list.View, Qt::LeftButton, {}, list.At(2, 25, 5));
  QTest::mouseRelease(list.View, Qt::LeftButton, {}, list.At(0, 25, 5));
  EXPECT_EQ(seen, (QStringList{"down0", QStringLiteral("up0@25,%1").arg(5 - 2 * kRowHeight)}));
}

TEST(FmxItemView, MovingAcrossThreeRowsEntersAndLeavesEachOnce) {
  RowList list(3);
  list.Show();
  QStringList events;
  for (FmxRectangleItem* row : list.Rows) {
    row->OnMouseEnter = [&events, row](FmxControl*) { events << QStringLiteral("enter%1").arg(row->Tag); };
    row->OnMouseLeave = [&events, row](FmxControl*) { events << QStringLiteral("leave%1").arg(row->Tag); };
  }
  // Over the labels (not hit-testable) and the bare body of each row, then below the rows.
  for (int y = 2; y < 3 * kRowHeight + 20; y += 3) QTest::mouseMove(list.View, QPoint(40 + y, y));
  EXPECT_EQ(events, (QStringList{"enter0", "leave0", "enter1", "leave1", "enter2", "leave2"}));
  EXPECT_EQ(list.View->HoveredItem(), nullptr);
}

TEST(FmxItemView, HoverAnimationsAreMadeOnFirstUseAndEndAtTheirColours) {
  RowList list(3);
  list.Show();
  constexpr TAlphaColor kStart = 0xFFFFFFFF, kHover = 0xFFF0FFFF;
  FmxRectangleItem* row = list.Rows[1];
  FmxItemAnimation* enter = row->AddColorAnimation(QStringLiteral("Fill.Color"), kStart, kHover,
                                                   QStringLiteral("IsMouseOver=true"));
  row->AddColorAnimation(QStringLiteral("Fill.Color"), kHover, kStart, QStringLiteral("IsMouseOver=false"));
  // A label with a hint takes the mouse; its font colour follows the pointer.
  auto* label = static_cast<FmxLabelItem*>(list.Rows[2]->Items()[1]);
  label->SetHitTest(true);
  label->SetFontColor(0xFF000000);
  label->AddColorAnimation(QStringLiteral("TextSettings.FontColor"), 0xFF000000, 0xFF2A96FF,
                           QStringLiteral("IsMouseOver=true"), QStringLiteral("IsMouseOver=false"));
  // An image fades in while the pointer is over it.
  auto* image = static_cast<FmxImageItem*>(list.Rows[0]->Items()[3]);
  image->SetOpacity(0.4f);
  image->AddFloatAnimation(QStringLiteral("Opacity"), 0.4f, 1, QStringLiteral("IsMouseOver=true"),
                           QStringLiteral("IsMouseOver=false"));
  EXPECT_EQ(enter->Animation(), nullptr);
  EXPECT_EQ(list.View->findChildren<FmxAnimation*>().size(), 0);

  QTest::mouseMove(list.View, list.At(1, 5, 5));
  EXPECT_EQ(row->FillColor(), kHover);
  ASSERT_NE(enter->Animation(), nullptr);
  // Onto the image of row 0.
  QTest::mouseMove(list.View, list.At(0, 10, 8));
  EXPECT_EQ(row->FillColor(), kStart);
  EXPECT_FLOAT_EQ(image->Opacity(), 1);
  QTest::mouseMove(list.View, list.At(2, 150, 10));
  EXPECT_FLOAT_EQ(image->Opacity(), 0.4f);
  EXPECT_EQ(label->FontColor(), 0xFF2A96FFu);
  QTest::mouseMove(list.View, list.At(2, 10, 10));
  EXPECT_EQ(label->FontColor(), 0xFF000000u);
  // The rows that were passed over without animations still hold none.
  EXPECT_TRUE(list.Rows[0]->findChildren<FmxAnimation*>(Qt::FindDirectChildrenOnly).isEmpty());
}

TEST(FmxItemView, PaintsOnlyTheRowsInView) {
  RowList list(1000);
  QSet<int> painted;
  for (FmxRectangleItem* row : list.Rows)
    row->OnPaint = [&painted](FmxControl* Sender, FmxCanvas&, const QRectF&) { painted.insert(Sender->Tag); };
  list.Show();
  auto expectRows = [&](int First, int Last) {
    QSet<int> expected;
    for (int i = First; i <= Last; ++i) expected.insert(i);
    EXPECT_EQ(painted, expected);
  };
  painted.clear();
  list.Box->grab();
  // 300 pixels show rows 0 to 12 (the last one in part).
  expectRows(0, 12);
  painted.clear();
  list.Box->SetViewportPosition(QPointF(0, 500 * kRowHeight + 10));
  list.Box->grab();
  expectRows(500, 512);
}

TEST(FmxItemView, CheckMarkTogglesOnAClickAndReportsEachChangeOnce) {
  RowList list(2);
  list.Show();
  FmxCheckBox* check = Fmx::createCheckBox(list.Rows[0]);
  ASSERT_NE(dynamic_cast<FmxCheckBoxItem*>(check), nullptr);
  check->SetBounds(240, 2, 100, 20);
  check->SetText(QStringLiteral("Gelesen"));
  int changes = 0;
  check->OnChange = [&](FmxControl*) { ++changes; };
  QTest::mouseClick(list.View, Qt::LeftButton, {}, list.At(0, 250, 10));
  EXPECT_TRUE(check->IsChecked());
  EXPECT_EQ(changes, 1);
  QTest::mouseClick(list.View, Qt::LeftButton, {}, list.At(0, 250, 10));
  EXPECT_FALSE(check->IsChecked());
  EXPECT_EQ(changes, 2);
  check->SetIsChecked(false);
  EXPECT_EQ(changes, 2);
}

TEST(FmxItemView, ToolTipComesFromTheItemUnderThePointer) {
  RowList list(2);
  list.Show();
  FmxControl* label = list.Rows[1]->Items()[2];
  label->SetHitTest(true);
  label->SetHint(QStringLiteral("Absender"));
  label->SetShowHint(true);
  const QPoint p = list.At(1, 260, 10);
  QHelpEvent help(QEvent::ToolTip, p, list.View->mapToGlobal(p));
  QApplication::sendEvent(list.View, &help);
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Absender"));
  QToolTip::hideText();
}

TEST(FmxItemView, ItemsAlignInsideTheirRowAndBuildersPickTheForm) {
  RowList list(1);
  FmxRectangleItem* row = list.Rows[0];
  FmxLabel* caption = Fmx::createLabel(row);
  caption->SetAlign(TAlignLayout::Client);
  caption->SetMargins(20, 0, 4, 0);
  EXPECT_EQ(caption->BoundsRect(), QRectF(20, 0, 380 - 24, kRowHeight));
  row->SetWidth(200);
  EXPECT_EQ(caption->BoundsRect(), QRectF(20, 0, 200 - 24, kRowHeight));
  EXPECT_EQ(caption->ParentControl(), row);
  EXPECT_EQ(row->ParentControl(), list.View);
  EXPECT_EQ(caption->Widget(), nullptr);

  FmxRectangleWidget plain;
  FmxLabel* widgetLabel = Fmx::createLabel(&plain);
  EXPECT_NE(widgetLabel->Widget(), nullptr);
  EXPECT_EQ(widgetLabel->Item(), nullptr);
}

TEST(FmxItemView, FreedRowsLeaveTheViewAndRunTheirFreeHandler) {
  RowList list(3);
  list.Show();
  QTest::mouseMove(list.View, list.At(1, 5, 5));
  ASSERT_EQ(list.View->HoveredItem(), list.Rows[1]);
  bool freed = false;
  list.Rows[1]->OnFree = [&](FmxControl*) { freed = true; };
  delete list.Rows[1];
  EXPECT_TRUE(freed);
  EXPECT_EQ(list.View->HoveredItem(), nullptr);
  EXPECT_EQ(list.View->Rows().size(), 2);
  QTest::mouseMove(list.View, list.At(2, 5, 5));
  EXPECT_EQ(list.View->HoveredItem(), list.Rows[2]);
  list.View->Clear();
  EXPECT_TRUE(list.View->Rows().isEmpty());
}
