// Change events of the text fields and the check box, the splitter's drag and the timer.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "FmxContainers.h"
#include "FmxEdits.h"
#include "FmxShapes.h"

namespace {

// The two counters are read after each step, so the test pins down when each handler runs. Typing
// leaves a change pending, and Enter, SetText or the loss of focus reports it.
TEST(FmxEdit, ChangeTrackingOnEveryChangeChangeOnlyForANewTextAtEnterOrByCode) {
  auto form = std::make_unique<FmxRectangleWidget>();
  form->SetSize(300, 100);
  auto* edit = new FmxEdit(form.get());
  auto* other = new FmxEdit(form.get());
  other->SetY(40);
  int tracking = 0;
  int changes = 0;
  edit->OnChangeTracking = [&](FmxControl*) { ++tracking; };
  edit->OnChange = [&](FmxControl*) { ++changes; };
  form->show();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  edit->setFocus();

  QTest::keyClicks(edit, QStringLiteral("ab"));
  EXPECT_EQ(tracking, 2);
  EXPECT_EQ(changes, 0);
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(changes, 1);
  // Enter again with the same text reports nothing.
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(changes, 1);
  // By code: both at once.
  edit->SetText(QStringLiteral("neu"));
  // SetText counts as one tracked change however many characters it replaces, so tracking goes
  // from 2 to 3, and changes goes from 1 to 2 without Enter.
  EXPECT_EQ(tracking, 3);
  EXPECT_EQ(changes, 2);
  // Leaving the field after typing.
  QTest::keyClick(edit, Qt::Key_X);
  // Moving the focus reports the pending x, taking changes from 2 to 3.
  other->setFocus();
  EXPECT_TRUE(other->hasFocus());
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(edit->Text(), QStringLiteral("neux"));

  auto* memo = new FmxMemo(form.get());
  int memoChanges = 0;
  memo->OnChange = [&](FmxControl*) { ++memoChanges; };
  memo->SetText(QStringLiteral("Zeile 1\nZeile 2"));
  // Setting the identical text again must not report, so the count stays at 1.
  memo->SetText(QStringLiteral("Zeile 1\nZeile 2"));
  EXPECT_EQ(memoChanges, 1);

  FmxCheckBox* check = FmxCheckBox::Create(form.get());
  int checkChanges = 0;
  check->OnChange = [&](FmxControl*) { ++checkChanges; };
  check->SetIsChecked(true);
  EXPECT_TRUE(check->IsChecked());
  EXPECT_EQ(checkChanges, 1);
}

TEST(FmxSplitter, DraggingResizesTheControlAlignedBeforeIt) {
  auto form = std::make_unique<FmxRectangleWidget>();
  form->SetSize(400, 200);
  FmxRectangle* side = FmxRectangle::Create(form.get());
  side->SetWidth(100);
  side->SetAlign(TAlignLayout::Left);
  auto* splitter = new FmxSplitter(form.get());
  FmxRectangle* content = FmxRectangle::Create(form.get());
  content->SetAlign(TAlignLayout::Client);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  // The splitter gets no position from the test; X 100 shows it docked against the right edge of
  // side.
  EXPECT_FLOAT_EQ(splitter->X(), 100);
  QWindow* window = form->windowHandle();
  // The press lands 2 pixels into the splitter. Releasing at 142 is a drag of 40, so side grows
  // from 100 to 140; the move to 140 alone would give 138. Content then starts at 144, after the
  // splitter's 4 pixels.
  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(102, 50));
  QTest::mouseMove(window, QPoint(140, 50));
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(142, 50));
  // The release at 142 drags as well.
  EXPECT_FLOAT_EQ(side->Width(), 140);
  EXPECT_FLOAT_EQ(content->X(), 144);
  // Never below its minimum size.
  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(141, 50));
  // Dragging from 141 to 5 asks for 136 pixels less than 140, so the limit has to step in.
  QTest::mouseMove(window, QPoint(5, 50));
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(5, 50));
  EXPECT_FLOAT_EQ(side->Width(), splitter->MinSize);
}

TEST(FmxTimer, IntervalEnabledAndHandler) {
  FmxTimer timer;
  EXPECT_EQ(timer.Interval(), 1000);
  int ticks = 0;
  QObject* sender = nullptr;
  timer.OnTimer = [&](QObject* Sender) {
    ++ticks;
    sender = Sender;
  };
  timer.SetEnabled(false);
  EXPECT_FALSE(timer.isActive());
  timer.SetInterval(250);
  // A new interval must not start a disabled timer.
  EXPECT_FALSE(timer.isActive());
  timer.SetEnabled(true);
  EXPECT_TRUE(timer.isActive());
  EXPECT_EQ(timer.interval(), 250);
  // The handler is what a tick runs.
  QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection);
  // The direct call emits the signal synchronously, so the tick is counted without waiting or an
  // event loop.
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(sender, &timer);
}

}  // namespace
