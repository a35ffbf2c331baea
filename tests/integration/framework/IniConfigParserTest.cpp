// Settings INI files against Python's configparser (keys kept as written, optionxform = str):
// what configparser writes, in any case of keys and sections, our stores read; what our stores
// write, configparser reads back key for key.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include "ApplicationUtils.h"
#include "RegistryUtils.h"
#include "ShellUtils.h"
#include "TestPeers.h"

namespace {

// pythonThere() checks this absolute path and runPython() starts it, so both speak of the same
// interpreter whatever PATH holds.
const char* const kPython = "/usr/bin/python3";
// Joined by literal concatenation at compile time, so VELMORA_SOURCE_DIR has to expand to a string
// literal.
const char* const kScript = VELMORA_SOURCE_DIR "/tests/framework/ini_configparser.py";

bool pythonThere() {
  return QFile::exists(QString::fromLatin1(kPython));
}

// Blocks until the script ends and returns its standard output; standard error only shows up in
// the failure text. A failure is recorded but does not stop the caller, which then goes on with
// whatever was printed; empty output parses to an empty JSON object.
QByteArray runPython(const QStringList& Args) {
  QProcess py;
  py.start(QString::fromLatin1(kPython), QStringList{QString::fromLatin1(kScript)} + Args);
  EXPECT_TRUE(py.waitForFinished(60000));
  EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
  return py.readAllStandardOutput();
}

// Each test gets its own settings tree: RegistryFolder, declared outside the fixture, is pointed
// at a temporary directory, and both sides meet in the files under userFolder.
class IniConfigParser : public ::testing::Test {
 protected:
  void SetUp() override {
    RegistryFolder = root.filePath(QStringLiteral("Registry"));
    userFolder = RegistryFolder + u'/' + GetUsername() + u'/';
    // The first test lets the script write here before any store exists, so the folder is made up
    // front.
    ASSERT_TRUE(QDir().mkpath(userFolder));
  }
  QTemporaryDir root;
  QString userFolder;
};

}  // namespace

TEST_F(IniConfigParser, OurStoreReadsWhatConfigparserWrites) {
  VELMORA_REQUIRE_PEER(pythonThere(), "Python's configparser (python3)");
  // Upper, lower and mixed case are spread over sections and keys, and the reads below use yet
  // other spellings. The sizes matter at the end: six window keys and seven in "default".
  const QJsonObject written{
      {"WINDOWPOS", QJsonObject{{"WINDOWPOSEXIST", "1"},
                                {"windowstate", "0"},
                                {"LEFT", "100"},
                                {"top", "50"},
                                {"Width", "800"},
                                {"HEIGHT", "600"}}},
      {"default", QJsonObject{{"TV.HEADER.COLUMNS[0].WIDTH", "140"},
                              {"tv.header.sortcolumn", "2"},
                              {"LISTE", "a|b|"},
                              {"Umlaute", "Grüße"},
                              {"Zeilen", "eins\nzwei"},
                              {"Leer", ""},
                              {"Hex", "0x1F"}}},
  };
  // The file name is the object name the form gets below plus ".Ini"; that is how the store finds
  // it. It has to be written before the store is created.
  runPython({QStringLiteral("write"), userFolder + QStringLiteral("frmPython.Ini"),
             QString::fromUtf8(QJsonDocument(written).toJson(QJsonDocument::Compact))});

  QWidget form;
  form.setObjectName(QStringLiteral("frmPython"));
  TFileRegistry store(&form, true, true, QString(), 4, false, true);
  EXPECT_TRUE(store.WindowPosExist());
  // The form was never moved or resized here, so these values can only come from LEFT, top, Width
  // and HEIGHT in the file.
  EXPECT_EQ(form.pos(), QPoint(100, 50));
  EXPECT_EQ(form.size(), QSize(800, 600));
  EXPECT_EQ(store.ReadInteger(QStringLiteral("Tv.Header.Columns[0].Width"), 0), 140);
  EXPECT_EQ(store.ReadInteger(QStringLiteral("Tv.Header.SortColumn"), -1), 2);
  QStringList items;
  store.ReadStringList(QStringLiteral("Liste"), QString(), &items);
  // A bar ends each entry rather than separating two, so "a|b|" gives two items and no empty third
  // one.
  EXPECT_EQ(items, (QStringList{"a", "b"}));
  EXPECT_EQ(store.ReadString(QStringLiteral("umlaute"), QString()), QStringLiteral("Grüße"));
  EXPECT_EQ(store.ReadString(QStringLiteral("Zeilen"), QString()), QStringLiteral("eins\nzwei"));
  // A key that is present with an empty value wins over the default "?".
  EXPECT_EQ(store.ReadString(QStringLiteral("Leer"), QStringLiteral("?")), QString());
  // Hexadecimal text is read as a number: 0x1F is 16 + 15 = 31.
  EXPECT_EQ(store.ReadInteger(QStringLiteral("Hex"), 0), 31);

  // Writing a key in another case changes configparser's key, never adds a second one.
  store.WriteInteger(QStringLiteral("Tv.Header.SortColumn"), 3);
  store.SaveWindow();
  // Another process reads the file next, so the stores' changes must be on disk by now.
  ASSERT_TRUE(TFileRegistry::SaveRegistriesList());
  const QJsonObject back = QJsonDocument::fromJson(runPython({QStringLiteral("read"),
                                                              userFolder + QStringLiteral("frmPython.Ini")}))
                               .object();
  // Looked up in configparser's spelling, although the store wrote Tv.Header.SortColumn.
  EXPECT_EQ(back[QLatin1String("default")][QLatin1String("tv.header.sortcolumn")].toString(),
            QStringLiteral("3"));
  // Still the seven keys written at the start; a second spelling of the sort column would make
  // eight.
  EXPECT_EQ(back[QLatin1String("default")].toObject().size(), 7);
  EXPECT_EQ(back[QLatin1String("WINDOWPOS")][QLatin1String("LEFT")].toString(), QStringLiteral("100"));
  EXPECT_EQ(back[QLatin1String("WINDOWPOS")].toObject().size(), 6);
}

TEST_F(IniConfigParser, ConfigparserReadsWhatOurStoreWrites) {
  VELMORA_REQUIRE_PEER(pythonThere(), "Python's configparser (python3)");
  {
    QWidget form;
    form.setObjectName(QStringLiteral("frmUnser"));
    form.move(12, 34);
    form.resize(500, 400);
    // Declared after the form, so it is destroyed first, while the form it points to still exists.
    TFileRegistry store(&form, true, false, QString(), 4, false, true);
    store.SaveWindow();
    store.WriteInteger(QStringLiteral("Tv.Header.Columns[0].Width"), 120);
    // Covers a key that starts with a dot together with a negative number.
    store.WriteInteger(QStringLiteral(".Header.SortColumn"), -1);
    // The value holds backslashes and an equals sign; only the first "=" of the line may split key
    // from value.
    store.WriteString(QStringLiteral("Tv.BackgroundFilename"),
                      QStringLiteral("C:\\Bilder\\Hintergrund=blau.png"));
    // Semicolon and hash sign would cut the value short if either side took them for the start of
    // a comment.
    store.WriteString(QStringLiteral("Gruß"), QStringLiteral("Äpfel; Öl # kein Kommentar"));
    store.WriteString(QStringLiteral("Zeilen"), QStringLiteral("eins\nzwei"));
    const QStringList items{QStringLiteral("a"), QStringLiteral("b")};
    store.WriteStringList(QStringLiteral("Liste"), &items);
    ASSERT_TRUE(TFileRegistry::SaveRegistriesList());
  }
  const QJsonObject read = QJsonDocument::fromJson(runPython({QStringLiteral("read"),
                                                              userFolder + QStringLiteral("frmUnser.Ini")}))
                               .object();
  const QJsonObject expected{
      {"WindowPos", QJsonObject{{"WindowPosExist", "1"},
                                {"WindowState", "0"},
                                {"Left", "12"},
                                {"Top", "34"},
                                {"Width", "500"},
                                {"Height", "400"}}},
      {"Default", QJsonObject{{"Tv.Header.Columns[0].Width", "120"},
                              {".Header.SortColumn", "-1"},
                              {"Tv.BackgroundFilename", "C:\\Bilder\\Hintergrund=blau.png"},
                              {"Gruß", "Äpfel; Öl # kein Kommentar"},
                              {"Zeilen", "eins\nzwei"},
                              {"Liste", "a|b|"}}},
  };
  // Compares whole objects, so an extra section, an extra key or a changed spelling fails as well;
  // the order of keys plays no part.
  EXPECT_EQ(read, expected) << QJsonDocument(read).toJson().toStdString();
}
