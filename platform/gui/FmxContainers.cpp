/*
 * Keeps a scrolled area as large as its children need, lets a drag resize a neighbouring control,
 * and runs a timer from an enabled flag and an interval. A child's change goes from the scroll
 * content to UpdateContentSize, which measures the children and resizes the content. The splitter
 * picks its target at the press and keeps it until a release. Changes to the timer end in Restart,
 * which alone decides whether it runs.
 */
#include "FmxContainers.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QScroller>

FmxScrollContent::FmxScrollContent(FmxScrollBox* Box) : FmxShape(nullptr), m_box(Box) {}

void FmxScrollContent::ChildChanged(FmxControl* Child) {
  // The base class lays the children out first, so the box measures their new bounds.
  FmxShape::ChildChanged(Child);
  m_box->UpdateContentSize();
}

FmxScrollBox::FmxScrollBox(QWidget* Parent)
    : FmxWidget<QScrollArea>(Parent), m_content(new FmxScrollContent(this)) {
  setFrameShape(QFrame::NoFrame);
  // The box sizes the content itself, so Qt must not stretch it to the viewport.
  setWidgetResizable(false);
  // The scroll area takes ownership of the content here; it was created without a parent.
  setWidget(m_content);
  m_content->show();
  QScroller::grabGesture(viewport(), QScroller::TouchGesture);
  SetSize(200, 200);
  UpdateContentSize();
}

FmxScrollBox::~FmxScrollBox() {
  FireFree();
  QScroller::ungrabGesture(viewport());
}

QPointF FmxScrollBox::ViewportPosition() const {
  return QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void FmxScrollBox::SetViewportPosition(const QPointF& Value) {
  horizontalScrollBar()->setValue(static_cast<int>(std::lround(Value.x())));
  verticalScrollBar()->setValue(static_cast<int>(std::lround(Value.y())));
}

void FmxScrollBox::BeginUpdate() {
  // Calls nest: only the outermost one turns painting off.
  if (m_updating++ == 0) viewport()->setUpdatesEnabled(false);
}

void FmxScrollBox::EndUpdate() {
  // A call without a matching BeginUpdate does nothing. With two open, the first call goes from 2
  // to 1 and returns; the second reaches 0 and does the work put off.
  if (m_updating == 0 || --m_updating > 0) return;
  viewport()->setUpdatesEnabled(true);
  UpdateContentSize();
  viewport()->update();
}

void FmxScrollBox::UpdateContentSize() {
  if (m_updating > 0 || m_sizing) return;
  // Resizing the content lays out its children, and a child changed in its OnResize would call
  // back here; the flag ends that loop.
  m_sizing = true;
  const QSizeF view(viewport()->size());
  // The content first goes back to the viewport's size, so that children aligned to it do not hold
  // it at an old, larger size. It then grows to cover the visible children with their margins: a
  // viewport of 300 x 200 and a child of 250 x 500 at the origin with a bottom margin of 10 give
  // 300 x 510.
  if (m_content->Width() != view.width() || m_content->Height() != view.height())
    m_content->SetSize(view.width(), view.height());
  QRectF used(0, 0, view.width(), view.height());
  for (FmxControl* child : m_content->Controls()) {
    if (!child->Visible()) continue;
    const TBounds m = child->Margins();
    used |= child->BoundsRect().adjusted(-m.Left, -m.Top, m.Right, m.Bottom);
  }
  if (used.width() != m_content->Width() || used.height() != m_content->Height())
    m_content->SetSize(used.width(), used.height());
  m_sizing = false;
}

bool FmxScrollBox::viewportEvent(QEvent* Event) {
  if (Event->type() == QEvent::Resize) UpdateContentSize();
  return FmxWidget<QScrollArea>::viewportEvent(Event);
}

FmxSplitter::FmxSplitter(QWidget* Parent) : FmxShape(Parent) {
  SetSize(4, 4);
  SetAlign(TAlignLayout::Left);
}

bool FmxSplitter::event(QEvent* Event) {
  // Align is usually set after construction, so the cursor is chosen when the splitter is polished
  // or shown.
  if (Event->type() == QEvent::ShowToParent || Event->type() == QEvent::Polish)
    setCursor(Vertical() ? Qt::SplitVCursor : Qt::SplitHCursor);
  return FmxShape::event(Event);
}

bool FmxSplitter::Vertical() const {
  return Align() == TAlignLayout::Top || Align() == TAlignLayout::Bottom;
}

FmxControl* FmxSplitter::Target() const {
  FmxControl* parent = ParentControl();
  const QList<FmxControl*> siblings = parent ? parent->Controls() : QList<FmxControl*>();
  FmxControl* target = nullptr;
  for (FmxControl* sibling : siblings) {
    // The search stops at the splitter, so the last match before it wins: with A, B and the
    // splitter all aligned left, B is resized. Without a match the drag does nothing.
    if (sibling == static_cast<const FmxControl*>(this)) break;
    if (sibling->Align() == Align() && sibling->Visible()) target = sibling;
  }
  return target;
}

void FmxSplitter::mousePressEvent(QMouseEvent* Event) {
  FmxShape::mousePressEvent(Event);
  if (Event->button() != Qt::LeftButton) return;
  m_target = Target();
  // Global coordinates are needed because the splitter itself moves as its target is resized,
  // which would shift local ones.
  m_startPos = Event->globalPosition();
  if (m_target) m_startSize = Vertical() ? m_target->Height() : m_target->Width();
}

void FmxSplitter::mouseMoveEvent(QMouseEvent* Event) {
  FmxShape::mouseMoveEvent(Event);
  if (!m_target || !(Event->buttons() & Qt::LeftButton)) return;
  const QPointF delta = Event->globalPosition() - m_startPos;
  float size = m_startSize;
  switch (Align()) {
    case TAlignLayout::Left:
      size += delta.x();
      break;
    case TAlignLayout::Right:
      // A control on the right or bottom grows as the pointer moves towards the middle: 200 wide
      // and a move of -30 give 230.
      size -= delta.x();
      break;
    case TAlignLayout::Top:
      size += delta.y();
      break;
    case TAlignLayout::Bottom:
      size -= delta.y();
      break;
    default:
      return;
  }
  size = qMax(size, MinSize);
  if (Vertical())
    m_target->SetHeight(size);
  else
    m_target->SetWidth(size);
}

void FmxSplitter::mouseReleaseEvent(QMouseEvent* Event) {
  FmxShape::mouseReleaseEvent(Event);
  m_target = nullptr;
}

FmxTimer::FmxTimer(QObject* Owner) : QTimer(Owner) {
  setInterval(1000);
  connect(this, &QTimer::timeout, this, [this] {
    if (OnTimer) OnTimer(this);
  });
  // A new timer runs at once, with an interval of one second.
  Restart();
}

void FmxTimer::SetInterval(int Milliseconds) {
  setInterval(Milliseconds);
  Restart();
}

void FmxTimer::SetEnabled(bool Value) {
  m_enabled = Value;
  Restart();
}

void FmxTimer::Restart() {
  // Starting a running timer begins its interval anew. An interval of 0 stops it, as Qt would
  // otherwise fire it on every pass of the event loop.
  if (m_enabled && interval() > 0)
    start();
  else
    stop();
}
