#pragma once
// The program-wide objects of the foundation's fuzz programs, kept for the whole run.
#include "FoundationGlobals.h"

namespace fuzz {
inline void createGlobals() {
  CreateFoundationGlobals();
}
}  // namespace fuzz
