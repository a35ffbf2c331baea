#pragma once
// What the kit's four modal FMX dialogs (yes/no, message, input, decoder) share: the look of
// their form resources (a rounded white rectangle with a light grey border inside a borderless
// form, a shadow on it, a label in "Verdana" 14), the place in the screen's centre, the shape
// of the window (opaque and masked to the rectangle, never translucent: without a compositor
// transparent pixels show black, so the outer shadow is not drawn), the keys in virtual-key
// codes, and the run of a showing routine: its dialog-open flag is set while the routine runs
// and, on every way out, cleared again with the form freed and the instance variable emptied.
#include <QPointer>
#include <QString>
#include <functional>
#include <utility>

#include "FmxForms.h"
#include "FmxTypes.h"

class FmxLabel;
class FmxRectangle;
class FmxShadowEffect;
class QKeyEvent;
class TButtonControl;

class KitDialogForm : public FmxModalDialog {
  Q_OBJECT
 public:
  // Owner: the window the dialog belongs to (it dies with it); the client size is the form
  // resource's.
  KitDialogForm(QWidget* Owner, int ClientWidth, int ClientHeight);
  ~KitDialogForm() override;

  FmxRectangle* Rectangle1 = nullptr;
  FmxLabel* Label1 = nullptr;
  FmxShadowEffect* ShadowEffect1 = nullptr;
  TAlphaColor ButtonColor = 0;

  // The window a routine's dialog belongs to: the window of Parent when that is a widget,
  // else the window of Owner, else none.
  static QWidget* OwnerWindow(QObject* Owner, QObject* Parent);

 protected:
  // Runs on the first show, after the rectangle's corners became round: the dialog's own
  // controls.
  virtual void FormShow() {}
  // The form's keys; the base does nothing. Keys that a focused edit takes never arrive.
  virtual void FormKeyDown(quint16& Key, QChar& KeyChar, TShiftState Shift);
  virtual void FormKeyUp(quint16& Key, QChar& KeyChar, TShiftState Shift);
  // Runs Handler; an exception inside it ends the dialog and leaves ShowModal.
  void Guarded(const std::function<void()>& Handler);
  // A button of the dialogs' look over Rectangle1 at (X, 150) of it, 120 x 26: fill
  // ButtonColor, hover fill $FF808080, white caption in "Verdana" 13, centred, no hint; a click
  // ends the dialog with ModalResult. The buttons reach 6 units below the rectangle, where FMX
  // shows them and Qt would clip a child of the rectangle: they lie on top of the rectangle in
  // the form's base, placed by the rectangle's position, and the window's shape includes them.
  TButtonControl* MakeButton(const QString& Caption, float X, int ModalResult);
  // The widget to click of a button, or nullptr.
  static QWidget* ButtonWidget(const TButtonControl* Button);

  void showEvent(QShowEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;

 private:
  bool m_shown = false;
};

// The run of one showing routine: sets the dialog-open flag; when it ends, also by an
// exception, clears the flag, frees the form and empties the instance variable.
template <class Form>
class KitDialogRun {
 public:
  KitDialogRun(QPointer<Form>& Instance, bool& OpenFlag) : m_instance(Instance), m_flag(OpenFlag) {
    m_flag = true;
  }
  ~KitDialogRun() {
    m_flag = false;
    delete std::exchange(m_instance, nullptr).data();
  }
  KitDialogRun(const KitDialogRun&) = delete;
  KitDialogRun& operator=(const KitDialogRun&) = delete;

 private:
  QPointer<Form>& m_instance;
  bool& m_flag;
};

namespace kitdialogs {

void BringToFront(QWidget* Dialog);

}  // namespace kitdialogs

// One showing routine: with the flag set, makes the form in the window of Parent (or Owner),
// lets Prepare store the routine's values, shows it modally, lets Finish read it while it
// still exists, and answers the modal result. A second call while the dialog is open would
// make a second instance and lose the first one's instance variable: the open dialog comes to
// the front instead, and the caller gets BusyResult, the answer of a cancelled dialog.
template <class Form>
int RunKitDialog(QPointer<Form>& Instance, bool& OpenFlag, QObject* Owner, QObject* Parent, int BusyResult,
                 const std::function<void(Form&)>& Prepare,
                 const std::function<void(Form&, int ModalResult)>& Finish = nullptr) {
  if (OpenFlag) {
    kitdialogs::BringToFront(Instance);
    return BusyResult;
  }
  KitDialogRun<Form> run(Instance, OpenFlag);
  Instance = new Form(KitDialogForm::OwnerWindow(Owner, Parent));
  Prepare(*Instance);
  const int result = Instance->ShowModal();
  if (Instance && Finish) Finish(*Instance, result);
  return result;
}
