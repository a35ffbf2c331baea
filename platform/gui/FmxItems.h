#pragma once
// List rows as painted items. A list of many rows is one widget, FmxItemView, whose rows and
// cells (rectangles, labels, images, lines, check marks) are small FmxItem objects: no widget,
// no native resource and no layout pass per row. The view lays the rows out, paints only the
// rows in sight, finds the item under the pointer (topmost first, skipping items that do not
// take the mouse) and gives it the FMX mouse events with coordinates relative to the item.
//
// An item carries the same FmxControl members as a widget control: float bounds relative to
// its parent item, alignment inside it, opacity, hint, tags and events; the item forms of
// FmxRectangle, FmxLabel, FmxImage, FmxLine and FmxCheckBox implement the same interfaces as
// their widget forms. Animations of an item are made only when first started, so a row that is
// never hovered holds none.
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <memory>
#include <vector>

#include "FmxAnimations.h"
#include "FmxContainers.h"
#include "FmxEdits.h"
#include "FmxShapes.h"

class FmxItem;
class FmxItemView;

// An animation of an item, described at once and made on its first start. Triggers are
// handled here, so the animation made from it carries none.
class FmxItemAnimation {
 public:
  enum class Kind { Color, Float };
  ~FmxItemAnimation();
  FmxItemAnimation(const FmxItemAnimation&) = delete;
  FmxItemAnimation& operator=(const FmxItemAnimation&) = delete;

  Kind ValueKind() const { return m_kind; }
  QString PropertyName() const { return m_propertyName; }
  // "IsMouseOver=true", ...; an animation with a trigger is started only by it.
  QString Trigger;
  QString TriggerInverse;
  // Seconds, multiplied by the kit-wide factor.
  float Duration = 0.2f;
  bool Enabled = true;

  TAlphaColor StartColor() const { return m_startColor; }
  TAlphaColor StopColor() const { return m_stopColor; }
  void SetColors(TAlphaColor Start, TAlphaColor Stop);
  float StartFloat() const { return m_startFloat; }
  float StopFloat() const { return m_stopFloat; }
  void SetFloats(float Start, float Stop);

  std::function<void(FmxAnimation* Sender)> OnFinish;

  // The animation itself; nullptr until it was first started.
  FmxAnimation* Animation() const { return m_animation; }
  bool Running() const;
  // Runs from the start to the stop value (Inverse: back).
  void Start(bool Inverse = false);
  // Jumps to the end and raises OnFinish; nothing when it is not running.
  void Stop();
  void StopAtCurrent();

 private:
  friend class FmxItem;
  FmxItemAnimation(FmxItem* Item, Kind ValueKind, const QString& PropertyName);
  void ProcessTrigger(const QString& Property, bool Value);
  void Sync();

  FmxItem* m_item;
  Kind m_kind;
  QString m_propertyName;
  TAlphaColor m_startColor = 0;
  TAlphaColor m_stopColor = 0;
  float m_startFloat = 0;
  float m_stopFloat = 0;
  QPointer<FmxAnimation> m_animation;
};

class FmxItem : public QObject, public virtual FmxControl {
  Q_OBJECT
 public:
  ~FmxItem() override;

  // The item it lies in; nullptr for a row.
  FmxItem* ParentItem() const { return m_parentItem; }
  FmxItemView* View() const { return m_view; }
  // The child items, bottom first (BringToFront moves an item to the end).
  const QList<FmxItem*>& Items() const { return m_items; }
  // Children are painted and hit inside the item's rectangle only (rows clip their cells).
  bool ClipChildren() const { return m_clipChildren; }
  void SetClipChildren(bool Value);
  Qt::CursorShape Cursor() const { return m_cursor; }

  // Animations made when first started.
  FmxItemAnimation* AddColorAnimation(const QString& PropertyName, TAlphaColor Start, TAlphaColor Stop,
                                      const QString& Trigger = QString(),
                                      const QString& TriggerInverse = QString());
  FmxItemAnimation* AddFloatAnimation(const QString& PropertyName, float Start, float Stop,
                                      const QString& Trigger = QString(),
                                      const QString& TriggerInverse = QString());
  QList<FmxItemAnimation*> Animations() const;

  // The rectangle in the view's coordinates.
  QRectF ViewRect() const;
  QPointF ViewToLocal(const QPointF& P) const { return P - ViewRect().topLeft(); }

 protected:
  // Parent: an FmxItemView (the item is a row) or an FmxItem.
  explicit FmxItem(FmxControl* Parent);
  // Paints the item into R (its local rectangle) before OnPaint and the children.
  virtual void PaintItem(FmxCanvas& Canvas, const QRectF& R);
  // A left press and release inside the item.
  virtual void Click();
  void RepaintItem() const;

 private:
  friend class FmxControl;
  friend class FmxItemView;
  friend class FmxItemAnimation;

  void ApplyItemGeometry();
  void RepaintRect(const QRectF& ViewRect) const;
  void SetMouseOver(bool Value);
  void ProcessItemTriggers(const QString& Property, bool Value);
  void Restack(bool ToFront);
  void ChildVisibilityChanged();

  FmxItemView* m_view = nullptr;
  FmxItem* m_parentItem = nullptr;
  QList<FmxItem*> m_items;
  std::vector<std::unique_ptr<FmxItemAnimation>> m_animations;
  QRectF m_applied;
  bool m_visible = true;
  bool m_enabled = true;
  bool m_clipChildren = false;
  bool m_dying = false;
  Qt::CursorShape m_cursor = Qt::ArrowCursor;
};

class FmxRectangleItem final : public FmxItem, public FmxRectangle {
  Q_OBJECT
 public:
  explicit FmxRectangleItem(FmxControl* Parent);
  ~FmxRectangleItem() override { FireFree(); }

 protected:
  void PaintItem(FmxCanvas& Canvas, const QRectF& R) override { PaintRectangle(Canvas, R); }
};

class FmxLabelItem final : public FmxItem, public FmxLabel {
  Q_OBJECT
 public:
  explicit FmxLabelItem(FmxControl* Parent);
  ~FmxLabelItem() override { FireFree(); }

 protected:
  void PaintItem(FmxCanvas& Canvas, const QRectF& R) override { PaintLabel(Canvas, R); }
};

class FmxImageItem final : public FmxItem, public FmxImage {
  Q_OBJECT
 public:
  explicit FmxImageItem(FmxControl* Parent);
  ~FmxImageItem() override { FireFree(); }

 protected:
  void PaintItem(FmxCanvas& Canvas, const QRectF& R) override { PaintImage(Canvas, R); }
};

class FmxLineItem final : public FmxItem, public FmxLine {
  Q_OBJECT
 public:
  explicit FmxLineItem(FmxControl* Parent);
  ~FmxLineItem() override { FireFree(); }

 protected:
  void PaintItem(FmxCanvas& Canvas, const QRectF& R) override { PaintLine(Canvas, R); }
};

// A painted check box: a 16 x 16 box with a check mark and the text beside it; a click
// toggles it.
class FmxCheckBoxItem final : public FmxItem, public FmxCheckBox {
  Q_OBJECT
 public:
  explicit FmxCheckBoxItem(FmxControl* Parent);
  ~FmxCheckBoxItem() override { FireFree(); }

  bool IsChecked() const override { return m_checked; }
  void SetIsChecked(bool Value) override;
  QString Text() const override { return m_text; }
  void SetText(const QString& Value) override;
  QFont Font() const { return m_font; }
  void SetFont(const QFont& Value);
  TAlphaColor FontColor() const { return m_fontColor; }
  void SetFontColor(TAlphaColor Value);

 protected:
  void PaintItem(FmxCanvas& Canvas, const QRectF& R) override;
  void Click() override;

 private:
  bool m_checked = false;
  QString m_text;
  QFont m_font;
  TAlphaColor m_fontColor = 0xFF000000;
};

// The viewport of a list: one widget that owns, lays out, paints and hit-tests its rows.
class FmxItemView final : public FmxShape {
  Q_OBJECT
 public:
  // Inside the scroll box's content; the view is as wide and high as the box's viewport, or
  // as its rows need.
  explicit FmxItemView(FmxScrollBox* Box);
  explicit FmxItemView(QWidget* Parent = nullptr);
  ~FmxItemView() override;
  // The item view of a scroll box: the first one in its content, made there on the first ask.
  static FmxItemView* Of(FmxScrollBox* Box);

  FmxScrollBox* ScrollBox() const { return m_box; }
  // The rows, bottom first.
  const QList<FmxItem*>& Rows() const { return m_rows; }
  // The rows' QObject parent: a plain object of the view's, so that the view's own children
  // stay few (Qt walks a widget's children at every paint and move).
  QObject* RowParent() const { return m_rowParent; }
  // Deletes every row.
  void Clear();

  // Lays the visible rows out from the top, one below the other, at Left with Width and each
  // row's own height; a hidden row adds HiddenRowStep. Answers the running top.
  float ArrangeRows(float Left, float Width, float HiddenRowStep = 0);
  // The item that a mouse event at P (view coordinates) goes to: the topmost visible, enabled
  // item with HitTest, searched down the item tree; nullptr over no such item.
  FmxItem* ItemAt(const QPointF& P) const;
  // The item under the pointer (its IsMouseOver is true).
  FmxItem* HoveredItem() const { return m_hovered; }
  // The rows whose rectangles meet R (view coordinates), bottom first.
  QList<FmxItem*> RowsIn(const QRectF& R) const;

  // Hold the layout and painting of the rows until the matching EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const { return m_updating > 0; }
  // Fits the view's size to its rows now (otherwise it follows once the events are processed).
  void UpdateExtent();
  // Scrolls the box so that the row is in sight.
  void EnsureVisible(FmxItem* Row);

  void ChildChanged(FmxControl* Child) override;

 protected:
  bool event(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;

 private:
  friend class FmxItem;

  void AddRow(FmxItem* Row);
  void RemoveRow(FmxItem* Row);
  void ItemGone(FmxItem* Item);
  void RowsChanged();
  void PostExtent();
  void IndexRows() const;
  void PaintTree(FmxItem* Item, QPainter& Painter, float Opacity);
  FmxItem* HitTree(FmxItem* Item, const QPointF& P) const;
  void SetHovered(FmxItem* Item);
  bool MouseEvent(QMouseEvent* Event);
  bool ToolTipEvent(QHelpEvent* Event);

  // The box's parts are destroyed before the view: size questions go to its viewport.
  FmxScrollBox* m_box = nullptr;
  QObject* m_rowParent;
  QPointer<QWidget> m_viewport;
  QList<FmxItem*> m_rows;
  QPointer<FmxItem> m_hovered;
  QPointer<FmxItem> m_captured;
  bool m_leftPressed = false;
  int m_updating = 0;
  bool m_extentPosted = false;
  bool m_inExtent = false;
  // The visible rows in layout order, for a binary search, while they lie one below the other.
  mutable bool m_indexDirty = true;
  mutable bool m_ordered = false;
  mutable std::vector<FmxItem*> m_index;
};

namespace Fmx {

// The builders' choice of form: the item form when Parent is an item view or an item, the
// widget form inside Parent's widget otherwise.
bool isItemParent(FmxControl* Parent);
FmxRectangle* createRectangle(FmxControl* Parent);
FmxLabel* createLabel(FmxControl* Parent);
FmxImage* createImage(FmxControl* Parent);
FmxLine* createLine(FmxControl* Parent);
FmxCheckBox* createCheckBox(FmxControl* Parent);

}  // namespace Fmx
