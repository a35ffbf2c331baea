// The FMX image list and AddBitmapFileToImageList.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "FmxImageList.h"

namespace {

// A 16 x 16 picture with a red left half and a blue right half.
QImage Glyph() {
  QImage image(16, 16, QImage::Format_ARGB32);
  // Pixels 0 to 7 of each row are red and 8 to 15 blue, so a swapped or shifted drawing shows up
  // in the colours.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) image.setPixel(x, y, x < 8 ? 0xFFFF0000 : 0xFF0000FF);
  return image;
}

// A list whose new source entry is always its first one once that exists.
class ReusingImageList : public FmxImageList {
 public:
  // The first call falls through to the base and creates the entry; later calls hand back that
  // same entry, already filled.
  FmxSourceItem& AddSource(const QString& Name) override {
    return SourceCount() > 0 ? Source(0) : FmxImageList::AddSource(Name);
  }
};

}  // namespace

TEST(AddBitmapFileToImageList, AddsOneSourceAndOneLayerPerFile) {
  QTemporaryDir dir;
  const QString png = dir.filePath(QStringLiteral("mail_forward.png"));
  ASSERT_TRUE(Glyph().save(png));
  const QString text = dir.filePath(QStringLiteral("notes.png"));
  {
    // The inner scope closes the file and so flushes it before the list tries to read it.
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Text under a .png name shows that the content decides, not the extension.
    f.write("kein Bild");
  }

  struct Case {
    const char* Name;
    QString File;
    int Index;
    int Sources;
  };
  // One list serves all the cases, so Sources is a running total and the order of the rows
  // matters: 0, 1, 2, 2, 2.
  FmxImageList list;
  const Case cases[] = {
      {"missing file", dir.filePath(QStringLiteral("folder.png")), -1, 0},
      {"a PNG", png, 0, 1},
      // The same file a second time is a second entry of the same picture.
      {"the same PNG again", png, 1, 2},
      {"a file that is no picture", text, -1, 2},
      {"a folder", dir.path(), -1, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AddBitmapFileToImageList(&list, c.File), c.Index) << c.Name;
    EXPECT_EQ(list.SourceCount(), c.Sources) << c.Name;
    // Sources and destinations grow together, so a refused file must leave neither behind.
    EXPECT_EQ(list.Count(), c.Sources) << c.Name;
  }
  // The name is the file name without its folder and extension, and the layer refers to the source
  // by it.
  EXPECT_EQ(list.Source(0).Name, QStringLiteral("mail_forward"));
  const FmxDestinationItem& destination = list.Destination(1);
  ASSERT_EQ(destination.Layers.size(), 1);
  EXPECT_EQ(destination.Layers[0].Name, QStringLiteral("mail_forward"));
  EXPECT_EQ(destination.Layers[0].SourceRect, QRectF(0, 0, 16, 16));

  const QImage at16 = list.Bitmap(QSize(16, 16), 0);
  ASSERT_EQ(at16.size(), QSize(16, 16));
  // The samples stay clear of the seam at x 8, where scaling may blend the colours. At 32 pixels
  // the seam is at 16, and x 4 and 28 lie well to either side.
  EXPECT_EQ(at16.pixel(2, 8), 0xFFFF0000u);
  EXPECT_EQ(at16.pixel(13, 8), 0xFF0000FFu);
  const QImage at32 = list.Bitmap(QSize(32, 32), 1);
  ASSERT_EQ(at32.size(), QSize(32, 32));
  EXPECT_EQ(at32.pixel(4, 16), 0xFFFF0000u);
  EXPECT_EQ(at32.pixel(28, 16), 0xFF0000FFu);
  // Two entries exist, so 2 is the first index past the end; it gives a null image, as -1 does.
  EXPECT_TRUE(list.Bitmap(QSize(16, 16), 2).isNull());
  EXPECT_TRUE(list.Bitmap(QSize(16, 16), -1).isNull());
  EXPECT_EQ(AddBitmapFileToImageList(nullptr, png), -1);
}

TEST(AddBitmapFileToImageList, RefusesASourceEntryThatHoldsABitmap) {
  QTemporaryDir dir;
  const QString png = dir.filePath(QStringLiteral("gear.png"));
  ASSERT_TRUE(Glyph().save(png));
  ReusingImageList list;
  EXPECT_EQ(AddBitmapFileToImageList(&list, png), 0);
  // AddSource now returns the entry that holds the first bitmap, so the call gives -1 and both
  // counts stay at 1.
  EXPECT_EQ(AddBitmapFileToImageList(&list, png), -1);
  EXPECT_EQ(list.SourceCount(), 1);
  EXPECT_EQ(list.Count(), 1);
}

TEST(FmxImageList, LayersAreDrawnOverEachOtherFromTheirSourceParts) {
  FmxImageList list;
  QImage left(32, 16, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so it is cleared first. Only the left 16 of the 32 columns
  // then turn green.
  left.fill(Qt::transparent);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) left.setPixel(x, y, 0xFF00FF00);
  list.AddSource(QStringLiteral("strip")).Bitmap = left;
  QImage dot(16, 16, QImage::Format_ARGB32);
  dot.fill(Qt::transparent);
  dot.setPixel(8, 8, 0xFFFFFFFF);
  list.AddSource(QStringLiteral("dot")).Bitmap = dot;
  FmxDestinationItem item;
  // Layers are drawn in list order, the dot over the strip. The third names no source and must be
  // passed over without spoiling the others.
  item.Layers = {FmxLayer{QStringLiteral("strip"), QRectF(0, 0, 16, 16)},
                 FmxLayer{QStringLiteral("dot"), QRectF(0, 0, 16, 16)},
                 FmxLayer{QStringLiteral("missing"), QRectF(0, 0, 16, 16)}};
  EXPECT_EQ(list.AddDestination(item), 0);
  const QImage image = list.Bitmap(QSize(16, 16), 0);
  // The dot is transparent here, so the green strip shows through; at (8, 8) its one white pixel
  // covers the green.
  EXPECT_EQ(image.pixel(0, 0), 0xFF00FF00u);
  EXPECT_EQ(image.pixel(8, 8), 0xFFFFFFFFu);
  // A change in place is seen once the list is told.
  list.Destination(0).Layers[0].SourceRect = QRectF(16, 0, 16, 16);
  // The part now starts at x 16, the strip's transparent half, and the dot has nothing at (0, 0).
  // Alpha 0 therefore needs a fresh drawing; the earlier one was green there.
  EXPECT_EQ(qAlpha(list.Bitmap(QSize(16, 16), 0).pixel(0, 0)), 0);
}
