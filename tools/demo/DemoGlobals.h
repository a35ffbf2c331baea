#pragma once
// The program-wide objects of the demonstration program (and of the end-to-end test, which
// builds the same world): the data model that writes the data folder and the mail engine's
// records. The mail engine itself never starts here: the service that the demonstration runs
// fetches and sends the mail.
#include "ProgramGlobals.h"

void CreateDemoGlobals();
void FreeDemoGlobals();
void ListDemoGlobals(TProgramGlobalsList& List);

inline constexpr TProgramGlobals DemoGlobals{"VelmoraDemo", CreateDemoGlobals, FreeDemoGlobals,
                                             ListDemoGlobals};
