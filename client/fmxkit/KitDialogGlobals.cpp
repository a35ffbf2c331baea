/*
 * Lists the instance variable and the open flag of each dialog in a constant table of static
 * lifetime, so the returned span stays valid while the program runs.
 */
#include "KitDialogGlobals.h"

#include "DecodeUTF8Frm.h"
#include "InputFrm.h"
#include "ShowMessageFrm.h"
#include "YesNoFrm.h"

namespace {

constexpr TProgramValue Values[] = {
    VELMORA_VALUE(frmYesNo),        VELMORA_VALUE(YesNoFormOpen),      VELMORA_VALUE(frmShowMessage),
    VELMORA_VALUE(MessageFormOpen), VELMORA_VALUE(frmInput),           VELMORA_VALUE(InputFormOpen),
    VELMORA_VALUE(frmDecodeUTF8),   VELMORA_VALUE(DecodeUTF8FormOpen),
};

}  // namespace

std::span<const TProgramValue> KitDialogValues() {
  return Values;
}
