// The scroll box: content that follows its children, the wheel, and mouse drags that stay
// with the controls.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QScroller>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "FmxContainers.h"
#include "FmxShapes.h"

namespace {

struct FilledBox {
  std::unique_ptr<FmxScrollBox> box{new FmxScrollBox};
  QList<FmxRectangle*> rows;

  FilledBox() {
    box->SetSize(200, 100);
    box->BeginUpdate();
    for (int i = 0; i < 20; ++i) {
      FmxRectangle* row = FmxRectangle::Create(box->Content());
      row->SetHeight(30);
      row->SetAlign(TAlignLayout::Top);
      rows.append(row);
    }
    box->EndUpdate();
    box->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(box.get()));
  }
};

TEST(FmxScrollBox, TheContentFollowsItsChildren) {
  FilledBox f;
  EXPECT_FLOAT_EQ(f.box->Content()->Height(), 600);
  EXPECT_EQ(f.rows[19]->BoundsRect(), QRectF(0, 570, f.box->viewport()->width(), 30));
  EXPECT_TRUE(f.box->verticalScrollBar()->isVisible());
  f.rows[19]->SetHeight(130);
  EXPECT_FLOAT_EQ(f.box->Content()->Height(), 700);
  f.box->SetViewportPosition(QPointF(0, 120));
  EXPECT_EQ(f.box->ViewportPosition(), QPointF(0, 120));
  // Only touch swipes scroll kinetically.
  EXPECT_NE(QScroller::grabbedGesture(f.box->viewport()), Qt::GestureType(0));
}

TEST(FmxScrollBox, AMouseDragLeavesTheViewportTheWheelScrollsAndClicksReachTheChild) {
  FilledBox f;
  int clicks = 0;
  int moves = 0;
  f.rows[1]->OnClick = [&](FmxControl*) { ++clicks; };
  f.rows[1]->OnMouseMove = [&](FmxControl*, TShiftState Shift, float, float) {
    if (Shift.testFlag(ssLeft)) ++moves;
  };
  QWindow* window = f.box->windowHandle();
  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(50, 45));
  for (int y = 44; y > 5; y -= 6) QTest::mouseMove(window, QPoint(50, y));
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(50, 5));
  EXPECT_EQ(f.box->ViewportPosition(), QPointF(0, 0));
  EXPECT_GT(moves, 0);
  EXPECT_EQ(clicks, 0);

  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(50, 45));
  EXPECT_EQ(clicks, 1);

  // A control leaves the wheel to its parents, up to the viewport, which scrolls.
  QWidget* child = f.rows[1]->Widget();
  QWheelEvent wheel(QPointF(50, 15), child->mapToGlobal(QPointF(50, 15)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(child, &wheel);
  EXPECT_FALSE(wheel.isAccepted());
  EXPECT_EQ(f.box->ViewportPosition(), QPointF(0, 0));
  QWheelEvent atViewport(QPointF(50, 45), child->mapToGlobal(QPointF(50, 15)), QPoint(), QPoint(0, -120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(f.box->viewport(), &atViewport);
  EXPECT_GT(f.box->ViewportPosition().y(), 0);
}

}  // namespace
