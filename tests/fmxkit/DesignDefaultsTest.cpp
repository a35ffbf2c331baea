// The design defaults: every value of the look's tables, set when the program's objects are
// made (before any form), the palette list in the register of table files, and the cipher key
// taken from the deployment settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <any>
#include <variant>

#include "DataRoot.h"
#include "Defines.h"
#include "FileHandlerUtils.h"
#include "FmxKitGlobals.h"
#include "ScopedGlobals.h"
#include "TabSheetsUtils.h"
#include "TestSupport.h"

namespace {

TEST(DesignDefaults, EveryValueOfTheTables) {
  struct Colour {
    const char* name;
    const TAlphaColor* value;
    TAlphaColor expected;
  };
  // Written from the look's colour table; the two hover colours are the brightened ones.
  const Colour colours[] = {
      {"AccentColor", &AccentColor, 0xFF1F497D},
      {"AccentOverColor", &AccentOverColor, 0xFF285FA2},
      {"HeaderColor", &HeaderColor, 0xFF1F497D},
      {"AcceptedColor", &AcceptedColor, 0xFF1FA49C},
      {"FilterLabelColor", &FilterLabelColor, 0xFF808080},
      {"ViewBackgroundColor", &ViewBackgroundColor, 0xFFF3F3F3},
      {"PrintLineColor", &PrintLineColor, 0xFFD4D4D4},
      {"MainBarColor", &MainBarColor, 0xFF1E1E1E},
      {"MainBarButtonColor", &MainBarButtonColor, 0xFF282828},
      {"MainBarOverColor", &MainBarOverColor, 0xFF574C54},
      {"MainBarLineColor", &MainBarLineColor, 0xFF5C5C5C},
      {"MainBarFontColor", &MainBarFontColor, 0xFFFFFFFF},
      {"SeparatorLineColor", &SeparatorLineColor, 0xFFC0C0C0},
      {"ToolBarColor", &ToolBarColor, 0xFFF3F3F3},
      {"ToolBarStrokeColor", &ToolBarStrokeColor, 0xFFE1E1E1},
      {"GrayTextColor", &GrayTextColor, 0xFF808080},
      {"EditFontColor", &EditFontColor, 0xFF404040},
      {"ListLineColor", &ListLineColor, 0xFFB4FFFF},
      {"TreeFontColor", &TreeFontColor, 0xFFA4A4A4},
      {"DefaultWarningColor", &DefaultWarningColor, 0xFFFF1782},
      {"SettingsButtonColor", &SettingsButtonColor, 0xFFE6E6E6},
      {"SettingsButtonOverColor", &SettingsButtonOverColor, 0xFFF2F2F2},
      {"FoundColor", &FoundColor, 0xFFC86037},
      {"TabSheetColor", &TabSheetColor, 0xFFF3F3F3},
      {"TabLineColor", &TabLineColor, 0xFFC0C0C0},
      // The tab-sheet control's own variables get the same two values.
      {"tabsheets::TabSheetColor", &tabsheets::TabSheetColor, 0xFFF3F3F3},
      {"tabsheets::TabLineColor", &tabsheets::TabLineColor, 0xFFC0C0C0},
  };
  for (const Colour& c : colours) EXPECT_EQ(*c.value, c.expected) << c.name << " is " << std::hex << *c.value;

  EXPECT_EQ(MainBarFontName, QStringLiteral("Calibri"));
  EXPECT_EQ(MainBarFontSize, 16);
  EXPECT_EQ(MainBarFontStyles, TFontStyles());
  EXPECT_EQ(TitleFontName, QStringLiteral("Calibri"));
  EXPECT_DOUBLE_EQ(TitleFontSize, 22.0);
  EXPECT_EQ(TitleFontStyles, TFontStyles(fsBold));
  EXPECT_DOUBLE_EQ(SliderScale, 1.6);
  EXPECT_DOUBLE_EQ(SliderScaleLarge, 2.0);
  EXPECT_DOUBLE_EQ(PopupWidth, 210.0);
  EXPECT_TRUE(ShowFloatBar);
  EXPECT_DOUBLE_EQ(ViewLeftMargin, 100.0);
  EXPECT_EQ(MailListBatchSize, 100);
  EXPECT_TRUE(CurrentViewName.isEmpty());
  EXPECT_NE(ColorItemsMain, nullptr);
  EXPECT_EQ(ColorItemsMain->Count(), 0);
}

// The shared references are empty and all 66 glyph indexes are -1 until the main form fills
// them; freeing the kit's objects puts every value back to a program that has not started.
TEST(DesignDefaults, ReferencesEmptyAndGlyphIndexesMinusOne) {
  TProgramGlobalsList list;
  ListFmxKitGlobals(list);
  int glyphs = 0;
  for (const TProgramValue& v : list.Values) {
    if (QByteArray(v.Name).startsWith("vii")) {
      ++glyphs;
      EXPECT_EQ(std::any_cast<int>(v.Save()), -1) << v.Name;
    }
  }
  EXPECT_EQ(glyphs, 66);
  for (const TProgramObject& o : list.Objects) {
    const QByteArray name(o.Name);
    if (name == "ColorItemsMain" || name == "TimerManager" || name == "HCHelpControl" ||
        name == "ControlChecker" || name == "FMXHandler" || name == "FillManager")
      EXPECT_NE(o.Get(), nullptr) << o.Name;
    else
      EXPECT_EQ(o.Get(), nullptr) << o.Name;
  }
  EXPECT_EQ(viiFolder, -1);
  EXPECT_EQ(viiDartRight, -1);
}

// Set with the program's objects, before anything makes a form.
TEST(DesignDefaults, SetBeforeAnyFormExists) {
  ASSERT_TRUE(QApplication::topLevelWidgets().isEmpty());
  EXPECT_EQ(ViewBackgroundColor, 0xFFF3F3F3u);
  EXPECT_EQ(AccentOverColor, 0xFF285FA2u);
  EXPECT_EQ(SettingsButtonOverColor, 0xFFF2F2F2u);
}

// The account-password cipher's key is the deployment setting, not a value of the code.
TEST(DesignDefaults, CipherKeyComesFromTheSetting) {
  const QString ini = platform::dataRoot() + "/Velmora/Mail/Settings.ini";
  platform::resetDeploymentSettings();
  const QByteArray before = DefaultAES128Key();
  {
    QSettings settings(ini, QSettings::IniFormat);
    settings.setValue("Deployment/DefaultAES128Key", "0123456789ABCDEF0123456789ABCDEF");
  }
  platform::resetDeploymentSettings();
  EXPECT_EQ(DefaultAES128Key(), QByteArray("0123456789ABCDEF0123456789ABCDEF"));
  {
    QSettings settings(ini, QSettings::IniFormat);
    settings.setValue("Deployment/DefaultAES128Key", QString::fromLatin1(before));
  }
  platform::resetDeploymentSettings();
  EXPECT_EQ(DefaultAES128Key(), before);
}

// The register of table files knows the palette list: what is added after loading is saved.
TEST(DesignDefaults, PaletteListIsLoadedAndSavedWithTheTables) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  EXPECT_EQ(FileHandler->ColorItemsMain, ColorItemsMain);
  FileHandler->DatabasePath = dir.path();
  FileHandler->RunningAsService = [] { return false; };
  FileHandler->LoadClasses();
  ColorItemsMain->AddColorItem(0xFF123456);
  FileHandler->SaveClasses();
  EXPECT_TRUE(QFile::exists(dir.filePath("ColorItemsMain.bin")));

  ColorItemsMain->Clear();
  FileHandler->LoadClasses();
  ASSERT_EQ(ColorItemsMain->Count(), 1);
  EXPECT_EQ(ColorItemsMain->GetItem(0)->Color(), 0xFF123456u);
  FileHandler->DatabasePath.clear();
  FileHandler->RunningAsService = nullptr;
}

}  // namespace
