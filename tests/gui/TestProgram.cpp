// Every test of the GUI layer starts with the foundation's program-wide objects: the layer
// fills the foundation's GUI hooks.
#include "FoundationGlobals.h"
#include "ScopedGlobals.h"

const TProgramGlobals testsupport::TestProgram{"foundation", CreateFoundationGlobals, FreeFoundationGlobals,
                                               ListFoundationGlobals};
