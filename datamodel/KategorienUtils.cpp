/*
 * Finds the categories that belong to a sender address and manages the category references a mail
 * keeps. AddAutoKategorien asks the global table for the IDs of the categories listing the sender
 * and adds those the mail does not refer to yet. A mail holds IDs only, so the category itself is
 * fetched from the table at each call and may be absent there. Kategorien starts as null, so the
 * table must be created before a lookup goes through it.
 */
#include "KategorienUtils.h"

#include "Cp1252.h"
#include "EMailAddressListUtils.h"

VELMORA_PROPERTIES(TAutoItem, published<&Self::FEmailAddress>("EmailAddress"))
VELMORA_PROPERTIES(TAutoItems)
VELMORA_PROPERTIES(TKategorie, published<&Self::FBezeichnung>("Bezeichnung"),
                   published<&Self::FColor>("Color"), published<&Self::FAutoItems>("AutoItems"))
VELMORA_PROPERTIES(TKategorien)
VELMORA_PROPERTIES(TUseKategorie, published<&Self::FKategorieID>("KategorieID"))
VELMORA_PROPERTIES(TUseKategorien)

TKategorien* Kategorien = nullptr;

// ---------------------------------------------------------------------------------------
// Sender addresses

TAutoItem* TAutoItems::AddAddress(const QString& Value) {
  if (IndexOfAddress(Value) >= 0) return nullptr;
  TAutoItem* item = Add();
  item->SetEmailAddress(Value);
  return item;
}

void TAutoItems::DeleteAddress(const QString& Value) {
  // Runs from the end because a deletion moves the later entries down; the indexes still to be
  // visited stay valid.
  for (int i = Count() - 1; i >= 0; --i)
    if (SameEmailAddress(GetItem(i)->EmailAddress(), Value)) Delete(i);
}

int TAutoItems::IndexOfAddress(const QString& aAddress) const {
  for (int i = 0; i < Count(); ++i)
    if (SameEmailAddress(GetItem(i)->EmailAddress(), aAddress)) return i;
  return -1;
}

QString TAutoItems::DisplayAddresses(const QByteArray& Delimiter) const {
  const QString delimiter = platform::fromCp1252(Delimiter);
  QString result;
  for (int i = 0; i < Count(); ++i) {
    if (i > 0) result += delimiter;
    result += GetItem(i)->EmailAddress();
  }
  return result;
}

// ---------------------------------------------------------------------------------------
// Categories

TKategorie::TKategorie(TCollection* Collection) : TVisibleCollectionItem(Collection) {
  FAutoItems.OnChange = [this](TPersistent*) { Change(); };
  Changed = false;
}

TKategorie* TKategorien::KategorieOfID(const QByteArray& aID) const {
  const int index = IndexOfID(aID);
  return index >= 0 ? GetItem(index) : nullptr;
}

// If the first and third categories, with IDs A and C, list the address, the result is "A;C;";
// without a match it is empty.
QByteArray TKategorien::IDListOfEmailAddress(const QString& EmailAddress) const {
  QByteArray result;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->AutoItems().IndexOfAddress(EmailAddress) >= 0) result += GetItem(i)->ID() + ';';
  return result;
}

// ---------------------------------------------------------------------------------------
// Category references of a mail

TUseKategorie* TUseKategorien::AddObject(const QByteArray& aID) {
  TUseKategorie* item = Add();
  item->SetKategorieID(aID);
  return item;
}

TUseKategorie* TUseKategorien::UseKategorieOfKategorieID(const QByteArray& aID) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->KategorieID() == aID) return GetItem(i);
  return nullptr;
}

TKategorie* TUseKategorien::KategorieOfID(const QByteArray& aID) const {
  // Both conditions count: a reference whose category is gone from the table gives nullptr too.
  if (!UseKategorieOfKategorieID(aID)) return nullptr;
  return Kategorien->KategorieOfID(aID);
}

void TUseKategorien::DeleteKategorie(const QByteArray& aID) {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->KategorieID() == aID) {
      Delete(i);
      return;
    }
}

void AddAutoKategorien(TUseKategorien& UseKategorien, const QString& FromAddress) {
  for (const QByteArray& id : Kategorien->IDListOfEmailAddress(FromAddress).split(';')) {
    // The ";" after the last ID makes split return an empty final part ("A;C;" gives "A", "C",
    // ""), which would otherwise be added as a reference with an empty ID.
    if (id.isEmpty()) continue;
    if (!UseKategorien.UseKategorieOfKategorieID(id)) UseKategorien.AddObject(id);
  }
}
