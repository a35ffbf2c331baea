#pragma once
// Coloured categories of mails: the category table "Kategorien.bin", the sender addresses
// that give a new mail a category automatically, and the category references a mail stores.
#include <QByteArray>
#include <QString>

#include "StreamClasses.h"

class TAutoItem : public TVisibleCollectionItem {
  VELMORA_CLASS(TAutoItem, TVisibleCollectionItem)
 public:
  explicit TAutoItem(TCollection* Collection) : TVisibleCollectionItem(Collection) {}

  VELMORA_FIELD(QString, EmailAddress)
};

// The sender addresses of one category; addresses compare without regard to case.
class TAutoItems : public TVisibleCollection {
  VELMORA_CLASS(TAutoItems, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TAutoItem)
 public:
  TAutoItems() : TVisibleCollection(ItemClassOf<TAutoItem>()) {}

  // A new entry for an address not yet listed; nullptr when it is.
  TAutoItem* AddAddress(const QString& Value);
  // Removes every entry with that address.
  void DeleteAddress(const QString& Value);
  int IndexOfAddress(const QString& aAddress) const;
  QString DisplayAddresses(const QByteArray& Delimiter) const;
};

class TKategorie : public TVisibleCollectionItem {
  VELMORA_CLASS(TKategorie, TVisibleCollectionItem)
 public:
  explicit TKategorie(TCollection* Collection);

  VELMORA_FIELD(QString, Bezeichnung)
  // $AARRGGBB.
  VELMORA_FIELD(quint32, Color)
  // Changes of the list mark the category changed.
  VELMORA_FIELD_OBJECT(TAutoItems, AutoItems)

  QString DisplayString() const { return FBezeichnung; }
};

class TKategorien : public TVisibleCollection {
  VELMORA_CLASS(TKategorien, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TKategorie)
 public:
  TKategorien() : TVisibleCollection(ItemClassOf<TKategorie>()) {}

  // By ID (without regard to case); nullptr when absent.
  TKategorie* KategorieOfID(const QByteArray& aID) const;
  // The IDs of every category listing the address, in table order, each followed by ";".
  QByteArray IDListOfEmailAddress(const QString& EmailAddress) const;
};

// The program's category table.
extern TKategorien* Kategorien;

class TUseKategorie : public TVisibleCollectionItem {
  VELMORA_CLASS(TUseKategorie, TVisibleCollectionItem)
 public:
  explicit TUseKategorie(TCollection* Collection) : TVisibleCollectionItem(Collection) {}

  VELMORA_FIELD(QByteArray, KategorieID)
};

class TUseKategorien : public TVisibleCollection {
  VELMORA_CLASS(TUseKategorien, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TUseKategorie)
 public:
  TUseKategorien() : TVisibleCollection(ItemClassOf<TUseKategorie>()) {}

  // Appends a reference without looking for an existing one.
  TUseKategorie* AddObject(const QByteArray& aID);
  // First reference whose KategorieID equals exactly; nullptr when none.
  TUseKategorie* UseKategorieOfKategorieID(const QByteArray& aID) const;
  // The category of the global table when a reference to aID exists; nullptr otherwise.
  TKategorie* KategorieOfID(const QByteArray& aID) const;
  // Removes the first reference to that category ID.
  void DeleteKategorie(const QByteArray& aID);
};

// Gives a new mail the categories whose sender lists hold FromAddress (no doubles).
void AddAutoKategorien(TUseKategorien& UseKategorien, const QString& FromAddress);
