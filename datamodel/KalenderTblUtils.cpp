/*
 * Computes German holidays and special days for a year and answers questions about single dates
 * from the result. BerechneTabelle writes one signed code per day of the year: positive for
 * holidays, negative for special days, 0 for an ordinary day. A day holds a single code and a
 * later entry replaces an earlier one, so the order of the entries decides which name wins. The
 * query functions go through entryOf, which refills the shared table Feiertage for the year of the
 * date asked about, so a query also changes what other readers of that table see.
 */
#include "KalenderTblUtils.h"

#include <cmath>

#include "Cp1252.h"
#include "DateUtils.h"

VELMORA_PROPERTIES(TCalendarManager, published<&Self::FBadenWuerttemberg>("BadenWuerttemberg"),
                   published<&Self::FBayern>("Bayern"), published<&Self::FBerlin>("Berlin"),
                   published<&Self::FBrandenburg>("Brandenburg"), published<&Self::FBremen>("Bremen"),
                   published<&Self::FHamburg>("Hamburg"), published<&Self::FHessen>("Hessen"),
                   published<&Self::FMecklenburgVorpommern>("MecklenburgVorpommern"),
                   published<&Self::FNiedersachsen>("Niedersachsen"),
                   published<&Self::FNordrheinWestfalen>("NordrheinWestfalen"),
                   published<&Self::FRheinlandPfalz>("RheinlandPfalz"),
                   published<&Self::FSaarland>("Saarland"), published<&Self::FSachsen>("Sachsen"),
                   published<&Self::FSachsenAnhalt>("SachsenAnhalt"),
                   published<&Self::FSchleswigHolstein>("SchleswigHolstein"),
                   published<&Self::FThueringen>("Thueringen"))

TCalendarManager* CalendarManager = nullptr;
TFeiertagTabelle Feiertage{};

namespace {

// Indexed by code - 1, so the order must follow TFeiertagCode. A new code needs its name here and
// a higher FeiertagCodeCount, which also bounds the lookup in FeiertagName.
const char* const kFeiertagNamen[FeiertagCodeCount] = {
    "Neujahr",           "Maifeiertag",       "Tag der deu. Einh.", "Allerheiligen",
    "Totensonntag",      "Volkstrauertag",    "1. Weihnachtstag",   "2. Weihnachtstag",
    "Karfreitag",        "Ostersonntag",      "Ostermontag",        "Christi Himmelfahrt",
    "Pfingstsonntag",    "Pfingstmontag",     "Fronleichnam",       "Heilige 3 Könige",
    "Mariä Himmelfahrt", "Reformationstag",   "Buß- und Bettag",    "Internationaler Frauentag",
    "Weltkindertag",     "Tag der Befreiung",
};

// Indexed by 255 - code (the THideSondertag ordinal).
const char* const kSondertagNamen[24] = {
    "Mariä Lichtmeß",  "Valentinstag",   "Weiberfastnacht", "Rosenmontag",      "Fastnacht",
    "Aschermittwoch",  "Mariä Verkünd.", "Palmsonntag",     "Gründonnerstag",   "Muttertag",
    "Peter und Paul",  "Mariä Geburt",   "Erntedankfest",   "Mariä Empfängnis", "Silvester",
    "1. Advent",       "2. Advent",      "3. Advent",       "4. Advent",        "Heiligabend",
    "Frühlingsanfang", "Sommeranfang",   "Herbstanfang",    "Winteranfang",
};

// Stored as qint8, the codes 255 down to 232 become -1 down to -24. Their sign is what tells
// special days from the holidays 1 to 22.
int sondertagCode(THideSondertag t) {
  return 255 - int(t);
}

// Terms of the periodic correction of the equinox and solstice instants (A, B, C).
const double kSeasonTerms[24][3] = {
    {485, 324.96, 1934.136}, {203, 337.23, 32964.467}, {199, 342.08, 20.186},   {182, 27.85, 445267.112},
    {156, 73.14, 45036.886}, {136, 171.52, 22518.443}, {77, 222.54, 65928.934}, {74, 296.72, 3034.906},
    {70, 243.58, 9037.513},  {58, 119.81, 33718.147},  {52, 297.17, 150.678},   {50, 21.02, 2281.226},
    {45, 247.54, 29929.562}, {44, 325.15, 31555.956},  {29, 60.93, 4443.417},   {18, 155.12, 67555.328},
    {17, 288.79, 4562.452},  {16, 198.04, 62894.029},  {14, 199.76, 31436.921}, {12, 95.39, 14577.848},
    {12, 287.11, 31931.756}, {12, 320.81, 34777.259},  {9, 227.73, 1222.114},   {8, 15.45, 16859.074},
};

// Difference between dynamical and universal time, in seconds (polynomial fits; a few
// seconds off at most for the years a calendar is used for).
double deltaTSeconds(double y) {
  // Each range of years has its own fit with its own zero year. For 2020, t is 20 and the result
  // 62.92 + 6.44 + 2.24, about 71.6 seconds.
  if (y >= 2005 && y < 2050) {
    const double t = y - 2000;
    return 62.92 + 0.32217 * t + 0.005589 * t * t;
  }
  if (y >= 1986 && y < 2005) {
    const double t = y - 2000;
    return 63.86 + 0.3345 * t - 0.060374 * t * t + 0.0017275 * t * t * t + 0.000651814 * t * t * t * t +
           0.00002373599 * t * t * t * t * t;
  }
  if (y >= 1961 && y < 1986) {
    const double t = y - 1975;
    return 45.45 + 1.067 * t - t * t / 260 - t * t * t / 718;
  }
  const double u = (y - 1820) / 100;
  // The extra term shrinks to zero at 2150, so this range runs into the plain parabola below
  // without a jump.
  if (y >= 2050 && y < 2150) return -20 + 32 * u * u - 0.5628 * (2150 - y);
  return -20 + 32 * u * u;
}

const TCalendarManager& selection() {
  return *CalendarManager;
}

}  // namespace

double OsterSonntag(int Y) {
  if (Y < 1583 || Y > 9999) return 0;
  // Integer arithmetic throughout; the divisions must truncate. For 2024: a = 10, b = 20, c = 24,
  // d = 5, e = 0, f = 1, g = 6.
  const int a = Y % 19, b = Y / 100, c = Y % 100, d = b / 4, e = b % 4;
  const int f = (b + 8) / 25, g = (b - f + 1) / 3;
  // h counts the days from 21 March to the Easter full moon, l leads on to the Sunday after it,
  // and m takes a week off in rare cases. For 2024: h = 4, l = 5, m = 0, so the sum is 123, which
  // gives month 3 and day 30 + 1 = 31 March.
  const int h = (19 * a + b - d - g + 15) % 30;
  const int i = c / 4, k = c % 4;
  const int l = (32 + 2 * e + 2 * i - h - k) % 7;
  const int m = (a + 11 * h + 22 * l) / 451;
  const int month = (h + l - 7 * m + 114) / 31;
  const int day = (h + l - 7 * m + 114) % 31 + 1;
  return EncodeDate(Y, month, day);
}

double JahreszeitBeginn(int Y, int Jahreszeit) {
  if (Y < 1 || Y > 9999 || Jahreszeit < 0 || Jahreszeit > 3) return 0;
  static const double kModern[4][5] = {
      {2451623.80984, 365242.37404, 0.05169, -0.00411, -0.00057},
      {2451716.56767, 365241.62603, 0.00325, 0.00888, -0.00030},
      {2451810.21715, 365242.01767, -0.11575, 0.00337, 0.00078},
      {2451900.05952, 365242.74049, -0.06223, -0.00823, 0.00032},
  };
  static const double kEarly[4][5] = {
      {1721139.29189, 365242.13740, 0.06134, 0.00111, -0.00071},
      {1721233.25401, 365241.72562, -0.05323, 0.00907, 0.00025},
      {1721325.70455, 365242.49558, -0.11677, -0.00297, 0.00074},
      {1721414.39987, 365242.88257, -0.00769, -0.00933, -0.00006},
  };
  // The two coefficient sets count their thousands of years from different origins, year 0 and
  // year 2000, so yy and the row must be chosen together.
  const bool early = Y < 1000;
  const double yy = early ? Y / 1000.0 : (Y - 2000) / 1000.0;
  const double* c = early ? kEarly[Jahreszeit] : kModern[Jahreszeit];
  const double jde0 = c[0] + yy * (c[1] + yy * (c[2] + yy * (c[3] + yy * c[4])));
  // Julian centuries since the epoch J2000, the time unit of the periodic terms.
  const double T = (jde0 - 2451545.0) / 36525;
  const double rad = M_PI / 180;
  const double W = (35999.373 * T - 2.47) * rad;
  const double dl = 1 + 0.0334 * std::cos(W) + 0.0007 * std::cos(2 * W);
  double S = 0;
  for (const auto& t : kSeasonTerms) S += t[0] * std::cos((t[1] + t[2] * T) * rad);
  const double jde = jde0 + 0.00001 * S / dl;
  // Takes dynamical time to universal time, then moves the origin from the Julian date to the day
  // count that EncodeDate uses, whose day 0 is 30 December 1899.
  const double utc = jde - deltaTSeconds(Y) / 86400.0 - 2415018.5;
  // Summer and autumn starts fall into summer time since it was brought back in 1980.
  const bool summerTime = Y >= 1980 && (Jahreszeit == 1 || Jahreszeit == 2);
  return utc + (summerTime ? 2.0 : 1.0) / 24.0;
}

void TCalendarManager::ClearStates() {
  for (bool* f : {&FBadenWuerttemberg, &FBayern, &FBerlin, &FBrandenburg, &FBremen, &FHamburg, &FHessen,
                  &FMecklenburgVorpommern, &FNiedersachsen, &FNordrheinWestfalen, &FRheinlandPfalz,
                  &FSaarland, &FSachsen, &FSachsenAnhalt, &FSchleswigHolstein, &FThueringen}) {
    // States that are already off are passed over, so clearing an empty selection reports no
    // change.
    if (*f) {
      *f = false;
      Change();
    }
  }
}

void TCalendarManager::BerechneTabelle(int Y, TFeiertagTabelle& Table) const {
  // Cleared before the year is checked, so that no entry of an earlier year or selection survives,
  // even when the year is out of range.
  Table.fill(0);
  const double E = OsterSonntag(Y);
  if (E == 0) return;
  const double jan1 = EncodeDate(Y, 1, 1);
  // Turns a day count into a table index and overwrites what is there: 2 February lies 32 days
  // after 1 January and goes to index 33. Dates outside the year are dropped, as is a day count of
  // 0, the failure value of JahreszeitBeginn.
  auto put = [&](double d, int code) {
    const int doy = int(std::floor(d - jan1)) + 1;
    if (doy >= 1 && doy <= 366 && d > 0) Table[size_t(doy)] = qint8(quint8(code));
  };
  auto day = [&](int m, int d) { return EncodeDate(Y, m, d); };
  auto special = [&](THideSondertag t, double d) { put(d, sondertagCode(t)); };

  special(stMariaeLichtmes, day(2, 2));
  special(stValentinstag, day(2, 14));
  const double R = E - 48;  // Rosenmontag: always the Monday seven weeks before Easter
  special(stWeiberfastnacht, R - 4);
  special(stRosenmontag, R);
  special(stFastnacht, R + 1);
  // Replaces Valentinstag when both fall on one day: in 2024 Easter is 31 March, R is 12 February
  // and this entry lands on 14 February.
  special(stAschermittwoch, R + 2);
  special(stMariaeVerkuendigung, day(3, 25));
  special(stPalmsonntag, E - 7);
  special(stGruendonnerstag, E - 3);
  // Muttertag: the second Sunday of May.
  const double may1 = day(5, 1);
  // The remainder leads to the first Sunday, or stays on 1 May if that is one. In 2024, 1 May is a
  // Wednesday (3), so 4 days lead to 5 May and 7 more to 12 May.
  special(stMuttertag, may1 + (7 - IsoDayOfWeek(may1)) % 7 + 7);
  special(stPeterUndPaul, day(6, 29));
  special(stMariaeGeburt, day(9, 8));
  // Erntedankfest: the first Sunday of October.
  const double oct1 = day(10, 1);
  special(stErntedankfest, oct1 + (7 - IsoDayOfWeek(oct1)) % 7);
  special(stMariaeEmpfaengnis, day(12, 8));
  special(stSilvester, day(12, 31));
  // A: the fourth Advent, the last Sunday before 25 December.
  const double dec25 = day(12, 25);
  // If Christmas Day is itself a Sunday, the result must be a full week earlier: 18 December in
  // 2022. In 2024 it is a Wednesday (3), giving 22 December.
  const double A = dec25 - (IsoDayOfWeek(dec25) % 7 == 0 ? 7 : IsoDayOfWeek(dec25));
  put(A - 35, fcVolkstrauertag);
  special(stErsterAdvent, A - 21);
  special(stZweiterAdvent, A - 14);
  special(stDritterAdvent, A - 7);
  special(stVierterAdvent, A);
  // Follows the Advent entries, so that 24 December is named Heiligabend even when it is also the
  // fourth Advent, as in 2023.
  special(stHeiligabend, day(12, 24));
  // Relies on the four season ordinals being consecutive and in the order of the Jahreszeit
  // argument.
  for (int s = 0; s < 4; ++s)
    special(THideSondertag(stFruehlingsanfang + s), std::floor(JahreszeitBeginn(Y, s)));

  // The holidays below come after the special days so that they win a shared date. In 2021 the
  // first Sunday of October is the 3rd, and the table keeps the Tag der Deutschen Einheit instead
  // of Erntedankfest.
  put(day(1, 1), fcNeujahr);
  put(day(5, 1), fcMaifeiertag);
  if (Y >= 1990) put(day(10, 3), fcTagDerDeutschenEinheit);
  // All Saints' Day is a public holiday only in these five states.
  if (FBadenWuerttemberg || FBayern || FNordrheinWestfalen || FRheinlandPfalz || FSaarland)
    put(day(11, 1), fcAllerheiligen);
  put(A - 28, fcTotensonntag);
  // The Wednesday before Totensonntag: in 2024, A is 22 December and 32 days earlier is 20
  // November.
  if (FSachsen || Y < 1995) put(A - 32, fcBussUndBettag);
  put(dec25, fcErsterWeihnachtstag);
  put(day(12, 26), fcZweiterWeihnachtstag);
  put(E - 2, fcKarfreitag);
  put(E, fcOstersonntag);
  put(E + 1, fcOstermontag);
  put(E + 39, fcChristiHimmelfahrt);
  put(E + 49, fcPfingstsonntag);
  put(E + 50, fcPfingstmontag);

  // Corpus Christi in Saxony and Thuringia is a holiday of single municipalities only.
  if (FBadenWuerttemberg || FBayern || FHessen || FNordrheinWestfalen || FRheinlandPfalz || FSaarland)
    put(E + 60, fcFronleichnam);
  if (FBadenWuerttemberg || FBayern || FSachsenAnhalt) put(day(1, 6), fcHeiligeDreiKoenige);
  if (FBayern || FSaarland) put(day(8, 15), fcMariaeHimmelfahrt);
  // 2017 counts for every state, because the 500th anniversary was a holiday nationwide.
  if (FBrandenburg || FMecklenburgVorpommern || FSachsen || FSachsenAnhalt || FThueringen || Y == 2017 ||
      (Y >= 2018 && (FBremen || FHamburg || FNiedersachsen || FSchleswigHolstein)))
    put(day(10, 31), fcReformationstag);
  if ((FBerlin && Y >= 2019) || (FMecklenburgVorpommern && Y >= 2023)) put(day(3, 8), fcFrauentag);
  if (FThueringen && Y >= 2019) put(day(9, 20), fcWeltkindertag);
  if (FBerlin && (Y == 2020 || Y == 2025)) put(day(5, 8), fcTagDerBefreiung);
}

QByteArray TCalendarManager::DisplayActiveBundesländer(const QByteArray& Delimiter) const {
  const std::pair<bool, const char*> states[] = {
      {FBadenWuerttemberg, "Baden-Württemberg"},
      {FBayern, "Bayern"},
      {FSachsen, "Sachsen"},
      {FThueringen, "Thüringen"},
      {FBrandenburg, "Brandenburg"},
      {FSchleswigHolstein, "Schleswig-Holstein"},
      {FBremen, "Bremen"},
      {FHamburg, "Hamburg"},
      {FSachsenAnhalt, "Sachsen-Anhalt"},
      {FMecklenburgVorpommern, "Mecklenburg-Vorpommern"},
      {FNordrheinWestfalen, "Nordrhein-Westfalen"},
      {FHessen, "Hessen"},
      {FSaarland, "Saarland"},
      {FRheinlandPfalz, "Rheinland-Pfalz"},
      {FNiedersachsen, "Niedersachsen"},
      {FBerlin, "Berlin"},
  };
  QByteArray result;
  // The names are UTF-8 in the source but leave as Windows-1252 bytes, so an umlaut takes one byte
  // in the result. The delimiter is appended as given and must already be in that encoding.
  for (const auto& [on, name] : states)
    if (on) result += platform::toCp1252(QString::fromUtf8(name)) + Delimiter;
  if (Delimiter == "\r\n") {
    if (result.endsWith("\r\n")) result.chop(2);
  } else if (!Delimiter.isEmpty() && result.endsWith(Delimiter[0])) {
    result.chop(1);
  }
  return result;
}

TWeekDay TCalendarManager::WeekDayOfDate(double aDate) {
  const int d = IsoDayOfWeek(aDate);
  return d == 0 ? wdMontag : TWeekDay(d - 1);
}

int TagImJahr(double Datum) {
  int y, m, d;
  if (!DecodeDate(Datum, y, m, d)) return 0;
  return DayOfYear(Datum);
}

void FeiertageBerechnen(int Y) {
  selection().BerechneTabelle(Y, Feiertage);
}

namespace {
// The entry of aDate after computing its year into the shared table; 0 when undecodable.
qint8 entryOf(double aDate) {
  // An undecodable date leaves the shared table untouched. Otherwise the table is computed anew on
  // each call, so a changed selection of states takes effect at once, at the cost of a whole year
  // per query.
  const int doy = TagImJahr(aDate);
  if (doy == 0) return 0;
  FeiertageBerechnen(YearOfDate(aDate));
  return Feiertage[size_t(doy)];
}
}  // namespace

QString FeiertagName(int Code) {
  if (Code < 1 || Code > FeiertagCodeCount) return QString();
  return QString::fromUtf8(kFeiertagNamen[Code - 1]);
}

QString SondertagName(int Code) {
  if (Code < 232 || Code > 255) return QString();
  return QString::fromUtf8(kSondertagNamen[255 - Code]);
}

bool IsFeiertag(double aDate) {
  return entryOf(aDate) > 0;
}

bool IsFeiertagEx(double aDate, QString& Name) {
  Name.clear();
  const qint8 e = entryOf(aDate);
  if (e <= 0) return false;
  Name = FeiertagName(e);
  return true;
}

bool IsSondertag(double aDate) {
  return entryOf(aDate) < 0;
}

bool IsSondertagEx(double aDate, QString& SonderName) {
  SonderName.clear();
  const qint8 e = entryOf(aDate);
  if (e >= 0) return false;
  // The cast undoes the sign: -1 becomes 255 again, which SondertagName maps to index 0.
  SonderName = SondertagName(quint8(e));
  return true;
}

bool IsWochenende(double aDate) {
  const int d = IsoDayOfWeek(aDate);
  return d == 6 || d == 7;
}

QString DisplayWeekDay(TWeekDay aWeekDay, bool ShortString, bool Plural) {
  static const char* const kShort[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
  static const char* const kLong[] = {"Montag",  "Dienstag", "Mittwoch", "Donnerstag",
                                      "Freitag", "Samstag",  "Sonntag"};
  const int i = int(aWeekDay);
  if (i < 0 || i > 6) return QString();
  if (ShortString) return QString::fromLatin1(kShort[i]);
  QString s = QString::fromLatin1(kLong[i]);
  if (Plural) s += u's';
  return s;
}
