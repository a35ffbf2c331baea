// Every glyph that the client names has a row in the glyph table and a file in the program's
// glyph folder after a build: the names in the code of client/, the folder icons of the data
// model and the glyphs that the main form and the shared image list load.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include "GlyphTableRows.h"
#include "LocalFolderUtils.h"
#include "TestSupport.h"

namespace {

// The kit's glyphs, the main menu, tool bars and status lamps of the main form, and the darts
// that the drop-downs name without the folder.
const char* const kNamedGlyphs[] = {"Kalender.png",
                                    "DeleteSilver.png",
                                    "DeleteMini.png",
                                    "folder.png",
                                    "Menu.png",
                                    "DartUp.png",
                                    "DartDown.png",
                                    "BlueDart.png",
                                    "VLine.png",
                                    "MiniDartRight.png",
                                    "Arrow.png",
                                    "Refresh.png",
                                    "PDF.Png",
                                    "Import.png",
                                    "folder_out.png",
                                    "view.png",
                                    "information.Png",
                                    "certificate.Png",
                                    "user.png",
                                    "user_add.png",
                                    "printer.png",
                                    "bullet_ball_green.png",
                                    "bullet_ball_red.png",
                                    "bullet_ball_glass_green.png",
                                    "bullet_ball_glass_red.png",
                                    "bullet_ball_glass_yellow.png",
                                    "bullet_ball_glass_grey.png",
                                    "folder_add.png"};

// Glyph names in the sources of client/: "16x16/<name>" (either slash) and string literals of
// PNG file names.
QSet<QString> namesInClientCode() {
  static const QRegularExpression folderName(QStringLiteral(R"re(16x16(?:/|\\\\)+([A-Za-z0-9_.\-]+)")re"));
  static const QRegularExpression pngLiteral(QStringLiteral(R"re("([A-Za-z0-9_\-]+\.[Pp][Nn][Gg])")re"));
  QSet<QString> names;
  QDirIterator it(QStringLiteral(VELMORA_SOURCE_DIR "/client"),
                  {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString text = QString::fromUtf8(testsupport::readFile(it.next()));
    for (const QRegularExpression* re : {&folderName, &pngLiteral}) {
      auto matches = re->globalMatch(text);
      while (matches.hasNext()) names.insert(matches.next().captured(1));
    }
  }
  return names;
}

TEST(GlyphCoverage, EveryGlyphTheClientNamesHasARowAndAFile) {
  QSet<QString> names = namesInClientCode();
  // The kit's own glyph names are in client/ already.
  EXPECT_TRUE(names.contains(QStringLiteral("DeleteMini.png")));
  EXPECT_TRUE(names.contains(QStringLiteral("DartDown.png")));
  // The data model's folder icons, whatever folder type is asked for.
  QSet<QString> folderIcons;
  for (qint32 type = -2; type <= 40; ++type) folderIcons.insert(FolderTypeIconFile(type));
  for (const char* expected : {"mail_into.png", "spam.png", "scroll2_edit.png", "gear.png", "folder.png"})
    EXPECT_TRUE(folderIcons.contains(QString::fromLatin1(expected))) << expected;
  names += folderIcons;
  for (const char* name : testsupport::kViewImageList)
    names.insert(QString::fromLatin1(name) + QStringLiteral(".png"));
  for (const char* name : kNamedGlyphs) names.insert(QString::fromLatin1(name));
  EXPECT_EQ(std::size(testsupport::kViewImageList), 84u);

  const QMap<QString, QString> rows = testsupport::glyphTableRows();
  ASSERT_FALSE(rows.isEmpty());
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/Images/16x16/");
  QStringList withoutRow, withoutFile;
  for (const QString& name : names) {
    if (!rows.contains(name)) withoutRow << name;
    const QImage image(folder + name);
    if (image.isNull() || image.size() != QSize(16, 16)) withoutFile << name;
  }
  withoutRow.sort();
  withoutFile.sort();
  EXPECT_TRUE(withoutRow.isEmpty()) << "no row in GlyphTable.txt: " << withoutRow.join(u' ').toStdString();
  EXPECT_TRUE(withoutFile.isEmpty()) << "no 16 x 16 picture in " << folder.toStdString() << ": "
                                     << withoutFile.join(u' ').toStdString();
}

// Names differ only in case where the program means two glyphs; the folder keeps them apart.
TEST(GlyphCoverage, NamesThatDifferInCaseAreTwoFiles) {
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/Images/16x16/");
  const QByteArray upper = testsupport::readFile(folder + QStringLiteral("Palme.png"));
  const QByteArray lower = testsupport::readFile(folder + QStringLiteral("palme.png"));
  ASSERT_FALSE(upper.isEmpty());
  ASSERT_FALSE(lower.isEmpty());
  EXPECT_NE(upper, lower);
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("PDF.Png")));
  EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("PDF.png")));
}

}  // namespace
