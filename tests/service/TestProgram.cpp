// Every test of the service starts with the service program's own program-wide objects.
#include "ScopedGlobals.h"
#include "ServiceGlobals.h"

const TProgramGlobals testsupport::TestProgram = ServiceGlobals;
