#pragma once
// The program-wide objects of the service VelmoraMailSrv, created in one place in the order
// of its start and freed in reverse. main() creates them right after the application object;
// tests create them through tests/support/ScopedGlobals.
#include "ProgramGlobals.h"

void CreateServiceGlobals();
void FreeServiceGlobals();
void ListServiceGlobals(TProgramGlobalsList& List);

inline constexpr TProgramGlobals ServiceGlobals{"VelmoraMailSrv", CreateServiceGlobals, FreeServiceGlobals,
                                                ListServiceGlobals};
