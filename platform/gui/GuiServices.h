#pragma once
// Fills the foundation's GUI hooks (GuiServices: busy cursor, pointer position, beep, shadow
// effect) with their Qt forms. Every GUI program calls it once, after the program-wide
// objects exist.
void InstallGuiServices();
