/*
 * Turns the Fill, Stroke and Font set by the caller into QPainter calls at the moment of drawing,
 * so they must be set before the call they are meant for. Shapes are built as paths and end in
 * FillPath or DrawPath, which derive a brush or a pen and draw nothing if there is none. Text and
 * bitmaps go straight to the painter. The drawing code puts its painter changes between save and
 * restore, so one call leaves nothing behind for the next.
 */
#include "FmxCanvas.h"

#include <QFontMetricsF>
#include <QPainter>

// Holds the painter by reference, so the painter must outlive the canvas. The render hints set
// here stay on in the painter.
FmxCanvas::FmxCanvas(QPainter& Painter) : m_painter(Painter) {
  Font = Painter.font();
  m_painter.setRenderHint(QPainter::Antialiasing, true);
  m_painter.setRenderHint(QPainter::TextAntialiasing, true);
  m_painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

QPainterPath FmxCanvas::RoundRectPath(const QRectF& R, float XRadius, float YRadius, TCorners Corners) {
  QPainterPath path;
  // A radius is held between 0 and half the side, so that two arcs on one side can meet but not
  // overlap: 30 on a rectangle 40 wide becomes 20. If either radius ends at 0, the result is a
  // plain rectangle.
  const qreal rx = qMin<qreal>(qMax<qreal>(XRadius, 0), R.width() / 2);
  const qreal ry = qMin<qreal>(qMax<qreal>(YRadius, 0), R.height() / 2);
  if (rx <= 0 || ry <= 0 || !Corners) {
    path.addRect(R);
    return path;
  }
  auto corner = [&](TCorner C) { return Corners.testFlag(C); };
  // The outline runs clockwise and starts where the top-left arc will end, so the last arc closes
  // it.
  path.moveTo(R.left() + (corner(crTopLeft) ? rx : 0), R.top());
  if (corner(crTopRight)) {
    path.lineTo(R.right() - rx, R.top());
    // Qt counts arc angles counter-clockwise from three o'clock, so -90 sweeps clockwise, here
    // from the top (90) to the right (0). The box is that of the whole ellipse, hence twice the
    // radii.
    path.arcTo(QRectF(R.right() - 2 * rx, R.top(), 2 * rx, 2 * ry), 90, -90);
  } else {
    path.lineTo(R.topRight());
  }
  if (corner(crBottomRight)) {
    path.lineTo(R.right(), R.bottom() - ry);
    path.arcTo(QRectF(R.right() - 2 * rx, R.bottom() - 2 * ry, 2 * rx, 2 * ry), 0, -90);
  } else {
    path.lineTo(R.bottomRight());
  }
  if (corner(crBottomLeft)) {
    path.lineTo(R.left() + rx, R.bottom());
    path.arcTo(QRectF(R.left(), R.bottom() - 2 * ry, 2 * rx, 2 * ry), 270, -90);
  } else {
    path.lineTo(R.bottomLeft());
  }
  if (corner(crTopLeft)) {
    path.lineTo(R.left(), R.top() + ry);
    path.arcTo(QRectF(R.left(), R.top(), 2 * rx, 2 * ry), 180, -90);
  } else {
    path.lineTo(R.topLeft());
  }
  path.closeSubpath();
  return path;
}

QPen FmxCanvas::StrokePen() const {
  // Zero thickness must give no pen: Qt draws a pen of width 0 as a line one pixel wide.
  if (Stroke.Kind == TBrushKind::None || Stroke.Thickness <= 0) return QPen(Qt::NoPen);
  QPen pen(Fmx::alphaColor(Stroke.Color));
  pen.setWidthF(Stroke.Thickness);
  switch (Stroke.Dash) {
    case TStrokeDash::Dash:
      pen.setStyle(Qt::DashLine);
      break;
    case TStrokeDash::Dot:
      pen.setStyle(Qt::DotLine);
      break;
    case TStrokeDash::DashDot:
      pen.setStyle(Qt::DashDotLine);
      break;
    case TStrokeDash::DashDotDot:
      pen.setStyle(Qt::DashDotDotLine);
      break;
    case TStrokeDash::Solid:
      break;
  }
  // A flat cap ends the line exactly at its end points; Qt's default square cap would add half the
  // thickness at both ends, 2 for a thickness of 4.
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

QBrush FmxCanvas::FillBrush(const QRectF& R) const {
  switch (Fill.Kind) {
    case TBrushKind::None:
      return QBrush(Qt::NoBrush);
    case TBrushKind::Solid:
      return QBrush(Fmx::alphaColor(Fill.Color));
    case TBrushKind::Bitmap: {
      if (Fill.Bitmap.isNull() || R.isEmpty()) return QBrush(Qt::NoBrush);
      QBrush brush(Fill.Bitmap);
      QTransform transform;
      // Qt applies the later call first, so the image is scaled and then moved to R's corner: 50 x
      // 20 pixels on an area of 200 x 40 are scaled by 4 and 2. Without the move the pattern would
      // start at the painter's origin.
      transform.translate(R.left(), R.top());
      transform.scale(R.width() / Fill.Bitmap.width(), R.height() / Fill.Bitmap.height());
      brush.setTransform(transform);
      return brush;
    }
  }
  return QBrush(Qt::NoBrush);
}

void FmxCanvas::FillRect(const QRectF& R, float XRadius, float YRadius, TCorners Corners, float Opacity) {
  FillPath(RoundRectPath(R, XRadius, YRadius, Corners), Opacity);
}

void FmxCanvas::DrawRect(const QRectF& R, float XRadius, float YRadius, TCorners Corners, float Opacity) {
  DrawPath(RoundRectPath(R, XRadius, YRadius, Corners), Opacity);
}

// The sides are stroked as separate paths that end at the corner points, so no miter joins them.
void FmxCanvas::DrawRectSides(const QRectF& R, TSides Sides, float Opacity) {
  if (Sides.testFlag(sdTop)) DrawLine(R.topLeft(), R.topRight(), Opacity);
  if (Sides.testFlag(sdRight)) DrawLine(R.topRight(), R.bottomRight(), Opacity);
  if (Sides.testFlag(sdBottom)) DrawLine(R.bottomLeft(), R.bottomRight(), Opacity);
  if (Sides.testFlag(sdLeft)) DrawLine(R.topLeft(), R.bottomLeft(), Opacity);
}

void FmxCanvas::FillEllipse(const QRectF& R, float Opacity) {
  QPainterPath path;
  path.addEllipse(R);
  FillPath(path, Opacity);
}

void FmxCanvas::DrawEllipse(const QRectF& R, float Opacity) {
  QPainterPath path;
  path.addEllipse(R);
  DrawPath(path, Opacity);
}

void FmxCanvas::FillPath(const QPainterPath& Path, float Opacity) {
  // A bitmap is fitted to the bounding box of the path, so an ellipse shows it cut to its shape.
  const QBrush brush = FillBrush(Path.boundingRect());
  if (brush.style() == Qt::NoBrush) return;
  m_painter.save();
  // Opacity multiplies with what the painter already has: 0.5 on a painter at 0.5 draws at 0.25.
  m_painter.setOpacity(m_painter.opacity() * Opacity);
  m_painter.fillPath(Path, brush);
  m_painter.restore();
}

void FmxCanvas::DrawPath(const QPainterPath& Path, float Opacity) {
  const QPen pen = StrokePen();
  if (pen.style() == Qt::NoPen) return;
  m_painter.save();
  m_painter.setOpacity(m_painter.opacity() * Opacity);
  m_painter.strokePath(Path, pen);
  m_painter.restore();
}

void FmxCanvas::DrawLine(const QPointF& P1, const QPointF& P2, float Opacity) {
  QPainterPath path(P1);
  path.lineTo(P2);
  DrawPath(path, Opacity);
}

void FmxCanvas::DrawBitmap(const QImage& Bitmap, const QRectF& SrcRect, const QRectF& DstRect, float Opacity,
                           bool HighSpeed) {
  if (Bitmap.isNull()) return;
  m_painter.save();
  m_painter.setOpacity(m_painter.opacity() * Opacity);
  // The constructor turned smoothing on; restore brings that back after a fast draw.
  m_painter.setRenderHint(QPainter::SmoothPixmapTransform, !HighSpeed);
  m_painter.drawImage(DstRect, Bitmap, SrcRect);
  m_painter.restore();
}

int FmxCanvas::TextFlags(bool WordWrap, TTextAlign HAlign, TTextAlign VAlign) {
  // Qt treats line breaks as spaces with TextSingleLine, so text without word wrap stays on one
  // line.
  int flags = WordWrap ? Qt::TextWordWrap : Qt::TextSingleLine;
  switch (HAlign) {
    case TTextAlign::Leading:
      flags |= Qt::AlignLeft;
      break;
    case TTextAlign::Center:
      flags |= Qt::AlignHCenter;
      break;
    case TTextAlign::Trailing:
      flags |= Qt::AlignRight;
      break;
  }
  switch (VAlign) {
    case TTextAlign::Leading:
      flags |= Qt::AlignTop;
      break;
    case TTextAlign::Center:
      flags |= Qt::AlignVCenter;
      break;
    case TTextAlign::Trailing:
      flags |= Qt::AlignBottom;
      break;
  }
  return flags;
}

void FmxCanvas::FillText(const QRectF& R, const QString& Text, bool WordWrap, float Opacity, int /*Flags*/,
                         TTextAlign HAlign, TTextAlign VAlign) {
  if (Fill.Kind == TBrushKind::None || Text.isEmpty()) return;
  m_painter.save();
  m_painter.setOpacity(m_painter.opacity() * Opacity);
  m_painter.setFont(Font);
  // Text uses only the colour of Fill, even when its kind is Bitmap.
  m_painter.setPen(Fmx::alphaColor(Fill.Color));
  m_painter.drawText(R, TextFlags(WordWrap, HAlign, VAlign), Text);
  m_painter.restore();
}

QRectF FmxCanvas::MeasureText(const QRectF& R, const QString& Text, bool WordWrap, TTextAlign HAlign,
                              TTextAlign VAlign) const {
  const QFontMetricsF metrics(Font);
  // Without word wrap the layout gets a width of 1e6, so R's width cannot limit the result.
  // Alignment would place the text somewhere in that area (centred text 100 wide starts about
  // 499950 to the right), which is why the rectangle is moved back to R's corner afterwards.
  const QRectF area = WordWrap ? R : QRectF(R.topLeft(), QSizeF(1e6, R.height()));
  QRectF used =
      metrics.boundingRect(area, TextFlags(WordWrap, HAlign, VAlign) & ~Qt::AlignVertical_Mask, Text);
  used.moveTopLeft(R.topLeft());
  return used;
}

// The advance is the distance to where following text would start, which can differ from the width
// of the visible glyphs.
float FmxCanvas::TextWidth(const QString& Text) const {
  return static_cast<float>(QFontMetricsF(Font).horizontalAdvance(Text));
}

float FmxCanvas::TextHeight(const QString& Text) const {
  // This overload does not break lines: a line break in the text adds no height.
  return static_cast<float>(QFontMetricsF(Font).boundingRect(Text).height());
}
