#pragma once
// The client framework's image routines: image files into image lists, images between lists,
// streams and texts, list images drawn into button glyphs and paint boxes, captures of the
// screen and of windows, thumbnails for list cells, numbers drawn into PNG images and the
// scrambling of PNG files. Bitmaps, PNG and Graphics32 images are QImages; image lists are
// the VCL image lists of the GUI layer; JPEG images are their file bytes.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <memory>

#include "FmxTypes.h"

class QPainter;
class QWidget;
class TMemoryStream;
class VclImageList;
class VclPngImageList;

// The 40-byte header of a device-independent bitmap.
struct TBitmapInfoHeader {
  quint32 biSize = 0;
  qint32 biWidth = 0;
  qint32 biHeight = 0;
  quint16 biPlanes = 0;
  quint16 biBitCount = 0;
  quint32 biCompression = 0;
  quint32 biSizeImage = 0;
  qint32 biXPelsPerMeter = 0;
  qint32 biYPelsPerMeter = 0;
  quint32 biClrUsed = 0;
  quint32 biClrImportant = 0;
};

class TImageManager {
 public:
  // Loading into image lists.
  bool LoadBitmapInImageList(const QString& FileName, VclImageList* ImageList, int& ImageIndex,
                             TColor MaskColor, int ReplaceIndex);
  bool LoadBitmapInImageListEx(const QString& FileName, VclImageList* ImageList, int& ImageIndex, bool Load,
                               int& Counter);
  bool LoadAllBitmapsFromFolderInImageList(const QString& Path, VclPngImageList* ImageList);
  int AddImageFromListToList(VclImageList* FromImageList, VclImageList* ToImageList, int Index);
  void FillDefaultColorsInImageList(VclImageList*) {}

  // Image files into bitmaps and PNG images.
  void LoadImageAndDrawToBitmap(const QString& aFileName, QImage* aBitmap);
  // A null image when the file does not exist.
  QImage LoadImageAndTakeToBitmap(const QString& aFileName, bool ShowError);
  void LoadImageAndAssignToPNGObject(const QString& aFileName, QImage* aPNGObject);
  void ConvertBMPToPNG(const QImage& Bitmap, QImage* PNGObject);
  QImage LoadDefaultFoto();

  // Streams and texts.
  void LoadBitmatFromStreamAndPutToImageList(TMemoryStream& F, VclImageList* ImageList, int& ItemIndex,
                                             int aWidth, int aHeigth, bool InvertEmpty);
  void LoadBitmatFromImageListAndPutToStream(TMemoryStream& F, VclImageList* ImageList, int ImageIndex,
                                             int aWidth, int aHeigth, bool InvertEmpty);
  void ImageListLoadFromStream(VclImageList* aImageList, TMemoryStream* aStream);
  void ImageListSaveToStream(VclImageList* aImageList, TMemoryStream* aStream);
  void StringBitmapsToImageList(const QString& S, VclPngImageList* ImageList);
  QString ImageListBitmapsToString(VclPngImageList* ImageList);
  QString BitmapToString(const QImage& aBitmap);
  bool StringToBitmap(QImage* aBitmap, const QString& S);

  // Drawing.
  void AssignBitmapFromImageList(QImage* aBitmap, VclImageList* aImageList, int aImageIndex);
  // The glyph strip of a four-state bitmap button: four copies, 16 pixels apart.
  void DrawImageListBitmapToBitBtn(QImage* aBitmap, VclImageList* aImageList, int aImageIndex);
  // Draws into the paint box's painter at (0, 0).
  void DrawDialogIcon(VclPngImageList* aImageList, QPainter* aPaintBox, int aImageIndex);
  void DoBitmapTransparent(QImage* aBitmap, TColor aColor);
  bool CopyBitmapPixelToPngPixel(const QImage* aBitmap, QImage* aPngObject, TColor TransparentColor);
  void DrawValueInPng(QImage* aPngObject, const QString& Value, TColor ValueColor, int FontSize);
  void DrawValueInPngImageList(VclPngImageList* aPngImageList, int aPngIndex, const QString& Value,
                               TColor ValueColor, int FontSize);
  // Qt's smooth scaling stands in for the stretch filters.
  void CalcThumbNailBitmap(const QImage& SourceBitmap, QImage& TargetBitmap, QColor ClearColor);
  // The thumbnail is made (or remade on Refresh) for the cell less 2 and drawn at (1, 1).
  void DrawBitmapToCell(TColor Color, QPainter& TargetCanvas, const QRect& CellRect,
                        const QImage* OriginalBitmap, std::unique_ptr<QImage>& ThumbBitmap, int Position,
                        bool Refresh);

  // Captures.
  void PutFormImageToClipboad(QWidget* aForm);
  void PutControlImageToClipboad(QWidget* aForm);
  bool SaveFormRectToFile(QWidget* aForm, const QRect& aRect, const QString& aFileName);
  bool SaveScreenRectToFile(const QRect& aRect, const QString& aFileName);
  bool SaveActiveFormImageToFile(const QString& FileName);
  QImage SaveScreenToBitmap();
  bool SaveScreenToBitmap(QImage* aBitmap);
  // The window AHandle (0: the whole screen).
  bool SaveScreenToBitmap(QImage* aBitmap, quintptr AHandle);
  bool SaveFormToBitmap(QWidget* aForm, QImage* aBitmap);
  bool SaveMonitorToBitmap(QImage* aBitmap, int MonitorNumber, bool Debug);
  QByteArray SaveScreenToJPeg();
  QByteArray SaveScreenRectToJPeg(const QRect& Rect);
  QImage SaveScreen(int X1, int Y1, int X2, int Y2);
  bool GetBitmapInfoHeader(const QImage& Bitmap, TBitmapInfoHeader& BitmapInfoHeader);

  // Information.
  QString GetBitmapPixelFormatStr(const QImage& aBitmap);
  QString GetBitmapTransparentModeStr(const QImage& aBitmap);
  int GetBoolImageIndex(bool aBool);

  // Scrambling: both answer the file's bytes, changed when the file was not yet in the wanted
  // state; empty unless the file exists and ends with ".PNG" (case ignored).
  QByteArray CryptPngFile(const QString& FileName);
  QByteArray UnCryptPngFile(const QString& FileName);
};

extern TImageManager* ImageManager;
extern QString ImageErrorText;
extern int ImageErrorCount;
extern int iiBoolTrue;
extern int iiBoolFalse;
// The program-wide image list of the VCL windows' action lists and pop-up menus; the client
// never makes it, so their actions and menus have no images.
extern VclImageList* SharedImageList;

// The key of the PNG scrambling: the deployment setting "PngPassPhrase", 9 characters drawn
// from a cryptographic random source at first start.
QString PngPassPhrase();

// A stream's bytes as a text of as many characters, two bytes in each (the rest zero), and back.
QString BytesToPackedString(const QByteArray& Bytes);
QByteArray PackedStringToBytes(const QString& S);
