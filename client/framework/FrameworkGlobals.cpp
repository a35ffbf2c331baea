/*
 * Keeps the framework's program-wide values and objects in two constant tables and runs the start,
 * the end and the listing from them. Creation starts the values before the objects; freeing goes
 * the opposite way, so the values outlast the objects.
 */
#include "FrameworkGlobals.h"

#include "ApplicationFontsUtils.h"
#include "BackgroundImagesUtils.h"
#include "ClipboardUtils.h"
#include "DialogUtils.h"
#include "FormManagerUtils.h"
#include "ImageManagerUtils.h"
#include "LanguageManagerClass.h"
#include "PropMannagerUtils.h"
#include "RegistryUtils.h"
#include "RoundedControlsUtils.h"
#include "TVJobs.h"
#include "ThemeUtils.h"
#include "VclUtils.h"

namespace {

// The two image indexes bring a routine of their own that sets -1, because 0 would be a valid
// position in an image list.
constexpr TProgramValue Values[] = {
    VELMORA_VALUE(ImageErrorText),
    VELMORA_VALUE(ImageErrorCount),
    VELMORA_VALUE(
        iiBoolTrue, +[] { iiBoolTrue = -1; }),
    VELMORA_VALUE(
        iiBoolFalse, +[] { iiBoolFalse = -1; }),
    VELMORA_VALUE(ThemesActive),
    VELMORA_VALUE(SharedImageList),
};

constexpr TProgramObject Objects[] = {
    VELMORA_OBJECT(ApplicationFonts), VELMORA_OBJECT(vcl::PropManager),
    VELMORA_OBJECT(ImageManager),     VELMORA_OBJECT(ClipboardManager),
    VELMORA_OBJECT(VCLManager),       VELMORA_OBJECT(RoundControlManager),
    VELMORA_OBJECT(ThemeHelper),      VELMORA_OBJECT(RegistriesList),
    VELMORA_OBJECT(FormManager),      VELMORA_OBJECT(DialogManager),
    VELMORA_OBJECT(LanguageManager),  VELMORA_OBJECT(CountriesManager),
    VELMORA_OBJECT(BackgroundImages), VELMORA_OBJECT(TVGlobalEventHandler),
};

}  // namespace

void CreateFrameworkGlobals() {
  StartProgramValues(Values);
  CreateProgramObjects(Objects);
}

void FreeFrameworkGlobals() {
  FreeProgramObjects(Objects);
  ClearProgramValues(Values);
}

// Reads the same tables, so a new entry above is listed without a change here.
void ListFrameworkGlobals(TProgramGlobalsList& List) {
  List.Add(Objects);
  List.Add(Values);
}
