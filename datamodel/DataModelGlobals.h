#pragma once
// The data model's program-wide objects: the hooks of the higher layers, the register of
// table files and the tables it loads. Client, service and the demonstration create them
// after the foundation's and free them before.
#include "ProgramGlobals.h"

void CreateDataModelGlobals();
void FreeDataModelGlobals();
void ListDataModelGlobals(TProgramGlobalsList& List);
