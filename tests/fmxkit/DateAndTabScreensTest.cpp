// Screens for a look by eye (ctest -L screens): a date field with its calendar pop-up open,
// and a tab control with four sheets, the second one selected, written as PNG files into the
// build folder. It fails only when nothing is written.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTest>
#include <cstdio>

#include "DateUtils.h"
#include "FmxCalendar.h"
#include "FmxForms.h"
#include "GlyphFolder.h"
#include "GlyphPainter.h"
#include "GuiServices.h"
#include "MyControlsCalendar.h"
#include "MyControlsUtils.h"
#include "TabSheetsUtils.h"

namespace {

// Each test calls UseGlyphs, builds a form, brings it into the state to be seen and passes a
// pixmap to Save, which succeeds only if a non-empty file results. The date test combines two
// grabs into one picture, while the tab test writes two files and rebuilds its pages in between.
// Glyph folder and animation scale are globals, so the tests reset what they changed at the end.
bool Save(const QPixmap& Picture, const QString& Name) {
  const QString file = QDir::current().absoluteFilePath(Name);
  const bool saved = Picture.save(file);
  if (saved) std::printf("%s\n", qPrintable(file));
  return saved && QFileInfo(file).size() > 0;
}

void UseGlyphs() {
  InstallGuiServices();
  GlyphFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/Images");
  // Has to follow the assignment above, because the target directory is derived from GlyphFolder.
  glyphs::writeMissingDrawnGlyphs(GlyphFolder + QStringLiteral("/16x16"));
}

}  // namespace

TEST(DateAndTabScreens, WritesADateFieldWithItsCalendarOpen) {
  UseGlyphs();
  // Lets the pop-up really grow, which is why its height is awaited below.
  Fmx::setAnimationScale(1);
  FmxForm form;
  form.resize(420, 300);
  form.BaseRectangle()->SetFillColor(0xFFF3F3F3);
  FmxControl* root = form.BaseRectangle();
  CreateLabel(&form, root, QStringLiteral("Beginn"), 20, 12, 0, QString(), 14, 0xFF505050, {},
              TTextAlign::Leading, false, 0, 0);
  CreateLabel(&form, root, QStringLiteral("Ende"), 220, 12, 0, QString(), 14, 0xFF505050, {},
              TTextAlign::Leading, false, 0, 0);
  TCalendarPopup start(&form, &form, root, 20, 34, 150, 210, 26, EncodeDate(2025, 3, 14), QString(), 0, 0, {},
                       nullptr, nullptr, false, true, false);
  // The date 0 shows the second field without a chosen day, next to one that has a date.
  TCalendarPopup end(&form, &form, root, 220, 34, 150, 210, 26, 0, QString(), 0, 0, {}, nullptr, nullptr,
                     true, true, false);
  form.move(100, 100);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  start.SetExpanded(true);
  // The pop-up does not have to exist when SetExpanded returns, so both waits run the event loop:
  // first until the window is there, then until it has grown to its full height of 210.
  QTRY_VERIFY_WITH_TIMEOUT(!start.PopupForm.isNull(), 2000);
  QTRY_COMPARE_WITH_TIMEOUT(start.PopupForm->height(), 210, 3000);
  QCoreApplication::processEvents();

  // The pop-up is a window of its own: it is painted over the form where it lies.
  QPixmap picture = form.grab();
  QPainter painter(&picture);
  // The pop-up's position is in screen coordinates and is converted to the form's, which are those
  // of the picture.
  painter.drawPixmap(form.mapFromGlobal(start.PopupForm->pos()), start.PopupForm->grab());
  // The painter must let go of the pixmap before it is saved.
  painter.end();
  EXPECT_TRUE(Save(picture, QStringLiteral("date-popup.png")));
  start.SetExpanded(false);
  Fmx::setAnimationScale(0);
  GlyphFolder.clear();
}

TEST(DateAndTabScreens, WritesATabControlWithTheSecondSheetSelected) {
  UseGlyphs();
  FmxForm form;
  form.resize(640, 360);
  FmxControl* root = form.BaseRectangle();
  FmxRectangle* row = CreateRectangle(&form, root, 0xFFFFFFFF, 0, 0, 640, 60, nullptr);
  row->SetStrokeKind(TBrushKind::None);
  FmxRectangle* pages = CreateRectangle(&form, root, 0xFFFFFFFF, 0, 60, 640, 300, nullptr);
  TTabSheets sheets(&form, pages);
  // The buttons go into a row of their own above the pages, so the row is set before the first
  // build.
  sheets.TabButtonsParent = row;
  sheets.ButtonWidth = 110;
  sheets.LeftDistance = 30;
  sheets.WithScrollBox = true;
  for (const char* caption : {"Termin", "Wiederholung", "Erinnerung", "Teilnehmer"})
    sheets.Add()->Caption = caption;
  // A rebuild makes new pages: each gets its caption again.
  const auto fill = [&] {
    // Comes first because the labels below are placed in the scroll boxes of the newly built
    // pages.
    sheets.InitialisizeTabButtons();
    for (int i = 0; i < sheets.Count(); ++i)
      CreateLabel(&form, sheets.GetItem(i)->ScrollBox,
                  QStringLiteral("Seite „%1“").arg(sheets.GetItem(i)->Caption), 10, 10, 0, QString(), 15,
                  0xFF303030, {}, TTextAlign::Leading, false, 0, 0);
  };
  fill();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // Index 1 is the second sheet. A real click is used here, so the picture also depends on the
  // button's handler.
  QTest::mouseClick(sheets.GetItem(1)->TabButton->Rectangle, Qt::LeftButton, {}, QPoint(30, 10));
  QCoreApplication::processEvents();
  EXPECT_TRUE(Save(form.grab(), QStringLiteral("tab-sheets.png")));

  sheets.ButtonAlign = ButtonAlignRight;
  // The new alignment is applied by building the buttons again, which also needs the page labels
  // again.
  fill();
  // Selects the last of the four sheets by index, without a click.
  sheets.SetTabIndex(3);
  QCoreApplication::processEvents();
  EXPECT_TRUE(Save(form.grab(), QStringLiteral("tab-sheets-right.png")));
  GlyphFolder.clear();
}
