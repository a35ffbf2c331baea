// Under Xvfb without a window manager (label xvfb): real key events typed with xdotool reach the
// combo's edit while its flying drop-down is open, the main window stays active, a window moved
// by xdotool takes its open list along, and the pop-up menu lands at the pointer as offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMoveEvent>
#include <QTest>
#include <memory>

#include "ComboPanelsUtils.h"
#include "FMXPopupMenuUtils.h"
#include "FmxForms.h"
#include "MyControlsDart.h"
#include "MyControlsUtils.h"
#include "Xdotool.h"

namespace {

// The program's main window: its moves take the open drop-downs along.
class MainWindow : public QMainWindow {
 protected:
  void moveEvent(QMoveEvent* Event) override {
    QMainWindow::moveEvent(Event);
    MoveOpenFlyingForms(Event->oldPos(), Event->pos());
  }
};

class ComboPanelsUnderX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    window = std::make_unique<MainWindow>();
    central = new FmxForm;
    window->setCentralWidget(central);
    window->setGeometry(200, 150, 700, 500);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override { window.reset(); }

  std::unique_ptr<MainWindow> window;
  FmxForm* central = nullptr;
};

}  // namespace

TEST_F(ComboPanelsUnderX11, TypingReachesTheEditWhileTheListIsOpenAndTheListFollowsTheWindow) {
  int changes = 0;
  QList<TInfoItem*> clicked;
  auto* combo = new TComboPanel(
      central, central->BaseRectangle(), nullptr, 30, 40, 220, 150, 26, QString(), 0, 0, {},
      [&](TComboPanel*, TInfoItem* Item) { clicked << Item; }, [&](TSender) { ++changes; }, false, false,
      0xFFFFFFFF, 0xFFF0FFFF, 0xFFC0C0C0, true, false, false);
  for (int i = 0; i < 5; ++i) {
    TInfoItem* item = combo->AddItem(20, false, false, QByteArray::number(i));
    item->Caption = QStringLiteral("Zeile %1").arg(i);
  }

  // A real double click into the edit opens the list.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 3000));
  const QPoint inEdit = combo->EditEx->mapToGlobal(QPoint(40, 10));
  ASSERT_TRUE(
      Xdotool(XdotoolArgs({"mousemove", inEdit.x(), inEdit.y(), "click", "--repeat", 2, "--delay", 80, 1})));
  ASSERT_TRUE(QTest::qWaitFor([&] { return combo->Expanded(); }, 3000));
  TfrmFlying* flying = combo->frmFlying;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(flying, 3000));
  EXPECT_EQ(flying->geometry(),
            QRect(combo->RectangleEdit->mapToGlobal(QPoint(0, 25)), QSize(220, 5 * 21 + 3)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return combo->EditEx->hasFocus(); }, 3000));

  ASSERT_TRUE(Xdotool(XdotoolArgs({"type", "--delay", 30, "abc"})));
  EXPECT_TRUE(QTest::qWaitFor([&] { return combo->EditEx->Text() == QLatin1String("abc"); }, 3000))
      << combo->EditEx->Text().toStdString();
  EXPECT_GE(changes, 3);
  EXPECT_EQ(QApplication::activeWindow(), window.get());
  EXPECT_TRUE(combo->Expanded());
  EXPECT_TRUE(flying->isVisible());

  // The arrow keys and Enter, pressed for real, choose a row of the open list.
  ASSERT_TRUE(Xdotool(XdotoolArgs({"key", "--delay", 30, "Down", "Down", "Return"})));
  ASSERT_TRUE(QTest::qWaitFor([&] { return clicked.size() == 1; }, 3000));
  EXPECT_EQ(clicked[0]->Caption, QStringLiteral("Zeile 1"));
  EXPECT_EQ(combo->EditEx->Text(), QStringLiteral("Zeile 1"));

  // Moving the window by (40, 25) moves the open list by the same distance.
  const QPoint listBefore = flying->pos();
  const QPoint windowBefore = window->pos();
  ASSERT_TRUE(Xdotool(XdotoolArgs({"windowmove", static_cast<qulonglong>(window->winId()),
                                   windowBefore.x() + 40, windowBefore.y() + 25})));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->pos() == windowBefore + QPoint(40, 25); }, 3000))
      << window->pos().x() << "," << window->pos().y();
  EXPECT_TRUE(QTest::qWaitFor([&] { return flying->pos() == listBefore + QPoint(40, 25); }, 3000))
      << flying->pos().x() << "," << flying->pos().y();
  EXPECT_EQ(flying->geometry().topLeft(), combo->RectangleEdit->mapToGlobal(QPoint(0, 25)));
}

TEST_F(ComboPanelsUnderX11, TheMenuLandsAtThePointerLessTheFormsOriginPlusTheOffsets) {
  TFMXPopupMenu menu(central, central->BaseRectangle(), false);
  menu.OnMainformPosition = [this](TPersistent*) { return central->mapToGlobal(QPoint(0, 0)); };
  menu.OffsetX = -180;
  menu.OffsetY = -20;
  for (int i = 0; i < 3; ++i)
    menu.AddItemSmall(QStringLiteral("Befehl %1").arg(i), QByteArray::number(i), i, nullptr);
  menu.ArangeItems();
  const QPoint pointer = central->mapToGlobal(QPoint(420, 260));
  ASSERT_TRUE(Xdotool(XdotoolArgs({"mousemove", pointer.x(), pointer.y()})));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == pointer; }, 3000));
  menu.Popup();
  EXPECT_TRUE(menu.Visible());
  EXPECT_EQ(QPointF(menu.Left(), menu.Top()), QPointF(420 - 180, 260 - 20));
  EXPECT_EQ(menu.ListPanel->Rectangle->mapTo(central, QPoint(0, 0)), QPoint(240, 240));
}
