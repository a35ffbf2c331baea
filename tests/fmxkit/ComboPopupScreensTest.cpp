// Screens for a look by eye (ctest -L screens): the in-place list combo open with the quarter
// hours scrolled to the chosen time, the pop-up combo open with its search edit and the
// recipients with check boxes, and the category list with its colour squares, grabbed from the X
// screen (the pop-up is a window of its own) and written as PNG files into the build folder. It
// fails only when nothing is written.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QTest>
#include <cstdio>

#include "ComboPanelsUtils.h"
#include "ComboPopupUtils.h"
#include "FillManagerUtils.h"
#include "FmxForms.h"
#include "GlyphFolder.h"
#include "GlyphPainter.h"
#include "GuiServices.h"
#include "KategorienUtils.h"
#include "KontakteTblUtils.h"
#include "LangUtils.h"
#include "MyControlsUtils.h"
#include "ScreenShots.h"

// Loads the texts and glyphs first, then fills the global contact and category lists, then builds
// three combos side by side on one form and opens them in turn. The order matters because the
// combos take their rows from those global lists: the hours and categories are filled while
// closed, the contacts when the pop-up opens. Each picture is taken after a short wait, and the
// area grabbed grows with the drop-down, which can be a window of its own. Opening the category
// list also closes the hours list, since the two share one registry, while the pop-up stands
// outside it and is closed by hand.
TEST(ComboPopupScreens, WritesTheInPlaceComboThePopupComboAndTheCategoryList) {
  InstallGuiServices();
  LangManager->LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt"));
  GlyphFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/Images");
  glyphs::writeMissingDrawnGlyphs(GlyphFolder + QStringLiteral("/16x16"));
  // Only the last contact carries the suppressed flag, so the data holds both kinds.
  for (const auto& [name, address, suppressed] : {std::tuple{"Anna Berger", "anna@velmora.test", false},
                                                  std::tuple{"Bernd Kraus", "bernd@velmora.test", false},
                                                  std::tuple{"Carla Ärmel", "carla@velmora.test", false},
                                                  std::tuple{"Dieter", "dieter@velmora.test", true}}) {
    TKontakt* k = Kontakte->Add();
    // The literals are UTF-8 bytes and one name starts with an umlaut, so they need fromUtf8; a
    // Latin-1 conversion would show two wrong characters for it.
    k->SetAnzeigename(QString::fromUtf8(name));
    k->SetEmailAdresse(QString::fromUtf8(address));
    k->SetInAuswahlListenUnterdrücken(suppressed);
  }
  for (const auto& [name, colour] : {std::pair{"Arbeit", 0xFFD04040u}, std::pair{"Privat", 0xFF40A040u},
                                     std::pair{"Verein", 0xFF4060D0u}}) {
    TKategorie* k = Kategorien->Add();
    k->SetBezeichnung(QString::fromUtf8(name));
    k->SetColor(colour);
  }

  FmxForm form;
  form.setGeometry(100, 100, 760, 420);
  form.BaseRectangle()->SetFillColor(0xFFF3F3F3);
  FmxControl* root = form.BaseRectangle();

  CreateLabel(&form, root, QStringLiteral("Beginn"), 20, 20, 0, QString(), 14, 0xFF505050, fsBold,
              TTextAlign::Leading, false, 0, 0);
  auto* hours = new TComboPanelFix(
      &form, root, nullptr, 20, 42, 160, 200, 26, QString(), 0, 0, {}, [](TComboPanelFix*, TInfoItem*) {},
      nullptr, 0xFFFFFFFF, 0xFFF0FFFF, 0xFFC0C0C0, true);
  // The pickers of the calendar view fill the list before it opens.
  for (int h = 7; h < 20; ++h) {
    // Pads the hour to two digits with zeros, so 7 becomes "07:00" and 19 becomes "19:00".
    const QString text = QStringLiteral("%1:00").arg(h, 2, 10, QChar('0'));
    // Row 9 is added as selected. The 13 rows of 24 need at least 312, more than the 200 of the
    // opened combo, so the list has to scroll.
    hours->AddItemEx(24, 4, 1, 150, h == 9, text, text, text.toLatin1(), h);
  }

  CreateLabel(&form, root, QStringLiteral("Kategorie"), 220, 20, 0, QString(), 14, 0xFF505050, fsBold,
              TTextAlign::Leading, false, 0, 0);
  auto* categories = new TComboPanel(
      &form, root, nullptr, 220, 42, 200, 140, 26, QString(), 0, 0, {}, [](TComboPanel*, TInfoItem*) {},
      nullptr, false, false, 0xFFFFFFFF, 0xFFF0FFFF, 0xFFC0C0C0, true, false, false);
  FillManager->UpdateKategorienFilterInComboPanel(categories, "");

  CreateLabel(&form, root, QStringLiteral("Benutzer des Kontos"), 460, 20, 0, QString(), 14, 0xFF505050,
              fsBold, TTextAlign::Leading, false, 0, 0);
  TComboPopup popup(
      &form, &form, root, nullptr, 460, 42, 260, 200, 26, QString(), 0, 0, TFontStyles(),
      [](TComboPopup*, TInfoItem*) {}, nullptr, nullptr, false, false, 0xFFFFFFFF, 0xFFF0FFFF, 0xFFC0C0C0,
      true, false);
  TAutoItems exist;
  exist.AddAddress(QStringLiteral("bernd@velmora.test"));
  // The callback keeps references to two locals and runs at the opening further down, so both must
  // still be alive then.
  popup.OnFillListPanel = [&popup, &exist](TSender) {
    FillManager->UpdateKontakteInComboPopupEx(&popup, nullptr, true, &exist);
  };

  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  hours->SetVisible(true);
  QTest::qWait(300);
  EXPECT_TRUE(SaveScreenArea(&form, form.frameGeometry().adjusted(-10, -10, 10, 10),
                             QStringLiteral("combo-fix-open.png")));

  categories->SetExpanded(true);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(categories->frmFlying.data()));
  QTest::qWait(300);
  // The drop-down is a top-level window that may reach beyond the form, so the grab covers both
  // frames plus 10 pixels on each side.
  QRect area = form.frameGeometry().united(categories->frmFlying->frameGeometry()).adjusted(-10, -10, 10, 10);
  EXPECT_TRUE(SaveScreenArea(&form, area, QStringLiteral("combo-categories-open.png")));
  categories->SetExpanded(false);

  popup.SetExpanded(true);
  // The pop-up form does not exist yet when SetExpanded returns, so the pointer is tested before
  // it is used.
  ASSERT_TRUE(QTest::qWaitFor([&] { return popup.PopupForm && popup.PopupForm->isVisible(); }, 3000));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popup.PopupForm));
  QTest::qWait(300);
  area = form.frameGeometry().united(popup.PopupForm->frameGeometry()).adjusted(-10, -10, 10, 10);
  EXPECT_TRUE(SaveScreenArea(&form, area, QStringLiteral("combo-popup-open.png")));
  // Closes the form itself, because SetExpanded(false) would leave an open pop-up on the screen.
  popup.PopupForm->close();
  GlyphFolder.clear();
}
