/*
 * Tells which cursor Qt is showing, as a Windows cursor number or name, and finds the known cursor
 * that a foreign picture shows. Both rest on handles made from Qt shapes: LoadCursor lists those
 * of the system table in row order, and LoadVclCursor builds items that join a handle with a VCL
 * number and a picture. On a new manager the lookups by number, handle or picture find nothing
 * until the matching load has run. The pictures also go into the global CursorImageList, which the
 * managers share.
 */
#include "CursorUtils.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "ProtocolUtils.h"
#include "VclImageList.h"

TCursorManager* CursorManager = nullptr;
TCursorImageList* CursorImageList = nullptr;

VELMORA_PROPERTIES(TCursorItem, published<&Self::FVclName>("VclName"),
                   published<&Self::FVclCursor>("VclCursor"),
                   published<&Self::FWindowsHandle>("WindowsHandle"),
                   published<&Self::FWindowsName>("WindowsName"),
                   published<&Self::FForeignHandle>("ForeignHandle"))
VELMORA_PROPERTIES(TCursorItems)
VELMORA_PROPERTIES(TCursorManager, published<&Self::FCursorItems>("CursorItems"))

TCursorHandle CursorHandleOfShape(Qt::CursorShape Shape) {
  // Qt::ArrowCursor is 0, so without the added one the plain arrow would look like "no cursor".
  // The arrow becomes 1, Qt::IBeamCursor (4) becomes 5.
  return TCursorHandle(Shape) + 1;
}

int TCursorImageList::AddMasked(const QImage& Image, QRgb TransparentColor) {
  FImages.append(MaskedImage(Image, TransparentColor));
  // Positions count from 0 again after Clear, so an index kept from before may then name another
  // picture.
  return int(FImages.size()) - 1;
}

QIcon TCursorImageList::Icon(int Index) const {
  if (Index < 0 || Index >= FImages.size()) return QIcon();
  return QIcon(QPixmap::fromImage(FImages.at(Index)));
}

TCursorItem::TCursorItem(TCollection* Collection) : TStreamableCollectionItem(Collection) {
  // White is the colour LoadVclCursor masks out, so an item that gets no picture drawn ends up
  // with a fully transparent icon.
  Bitmap = QImage(32, 32, QImage::Format_RGB32);
  Bitmap.fill(Qt::white);
  ForeignBitmap = Bitmap;
}

const QList<TSystemCursor>& TCursorManager::SystemCursors() {
  // Row order matters: GetCursorNumber uses a position in FHandles as a row of this table. A shape
  // stands in one row only, so a handle leads to one number.
  static const QList<TSystemCursor> table = {
      {32512, "OCR_NORMAL", 0, Qt::ArrowCursor},        {32513, "OCR_IBEAM", -4, Qt::IBeamCursor},
      {32514, "OCR_WAIT", -11, Qt::WaitCursor},         {32515, "OCR_CROSS", -3, Qt::CrossCursor},
      {32516, "OCR_UP", -10, Qt::UpArrowCursor},        {32642, "OCR_SIZENWSE", -8, Qt::SizeFDiagCursor},
      {32643, "OCR_SIZENESW", -6, Qt::SizeBDiagCursor}, {32644, "OCR_SIZEWE", -9, Qt::SizeHorCursor},
      {32645, "OCR_SIZENS", -7, Qt::SizeVerCursor},     {32646, "OCR_SIZEALL", -22, Qt::SizeAllCursor},
      {32648, "OCR_NO", -1, Qt::ForbiddenCursor},       {32649, "OCR_HAND", -21, Qt::PointingHandCursor},
      {32650, "OCR_APPSTARTING", -19, Qt::BusyCursor},  {32651, "OCR_HELP", -20, Qt::WhatsThisCursor},
  };
  return table;
}

TCursorManager::TCursorManager(TPersistent* AOwner) : TStreamableClass(AOwner) {
  FCursorItems = std::make_unique<TCursorItems>();
  if (!CursorImageList) CursorImageList = new TCursorImageList;
}

void TCursorManager::LoadCursor() {
  FHandles.clear();
  for (const TSystemCursor& c : SystemCursors()) FHandles.append(CursorHandleOfShape(c.Shape));
}

void TCursorManager::LoadVclCursor() {
  struct VclCursorRow {
    const char* Name;
    int Number;
    Qt::CursorShape Shape;
  };
  // Several shapes occur more than once, and the lookup by handle takes the first row. The arrow's
  // handle 1 therefore gives crDefault (0), not crArrow (-2); moving rows changes such answers.
  static const VclCursorRow rows[] = {
      {"crDefault", 0, Qt::ArrowCursor},        {"crNone", -1, Qt::BlankCursor},
      {"crArrow", -2, Qt::ArrowCursor},         {"crCross", -3, Qt::CrossCursor},
      {"crIBeam", -4, Qt::IBeamCursor},         {"crSize", -22, Qt::SizeAllCursor},
      {"crSizeNESW", -6, Qt::SizeBDiagCursor},  {"crSizeNS", -7, Qt::SizeVerCursor},
      {"crSizeNWSE", -8, Qt::SizeFDiagCursor},  {"crSizeWE", -9, Qt::SizeHorCursor},
      {"crUpArrow", -10, Qt::UpArrowCursor},    {"crHourGlass", -11, Qt::WaitCursor},
      {"crDrag", -12, Qt::DragCopyCursor},      {"crNoDrop", -13, Qt::ForbiddenCursor},
      {"crHSplit", -14, Qt::SplitHCursor},      {"crVSplit", -15, Qt::SplitVCursor},
      {"crMultiDrag", -16, Qt::DragMoveCursor}, {"crSQLWait", -17, Qt::BusyCursor},
      {"crNo", -18, Qt::ForbiddenCursor},       {"crAppStart", -19, Qt::BusyCursor},
      {"crHelp", -20, Qt::WhatsThisCursor},     {"crHandPoint", -21, Qt::PointingHandCursor},
      {"crSizeAll", -22, Qt::SizeAllCursor},
  };
  FCursorItems->Clear();
  if (!CursorImageList) CursorImageList = new TCursorImageList;
  // Items and pictures are emptied together, so that the picture added for an item below gets the
  // same index as the item.
  CursorImageList->Clear();
  for (const VclCursorRow& r : rows) {
    TCursorItem* item = FCursorItems->Add();
    item->SetVclName(QString::fromLatin1(r.Name));
    item->SetVclCursor(r.Number);
    item->SetWindowsHandle(CursorHandleOfShape(r.Shape));
    // Qt draws its standard cursors itself and hands out no picture: those stay white.
    const QPixmap picture = QCursor(r.Shape).pixmap();
    item->WindowsIcon = picture.isNull() ? QIcon() : QIcon(picture);
    if (!picture.isNull()) {
      // The painter lives in this block only, so drawing has ended before AddMasked reads the
      // bitmap.
      QPainter p(&item->Bitmap);
      p.drawPixmap(0, 0, picture);
    }
    const int index = CursorImageList->AddMasked(item->Bitmap, qRgb(255, 255, 255));
    item->RealIcon = CursorImageList->Icon(index);
  }
}

TCursorHandle TCursorManager::GetCursorHandle() const {
  // Override cursor and widgets exist only under a QApplication; a console program gets 0 here.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
  if (const QCursor* c = QApplication::overrideCursor()) return CursorHandleOfShape(c->shape());
  if (QWidget* w = QApplication::widgetAt(QCursor::pos())) return CursorHandleOfShape(w->cursor().shape());
  return 0;
}

int TCursorManager::GetCursorNumber() const {
  const TCursorHandle h = GetCursorHandle();
  if (h == 0) return 0;
  // A text cursor has handle 5, which LoadCursor put at position 1, so row 1 answers 32513. Shapes
  // outside the system table, such as the splitters, give 0, and so does everything before
  // LoadCursor has run.
  const int i = int(FHandles.indexOf(h));
  return i >= 0 ? SystemCursors().at(i).Number : 0;
}

QString TCursorManager::GetCursorName() const {
  const int n = GetCursorNumber();
  for (const TSystemCursor& c : SystemCursors())
    if (c.Number == n) return QString::fromLatin1(c.Name);
  // Reached for number 0 as well, since no row of the table carries it.
  return QStringLiteral("Unknown Cursor");
}

int TCursorManager::IndexOfWindowsCursorHandle(TCursorHandle aWindowsHandle) const {
  for (int i = 0; i < FCursorItems->Count(); ++i)
    if (FCursorItems->GetItem(i)->WindowsHandle() == aWindowsHandle) return i;
  return -1;
}

// An unknown handle answers 0, the same as crDefault; use IndexOfWindowsCursorHandle to tell the
// two apart.
int TCursorManager::VclCursorOfWindowsHandle(TCursorHandle aWindowsHandle) const {
  const int i = IndexOfWindowsCursorHandle(aWindowsHandle);
  return i >= 0 ? FCursorItems->GetItem(i)->VclCursor() : 0;
}

int TCursorManager::CursorNameToVclCursor(const QString& Name) {
  for (const TSystemCursor& c : SystemCursors())
    if (Name.compare(QLatin1String(c.Name), Qt::CaseInsensitive) == 0) return c.VclCursor;
  return 0;
}

int TCursorManager::IndexOfForeignBitmap(TCursorHandle aForeignHandle, const QImage* aBitmap) {
  if (!aBitmap || aBitmap->isNull()) return -1;
  // One side of 32 is enough: 48 x 32 goes on to the comparison, 48 x 48 does not.
  if (aBitmap->width() != 32 && aBitmap->height() != 32) return -1;
  const QImage foreign = aBitmap->convertToFormat(QImage::Format_RGB32);
  for (int i = 0; i < FCursorItems->Count(); ++i) {
    TCursorItem* item = FCursorItems->GetItem(i);
    const QImage own = item->Bitmap.convertToFormat(QImage::Format_RGB32);
    bool same = true;
    // For 32 x 32 this compares rows and columns 0 to 30. The break below leaves only the inner
    // loop; the test of same ends the outer one.
    for (int y = 0; same && y <= foreign.height() - 2; ++y) {
      for (int x = 0; x <= foreign.width() - 2; ++x) {
        // A picture larger than the item's in one direction runs out of its rows or columns.
        if (y >= own.height() || x >= own.width()) {
          ProtocolManager->SendToMainThread(
              ptException, QStringLiteral("%1 %2 Scan line index out of range").arg(x).arg(y));
          same = false;
          break;
        }
        // The top byte is masked off because it holds alpha and no colour.
        if ((own.pixel(x, y) & 0x00FFFFFF) != (foreign.pixel(x, y) & 0x00FFFFFF)) {
          same = false;
          break;
        }
      }
    }
    if (same) {
      // Items with equal pictures are not told apart: the first one gets the handle, and a later
      // match on the same item replaces it.
      item->SetForeignHandle(aForeignHandle);
      return i;
    }
  }
  return -1;
}
