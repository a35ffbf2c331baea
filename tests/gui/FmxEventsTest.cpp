// The FMX events of the base control as the controls' code receives them: keys as Windows
// codes that a handler may swallow, focus, double clicks, enter and leave, painting, hints.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>
#include <memory>

#include "FmxEdits.h"
#include "FmxShapes.h"

namespace {

struct KeySeen {
  quint16 Key;
  QChar KeyChar;
  TShiftState Shift;
  bool operator==(const KeySeen&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const KeySeen& K) {
  return Out << "{" << K.Key << ", " << int(K.KeyChar.unicode()) << ", " << K.Shift.toInt() << "}";
}

TEST(FmxEvents, KeysArriveAsWindowsCodesWithTheShiftStateAndAHandlerMaySwallowThem) {
  auto form = std::make_unique<FmxRectangleWidget>();
  form->SetSize(300, 100);
  auto* edit = new FmxEdit(form.get());
  QList<KeySeen> down;
  int ups = 0;
  edit->OnKeyDown = [&](FmxControl* Sender, quint16& Key, QChar& KeyChar, TShiftState Shift) {
    EXPECT_EQ(Sender, static_cast<FmxControl*>(edit));
    down.append({Key, KeyChar, Shift});
    // The way the views refuse a character: both set to 0.
    if (KeyChar == u'x') {
      Key = 0;
      KeyChar = QChar();
    }
  };
  edit->OnKeyUp = [&](FmxControl*, quint16&, QChar&, TShiftState) { ++ups; };
  form->show();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  edit->setFocus();

  QTest::keyClicks(edit, QStringLiteral("axb"));
  EXPECT_EQ(edit->Text(), QStringLiteral("ab"));
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::keyClick(edit, Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClick(edit, Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier);
  QTest::keyClick(edit, Qt::Key_Plus, Qt::KeypadModifier);
  const QList<KeySeen> expected = {
      {65, u'a', {}},
      {88, u'x', {}},
      {66, u'b', {}},
      {13, u'\r', {}},
      // The modifier keys come down first, as on Windows.
      {16, QChar(), ssShift},
      {37, QChar(), ssShift},
      {17, QChar(), ssCtrl},
      {18, QChar(), TShiftState(ssCtrl) | ssAlt},
      {116, QChar(), TShiftState(ssCtrl) | ssAlt},
      {107, u'+', {}},
  };
  EXPECT_EQ(down, expected);
  EXPECT_EQ(ups, expected.size());
}

TEST(FmxEvents, FocusDoubleClickEnterLeavePaintAndHintReachTheHandlers) {
  auto form = std::make_unique<FmxRectangleWidget>();
  form->SetSize(300, 200);
  form->SetFillColor(0xFFFFFFFF);
  auto* first = new FmxEdit(form.get());
  first->SetBounds(10, 10, 100, 22);
  auto* second = new FmxEdit(form.get());
  second->SetBounds(10, 40, 100, 22);
  FmxRectangle* rect = FmxRectangle::Create(form.get());
  rect->SetBounds(150, 100, 100, 80);
  rect->SetFillColor(0xFF0000FF);
  form->show();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

  // Focus: OnEnter and OnExit with IsFocused (the window gave the first edit the focus).
  second->setFocus();
  ASSERT_TRUE(second->hasFocus());
  QStringList focus;
  first->OnEnter = [&](FmxControl* C) { focus << QStringLiteral("enter %1").arg(C->IsFocused()); };
  first->OnExit = [&](FmxControl* C) { focus << QStringLiteral("exit %1").arg(C->IsFocused()); };
  first->setFocus();
  second->setFocus();
  EXPECT_EQ(focus, QStringList({QStringLiteral("enter 1"), QStringLiteral("exit 0")}));

  // Mouse: enter, presses with button and shift state in local floats, double click, leave.
  QStringList mouse;
  rect->OnMouseEnter = [&](FmxControl* C) { mouse << QStringLiteral("enter %1").arg(C->IsMouseOver()); };
  rect->OnMouseLeave = [&](FmxControl* C) { mouse << QStringLiteral("leave %1").arg(C->IsMouseOver()); };
  rect->OnMouseDown = [&](FmxControl*, TMouseButton B, TShiftState S, float X, float Y) {
    mouse << QStringLiteral("down %1 %2 %3,%4").arg(int(B)).arg(S.toInt()).arg(X).arg(Y);
  };
  rect->OnMouseUp = [&](FmxControl*, TMouseButton B, TShiftState, float, float) {
    mouse << QStringLiteral("up %1").arg(int(B));
  };
  rect->OnClick = [&](FmxControl*) { mouse << QStringLiteral("click"); };
  rect->OnDblClick = [&](FmxControl*) { mouse << QStringLiteral("dblclick"); };
  QWindow* window = form->windowHandle();
  QTest::mouseMove(window, QPoint(160, 110));
  QTest::mouseClick(window, Qt::RightButton, Qt::ControlModifier, QPoint(160, 110));
  QTest::mouseDClick(window, Qt::LeftButton, {}, QPoint(170, 120));
  QTest::mouseMove(window, QPoint(20, 150));
  const int right = int(TMouseButton::mbRight);
  const int left = int(TMouseButton::mbLeft);
  const int ctrlRight = (TShiftState(ssCtrl) | ssRight).toInt();
  const int doubleLeft = (TShiftState(ssLeft) | ssDouble).toInt();
  // A right click is no click; the double click's second press comes as Qt's double-click event.
  ASSERT_FALSE(mouse.isEmpty());
  EXPECT_EQ(mouse.first(), QStringLiteral("enter 1"));
  EXPECT_TRUE(mouse.contains(QStringLiteral("down %1 %2 10,10").arg(right).arg(ctrlRight)));
  EXPECT_TRUE(mouse.contains(QStringLiteral("up %1").arg(right)));
  EXPECT_TRUE(mouse.contains(QStringLiteral("down %1 %2 20,20").arg(left).arg(doubleLeft)));
  EXPECT_EQ(mouse.count(QStringLiteral("click")), 1);
  EXPECT_EQ(mouse.count(QStringLiteral("dblclick")), 1);
  EXPECT_EQ(mouse.last(), QStringLiteral("leave 0"));

  // OnPaint paints over the fill, in local coordinates.
  int paints = 0;
  rect->OnPaint = [&](FmxControl*, FmxCanvas& Canvas, const QRectF& R) {
    ++paints;
    EXPECT_EQ(R, QRectF(0, 0, 100, 80));
    Canvas.Fill.Color = 0xFFFF0000;
    Canvas.FillRect(QRectF(0, 0, 10, 10));
  };
  const QImage shot = form->grab().toImage();
  EXPECT_GT(paints, 0);
  EXPECT_EQ(shot.pixelColor(155, 105), QColor(255, 0, 0));
  EXPECT_EQ(shot.pixelColor(200, 150), QColor(0, 0, 255));

  // The hint is the tool tip while ShowHint is on.
  rect->SetHint(QStringLiteral("Posteingang"));
  EXPECT_TRUE(rect->Widget()->toolTip().isEmpty());
  rect->SetShowHint(true);
  EXPECT_EQ(rect->Widget()->toolTip(), QStringLiteral("Posteingang"));
}

// Qt pairs two presses into a double click by time and place alone. A control whose first press
// it is (one made at the place of a control freed after the first click, as when a form and its
// drop-down are made anew) gets a plain press and its click; its own second press stays a double
// click.
TEST(FmxEvents, ADoubleClickWhoseFirstPressWentToAnotherControlIsThisControlsClick) {
  auto form = std::make_unique<FmxRectangleWidget>();
  form->SetSize(300, 200);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  QWindow* window = form->windowHandle();
  const QPoint at(50, 40);
  // QTest moves its clock past the double-click time after each release; a user's next click
  // comes 100 ms later.
  const auto soon = [] {
    QTest::lastMouseTimestamp -= QGuiApplication::styleHints()->mouseDoubleClickInterval() - 100;
  };
  QStringList seen;
  const auto watch = [&seen](FmxControl* Control, const QString& Name) {
    Control->OnMouseDown = [&seen, Name](FmxControl*, TMouseButton, TShiftState S, float, float) {
      seen << Name + (S.testFlag(ssDouble) ? QStringLiteral(" down double") : QStringLiteral(" down"));
    };
    Control->OnClick = [&seen, Name](FmxControl*) { seen << Name + QStringLiteral(" click"); };
    Control->OnDblClick = [&seen, Name](FmxControl*) { seen << Name + QStringLiteral(" dblclick"); };
  };

  auto* old = FmxRectangle::Create(form.get());
  old->SetBounds(20, 20, 100, 40);
  watch(old, QStringLiteral("old"));
  QTest::mouseClick(window, Qt::LeftButton, {}, at);
  delete old;
  auto* fresh = FmxRectangle::Create(form.get());
  fresh->SetBounds(20, 20, 100, 40);
  watch(fresh, QStringLiteral("new"));
  soon();
  QTest::mouseClick(window, Qt::LeftButton, {}, at);
  EXPECT_EQ(seen, QStringList({"old down", "old click", "new down", "new click"}));
  // Qt makes no double click of the next press (it made one of the last); the one after is
  // the new control's own double click.
  seen.clear();
  soon();
  QTest::mouseClick(window, Qt::LeftButton, {}, at);
  soon();
  QTest::mouseClick(window, Qt::LeftButton, {}, at);
  EXPECT_EQ(seen, QStringList({"new down", "new click", "new down double", "new dblclick"}));
}

}  // namespace
