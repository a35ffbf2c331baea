#pragma once
// Fills the foundation's GUI hooks (GuiServices: busy cursor, pointer position, beep, shadow
// effect) with their Qt forms, and ShellManager->OnOpenUrl with the guarded desktop opener
// (DesktopOpener.h). Every GUI program calls it once, after the program-wide objects exist.
void InstallGuiServices();
