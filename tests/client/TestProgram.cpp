// Every test of the client shell starts with the client program's own program-wide objects.
#include "ClientGlobals.h"
#include "ScopedGlobals.h"

const TProgramGlobals testsupport::TestProgram = ClientGlobals;
