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

  const QString& Eintrag() const { return FEintrag; }
  void SetEintrag(const QString& Value) { SetField(FEintrag, Value); }
  bool Active() const { return FActive; }
  void SetActive(bool Value) { SetField(FActive, Value); }
  qint32 Kollisionen() const { return FKollisionen; }
  void SetKollisionen(qint32 Value) { SetField(FKollisionen, Value); }
  const QString& Description() const { return FDescription; }
  void SetDescription(const QString& Value) { SetField(FDescription, Value); }
  TJunkItemType JunkItemType() const { return FJunkItemType; }
  void SetJunkItemType(TJunkItemType Value) { SetField(FJunkItemType, Value); }

  QString DisplayString() const;
  // Whether this rule (active or not) matches the mail: the bare sender address, its domain,
  // or a bracketed IPv4 address of one of the body's "Received" header lines.
  bool Matches(const TMail* Mail) const;

 private:
  QString FEintrag;
  bool FActive = true;
  qint32 FKollisionen = 0;
  QString FDescription;
  TJunkItemType FJunkItemType = JunkItemTypeEmailaddress;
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
