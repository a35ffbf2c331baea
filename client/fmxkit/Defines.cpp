/*
 * Holds the design values, shared control pointers and glyph indexes of the user interface as
 * globals. They start as zero, null or empty, and SetDesignDefaults gives the colours, fonts,
 * sizes and glyph indexes their starting values. It leaves the pointers alone, so whoever creates
 * those objects has to set them. Code that reads a design value has to run after
 * SetDesignDefaults, or it gets the zeros.
 */
#include "Defines.h"

#include "TabSheetsUtils.h"

// Zero is a colour with alpha 0, fully transparent, so anything painted with one of these before
// SetDesignDefaults stays invisible instead of showing a wrong colour.
TAlphaColor AccentColor = 0;
TAlphaColor AccentOverColor = 0;
TAlphaColor HeaderColor = 0;
TAlphaColor AcceptedColor = 0;
TAlphaColor FilterLabelColor = 0;
TAlphaColor ViewBackgroundColor = 0;
TAlphaColor PrintLineColor = 0;
TAlphaColor MainBarColor = 0;
TAlphaColor MainBarButtonColor = 0;
TAlphaColor MainBarOverColor = 0;
TAlphaColor MainBarLineColor = 0;
QString MainBarFontName;
int MainBarFontSize = 0;
TAlphaColor MainBarFontColor = 0;
TFontStyles MainBarFontStyles;
QString TitleFontName;
double TitleFontSize = 0;
TFontStyles TitleFontStyles;
TAlphaColor SeparatorLineColor = 0;
TAlphaColor ToolBarColor = 0;
TAlphaColor ToolBarStrokeColor = 0;
TAlphaColor GrayTextColor = 0;
TAlphaColor EditFontColor = 0;
TAlphaColor ListLineColor = 0;
TAlphaColor TreeFontColor = 0;
TAlphaColor DefaultWarningColor = 0;
TAlphaColor SettingsButtonColor = 0;
TAlphaColor SettingsButtonOverColor = 0;
TAlphaColor FoundColor = 0;
TAlphaColor TabSheetColor = 0;
TAlphaColor TabLineColor = 0;

double SliderScale = 0;
double SliderScaleLarge = 0;
double PopupWidth = 0;
bool ShowFloatBar = false;
double ViewLeftMargin = 0;
int MailListBatchSize = 0;

// This pointer and those that follow are plain references to objects made elsewhere. Nothing here
// creates or deletes them, and they do not become null by themselves when their object goes.
TColorItems* ColorItemsMain = nullptr;

FmxRectangle* ClientAreaRectangle = nullptr;
FmxRectangle* TopAreaRectangle = nullptr;
FmxLabel* TitleLabel = nullptr;
FmxLabel* TitleDotLabel = nullptr;
FmxLine* TopAreaLine = nullptr;
FmxImage* MainMenuImage = nullptr;
FmxLabel* BottomLabel = nullptr;
FmxImageList* ViewImageList = nullptr;
QObject* ProtokollPopupMenu = nullptr;
QString CurrentViewName;

// Zero can be the index of a real image, so these values mean nothing until SetDesignDefaults has
// turned them into -1, which no image can have. A new glyph needs a variable here and its address
// in GlyphIndexes.
int viiFolder = 0, viiFolderAdd = 0, viiFolderDelete = 0, viiFolderEdit = 0, viiMailInto = 0, viiGear = 0,
    viiScroll2Edit = 0, viiMailForward = 0, viiGarbage = 0, viiSpam = 0, viiSignForbidden = 0, viiMailOut = 0,
    viiMailForward2 = 0, viiMailForwardAll = 0, viiMailReceived = 0, viiMailInformation = 0,
    viiMailAnswhered = 0, viiEyeglasses = 0, viiEyeglassesMinus = 0, viiScroll2Edit2 = 0, viiPrinter = 0,
    viiData = 0, viiCopy = 0, viiCheck2 = 0, viiKalender = 0, viiDocumentEdit = 0, viiBusinesspeople2 = 0,
    viiPaperclip = 0, viiAusrufezeichenRot = 0, viiCalendar = 0, viiChartColumn = 0, viiSave = 0,
    viiFloppyDisks = 0, viiBulletBallYellow = 0, viiCalendars = 0, viiCalendarNew = 0, viiDeleteMini = 0,
    viiServerMail = 0, viiCabinetOpen = 0, viiBulletSquareGlassBlue = 0, viiArrow = 0, viiArrowGreen = 0,
    viiDartDown = 0, viiDartUp = 0, viiUser = 0, viiCross = 0, viiPencil = 0, viiElementAdd = 0,
    viiTableAdd = 0, viiTableDelete = 0, viiTableColumnAdd = 0, viiTableColumnDelete = 0, viiTableRowAdd = 0,
    viiTableRowDelete = 0, viiTableRow = 0, viiTableEdit = 0, viiCode = 0, viiCodeDelete = 0, viiPalme = 0,
    viiCancel = 0, viiDeleteMiniGray = 0, viiBlueDartLeft = 0, viiBlueDartRight = 0, viiBlueDartLeftMini = 0,
    viiBlueDartRightMini = 0, viiDartRight = 0;

namespace {

// The addresses are constant but the integers behind them are not, which lets one loop reset all
// the indexes. A variable left out of this table would keep its old value through that reset.
int* const GlyphIndexes[] = {
    &viiFolder,
    &viiFolderAdd,
    &viiFolderDelete,
    &viiFolderEdit,
    &viiMailInto,
    &viiGear,
    &viiScroll2Edit,
    &viiMailForward,
    &viiGarbage,
    &viiSpam,
    &viiSignForbidden,
    &viiMailOut,
    &viiMailForward2,
    &viiMailForwardAll,
    &viiMailReceived,
    &viiMailInformation,
    &viiMailAnswhered,
    &viiEyeglasses,
    &viiEyeglassesMinus,
    &viiScroll2Edit2,
    &viiPrinter,
    &viiData,
    &viiCopy,
    &viiCheck2,
    &viiKalender,
    &viiDocumentEdit,
    &viiBusinesspeople2,
    &viiPaperclip,
    &viiAusrufezeichenRot,
    &viiCalendar,
    &viiChartColumn,
    &viiSave,
    &viiFloppyDisks,
    &viiBulletBallYellow,
    &viiCalendars,
    &viiCalendarNew,
    &viiDeleteMini,
    &viiServerMail,
    &viiCabinetOpen,
    &viiBulletSquareGlassBlue,
    &viiArrow,
    &viiArrowGreen,
    &viiDartDown,
    &viiDartUp,
    &viiUser,
    &viiCross,
    &viiPencil,
    &viiElementAdd,
    &viiTableAdd,
    &viiTableDelete,
    &viiTableColumnAdd,
    &viiTableColumnDelete,
    &viiTableRowAdd,
    &viiTableRowDelete,
    &viiTableRow,
    &viiTableEdit,
    &viiCode,
    &viiCodeDelete,
    &viiPalme,
    &viiCancel,
    &viiDeleteMiniGray,
    &viiBlueDartLeft,
    &viiBlueDartRight,
    &viiBlueDartLeftMini,
    &viiBlueDartRightMini,
    &viiDartRight,
};
// Stops the build when the number of entries changes, so adding or removing a glyph means changing
// this number as well. It checks the count alone, not which variables are listed.
static_assert(std::size(GlyphIndexes) == 66);

}  // namespace

// Assigns fixed values without looking at the present ones, so a second call undoes every change
// made to them since. Colours or sizes that differ from these have to be set after the call.
void SetDesignDefaults() {
  AccentColor = MakeAlphaColor(31, 73, 125, 255);
  HeaderColor = MakeAlphaColor(31, 73, 125, 255);
  AcceptedColor = MakeAlphaColor(31, 164, 156, 255);
  FilterLabelColor = MakeAlphaColor(128, 128, 128, 255);
  ViewBackgroundColor = MakeAlphaColor(243, 243, 243, 255);
  PrintLineColor = MakeAlphaColor(212, 212, 212, 255);
  MainBarColor = MakeAlphaColor(30, 30, 30, 255);
  MainBarButtonColor = MakeAlphaColor(40, 40, 40, 255);
  MainBarOverColor = MakeAlphaColor(87, 76, 84, 255);
  MainBarLineColor = MakeAlphaColor(92, 92, 92, 255);
  MainBarFontColor = MakeAlphaColor(255, 255, 255, 255);
  SeparatorLineColor = MakeAlphaColor(192, 192, 192, 255);
  ToolBarColor = MakeAlphaColor(243, 243, 243, 255);
  ToolBarStrokeColor = MakeAlphaColor(225, 225, 225, 255);
  GrayTextColor = MakeAlphaColor(128, 128, 128, 255);
  EditFontColor = MakeAlphaColor(64, 64, 64, 255);
  ListLineColor = MakeAlphaColor(180, 255, 255, 255);
  TreeFontColor = MakeAlphaColor(164, 164, 164, 255);
  DefaultWarningColor = MakeAlphaColor(255, 23, 130, 255);
  SettingsButtonColor = MakeAlphaColor(230, 230, 230, 255);
  FoundColor = MakeAlphaColor(200, 96, 55, 255);
  TabSheetColor = MakeAlphaColor(243, 243, 243, 255);
  TabLineColor = MakeAlphaColor(192, 192, 192, 255);
  // The two hover colours are computed from their base colours, so they come after those
  // assignments; earlier they would be derived from 0, or from the old colour on a second call. A
  // later change of AccentColor or SettingsButtonColor does not carry over to them.
  AccentOverColor = AdjustColorBrightness(AccentColor, 30, true, true);
  SettingsButtonOverColor = AdjustColorBrightness(SettingsButtonColor, 5, true, true);

  MainBarFontName = QStringLiteral("Calibri");
  // This size is a whole number, whereas TitleFontSize is a double and can take fractions.
  MainBarFontSize = 16;
  MainBarFontStyles = {};
  TitleFontName = QStringLiteral("Calibri");
  TitleFontSize = 22.0;
  TitleFontStyles = fsBold;
  SliderScale = 1.6;
  SliderScaleLarge = 2.0;
  PopupWidth = 210.0;
  ShowFloatBar = true;
  ViewLeftMargin = 100.0;
  MailListBatchSize = 100;

  // The tab sheets read their own variables of the same names, so the values are copied once the
  // globals are set. Changing only the global later leaves the tab sheets with the old colour.
  tabsheets::TabSheetColor = TabSheetColor;
  tabsheets::TabLineColor = TabLineColor;

  CurrentViewName.clear();
  // Marks every glyph as having no image. Indexes that were already assigned are lost here, so the
  // images have to be registered after this call.
  for (int* index : GlyphIndexes) *index = -1;
}
