// The status area of the FMX main form, the dialogs it shows on behalf of the main window and
// the window services it offers.
#include <QWidget>

#include "FMXForm.h"

// Until the status area is built, these show nothing and answer "no".
void TFireMonkeyForm::CreateStatusAreaControls() {}
void TFireMonkeyForm::OnShowUrl(TSender, const QString&) {}
void TFireMonkeyForm::OnShowBottomText(TSender, const QString&) {}
void TFireMonkeyForm::OnIndyIMAPManagerOnError(TSender, const QString&) {}
void TFireMonkeyForm::OnCleanErrorDisplay(TSender) {}
void TFireMonkeyForm::OnReadBytesStart(quint32) {}
void TFireMonkeyForm::OnReadBytesRead(quint32) {}
void TFireMonkeyForm::OnReadBytesEnd() {}
void TFireMonkeyForm::ShowProgressBar() {}
void TFireMonkeyForm::UpdateServiceConnected(bool) {}
void TFireMonkeyForm::SetMailServerSocketAmpel(TMailServerSocket*, bool) {}
void TFireMonkeyForm::UpdateMailServerConnectionState(TMailServerSocket* MailServerSocket, bool Connected) {
  SetMailServerSocketAmpel(MailServerSocket, Connected);
}
void TFireMonkeyForm::UpdateMailServerConnectionStates(TSender) {}
void TFireMonkeyForm::UpdateMailServerToMuchParticipants(const QByteArray&, const QByteArray&) {}
void TFireMonkeyForm::MailServerSocketImageOnDblClick(TSender) {}
void TFireMonkeyForm::ShowInfo(const QByteArray&) {}
bool TFireMonkeyForm::CanInstallUpdate(const QByteArray&) {
  return false;
}
void TFireMonkeyForm::OnAfterDeletePop3(TSender, int) {}
QString TFireMonkeyForm::OnGetFileName(const QString&, QObject*, const QString&) {
  return QString();
}
QString TFireMonkeyForm::OnGetGraficFileName(const QString&, QObject*, const QString&) {
  return QString();
}
bool TFireMonkeyForm::IsModalFormOpen() {
  return false;
}
void TFireMonkeyForm::CheckFMXModal() {}
bool TFireMonkeyForm::IsComboPanelExpanded() {
  return false;
}
void TFireMonkeyForm::OnWM_WINDOWPOSCHANGING(TSender, int, int, int, int) {}
void TFireMonkeyForm::WM_WINDOWPOSCHANGINGOnlyMainForm(TSender, int, int, int, int) {}
void TFireMonkeyForm::ApplicationOnDeactivate() {}

int TFireMonkeyForm::GetControlsCount() {
  return int(findChildren<QWidget*>().size());
}

void TFireMonkeyForm::OnClickColor(TSender, quint32) {}
