#pragma once
// Appointments and calendars: the appointment record with its repetition rule and reminder,
// the appointment list of a calendar, the calendars, and the series of a repeating
// appointment (members generated from the rule and put into the calendar).
#include <QByteArray>
#include <QString>

#include "DocumentTypesUtils.h"
#include "KontakteTblUtils.h"
#include "StreamClasses.h"

class TCalendarManager;
class TDateItem;
class TDateItems;
class TDateItemsGroup;

// ---------------------------------------------------------------------------------------
// Repetition rule and reminder

enum TDateWiederholungstyp : qint32 { dwtNone, dwtTäglich, dwtWöchentlich, dwtMonatlich, dwtJährlich };
VELMORA_ENUM_NAMES(TDateWiederholungstyp, "dwtNone", "dwtTäglich", "dwtWöchentlich", "dwtMonatlich",
                   "dwtJährlich");

// What happens to an occurrence on a holiday (monthly: or a Sunday).
enum TFeiertagsModus : qint32 { fmAkzeptieren, fmIgnorieren, fmVordatieren, fmRueckdatieren };
VELMORA_ENUM_NAMES(TFeiertagsModus, "fmAkzeptieren", "fmIgnorieren", "fmVordatieren", "fmRueckdatieren");

enum TErinnerungsVorgabe : qint32 {
  evNone,
  evZumTermin,
  ev5MinutenVorher,
  ev15MinutenVorher,
  ev30MinutenVorher,
  ev1StundeVorher,
  ev2StundenVorher,
  ev1TagVorher,
  ev2TageVorher,
  ev1WocheVorher,
};
VELMORA_ENUM_NAMES(TErinnerungsVorgabe, "evNone", "evZumTermin", "ev5MinutenVorher", "ev15MinutenVorher",
                   "ev30MinutenVorher", "ev1StundeVorher", "ev2StundenVorher", "ev1TagVorher",
                   "ev2TageVorher", "ev1WocheVorher");

enum TErinnerungsVorgabeErneut : qint32 {
  eveNone,
  eveIn5Minuten,
  eveIn15Minuten,
  eveIn30Minuten,
  eveInEinerStunde,
  eveInZweiStunden,
  eveInEinemTag,
  eveInZweiTagen,
  eveEinerWoche,
};
VELMORA_ENUM_NAMES(TErinnerungsVorgabeErneut, "eveNone", "eveIn5Minuten", "eveIn15Minuten", "eveIn30Minuten",
                   "eveInEinerStunde", "eveInZweiStunden", "eveInEinemTag", "eveInZweiTagen",
                   "eveEinerWoche");

// Display texts of the drop-downs (system code page). Unknown values: "?", except
// FeiertagsModusToString, which gives an empty text.
QByteArray DateWiederholungstypToString(TDateWiederholungstyp Value);
QByteArray FeiertagsModusToString(TFeiertagsModus Value);
QByteArray ErinnerungsVorgabeToString(TErinnerungsVorgabe Value);
QByteArray ErinnerungsVorgabeErneutToString(TErinnerungsVorgabeErneut Value);
// Lead time and delay in days; 0 for the "none" values and unknown ones.
double ErinnerungsVorgabeZeit(TErinnerungsVorgabe Value);
double ErinnerungsVorgabeErneutZeit(TErinnerungsVorgabeErneut Value);

class TWiederholung : public TStreamableClass {
  VELMORA_CLASS(TWiederholung, TStreamableClass)
 public:
  explicit TWiederholung(TPersistent* AOwner = nullptr);

  TPersistent* Parent = nullptr;

  VELMORA_FIELD(TDateWiederholungstyp, WiederholungsTyp, dwtNone)
  VELMORA_FIELD(double, Start)
  VELMORA_FIELD(double, Ende)
  VELMORA_FIELD(qint32, JedeXteWoche, 1)
  VELMORA_FIELD(qint32, JedenXtenMonat, 1)
  // 1 .. 31, or 32 for the last day of the month.
  VELMORA_FIELD(qint32, JedenXtenMonatAm, 1)
  VELMORA_FIELD(TFeiertagsModus, FeiertagsModusMonat, fmAkzeptieren)
  VELMORA_FIELD(TFeiertagsModus, FeiertagsModusWoche, fmAkzeptieren)
  // 1 = Monday .. 7 = Sunday.
  VELMORA_FIELD(qint32, WeekDayWoechentlich, 1)
  // The seven "Außer" flags are one array, so that AusserWochentag can index it; each is
  // stored as a property of its own through these pairs.
  bool AusserMontags() const { return FAusser[0]; }
  bool AusserDienstags() const { return FAusser[1]; }
  bool AusserMittwochs() const { return FAusser[2]; }
  bool AusserDonnerstags() const { return FAusser[3]; }
  bool AusserFreitags() const { return FAusser[4]; }
  bool AusserSamstags() const { return FAusser[5]; }
  bool AusserSonntags() const { return FAusser[6]; }
  void SetAusserMontags(bool Value) { SetField(FAusser[0], Value); }
  void SetAusserDienstags(bool Value) { SetField(FAusser[1], Value); }
  void SetAusserMittwochs(bool Value) { SetField(FAusser[2], Value); }
  void SetAusserDonnerstags(bool Value) { SetField(FAusser[3], Value); }
  void SetAusserFreitags(bool Value) { SetField(FAusser[4], Value); }
  void SetAusserSamstags(bool Value) { SetField(FAusser[5], Value); }
  void SetAusserSonntags(bool Value) { SetField(FAusser[6], Value); }
  // The "Außer" flag of a weekday 1 = Monday .. 7 = Sunday.
  bool AusserWochentag(int IsoWeekDay) const {
    return IsoWeekDay >= 1 && IsoWeekDay <= 7 && FAusser[IsoWeekDay - 1];
  }
  VELMORA_FIELD(bool, AusserFeiertage)

 private:
  bool FAusser[7] = {false, false, false, false, false, false, false};
};

class TErinnerung : public TStreamableClass {
  VELMORA_CLASS(TErinnerung, TStreamableClass)
 public:
  explicit TErinnerung(TPersistent* AOwner = nullptr) : TStreamableClass(AOwner), Parent(AOwner) {}

  TPersistent* Parent = nullptr;

  VELMORA_FIELD(bool, Active)
  VELMORA_FIELD(double, Am)
  VELMORA_FIELD(QString, SoundFile)
  VELMORA_FIELD(QString, ProgramFile)
  VELMORA_FIELD(bool, TeilnehmerPerMailInformieren)
  VELMORA_FIELD(bool, ShowMessageBox, true)
  VELMORA_FIELD(TErinnerungsVorgabe, Vorgabe, evNone)
  VELMORA_FIELD(double, ErinnertAm)
  VELMORA_FIELD(TErinnerungsVorgabeErneut, VorgabeErneut, eveNone)
  VELMORA_FIELD(double, ErinnertAmOverService)

  // New day, same time of day; and the other way round.
  void SetAmDate(double aDate);
  void SetAmTime(double aTime);
};

// ---------------------------------------------------------------------------------------
// Appointments

// The drawn rectangle of an appointment in the calendar view.
class TRectItem : public TStreamableClass {
  VELMORA_CLASS(TRectItem, TStreamableClass)
 public:
  explicit TRectItem(TPersistent* AOwner = nullptr) : TStreamableClass(AOwner), Parent(AOwner) {}
  TPersistent* Parent = nullptr;
  VELMORA_FIELD_PUBLIC(float, Left)
  VELMORA_FIELD_PUBLIC(float, Top)
  VELMORA_FIELD_PUBLIC(float, Width)
  VELMORA_FIELD_PUBLIC(float, Height)
};

enum TSymbolDisplayMode : qint32 {
  sdmNone,
  sdmHorzLine,
  sdmVertLine,
  sdmBackslash,
  sdmSlash,
  sdmCross,
  sdmEllipse,
  sdmRectangle,
  sdmHerz,
  sdmTopLine,
  sdmBottomLine,
  sdmFullCross,
};
VELMORA_ENUM_NAMES(TSymbolDisplayMode, "sdmNone", "sdmHorzLine", "sdmVertLine", "sdmBackslash", "sdmSlash",
                   "sdmCross", "sdmEllipse", "sdmRectangle", "sdmHerz", "sdmTopLine", "sdmBottomLine",
                   "sdmFullCross");

enum TDateItemSendMode : qint32 { dismNone, dismAlsEinladung, dismAlsAnhang, dismBeides };
VELMORA_ENUM_NAMES(TDateItemSendMode, "dismNone", "dismAlsEinladung", "dismAlsAnhang", "dismBeides");

class TDateItem : public TVisibleCollectionItem {
  VELMORA_CLASS(TDateItem, TVisibleCollectionItem)
 public:
  explicit TDateItem(TCollection* Collection);

  VELMORA_FIELD(QString, Name)
  VELMORA_FIELD(QString, Description)
  VELMORA_FIELD(bool, Active, true)
  VELMORA_FIELD(bool, Conditional)
  VELMORA_FIELD(QByteArray, FamilyGUID)
  VELMORA_FIELD(QByteArray, ForeignGUID)
  VELMORA_FIELD(QByteArray, IntervalCreatorGUID)
  VELMORA_FIELD(double, BeginDateTime)
  VELMORA_FIELD(double, EndDateTime)
  VELMORA_FIELD(bool, Ganztaegig)
  VELMORA_FIELD(QString, Ort)
  VELMORA_FIELD(quint32, SymbolColor, 0xFF0000FF)
  VELMORA_FIELD(TSymbolDisplayMode, SymbolDisplayMode, sdmEllipse)
  VELMORA_FIELD(QString, Creator)
  VELMORA_FIELD(QByteArray, CreatorGUID)
  VELMORA_FIELD(quint32, BackColor)
  VELMORA_FIELD(bool, TeilnehmerPerMailInformieren)
  VELMORA_FIELD(bool, BeiMailversandDokumenteMitVersenden)
  VELMORA_FIELD(QByteArray, ParentGUID)
  VELMORA_FIELD(QByteArray, ModeratorID)
  VELMORA_FIELD(QByteArray, MailID)
  VELMORA_FIELD(QByteArray, VCalendarUID)
  VELMORA_FIELD(double, Created)
  VELMORA_FIELD(TDateItemSendMode, SendMode, dismNone)
  VELMORA_FIELD(bool, Extern)
  VELMORA_FIELD(bool, Merken)
  VELMORA_FIELD(bool, FälltAus)
  VELMORA_FIELD(bool, WurdeVerschoben)

  VELMORA_FIELD_OBJECT(TKontakte, Kontakte)
  VELMORA_FIELD_OBJECT(TDocumentItems, DocumentItems)
  VELMORA_FIELD_OBJECT(TWiederholung, Wiederholung)
  VELMORA_FIELD_OBJECT(TErinnerung, Erinnerung)
  TRectItem& RectItem() { return FRectItem; }

  // Computed, stored along but never read back: the duration text (system code page),
  // Erinnerung.Active, and WurdeVerschoben or FälltAus.
  QByteArray Dauer() const;
  bool Alarm() const { return FErinnerung.Active(); }
  bool Verschoben() const { return FWurdeVerschoben || FFälltAus; }

  // The list that holds the appointment (nullptr for a free one) and its calendar.
  TDateItems* ParentDateItems() const;
  TDateItemsGroup* ParentGroup() const;

  // Runtime state of the views; never stored.
  QByteArray OverlapHint;
  bool Checked = false;
  bool Found = false;

  bool DateInRange(double FromDateTime, double UntilDateTime, bool DoTruncDate) const;
  QString DisplayDauer() const;
  QString DisplayDateTimeRange() const;
  QString DisplayDateTimeRangeShort() const;
  QString DisplayBeginDateTime() const;
  QString DisplayEndDateTime() const;
  QString DisplayItem() const;
  QString DisplayItemShort() const;
  QString DisplayItemCr() const;
  QString DisplayTeilnehmerCr() const;
  // Appointments of the same list with this FamilyGUID (without regard to case), itself
  // included; 0 outside a list.
  int FamilyCount() const;
  void SetBeginDate(double aDate);
  void SetEndDate(double aDate);
  void SetBeginTime(double aTime);
  void SetEndTime(double aTime);
  // Moves begin, end and an active reminder by whole days to the day of aDate.
  void ChangeOnlyDate(double aDate);
  // Replaces this creator's series members in its list by the active appointments of
  // IntervallDateItems (which the caller keeps), reporting each deletion and addition to the
  // service through the event hub.
  void UpdateRepeaterDateItems(const TDateItems* IntervallDateItems);
  // Am := begin - the preset's lead time (nothing for evNone).
  void CalcErinnerungUeberVorgabe();
  // Am := now + the preset's delay (nothing for eveNone).
  void CalcErinnerungUeberVorgabeErneut();

 private:
  void bindChildren();
  void SetDauer(const QByteArray&) {}
  void SetAlarm(bool) {}
  void SetVerschoben(bool) {}

  TRectItem FRectItem;
};

class TDateItems : public TVisibleCollection {
  VELMORA_CLASS(TDateItems, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TDateItem)
 public:
  explicit TDateItems(TPersistent* Owner = nullptr) : TVisibleCollection(ItemClassOf<TDateItem>()) {
    Parent = Owner;
  }

  // A new "Neuer Termin" on the day of NewDate, 08:00 to 16:30, with its rule set up for
  // that day.
  TDateItem* AddAndFit(double NewDate);
  // The same-ID appointment (or a new one) takes over DateItem.
  TDateItem* Merge(const TDateItem* DateItem);
  int IndexOfName(const QString& aName) const;
  int IndexOfDay(double aDate) const;
  TDateItem* DateItemOfID(const QByteArray& aID) const;
  QString DisplayList() const;
  QString DisplayFirstItem() const;
  void ClearCheckedStates();
};

class TDateItemsGroup : public TVisibleCollectionItem {
  VELMORA_CLASS(TDateItemsGroup, TVisibleCollectionItem)
 public:
  explicit TDateItemsGroup(TCollection* Collection);

  VELMORA_FIELD(QString, Name)
  VELMORA_FIELD(QString, Description)
  VELMORA_FIELD(bool, Visible, true)
  VELMORA_FIELD(bool, CanChanged, true)
  VELMORA_FIELD(QString, ImageFileName)
  VELMORA_FIELD_OBJECT(TDateItems, DateItems)
  VELMORA_FIELD(QString, Hint)

  // Runtime state of the view: the loaded icon (apart from the stored base ImageIndex), the
  // view's button and the selection flag.
  qint32 IconImageIndex = -1;
  void* SpeedButton = nullptr;
  bool Checked = false;

  // By VCalendarUID without regard to case; nullptr when none.
  TDateItem* DateItemOfVBLOCKUId(const QByteArray& aUId) const;
};

class TDateItemsGroups : public TVisibleCollection {
  VELMORA_CLASS(TDateItemsGroups, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TDateItemsGroup)
 public:
  explicit TDateItemsGroups(TPersistent* Owner = nullptr)
      : TVisibleCollection(ItemClassOf<TDateItemsGroup>()) {
    Parent = Owner;
  }

  TDateItemsGroup* DateItemsGroupOfID(const QByteArray& aID) const;
  int VisibleCount() const;
  TDateItemsGroup* FirstVisibleGroup() const;
  int CheckedCount() const;
  void ClearCheckedState();
  QString DisplayCheckeds(const QString& Delimiter) const;
  QString DisplayTermineOfDate(double aDate) const;
  // Empties the list and creates the four standard calendars.
  void Initialisize();
};

// ---------------------------------------------------------------------------------------
// Series generation

// Fills IntervallDateItems (emptied first) with the occurrences of Copy's repetition rule:
// copies of Copy with new IDs, moved to the rule's days, Active as the holiday rules decide.
// Holidays are those of Selection (CalendarManager when null), computed aside so that the
// shared day table stays as it was. False when the generation stopped at its limit of 1000
// rounds (the occurrences made so far stay).
bool CalcIntervallDateItems(const TDateItem* Copy, TDateItems* IntervallDateItems,
                            const TCalendarManager* Selection = nullptr);
inline constexpr int IntervallLimit = 1000;
