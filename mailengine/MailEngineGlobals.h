#pragma once
// The mail engine's program-wide objects (client and service): the service event hub, the
// service records, the HTML and ICS mail managers, the table of link-server connections and
// the watch timers; and the engine itself, which starts its own timers.
#include "ProgramGlobals.h"

// Creates the objects; no timer runs yet.
void CreateMailEngineGlobals();
void FreeMailEngineGlobals();
void ListMailEngineGlobals(TProgramGlobalsList& List);
