#pragma once
// The program-wide objects of the data model's fuzz programs, kept for the whole run.
#include "DataModelGlobals.h"
#include "FoundationGlobals.h"
#include "ProtocolUtils.h"

namespace fuzz {
inline void createGlobals() {
  CreateFoundationGlobals();
  // Parsers report faults as protocol entries; with no receiver they would pile up for the run.
  ProtocolManager->OnSendProtocol = [](TProtocolManager*, TProtocolClassPtr) {};
  CreateDataModelGlobals();
}
}  // namespace fuzz
