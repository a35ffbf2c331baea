/*
 * Forwards a query for the main window's position to an assignable callback.
 */
#include "FMXHandlerUtils.h"

TLTWH TFMXHandler::MainFormPosition(QObject* Sender) {
  if (OnMainFormPosition) return OnMainFormPosition(Sender);
  return {};
}

TFMXHandler* FMXHandler = nullptr;
