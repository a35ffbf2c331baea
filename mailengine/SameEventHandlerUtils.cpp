#include "SameEventHandlerUtils.h"

bool TSameEventHandler::ServiceConnected(TPersistent* Sender) {
  return OnServiceConnected ? OnServiceConnected(Sender) : false;
}

TSameEventHandler* SameEventHandler = nullptr;
