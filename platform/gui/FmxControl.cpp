/*
 * Gives Qt widgets and the items of a view one common behaviour as controls; methods that differ
 * between the two branch on m_item. Bounds are kept as fractions: SetBounds stores them, applies
 * the rounded geometry and tells the parent, whose layout then places its children. Geometry that
 * Qt changes comes back through HandleEvent and AdoptWidgetGeometry. HandleEvent also turns Qt's
 * input into triggers and callbacks, which may free the control, and PaintControl draws with the
 * opacity and rotation of all ancestors. The flags m_applying and m_realigning break the loops
 * between these paths.
 */
#include "FmxControl.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleHints>
#include <cmath>

#include "FmxAnimations.h"
#include "FmxCanvas.h"
#include "FmxItems.h"
#include "FmxStyleBook.h"

namespace {

// The last left press that any control took (press or double click): its time and kind, and
// whether it counted as a double click. Qt pairs two presses into a double click by time and
// place alone, whichever widget took the first one.
bool g_leftPressSeen = false;
ulong g_leftPressTime = 0;
QEvent::Type g_leftPressType = QEvent::None;
bool g_leftPressDouble = false;

int roundEdge(qreal V) {
  return static_cast<int>(std::lround(V));
}

// Neighbours share an edge: left = round(x), right = round(x + w).
QRect roundedRect(const QRectF& R) {
  // Edges are rounded, not sizes, so neighbours leave no gap. Two controls 10.4 wide at 0 and 10.4
  // cover 0 to 10 and 10 to 21; the second is one pixel wider, and the error does not add up along
  // a row.
  const int left = roundEdge(R.left());
  const int top = roundEdge(R.top());
  return QRect(left, top, qMax(0, roundEdge(R.left() + R.width()) - left),
               qMax(0, roundEdge(R.top() + R.height()) - top));
}

// Watches a plain Qt parent's size for its FMX children.
class LayoutWatcher : public QObject {
 public:
  explicit LayoutWatcher(QWidget* Parent) : QObject(Parent) {
    // Watch finds an existing watcher by this name.
    setObjectName(QStringLiteral("FmxLayoutWatcher"));
  }
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Resize && Watched == parent())
      FmxLayout::Realign(static_cast<QWidget*>(Watched));
    // False lets the resize go on to the parent itself.
    return false;
  }
};

// Enter, Leave and focus events are left out, so HandleEvent still tracks those states for a
// disabled control.
bool isInputEvent(QEvent::Type Type) {
  switch (Type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      return true;
    default:
      return false;
  }
}

}  // namespace

FmxControl* fmxControl(QObject* Object) {
  // Null for a null object and for a plain Qt object, which is how the code here tells the two
  // kinds of parent apart.
  return dynamic_cast<FmxControl*>(Object);
}

// OnFree is not raised here: by now the derived parts are gone. Derived classes call FireFree in
// their own destructors.
FmxControl::~FmxControl() = default;

void FmxControl::AttachWidget(QWidget* Widget) {
  m_widget = Widget;
  // With tracking on, Qt sends moves without a pressed button too, so OnMouseMove also fires while
  // hovering.
  m_widget->setMouseTracking(true);
  // The bounds must be taken before ParentChanged, because the parent's layout reads them.
  m_bounds = QRectF(m_widget->geometry());
  ParentChanged();
}

void FmxControl::ParentChanged() {
  QWidget* parent = m_widget->parentWidget();
  if (!parent) return;
  // Qt leaves a child that comes into a shown parent hidden until it is shown; an FMX
  // control is visible unless it was hidden, wherever it is created or moved to.
  if (parent->isVisible() && !m_widget->isWindow() && m_widget->isHidden() &&
      !m_widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
    m_widget->show();
  // An FMX parent lays out its children when it is resized itself; a plain Qt parent needs the
  // watcher for that.
  if (!fmxControl(parent)) FmxLayout::Watch(parent);
  NotifyParent();
}

// An FMX parent hears of the change through ChildChanged, which it can override, as the scroll
// content does; a plain Qt parent is laid out directly.
void FmxControl::NotifyParent() {
  if (m_item) {
    if (FmxControl* parent = ParentControl()) parent->ChildChanged(this);
    return;
  }
  QWidget* parent = m_widget ? m_widget->parentWidget() : nullptr;
  if (!parent) return;
  if (FmxControl* control = fmxControl(parent))
    control->ChildChanged(this);
  else
    FmxLayout::Realign(parent);
}

void FmxControl::ChildChanged(FmxControl*) {
  Realign();
}

FmxControl* FmxControl::ParentControl() const {
  if (m_item) {
    // An item at the top level has no parent item, so the view counts as its parent.
    if (FmxItem* parent = m_item->ParentItem()) return parent;
    return m_item->View();
  }
  return m_widget ? fmxControl(m_widget->parentWidget()) : nullptr;
}

QList<FmxControl*> FmxControl::Controls() const {
  QList<FmxControl*> result;
  if (m_item) {
    for (FmxItem* child : m_item->Items()) result.append(child);
    return result;
  }
  if (!m_widget) return result;
  // Qt keeps child widgets in stacking order, and the layout and the splitter's search depend on
  // this order.
  for (QObject* child : m_widget->children())
    if (FmxControl* control = fmxControl(child)) result.append(control);
  return result;
}

void FmxControl::SetBounds(float X, float Y, float Width, float Height) {
  const QRectF bounds(X, Y, qMax(0.0f, Width), qMax(0.0f, Height));
  // Unchanged bounds end here, which also stops handlers that set the same bounds again.
  if (bounds == m_bounds) return;
  m_bounds = bounds;
  // The distances must be stored before the parent is told: its layout would otherwise apply the
  // old ones and undo the move of a control anchored right or bottom. With a parent 400 wide and a
  // right edge at 300, the distance is 100.
  RememberAnchorDistances();
  ApplyGeometry();
  // An aligned control's size moves its neighbours.
  NotifyParent();
}

void FmxControl::RememberAnchorDistances() {
  QWidget* parent = m_widget ? m_widget->parentWidget() : nullptr;
  FmxControl* control = m_item ? ParentControl() : fmxControl(parent);
  if (!parent && !control) return;
  // An FMX parent gives its fractional size; a plain Qt parent has only whole pixels. Without a
  // parent the old distances stay.
  const qreal width = control ? control->Width() : parent->width();
  const qreal height = control ? control->Height() : parent->height();
  m_anchorRight = static_cast<float>(width - m_bounds.right());
  m_anchorBottom = static_cast<float>(height - m_bounds.bottom());
}

void FmxControl::ApplyGeometry() {
  if (m_item) {
    m_item->ApplyItemGeometry();
    return;
  }
  if (!m_widget) return;
  const QSize oldSize = m_widget->size();
  // setGeometry sends move and resize events at once. The flag makes AdoptWidgetGeometry ignore
  // them, so the fractional bounds are not replaced by what the widget took.
  m_applying = true;
  m_widget->setGeometry(roundedRect(m_bounds));
  m_applying = false;
  // Hidden widgets get their resize event only when shown; the layout must not wait.
  if (m_widget->size() != oldSize) {
    QPointer<QWidget> guard(m_widget);
    Realign();
    if (OnResize) OnResize(this);
    if (!guard) return;
  }
}

void FmxControl::AdoptWidgetGeometry() {
  if (!m_widget || m_applying) return;
  const QRect geometry = m_widget->geometry();
  // A widget already at its rounded bounds brings no news, and adopting it would lose the
  // fraction: bounds at 10.4 stay so while the widget is at 10.
  if (geometry == roundedRect(m_bounds)) return;
  const bool resized = geometry.size() != roundedRect(m_bounds).size();
  m_bounds = QRectF(geometry);
  if (resized) {
    Realign();
    if (OnResize) OnResize(this);
  }
}

QRectF FmxControl::AbsoluteRect() const {
  return QRectF(LocalToAbsolute(QPointF(0, 0)), m_bounds.size());
}

QPointF FmxControl::LocalToAbsolute(const QPointF& P) const {
  if (m_item) {
    // An item's place is known within its view, so the sum goes on from the view.
    const QPointF inView = m_item->ViewRect().topLeft() + P;
    FmxItemView* view = m_item->View();
    return view ? view->LocalToAbsolute(inView) : inView;
  }
  QPointF result = P;
  const QWidget* widget = m_widget;
  // The loop ends before the window, so the result is relative to the window and not to the
  // screen. FMX parents add their fractional position, others their pixel position: 10.4 inside a
  // plain widget at 20 gives 30.4.
  while (widget && !widget->isWindow()) {
    const FmxControl* control = fmxControl(const_cast<QWidget*>(widget));
    result += control ? control->Position() : QPointF(widget->pos());
    widget = widget->parentWidget();
  }
  return result;
}

QPointF FmxControl::AbsoluteToLocal(const QPointF& P) const {
  // LocalToAbsolute only shifts and leaves rotation out, so subtracting the control's origin
  // reverses it.
  return P - LocalToAbsolute(QPointF(0, 0));
}

void FmxControl::SetAlign(TAlignLayout Value) {
  if (m_align == Value) return;
  m_align = Value;
  NotifyParent();
}

void FmxControl::SetMargins(const TBounds& Value) {
  if (m_margins == Value) return;
  m_margins = Value;
  NotifyParent();
}

void FmxControl::SetPadding(const TBounds& Value) {
  if (m_padding == Value) return;
  m_padding = Value;
  // Padding concerns only the control's own children, so it lays those out; margins and alignment
  // concern the parent's layout.
  Realign();
}

void FmxControl::SetAnchors(TAnchors Value) {
  m_anchors = Value;
  // The distances are taken anew, so the anchors hold the control where it is now.
  RememberAnchorDistances();
}

void FmxControl::Realign() {
  // Placing a child can run its OnResize, and a change made there leads back here through
  // ChildChanged. The nested call is dropped.
  if (m_realigning || (!m_widget && !m_item)) return;
  m_realigning = true;
  if (m_item) {
    QList<FmxControl*> children;
    for (FmxItem* child : m_item->Items())
      if (child->Visible()) children.append(child);
    FmxLayout::Arrange(QRectF(0, 0, Width(), Height()), m_padding, children);
  } else {
    FmxLayout::Realign(m_widget);
  }
  m_realigning = false;
}

bool FmxControl::Visible() const {
  if (m_item) return m_item->m_visible;
  // isHidden looks at the control alone: one that was not hidden itself counts as visible even
  // while its parent is not shown.
  return m_widget && !m_widget->isHidden();
}

void FmxControl::SetVisible(bool Value) {
  if (m_item) {
    if (m_item->m_visible == Value) return;
    // Painted while it is visible: repaint its place before and after.
    m_item->RepaintItem();
    m_item->m_visible = Value;
    m_item->RepaintItem();
    NotifyParent();
    return;
  }
  // No NotifyParent is needed for a widget: Qt sends it ShowToParent or HideToParent, and
  // HandleEvent answers those.
  if (m_widget) m_widget->setVisible(Value);
}

bool FmxControl::Enabled() const {
  if (m_item) return m_item->m_enabled;
  return m_widget && m_widget->isEnabled();
}

void FmxControl::SetEnabled(bool Value) {
  if (m_item) {
    m_item->m_enabled = Value;
    m_item->RepaintItem();
    return;
  }
  if (m_widget) m_widget->setEnabled(Value);
}

void FmxControl::SetHitTest(bool Value) {
  m_hitTest = Value;
  // Qt applies this attribute to the widget's children too, so they get no mouse events either.
  if (m_widget) m_widget->setAttribute(Qt::WA_TransparentForMouseEvents, !Value);
}

void FmxControl::SetOpacity(float Value) {
  Value = qBound(0.0f, Value, 1.0f);
  if (m_opacity == Value) return;
  m_opacity = Value;
  Repaint();
}

float FmxControl::AbsoluteOpacity() const {
  if (m_item) {
    FmxControl* parent = ParentControl();
    // The recursion climbs the parent items to the view, which as a widget then adds its own
    // parents.
    return m_opacity * (parent ? parent->AbsoluteOpacity() : 1.0f);
  }
  // Every widget paints with its own painter and would not inherit its parent's opacity, so the
  // factors are multiplied here: 0.5 in a parent at 0.5 gives 0.25.
  float opacity = m_opacity;
  for (QWidget* w = m_widget ? m_widget->parentWidget() : nullptr; w; w = w->parentWidget())
    if (FmxControl* control = fmxControl(w)) opacity *= control->Opacity();
  return opacity;
}

void FmxControl::SetRotationAngle(float Value) {
  if (m_rotationAngle == Value) return;
  m_rotationAngle = Value;
  Repaint();
}

float FmxControl::AbsoluteRotationAngle() const {
  if (m_item) {
    FmxControl* parent = ParentControl();
    return m_rotationAngle + (parent ? parent->AbsoluteRotationAngle() : 0.0f);
  }
  // Angles add up over the ancestors, but PaintControl turns a control about its own centre, so
  // its place in the parent does not change.
  float angle = m_rotationAngle;
  for (QWidget* w = m_widget ? m_widget->parentWidget() : nullptr; w; w = w->parentWidget())
    if (FmxControl* control = fmxControl(w)) angle += control->RotationAngle();
  return angle;
}

void FmxControl::SetHint(const QString& Value) {
  m_hint = Value;
  if (m_widget) m_widget->setToolTip(m_showHint ? m_hint : QString());
}

void FmxControl::SetShowHint(bool Value) {
  m_showHint = Value;
  // Setting the same text again updates or clears the tooltip for the new flag.
  SetHint(m_hint);
}

void FmxControl::SetCursor(Qt::CursorShape Shape) {
  if (m_item) m_item->m_cursor = Shape;
  if (m_widget) m_widget->setCursor(Shape);
}

void FmxControl::SetStyleLookup(const QString& Value) {
  m_styleLookup = Value;
  if (m_widget) FmxStyleBook::Apply(m_widget, Value);
}

bool FmxControl::CanFocus() const {
  return m_widget && m_widget->focusPolicy() != Qt::NoFocus;
}

void FmxControl::SetFocus() {
  if (m_widget) m_widget->setFocus(Qt::OtherFocusReason);
}

void FmxControl::BringToFront() {
  if (m_item) {
    m_item->Restack(true);
    return;
  }
  if (!m_widget) return;
  m_widget->raise();
  // Raising or lowering changes the child order, and with it which of two controls aligned to the
  // same side is placed first.
  NotifyParent();
}

void FmxControl::SendToBack() {
  if (m_item) {
    m_item->Restack(false);
    return;
  }
  if (!m_widget) return;
  m_widget->lower();
  NotifyParent();
}

void FmxControl::Repaint() {
  if (m_item) m_item->RepaintItem();
  if (m_widget) m_widget->update();
}

// The setter captures this control and must not be called after it is gone. Names must match
// exactly, including case; an unknown one gives an empty function. A property added here needs its
// reading in AnimationValue as well.
std::function<void(const QVariant&)> FmxControl::AnimationSetter(const QString& PropertyName) {
  if (PropertyName == QLatin1String("Opacity")) return [this](const QVariant& V) { SetOpacity(V.toFloat()); };
  if (PropertyName == QLatin1String("RotationAngle"))
    return [this](const QVariant& V) { SetRotationAngle(V.toFloat()); };
  if (PropertyName == QLatin1String("Width")) return [this](const QVariant& V) { SetWidth(V.toFloat()); };
  if (PropertyName == QLatin1String("Height")) return [this](const QVariant& V) { SetHeight(V.toFloat()); };
  if (PropertyName == QLatin1String("Position.X")) return [this](const QVariant& V) { SetX(V.toFloat()); };
  if (PropertyName == QLatin1String("Position.Y")) return [this](const QVariant& V) { SetY(V.toFloat()); };
  return {};
}

QVariant FmxControl::AnimationValue(const QString& PropertyName) const {
  if (PropertyName == QLatin1String("Opacity")) return m_opacity;
  if (PropertyName == QLatin1String("RotationAngle")) return m_rotationAngle;
  if (PropertyName == QLatin1String("Width")) return Width();
  if (PropertyName == QLatin1String("Height")) return Height();
  if (PropertyName == QLatin1String("Position.X")) return X();
  if (PropertyName == QLatin1String("Position.Y")) return Y();
  // An unknown name gives an invalid value, the counterpart of the empty setter.
  return {};
}

void FmxControl::FireTriggers(const QString& Property, bool Value) {
  if (m_item) {
    m_item->ProcessItemTriggers(Property, Value);
    return;
  }
  if (!m_widget) return;
  // The loop runs over a copy, since handlers started by an animation may add or remove children
  // and change the widget's own list.
  const QObjectList children = m_widget->children();
  for (QObject* child : children)
    if (auto* animation = qobject_cast<FmxAnimation*>(child)) animation->ProcessTrigger(Property, Value);
}

void FmxControl::FireFree() {
  if (m_freed) return;
  // The flag is set before the handler runs, so a further call, even from the handler, does not
  // raise OnFree again.
  m_freed = true;
  if (OnFree) OnFree(this);
}

void FmxControl::PaintControl(const std::function<void(FmxCanvas& Canvas, const QRectF& R)>& Paint) {
  QPainter painter(m_widget);
  painter.setOpacity(AbsoluteOpacity());
  const QRectF r(m_widget->rect());
  const float angle = AbsoluteRotationAngle();
  if (angle != 0) {
    // Qt applies the last call first: the centre goes to the origin, is turned there and goes
    // back.
    painter.translate(r.center());
    painter.rotate(angle);
    painter.translate(-r.center());
  }
  FmxCanvas canvas(painter);
  canvas.Font = m_widget->font();
  if (Paint) Paint(canvas, r);
  // The handler draws over the control's own picture, with the same canvas: brushes set by Paint,
  // opacity and rotation are still in force.
  if (OnPaint) OnPaint(this, canvas, r);
}

// Returns true when the widget must not process the event further: a key handler used it up, or
// the control was freed.
bool FmxControl::HandleEvent(QEvent* Event) {
  // Callbacks and triggers can delete the control. After one has run, guard must be tested before
  // a member is read, which is why it comes first in the conditions below.
  QPointer<QWidget> guard(m_widget);
  // A disabled control (or one in a disabled parent) takes no mouse or key input: Qt hands the
  // events to its widget all the same and drops them only after this, so its handlers must not
  // see them first (a disabled button would still run its command).
  if (isInputEvent(Event->type()) && m_widget && !m_widget->isEnabled()) {
    // A press taken before the control was disabled is forgotten, so it cannot become a click
    // later.
    if (Event->type() == QEvent::MouseButtonRelease) m_leftPressed = false;
    return false;
  }
  switch (Event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
      AdoptWidgetGeometry();
      break;
    case QEvent::ParentChange:
      ParentChanged();
      break;
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
      NotifyParent();
      break;
    case QEvent::ChildRemoved:
      // The removed child may already be partly destroyed, so it is not passed on.
      ChildChanged(nullptr);
      break;
    case QEvent::Enter:
      // The state is set before triggers and handler run, so both find the new value.
      m_isMouseOver = true;
      FireTriggers(QStringLiteral("IsMouseOver"), true);
      if (guard && OnMouseEnter) OnMouseEnter(this);
      break;
    case QEvent::Leave:
      m_isMouseOver = false;
      FireTriggers(QStringLiteral("IsMouseOver"), false);
      if (guard && OnMouseLeave) OnMouseLeave(this);
      break;
    case QEvent::FocusIn:
      m_isFocused = true;
      FireTriggers(QStringLiteral("IsFocused"), true);
      if (guard && OnEnter) OnEnter(this);
      break;
    case QEvent::FocusOut:
      m_isFocused = false;
      FireTriggers(QStringLiteral("IsFocused"), false);
      if (guard && OnExit) OnExit(this);
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(Event);
      bool dbl = Event->type() == QEvent::MouseButtonDblClick;
      if (mouse->button() == Qt::LeftButton) {
        // A double click whose first press went to another control (one freed meanwhile at the
        // same place, say) is this control's first press: as under Windows, where a double
        // click needs both clicks in one window, it presses and clicks.
        const ulong time = mouse->timestamp();
        // Take an interval of 400 ms: A takes a press at 1000 and is freed, then B gets a double
        // click at 1200. It is a new event, the last press was a plain one, 200 is within the
        // interval and B did not take it, so dbl becomes false and B can click. Had B taken the
        // press at 1000, the times would match and dbl would stay true.
        if (g_leftPressSeen && time == g_leftPressTime && Event->type() == g_leftPressType) {
          // The same press passed on to the parent: it counts as it did for the child.
          dbl = g_leftPressDouble;
        } else {
          // Qt pairs a double click with the plain press before it, never with a double click.
          if (dbl && g_leftPressSeen && g_leftPressType == QEvent::MouseButtonPress &&
              time - g_leftPressTime <= ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval()) &&
              !(m_leftPressSeen && m_leftPressTime == g_leftPressTime))
            dbl = false;
          g_leftPressSeen = true;
          g_leftPressTime = time;
          // Qt's own type is stored, not the corrected one, so that the same event is recognised
          // when it reaches the parent; the corrected answer is in g_leftPressDouble.
          g_leftPressType = Event->type();
          g_leftPressDouble = dbl;
        }
        m_leftPressSeen = true;
        m_leftPressTime = time;
        // A real double click prepares no click. Press, release, double click and release thus
        // raise OnClick once and OnDblClick once.
        if (!dbl) m_leftPressed = true;
      }
      const QPointF p = mouse->position();
      if (OnMouseDown)
        OnMouseDown(this, Fmx::mouseButton(mouse->button()),
                    Fmx::shiftState(mouse->modifiers(), mouse->buttons(), dbl), p.x(), p.y());
      if (guard && dbl && mouse->button() == Qt::LeftButton && OnDblClick) OnDblClick(this);
      break;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(Event);
      const QPointF p = mouse->position();
      // Worked out before OnMouseUp, which may free the control. A click needs a press here and a
      // release inside the control; a release outside raises OnMouseUp only.
      const bool click =
          mouse->button() == Qt::LeftButton && m_leftPressed && m_widget->rect().contains(p.toPoint());
      if (mouse->button() == Qt::LeftButton) m_leftPressed = false;
      if (OnMouseUp)
        OnMouseUp(this, Fmx::mouseButton(mouse->button()),
                  Fmx::shiftState(mouse->modifiers(), mouse->buttons()), p.x(), p.y());
      if (guard && click && OnClick) OnClick(this);
      break;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(Event);
      const QPointF p = mouse->position();
      if (OnMouseMove) OnMouseMove(this, Fmx::shiftState(mouse->modifiers(), mouse->buttons()), p.x(), p.y());
      break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const TKeyEvent& handler = Event->type() == QEvent::KeyPress ? OnKeyDown : OnKeyUp;
      if (!handler) break;
      auto* key = static_cast<QKeyEvent*>(Event);
      quint16 code = Fmx::virtualKey(key->key(), key->modifiers());
      QChar ch = key->text().isEmpty() ? QChar() : key->text().at(0);
      // A key with neither a code nor a character is not reported; after the handler, that same
      // state has a meaning of its own.
      if (code == 0 && ch.isNull()) break;
      handler(this, code, ch, Fmx::shiftState(key->modifiers()));
      if (!guard) return true;
      // Both were not empty before the call, so the handler cleared them to say that it used up
      // the key, and the widget must not see it.
      if (code == 0 && ch.isNull()) return true;
      break;
    }
    default:
      break;
  }
  // A handler that freed the control must not let the widget go on with the event.
  return !guard;
}

void FmxLayout::Watch(QWidget* Parent) {
  if (!Parent ||
      Parent->findChild<LayoutWatcher*>(QStringLiteral("FmxLayoutWatcher"), Qt::FindDirectChildrenOnly))
    return;
  // The watcher belongs to the parent and goes with it. There is one for each parent, or a resize
  // would run the layout twice.
  Parent->installEventFilter(new LayoutWatcher(Parent));
}

void FmxLayout::Realign(QWidget* Parent) {
  if (!Parent) return;
  FmxControl* owner = fmxControl(Parent);
  const QRectF full(0, 0, owner ? owner->Width() : Parent->width(),
                    owner ? owner->Height() : Parent->height());
  const TBounds pad = owner ? owner->Padding() : TBounds{};
  QList<FmxControl*> children;
  for (QObject* child : Parent->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    FmxControl* control = fmxControl(child);
    // Hidden children take no space, and a child that is a window of its own is placed by itself.
    if (widget && control && !widget->isHidden() && !widget->isWindow()) children.append(control);
  }
  Arrange(full, pad, children);
}

void FmxLayout::Arrange(const QRectF& full, const TBounds& pad, const QList<FmxControl*>& children) {
  // r is the space still free, and children on an edge take their strip from it. A parent of 400 x
  // 300 with padding 10 leaves 10 to 390 across and 10 to 290 down. A Top child 40 high with
  // margins of 5 goes to 15, 15 with a width of 370, and r then starts at 60. Children with the
  // same alignment are served in list order.
  QRectF r = full.adjusted(pad.Left, pad.Top, -pad.Right, -pad.Bottom);
  auto place = [](FmxControl* C, const QRectF& B) {
    if (B == C->m_bounds) return;
    // The bounds are written directly and not through SetBounds, which would notify this parent
    // again and store new anchor distances. ApplyGeometry still lays out the child's own children.
    C->m_bounds = QRectF(B.topLeft(), QSizeF(qMax<qreal>(0, B.width()), qMax<qreal>(0, B.height())));
    C->ApplyGeometry();
  };
  // FMX's order: the outer edges first, then the edges, then what fills the rest.
  static constexpr TAlignLayout kOrder[] = {
      TAlignLayout::MostTop,    TAlignLayout::MostBottom, TAlignLayout::MostLeft, TAlignLayout::MostRight,
      TAlignLayout::Top,        TAlignLayout::Bottom,     TAlignLayout::Left,     TAlignLayout::Right,
      TAlignLayout::Client,     TAlignLayout::Contents,   TAlignLayout::Center,   TAlignLayout::VertCenter,
      TAlignLayout::HorzCenter, TAlignLayout::Horizontal, TAlignLayout::Vertical,
  };
  for (TAlignLayout align : kOrder) {
    for (FmxControl* c : children) {
      if (c->m_align != align) continue;
      const TBounds m = c->m_margins;
      const qreal w = c->m_bounds.width();
      const qreal h = c->m_bounds.height();
      // This can turn negative when the margins exceed the free space; place then makes the size
      // 0.
      const qreal innerW = r.width() - m.Left - m.Right;
      const qreal innerH = r.height() - m.Top - m.Bottom;
      switch (align) {
        case TAlignLayout::MostTop:
        case TAlignLayout::Top:
          place(c, QRectF(r.left() + m.Left, r.top() + m.Top, innerW, h));
          r.setTop(r.top() + h + m.Top + m.Bottom);
          break;
        case TAlignLayout::MostBottom:
        case TAlignLayout::Bottom:
          place(c, QRectF(r.left() + m.Left, r.bottom() - m.Bottom - h, innerW, h));
          r.setBottom(r.bottom() - h - m.Top - m.Bottom);
          break;
        case TAlignLayout::MostLeft:
        case TAlignLayout::Left:
          place(c, QRectF(r.left() + m.Left, r.top() + m.Top, w, innerH));
          r.setLeft(r.left() + w + m.Left + m.Right);
          break;
        case TAlignLayout::MostRight:
        case TAlignLayout::Right:
          place(c, QRectF(r.right() - m.Right - w, r.top() + m.Top, w, innerH));
          r.setRight(r.right() - w - m.Left - m.Right);
          break;
        case TAlignLayout::Client:
          // r stays as it is, so several Client children lie over one another, and those centred
          // afterwards use the same area.
          place(c, QRectF(r.left() + m.Left, r.top() + m.Top, innerW, innerH));
          break;
        case TAlignLayout::Contents:
          // The whole parent, whatever the other children and the padding take.
          place(c, QRectF(m.Left, m.Top, full.width() - m.Left - m.Right, full.height() - m.Top - m.Bottom));
          break;
        case TAlignLayout::Center:
          // Margins do not count here; the child keeps its size in the middle of the free space.
          place(c, QRectF(r.left() + (r.width() - w) / 2, r.top() + (r.height() - h) / 2, w, h));
          break;
        case TAlignLayout::VertCenter:
          place(c, QRectF(r.left() + m.Left, r.top() + (r.height() - h) / 2, innerW, h));
          break;
        case TAlignLayout::HorzCenter:
          place(c, QRectF(r.left() + (r.width() - w) / 2, r.top() + m.Top, w, innerH));
          break;
        case TAlignLayout::Horizontal:
          // Only left edge and width follow the parent; top and height stay the child's own.
          place(c, QRectF(r.left() + m.Left, c->m_bounds.top(), innerW, h));
          break;
        case TAlignLayout::Vertical:
          place(c, QRectF(c->m_bounds.left(), r.top() + m.Top, w, innerH));
          break;
        case TAlignLayout::None:
          break;
      }
    }
  }
  // Anchored children keep their distances to the right and bottom edges.
  for (FmxControl* c : children) {
    if (c->m_align != TAlignLayout::None) continue;
    QRectF b = c->m_bounds;
    // With a parent now 500 wide and a right distance of 100, a child at 50 anchored on both sides
    // becomes 350 wide. Anchored only right and 200 wide, it keeps its width and moves to 200. The
    // full size counts here, not what padding and aligned children leave.
    if (c->m_anchors.testFlag(akRight)) {
      if (c->m_anchors.testFlag(akLeft))
        b.setWidth(qMax<qreal>(0, full.width() - c->m_anchorRight - b.left()));
      else
        b.moveLeft(full.width() - c->m_anchorRight - b.width());
    }
    if (c->m_anchors.testFlag(akBottom)) {
      if (c->m_anchors.testFlag(akTop))
        b.setHeight(qMax<qreal>(0, full.height() - c->m_anchorBottom - b.top()));
      else
        b.moveTop(full.height() - c->m_anchorBottom - b.height());
    }
    place(c, b);
  }
}

FmxShape::FmxShape(QWidget* Parent) : FmxWidget<QWidget>(Parent) {}

void FmxShape::paintEvent(QPaintEvent*) {
  PaintControl([this](FmxCanvas& Canvas, const QRectF& R) { PaintShape(Canvas, R); });
}

// Draws nothing by default, so a plain shape shows only what its OnPaint handler draws.
void FmxShape::PaintShape(FmxCanvas&, const QRectF&) {}

void FmxShape::mousePressEvent(QMouseEvent* Event) {
  // QWidget ignores mouse events by default, and Qt would pass them on to the parent. Accepting
  // the press keeps it here, so the moves and the release of a drag come to this shape too.
  Event->accept();
}
void FmxShape::mouseReleaseEvent(QMouseEvent* Event) {
  Event->accept();
}
void FmxShape::mouseDoubleClickEvent(QMouseEvent* Event) {
  Event->accept();
}
void FmxShape::mouseMoveEvent(QMouseEvent* Event) {
  Event->accept();
}
