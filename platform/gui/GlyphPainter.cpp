/*
 * Paints small glyphs with QPainter and saves the missing ones as PNG files. A factory such as
 * dartRight or grid takes a colour or variant and returns a Paint, a function that draws on a
 * ready painter; drawnTable pairs these functions with file names. paintGlyph supplies the
 * transparent image and a painter with antialiasing on, then runs the entry. Listing, drawing and
 * writing all walk that table, so a new glyph needs a Paint and one table entry. Write failures go
 * to ProtocolManager when there is one, and the return value counts just the files written.
 */
#include "GlyphPainter.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QSaveFile>
#include <functional>
#include <vector>

#include "ProtocolUtils.h"

namespace glyphs {

namespace {

// The painters' coordinates are written for this size and do not scale with it.
constexpr int kSize = 16;

// The palette of the painted glyphs.
const QColor kDartGrey(0x50, 0x50, 0x50);
const QColor kBlue(0x1E, 0x6F, 0xD9);
const QColor kGreen(0x2E, 0xA0, 0x2E);
const QColor kRed(0xDC, 0x23, 0x23);
const QColor kYellow(0xF2, 0xC2, 0x00);
const QColor kGrey(0x9A, 0x9A, 0x9A);
const QColor kLineGrey(0xA0, 0xA0, 0xA0);
const QColor kGold(0xD4, 0xA0, 0x17);
const QColor kSilver(0xB8, 0xBC, 0xC4);
const QColor kOrange(0xE8, 0x8A, 0x10);

using Paint = std::function<void(QPainter& P)>;

void fillPolygon(QPainter& P, const QColor& Colour, std::initializer_list<QPointF> Points) {
  // Without a pen the shape ends exactly at its points; an outline would widen it by half the
  // pen's width.
  P.setPen(Qt::NoPen);
  P.setBrush(Colour);
  P.drawPolygon(QPolygonF(QList<QPointF>(Points)));
}

// A dart is a filled triangle; the mini forms are smaller and keep the centre.
Paint dartRight(const QColor& Colour, bool Mini) {
  // Captures copies, because the function lives on in the table long after the factory's arguments
  // are gone.
  return [Colour, Mini](QPainter& P) {
    if (Mini)
      fillPolygon(P, Colour, {{6, 4.5}, {11.5, 8}, {6, 11.5}});
    else
      fillPolygon(P, Colour, {{4.5, 2.5}, {12.5, 8}, {4.5, 13.5}});
  };
}
// The right dart mirrored about x = 8, each x becoming 16 - x: the tip moves from 12.5 to 3.5, the
// base from 4.5 to 11.5.
Paint dartLeft(const QColor& Colour, bool Mini) {
  return [Colour, Mini](QPainter& P) {
    if (Mini)
      fillPolygon(P, Colour, {{10, 4.5}, {4.5, 8}, {10, 11.5}});
    else
      fillPolygon(P, Colour, {{11.5, 2.5}, {3.5, 8}, {11.5, 13.5}});
  };
}
Paint dartUp(const QColor& Colour) {
  return [Colour](QPainter& P) { fillPolygon(P, Colour, {{2.5, 11.5}, {8, 3.5}, {13.5, 11.5}}); };
}
// The up dart mirrored about y = 8: the tip goes from 3.5 to 12.5.
Paint dartDown(const QColor& Colour) {
  return [Colour](QPainter& P) { fillPolygon(P, Colour, {{2.5, 4.5}, {8, 12.5}, {13.5, 4.5}}); };
}

// An arrow with a shaft, drawn pointing right and turned about the centre.
Paint arrow(const QColor& Colour, int Degrees) {
  return [Colour, Degrees](QPainter& P) {
    // The three calls act on a point in reverse order: move the centre to the origin, turn, move
    // back. With 90 degrees the tip (14.5, 8) becomes (6.5, 0), then (0, 6.5), then (8, 14.5). As
    // y grows downwards, positive angles turn clockwise, so 90 points down.
    P.translate(8, 8);
    P.rotate(Degrees);
    P.translate(-8, -8);
    P.setPen(Qt::NoPen);
    P.setBrush(Colour);
    // The shaft ends at x = 9 and the head starts at 8.5; the overlap keeps a pale antialiased
    // seam from showing between them.
    P.drawRect(QRectF(1.5, 6, 7.5, 4));
    fillPolygon(P, Colour, {{8.5, 2}, {14.5, 8}, {8.5, 14}});
  };
}

// A lamp: a ball with a darker rim and a light spot; the glass form has a glossy upper half.
// The middle below the spot keeps the pure colour.
Paint lamp(const QColor& Colour, bool Glass) {
  return [Colour, Glass](QPainter& P) {
    // The half-pixel offset of the ellipse lets the 1 pixel rim cover 1 to 2 and 14 to 15 at its
    // extremes, so it stays sharp and inside the image.
    P.setPen(QPen(Colour.darker(140), 1));
    P.setBrush(Colour);
    P.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    P.setPen(Qt::NoPen);
    if (Glass) {
      // The white fades out at y = 8, exactly where the gloss ellipse ends (2.5 + 5.5), so no
      // lower edge shows. The pen is off by now, or the gloss would get a rim too.
      QLinearGradient gloss(0, 2, 0, 8);
      gloss.setColorAt(0, QColor(255, 255, 255, 200));
      gloss.setColorAt(1, QColor(255, 255, 255, 0));
      P.setBrush(gloss);
      P.drawEllipse(QRectF(3.5, 2.5, 9, 5.5));
    } else {
      P.setBrush(QColor(255, 255, 255, 190));
      P.drawEllipse(QRectF(4, 3.5, 4, 3));
    }
  };
}

Paint squareLamp(const QColor& Colour) {
  return [Colour](QPainter& P) {
    P.setPen(QPen(Colour.darker(140), 1));
    P.setBrush(Colour);
    P.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2.5, 2.5);
    // Same fade as on the round glass lamp: the gloss rectangle ends at 3.5 + 4.5 = 8, where the
    // gradient reaches full transparency.
    QLinearGradient gloss(0, 3, 0, 8);
    gloss.setColorAt(0, QColor(255, 255, 255, 200));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    P.setPen(Qt::NoPen);
    P.setBrush(gloss);
    P.drawRoundedRect(QRectF(3.5, 3.5, 9, 4.5), 2, 2);
  };
}

Paint cross(const QColor& Colour) {
  return [Colour](QPainter& P) {
    // Round caps add half the pen width, 1.1, to each end, so the strokes reach from about 2.9 to
    // 13.1.
    P.setPen(QPen(Colour, 2.2, Qt::SolidLine, Qt::RoundCap));
    P.drawLine(QPointF(4, 4), QPointF(12, 12));
    P.drawLine(QPointF(12, 4), QPointF(4, 12));
  };
}

void paintVLine(QPainter& P) {
  // paintGlyph hands over the painter with antialiasing on; glyphs made of whole-pixel rectangles
  // and straight lines switch it off for crisp edges.
  P.setRenderHint(QPainter::Antialiasing, false);
  P.fillRect(QRect(7, 1, 2, 14), kLineGrey);
}

void paintMenu(QPainter& P) {
  P.setRenderHint(QPainter::Antialiasing, false);
  // Bars of two rows with two-row gaps: rows 3-4, 7-8 and 11-12.
  for (int y : {3, 7, 11}) P.fillRect(QRect(2, y, 12, 2), kDartGrey);
}

void paintCheck(QPainter& P) {
  P.setPen(QPen(kGreen, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  P.setBrush(Qt::NoBrush);
  P.drawPolyline(QPolygonF(QList<QPointF>{{3, 8.5}, {6.5, 12}, {13, 4}}));
}

Paint goblet(const QColor& Colour) {
  return [Colour](QPainter& P) {
    QPainterPath bowl;
    bowl.moveTo(3.5, 2);
    bowl.lineTo(12.5, 2);
    bowl.cubicTo(12.5, 7, 11, 9, 8, 9.5);
    // Ends at the starting point, so the bowl is a closed shape and its outline has no gap.
    bowl.cubicTo(5, 9, 3.5, 7, 3.5, 2);
    P.setPen(QPen(Colour.darker(150), 0.8));
    P.setBrush(Colour);
    P.drawPath(bowl);
    P.setPen(Qt::NoPen);
    // Starts at y = 9, inside the bowl that reaches down to 9.5, so that stem and bowl join; the
    // brush still holds the bowl's colour.
    P.drawRect(QRectF(7.2, 9, 1.6, 3.5));
    P.drawRoundedRect(QRectF(4.5, 12.5, 7, 2), 1, 1);
    P.setBrush(QColor(255, 255, 255, 150));
    P.drawRect(QRectF(5, 3, 1.5, 4));
  };
}

// A calendar page: frame, coloured head and Columns day columns.
Paint calendarMode(int Columns) {
  return [Columns](QPainter& P) {
    P.setRenderHint(QPainter::Antialiasing, false);
    P.fillRect(QRect(1, 2, 14, 13), Qt::white);
    P.fillRect(QRect(1, 2, 14, 3), kRed);
    P.setPen(kDartGrey);
    P.setBrush(Qt::NoBrush);
    // A 1 pixel outline covers one pixel more than the rectangle's width and height, so 13 x 12
    // here frames the 14 x 13 area filled above.
    P.drawRect(QRect(1, 2, 13, 12));
    // The frame takes x = 1 and x = 14, which leaves 12 pixels for the days. Three columns are 4
    // wide, with separators at 6 and 10; seven are about 1.71 wide, and the cast rounds the
    // separators down to 3, 5, 7, 8, 10 and 12. One column draws none.
    const double width = 12.0 / Columns;
    for (int i = 1; i < Columns; ++i) {
      const int x = 2 + static_cast<int>(i * width);
      P.drawLine(x, 5, x, 13);
    }
  };
}

enum class TablePart { None, Row, Column };
enum class TableMark { None, Add, Remove, Edit };

// A small grid; a highlighted row or column and a mark in the lower right corner.
Paint grid(TablePart Part, TableMark Mark) {
  return [Part, Mark](QPainter& P) {
    P.setRenderHint(QPainter::Antialiasing, false);
    const QRect frame(1, 2, 13, 11);
    // The outline of this frame covers 14 x 12 pixels, so the white area is made one larger each
    // way.
    P.fillRect(frame.adjusted(0, 0, 1, 1), Qt::white);
    const QColor highlight(0xA8, 0xCF, 0xF5);
    // Highlights come before the header bar and the lines, which must stay visible on top. The row
    // highlight fills rows 6 to 9, and the lines at 6 and 9 then border it.
    if (Part == TablePart::Row) P.fillRect(QRect(1, 6, 14, 4), highlight);
    if (Part == TablePart::Column) P.fillRect(QRect(5, 2, 5, 12), highlight);
    P.fillRect(QRect(1, 2, 14, 2), kBlue);
    P.setPen(kDartGrey);
    P.setBrush(Qt::NoBrush);
    P.drawRect(frame);
    P.drawLine(1, 6, 14, 6);
    P.drawLine(1, 9, 14, 9);
    P.drawLine(5, 2, 5, 13);
    P.drawLine(10, 2, 10, 13);
    // Marks are drawn last so that they cover the grid. The plus is the minus bar with an upright
    // across it.
    switch (Mark) {
      case TableMark::Add:
        P.fillRect(QRect(10, 11, 6, 2), kGreen);
        P.fillRect(QRect(12, 9, 2, 6), kGreen);
        break;
      case TableMark::Remove:
        P.fillRect(QRect(10, 11, 6, 2), kRed);
        break;
      case TableMark::Edit:
        // The pencil stroke is slanted and needs the smoothing that the grid switched off.
        P.setRenderHint(QPainter::Antialiasing, true);
        P.setPen(QPen(kOrange, 2.2, Qt::SolidLine, Qt::RoundCap));
        P.drawLine(QPointF(9.5, 14.5), QPointF(15, 9));
        break;
      case TableMark::None:
        break;
    }
  };
}

// File is both the key that drawGlyph looks up and the name on disk, so it must be unique in the
// table.
struct Drawn {
  QString File;
  Paint Painter;
};

const std::vector<Drawn>& drawnTable() {
  // Built on the first call and kept for the rest of the run; its order is the order of listing
  // and writing.
  static const std::vector<Drawn> table = [] {
    std::vector<Drawn> t = {
        {QStringLiteral("DartUp.png"), dartUp(kDartGrey)},
        {QStringLiteral("DartDown.png"), dartDown(kDartGrey)},
        {QStringLiteral("DartRight.png"), dartRight(kDartGrey, false)},
        {QStringLiteral("MiniDartRight.png"), dartRight(kDartGrey, true)},
        {QStringLiteral("BlueDart.png"), dartRight(kBlue, false)},
        {QStringLiteral("BlueDartLeft.png"), dartLeft(kBlue, false)},
        {QStringLiteral("BlueDartRight.png"), dartRight(kBlue, false)},
        {QStringLiteral("BlueDartLeftMini.png"), dartLeft(kBlue, true)},
        {QStringLiteral("BlueDartRightMini.png"), dartRight(kBlue, true)},
        {QStringLiteral("Arrow.png"), arrow(kDartGrey, 0)},
        {QStringLiteral("ArrowGreen.png"), arrow(kGreen, 0)},
        {QStringLiteral("arrow_left_blue.png"), arrow(kBlue, 180)},
        {QStringLiteral("arrow_right_blue.png"), arrow(kBlue, 0)},
        {QStringLiteral("PfeilUntenBlau.png"), arrow(kBlue, 90)},
        {QStringLiteral("bullet_ball_green.png"), lamp(kGreen, false)},
        {QStringLiteral("bullet_ball_red.png"), lamp(kRed, false)},
        {QStringLiteral("bullet_ball_yellow.png"), lamp(kYellow, false)},
        {QStringLiteral("bullet_ball_glass_green.png"), lamp(kGreen, true)},
        {QStringLiteral("bullet_ball_glass_red.png"), lamp(kRed, true)},
        {QStringLiteral("bullet_ball_glass_yellow.png"), lamp(kYellow, true)},
        {QStringLiteral("bullet_ball_glass_grey.png"), lamp(kGrey, true)},
        {QStringLiteral("bullet_square_glass_blue.png"), squareLamp(kBlue)},
        {QStringLiteral("VLine.png"), paintVLine},
        {QStringLiteral("Menu.png"), paintMenu},
        {QStringLiteral("DeleteMini.png"), cross(kRed)},
        {QStringLiteral("Cross.png"), cross(kDartGrey)},
        {QStringLiteral("DeleteMiniGray.png"), cross(kGrey)},
        {QStringLiteral("check2.png"), paintCheck},
        {QStringLiteral("goblet_gold.png"), goblet(kGold)},
        {QStringLiteral("goblet_silver.png"), goblet(kSilver)},
        {QStringLiteral("table_delete.png"), grid(TablePart::None, TableMark::Remove)},
        {QStringLiteral("table_edit.png"), grid(TablePart::None, TableMark::Edit)},
        {QStringLiteral("table_row.png"), grid(TablePart::Row, TableMark::None)},
        {QStringLiteral("table_row_add.png"), grid(TablePart::Row, TableMark::Add)},
        {QStringLiteral("table_row_delete.png"), grid(TablePart::Row, TableMark::Remove)},
        {QStringLiteral("table_column_add.png"), grid(TablePart::Column, TableMark::Add)},
        {QStringLiteral("table_column_delete.png"), grid(TablePart::Column, TableMark::Remove)},
    };
    // The calendar's view modes 3 to 9 show one to seven day columns.
    for (int mode = 3; mode <= 9; ++mode)
      t.push_back({QStringLiteral("KaMod%1.png").arg(mode), calendarMode(mode - 2)});
    return t;
  }();
  return table;
}

QImage paintGlyph(const Drawn& Glyph) {
  QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, and the glyphs leave much of the area unpainted, so it must
  // be cleared first.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  Glyph.Painter(painter);
  // Painting must be finished before the image is read for the conversion from premultiplied to
  // plain alpha.
  painter.end();
  return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

// This name is not in drawnTable: drawGlyph gives a null image for it and writeMissingDrawnGlyphs
// does not create it.
QString programIconFile() {
  return QStringLiteral("VelmoraMail.png");
}

QString glyphFolder16(const QString& ProgramFolder) {
  return ProgramFolder + QStringLiteral("/Images/16x16");
}

QStringList drawnGlyphFiles() {
  QStringList files;
  for (const Drawn& d : drawnTable()) files << d.File;
  return files;
}

QImage drawGlyph(const QString& FileName) {
  for (const Drawn& d : drawnTable())
    if (d.File == FileName) return paintGlyph(d);
  return {};
}

int writeMissingDrawnGlyphs(const QString& Folder) {
  const auto report = [](const QString& Text) {
    // Without a ProtocolManager the message is dropped and the work goes on.
    if (ProtocolManager) ProtocolManager->SendToMainThread(ptError, Text);
  };
  // mkpath also makes missing parent folders and succeeds when the folder is already there.
  if (!QDir().mkpath(Folder)) {
    report(QStringLiteral("Glyphen: Ordner %1 kann nicht angelegt werden").arg(Folder));
    return 0;
  }
  int written = 0;
  for (const Drawn& d : drawnTable()) {
    const QString path = Folder + u'/' + d.File;
    // Existence is the whole test; the content of the file is not looked at.
    if (QFileInfo::exists(path)) continue;
    // Written whole or not at all: a half-written glyph would stay, as the file then exists.
    QSaveFile file(path);
    // Each step runs only if the one before it succeeded. QSaveFile writes to a temporary file,
    // and commit puts it in place under the final name, so a glyph counts as written only after
    // that.
    if (file.open(QIODevice::WriteOnly) && paintGlyph(d).save(&file, "PNG") && file.commit()) {
      ++written;
    } else {
      // Discards what was written so far; the loop then goes on with the next glyph.
      file.cancelWriting();
      report(QStringLiteral("Glyphe %1 kann nicht geschrieben werden: %2").arg(path, file.errorString()));
    }
  }
  return written;
}

}  // namespace glyphs
