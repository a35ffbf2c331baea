// The platform layer has no program-wide objects.
#include "ScopedGlobals.h"

const TProgramGlobals testsupport::TestProgram{"platform", [] {}, [] {}, [](TProgramGlobalsList&) {}};
