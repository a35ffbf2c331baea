/*
 * Answers Windows-style locale queries for a fixed German locale, refreshes the program's shared
 * fixed words from the loaded word list, and looks up countries in a built-in table. Locale values
 * are built as QStrings and leave as code page 1252 bytes. The word refresh writes into the global
 * BaseFixedTexts and depends on the global LibL being set beforehand. The country side copies the
 * table into CountryList once, at construction. From then on a row's position is the index that
 * links its code, its name and its place in the texts and combo boxes built from the list.
 */
#include "LanguageManagerClass.h"

#include <QComboBox>
#include <QLocale>
#include <QStringList>

#include "Cp1252.h"
#include "LanguageClas.h"
#include "LoggerUtils.h"
#include "PropMannagerUtils.h"

TBaseFixedTexts BaseFixedTexts;
TLanguageManager* LanguageManager = nullptr;
TCountriesManager* CountriesManager = nullptr;
// Counts how often LandName had to work out its answer. It is static, so several managers would
// add to the same number.
int TLanguageManager::LandNameQueries = 0;

namespace {

// The locale is fixed to German in Germany and does not follow the machine's settings. The
// function-local static is built on the first call and then shared, so handing out a reference is
// valid for the rest of the run.
const QLocale& userLocale() {
  static const QLocale locale(QLocale::German, QLocale::Germany);
  return locale;
}

// Windows' abbreviated day names carry no full stop; the locale's short ones may.
QString withoutFullStop(QString Text) {
  // One stop at the end is removed, so "Mo." becomes "Mo"; a text without one passes unchanged.
  if (Text.endsWith(QLatin1Char('.'))) Text.chop(1);
  return Text;
}

// The published Windows locales: code, language, country or region, ANSI code page,
// abbreviation.
const char* const kCountries[] = {
    "0436;Afrikaans;South Africa;1252;AFK",
    "041c;Albanian;Albania;1250;SQI",
    "1401;Arabic;Algeria;1256;ARG",
    "3c01;Arabic;Bahrain;1256;ARH",
    "0c01;Arabic;Egypt;1256;ARE",
    "0801;Arabic;Iraq;1256;ARI",
    "2c01;Arabic;Jordan;1256;ARJ",
    "3401;Arabic;Kuwait;1256;ARK",
    "3001;Arabic;Lebanon;1256;ARB",
    "1001;Arabic;Libya;1256;ARL",
    "1801;Arabic;Morocco;1256;ARM",
    "2001;Arabic;Oman;1256;ARO",
    "4001;Arabic;Qatar;1256;ARQ",
    "0401;Arabic;Saudi Arabia;1256;ARA",
    "2801;Arabic;Syria;1256;ARS",
    "1c01;Arabic;Tunisia;1256;ART",
    "3801;Arabic;U.A.E.;1256;ARU",
    "2401;Arabic;Yemen;1256;ARY",
    "042b;Armenian;Armenia;Unicode only;HYE",
    "044d;Assamese;India;Unicode only;ASM",
    "082c;Azeri;Azerbaijan (Cyrillic);1251;AZC",
    "042c;Azeri;Azerbaijan (Latin);1254;AZE",
    "042d;Basque;Spain;1252;EUQ",
    "0423;Belarusian;Belarus;1251;BEL",
    "0445;Bengali;India;fehlt;BNG",
    "0402;Bulgarian;Bulgaria;1251;BGR",
    "0403;Catalan;Spain;1252;CAT",
    "0c04;Chinese;Hong Kong SAR;950;ZHH",
    "1404;Chinese;Macao SAR;950;ZHM",
    "0804;Chinese;PRC;936;CHS",
    "1004;Chinese;Singapore;936;ZHI",
    "0404;Chinese;Taiwan;950;CHT",
    "0827;Lithuanian;Lithuania (Classic);1257;LTC",
    "041a;Croatian;Croatia;1250;HRV",
    "0405;Czech;Czech Republic;1250;CSY",
    "0406;Danish;Denmark;1252;DAN",
    "0465;Divehi;Maldives;Unicode only;DIV",
    "0813;Dutch;Belgium;1252;NLB",
    "0413;Dutch;Netherlands;1252;NLD",
    "0c09;English;Australia;1252;ENA",
    "2809;English;Belize;1252;ENL",
    "1009;English;Canada;1252;ENC",
    "2409;English;Caribbean;1252;ENB",
    "1809;English;Ireland;1252;ENI",
    "2009;English;Jamaica;1252;ENJ",
    "1409;English;New Zealand;1252;ENZ",
    "3409;English;Philippines;1252;ENP",
    "1c09;English;South Africa;1252;ENS",
    "2c09;English;Trinidad;1252;ENT",
    "0809;English;United Kingdom;1252;ENG",
    "0409;English;United States;1252;USA",
    "3009;English;Zimbabwe;1252;ENW",
    "0425;Estonian;Estonia;1257;ETI",
    "0438;Faroese;Faroe Islands;1252;FOS",
    "0429;Farsi;Iran;1256;FAR",
    "040b;Finnish;Finland;1252;FIN",
    "080c;French;Belgium;1252;FRB",
    "0c0c;French;Canada;1252;FRC",
    "040c;French;France;1252;FRA",
    "140c;French;Luxembourg;1252;FRL",
    "180c;French;Monaco;1252;FRM",
    "100c;French;Switzerland;1252;FRS",
    "042f;FYRO Macedonian;Former Yugoslav Republic of Macedonia;1251;MKI",
    "0456;Galician;Spain;1252;GLC",
    "0437;Georgian;Georgia;Unicode only;KAT",
    "0c07;German;Austria;1252;DEA",
    "0407;German;Germany;1252;DEU",
    "1407;German;Liechtenstein;1252;DEC",
    "1007;German;Luxembourg;1252;DEL",
    "0807;German;Switzerland;1252;DES",
    "0408;Greek;Greece;1253;ELL",
    "0447;Gujarati;India;Unicode only;GUJ",
    "040d;Hebrew;Israel;1255;HEB",
    "0439;Hindi;India;Unicode only;HIN",
    "040e;Hungarian;Hungary;1250;HUN",
    "040f;Icelandic;Iceland;1252;ISL",
    "0421;Indonesian;Indonesia;1252;IND",
    "0410;Italian;Italy;1252;ITA",
    "0810;Italian;Switzerland;1252;ITS",
    "0411;Japanese;Japan;932;JPN",
    "044b;Kannada;India;Unicode only;KAN",
    "043f;Kazakh;Kazakhstan;1251;KKZ",
    "0457;Konkani;India;Unicode only;KNK",
    "0412;Korean;Korea;949;KOR",
    "0440;Kyrgyz;Kyrgyzstan;1251;KYR",
    "0426;Latvian;Latvia;1257;LVI",
    "0427;Lithuanian;Lithuania;1257;LTH",
    "083e;Malay;Brunei Darussalam;1252;MSB",
    "043e;Malay;Malaysia;1252;MSL",
    "044c;Malayalam;India;Unicode only;MYM",
    "044e;Marathi;India;Unicode only;MAR",
    "0450;Mongolian;Mongolia;1251;MON",
    "0414;Norwegian;Norway (Bokmal);1252;NOR",
    "0814;Norwegian;Norway (Nynorsk);1252;NON",
    "0448;Oriya;India;fehlt;ORI",
    "0415;Polish;Poland;1250;PLK",
    "0416;Portuguese;Brazil;1252;PTB",
    "0816;Portuguese;Portugal;1252;PTG",
    "0446;Punjabi;India;Unicode only;PAN",
    "0418;Romanian;Romania;1250;ROM",
    "0419;Russian;Russia;1251;RUS",
    "044f;Sanskrit;India;Unicode only;SAN",
    "0c1a;Serbian;Serbia (Cyrillic);1251;SRB",
    "081a;Serbian;Serbia (Latin);1250;SRL",
    "041b;Slovak;Slovakia;1250;SKY",
    "0424;Slovenian;Slovenia;1250;SLV",
    "2c0a;Spanish;Argentina;1252;ESS",
    "400a;Spanish;Bolivia;1252;ESB",
    "340a;Spanish;Chile;1252;ESL",
    "240a;Spanish;Colombia;1252;ESO",
    "140a;Spanish;Costa Rica;1252;ESC",
    "1c0a;Spanish;Dominican Republic;1252;ESD",
    "300a;Spanish;Ecuador;1252;ESF",
    "440a;Spanish;El Salvador;1252;ESE",
    "100a;Spanish;Guatemala;1252;ESG",
    "480a;Spanish;Honduras;1252;ESH",
    "080a;Spanish;Mexico;1252;ESM",
    "4c0a;Spanish;Nicaragua;1252;ESI",
    "180a;Spanish;Panama;1252;ESA",
    "3c0a;Spanish;Paraguay;1252;ESZ",
    "280a;Spanish;Peru;1252;ESR",
    "500a;Spanish;Puerto Rico;1252;ESU",
    "040a;Spanish;Spain (Traditional Sort);1252;ESP",
    "0c0a;Spanish;Spain (International Sort);1252;ESN",
    "380a;Spanish;Uruguay;1252;ESY",
    "200a;Spanish;Venezuela;1252;ESV",
    "0441;Swahili;Kenya;1252;SWK",
    "081d;Swedish;Finland;1252;SVF",
    "041d;Swedish;Sweden;1252;SVE",
    "045a;Syriac;Syria;Unicode only;SYR",
    "0449;Tamil;India;Unicode only;TAM",
    "0444;Tatar;Russia;1251;TTT",
    "044a;Telugu;India;Unicode only;TEL",
    "041e;Thai;Thailand;874;THA",
    "041f;Turkish;Turkey;1254;TRK",
    "0422;Ukrainian;Ukraine;1251;UKR",
    "0420;Urdu;Pakistan;1256;URD",
    "0820;Urdu;India;1256;URI",
    "0843;Uzbek;Uzbekistan (Cyrillic);1251;UZB",
    "0443;Uzbek;Uzbekistan (Latin);1254;UZB",
    "042a;Vietnamese;Viet Nam;1258;VIT",
};

}  // namespace

// Finds the value for one Windows LCTYPE number. Day and month names are recognised first as runs
// of consecutive numbers, then the switch handles the single values. A number known to neither
// gives an empty result, which a caller cannot tell from a value that is itself empty.
QByteArray TLanguageManager::GetWindowsLanguage(quint32 LCTYPE) {
  const QLocale& l = userLocale();
  QString value;
  if (LCTYPE >= LOCALE_SDAYNAME1 && LCTYPE < LOCALE_SDAYNAME1 + 7) {
    // Windows numbers its day names from Monday and Qt counts Monday as 1, so the offset plus 1 is
    // Qt's day. LOCALE_SDAYNAME1 + 2 gives day 3, "Mittwoch". The upper bound is exclusive: + 6 is
    // Sunday, and + 7 no longer belongs to this run.
    value = l.dayName(int(LCTYPE - LOCALE_SDAYNAME1) + 1, QLocale::LongFormat);
  } else if (LCTYPE >= LOCALE_SABBREVDAYNAME1 && LCTYPE < LOCALE_SABBREVDAYNAME1 + 7) {
    value = withoutFullStop(l.dayName(int(LCTYPE - LOCALE_SABBREVDAYNAME1) + 1, QLocale::ShortFormat));
  } else if (LCTYPE >= LOCALE_SMONTHNAME1 && LCTYPE < LOCALE_SMONTHNAME1 + 12) {
    // The standalone form is the month's name as used by itself, not inside a date. The offset is
    // again zero-based while Qt's months start at 1, so + 2 asks for month 3, March.
    value = l.standaloneMonthName(int(LCTYPE - LOCALE_SMONTHNAME1) + 1, QLocale::LongFormat);
  } else if (LCTYPE >= LOCALE_SABBREVMONTHNAME1 && LCTYPE < LOCALE_SABBREVMONTHNAME1 + 12) {
    value = withoutFullStop(
        l.standaloneMonthName(int(LCTYPE - LOCALE_SABBREVMONTHNAME1) + 1, QLocale::ShortFormat));
  } else {
    switch (LCTYPE) {
      case LOCALE_ILANGUAGE:
        // The same four-digit lower-case hexadecimal form as the codes in kCountries, so this
        // answer can be passed to IndexOfCountyCode and finds the row for German in Germany.
        value = QStringLiteral("0407");
        break;
      case LOCALE_SLANGUAGE:
        value = l.nativeLanguageName() + QStringLiteral(" (") + l.nativeTerritoryName() + QLatin1Char(')');
        break;
      case LOCALE_SABBREVLANGNAME:
      case LOCALE_SABBREVCTRYNAME:
        value = QStringLiteral("DEU");
        break;
      case LOCALE_SNATIVELANGNAME:
        value = l.nativeLanguageName();
        break;
      case LOCALE_ICOUNTRY:
        value = QStringLiteral("49");
        break;
      case LOCALE_SCOUNTRY:
      case LOCALE_SNATIVECTRYNAME:
        value = l.nativeTerritoryName();
        break;
      case LOCALE_SLIST:
        value = QStringLiteral(";");
        break;
      case LOCALE_SDECIMAL:
        value = l.decimalPoint();
        break;
      case LOCALE_STHOUSAND:
        value = l.groupSeparator();
        break;
      case LOCALE_SCURRENCY:
        value = l.currencySymbol(QLocale::CurrencySymbol);
        break;
      case LOCALE_SINTLSYMBOL:
        value = l.currencySymbol(QLocale::CurrencyIsoCode);
        break;
      case LOCALE_SDATE:
        value = QStringLiteral(".");
        break;
      case LOCALE_STIME:
        value = QStringLiteral(":");
        break;
      case LOCALE_SSHORTDATE:
        // The program's dates are "dd.mm.yyyy" everywhere; the locale's own short form
        // has a two-digit year.
        value = QStringLiteral("dd.MM.yyyy");
        break;
      case LOCALE_SLONGDATE:
        // This is a format pattern, not a formatted date, written in Qt's pattern letters.
        value = l.dateFormat(QLocale::LongFormat);
        break;
      case LOCALE_SISO639LANGNAME:
        value = QStringLiteral("de");
        break;
      case LOCALE_SISO3166CTRYNAME:
        value = QStringLiteral("DE");
        break;
      case LOCALE_SNAME:
        // Qt writes the name as "de_DE" while Windows uses a hyphen, giving "de-DE".
        value = l.name().replace(QLatin1Char('_'), QLatin1Char('-'));
        break;
      case LOCALE_SENGLANGUAGE:
        value = QLocale::languageToString(l.language());
        break;
      case LOCALE_SENGCOUNTRY:
        value = QLocale::territoryToString(l.territory());
        break;
      case LOCALE_STIMEFORMAT:
        value = QStringLiteral("HH:mm:ss");
        break;
      case LOCALE_IDEFAULTANSICODEPAGE:
        value = QStringLiteral("1252");
        break;
      default:
        break;
    }
  }
  // The branches all meet here, so a new case has to set a QString and leave the conversion to
  // this line.
  return platform::toCp1252(value);
}

// Gives the English name of the language, "German", not that of the country. It is worked out on
// the first call and kept. The separate flag marks it as known, so even an empty answer would not
// be asked for again.
QByteArray TLanguageManager::LandName() {
  if (!FLandNameKnown) {
    ++LandNameQueries;
    FLandName = GetWindowsLanguage(LOCALE_SENGLANGUAGE);
    FLandNameKnown = true;
  }
  return FLandName;
}

// Overwrites the shared texts with entries of the word list, picked by fixed numbers. Without a
// word list the texts stay as they are. Calling it again after the list has changed replaces them
// once more.
void TLanguageManager::TranslateGlobalWords() {
  const int frame =
      Logger ? Logger->EnterMethode(QStringLiteral("TLanguageManager.TranslateGlobalWords...")) : -1;
  if (LibL) {
    try {
      TBaseFixedTexts& t = BaseFixedTexts;
      // Both sets of day names are stored as seven consecutive entries: short ones at 753 to 759,
      // long ones at 116 to 122. For i = 2 the entries are 755 and 118. Renumbering the word list
      // would put wrong words here without any error.
      for (int i = 0; i < 7; ++i) {
        t.ShortDayNames[i] = LibL->Gw(753 + i);
        t.LongDayNames[i] = LibL->Gw(116 + i);
      }
      t.JA = LibL->Gw(1051);
      t.NEIN = LibL->Gw(1052);
      t.Ja = LibL->Gw(368);
      t.Nein = LibL->Gw(1010);
      t.und = LibL->Gw(297);
      t.oder = LibL->Gw(298);
      t.Und = LibL->Gw(1011);
      t.Oder = LibL->Gw(1012);
    } catch (...) {
      // A broken word list leaves the texts replaced so far; nothing to report.
    }
  }
  // Reached after an exception too, because the catch above swallows it, so the logger's enter and
  // leave calls stay paired.
  if (Logger) Logger->LeaveMethode(frame);
}

// A missing list is ignored, so callers need not check for null.
void TLanguageManager::WantVisibleMessageEX(TLanguages* Languages, int Index) {
  if (Languages) Languages->WantVisibleMessage(Index);
}

// The additional values are accepted but not used; the effect is the same as that of
// WantVisibleMessageEX.
void TLanguageManager::WantVisibleMessageEXEX(TLanguages* Languages, int Index, const QVariantList&) {
  if (Languages) Languages->WantVisibleMessage(Index);
}

// ---- countries ----

TCountriesManager::TCountriesManager() {
  // The table's order is kept, so inserting or moving a row in kCountries shifts the indexes of
  // those after it. Code that needs a lasting reference should keep the country code instead.
  for (const char* row : kCountries) CountryList.append(QByteArray(row));
}

// Splits a row at its semicolons: 0 is the code, 1 the language, 2 the country or region, 3 the
// code page and 4 the abbreviation. An index outside the list gives an empty list, which the
// callers test before reading a field.
QList<QByteArray> TCountriesManager::fields(int Index) const {
  if (Index < 0 || Index >= CountryList.size()) return {};
  return CountryList[Index].split(';');
}

// On an index outside the list it returns false and leaves both output arguments untouched.
bool TCountriesManager::CodeAndNameOfIndex(int Index, QByteArray& aCode, QByteArray& aName) const {
  if (Index < 0 || Index >= CountryList.size()) return false;
  aCode = CodeOfIndex(Index);
  aName = NameOfIndex(Index, false);
  return true;
}

QByteArray TCountriesManager::CodeOfIndex(int Index) const {
  const QList<QByteArray> f = fields(Index);
  return f.isEmpty() ? QByteArray() : f[0];
}

// For the first row OnlyName gives "Afrikaans", otherwise "Afrikaans (South Africa)". The short
// form is not unique, since many rows share a language; the long form is the one used for
// searching and display.
QByteArray TCountriesManager::NameOfIndex(int Index, bool OnlyName) const {
  const QList<QByteArray> f = fields(Index);
  if (f.size() < 3) return {};
  return OnlyName ? f[1] : f[1] + " (" + f[2] + ')';
}

// Searches for the long form, ignoring case: "german (germany)" finds "0407", while "German" alone
// finds nothing and gives an empty result.
QByteArray TCountriesManager::CodeOfName(const QByteArray& aName) const {
  const QByteArray wanted = platform::cp1252Upper(aName);
  for (int i = 0; i < CountryList.size(); ++i)
    if (platform::cp1252Upper(NameOfIndex(i, false)) == wanted) return CodeOfIndex(i);
  return {};
}

// Complete is the opposite of NameOfIndex's OnlyName, hence the negation. "0407" gives "German
// (Germany)" when Complete is true and "German" when it is false.
QByteArray TCountriesManager::NameOfCode(const QByteArray& aCode, bool Complete) const {
  const int i = IndexOfCountyCode(aCode);
  return i < 0 ? QByteArray() : NameOfIndex(i, !Complete);
}

// The comparison is exact, including case, and the table's hexadecimal digits are lower case:
// "040c" is found, "040C" gives -1.
int TCountriesManager::IndexOfCountyCode(const QByteArray& aCode) const {
  for (int i = 0; i < CountryList.size(); ++i)
    if (CodeOfIndex(i) == aCode) return i;
  return -1;
}

// The semicolon is a usable separator because the rows were split at it, so no name can contain
// one. An entry's position in the text equals its index.
QByteArray TCountriesManager::Names() const {
  QList<QByteArray> names;
  for (int i = 0; i < CountryList.size(); ++i) names.append(NameOfIndex(i, false));
  return names.join(';');
}

// Puts the code behind the name after a bar, so the text begins "Afrikaans (South
// Africa)|0436;Albanian (Albania)|041c".
QByteArray TCountriesManager::ItemsToString() const {
  QList<QByteArray> items;
  for (int i = 0; i < CountryList.size(); ++i) items.append(NameOfIndex(i, false) + '|' + CodeOfIndex(i));
  return items.join(';');
}

QByteArray TCountriesManager::NamesAndCodesToString() const {
  return ItemsToString();
}

// Fills Items with the long names and selects the row of ActiveCountryCode. The names are
// appended, so Items should arrive empty: the selection is a table index, and earlier entries
// would shift the names away from it. An object that is not a QComboBox still gets its
// currentIndex property set, but its entries are left to the caller.
void TCountriesManager::FillCombobox(QObject* aCombobox, QStringList* Items,
                                     const QByteArray& ActiveCountryCode) const {
  if (!aCombobox || !Items) return;
  for (int i = 0; i < CountryList.size(); ++i) Items->append(platform::fromCp1252(NameOfIndex(i, false)));
  if (auto* combo = qobject_cast<QComboBox*>(aCombobox)) {
    // The entries must be in place before the index is set below, because a combo box cannot
    // select a row it does not have yet. An unknown code sets -1, which in Qt means no selection.
    combo->clear();
    combo->addItems(*Items);
  }
  // Qt's name of the VCL combo box's ItemIndex.
  if (vcl::PropManager)
    vcl::PropManager->SetPropertyInt(aCombobox, QStringLiteral("currentIndex"),
                                     IndexOfCountyCode(ActiveCountryCode));
}
