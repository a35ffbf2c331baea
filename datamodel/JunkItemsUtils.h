#pragma once
// Junk rules: a sender address, a sender domain or an IPv4 address of a "Received" header
// marks incoming mail as junk.
#include <QByteArray>
#include <QString>

#include "StreamClasses.h"

class TMail;

enum TJunkItemType : qint32 { JunkItemTypeEmailaddress = 0, JunkItemTypeIP = 1, JunkItemTypeDomain = 2 };

// Translated type name; "Error" for a value outside the type.
QString JunkItemTypeToString(qint32 JunkItemType);

class TJunkItem : public TVisibleCollectionItem {
  VELMORA_CLASS(TJunkItem, TVisibleCollectionItem)
 public:
  explicit TJunkItem(TCollection* Collection) : TVisibleCollectionItem(Collection) { Changed = false; }

  VELMORA_FIELD(QString, Eintrag)
  VELMORA_FIELD(bool, Active, true)
  VELMORA_FIELD(qint32, Kollisionen)
  VELMORA_FIELD(QString, Description)
  VELMORA_FIELD(TJunkItemType, JunkItemType, JunkItemTypeEmailaddress)

  QString DisplayString() const;
  // Whether this rule (active or not) matches the mail: the bare sender address, its domain,
  // or a bracketed IPv4 address of one of the body's "Received" header lines.
  bool Matches(const TMail* Mail) const;
};

class TJunkItems : public TVisibleCollection {
  VELMORA_CLASS(TJunkItems, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TJunkItem)
 public:
  TJunkItems() : TVisibleCollection(ItemClassOf<TJunkItem>()) {}

  TJunkItem* JunkItemOfID(const QByteArray& aID) const;
  // The first active rule that matches the mail; nullptr when none.
  TJunkItem* MatchingItem(const TMail* Mail) const;
  // Applies the active rules: a match sets the mail's JunkMail and the state MailStateJunk.
  bool CheckMail(TMail* Mail) const;
};

extern TJunkItems* JunkItems;
