/*
 * Fills an image list from a fixed table of glyph files and publishes where each picture landed.
 * LoadImageList walks the table row by row, writes the position it gets into the row's index
 * variable and notes the first position of each file name. That name map is then handed to the
 * mail data hooks, so folder icons can be looked up by file name after the load has ended. A null
 * list ends the call before any index variable or hook is touched.
 */
#include "ViewImageListUtils.h"

#include <QHash>
#include <iterator>
#include <memory>

#include "Defines.h"
#include "FmxImageList.h"
#include "MailKontenTblUtils.h"

namespace {

struct TViewGlyph {
  // The name without folder and extension. Case matters: "Palme" and "palme" are separate rows
  // with separate keys in the name map.
  const char* File;
  // The variable that keeps the file's position; nullptr for the first 18 files.
  int* Index;
};

// The order is the list's layout: positions follow it.
const TViewGlyph kViewGlyphs[] = {
    {"arrow_left_blue", nullptr},
    {"arrow_right_blue", nullptr},
    {"heute", nullptr},
    {"VLine", nullptr},
    {"KaMod3", nullptr},
    {"KaMod4", nullptr},
    {"KaMod5", nullptr},
    {"KaMod6", nullptr},
    {"KaMod7", nullptr},
    {"KaMod8", nullptr},
    {"calender", nullptr},
    {"mail", nullptr},
    {"Geburtstag", nullptr},
    {"PfeilUntenBlau", nullptr},
    {"Palme", nullptr},
    {"goblet_gold", nullptr},
    {"goblet_silver", nullptr},
    {"KaMod9", nullptr},
    {"folder", &viiFolder},
    {"folder_add", &viiFolderAdd},
    {"folder_delete", &viiFolderDelete},
    {"folder_edit", &viiFolderEdit},
    {"mail_into", &viiMailInto},
    {"gear", &viiGear},
    {"scroll2_edit", &viiScroll2Edit},
    {"mail_forward", &viiMailForward},
    {"garbage", &viiGarbage},
    {"spam", &viiSpam},
    {"sign_forbidden", &viiSignForbidden},
    {"mail_out", &viiMailOut},
    {"mail_forward", &viiMailForward2},
    {"mail_forward_all", &viiMailForwardAll},
    {"mail_received", &viiMailReceived},
    {"mail_information", &viiMailInformation},
    {"mail_answhered", &viiMailAnswhered},
    {"eyeglasses", &viiEyeglasses},
    {"eyeglasses-minus", &viiEyeglassesMinus},
    {"scroll2_edit", &viiScroll2Edit2},
    {"printer", &viiPrinter},
    {"Data", &viiData},
    {"Copy", &viiCopy},
    {"check2", &viiCheck2},
    {"Kalender", &viiKalender},
    {"document_edit", &viiDocumentEdit},
    {"businesspeople2", &viiBusinesspeople2},
    {"paperclip", &viiPaperclip},
    {"AusrufezeichenRot", &viiAusrufezeichenRot},
    {"calendar", &viiCalendar},
    {"chart_column", &viiChartColumn},
    {"save", &viiSave},
    {"floppy_disks", &viiFloppyDisks},
    {"bullet_ball_yellow", &viiBulletBallYellow},
    {"calendars", &viiCalendars},
    {"calendar_new", &viiCalendarNew},
    {"DeleteMini", &viiDeleteMini},
    {"server_mail", &viiServerMail},
    {"cabinet_open", &viiCabinetOpen},
    {"bullet_square_glass_blue", &viiBulletSquareGlassBlue},
    {"Arrow", &viiArrow},
    {"ArrowGreen", &viiArrowGreen},
    {"DartDown", &viiDartDown},
    {"DartUp", &viiDartUp},
    {"user", &viiUser},
    {"Cross", &viiCross},
    {"pencil", &viiPencil},
    {"element_add", &viiElementAdd},
    {"table_add", &viiTableAdd},
    {"table_delete", &viiTableDelete},
    {"table_column_add", &viiTableColumnAdd},
    {"table_column_delete", &viiTableColumnDelete},
    {"table_row_add", &viiTableRowAdd},
    {"table_row_delete", &viiTableRowDelete},
    {"table_row", &viiTableRow},
    {"table_edit", &viiTableEdit},
    {"code", &viiCode},
    {"code_delete", &viiCodeDelete},
    {"palme", &viiPalme},
    {"Cancel", &viiCancel},
    {"DeleteMiniGray", &viiDeleteMiniGray},
    {"BlueDartLeft", &viiBlueDartLeft},
    {"BlueDartRight", &viiBlueDartRight},
    {"BlueDartLeftMini", &viiBlueDartLeftMini},
    {"BlueDartRightMini", &viiBlueDartRightMini},
    {"DartRight", &viiDartRight},
};
// Stops the build when a row is added or dropped without adjusting the count; two swapped rows
// still pass.
static_assert(std::size(kViewGlyphs) == 84);

}  // namespace

void LoadImageList(FmxImageList* ImageList, const QString& ImageFolder) {
  if (!ImageList) return;
  const QString folder = ImageFolder + QStringLiteral("/16x16/");
  // File name with ".png" -> its first position, for the folder icons of the data model.
  auto positions = std::make_shared<QHash<QString, int>>();
  // A file listed twice is loaded twice. With an empty list and every file present, "mail_forward"
  // lands at 25 and again at 30, so viiMailForward and viiMailForward2 differ.
  for (const TViewGlyph& glyph : kViewGlyphs) {
    const QString file = QString::fromLatin1(glyph.File) + QStringLiteral(".png");
    const int position = AddBitmapFileToImageList(ImageList, folder + file);
    // Also written when the position is -1, so a variable never keeps a value from an earlier
    // load.
    if (glyph.Index) *glyph.Index = position;
    // Only the first position of a name is kept: "mail_forward.png" stays at 25 when the second
    // row returns 30.
    if (position >= 0 && !positions->contains(file)) positions->insert(file, position);
  }
  // The lambda holds the map through the shared pointer, which keeps it alive after this function
  // returns. A later load replaces the lambda and its map.
  if (MailDataHooks)
    MailDataHooks->LocalFolderIconIndex = [positions](const QString& IconFile) {
      // The key includes ".png" and is compared with case.
      return positions->value(IconFile, -1);
    };
}
