/*
 * Asks the user for one line of text in a small modal dialog. ShowInputForm hands texts and colour
 * to the form before it is shown, FormShow builds the edit and the buttons from them, and the text
 * is read back only after an mrOk result.
 */
#include "InputFrm.h"

#include "FmxShapes.h"
#include "MyControlsUtils.h"

TfrmInput::TfrmInput(QWidget* Owner) : KitDialogForm(Owner, 436, 190) {
  Label1->SetBounds(34, 38, 353, 33);
  ButtonColor = 0xFF1FA49C;
}

QList<QWidget*> TfrmInput::DialogButtons() const {
  return {ButtonWidget(ButtonOk), ButtonWidget(ButtonCanel)};
}

QWidget* TfrmInput::DialogEdit() const {
  return Edit;
}

// The controls are made here and not in the constructor because Text and Default are filled in
// only after construction.
void TfrmInput::FormShow() {
  Label1->SetText(Text);
  Edit = CreateEdit(this, Rectangle1, Default, 30, 70, width() - 80, 29, QStringLiteral("Verdana"), 14,
                    0xFF000000, TFontStyles(), TTextAlign::Leading, nullptr, nullptr, false, nullptr, nullptr,
                    nullptr, false, false, true, false, 0xFFC0C0C0);
  // The edit may not take the focus yet (the window is not active): typing still reaches it
  // once the window is.
  Edit->SetFocus();
  ButtonOk = MakeButton(QStringLiteral("Ok"), 91, mrOk);
  ButtonCanel = MakeButton(QStringLiteral("Abbrechen"), 231, mrCancel);
}

void TfrmInput::FormKeyDown(quint16& Key, QChar&, TShiftState) {
  if (Key == Fmx::vk::Escape)
    SetModalResult(mrCancel);
  else if (Key == Fmx::vk::Return)
    SetModalResult(mrOk);
}

// Moves the caret by one for Left and Right and ignores the rest, including anything with Ctrl.
void TfrmInput::HandleKey(quint16& Key, TShiftState Shift) {
  if (!Edit || Shift.testFlag(ssCtrl)) return;
  int step = 0;
  if (Key == Fmx::vk::Left)
    step = -1;
  else if (Key == Fmx::vk::Right)
    step = 1;
  if (step == 0) return;
  const int cursor = Edit->cursorPosition();
  if (Shift.testFlag(ssShift)) {
    // The selection keeps its far end and grows or shrinks at the caret's.
    int anchor = cursor;
    if (Edit->hasSelectedText())
      anchor = Edit->selectionStart() == cursor ? Edit->selectionEnd() : Edit->selectionStart();
    // A negative length puts the caret at the front. With 1 to 3 selected and the caret at 1,
    // Shift+Left gives anchor 3 and length 0 - 3 = -3, so 0 to 3 is selected.
    const int length = qBound(0, cursor + step, int(Edit->text().size())) - anchor;
    Edit->setSelection(anchor, length);
  } else {
    Edit->setCursorPosition(qBound(0, cursor + step, int(Edit->text().size())));
  }
}

void ShowInputForm(const QString& Text, const QString& Default, TAlphaColor ButtonColor, QObject* Owner,
                   QObject* Parent, QString& Result) {
  // Cancelling therefore leaves Result empty, just as confirming an empty edit does.
  Result.clear();
  RunKitDialog<TfrmInput>(
      frmInput, InputFormOpen, Owner, Parent, mrCancel,
      [&](TfrmInput& Form) {
        Form.Text = Text;
        Form.Default = Default;
        Form.ButtonColor = ButtonColor;
      },
      [&](TfrmInput& Form, int ModalResult) {
        if (ModalResult == mrOk && Form.Edit) Result = Form.Edit->Text();
      });
}

QPointer<TfrmInput> frmInput;
bool InputFormOpen = false;
