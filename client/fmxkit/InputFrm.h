#pragma once
// The modal one-line input of the FMX views: "Ok" or Enter confirm the typed text, "Abbrechen"
// or Escape cancel; every other key goes to the edit.
#include <QPointer>
#include <QString>

#include "FmxTypes.h"
#include "KitDialogForm.h"

class TButtonControl;
class TEditEx;

class TfrmInput : public KitDialogForm {
  Q_OBJECT
 public:
  explicit TfrmInput(QWidget* Owner = nullptr);

  TButtonControl* ButtonOk = nullptr;
  TButtonControl* ButtonCanel = nullptr;
  QString Text;
  QString Default;
  TEditEx* Edit = nullptr;

  // The caret keys of the edit, as the main form's key routing hands them on while this is the
  // active form: nothing while Ctrl is held; Left moves by -1 and Right by +1 (Up and Down do
  // nothing); with Shift the selection grows or shrinks by that amount, else the caret moves.
  void HandleKey(quint16& Key, TShiftState Shift);

  QString DialogText() const override { return Text; }
  QString DialogDefault() const override { return Default; }
  QList<QWidget*> DialogButtons() const override;
  QWidget* DialogEdit() const override;

 protected:
  void FormShow() override;
  void FormKeyDown(quint16& Key, QChar& KeyChar, TShiftState Shift) override;
};

// Asks for a line of text, offering Default; Result is cleared first and receives the edit's
// text only when the user confirms.
void ShowInputForm(const QString& Text, const QString& Default, TAlphaColor ButtonColor, QObject* Owner,
                   QObject* Parent, QString& Result);

// The instance while the routine runs, else empty.
extern QPointer<TfrmInput> frmInput;
// True exactly while ShowInputForm runs.
extern bool InputFormOpen;
