#include "QuillonGlobals.h"

#include "FoundationGlobals.h"
#include "GuiGlobals.h"
#include "QuillonLogUtils.h"

namespace {

constexpr TProgramObject Objects[] = {
    VELMORA_OBJECT(QuillonLogger),
};

}  // namespace

void CreateQuillonGlobals() {
  CreateFoundationGlobals();
  CreateGuiGlobals();
  CreateProgramObjects(Objects);
}

void FreeQuillonGlobals() {
  FreeProgramObjects(Objects);
  FreeGuiGlobals();
  FreeFoundationGlobals();
}

void ListQuillonGlobals(TProgramGlobalsList& List) {
  ListFoundationGlobals(List);
  ListGuiGlobals(List);
  List.Add(Objects);
}
