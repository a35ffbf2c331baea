/*
 * Puts message, input and password questions to the user and hands the answer back. The message
 * and input boxes go straight to the dialog service, while the three password calls share
 * askPasswort and differ in mode, pre-fill and whether the entry is returned. The class holds no
 * state of its own.
 */
#include "DialogUtils.h"

#include <QApplication>
#include <QPointer>

#include "DialogService.h"
#include "LanguageClas.h"
#include "PasswordFrm.h"

// Starts as null, so it must be set before a box is opened through it.
TDialogManager* DialogManager = nullptr;

namespace {

QWidget* activeWindow() {
  return QApplication::activeWindow();
}

// Runs a Passwort dialog of the mode, made for the active window and freed afterwards (unless
// its owner took it along meanwhile); true on OK, with the entry.
bool askPasswort(TPasswordMode Mode, const QString& ExistPassword, bool WritePassword,
                 const QString& Description, QString* ReturnPassword) {
  // A guarded pointer, because the owning window can be destroyed while the modal loop runs and
  // would take the dialog with it; the pointer then turns null.
  QPointer<TfrmPassword> dialog = new TfrmPassword(activeWindow());
  dialog->PasswordMode = Mode;
  dialog->ExistPassword = ExistPassword;
  dialog->WritePassword = WritePassword;
  dialog->Description = Description;
  // The pointer is tested after ShowModal returns, so an OK from a dialog that has since gone
  // counts as a cancel.
  const bool ok = dialog->ShowModal() == mrOk && dialog;
  // Copied before the delete below; on cancel the caller's string stays untouched.
  if (ok && ReturnPassword) *ReturnPassword = dialog->ReturnPassword;
  // Deleting null does nothing, which covers a dialog already freed by its owner.
  delete dialog.data();
  return ok;
}

}  // namespace

int TDialogManager::JaNeinBox(const QString& aCaption, TMsgDlgType MsgDlgType) {
  return DialogService::Current().MessageDlg(aCaption, MsgDlgType, TMsgDlgButtons(mbYes) | mbNo,
                                             activeWindow());
}

int TDialogManager::JaNeinAlleAbbrechenBox(const QString& aCaption, TMsgDlgType MsgDlgType) {
  return DialogService::Current().MessageDlg(aCaption, MsgDlgType,
                                             TMsgDlgButtons(mbYes) | mbNo | mbAbort | mbAll, activeWindow());
}

bool TDialogManager::InputQueryBox(const QString& aCaption, const QString& aPrompt, QString& ReturnText) {
  return DialogService::Current().InputQuery(aCaption, aPrompt, ReturnText, activeWindow());
}

int TDialogManager::AenderungenSpeichernDialog(bool) {
  return DialogService::Current().MessageDlg(Gw(LibL, 517), TMsgDlgType::mtWarning,
                                             TMsgDlgButtons(mbYes) | mbNo | mbCancel, activeWindow());
}

bool TDialogManager::GetPasswort(const QString& ExistPassword, QString& ReturnPassword,
                                 const QString& Description) {
  return askPasswort(TPasswordMode::PasswordModeNew, ExistPassword, true, Description, &ReturnPassword);
}

bool TDialogManager::CheckPasswort(const QString& Passwort, const QString& Description) {
  // Without a password there is nothing to confirm, so no dialog appears.
  if (Passwort.isEmpty()) return true;
  // The entry is not compared here: mrOk from the dialog in this mode is taken as the
  // confirmation.
  return askPasswort(TPasswordMode::PasswordModeExist, Passwort, false, Description, nullptr);
}

bool TDialogManager::TryPasswort(QString& ReturnPassword, const QString& Description) {
  return askPasswort(TPasswordMode::PasswordModeTry, QString(), false, Description, &ReturnPassword);
}

void TDialogManager::ShowNoDragAndDrop() {
  DialogService::Current().ShowMessage(Gw(LibL, 518));
}

void TDialogManager::ShowWarning(const QString& aInfo) {
  DialogService::Current().MessageDlg(aInfo, TMsgDlgType::mtWarning, mbOK, activeWindow());
}
