// Screens for a look by eye (ctest -L screens): a list panel with a hovered and a selected row,
// an expanded caption panel and the drop-down with its direction indicator open, written as
// PNG files into the build folder. It fails only when nothing is written.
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
#include "InfoPanelsUtils.h"
#include "MyControlsDart.h"
#include "MyControlsUtils.h"

namespace {

// Draws one form with sample controls, drives it with simulated mouse input and saves two pictures
// of it, one before and one after the drop-down opens. The rows, panels and drop-down are all
// built before the form is shown, and the clicks wait until the window is exposed. Save grabs the
// form's pixels into the current directory, prints the path for the person looking, and succeeds
// only if the file was written and has bytes in it.
bool Save(QWidget* Form, const QString& Name) {
  const QString file = QDir::current().absoluteFilePath(Name);
  const bool saved = Form->grab().save(file);
  if (saved) std::printf("%s\n", qPrintable(file));
  return saved && QFileInfo(file).size() > 0;
}

}  // namespace

TEST(ListPanelScreens, WritesAListPanelWithHoveredAndSelectedRowsAndAnExpandedCaptionPanel) {
  InstallGuiServices();
  // The glyph folder is set and filled before the rows are built, because they ask GlyphFile for
  // their images as they are added.
  GlyphFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/Images");
  glyphs::writeMissingDrawnGlyphs(GlyphFolder + QStringLiteral("/16x16"));
  FmxForm form;
  form.resize(760, 420);
  form.BaseRectangle()->SetFillColor(0xFFF3F3F3);
  FmxControl* root = form.BaseRectangle();

  CreateLabel(&form, root, QStringLiteral("Liste"), 20, 10, 0, QString(), 14, 0xFF505050, fsBold,
              TTextAlign::Leading, false, 0, 0);
  // The list and the drop-down below are locals declared after the form, so they are destroyed
  // before it.
  TListPanel list(&form, root, 20, 36, 260, 300, 0xFFFFFFFF, 0xFFF0FFFF, 0xFFC0C0C0);
  const QStringList names{"Posteingang", "Postausgang", "Gesendet", "Entwürfe",
                          "Papierkorb",  "Archiv",      "Spam",     "Rechnungen"};
  const QStringList glyphNames{"mail.png",    "folder.png", "folder.png", "folder.png",
                               "garbage.png", "folder.png", "folder.png", "folder.png"};
  for (int i = 0; i < names.size(); ++i) {
    TInfoItem* item = list.AddItem(26, false, i == 4, QByteArray::number(i));
    item->Caption = names[i];
    item->AddImage(6, 5, 16, 16, GlyphFile(glyphNames[i]));
    item->AddLabel(28, 3, 200, names[i], QString(), 14, 0xFF202020, {}, TTextAlign::Leading, QString(),
                   nullptr, nullptr, QString());
  }
  list.InfoItems->GetItem(6)->SetEnabled(false);
  list.ArangeItems();

  TFloatRectangle* caption =
      new TFloatRectangle(&form, root, 310, 36, 420, 30, 150, 0xFFE3ECF7, 0xFFFFFFFF, QStringLiteral("Konto"),
                          QString(), 15, 0xFF203040, fsBold, TTextAlign::Leading, QString());
  CreateLabel(&form, caption->ContentRectangle(), QStringLiteral("Inhalt des aufgeklappten Abschnitts"), 12,
              12, 0, QString(), 14, 0xFF303030, {}, TTextAlign::Leading, false, 0, 0);
  // Never told to expand, so the pictures show a closed panel below the open one.
  TFloatRectangle* closed = new TFloatRectangle(&form, root, 310, 240, 420, 30, 80, 0xFFE3ECF7, 0xFFFFFFFF,
                                                QStringLiteral("Zugeklappt"), QString(), 15, 0xFF203040,
                                                fsBold, TTextAlign::Leading, QString());
  Q_UNUSED(closed);

  FmxRectangle* anchor = CreateRectangle(&form, root, 0xFFFFFFFF, 310, 300, 180, 24, nullptr);
  anchor->SetStrokeKind(TBrushKind::Solid);
  anchor->SetStrokeColor(0xFFC0C0C0);
  TDirectionDropDown drop(&form, root, 220, 60, root, 500, 304, 0xFF2A96FF, 0xFFFFFFFF, 0xFF1070D0);
  drop.Anchor = anchor->Widget();

  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  FmxItemView* view = FmxItemView::Of(list.ScrollBox);
  // Looks the row's place up on each call, so it follows the current layout. The 12 down is close
  // to the middle of a row added with 26.
  auto at = [&](int Row) {
    return (list.InfoItems->GetItem(Row)->Rectangle->ViewRect().topLeft() + QPointF(120, 12)).toPoint();
  };
  // The click comes first and the move last: row 1 ends up selected while the pointer rests on row
  // 3, which gives both looks in one picture.
  QTest::mouseClick(view, Qt::LeftButton, {}, at(1));
  caption->SetExpanded(true);
  QTest::mouseMove(view, at(3));
  QCoreApplication::processEvents();
  EXPECT_TRUE(Save(&form, QStringLiteral("list-panel.png")));

  drop.Open();
  QCoreApplication::processEvents();
  EXPECT_TRUE(Save(&form, QStringLiteral("list-panel-drop-down.png")));
  // The folder is a global; clearing it keeps this path from reaching later tests in the same
  // process.
  GlyphFolder.clear();
}
