/*
 * Stores what each painted shape looks like and draws it on demand. Setters record a value and ask
 * for a repaint; later a widget's PaintShape passes a canvas and a box to the matching paint
 * method, which loads the brushes or font it needs into the canvas before drawing. Animation runs
 * on a pair of lookups by property name, one returning a callback that writes through the ordinary
 * setter, the other the current value; a name that a class does not know goes on to its base.
 */
#include "FmxShapes.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

// --- fill and stroke

void FmxShapeStyle::SetFill(const FmxBrush& Value) {
  m_fill = Value;
  Repaint();
}

void FmxShapeStyle::SetFillColor(TAlphaColor Value) {
  // An unchanged colour asks for no repaint, which spares work when an animation delivers the same
  // colour several times in a row.
  if (m_fill.Color == Value) return;
  m_fill.Color = Value;
  Repaint();
}

void FmxShapeStyle::SetFillKind(TBrushKind Value) {
  m_fill.Kind = Value;
  Repaint();
}

void FmxShapeStyle::SetFillBitmap(const QImage& Value) {
  // Stores the picture alone; the fill's Kind stays as it is and is set through SetFillKind.
  m_fill.Bitmap = Value;
  Repaint();
}

void FmxShapeStyle::SetStroke(const FmxStrokeBrush& Value) {
  m_stroke = Value;
  Repaint();
}

void FmxShapeStyle::SetStrokeColor(TAlphaColor Value) {
  if (m_stroke.Color == Value) return;
  m_stroke.Color = Value;
  Repaint();
}

void FmxShapeStyle::SetStrokeKind(TBrushKind Value) {
  m_stroke.Kind = Value;
  Repaint();
}

void FmxShapeStyle::SetStrokeThickness(float Value) {
  m_stroke.Thickness = Value;
  Repaint();
}

void FmxShapeStyle::SetStrokeDash(TStrokeDash Value) {
  m_stroke.Dash = Value;
  Repaint();
}

// The callback holds a bare this pointer, so it must not be called once the shape is gone. Colours
// arrive as QColor inside the QVariant and are turned back into TAlphaColor here.
std::function<void(const QVariant&)> FmxShapeStyle::AnimationSetter(const QString& PropertyName) {
  if (PropertyName == QLatin1String("Fill.Color"))
    return [this](const QVariant& V) { SetFillColor(Fmx::toAlphaColor(V.value<QColor>())); };
  if (PropertyName == QLatin1String("Stroke.Color"))
    return [this](const QVariant& V) { SetStrokeColor(Fmx::toAlphaColor(V.value<QColor>())); };
  if (PropertyName == QLatin1String("Stroke.Thickness"))
    return [this](const QVariant& V) { SetStrokeThickness(V.toFloat()); };
  return FmxControl::AnimationSetter(PropertyName);
}

// Keep the names in step with AnimationSetter, so that each property that can be written can also
// be read.
QVariant FmxShapeStyle::AnimationValue(const QString& PropertyName) const {
  if (PropertyName == QLatin1String("Fill.Color")) return Fmx::alphaColor(m_fill.Color);
  if (PropertyName == QLatin1String("Stroke.Color")) return Fmx::alphaColor(m_stroke.Color);
  if (PropertyName == QLatin1String("Stroke.Thickness")) return m_stroke.Thickness;
  return FmxControl::AnimationValue(PropertyName);
}

// Call this before drawing: the canvas calls are given only geometry and take their colours and
// thickness from these two brushes.
void FmxShapeStyle::UseBrushes(FmxCanvas& Canvas) const {
  Canvas.Fill = m_fill;
  Canvas.Stroke = m_stroke;
}

// A stroke is centred on the outline it follows, so half of it falls outside. With a thickness of
// 4, a 50 by 50 box at the origin becomes 46 by 46 at (2, 2). A stroke of kind None takes no room,
// whatever its thickness.
QRectF FmxShapeStyle::StrokeRect(const QRectF& R) const {
  if (m_stroke.Kind == TBrushKind::None) return R;
  const qreal half = m_stroke.Thickness / 2;
  return R.adjusted(half, half, -half, -half);
}

// --- rectangle

FmxRectangle* FmxRectangle::Create(QWidget* Parent) {
  return new FmxRectangleWidget(Parent);
}

void FmxRectangle::SetXRadius(float Value) {
  m_xRadius = Value;
  Repaint();
}

void FmxRectangle::SetYRadius(float Value) {
  m_yRadius = Value;
  Repaint();
}

void FmxRectangle::SetCorners(TCorners Value) {
  m_corners = Value;
  Repaint();
}

void FmxRectangle::SetSides(TSides Value) {
  m_sides = Value;
  Repaint();
}

std::function<void(const QVariant&)> FmxRectangle::AnimationSetter(const QString& PropertyName) {
  if (PropertyName == QLatin1String("XRadius")) return [this](const QVariant& V) { SetXRadius(V.toFloat()); };
  if (PropertyName == QLatin1String("YRadius")) return [this](const QVariant& V) { SetYRadius(V.toFloat()); };
  return FmxShapeStyle::AnimationSetter(PropertyName);
}

QVariant FmxRectangle::AnimationValue(const QString& PropertyName) const {
  if (PropertyName == QLatin1String("XRadius")) return m_xRadius;
  if (PropertyName == QLatin1String("YRadius")) return m_yRadius;
  return FmxShapeStyle::AnimationValue(PropertyName);
}

void FmxRectangle::PaintRectangle(FmxCanvas& Canvas, const QRectF& R) const {
  // The fill comes before the border, so that the border lies on top where the two overlap.
  UseBrushes(Canvas);
  const QRectF inner = StrokeRect(R);
  // The fill reaches under the stroke's inner half only, so a translucent stroke shows no seam.
  Canvas.FillRect(inner, m_xRadius, m_yRadius, m_corners);
  // Sides drawn singly are given neither radii nor corners; with a partial set those shape the
  // fill alone.
  if (m_sides == AllSides)
    Canvas.DrawRect(inner, m_xRadius, m_yRadius, m_corners);
  else
    Canvas.DrawRectSides(inner, m_sides);
}

FmxRectangleWidget::FmxRectangleWidget(QWidget* Parent) : FmxShape(Parent) {
  SetSize(50, 50);
}

// --- label

FmxLabel* FmxLabel::Create(QWidget* Parent) {
  return new FmxLabelWidget(Parent);
}

FmxLabel::FmxLabel() : m_font(Fmx::fmxFont(QStringLiteral("Calibri"), 12)) {}

void FmxLabel::SetText(const QString& Value) {
  if (m_text == Value) return;
  m_text = Value;
  ApplyAutoSize();
  Repaint();
}

void FmxLabel::SetFont(const QFont& Value) {
  m_font = Value;
  ApplyAutoSize();
  Repaint();
}

void FmxLabel::SetFontColor(TAlphaColor Value) {
  if (m_fontColor == Value) return;
  m_fontColor = Value;
  Repaint();
}

void FmxLabel::SetHorzAlign(TTextAlign Value) {
  m_horzAlign = Value;
  Repaint();
}

void FmxLabel::SetVertAlign(TTextAlign Value) {
  m_vertAlign = Value;
  Repaint();
}

void FmxLabel::SetWordWrap(bool Value) {
  m_wordWrap = Value;
  ApplyAutoSize();
  Repaint();
}

void FmxLabel::SetAutoSize(bool Value) {
  m_autoSize = Value;
  ApplyAutoSize();
}

// Runs after each change of text, font or wrapping, and does nothing while AutoSize is off.
// Without wrapping, both width and height come from the text; with wrapping, the present width is
// the limit and only the height follows.
void FmxLabel::ApplyAutoSize() {
  if (!m_autoSize) return;
  const QFontMetricsF metrics(m_font);
  if (m_wordWrap) {
    // The huge height stands for no limit, so that only the width decides where lines break.
    const QRectF used = metrics.boundingRect(QRectF(0, 0, Width(), 1e6), Qt::TextWordWrap, m_text);
    // Empty text measures as nothing; the maximum keeps the label one line high.
    SetHeight(static_cast<float>(qMax(used.height(), metrics.height())));
  } else {
    SetSize(static_cast<float>(metrics.horizontalAdvance(m_text)), static_cast<float>(metrics.height()));
  }
}

std::function<void(const QVariant&)> FmxLabel::AnimationSetter(const QString& PropertyName) {
  // Both spellings lead to the same colour, here and in AnimationValue.
  if (PropertyName == QLatin1String("TextSettings.FontColor") || PropertyName == QLatin1String("FontColor"))
    return [this](const QVariant& V) { SetFontColor(Fmx::toAlphaColor(V.value<QColor>())); };
  return FmxControl::AnimationSetter(PropertyName);
}

QVariant FmxLabel::AnimationValue(const QString& PropertyName) const {
  if (PropertyName == QLatin1String("TextSettings.FontColor") || PropertyName == QLatin1String("FontColor"))
    return Fmx::alphaColor(m_fontColor);
  return FmxControl::AnimationValue(PropertyName);
}

void FmxLabel::PaintLabel(FmxCanvas& Canvas, const QRectF& R) const {
  Canvas.Font = m_font;
  // The text is painted with the canvas's fill, so the kind is set as well as the colour, in case
  // the canvas holds another kind of brush.
  Canvas.Fill.Kind = TBrushKind::Solid;
  Canvas.Fill.Color = m_fontColor;
  Canvas.FillText(R, m_text, m_wordWrap, 1, 0, m_horzAlign, m_vertAlign);
}

FmxLabelWidget::FmxLabelWidget(QWidget* Parent) : FmxShape(Parent) {
  // As in FMX, a label lets clicks through to what lies below it.
  SetHitTest(false);
  SetSize(120, 17);
}

// --- image

FmxImage* FmxImage::Create(QWidget* Parent) {
  return new FmxImageWidget(Parent);
}

void FmxImage::SetBitmap(const QImage& Value) {
  m_bitmap = Value;
  Repaint();
}

void FmxImage::SetWrapMode(TImageWrapMode Value) {
  m_wrapMode = Value;
  Repaint();
}

void FmxImage::PaintImage(FmxCanvas& Canvas, const QRectF& R) const {
  // Besides having nothing to draw, a null image has a size of zero, with which the Tile loops
  // below would never advance.
  if (m_bitmap.isNull()) return;
  const QRectF source(m_bitmap.rect());
  const QSizeF size = source.size();
  QRectF target;
  switch (m_wrapMode) {
    // Both begin with the natural size at the top left. Place then shrinks a picture that is too
    // large and centres it, but never enlarges: in a 100 by 100 box, 200 by 100 becomes 100 by 50,
    // while 40 by 20 keeps its size and lands at (30, 40).
    case TImageWrapMode::Original:
    case TImageWrapMode::Place:
      target = QRectF(R.topLeft(), size);
      if (m_wrapMode == TImageWrapMode::Place && (size.width() > R.width() || size.height() > R.height()))
        target = QRectF(R.topLeft(), size.scaled(R.size(), Qt::KeepAspectRatio));
      if (m_wrapMode == TImageWrapMode::Place) target.moveCenter(R.center());
      break;
    // Scales up as well as down, keeping the proportions: 40 by 20 in a 100 by 100 box becomes 100
    // by 50, with 25 free above and below.
    case TImageWrapMode::Fit:
      target = QRectF(QPointF(), size.scaled(R.size(), Qt::KeepAspectRatio));
      target.moveCenter(R.center());
      break;
    case TImageWrapMode::Stretch:
      target = R;
      break;
    // Keeps the natural size, so the target of a picture larger than the box reaches past it
    // equally on opposite sides.
    case TImageWrapMode::Center:
      target = QRectF(QPointF(), size);
      target.moveCenter(R.center());
      break;
    case TImageWrapMode::Tile:
      Canvas.Painter().save();
      // The last row and column may overshoot: tiles 30 wide in a box of 100 start at 0, 30, 60
      // and 90, and the last would end at 120. The save and restore keep this clip from affecting
      // later drawing.
      Canvas.Painter().setClipRect(R);
      for (qreal y = R.top(); y < R.bottom(); y += size.height())
        for (qreal x = R.left(); x < R.right(); x += size.width())
          Canvas.DrawBitmap(m_bitmap, source, QRectF(QPointF(x, y), size));
      Canvas.Painter().restore();
      // The tiles are already drawn and target is still empty, so the common call below is
      // skipped.
      return;
  }
  Canvas.DrawBitmap(m_bitmap, source, target);
}

FmxImageWidget::FmxImageWidget(QWidget* Parent) : FmxShape(Parent) {
  SetSize(100, 100);
}

// --- line

FmxLine* FmxLine::Create(QWidget* Parent) {
  return new FmxLineWidget(Parent);
}

void FmxLine::SetLineType(TLineType Value) {
  m_lineType = Value;
  Repaint();
}

void FmxLine::SetStroke(const FmxStrokeBrush& Value) {
  m_stroke = Value;
  Repaint();
}

void FmxLine::SetStrokeColor(TAlphaColor Value) {
  if (m_stroke.Color == Value) return;
  m_stroke.Color = Value;
  Repaint();
}

void FmxLine::SetStrokeThickness(float Value) {
  m_stroke.Thickness = Value;
  Repaint();
}

std::function<void(const QVariant&)> FmxLine::AnimationSetter(const QString& PropertyName) {
  if (PropertyName == QLatin1String("Stroke.Color"))
    return [this](const QVariant& V) { SetStrokeColor(Fmx::toAlphaColor(V.value<QColor>())); };
  return FmxControl::AnimationSetter(PropertyName);
}

QVariant FmxLine::AnimationValue(const QString& PropertyName) const {
  if (PropertyName == QLatin1String("Stroke.Color")) return Fmx::alphaColor(m_stroke.Color);
  return FmxControl::AnimationValue(PropertyName);
}

void FmxLine::PaintLine(FmxCanvas& Canvas, const QRectF& R) const {
  Canvas.Stroke = m_stroke;
  // Lines along an edge move inward by half their thickness to stay in the box: a Bottom line of
  // thickness 2 in a box 50 high runs at y 49 and covers 48 to 50. The diagonal goes from corner
  // to corner without this shift.
  const qreal half = m_stroke.Thickness / 2;
  switch (m_lineType) {
    case TLineType::Diagonal:
      Canvas.DrawLine(R.topLeft(), R.bottomRight());
      break;
    case TLineType::Top:
      Canvas.DrawLine(QPointF(R.left(), R.top() + half), QPointF(R.right(), R.top() + half));
      break;
    case TLineType::Bottom:
      Canvas.DrawLine(QPointF(R.left(), R.bottom() - half), QPointF(R.right(), R.bottom() - half));
      break;
    case TLineType::Left:
      Canvas.DrawLine(QPointF(R.left() + half, R.top()), QPointF(R.left() + half, R.bottom()));
      break;
    case TLineType::Right:
      Canvas.DrawLine(QPointF(R.right() - half, R.top()), QPointF(R.right() - half, R.bottom()));
      break;
  }
}

FmxLineWidget::FmxLineWidget(QWidget* Parent) : FmxShape(Parent) {
  SetHitTest(false);
  SetSize(50, 50);
}

// --- path

FmxPath::FmxPath(QWidget* Parent) : FmxShape(Parent) {
  SetSize(50, 50);
}

void FmxPath::SetData(const QPainterPath& Value) {
  m_data = Value;
  Repaint();
}

bool FmxPath::SetData(const QString& SvgPathData) {
  bool ok = false;
  QPainterPath path = ParseSvgPath(SvgPathData, &ok);
  // Whatever could be read replaces the old data even when the result is false. Empty text counts
  // as valid and leaves an empty path, which paints nothing.
  SetData(path);
  return ok;
}

void FmxPath::SetWrapMode(TPathWrapMode Value) {
  m_wrapMode = Value;
  Repaint();
}

// Reads letters and numbers in turn. A letter sets the command, numbers gather in args, and as
// soon as the command has enough of them run() draws one segment. The command stays in force, so
// further numbers repeat it: "M0 0 10 0v5" moves to (0, 0), then draws lines to (10, 0) and (10,
// 5).
QPainterPath FmxPath::ParseSvgPath(const QString& Data, bool* Ok) {
  // Spaces and commas match neither group and are passed over. A minus sign or a second decimal
  // point begins a new number, so "10-5" gives 10 and -5, and "1.5.5" gives 1.5 and .5.
  static const QRegularExpression token(
      QStringLiteral("([MmLlHhVvCcQqZz])|(-?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?)"));
  QPainterPath path;
  QChar command;
  QPointF current;
  QPointF start;
  bool ok = true;
  QList<qreal> args;
  auto need = [](QChar C) -> int {
    switch (C.toUpper().unicode()) {
      case 'M':
      case 'L':
        return 2;
      case 'H':
      case 'V':
        return 1;
      case 'C':
        return 6;
      case 'Q':
        return 4;
      default:
        return 0;
    }
  };
  // Expects args to hold exactly need(command) numbers, as it indexes them without checking.
  auto run = [&]() {
    const bool rel = command.isLower();
    // Taken before current moves, so all points of a relative curve count from the point where the
    // curve begins.
    const QPointF base = rel ? current : QPointF();
    switch (command.toUpper().unicode()) {
      case 'M':
        current = base + QPointF(args[0], args[1]);
        path.moveTo(current);
        // Remembered for Z, which returns to the start of the subpath.
        start = current;
        // Further pairs after a move are lines.
        command = rel ? QLatin1Char('l') : QLatin1Char('L');
        break;
      case 'L':
        current = base + QPointF(args[0], args[1]);
        path.lineTo(current);
        break;
      case 'H':
        current.setX((rel ? current.x() : 0) + args[0]);
        path.lineTo(current);
        break;
      case 'V':
        current.setY((rel ? current.y() : 0) + args[0]);
        path.lineTo(current);
        break;
      case 'C':
        path.cubicTo(base + QPointF(args[0], args[1]), base + QPointF(args[2], args[3]),
                     base + QPointF(args[4], args[5]));
        current = base + QPointF(args[4], args[5]);
        break;
      case 'Q':
        path.quadTo(base + QPointF(args[0], args[1]), base + QPointF(args[2], args[3]));
        current = base + QPointF(args[2], args[3]);
        break;
    }
    args.clear();
  };
  auto it = token.globalMatch(Data);
  while (it.hasNext()) {
    const QRegularExpressionMatch match = it.next();
    if (!match.captured(1).isEmpty()) {
      // A letter that comes before the last group is complete makes the data invalid; the stray
      // numbers are dropped and reading goes on.
      if (!args.isEmpty()) ok = false;
      args.clear();
      command = match.captured(1).at(0);
      if (command.toUpper() == QLatin1Char('Z')) {
        path.closeSubpath();
        // A relative command after Z counts from the subpath's start, not from the last point
        // drawn.
        current = start;
      }
      continue;
    }
    // Numbers before the first letter or after a Z belong to no command.
    if (command.isNull() || need(command) == 0) {
      ok = false;
      continue;
    }
    args.append(match.captured(2).toDouble());
    if (args.size() == need(command)) run();
  }
  // The text ended inside a group: "M0 0 L5" yields the move alone and reports failure.
  if (!args.isEmpty()) ok = false;
  if (Ok) *Ok = ok;
  return path;
}

void FmxPath::PaintShape(FmxCanvas& Canvas, const QRectF& R) {
  if (m_data.isEmpty()) return;
  UseBrushes(Canvas);
  const QRectF inner = StrokeRect(R);
  const QRectF bounds = m_data.boundingRect();
  QTransform transform;
  switch (m_wrapMode) {
    // The data is drawn in its own coordinates, neither scaled nor moved.
    case TPathWrapMode::Original:
      break;
    case TPathWrapMode::Stretch:
    case TPathWrapMode::Fit: {
      // A flat path, such as a single horizontal line, would divide by zero; it is drawn unscaled
      // instead.
      if (bounds.width() <= 0 || bounds.height() <= 0) break;
      qreal sx = inner.width() / bounds.width();
      qreal sy = inner.height() / bounds.height();
      // The smaller factor lets the whole path fit in both directions.
      if (m_wrapMode == TPathWrapMode::Fit) sx = sy = qMin(sx, sy);
      const QSizeF size(bounds.width() * sx, bounds.height() * sy);
      const QPointF origin(inner.center().x() - size.width() / 2, inner.center().y() - size.height() / 2);
      // QTransform applies these steps to a point in reverse order: first the path's corner goes
      // to zero, then it is scaled, then moved into place. With bounds of 20 by 10 and an inner
      // box of 46 by 46 at (2, 2), Fit scales by 2.3 to 46 by 23 and places it at (2, 13.5).
      transform.translate(origin.x(), origin.y());
      transform.scale(sx, sy);
      transform.translate(-bounds.left(), -bounds.top());
      break;
    }
  }
  // Mapping the path, not the painter, keeps the stroke's thickness from being scaled with it.
  const QPainterPath mapped = transform.map(m_data);
  Canvas.FillPath(mapped);
  Canvas.DrawPath(mapped);
}

// --- circle

FmxCircle::FmxCircle(QWidget* Parent) : FmxShape(Parent) {
  SetSize(50, 50);
}

void FmxCircle::PaintShape(FmxCanvas& Canvas, const QRectF& R) {
  UseBrushes(Canvas);
  // The shorter side gives the diameter: an 80 by 50 box holds a square of 50 starting at x 15,
  // and a stroke of 2 then leaves an ellipse of 48 by 48.
  const qreal side = qMin(R.width(), R.height());
  QRectF square(0, 0, side, side);
  square.moveCenter(R.center());
  const QRectF inner = StrokeRect(square);
  Canvas.FillEllipse(inner);
  Canvas.DrawEllipse(inner);
}
