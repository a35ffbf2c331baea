// Every test of the mail engine starts with the program-wide objects of the foundation, the
// data model and the mail engine, as client and service create them; a test that needs the
// engine itself starts it (InitMailEngine) and stops it (FreeMailEngine).
#include "DataModelGlobals.h"
#include "FoundationGlobals.h"
#include "MailEngineGlobals.h"
#include "ScopedGlobals.h"

const TProgramGlobals testsupport::TestProgram{"mailengine",
                                               [] {
                                                 CreateFoundationGlobals();
                                                 CreateDataModelGlobals();
                                                 CreateMailEngineGlobals();
                                               },
                                               [] {
                                                 FreeMailEngineGlobals();
                                                 FreeDataModelGlobals();
                                                 FreeFoundationGlobals();
                                               },
                                               [](TProgramGlobalsList& List) {
                                                 ListFoundationGlobals(List);
                                                 ListDataModelGlobals(List);
                                                 ListMailEngineGlobals(List);
                                               }};
