#pragma once
// The VCL framework's program-wide objects: the application fonts, the framework's own
// property manager, the small VCL utilities, the image manager with its error log and
// image-index settings, and the list of settings INI files. The client creates them after
// the GUI layer's and the data model's objects and frees them before.
#include "ProgramGlobals.h"

void CreateFrameworkGlobals();
void FreeFrameworkGlobals();
void ListFrameworkGlobals(TProgramGlobalsList& List);
