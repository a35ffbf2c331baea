#pragma once
// The program-wide objects of the mail engine's fuzz programs, kept for the whole run (the
// engine itself, with its timers, is not started).
#include "DataModelGlobals.h"
#include "FoundationGlobals.h"
#include "MailEngineGlobals.h"
#include "ProtocolUtils.h"

namespace fuzz {
inline void createGlobals() {
  CreateFoundationGlobals();
  // Parsers report faults as protocol entries; with no receiver they would pile up for the run.
  ProtocolManager->OnSendProtocol = [](TProtocolManager*, TProtocolClassPtr) {};
  CreateDataModelGlobals();
  CreateMailEngineGlobals();
}
}  // namespace fuzz
