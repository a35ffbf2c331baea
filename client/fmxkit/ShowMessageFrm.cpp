/*
 * Fills the message dialog: ShowMessageForm hands over text and colour before the dialog runs, and
 * FormShow then writes the label and makes the button.
 */
#include "ShowMessageFrm.h"

#include "FmxShapes.h"
#include "MyControlsUtils.h"

TfrmShowMessage::TfrmShowMessage(QWidget* Owner) : KitDialogForm(Owner, 426, 190) {
  Label1->SetBounds(35, 40, 353, 91);
}

// ButtonOk is nullptr until FormShow has run.
QList<QWidget*> TfrmShowMessage::DialogButtons() const {
  return {ButtonWidget(ButtonOk)};
}

void TfrmShowMessage::FormShow() {
  Label1->SetText(Text);
  // Centres a width of 120: in a rectangle 426 wide the button starts at 153.
  ButtonOk = MakeButton(QStringLiteral("Ok"), (Rectangle1->Width() - 120) / 2, mrOk);
}

void TfrmShowMessage::FormKeyUp(quint16& Key, QChar&, TShiftState) {
  if (Key == Fmx::vk::Return || Key == Fmx::vk::Escape) SetModalResult(mrOk);
}

void ShowMessageForm(const QString& Text, TAlphaColor ButtonColor, QObject* Owner, QObject* Parent) {
  RunKitDialog<TfrmShowMessage>(frmShowMessage, MessageFormOpen, Owner, Parent, mrNone,
                                [&](TfrmShowMessage& Form) {
                                  Form.Text = Text;
                                  Form.ButtonColor = ButtonColor;
                                });
}

QPointer<TfrmShowMessage> frmShowMessage;
bool MessageFormOpen = false;
