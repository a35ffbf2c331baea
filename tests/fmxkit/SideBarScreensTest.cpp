// Screens for a look by eye (ctest -L screens): the side bar with accounts and folders on three
// levels (one expanded, one selected, a count, a separator and footer entries), a progress bar at
// 75 % and the colour field with its pop-up open, written as PNG files into the build folder. It
// fails only when nothing is written.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTest>
#include <cstdio>

#include "ColorUtilsFMX.h"
#include "FmxForms.h"
#include "FmxImageList.h"
#include "GlyphFolder.h"
#include "GlyphPainter.h"
#include "GuiServices.h"
#include "MyControlsColorPopup.h"
#include "MyControlsProgress.h"
#include "MyControlsUtils.h"
#include "TreeBarUtils.h"

namespace {

// Returns true only if the picture was saved and the file is not empty. A relative name ends up in
// the current directory, Qt takes the format from the suffix, and the full path is printed so that
// the picture can be found.
bool Save(const QPixmap& Picture, const QString& Name) {
  const QString file = QDir::current().absoluteFilePath(Name);
  const bool saved = Picture.save(file);
  if (saved) std::printf("%s\n", qPrintable(file));
  return saved && QFileInfo(file).size() > 0;
}

}  // namespace

TEST(SideBarScreens, WritesASideBarAProgressBarAndAnOpenColourPopup) {
  InstallGuiServices();
  // A global path, cleared again at the end of the test. It must be set before the glyph files are
  // looked up below.
  GlyphFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/Images");
  // Glyphs that are missing are drawn first, so that the image list has files to load.
  glyphs::writeMissingDrawnGlyphs(GlyphFolder + QStringLiteral("/16x16"));
  ColorRows->Initialisize();
  FmxForm form;
  form.resize(820, 700);
  form.BaseRectangle()->SetFillColor(0xFFFFFFFF);
  FmxControl* root = form.BaseRectangle();

  FmxImageList images;
  // The returned index is what an entry of the bar later names as its picture.
  const int mailGlyph = AddBitmapFileToImageList(&images, GlyphFile(QStringLiteral("mail.png")));
  const int folderGlyph = AddBitmapFileToImageList(&images, GlyphFile(QStringLiteral("folder.png")));
  const int garbageGlyph = AddBitmapFileToImageList(&images, GlyphFile(QStringLiteral("garbage.png")));

  auto* bar = new TFloatBar(&form, root, 0, 0, 260, 700, 0xFFF7F7F7, 0xFF2A96FF, 0xFF5C5C5C,
                            TAlignLayout::Left, QStringLiteral("Calibri"), 20.0, 0xFF808080);
  bar->ImageList = &images;
  bar->StartX = 36.0;
  bar->HeaderLabel->SetText(QStringLiteral("Velmora Mail"));
  // Each button has a FloatButtons list of its own, and nesting those lists makes the levels:
  // account, folder, subfolder.
  TFloatButton* anna =
      bar->FloatButtons->AddEx(QStringLiteral("anna@example.test"), "K1", nullptr, nullptr, mailGlyph);
  TFloatButton* inbox =
      anna->FloatButtons->AddEx(QStringLiteral("Posteingang"), "F1", nullptr, nullptr, folderGlyph);
  inbox->RightCaption = QStringLiteral("12");
  inbox->FloatButtons->AddEx(QStringLiteral("Rechnungen"), "F11", nullptr, nullptr, folderGlyph);
  TFloatButton* trips =
      inbox->FloatButtons->AddEx(QStringLiteral("Reisen"), "F12", nullptr, nullptr, folderGlyph);
  trips->RightCaption = QStringLiteral("3");
  anna->FloatButtons->AddEx(QStringLiteral("Gesendet"), "F2", nullptr, nullptr, folderGlyph);
  anna->FloatButtons->AddEx(QStringLiteral("Papierkorb"), "F3", nullptr, nullptr, garbageGlyph);
  TFloatButton* work =
      bar->FloatButtons->AddEx(QStringLiteral("buero@example.test"), "K2", nullptr, nullptr, mailGlyph);
  work->FloatButtons->AddEx(QStringLiteral("Posteingang"), "F4", nullptr, nullptr, folderGlyph);
  bar->FloatButtons->Add()->IsSeparator = true;
  bar->FloatButtons->AddEx(QStringLiteral("Lokale Ordner"), "K3", nullptr, nullptr, folderGlyph);
  // These entries pass -1 where the others pass an index into the image list.
  for (const char* entry : {"Kalender", "Kontakte", "Einstellungen", "Beenden"})
    bar->FooterButtons->AddEx(QString::fromLatin1(entry), QByteArray(entry), nullptr, nullptr, -1);
  // Called once all entries are in the lists; expanding and selecting come after it.
  bar->InitialisizeButtons();
  // Both levels have to be expanded, because the selected entry lies inside the inbox, which lies
  // inside this account.
  anna->SetExpanded(true);
  inbox->SetExpanded(true);
  bar->SetSelectedButton(trips);

  CreateLabel(&form, root, QStringLiteral("Empfangen: 45.000.000 von 60.000.000 Bytes"), 300, 30, 0,
              QString(), 14, 0xFF404040, {}, TTextAlign::Leading, false, 0, 0);
  TProgressPanel progress(&form, root, 300, 56, 200, 14, 0xFFE6E6E6, 0xFF2A96FF);
  progress.SetMin(0);
  progress.SetMax(60000000);
  // 45,000,000 * 100 / 60,000,000 is 75 %, so 150 of the bar's 200 are filled.
  progress.SetProgress(45000000);

  CreateLabel(&form, root, QStringLiteral("Schriftfarbe"), 300, 100, 0, QString(), 14, 0xFF404040, {},
              TTextAlign::Leading, false, 0, 0);
  // No colour callback is given, but the empty dialog handler brings in the third swatch. It ends
  // at 39 + 13 = 52, which leaves room for the arrow at 80 - 5 - 17 = 58.
  TColorPopup colors(&form, &form, nullptr, root, 300, 124, 80, 25, 200, 0, 0xFF2A96FF, 0xFFC00000, nullptr,
                     false, QStringLiteral("Aktuelle Farbe"), [](TSender) {});

  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // Gives pending layout and paint events time to run before the picture is taken.
  QTest::qWait(100);
  EXPECT_TRUE(Save(form.grab(), QStringLiteral("side-bar.png")));

  colors.SetExpanded(true);
  // Here the real timers and the animation run, so the test waits until the pop-up has the full
  // height of eight rows, 126. The pointer is tested first because the window does not exist until
  // the first timer fires.
  ASSERT_TRUE(QTest::qWaitFor([&] { return colors.PopupForm && colors.PopupForm->height() >= 126; }, 5000));
  QTest::qWait(100);
  // The pop-up is a window of its own: drawn over the form where it lies.
  QPixmap both = form.grab();
  {
    // The painter lives in a block of its own, so that it has finished with the pixmap before the
    // pixmap is saved.
    QPainter painter(&both);
    // Both positions are global; their difference is where the pop-up lies inside the form's
    // picture.
    painter.drawPixmap(colors.PopupForm->pos() - form.mapToGlobal(QPoint(0, 0)), colors.PopupForm->grab());
  }
  EXPECT_TRUE(Save(both, QStringLiteral("colour-popup.png")));
  colors.SetExpanded(false);
  GlyphFolder.clear();
}
