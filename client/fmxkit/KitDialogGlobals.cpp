#include "KitDialogGlobals.h"

#include "DecodeUTF8Frm.h"

namespace {

constexpr TProgramValue Values[] = {
    VELMORA_VALUE(frmDecodeUTF8),
    VELMORA_VALUE(DecodeUTF8FormOpen),
};

}  // namespace

std::span<const TProgramValue> KitDialogValues() {
  return Values;
}
