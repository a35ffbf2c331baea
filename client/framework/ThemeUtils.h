#pragma once
// Whether visual themes are in use: Qt always draws with a style, so they count as active.
class TThemeHelper {
 public:
  void Initialisize();
  void CollectForms() {}
};

extern bool ThemesActive;
extern TThemeHelper* ThemeHelper;
