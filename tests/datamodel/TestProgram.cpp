// Every test of the data model starts with the program-wide objects of the foundation and
// the data model, as client and service create them.
#include "DataModelGlobals.h"
#include "FoundationGlobals.h"
#include "ScopedGlobals.h"

const TProgramGlobals testsupport::TestProgram{"datamodel",
                                               [] {
                                                 CreateFoundationGlobals();
                                                 CreateDataModelGlobals();
                                               },
                                               [] {
                                                 FreeDataModelGlobals();
                                                 FreeFoundationGlobals();
                                               },
                                               [](TProgramGlobalsList& List) {
                                                 ListFoundationGlobals(List);
                                                 ListDataModelGlobals(List);
                                               }};
