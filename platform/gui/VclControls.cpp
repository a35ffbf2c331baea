/*
 * Gives plain widgets VCL behaviour without subclassing them. Anchors and pop-up menus live in
 * small QObject children of the control, found again by object name and destroyed with it; form
 * and border styles are dynamic properties of the window. A parent's resize reaches AnchorKeeper
 * through an event filter, which computes the control's new geometry from the recorded one and
 * then realigns what lies inside the control. Anchors are therefore only as good as the last
 * Record, which SetVclAnchors and SetVclBounds make.
 */
#include "VclControls.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace {

const char* const FormStyleProperty = "velmoraFormStyle";
const char* const BorderStyleProperty = "velmoraBorderStyle";
const char* const WindowTypeProperty = "velmoraWindowType";

// The anchors of one control: the bounds and the parent's size when they were last set, and
// a watch on the parent's resizes.
class AnchorKeeper : public QObject {
 public:
  // Being a child of the control, the keeper needs no deletion elsewhere. The class has no
  // meta-object of its own, so the object name is what tells it apart in findChild; no other child
  // may use that name.
  explicit AnchorKeeper(QWidget* Control) : QObject(Control), m_control(Control) {
    setObjectName(QStringLiteral("VclAnchors"));
  }

  TAnchors Anchors = TAnchors(akLeft) | akTop;

  // Takes the present geometry as the base for later layouts and moves the resize watch if the
  // control has a new parent. Without a parent the saved size is invalid, which makes Apply do
  // nothing.
  void Record() {
    m_bounds = m_control->geometry();
    QWidget* parent = m_control->parentWidget();
    m_parentSize = parent ? parent->size() : QSize();
    if (parent != m_watched) {
      if (m_watched) m_watched->removeEventFilter(this);
      m_watched = parent;
      if (parent) parent->installEventFilter(this);
    }
  }

  // Starts from the recorded bounds, not the current ones, so repeated resizes add up no rounding
  // errors and a control squeezed to nothing regains its size. After a change of parent it does
  // nothing until Record runs again.
  void Apply() {
    QWidget* parent = m_control->parentWidget();
    if (!parent || parent != m_watched || !m_parentSize.isValid()) return;
    const QSize now = parent->size();
    const auto axis = [](bool Near, bool Far, int Pos, int Extent, int Old, int New, int& OutPos,
                         int& OutExtent) {
      // With Pos 10, Extent 80 and Old 100, far is 10. If New is 150, both anchors give extent
      // 130, the far one alone gives position 60, neither gives position 35, and the near one
      // alone changes nothing.
      const int far = Old - Pos - Extent;
      OutPos = Pos;
      OutExtent = Extent;
      if (Near && Far)
        OutExtent = New - Pos - far;
      else if (Far)
        OutPos = New - far - Extent;
      else if (!Near)
        OutPos = Pos + (New - Old) / 2;
    };
    int x, w, y, h;
    axis(Anchors & akLeft, Anchors & akRight, m_bounds.x(), m_bounds.width(), m_parentSize.width(),
         now.width(), x, w);
    axis(Anchors & akTop, Anchors & akBottom, m_bounds.y(), m_bounds.height(), m_parentSize.height(),
         now.height(), y, h);
    // A parent smaller than the two kept distances would give a negative extent, so it stops at 0.
    m_control->setGeometry(x, y, qMax(0, w), qMax(0, h));
    RealignVclAnchors(m_control);
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    // Only observes: returning false lets the parent handle its own resize as usual.
    if (Watched == m_watched && Event->type() == QEvent::Resize) Apply();
    return false;
  }

 private:
  QWidget* m_control;
  // Guarded, since a former parent may be destroyed while the control lives on elsewhere.
  QPointer<QWidget> m_watched;
  QRect m_bounds;
  QSize m_parentSize;
};

// The search stays with direct children; a deeper one could return the keeper of a nested control.
AnchorKeeper* keeperOf(const QWidget* Control) {
  return Control ? Control->findChild<AnchorKeeper*>(QStringLiteral("VclAnchors"), Qt::FindDirectChildrenOnly)
                 : nullptr;
}

// Opens the control's pop-up menu on a right click (the context-menu event).
class PopupMenuLink : public QObject {
 public:
  PopupMenuLink(QWidget* Control, QMenu* Menu) : QObject(Control), Menu(Menu) {
    setObjectName(QStringLiteral("VclPopupMenu"));
    Control->installEventFilter(this);
  }
  QPointer<QMenu> Menu;

 protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    // When the menu has been deleted the guarded pointer is null, and the event goes on to the
    // control's own handling.
    if (Event->type() != QEvent::ContextMenu || !Menu) return false;
    Menu->popup(static_cast<QContextMenuEvent*>(Event)->globalPos());
    return true;
  }
};

PopupMenuLink* popupLinkOf(const QWidget* Control) {
  return Control
             ? Control->findChild<PopupMenuLink*>(QStringLiteral("VclPopupMenu"), Qt::FindDirectChildrenOnly)
             : nullptr;
}

}  // namespace

// Place the control first: its geometry at this moment becomes the base. A second call records
// afresh and reuses the keeper.
void SetVclAnchors(QWidget* Control, TAnchors Anchors) {
  if (!Control) return;
  AnchorKeeper* keeper = keeperOf(Control);
  if (!keeper) keeper = new AnchorKeeper(Control);
  keeper->Anchors = Anchors;
  keeper->Record();
}

TAnchors VclAnchors(const QWidget* Control) {
  const AnchorKeeper* keeper = keeperOf(Control);
  return keeper ? keeper->Anchors : TAnchors(akLeft) | akTop;
}

void SetVclBounds(QWidget* Control, const QRect& Bounds) {
  if (!Control) return;
  Control->setGeometry(Bounds);
  if (AnchorKeeper* keeper = keeperOf(Control)) keeper->Record();
}

void RealignVclAnchors(QWidget* Parent) {
  if (!Parent) return;
  for (QWidget* child : Parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // Child windows such as dialogs have their own place on the screen and are left out.
    if (child->isWindow()) continue;
    if (AnchorKeeper* keeper = keeperOf(child))
      keeper->Apply();
    else
      RealignVclAnchors(child);
  }
}

void SetVclPopupMenu(QWidget* Control, QMenu* Menu) {
  if (!Control) return;
  PopupMenuLink* link = popupLinkOf(Control);
  if (!Menu) {
    // Deleting the link also ends its event filter. The menu itself is not owned and survives.
    delete link;
    return;
  }
  if (link)
    link->Menu = Menu;
  else
    new PopupMenuLink(Control, Menu);
}

QMenu* VclPopupMenu(const QWidget* Control) {
  const PopupMenuLink* link = popupLinkOf(Control);
  return link ? link->Menu.data() : nullptr;
}

void SetFormStyle(QWidget* Form, TFormStyle Style) {
  if (!Form) return;
  // Stored even if no flag changes, so that FormStyle can tell the styles with equal flags apart.
  Form->setProperty(FormStyleProperty, int(Style));
  const Qt::WindowFlags old = Form->windowFlags();
  const Qt::WindowFlags type = old & Qt::WindowType_Mask;
  // Window types are values of several bits, not single flags: Qt::Tool contains the bits of
  // Qt::Dialog. The old type must be cleared before another is put in.
  Qt::WindowFlags flags = old & ~(Qt::WindowStaysOnTopHint | Qt::WindowType_Mask);
  if (Style == TFormStyle::fsStayOnTop) {
    // The window's own type (a dialog, say) comes back when it stops staying on top.
    if (type != Qt::Tool) Form->setProperty(WindowTypeProperty, int(type));
    flags |= Qt::Tool | Qt::WindowStaysOnTopHint;
  } else {
    const QVariant own = Form->property(WindowTypeProperty);
    flags |= own.isValid() ? Qt::WindowFlags(own.toInt()) : type;
  }
  if (flags == old) return;
  // Changing the flags hides a window and may move it: both are put back.
  const bool shown = Form->isVisible();
  // geometry() leaves out the frame and pos() includes it; resize() and move() take their values
  // in just these terms.
  const QRect bounds = Form->geometry();
  const QPoint framePos = Form->pos();
  Form->setWindowFlags(flags);
  Form->resize(bounds.size());
  Form->move(framePos);
  if (shown) Form->show();
}

TFormStyle FormStyle(const QWidget* Form) {
  if (!Form) return TFormStyle::fsNormal;
  // The stored style wins; the window flags decide only for a form that never went through
  // SetFormStyle.
  const QVariant stored = Form->property(FormStyleProperty);
  if (stored.isValid()) return TFormStyle(stored.toInt());
  return Form->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? TFormStyle::fsStayOnTop
                                                                : TFormStyle::fsNormal;
}

void SetFormBorderStyle(QWidget* Form, TFormBorderStyle Style) {
  if (Form) Form->setProperty(BorderStyleProperty, int(Style));
}

TFormBorderStyle FormBorderStyle(const QWidget* Form) {
  const QVariant stored = Form ? Form->property(BorderStyleProperty) : QVariant();
  return stored.isValid() ? TFormBorderStyle(stored.toInt()) : TFormBorderStyle::bsSizeable;
}
