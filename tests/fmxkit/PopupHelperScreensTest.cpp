// Screens for a look by eye (ctest -L screens): a context menu with glyphs, a separator and
// sub-menu darts, opened at a list, with the sub-menu of the row the mouse rests on open
// beside it. The window and its two pop-up forms are put together into one PNG file in the
// build folder. It fails only when nothing is written.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTest>
#include <cstdio>

#include "FmxForms.h"
#include "FmxItems.h"
#include "GlyphFolder.h"
#include "GlyphPainter.h"
#include "GuiServices.h"
#include "MyControlsUtils.h"
#include "PopupHelperUtils.h"
#include "ScreenShots.h"

TEST(PopupHelperScreens, WritesAContextMenuWithAnOpenSubMenu) {
  InstallGuiServices();
  GlyphFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/Images");
  glyphs::writeMissingDrawnGlyphs(GlyphFolder + QStringLiteral("/16x16"));
  FmxForm form;
  form.resize(640, 420);
  form.move(40, 40);
  form.BaseRectangle()->SetFillColor(0xFFF3F3F3);
  FmxRectangle* list = CreateRectangle(&form, form.BaseRectangle(), 0xFFFFFFFF, 20, 20, 600, 380, nullptr);
  list->SetStrokeKind(TBrushKind::Solid);
  list->SetStrokeColor(0xFFC0C0C0);
  list->SetXRadius(5);
  list->SetYRadius(5);
  for (int i = 0; i < 12; ++i)
    CreateLabel(&form, list, QStringLiteral("Jürgen Müller    Rechnung März %1").arg(i + 1), 16, 10 + i * 28,
                400, QString(), 14, 0xFF202020, {}, TTextAlign::Leading, false, 24, 0);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  TPopupHelper menu(&form, nullptr, &form, 220, nullptr, nullptr);
  menu.OnEnterSubMenu = [](TPopupHelper*, TPopupHelper* Sub, TInfoItem*) {
    Sub->CreateMenuItem(QStringLiteral("Als Anhang"), nullptr, "attach", "forward",
                        GlyphFile(QStringLiteral("mail_forward.png")), nullptr, false, false, nullptr, -1,
                        true, nullptr);
    Sub->CreateMenuItem(QStringLiteral("Eingebettet"), nullptr, "inline", "forward", QString(), nullptr,
                        false, false, nullptr, -1, true, nullptr);
    Sub->CreateMenuItem(QStringLiteral("-"), nullptr, "", "", QString(), nullptr, false, false, nullptr, -1,
                        true, nullptr);
    Sub->CreateMenuItem(QStringLiteral("An alle Empfänger"), nullptr, "all", "forward",
                        GlyphFile(QStringLiteral("mail_forward_all.png")), nullptr, false, false, nullptr, -1,
                        true, nullptr);
    Sub->Show();
  };
  menu.CreatePopupForm(dynamic_cast<QObject*>(list), 120, 90, nullptr);
  menu.CreateMenuItem(QStringLiteral("Öffnen"), nullptr, "open", "mail",
                      GlyphFile(QStringLiteral("view.png")), nullptr, false, false, nullptr, -1, true,
                      nullptr);
  menu.CreateMenuItem(QStringLiteral("Antworten"), nullptr, "reply", "mail",
                      GlyphFile(QStringLiteral("mail_answhered.png")), nullptr, true, false, nullptr, -1,
                      true, nullptr);
  TInfoItem* forward = menu.CreateMenuItem(QStringLiteral("Weiterleiten"), nullptr, "forward", "mail",
                                           GlyphFile(QStringLiteral("mail_forward.png")), nullptr, true,
                                           false, nullptr, -1, true, nullptr);
  menu.CreateMenuItem(QStringLiteral("-"), nullptr, "", "", QString(), nullptr, false, false, nullptr, -1,
                      true, nullptr);
  menu.CreateMenuItem(QStringLiteral("Als gelesen markieren"), nullptr, "read", "mail", QString(), nullptr,
                      false, true, nullptr, -1, true, nullptr);
  menu.CreateMenuItem(QStringLiteral("Ausgegraut"), nullptr, "off", "mail", QString(), nullptr, false, true,
                      nullptr, -1, false, nullptr);
  menu.CreateMenuItem(QStringLiteral("Löschen"), nullptr, "delete", "mail",
                      GlyphFile(QStringLiteral("garbage.png")), nullptr, false, false, nullptr, -1, true,
                      nullptr);
  menu.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.PopupForm.data()));
  FmxItemView* view = FmxItemView::Of(menu.ListPanel->ScrollBox);
  QTest::mouseMove(view, (forward->Rectangle->ViewRect().topLeft() + QPointF(80, 12)).toPoint());
  // Under X the move arrives once the server has moved the pointer.
  const auto subOpen = [&] { return menu.SubPopupHelper && menu.SubPopupHelper->PopupForm; };
  ASSERT_TRUE(QTest::qWaitFor([&] { return menu.TimerOnMouseEnterLeave->isActive() || subOpen(); }, 5000));
  if (!subOpen()) menu.TimerOnMouseEnterLeaveOnTimer();
  ASSERT_NE(menu.SubPopupHelper, nullptr);
  ASSERT_NE(menu.SubPopupHelper->PopupForm.data(), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.SubPopupHelper->PopupForm.data()));
  QTest::qWait(50);

  // The pop-ups are windows of their own: each is drawn at its place relative to the form.
  ASSERT_FALSE(SaveWindows({&form, menu.PopupForm.data(), menu.SubPopupHelper->PopupForm.data()},
                           QStringLiteral("popup-helper.png"))
                   .isEmpty());
}
