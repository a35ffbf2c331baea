/*
 * Lists the kit's program-wide values and objects in tables and starts, frees and reports them
 * through helpers that take such tables. Starting goes from the values over the design defaults to
 * the objects; freeing takes the objects first and the values after them. Creation, freeing and
 * listing read the same tables, so a new entry takes part in all three. The file handler must
 * exist before creation and until the objects are freed, because the palette list is registered
 * with it.
 */
#include "FmxKitGlobals.h"

#include "ControlCheckerUtils.h"
#include "Defines.h"
#include "FMXHandlerUtils.h"
#include "FileHandlerUtils.h"
#include "FillManagerUtils.h"
#include "GlyphFolder.h"
#include "HCControlsUtils.h"
#include "KitDialogGlobals.h"
#include "TabSheetsUtils.h"
#include "TimerManagerUtils.h"

namespace {

// Listed so that tests see them; SetDesignDefaults gives them their start values in the
// order the look needs.
constexpr TProgramValue Values[] = {
    VELMORA_VALUE(AccentColor),
    VELMORA_VALUE(AccentOverColor),
    VELMORA_VALUE(HeaderColor),
    VELMORA_VALUE(AcceptedColor),
    VELMORA_VALUE(FilterLabelColor),
    VELMORA_VALUE(ViewBackgroundColor),
    VELMORA_VALUE(PrintLineColor),
    VELMORA_VALUE(MainBarColor),
    VELMORA_VALUE(MainBarButtonColor),
    VELMORA_VALUE(MainBarOverColor),
    VELMORA_VALUE(MainBarLineColor),
    VELMORA_VALUE(MainBarFontName),
    VELMORA_VALUE(MainBarFontSize),
    VELMORA_VALUE(MainBarFontColor),
    VELMORA_VALUE(MainBarFontStyles),
    VELMORA_VALUE(TitleFontName),
    VELMORA_VALUE(TitleFontSize),
    VELMORA_VALUE(TitleFontStyles),
    VELMORA_VALUE(SeparatorLineColor),
    VELMORA_VALUE(ToolBarColor),
    VELMORA_VALUE(ToolBarStrokeColor),
    VELMORA_VALUE(GrayTextColor),
    VELMORA_VALUE(EditFontColor),
    VELMORA_VALUE(ListLineColor),
    VELMORA_VALUE(TreeFontColor),
    VELMORA_VALUE(DefaultWarningColor),
    VELMORA_VALUE(SettingsButtonColor),
    VELMORA_VALUE(SettingsButtonOverColor),
    VELMORA_VALUE(FoundColor),
    VELMORA_VALUE(TabSheetColor),
    VELMORA_VALUE(TabLineColor),
    VELMORA_VALUE(SliderScale),
    VELMORA_VALUE(SliderScaleLarge),
    VELMORA_VALUE(PopupWidth),
    VELMORA_VALUE(ShowFloatBar),
    VELMORA_VALUE(ViewLeftMargin),
    VELMORA_VALUE(MailListBatchSize),
    VELMORA_VALUE(tabsheets::TabSheetColor),
    VELMORA_VALUE(tabsheets::TabLineColor),
    VELMORA_VALUE(CurrentViewName),
    VELMORA_VALUE(GlyphFolder),
    VELMORA_VALUE(viiFolder),
    VELMORA_VALUE(viiFolderAdd),
    VELMORA_VALUE(viiFolderDelete),
    VELMORA_VALUE(viiFolderEdit),
    VELMORA_VALUE(viiMailInto),
    VELMORA_VALUE(viiGear),
    VELMORA_VALUE(viiScroll2Edit),
    VELMORA_VALUE(viiMailForward),
    VELMORA_VALUE(viiGarbage),
    VELMORA_VALUE(viiSpam),
    VELMORA_VALUE(viiSignForbidden),
    VELMORA_VALUE(viiMailOut),
    VELMORA_VALUE(viiMailForward2),
    VELMORA_VALUE(viiMailForwardAll),
    VELMORA_VALUE(viiMailReceived),
    VELMORA_VALUE(viiMailInformation),
    VELMORA_VALUE(viiMailAnswhered),
    VELMORA_VALUE(viiEyeglasses),
    VELMORA_VALUE(viiEyeglassesMinus),
    VELMORA_VALUE(viiScroll2Edit2),
    VELMORA_VALUE(viiPrinter),
    VELMORA_VALUE(viiData),
    VELMORA_VALUE(viiCopy),
    VELMORA_VALUE(viiCheck2),
    VELMORA_VALUE(viiKalender),
    VELMORA_VALUE(viiDocumentEdit),
    VELMORA_VALUE(viiBusinesspeople2),
    VELMORA_VALUE(viiPaperclip),
    VELMORA_VALUE(viiAusrufezeichenRot),
    VELMORA_VALUE(viiCalendar),
    VELMORA_VALUE(viiChartColumn),
    VELMORA_VALUE(viiSave),
    VELMORA_VALUE(viiFloppyDisks),
    VELMORA_VALUE(viiBulletBallYellow),
    VELMORA_VALUE(viiCalendars),
    VELMORA_VALUE(viiCalendarNew),
    VELMORA_VALUE(viiDeleteMini),
    VELMORA_VALUE(viiServerMail),
    VELMORA_VALUE(viiCabinetOpen),
    VELMORA_VALUE(viiBulletSquareGlassBlue),
    VELMORA_VALUE(viiArrow),
    VELMORA_VALUE(viiArrowGreen),
    VELMORA_VALUE(viiDartDown),
    VELMORA_VALUE(viiDartUp),
    VELMORA_VALUE(viiUser),
    VELMORA_VALUE(viiCross),
    VELMORA_VALUE(viiPencil),
    VELMORA_VALUE(viiElementAdd),
    VELMORA_VALUE(viiTableAdd),
    VELMORA_VALUE(viiTableDelete),
    VELMORA_VALUE(viiTableColumnAdd),
    VELMORA_VALUE(viiTableColumnDelete),
    VELMORA_VALUE(viiTableRowAdd),
    VELMORA_VALUE(viiTableRowDelete),
    VELMORA_VALUE(viiTableRow),
    VELMORA_VALUE(viiTableEdit),
    VELMORA_VALUE(viiCode),
    VELMORA_VALUE(viiCodeDelete),
    VELMORA_VALUE(viiPalme),
    VELMORA_VALUE(viiCancel),
    VELMORA_VALUE(viiDeleteMiniGray),
    VELMORA_VALUE(viiBlueDartLeft),
    VELMORA_VALUE(viiBlueDartRight),
    VELMORA_VALUE(viiBlueDartLeftMini),
    VELMORA_VALUE(viiBlueDartRightMini),
    VELMORA_VALUE(viiDartRight),
    VELMORA_VALUE(FMXPopupMenuMain),
    VELMORA_VALUE(FMXPopupMenuShadow),
    VELMORA_VALUE(HintControl),
    VELMORA_VALUE(ActiveComboPanel),
    VELMORA_VALUE(ActiveComboRectangle),
    VELMORA_VALUE(ActiveComboPanelFix),
    VELMORA_VALUE(ActiveCalendarPopup),
    VELMORA_VALUE(ActivePopupHelper),
};

// Creates the palette list and gives the file handler the same pointer. FileHandler is used
// without a test, so it must be assigned by now. The list belongs to this pair of functions; the
// handler only refers to it.
void createColorItemsMain() {
  ColorItemsMain = new TColorItems();
  FileHandler->ColorItemsMain = ColorItemsMain;
}

void freeColorItemsMain() {
  // The handler lets go first, so that it does not hold a pointer to a deleted list.
  FileHandler->ColorItemsMain = nullptr;
  // The global is already null when the destructor runs, and a repeated call deletes nullptr,
  // which does nothing.
  delete std::exchange(ColorItemsMain, nullptr);
}

// ColorItemsMain names its own create and free functions because its pointer must also be set and
// cleared in the file handler; the objects listed after it name none.
constexpr TProgramObject Objects[] = {
    VELMORA_REFERENCE(ClientAreaRectangle),
    VELMORA_REFERENCE(TopAreaRectangle),
    VELMORA_REFERENCE(TitleLabel),
    VELMORA_REFERENCE(TitleDotLabel),
    VELMORA_REFERENCE(TopAreaLine),
    VELMORA_REFERENCE(MainMenuImage),
    VELMORA_REFERENCE(BottomLabel),
    VELMORA_REFERENCE(ViewImageList),
    VELMORA_REFERENCE(ProtokollPopupMenu),
    VELMORA_OBJECT(ColorItemsMain, createColorItemsMain, freeColorItemsMain),
    VELMORA_OBJECT(TimerManager),
    VELMORA_OBJECT(HCHelpControl),
    VELMORA_OBJECT(ControlChecker),
    VELMORA_OBJECT(FMXHandler),
    VELMORA_OBJECT(FillManager),
};

}  // namespace

void CreateFmxKitGlobals() {
  // Both value tables are started before SetDesignDefaults, which then fills in the look's
  // colours, fonts and sizes. A value added to the kit's table that needs a particular default
  // gets it there.
  StartProgramValues(Values);
  StartProgramValues(KitDialogValues());
  SetDesignDefaults();
  // The objects come last, so that code run by their creation finds the design defaults in place.
  CreateProgramObjects(Objects);
}

void FreeFmxKitGlobals() {
  // The objects go while the values still stand, so that code run by their destruction can still
  // read the colours, the glyph folder and the pop-up slots.
  FreeProgramObjects(Objects);
  // The value tables are cleared in the reverse of the order in which they were started.
  ClearProgramValues(KitDialogValues());
  ClearProgramValues(Values);
}

// Hands over the same three tables that creation and freeing use. A further table must be added
// here as well as in those two functions, or it would be missing from the listing.
void ListFmxKitGlobals(TProgramGlobalsList& List) {
  List.Add(Objects);
  List.Add(Values);
  List.Add(KitDialogValues());
}
