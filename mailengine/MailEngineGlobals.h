#pragma once
// The mail engine's program-wide objects (client and service): the service event hub, the
// service records, the HTML and ICS mail managers, the table of link-server connections and
// the watch timers; and the engine itself, which starts its own timers.
#include "ProgramGlobals.h"

// Creates the objects; no timer runs yet.
void CreateMailEngineGlobals();
void FreeMailEngineGlobals();
void ListMailEngineGlobals(TProgramGlobalsList& List);

// Starts the engine after CreateMailEngineGlobals (its outbox and IMAP-job timers run from
// here on) and fills the data model's hooks from the mail engine side (mail dates from the
// ICS mail manager, HTML to text, the service flag, freeing of IMAP connections). A test
// without the engine's timers leaves it out.
void InitMailEngine(bool RunningAsService);
// Stops the engine before FreeMailEngineGlobals and clears the hooks it set.
void FreeMailEngine();
