#pragma once
// German holidays and special days: the selected federal states ("CalendarManager.bin") and
// the program-wide day table of one year that the calendar view and the appointment editor
// read. Holidays follow the current law of each state; Easter and the season starts are
// computed for any Gregorian year.
#include <QByteArray>
#include <QString>
#include <array>

#include "StreamClasses.h"

enum TWeekDay : qint32 { wdMontag, wdDienstag, wdMittwoch, wdDonnerstag, wdFreitag, wdSamstag, wdSonntag };
VELMORA_ENUM_NAMES(TWeekDay, "wdMontag", "wdDienstag", "wdMittwoch", "wdDonnerstag", "wdFreitag", "wdSamstag",
                   "wdSonntag");

// The special days in code order: the day-table code of ordinal n is 255 - n.
enum THideSondertag : qint32 {
  stMariaeLichtmes,
  stValentinstag,
  stWeiberfastnacht,
  stRosenmontag,
  stFastnacht,
  stAschermittwoch,
  stMariaeVerkuendigung,
  stPalmsonntag,
  stGruendonnerstag,
  stMuttertag,
  stPeterUndPaul,
  stMariaeGeburt,
  stErntedankfest,
  stMariaeEmpfaengnis,
  stSilvester,
  stErsterAdvent,
  stZweiterAdvent,
  stDritterAdvent,
  stVierterAdvent,
  stHeiligabend,
  stFruehlingsanfang,
  stSommeranfang,
  stHerbstanfang,
  stWinteranfang,
};
VELMORA_ENUM_NAMES(THideSondertag, "stMariaeLichtmes", "stValentinstag", "stWeiberfastnacht", "stRosenmontag",
                   "stFastnacht", "stAschermittwoch", "stMariaeVerkuendigung", "stPalmsonntag",
                   "stGruendonnerstag", "stMuttertag", "stPeterUndPaul", "stMariaeGeburt", "stErntedankfest",
                   "stMariaeEmpfaengnis", "stSilvester", "stErsterAdvent", "stZweiterAdvent",
                   "stDritterAdvent", "stVierterAdvent", "stHeiligabend", "stFruehlingsanfang",
                   "stSommeranfang", "stHerbstanfang", "stWinteranfang");
using THideSondertage = TSet<THideSondertag>;

// Holiday codes of the day table (positive entries).
enum TFeiertagCode : qint8 {
  fcNeujahr = 1,
  fcMaifeiertag = 2,
  fcTagDerDeutschenEinheit = 3,
  fcAllerheiligen = 4,
  fcTotensonntag = 5,
  fcVolkstrauertag = 6,
  fcErsterWeihnachtstag = 7,
  fcZweiterWeihnachtstag = 8,
  fcKarfreitag = 9,
  fcOstersonntag = 10,
  fcOstermontag = 11,
  fcChristiHimmelfahrt = 12,
  fcPfingstsonntag = 13,
  fcPfingstmontag = 14,
  fcFronleichnam = 15,
  fcHeiligeDreiKoenige = 16,
  fcMariaeHimmelfahrt = 17,
  fcReformationstag = 18,
  fcBussUndBettag = 19,
  // State holidays introduced after the original table.
  fcFrauentag = 20,
  fcWeltkindertag = 21,
  fcTagDerBefreiung = 22,
};
inline constexpr int FeiertagCodeCount = 22;

// One year's day codes, indexed by the day of the year (1 .. 366); entry 0 stays 0 so that
// an undecodable date (day of year 0) reads as an ordinary day.
using TFeiertagTabelle = std::array<qint8, 367>;

class TCalendarManager : public TStreamableClass {
  VELMORA_CLASS(TCalendarManager, TStreamableClass)
 public:
  explicit TCalendarManager(TPersistent* AOwner = nullptr) : TStreamableClass(AOwner) {}

  VELMORA_FIELD(bool, BadenWuerttemberg)
  VELMORA_FIELD(bool, Bayern)
  VELMORA_FIELD(bool, Berlin)
  VELMORA_FIELD(bool, Brandenburg)
  VELMORA_FIELD(bool, Bremen)
  VELMORA_FIELD(bool, Hamburg)
  VELMORA_FIELD(bool, Hessen)
  VELMORA_FIELD(bool, MecklenburgVorpommern)
  VELMORA_FIELD(bool, Niedersachsen)
  VELMORA_FIELD(bool, NordrheinWestfalen, true)
  VELMORA_FIELD(bool, RheinlandPfalz)
  VELMORA_FIELD(bool, Saarland)
  VELMORA_FIELD(bool, Sachsen)
  VELMORA_FIELD(bool, SachsenAnhalt)
  VELMORA_FIELD(bool, SchleswigHolstein)
  VELMORA_FIELD(bool, Thueringen)

  // Switches every state off (tests and the settings view pick single states).
  void ClearStates();

  // The day codes of year Y for this selection; a year outside 1583 .. 9999 gives an empty
  // table.
  void BerechneTabelle(int Y, TFeiertagTabelle& Table) const;
  // The selected states' names in display order, each followed by Delimiter; a trailing
  // CR LF (Delimiter CR LF) or a last character equal to Delimiter's first is removed.
  QByteArray DisplayActiveBundesländer(const QByteArray& Delimiter) const;
  // Monday -> wdMontag .. Sunday -> wdSonntag; wdMontag for an undecodable date. (A member,
  // since the shared date functions already have a WeekDayOfDate of their own.)
  static TWeekDay WeekDayOfDate(double aDate);
};

// The program's selection of states (a program-wide instance; a null pointer reads as the
// selection of a new record).
extern TCalendarManager* CalendarManager;
// The shared day table of the year most recently computed by FeiertageBerechnen.
extern TFeiertagTabelle Feiertage;

// Easter Sunday of a Gregorian year as a day count; 0 outside 1583 .. 9999.
double OsterSonntag(int Y);
// The start of a season (0 spring .. 3 winter) as a local German day count with time; the
// astronomical equinox or solstice, accurate to about a minute.
double JahreszeitBeginn(int Y, int Jahreszeit);

int TagImJahr(double Datum);  // 1 for 1 January; 0 for an undecodable date
// Fills Feiertage for year Y with CalendarManager's selection.
void FeiertageBerechnen(int Y);
bool IsFeiertag(double aDate);
bool IsFeiertagEx(double aDate, QString& FeiertagName);
bool IsSondertag(double aDate);
bool IsSondertagEx(double aDate, QString& SonderName);
bool IsWochenende(double aDate);
QString DisplayWeekDay(TWeekDay aWeekDay, bool ShortString, bool Plural);
// Display names: holiday codes 1 .. FeiertagCodeCount, special days by their code 232 .. 255.
QString FeiertagName(int Code);
QString SondertagName(int Code);
