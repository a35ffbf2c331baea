// Every test of the GUI layer starts with the foundation's program-wide objects (the layer
// fills the foundation's GUI hooks) and the layer's own.
#include "FoundationGlobals.h"
#include "GuiGlobals.h"
#include "ScopedGlobals.h"

namespace {

void createGuiProgram() {
  CreateFoundationGlobals();
  CreateGuiGlobals();
}

void freeGuiProgram() {
  FreeGuiGlobals();
  FreeFoundationGlobals();
}

void listGuiProgram(TProgramGlobalsList& List) {
  ListFoundationGlobals(List);
  ListGuiGlobals(List);
}

}  // namespace

const TProgramGlobals testsupport::TestProgram{"gui", createGuiProgram, freeGuiProgram, listGuiProgram};
