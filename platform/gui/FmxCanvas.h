#pragma once
// The FMX canvas of a paint hook: fill and stroke brushes, a font and the drawing calls with
// FMX's names and arguments, on a QPainter.
#include <QFlags>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include "FmxTypes.h"

class QPainter;

enum class TBrushKind { None, Solid, Bitmap };
enum class TStrokeDash { Solid, Dash, Dot, DashDot, DashDotDot };
enum class TTextAlign { Center, Leading, Trailing };

enum TCorner { crTopLeft = 0x1, crTopRight = 0x2, crBottomLeft = 0x4, crBottomRight = 0x8 };
Q_DECLARE_FLAGS(TCorners, TCorner)
Q_DECLARE_OPERATORS_FOR_FLAGS(TCorners)
inline constexpr TCorners AllCorners = TCorners(crTopLeft | crTopRight | crBottomLeft | crBottomRight);

enum TSide { sdTop = 0x1, sdLeft = 0x2, sdBottom = 0x4, sdRight = 0x8 };
Q_DECLARE_FLAGS(TSides, TSide)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSides)
inline constexpr TSides AllSides = TSides(sdTop | sdLeft | sdBottom | sdRight);

struct FmxBrush {
  TBrushKind Kind = TBrushKind::Solid;
  TAlphaColor Color = 0xFFE0E0E0;
  // Stretched over the filled area when Kind is Bitmap.
  QImage Bitmap;
};

struct FmxStrokeBrush {
  TBrushKind Kind = TBrushKind::Solid;
  TAlphaColor Color = 0xFF000000;
  float Thickness = 1;
  TStrokeDash Dash = TStrokeDash::Solid;
};

class FmxCanvas {
 public:
  explicit FmxCanvas(QPainter& Painter);
  QPainter& Painter() { return m_painter; }

  FmxBrush Fill;
  FmxStrokeBrush Stroke;
  QFont Font;

  // The outline of a rectangle with the given corners rounded.
  static QPainterPath RoundRectPath(const QRectF& R, float XRadius, float YRadius, TCorners Corners);

  void FillRect(const QRectF& R, float XRadius = 0, float YRadius = 0, TCorners Corners = AllCorners,
                float Opacity = 1);
  // The stroke is drawn on R itself; shapes pass R inset by half the thickness.
  void DrawRect(const QRectF& R, float XRadius = 0, float YRadius = 0, TCorners Corners = AllCorners,
                float Opacity = 1);
  // Only the given sides of R (corners not rounded).
  void DrawRectSides(const QRectF& R, TSides Sides, float Opacity = 1);
  void FillEllipse(const QRectF& R, float Opacity = 1);
  void DrawEllipse(const QRectF& R, float Opacity = 1);
  void FillPath(const QPainterPath& Path, float Opacity = 1);
  void DrawPath(const QPainterPath& Path, float Opacity = 1);
  void DrawLine(const QPointF& P1, const QPointF& P2, float Opacity = 1);
  void DrawBitmap(const QImage& Bitmap, const QRectF& SrcRect, const QRectF& DstRect, float Opacity = 1,
                  bool HighSpeed = false);
  // Text in the fill colour, aligned in R; Flags are kept for the callers' signature.
  void FillText(const QRectF& R, const QString& Text, bool WordWrap, float Opacity, int Flags = 0,
                TTextAlign HAlign = TTextAlign::Leading, TTextAlign VAlign = TTextAlign::Center);
  // The rectangle the text takes when laid out as FillText would, starting at R's top-left.
  QRectF MeasureText(const QRectF& R, const QString& Text, bool WordWrap,
                     TTextAlign HAlign = TTextAlign::Leading, TTextAlign VAlign = TTextAlign::Center) const;
  float TextWidth(const QString& Text) const;
  float TextHeight(const QString& Text) const;

  static int TextFlags(bool WordWrap, TTextAlign HAlign, TTextAlign VAlign);

 private:
  QPen StrokePen() const;
  QBrush FillBrush(const QRectF& R) const;

  QPainter& m_painter;
};
