#pragma once
// The user's language, the translation of the base library's fixed words, and a table of
// Windows locales for language and country choices.
//
// The user's language is German (Germany) whatever the machine's locale: the program was
// written for it, and its dates and numbers are German everywhere.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

class QObject;
#include <QStringList>
class TLanguages;

// The locale information types that have a counterpart here (Windows numbering).
enum TLocaleInfoType : quint32 {
  LOCALE_ILANGUAGE = 0x0001,
  LOCALE_SLANGUAGE = 0x0002,
  LOCALE_SABBREVLANGNAME = 0x0003,
  LOCALE_SNATIVELANGNAME = 0x0004,
  LOCALE_ICOUNTRY = 0x0005,
  LOCALE_SCOUNTRY = 0x0006,
  LOCALE_SABBREVCTRYNAME = 0x0007,
  LOCALE_SNATIVECTRYNAME = 0x0008,
  LOCALE_SLIST = 0x000C,
  LOCALE_SDECIMAL = 0x000E,
  LOCALE_STHOUSAND = 0x000F,
  LOCALE_SCURRENCY = 0x0014,
  LOCALE_SINTLSYMBOL = 0x0015,
  LOCALE_SDATE = 0x001D,
  LOCALE_STIME = 0x001E,
  LOCALE_SSHORTDATE = 0x001F,
  LOCALE_SLONGDATE = 0x0020,
  LOCALE_SDAYNAME1 = 0x002A,  // Monday; up to LOCALE_SDAYNAME7 = 0x0030, Sunday
  LOCALE_SABBREVDAYNAME1 = 0x0031,
  LOCALE_SMONTHNAME1 = 0x0038,  // up to LOCALE_SMONTHNAME12 = 0x0043
  LOCALE_SABBREVMONTHNAME1 = 0x0044,
  LOCALE_SISO639LANGNAME = 0x0059,
  LOCALE_SISO3166CTRYNAME = 0x005A,
  LOCALE_SNAME = 0x005C,
  LOCALE_SENGLANGUAGE = 0x1001,
  LOCALE_SENGCOUNTRY = 0x1002,
  LOCALE_STIMEFORMAT = 0x1003,
  LOCALE_IDEFAULTANSICODEPAGE = 0x1004,
};

// The base library's fixed texts that the language manager may replace by words of the
// global word list.
struct TBaseFixedTexts {
  QString ShortDayNames[7] = {QStringLiteral("Mo"), QStringLiteral("Di"), QStringLiteral("Mi"),
                              QStringLiteral("Do"), QStringLiteral("Fr"), QStringLiteral("Sa"),
                              QStringLiteral("So")};
  QString LongDayNames[7] = {QStringLiteral("Montag"),   QStringLiteral("Dienstag"),
                             QStringLiteral("Mittwoch"), QStringLiteral("Donnerstag"),
                             QStringLiteral("Freitag"),  QStringLiteral("Samstag"),
                             QStringLiteral("Sonntag")};
  QString JA = QStringLiteral("JA"), NEIN = QStringLiteral("NEIN"), Ja = QStringLiteral("Ja"),
          Nein = QStringLiteral("Nein");
  QString und = QStringLiteral("und"), oder = QStringLiteral("oder"), Und = QStringLiteral("Und"),
          Oder = QStringLiteral("Oder");
};
extern TBaseFixedTexts BaseFixedTexts;

class TLanguageManager {
 public:
  // The locale's value of the information type, in the system code page; empty for a type
  // without a counterpart.
  QByteArray GetWindowsLanguage(quint32 LCTYPE);
  // The English name of the user's language ("German"), asked once per run.
  QByteArray LandName();
  // With the global word list, replaces the base library's fixed texts by its words.
  void TranslateGlobalWords();
  // Asks the word list whether message Index is to be shown; the answer is not used.
  void WantVisibleMessageEX(TLanguages* Languages, int Index);
  void WantVisibleMessageEXEX(TLanguages* Languages, int Index, const QVariantList& Params);

  // How often the system was asked for the language name (once per run).
  static int LandNameQueries;

 private:
  QByteArray FLandName;
  bool FLandNameKnown = false;
};

class TCountriesManager {
 public:
  TCountriesManager();

  // Rows of five fields separated by ";": code, language, country or region, ANSI code page,
  // three-letter abbreviation.
  QList<QByteArray> CountryList;

  bool CodeAndNameOfIndex(int Index, QByteArray& aCode, QByteArray& aName) const;
  QByteArray CodeOfIndex(int Index) const;
  // With OnlyName the language alone, else "language (country)".
  QByteArray NameOfIndex(int Index, bool OnlyName) const;
  // The first row whose name equals aName, case ignored.
  QByteArray CodeOfName(const QByteArray& aName) const;
  // The first row whose code equals aCode exactly: its language, or with Complete its name.
  QByteArray NameOfCode(const QByteArray& aCode, bool Complete = false) const;
  int IndexOfCountyCode(const QByteArray& aCode) const;
  // All names separated by ";".
  QByteArray Names() const;
  // All rows as name "|" code, separated by ";".
  QByteArray ItemsToString() const;
  QByteArray NamesAndCodesToString() const;
  // Every name into Items, which a combo box then shows as its list (on this platform Items
  // is not the box's own); the box's current index (through the property manager) becomes
  // the row of ActiveCountryCode.
  void FillCombobox(QObject* aCombobox, QStringList* Items, const QByteArray& ActiveCountryCode) const;
  QByteArray CodeOfGerman() const { return QByteArrayLiteral("0407"); }

 private:
  QList<QByteArray> fields(int Index) const;
};

extern TLanguageManager* LanguageManager;
extern TCountriesManager* CountriesManager;
