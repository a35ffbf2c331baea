// The image manager: image files into image lists, one image and whole lists in streams and
// texts, glyph strips, thumbnails, numbers in PNG images, captures and the PNG scrambling.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <QtEndian>

#include "CryptUtils.h"
#include "DataRoot.h"
#include "DialogService.h"
#include "ImageManagerUtils.h"
#include "StreamUtils.h"
#include "VclImageList.h"

namespace {

// ARGB32 keeps the alpha channel, so Qt::transparent works as a fill and tests can set single
// pixels on clear ground.
QImage solid(int W, int H, QColor Colour) {
  QImage image(W, H, QImage::Format_ARGB32);
  image.fill(Colour);
  return image;
}

// Encodes in memory through a QBuffer that writes straight into the returned array, so no file is
// needed.
QByteArray pngBytes(const QImage& Image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  Image.save(&buffer, "PNG");
  return bytes;
}

// Builds the expected integer fields of the stream formats on any host byte order: le32(2) is the
// bytes 02 00 00 00.
QByteArray le32(qint32 V) {
  QByteArray out(4, '\0');
  qToLittleEndian(V, out.data());
  return out;
}

// The rectangle of pixels that differ from Ground.
QRect drawnRect(const QImage& Image, QColor Ground, const QRect& Area) {
  // Starts as a null rectangle, and uniting that with the first differing pixel gives just this
  // pixel. If nothing differs the null rectangle is returned. Area must lie within the image.
  QRect box;
  for (int y = Area.top(); y <= Area.bottom(); ++y)
    for (int x = Area.left(); x <= Area.right(); ++x)
      if (Image.pixelColor(x, y) != Ground) box |= QRect(x, y, 1, 1);
  return box;
}

// Gives each test its own folder, cleared error globals and a dialog service that records
// questions instead of showing them. The globals and the service are shared by the whole program,
// so SetUp resets the first and TearDown puts the former service back.
class ImageManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ImageErrorText.clear();
    ImageErrorCount = 0;
    auto answering = std::make_unique<AnsweringDialogService>();
    // The plain pointer has to be taken before the move, because answering is empty afterwards.
    dialogs = answering.get();
    previous = DialogService::Install(std::move(answering));
  }
  void TearDown() override { DialogService::Install(std::move(previous)); }
  QString path(const QString& Name) const { return dir.filePath(Name); }

  QTemporaryDir dir;
  // Not owned: Install has taken over the object, and this pointer only serves to read the
  // recorded questions during the test.
  AnsweringDialogService* dialogs = nullptr;
  std::unique_ptr<DialogService> previous;
};

TEST_F(ImageManagerTest, GlyphStripOfATwentyFourPixelListIsNinetySixWideWithOverlappingCopies) {
  VclImageList list(nullptr, 24, 24);
  list.Add(solid(24, 24, Qt::red));
  QImage strip;
  ImageManager->DrawImageListBitmapToBitBtn(&strip, &list, 0);
  ASSERT_EQ(strip.size(), QSize(96, 24));
  // Four copies at 0, 16, 32 and 48: red up to 48 + 24, nothing after.
  EXPECT_EQ(strip.pixelColor(0, 5), QColor(Qt::red));
  EXPECT_EQ(strip.pixelColor(71, 5), QColor(Qt::red));
  EXPECT_EQ(strip.pixelColor(72, 5).alpha(), 0);
  EXPECT_EQ(strip.pixelColor(95, 23).alpha(), 0);
  // Nothing for an index outside the list or without a list.
  QImage untouched(3, 3, QImage::Format_RGB32);
  untouched.fill(Qt::blue);
  // The list holds one image, so index 1 is the first one outside. The target is 3 x 3, and any
  // drawn strip would have changed that size.
  ImageManager->DrawImageListBitmapToBitBtn(&untouched, &list, 1);
  ImageManager->DrawImageListBitmapToBitBtn(&untouched, nullptr, 0);
  EXPECT_EQ(untouched.size(), QSize(3, 3));
}

TEST_F(ImageManagerTest, LoadBitmapInImageListCasesAndTheirErrorLines) {
  VclPngImageList png(nullptr, 16, 16);
  VclImageList plain(nullptr, 16, 16);
  ASSERT_TRUE(solid(16, 16, Qt::green).save(path("gruen.png")));
  // RGB32 has no alpha, so transparency found later in the list can only come from the mask
  // colour. Magenta reads the same in red-first and blue-first order.
  QImage bmp(16, 16, QImage::Format_RGB32);
  bmp.fill(QColor(255, 0, 255));
  bmp.setPixel(3, 4, qRgb(0, 0, 255));
  ASSERT_TRUE(bmp.save(path("maske.bmp"), "BMP"));
  QFile broken(path("kaputt.bmp"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  // The text starts with the BM signature of a bitmap file, so the extension and the first two
  // bytes look right and only the decoding fails.
  broken.write("BM this is no bitmap");
  broken.close();

  // A value that no call here would return, so the checks show that index was really written.
  int index = 99;
  // A missing PNG: an empty item keeps the indexes in step, the answer is false.
  EXPECT_FALSE(ImageManager->LoadBitmapInImageList(path("fehlt.png"), &png, index, 0xFF00FF, -1));
  EXPECT_EQ(png.Count(), 1);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(png.Image(0).size(), QSize(16, 16));
  EXPECT_EQ(png.Image(0).pixelColor(8, 8).alpha(), 0);
  EXPECT_EQ(ImageErrorText, path("fehlt.png") + "\r\n");

  EXPECT_TRUE(ImageManager->LoadBitmapInImageList(path("gruen.png"), &png, index, 0xFF00FF, -1));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(png.Image(1).pixelColor(0, 0), QColor(Qt::green));
  EXPECT_TRUE(ImageManager->LoadBitmapInImageList(path("gruen.png"), &png, index, 0xFF00FF, 0));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(png.Count(), 2);
  EXPECT_EQ(png.Image(0).pixelColor(8, 8), QColor(Qt::green));

  // An unknown extension adds no item, unlike the missing PNG above, and sets the index to -1.
  EXPECT_FALSE(ImageManager->LoadBitmapInImageList(path("bild.gif"), &png, index, 0xFF00FF, -1));
  EXPECT_EQ(index, -1);
  EXPECT_FALSE(ImageManager->LoadBitmapInImageList(path("fehlt.bmp"), &png, index, 0xFF00FF, -1));
  // The lines pile up in call order, each ended by CR LF. The missing PNG gives its bare path, the
  // other two have a text in front, and the successful loads between them add nothing.
  EXPECT_EQ(ImageErrorText, path("fehlt.png") + "\r\nFalscher Dateityp " + path("bild.gif") +
                                "\r\nDatei nicht vorhanden! " + path("fehlt.bmp") + "\r\n");
  EXPECT_EQ(ImageErrorCount, 3);

  // A bitmap is masked-added: the mask colour becomes transparent.
  EXPECT_TRUE(ImageManager->LoadBitmapInImageList(path("maske.bmp"), &plain, index, 0xFF00FF, -1));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(plain.Image(0).pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(plain.Image(0).pixelColor(3, 4), QColor(Qt::blue));

  // A PNG into a plain list and a broken bitmap are told in a message box.
  EXPECT_FALSE(ImageManager->LoadBitmapInImageList(path("gruen.png"), &plain, index, 0xFF00FF, -1));
  EXPECT_FALSE(ImageManager->LoadBitmapInImageList(path("kaputt.bmp"), &plain, index, 0xFF00FF, -1));
  // The broken bitmap still gives an (empty) item.
  EXPECT_EQ(index, 1);
  // These two failures are the first to ask anything; the missing files and the wrong type were
  // only written to ImageErrorText.
  ASSERT_EQ(dialogs->Questions().size(), 2);
  EXPECT_EQ(dialogs->Questions().at(0).Text,
            "Bilddatei " + path("gruen.png") + " kann nicht in Standard-ImageList geladen werden!");
  // Only the beginning is compared, because the text after the line break is the detail of the
  // error.
  EXPECT_TRUE(dialogs->Questions().at(1).Text.startsWith("Bilddatei " + path("kaputt.bmp") +
                                                         " verursacht einen Fehler!\r\n"));
  EXPECT_FALSE(ImageManager->LoadBitmapInImageList(path("gruen.png"), nullptr, index, 0xFF00FF, -1));

  // Without Load only the counter moves.
  int counter = 5;
  // The file exists, yet the answer is false as nothing is loaded. The index receives the
  // counter's old value 5 and the counter goes on to 6, so the numbering stays as if the image had
  // been added.
  EXPECT_FALSE(ImageManager->LoadBitmapInImageListEx(path("gruen.png"), &png, index, false, counter));
  EXPECT_EQ(index, 5);
  EXPECT_EQ(counter, 6);

  // A folder: every PNG and BMP file in it.
  VclPngImageList all(nullptr, 16, 16);
  EXPECT_FALSE(ImageManager->LoadAllBitmapsFromFolderInImageList(dir.path(), nullptr));
  EXPECT_TRUE(ImageManager->LoadAllBitmapsFromFolderInImageList(dir.path(), &all));
  // The folder holds gruen.png, maske.bmp and kaputt.bmp. The broken bitmap counts too, because it
  // still gives an empty item.
  EXPECT_EQ(all.Count(), 3);
}

TEST_F(ImageManagerTest, OneImageInAStreamWithAndWithoutInvertEmpty) {
  VclImageList list(nullptr, 8, 8);
  QImage picture = solid(8, 8, Qt::transparent);
  picture.setPixelColor(2, 3, Qt::red);
  list.Add(picture);
  for (const bool invert : {false, true}) {
    SCOPED_TRACE(invert);
    TMemoryStream stream;
    ImageManager->LoadBitmatFromImageListAndPutToStream(stream, &list, 0, 8, 8, invert);
    // Index 5 is outside the list of one image, so this call writes nothing but the flag byte for
    // an empty image.
    ImageManager->LoadBitmatFromImageListAndPutToStream(stream, &list, 5, 8, 8, invert);
    const QByteArray bytes = stream.Bytes();
    // Flag byte, then a BMP file whose size field covers the rest but for the empty one's flag.
    ASSERT_GT(bytes.size(), 20);
    // Without invert the flag says "empty": 0 for a picture, 1 for none. With invert the two
    // values change places, so reader and writer must be given the same setting.
    EXPECT_EQ(bytes.at(0), invert ? '\x01' : '\x00');
    EXPECT_EQ(bytes.mid(1, 2), QByteArray("BM"));
    // The size field is at offset 2 of a BMP file, thus at byte 3 here behind the flag. The file
    // length is the total less two flags, the one in front and the one of the empty image at the
    // end.
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 3), quint32(bytes.size() - 2));
    EXPECT_EQ(bytes.back(), invert ? '\x00' : '\x01');

    VclImageList back(nullptr, 8, 8);
    // Writing has left the position at the end, so it must go back before anything can be read.
    stream.SetPosition(0);
    int item = -1;
    ImageManager->LoadBitmatFromStreamAndPutToImageList(stream, &back, item, 8, 8, invert);
    EXPECT_EQ(item, 0);
    // Reads on from where the first call stopped. The item passed in is 0 and comes back as 1, so
    // it is purely a result and does not select an item to replace.
    ImageManager->LoadBitmatFromStreamAndPutToImageList(stream, &back, item, 8, 8, invert);
    EXPECT_EQ(item, 1);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Image(0).pixelColor(2, 3), QColor(Qt::red));
    EXPECT_EQ(back.Image(0).pixelColor(0, 0).alpha(), 0);
    // The empty image comes back as an empty (black, so transparent) bitmap of 8 x 8.
    EXPECT_EQ(back.Image(1).size(), QSize(8, 8));
    EXPECT_EQ(back.Image(1).pixelColor(4, 4).alpha(), 0);
  }
  // One error for each of the two passes; SetUp had set the counter to zero.
  EXPECT_EQ(ImageErrorCount, 2);

  // An empty image read into a PNG list keeps the given size.
  TMemoryStream empty(QByteArray("\x01", 1));
  VclPngImageList png(nullptr, 16, 16);
  int item = -1;
  ImageManager->LoadBitmatFromStreamAndPutToImageList(empty, &png, item, 5, 7, false);
  EXPECT_EQ(item, 0);
  EXPECT_EQ(png.Image(0).size(), QSize(5, 7));
  // From a PNG list a PNG file is written, and read back as one.
  TMemoryStream pngStream;
  png.Add(solid(4, 4, Qt::yellow));
  // Item 0 is the empty image read above, so yellow is item 1. A PNG list writes the file without
  // a flag byte, which is why the stream starts directly with the PNG signature.
  ImageManager->LoadBitmatFromImageListAndPutToStream(pngStream, &png, 1, 0, 0, false);
  EXPECT_TRUE(pngStream.Bytes().startsWith("\x89PNG\r\n\x1a\n"));
  pngStream.SetPosition(0);
  ImageManager->LoadBitmatFromStreamAndPutToImageList(pngStream, &png, item, 0, 0, false);
  EXPECT_EQ(item, 2);
  EXPECT_EQ(png.Image(2).pixelColor(1, 1), QColor(Qt::yellow));
}

TEST_F(ImageManagerTest, PngListToTextAndBackKeepsImagesWidthAndHeight) {
  VclPngImageList list(nullptr, 20, 18);
  list.Add(solid(20, 18, Qt::red));
  QImage second = solid(20, 18, Qt::transparent);
  // The alpha of 200 is neither clear nor opaque, so the comparison at the end also shows that
  // partial transparency survives.
  second.setPixelColor(5, 6, QColor(10, 20, 30, 200));
  list.Add(second);
  const QString text = ImageManager->ImageListBitmapsToString(&list);
  const QByteArray packed = PackedStringToBytes(text);
  // Count, width and height, then the PNG files; as many characters as bytes, two in each.
  EXPECT_EQ(packed.left(12), le32(2) + le32(20) + le32(18));
  // The low byte comes first in each character, so the first one holds the lower half of the
  // count, 2.
  EXPECT_EQ(text.at(0).unicode(), 2);
  // The bytes fill only the first half of the characters, as two fit in each; the rest of the text
  // stays zero.
  EXPECT_EQ(text.at(text.size() - 1).unicode(), 0);

  VclPngImageList back(nullptr, 16, 16);
  // An image and a size that do not belong to the text: loading has to drop the blue image and
  // take over 20 x 18 rather than append.
  back.Add(solid(16, 16, Qt::blue));
  ImageManager->StringBitmapsToImageList(text, &back);
  EXPECT_EQ(back.Width(), 20);
  EXPECT_EQ(back.Height(), 18);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Image(0), list.Image(0));
  EXPECT_EQ(back.Image(1), list.Image(1));

  // A text written by hand in the same layout.
  const QByteArray bytes = le32(1) + le32(16) + le32(16) + pngBytes(solid(16, 16, Qt::cyan));
  // As long as the byte count and filled with zeros, though only half the characters get data,
  // just as the manager writes it.
  QString hand(bytes.size(), QChar(0));
  for (int i = 0; i + 1 < bytes.size(); i += 2)
    hand[i / 2] = QChar(ushort(quint8(bytes[i]) | quint8(bytes[i + 1]) << 8));
  // An odd last byte has no partner, so it goes alone into the low half of its character.
  if (bytes.size() % 2) hand[bytes.size() / 2] = QChar(ushort(quint8(bytes.back())));
  ImageManager->StringBitmapsToImageList(hand, &back);
  // The two images of the previous load are gone, so each load starts from an empty list.
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.Image(0).pixelColor(3, 3), QColor(Qt::cyan));
  EXPECT_EQ(ImageManager->ImageListBitmapsToString(nullptr), QString());

  // One bitmap in a text.
  QImage bitmap;
  EXPECT_FALSE(ImageManager->StringToBitmap(&bitmap, QString()));
  ASSERT_TRUE(ImageManager->StringToBitmap(&bitmap, ImageManager->BitmapToString(solid(6, 5, Qt::magenta))));
  EXPECT_EQ(bitmap.size(), QSize(6, 5));
  EXPECT_EQ(bitmap.pixelColor(2, 2), QColor(Qt::magenta));
}

TEST_F(ImageManagerTest, WholeListsAsBitmapsInAStream) {
  VclImageList list(nullptr, 4, 4);
  QImage a = solid(4, 4, Qt::white);
  // The corner stays white while this pixel is red, so masking with the bottom-left colour must
  // clear the ground and keep the pixel.
  a.setPixelColor(1, 1, Qt::red);
  list.Add(a);
  list.Add(solid(4, 4, Qt::green));
  TMemoryStream stream;
  ImageManager->ImageListSaveToStream(&list, &stream);
  // The first bitmap follows the count at once; the whole-list format has no flag byte before an
  // image.
  EXPECT_EQ(stream.Bytes().left(6), le32(2) + QByteArray("BM"));
  stream.SetPosition(0);
  VclImageList back(nullptr, 4, 4);
  ImageManager->ImageListLoadFromStream(&back, &stream);
  ASSERT_EQ(back.Count(), 2);
  // Each is masked with its own bottom-left colour.
  EXPECT_EQ(back.Image(0).pixelColor(1, 1), QColor(Qt::red));
  EXPECT_EQ(back.Image(0).pixelColor(0, 3).alpha(), 0);
  TMemoryStream none;
  ImageManager->ImageListSaveToStream(nullptr, &none);
  EXPECT_EQ(none.Bytes(), le32(0));
  // A count beyond the bitmaps present reads what is there.
  TMemoryStream shortStream(le32(1000) + stream.Bytes().mid(4, 60));
  VclImageList few(nullptr, 4, 4);
  ImageManager->ImageListLoadFromStream(&few, &shortStream);
  EXPECT_LE(few.Count(), 1);

  VclPngImageList png(nullptr, 4, 4);
  EXPECT_EQ(ImageManager->AddImageFromListToList(&list, &png, 0), 0);
  // An index of -1 copies nothing and is answered with -1, while a successful copy gives the index
  // of the new item.
  EXPECT_EQ(ImageManager->AddImageFromListToList(&list, &png, -1), -1);
  EXPECT_EQ(png.Image(0).pixelColor(1, 1), QColor(Qt::red));
  VclPngImageList png2(nullptr, 4, 4);
  EXPECT_EQ(ImageManager->AddImageFromListToList(&png, &png2, 0), 0);
  EXPECT_EQ(png2.Image(0), png.Image(0));
}

TEST_F(ImageManagerTest, ThumbnailsKeepThreePixelsSpareAndCellsOneMore) {
  const QImage source = solid(200, 100, Qt::red);
  QImage target(60, 60, QImage::Format_ARGB32);
  ImageManager->CalcThumbNailBitmap(source, target, Qt::white);
  // Three spare pixels on each side leave 54 of 60. The 200 x 100 source shrinks to 54 x 27, and
  // (60 - 27) / 2 rounds down to a top of 16.
  EXPECT_EQ(drawnRect(target, Qt::white, target.rect()), QRect(3, 16, 54, 27));
  // A small source is not enlarged.
  ImageManager->CalcThumbNailBitmap(solid(10, 20, Qt::red), target, Qt::white);
  // The 10 x 20 source keeps its size and is only centred: (60 - 10) / 2 = 25 and (60 - 20) / 2 =
  // 20.
  EXPECT_EQ(drawnRect(target, Qt::white, target.rect()), QRect(25, 20, 10, 20));

  QImage canvas(100, 100, QImage::Format_ARGB32);
  // Black ground shows which pixels the cell leaves alone, since the cell itself is filled with
  // white.
  canvas.fill(Qt::black);
  std::unique_ptr<QImage> thumb;
  {
    // The painter has its own block so that it has finished with the canvas before the pixels are
    // read.
    QPainter p(&canvas);
    ImageManager->DrawBitmapToCell(0xFFFFFF, p, QRect(10, 20, 60, 60), &source, thumb, 0, false);
  }
  ASSERT_TRUE(thumb);
  // The call creates the thumbnail and hands it back through the reference; the one-pixel rim
  // takes 2 from each side length of 60.
  EXPECT_EQ(thumb->size(), QSize(58, 58));
  // The picture sits at (4, 17) of the cell, the cell less its one-pixel rim is white.
  const QRect cell(10, 20, 60, 60);
  // Inside the 58 x 58 thumbnail the picture is 52 x 26 at (3, 16). The rim adds one and the
  // cell's corner (10, 20) the rest, which gives (14, 37).
  EXPECT_EQ(drawnRect(canvas, Qt::white, cell.adjusted(1, 1, -1, -1)), QRect(14, 37, 52, 26));
  EXPECT_EQ(canvas.pixelColor(10, 20), QColor(Qt::black));
  EXPECT_EQ(canvas.pixelColor(11, 21), QColor(Qt::white));
  // Without a source nothing happens.
  std::unique_ptr<QImage> none;
  QPainter p(&canvas);
  ImageManager->DrawBitmapToCell(0xFFFFFF, p, cell, nullptr, none, 0, true);
  EXPECT_FALSE(none);
}

TEST_F(ImageManagerTest, PixelRoutinesAndInformation) {
  QImage bitmap = solid(5, 5, Qt::blue);
  bitmap.setPixelColor(0, 0, Qt::yellow);
  // The blue ground takes on the given colour and the single yellow pixel stays, so only one
  // colour is exchanged.
  ImageManager->DoBitmapTransparent(&bitmap, 0x00FF00);
  EXPECT_EQ(bitmap.pixelColor(2, 2), QColor(Qt::green));
  EXPECT_EQ(bitmap.pixelColor(0, 0), QColor(Qt::yellow));

  // A number drawn into a PNG: its strokes in the value's colour, the rest half-transparent white.
  QImage png = solid(16, 16, Qt::black);
  ImageManager->DrawValueInPng(&png, QStringLiteral("7"), 0x000000, 9);
  int strokes = 0, ground = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const QRgb px = png.pixel(x, y);
      // Opaque black is the value's colour; 0x7FFFFFFF is white with alpha 127. The image was
      // black all over before, so the ground count proves that the background was rewritten.
      strokes += px == 0xFF000000u;
      ground += px == 0x7FFFFFFFu;
    }
  EXPECT_GT(strokes, 3);
  // 256 is 16 x 16: every pixel is one of the two values, with no blended edge pixels between
  // stroke and ground.
  EXPECT_EQ(strokes + ground, 256);
  QImage other(4, 4, QImage::Format_ARGB32);
  // The sizes differ, 5 x 5 against 4 x 4, and the copy is refused.
  EXPECT_FALSE(ImageManager->CopyBitmapPixelToPngPixel(&bitmap, &other, 0x0000FF));

  struct Format {
    QImage::Format format;
    const char* name;
  };
  // Format_Invalid marks the case of a null image, and Grayscale16 is a format without a name of
  // its own, which gives pfCustom.
  const Format formats[] = {{QImage::Format_Invalid, "pfDevice"}, {QImage::Format_Mono, "pf1bit"},
                            {QImage::Format_Indexed8, "pf8bit"},  {QImage::Format_RGB555, "pf15bit"},
                            {QImage::Format_RGB16, "pf16bit"},    {QImage::Format_RGB888, "pf24bit"},
                            {QImage::Format_RGB32, "pf32bit"},    {QImage::Format_Grayscale16, "pfCustom"}};
  for (const Format& f : formats) {
    const QImage image = f.format == QImage::Format_Invalid ? QImage() : QImage(2, 2, f.format);
    EXPECT_EQ(ImageManager->GetBitmapPixelFormatStr(image), QString::fromLatin1(f.name));
  }
  TBitmapInfoHeader header;
  EXPECT_FALSE(ImageManager->GetBitmapInfoHeader(QImage(), header));
  ASSERT_TRUE(ImageManager->GetBitmapInfoHeader(QImage(10, 3, QImage::Format_RGB888), header));
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biBitCount, 24);
  EXPECT_EQ(header.biPlanes, 1);
  // Rows are padded to a multiple of four bytes: 10 pixels of 3 bytes make 30, stored as 32, times
  // 3 rows.
  EXPECT_EQ(header.biSizeImage, 32u * 3);
  iiBoolTrue = 4;
  EXPECT_EQ(ImageManager->GetBoolImageIndex(true), 4);
  EXPECT_EQ(ImageManager->GetBoolImageIndex(false), -1);
  // The index is global, so it is set back to -1 before other tests run.
  iiBoolTrue = -1;
}

TEST_F(ImageManagerTest, CapturesOfWindowsTheScreenAndTheClipboard) {
  QWidget form;
  form.resize(40, 30);
  form.setAutoFillBackground(true);
  QPalette pal = form.palette();
  pal.setColor(QPalette::Window, Qt::darkCyan);
  form.setPalette(pal);
  form.show();
  QImage bitmap;
  ASSERT_TRUE(ImageManager->SaveFormToBitmap(&form, &bitmap));
  EXPECT_EQ(bitmap.size(), QSize(40, 30));
  EXPECT_EQ(bitmap.pixelColor(20, 15), QColor(Qt::darkCyan));
  EXPECT_FALSE(ImageManager->SaveFormToBitmap(nullptr, &bitmap));

  const QImage screen = ImageManager->SaveScreenToBitmap();
  EXPECT_EQ(screen.size(), QGuiApplication::primaryScreen()->size());
  EXPECT_EQ(ImageManager->GetBitmapPixelFormatStr(screen), QStringLiteral("pf24bit"));
  // The arguments are two corners and not a size: 110 - 10 = 100 wide and 70 - 20 = 50 high.
  EXPECT_EQ(ImageManager->SaveScreen(10, 20, 110, 70).size(), QSize(100, 50));
  // FF D8 is the marker that every JPEG file starts with.
  EXPECT_TRUE(ImageManager->SaveScreenRectToJPeg(QRect(0, 0, 16, 16)).startsWith("\xFF\xD8"));
  EXPECT_FALSE(ImageManager->SaveMonitorToBitmap(&bitmap, 1, true));
  EXPECT_TRUE(ImageManager->SaveMonitorToBitmap(&bitmap, 0, false));
  ASSERT_TRUE(ImageManager->SaveScreenRectToFile(QRect(0, 0, 8, 6), path("bereich.png")));
  EXPECT_EQ(QImage(path("bereich.png")).size(), QSize(8, 6));
  EXPECT_FALSE(ImageManager->SaveFormRectToFile(nullptr, QRect(0, 0, 8, 6), path("x.png")));

  ImageManager->PutFormImageToClipboad(&form);
  EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(40, 30));
  // The clipboard outlives the test, so the picture is taken off it again.
  QApplication::clipboard()->clear();
}

TEST_F(ImageManagerTest, PngScramblingRoundTripsAndLeavesFilesInTheWantedStateAlone) {
  // The temporary QSettings writes its file when it is destroyed at the end of the statement. Only
  // then may the settings be reset, so that the next PngPassPhrase call reads the new entry.
  QSettings(platform::dataRoot() + "/Velmora/Mail/Settings.ini", QSettings::IniFormat)
      .setValue("Deployment/PngPassPhrase", "Geheim123");
  platform::resetDeploymentSettings();
  EXPECT_EQ(PngPassPhrase(), QStringLiteral("Geheim123"));

  QImage picture = solid(13, 7, Qt::transparent);
  picture.setPixelColor(3, 3, Qt::red);
  const QByteArray original = pngBytes(picture);
  // The mixed case of the extension shows that the check for PNG files ignores case.
  const QString file = path("Bild.Png");
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(original);
  out.close();
  // Opens the file anew at each call, so the checks see what is on disk and not only what a method
  // returned.
  const auto content = [&] {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
  };

  const QByteArray scrambled = ImageManager->CryptPngFile(file);
  QByteArray expected = original;
  // Works out the expected bytes independently, in place on a copy of the original and with the
  // phrase stored above.
  ASSERT_TRUE(CryptStream(expected, "Geheim123", false));
  EXPECT_EQ(scrambled, expected);
  EXPECT_EQ(content(), expected);
  // A second call must not scramble again: the file is already in the wanted state, so its bytes
  // are returned and left as they are.
  EXPECT_EQ(ImageManager->CryptPngFile(file), expected);
  EXPECT_EQ(content(), expected);

  EXPECT_EQ(ImageManager->UnCryptPngFile(file), original);
  EXPECT_EQ(content(), original);
  // The same holds in the other direction, where a readable PNG is returned unchanged.
  EXPECT_EQ(ImageManager->UnCryptPngFile(file), original);
  EXPECT_EQ(content(), original);

  // Only ".PNG" files, and only files that give a PNG image back.
  EXPECT_TRUE(ImageManager->CryptPngFile(path("fehlt.png")).isEmpty());
  QFile other(path("bild.bmp"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write(original);
  other.close();
  // The content is a valid PNG, so it is the name alone that rules this file out.
  EXPECT_TRUE(ImageManager->CryptPngFile(path("bild.bmp")).isEmpty());
  const QByteArray foreign("Kein Bild, nur ein Text von vierzig Bytes.");
  QFile text(path("fremd.png"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write(foreign);
  text.close();
  // Neither a PNG nor something that unscrambles into one: the bytes come back as found, and the
  // file must not be overwritten with a useless result.
  EXPECT_EQ(ImageManager->UnCryptPngFile(path("fremd.png")), foreign);
  QFile back(path("fremd.png"));
  ASSERT_TRUE(back.open(QIODevice::ReadOnly));
  EXPECT_EQ(back.readAll(), foreign);
}

TEST_F(ImageManagerTest, PassPhraseIsMadeOnceWithNineRandomCharacters) {
  // Removes the stored entry first, as another test may have left one; otherwise no new phrase
  // would be made.
  QSettings(platform::dataRoot() + "/Velmora/Mail/Settings.ini", QSettings::IniFormat)
      .remove("Deployment/PngPassPhrase");
  platform::resetDeploymentSettings();
  const QString phrase = PngPassPhrase();
  EXPECT_EQ(phrase.size(), 9);
  // The limit of 128 is needed because isLetterOrNumber also accepts letters outside ASCII, such
  // as umlauts.
  for (QChar c : phrase) EXPECT_TRUE(c.isLetterOrNumber() && c.unicode() < 128) << phrase.toStdString();
  // A fresh QSettings object reads the entry back, which shows that the phrase was stored and not
  // just held in memory.
  EXPECT_EQ(QSettings(platform::dataRoot() + "/Velmora/Mail/Settings.ini", QSettings::IniFormat)
                .value("Deployment/PngPassPhrase")
                .toString(),
            phrase);
  // After the reset the phrase has to come from the stored entry; a newly made one would almost
  // surely differ.
  platform::resetDeploymentSettings();
  EXPECT_EQ(PngPassPhrase(), phrase);
}

}  // namespace
