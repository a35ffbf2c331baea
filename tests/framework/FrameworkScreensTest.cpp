// Pictures for a person to look at (run under Xvfb with the label "screens"): the bitmap
// button's kinds drawn classic and styled, and the Passwort dialog in its two heights.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include "ActionManager.h"
#include "ButtonsEx.h"
#include "DialogUtils.h"
#include "LangUtils.h"
#include "PasswordFrm.h"
#include "ThemeUtils.h"
#include "VclImageList.h"

namespace {

// Deletes any picture of the same name first, so the size check cannot be passed by a file from an
// earlier run. ASSERT_TRUE leaves only this helper on failure, so the calling test goes on.
void save(QWidget* Widget, const QString& Name) {
  const QString file = QDir::current().absoluteFilePath(Name);
  QFile::remove(file);
  ASSERT_TRUE(Widget->grab().save(file));
  EXPECT_GT(QFileInfo(file).size(), 0);
  std::printf("Written: %s\n", qPrintable(file));
}

}  // namespace

TEST(FrameworkScreens, BitmapButtonKinds) {
  ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt")));
  using K = TBitBtnKind;
  const K kinds[] = {K::bkOK,    K::bkCancel, K::bkHelp,  K::bkYes,    K::bkNo,
                     K::bkClose, K::bkAbort,  K::bkRetry, K::bkIgnore, K::bkAll};
  // A picture for the styled row: styled drawing takes the glyph from the image list.
  VclImageList images;
  // Glyphs go in by the order of kinds, so the image at index k belongs to kinds[k]; only the left
  // 16 x 16 cell of each glyph is used.
  for (const K kind : kinds) images.Add(TBitBtnEx::KindGlyph(kind).copy(0, 0, 16, 16));
  for (const bool styled : {false, true}) {
    // ThemesActive is global and is set before the buttons of the sheet exist; the last pass
    // leaves it true.
    ThemesActive = styled;
    QWidget sheet;
    // 560 x 244 pixels: ten kinds twice fill four rows of five, and the fifth row at y = 146 needs
    // room for buttons 56 high.
    sheet.resize(10 + 5 * 110, 10 + 6 * 34 + 30);
    int i = 0;
    for (int k = 0; k < int(std::size(kinds)); ++k) {
      const K kind = kinds[k];
      // Each kind once with and once without the image list (styled shows no glyph without it).
      for (const bool withList : {true, false}) {
        auto* b = new TBitBtnEx(&sheet);
        b->SetKind(kind);
        // Button i = 7 stands in column 2 of row 1, at x = 230 and y = 44.
        b->setGeometry(10 + (i % 5) * 110, 10 + (i / 5) * 34, 100, 28);
        if (withList) {
          b->SetImageList(&images);
          b->SetImageIndex(k);
        }
        ++i;
      }
    }
    auto* disabled = new TBitBtnEx(&sheet);
    disabled->SetKind(K::bkOK);
    disabled->setEnabled(false);
    disabled->setGeometry(10, 10 + 4 * 34, 100, 28);
    const TButtonLayout layouts[] = {TButtonLayout::blGlyphRight, TButtonLayout::blGlyphTop,
                                     TButtonLayout::blGlyphBottom};
    int x = 120;
    for (const TButtonLayout layout : layouts) {
      auto* b = new TBitBtnEx(&sheet);
      b->SetKind(K::bkYes);
      b->SetImageList(&images);
      // Index 3 is the picture of bkYes, the fourth entry in kinds.
      b->SetImageIndex(3);
      b->SetLayout(layout);
      b->SetMargin(4);
      // A glyph above or below the caption needs twice the height of the usual button.
      b->setGeometry(x, 10 + 4 * 34, 100, layout == TButtonLayout::blGlyphRight ? 28 : 56);
      x += 110;
    }
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    save(&sheet,
         styled ? QStringLiteral("bitbtn-kinds-styled.png") : QStringLiteral("bitbtn-kinds-classic.png"));
  }
}

TEST(FrameworkScreens, PasswortDialog) {
  ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt")));
  ThemesActive = true;
  int shown = 0;
  // Runs in place of a user for each dialog: fills the visible fields, saves the picture while the
  // dialog is still open, then cancels. The counter picks the file name, so the new-password
  // dialog must come first.
  TfrmPassword::SetModalAnswerer([&shown](TfrmPassword& d) {
    QTest::keyClicks(d.Edit1, QStringLiteral("abcdefgh"));
    if (d.Edit2->isVisible()) QTest::keyClicks(d.Edit2, QStringLiteral("abcdefgh"));
    QCoreApplication::processEvents();
    save(&d, shown++ == 0 ? QStringLiteral("passwort-new.png") : QStringLiteral("passwort-check.png"));
    d.actCancel->trigger();
  });
  QString entered;
  DialogManager->GetPasswort(QString(), entered, QStringLiteral("Bitte ein neues Passwort eingeben:"));
  DialogManager->CheckPasswort(QStringLiteral("anderes1"), QStringLiteral("Bitte Passwort eingeben:"));
  // The answerer holds a reference to the local counter, so it must be removed before the test
  // returns.
  TfrmPassword::SetModalAnswerer(nullptr);
  // Proves that both calls really opened a dialog, since the answerer counts one for each picture.
  EXPECT_EQ(shown, 2);
}
