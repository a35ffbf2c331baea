// Screens for a look by eye (ctest -L screens): a form with an open combo panel whose flying
// drop-down hangs over the window's lower border, a closed combo rectangle, the pop-up menu at
// the pointer and the hint bubble, grabbed from the X screen (the drop-down is a window of its
// own) and written as PNG files into the build folder. It fails only when nothing is written.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QScreen>
#include <QTest>
#include <cstdio>

#include "ComboPanelsUtils.h"
#include "FMXPopupMenuUtils.h"
#include "FmxForms.h"
#include "GlyphFolder.h"
#include "GlyphPainter.h"
#include "GuiServices.h"
#include "MyControlsUtils.h"
#include "ScreenShots.h"

TEST(ComboScreens, WritesAnOpenComboOverTheWindowsBorderAMenuAndAHint) {
  InstallGuiServices();
  GlyphFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/Images");
  glyphs::writeMissingDrawnGlyphs(GlyphFolder + QStringLiteral("/16x16"));
  QMainWindow window;
  auto* form = new FmxForm;
  window.setCentralWidget(form);
  window.setGeometry(100, 100, 620, 300);
  form->BaseRectangle()->SetFillColor(0xFFF3F3F3);
  FmxControl* root = form->BaseRectangle();

  CreateLabel(form, root, QStringLiteral("Zeitraum"), 20, 150, 0, QString(), 14, 0xFF505050, fsBold,
              TTextAlign::Leading, false, 0, 0);
  auto* combo = new TComboPanel(
      form, root, nullptr, 20, 172, 220, 150, 26, QString(), 0, 0, {}, [](TComboPanel*, TInfoItem*) {},
      nullptr, false, false, 0xFFFFFFFF, 0xFFF0FFFF, 0xFFC0C0C0, true, false, false);
  const QStringList periods{"Heute",        "Gestern",       "Diese Woche", "Letzte Woche",
                            "Dieser Monat", "Letzter Monat", "Dieses Jahr", "Alle"};
  for (int i = 0; i < periods.size(); ++i)
    combo->AddItemEx(20, 6, 0, 200, i == 2, periods[i], periods[i], QByteArray::number(i), i);

  CreateLabel(form, root, QStringLiteral("Konto"), 280, 150, 0, QString(), 14, 0xFF505050, fsBold,
              TTextAlign::Leading, false, 0, 0);
  auto* rectangle = new TComboRectangle(
      form, root, 280, 172, 200, 28, 120, QString(), 0, 0, [](TComboRectangle*, TInfoItem*) {}, nullptr,
      false, true, true);
  rectangle->SetText(QStringLiteral("anna@example.test"));

  TFMXPopupMenu menu(form, root, true);
  menu.OnMainformPosition = [form](TPersistent*) { return form->mapToGlobal(QPoint(0, 0)); };
  const QStringList commands{"Neue E-Mail", "Antworten", "Weiterleiten", "Löschen"};
  const QStringList glyphNames{"mail.png", "mail_answhered.png", "mail_forward.png", "garbage.png"};
  for (int i = 0; i < commands.size(); ++i)
    menu.AddItem(24, 3, commands[i], QByteArray::number(i), i, nullptr, GlyphFile(glyphNames[i]));
  menu.ArangeItems();

  THintControl hint(form, root, true, QString(), 0xFF203040, 14);
  hint.OnMainformPosition = menu.OnMainformPosition;
  hint.SetText(QStringLiteral("Posteingang: 3 neue E-Mails"));

  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QCursor::setPos(form->mapToGlobal(QPoint(330, 20)));
  QTest::qWait(50);
  menu.Popup();
  QCursor::setPos(form->mapToGlobal(QPoint(40, 90)));
  QTest::qWait(50);
  hint.Popup();
  hint.TimerTimer();
  combo->SetExpanded(true);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(combo->frmFlying.data()));
  QTest::qWait(300);
  const QRect area =
      window.frameGeometry().united(combo->frmFlying->frameGeometry()).adjusted(-10, -10, 10, 10);
  EXPECT_TRUE(SaveScreenArea(&window, area, QStringLiteral("combo-open.png")));
  combo->SetExpanded(false);
  GlyphFolder.clear();
}
