#include "QuillonGlobals.h"

#include "FoundationGlobals.h"
#include "QuillonLogUtils.h"

namespace {

constexpr TProgramObject Objects[] = {
    VELMORA_OBJECT(QuillonLogger),
};

}  // namespace

void CreateQuillonGlobals() {
  CreateFoundationGlobals();
  CreateProgramObjects(Objects);
}

void FreeQuillonGlobals() {
  FreeProgramObjects(Objects);
  FreeFoundationGlobals();
}

void ListQuillonGlobals(TProgramGlobalsList& List) {
  ListFoundationGlobals(List);
  List.Add(Objects);
}
