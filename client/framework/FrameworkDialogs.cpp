/*
 * Passes each call to the dialog service that is current at that moment.
 */
#include "FrameworkDialogs.h"

#include "DialogService.h"

bool AskFont(QFont& Font, QWidget* Parent) {
  return DialogService::Current().SelectFont(Font, Parent);
}

void TellUser(const QString& Text, QWidget* Parent) {
  DialogService::Current().ShowMessage(Text, Parent);
}
