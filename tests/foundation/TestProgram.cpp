// Every test of the foundation starts with the foundation's program-wide objects, the part
// that every program has.
#include "FoundationGlobals.h"
#include "ScopedGlobals.h"

const TProgramGlobals testsupport::TestProgram{"foundation", CreateFoundationGlobals, FreeFoundationGlobals,
                                               ListFoundationGlobals};
