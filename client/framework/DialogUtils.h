#pragma once
// The message and input boxes of the client's VCL windows, through the dialog service, and
// three Passwort questions on the Passwort dialog. The boxes answer the VCL modal results
// (6 for Ja, 7 for Nein).
#include <QString>

#include "DialogTypes.h"

class TDialogManager {
 public:
  int JaNeinBox(const QString& aCaption, TMsgDlgType MsgDlgType);
  int JaNeinAlleAbbrechenBox(const QString& aCaption, TMsgDlgType MsgDlgType);
  // True on OK, with ReturnText changed.
  bool InputQueryBox(const QString& aCaption, const QString& aPrompt, QString& ReturnText);
  // Whether to save the changes: Ja, Nein or Abbrechen. The argument is not used.
  int AenderungenSpeichernDialog(bool ResultModeNew);

  // A new Passwort, both edits pre-filled with ExistPassword; true on OK with the entry.
  bool GetPasswort(const QString& ExistPassword, QString& ReturnPassword, const QString& Description);
  // True at once for an empty Passwort; else true when the user confirms the right one.
  bool CheckPasswort(const QString& Passwort, const QString& Description);
  // A Passwort to try; true on OK with the entry.
  bool TryPasswort(QString& ReturnPassword, const QString& Description);

  void ShowNoDragAndDrop();
  void ShowWarning(const QString& aInfo);
};

extern TDialogManager* DialogManager;
