#pragma once
// The program-wide objects of the data model's fuzz programs, kept for the whole run.
#include "DataModelGlobals.h"
#include "FoundationGlobals.h"

namespace fuzz {
inline void createGlobals() {
  CreateFoundationGlobals();
  CreateDataModelGlobals();
}
}  // namespace fuzz
