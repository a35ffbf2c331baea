/*
 * Adds window behaviour to Qt widgets: finding a widget's form or the active one, rounded window
 * masks, closing handlers, anchored pop-ups, panels shown without activation, and modal dialogs. A
 * dialog hosts its content in a child form kept at the dialog's size. ShowModal resets the run's
 * state and blocks in exec until SetModalResult or FailWith ends it. Dialogs share one answerer,
 * called from the running dialog's event loop.
 */
#include "FmxForms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <utility>

#include "FmxCanvas.h"
#include "FmxShapes.h"
#include "FmxStyleBook.h"
#include "FormRegistry.h"

namespace {

std::function<void(FmxModalDialog&)>& modalAnswerer() {
  static std::function<void(FmxModalDialog&)> answerer;
  return answerer;
}

// Re-shapes its window on every resize.
class RoundedShape : public QObject {
 public:
  RoundedShape(QWidget* Window, float Radius) : QObject(Window), m_radius(Radius) {
    setObjectName(QStringLiteral("FmxRoundedShape"));
  }
  void SetRadius(float Radius) { m_radius = Radius; }
  void Apply(QWidget* Window) const { Window->setMask(Fmx::roundedMask(Window->size(), m_radius)); }
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    // The window already has its new size when the resize event arrives, so the mask can be
    // computed here. Returning false lets the window handle the event itself.
    if (Event->type() == QEvent::Resize && Watched == parent()) Apply(static_cast<QWidget*>(Watched));
    return false;
  }

 private:
  float m_radius;
};

}  // namespace

namespace Fmx {

FmxForm* parentForm(QWidget* Widget) {
  for (QWidget* w = Widget; w; w = w->parentWidget())
    if (auto* form = qobject_cast<FmxForm*>(w)) return form;
  return nullptr;
}

// A running modal dialog wins over the active window. A dialog is no FmxForm itself, so its inner
// form is returned; a main window counts only if its central widget is a form.
FmxForm* activeForm() {
  if (auto* dialog = qobject_cast<FmxModalDialog*>(QApplication::activeModalWidget())) return dialog->Form();
  QWidget* window = QApplication::activeWindow();
  if (!window) return nullptr;
  if (auto* form = qobject_cast<FmxForm*>(window)) return form;
  if (auto* dialog = qobject_cast<FmxModalDialog*>(window)) return dialog->Form();
  if (auto* main = qobject_cast<QMainWindow*>(window)) return qobject_cast<FmxForm*>(main->centralWidget());
  return window->findChild<FmxForm*>(QString(), Qt::FindDirectChildrenOnly);
}

QRegion roundedMask(const QSize& Size, float Radius) {
  const QRectF r(0, 0, Size.width(), Size.height());
  if (Radius <= 0) return QRegion(r.toRect());
  QPainterPath path = FmxCanvas::RoundRectPath(r, Radius, Radius, AllCorners);
  return QRegion(path.toFillPolygon().toPolygon());
}

void setRoundedShape(QWidget* Window, float Radius) {
  if (!Window) return;
  // Qt hides a visible window when this flag changes, so a window already on screen must be shown
  // again.
  Window->setWindowFlag(Qt::FramelessWindowHint, true);
  // A translucent window shows black where it is transparent without a compositor.
  Window->setAttribute(Qt::WA_TranslucentBackground, false);
  // A second call finds the existing filter and only changes its radius, so filters don't pile up
  // on the window.
  auto* shape =
      Window->findChild<RoundedShape*>(QStringLiteral("FmxRoundedShape"), Qt::FindDirectChildrenOnly);
  if (!shape) {
    shape = new RoundedShape(Window, Radius);
    Window->installEventFilter(shape);
  }
  shape->SetRadius(Radius);
  shape->Apply(Window);
}

void setModalAnswerer(std::function<void(FmxModalDialog&)> Answerer) {
  modalAnswerer() = std::move(Answerer);
}

}  // namespace Fmx

// --- FMX form

FmxForm::FmxForm(QWidget* Parent, Qt::WindowFlags Flags) : QWidget(Parent, Flags) {
  m_base = FmxRectangle::Create(this);
  m_base->SetAlign(TAlignLayout::Contents);
  m_base->SetFillColor(0xFFFFFFFF);
  m_base->SetStrokeKind(TBrushKind::None);
  m_base->Widget()->lower();
  // A form embedded in a dialog is no window and is not registered here; the dialog registers
  // itself instead.
  if (isWindow()) FormRegistry::Register(this);
}

FmxForm::~FmxForm() = default;

FmxControl* FmxForm::Focused() const {
  QWidget* focus = QApplication::focusWidget();
  if (!focus || !isAncestorOf(focus)) return nullptr;
  // The focus may sit in a plain Qt widget inside a control, so the walk goes up to the nearest
  // FMX control and stops short of the form.
  for (QWidget* w = focus; w && w != this; w = w->parentWidget())
    if (FmxControl* control = fmxControl(w)) return control;
  return nullptr;
}

QStringList FmxForm::StyleBookNames() const {
  return FmxStyleBook::StyleNames();
}

void FmxForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  if (OnShow) OnShow(this);
}

void FmxForm::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  if (OnResize) OnResize(this);
}

void FmxForm::closeEvent(QCloseEvent* Event) {
  bool canClose = true;
  // The handler can veto by clearing canClose; then the window stays open and OnClose does not
  // run.
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  if (!canClose) {
    Event->ignore();
    return;
  }
  if (OnClose) OnClose(this);
  Event->accept();
}

// --- pop-up form

FmxPopupForm::FmxPopupForm(QWidget* Owner) : FmxForm(Owner, Qt::Popup | Qt::FramelessWindowHint) {
  // Closing frees the pop-up, so a pointer to it must not be used after that.
  setAttribute(Qt::WA_DeleteOnClose);
}

void FmxPopupForm::PlaceAt(QWidget* Anchor, const QPointF& Offset) {
  // Without this, the destruction of an earlier anchor would close a pop-up that has moved to
  // another one.
  if (m_anchorWatch) disconnect(m_anchorWatch);
  m_anchor = Anchor;
  if (!Anchor) return;
  // The anchor's view may be freed while the pop-up is open: the pop-up goes with it.
  m_anchorWatch = connect(Anchor, &QObject::destroyed, this, [this] { close(); });
  const QPoint corner = Anchor->mapToGlobal(QPoint(0, Anchor->height()));
  move(corner + QPoint(qRound(Offset.x()), qRound(Offset.y())));
}

void FmxPopupForm::Popup() {
  show();
}

// --- flying form

FmxFlyingForm::FmxFlyingForm(QWidget* Owner)
    : FmxForm(Owner,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
}

void FmxFlyingForm::PlaceBelow(QWidget* Anchor) {
  if (!Anchor) return;
  const QPoint corner = Anchor->mapToGlobal(QPoint(0, Anchor->height()));
  // One pixel up, to overlap the anchor's bottom edge: a corner at y 120 gives a top of 119.
  move(corner - QPoint(0, 1));
  resize(Anchor->width(), qMax(1, m_formHeight));
}

void FmxFlyingForm::SetFormHeight(int Value) {
  // Zero and negative heights are stored as 0 and hide the form; PlaceBelow then still sizes it to
  // a height of 1.
  m_formHeight = qMax(0, Value);
  if (m_formHeight == 0) {
    hide();
    return;
  }
  resize(width(), m_formHeight);
  if (!isVisible()) show();
}

void FmxFlyingForm::MoveFormBy(const QPoint& Delta) {
  if (isVisible()) move(pos() + Delta);
}

// --- modal dialog

FmxModalDialog::FmxModalDialog(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::FramelessWindowHint), m_form(new FmxForm(this)) {
  m_form->setGeometry(rect());
  FormRegistry::Register(this);
}

FmxModalDialog::~FmxModalDialog() = default;

int FmxModalDialog::ShowModal() {
  setResult(mrNone);
  m_answered = false;
  m_error = nullptr;
  // The dialog dies with its owner, which may go while the dialog runs.
  QPointer<FmxModalDialog> alive(this);
  const int result = exec();
  if (!alive) return mrNone;
  if (m_error) std::rethrow_exception(std::exchange(m_error, nullptr));
  return result;
}

QString FmxModalDialog::DialogKind() const {
  return QString::fromLatin1(metaObject()->className());
}

void FmxModalDialog::FailWith(std::exception_ptr Error) {
  // The first error wins. Closing is queued so that the failing handler can return first, and the
  // visibility check skips a dialog that has closed meanwhile.
  if (!m_error) m_error = std::move(Error);
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (isVisible()) done(mrNone);
      },
      Qt::QueuedConnection);
}

void FmxModalDialog::SetModalResult(int Value) {
  if (Value == mrNone) return;
  done(Value);
}

void FmxModalDialog::CenterOnScreen() {
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  const QRect area = s->availableGeometry();
  // A dialog 400 wide in an area 1920 wide that starts at 0 lands at x = 760.
  move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
}

void FmxModalDialog::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  m_form->setGeometry(rect());
}

void FmxModalDialog::showEvent(QShowEvent* Event) {
  CenterOnScreen();
  m_form->setGeometry(rect());
  QDialog::showEvent(Event);
  // Showing the dialog again within the same run asks for no second answer, since ShowModal is
  // what clears m_answered.
  if (m_answered || !modalAnswerer()) return;
  m_answered = true;
  // The answerer acts once the dialog runs its own event loop, as a user would.
  QTimer::singleShot(0, this, [this] {
    if (!isVisible() || !modalAnswerer()) return;
    // An exception must not cross the event loop: the dialog ends and ShowModal throws it.
    try {
      modalAnswerer()(*this);
    } catch (...) {
      FailWith(std::current_exception());
    }
  });
}
