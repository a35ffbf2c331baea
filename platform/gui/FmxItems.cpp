/*
 * Keeps list rows and their cells as plain objects inside one widget and does for them what Qt
 * does for real widgets: painting, hit testing, hover, mouse capture and tool tips. Constructing
 * an item puts it on the list of its view or parent item; painting follows that list and hit
 * testing walks it backwards. A change to the rows marks a cached index dirty and posts one size
 * update, and BeginUpdate and EndUpdate hold size updates and repaints back. Mouse events enter
 * through event(), find their target with ItemAt and end in the item's handlers and triggers,
 * which may start animations. Handlers may delete items, hence the QPointer guards, and ~FmxItem
 * unhooks the item from its view and parent.
 */
#include "FmxItems.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "FmxContainers.h"

// --- animations made on first start

FmxItemAnimation::FmxItemAnimation(FmxItem* Item, Kind ValueKind, const QString& PropertyName)
    : m_item(Item), m_kind(ValueKind), m_propertyName(PropertyName) {}

// m_animation is a QPointer, so it is null if the animation was never made or has already been
// destroyed, and the delete then does nothing.
FmxItemAnimation::~FmxItemAnimation() {
  delete m_animation.data();
}

void FmxItemAnimation::SetColors(TAlphaColor Start, TAlphaColor Stop) {
  m_startColor = Start;
  m_stopColor = Stop;
  Sync();
}

void FmxItemAnimation::SetFloats(float Start, float Stop) {
  m_startFloat = Start;
  m_stopFloat = Stop;
  Sync();
}

bool FmxItemAnimation::Running() const {
  return m_animation && m_animation->Running();
}

// Copies the description into the live animation, if there is one. The casts hold because Start
// picks the class by the same m_kind, which is set once in the constructor. Duration and Enabled
// are plain fields: a change to them reaches the animation at the next Start, SetColors or
// SetFloats.
void FmxItemAnimation::Sync() {
  if (!m_animation) return;
  if (m_kind == Kind::Color) {
    auto* color = static_cast<FmxColorAnimation*>(m_animation.data());
    color->StartValue = m_startColor;
    color->StopValue = m_stopColor;
  } else {
    auto* number = static_cast<FmxFloatAnimation*>(m_animation.data());
    number->StartValue = m_startFloat;
    number->StopValue = m_stopFloat;
  }
  m_animation->SetDuration(Duration);
  m_animation->SetEnabled(Enabled);
}

void FmxItemAnimation::Start(bool Inverse) {
  if (!Enabled) return;
  if (!m_animation) {
    FmxAnimation* animation = nullptr;
    if (m_kind == Kind::Color)
      animation = new FmxColorAnimation(m_item);
    else
      animation = new FmxFloatAnimation(m_item);
    animation->SetPropertyName(m_propertyName);
    // Looks up OnFinish when the animation ends, not when it is made, so a handler assigned after
    // the first start is still called.
    animation->OnFinish = [this](FmxAnimation* Sender) {
      if (OnFinish) OnFinish(Sender);
    };
    m_animation = animation;
  }
  // Has to come before Start: an animation just made holds none of the values yet, and an older
  // one may have missed changes to Duration.
  Sync();
  m_animation->Inverse = Inverse;
  m_animation->Start();
}

// Running() is false while no animation exists, so this test also covers the null pointer.
void FmxItemAnimation::Stop() {
  if (Running()) m_animation->Stop();
}

void FmxItemAnimation::StopAtCurrent() {
  if (Running()) m_animation->StopAtCurrent();
}

// Trigger is tried first, so a change that matches both runs forward. With "IsMouseOver=true" and
// "IsMouseOver=false" the animation runs forward as the pointer enters and back as it leaves.
void FmxItemAnimation::ProcessTrigger(const QString& Property, bool Value) {
  if (FmxAnimation::TriggerMatches(Trigger, m_item, Property, Value))
    Start(false);
  else if (FmxAnimation::TriggerMatches(TriggerInverse, m_item, Property, Value))
    Start(true);
}

// --- item

FmxItem::FmxItem(FmxControl* Parent) {
  AttachItem(this);
  if (auto* view = dynamic_cast<FmxItemView*>(Parent)) {
    m_view = view;
    setParent(view->RowParent());
    view->AddRow(this);
  } else if (FmxItem* item = Parent ? Parent->Item() : nullptr) {
    // The view is copied from the parent item once, here, so an item nested at any depth reaches
    // it without a walk up. A parent that is neither view nor item leaves both pointers null.
    m_parentItem = item;
    m_view = item->m_view;
    setParent(item);
    item->m_items.append(this);
    item->ChildChanged(this);
  }
}

FmxItem::~FmxItem() {
  // Each child's destructor reads this flag on its parent and skips ChildChanged, so the dying
  // item gets no call for each child it loses.
  m_dying = true;
  // Children go first, while this item can still take them off its list.
  while (!m_items.isEmpty()) delete m_items.last();
  // The deferred animations go while the item is still a whole FmxItem, ahead of the QObject
  // destructor that deletes remaining children.
  m_animations.clear();
  // Must run before the item leaves its parent and view, because the area to repaint is computed
  // through both.
  RepaintItem();
  if (m_view) m_view->ItemGone(this);
  if (m_parentItem) {
    m_parentItem->m_items.removeOne(this);
    if (!m_parentItem->m_dying) m_parentItem->ChildChanged(nullptr);
  } else if (m_view) {
    // The view also marks its index dirty here; without that, the index would keep a pointer to
    // the deleted row.
    m_view->RemoveRow(this);
  }
}

void FmxItem::SetClipChildren(bool Value) {
  m_clipChildren = Value;
  RepaintItem();
}

// The item owns the result. Each description sits in its own allocation, so the returned pointer
// stays valid when later additions make the vector grow. Nothing runs until a trigger matches or
// Start is called.
FmxItemAnimation* FmxItem::AddColorAnimation(const QString& PropertyName, TAlphaColor Start, TAlphaColor Stop,
                                             const QString& Trigger, const QString& TriggerInverse) {
  // The property name is checked where asserts are compiled in; a release build does not test it
  // here.
  Q_ASSERT_X(AnimationSetter(PropertyName), "FmxItem::AddColorAnimation", qPrintable(PropertyName));
  m_animations.emplace_back(new FmxItemAnimation(this, FmxItemAnimation::Kind::Color, PropertyName));
  FmxItemAnimation* animation = m_animations.back().get();
  animation->SetColors(Start, Stop);
  animation->Trigger = Trigger;
  animation->TriggerInverse = TriggerInverse;
  return animation;
}

FmxItemAnimation* FmxItem::AddFloatAnimation(const QString& PropertyName, float Start, float Stop,
                                             const QString& Trigger, const QString& TriggerInverse) {
  Q_ASSERT_X(AnimationSetter(PropertyName), "FmxItem::AddFloatAnimation", qPrintable(PropertyName));
  m_animations.emplace_back(new FmxItemAnimation(this, FmxItemAnimation::Kind::Float, PropertyName));
  FmxItemAnimation* animation = m_animations.back().get();
  animation->SetFloats(Start, Stop);
  animation->Trigger = Trigger;
  animation->TriggerInverse = TriggerInverse;
  return animation;
}

QList<FmxItemAnimation*> FmxItem::Animations() const {
  QList<FmxItemAnimation*> result;
  for (const auto& animation : m_animations) result.append(animation.get());
  return result;
}

// Adds up the positions from the item to its row. A cell at (10, 5) in a row at (0, 40) gives an
// origin of (10, 45). Rotation is not part of the result.
QRectF FmxItem::ViewRect() const {
  QPointF origin = Position();
  for (const FmxItem* item = m_parentItem; item; item = item->m_parentItem) origin += item->Position();
  return QRectF(origin, BoundsRect().size());
}

void FmxItem::PaintItem(FmxCanvas&, const QRectF&) {}

void FmxItem::Click() {
  if (OnClick) OnClick(this);
}

// Brings the screen and the children up to date after a change of bounds. m_applied remembers the
// bounds last handled, so both the place left and the place taken are repainted, and a mere move
// does not realign the children.
void FmxItem::ApplyItemGeometry() {
  const QRectF old = m_applied;
  m_applied = BoundsRect();
  if (m_visible && m_view && !m_view->IsUpdating()) {
    // The old bounds are relative to the parent, so they need the parent's origin in the view. For
    // a cell moved from (10, 5) to (30, 5) in a row at (0, 40), that origin is (30, 45) - (30, 5)
    // = (0, 40), and the old place becomes (10, 45).
    const QPointF parentOrigin = ViewRect().topLeft() - Position();
    RepaintRect(old.translated(parentOrigin));
    RepaintItem();
  }
  if (old.size() != m_applied.size()) {
    // Keeps OnResize from being read on an item that was deleted during Realign.
    QPointer<FmxItem> guard(this);
    Realign();
    if (guard && OnResize) OnResize(this);
  }
}

void FmxItem::RepaintRect(const QRectF& R) const {
  if (!m_view || m_view->IsUpdating() || R.isEmpty()) return;
  QRectF area = R;
  if (AbsoluteRotationAngle() != 0) {
    // A turned item may reach out to its diagonal.
    const qreal d = std::hypot(R.width(), R.height());
    // A square with the diagonal as its side, around the same centre, covers the item at any
    // angle: 30 x 40 becomes 50 x 50.
    area = QRectF(0, 0, d, d);
    area.moveCenter(R.center());
  }
  // Rounds out to whole pixels and adds one on each side, which takes in antialiased edges.
  m_view->update(area.toAlignedRect().adjusted(-1, -1, 1, 1));
}

void FmxItem::RepaintItem() const {
  if (m_view && !m_view->IsUpdating()) RepaintRect(ViewRect());
}

// The flag changes before the triggers and handlers run, so they read the new state. Equal values
// return at once, so a pointer moving within one item raises no repeated enter events.
void FmxItem::SetMouseOver(bool Value) {
  if (m_isMouseOver == Value) return;
  QPointer<FmxItem> guard(this);
  m_isMouseOver = Value;
  FireTriggers(QStringLiteral("IsMouseOver"), Value);
  if (!guard) return;
  if (Value && OnMouseEnter) OnMouseEnter(this);
  if (!Value && OnMouseLeave) OnMouseLeave(this);
}

// Passes a changed property to the deferred animations first, then to FmxAnimation children. A
// deferred animation that has already been made carries no trigger of its own, so the second pass
// does not start it again.
void FmxItem::ProcessItemTriggers(const QString& Property, bool Value) {
  QPointer<FmxItem> guard(this);
  for (std::size_t i = 0; i < m_animations.size() && guard; ++i)
    m_animations[i]->ProcessTrigger(Property, Value);
  if (!guard) return;
  // Animations made directly as the item's children carry their own triggers.
  const QObjectList children = this->children();
  for (QObject* child : children)
    if (auto* animation = qobject_cast<FmxAnimation*>(child)) animation->ProcessTrigger(Property, Value);
}

// The end of the list is the front: painted last, hit first. For rows the same list also gives
// ArrangeRows its order, so a row brought to the front moves to the bottom at the next
// arrangement.
void FmxItem::Restack(bool ToFront) {
  QList<FmxItem*>* list = m_parentItem ? &m_parentItem->m_items : (m_view ? &m_view->m_rows : nullptr);
  if (!list) return;
  list->removeOne(this);
  if (ToFront)
    list->append(this);
  else
    list->prepend(this);
  // The row index follows the order of m_rows and has to be rebuilt after a move.
  if (!m_parentItem && m_view) m_view->RowsChanged();
  RepaintItem();
}

// --- item forms

FmxRectangleItem::FmxRectangleItem(FmxControl* Parent) : FmxItem(Parent) {
  SetSize(50, 50);
}

FmxLabelItem::FmxLabelItem(FmxControl* Parent) : FmxItem(Parent) {
  // As in FMX, a label lets clicks through to what lies below it.
  SetHitTest(false);
  SetSize(120, 17);
}

FmxImageItem::FmxImageItem(FmxControl* Parent) : FmxItem(Parent) {
  SetSize(100, 100);
}

FmxLineItem::FmxLineItem(FmxControl* Parent) : FmxItem(Parent) {
  SetHitTest(false);
  SetSize(50, 50);
}

FmxCheckBoxItem::FmxCheckBoxItem(FmxControl* Parent)
    : FmxItem(Parent), m_font(Fmx::fmxFont(QStringLiteral("Calibri"), 12)) {
  SetSize(120, 19);
}

// OnChange is raised for a real change of value only. It comes last, after which the item is not
// touched, so the handler may delete it.
void FmxCheckBoxItem::SetIsChecked(bool Value) {
  if (m_checked == Value) return;
  m_checked = Value;
  RepaintItem();
  if (OnChange) OnChange(this);
}

void FmxCheckBoxItem::SetText(const QString& Value) {
  m_text = Value;
  RepaintItem();
}

void FmxCheckBoxItem::SetFont(const QFont& Value) {
  m_font = Value;
  RepaintItem();
}

void FmxCheckBoxItem::SetFontColor(TAlphaColor Value) {
  m_fontColor = Value;
  RepaintItem();
}

// Toggles before OnClick, so handlers run in the order OnChange, OnClick, and both see the new
// state. The guard covers an OnChange that deletes the item.
void FmxCheckBoxItem::Click() {
  QPointer<FmxItem> guard(this);
  SetIsChecked(!m_checked);
  if (guard) FmxItem::Click();
}

void FmxCheckBoxItem::PaintItem(FmxCanvas& Canvas, const QRectF& R) {
  constexpr qreal kBox = 16;
  // The half units put the middle of a 1 wide outline on pixel centres. In an R 20 high at the
  // origin the box starts at (0.5, 2.5) and measures 15 x 15, so with its outline it spans 16 x
  // 16.
  const QRectF box(R.left() + 0.5, R.top() + (R.height() - kBox) / 2 + 0.5, kBox - 1, kBox - 1);
  const float opacity = Enabled() ? 1.0f : 0.5f;
  Canvas.Fill.Kind = TBrushKind::Solid;
  Canvas.Fill.Color = 0xFFFFFFFF;
  Canvas.Stroke.Kind = TBrushKind::Solid;
  Canvas.Stroke.Color = m_checked ? 0xFF2A96FF : 0xFF8C8C8C;
  Canvas.Stroke.Thickness = 1;
  Canvas.FillRect(box, 2, 2, AllCorners, opacity);
  Canvas.DrawRect(box, 2, 2, AllCorners, opacity);
  if (m_checked) {
    QPainterPath mark;
    mark.moveTo(box.left() + 3.5, box.center().y());
    mark.lineTo(box.left() + 6.5, box.bottom() - 4);
    mark.lineTo(box.right() - 3, box.top() + 4);
    Canvas.Stroke.Color = 0xFF2A96FF;
    Canvas.Stroke.Thickness = 2;
    Canvas.DrawPath(mark, opacity);
  }
  if (m_text.isEmpty()) return;
  Canvas.Font = m_font;
  Canvas.Fill.Color = m_fontColor;
  // The text starts 20 units from R's left edge: 16 for the box and a gap of 4.
  Canvas.FillText(R.adjusted(kBox + 4, 0, 0, 0), m_text, false, opacity, 0, TTextAlign::Leading,
                  TTextAlign::Center);
}

// --- view

FmxItemView::FmxItemView(FmxScrollBox* Box)
    : FmxShape(Box ? Box->Content() : nullptr), m_box(Box), m_rowParent(new QObject(this)) {
  if (Box) {
    m_viewport = Box->viewport();
    // The filter lets the view follow a resize of the viewport, see eventFilter.
    m_viewport->installEventFilter(this);
    // As an FMX scroll box, the list shows what lies below it where it has no rows.
    m_viewport->setAutoFillBackground(false);
    Box->Content()->setAutoFillBackground(false);
    SetBounds(0, 0, Box->viewport()->width(), Box->viewport()->height());
  }
}

// Without a scroll box m_viewport stays null, and UpdateExtent then lets the view grow with its
// rows but not shrink.
FmxItemView::FmxItemView(QWidget* Parent) : FmxShape(Parent), m_rowParent(new QObject(this)) {}

FmxItemView* FmxItemView::Of(FmxScrollBox* Box) {
  if (!Box) return nullptr;
  if (auto* view = Box->Content()->findChild<FmxItemView*>(QString(), Qt::FindDirectChildrenOnly))
    return view;
  return new FmxItemView(Box);
}

FmxItemView::~FmxItemView() {
  FireFree();
  // The rows must go here, not with the QObject children later: their destructors call back into
  // the view and change m_rows, which no longer exists once the view's members are destroyed.
  Clear();
}

// Each row's destructor takes it off m_rows, which is what ends the loop. The update bracket
// replaces the repaint and size update per row by one at the end.
void FmxItemView::Clear() {
  BeginUpdate();
  while (!m_rows.isEmpty()) delete m_rows.last();
  EndUpdate();
}

void FmxItemView::AddRow(FmxItem* Row) {
  m_rows.append(Row);
  RowsChanged();
}

void FmxItemView::RemoveRow(FmxItem* Row) {
  m_rows.removeOne(Row);
  RowsChanged();
}

// Called for items at any depth. A QPointer turns null only in the QObject destructor, so clearing
// here keeps the view from using an item that is half destroyed.
void FmxItemView::ItemGone(FmxItem* Item) {
  if (m_hovered == Item) m_hovered = nullptr;
  if (m_captured == Item) m_captured = nullptr;
}

// A changed row only costs a dirty index and a posted size update. A null Child, or one that is
// not a row of this view, gets the base class's handling.
void FmxItemView::ChildChanged(FmxControl* Child) {
  FmxItem* item = Child ? Child->Item() : nullptr;
  if (item && item->m_view == this && !item->m_parentItem) {
    RowsChanged();
    return;
  }
  FmxShape::ChildChanged(Child);
}

void FmxItemView::RowsChanged() {
  m_indexDirty = true;
  PostExtent();
}

// Gathers a burst of changes into one update: a hundred rows added in one handler queue a single
// call. During an update nothing is queued, since EndUpdate fits the size itself. Qt drops the
// call if the view is destroyed first.
void FmxItemView::PostExtent() {
  if (m_updating > 0 || m_extentPosted) return;
  m_extentPosted = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the work, so a change made during UpdateExtent can post a new call.
        m_extentPosted = false;
        UpdateExtent();
      },
      Qt::QueuedConnection);
}

// m_inExtent stops a nested call, as SetSize may lead back here.
void FmxItemView::UpdateExtent() {
  if (m_inExtent) return;
  m_inExtent = true;
  qreal right = 0;
  qreal bottom = 0;
  for (FmxItem* row : std::as_const(m_rows)) {
    if (!row->Visible()) continue;
    const QRectF b = row->BoundsRect();
    right = qMax(right, b.right());
    bottom = qMax(bottom, b.bottom());
  }
  if (m_viewport) {
    // At least the viewport, so that the background under the rows takes the mouse too.
    const QSize view = m_viewport->size();
    // Takes the larger value on each axis: rows reaching 300 x 900 in a viewport of 320 x 400 give
    // a view of 320 x 900.
    SetSize(static_cast<float>(qMax<qreal>(right, view.width())),
            static_cast<float>(qMax<qreal>(bottom, view.height())));
  } else if (right > Width() || bottom > Height()) {
    SetSize(static_cast<float>(qMax<qreal>(right, Width())),
            static_cast<float>(qMax<qreal>(bottom, Height())));
  }
  m_inExtent = false;
}

void FmxItemView::BeginUpdate() {
  if (m_updating++ == 0) setUpdatesEnabled(false);
}

// Does nothing without a matching BeginUpdate, and in nested pairs the outermost call alone does
// the work. The counter is 0 by then, so repaints and size updates count again.
void FmxItemView::EndUpdate() {
  if (m_updating == 0 || --m_updating > 0) return;
  setUpdatesEnabled(true);
  UpdateExtent();
  update();
}

// Follows the order of m_rows. Rows of 20 and 30 with a hidden one between them and HiddenRowStep
// 5 get the tops 0 and 25, and the result is 55.
float FmxItemView::ArrangeRows(float Left, float Width, float HiddenRowStep) {
  BeginUpdate();
  float top = 0;
  for (FmxItem* row : std::as_const(m_rows)) {
    if (!row->Visible()) {
      top += HiddenRowStep;
      continue;
    }
    row->SetBounds(Left, top, Width, row->Height());
    top += row->Height();
  }
  EndUpdate();
  return top;
}

// Rebuilds the cached list of visible rows when it is dirty; const callers may do so because the
// cache is mutable. Whatever adds, removes, moves, hides or restacks a row has to reach
// RowsChanged, or searches use stale data.
void FmxItemView::IndexRows() const {
  if (!m_indexDirty) return;
  m_index.clear();
  m_ordered = true;
  // Lies far above any real row, so the first row passes the order test.
  qreal lastBottom = -1e300;
  for (FmxItem* row : m_rows) {
    if (!row->Visible()) continue;
    const QRectF b = row->BoundsRect();
    // Touching rows count as ordered: after a row ending at 20 the next may start at 20, but not
    // at 19. One overlap or turned row switches RowsIn to the full scan.
    if (b.top() < lastBottom || row->RotationAngle() != 0) m_ordered = false;
    lastBottom = qMax(lastBottom, b.bottom());
    m_index.push_back(row);
  }
  m_indexDirty = false;
}

// The comparisons are strict, so a row that merely touches R's edge is left out. Both ways of
// searching keep the order of m_rows.
QList<FmxItem*> FmxItemView::RowsIn(const QRectF& R) const {
  IndexRows();
  QList<FmxItem*> result;
  auto meets = [&R](FmxItem* Row) {
    const QRectF b = Row->BoundsRect();
    return b.left() < R.right() && R.left() < b.right() && b.top() < R.bottom() && R.top() < b.bottom();
  };
  if (m_ordered) {
    // Rows one below the other: the first whose bottom lies below R's top, then on while in R.
    auto it = std::upper_bound(m_index.begin(), m_index.end(), R.top(),
                               [](qreal Top, FmxItem* Row) { return Top < Row->BoundsRect().bottom(); });
    for (; it != m_index.end() && (*it)->BoundsRect().top() < R.bottom(); ++it)
      if (meets(*it)) result.append(*it);
    return result;
  }
  for (FmxItem* row : m_index)
    if (meets(row)) result.append(row);
  return result;
}

// Asks the children before the item itself, last one first, so the topmost wins. A hidden or
// disabled item takes its whole subtree out of the search, while one without HitTest still lets
// its children be hit.
FmxItem* FmxItemView::HitTree(FmxItem* Item, const QPointF& P) const {
  // P is relative to the item's parent.
  if (!Item->Visible() || !Item->Enabled()) return nullptr;
  const QRectF b = Item->BoundsRect();
  const QPointF local = P - b.topLeft();
  const bool inside = QRectF(QPointF(), b.size()).contains(local);
  if (inside || !Item->m_clipChildren) {
    for (auto it = Item->m_items.crbegin(); it != Item->m_items.crend(); ++it)
      if (FmxItem* hit = HitTree(*it, local)) return hit;
  }
  return inside && Item->HitTest() ? Item : nullptr;
}

FmxItem* FmxItemView::ItemAt(const QPointF& P) const {
  // The tiny size makes a shared edge belong to the lower row: at y = 20 a row starting there
  // meets 20 to 20.001, and the one ending there does not.
  const QList<FmxItem*> rows = RowsIn(QRectF(P, QSizeF(1e-3, 1e-3)));
  for (auto it = rows.crbegin(); it != rows.crend(); ++it)
    if (FmxItem* hit = HitTree(*it, P)) return hit;
  // Cells that reach out of an unclipped row are found by a full search.
  for (auto it = m_rows.crbegin(); it != m_rows.crend(); ++it)
    if (!(*it)->m_clipChildren && !rows.contains(*it))
      if (FmxItem* hit = HitTree(*it, P)) return hit;
  return nullptr;
}

// m_hovered is changed before any handler runs, so a handler that asks for HoveredItem, or leads
// back here, finds the new state.
void FmxItemView::SetHovered(FmxItem* Item) {
  if (m_hovered == Item) return;
  QPointer<FmxItem> old = m_hovered;
  m_hovered = Item;
  if (old) old->SetMouseOver(false);
  // The old item's leave handler may have deleted Item or moved the hover on. The null test comes
  // first because the QPointer shows a deletion that the raw pointer does not.
  if (m_hovered && m_hovered == Item) {
    Item->SetMouseOver(true);
    setCursor(Item->Cursor());
  } else if (!m_hovered) {
    unsetCursor();
  }
}

// Scrolls no further than needed, and not at all for a row in sight. With a viewport 400 high at
// position 0, a row from 500 to 520 gives 520 - 400 = 120.
void FmxItemView::EnsureVisible(FmxItem* Row) {
  if (!m_box || !m_viewport || !Row) return;
  // A size update may still be queued, and the scroll range has to include the row before the
  // position is set.
  UpdateExtent();
  const QRectF r = Row->ViewRect();
  const QPointF pos = m_box->ViewportPosition();
  const qreal height = m_viewport->height();
  if (r.top() < pos.y())
    m_box->SetViewportPosition(QPointF(pos.x(), r.top()));
  else if (r.bottom() > pos.y() + height)
    m_box->SetViewportPosition(QPointF(pos.x(), r.bottom() - height));
}

// Returns false so that the viewport still handles its own events.
bool FmxItemView::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == m_viewport && Event->type() == QEvent::Resize) UpdateExtent();
  return false;
}

// Returns true when an item took the event, and false over bare view so that event() passes it on.
// Hover follows the item really under the pointer, even while another one holds the mouse.
bool FmxItemView::MouseEvent(QMouseEvent* Event) {
  const QPointF p = Event->position();
  const QEvent::Type type = Event->type();
  FmxItem* under = ItemAt(p);
  if (type == QEvent::MouseMove) SetHovered(under);
  FmxItem* target = m_captured ? m_captured.data() : under;
  if (!target) return false;
  QPointer<FmxItem> guard(target);
  const QPointF local = target->ViewToLocal(p);
  const TMouseButton button = Fmx::mouseButton(Event->button());
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      const bool dbl = type == QEvent::MouseButtonDblClick;
      // The pressed item keeps the mouse until the last button is released, as in FMX.
      m_captured = target;
      // Qt sends press, release, double click, release. Clearing the flag on the double click
      // keeps the second release from counting as another click, so the pair gives one Click and
      // one OnDblClick.
      if (Event->button() == Qt::LeftButton) m_leftPressed = !dbl;
      if (target->OnMouseDown)
        target->OnMouseDown(target, button, Fmx::shiftState(Event->modifiers(), Event->buttons(), dbl),
                            local.x(), local.y());
      if (guard && dbl && Event->button() == Qt::LeftButton && target->OnDblClick) target->OnDblClick(target);
      break;
    }
    case QEvent::MouseButtonRelease: {
      // Decided before OnMouseUp runs, since that handler may move or resize the item. Dragging
      // off the item before release makes no click.
      const bool click = Event->button() == Qt::LeftButton && m_leftPressed &&
                         QRectF(QPointF(), target->BoundsRect().size()).contains(local);
      if (Event->button() == Qt::LeftButton) m_leftPressed = false;
      if (Event->buttons() == Qt::NoButton) m_captured = nullptr;
      if (target->OnMouseUp)
        target->OnMouseUp(target, button, Fmx::shiftState(Event->modifiers(), Event->buttons()), local.x(),
                          local.y());
      if (guard && click) target->Click();
      // The handlers may have moved, hidden or deleted items, so the hover is worked out again
      // without waiting for the next move.
      if (!m_captured) SetHovered(ItemAt(p));
      break;
    }
    case QEvent::MouseMove:
      if (target->OnMouseMove)
        target->OnMouseMove(target, Fmx::shiftState(Event->modifiers(), Event->buttons()), local.x(),
                            local.y());
      break;
    default:
      break;
  }
  Event->accept();
  return true;
}

// Climbs from the item hit to its row and shows the first hint found, so a cell without one shows
// its row's. An item without HitTest is passed over by ItemAt, and its hint appears only through a
// child that is hit.
bool FmxItemView::ToolTipEvent(QHelpEvent* Event) {
  for (FmxItem* item = ItemAt(Event->pos()); item; item = item->ParentItem()) {
    if (!item->ShowHint() || item->Hint().isEmpty()) continue;
    // Qt hides the tip once the pointer leaves the rectangle given here, the item's own.
    QToolTip::showText(Event->globalPos(), item->Hint(), this, item->ViewRect().toAlignedRect());
    return true;
  }
  QToolTip::hideText();
  Event->ignore();
  return false;
}

bool FmxItemView::event(QEvent* Event) {
  switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      // Over a row the item takes the event; over the bare view the view's own events run.
      if (MouseEvent(static_cast<QMouseEvent*>(Event))) return true;
      break;
    // No further move arrives once the pointer is outside, so the hover has to be ended here.
    case QEvent::Leave:
      SetHovered(nullptr);
      break;
    case QEvent::ToolTip:
      if (ToolTipEvent(static_cast<QHelpEvent*>(Event))) return true;
      break;
    case QEvent::ChildRemoved:
      // A row leaving has already told the view (RemoveRow); a layout pass over the view's
      // children for each of them would make freeing a long list quadratic.
      if (QObject* child = static_cast<QChildEvent*>(Event)->child(); child && !child->isWidgetType())
        return QWidget::event(Event);
      break;
    default:
      break;
  }
  return FmxShape::event(Event);
}

// Paints the item, then its OnPaint, then its children in list order, all in the item's own
// coordinates. Save and restore keep its shift, rotation, opacity and clip from reaching its
// siblings.
void FmxItemView::PaintTree(FmxItem* Item, QPainter& Painter, float Opacity) {
  if (!Item->Visible()) return;
  Painter.save();
  const QRectF b = Item->BoundsRect();
  const QRectF local(QPointF(), b.size());
  Painter.translate(b.topLeft());
  if (Item->RotationAngle() != 0) {
    // Rotation turns about the origin, so the centre is moved there first and back afterwards.
    Painter.translate(local.center());
    Painter.rotate(Item->RotationAngle());
    Painter.translate(-local.center());
  }
  // QPainter::setOpacity replaces the value and does not multiply, so the product is carried down
  // by hand: 0.5 inside 0.5 paints at 0.25.
  const float opacity = Opacity * Item->Opacity();
  Painter.setOpacity(opacity);
  {
    FmxCanvas canvas(Painter);
    canvas.Font = font();
    Item->PaintItem(canvas, local);
    if (Item->OnPaint) Item->OnPaint(Item, canvas, local);
  }
  if (!Item->m_items.isEmpty()) {
    // Set after the item has painted, so it limits the children only, and intersected so that a
    // clip from further up still holds.
    if (Item->m_clipChildren) Painter.setClipRect(local, Qt::IntersectClip);
    for (FmxItem* child : std::as_const(Item->m_items)) PaintTree(child, Painter, opacity);
  }
  Painter.restore();
}

// The base class paints first and so lies under the rows. Rows outside the exposed rectangle are
// skipped, which keeps the cost tied to what is in sight, not to the length of the list.
void FmxItemView::paintEvent(QPaintEvent* Event) {
  FmxShape::paintEvent(Event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setClipRect(Event->rect());
  const float opacity = AbsoluteOpacity();
  const QList<FmxItem*> rows = RowsIn(QRectF(Event->rect()));
  for (FmxItem* row : rows) PaintTree(row, painter, opacity);
}

// --- builders

namespace Fmx {

// A null Parent answers false, so the builders below then make the widget form without a parent
// widget.
bool isItemParent(FmxControl* Parent) {
  return Parent && (Parent->Item() || dynamic_cast<FmxItemView*>(Parent));
}

// In the item form the constructor hands the new object to its view or parent item, which deletes
// it along with itself. The other builders follow the same pattern.
FmxRectangle* createRectangle(FmxControl* Parent) {
  if (isItemParent(Parent)) return new FmxRectangleItem(Parent);
  return FmxRectangle::Create(Parent ? Parent->Widget() : nullptr);
}

FmxLabel* createLabel(FmxControl* Parent) {
  if (isItemParent(Parent)) return new FmxLabelItem(Parent);
  return FmxLabel::Create(Parent ? Parent->Widget() : nullptr);
}

FmxImage* createImage(FmxControl* Parent) {
  if (isItemParent(Parent)) return new FmxImageItem(Parent);
  return FmxImage::Create(Parent ? Parent->Widget() : nullptr);
}

FmxLine* createLine(FmxControl* Parent) {
  if (isItemParent(Parent)) return new FmxLineItem(Parent);
  return FmxLine::Create(Parent ? Parent->Widget() : nullptr);
}

FmxCheckBox* createCheckBox(FmxControl* Parent) {
  if (isItemParent(Parent)) return new FmxCheckBoxItem(Parent);
  return FmxCheckBox::Create(Parent ? Parent->Widget() : nullptr);
}

}  // namespace Fmx
