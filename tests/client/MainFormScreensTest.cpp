// A screen for a look by eye (ctest -L screens): the main window after its initialisation with
// no account, so the settings view's stand-in is live, and the main menu open at the pointer
// over the menu button. Written as "main-window.png" into the build folder; it fails only when
// nothing is written.
#include <gtest/gtest.h>

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <cstdio>

#include "ApplicationUtils.h"
#include "Defines.h"
#include "FMXForm.h"
#include "FmxShapes.h"
#include "GlyphPainter.h"
#include "GuiServices.h"
#include "LangUtils.h"
#include "MainFrm.h"
#include "ServiceConnectorUtils.h"

TEST(MainFormScreens, WritesTheMainWindowWithItsMenuOpen) {
  InstallGuiServices();
  glyphs::writeMissingDrawnGlyphs(ImageFolder + QStringLiteral("/16x16"));
  TfrmMain window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.resize(1100, 650);
  window.move(30, 30);
  // The table of texts of the program folder, as the program reads it.
  ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt")));
  window.TimerInitialisizeTimer();
  ServiceConnector->StopConnectTimer();
  TFireMonkeyForm* form = window.FMXForm();
  ASSERT_NE(form, nullptr);
  ASSERT_NE(MainMenuImage, nullptr);
  QTest::qWait(50);

  const QPoint button = MainMenuImage->Widget()->mapToGlobal(MainMenuImage->Widget()->rect().center());
  QCursor::setPos(button);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == button; }, 2000));
  form->MainImageMenuOnClick(nullptr);
  QTest::qWait(50);

  const QString file = QDir::current().absoluteFilePath(QStringLiteral("main-window.png"));
  ASSERT_TRUE(window.grab().save(file));
  std::printf("%s\n", qPrintable(file));
  EXPECT_GT(QFileInfo(file).size(), 0);
}
