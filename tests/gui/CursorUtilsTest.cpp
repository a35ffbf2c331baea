// The cursor manager: the system cursor table, the platform's cursors and the comparison of
// foreign cursor pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QWidget>

#include "CursorUtils.h"
#include "ProtocolUtils.h"

TEST(CursorManager, NamesOfTheSystemTable) {
  struct Row {
    const char* Name;
    int Vcl;
  };
  for (const Row& r : {Row{"ocr_hand", -21}, Row{"OCR_NORMAL", 0}, Row{"Ocr_SizeAll", -22}, Row{"OCR_NO", -1},
                       Row{"OCR_HELP", -20}, Row{"OCR_UNKNOWN", 0}, Row{"", 0}})
    EXPECT_EQ(TCursorManager::CursorNameToVclCursor(QString::fromLatin1(r.Name)), r.Vcl) << r.Name;
  EXPECT_EQ(TCursorManager::SystemCursors().size(), 14);
}

TEST(CursorManager, TheCursorShowingNow) {
  TCursorManager m;
  m.LoadCursor();
  ASSERT_EQ(m.Handles().size(), 14);
  QWidget w;
  w.setGeometry(100, 100, 100, 100);
  w.setCursor(Qt::IBeamCursor);
  w.show();
  QCursor::setPos(150, 150);
  EXPECT_EQ(m.GetCursorNumber(), 32513);
  EXPECT_EQ(m.GetCursorName(), QStringLiteral("OCR_IBEAM"));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  EXPECT_EQ(m.GetCursorName(), QStringLiteral("OCR_WAIT"));
  QApplication::restoreOverrideCursor();
  w.setCursor(Qt::SplitHCursor);  // not in the table
  EXPECT_EQ(m.GetCursorNumber(), 0);
  EXPECT_EQ(m.GetCursorName(), QStringLiteral("Unknown Cursor"));
}

TEST(CursorManager, LoadVclCursorBuildsItemsAndPictures) {
  ASSERT_NE(CursorManager, nullptr);
  ASSERT_NE(CursorImageList, nullptr);
  TCursorManager m;
  m.LoadVclCursor();
  m.LoadVclCursor();  // rebuilt, not added twice
  ASSERT_EQ(m.CursorItems()->Count(), 23);
  EXPECT_EQ(CursorImageList->Count(), 23);
  EXPECT_EQ(m.CursorItems()->GetItem(0)->VclName(), QStringLiteral("crDefault"));
  EXPECT_EQ(m.CursorItems()->GetItem(5)->VclCursor(), -22);
  EXPECT_EQ(m.CursorItems()->GetItem(21)->VclName(), QStringLiteral("crHandPoint"));
  const TCursorHandle hand = CursorHandleOfShape(Qt::PointingHandCursor);
  EXPECT_EQ(m.IndexOfWindowsCursorHandle(hand), 21);
  EXPECT_EQ(m.VclCursorOfWindowsHandle(hand), -21);
  EXPECT_EQ(m.VclCursorOfWindowsHandle(9999), 0);
  EXPECT_EQ(m.IndexOfWindowsCursorHandle(9999), -1);
  const QImage first = CursorImageList->Image(0);
  EXPECT_EQ(first.size(), QSize(32, 32));
  EXPECT_EQ(qAlpha(first.pixel(3, 3)), 0);  // white is the transparent colour
  EXPECT_FALSE(m.CursorItems()->GetItem(0)->RealIcon.isNull());
}

TEST(CursorManager, ForeignBitmapsAreComparedWithoutTheLastRowAndColumn) {
  TCursorManager m;
  m.LoadVclCursor();
  // Make the hand's picture distinct from the others (which stay white here).
  TCursorItem* hand = m.CursorItems()->GetItem(21);
  for (int i = 0; i < m.CursorItems()->Count(); ++i) {
    m.CursorItems()->GetItem(i)->Bitmap.fill(Qt::white);
    m.CursorItems()->GetItem(i)->Bitmap.setPixel(i, i, qRgb(0, 0, 0));
  }
  QImage foreign = hand->Bitmap.copy();
  foreign.setPixel(31, 5, qRgb(255, 0, 0));  // the last column is not compared
  foreign.setPixel(5, 31, qRgb(255, 0, 0));  // nor the last row
  EXPECT_EQ(m.IndexOfForeignBitmap(77, &foreign), 21);
  EXPECT_EQ(hand->ForeignHandle(), 77);

  foreign.setPixel(30, 30, qRgb(255, 0, 0));
  EXPECT_EQ(m.IndexOfForeignBitmap(78, &foreign), -1);

  // Only one side must be 32: a 16 x 32 picture is compared (on its own width).
  QImage narrow = m.CursorItems()->GetItem(3)->Bitmap.copy(0, 0, 16, 32);
  EXPECT_EQ(m.IndexOfForeignBitmap(79, &narrow), 3);
  EXPECT_EQ(m.CursorItems()->GetItem(3)->ForeignHandle(), 79);
  QImage small(16, 16, QImage::Format_RGB32);
  small.fill(Qt::white);
  EXPECT_EQ(m.IndexOfForeignBitmap(80, &small), -1);
  EXPECT_EQ(m.IndexOfForeignBitmap(81, nullptr), -1);

  // A picture taller than the items' runs out of their rows: reported, no match.
  std::vector<QString> reported;
  auto previous = ProtocolManager->OnSendProtocol;
  ProtocolManager->OnSendProtocol = [&](TProtocolManager*, TProtocolClassPtr e) {
    if (e->ProtocolType == ptException) reported.push_back(e->Text);
  };
  QImage tall(32, 40, QImage::Format_RGB32);
  tall.fill(Qt::white);
  for (int i = 0; i < m.CursorItems()->Count(); ++i) m.CursorItems()->GetItem(i)->Bitmap.fill(Qt::white);
  EXPECT_EQ(m.IndexOfForeignBitmap(82, &tall), -1);
  ProtocolManager->OnSendProtocol = previous;
  ASSERT_EQ(reported.size(), 23u);
  EXPECT_EQ(reported.front(), QStringLiteral("0 32 Scan line index out of range"));
}
