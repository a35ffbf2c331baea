#pragma once
// The GUI layer's program-wide objects and values, which client and tray notifier share: the
// word lists (absent), the action manager with its standard captions, hints and image
// settings, and the shortcut texts. Created after the foundation's and freed before.
#include "ProgramGlobals.h"

void CreateGuiGlobals();
void FreeGuiGlobals();
void ListGuiGlobals(TProgramGlobalsList& List);
