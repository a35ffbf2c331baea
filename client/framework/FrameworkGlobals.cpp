#include "FrameworkGlobals.h"

#include "ApplicationFontsUtils.h"
#include "PropMannagerUtils.h"

namespace {

constexpr TProgramObject Objects[] = {
    VELMORA_OBJECT(ApplicationFonts),
    VELMORA_OBJECT(vcl::PropManager),
};

}  // namespace

void CreateFrameworkGlobals() {
  CreateProgramObjects(Objects);
}

void FreeFrameworkGlobals() {
  FreeProgramObjects(Objects);
}

void ListFrameworkGlobals(TProgramGlobalsList& List) {
  List.Add(Objects);
}
