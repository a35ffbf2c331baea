/*
 * Declares paintable shapes in two layers. The interface classes hold the properties and a
 * protected, const paint method, and derive virtually from FmxControl, so that a concrete class
 * can join them to another base and still have one shared control part. The widget classes add no
 * state: they join FmxShape to an interface and forward PaintShape to its paint method. FmxPath
 * and FmxCircle have no separate interface and paint directly with the brushes of FmxShapeStyle.
 */
#pragma once
// The painted FMX shapes. FmxRectangle, FmxLabel, FmxImage and FmxLine are interfaces:
// Create() gives their widget form; list rows get a painted item form of the same interface,
// so code that builds controls does not care which form it got.
#include <QImage>
#include <QPainterPath>

#include "FmxCanvas.h"
#include "FmxControl.h"

// Fill and stroke of a shape.
class FmxShapeStyle : public virtual FmxControl {
 public:
  // A reference to the live brush, not a copy: it shows later changes and is valid only as long as
  // the shape. Changes go through the setters, which also repaint.
  const FmxBrush& Fill() const { return m_fill; }
  void SetFill(const FmxBrush& Value);
  TAlphaColor FillColor() const { return m_fill.Color; }
  void SetFillColor(TAlphaColor Value);
  void SetFillKind(TBrushKind Value);
  void SetFillBitmap(const QImage& Value);
  const FmxStrokeBrush& Stroke() const { return m_stroke; }
  void SetStroke(const FmxStrokeBrush& Value);
  void SetStrokeColor(TAlphaColor Value);
  void SetStrokeKind(TBrushKind Value);
  void SetStrokeThickness(float Value);
  void SetStrokeDash(TStrokeDash Value);

  std::function<void(const QVariant&)> AnimationSetter(const QString& PropertyName) override;
  QVariant AnimationValue(const QString& PropertyName) const override;

 protected:
  // Protected, as in the interfaces below: the class is meant to be a base, not an object of its
  // own.
  FmxShapeStyle() = default;
  // The canvas with this shape's brushes.
  void UseBrushes(FmxCanvas& Canvas) const;
  // R inset by half the stroke, so that the stroke lies inside the shape.
  QRectF StrokeRect(const QRectF& R) const;

 private:
  FmxBrush m_fill;
  FmxStrokeBrush m_stroke;
};

// Adds rounded corners and a choice of sides to the fill and stroke. Its animation lookups try the
// two radii first and then those of FmxShapeStyle, so the colours and the stroke thickness can be
// animated too.
class FmxRectangle : public FmxShapeStyle {
 public:
  static FmxRectangle* Create(QWidget* Parent);

  float XRadius() const { return m_xRadius; }
  float YRadius() const { return m_yRadius; }
  void SetXRadius(float Value);
  void SetYRadius(float Value);
  TCorners Corners() const { return m_corners; }
  void SetCorners(TCorners Value);
  TSides Sides() const { return m_sides; }
  void SetSides(TSides Value);

  std::function<void(const QVariant&)> AnimationSetter(const QString& PropertyName) override;
  QVariant AnimationValue(const QString& PropertyName) const override;

 protected:
  FmxRectangle() = default;
  // Const and free of any widget, so that each form of the rectangle can share the same drawing
  // code.
  void PaintRectangle(FmxCanvas& Canvas, const QRectF& R) const;

 private:
  // Zero for both radii gives square corners.
  float m_xRadius = 0;
  float m_yRadius = 0;
  TCorners m_corners = AllCorners;
  TSides m_sides = AllSides;
};

// Text with a font, a colour and an alignment. It derives from FmxControl directly, as it has no
// brushes of its own; the font colour serves as the fill while painting.
class FmxLabel : public virtual FmxControl {
 public:
  static FmxLabel* Create(QWidget* Parent);

  QString Text() const { return m_text; }
  void SetText(const QString& Value);
  // TextSettings.
  QFont Font() const { return m_font; }
  void SetFont(const QFont& Value);
  TAlphaColor FontColor() const { return m_fontColor; }
  void SetFontColor(TAlphaColor Value);
  TTextAlign HorzAlign() const { return m_horzAlign; }
  void SetHorzAlign(TTextAlign Value);
  TTextAlign VertAlign() const { return m_vertAlign; }
  void SetVertAlign(TTextAlign Value);
  bool WordWrap() const { return m_wordWrap; }
  void SetWordWrap(bool Value);
  // The size follows the text (the height only, when words wrap).
  bool AutoSize() const { return m_autoSize; }
  void SetAutoSize(bool Value);

  std::function<void(const QVariant&)> AnimationSetter(const QString& PropertyName) override;
  QVariant AnimationValue(const QString& PropertyName) const override;

 protected:
  FmxLabel();
  void PaintLabel(FmxCanvas& Canvas, const QRectF& R) const;
  // To be called after any change that affects the measured text; it returns at once when AutoSize
  // is off.
  void ApplyAutoSize();

 private:
  QString m_text;
  QFont m_font;
  // The top byte is alpha, so this is opaque black; 0x00000000 would be fully transparent.
  TAlphaColor m_fontColor = 0xFF000000;
  TTextAlign m_horzAlign = TTextAlign::Leading;
  TTextAlign m_vertAlign = TTextAlign::Center;
  bool m_wordWrap = false;
  // Switching this off later keeps the last measured size, as the former size is not remembered.
  bool m_autoSize = false;
};

// Fit, Stretch and Place may scale the picture, Place only downwards; Original, Center and Tile
// draw it at its natural size.
enum class TImageWrapMode { Original, Fit, Stretch, Tile, Center, Place };

class FmxImage : public virtual FmxControl {
 public:
  static FmxImage* Create(QWidget* Parent);

  // Returning by value is cheap, as QImage shares its pixels until one of the copies is changed.
  QImage Bitmap() const { return m_bitmap; }
  void SetBitmap(const QImage& Value);
  TImageWrapMode WrapMode() const { return m_wrapMode; }
  void SetWrapMode(TImageWrapMode Value);

 protected:
  FmxImage() = default;
  void PaintImage(FmxCanvas& Canvas, const QRectF& R) const;

 private:
  QImage m_bitmap;
  TImageWrapMode m_wrapMode = TImageWrapMode::Fit;
};

enum class TLineType { Diagonal, Top, Left, Bottom, Right };

// Holds a stroke of its own and not an FmxShapeStyle, as a line has nothing to fill. Of the
// stroke, only the colour can be animated by a name handled here.
class FmxLine : public virtual FmxControl {
 public:
  static FmxLine* Create(QWidget* Parent);

  TLineType LineType() const { return m_lineType; }
  void SetLineType(TLineType Value);
  const FmxStrokeBrush& Stroke() const { return m_stroke; }
  void SetStroke(const FmxStrokeBrush& Value);
  void SetStrokeColor(TAlphaColor Value);
  void SetStrokeThickness(float Value);

  std::function<void(const QVariant&)> AnimationSetter(const QString& PropertyName) override;
  QVariant AnimationValue(const QString& PropertyName) const override;

 protected:
  FmxLine() = default;
  void PaintLine(FmxCanvas& Canvas, const QRectF& R) const;

 private:
  TLineType m_lineType = TLineType::Diagonal;
  FmxStrokeBrush m_stroke;
};

// The widget forms.
class FmxRectangleWidget final : public FmxShape, public FmxRectangle {
  Q_OBJECT
 public:
  explicit FmxRectangleWidget(QWidget* Parent = nullptr);
  // Called from the final class, while its bases and members are all still alive; in a base
  // destructor the derived parts would already be gone.
  ~FmxRectangleWidget() override { FireFree(); }

 protected:
  void PaintShape(FmxCanvas& Canvas, const QRectF& R) override { PaintRectangle(Canvas, R); }
};

// FmxShape stands first because moc needs the QObject side of a class with several bases to lead
// the list.
class FmxLabelWidget final : public FmxShape, public FmxLabel {
  Q_OBJECT
 public:
  explicit FmxLabelWidget(QWidget* Parent = nullptr);
  ~FmxLabelWidget() override { FireFree(); }

 protected:
  void PaintShape(FmxCanvas& Canvas, const QRectF& R) override { PaintLabel(Canvas, R); }
};

class FmxImageWidget final : public FmxShape, public FmxImage {
  Q_OBJECT
 public:
  explicit FmxImageWidget(QWidget* Parent = nullptr);
  ~FmxImageWidget() override { FireFree(); }

 protected:
  void PaintShape(FmxCanvas& Canvas, const QRectF& R) override { PaintImage(Canvas, R); }
};

class FmxLineWidget final : public FmxShape, public FmxLine {
  Q_OBJECT
 public:
  explicit FmxLineWidget(QWidget* Parent = nullptr);
  ~FmxLineWidget() override { FireFree(); }

 protected:
  void PaintShape(FmxCanvas& Canvas, const QRectF& R) override { PaintLine(Canvas, R); }
};

// Original leaves the path's coordinates alone, Fit scales both directions by one factor, and
// Stretch scales each to fill the box.
enum class TPathWrapMode { Original, Fit, Stretch };

// A vector path (darts, arrows), scaled into the control by its wrap mode.
class FmxPath final : public FmxShape, public FmxShapeStyle {
  Q_OBJECT
 public:
  explicit FmxPath(QWidget* Parent = nullptr);
  ~FmxPath() override { FireFree(); }

  QPainterPath Data() const { return m_data; }
  // Takes a finished path; the overload for text parses first and then ends here, so both repaint.
  void SetData(const QPainterPath& Value);
  // SVG path data: M, L, H, V, C, Q, Z and their relative forms.
  bool SetData(const QString& SvgPathData);
  TPathWrapMode WrapMode() const { return m_wrapMode; }
  void SetWrapMode(TPathWrapMode Value);

  // Static, so text can be checked or converted without a control; Ok may be null when the caller
  // does not care about errors.
  static QPainterPath ParseSvgPath(const QString& Data, bool* Ok = nullptr);

 protected:
  void PaintShape(FmxCanvas& Canvas, const QRectF& R) override;

 private:
  QPainterPath m_data;
  // With this default the path's proportions follow the control's; choose Fit to keep its own.
  TPathWrapMode m_wrapMode = TPathWrapMode::Stretch;
};

// A circle in the middle of its box; Fill.Kind Bitmap stretches a picture over it.
class FmxCircle final : public FmxShape, public FmxShapeStyle {
  Q_OBJECT
 public:
  explicit FmxCircle(QWidget* Parent = nullptr);
  ~FmxCircle() override { FireFree(); }

 protected:
  void PaintShape(FmxCanvas& Canvas, const QRectF& R) override;
};
