/*
 * Gives controls rounded corners by masking them, and draws a matching frame in a separate sibling
 * widget stacked beneath. The frame widget asks the global manager for the parent's background
 * colour at each repaint, so palette changes show up without a new call. Mask and frame geometry
 * are computed from the control's current size, so both calls must be repeated after a resize.
 */
#include "RoundedControlsUtils.h"

#include <QApplication>
#include <QBitmap>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QTabWidget>

#include "FontsUtils.h"

TRoundControlManager* RoundControlManager = nullptr;

namespace {

// Grey reads the same in RGB and BGR byte order.
constexpr qint32 FrameColor = 0xC0C0C0;

// The paint box of a rounded frame: the parent colour, then the frame in the tag colour.
class RoundBox : public QWidget {
 public:
  RoundBox(QWidget* parent, const QWidget* control) : QWidget(parent), FControl(control) {}
  qint32 Tag = FrameColor;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The manager may still be null here; the application's Base colour then fills in.
    p.fillRect(rect(), RoundControlManager ? RoundControlManager->RoundedControlParentColor(FControl)
                                           : QApplication::palette().color(QPalette::Base));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(VclColorToQColor(Tag), 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the one-pixel pen on pixel centres: a width of 20 runs from 0.5
    // to 19.5, keeping the line sharp and unclipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
  }

 private:
  const QWidget* FControl;
};

}  // namespace

void TRoundControlManager::CreateReg(QWidget* aWinControl) {
  // An empty size would give a null bitmap, which cannot be painted on.
  if (!aWinControl || aWinControl->width() <= 0 || aWinControl->height() <= 0) return;
  QBitmap mask(aWinControl->size());
  mask.fill(Qt::color0);
  QPainter p(&mask);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::color1);
  p.drawRoundedRect(QRect(QPoint(0, 0), aWinControl->size()), 2.5, 2.5);
  p.end();
  aWinControl->setMask(mask);
  aWinControl->update();
}

void TRoundControlManager::DrawRoundImage(QWidget* aWinControl, QWidget*& Box) {
  if (!aWinControl || !aWinControl->parentWidget()) return;
  // The caller keeps the pointer, so later calls only move and repaint the same box.
  if (!Box) {
    auto* box = new RoundBox(aWinControl->parentWidget(), aWinControl);
    // Made for the control: it goes when the control goes.
    QObject::connect(aWinControl, &QObject::destroyed, box, &QObject::deleteLater);
    Box = box;
  }
  Box->setGeometry(aWinControl->x() - 1, aWinControl->y() - 1, aWinControl->width() + 1,
                   aWinControl->height() + 1);
  Box->stackUnder(aWinControl);
  Box->show();
  Box->update();
}

QColor TRoundControlManager::RoundedControlParentColor(const QWidget* aControl) const {
  const QWidget* parent = aControl ? aControl->parentWidget() : nullptr;
  if (parent) {
    // QLabel derives from QFrame, so it must be excluded explicitly.
    const bool panel = qobject_cast<const QFrame*>(parent) && !qobject_cast<const QLabel*>(parent);
    const bool groupBox = qobject_cast<const QGroupBox*>(parent);
    // A tab page is recognised by its ancestors: page, QStackedWidget, QTabWidget.
    const bool tabPage = parent->parentWidget() &&
                         qobject_cast<const QStackedWidget*>(parent->parentWidget()) &&
                         qobject_cast<const QTabWidget*>(parent->parentWidget()->parentWidget());
    if (panel || groupBox || parent->isWindow() || tabPage)
      return parent->palette().color(parent->backgroundRole());
  }
  return QApplication::palette().color(QPalette::Base);
}
