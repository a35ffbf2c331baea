#pragma once
// The kit's tab control. Its two colours are program-wide variables of its own, which the
// design defaults set at start so that tab controls read the same values as everything else.
#include "ColorUtilsFMX.h"

namespace tabsheets {

// Fill of the tab buttons and pages.
extern TAlphaColor TabSheetColor;
// The selection mark of the tab buttons.
extern TAlphaColor TabLineColor;

}  // namespace tabsheets
