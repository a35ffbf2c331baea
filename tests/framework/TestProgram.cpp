// Every test of the VCL framework starts with the objects the framework stands on (the
// foundation, the GUI layer and the data model) and its own.
#include "DataModelGlobals.h"
#include "FoundationGlobals.h"
#include "FrameworkGlobals.h"
#include "GuiGlobals.h"
#include "ScopedGlobals.h"

namespace {

void createFrameworkProgram() {
  CreateFoundationGlobals();
  CreateGuiGlobals();
  CreateDataModelGlobals();
  CreateFrameworkGlobals();
}

void freeFrameworkProgram() {
  FreeFrameworkGlobals();
  FreeDataModelGlobals();
  FreeGuiGlobals();
  FreeFoundationGlobals();
}

void listFrameworkProgram(TProgramGlobalsList& List) {
  ListFoundationGlobals(List);
  ListGuiGlobals(List);
  ListDataModelGlobals(List);
  ListFrameworkGlobals(List);
}

}  // namespace

const TProgramGlobals testsupport::TestProgram{"framework", createFrameworkProgram, freeFrameworkProgram,
                                               listFrameworkProgram};
