// The scroll box: content that follows its children, the wheel, and mouse drags that stay
// with the controls.
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QScroller>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "FmxContainers.h"
#include "FmxEdits.h"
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

namespace {

// Counts the wheel events that reach a widget.
class WheelCounter : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Wheel) ++count;
    return false;
  }
};

// A wheel event as the window system hands it to the window: Qt gives it to the widget under
// the pointer and passes it on to the parents while it stays unaccepted.
void WheelAt(QWindow* Window, const QPoint& At, Qt::ScrollPhase Phase, int Delta) {
  QWheelEvent event(QPointF(At), QPointF(Window->mapToGlobal(At)), QPoint(), QPoint(0, Delta), Qt::NoButton,
                    Qt::NoModifier, Phase, false);
  // sendEvent would clear the mark; Qt passes on only spontaneous wheel events.
  QSpontaneKeyEvent::setSpontaneous(&event);
  QApplication::instance()->notify(Window, &event);
}

TEST(FmxScrollBox, TheWheelOverAChildScrollsTheViewportUnlessTheChildScrollsItself) {
  struct Step {
    Qt::ScrollPhase Phase;
    int Delta;
  };
  struct Row {
    const char* Name;
    QList<Step> Steps;
  } rows[] = {
      {"mouse wheel", {{Qt::NoScrollPhase, -120}, {Qt::NoScrollPhase, -120}}},
      {"touchpad gesture",
       {{Qt::ScrollBegin, 0}, {Qt::ScrollUpdate, -120}, {Qt::ScrollUpdate, -120}, {Qt::ScrollEnd, 0}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    FilledBox f;
    WheelCounter atRow;
    f.rows[1]->Widget()->installEventFilter(&atRow);
    // Row 1 lies at 30..60 in the viewport.
    for (const Step& step : row.Steps) WheelAt(f.box->windowHandle(), QPoint(50, 45), step.Phase, step.Delta);
    EXPECT_GT(atRow.count, 0);
    EXPECT_GT(f.box->ViewportPosition().y(), 0);
    EXPECT_EQ(f.box->ViewportPosition().x(), 0);
  }

  // A memo with more lines than it shows takes the wheel for itself; at its end it hands the
  // wheel on to the box.
  FilledBox f;
  auto* memo = new FmxMemo(f.box->Content());
  memo->SetBounds(0, 0, 150, 60);
  memo->BringToFront();
  QStringList lines;
  for (int i = 0; i < 40; ++i) lines << QStringLiteral("Zeile %1").arg(i);
  memo->SetText(lines.join(u'\n'));
  QCoreApplication::processEvents();
  WheelAt(f.box->windowHandle(), QPoint(50, 30), Qt::NoScrollPhase, -120);
  EXPECT_GT(memo->verticalScrollBar()->value(), 0);
  EXPECT_EQ(f.box->ViewportPosition(), QPointF(0, 0));
  memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
  WheelAt(f.box->windowHandle(), QPoint(50, 30), Qt::NoScrollPhase, -120);
  EXPECT_GT(f.box->ViewportPosition().y(), 0);
}

}  // namespace
