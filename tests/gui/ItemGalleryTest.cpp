// A picture of a list of painted rows with one row hovered and a pop-up list beside it, written
// into the build folder for a look by eye (ctest -L screens). It fails only when no picture is
// written.
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <memory>

#include "FmxContainers.h"
#include "FmxForms.h"
#include "FmxItems.h"

namespace {

// Fills a scrolling list with 500 painted rows, moves the mouse over one, and then opens a pop-up
// list on top. One picture is saved after each of the two steps. Both are taken from the desktop
// rather than from the form, because the pop-up is a window of its own and would be absent from a
// rendering of the form. Glyph paints the icon and AddRow builds a row from its cells; rows are
// arranged only once all of them exist.
QImage Glyph(QColor Color) {
  QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Color);
  p.setPen(Color.darker(140));
  p.drawRoundedRect(QRectF(1.5, 3.5, 13, 10), 2, 2);
  return image;
}

FmxRectangleItem* AddRow(FmxItemView* View, const QStringList& Cells, const QImage& Icon, bool Check) {
  auto* row = new FmxRectangleItem(View);
  row->SetHeight(26);
  row->SetFillColor(0xFFFFFFFF);
  row->SetStrokeKind(TBrushKind::None);
  row->SetClipChildren(true);
  // The two trigger texts tie the fill to the hover state: white turns to light blue when the
  // mouse enters, and the second condition leads back.
  row->AddColorAnimation(QStringLiteral("Fill.Color"), 0xFFFFFFFF, 0xFFDCEEFF,
                         QStringLiteral("IsMouseOver=true"), QStringLiteral("IsMouseOver=false"));
  FmxImage* image = Fmx::createImage(row);
  image->SetBounds(6, 5, 16, 16);
  image->SetBitmap(Icon);
  // The value 30 also marks the first cell, which is bold and 150 wide. The cells start at 30, 190
  // and 390; these whole numbers are exact in a float, so comparing with == holds.
  float x = 30;
  for (const QString& text : Cells) {
    FmxLabel* label = Fmx::createLabel(row);
    label->SetBounds(x, 1, x == 30 ? 150 : 190, 24);
    label->SetFont(Fmx::fmxFont(QStringLiteral("Calibri"), 13, x == 30));
    label->SetFontColor(0xFF303030);
    label->SetText(text);
    x += x == 30 ? 160 : 200;
  }
  if (Check) {
    FmxCheckBox* check = Fmx::createCheckBox(row);
    check->SetBounds(560, 4, 60, 18);
    check->SetIsChecked(true);
  }
  FmxLine* line = Fmx::createLine(row);
  line->SetLineType(TLineType::Bottom);
  line->SetStrokeColor(0xFFF0F0F0);
  line->SetAlign(TAlignLayout::Bottom);
  line->SetHeight(1);
  return row;
}

}  // namespace

TEST(ItemGallery, WritesAPictureOfRowsAndAPopup) {
  auto form = std::make_unique<FmxForm>();
  form->setGeometry(40, 40, 660, 420);
  form->BaseRectangle()->SetFillColor(0xFFF5F5F5);
  auto* box = new FmxScrollBox(form.get());
  box->SetBounds(10, 10, 640, 400);
  auto* view = new FmxItemView(box);
  const QStringList senders = {QStringLiteral("Anna Beispiel"), QStringLiteral("Bernd Muster"),
                               QStringLiteral("Clara Probe"), QStringLiteral("Dieter Test")};
  view->BeginUpdate();
  // The remainders vary the rows: four senders in turn, days 01 to 28 padded to two digits, a
  // second icon colour on each third row and a check box on each fifth.
  for (int i = 0; i < 500; ++i)
    AddRow(view,
           {senders[i % 4], QStringLiteral("Betreff Nummer %1 – Übersicht").arg(i + 1),
            QStringLiteral("%1.12.2026").arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
           Glyph(i % 3 ? QColor(0x2A96FF) : QColor(0xE0A030)), i % 5 == 0);
  view->EndUpdate();
  view->ArrangeRows(1, 620);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  // y = 88 falls into the fourth row, and x = 300 into its second cell.
  QTest::mouseMove(view, QPoint(300, 3 * 26 + 10));
  // Gives the hover animation time to run before the grab.
  QTest::qWait(100);
  // The frame's rectangle is in desktop coordinates, as grabWindow(0) needs it. The second grab
  // uses it again, so the form must not move in between.
  const QRect area = form->frameGeometry();
  const QImage hovered =
      form->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
  ASSERT_TRUE(hovered.save(QDir::current().absoluteFilePath(QStringLiteral("gui-rows-hover.png"))));

  auto* popup = new FmxPopupForm(form.get());
  popup->resize(220, 160);
  Fmx::setRoundedShape(popup, 8);
  popup->BaseRectangle()->SetStroke(FmxStrokeBrush{TBrushKind::Solid, 0xFFC0C0C0, 1, TStrokeDash::Solid});
  popup->BaseRectangle()->SetXRadius(8);
  popup->BaseRectangle()->SetYRadius(8);
  auto* popupBox = new FmxScrollBox(popup);
  // Inset by 4 pixels on each side of the 220 x 160 pop-up, which keeps the rows off its border.
  popupBox->SetBounds(4, 4, 212, 152);
  auto* popupView = new FmxItemView(popupBox);
  for (const QString& text : {QStringLiteral("Antworten"), QStringLiteral("Weiterleiten"),
                              QStringLiteral("Als gelesen markieren"), QStringLiteral("Löschen")}) {
    auto* row = new FmxRectangleItem(popupView);
    row->SetHeight(28);
    row->SetStrokeKind(TBrushKind::None);
    // This row is painted in the hover colour by hand, since the mouse is not moved over the
    // pop-up.
    row->SetFillColor(text == QLatin1String("Weiterleiten") ? 0xFFDCEEFF : 0xFFFFFFFF);
    FmxLabel* label = Fmx::createLabel(row);
    label->SetAlign(TAlignLayout::Client);
    label->SetMargins(10, 0, 0, 0);
    label->SetFont(Fmx::fmxFont(QStringLiteral("Calibri"), 13));
    label->SetText(text);
  }
  popupView->ArrangeRows(0, 212);
  // The pop-up is a top-level window and is moved in global coordinates, hence the mapping from
  // the form.
  popup->move(form->mapToGlobal(QPoint(400, 150)));
  popup->Popup();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
  QTest::qWait(200);

  const QImage shot =
      form->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
  const QString file = QDir::current().absoluteFilePath(QStringLiteral("gui-rows-popup.png"));
  ASSERT_TRUE(shot.save(file));
  popup->close();
}
