// The end-to-end test builds the demonstration's world and runs copies of the real programs;
// in its own process it holds the demonstration's program-wide objects.
#include "DemoGlobals.h"
#include "ScopedGlobals.h"

const TProgramGlobals testsupport::TestProgram = DemoGlobals;
