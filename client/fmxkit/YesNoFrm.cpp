/*
 * Asks a yes/no question in a modal form, where the buttons carry the modal results and the keys
 * set the same ones.
 */
#include "YesNoFrm.h"

#include "FmxShapes.h"
#include "MyControlsUtils.h"

TfrmYesNo::TfrmYesNo(QWidget* Owner) : KitDialogForm(Owner, 426, 190) {
  Label1->SetBounds(34, 40, 353, 91);
  ButtonColor = 0xFF1FA49C;
}

QList<QWidget*> TfrmYesNo::DialogButtons() const {
  return {ButtonWidget(ButtonYes), ButtonWidget(ButtonNo)};
}

// Text must be set before the form is shown, because it is copied into the label only here.
void TfrmYesNo::FormShow() {
  Label1->SetText(Text);
  ButtonYes = MakeButton(QStringLiteral("Ja"), 91, mrYes);
  ButtonNo = MakeButton(QStringLiteral("Nein"), 231, mrNo);
}

void TfrmYesNo::FormKeyDown(quint16& Key, QChar& KeyChar, TShiftState) {
  // Return and space answer yes whichever button has the focus.
  if (Key == Fmx::vk::Escape || KeyChar == QLatin1Char('n') || KeyChar == QLatin1Char('N'))
    SetModalResult(mrNo);
  else if (Key == Fmx::vk::Return || Key == Fmx::vk::Space || KeyChar == QLatin1Char('j') ||
           KeyChar == QLatin1Char('J'))
    SetModalResult(mrYes);
}

int ShowYesNo(const QString& Text, TAlphaColor ButtonColor, QObject* Owner, QObject* Parent) {
  return RunKitDialog<TfrmYesNo>(frmYesNo, YesNoFormOpen, Owner, Parent, mrNo, [&](TfrmYesNo& Form) {
    Form.Text = Text;
    Form.ButtonColor = ButtonColor;
  });
}

QPointer<TfrmYesNo> frmYesNo;
bool YesNoFormOpen = false;
