// Screens for a look by eye (ctest -L screens): a filled multi-column list with the sort glyph,
// a selection of several rows and the focused row, written as a PNG file into the build
// folder. It fails only when nothing is written.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <cstdio>

#include "FmxForms.h"
#include "GlyphFolder.h"
#include "GlyphPainter.h"
#include "GuiServices.h"
#include "InfoPanelsMultiList.h"
#include "MyControlsUtils.h"

// Fills a TMultiList on a shown form and grabs the form into multi-list.png in the current
// directory. The steps build on each other: the glyph files exist before the rows load them, and
// the captions are arranged on the exposed form before the rows read ColumnX and Width. Cells get
// fixed positions when they are added, so a later change of the columns would not be seen in them.
// Colours, selection and focus follow once the rows are in place.
TEST(MultiListScreens, WritesAFilledListWithSortGlyphAndSelection) {
  InstallGuiServices();
  GlyphFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/Images");
  glyphs::writeMissingDrawnGlyphs(GlyphFolder + QStringLiteral("/16x16"));
  FmxForm form;
  form.resize(820, 460);
  form.BaseRectangle()->SetFillColor(0xFFF3F3F3);
  TMultiList list(&form, &form, form.BaseRectangle(), 20, 20, 780, 420, 0xFFFFFFFF, 0xFFF0FFFF, 0xFFC0C0C0);
  TMultiColumns* columns = list.MultiColumns();
  columns->StartX = 30;
  columns->AddObject("Von", "Absender", "Von", TTextAlign::Leading, 200, false, true);
  columns->AddObject("Betreff", "Betreff", "Betreff", TTextAlign::Leading, 300, true, true);
  columns->AddObject("Datum", "Datum", "Datum", TTextAlign::Leading, 140, false, true);
  // The literal is split because a hex escape takes every hex digit after it: "\xDFe" would read
  // as one escape.
  columns->AddObject(
      "Gr\xF6\xDF"
      "e",
      "Gr\xF6\xDF"
      "e",
      "Groesse", TTextAlign::Trailing, 80, false, false);
  columns->CreateCaptions(&form, 0xFF505050, 0xFF000000, 14, nullptr);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  columns->ArrangeCaptions(nullptr);
  columns->SetSortColumn(2);
  columns->SetSortDirection(SortDirectionDescending);
  list.UpdateSortImages();

  const QStringList senders{"Jürgen Müller", "Anna Schäfer", "Büro Köln", "Petra Weiß", "Hans Groß"};
  const QStringList subjects{"Rechnung März", "Bestellung 4711", "Termin am Dienstag", "Angebot Straße 3",
                             "Rückfrage zu den Unterlagen"};
  for (int i = 0; i < 40; ++i) {
    TMultiItem* item = list.AddItem(26, false, false, QByteArray::number(i));
    // With StartX 30 this gives 26, which puts the label back at 30 and leaves the 16 wide glyph
    // at 6 to 22, left of the text.
    float x = columns->ColumnX(0) - 4;
    item->AddImage(6, 5, 16, 16,
                   GlyphFile(i % 3 ? QStringLiteral("mail.png") : QStringLiteral("folder.png")));
    item->AddLabel(x + 4, 2, 190, senders[i % senders.size()], QString(), 14, 0xFF202020, {},
                   TTextAlign::Leading, QString(), nullptr, nullptr, QString());
    x = columns->ColumnX(1) - 4;
    item->AddLabel(x + 4, 2, columns->GetItem(1)->Width() - 10, subjects[i % subjects.size()], QString(), 14,
                   0xFF202020, {}, TTextAlign::Leading, QString(), nullptr, nullptr, QString());
    x = columns->ColumnX(2) - 4;
    // Days run from 28 down to 1 and start again at row 28; minutes run from 10 to 49 and keep two
    // digits.
    item->AddLabel(x + 4, 2, 130, QStringLiteral("%1.03.2026 10:%2").arg(28 - i % 28).arg(10 + i), QString(),
                   14, 0xFF202020, {}, TTextAlign::Leading, QString(), nullptr, nullptr, QString());
    x = columns->ColumnX(3) - 4;
    item->AddLabel(x + 4, 2, 70, QStringLiteral("%1 KB").arg(3 + i * 7), QString(), 14, 0xFF202020, {},
                   TTextAlign::Trailing, QString(), nullptr, nullptr, QString());
  }
  // The user colour is what the row returns to after a selection, while the background call paints
  // it now; both are needed.
  list.MultiItems->GetItem(5)->SetUserColor(qint32(0xFFFFF0D0));
  list.MultiItems->GetItem(5)->SetBackgroundColor(0xFFFFF0D0);
  list.ArangeItems();
  for (int i : {2, 3, 4, 7}) list.MultiItems->GetItem(i)->SetSelected(true);
  list.SetFocusedItem(list.MultiItems->GetItem(7));
  // Runs the event loop for a moment to let pending layout and paint events finish before the
  // grab.
  QTest::qWait(50);

  const QString file = QDir::current().absoluteFilePath(QStringLiteral("multi-list.png"));
  ASSERT_TRUE(form.grab().save(file));
  std::printf("%s\n", qPrintable(file));
  EXPECT_GT(QFileInfo(file).size(), 0);
}
