#pragma once
// The program-wide objects of the mail engine's fuzz programs, kept for the whole run (the
// engine itself, with its timers, is not started).
#include "DataModelGlobals.h"
#include "FoundationGlobals.h"
#include "MailEngineGlobals.h"

namespace fuzz {
inline void createGlobals() {
  CreateFoundationGlobals();
  CreateDataModelGlobals();
  CreateMailEngineGlobals();
}
}  // namespace fuzz
