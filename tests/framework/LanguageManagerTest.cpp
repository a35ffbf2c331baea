// The user's language, the table of Windows locales and the background pictures.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>

#include "BackgroundImagesUtils.h"
#include "LanguageClas.h"
#include "LanguageManagerClass.h"

namespace {

// The identifiers in the order the table must hold them.
const char* const kTableOrder =
    "0436 041c 1401 3c01 0c01 0801 2c01 3401 3001 1001 1801 2001 4001 0401 2801 1c01 3801 2401 042b "
    "044d 082c 042c 042d 0423 0445 0402 0403 0c04 1404 0804 1004 0404 0827 041a 0405 0406 0465 0813 "
    "0413 0c09 2809 1009 2409 1809 2009 1409 3409 1c09 2c09 0809 0409 3009 0425 0438 0429 040b 080c "
    "0c0c 040c 140c 180c 100c 042f 0456 0437 0c07 0407 1407 1007 0807 0408 0447 040d 0439 040e 040f "
    "0421 0410 0810 0411 044b 043f 0457 0412 0440 0426 0427 083e 043e 044c 044e 0450 0414 0814 0448 "
    "0415 0416 0816 0446 0418 0419 044f 0c1a 081a 041b 0424 2c0a 400a 340a 240a 140a 1c0a 300a 440a "
    "100a 480a 080a 4c0a 180a 3c0a 280a 500a 040a 0c0a 380a 200a 0441 081d 041d 045a 0449 0444 044a "
    "041e 041f 0422 0420 0820 0843 0443 042a";

}  // namespace

// Splits each row at its semicolons and checks the five parts by position, so
// "0407;German;Germany;1252;DEU" gives f[0] = "0407" up to f[4] = "DEU". Row i must carry
// identifier i of kTableOrder, so inserting, dropping or moving a row fails here. The other tests
// rely on fixed positions such as 0, 65 and 140.
TEST(CountriesManager, TableHasTheRowsInOrderWithTheQuotedOnesAsWritten) {
  TCountriesManager m;
  // The literals are joined by the compiler into one string. Each but the last ends in a blank;
  // without it two identifiers would fuse into one and the count below would be 140.
  const QList<QByteArray> order = QByteArray(kTableOrder).split(' ');
  // Both sizes are asserted, not just expected, because the loop reads both lists up to index 140.
  ASSERT_EQ(m.CountryList.size(), 141);
  ASSERT_EQ(order.size(), 141);
  for (int i = 0; i < 141; ++i) {
    const QList<QByteArray> f = m.CountryList[i].split(';');
    ASSERT_EQ(f.size(), 5) << m.CountryList[i].constData();
    EXPECT_EQ(f[0], order[i]) << i;
    for (const QByteArray& field : f) EXPECT_FALSE(field.isEmpty()) << m.CountryList[i].constData();
    EXPECT_EQ(f[4].size(), 3) << m.CountryList[i].constData();
    bool number = false;
    f[3].toInt(&number);
    const bool bengaliOrOriya = f[1] == "Bengali" || f[1] == "Oriya";
    // The conditional binds weaker than the "or", so this reads as two separate rules: a Bengali
    // or Oriya row must hold "fehlt" and would fail even with a number, while the other rows need
    // a number or "Unicode only".
    EXPECT_TRUE(bengaliOrOriya ? f[3] == "fehlt" : number || f[3] == "Unicode only")
        << m.CountryList[i].constData();
  }
  // The set holds whole rows, so a lookup compares all five fields byte for byte. The loop above
  // checks form and order but not the wording of names.
  const QSet<QByteArray> rows(m.CountryList.begin(), m.CountryList.end());
  for (const char* quoted :
       {"0407;German;Germany;1252;DEU", "0c07;German;Austria;1252;DEA", "0807;German;Switzerland;1252;DES",
        "0409;English;United States;1252;USA", "042a;Vietnamese;Viet Nam;1258;VIT"})
    EXPECT_TRUE(rows.contains(quoted)) << quoted;
  // Names must be unique, or CodeOfName could not find the later one.
  QSet<QByteArray> names;
  // Upper case is applied first because CodeOfName ignores case: two names that differ in case
  // alone would count as one here and leave fewer than 141.
  for (int i = 0; i < 141; ++i) names.insert(m.NameOfIndex(i, false).toUpper());
  EXPECT_EQ(names.size(), 141);
}

TEST(CountriesManager, LookUpsByIndexNameAndCode) {
  TCountriesManager m;
  EXPECT_EQ(m.CodeOfName("german (germany)"), "0407");
  EXPECT_EQ(m.CodeOfName("GERMAN (AUSTRIA)"), "0c07");
  // The bare language is no name to search for. The rows 0407, 0c07 and 0807 are all German, so
  // the country in brackets is what makes a name lead to one code.
  EXPECT_EQ(m.CodeOfName("German"), "");
  EXPECT_EQ(m.NameOfCode("0407"), "German");
  EXPECT_EQ(m.NameOfCode("0407", true), "German (Germany)");
  // Codes compare exactly.
  EXPECT_EQ(m.NameOfCode("0C07"), "");
  EXPECT_EQ(m.IndexOfCountyCode("0C07"), -1);
  // The position counts from 0 in the table's order: in kTableOrder, 65 identifiers stand before
  // 0c07. The same code in upper case is unknown and gives -1, just as NameOfCode gives an empty
  // name for it.
  EXPECT_EQ(m.IndexOfCountyCode("0c07"), 65);
  EXPECT_EQ(m.CodeOfGerman(), "0407");

  // The start values differ from the expected results, so a call that returned true without
  // filling both variables would be noticed.
  QByteArray code = "x", name = "y";
  EXPECT_TRUE(m.CodeAndNameOfIndex(0, code, name));
  EXPECT_EQ(code, "0436");
  EXPECT_EQ(name, "Afrikaans (South Africa)");
  // These are the nearest values outside the valid range 0 to 140. What code and name hold after a
  // failed call is not checked, so callers should go by the return value.
  for (int outside : {-1, 141}) {
    EXPECT_FALSE(m.CodeAndNameOfIndex(outside, code, name));
    EXPECT_EQ(m.CodeOfIndex(outside), "");
    EXPECT_EQ(m.NameOfIndex(outside, true), "");
  }
  // The flag works the other way round than in NameOfCode: true leaves the country out here, while
  // NameOfCode("0407", true) adds it. Swapping one call for the other means inverting the flag.
  EXPECT_EQ(m.NameOfIndex(140, true), "Vietnamese");
  EXPECT_EQ(m.NameOfIndex(140, false), "Vietnamese (Viet Nam)");

  // Splitting the names at semicolons gives the right count because no name contains one; a
  // semicolon within a name would also break the rows themselves.
  const QList<QByteArray> names = m.Names().split(';');
  ASSERT_EQ(names.size(), 141);
  EXPECT_EQ(names[1], "Albanian (Albania)");
  const QByteArray items = m.ItemsToString();
  EXPECT_TRUE(items.startsWith("Afrikaans (South Africa)|0436;Albanian (Albania)|041c;"));
  EXPECT_TRUE(items.endsWith("Vietnamese (Viet Nam)|042a"));
  // 141 entries need 140 separators. A semicolon after the last entry would raise the count to
  // 141, and whoever splits the text would get an empty entry at the end.
  EXPECT_EQ(items.count(';'), 140);
  EXPECT_EQ(m.NamesAndCodesToString(), items);
}

TEST(CountriesManager, FillComboboxSelectsTheActiveCountry) {
  TCountriesManager m;
  QComboBox box;
  QStringList items;
  // With either target missing nothing is filled, not even the one that was given: the list stays
  // empty in the first call and the box in the second.
  m.FillCombobox(nullptr, &items, "0407");
  m.FillCombobox(&box, nullptr, "0407");
  EXPECT_TRUE(items.isEmpty());
  EXPECT_EQ(box.count(), 0);

  m.FillCombobox(&box, &items, "0807");
  ASSERT_EQ(items.size(), 141);
  EXPECT_EQ(box.count(), 141);
  EXPECT_EQ(box.currentIndex(), m.IndexOfCountyCode("0807"));
  EXPECT_EQ(box.currentText(), QStringLiteral("German (Switzerland)"));
  // "ffff" is in no row, so the box must end without a selection. Neither the Swiss entry chosen
  // by the previous call nor the first entry, which Qt selects by itself when an empty box gets
  // items, may remain.
  m.FillCombobox(&box, &items, "ffff");
  EXPECT_EQ(box.currentIndex(), -1);
}

// Python's locale module (Debian's own interpreter, fixture written once by
// data/windows_locales.py) knows every identifier of the table but 0827; its names are
// language_COUNTRY with ISO codes, which the table's English names are mapped to here.
TEST(CountriesManager, LanguagesAndCountriesAgreeWithPythonsWindowsLocales) {
  QFile file(QStringLiteral(VELMORA_SOURCE_DIR "/tests/framework/data/windows_locales.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Text that is not valid JSON gives an empty object instead of an error. The size check below
  // then stops the test, which would otherwise report the rows one after the other as unknown.
  const QJsonObject python = QJsonDocument::fromJson(file.readAll()).object();
  ASSERT_GT(python.size(), 141);

  // The keys are spelled as in the second field of a row, the values as in the part of Python's
  // name before the underscore. That is why some have three letters, such as "kok" for Konkani.
  const QMap<QByteArray, QString> language{
      {"Afrikaans", "af"}, {"Albanian", "sq"},   {"Arabic", "ar"},     {"Armenian", "hy"},
      {"Assamese", "as"},  {"Azeri", "az"},      {"Basque", "eu"},     {"Belarusian", "be"},
      {"Bengali", "bn"},   {"Bulgarian", "bg"},  {"Catalan", "ca"},    {"Chinese", "zh"},
      {"Croatian", "hr"},  {"Czech", "cs"},      {"Danish", "da"},     {"Divehi", "div"},
      {"Dutch", "nl"},     {"English", "en"},    {"Estonian", "et"},   {"Faroese", "fo"},
      {"Farsi", "fa"},     {"Finnish", "fi"},    {"French", "fr"},     {"FYRO Macedonian", "mk"},
      {"Galician", "gl"},  {"Georgian", "ka"},   {"German", "de"},     {"Greek", "el"},
      {"Gujarati", "gu"},  {"Hebrew", "he"},     {"Hindi", "hi"},      {"Hungarian", "hu"},
      {"Icelandic", "is"}, {"Indonesian", "id"}, {"Italian", "it"},    {"Japanese", "ja"},
      {"Kannada", "kn"},   {"Kazakh", "kk"},     {"Konkani", "kok"},   {"Korean", "ko"},
      {"Kyrgyz", "ky"},    {"Latvian", "lv"},    {"Lithuanian", "lt"}, {"Malay", "ms"},
      {"Malayalam", "ml"}, {"Marathi", "mr"},    {"Mongolian", "mn"},  {"Norwegian", "no"},
      {"Oriya", "or"},     {"Polish", "pl"},     {"Portuguese", "pt"}, {"Punjabi", "pa"},
      {"Romanian", "ro"},  {"Russian", "ru"},    {"Sanskrit", "sa"},   {"Serbian", "sr"},
      {"Slovak", "sk"},    {"Slovenian", "sl"},  {"Spanish", "es"},    {"Swahili", "sw"},
      {"Swedish", "sv"},   {"Syriac", "syr"},    {"Tamil", "ta"},      {"Tatar", "tt"},
      {"Telugu", "te"},    {"Thai", "th"},       {"Turkish", "tr"},    {"Ukrainian", "uk"},
      {"Urdu", "ur"},      {"Uzbek", "uz"},      {"Vietnamese", "vi"},
  };
  // The country or region without the bracket of script or variant.
  const QMap<QByteArray, QString> country{
      {"South Africa", "ZA"},
      {"Albania", "AL"},
      {"Algeria", "DZ"},
      {"Bahrain", "BH"},
      {"Egypt", "EG"},
      {"Iraq", "IQ"},
      {"Jordan", "JO"},
      {"Kuwait", "KW"},
      {"Lebanon", "LB"},
      {"Libya", "LY"},
      {"Morocco", "MA"},
      {"Oman", "OM"},
      {"Qatar", "QA"},
      {"Saudi Arabia", "SA"},
      {"Syria", "SY"},
      {"Tunisia", "TN"},
      {"U.A.E.", "AE"},
      {"Yemen", "YE"},
      {"Armenia", "AM"},
      {"India", "IN"},
      {"Azerbaijan", "AZ"},
      {"Spain", "ES"},
      {"Belarus", "BY"},
      {"Bulgaria", "BG"},
      {"Hong Kong SAR", "HK"},
      {"Macao SAR", "MO"},
      {"PRC", "CN"},
      {"Singapore", "SG"},
      {"Taiwan", "TW"},
      {"Lithuania", "LT"},
      {"Croatia", "HR"},
      {"Czech Republic", "CZ"},
      {"Denmark", "DK"},
      {"Maldives", "MV"},
      {"Belgium", "BE"},
      {"Netherlands", "NL"},
      {"Australia", "AU"},
      {"Belize", "BZ"},
      {"Canada", "CA"},
      {"Caribbean", "CB"},
      {"Ireland", "IE"},
      {"Jamaica", "JM"},
      {"New Zealand", "NZ"},
      {"Philippines", "PH"},
      {"Trinidad", "TT"},
      {"United Kingdom", "GB"},
      {"United States", "US"},
      {"Zimbabwe", "ZW"},
      {"Estonia", "EE"},
      {"Faroe Islands", "FO"},
      {"Iran", "IR"},
      {"Finland", "FI"},
      {"France", "FR"},
      {"Luxembourg", "LU"},
      {"Monaco", "MC"},
      {"Switzerland", "CH"},
      {"Former Yugoslav Republic of Macedonia", "MK"},
      {"Georgia", "GE"},
      {"Austria", "AT"},
      {"Germany", "DE"},
      {"Liechtenstein", "LI"},
      {"Greece", "GR"},
      {"Israel", "IL"},
      {"Hungary", "HU"},
      {"Iceland", "IS"},
      {"Indonesia", "ID"},
      {"Italy", "IT"},
      {"Japan", "JP"},
      {"Kazakhstan", "KZ"},
      {"Korea", "KR"},
      {"Kyrgyzstan", "KG"},
      {"Latvia", "LV"},
      {"Brunei Darussalam", "BN"},
      {"Malaysia", "MY"},
      {"Mongolia", "MN"},
      {"Norway", "NO"},
      {"Poland", "PL"},
      {"Brazil", "BR"},
      {"Portugal", "PT"},
      {"Romania", "RO"},
      {"Russia", "RU"},
      {"Serbia", "RS"},
      {"Slovakia", "SK"},
      {"Slovenia", "SI"},
      {"Argentina", "AR"},
      {"Bolivia", "BO"},
      {"Chile", "CL"},
      {"Colombia", "CO"},
      {"Costa Rica", "CR"},
      {"Dominican Republic", "DO"},
      {"Ecuador", "EC"},
      {"El Salvador", "SV"},
      {"Guatemala", "GT"},
      {"Honduras", "HN"},
      {"Mexico", "MX"},
      {"Nicaragua", "NI"},
      {"Panama", "PA"},
      {"Paraguay", "PY"},
      {"Peru", "PE"},
      {"Puerto Rico", "PR"},
      {"Uruguay", "UY"},
      {"Venezuela", "VE"},
      {"Kenya", "KE"},
      {"Sweden", "SE"},
      {"Thailand", "TH"},
      {"Turkey", "TR"},
      {"Ukraine", "UA"},
      {"Pakistan", "PK"},
      {"Uzbekistan", "UZ"},
      {"Viet Nam", "VN"},
  };
  // Where Python's name differs from the ISO codes of the table's language and country.
  const QMap<QByteArray, QString> differences{
      // Jamaica and Uruguay: Python keeps the old Windows region codes JA and UR, ISO 3166
      // has JM and UY.
      {"2009", "en_JA"},
      {"380a", "es_UR"},
      // Serbia: Python names both scripts with the former code SP (Serbia and Montenegro);
      // ISO 3166 now has RS.
      {"0c1a", "sr_SP"},
      {"081a", "sr_SP"},
      // Norwegian: Python names the two written forms by their own language codes.
      {"0414", "nb_NO"},
      {"0814", "nn_NO"},
  };

  TCountriesManager m;
  int compared = 0;
  for (int i = 0; i < m.CountryList.size(); ++i) {
    const QList<QByteArray> f = m.CountryList[i].split(';');
    const QString id = QString::fromLatin1(f[0]);
    if (!python.contains(id)) {
      // A row missing from the fixture is accepted for this one identifier. Any other gap fails
      // here and also lowers the count checked at the end.
      EXPECT_EQ(f[0], "0827") << "only Lithuanian classic is unknown to Python";
      continue;
    }
    ++compared;
    const QString pythonName = python.value(id).toString();
    QByteArray place = f[2];
    // Cuts a place at the blank before its bracket, so "Serbia (Latin)" would become "Serbia" and
    // find its country code. indexOf gives -1 where there is no bracket, and the name then stays
    // whole.
    if (const int bracket = place.indexOf(" ("); bracket > 0) place.truncate(bracket);
    // Both lookups are asserted first because a constant QMap answers an unknown key with an empty
    // string. The expected name would then be something like "_DE", which hides the real cause.
    ASSERT_TRUE(language.contains(f[1])) << f[1].constData();
    ASSERT_TRUE(country.contains(place)) << place.constData();
    // For row 0407 this joins "de" for German and "DE" for Germany to "de_DE".
    const QString expected = language[f[1]] + QLatin1Char('_') + country[place];
    if (differences.contains(f[0])) {
      EXPECT_EQ(pythonName, differences[f[0]]) << id.toStdString();
      // Keeps the list of differences from going stale. For 2009 the table leads to "en_JM" and
      // Python says "en_JA"; should Python ever change to "en_JM", both expectations fail and the
      // entry has to go.
      EXPECT_NE(pythonName, expected) << "no longer a difference: " << id.toStdString();
    } else {
      EXPECT_EQ(pythonName, expected) << id.toStdString();
    }
  }
  // 141 rows less 0827. If Python came to know that one too, the count would be 141 and this line
  // would ask for an update.
  EXPECT_EQ(compared, 140);
}

TEST(LanguageManager, UsersLanguageIsGermanWhateverTheMachinesLocale) {
  TLanguageManager m;
  // The counter belongs to the class, not to the object, so calls made by earlier tests are in it.
  // Comparing with the value before makes the result independent of the test order.
  const int before = TLanguageManager::LandNameQueries;
  EXPECT_EQ(m.LandName(), "German");
  EXPECT_EQ(m.LandName(), "German");
  // Two calls raise the counter by one: the second is answered without another query.
  EXPECT_EQ(TLanguageManager::LandNameQueries, before + 1);

  EXPECT_EQ(m.GetWindowsLanguage(LOCALE_SENGLANGUAGE), "German");
  EXPECT_EQ(m.GetWindowsLanguage(LOCALE_SENGCOUNTRY), "Germany");
  EXPECT_EQ(m.GetWindowsLanguage(LOCALE_ILANGUAGE), "0407");
  EXPECT_EQ(m.GetWindowsLanguage(LOCALE_SNATIVELANGNAME), "Deutsch");
  EXPECT_EQ(m.GetWindowsLanguage(LOCALE_SDECIMAL), ",");
  EXPECT_EQ(m.GetWindowsLanguage(LOCALE_STHOUSAND), ".");
  EXPECT_EQ(m.GetWindowsLanguage(LOCALE_SSHORTDATE), "dd.MM.yyyy");
  EXPECT_EQ(m.GetWindowsLanguage(LOCALE_SDAYNAME1), "Montag");
  // The day names have consecutive numbers that start with Monday, so adding 6 reaches Sunday. The
  // month names below work alike, where adding 2 to January gives March.
  EXPECT_EQ(m.GetWindowsLanguage(LOCALE_SDAYNAME1 + 6), "Sonntag");
  EXPECT_EQ(m.GetWindowsLanguage(LOCALE_SABBREVDAYNAME1), "Mo");
  // März in the system code page.
  EXPECT_EQ(m.GetWindowsLanguage(LOCALE_SMONTHNAME1 + 2), "M\xE4rz");
  // The euro sign is the single byte 80 in Windows-1252, whereas UTF-8 would need three bytes.
  EXPECT_EQ(m.GetWindowsLanguage(LOCALE_SCURRENCY), "\x80");
  EXPECT_EQ(m.GetWindowsLanguage(LOCALE_SINTLSYMBOL), "EUR");
  EXPECT_EQ(m.GetWindowsLanguage(LOCALE_SNAME), "de-DE");
  // A type without a counterpart.
  EXPECT_EQ(m.GetWindowsLanguage(0x0060), "");
}

TEST(LanguageManager, GlobalWordsReplaceTheFixedTextsOnlyWhenTheListExists) {
  TLanguageManager m;
  // The texts are global and shared with the other tests, so they are copied here and put back
  // before the translated ones are compared.
  const TBaseFixedTexts saved = BaseFixedTexts;
  ASSERT_EQ(LibL, nullptr);
  m.TranslateGlobalWords();
  EXPECT_EQ(BaseFixedTexts.ShortDayNames[0], QStringLiteral("Mo"));
  EXPECT_EQ(BaseFixedTexts.Oder, QStringLiteral("Oder"));
  m.WantVisibleMessageEX(nullptr, 3);

  TLanguages words;
  TLanguage* english = words.Add();
  words.SetActiveLanguageGUID(english->GUID());
  // Word i reads "w" followed by i, so each text compared below tells which index it was taken
  // from. The loop includes 1052 because that is the highest index checked, the one for NEIN.
  for (int i = 0; i <= 1052; ++i) english->WordItems().Add()->SetText(QStringLiteral("w%1").arg(i));
  LibL = &words;
  m.TranslateGlobalWords();
  m.WantVisibleMessageEXEX(LibL, 5, {1});
  // The list is a local variable, so the global pointer must be cleared before the test ends; left
  // set, it would point to a destroyed object.
  LibL = nullptr;
  const TBaseFixedTexts translated = BaseFixedTexts;
  BaseFixedTexts = saved;
  // The short day names come from seven consecutive words, 753 for Monday to 759 for Sunday, and
  // the long ones from 116 to 122.
  EXPECT_EQ(translated.ShortDayNames[0], QStringLiteral("w753"));
  EXPECT_EQ(translated.ShortDayNames[6], QStringLiteral("w759"));
  EXPECT_EQ(translated.LongDayNames[0], QStringLiteral("w116"));
  EXPECT_EQ(translated.LongDayNames[6], QStringLiteral("w122"));
  EXPECT_EQ(translated.JA, QStringLiteral("w1051"));
  EXPECT_EQ(translated.NEIN, QStringLiteral("w1052"));
  // Names that differ only in case are separate texts with separate words: Ja is word 368 but JA
  // is 1051, and oder is 298 but Oder is 1012.
  EXPECT_EQ(translated.Ja, QStringLiteral("w368"));
  EXPECT_EQ(translated.Nein, QStringLiteral("w1010"));
  EXPECT_EQ(translated.und, QStringLiteral("w297"));
  EXPECT_EQ(translated.oder, QStringLiteral("w298"));
  EXPECT_EQ(translated.Und, QStringLiteral("w1011"));
  EXPECT_EQ(translated.Oder, QStringLiteral("w1012"));
}

TEST(BackgroundImages, FoundByFileNameWithoutRegardToCase) {
  TBackgroundImages list;
  EXPECT_EQ(list.BackgroundImageOfFileName("a.png"), nullptr);
  TBackgroundImage* a = list.Add();
  a->FileName = "/Bilder/Wiese.PNG";
  TBackgroundImage* b = list.Add();
  b->FileName = "/Bilder/\xC4pfel.png";  // Äpfel in the system code page
  EXPECT_EQ(list.BackgroundImageOfFileName("/bilder/wiese.png"), a);
  // The umlaut differs in case too, E4 against C4. A comparison that folds only the letters A to Z
  // would miss this picture.
  EXPECT_EQ(list.BackgroundImageOfFileName("/BILDER/\xE4PFEL.PNG"), b);
  // The whole name has to match; the path without its extension finds nothing.
  EXPECT_EQ(list.BackgroundImageOfFileName("/Bilder/Wiese"), nullptr);
  TBackgroundImage copy(nullptr);
  copy.FileName = "neu.png";
  copy.Bitmap = QPixmap(4, 3);
  list.SetItem(0, copy);
  // Index 7 lies outside the two entries. The call must be ignored: it neither fails nor lengthens
  // the list, as the count of 2 at the end shows.
  list.SetItem(7, copy);
  EXPECT_EQ(list.GetItem(0)->FileName, "neu.png");
  EXPECT_EQ(list.GetItem(0)->Bitmap.size(), QSize(4, 3));
  // The list has entries 0 and 1, so 2 is the first index past the end and gives null.
  EXPECT_EQ(list.GetItem(2), nullptr);
  EXPECT_EQ(list.Count(), 2);
}
