// Window kinds and the form registry. The tests of the suite WindowsUnderX11 depend on focus and
// placement between real windows and run under Xvfb (label xvfb); the rest run offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <memory>

#include "FmxEdits.h"
#include "FmxForms.h"
#include "FmxShapes.h"
#include "FormRegistry.h"
#include "Xdotool.h"

namespace {

// A window class of its own, found by its class name.
class TfrmSample : public FmxForm {
  Q_OBJECT
 public:
  // Q_OBJECT gives the class its own meta-object name; without it Qt would report the name of the
  // base. As the class lives in a .cpp file, the .moc include at the end is needed too.
  TfrmSample() = default;
};

// The form is placed but not shown, and the caller owns it. Resetting the pointer destroys the
// form at once, which several tests use as a step.
std::unique_ptr<FmxForm> MakeWindow(const QRect& Geometry) {
  auto form = std::make_unique<FmxForm>();
  form->setGeometry(Geometry);
  return form;
}

// Gives up after 3 seconds and returns false, so callers assert on it before they rely on screen
// positions.
bool WaitExposed(QWidget* W) {
  return QTest::qWaitForWindowExposed(W, 3000);
}

}  // namespace

TEST(FormRegistry, KeepsCreationOrderThroughActivationAndDestruction) {
  auto a = MakeWindow(QRect(100, 100, 300, 200));
  auto b = MakeWindow(QRect(150, 150, 300, 200));
  auto c = MakeWindow(QRect(200, 120, 300, 200));
  for (FmxForm* f : {a.get(), b.get(), c.get()}) f->show();
  b->raise();
  b->activateWindow();
  // Sets Qt's active window directly, so the check does not hang on a window manager granting the
  // activation.
  QApplication::setActiveWindow(b.get());
  // b is raised and active but still comes second, as it was created second.
  EXPECT_EQ(FormRegistry::Forms(), (QList<QWidget*>{a.get(), b.get(), c.get()}));
  b.reset();
  EXPECT_EQ(FormRegistry::Forms(), (QList<QWidget*>{a.get(), c.get()}));

  // (250, 180) lies in A and in C, C on top: the registry's order decides, not the stacking.
  c->raise();
  // A covers x 100 to 399 and y 100 to 299, C covers x 200 to 499 and y 120 to 319. Both hold the
  // point, and A was registered first.
  EXPECT_EQ(FormRegistry::WindowAt(QPoint(250, 180)), a.get());
  // x 480 is beyond A's right edge at 399, so only C is left.
  EXPECT_EQ(FormRegistry::WindowAt(QPoint(480, 300)), c.get());
  EXPECT_EQ(FormRegistry::WindowAt(QPoint(10, 10)), nullptr);
  a->hide();
  // A hidden form stays out of the search, so the same point now finds C.
  EXPECT_EQ(FormRegistry::WindowAt(QPoint(250, 180)), c.get());
}

TEST(FormRegistry, FindsWindowsByClassNameWithoutRegardToCase) {
  auto plain = std::make_unique<FmxForm>();
  auto sample = std::make_unique<TfrmSample>();
  EXPECT_EQ(FormRegistry::FindByClassName(QStringLiteral("tfrmsample")), sample.get());
  EXPECT_EQ(FormRegistry::FindByClassName(QStringLiteral("FmxForm")), plain.get());
  EXPECT_EQ(FormRegistry::FindByClassName(QStringLiteral("TfrmMissing")), nullptr);
  // A form inside another widget is no window of its own.
  FmxForm inner(plain.get());
  // inner is declared after plain and so is destroyed first, which takes it out of its parent's
  // children. In the other order plain would delete an object on the stack.
  EXPECT_FALSE(FormRegistry::Contains(&inner));
  // Entering a window twice keeps its first place.
  FormRegistry::Register(plain.get());
  EXPECT_EQ(FormRegistry::Forms(), (QList<QWidget*>{plain.get(), sample.get()}));
}

TEST(FmxPopupForm, SitsBelowItsAnchorAndClosesWithItBeforeItIsDeleted) {
  auto owner = MakeWindow(QRect(300, 200, 400, 300));
  auto* anchor = new QWidget(owner.get());
  anchor->setGeometry(20, 30, 120, 24);
  owner->show();
  ASSERT_TRUE(WaitExposed(owner.get()));

  // The popup is deleted by its own closing, so a QPointer watches it and turns null when it is
  // gone.
  QPointer<FmxPopupForm> popup = new FmxPopupForm(owner.get());
  popup->resize(150, 100);
  QStringList steps;
  bool aliveInHandler = false;
  popup->OnClose = [&](FmxForm*) {
    steps << QStringLiteral("close");
    // A pointer that is not null here shows that the handler ran on a living popup, before its
    // destruction.
    aliveInHandler = !popup.isNull();
  };
  QObject::connect(popup.data(), &QObject::destroyed, [&] { steps << QStringLiteral("deleted"); });
  popup->PlaceAt(anchor, QPointF(5, -2));
  popup->Popup();
  EXPECT_TRUE(popup->isWindow());
  EXPECT_TRUE(popup->windowFlags().testFlag(Qt::FramelessWindowHint));
  // The anchor is 24 high, so (0, 24) is the first row below it. With the anchor at (20, 30) in
  // the owner and the offset (5, -2), the popup lands at (25, 52) of the owner.
  EXPECT_EQ(popup->pos(), anchor->mapToGlobal(QPoint(0, 24)) + QPoint(5, -2));
  EXPECT_TRUE(FormRegistry::Contains(popup));

  delete anchor;
  // No event loop runs in the test, so a deletion posted with deleteLater would stay queued; this
  // delivers it before the checks.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(popup.isNull());
  EXPECT_EQ(steps, (QStringList{QStringLiteral("close"), QStringLiteral("deleted")}));
  EXPECT_TRUE(aliveInHandler);
}

TEST(FmxPopupForm, DiesWithItsOwner) {
  auto owner = MakeWindow(QRect(300, 200, 400, 300));
  QPointer<FmxPopupForm> popup = new FmxPopupForm(owner.get());
  // No events are processed after this, so the popup has to go within the owner's own destruction.
  owner.reset();
  EXPECT_TRUE(popup.isNull());
}

TEST(FmxFlyingForm, IsAToolWindowWithoutFocusAndHiddenAtHeightZero) {
  auto owner = MakeWindow(QRect(300, 200, 400, 300));
  auto* anchor = new QWidget(owner.get());
  anchor->setGeometry(40, 50, 180, 26);
  owner->show();
  auto* flying = new FmxFlyingForm(owner.get());
  const Qt::WindowFlags flags = flying->windowFlags();
  // The flags mix the window type with hints; the mask keeps the type alone for the comparison.
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
  for (Qt::WindowType flag :
       {Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::WindowDoesNotAcceptFocus})
    EXPECT_TRUE(flags.testFlag(flag)) << flag;
  EXPECT_TRUE(flying->testAttribute(Qt::WA_ShowWithoutActivating));

  flying->PlaceBelow(anchor);
  // Placing sets position and width but does not show the form; the first height above zero does.
  EXPECT_FALSE(flying->isVisible());
  flying->SetFormHeight(120);
  EXPECT_TRUE(flying->isVisible());
  // The width comes from the anchor, 180. The anchor is 26 high, so y 25 is its last row and the
  // form overlaps it by one pixel.
  EXPECT_EQ(flying->geometry(), QRect(anchor->mapToGlobal(QPoint(0, 25)), QSize(180, 120)));
  flying->MoveFormBy(QPoint(7, -3));
  // Moving is relative to the current place: 0 + 7 and 25 - 3 give (7, 22).
  EXPECT_EQ(flying->pos(), anchor->mapToGlobal(QPoint(7, 22)));
  flying->SetFormHeight(0);
  EXPECT_FALSE(flying->isVisible());
}

TEST(FmxWindows, RoundedMaskLeavesTheCornersOut) {
  const QRegion mask = Fmx::roundedMask(QSize(200, 100), 12);
  EXPECT_FALSE(mask.contains(QPoint(0, 0)));
  EXPECT_FALSE(mask.contains(QPoint(199, 99)));
  // With radius 12 the corner's arc is centred near (12, 12). (2, 2) is about 14 away from there
  // and so lies outside, though it is inside the plain rectangle.
  EXPECT_FALSE(mask.contains(QPoint(2, 2)));
  EXPECT_TRUE(mask.contains(QPoint(100, 50)));
  // The middles of the edges must survive, so only the corners are cut.
  EXPECT_TRUE(mask.contains(QPoint(100, 0)));
  EXPECT_TRUE(mask.contains(QPoint(0, 50)));

  FmxForm form;
  form.resize(200, 100);
  Fmx::setRoundedShape(&form, 12);
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_FALSE(form.testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_FALSE(form.mask().contains(QPoint(0, 0)));
  // Qt holds back the resize event of a hidden widget until it is shown, so the form is shown
  // before the resize that the mask has to follow.
  form.show();
  form.resize(300, 150);
  // (250, 140) lies outside the old 200 x 100 size, so it is in the mask only if the mask was made
  // anew for 300 x 150.
  EXPECT_TRUE(form.mask().contains(QPoint(250, 140)));
  EXPECT_FALSE(form.mask().contains(QPoint(299, 149)));
}

TEST(FmxWindows, ActiveFormIsTheModalDialogElseTheActiveWindowsForm) {
  QMainWindow main;
  auto* central = new FmxForm;
  // The main window takes ownership of the form, which is now a child and not a window. activeForm
  // therefore has to find it through the active window.
  main.setCentralWidget(central);
  main.setGeometry(100, 100, 600, 400);
  main.show();
  main.activateWindow();
  QApplication::setActiveWindow(&main);
  EXPECT_EQ(Fmx::activeForm(), central);
  EXPECT_EQ(Fmx::parentForm(central->BaseRectangle()->Widget()), central);

  FmxModalDialog dialog(&main);
  dialog.resize(300, 200);
  FmxForm* seen = nullptr;
  // The answerer runs while ShowModal is under way and sets the result, so the test needs no user
  // to end the dialog.
  Fmx::setModalAnswerer([&](FmxModalDialog& D) {
    seen = Fmx::activeForm();
    D.SetModalResult(mrNo);
  });
  EXPECT_EQ(dialog.ShowModal(), mrNo);
  // The answerer is global and captures locals of this test by reference, so it is removed before
  // they go out of scope.
  Fmx::setModalAnswerer(nullptr);
  EXPECT_EQ(seen, dialog.Form());
}

// --- under Xvfb

TEST(WindowsUnderX11, FlyingFormLeavesFocusAndTypingInTheMainWindowsEdit) {
  auto main = MakeWindow(QRect(200, 150, 500, 300));
  auto* edit = new FmxEdit(main.get());
  edit->SetBounds(20, 20, 200, 26);
  main->show();
  ASSERT_TRUE(WaitExposed(main.get()));
  main->activateWindow();
  edit->SetFocus();
  // The X server grants activation and focus asynchronously, so both are awaited before the flying
  // form appears.
  ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), 3000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 3000));

  auto* flying = new FmxFlyingForm(main.get());
  flying->PlaceBelow(edit);
  flying->SetFormHeight(150);
  ASSERT_TRUE(WaitExposed(flying));
  // Leaves time for a focus change caused by the flying form to arrive; without the wait, typing
  // could begin before it shows.
  QTest::qWait(100);
  // These keys go through the X server to whichever window holds the focus, unlike QTest's key
  // events, which are sent to a named widget and could not reveal a stolen focus.
  ASSERT_TRUE(Xdotool(
      {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("abc")}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return edit->Text() == QLatin1String("abc"); }, 3000))
      << edit->Text().toStdString();
  EXPECT_EQ(QApplication::activeWindow(), main.get());
  EXPECT_TRUE(edit->hasFocus());
  EXPECT_TRUE(flying->isVisible());
}

TEST(WindowsUnderX11, PopupClosesOnAClickOutside) {
  auto main = MakeWindow(QRect(200, 150, 600, 400));
  auto* anchor = new QWidget(main.get());
  anchor->setGeometry(20, 20, 100, 24);
  main->show();
  ASSERT_TRUE(WaitExposed(main.get()));
  QPointer<FmxPopupForm> popup = new FmxPopupForm(main.get());
  bool closed = false;
  popup->OnClose = [&](FmxForm*) { closed = true; };
  popup->resize(160, 120);
  popup->PlaceAt(anchor);
  popup->Popup();
  ASSERT_TRUE(WaitExposed(popup));
  EXPECT_EQ(popup->pos(), anchor->mapToGlobal(QPoint(0, 24)));

  // In the main window the popup covers x 20 to 179 and y 44 to 163. (450, 300) is clear of it but
  // still inside the main window.
  const QPoint outside = main->mapToGlobal(QPoint(450, 300));
  ASSERT_TRUE(ClickAt(outside));
  EXPECT_TRUE(QTest::qWaitFor([&] { return popup.isNull(); }, 3000));
  EXPECT_TRUE(closed);
}

TEST(WindowsUnderX11, ShapedDialogShowsNoBlackCorners) {
  // A white window behind, so the corners show what lies below the dialog.
  auto back = MakeWindow(QRect(0, 0, 1920, 1080));
  back->BaseRectangle()->SetFillColor(0xFFFFFFFF);
  back->show();
  ASSERT_TRUE(WaitExposed(back.get()));

  FmxModalDialog dialog(back.get());
  dialog.resize(320, 200);
  dialog.Form()->BaseRectangle()->SetFillColor(0xFF2A96FF);
  Fmx::setRoundedShape(&dialog, 14);
  dialog.show();
  ASSERT_TRUE(WaitExposed(&dialog));
  // An exposed window may not have its painted content on the screen yet, and the picture is taken
  // from the screen.
  QTest::qWait(200);
  const QRect frame = dialog.frameGeometry();
  // Window 0 stands for the whole screen, so the picture includes what shows through at the
  // corners. Grabbing the dialog itself would not show the window behind.
  const QImage shot =
      dialog.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
  // Equal sizes make sure that one picture pixel is one window pixel, which the corner positions
  // below depend on.
  ASSERT_EQ(shot.size(), frame.size());
  // Outside the rounded corners the window behind shows: not black (a translucent window) and
  // not the dialog's colour (an unshaped one).
  const QPoint corners[] = {
      {0, 0}, {frame.width() - 1, 0}, {0, frame.height() - 1}, {frame.width() - 1, frame.height() - 1}};
  for (const QPoint& p : corners)
    EXPECT_EQ(QColor(shot.pixel(p)), QColor(Qt::white)) << p.x() << "," << p.y();
  // The centre proves that the dialog was painted at all; without it, white corners would also
  // pass with no dialog on screen.
  EXPECT_EQ(QColor(shot.pixel(frame.width() / 2, frame.height() / 2)), QColor(0xFF2A96FF));
  // For a look by eye: the build folder keeps the picture.
  shot.save(QDir::current().absoluteFilePath(QStringLiteral("shaped-dialog.png")));
}

TEST(WindowsUnderX11, ModalDialogIsCentredOnTheScreen) {
  FmxModalDialog dialog;
  dialog.resize(400, 300);
  QPoint seen;
  Fmx::setModalAnswerer([&](FmxModalDialog& D) {
    // The position is read while the dialog is up, before the result ends it.
    seen = D.frameGeometry().topLeft();
    D.SetModalResult(mrYes);
  });
  EXPECT_EQ(dialog.ShowModal(), mrYes);
  Fmx::setModalAnswerer(nullptr);
  // The expected position is worked out for a 1920 x 1080 screen, giving (760, 390), so another
  // screen size stops the test here.
  ASSERT_EQ(dialog.screen()->geometry().size(), QSize(1920, 1080));
  EXPECT_EQ(seen, QPoint((1920 - 400) / 2, (1080 - 300) / 2));
}

// A real pointer (through the X server) over, pressing and double-clicking a disabled control, or
// one inside a disabled panel, runs none of the control's handlers; enabled again, a click does.
TEST(WindowsUnderX11, ADisabledControlsMouseHandlersNeverRun) {
  auto main = MakeWindow(QRect(200, 150, 600, 400));
  auto* panel = new FmxRectangleWidget(main->BaseRectangle()->Widget());
  panel->SetBounds(20, 20, 300, 200);
  auto* button = new FmxRectangleWidget(panel);
  button->SetBounds(40, 40, 120, 60);
  QStringList seen;
  button->OnMouseDown = [&](TSender, TMouseButton, TShiftState, float, float) { seen << "down"; };
  button->OnMouseUp = [&](TSender, TMouseButton, TShiftState, float, float) { seen << "up"; };
  button->OnMouseMove = [&](TSender, TShiftState, float, float) { seen << "move"; };
  button->OnClick = [&](TSender) { seen << "click"; };
  button->OnDblClick = [&](TSender) { seen << "dblclick"; };
  main->show();
  ASSERT_TRUE(WaitExposed(main.get()));
  // Taken after the window is exposed, as the pointer needs screen coordinates of the window's
  // final place.
  const QPoint centre = button->mapToGlobal(button->rect().center());
  // Onto the control from beside it, then a double click.
  const QStringList pointerAndClicks =
      XdotoolArgs({"mousemove", centre.x() - 30, centre.y(), "mousemove", centre.x(), centre.y(), "click",
                   "--repeat", 2, "--delay", 80, 1});
  struct Case {
    const char* name;
    FmxRectangleWidget* disabled;
  };
  // The button is disabled directly in the first round and through its parent in the second.
  for (const Case& c : {Case{"the control", button}, Case{"its panel", panel}}) {
    SCOPED_TRACE(c.name);
    c.disabled->SetEnabled(false);
    // Enabled gives the effective state: in the second round only the panel was switched off, yet
    // the button must report false.
    ASSERT_FALSE(button->Enabled());
    seen.clear();
    ASSERT_TRUE(Xdotool(pointerAndClicks));
    // Nothing signals that an event did not come, so the test waits long enough for late ones to
    // arrive.
    QTest::qWait(700);
    EXPECT_TRUE(seen.isEmpty()) << seen.join(u' ').toStdString();
    // Restored each round, so the second case tests the panel alone and the click after the loop
    // finds an enabled button.
    c.disabled->SetEnabled(true);
  }
  seen.clear();
  ASSERT_TRUE(ClickAt(centre));
  // Shows that the handlers are connected and the pointer hits the button, without which the empty
  // lists above would prove nothing.
  EXPECT_TRUE(QTest::qWaitFor([&] { return seen.contains(QStringLiteral("click")); }, 3000))
      << seen.join(u' ').toStdString();
}

#include "FmxFormsTest.moc"
