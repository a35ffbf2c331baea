// Every test of the FMX kit starts with the objects the kit stands on (the foundation, the GUI
// layer and the data model) and its own.
#include "DataModelGlobals.h"
#include "FmxKitGlobals.h"
#include "FoundationGlobals.h"
#include "GuiGlobals.h"
#include "ScopedGlobals.h"

namespace {

void createKitProgram() {
  CreateFoundationGlobals();
  CreateGuiGlobals();
  CreateDataModelGlobals();
  CreateFmxKitGlobals();
}

void freeKitProgram() {
  FreeFmxKitGlobals();
  FreeDataModelGlobals();
  FreeGuiGlobals();
  FreeFoundationGlobals();
}

void listKitProgram(TProgramGlobalsList& List) {
  ListFoundationGlobals(List);
  ListGuiGlobals(List);
  ListDataModelGlobals(List);
  ListFmxKitGlobals(List);
}

}  // namespace

const TProgramGlobals testsupport::TestProgram{"fmxkit", createKitProgram, freeKitProgram, listKitProgram};
