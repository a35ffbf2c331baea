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
  VELMORA_FIELD(TvFieldType, EmailType, ftHome)
  VELMORA_FIELD(bool, Preferred)
  VELMORA_FIELD(QString, EMailAddress)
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
  VELMORA_FIELD(TvPhoneTypes, PhoneTypes)
  VELMORA_FIELD(bool, Preferred)
  VELMORA_FIELD(QString, Number)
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
  VELMORA_FIELD(TvFieldType, AddressType, ftHome)
  VELMORA_FIELD(QString, POBox)
  VELMORA_FIELD(QString, ExtendedAddress)
  VELMORA_FIELD(QString, StreetAddress)
  VELMORA_FIELD(QString, Locality)
  VELMORA_FIELD(QString, Region)
  VELMORA_FIELD(QString, PostalCode)
  VELMORA_FIELD(QString, Nation)
  VELMORA_FIELD(QString, Country)
  VELMORA_FIELD(bool, Preferred)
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
  VELMORA_FIELD(QString, Organization)
  VELMORA_FIELD(QString, Divisions)
  VELMORA_FIELD(QString, Title)
  VELMORA_FIELD(QString, Role)
};

class TVCardPhoto : public TStreamableClass {
  VELMORA_CLASS(TVCardPhoto, TStreamableClass)
 public:
  using TStreamableClass::TStreamableClass;
  VELMORA_FIELD(QString, ObjectType, QStringLiteral("JPEG"))
  VELMORA_FIELD(QString, ObjectURL)
  VELMORA_FIELD(bool, Base64Encoded, true)
  VELMORA_FIELD(QString, EmbeddedData)  // the image bytes as Base64 text
};

class TVCardLogo : public TStreamableClass {
  VELMORA_CLASS(TVCardLogo, TStreamableClass)
 public:
  using TStreamableClass::TStreamableClass;
  VELMORA_FIELD(QString, ObjectType)
  VELMORA_FIELD(QString, ObjectURL)
  VELMORA_FIELD(bool, Base64Encoded)
  VELMORA_FIELD(QString, EmbeddedData)
};

class TVCardItem : public TVisibleCollectionItem {
  VELMORA_CLASS(TVCardItem, TVisibleCollectionItem)
 public:
  // Created is the current local time; every sub-object reports its changes to the card.
  explicit TVCardItem(TCollection* Collection);

  VELMORA_FIELD(QString, VCardVersion)
  VELMORA_FIELD(QString, ProductID)
  VELMORA_FIELD(QString, UniqueID)
  VELMORA_FIELD(QString, Classification)
  VELMORA_FIELD(double, BirthDay)
  VELMORA_FIELD(QString, FirstName)
  VELMORA_FIELD(QString, SurName)
  VELMORA_FIELD(QString, OtherNames)
  VELMORA_FIELD(QString, FormattedName)
  VELMORA_FIELD(QString, Prefix)
  VELMORA_FIELD(QString, Suffix)
  VELMORA_FIELD(QString, SortName)
  VELMORA_FIELD(QString, NickNames)
  VELMORA_FIELD(QString, EMailProgram)
  VELMORA_FIELD(QString, WebsiteURL)
  VELMORA_FIELD_PUBLIC(TVCardEMailAddresses, VCardEMailAddresses)
  VELMORA_FIELD_PUBLIC(TVCardPhones, VCardPhones)
  VELMORA_FIELD_PUBLIC(TVCardBusinessInfo, VCardBusinessInfo)
  VELMORA_FIELD(QString, Categories)
  VELMORA_FIELD_PUBLIC(TVCardAddresses, VCardAddresses)
  VELMORA_FIELD(QString, MailingLabels)
  VELMORA_FIELD(QString, Comments)  // lines separated by CR LF
  VELMORA_FIELD_PUBLIC(TVCardPhoto, VCardPhoto)
  VELMORA_FIELD_PUBLIC(TVCardLogo, VCardLogo)
  VELMORA_FIELD(double, Created)
  VELMORA_FIELD(double, Latitude)
  VELMORA_FIELD(double, Longitude)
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
  VELMORA_FIELD(QString, Name)
  QString DisplayString() const { return FName; }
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
  VELMORA_FIELD(QByteArray, KontaktGruppeID)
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

  VELMORA_FIELD(QString, Anzeigename)
  VELMORA_FIELD(QString, EmailAdresse)
  VELMORA_FIELD(QString, Strasse)
  VELMORA_FIELD(QString, Plz)
  VELMORA_FIELD(QString, Ort)
  VELMORA_FIELD(QString, Telefon)
  VELMORA_FIELD(double, Created)
  VELMORA_FIELD(QString, Vermerk)
  VELMORA_FIELD(QString, Vorname)
  VELMORA_FIELD(QString, Nachname)
  VELMORA_FIELD(QString, Mobile)
  VELMORA_FIELD(bool, InAuswahlListenUnterdrücken)
  VELMORA_FIELD(bool, WantSendMailErinnerung)
  VELMORA_FIELD(bool, EinladenInTermin)
  VELMORA_FIELD(bool, ErforderlichInTermin)
  VELMORA_FIELD(bool, SendPerMailInTermin_frei)
  VELMORA_FIELD(QByteArray, ParentID)
  VELMORA_FIELD(TDateItemAnswhereState, DateItemAnswhereState)
  VELMORA_FIELD(QByteArray, UseLastMailServerID)
  VELMORA_FIELD(bool, ShowFoto)
  VELMORA_FIELD(QString, OriginalFotoFileName)
  VELMORA_FIELD(double, SelectionPositionX)
  VELMORA_FIELD(double, SelectionPositionY)
  VELMORA_FIELD(double, SelectionWidth)
  VELMORA_FIELD(double, SelectionHeight)
  VELMORA_FIELD(QString, Organisation)
  VELMORA_FIELD(QString, Position)
  VELMORA_FIELD(QString, OriginalVisitenkarteFotoFileName)
  VELMORA_FIELD(QString, AnredePlainText)
  VELMORA_FIELD(QString, AnredeHTML)

  VELMORA_FIELD_PUBLIC(TUseKontaktGruppen, UseKontaktGruppen)
  VELMORA_FIELD_PUBLIC(TVCards, VCards)
  // A mark of the pickers; not stored.
  bool Checked = false;

  QString DisplayString() const { return FAnzeigename; }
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
  VELMORA_FIELD(qint32, SortColumn)
  VELMORA_FIELD(TSortDirection, SortDirection, SortDirectionAscending)
  void SwapSortDirection();
};

// The program's tables; they exist while the application object lives.
extern TKontakte* Kontakte;
extern TKontaktGruppen* KontaktGruppen;
extern TViewKontakteProps* ViewKontakteProps;
