/*
 * Holds the shared theme flag and helper pointer; Initialisize sets the flag.
 */
#include "ThemeUtils.h"

bool ThemesActive = false;
TThemeHelper* ThemeHelper = nullptr;

void TThemeHelper::Initialisize() {
  ThemesActive = true;
}
