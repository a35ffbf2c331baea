#pragma once
// The FMX kit's program-wide objects and values: the design defaults, the palette list of
// the colour picker, the timer manager, the pop-up registry, the background click handler,
// the control checker, the main-form position hub, the fill manager and the FMX dialogs'
// instances and dialog-open flags. The client creates them after the data model's objects (the register of
// table files must know the palette list before it loads) and frees them before.
#include "ProgramGlobals.h"

void CreateFmxKitGlobals();
void FreeFmxKitGlobals();
void ListFmxKitGlobals(TProgramGlobalsList& List);
