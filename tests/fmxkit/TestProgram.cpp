// Every test of the FMX kit starts with the objects the kit stands on (the foundation and the
// data model) and its own.
#include "DataModelGlobals.h"
#include "FmxKitGlobals.h"
#include "FoundationGlobals.h"
#include "ScopedGlobals.h"

namespace {

void createKitProgram() {
  CreateFoundationGlobals();
  CreateDataModelGlobals();
  CreateFmxKitGlobals();
}

void freeKitProgram() {
  FreeFmxKitGlobals();
  FreeDataModelGlobals();
  FreeFoundationGlobals();
}

void listKitProgram(TProgramGlobalsList& List) {
  ListFoundationGlobals(List);
  ListDataModelGlobals(List);
  ListFmxKitGlobals(List);
}

}  // namespace

const TProgramGlobals testsupport::TestProgram{"fmxkit", createKitProgram, freeKitProgram, listKitProgram};
