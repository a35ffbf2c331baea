#pragma once
// The base of every FMX control stand-in: float bounds relative to the parent, FMX's
// alignment with margins, padding and anchors, painted opacity and rotation, tags and the
// FMX events as std::function members. A control is a Qt widget that carries this mixin
// (FmxWidget<QtClass>); its children are laid out in creation order, as FMX does.
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>

#include "FmxTypes.h"
#include "NotifyEvent.h"

class FmxCanvas;
class FmxControl;
class FmxItem;
class QPainter;

enum class TAlignLayout {
  None,
  Top,
  Left,
  Right,
  Bottom,
  MostTop,
  MostBottom,
  MostLeft,
  MostRight,
  Client,
  Contents,
  Center,
  VertCenter,
  HorzCenter,
  Horizontal,
  Vertical,
};

// Margins and padding.
struct TBounds {
  float Left = 0;
  float Top = 0;
  float Right = 0;
  float Bottom = 0;
  bool operator==(const TBounds&) const = default;
};

// The events' sender is a TSender (NotifyEvent.h): handlers take FmxControl* or whatever
// kind raised the event (a list row raises them with itself).
using TMouseEvent =
    std::function<void(TSender Sender, TMouseButton Button, TShiftState Shift, float X, float Y)>;
using TMouseMoveEvent = std::function<void(TSender Sender, TShiftState Shift, float X, float Y)>;
using TPaintEvent = std::function<void(TSender Sender, FmxCanvas& Canvas, const QRectF& ARect)>;
// Setting Key and KeyChar to 0 swallows the key.
using TKeyEvent = std::function<void(TSender Sender, quint16& Key, QChar& KeyChar, TShiftState Shift)>;

class FmxControl : public TObject {
 public:
  FmxControl(const FmxControl&) = delete;
  FmxControl& operator=(const FmxControl&) = delete;
  virtual ~FmxControl();

  // The widget that shows this control; nullptr for a list-row item (FmxItem), which its
  // item view paints.
  QWidget* Widget() const { return m_widget; }
  // The item form of a list-row control, else nullptr.
  FmxItem* Item() const { return m_item; }
  // The FMX control that Widget() is a child of, or nullptr (a plain Qt parent). For an item:
  // its parent item, or for a row its item view.
  FmxControl* ParentControl() const;
  // The FMX children in creation order (raising a child moves it to the end, as in FMX).
  QList<FmxControl*> Controls() const;

  // Geometry relative to the parent, as floats; applied with rounded edges.
  QRectF BoundsRect() const { return m_bounds; }
  QPointF Position() const { return m_bounds.topLeft(); }
  float X() const { return static_cast<float>(m_bounds.x()); }
  float Y() const { return static_cast<float>(m_bounds.y()); }
  float Width() const { return static_cast<float>(m_bounds.width()); }
  float Height() const { return static_cast<float>(m_bounds.height()); }
  void SetBounds(float X, float Y, float Width, float Height);
  void SetBoundsRect(const QRectF& Bounds) {
    SetBounds(Bounds.x(), Bounds.y(), Bounds.width(), Bounds.height());
  }
  void SetPosition(const QPointF& P) { SetBounds(P.x(), P.y(), Width(), Height()); }
  void SetX(float Value) { SetBounds(Value, Y(), Width(), Height()); }
  void SetY(float Value) { SetBounds(X(), Value, Width(), Height()); }
  void SetWidth(float Value) { SetBounds(X(), Y(), Value, Height()); }
  void SetHeight(float Value) { SetBounds(X(), Y(), Width(), Value); }
  void SetSize(float Width, float Height) { SetBounds(X(), Y(), Width, Height); }
  // The rectangle in the coordinates of the FMX form (the top-level widget).
  QRectF AbsoluteRect() const;
  QPointF LocalToAbsolute(const QPointF& P) const;
  QPointF AbsoluteToLocal(const QPointF& P) const;

  TAlignLayout Align() const { return m_align; }
  void SetAlign(TAlignLayout Value);
  const TBounds& Margins() const { return m_margins; }
  void SetMargins(const TBounds& Value);
  void SetMargins(float Left, float Top, float Right, float Bottom) {
    SetMargins(TBounds{Left, Top, Right, Bottom});
  }
  const TBounds& Padding() const { return m_padding; }
  void SetPadding(const TBounds& Value);
  void SetPadding(float Left, float Top, float Right, float Bottom) {
    SetPadding(TBounds{Left, Top, Right, Bottom});
  }
  // Anchors keep the distances to the parent's edges that the control had when its bounds
  // were last set; they act only while Align is None.
  TAnchors Anchors() const { return m_anchors; }
  void SetAnchors(TAnchors Value);
  // Lays the children out again; the parent calls it on every resize and child change.
  void Realign();

  bool Visible() const;
  void SetVisible(bool Value);
  bool Enabled() const;
  void SetEnabled(bool Value);
  // False lets mouse events through to the control below (and, as in Qt, its children).
  bool HitTest() const { return m_hitTest; }
  void SetHitTest(bool Value);
  // Painted: the control's own opacity times its FMX ancestors'.
  float Opacity() const { return m_opacity; }
  void SetOpacity(float Value);
  float AbsoluteOpacity() const;
  // Degrees, clockwise, about the control's centre; painted only (the hit area stays).
  float RotationAngle() const { return m_rotationAngle; }
  void SetRotationAngle(float Value);
  float AbsoluteRotationAngle() const;
  QString Hint() const { return m_hint; }
  void SetHint(const QString& Value);
  bool ShowHint() const { return m_showHint; }
  void SetShowHint(bool Value);
  void SetCursor(Qt::CursorShape Shape);
  // A style of the style book (FmxStyleBook); empty for the default look.
  QString StyleLookup() const { return m_styleLookup; }
  void SetStyleLookup(const QString& Value);

  bool IsMouseOver() const { return m_isMouseOver; }
  bool IsFocused() const { return m_isFocused; }
  bool CanFocus() const;
  void SetFocus();

  void BringToFront();
  void SendToBack();
  void Repaint();

  // The setter of an animatable property ("Opacity", "Width", "Fill.Color", ...); an empty
  // function for an unknown name. Each stand-in adds its own names.
  virtual std::function<void(const QVariant&)> AnimationSetter(const QString& PropertyName);
  // The current value of an animatable property (for animations that start from it).
  virtual QVariant AnimationValue(const QString& PropertyName) const;
  // A child's bounds, alignment, margins or visibility changed, or a child came or went.
  virtual void ChildChanged(FmxControl* Child);

  int Tag = 0;
  QObject* TagObject = nullptr;
  QString TagString;
  float TagFloat = 0;

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TPaintEvent OnPaint;
  TNotifyEvent OnResize;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  // Runs at the start of the control's destruction.
  TNotifyEvent OnFree;

 protected:
  FmxControl() = default;
  // Called once by the widget's constructor.
  void AttachWidget(QWidget* Widget);
  // Called once by a list-row item's constructor.
  void AttachItem(FmxItem* Item) { m_item = Item; }
  // The widget's part of event handling; true when the event is consumed.
  bool HandleEvent(QEvent* Event);
  void FireFree();
  // Opens a painter with the control's opacity and rotation and runs Paint with the local
  // rectangle, then OnPaint.
  void PaintControl(const std::function<void(FmxCanvas& Canvas, const QRectF& R)>& Paint);
  // Sets a boolean state's animations and effects going (FMX triggers such as "IsMouseOver=true").
  void FireTriggers(const QString& Property, bool Value);

 private:
  void ApplyGeometry();
  void AdoptWidgetGeometry();
  void RememberAnchorDistances();
  void ParentChanged();
  void NotifyParent();

  QWidget* m_widget = nullptr;
  FmxItem* m_item = nullptr;
  QRectF m_bounds;
  TAlignLayout m_align = TAlignLayout::None;
  TBounds m_margins;
  TBounds m_padding;
  TAnchors m_anchors = TAnchors(akLeft) | akTop;
  // Distances to the parent's right and bottom edges for anchors.
  float m_anchorRight = 0;
  float m_anchorBottom = 0;
  bool m_hitTest = true;
  float m_opacity = 1;
  float m_rotationAngle = 0;
  QString m_hint;
  bool m_showHint = false;
  QString m_styleLookup;
  bool m_isMouseOver = false;
  bool m_isFocused = false;
  bool m_leftPressed = false;
  // The time of this control's last left press, to tell its own double clicks from presses
  // that Qt paired with another control's.
  bool m_leftPressSeen = false;
  ulong m_leftPressTime = 0;
  bool m_applying = false;
  bool m_realigning = false;
  bool m_freed = false;

  friend class FmxLayout;
  friend class FmxItem;
};

// Lays out the FMX children of any widget (an FMX control or a plain Qt parent such as a form).
class FmxLayout {
 public:
  static void Realign(QWidget* Parent);
  // Lays Children out inside a parent of size Full with the parent's padding.
  static void Arrange(const QRectF& Full, const TBounds& Padding, const QList<FmxControl*>& Children);
  // Keeps the FMX children of a plain Qt parent laid out when it resizes.
  static void Watch(QWidget* Parent);
};

// The FMX control of a widget, or nullptr.
FmxControl* fmxControl(QObject* Object);

// A Qt widget class with the FMX mixin. FmxControl is a virtual base, so that an interface
// of the controls that also occur as list-row items (FmxRectangle, FmxLabel, ...) can derive
// from it as well: cast with dynamic_cast.
template <class Base>
class FmxWidget : public Base, public virtual FmxControl {
 public:
  explicit FmxWidget(QWidget* Parent = nullptr) : Base(Parent) { this->AttachWidget(this); }
  ~FmxWidget() override { this->FireFree(); }

 protected:
  bool event(QEvent* Event) override {
    if (this->HandleEvent(Event)) return true;
    return Base::event(Event);
  }
};

// A plain widget that paints itself (rectangles, labels, images, lines, paths, circles).
class FmxShape : public FmxWidget<QWidget> {
  Q_OBJECT
 public:
  explicit FmxShape(QWidget* Parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* Event) override;
  // The control under the pointer takes the mouse, as in FMX; the wheel goes on to the parent.
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  // Paints the shape into R (the local rectangle) before OnPaint and the children.
  virtual void PaintShape(FmxCanvas& Canvas, const QRectF& R);
};
