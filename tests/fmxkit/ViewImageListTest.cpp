// The shared image list of the views: positions and index variables from a glyph folder written
// here (each file a colour of its own, so a position shows which file it holds), a missing file,
// a missing folder, the folder icons of the data model and the program's own glyph folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <utility>

#include "Defines.h"
#include "FmxImageList.h"
#include "GlyphTableRows.h"
#include "LocalFolderUtils.h"
#include "MailKontenTblUtils.h"
#include "ViewImageListUtils.h"

namespace {

// The files of the list in their order, as the views' glyph table has them.
const QStringList kFiles = [] {
  QStringList files;
  for (const char* name : testsupport::kViewImageList) files << QString::fromLatin1(name);
  return files;
}();

// Every index variable with the file it names, in the list's order (files 19 to 84).
const std::pair<int*, const char*> kVariables[] = {
    {&viiFolder, "folder"},
    {&viiFolderAdd, "folder_add"},
    {&viiFolderDelete, "folder_delete"},
    {&viiFolderEdit, "folder_edit"},
    {&viiMailInto, "mail_into"},
    {&viiGear, "gear"},
    {&viiScroll2Edit, "scroll2_edit"},
    {&viiMailForward, "mail_forward"},
    {&viiGarbage, "garbage"},
    {&viiSpam, "spam"},
    {&viiSignForbidden, "sign_forbidden"},
    {&viiMailOut, "mail_out"},
    {&viiMailForward2, "mail_forward"},
    {&viiMailForwardAll, "mail_forward_all"},
    {&viiMailReceived, "mail_received"},
    {&viiMailInformation, "mail_information"},
    {&viiMailAnswhered, "mail_answhered"},
    {&viiEyeglasses, "eyeglasses"},
    {&viiEyeglassesMinus, "eyeglasses-minus"},
    {&viiScroll2Edit2, "scroll2_edit"},
    {&viiPrinter, "printer"},
    {&viiData, "Data"},
    {&viiCopy, "Copy"},
    {&viiCheck2, "check2"},
    {&viiKalender, "Kalender"},
    {&viiDocumentEdit, "document_edit"},
    {&viiBusinesspeople2, "businesspeople2"},
    {&viiPaperclip, "paperclip"},
    {&viiAusrufezeichenRot, "AusrufezeichenRot"},
    {&viiCalendar, "calendar"},
    {&viiChartColumn, "chart_column"},
    {&viiSave, "save"},
    {&viiFloppyDisks, "floppy_disks"},
    {&viiBulletBallYellow, "bullet_ball_yellow"},
    {&viiCalendars, "calendars"},
    {&viiCalendarNew, "calendar_new"},
    {&viiDeleteMini, "DeleteMini"},
    {&viiServerMail, "server_mail"},
    {&viiCabinetOpen, "cabinet_open"},
    {&viiBulletSquareGlassBlue, "bullet_square_glass_blue"},
    {&viiArrow, "Arrow"},
    {&viiArrowGreen, "ArrowGreen"},
    {&viiDartDown, "DartDown"},
    {&viiDartUp, "DartUp"},
    {&viiUser, "user"},
    {&viiCross, "Cross"},
    {&viiPencil, "pencil"},
    {&viiElementAdd, "element_add"},
    {&viiTableAdd, "table_add"},
    {&viiTableDelete, "table_delete"},
    {&viiTableColumnAdd, "table_column_add"},
    {&viiTableColumnDelete, "table_column_delete"},
    {&viiTableRowAdd, "table_row_add"},
    {&viiTableRowDelete, "table_row_delete"},
    {&viiTableRow, "table_row"},
    {&viiTableEdit, "table_edit"},
    {&viiCode, "code"},
    {&viiCodeDelete, "code_delete"},
    {&viiPalme, "palme"},
    {&viiCancel, "Cancel"},
    {&viiDeleteMiniGray, "DeleteMiniGray"},
    {&viiBlueDartLeft, "BlueDartLeft"},
    {&viiBlueDartRight, "BlueDartRight"},
    {&viiBlueDartLeftMini, "BlueDartLeftMini"},
    {&viiBlueDartRightMini, "BlueDartRightMini"},
    {&viiDartRight, "DartRight"},
};

// A colour of its own for each file name.
QRgb ColourOf(const QString& Name) {
  const uint h = qHash(Name);
  return qRgb(h & 0xFF, (h >> 8) & 0xFF, (h >> 16) & 0xFF);
}

// An image folder with "16x16" holding the list's files, each filled with its own colour,
// except those in Missing.
void WriteGlyphFolder(const QString& ImageFolder, const QStringList& Missing = {}) {
  ASSERT_TRUE(QDir().mkpath(ImageFolder + "/16x16"));
  for (const QString& name : kFiles) {
    if (Missing.contains(name)) continue;
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(ColourOf(name));
    const QString file = ImageFolder + "/16x16/" + name + ".png";
    ASSERT_TRUE(image.save(file)) << file.toStdString();
  }
}

QRgb PixelAt(const FmxImageList& List, int Index) {
  return List.Bitmap(QSize(16, 16), Index).pixel(8, 8);
}

// LoadImageList sets the data model's folder-icon hook for the whole process: each test starts
// and ends without it, so no test sees the list of another.
struct NoFolderIconHook {
  NoFolderIconHook() { Clear(); }
  ~NoFolderIconHook() { Clear(); }
  static void Clear() {
    if (MailDataHooks) MailDataHooks->LocalFolderIconIndex = nullptr;
  }
};

}  // namespace

TEST(ViewImageList, EveryFileTakesItsPlaceAndEveryVariableItsFilesPosition) {
  const NoFolderIconHook noHook;
  QTemporaryDir dir;
  WriteGlyphFolder(dir.path());
  FmxImageList list;
  LoadImageList(&list, dir.path());
  ASSERT_EQ(list.Count(), 84);
  EXPECT_EQ(viiFolder, 18);
  EXPECT_EQ(viiDartRight, 83);
  EXPECT_EQ(viiMailForward, 25);
  EXPECT_EQ(viiMailForward2, 30);
  EXPECT_EQ(PixelAt(list, viiMailForward), PixelAt(list, viiMailForward2));
  // "Palme" and "palme" are two files with pictures of their own.
  EXPECT_EQ(viiPalme, 76);
  EXPECT_EQ(PixelAt(list, 14), ColourOf("Palme"));
  EXPECT_EQ(PixelAt(list, viiPalme), ColourOf("palme"));
  for (const auto& [variable, file] : kVariables) {
    SCOPED_TRACE(file);
    ASSERT_GE(*variable, 18);
    EXPECT_EQ(kFiles[*variable], QString::fromLatin1(file));
    EXPECT_EQ(PixelAt(list, *variable), ColourOf(file));
  }
}

TEST(ViewImageList, AMissingFileIsSkippedAndTheLaterOnesMoveUp) {
  const NoFolderIconHook noHook;
  QTemporaryDir dir;
  WriteGlyphFolder(dir.path(), {"folder_add"});
  FmxImageList list;
  LoadImageList(&list, dir.path());
  EXPECT_EQ(list.Count(), 83);
  EXPECT_EQ(viiFolder, 18);
  EXPECT_EQ(viiFolderAdd, -1);
  EXPECT_EQ(viiFolderDelete, 19);
  EXPECT_EQ(viiDartRight, 82);
  EXPECT_EQ(PixelAt(list, viiFolderDelete), ColourOf("folder_delete"));
}

TEST(ViewImageList, WithoutTheImageFolderEveryVariableIsMinusOne) {
  const NoFolderIconHook noHook;
  viiFolder = 5;
  FmxImageList list;
  LoadImageList(&list, QDir::temp().filePath("velmora-no-such-image-folder"));
  EXPECT_EQ(list.Count(), 0);
  for (const auto& [variable, file] : kVariables) EXPECT_EQ(*variable, -1) << file;
  EXPECT_TRUE(list.Bitmap(QSize(16, 16), viiFolder).isNull());
  ASSERT_TRUE(MailDataHooks->LocalFolderIconIndex);
  EXPECT_EQ(MailDataHooks->LocalFolderIconIndex("folder.png"), -1);
}

TEST(ViewImageList, FolderIconsComeFromTheLoadedList) {
  const NoFolderIconHook noHook;
  TLocalFolders folders;
  TLocalFolder* inbox = folders.Add();
  inbox->SetFolderType(FolderTypePosteingang);
  EXPECT_EQ(inbox->GetImageIndex(), -1);

  QTemporaryDir dir;
  WriteGlyphFolder(dir.path());
  FmxImageList list;
  LoadImageList(&list, dir.path());
  TLocalFolder* fresh = folders.Add();
  EXPECT_EQ(fresh->GetImageIndex(), viiMailInto);
  const std::pair<TFolderType, int*> cases[] = {
      {FolderTypeGesendete, &viiMailForward},
      {FolderTypePapierkorb, &viiGarbage},
      {FolderTypeSpam, &viiSpam},
      {FolderTypeGelöschte, &viiDeleteMini},
      {FolderTypePostausgang, &viiGear},
      {FolderTypeUnknown, &viiFolder},
  };
  for (const auto& [type, variable] : cases) {
    fresh->SetFolderType(type);
    EXPECT_EQ(fresh->GetImageIndex(), *variable) << type;
  }
}

TEST(ViewImageList, TheProgramsGlyphFolderHoldsEveryFile) {
  const NoFolderIconHook noHook;
  FmxImageList list;
  LoadImageList(&list, QCoreApplication::applicationDirPath() + "/Images");
  EXPECT_EQ(list.Count(), 84);
  EXPECT_EQ(viiFolder, 18);
  EXPECT_EQ(viiDartRight, 83);
  for (const auto& [variable, file] : kVariables) EXPECT_GE(*variable, 0) << file;
}
