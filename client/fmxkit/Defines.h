#pragma once
// The design defaults of the FMX look: the colours, fonts and sizes that views, editor windows
// and kit controls share, the main form's shared references and the glyph index variables.
// They are set once when the program's objects are created, before any form exists, and only
// read afterwards (the main form fills the references, the index variables and
// ViewLeftMargin).
//
// The shared enumerations TFormState and TAnswhereMode come from the event hub and the
// answer drafts; the key of the account-password cipher is the deployment setting
// DefaultAES128Key().
#include <QFlags>
#include <QString>

#include "ColorUtilsFMX.h"
#include "CryptUtils.h"
#include "FontStylesFMX.h"
#include "MailAnswhereUtils.h"
#include "MyEventHandlerUtils.h"

class FmxImage;
class FmxImageList;
class FmxLabel;
class FmxLine;
class FmxRectangle;
class QObject;

// Colours ($AARRGGBB) and fonts.
extern TAlphaColor AccentColor;
extern TAlphaColor AccentOverColor;
extern TAlphaColor HeaderColor;
extern TAlphaColor AcceptedColor;
extern TAlphaColor FilterLabelColor;
extern TAlphaColor ViewBackgroundColor;
extern TAlphaColor PrintLineColor;
extern TAlphaColor MainBarColor;
extern TAlphaColor MainBarButtonColor;
extern TAlphaColor MainBarOverColor;
extern TAlphaColor MainBarLineColor;
extern QString MainBarFontName;
extern int MainBarFontSize;
extern TAlphaColor MainBarFontColor;
extern TFontStyles MainBarFontStyles;
extern QString TitleFontName;
extern double TitleFontSize;
extern TFontStyles TitleFontStyles;
extern TAlphaColor SeparatorLineColor;
extern TAlphaColor ToolBarColor;
extern TAlphaColor ToolBarStrokeColor;
extern TAlphaColor GrayTextColor;
extern TAlphaColor EditFontColor;
extern TAlphaColor ListLineColor;
extern TAlphaColor TreeFontColor;
extern TAlphaColor DefaultWarningColor;
extern TAlphaColor SettingsButtonColor;
extern TAlphaColor SettingsButtonOverColor;
extern TAlphaColor FoundColor;
extern TAlphaColor TabSheetColor;
extern TAlphaColor TabLineColor;

// Sizes and switches.
extern double SliderScale;
extern double SliderScaleLarge;
extern double PopupWidth;
extern bool ShowFloatBar;
extern double ViewLeftMargin;
extern int MailListBatchSize;

// The palette list of the colour picker; the register of table files loads and saves it as
// "ColorItemsMain.bin".
extern TColorItems* ColorItemsMain;

// The main form's shared controls, set when it builds; null until then.
extern FmxRectangle* ClientAreaRectangle;
extern FmxRectangle* TopAreaRectangle;
extern FmxLabel* TitleLabel;
extern FmxLabel* TitleDotLabel;
extern FmxLine* TopAreaLine;
extern FmxImage* MainMenuImage;
extern FmxLabel* BottomLabel;
extern FmxImageList* ViewImageList;
// The protocol view's pop-up menu; nothing in the client creates one.
extern QObject* ProtokollPopupMenu;
// The name of the live view; empty at start.
extern QString CurrentViewName;

// Positions of the views' 16 x 16 glyphs in ViewImageList; -1 until the main form has
// loaded the list, and for a glyph whose file is missing.
extern int viiFolder, viiFolderAdd, viiFolderDelete, viiFolderEdit, viiMailInto, viiGear, viiScroll2Edit,
    viiMailForward, viiGarbage, viiSpam, viiSignForbidden, viiMailOut, viiMailForward2, viiMailForwardAll,
    viiMailReceived, viiMailInformation, viiMailAnswhered, viiEyeglasses, viiEyeglassesMinus, viiScroll2Edit2,
    viiPrinter, viiData, viiCopy, viiCheck2, viiKalender, viiDocumentEdit, viiBusinesspeople2, viiPaperclip,
    viiAusrufezeichenRot, viiCalendar, viiChartColumn, viiSave, viiFloppyDisks, viiBulletBallYellow,
    viiCalendars, viiCalendarNew, viiDeleteMini, viiServerMail, viiCabinetOpen, viiBulletSquareGlassBlue,
    viiArrow, viiArrowGreen, viiDartDown, viiDartUp, viiUser, viiCross, viiPencil, viiElementAdd, viiTableAdd,
    viiTableDelete, viiTableColumnAdd, viiTableColumnDelete, viiTableRowAdd, viiTableRowDelete, viiTableRow,
    viiTableEdit, viiCode, viiCodeDelete, viiPalme, viiCancel, viiDeleteMiniGray, viiBlueDartLeft,
    viiBlueDartRight, viiBlueDartLeftMini, viiBlueDartRightMini, viiDartRight;

// Sets every default, in order: colours, fonts, sizes and switches, the tab-sheet control's
// colours, the current view's name, the glyph indexes; the program's objects call it at start.
void SetDesignDefaults();
