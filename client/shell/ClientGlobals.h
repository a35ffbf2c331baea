#pragma once
// The program-wide objects of the desktop client VelmoraMail, created in one place in the
// order of its start and freed in reverse. The client's main() creates them right after the
// application object, before its main window, and frees them after the window is gone.
#include "ProgramGlobals.h"

void CreateClientGlobals();
void FreeClientGlobals();
void ListClientGlobals(TProgramGlobalsList& List);

inline constexpr TProgramGlobals ClientGlobals{"VelmoraMail", CreateClientGlobals, FreeClientGlobals,
                                               ListClientGlobals};
