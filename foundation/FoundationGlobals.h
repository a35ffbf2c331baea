#pragma once
// The foundation's program-wide objects and values, which every program has: created by a
// program's globals unit before any other layer's and freed after them.
#include "ProgramGlobals.h"

void CreateFoundationGlobals();
void FreeFoundationGlobals();
void ListFoundationGlobals(TProgramGlobalsList& List);
