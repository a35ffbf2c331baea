// The INI file held in memory: how lines are read, which spellings meet, what is written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "IniFile.h"

using platform::IniFile;

namespace {

IniFile parsed(const QByteArray& text) {
  IniFile ini;
  ini.setBytes(text);
  return ini;
}

}  // namespace

TEST(IniFile, ReadsLinesAsTheyAreWrittenByHandOrByOtherPrograms) {
  struct Case {
    const char* name;
    QByteArray text;
    const char* section;
    const char* key;
    const char* expected;  // nullptr: absent
  };
  const Case cases[] = {
      {"plain", "[WindowPos]\nLeft=12\n", "WindowPos", "Left", "12"},
      {"blanks around the delimiter", "[WindowPos]\n  Left =  12  \n", "WindowPos", "Left", "12"},
      {"keys and sections in other case", "[WINDOWPOS]\nLEFT=12\n", "windowpos", "Left", "12"},
      {"CRLF line ends", "[A]\r\nk=v\r\nm=w\r\n", "A", "m", "w"},
      {"a lone CR ends a line too", "[A]\rk=v\rm=w", "A", "m", "w"},
      {"colon as delimiter", "[A]\nk: v\n", "A", "k", "v"},
      {"first delimiter counts", "[A]\nurl=https://x/y?a=b\n", "A", "url", "https://x/y?a=b"},
      {"empty value", "[A]\nk=\n", "A", "k", ""},
      {"comment lines are no keys", "[A]\n; k=1\n# k=2\nk=3\n", "A", "k", "3"},
      {"the first of two spellings holds", "[A]\nk=1\nK=2\n", "A", "k", "1"},
      {"sections of one name in two spellings join", "[A]\nk=1\n[a]\nm=2\n", "A", "m", "2"},
      {"key before every section belongs to none", "k=1\n[A]\n", "A", "k", nullptr},
      {"line without delimiter is no key", "[A]\njustaword\n", "A", "justaword", nullptr},
      {"multi-line value of configparser", "[A]\nk = one\n\ttwo\n\n    three\nm = 4\n", "A", "k",
       "one\ntwo\n\nthree"},
      {"comment inside a multi-line value", "[A]\nk = one\n  ; c\n  two\n", "A", "k", "one\ntwo"},
      {"blank lines after a value are dropped", "[A]\nk = one\n\n\nm = 4\n", "A", "k", "one"},
      {"a cut last line still reads", "[A]\nk=1\nm=2", "A", "m", "2"},
      {"tree key verbatim", "[Default]\nTv.Header.Columns[0].Width=120\n", "Default",
       "Tv.Header.Columns[0].Width", "120"},
      {"UTF-8 with byte-order mark", "\xEF\xBB\xBF[A]\nk=\xC3\xA4\n", "A", "k", "\xC3\xA4"},
      {"Windows-1252 when no UTF-8", "[A]\nk=\xE4\n", "A", "k", "\xC3\xA4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const IniFile ini = parsed(c.text);
    const QString key = QString::fromUtf8(c.key);
    const QString section = QString::fromUtf8(c.section);
    if (!c.expected) {
      EXPECT_FALSE(ini.valueExists(section, key));
      continue;
    }
    EXPECT_TRUE(ini.valueExists(section, key));
    EXPECT_EQ(ini.readString(section, key, QStringLiteral("?")), QString::fromUtf8(c.expected));
  }
}

TEST(IniFile, TypedValuesFollowTheIniConventions) {
  const IniFile ini =
      parsed("[A]\ndec=42\nneg=-7\nhex=0x1F\nHEX=0X10\nword=abc\nempty=\none=1\nzero=0\ntwo=2\ntrue=true\n");
  struct Case {
    const char* key;
    int integer;   // with default -99
    bool boolean;  // with default true
  };
  const Case cases[] = {
      {"dec", 42, true}, {"neg", -7, true},  {"hex", 31, true}, {"word", -99, true}, {"empty", -99, true},
      {"one", 1, true},  {"zero", 0, false}, {"two", 2, true},  {"true", -99, true}, {"missing", -99, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(ini.readInteger(QStringLiteral("A"), QString::fromLatin1(c.key), -99), c.integer);
    EXPECT_EQ(ini.readBool(QStringLiteral("A"), QString::fromLatin1(c.key), true), c.boolean);
  }
  EXPECT_FALSE(ini.readBool(QStringLiteral("A"), QStringLiteral("word"), false));
}

TEST(IniFile, WritesSectionsInOrderAndUpdatesTheFirstSpelling) {
  IniFile ini = parsed("; kept\n[WindowPos]\nLEFT=3\n; note\n");
  ini.writeInteger(QStringLiteral("windowpos"), QStringLiteral("Left"), 5);
  ini.writeBool(QStringLiteral("WindowPos"), QStringLiteral("WindowPosExist"), true);
  ini.writeString(QStringLiteral("Default"), QStringLiteral("Tv.Header.SortColumn"), QStringLiteral("-1"));
  ini.writeString(QStringLiteral("Default"), QStringLiteral("Text"), QStringLiteral("zwei\nZeilen"));
  EXPECT_EQ(ini.bytes().toStdString(),
            "; kept\n[WindowPos]\nLEFT=5\n; note\nWindowPosExist=1\n\n[Default]\nTv.Header.SortColumn=-1\n"
            "Text=zwei\n\tZeilen\n\n");
  // What was written reads back the same.
  const IniFile again = parsed(ini.bytes());
  EXPECT_EQ(again.readString(QStringLiteral("Default"), QStringLiteral("Text")),
            QStringLiteral("zwei\nZeilen"));
  EXPECT_EQ(again.keys(QStringLiteral("WindowPos")), (QStringList{"LEFT", "WindowPosExist"}));
}

TEST(IniFile, NamesThatWouldChangeTheFileAreRefused) {
  IniFile ini;
  for (const char* key : {"a=b", "a:b", "[x]", "; c", "# c", "two\nlines", "", "  "})
    ini.writeString(QStringLiteral("A"), QString::fromLatin1(key), QStringLiteral("1"));
  ini.writeString(QStringLiteral("x]\n[y"), QStringLiteral("k"), QStringLiteral("1"));
  // A value cannot start a new line of its own.
  ini.writeString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v\n[B]\nevil=1\r\nmore\rend"));
  const IniFile again = parsed(ini.bytes());
  EXPECT_EQ(again.sections(), QStringList{"A"});
  EXPECT_EQ(again.keys(QStringLiteral("A")), QStringList{"k"});
  EXPECT_EQ(again.readString(QStringLiteral("A"), QStringLiteral("k")),
            QStringLiteral("v\n[B]\nevil=1\nmore\nend"));
}

TEST(IniFile, ByteOrderMarkIsKeptAndDeleteWorks) {
  IniFile ini = parsed("\xEF\xBB\xBF[A]\nk=1\nm=2\n[B]\nx=1\n");
  ini.deleteKey(QStringLiteral("a"), QStringLiteral("K"));
  ini.eraseSection(QStringLiteral("b"));
  ini.writeString(QStringLiteral("A"), QStringLiteral("n"), QStringLiteral("3"));
  EXPECT_EQ(ini.bytes().toStdString(), "\xEF\xBB\xBF[A]\nm=2\nn=3\n\n");
  EXPECT_EQ(ini.readString(QStringLiteral("A"), QStringLiteral("n")), QStringLiteral("3"));
}

TEST(IniFile, LoadAndSaveOnDisk) {
  QTemporaryDir dir;
  // The longest name a folder takes: the temporary file beside it cannot be made, so every
  // save of it fails (also for root, whom permissions do not stop).
  const QString path = dir.filePath(QString(251, u'x') + QStringLiteral(".Ini"));
  IniFile file(path);
  EXPECT_TRUE(file.sections().isEmpty());
  file.writeString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("alt"));
  QFile direct(path);
  ASSERT_TRUE(direct.open(QIODevice::WriteOnly));
  direct.write(file.bytes());
  direct.close();
  EXPECT_EQ(IniFile(path).readString(QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("alt"));

  file.writeString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("neu"));
  EXPECT_FALSE(file.save());
  EXPECT_EQ(IniFile(path).readString(QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("alt"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});

  const QString shortPath = dir.filePath(QStringLiteral("x.Ini"));
  file.setFileName(shortPath);
  ASSERT_TRUE(file.save());
  EXPECT_EQ(IniFile(shortPath).readString(QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("neu"));

  // A name that exists but cannot be read as a file says so.
  const QString folder = dir.filePath(QStringLiteral("folder.Ini"));
  ASSERT_TRUE(QDir().mkdir(folder));
  IniFile unreadable;
  unreadable.setFileName(folder);
  EXPECT_FALSE(unreadable.load());
}
