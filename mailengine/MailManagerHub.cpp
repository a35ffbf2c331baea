#include "MailManagerHub.h"

#include "MyEventHandlerUtils.h"

namespace mailmanagerhub {

void CleanErrorDisplay(TPersistent* Sender) {
  MyEventHandler->CleanErrorDisplay(Sender);
}
void ReadyDownloadMails() {
  MyEventHandler->ReadyDownloadMails();
}
void ShowProgressBar(TPersistent* Sender) {
  MyEventHandler->ShowProgressBar(Sender);
}
void UpdateMainBar(TPersistent* Sender) {
  MyEventHandler->UpdateMainBar(Sender);
}
void UpdateGelesenStateInView(TPersistent* Sender, TMailKonto* MailKonto, const QByteArray& LocalFolderID) {
  MyEventHandler->UpdateGelesenStateInView(Sender, MailKonto, LocalFolderID);
}
void UpdateIMAPConnenctionState(TPersistent* Sender, bool Connected) {
  MyEventHandler->UpdateIMAPConnenctionState(Sender, Connected);
}
void IndyIMAPManagerOnError(TPersistent* Sender, const QString& Error) {
  MyEventHandler->IndyIMAPManagerOnError(Sender, Error);
}
void AfterDeletePop3(TPersistent* Sender, int DeleteCount) {
  MyEventHandler->AfterDeletePop3(Sender, DeleteCount);
}
void ShowMail(TPersistent* Sender, TMail* Mail, bool Extern) {
  MyEventHandler->ShowMail(Sender, Mail, Extern ? fsExtern : fsÖffnen);
}

}  // namespace mailmanagerhub
