/*
 * Builds the frame the modal dialogs share and turns Qt's show and key events into calls of the
 * form's own handlers. The first show runs FormShow and only then cuts the window's mask from the
 * rectangle and the buttons, so a form's buttons must exist when FormShow returns. Handlers and
 * button clicks run through Guarded, which hands an exception to FailWith instead of letting it
 * travel through Qt's event dispatch.
 */
#include "KitDialogForm.h"

#include <QKeyEvent>

#include "ApplicationUtils.h"
#include "FmxAnimations.h"
#include "FmxShapes.h"
#include "MyControlsUtils.h"

KitDialogForm::KitDialogForm(QWidget* Owner, int ClientWidth, int ClientHeight) : FmxModalDialog(Owner) {
  resize(ClientWidth, ClientHeight);
  setWindowTitle(ApplicationTitle);
  setFocusPolicy(Qt::StrongFocus);
  // The form is transparent around the rectangle: the window is shaped to it on show. The few
  // pixels at the edge of the shape that the rounded rectangle does not cover show the border's
  // colour.
  FmxRectangle* base = Form()->BaseRectangle();
  base->SetFillColor(0xFFD3D3D3);

  Rectangle1 = FmxRectangle::Create(base->Widget());
  Rectangle1->SetAlign(TAlignLayout::Client);
  Rectangle1->SetMargins(10, 10, 10, 10);
  Rectangle1->SetFillColor(0xFFFFFFFF);
  Rectangle1->SetStrokeColor(0xFFD3D3D3);
  Rectangle1->SetStrokeThickness(5.0f);
  Rectangle1->SetBounds(10, 10, ClientWidth - 20, ClientHeight - 20);

  // The shadow falls outside the rectangle, where the shaped window shows nothing: it keeps the
  // resource's values but is not drawn.
  ShadowEffect1 = new FmxShadowEffect(Rectangle1->Widget(), Rectangle1->Widget());
  ShadowEffect1->SetShadowColor(0xFF000000);
  ShadowEffect1->SetDistance(4);
  ShadowEffect1->SetDirection(45);
  ShadowEffect1->SetSoftness(0.3f);
  ShadowEffect1->SetOpacity(0.6f);
  ShadowEffect1->setEnabled(false);

  Label1 = FmxLabel::Create(Rectangle1->Widget());
  Label1->SetFont(Fmx::fmxFont(QStringLiteral("Verdana"), 14));
  Label1->SetHorzAlign(TTextAlign::Center);
  Label1->SetVertAlign(TTextAlign::Leading);
  Label1->SetWordWrap(true);
}

KitDialogForm::~KitDialogForm() = default;

QWidget* KitDialogForm::OwnerWindow(QObject* Owner, QObject* Parent) {
  // qobject_cast answers nullptr both for nullptr and for an object that is no widget, so either
  // case falls through to the next choice.
  if (auto* widget = qobject_cast<QWidget*>(Parent)) return widget->window();
  if (auto* widget = qobject_cast<QWidget*>(Owner)) return widget->window();
  return nullptr;
}

void KitDialogForm::FormKeyDown(quint16&, QChar&, TShiftState) {}

void KitDialogForm::FormKeyUp(quint16&, QChar&, TShiftState) {}

void KitDialogForm::Guarded(const std::function<void()>& Handler) {
  try {
    Handler();
  } catch (...) {
    FailWith(std::current_exception());
  }
}

TButtonControl* KitDialogForm::MakeButton(const QString& Caption, float X, int ModalResult) {
  // ButtonColor is read here, so it must be set before the button is made. With the rectangle at
  // (10, 10), X = 50 puts the button at (60, 160) of the base.
  return new TButtonControl(
      this, Form()->BaseRectangle(), Rectangle1->X() + X, Rectangle1->Y() + 150, 120, 26, Caption,
      ButtonColor, 0xFF808080, 0xFFFFFFFF, QStringLiteral("Verdana"), 13, TFontStyles(), TTextAlign::Center,
      [this, ModalResult](FmxControl*) { Guarded([this, ModalResult] { SetModalResult(ModalResult); }); },
      false, QString());
}

QWidget* KitDialogForm::ButtonWidget(const TButtonControl* Button) {
  return Button && Button->Rectangle ? Button->Rectangle->Widget() : nullptr;
}

void KitDialogForm::showEvent(QShowEvent* Event) {
  if (!m_shown) {
    // Set before the handler runs, so that a FormShow that throws is not run again by a later
    // show.
    m_shown = true;
    Guarded([this] {
      Rectangle1->SetXRadius(15);
      Rectangle1->SetYRadius(15);
      FormShow();
    });
    const QRect body = Rectangle1->Widget()->geometry();
    QRegion shape = Fmx::roundedMask(body.size(), 15).translated(body.topLeft());
    // The buttons join the mask as plain rectangles in window coordinates; without them it would
    // cut off what lies below the body.
    for (QWidget* button : DialogButtons())
      if (button) shape += QRect(button->mapTo(this, QPoint(0, 0)), button->size());
    setMask(shape);
  }
  FmxModalDialog::showEvent(Event);
}

void KitDialogForm::keyPressEvent(QKeyEvent* Event) {
  // Never the dialog's own Escape and Enter: the forms give their own modal results.
  quint16 key = Fmx::virtualKey(Event->key(), Event->modifiers());
  // A key that types nothing gives a null QChar. Key and character are local copies: what
  // FormKeyDown writes to them goes no further.
  QChar keyChar = Event->text().isEmpty() ? QChar() : Event->text().at(0);
  Guarded([&] { FormKeyDown(key, keyChar, Fmx::shiftState(Event->modifiers())); });
  Event->accept();
}

void KitDialogForm::keyReleaseEvent(QKeyEvent* Event) {
  quint16 key = Fmx::virtualKey(Event->key(), Event->modifiers());
  QChar keyChar = Event->text().isEmpty() ? QChar() : Event->text().at(0);
  Guarded([&] { FormKeyUp(key, keyChar, Fmx::shiftState(Event->modifiers())); });
  Event->accept();
}

namespace kitdialogs {

void BringToFront(QWidget* Dialog) {
  // RunKitDialog sets the open flag before it makes the form, so a second call in between arrives
  // here with no dialog.
  if (!Dialog) return;
  Dialog->raise();
  Dialog->activateWindow();
}

}  // namespace kitdialogs
