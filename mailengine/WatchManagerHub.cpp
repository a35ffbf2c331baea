// The event-hub calls of the watch timers, from a source file of their own: the hub and the
// word index both name a type TOnNewMail.
#include "MyEventHandlerUtils.h"

namespace watchmanagerhub {

void ShowProgressBar(TPersistent* Sender) {
  MyEventHandler->ShowProgressBar(Sender);
}

void SendHasDocumentScanToView(TPersistent* Sender, TMailKonto* MailKonto, TMail* Mail) {
  MyEventHandler->SendHasDocumentScanToView(Sender, MailKonto, Mail);
}

void SendIndexErrorView(TPersistent* Sender, TMailKonto* MailKonto, TMail* Mail) {
  MyEventHandler->SendIndexErrorView(Sender, MailKonto, Mail);
}

}  // namespace watchmanagerhub
