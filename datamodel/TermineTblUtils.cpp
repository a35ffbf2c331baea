/*
 * Formats appointments as text, manages calendars with their appointment lists, and generates the
 * dated copies of a repeating appointment. Dates are doubles with the day as the whole part and
 * the time of day as the fraction; the date methods split and rejoin them with dayOf and timeOf.
 * Changes to an appointment's contacts, documents, rule or reminder reach its OnChanged, and
 * changes to a list reach the calendar's. For a series, CalcIntervallDateItems first fills a
 * separate list from the rule; UpdateRepeaterDateItems of the creating appointment then replaces
 * the rest of its family in the calendar with that list's active items. Generated items carry the
 * creator's FamilyGUID, by which the next update finds and removes them.
 */
#include "TermineTblUtils.h"

#include <cmath>
#include <map>

#include "ApplicationUtils.h"
#include "Cp1252.h"
#include "DateUtils.h"
#include "KalenderTblUtils.h"
#include "MyEventHandlerUtils.h"
#include "ShellUtils.h"
#include "TokenizerUtils.h"

// The quoted text is the name a property is published under. It is written separately from the C++
// name, so renaming a field leaves the published name as it was.
VELMORA_PROPERTIES(TWiederholung, published<&Self::FWiederholungsTyp>("WiederholungsTyp"),
                   published<&Self::FStart>("Start"), published<&Self::FEnde>("Ende"),
                   published<&Self::FJedeXteWoche>("JedeXteWoche"),
                   published<&Self::FJedenXtenMonat>("JedenXtenMonat"),
                   published<&Self::FJedenXtenMonatAm>("JedenXtenMonatAm"),
                   published<&Self::FFeiertagsModusMonat>("FeiertagsModusMonat"),
                   published<&Self::FFeiertagsModusWoche>("FeiertagsModusWoche"),
                   published<&Self::FWeekDayWoechentlich>("WeekDayWoechentlich"),
                   published<&Self::AusserMontags, &Self::SetAusserMontags>("AusserMontags"),
                   published<&Self::AusserDienstags, &Self::SetAusserDienstags>("AusserDienstags"),
                   published<&Self::AusserMittwochs, &Self::SetAusserMittwochs>("AusserMittwochs"),
                   published<&Self::AusserDonnerstags, &Self::SetAusserDonnerstags>("AusserDonnerstags"),
                   published<&Self::AusserFreitags, &Self::SetAusserFreitags>("AusserFreitags"),
                   published<&Self::AusserSamstags, &Self::SetAusserSamstags>("AusserSamstags"),
                   published<&Self::AusserSonntags, &Self::SetAusserSonntags>("AusserSonntags"),
                   published<&Self::FAusserFeiertage>("AusserFeiertage"))

VELMORA_PROPERTIES(TErinnerung, published<&Self::FActive>("Active"), published<&Self::FAm>("Am"),
                   published<&Self::FSoundFile>("SoundFile"), published<&Self::FProgramFile>("ProgramFile"),
                   published<&Self::FTeilnehmerPerMailInformieren>("TeilnehmerPerMailInformieren"),
                   published<&Self::FShowMessageBox>("ShowMessageBox"), published<&Self::FVorgabe>("Vorgabe"),
                   published<&Self::FErinnertAm>("ErinnertAm"),
                   published<&Self::FVorgabeErneut>("VorgabeErneut"),
                   published<&Self::FErinnertAmOverService>("ErinnertAmOverService"))

VELMORA_PROPERTIES(TRectItem, published<&Self::Left>("Left"), published<&Self::Top>("Top"),
                   published<&Self::Width>("Width"), published<&Self::Height>("Height"))

VELMORA_PROPERTIES(
    TDateItem, published<&Self::FName>("Name"), published<&Self::FDescription>("Description"),
    published<&Self::FActive>("Active"), published<&Self::FConditional>("Conditional"),
    published<&Self::FFamilyGUID>("FamilyGUID"), published<&Self::FForeignGUID>("ForeignGUID"),
    published<&Self::FIntervalCreatorGUID>("IntervalCreatorGUID"),
    published<&Self::FBeginDateTime>("BeginDateTime"), published<&Self::FEndDateTime>("EndDateTime"),
    published<&Self::FGanztaegig>("Ganztaegig"), published<&Self::FOrt>("Ort"),
    published<&Self::FSymbolColor>("SymbolColor"), published<&Self::FSymbolDisplayMode>("SymbolDisplayMode"),
    published<&Self::FCreator>("Creator"), published<&Self::FCreatorGUID>("CreatorGUID"),
    published<&Self::FKontakte>("Kontakte"), published<&Self::FBackColor>("BackColor"),
    published<&Self::FTeilnehmerPerMailInformieren>("TeilnehmerPerMailInformieren"),
    published<&Self::FDocumentItems>("DocumentItems"),
    published<&Self::FBeiMailversandDokumenteMitVersenden>("BeiMailversandDokumenteMitVersenden"),
    published<&Self::FParentGUID>("ParentGUID"), published<&Self::FWiederholung>("Wiederholung"),
    published<&Self::FErinnerung>("Erinnerung"), published<&Self::FModeratorID>("ModeratorID"),
    published<&Self::FMailID>("MailID"), published<&Self::FVCalendarUID>("VCalendarUID"),
    published<&Self::FCreated>("Created"), published<&Self::FSendMode>("SendMode"),
    published<&Self::FExtern>("Extern"), published<&Self::FMerken>("Merken"),
    published<&Self::FFälltAus>("FälltAus"), published<&Self::FWurdeVerschoben>("WurdeVerschoben"),
    published<&Self::Dauer, &Self::SetDauer>("Dauer"), published<&Self::Alarm, &Self::SetAlarm>("Alarm"),
    published<&Self::Verschoben, &Self::SetVerschoben>("Verschoben"))

VELMORA_PROPERTIES(TDateItems)

VELMORA_PROPERTIES(TDateItemsGroup, published<&Self::FName>("Name"),
                   published<&Self::FDescription>("Description"), published<&Self::FVisible>("Visible"),
                   published<&Self::FCanChanged>("CanChanged"),
                   published<&Self::FImageFileName>("ImageFileName"),
                   published<&Self::FDateItems>("DateItems"), published<&Self::FHint>("Hint"))

VELMORA_PROPERTIES(TDateItemsGroups)

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// floor rather than a cast, so that timeOf stays in 0 .. 1 for negative values too: -1.25 gives
// day -2 and time 0.75.
double dayOf(double x) {
  return std::floor(x);
}
double timeOf(double x) {
  return x - std::floor(x);
}
// A time part that is not midnight (to the millisecond).
bool hasTime(double x) {
  // The modulo catches a fraction that rounds up to a full day: 0.999999999999 becomes 86400000
  // ms, which counts as midnight just as 0 does.
  return std::llround(timeOf(x) * 86400000.0) % 86400000 != 0;
}

// The literals are UTF-8 in the source, while the callers return code page 1252 bytes; the umlauts
// in the texts depend on this conversion.
QByteArray cp(const char* utf8) {
  return platform::toCp1252(QString::fromUtf8(utf8));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Repetition rule and reminder

QByteArray DateWiederholungstypToString(TDateWiederholungstyp Value) {
  // Indexed by the enum value, so the order must match TDateWiederholungstyp, and a new value
  // needs both an entry here and a higher bound in the check below. The same holds for the other
  // text and minute tables.
  static const char* const kTexts[] = {"keine", "Täglich", "Wöchentlich", "Monatlich", "Jährlich"};
  // An enum variable can hold a number without a name, so the range is checked before the array is
  // read.
  if (int(Value) < 0 || int(Value) > 4) return QByteArray("?");
  return cp(kTexts[Value]);
}

QByteArray FeiertagsModusToString(TFeiertagsModus Value) {
  static const char* const kTexts[] = {"findet statt", "findet nicht statt", "vordatieren", "rückdatieren"};
  if (int(Value) < 0 || int(Value) > 3) return QByteArray();
  return cp(kTexts[Value]);
}

QByteArray ErinnerungsVorgabeToString(TErinnerungsVorgabe Value) {
  static const char* const kTexts[] = {"",
                                       "zum Termin",
                                       "5 Minuten vorher",
                                       "15 Minuten vorher",
                                       "30 Minuten vorher",
                                       "1 Stunde vorher",
                                       "2 Stunden vorher",
                                       "1 Tag vorher",
                                       "2 Tage vorher",
                                       "1 Wochen vorher"};
  if (int(Value) < 0 || int(Value) > 9) return QByteArray("?");
  return cp(kTexts[Value]);
}

QByteArray ErinnerungsVorgabeErneutToString(TErinnerungsVorgabeErneut Value) {
  static const char* const kTexts[] = {"",
                                       "in 5 Minuten",
                                       "in 15 Minuten",
                                       "in 30 Minuten",
                                       "in einer Stunde",
                                       "in zwei Stunden",
                                       "in einem Tag",
                                       "in zwei Tagen",
                                       "in einer Woche"};
  if (int(Value) < 0 || int(Value) > 8) return QByteArray("?");
  return cp(kTexts[Value]);
}

double ErinnerungsVorgabeZeit(TErinnerungsVorgabe Value) {
  // Minutes before the begin, divided by the 1440 minutes of a day on return: ev2StundenVorher is
  // index 6, and 120 / 1440 gives 1/12 day. evNone and evZumTermin both give 0, so a caller that
  // must tell them apart has to test the enum itself.
  static const double kMinutes[] = {0, 0, 5, 15, 30, 60, 120, 1440, 2880, 10080};
  if (int(Value) < 0 || int(Value) > 9) return 0;
  return kMinutes[Value] / 1440.0;
}

double ErinnerungsVorgabeErneutZeit(TErinnerungsVorgabeErneut Value) {
  // Only the "none" value has a 0 here, so the entries sit one index lower than in the lead time
  // table: 5 minutes is index 1, not 2.
  static const double kMinutes[] = {0, 5, 15, 30, 60, 120, 1440, 2880, 10080};
  if (int(Value) < 0 || int(Value) > 8) return 0;
  return kMinutes[Value] / 1440.0;
}

// A new rule starts tomorrow and runs to 31 December of the current year.
TWiederholung::TWiederholung(TPersistent* AOwner) : TStreamableClass(AOwner), Parent(AOwner) {
  FStart = Today() + 1;
  FEnde = EncodeDate(YearOfDate(Today()), 12, 31);
}

// Only the whole part of aDate is used; a time of day passed along with it is dropped. SetAmTime
// likewise ignores the day of aTime.
void TErinnerung::SetAmDate(double aDate) {
  SetAm(dayOf(aDate) + timeOf(FAm));
}

void TErinnerung::SetAmTime(double aTime) {
  SetAm(dayOf(FAm) + timeOf(aTime));
}

// ---------------------------------------------------------------------------------------
// Appointments

TDateItem::TDateItem(TCollection* Collection)
    : TVisibleCollectionItem(Collection),
      FFamilyGUID(GetUniqueNumber()),
      FWiederholung(this),
      FErinnerung(this),
      FRectItem(this) {
  // Now() is read once, so begin, end and creation time are exactly equal and a new appointment
  // has a duration of 0. With its own fresh FFamilyGUID it starts as a family of one.
  FBeginDateTime = Now();
  FEndDateTime = FBeginDateTime;
  FCreated = FBeginDateTime;
  FImageIndex = -1;
  FDocumentItems.Parent = this;
  bindChildren();
}

// The handlers capture this, so they are valid only as long as the appointment lives. FRectItem
// gets no handler here, as it holds only the drawn position.
void TDateItem::bindChildren() {
  auto changed = [this](TPersistent* Sender) { OnChanged(Sender); };
  FKontakte.OnChange = changed;
  FDocumentItems.OnChange = changed;
  FWiederholung.OnChange = changed;
  FErinnerung.OnChange = changed;
}

QByteArray TDateItem::Dauer() const {
  return platform::toCp1252(DisplayDauer());
}

// The cast gives nullptr both for an appointment without a collection and for one held by a
// collection of another type; callers must test the result.
TDateItems* TDateItem::ParentDateItems() const {
  return dynamic_cast<TDateItems*>(Collection());
}

// Works through the Parent that TDateItemsGroup hands to its FDateItems. A list created on its
// own, such as one used to collect a generated series, has no group, and the result is nullptr.
TDateItemsGroup* TDateItem::ParentGroup() const {
  const TDateItems* list = ParentDateItems();
  return list ? dynamic_cast<TDateItemsGroup*>(list->Parent) : nullptr;
}

// Overlap test of two closed intervals, so touching ends count as a hit. With DoTruncDate only the
// days are compared: for an appointment from 10:00 to 11:00 and a range from 12:00 to 13:00 on the
// same day the result is true, without it false.
bool TDateItem::DateInRange(double FromDateTime, double UntilDateTime, bool DoTruncDate) const {
  // A reversed range matches nothing; without this test it could still hit a long appointment that
  // spans both of its ends.
  if (UntilDateTime < FromDateTime) return false;
  if (DoTruncDate)
    return dayOf(UntilDateTime) >= dayOf(FBeginDateTime) && dayOf(FromDateTime) <= dayOf(FEndDateTime);
  return UntilDateTime >= FBeginDateTime && FromDateTime <= FEndDateTime;
}

QString TDateItem::DisplayDauer() const {
  return DurationText(FGanztaegig, FBeginDateTime, FEndDateTime);
}

// Chooses among four forms by all-day flag and same day. All-day forms show no clock times, and
// the duration is added unless a single all-day date or a lone begin time is shown.
QString TDateItem::DisplayDateTimeRange() const {
  static const QByteArray kDate("dddd, dd/mm/yyyy");
  static const QByteArray kDateTime("dddd, dd/mm/yyyy hh:nn");
  const QString dot = QStringLiteral(" \u00B7 ");
  const bool sameDay = dayOf(FBeginDateTime) == dayOf(FEndDateTime);
  if (FGanztaegig) {
    if (sameDay) return DateTimeToText(kDate, FBeginDateTime) + QStringLiteral(" - ganzt\u00E4gig");
    return DateTimeToText(kDate, FBeginDateTime) + QStringLiteral(" - ") +
           DateTimeToText(kDate, FEndDateTime) + QStringLiteral(" ganzt\u00E4gig") + dot + DisplayDauer();
  }
  if (sameDay) {
    // An end at 00:00 of the begin day is treated as no end time, so only the begin is shown.
    if (!hasTime(FEndDateTime)) return DateTimeToText(kDateTime, FBeginDateTime);
    return DateTimeToText(kDateTime, FBeginDateTime) + QStringLiteral(" - ") +
           DateTimeToText("hh:nn", FEndDateTime) + dot + DisplayDauer();
  }
  return DateTimeToText(kDateTime, FBeginDateTime) + QStringLiteral(" - ") +
         DateTimeToText(kDateTime, FEndDateTime) + dot + DisplayDauer();
}

QString TDateItem::DisplayDateTimeRangeShort() const {
  if (FGanztaegig) return QStringLiteral("ganzt\u00E4gig");
  QString s = DateTimeToText("hh:nn", FBeginDateTime);
  // The end is left out whenever it falls on midnight, also that of a later day: 22:00 to 00:00
  // shows as "22:00".
  if (hasTime(FEndDateTime)) s += QStringLiteral(" - ") + DateTimeToText("hh:nn", FEndDateTime);
  return s;
}

QString TDateItem::DisplayBeginDateTime() const {
  return DateTimeToText("dddd, dd/mm/yyyy hh:nn", FBeginDateTime);
}

QString TDateItem::DisplayEndDateTime() const {
  return DateTimeToText("dddd, dd/mm/yyyy hh:nn", FEndDateTime);
}

QString TDateItem::DisplayItem() const {
  const QString dot = QStringLiteral(" \u00B7 ");
  QString s = FName;
  if (!FDescription.isEmpty()) s += dot + TruncateWithDots(FDescription, 30);
  return s + dot + DisplayDateTimeRange();
}

QString TDateItem::DisplayItemShort() const {
  return FName + QStringLiteral(" \u00B7 ") + DisplayDateTimeRangeShort();
}

// Optional parts are appended only when they apply, so the text has two parts (name and time
// range) at least and six at most.
QString TDateItem::DisplayItemCr() const {
  QStringList lines{FName};
  if (!FDescription.isEmpty()) lines << FDescription;
  lines << DisplayDateTimeRange();
  if (FKontakte.Count()) lines << FKontakte.DisplayKontakte(QStringLiteral("; "));
  if (FWurdeVerschoben) lines << QStringLiteral("wurde verschoben");
  if (FFälltAus) lines << QStringLiteral("f\u00E4llt aus");
  return lines.join(kCrLf);
}

QString TDateItem::DisplayTeilnehmerCr() const {
  QStringList lines;
  for (int i = 0; i < FKontakte.Count(); ++i) lines << FKontakte.GetItem(i)->DisplayNameAndEmailAddress();
  return lines.join(kCrLf);
}

int TDateItem::FamilyCount() const {
  const TDateItems* list = ParentDateItems();
  if (!list) return 0;
  int n = 0;
  for (int i = 0; i < list->Count(); ++i)
    if (list->GetItem(i)->FamilyGUID().compare(FFamilyGUID, Qt::CaseInsensitive) == 0) ++n;
  return n;
}

// The four setters below each replace one half of one end and leave the other end alone, so the
// duration changes with them. ChangeOnlyDate moves both ends and keeps it.
void TDateItem::SetBeginDate(double aDate) {
  SetBeginDateTime(dayOf(aDate) + timeOf(FBeginDateTime));
}
void TDateItem::SetEndDate(double aDate) {
  SetEndDateTime(dayOf(aDate) + timeOf(FEndDateTime));
}
void TDateItem::SetBeginTime(double aTime) {
  SetBeginDateTime(dayOf(FBeginDateTime) + timeOf(aTime));
}
void TDateItem::SetEndTime(double aTime) {
  SetEndDateTime(dayOf(FEndDateTime) + timeOf(aTime));
}

void TDateItem::ChangeOnlyDate(double aDate) {
  // The distance is taken before SetBeginDateTime changes the begin it is measured from. An
  // appointment from the 10th 09:00 to the 11th 10:00 moved to the 15th gives d = 5 and ends on
  // the 16th at 10:00.
  const double d = dayOf(aDate) - dayOf(FBeginDateTime);
  SetBeginDateTime(dayOf(FBeginDateTime) + d + timeOf(FBeginDateTime));
  SetEndDateTime(dayOf(FEndDateTime) + d + timeOf(FEndDateTime));
  // An inactive reminder keeps its old time.
  if (FErinnerung.Active()) FErinnerung.SetAm(dayOf(FErinnerung.Am()) + d + timeOf(FErinnerung.Am()));
}

void TDateItem::UpdateRepeaterDateItems(const TDateItems* IntervallDateItems) {
  // A generated member has its creator's ID here and must not regenerate the series; only the
  // creator goes on.
  if (!FIntervalCreatorGUID.isEmpty() || !IntervallDateItems) return;
  TDateItems* list = ParentDateItems();
  if (!list) return;
  TDateItemsGroup* group = ParentGroup();
  // Runs backwards because Delete(i) moves the later items down; counting up would skip the item
  // after each deletion.
  for (int i = list->Count() - 1; i >= 0; --i) {
    TDateItem* x = list->GetItem(i);
    // Selection is by FamilyGUID, not by IntervalCreatorGUID, so every other item of the family in
    // this list goes. The ID test keeps the creator itself, whose fields are still needed below.
    if (x->ID() != ID() && x->FamilyGUID() == FFamilyGUID) {
      // Reported before Delete, while x is still a valid member of the list.
      MyEventHandler->SendDateItemToService(group, x, true);
      list->Delete(i);
    }
  }
  // The creator's distance between reminder and begin is carried over to each member, replacing
  // any reminder time the generator worked out. With a begin on the 5th at 10:00 and a reminder on
  // the 4th at 09:00, each member is due one day and one hour ahead.
  const double lead = FBeginDateTime - FErinnerung.Am();
  for (int i = 0; i < IntervallDateItems->Count(); ++i) {
    const TDateItem* m = IntervallDateItems->GetItem(i);
    // Occurrences the holiday rules switched off stay in the generated list only and never reach
    // the calendar.
    if (!m->Active()) continue;
    TDateItem* n = list->Add();
    n->Assign(m);
    for (int k = 0; k < n->Kontakte().Count(); ++k) n->Kontakte().GetItem(k)->Changed = true;
    n->Erinnerung().SetAm(n->BeginDateTime() - lead);
    n->SetIntervalCreatorGUID(ID());
    // Sent last, so that the service gets the member with its reminder and creator ID already set.
    MyEventHandler->SendDateItemToService(group, n, false);
  }
}

void TDateItem::CalcErinnerungUeberVorgabe() {
  // Needed because evNone also has a lead time of 0: without the test, a reminder time set by hand
  // would be overwritten with the begin.
  if (FErinnerung.Vorgabe() == evNone) return;
  FErinnerung.SetAm(FBeginDateTime - ErinnerungsVorgabeZeit(FErinnerung.Vorgabe()));
}

void TDateItem::CalcErinnerungUeberVorgabeErneut() {
  if (FErinnerung.VorgabeErneut() == eveNone) return;
  // Counts from the present moment and not from the begin, so calling it again pushes the reminder
  // further on.
  FErinnerung.SetAm(Now() + ErinnerungsVorgabeErneutZeit(FErinnerung.VorgabeErneut()));
}

// ---------------------------------------------------------------------------------------
// Appointment lists

TDateItem* TDateItems::AddAndFit(double NewDate) {
  TDateItem* d = Add();
  const double day = dayOf(NewDate);
  d->SetName(QStringLiteral("Neuer Termin"));
  d->SetBeginDateTime(day + EncodeTime(8, 0, 0, 0));
  d->SetEndDateTime(day + EncodeTime(16, 30, 0, 0));
  TWiederholung& w = d->Wiederholung();
  w.SetStart(NewDate);
  w.SetWeekDayWoechentlich(IsoDayOfWeek(NewDate));
  w.SetJedenXtenMonat(1);
  w.SetJedenXtenMonatAm(DayOfDate(NewDate));
  w.SetEnde(EncodeDate(YearOfDate(NewDate), 12, 31));
  d->Erinnerung().SetAm(d->BeginDateTime() - 1);
  d->SetCreatorGUID(QByteArray());
  return d;
}

TDateItem* TDateItems::Merge(const TDateItem* DateItem) {
  if (!DateItem) return nullptr;
  // The ID decides: an existing appointment is overwritten in place, otherwise a new one is added.
  // A null DateItem changes nothing and gives nullptr.
  TDateItem* target = DateItemOfID(DateItem->ID());
  if (!target) target = Add();
  target->Assign(DateItem);
  Change();
  return target;
}

int TDateItems::IndexOfName(const QString& aName) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Name().compare(aName, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Compares begin days only, so an appointment of several days is found on its first day but not on
// the later ones.
int TDateItems::IndexOfDay(double aDate) const {
  for (int i = 0; i < Count(); ++i)
    if (dayOf(GetItem(i)->BeginDateTime()) == dayOf(aDate)) return i;
  return -1;
}

TDateItem* TDateItems::DateItemOfID(const QByteArray& aID) const {
  const int i = IndexOfID(aID);
  return i < 0 ? nullptr : GetItem(i);
}

QString TDateItems::DisplayList() const {
  QStringList lines;
  for (int i = 0; i < Count(); ++i) lines << GetItem(i)->DisplayItem();
  return lines.join(kCrLf);
}

QString TDateItems::DisplayFirstItem() const {
  return Count() ? GetItem(0)->DisplayItem() : QString();
}

void TDateItems::ClearCheckedStates() {
  for (int i = 0; i < Count(); ++i) GetItem(i)->Checked = false;
}

// ---------------------------------------------------------------------------------------
// Calendars

TDateItemsGroup::TDateItemsGroup(TCollection* Collection)
    : TVisibleCollectionItem(Collection), FDateItems(this) {
  // Passes each change in the list on to the calendar, so an owner of the calendar need not watch
  // the list separately.
  FDateItems.OnChange = [this](TPersistent* Sender) { OnChanged(Sender); };
}

TDateItem* TDateItemsGroup::DateItemOfVBLOCKUId(const QByteArray& aUId) const {
  for (int i = 0; i < FDateItems.Count(); ++i) {
    TDateItem* d = FDateItems.GetItem(i);
    if (d->VCalendarUID().compare(aUId, Qt::CaseInsensitive) == 0) return d;
  }
  return nullptr;
}

TDateItemsGroup* TDateItemsGroups::DateItemsGroupOfID(const QByteArray& aID) const {
  const int i = IndexOfID(aID);
  return i < 0 ? nullptr : GetItem(i);
}

int TDateItemsGroups::VisibleCount() const {
  int n = 0;
  for (int i = 0; i < Count(); ++i) n += GetItem(i)->Visible() ? 1 : 0;
  return n;
}

TDateItemsGroup* TDateItemsGroups::FirstVisibleGroup() const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Visible()) return GetItem(i);
  return nullptr;
}

int TDateItemsGroups::CheckedCount() const {
  int n = 0;
  for (int i = 0; i < Count(); ++i) n += GetItem(i)->Checked ? 1 : 0;
  return n;
}

void TDateItemsGroups::ClearCheckedState() {
  for (int i = 0; i < Count(); ++i) GetItem(i)->Checked = false;
}

// A delimiter is put after each name, so the last one has to come off again; this is done for a
// one-character delimiter and for CR LF. With "," and the calendars A and B checked, "A,B,"
// becomes "A,B".
QString TDateItemsGroups::DisplayCheckeds(const QString& Delimiter) const {
  QString s;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Checked) s += GetItem(i)->Name() + Delimiter;
  if (Delimiter.size() == 1 && s.endsWith(Delimiter)) s.chop(1);
  if (Delimiter.size() == 2 && s.endsWith(kCrLf)) s.chop(2);
  return s;
}

// Lists by calendar and then by position in the calendar, not by time of day. An appointment of
// several days shows up on each day it touches; hidden calendars are passed over.
QString TDateItemsGroups::DisplayTermineOfDate(double aDate) const {
  const double from = dayOf(aDate), until = dayOf(aDate) + dtEndOfDay;
  QStringList lines;
  for (int g = 0; g < Count(); ++g) {
    const TDateItemsGroup* group = GetItem(g);
    if (!group->Visible()) continue;
    for (int i = 0; i < group->DateItems().Count(); ++i) {
      const TDateItem* d = group->DateItems().GetItem(i);
      if (d->DateInRange(from, until, false)) lines << d->DisplayItem();
    }
  }
  return lines.join(kCrLf);
}

// Discards all calendars present, including their appointments, before the standard ones are
// added.
void TDateItemsGroups::Initialisize() {
  ClearAndChange();
  const struct {
    const char *name, *hint, *icon;
  } standard[] = {
      {"Email-Termine", "Termine aus Emails einblenden", "mail.png"},
      {"Kalender-Termine", "Termine aus Kalender einblenden", "Kalender.png"},
      {"Geburtstage", "Geburtstage einblenden", "candle.png"},
      {"Ferien", "Ferien einblenden", "Palme.png"},
  };
  for (const auto& s : standard) {
    TDateItemsGroup* g = Add();
    g->SetName(QString::fromUtf8(s.name));
    g->SetHint(QString::fromUtf8(s.hint));
    g->SetImageFileName(ImageFolder + QStringLiteral("/16x16/") + QLatin1String(s.icon));
  }
}

// ---------------------------------------------------------------------------------------
// Series generation

namespace {

// Builds one series per object: the constructor notes duration and time of day, run picks the
// generator for the repetition type, and that generator walks the dates and calls make for each
// occurrence. Copy, output list and calendar selection are held by pointer or reference and must
// outlive the object. The round counter is never reset, so an object is good for a single run.
class SeriesGenerator {
 public:
  SeriesGenerator(const TDateItem* copy, TDateItems* out, const TCalendarManager& selection)
      : FCopy(copy), FOut(out), FSelection(selection), FRule(copy->Wiederholung()) {
    FDuration = copy->EndDateTime() - copy->BeginDateTime();
    FTime = timeOf(copy->BeginDateTime());
  }

  bool run() {
    switch (FRule.WiederholungsTyp()) {
      case dwtTäglich:
        return daily();
      case dwtWöchentlich:
        return weekly();
      case dwtMonatlich:
        return monthly();
      case dwtJährlich:
        return yearly();
      // No repetition is a success with an empty list, not a failure.
      default:
        return true;
    }
  }

 private:
  // The table of a year is computed on first use and then kept, so a series across New Year needs
  // two tables and each later lookup is only an index by day of the year.
  bool holiday(double d) {
    const int y = YearOfDate(d);
    auto it = FTables.find(y);
    if (it == FTables.end()) {
      it = FTables.emplace(y, TFeiertagTabelle{}).first;
      FSelection.BerechneTabelle(y, it->second);
    }
    return it->second[size_t(TagImJahr(d))] > 0;
  }

  // Counts rounds, not appointments made: round 1000 still passes and round 1001 stops. It also
  // ends the loops when an interval of 0 keeps the date from advancing.
  bool limitReached() { return ++FRounds > IntervallLimit; }

  void make(double d, bool active) {
    TDateItem* item = FOut->Add();
    // Assign comes first because it overwrites the item; the IDs, family and dates set afterwards
    // are what make it an occurrence of its own.
    item->Assign(FCopy);
    item->SetID(GetUniqueNumber());
    // Participants of the copy get IDs of their own and point at their appointment.
    item->Kontakte().ParentID = item->ID();
    for (int k = 0; k < item->Kontakte().Count(); ++k) {
      TKontakt* c = item->Kontakte().GetItem(k);
      c->SetID(GetUniqueNumber());
      c->SetParentID(item->ID());
    }
    item->SetActive(active);
    item->SetFamilyGUID(FCopy->FamilyGUID());
    // Ties the member to its creator and also makes UpdateRepeaterDateItems return at once when
    // called on the member.
    item->SetIntervalCreatorGUID(FCopy->ID());
    item->SetBeginDateTime(dayOf(d) + FTime);
    // Derived from the begin just set, so every occurrence keeps the length of the copy even
    // across midnight.
    item->SetEndDateTime(item->BeginDateTime() + FDuration);
    // Must follow SetBeginDateTime, as the reminder is worked out from the begin. Without a preset
    // it changes nothing.
    item->CalcErinnerungUeberVorgabe();
  }

  // An excluded weekday produces no item at all, while a holiday produces an inactive one.
  // Excluded days still use up a round because the limit is checked first.
  bool daily() {
    for (double d = dayOf(FRule.Start()); d <= dayOf(FRule.Ende()); d += 1) {
      if (limitReached()) return false;
      if (FRule.AusserWochentag(IsoDayOfWeek(d))) continue;
      // The holiday lookup runs only if the rule asks for it, so otherwise no year table is
      // computed.
      make(d, !(FRule.AusserFeiertage() && holiday(d)));
    }
    return true;
  }

  // Moves d while blocked(d) holds, one day at a time in direction step, as long as the day
  // stays in the same unit (ISO week or month); false when it would leave it.
  template <class Blocked, class Unit>
  bool shift(double& d, int step, Blocked blocked, Unit unit) {
    while (blocked(d)) {
      const double next = d + step;
      // On failure d stays on the last day inside the unit, which is still blocked. If the 31st is
      // a Sunday, step 1 would enter the next month, so d remains the 31st and the occurrence
      // becomes inactive; step -1 goes on to the 30th.
      if (unit(next) != unit(d)) return false;
      d = next;
    }
    return true;
  }

  // Returns whether the occurrence is to be active and may move d. Sundays are blocked for monthly
  // rules only, since a weekly rule may name Sunday as its day. fmVordatieren moves to later days,
  // fmRueckdatieren to earlier ones, and fmAkzeptieren takes the day as it is.
  bool applyMode(TFeiertagsModus mode, double& d, bool monthly) {
    auto blocked = [&](double x) { return holiday(x) || (monthly && IsoDayOfWeek(x) == 7); };
    auto unit = [&](double x) { return monthly ? MonthOfDate(x) : IsoWeekOfYear(x); };
    switch (mode) {
      case fmIgnorieren:
        return !blocked(d);
      case fmVordatieren:
        return shift(d, 1, blocked, unit);
      case fmRueckdatieren:
        return shift(d, -1, blocked, unit);
      default:
        return true;
    }
  }

  bool nextWeekDate(double& d) {
    d = dayOf(d) + 7.0 * FRule.JedeXteWoche();
    // Going back to Monday undoes any holiday shift of the previous round. As shift never leaves
    // the ISO week, shifts cannot add up or cause a week to be skipped.
    d = d - (IsoDayOfWeek(d) - 1);
    // A stored weekday outside 1 .. 7 must not walk past the week.
    const int wanted = qBound(1, int(FRule.WeekDayWoechentlich()), 7);
    d += wanted - 1;
    return applyMode(FRule.FeiertagsModusWoche(), d, false);
  }

  bool weekly() {
    // nextWeekDate advances before the first make, so the week of Start gets no occurrence. With a
    // start on Wednesday the 3rd, every 2nd week and Friday as the day: Monday the 1st, plus 14 is
    // the 15th, plus 4 is Friday the 19th.
    double d = dayOf(FRule.Start());
    d -= IsoDayOfWeek(d) - 1;
    bool active = nextWeekDate(d);
    // The day of Ende is excluded here, whereas the other repetition types include it. The date
    // compared is the one after a holiday shift.
    while (d < dayOf(FRule.Ende())) {
      if (limitReached()) return false;
      make(d, active);
      active = nextWeekDate(d);
    }
    return true;
  }

  // Only year and month of d matter; the day comes from the rule each time. A wish for day 31 thus
  // gives 28 or 29 February and then 31 March again, and 32 always ends up on the last day of the
  // month.
  bool nextMonthDate(double& d, bool advance) {
    if (advance) d = AddMonths(FRule.JedenXtenMonat(), dayOf(d));
    int y = 0, m = 0, day = 0;
    if (!DecodeDate(d, y, m, day)) return false;
    const int wanted = qBound(1, int(FRule.JedenXtenMonatAm()), DaysOfMonth(y, m));
    d = EncodeDate(y, m, wanted);
    return applyMode(FRule.FeiertagsModusMonat(), d, true);
  }

  bool monthly() {
    double d = dayOf(FRule.Start());
    // Unlike the weekly rule, the first date is taken without advancing, so the series begins in
    // the month of Start itself.
    bool active = nextMonthDate(d, false);
    while (d <= dayOf(FRule.Ende())) {
      if (limitReached()) return false;
      make(d, active);
      active = nextMonthDate(d, true);
    }
    return true;
  }

  bool yearly() {
    // The first occurrence is one year after Start, so Ende must be at least that far away for any
    // to be made. From 5 May 2024 to 31 December 2026 this gives 5 May 2025 and 5 May 2026.
    // Holiday settings are not consulted; each item is active.
    for (double d = AddYears(1, dayOf(FRule.Start())); d <= dayOf(FRule.Ende()); d = AddYears(1, d)) {
      if (limitReached()) return false;
      make(d, true);
    }
    return true;
  }

  const TDateItem* FCopy;
  TDateItems* FOut;
  const TCalendarManager& FSelection;
  // Refers to the rule inside FCopy, so the copy must not be changed or freed during the run.
  const TWiederholung& FRule;
  double FDuration = 0;
  double FTime = 0;
  int FRounds = 0;
  std::map<int, TFeiertagTabelle> FTables;
};

}  // namespace

// Copy must not be an item of IntervallDateItems, because that list is emptied before Copy is
// read. With a null Copy or list nothing is done and the result is still true, so true alone does
// not mean that occurrences exist.
bool CalcIntervallDateItems(const TDateItem* Copy, TDateItems* IntervallDateItems,
                            const TCalendarManager* Selection) {
  if (!Copy || !IntervallDateItems) return true;
  IntervallDateItems->ClearAndChange();
  // Without a Selection the global CalendarManager is dereferenced and must already exist.
  const TCalendarManager& selection = Selection ? *Selection : *CalendarManager;
  return SeriesGenerator(Copy, IntervallDateItems, selection).run();
}
