// The glyph table and the painted glyphs: Tango rows name files of the installed package and
// the build copies them; painted glyphs come out as 16 x 16 pictures in their shape and colour;
// start-up writes only what is missing and survives a folder it cannot write.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>

#include "GlyphPainter.h"
#include "GlyphTableRows.h"
#include "ProtocolUtils.h"
#include "TestSupport.h"

namespace {

QString programGlyphs() {
  return glyphs::glyphFolder16(QCoreApplication::applicationDirPath());
}

QImage argb(const QImage& Image) {
  return Image.convertToFormat(QImage::Format_ARGB32);
}

TEST(GlyphTable, EveryTangoRowNamesAFileOfThePackageAndTheBuildCopiedIt) {
  const QMap<QString, QString> rows = testsupport::glyphTableRows();
  ASSERT_FALSE(rows.isEmpty()) << testsupport::glyphTablePath().toStdString();
  int tango = 0;
  for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
    if (it.value() == QLatin1String("drawn")) continue;
    ++tango;
    const QString source = testsupport::tango16Folder() + u'/' + it.value();
    const QImage picture(source);
    ASSERT_FALSE(picture.isNull()) << source.toStdString();
    EXPECT_EQ(picture.size(), QSize(16, 16)) << source.toStdString();
    // The copy under the program's name holds the package's bytes.
    const QByteArray copied = testsupport::readFile(programGlyphs() + u'/' + it.key());
    EXPECT_EQ(copied, testsupport::readFile(QFileInfo(source).canonicalFilePath())) << it.key().toStdString();
  }
  EXPECT_GT(tango, 40);
  // The program icon is a Tango picture.
  EXPECT_NE(rows.value(glyphs::programIconFile(), QStringLiteral("drawn")), QStringLiteral("drawn"));
}

TEST(GlyphTable, TheDrawnRowsAreExactlyThePaintedGlyphs) {
  const QMap<QString, QString> rows = testsupport::glyphTableRows();
  ASSERT_FALSE(rows.isEmpty());
  QStringList drawnRows;
  for (auto it = rows.cbegin(); it != rows.cend(); ++it)
    if (it.value() == QLatin1String("drawn")) drawnRows << it.key();
  QStringList painted = glyphs::drawnGlyphFiles();
  drawnRows.sort();
  painted.sort();
  EXPECT_EQ(drawnRows, painted);
  EXPECT_EQ(QSet<QString>(painted.begin(), painted.end()).size(), painted.size());
}

TEST(GlyphPainter, EveryPaintedGlyphIsA16By16PictureWithOpaquePixelsAndTransparentOnes) {
  for (const QString& file : glyphs::drawnGlyphFiles()) {
    const QImage image = glyphs::drawGlyph(file);
    ASSERT_EQ(image.size(), QSize(16, 16)) << file.toStdString();
    int opaque = 0, clear = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const int alpha = qAlpha(image.pixel(x, y));
        opaque += alpha == 255;
        clear += alpha == 0;
      }
    EXPECT_GE(opaque, 12) << file.toStdString();
    EXPECT_GE(clear, 12) << file.toStdString();
  }
  EXPECT_TRUE(glyphs::drawGlyph(QStringLiteral("folder.png")).isNull());
}

// Pixel probes: an opaque pixel of the shape with its colour (0: any colour) and a pixel that
// the shape leaves clear.
struct Probe {
  const char* File;
  QPoint Inside;
  QRgb Colour;
  QPoint Outside;
};

const QRgb kDart = qRgb(0x50, 0x50, 0x50);
const QRgb kBlue = qRgb(0x1E, 0x6F, 0xD9);
const Probe kProbes[] = {
    // Darts: next to the tip inside, beyond the tip outside.
    {"DartUp.png", {7, 5}, kDart, {7, 2}},
    {"DartDown.png", {7, 10}, kDart, {7, 14}},
    {"DartRight.png", {10, 7}, kDart, {14, 7}},
    {"MiniDartRight.png", {8, 7}, kDart, {13, 7}},
    {"BlueDart.png", {10, 7}, kBlue, {14, 7}},
    {"BlueDartRight.png", {10, 7}, kBlue, {14, 7}},
    {"BlueDartLeft.png", {5, 7}, kBlue, {1, 7}},
    {"BlueDartLeftMini.png", {7, 7}, kBlue, {2, 7}},
    {"BlueDartRightMini.png", {8, 7}, kBlue, {13, 7}},
    // Arrows: the shaft inside, the corner beside the head outside.
    {"Arrow.png", {4, 7}, kDart, {4, 2}},
    {"ArrowGreen.png", {12, 7}, qRgb(0x2E, 0xA0, 0x2E), {15, 1}},
    {"arrow_right_blue.png", {12, 7}, kBlue, {2, 2}},
    {"arrow_left_blue.png", {3, 7}, kBlue, {13, 2}},
    {"PfeilUntenBlau.png", {7, 12}, kBlue, {2, 13}},
    // Lamps: the centre in the lamp's colour, the corner clear.
    {"bullet_ball_green.png", {8, 10}, qRgb(0x2E, 0xA0, 0x2E), {0, 0}},
    {"bullet_ball_red.png", {8, 10}, qRgb(0xDC, 0x23, 0x23), {0, 0}},
    {"bullet_ball_yellow.png", {8, 10}, qRgb(0xF2, 0xC2, 0x00), {0, 0}},
    {"bullet_ball_glass_green.png", {8, 10}, qRgb(0x2E, 0xA0, 0x2E), {15, 15}},
    {"bullet_ball_glass_red.png", {8, 10}, qRgb(0xDC, 0x23, 0x23), {15, 15}},
    {"bullet_ball_glass_yellow.png", {8, 10}, qRgb(0xF2, 0xC2, 0x00), {15, 15}},
    {"bullet_ball_glass_grey.png", {8, 10}, qRgb(0x9A, 0x9A, 0x9A), {15, 15}},
    {"bullet_square_glass_blue.png", {8, 11}, kBlue, {0, 15}},
    // The grip line is the middle columns.
    {"VLine.png", {7, 8}, qRgb(0xA0, 0xA0, 0xA0), {5, 8}},
    {"Menu.png", {8, 7}, kDart, {8, 6}},
    // Crosses: the middle, not the edge between two arms.
    {"DeleteMini.png", {7, 7}, qRgb(0xDC, 0x23, 0x23), {8, 2}},
    {"Cross.png", {8, 8}, kDart, {2, 8}},
};

TEST(GlyphPainter, ShapesAndColoursAtTheirProbes) {
  for (const Probe& p : kProbes) {
    const QImage image = glyphs::drawGlyph(QString::fromLatin1(p.File));
    ASSERT_FALSE(image.isNull()) << p.File;
    const QRgb inside = image.pixel(p.Inside);
    EXPECT_EQ(qAlpha(inside), 255) << p.File;
    if (p.Colour)
      EXPECT_EQ(inside | 0xFF000000u, p.Colour | 0xFF000000u) << p.File << std::hex << " " << inside;
    EXPECT_EQ(qAlpha(image.pixel(p.Outside)), 0) << p.File;
  }
  // The line fills its two columns from top to bottom and nothing beside them.
  const QImage line = glyphs::drawGlyph(QStringLiteral("VLine.png"));
  for (int y = 1; y < 15; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(qAlpha(line.pixel(x, y)) == 255, x == 7 || x == 8) << x << "," << y;
}

TEST(GlyphWriter, WritesOnlyMissingFilesAndLeavesAnExistingOneAlone) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("Images/16x16"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QByteArray own = "kein Bild, aber unseres";
  ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("/DartUp.png"), own));
  const QStringList drawn = glyphs::drawnGlyphFiles();
  EXPECT_EQ(glyphs::writeMissingDrawnGlyphs(folder), drawn.size() - 1);
  EXPECT_EQ(testsupport::readFile(folder + QStringLiteral("/DartUp.png")), own);
  for (const QString& file : drawn) {
    if (file == QLatin1String("DartUp.png")) continue;
    const QImage written(folder + u'/' + file, "PNG");
    EXPECT_EQ(argb(written), argb(glyphs::drawGlyph(file))) << file.toStdString();
  }
  // A second start finds everything in place.
  EXPECT_EQ(glyphs::writeMissingDrawnGlyphs(folder), 0);
  // A missing folder is made.
  EXPECT_EQ(glyphs::writeMissingDrawnGlyphs(dir.filePath(QStringLiteral("neu/16x16"))), drawn.size());
}

// Collects the protocol entries of the writer.
class GlyphWriterFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = ProtocolManager;
    ProtocolManager = &manager;
    manager.OnSendProtocol = [this](TProtocolManager*, TProtocolClassPtr entry) {
      entries.push_back(std::move(entry));
    };
  }
  void TearDown() override { ProtocolManager = saved; }
  TProtocolManager manager;
  TProtocolManager* saved = nullptr;
  std::vector<TProtocolClassPtr> entries;
};

TEST_F(GlyphWriterFailure, AReadOnlyFolderIsLoggedPerFileAndTheWriterReturns) {
  QTemporaryDir dir;
  QString folder = dir.filePath(QStringLiteral("16x16"));
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
  const QString probe = folder + QStringLiteral("/probe");
  const bool superuser = testsupport::writeFile(probe, "x");
  if (superuser) {
    // The superuser writes into read-only folders, but not into a process folder of /proc.
    QFile::remove(probe);
    folder = QStringLiteral("/proc/self");
  }
  EXPECT_EQ(glyphs::writeMissingDrawnGlyphs(folder), 0);
  ASSERT_EQ(entries.size(), static_cast<size_t>(glyphs::drawnGlyphFiles().size()));
  for (const auto& entry : entries) EXPECT_EQ(entry->ProtocolType, ptError);
  EXPECT_TRUE(entries[0]->Text.contains(folder + u'/' + glyphs::drawnGlyphFiles().first()))
      << entries[0]->Text.toStdString();
  if (!superuser) EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
  QFile::setPermissions(dir.filePath(QStringLiteral("16x16")),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(GlyphWriterFailure, AFolderThatCannotBeMadeOrFilesInTheWayAreLoggedAndNotFatal) {
  QTemporaryDir dir;
  // A file where the folder should be: even the superuser cannot make it.
  const QString blocked = dir.filePath(QStringLiteral("Images"));
  ASSERT_TRUE(testsupport::writeFile(blocked, "kein Ordner"));
  EXPECT_EQ(glyphs::writeMissingDrawnGlyphs(blocked + QStringLiteral("/16x16")), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->ProtocolType, ptError);
  EXPECT_TRUE(entries[0]->Text.contains(blocked)) << entries[0]->Text.toStdString();
}

// A sheet of every glyph of the program folder, four times enlarged with its name, for a look
// by eye (ctest -L screens). It fails only when a glyph or the picture is missing.
TEST(GlyphSheet, WritesEveryGlyphEnlargedFourTimes) {
  const QMap<QString, QString> rows = testsupport::glyphTableRows();
  ASSERT_FALSE(rows.isEmpty());
  constexpr int kCell = 150, kRowHeight = 96, kColumns = 8;
  const int lines = (static_cast<int>(rows.size()) + kColumns - 1) / kColumns;
  QImage sheet(kColumns * kCell, lines * kRowHeight, QImage::Format_ARGB32);
  sheet.fill(qRgb(0xF5, 0xF5, 0xF5));
  QPainter painter(&sheet);
  painter.setFont(QFont(QStringLiteral("Calibri"), 9));
  int i = 0;
  for (auto it = rows.cbegin(); it != rows.cend(); ++it, ++i) {
    const QImage glyph(programGlyphs() + u'/' + it.key());
    EXPECT_FALSE(glyph.isNull()) << it.key().toStdString();
    const QRect cell((i % kColumns) * kCell, (i / kColumns) * kRowHeight, kCell, kRowHeight);
    // A checker behind the glyph shows its transparent pixels.
    const QRect box(cell.x() + (kCell - 64) / 2, cell.y() + 6, 64, 64);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        painter.fillRect(box.x() + x * 8, box.y() + y * 8, 8, 8,
                         (x + y) % 2 ? QColor(0xEE, 0xEE, 0xEE) : QColor(Qt::white));
    painter.drawImage(box, glyph.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    painter.setPen(it.value() == QLatin1String("drawn") ? qRgb(0x1E, 0x6F, 0xD9) : qRgb(0x30, 0x30, 0x30));
    painter.drawText(QRect(cell.x(), cell.y() + 72, kCell, 20), Qt::AlignCenter, it.key());
  }
  painter.end();
  const QString out = QDir::current().filePath(QStringLiteral("glyph-sheet.png"));
  ASSERT_TRUE(sheet.save(out)) << out.toStdString();
  std::printf("glyph sheet: %s\n", qPrintable(out));
}

}  // namespace
