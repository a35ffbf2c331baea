#pragma once
// Which system cursor is showing, and matching foreign cursor pictures against the
// platform's cursors. A cursor handle here is the Qt cursor shape plus one (0: none), so
// that the handles of the system cursor table stay plain numbers.
#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>
#include <Qt>

#include "StreamClasses.h"

using TCursorHandle = qint32;

TCursorHandle CursorHandleOfShape(Qt::CursorShape Shape);

// The 32 x 32 pictures of the platform's cursors.
class TCursorImageList {
 public:
  void Clear() { FImages.clear(); }
  // Adds the picture with TransparentColor made transparent; answers its index.
  int AddMasked(const QImage& Image, QRgb TransparentColor);
  int Count() const { return int(FImages.size()); }
  QImage Image(int Index) const { return FImages.value(Index); }
  QIcon Icon(int Index) const;

 private:
  QList<QImage> FImages;
};

class TCursorItem : public TStreamableCollectionItem {
  VELMORA_CLASS(TCursorItem, TStreamableCollectionItem)
 public:
  explicit TCursorItem(TCollection* Collection);

  VELMORA_FIELD(QString, VclName)
  VELMORA_FIELD(qint32, VclCursor)
  VELMORA_FIELD(TCursorHandle, WindowsHandle)
  VELMORA_FIELD(QString, WindowsName)
  VELMORA_FIELD(TCursorHandle, ForeignHandle)
  // The pictures belong to the item; they are not part of its stored record.
  QImage Bitmap;
  QImage ForeignBitmap;
  QIcon WindowsIcon;
  QIcon RealIcon;
};

class TCursorItems : public TStreamableCollection {
  VELMORA_CLASS(TCursorItems, TStreamableCollection)
  VELMORA_COLLECTION_ITEMS(TCursorItem)
 public:
  TCursorItems() : TStreamableCollection(ItemClassOf<TCursorItem>()) {}
};

// One row of the system cursor table.
struct TSystemCursor {
  int Number;
  const char* Name;
  int VclCursor;
  Qt::CursorShape Shape;
};

class TCursorManager : public TStreamableClass {
  VELMORA_CLASS(TCursorManager, TStreamableClass)
 public:
  // Makes CursorImageList when there is none yet.
  explicit TCursorManager(TPersistent* AOwner = nullptr);

  VELMORA_FIELD_CHILD(TCursorItems, CursorItems)

  // The 14 system cursors ("OCR_NORMAL" 32512 ... "OCR_HELP" 32651).
  static const QList<TSystemCursor>& SystemCursors();

  void LoadCursor();
  const QList<TCursorHandle>& Handles() const { return FHandles; }
  // Rebuilds CursorItems and CursorImageList from the platform's 23 cursors.
  void LoadVclCursor();
  // The cursor showing now: the application's override cursor, else the cursor of the
  // widget under the pointer; 0 when neither tells.
  TCursorHandle GetCursorHandle() const;
  int GetCursorNumber() const;
  QString GetCursorName() const;
  int IndexOfWindowsCursorHandle(TCursorHandle aWindowsHandle) const;
  int VclCursorOfWindowsHandle(TCursorHandle aWindowsHandle) const;
  // Table names without regard to case; 0 for any other.
  static int CursorNameToVclCursor(const QString& Name);
  // Compares the picture with each item's (rows and columns but the last, 24-bit colour);
  // at the first match the item keeps aForeignHandle. -1 without a picture, when neither
  // side is 32 or without a match.
  int IndexOfForeignBitmap(TCursorHandle aForeignHandle, const QImage* aBitmap);

 private:
  QList<TCursorHandle> FHandles;
};

extern TCursorManager* CursorManager;
extern TCursorImageList* CursorImageList;
