#pragma once
// The program-wide objects of the tray notifier Quillon: the foundation's and its own log,
// created after the application object and freed before it goes. The tray has no data
// model and no mail engine.
#include "ProgramGlobals.h"

void CreateQuillonGlobals();
void FreeQuillonGlobals();
void ListQuillonGlobals(TProgramGlobalsList& List);

inline constexpr TProgramGlobals QuillonGlobals{"Quillon", CreateQuillonGlobals, FreeQuillonGlobals,
                                                ListQuillonGlobals};
