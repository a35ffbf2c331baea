// The navigation of the FMX main form: the side bar of accounts, folders and views.
#include "FMXForm.h"

// Until the side bar is built, the navigation shows nothing and finds no button.
void TFireMonkeyForm::UpdateMainBar() {
  FCalls << QStringLiteral("UpdateMainBar");
}

void TFireMonkeyForm::UpdateTreeView() {
  FCalls << QStringLiteral("UpdateTreeView");
}

void TFireMonkeyForm::UpdateIMAPConnectionState() {}

TFloatButton* TFireMonkeyForm::FloatButtonOfLocalFolderID(const QByteArray&) {
  return nullptr;
}

TFloatButton* TFireMonkeyForm::FloatButtonOfMail(TMail*) {
  return nullptr;
}

void TFireMonkeyForm::MarkNewMailButton(TMail*) {}

void TFireMonkeyForm::ShowUnreadCountOfMail(TMail*, const QByteArray&) {}

void TFireMonkeyForm::OnUpdateGelesenStateInView(TSender, TObject*, const QByteArray&) {}
