#pragma once
// The program-wide values of the kit's FMX dialogs (their instances and dialog-open flags),
// listed from the dialogs' side so that the kit's globals unit needs none of their headers.
#include <span>

#include "ProgramGlobals.h"

std::span<const TProgramValue> KitDialogValues();
