/*
 * Moves images between files, image lists, streams, strings, the screen and the clipboard. Loading
 * goes by file extension; failures are collected in a shared error text and counter, shown to the
 * user or sent to the log, depending on their kind. Stream and string forms store BMP or PNG data
 * back to back without separators, so reading depends on finding the length of an image from its
 * own bytes, and each reader must match its writer's header and flag. PNG lists pass their data on
 * unchanged, while plain lists work with a mask colour.
 */
#include "ImageManagerUtils.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QWidget>
#include <QtEndian>
#include <cmath>
#include <cstring>

#include "ApplicationUtils.h"
#include "AtomicFile.h"
#include "CryptUtils.h"
#include "DataRoot.h"
#include "DialogService.h"
#include "PngImageListUtils.h"
#include "ProtocolUtils.h"
#include "SpeicherManagerUtils.h"
#include "StreamUtils.h"
#include "VclImageList.h"

TImageManager* ImageManager = nullptr;
// Text and counter grow together in logFailure, but LoadBitmatFromImageListAndPutToStream raises
// the counter alone, so the count can exceed the lines. Nothing in the methods below resets them.
QString ImageErrorText;
int ImageErrorCount = 0;
int iiBoolTrue = 0;
int iiBoolFalse = 0;
VclImageList* SharedImageList = nullptr;

namespace {

const QByteArray PngSignature("\x89PNG\r\n\x1a\n", 8);
// The same colour as the TColor 0xFF00FF used further down: red and blue are equal, so the
// different byte orders of the two types do not matter.
constexpr QRgb Fuchsia = 0xFFFF00FF;
// A BMP file header is 14 bytes; its size field sits at offset 2.
constexpr int BmpFileHeaderSize = 14;

void logFailure(const QString& Line) {
  ++ImageErrorCount;
  ImageErrorText += Line + QStringLiteral("\r\n");
}

// TColor keeps red in its lowest byte and QRgb keeps blue there, so the value has to be converted:
// 0x0000FF is red.
QRgb rgbOf(TColor Color) {
  return Fmx::vclColor(Color).rgb();
}

QString upperSuffix(const QString& FileName) {
  return QFileInfo(FileName).suffix().toUpper();
}

// Converting to RGB888 first makes the file 24 bits per pixel whatever the source was, and drops
// transparency. A null image gives an empty array.
QByteArray bmpBytes(const QImage& Bitmap) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  Bitmap.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP");
  return bytes;
}

// One BMP file from the stream's position; its length comes from its own header and must lie
// within the bytes left.
bool readBmp(TMemoryStream& F, QImage& Bitmap) {
  // Peek leaves the position alone, so a refused header does not move the stream.
  const char* head = F.Peek(BmpFileHeaderSize);
  if (!head || head[0] != 'B' || head[1] != 'M') return false;
  quint32 size = 0;
  std::memcpy(&size, head + 2, 4);
  size = qFromLittleEndian(size);
  // The size comes from the data itself. Less than the header's own 14 bytes or more than what is
  // left is refused before anything is copied.
  if (size < BmpFileHeaderSize || size > quint64(F.Remaining())) return false;
  const QByteArray bytes(F.Peek(size), qsizetype(size));
  // The position moves on before the decoding is judged, so a BMP of plausible length that cannot
  // be decoded is passed over although the answer is false.
  F.Skip(size);
  Bitmap = QImage::fromData(bytes, "BMP");
  return !Bitmap.isNull();
}

bool peekPng(const TMemoryStream& F) {
  // Fewer than 8 bytes left count as no PNG. Nothing is consumed, so the caller can go on to try
  // another format.
  const char* head = F.Peek(PngSignature.size());
  return head && QByteArray::fromRawData(head, PngSignature.size()) == PngSignature;
}

// One PNG file from the stream's position, signature to IEND.
bool readPng(TMemoryStream& F, QByteArray& Png) {
  const QByteArray& all = F.Bytes();
  const qint64 length = TPngImageList::PngLength(all, F.Position());
  // Without a complete PNG here the position stays and Png keeps its old content.
  if (length <= 0) return false;
  Png = all.mid(F.Position(), length);
  F.Skip(length);
  return true;
}

// The bitmap's own transparent colour: its bottom-left pixel.
QRgb ownTransparentColor(const QImage& Bitmap) {
  // Needs a bitmap that is not null; the callers below test or build theirs first.
  return Bitmap.pixel(0, Bitmap.height() - 1);
}

QImage loadPicture(const QString& FileName, QString& Error) {
  const QString ext = upperSuffix(FileName);
  QByteArray format;
  if (ext == QLatin1String("JPG") || ext == QLatin1String("JPEG"))
    format = "JPEG";
  else if (ext == QLatin1String("BMP"))
    format = "BMP";
  else if (ext == QLatin1String("PNG"))
    format = "PNG";
  // With another extension the format stays empty and Qt picks the reader by itself. Error is
  // written only when no image results.
  QImageReader reader(FileName, format);
  QImage image = reader.read();
  if (image.isNull()) Error = reader.errorString();
  return image;
}

QImage grabScreen(const QRect& Rect = QRect()) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  // A rectangle of zero width and zero height counts as no rectangle and gives the whole screen.
  const QPixmap pixmap = Rect.isNull()
                             ? screen->grabWindow(0)
                             : screen->grabWindow(0, Rect.x(), Rect.y(), Rect.width(), Rect.height());
  return pixmap.toImage();
}

QByteArray jpegBytes(const QImage& Image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // JPEG has no transparency, so the image is brought to a format without it first; 100 is the
  // highest quality.
  Image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 100);
  return bytes;
}

QString randomPassPhrase() {
  static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QString out;
  // The alphabet has 62 characters besides the closing zero, and bounded(62) gives 0 to 61, so the
  // terminator is not picked.
  for (int i = 0; i < 9; ++i) out += QLatin1Char(Alphabet[QRandomGenerator::system()->bounded(62)]);
  return out;
}

}  // namespace

// The random phrase is made on each call, as it is an argument. Enciphering and deciphering both
// take their phrase from here, and the second undoes the first only with the same text.
QString PngPassPhrase() {
  return platform::deploymentSetting(QStringLiteral("PngPassPhrase"), randomPassPhrase());
}

// Puts two bytes in each character, low byte first, but keeps the string as long as the byte
// count. The length thus tells an odd count from an even one. The bytes 41 42 43 hex become the
// characters 4241, 0043 and 0000.
QString BytesToPackedString(const QByteArray& Bytes) {
  QString out(Bytes.size(), QChar(0));
  for (qsizetype i = 0; i < Bytes.size(); ++i) {
    const ushort byte = static_cast<unsigned char>(Bytes.at(i));
    QChar& c = out[i / 2];
    // The characters start as zero, so the OR adds the second byte without disturbing the first.
    c = QChar(ushort(c.unicode() | (i % 2 ? byte << 8 : byte)));
  }
  return out;
}

// The inverse of BytesToPackedString: the string's length is the number of bytes, and they are
// read from its first half. The characters behind them are filler.
QByteArray PackedStringToBytes(const QString& S) {
  QByteArray out(S.size(), '\0');
  for (qsizetype i = 0; i < S.size(); ++i) {
    const ushort unit = S.at(i / 2).unicode();
    out[i] = char(i % 2 ? unit >> 8 : unit & 0xFF);
  }
  return out;
}

// Appends the file's image, or replaces the item at ReplaceIndex in a PNG list when that is 0 or
// more. ImageIndex receives the item's place or -1. A false answer does not mean that the list is
// unchanged, as some failures add a placeholder in the mask colour.
bool TImageManager::LoadBitmapInImageList(const QString& FileName, VclImageList* ImageList, int& ImageIndex,
                                          TColor MaskColor, int ReplaceIndex) {
  // Without a list the method leaves before ImageIndex is set, so it keeps the caller's value.
  if (!ImageList) return false;
  ImageIndex = -1;
  try {
    const QString ext = upperSuffix(FileName);
    auto* pngList = qobject_cast<VclPngImageList*>(ImageList);
    if (ext == QLatin1String("PNG")) {
      if (!QFileInfo::exists(FileName)) {
        logFailure(FileName);
        // An empty item keeps the later indexes in step.
        QImage empty(ImageList->Width(), ImageList->Height(), QImage::Format_RGB32);
        empty.fill(rgbOf(MaskColor));
        ImageIndex = ImageList->AddMasked(empty, rgbOf(MaskColor));
        return false;
      }
      // A plain list cannot hold PNG data; this is told to the user in a message and not added to
      // the error text.
      if (!pngList) {
        DialogService::Current().ShowMessage(
            QStringLiteral("Bilddatei ") + FileName +
            QStringLiteral(" kann nicht in Standard-ImageList geladen werden!"));
        return false;
      }
      QFile file(FileName);
      // A file that cannot be opened gives an empty array, which goes to the same check as damaged
      // data.
      const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
      if (!pngList->LoadPng(bytes, ReplaceIndex < 0 ? -1 : ReplaceIndex)) {
        logFailure(QStringLiteral("Ungültiges PNG-Bild / ") + FileName);
        return false;
      }
      // An appended image is the last item; a replaced one keeps its index.
      ImageIndex = ReplaceIndex < 0 ? pngList->Count() - 1 : ReplaceIndex;
      return true;
    }
    if (ext != QLatin1String("BMP")) {
      logFailure(QStringLiteral("Falscher Dateityp ") + FileName);
      return false;
    }
    // Unlike a missing PNG, a missing BMP adds no placeholder, and ImageIndex stays -1.
    if (!QFileInfo::exists(FileName)) {
      logFailure(QStringLiteral("Datei nicht vorhanden! ") + FileName);
      return false;
    }
    bool ok = true;
    QString error;
    QImage bitmap = loadPicture(FileName, error);
    if (bitmap.isNull()) {
      DialogService::Current().ShowMessage(QStringLiteral("Bilddatei ") + FileName +
                                           QStringLiteral(" verursacht einen Fehler!\r\n") + error);
      // The answer becomes false, but the run goes on with a plain image in the mask colour, so
      // the list still gets an item for this file.
      ok = false;
      bitmap = QImage(ImageList->Width(), ImageList->Height(), QImage::Format_RGB32);
      bitmap.fill(rgbOf(MaskColor));
    }
    // ReplaceIndex is heeded for PNG lists; a bitmap for a plain list is appended.
    if (pngList && ReplaceIndex >= 0) {
      if (pngList->Replace(ReplaceIndex, MaskedImage(bitmap, rgbOf(MaskColor)))) ImageIndex = ReplaceIndex;
    } else {
      ImageIndex = ImageList->AddMasked(bitmap, rgbOf(MaskColor));
    }
    return ok;
  } catch (const std::exception& e) {
    ProtocolManager->SendToMainThread(
        ptException,
        QStringLiteral("TImageManager.LoadBitmapInImageList.... ") + QString::fromLocal8Bit(e.what()));
    return false;
  }
}

bool TImageManager::LoadBitmapInImageListEx(const QString& FileName, VclImageList* ImageList, int& ImageIndex,
                                            bool Load, int& Counter) {
  if (Load) return LoadBitmapInImageList(FileName, ImageList, ImageIndex, 0xFF00FF, -1);
  // Without loading, the image only receives the number it would have: a Counter of 5 gives index
  // 5 and moves on to 6. With Load set, Counter is not touched.
  ImageIndex = Counter;
  ++Counter;
  return false;
}

bool TImageManager::LoadAllBitmapsFromFolderInImageList(const QString& Path, VclPngImageList* ImageList) {
  if (!ImageList || Path.isEmpty()) return false;
  WaitCursor();
  ImageList->BeginUpdate();
  // Sorted by name, so the file names decide the order of the images and with it their indexes.
  const QFileInfoList files = QDir(Path).entryInfoList(QDir::Files, QDir::Name);
  for (const QFileInfo& file : files) {
    const QString ext = file.suffix().toUpper();
    if (ext != QLatin1String("PNG") && ext != QLatin1String("BMP")) continue;
    int index = -1;
    // Single failures are not passed on; true at the end means that the folder was walked. The
    // called method catches standard exceptions itself, so these do not keep the loop from
    // reaching EndUpdate and RestoreCursor.
    LoadBitmapInImageList(file.filePath(), ImageList, index, 0xFF00FF, -1);
  }
  ImageList->EndUpdate();
  RestoreCursor();
  return true;
}

int TImageManager::AddImageFromListToList(VclImageList* FromImageList, VclImageList* ToImageList, int Index) {
  if (Index < 0 || !FromImageList || !ToImageList) return -1;
  auto* fromPng = qobject_cast<VclPngImageList*>(FromImageList);
  auto* toPng = qobject_cast<VclPngImageList*>(ToImageList);
  // Between two PNG lists the stored data is copied as it is, which keeps partial transparency.
  // Other pairs go through a bitmap on a fuchsia ground, where a pixel is either masked or not.
  if (fromPng && toPng) return toPng->LoadPng(fromPng->PngData(Index)) ? toPng->Count() - 1 : -1;
  QImage bitmap;
  if (!FromImageList->GetBitmap(Index, bitmap, Fuchsia)) return -1;
  return ToImageList->AddMasked(bitmap, Fuchsia);
}

// The target changes only after a successful load. A missing file is passed over silently, an
// unreadable one is shown to the user.
void TImageManager::LoadImageAndDrawToBitmap(const QString& aFileName, QImage* aBitmap) {
  if (!aBitmap || !QFileInfo::exists(aFileName)) return;
  QString error;
  const QImage image = loadPicture(aFileName, error);
  if (image.isNull()) {
    DialogService::Current().ShowMessage(error);
    return;
  }
  *aBitmap = image;
}

QImage TImageManager::LoadImageAndTakeToBitmap(const QString& aFileName, bool) {
  if (!QFileInfo::exists(aFileName)) return {};
  QImage bitmap;
  LoadImageAndDrawToBitmap(aFileName, &bitmap);
  return bitmap;
}

void TImageManager::LoadImageAndAssignToPNGObject(const QString& aFileName, QImage* aPNGObject) {
  // If loading fails, the image the caller passed in stays and is still converted below.
  LoadImageAndDrawToBitmap(aFileName, aPNGObject);
  if (aPNGObject && !aPNGObject->isNull()) *aPNGObject = aPNGObject->convertToFormat(QImage::Format_ARGB32);
}

void TImageManager::ConvertBMPToPNG(const QImage& Bitmap, QImage* PNGObject) {
  if (PNGObject) *PNGObject = Bitmap.convertToFormat(QImage::Format_ARGB32);
}

// Gives a null image when the file is missing.
QImage TImageManager::LoadDefaultFoto() {
  return LoadImageAndTakeToBitmap(ImageFolder + QStringLiteral("/Bitmaps/Foto.Bmp"), false);
}

void TImageManager::LoadBitmatFromStreamAndPutToImageList(TMemoryStream& F, VclImageList* ImageList,
                                                          int& ItemIndex, int aWidth, int aHeigth,
                                                          bool InvertEmpty) {
  // Failures below leave the index at 0, not at -1 as elsewhere, so the caller cannot tell them
  // from the first item.
  ItemIndex = 0;
  if (!ImageList) return;
  auto* pngList = qobject_cast<VclPngImageList*>(ImageList);
  // For a PNG list the signature is tested before a flag is read, because the writer puts PNG data
  // there without one. Data without the signature is read as flag and bitmap, even for a PNG list.
  if (pngList && peekPng(F)) {
    QByteArray png;
    if (readPng(F, png) && pngList->LoadPng(png)) ItemIndex = pngList->Count() - 1;
    return;
  }
  if (F.Remaining() < 1) return;
  const quint8 flag = ReadByte(F);
  // InvertEmpty turns the flag's meaning round: with it a nonzero byte announces a bitmap, without
  // it a zero byte does. It must have the value used when writing.
  const bool follows = InvertEmpty ? flag != 0 : flag == 0;
  QImage bitmap;
  if (follows) {
    if (!readBmp(F, bitmap)) return;
  } else {
    // An empty bitmap is black, and so its own transparent colour.
    bitmap = QImage(qMax(1, aWidth), qMax(1, aHeigth), QImage::Format_RGB32);
    bitmap.fill(Qt::black);
  }
  ItemIndex = ImageList->AddMasked(bitmap, pngList ? Fuchsia : ownTransparentColor(bitmap));
}

void TImageManager::LoadBitmatFromImageListAndPutToStream(TMemoryStream& F, VclImageList* ImageList,
                                                          int ImageIndex, int, int, bool InvertEmpty) {
  if (!ImageList) return;
  if (auto* pngList = qobject_cast<VclPngImageList*>(ImageList)) {
    // An index without data writes nothing at all, not even a flag.
    const QByteArray png = pngList->PngData(ImageIndex);
    if (!png.isEmpty()) F.Write(png.constData(), png.size());
    return;
  }
  QImage bitmap;
  if (!ImageList->GetBitmap(ImageIndex, bitmap)) ++ImageErrorCount;
  const bool empty = bitmap.isNull();
  // With InvertEmpty, 1 stands before a bitmap and 0 for none; without it the two are swapped.
  // LoadBitmatFromStreamAndPutToImageList reads the byte by the same rule.
  WriteByte(F, InvertEmpty ? (empty ? 0 : 1) : (empty ? 1 : 0));
  if (!empty) {
    const QByteArray bytes = bmpBytes(bitmap);
    F.Write(bytes.constData(), bytes.size());
  }
}

void TImageManager::ImageListLoadFromStream(VclImageList* aImageList, TMemoryStream* aStream) {
  if (!aStream) return;
  if (aStream->Remaining() < 4) return;
  // The count is read before the list is tested, so a call without a list still moves the stream
  // past these 4 bytes.
  const qint32 count = ReadInteger(*aStream);
  if (!aImageList) return;
  for (qint32 i = 0; i < count; ++i) {
    QImage bitmap;
    // The first image that cannot be read ends the loop; those added before it stay. The list is
    // not cleared beforehand, so the images are appended.
    if (!readBmp(*aStream, bitmap)) break;
    aImageList->AddMasked(bitmap, ownTransparentColor(bitmap));
  }
}

void TImageManager::ImageListSaveToStream(VclImageList* aImageList, TMemoryStream* aStream) {
  if (!aStream) return;
  // A missing list is written as a count of 0, which the loader takes as an empty list.
  WriteInteger(*aStream, aImageList ? aImageList->Count() : 0);
  if (!aImageList) return;
  for (int i = 0; i < aImageList->Count(); ++i) {
    QImage bitmap;
    aImageList->GetBitmap(i, bitmap);
    const QByteArray bytes = bmpBytes(bitmap);
    aStream->Write(bytes.constData(), bytes.size());
  }
}

QString TImageManager::ImageListBitmapsToString(VclPngImageList* ImageList) {
  if (!ImageList) return {};
  TMemoryStream stream;
  // The header is three integers, 12 bytes in all, as StringBitmapsToImageList expects. The PNG
  // images follow directly, since each can be measured from its own data.
  WriteInteger(stream, ImageList->Count());
  WriteInteger(stream, ImageList->Width());
  WriteInteger(stream, ImageList->Height());
  for (int i = 0; i < ImageList->Count(); ++i) {
    const QByteArray png = ImageList->PngData(i);
    // Ends early at an item without data. The reader then runs out of bytes before the stored
    // count is reached and stops there too.
    if (png.isEmpty()) break;
    stream.Write(png.constData(), png.size());
  }
  return BytesToPackedString(stream.Bytes());
}

void TImageManager::StringBitmapsToImageList(const QString& S, VclPngImageList* ImageList) {
  if (S.isEmpty() || !ImageList) return;
  TMemoryStream stream(PackedStringToBytes(S));
  // Cleared before the header is checked: a text that is too short leaves an empty list, while an
  // empty text leaves the list as it was.
  ImageList->Clear();
  if (stream.Remaining() < 12) return;
  const qint32 count = ReadInteger(stream);
  const qint32 width = ReadInteger(stream);
  const qint32 height = ReadInteger(stream);
  // The stored item size is set while the list is still empty, before the images come in.
  ImageList->SetSize(width, height);
  ImageList->BeginUpdate();
  for (qint32 i = 0; i < count; ++i) {
    // Each item is tested on its own, so PNG and BMP images may be mixed in one text.
    if (peekPng(stream)) {
      QByteArray png;
      if (!readPng(stream, png) || !ImageList->LoadPng(png)) break;
      continue;
    }
    QImage bitmap;
    if (!readBmp(stream, bitmap)) break;
    ImageList->AddMasked(bitmap, ownTransparentColor(bitmap));
  }
  ImageList->EndUpdate();
}

// Stored as a 24-bit BMP, so transparency does not survive the way through StringToBitmap.
QString TImageManager::BitmapToString(const QImage& aBitmap) {
  return BytesToPackedString(bmpBytes(aBitmap));
}

bool TImageManager::StringToBitmap(QImage* aBitmap, const QString& S) {
  if (!aBitmap || S.isEmpty()) return false;
  TMemoryStream stream(PackedStringToBytes(S));
  // Read into a local image first, so damaged text leaves the caller's bitmap unchanged.
  QImage bitmap;
  if (!readBmp(stream, bitmap)) return false;
  *aBitmap = bitmap;
  return true;
}

void TImageManager::AssignBitmapFromImageList(QImage* aBitmap, VclImageList* aImageList, int aImageIndex) {
  // An index outside the list leaves the target as it is; it is not emptied.
  if (!aBitmap || !aImageList || aImageIndex < 0 || aImageIndex >= aImageList->Count()) return;
  *aBitmap = aImageList->Image(aImageIndex);
}

void TImageManager::DrawImageListBitmapToBitBtn(QImage* aBitmap, VclImageList* aImageList, int aImageIndex) {
  if (!aBitmap || !aImageList || aImageIndex < 0 || aImageIndex >= aImageList->Count()) return;
  *aBitmap = QImage(aImageList->Width() * 4, aImageList->Height(), QImage::Format_ARGB32);
  // A new QImage holds undefined pixels. What the four drawings do not cover must be made
  // transparent first.
  aBitmap->fill(Qt::transparent);
  // If the item has no image, the caller still gets a strip, wholly transparent and not null.
  const QImage image = aImageList->Image(aImageIndex);
  if (image.isNull()) return;
  QPainter p(aBitmap);
  // Steps of 16 pixels whatever the list's width, as the glyph strips always had.
  for (int i = 0; i < 4; ++i) p.drawImage(i * 16, 0, image);
}

void TImageManager::DrawDialogIcon(VclPngImageList* aImageList, QPainter* aPaintBox, int aImageIndex) {
  if (!aImageList || !aPaintBox || aImageIndex < 0 || aImageIndex >= aImageList->Count()) return;
  aImageList->Draw(*aPaintBox, 0, 0, aImageIndex);
}

// Recolours each pixel that matches the bottom-right one. This is a different corner from the
// bottom-left pixel that ownTransparentColor uses.
void TImageManager::DoBitmapTransparent(QImage* aBitmap, TColor aColor) {
  if (!aBitmap || aBitmap->width() < 1 || aBitmap->height() < 1) return;
  // The loop below treats each line as an array of 32-bit pixels, which holds for these two
  // formats; others are converted first.
  if (aBitmap->format() != QImage::Format_RGB32 && aBitmap->format() != QImage::Format_ARGB32)
    *aBitmap =
        aBitmap->convertToFormat(aBitmap->hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  const QRgb from = aBitmap->pixel(aBitmap->width() - 1, aBitmap->height() - 1);
  // The replacement colour is opaque, so in an image with alpha the recoloured pixels become fully
  // visible.
  const QRgb to = rgbOf(aColor);
  for (int y = 0; y < aBitmap->height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(aBitmap->scanLine(y));
    for (int x = 0; x < aBitmap->width(); ++x)
      if (line[x] == from) line[x] = to;
  }
}

bool TImageManager::CopyBitmapPixelToPngPixel(const QImage* aBitmap, QImage* aPngObject,
                                              TColor TransparentColor) {
  // Both images must have the same size, as pixels are copied position by position.
  if (!aBitmap || !aPngObject || aBitmap->isNull() || aBitmap->size() != aPngObject->size()) return false;
  *aPngObject = aPngObject->convertToFormat(QImage::Format_ARGB32);
  // The ground is white at about half opacity (alpha 7F). Pixels in the transparent colour leave
  // it showing, and the former content of the PNG is gone.
  aPngObject->fill(QColor::fromRgba(0x7FFFFFFF));
  // Alpha is cut off on both sides of the comparison, so the colour alone decides.
  const QRgb transparent = rgbOf(TransparentColor) & 0xFFFFFF;
  for (int y = 0; y < aBitmap->height(); ++y)
    for (int x = 0; x < aBitmap->width(); ++x) {
      const QRgb pixel = aBitmap->pixel(x, y);
      if ((pixel & 0xFFFFFF) != transparent) aPngObject->setPixel(x, y, pixel | 0xFF000000u);
    }
  return true;
}

void TImageManager::DrawValueInPng(QImage* aPngObject, const QString& Value, TColor ValueColor,
                                   int FontSize) {
  if (!aPngObject || aPngObject->isNull()) return;
  const int w = aPngObject->width(), h = aPngObject->height();
  QImage bitmap(w, h, QImage::Format_RGB32);
  // Red is the ground and is treated as transparent when the pixels are copied. ValueColor must
  // differ from it, or the text would vanish with the ground.
  bitmap.fill(rgbOf(0x0000FF));
  {
    // The inner block ends the painter before the bitmap's pixels are read below.
    QPainter p(&bitmap);
    QFont font(QStringLiteral("Tahoma"));
    // Qt refuses point sizes of 0 and less, hence the lower limit of 1.
    font.setPointSize(qMax(1, FontSize));
    // No blended edges: every pixel is either the ground or the value's colour.
    font.setStyleStrategy(QFont::NoAntialias);
    p.setFont(font);
    p.setPen(Fmx::vclColor(ValueColor));
    // One or two characters are centred; a longer value starts at the left edge, so its first
    // characters stay visible when it does not fit.
    if (Value.size() < 3)
      p.drawText(QRect(2, 0, w - 3, h - 1), Qt::AlignCenter | Qt::TextSingleLine, Value);
    else
      p.drawText(QRect(0, 0, w, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Value);
  }
  CopyBitmapPixelToPngPixel(&bitmap, aPngObject, 0x0000FF);
}

void TImageManager::DrawValueInPngImageList(VclPngImageList* aPngImageList, int aPngIndex,
                                            const QString& Value, TColor ValueColor, int FontSize) {
  if (!aPngImageList || aPngIndex < 0 || aPngIndex >= aPngImageList->Count()) return;
  aPngImageList->BeginUpdate();
  // The drawing goes to a local copy, which must be put back with Replace to reach the list.
  QImage png = aPngImageList->Image(aPngIndex);
  DrawValueInPng(&png, Value, ValueColor, FontSize);
  aPngImageList->Replace(aPngIndex, png);
  aPngImageList->EndUpdate();
}

void TImageManager::CalcThumbNailBitmap(const QImage& SourceBitmap, QImage& TargetBitmap, QColor ClearColor) {
  // The target must already have its final size, as that size is the limit for the picture. A null
  // source leaves the plain ground.
  TargetBitmap.fill(ClearColor);
  if (SourceBitmap.isNull()) return;
  const int sw = SourceBitmap.width(), sh = SourceBitmap.height();
  const int tw = TargetBitmap.width(), th = TargetBitmap.height();
  // The height is computed from the source's proportions at every step, so rounding does not add
  // up. A 200 x 100 picture in a 100 x 100 target stops at 94 x 47 and is drawn at (3, 26). A
  // picture that already fits is not enlarged.
  int w = sw, h = sh;
  // Narrower by one pixel at a time until the picture fits with 3 pixels to spare on each side;
  // the height follows, rounded half to even as the original arithmetic did.
  while ((w > tw - 6 || h > th - 6) && w > 1) {
    --w;
    h = int(std::nearbyint(double(w) * sh / sw));
  }
  // A very flat picture can round to no height: 1000 x 1 shrunk to a width of 94 gives 0, and the
  // target stays plain.
  if (w <= 0 || h <= 0) return;
  QPainter p(&TargetBitmap);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRect((tw - w) / 2, (th - h) / 2, w, h), SourceBitmap);
}

// ThumbBitmap is the caller's cache between paintings. It is computed when it does not exist yet
// or when Refresh is set, so the caller has to set Refresh after a change of picture, colour or
// cell size.
void TImageManager::DrawBitmapToCell(TColor Color, QPainter& TargetCanvas, const QRect& CellRect,
                                     const QImage* OriginalBitmap, std::unique_ptr<QImage>& ThumbBitmap, int,
                                     bool Refresh) {
  if (!OriginalBitmap || OriginalBitmap->isNull()) return;
  if (!ThumbBitmap) {
    ThumbBitmap = std::make_unique<QImage>();
    Refresh = true;
  }
  const QColor colour = Fmx::vclColor(Color);
  // One pixel on each side stays unpainted: a cell of 100 x 60 gets an area and a thumbnail of 98
  // x 58.
  TargetCanvas.fillRect(CellRect.adjusted(1, 1, -1, -1), colour);
  if (Refresh) {
    *ThumbBitmap =
        QImage(qMax(1, CellRect.width() - 2), qMax(1, CellRect.height() - 2), QImage::Format_ARGB32);
    CalcThumbNailBitmap(*OriginalBitmap, *ThumbBitmap, colour);
  }
  TargetCanvas.drawImage(CellRect.left() + 1, CellRect.top() + 1, *ThumbBitmap);
}

void TImageManager::PutFormImageToClipboad(QWidget* aForm) {
  if (!aForm) return;
  const QRect frame = aForm->frameGeometry();
  // Taken from the screen and not from the widget, so a window lying over the form appears in the
  // picture.
  const QImage image = grabScreen(QRect(frame.topLeft(), aForm->size()));
  if (!image.isNull()) QGuiApplication::clipboard()->setImage(image);
}

void TImageManager::PutControlImageToClipboad(QWidget*) {
  // The parameter is not used: the control under the mouse pointer is taken. Over another
  // program's window there is none and the clipboard stays as it is.
  QWidget* under = QApplication::widgetAt(QCursor::pos());
  if (!under) return;
  QGuiApplication::clipboard()->setImage(under->grab().toImage());
}

bool TImageManager::SaveFormRectToFile(QWidget* aForm, const QRect& aRect, const QString& aFileName) {
  if (!aForm) return false;
  // The rectangle is relative to the form's position and is moved into screen coordinates first.
  return SaveScreenRectToFile(aRect.translated(aForm->pos()), aFileName);
}

bool TImageManager::SaveScreenRectToFile(const QRect& aRect, const QString& aFileName) {
  const QImage image = grabScreen(aRect);
  return !image.isNull() && image.convertToFormat(QImage::Format_ARGB32).save(aFileName, "PNG");
}

bool TImageManager::SaveActiveFormImageToFile(const QString& FileName) {
  QWidget* form = QApplication::activeWindow();
  if (!form) return false;
  // The form draws itself here, so windows lying over it do not show and its frame is missing.
  return form->grab().toImage().convertToFormat(QImage::Format_RGB888).save(FileName, "BMP");
}

QImage TImageManager::SaveScreenToBitmap() {
  const QImage image = grabScreen();
  return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB888);
}

bool TImageManager::SaveScreenToBitmap(QImage* aBitmap) {
  return SaveScreenToBitmap(aBitmap, 0);
}

bool TImageManager::SaveScreenToBitmap(QImage* aBitmap, quintptr AHandle) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!aBitmap || !screen) return false;
  // The handle 0, passed by the shorter overload, stands for the whole screen.
  const QImage image = screen->grabWindow(WId(AHandle)).toImage();
  if (image.isNull()) return false;
  *aBitmap = image.convertToFormat(QImage::Format_RGB888);
  return true;
}

bool TImageManager::SaveFormToBitmap(QWidget* aForm, QImage* aBitmap) {
  if (!aForm || !aBitmap) return false;
  *aBitmap = aForm->grab().toImage();
  return !aBitmap->isNull();
}

bool TImageManager::SaveMonitorToBitmap(QImage* aBitmap, int MonitorNumber, bool Debug) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  // Monitors count from 0 in Qt's order. A number outside the list gives false and is reported
  // only with Debug set.
  if (MonitorNumber < 0 || MonitorNumber >= screens.size()) {
    if (Debug)
      ProtocolManager->SendToMainThread(
          ptError, QStringLiteral("(MonitorNumber < 0) or (MonitorNumber >= Screen.MonitorCount)! ") +
                       QString::number(screens.size()) + u' ' + QString::number(screens.size()));
    return false;
  }
  if (!aBitmap) return false;
  *aBitmap = screens.at(MonitorNumber)->grabWindow(0).toImage();
  return !aBitmap->isNull();
}

QByteArray TImageManager::SaveScreenToJPeg() {
  const QImage image = grabScreen();
  return image.isNull() ? QByteArray() : jpegBytes(image);
}

QByteArray TImageManager::SaveScreenRectToJPeg(const QRect& Rect) {
  const QImage image = grabScreen(Rect);
  return image.isNull() ? QByteArray() : jpegBytes(image);
}

QImage TImageManager::SaveScreen(int X1, int Y1, int X2, int Y2) {
  // X2 and Y2 lie just outside the area: 10 to 110 gives 100 pixels.
  return grabScreen(QRect(X1, Y1, X2 - X1, Y2 - Y1));
}

bool TImageManager::GetBitmapInfoHeader(const QImage& Bitmap, TBitmapInfoHeader& BitmapInfoHeader) {
  if (Bitmap.isNull()) return false;
  BitmapInfoHeader = TBitmapInfoHeader();
  BitmapInfoHeader.biSize = 40;
  BitmapInfoHeader.biWidth = Bitmap.width();
  BitmapInfoHeader.biHeight = Bitmap.height();
  BitmapInfoHeader.biPlanes = 1;
  BitmapInfoHeader.biBitCount = quint16(Bitmap.depth());
  // Images without a colour table report 0 colours here.
  BitmapInfoHeader.biClrUsed = quint32(Bitmap.colorCount());
  BitmapInfoHeader.biClrImportant = BitmapInfoHeader.biClrUsed;
  // Lines are padded to whole groups of 4 bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32
  // = 4 groups, so 16 bytes.
  const quint32 stride = ((quint32(Bitmap.width()) * BitmapInfoHeader.biBitCount + 31) / 32) * 4;
  BitmapInfoHeader.biSizeImage = stride * quint32(std::abs(Bitmap.height()));
  return true;
}

QString TImageManager::GetBitmapPixelFormatStr(const QImage& aBitmap) {
  switch (aBitmap.format()) {
    // A null image has this format, so it answers pfDevice.
    case QImage::Format_Invalid:
      return QStringLiteral("pfDevice");
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
      return QStringLiteral("pf1bit");
    case QImage::Format_Indexed8:
      return QStringLiteral("pf8bit");
    case QImage::Format_RGB555:
      return QStringLiteral("pf15bit");
    case QImage::Format_RGB16:
      return QStringLiteral("pf16bit");
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
      return QStringLiteral("pf24bit");
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
      return QStringLiteral("pf32bit");
    default:
      return QStringLiteral("pfCustom");
  }
}

QString TImageManager::GetBitmapTransparentModeStr(const QImage&) {
  // Bitmaps here take their transparent colour from the bottom-left pixel, the automatic mode.
  return QStringLiteral("tmAuto");
}

// The indexes come from global variables, which the framework's value table sets to -1.
int TImageManager::GetBoolImageIndex(bool aBool) {
  return aBool ? iiBoolTrue : iiBoolFalse;
}

namespace {

// The file's bytes, empty unless it exists and is a ".PNG" file.
QByteArray pngFileBytes(const QString& FileName) {
  // A missing file, a folder, another extension and a file that cannot be opened all give the same
  // empty array.
  if (!QFileInfo(FileName).isFile() || upperSuffix(FileName) != QLatin1String("PNG")) return {};
  QFile file(FileName);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

QByteArray TImageManager::CryptPngFile(const QString& FileName) {
  QByteArray bytes = pngFileBytes(FileName);
  // Only a plain PNG is enciphered. A file already enciphered no longer starts with the signature,
  // so a second call hands it back unchanged and does not encipher it twice.
  if (!bytes.startsWith(PngSignature)) return bytes;
  // Enciphering keeps every byte, so the scrambled file always gives the PNG back.
  if (CryptStream(bytes, PngPassPhrase().toLatin1(), false)) platform::writeFileAtomic(FileName, bytes);
  return bytes;
}

QByteArray TImageManager::UnCryptPngFile(const QString& FileName) {
  QByteArray bytes = pngFileBytes(FileName);
  // A file that is still a plain PNG needs no work and is returned without being written.
  if (bytes.isEmpty() || bytes.startsWith(PngSignature)) return bytes;
  // The deciphering works on a copy, so that the file's own bytes can still be returned if the
  // result is no PNG.
  QByteArray plain = bytes;
  // Only a file that deciphers to a PNG image is written back: any other is not ours.
  if (!CryptStream(plain, PngPassPhrase().toLatin1(), true) || !plain.startsWith(PngSignature)) return bytes;
  platform::writeFileAtomic(FileName, plain);
  return plain;
}
