// Word lists: the ".Lan" form against a hand-written fixture, the look-ups, the imports and
// hostile files.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "LanguageClas.h"
#include "LoggerUtils.h"
#include "ProtocolCapture.h"
#include "ProtocolUtils.h"
#include "StreamUtils.h"
#include "TestSupport.h"

namespace {

// Drives TLanguages, the list of languages with their numbered words, through its binary form, its
// text form, the look-ups and the import of update folders. Most tests build a small list with
// fill, turn it into bytes with saved, read it back with load and compare fields or whole byte
// arrays. The imports work on real files below a temporary folder. Logger, ShowWordNumbers and
// LibL are program-wide, so a test that sets one of the last two puts it back before it ends.
const QString LanguageError = QStringLiteral("Language-Error");
const QString Guid = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");

QByteArray saved(const TLanguages& L) {
  TMemoryStream stream;
  L.SaveToStream(stream);
  return stream.Bytes();
}

// The result is the one of LoadFromStream, which can differ from what LoadFromFile answers for the
// same bytes.
bool load(TLanguages& L, const QByteArray& Bytes) {
  TMemoryStream stream(Bytes);
  return L.LoadFromStream(stream);
}

// A list with one language whose words are the given texts; that language is active.
void fill(TLanguages& L, const QStringList& Words) {
  // Each word's ID is its position, taken from the count after Add, so the IDs run 0, 1, 2 as in a
  // regular list. The active language is chosen by GUID and not by index.
  TLanguage* language = L.Add();
  for (const QString& text : Words) {
    TWordItem* word = language->WordItems().Add();
    word->SetID(language->WordItems().Count() - 1);
    word->SetText(text);
  }
  L.SetActiveLanguageGUID(language->GUID());
}

bool writeText(const QString& Path, const QByteArray& Bytes) {
  // The result of mkpath is not looked at: if the folder is absent, the write that follows fails
  // and reports it.
  QDir().mkpath(QFileInfo(Path).path());
  return testsupport::writeFile(Path, Bytes);
}

// Switches the program's log on, writing into the folder.
bool startLog(const QTemporaryDir& Dir) {
  // The logger is switched on by a marker file, so the empty file has to exist before CheckActive
  // looks for it.
  const QString marker = Dir.filePath("Test.log");
  if (!testsupport::writeFile(marker, "")) return false;
  Logger->CheckActive(marker, Dir.filePath("Test.log.txt"));
  return Logger->Active();
}

// The size adds up as 100 reserved bytes, three 4-byte fields (GUID length, version, language
// count), 16 bytes for two dates, 4 for the length of the library name and 980 reserved bytes:
// 1112. Numbers are little-endian, so version 1 is 01000000.
TEST(WordLists, EmptyListIs1112Bytes) {
  TLanguages languages;
  // Reserved block, GUID text, Version 1, no languages, retired date, import date, library
  // name, reserved block.
  const QByteArray expected = QByteArray(100, '\0') + testsupport::hex("00000000 01000000 00000000") +
                              QByteArray(16, '\0') + testsupport::hex("00000000") + QByteArray(980, '\0');
  EXPECT_EQ(saved(languages).size(), 1112);
  EXPECT_EQ(saved(languages), expected);
}

TEST(WordLists, OneLanguageFileLoadsFieldByFieldAndSavesTheSameBytes) {
  const QByteArray fixture = testsupport::hexFile(VELMORA_TEST_DATA_DIR "/OneLanguage.lan.hex");
  TLanguages languages;
  // Set beforehand, so that the check after the load proves that loading clears the flag.
  languages.Changed = true;
  ASSERT_TRUE(load(languages, fixture));
  EXPECT_FALSE(languages.Changed);
  EXPECT_EQ(languages.ActiveLanguageGUID(), Guid);
  EXPECT_EQ(languages.Version(), 1);
  EXPECT_EQ(languages.LastGermanFileImport(), 45000.0);
  EXPECT_EQ(languages.BibliothekenName(), QStringLiteral("Lib"));
  ASSERT_EQ(languages.Count(), 1);
  const TLanguage* de = languages.GetItem(0);
  EXPECT_EQ(de->Name(), QStringLiteral("Deutsch"));
  EXPECT_EQ(de->GUID(), Guid);
  EXPECT_TRUE(de->CanEdit());
  EXPECT_FALSE(de->CanDelete());
  EXPECT_EQ(de->LastEdit(), 45000.5);
  EXPECT_EQ(de->Verfasser(), QStringLiteral("Anna"));
  EXPECT_EQ(de->Created(), 45000.0);
  EXPECT_EQ(de->ImageIndex(), 3);
  ASSERT_EQ(de->WordItems().Count(), 2);
  const TWordItem* neu = de->WordItems().GetItem(0);
  EXPECT_EQ(neu->ID(), 0);
  EXPECT_EQ(neu->Text(), QStringLiteral("Neu"));
  EXPECT_EQ(neu->Beschreibung(), QStringLiteral("Knopf"));
  EXPECT_FALSE(neu->UnVisible());
  EXPECT_TRUE(neu->CanUnVisible());
  const TWordItem* size = de->WordItems().GetItem(1);
  EXPECT_EQ(size->ID(), 1);
  EXPECT_EQ(size->Text(), QStringLiteral("Größe"));
  EXPECT_TRUE(size->Beschreibung().isEmpty());
  EXPECT_TRUE(size->UnVisible());
  EXPECT_FALSE(size->CanUnVisible());
  // Gw takes the word from the active language, which the loaded GUID has selected.
  EXPECT_EQ(languages.Gw(1), QStringLiteral("Größe"));

  // Writing the loaded list again must give the fixture byte for byte; a field that is read but
  // not written back would show here even if no line above checks it.
  EXPECT_EQ(saved(languages), fixture);

  // Through the text form and a file as well.
  TLanguages copy;
  ASSERT_TRUE(copy.LoadFromString(languages.SaveToString()));
  EXPECT_EQ(saved(copy), fixture);
  QTemporaryDir dir;
  const QString file = dir.filePath("Words.Lan");
  ASSERT_TRUE(languages.SaveToFile(file));
  EXPECT_EQ(testsupport::readFile(file), fixture);
  TLanguages fromFile;
  ASSERT_TRUE(fromFile.LoadFromFile(file));
  EXPECT_EQ(fromFile.ActiveLanguageIndex(), 0);
  EXPECT_EQ(fromFile.Gw(0), QStringLiteral("Neu"));
}

// A newer version is refused by LoadFromStream, which leaves the list empty. LoadFromFile still
// answers true for such a file and clears Changed; it answers false for a missing one. A caller
// therefore has to look at Count() to know whether words were loaded.
TEST(WordLists, Version2LoadsNoLanguageAndTheFileStillAnswersTrue) {
  TLanguages source;
  fill(source, {"Neu"});
  source.SetVersion(2);
  QTemporaryDir dir;
  const QString file = dir.filePath("New.Lan");
  ASSERT_TRUE(testsupport::writeFile(file, saved(source)));
  TLanguages languages;
  languages.Changed = true;
  EXPECT_FALSE(load(languages, saved(source)));
  EXPECT_EQ(languages.Count(), 0);
  TLanguages fromFile;
  fromFile.Changed = true;
  EXPECT_TRUE(fromFile.LoadFromFile(file));
  EXPECT_EQ(fromFile.Count(), 0);
  EXPECT_FALSE(fromFile.Changed);
  EXPECT_FALSE(fromFile.LoadFromFile(dir.filePath("missing.Lan")));
}

TEST(WordLists, LookUpsByNumberAndByText) {
  TLanguages empty;
  TLanguages words;
  QStringList texts;
  // Thirteen words give the valid numbers 0 to 12; the last is replaced by "Neu", so 12 and 13
  // test both sides of the upper bound.
  for (int i = 0; i < 13; ++i) texts << QStringLiteral("Wort %1").arg(i);
  texts[12] = QStringLiteral("Neu");
  fill(words, texts);
  struct Case {
    const char* name;
    TLanguages* list;
    int index;
    QString expected;
  };
  // The free function Gw takes a pointer and accepts null. An absent list, a list without
  // languages and a number out of range all give the same error text, so callers get something to
  // show in each case.
  const Case cases[] = {
      {"word 12", &words, 12, "Neu"},
      {"negative number", &words, -1, LanguageError},
      {"past the last word", &words, 13, LanguageError},
      {"no languages", &empty, 0, LanguageError},
      {"absent list", nullptr, 0, LanguageError},
  };
  for (const Case& c : cases) EXPECT_EQ(Gw(c.list, c.index), c.expected) << c.name;
  EXPECT_EQ(words.Gwa(12, {}), QStringLiteral("Neu"));

  // With this switch on, the number is put before the word: 12 gives "12Neu". The error text stays
  // without a number. The switch is program-wide and has to be turned off again, or later look-ups
  // would carry numbers too.
  ShowWordNumbers = true;
  EXPECT_EQ(words.Gw(12), QStringLiteral("12Neu"));
  EXPECT_EQ(Gw(nullptr, 12), LanguageError);
  ShowWordNumbers = false;

  TLanguages pattern;
  fill(pattern, {"%d von %s Mails"});
  // The arguments fill the placeholders in order: the integer 3 goes to %d and the string "7" to
  // %s.
  EXPECT_EQ(pattern.Gwa(0, {3, "7"}), QStringLiteral("3 von 7 Mails"));

  // The program-wide lists are absent: the default comes back.
  EXPECT_EQ(GwOfText(QStringLiteral("Neu"), QStringLiteral("Vorgabe")), QStringLiteral("Vorgabe"));
  // LibL points at a local list from here on and is set back to null below, before that list is
  // destroyed.
  LibL = &words;
  EXPECT_EQ(GwOfText(QStringLiteral("Neu"), QStringLiteral("Vorgabe")), QStringLiteral("Neu"));
  // Not found in LibL; AuxL and PrnL are absent, and the last list tried decides.
  EXPECT_EQ(GwOfText(QStringLiteral("Alt"), QStringLiteral("Vorgabe")), QStringLiteral("Vorgabe"));
  LibL = nullptr;
}

TEST(WordLists, VisibleMessages) {
  TLanguages languages;
  fill(languages, {"Meldung"});
  // A second language with one word, there to show that a visibility change reaches the same word
  // number in the other languages, not just in the active one.
  languages.Add()->WordItems().Add();
  EXPECT_TRUE(languages.WantVisibleMessage(0));
  // The list has only word 0, and a number without a word counts as not wanted.
  EXPECT_FALSE(languages.WantVisibleMessage(1));
  // Cleared, because the flag checked below must come from SetVisibleMessage and not from building
  // the list.
  languages.Changed = false;
  languages.SetVisibleMessage(0, false);
  EXPECT_TRUE(languages.Changed);
  EXPECT_FALSE(languages.WantVisibleMessage(0));
  EXPECT_TRUE(languages.GetItem(1)->WordItems().GetItem(0)->UnVisible());
}

TEST(WordLists, TextFormAndSingleLanguageImport) {
  TLanguages languages;
  fill(languages, {"A|B", "Zeile 1\r\nZeile 2"});
  languages.GetItem(0)->WordItems().GetItem(1)->SetCanUnVisible(true);
  EXPECT_EQ(languages.GetItem(0)->WordItems().Text(),
            QStringLiteral("0|A\u00FEB||0|0\r\n1|Zeile 1#>Zeile 2||0|1\r\n"));

  QTemporaryDir dir;
  const QString file = dir.filePath("de.txt");
  // Lines may end early: the second has no description and gets an empty one. Its ID 7 is kept as
  // written although the word stands at position 1, so ID and position can differ after this
  // import.
  ASSERT_TRUE(writeText(file, "0|Neu|Knopf\r\n7|Zeile 1#>Zeile 2\r\n"));
  TLanguages imported;
  TLanguage* first = imported.Add();
  ASSERT_TRUE(first->LoadFromFile(file));
  ASSERT_EQ(first->WordItems().Count(), 2);
  EXPECT_EQ(first->WordItems().GetItem(0)->Beschreibung(), QStringLiteral("Knopf"));
  const TWordItem* two = first->WordItems().GetItem(1);
  EXPECT_EQ(two->ID(), 7);
  EXPECT_EQ(two->Text(), QStringLiteral("Zeile 1\r\nZeile 2"));
  EXPECT_TRUE(two->Beschreibung().isEmpty());

  // A second language keeps no more lines than the first has words and takes the rest from it.
  const QString en = dir.filePath("en.txt");
  // Three lines against a first language of two words: the line with "b" is dropped. The third
  // language below has the opposite case, one line, and takes its second word from the first
  // language.
  ASSERT_TRUE(writeText(en, "0|New|Button\r\n1|a\r\n2|b\r\n"));
  TLanguage* second = imported.Add();
  ASSERT_TRUE(second->LoadFromFile(en));
  ASSERT_EQ(second->WordItems().Count(), 2);
  EXPECT_EQ(second->WordItems().GetItem(0)->Text(), QStringLiteral("New"));
  EXPECT_EQ(second->WordItems().GetItem(1)->Text(), QStringLiteral("a"));
  TLanguage* third = imported.Add();
  ASSERT_TRUE(writeText(dir.filePath("fr.txt"), "0|Nouveau\r\n"));
  ASSERT_TRUE(third->LoadFromFile(dir.filePath("fr.txt")));
  ASSERT_EQ(third->WordItems().Count(), 2);
  EXPECT_EQ(third->WordItems().GetItem(1)->Text(), QStringLiteral("Zeile 1\r\nZeile 2"));
}

TEST(WordLists, UpdateImportGrowsMovesAndSaves) {
  QTemporaryDir dir;
  const QString main = dir.filePath("Update");
  TLanguages languages(nullptr, dir.filePath("Lan"));
  QDir().mkpath(languages.LanguageFolder());
  fill(languages, {"a", "b", "c"});
  languages.GetItem(0)->SetName(QStringLiteral("German"));
  // Cleared, so that the file expected below is written because of the import alone.
  languages.Changed = false;

  // Word 5 does not exist in a list of three. The import grows the list to six words, puts
  // "Autofill" into 3 and 4 and the line's text into 5. As the word is new, it also takes the
  // flags 1 and 0 from the line.
  ASSERT_TRUE(writeText(main + "/German/Words.txt", "5|Neu|Knopf|1|0\r\n"));
  languages.CheckUpdates(main, QStringLiteral("Words"), true);
  // A reference into the first language. It is read again after later imports, so that language's
  // word list must stay in place when another language is added.
  const TWordItems& words = languages.GetItem(0)->WordItems();
  ASSERT_EQ(words.Count(), 6);
  for (int i : {3, 4}) {
    EXPECT_EQ(words.GetItem(i)->ID(), i);
    EXPECT_EQ(words.GetItem(i)->Text(), QStringLiteral("Autofill"));
    EXPECT_EQ(words.GetItem(i)->Beschreibung(), QStringLiteral("Autofill"));
  }
  EXPECT_EQ(words.GetItem(5)->Text(), QStringLiteral("Neu"));
  EXPECT_EQ(words.GetItem(5)->Beschreibung(), QStringLiteral("Knopf"));
  EXPECT_TRUE(words.GetItem(5)->UnVisible());
  EXPECT_FALSE(words.GetItem(5)->CanUnVisible());
  // Saved because it changed; "German" is never moved to "Recycle".
  const QString lan = languages.GetDefaultLanguageFileName(QStringLiteral("Words"));
  EXPECT_EQ(lan, dir.filePath("Lan") + "/Words.Lan");
  EXPECT_TRUE(QFile::exists(lan));
  EXPECT_TRUE(QFile::exists(main + "/German/Words.txt"));
  // The "Recycle" folder is made for "German" too, although its file stays where it was.
  EXPECT_TRUE(QDir(main + "/German/Recycle").exists());

  // The same line again changes only the texts; a new language folder is added, filled from
  // the first language and its file moved into "Recycle".
  ASSERT_TRUE(writeText(main + "/German/Words.txt", "5|Neu 2|Knopf 2|0|1\r\n"));
  // The byte A6, a broken bar, stands for "|" within a text, which could not be written there
  // itself because it separates the fields. The import turns it back: the word becomes "B | C".
  ASSERT_TRUE(writeText(main + "/English/Words.txt", "1|B \xA6 C\r\n"));
  // An older file already lies at the target; the check of its bytes below shows that the move
  // replaces it.
  ASSERT_TRUE(writeText(main + "/English/Recycle/Words.txt", "alt"));
  languages.CheckUpdates(main, QStringLiteral("Words"), true);
  EXPECT_EQ(words.GetItem(5)->Text(), QStringLiteral("Neu 2"));
  EXPECT_EQ(words.GetItem(5)->Beschreibung(), QStringLiteral("Knopf 2"));
  // The line now says 0 and 1, but a word that already exists keeps its flags.
  EXPECT_TRUE(words.GetItem(5)->UnVisible());
  EXPECT_FALSE(words.GetItem(5)->CanUnVisible());
  ASSERT_EQ(languages.Count(), 2);
  const TLanguage* english = languages.GetItem(1);
  EXPECT_EQ(english->Name(), QStringLiteral("English"));
  EXPECT_EQ(english->Verfasser(), QStringLiteral("Automatic Import"));
  ASSERT_EQ(english->WordItems().Count(), 6);
  EXPECT_EQ(english->WordItems().GetItem(1)->Text(), QStringLiteral("B | C"));
  // The folders go in sorted order: "English" took its copy before "German" changed word 5.
  EXPECT_EQ(english->WordItems().GetItem(5)->Text(), QStringLiteral("Neu"));
  EXPECT_FALSE(QFile::exists(main + "/English/Words.txt"));
  EXPECT_EQ(testsupport::readFile(main + "/English/Recycle/Words.txt"), QByteArray("1|B \xA6 C\r\n"));
  // The imported language does not become the active one.
  EXPECT_EQ(languages.ActiveLanguageIndex(), 0);

  // MoveFiles false leaves the file where it is.
  ASSERT_TRUE(writeText(main + "/English/Words.txt", "2|x\r\n"));
  languages.CheckUpdates(main, QStringLiteral("Words"), false);
  EXPECT_TRUE(QFile::exists(main + "/English/Words.txt"));
}

// The update import's log lines: a moved file, a kept one and a list that could not be saved.
TEST(WordLists, UpdateImportWritesItsLogLines) {
  QTemporaryDir dir;
  // The log has to be on before the import runs, as the lines are read from Logger->Rows()
  // afterwards.
  ASSERT_TRUE(startLog(dir));
  const QString main = dir.filePath("Update");
  // A language folder below a plain file: the list cannot be saved there.
  ASSERT_TRUE(testsupport::writeFile(dir.filePath("blocked"), "x"));
  TLanguages languages(nullptr, dir.filePath("blocked/Lan"));
  ASSERT_TRUE(writeText(main + "/German/Words.txt", "0|Neu\r\n"));
  ASSERT_TRUE(writeText(main + "/English/Words.txt", "0|New\r\n"));
  languages.CheckUpdates(main, QStringLiteral("Words"), true);
  // Joined into one text, so that contains() finds a message wherever it stands within its row.
  const QString rows = Logger->Rows().join(u'\n');
  const QString english = main + "/English/Words.txt";
  const QString german = main + "/German/Words.txt";
  EXPECT_TRUE(rows.contains("Move Languagefile " + english + " to " + main + "/English/Recycle/Words.txt"))
      << rows.toStdString();
  EXPECT_TRUE(
      rows.contains("Ignore Languagefile " + german + " move to " + main + "/German/Recycle/Words.txt"));
  // A failed save is only logged: CheckUpdates has still moved the English file, as the first line
  // shows.
  EXPECT_TRUE(rows.contains("Die Sprachendatei " + dir.filePath("blocked/Lan") +
                            "/Words.Lan konnte nicht erstellt werden!"));
  EXPECT_TRUE(rows.contains("TLanguages.CheckUpdates... Words"));
}

// A word number of an update file makes the language grow up to it; one past the highest
// accepted number, or a negative one, is logged and skipped instead of filling millions of
// words.
TEST(WordLists, UpdateImportSkipsWordNumbersOutOfRange) {
  QTemporaryDir dir;
  ASSERT_TRUE(startLog(dir));
  const QString main = dir.filePath("Update");
  TLanguages languages(nullptr, dir.filePath("Lan"));
  QDir().mkpath(languages.LanguageFolder());
  ASSERT_TRUE(
      writeText(main + "/German/Words.txt", "2000000000|Riesig\r\n-3|Negativ\r\n65536|Zu weit\r\n2|Gut\r\n"));
  languages.CheckUpdates(main, QStringLiteral("Words"), true);
  ASSERT_EQ(languages.Count(), 1);
  const TWordItems& words = languages.GetItem(0)->WordItems();
  // Only "2|Gut" is taken. It makes the new language grow to words 0, 1 and 2, and the three
  // rejected numbers add nothing.
  ASSERT_EQ(words.Count(), 3);
  EXPECT_EQ(words.GetItem(2)->Text(), QStringLiteral("Gut"));
  const QStringList& rows = Logger->Rows();
  // Exactly one row for each rejected number: a skipped line is reported, but not repeated.
  for (const char* number : {"2000000000", "-3", "65536"})
    EXPECT_EQ(
        rows.filter(QStringLiteral("ImportWords Wortnummer %1 au\u00DFerhalb von 0 bis 65535").arg(number))
            .size(),
        1)
        << number << "\n"
        << rows.join(u'\n').toStdString();

  // The highest accepted number still grows the list.
  ASSERT_TRUE(writeText(main + "/German/Words.txt", "65535|Letztes\r\n"));
  languages.CheckUpdates(main, QStringLiteral("Words"), true);
  // Numbers count from 0, so the highest one, 65535, gives 65536 words.
  ASSERT_EQ(words.Count(), 65536);
  EXPECT_EQ(words.GetItem(65535)->Text(), QStringLiteral("Letztes"));
}

// Counts and lengths from a file are checked against the bytes that remain before anything is
// allocated; every hostile input fails the load with one entry and never crashes.
TEST(WordLists, HostileFilesFailBounded) {
  TLanguages one;
  fill(one, {"Neu", "Alt"});
  const QByteArray good = saved(one);
  // Offsets in the one-language form (GUID of 32 characters, name "Language1").
  const int languageCount = 100 + 4 + 32 + 4;
  // The fields add up to 140 for the language count and 144 for the length of the name.
  const int nameLength = languageCount + 4;
  // From 144 on: name length 4, "Language1" 9, GUID length 4, GUID 32, two flag bytes, last edit
  // 8, length of the empty author 4, created 8. The word count therefore stands at 215.
  const int wordCount = nameLength + 4 + 9 + 4 + 32 + 2 + 8 + 4 + 8;
  // Overwrites four bytes of a copy in little-endian order, so 0x7FFFFFFF becomes FF FF FF 7F;
  // good itself stays as it is for the next case.
  auto patched = [&](int Offset, qint32 Value) {
    QByteArray b = good;
    for (int i = 0; i < 4; ++i) b[Offset + i] = char((quint32(Value) >> (8 * i)) & 0xFF);
    return b;
  };
  // Guards the offsets above: the two words must be found at 215. If the form changes, the test
  // stops here instead of patching other bytes.
  ASSERT_EQ(good.mid(wordCount, 4), testsupport::hex("02000000"));
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  // The cut cases end at different depths: nameLength + 6 leaves the length field and two of the
  // nine characters of the name, while taking off 980 bytes removes just the closing block, which
  // is still required.
  const Case cases[] = {
      {"language count past the end", patched(languageCount, 0x7FFFFFFF)},
      {"word count past the end", patched(wordCount, 0x7FFFFFFF)},
      {"name length past the end", patched(nameLength, 0x7FFFFFF0)},
      {"GUID length past the end", patched(100, 0x40000000)},
      {"cut inside the first language", good.left(nameLength + 6)},
      {"cut before the last reserved block", good.left(good.size() - 980)},
      {"only the reserved block", QByteArray(100, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so the count below covers the entries of one load only.
    testsupport::ProtocolCapture log;
    TLanguages languages;
    EXPECT_FALSE(load(languages, c.bytes));
    // One failure gives one entry, however deep in the nested lists the read error occurs.
    ASSERT_EQ(log.entries.size(), 1);
    EXPECT_TRUE(log.entries[0].text.startsWith("TLanguages.LoadFromStream... Stream-Lesefehler an Position "))
        << log.entries[0].text.toStdString();
    // The language being read when the bytes ran out may remain in the list, so a caller must not
    // use the contents after a failed load. A claimed count of 0x7FFFFFFF must not leave more than
    // that one behind.
    EXPECT_LE(languages.Count(), 1);
  }
  TLanguages emptyText;
  EXPECT_FALSE(emptyText.LoadFromString(QString()));
}

}  // namespace
