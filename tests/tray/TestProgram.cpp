// Every test of the tray notifier starts with the tray program's own program-wide objects.
#include "QuillonGlobals.h"
#include "ScopedGlobals.h"

const TProgramGlobals testsupport::TestProgram = QuillonGlobals;
