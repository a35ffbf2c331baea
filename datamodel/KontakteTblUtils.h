#pragma once
// The contact table ("Kontakte.bin"), the contact groups ("KontaktGruppen.bin"), the sort
// state of the contacts view ("ViewKontakteProps.bin") and the business cards that a contact
// keeps from received vCard files. The property tables in the source are the stored format.
#include <QByteArray>
#include <QString>

#include "SpeicherManagerUtils.h"
#include "StreamClasses.h"
#include "vCard.h"

// ---------------------------------------------------------------------------------------
// Business cards

class TVCardEMailAddress : public TVisibleCollectionItem {
  VELMORA_CLASS(TVCardEMailAddress, TVisibleCollectionItem)
 public:
  explicit TVCardEMailAddress(TCollection* Collection) : TVisibleCollectionItem(Collection) {}
  TvFieldType EmailType = ftHome;
  bool Preferred = false;
  QString EMailAddress;
};

class TVCardEMailAddresses : public TVisibleCollection {
  VELMORA_CLASS(TVCardEMailAddresses, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TVCardEMailAddress)
 public:
  TVCardEMailAddresses() : TVisibleCollection(ItemClassOf<TVCardEMailAddress>()) {}
  TVCardEMailAddress* VCardEMailAddressOfID(const QByteArray& aID) const;
  // Trimmed, without "<" and ">", letter case ignored; empty finds nothing.
  TVCardEMailAddress* VCardEMailAddressOfEmailAdresse(const QString& aEmailAdresse) const;
};

class TVCardPhone : public TVisibleCollectionItem {
  VELMORA_CLASS(TVCardPhone, TVisibleCollectionItem)
 public:
  explicit TVCardPhone(TCollection* Collection) : TVisibleCollectionItem(Collection) {}
  TvPhoneTypes PhoneTypes;
  bool Preferred = false;
  QString Number;
};

class TVCardPhones : public TVisibleCollection {
  VELMORA_CLASS(TVCardPhones, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TVCardPhone)
 public:
  TVCardPhones() : TVisibleCollection(ItemClassOf<TVCardPhone>()) {}
  TVCardPhone* VCardPhoneOfID(const QByteArray& aID) const;
};

class TVCardAddress : public TVisibleCollectionItem {
  VELMORA_CLASS(TVCardAddress, TVisibleCollectionItem)
 public:
  explicit TVCardAddress(TCollection* Collection) : TVisibleCollectionItem(Collection) {}
  TvFieldType AddressType = ftHome;
  QString POBox;
  QString ExtendedAddress;
  QString StreetAddress;
  QString Locality;
  QString Region;
  QString PostalCode;
  QString Nation;
  QString Country;
  bool Preferred = false;
};

class TVCardAddresses : public TVisibleCollection {
  VELMORA_CLASS(TVCardAddresses, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TVCardAddress)
 public:
  TVCardAddresses() : TVisibleCollection(ItemClassOf<TVCardAddress>()) {}
  TVCardAddress* VCardAddressOfID(const QByteArray& aID) const;
};

class TVCardBusinessInfo : public TStreamableClass {
  VELMORA_CLASS(TVCardBusinessInfo, TStreamableClass)
 public:
  using TStreamableClass::TStreamableClass;
  QString Organization;
  QString Divisions;
  QString Title;
  QString Role;
};

class TVCardPhoto : public TStreamableClass {
  VELMORA_CLASS(TVCardPhoto, TStreamableClass)
 public:
  using TStreamableClass::TStreamableClass;
  QString ObjectType = QStringLiteral("JPEG");
  QString ObjectURL;
  bool Base64Encoded = true;
  QString EmbeddedData;  // the image bytes as Base64 text
};

class TVCardLogo : public TStreamableClass {
  VELMORA_CLASS(TVCardLogo, TStreamableClass)
 public:
  using TStreamableClass::TStreamableClass;
  QString ObjectType;
  QString ObjectURL;
  bool Base64Encoded = false;
  QString EmbeddedData;
};

class TVCardItem : public TVisibleCollectionItem {
  VELMORA_CLASS(TVCardItem, TVisibleCollectionItem)
 public:
  // Created is the current local time; every sub-object reports its changes to the card.
  explicit TVCardItem(TCollection* Collection);

  QString VCardVersion;
  QString ProductID;
  QString UniqueID;
  QString Classification;
  double BirthDay = 0;
  QString FirstName;
  QString SurName;
  QString OtherNames;
  QString FormattedName;
  QString Prefix;
  QString Suffix;
  QString SortName;
  QString NickNames;
  QString EMailProgram;
  QString WebsiteURL;
  TVCardEMailAddresses VCardEMailAddresses;
  TVCardPhones VCardPhones;
  TVCardBusinessInfo VCardBusinessInfo;
  QString Categories;
  TVCardAddresses VCardAddresses;
  QString MailingLabels;
  QString Comments;  // lines separated by CR LF
  TVCardPhoto VCardPhoto;
  TVCardLogo VCardLogo;
  double Created = 0;
  double Latitude = 0;
  double Longitude = 0;
};

class TVCards : public TVisibleCollection {
  VELMORA_CLASS(TVCards, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TVCardItem)
 public:
  TVCards() : TVisibleCollection(ItemClassOf<TVCardItem>()) {}
  TVCardItem* VCardOfID(const QByteArray& aID) const;
  // The first card with that e-mail address (trimmed, without "<" and ">", case ignored).
  TVCardItem* VCardOfEmailAdresse(const QString& aEmailAdresse) const;
};

// Fills the card from the first contact of a read vCard file; items are appended.
void VCardToVCardItem(const TvCard* vCard, TVCardItem* VCardItem);
// The translated words of the kinds present, joined by " - "; WithoutPlain leaves out text
// and voice.
QString VCardPhoneTypesToString(TvPhoneTypes PhoneTypes, bool WithoutPlain);
QString VCardFieldTypeToString(TvFieldType FieldType);

// ---------------------------------------------------------------------------------------
// Contact groups and contacts

class TKontaktGruppe : public TVisibleCollectionItem {
  VELMORA_CLASS(TKontaktGruppe, TVisibleCollectionItem)
 public:
  explicit TKontaktGruppe(TCollection* Collection) : TVisibleCollectionItem(Collection) {}
  const QString& Name() const { return FName; }
  void SetName(const QString& Value) { SetField(FName, Value); }
  QString DisplayString() const { return FName; }

 private:
  QString FName;
};

class TKontaktGruppen : public TVisibleCollection {
  VELMORA_CLASS(TKontaktGruppen, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TKontaktGruppe)
 public:
  TKontaktGruppen() : TVisibleCollection(ItemClassOf<TKontaktGruppe>()) {}
  TKontaktGruppe* KontaktGruppOfID(const QByteArray& aID) const;
  // The group's name, or aID itself when there is no such group.
  QString DisplayKontaktGruppeOfID(const QByteArray& aID) const;
};

class TUseKontaktGruppe : public TVisibleCollectionItem {
  VELMORA_CLASS(TUseKontaktGruppe, TVisibleCollectionItem)
 public:
  explicit TUseKontaktGruppe(TCollection* Collection) : TVisibleCollectionItem(Collection) {}
  const QByteArray& KontaktGruppeID() const { return FKontaktGruppeID; }
  void SetKontaktGruppeID(const QByteArray& Value) { SetField(FKontaktGruppeID, Value); }

 private:
  QByteArray FKontaktGruppeID;
};

class TUseKontaktGruppen : public TVisibleCollection {
  VELMORA_CLASS(TUseKontaktGruppen, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TUseKontaktGruppe)
 public:
  TUseKontaktGruppen() : TVisibleCollection(ItemClassOf<TUseKontaktGruppe>()) {}
  // Always appends a new reference.
  TUseKontaktGruppe* AddObject(const QByteArray& aID);
  void DeleteKontaktGruppe(const QByteArray& aID);
  // The group from the global group table when this list references it; nullptr otherwise.
  TKontaktGruppe* KontaktGruppeOfID(const QByteArray& aID) const;
  TUseKontaktGruppe* UseKontaktGruppeOfID(const QByteArray& aID) const;
  TUseKontaktGruppe* UseKontaktGruppeOfKontaktGruppeID(const QByteArray& aID) const;
};

enum TDateItemAnswhereState : qint32 {
  diasNone = 0,
  diasZugesagt = 1,
  diasUnterVorbehalt = 2,
  diasTerminänderung = 3,
  diasAbgesagt = 4,
};
VELMORA_ENUM_NAMES(TDateItemAnswhereState, "diasNone", "diasZugesagt", "diasUnterVorbehalt",
                   "diasTerminänderung", "diasAbgesagt");

class TKontakt : public TVisibleCollectionItem {
  VELMORA_CLASS(TKontakt, TVisibleCollectionItem)
 public:
  explicit TKontakt(TCollection* Collection);

#define VELMORA_KONTAKT_FIELD(Type, Name) \
 public:                                  \
  const Type& Name() const {              \
    return F##Name;                       \
  }                                       \
  void Set##Name(const Type& Value) {     \
    SetField(F##Name, Value);             \
  }                                       \
                                          \
 private:                                 \
  Type F##Name{};

  VELMORA_KONTAKT_FIELD(QString, Anzeigename)
  VELMORA_KONTAKT_FIELD(QString, EmailAdresse)
  VELMORA_KONTAKT_FIELD(QString, Strasse)
  VELMORA_KONTAKT_FIELD(QString, Plz)
  VELMORA_KONTAKT_FIELD(QString, Ort)
  VELMORA_KONTAKT_FIELD(QString, Telefon)
  VELMORA_KONTAKT_FIELD(double, Created)
  VELMORA_KONTAKT_FIELD(QString, Vermerk)
  VELMORA_KONTAKT_FIELD(QString, Vorname)
  VELMORA_KONTAKT_FIELD(QString, Nachname)
  VELMORA_KONTAKT_FIELD(QString, Mobile)
  VELMORA_KONTAKT_FIELD(bool, InAuswahlListenUnterdrücken)
  VELMORA_KONTAKT_FIELD(bool, WantSendMailErinnerung)
  VELMORA_KONTAKT_FIELD(bool, EinladenInTermin)
  VELMORA_KONTAKT_FIELD(bool, ErforderlichInTermin)
  VELMORA_KONTAKT_FIELD(bool, SendPerMailInTermin_frei)
  VELMORA_KONTAKT_FIELD(QByteArray, ParentID)
  VELMORA_KONTAKT_FIELD(TDateItemAnswhereState, DateItemAnswhereState)
  VELMORA_KONTAKT_FIELD(QByteArray, UseLastMailServerID)
  VELMORA_KONTAKT_FIELD(bool, ShowFoto)
  VELMORA_KONTAKT_FIELD(QString, OriginalFotoFileName)
  VELMORA_KONTAKT_FIELD(double, SelectionPositionX)
  VELMORA_KONTAKT_FIELD(double, SelectionPositionY)
  VELMORA_KONTAKT_FIELD(double, SelectionWidth)
  VELMORA_KONTAKT_FIELD(double, SelectionHeight)
  VELMORA_KONTAKT_FIELD(QString, Organisation)
  VELMORA_KONTAKT_FIELD(QString, Position)
  VELMORA_KONTAKT_FIELD(QString, OriginalVisitenkarteFotoFileName)
  VELMORA_KONTAKT_FIELD(QString, AnredePlainText)
  VELMORA_KONTAKT_FIELD(QString, AnredeHTML)
#undef VELMORA_KONTAKT_FIELD

 public:
  TUseKontaktGruppen UseKontaktGruppen;
  TVCards VCards;
  // A mark of the pickers; not stored.
  bool Checked = false;

  QString DisplayString() const {
    return FAnzeigename;
  }
  // Strasse, ", ", Plz, " ", Ort (all three, also when empty).
  QString DisplayAnschrift() const;
  QString DisplayNameAndEmailAddress() const;
  QString DisplayPhones() const;
  // The names of the referenced groups (from the global group table), joined by "; ".
  QString DisplayUseKontaktGruppen() const;
  // Fotos folder + "/" + ID + ".png"; empty when the ID is not a GUID, so that no stored or
  // received ID can steer a path.
  QString CreateFotoFileName() const;
};

class TKontakte : public TVisibleCollection {
  VELMORA_CLASS(TKontakte, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TKontakt)
 public:
  TKontakte() : TVisibleCollection(ItemClassOf<TKontakt>()) {}

  // Set by an appointment for its participant list; not stored.
  QByteArray ParentID;

  TKontakt* MergeKontakt(const QString& AnzeigeName, const QString& EmailAdresse);
  TKontakt* KontaktOfID(const QByteArray& aID) const;
  TKontakt* KontaktOfEmailAdresse(const QString& aEmailAdresse) const;
  TKontakt* KontaktOfAnzeigename(const QString& aName) const;
  TKontakt* KontaktOfValue(const QString& aValue) const;
  QString DisplayKontaktOfID(const QByteArray& aID) const;
  QString DisplayKontakte(const QString& Delimiter) const;
  void DeleteCheckedState();
  int CheckedCount() const;
  int KontaktGruppeInUse(const QByteArray& aKontaktGruppenID) const;
  QString DisplayKontaktGruppeInUse(const QByteArray& KontaktGruppeID) const;
  int EinladenInTerminCound() const;
  void TakeVisitenKarte(TPersistent* Sender, const TvCard* vCard);
  TKontakt* NeuerKontaktOvervCard(TPersistent* Sender, const TvCard* vCard);
  void CopyVCardItemToKontakt(TKontakt* Kontakt, const TVCardItem* VCardItem);
};

class TViewKontakteProps : public TStreamableClass {
  VELMORA_CLASS(TViewKontakteProps, TStreamableClass)
 public:
  using TStreamableClass::TStreamableClass;
  qint32 SortColumn() const { return FSortColumn; }
  void SetSortColumn(qint32 Value) { SetField(FSortColumn, Value); }
  TSortDirection SortDirection() const { return FSortDirection; }
  void SetSortDirection(TSortDirection Value) { SetField(FSortDirection, Value); }
  void SwapSortDirection();

 private:
  qint32 FSortColumn = 0;
  TSortDirection FSortDirection = SortDirectionAscending;
};

// The program's tables; they exist while the application object lives.
extern TKontakte* Kontakte;
extern TKontaktGruppen* KontaktGruppen;
extern TViewKontakteProps* ViewKontakteProps;
