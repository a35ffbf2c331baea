// The connector's one use of the word index, on its own: the index's header and the event
// hub's header both declare a TOnNewMail of their own.
#include "SearchTblUtils.h"

void ServiceConnectorForgetIndexWords() {
  if (SearchManager->WortItems()) SearchManager->WortItems()->Clear();
}
