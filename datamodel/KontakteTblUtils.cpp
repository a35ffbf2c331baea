/*
 * Looks up and displays contacts, their groups and their business cards, and carries the data of a
 * parsed vCard into them. VCardToVCardItem copies a TvCard into a stored card; for a new contact,
 * CopyVCardItemToKontakt then fills the contact's own fields from that card. Contacts refer to
 * groups by ID, and the names are read from the global KontaktGruppen table at each call. Cards
 * and contacts connect OnChange of their nested objects to their own Change, so that edits further
 * down are noticed. The property tables at the end fix which fields are stored and in which order.
 */
#include "KontakteTblUtils.h"

#include "ApplicationUtils.h"
#include "Cp1252.h"
#include "DateUtils.h"
#include "LangUtils.h"
#include "SafeName.h"
#include "WindowsUtils.h"

namespace {

// How e-mail addresses are compared: trimmed, without "<" and ">", letter case ignored in
// the system code page.
QByteArray addressKey(const QString& s) {
  QString t = s.trimmed();
  t.remove(u'<');
  t.remove(u'>');
  return platform::cp1252Upper(platform::toCp1252(t.trimmed()));
}

// Gives the typed item for an ID. GetItem(0) stands inside decltype and is not executed, so an
// empty collection is no problem. The cast is not checked at run time: the collection must hold
// only items of its own item class. A null result stays null.
template <class C>
auto* itemOfID(const C& c, const QByteArray& aID) {
  return static_cast<decltype(c.GetItem(0))>(c.ItemOfID(aID));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Business cards

TVCardEMailAddress* TVCardEMailAddresses::VCardEMailAddressOfID(const QByteArray& aID) const {
  return itemOfID(*this, aID);
}

TVCardEMailAddress* TVCardEMailAddresses::VCardEMailAddressOfEmailAdresse(
    const QString& aEmailAdresse) const {
  const QByteArray key = addressKey(aEmailAdresse);
  // Without this exit an empty search text would match the first entry that has no address, since
  // both keys are empty.
  if (key.isEmpty()) return nullptr;
  for (int i = 0; i < Count(); ++i)
    if (addressKey(GetItem(i)->EMailAddress()) == key) return GetItem(i);
  return nullptr;
}

TVCardPhone* TVCardPhones::VCardPhoneOfID(const QByteArray& aID) const {
  return itemOfID(*this, aID);
}

TVCardAddress* TVCardAddresses::VCardAddressOfID(const QByteArray& aID) const {
  return itemOfID(*this, aID);
}

TVCardItem::TVCardItem(TCollection* Collection) : TVisibleCollectionItem(Collection) {
  FCreated = Now();
  // One handler serves all six nested objects. It captures this, so it is valid only as long as
  // the card exists, which holds because the objects are members of the card.
  auto changed = [this](TPersistent*) { Change(); };
  VCardEMailAddresses.OnChange = changed;
  VCardPhones.OnChange = changed;
  VCardBusinessInfo.OnChange = changed;
  VCardAddresses.OnChange = changed;
  VCardPhoto.OnChange = changed;
  VCardLogo.OnChange = changed;
}

TVCardItem* TVCards::VCardOfID(const QByteArray& aID) const {
  return itemOfID(*this, aID);
}

TVCardItem* TVCards::VCardOfEmailAdresse(const QString& aEmailAdresse) const {
  // The lookup inside each card rejects an empty key as well; testing it here saves the walk
  // through all cards.
  if (addressKey(aEmailAdresse).isEmpty()) return nullptr;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->VCardEMailAddresses.VCardEMailAddressOfEmailAdresse(aEmailAdresse)) return GetItem(i);
  return nullptr;
}

void VCardToVCardItem(const TvCard* vCard, TVCardItem* Card) {
  // Without a contact in the vCard the card stays untouched. Further contacts after the first are
  // ignored. Single fields are overwritten, but e-mail addresses, phones and postal addresses are
  // appended, so filling the same card twice doubles those lists.
  if (!vCard || !Card || vCard->vContacts.Count() == 0) return;
  const TvContact* C = vCard->vContacts.GetvContact(0);
  static const char* const versions[] = {"", "2.1", "3.0", "4.0"};
  // The enum value is the index into the table, so the order of the strings must follow the enum.
  // qBound keeps the index inside the array: 2 gives "3.0", a value above 3 gives "4.0" and a
  // negative one the empty string.
  Card->SetVCardVersion(QString::fromLatin1(versions[qBound(0, int(C->vCardVersion), 3)]));
  Card->SetProductID(C->ProdID);
  Card->SetBirthDay(C->BirthDay);
  Card->SetFirstName(C->FirstName);
  Card->SetSurName(C->LastName);
  Card->SetFormattedName(C->FullName);
  Card->SetNickNames(C->NickName);
  Card->SetPrefix(C->NamePrefix);
  Card->SetSuffix(C->NameSuffix);
  Card->SetSortName(C->SortString);
  Card->SetWebsiteURL(C->WebsiteURL);
  for (int i = 0; i < C->Emails.Count(); ++i) {
    const TvEmail* e = C->Emails.GetvEmail(i);
    TVCardEMailAddress* item = Card->VCardEMailAddresses.Add();
    item->SetEmailType(e->EmailType);
    item->SetPreferred(e->Preferred);
    item->SetEMailAddress(e->EmailAddress);
    // Reset after the setters, so that the freshly copied entry itself counts as unchanged. The
    // phone and address loops below do the same.
    item->Changed = false;
  }
  for (int i = 0; i < C->PhoneNumbers.Count(); ++i) {
    const TvPhone* p = C->PhoneNumbers.GetvPhone(i);
    TVCardPhone* item = Card->VCardPhones.Add();
    item->SetPhoneTypes(p->PhoneType);
    item->SetPreferred(p->Preferred);
    item->SetNumber(p->PhoneNumber);
    item->Changed = false;
  }
  for (int i = 0; i < C->Addresses.Count(); ++i) {
    const TvAddress* a = C->Addresses.GetvAddress(i);
    TVCardAddress* item = Card->VCardAddresses.Add();
    item->SetAddressType(a->AddressType);
    item->SetPOBox(a->POBox);
    item->SetStreetAddress(a->Street);
    item->SetLocality(a->City);
    item->SetRegion(a->Region);
    item->SetPostalCode(a->PostCode);
    item->SetCountry(a->Country);
    item->SetPreferred(a->Preferred);
    item->Changed = false;
  }
  Card->VCardBusinessInfo.SetOrganization(C->Company);
  Card->VCardBusinessInfo.SetTitle(C->JobTitle);
  Card->VCardBusinessInfo.SetRole(C->Profession);
  // The note arrives as a list of lines and is stored as one text: "a" and "b" become "a", CR LF,
  // "b".
  Card->SetComments(C->Note.join(QStringLiteral("\r\n")));
  Card->SetLatitude(C->GeoLocation.Latitude);
  Card->SetLongitude(C->GeoLocation.Longitude);
  static const char* const kinds[] = {"GIF", "JPEG", "PNG"};
  // Indexed by the enum like the version above; values beyond the table end up as "GIF" at the
  // lower end and "PNG" at the upper.
  Card->VCardPhoto.SetObjectType(QString::fromLatin1(kinds[qBound(0, int(C->PhotoType), 2)]));
  Card->VCardPhoto.SetObjectURL(C->PhotoURL);
  Card->VCardPhoto.SetBase64Encoded(C->PhotoEncoding == feInternalBase64);
  // Latin-1 maps each byte to one character, so the photo data keeps its byte values in the
  // string.
  Card->VCardPhoto.SetEmbeddedData(QString::fromLatin1(C->GetPhotoStr()));
}

// The order of the words comes from the table, not from the set. Voice and cell together give
// "Telefon - Mobil" before translation; with WithoutPlain only "Mobil" is left, and a number that
// is only voice or text gives an empty string.
QString VCardPhoneTypesToString(TvPhoneTypes PhoneTypes, bool WithoutPlain) {
  static const std::pair<TvPhoneType, const char*> words[] = {
      {ptText, "Text"},   {ptVoice, "Telefon"},      {ptFax, "Fax"}, {ptCell, "Mobil"}, {ptVideo, "Video"},
      {ptPager, "Pager"}, {ptTextPhone, "TextPhone"}};
  QStringList parts;
  for (const auto& w : words) {
    if (!PhoneTypes.Contains(w.first)) continue;
    if (WithoutPlain && (w.first == ptText || w.first == ptVoice)) continue;
    parts.append(LangText(QString::fromLatin1(w.second)));
  }
  return parts.join(QStringLiteral(" - "));
}

QString VCardFieldTypeToString(TvFieldType FieldType) {
  switch (FieldType) {
    case ftHome:
      return LangText(QStringLiteral("Privat"));
    case ftWork:
      return LangText(QStringLiteral("Beruflich"));
    case ftOther:
      return LangText(QStringLiteral("Andere"));
  }
  // Reached for a value outside the three cases; the caller then gets an empty string.
  return QString();
}

// ---------------------------------------------------------------------------------------
// Contact groups

TKontaktGruppe* TKontaktGruppen::KontaktGruppOfID(const QByteArray& aID) const {
  return itemOfID(*this, aID);
}

QString TKontaktGruppen::DisplayKontaktGruppeOfID(const QByteArray& aID) const {
  const TKontaktGruppe* g = KontaktGruppOfID(aID);
  // An ID that is not in the table is shown as it stands, so the display still tells which group
  // was meant.
  return g ? g->Name() : QString::fromLatin1(aID);
}

// Appends without looking for an existing reference; a caller that wants one reference per group
// has to ask UseKontaktGruppeOfKontaktGruppeID first.
TUseKontaktGruppe* TUseKontaktGruppen::AddObject(const QByteArray& aID) {
  TUseKontaktGruppe* u = Add();
  u->SetKontaktGruppeID(aID);
  return u;
}

void TUseKontaktGruppen::DeleteKontaktGruppe(const QByteArray& aID) {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->KontaktGruppeID() == aID) {
      // Only the first match goes; a double reference to the same group stays and needs another
      // call.
      Delete(i);
      return;
    }
}

TKontaktGruppe* TUseKontaktGruppen::KontaktGruppeOfID(const QByteArray& aID) const {
  // The group must be referenced here and also exist in the global table; if either is missing,
  // the result is nullptr.
  if (!UseKontaktGruppeOfKontaktGruppeID(aID)) return nullptr;
  return KontaktGruppen->KontaktGruppOfID(aID);
}

// Searches by the ID of the reference itself, while UseKontaktGruppeOfKontaktGruppeID searches by
// the ID of the group it points to. The two IDs are not interchangeable.
TUseKontaktGruppe* TUseKontaktGruppen::UseKontaktGruppeOfID(const QByteArray& aID) const {
  return itemOfID(*this, aID);
}

TUseKontaktGruppe* TUseKontaktGruppen::UseKontaktGruppeOfKontaktGruppeID(const QByteArray& aID) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->KontaktGruppeID() == aID) return GetItem(i);
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Contacts

TKontakt::TKontakt(TCollection* Collection) : TVisibleCollectionItem(Collection) {
  // The size of the photo selection is written straight to the fields, without the setters, as are
  // no other defaults here.
  FSelectionWidth = 100;
  FSelectionHeight = 100;
  auto changed = [this](TPersistent*) { Change(); };
  UseKontaktGruppen.OnChange = changed;
  VCards.OnChange = changed;
  // Comes last, so that nothing done during construction leaves a new contact marked as changed.
  Changed = false;
}

QString TKontakt::DisplayAnschrift() const {
  // The separators are written even around empty parts: a full address gives "Hauptstr. 1, 12345
  // Berlin", while a contact without any address gives a comma and two blanks, not an empty
  // string.
  return FStrasse + QStringLiteral(", ") + FPlz + u' ' + FOrt;
}

QString TKontakt::DisplayNameAndEmailAddress() const {
  QString s = FAnzeigename;
  if (!FEmailAdresse.isEmpty()) {
    if (!s.isEmpty()) s += u' ';
    s += u'<' + FEmailAdresse + u'>';
  }
  return s;
}

QString TKontakt::DisplayPhones() const {
  QString s = FTelefon;
  if (!FMobile.isEmpty()) {
    if (!s.isEmpty()) s += QStringLiteral(" / ");
    s += FMobile;
  }
  return s;
}

QString TKontakt::DisplayUseKontaktGruppen() const {
  QStringList names;
  for (int i = 0; i < UseKontaktGruppen.Count(); ++i) {
    const TKontaktGruppe* g =
        KontaktGruppen->KontaktGruppOfID(UseKontaktGruppen.GetItem(i)->KontaktGruppeID());
    // A reference to a group missing from the table keeps its place as an empty name, so the list
    // can read "A; ; C".
    names.append(g ? g->Name() : QString());
  }
  return names.join(QStringLiteral("; "));
}

QString TKontakt::CreateFotoFileName() const {
  const QString id = QString::fromLatin1(ID());
  // The ID becomes part of a path, so anything that is not a GUID gives an empty name, as does an
  // unset photo folder. Callers must be ready for the empty string. The method only builds the
  // name and does not touch the disk.
  if (!platform::isGuid(id) || MyApplicationManager->FotosFolder.isEmpty()) return QString();
  return MyApplicationManager->FotosFolder + u'/' + id + QStringLiteral(".png");
}

// Finds the contact by address or adds one. An empty AnzeigeName leaves the name of an existing
// contact alone, but the address is rewritten in the spelling given. An empty EmailAdresse matches
// nobody, so each such call adds another contact.
TKontakt* TKontakte::MergeKontakt(const QString& AnzeigeName, const QString& EmailAdresse) {
  TKontakt* k = KontaktOfEmailAdresse(EmailAdresse);
  if (!k) k = Add();
  if (!AnzeigeName.isEmpty()) k->SetAnzeigename(AnzeigeName);
  k->SetEmailAdresse(EmailAdresse);
  return k;
}

TKontakt* TKontakte::KontaktOfID(const QByteArray& aID) const {
  return itemOfID(*this, aID);
}

TKontakt* TKontakte::KontaktOfEmailAdresse(const QString& aEmailAdresse) const {
  // The key of the searched address is built once, before the loop. If several contacts share an
  // address, the first in table order is returned.
  const QByteArray key = addressKey(aEmailAdresse);
  if (key.isEmpty()) return nullptr;
  for (int i = 0; i < Count(); ++i)
    if (addressKey(GetItem(i)->EmailAdresse()) == key) return GetItem(i);
  return nullptr;
}

// Compares the whole name, ignoring case but not blanks: "anna" finds "Anna" but not "Anna " or
// "Anna Berg".
TKontakt* TKontakte::KontaktOfAnzeigename(const QString& aName) const {
  if (aName.isEmpty()) return nullptr;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Anzeigename().compare(aName, Qt::CaseInsensitive) == 0) return GetItem(i);
  return nullptr;
}

// A loose search: the trimmed text may stand anywhere in the name or the address, and the first
// contact in table order wins. "ann" returns "Hannes" if he stands before "Anna".
TKontakt* TKontakte::KontaktOfValue(const QString& aValue) const {
  const QString v = aValue.trimmed();
  if (v.isEmpty()) return nullptr;
  for (int i = 0; i < Count(); ++i) {
    const TKontakt* k = GetItem(i);
    if (k->Anzeigename().contains(v, Qt::CaseInsensitive) ||
        k->EmailAdresse().contains(v, Qt::CaseInsensitive))
      return GetItem(i);
  }
  return nullptr;
}

QString TKontakte::DisplayKontaktOfID(const QByteArray& aID) const {
  const TKontakt* k = KontaktOfID(aID);
  return k ? k->Anzeigename() : QString::fromLatin1(aID);
}

QString TKontakte::DisplayKontakte(const QString& Delimiter) const {
  QStringList parts;
  for (int i = 0; i < Count(); ++i) {
    const TKontakt* k = GetItem(i);
    // The address stands in for a missing name. A contact with neither is left out, so no two
    // delimiters follow each other.
    const QString s = k->Anzeigename().isEmpty() ? k->EmailAdresse() : k->Anzeigename();
    if (!s.isEmpty()) parts.append(s);
  }
  return parts.join(Delimiter);
}

// Checked is the selection that TakeVisitenKarte works on; after this call it gives nobody a card
// until contacts are checked again.
void TKontakte::DeleteCheckedState() {
  for (int i = 0; i < Count(); ++i) GetItem(i)->Checked = false;
}

int TKontakte::CheckedCount() const {
  int n = 0;
  for (int i = 0; i < Count(); ++i) n += GetItem(i)->Checked ? 1 : 0;
  return n;
}

int TKontakte::KontaktGruppeInUse(const QByteArray& aKontaktGruppenID) const {
  // A group no longer in the table counts as unused, even if contacts still hold its ID.
  if (!KontaktGruppen->KontaktGruppOfID(aKontaktGruppenID)) return 0;
  int n = 0;
  // Counts contacts, not references: a contact with a double reference to the group adds one.
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->UseKontaktGruppen.UseKontaktGruppeOfKontaktGruppeID(aKontaktGruppenID)) ++n;
  return n;
}

QString TKontakte::DisplayKontaktGruppeInUse(const QByteArray& KontaktGruppeID) const {
  if (!KontaktGruppen->KontaktGruppOfID(KontaktGruppeID)) return QString();
  QString s;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->UseKontaktGruppen.UseKontaktGruppeOfKontaktGruppeID(KontaktGruppeID))
      s += GetItem(i)->EmailAdresse() + QStringLiteral("; ");
  return s;
}

int TKontakte::EinladenInTerminCound() const {
  int n = 0;
  for (int i = 0; i < Count(); ++i) n += GetItem(i)->EinladenInTermin() ? 1 : 0;
  return n;
}

// Each checked contact gets its own copy of the card. The contact's name, address and phone fields
// are not filled from it, unlike in NeuerKontaktOvervCard. The check marks stay set, so a second
// call adds a second card.
void TKontakte::TakeVisitenKarte(TPersistent*, const TvCard* vCard) {
  if (!vCard || vCard->vContacts.Count() == 0) return;
  for (int i = 0; i < Count(); ++i) {
    TKontakt* k = GetItem(i);
    if (!k->Checked) continue;
    TVCardItem* card = k->VCards.Add();
    card->Changed = false;
    VCardToVCardItem(vCard, card);
  }
}

TKontakt* TKontakte::NeuerKontaktOvervCard(TPersistent*, const TvCard* vCard) {
  // Tested before Add, so that a vCard without a contact leaves no empty contact in the table.
  if (!vCard || vCard->vContacts.Count() == 0) return nullptr;
  TKontakt* k = Add();
  TVCardItem* card = k->VCards.Add();
  card->Changed = false;
  VCardToVCardItem(vCard, card);
  // Must follow VCardToVCardItem, because it reads the stored card and not the vCard.
  CopyVCardItemToKontakt(k, card);
  return k;
}

void TKontakte::CopyVCardItemToKontakt(TKontakt* Kontakt, const TVCardItem* Card) {
  if (!Kontakt || !Card) return;
  // Every field goes through its setter, so that the taken-over card marks the contact
  // changed and the table is saved.
  Kontakt->SetAnzeigename(Card->FormattedName().isEmpty() ? Card->FirstName() + u' ' + Card->SurName()
                                                          : Card->FormattedName());
  // From here on the card's values replace the contact's, empty ones included: a card without a
  // first name clears Vorname.
  Kontakt->SetVorname(Card->FirstName());
  Kontakt->SetNachname(Card->SurName());
  Kontakt->SetOrganisation(Card->VCardBusinessInfo.Organization());
  Kontakt->SetPosition(Card->VCardBusinessInfo.Title());
  // Only the first e-mail address is taken over; if the card has none, the contact keeps the one
  // it had.
  if (Card->VCardEMailAddresses.Count() > 0)
    Kontakt->SetEmailAdresse(Card->VCardEMailAddresses.GetItem(0)->EMailAddress());
  // Each number overwrites the one before it of the same kind, so the last one stays. A cell
  // number 1 followed by voice numbers 2 and 3 gives Mobile 1 and Telefon 3.
  for (int i = 0; i < Card->VCardPhones.Count(); ++i) {
    const TVCardPhone* p = Card->VCardPhones.GetItem(i);
    if (p->PhoneTypes().Contains(ptCell))
      Kontakt->SetMobile(p->Number());
    else
      Kontakt->SetTelefon(p->Number());
  }
  // Like the e-mail address, only the first postal address counts, and without one the contact's
  // address stays.
  if (Card->VCardAddresses.Count() > 0) {
    const TVCardAddress* a = Card->VCardAddresses.GetItem(0);
    Kontakt->SetStrasse(a->StreetAddress());
    Kontakt->SetPlz(a->PostalCode());
    Kontakt->SetOrt(a->Locality());
  }
}

void TViewKontakteProps::SwapSortDirection() {
  // Any value other than ascending turns into ascending, so the direction is one of the two after
  // the call.
  SetSortDirection(FSortDirection == SortDirectionAscending ? SortDirectionDescending
                                                            : SortDirectionAscending);
}

// ---------------------------------------------------------------------------------------
// Property tables: the stored order

VELMORA_PROPERTIES(TVCardEMailAddress, published<&Self::FEmailType>("EmailType"),
                   published<&Self::FPreferred>("Preferred"), published<&Self::FEMailAddress>("EMailAddress"))
VELMORA_PROPERTIES(TVCardEMailAddresses)
VELMORA_PROPERTIES(TVCardPhone, published<&Self::FPhoneTypes>("PhoneTypes"),
                   published<&Self::FPreferred>("Preferred"), published<&Self::FNumber>("Number"))
VELMORA_PROPERTIES(TVCardPhones)
VELMORA_PROPERTIES(TVCardAddress, published<&Self::FAddressType>("AddressType"),
                   published<&Self::FPOBox>("POBox"), published<&Self::FExtendedAddress>("ExtendedAddress"),
                   published<&Self::FStreetAddress>("StreetAddress"), published<&Self::FLocality>("Locality"),
                   published<&Self::FRegion>("Region"), published<&Self::FPostalCode>("PostalCode"),
                   published<&Self::FNation>("Nation"), published<&Self::FCountry>("Country"),
                   published<&Self::FPreferred>("Preferred"))
VELMORA_PROPERTIES(TVCardAddresses)
VELMORA_PROPERTIES(TVCardBusinessInfo, published<&Self::FOrganization>("Organization"),
                   published<&Self::FDivisions>("Divisions"), published<&Self::FTitle>("Title"),
                   published<&Self::FRole>("Role"))
VELMORA_PROPERTIES(TVCardPhoto, published<&Self::FObjectType>("ObjectType"),
                   published<&Self::FObjectURL>("ObjectURL"),
                   published<&Self::FBase64Encoded>("Base64Encoded"),
                   published<&Self::FEmbeddedData>("EmbeddedData"))
VELMORA_PROPERTIES(TVCardLogo, published<&Self::FObjectType>("ObjectType"),
                   published<&Self::FObjectURL>("ObjectURL"),
                   published<&Self::FBase64Encoded>("Base64Encoded"),
                   published<&Self::FEmbeddedData>("EmbeddedData"))
VELMORA_PROPERTIES(
    TVCardItem, published<&Self::FVCardVersion>("VCardVersion"), published<&Self::FProductID>("ProductID"),
    published<&Self::FUniqueID>("UniqueID"), published<&Self::FClassification>("Classification"),
    published<&Self::FBirthDay>("BirthDay"), published<&Self::FFirstName>("FirstName"),
    published<&Self::FSurName>("SurName"), published<&Self::FOtherNames>("OtherNames"),
    published<&Self::FFormattedName>("FormattedName"), published<&Self::FPrefix>("Prefix"),
    published<&Self::FSuffix>("Suffix"), published<&Self::FSortName>("SortName"),
    published<&Self::FNickNames>("NickNames"), published<&Self::FEMailProgram>("EMailProgram"),
    published<&Self::FWebsiteURL>("WebsiteURL"), published<&Self::VCardEMailAddresses>("VCardEMailAddresses"),
    published<&Self::VCardPhones>("VCardPhones"), published<&Self::VCardBusinessInfo>("VCardBusinessInfo"),
    published<&Self::FCategories>("Categories"), published<&Self::VCardAddresses>("VCardAddresses"),
    published<&Self::FMailingLabels>("MailingLabels"), published<&Self::FComments>("Comments"),
    published<&Self::VCardPhoto>("VCardPhoto"), published<&Self::VCardLogo>("VCardLogo"),
    published<&Self::FCreated>("Created"), published<&Self::FLatitude>("Latitude"),
    published<&Self::FLongitude>("Longitude"))
VELMORA_PROPERTIES(TVCards)

VELMORA_PROPERTIES(TKontaktGruppe, published<&Self::Name, &Self::SetName>("Name"))
VELMORA_PROPERTIES(TKontaktGruppen)
VELMORA_PROPERTIES(TUseKontaktGruppe,
                   published<&Self::KontaktGruppeID, &Self::SetKontaktGruppeID>("KontaktGruppeID"))
VELMORA_PROPERTIES(TUseKontaktGruppen)

#define K(Name) published<&Self::Name, &Self::Set##Name>(#Name)
VELMORA_PROPERTIES(TKontakt, K(Anzeigename), K(EmailAdresse), K(Strasse), K(Plz), K(Ort), K(Telefon),
                   K(Created), K(Vermerk), K(Vorname), K(Nachname), K(Mobile),
                   published<&Self::UseKontaktGruppen>("UseKontaktGruppen"), K(InAuswahlListenUnterdrücken),
                   K(WantSendMailErinnerung), K(EinladenInTermin), K(ErforderlichInTermin),
                   K(SendPerMailInTermin_frei), K(ParentID), K(DateItemAnswhereState), K(UseLastMailServerID),
                   K(ShowFoto), K(OriginalFotoFileName), K(SelectionPositionX), K(SelectionPositionY),
                   K(SelectionWidth), K(SelectionHeight), published<&Self::VCards>("VCards"), K(Organisation),
                   K(Position), K(OriginalVisitenkarteFotoFileName), K(AnredePlainText), K(AnredeHTML))
#undef K
VELMORA_PROPERTIES(TKontakte)

VELMORA_PROPERTIES(TViewKontakteProps, published<&Self::SortColumn, &Self::SetSortColumn>("SortColumn"),
                   published<&Self::SortDirection, &Self::SetSortDirection>("SortDirection"))

TKontakte* Kontakte = nullptr;
// Null until the table is created; the group methods of contacts above use it without a test, so
// it has to exist before they are called.
TKontaktGruppen* KontaktGruppen = nullptr;
TViewKontakteProps* ViewKontakteProps = nullptr;
