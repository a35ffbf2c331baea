// The foundation's GUI hooks, filled by the GUI layer and reached through the foundation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QWidget>
#include <cmath>

#include "FmxAnimations.h"
#include "GuiServices.h"
#include "SpeicherManagerUtils.h"

namespace {

// Reaches the GUI services through the foundation's free functions, first without and then with
// the installed hooks. The order counts: the first check expects a null effect, so nothing in the
// same process may have called InstallGuiServices before it. The installer fills the program-wide
// GuiServices table, which this test does not empty again.
TEST(GuiServices, TheInstallerFillsAllFiveHooksAndTheFoundationUsesThem) {
  EXPECT_EQ(AddShadowEffect(nullptr, nullptr, false), nullptr);
  InstallGuiServices();
  EXPECT_TRUE(GuiServices->WaitCursor);
  EXPECT_TRUE(GuiServices->RestoreCursor);
  EXPECT_TRUE(GuiServices->GetCursorPos);
  EXPECT_TRUE(GuiServices->SystemBeep);
  EXPECT_TRUE(GuiServices->AddShadowEffect);

  WaitCursor();
  WaitCursor();
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // One restore undoes both waits: Qt stacks override cursors, so the whole stack has to be
  // emptied.
  RestoreCursor();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // Also a cursor that something else set goes.
  QApplication::setOverrideCursor(Qt::PointingHandCursor);
  WaitCursor();
  RestoreCursor();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  QPoint p(-1, -1);
  EXPECT_TRUE(GetCursorPosEx(p));
  EXPECT_EQ(p, QCursor::pos());
  SystemBeep();

  QWidget owner;
  auto* control = new QWidget(&owner);
  auto* effect = qobject_cast<FmxShadowEffect*>(AddShadowEffect(&owner, control, false));
  ASSERT_NE(effect, nullptr);
  EXPECT_TRUE(effect->isEnabled());
  EXPECT_EQ(control->graphicsEffect(), effect);
  // The shadow lies 3 pixels away at 45 degrees, about 2.12 on each axis.
  EXPECT_NEAR(effect->xOffset(), 3 * std::cos(M_PI / 4), 1e-6);
  EXPECT_NEAR(effect->yOffset(), 3 * std::sin(M_PI / 4), 1e-6);
  // An alpha of 51 is 20 % of 255.
  EXPECT_EQ(effect->color().alpha(), 51);
  // Only widgets can show a shadow.
  QObject plain;
  EXPECT_EQ(AddShadowEffect(&owner, &plain, false), nullptr);
}

}  // namespace
