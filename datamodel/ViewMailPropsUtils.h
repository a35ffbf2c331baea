#pragma once
// The mail view's remembered state and the colours of sender initials.
#include <QByteArray>
#include <QString>

#include "ColorUtilsFMX.h"
#include "LocalFolderUtils.h"
#include "SpeicherManagerUtils.h"
#include "StreamClasses.h"

class TMailKonto;

class TViewMailProps : public TStreamableClass {
  VELMORA_CLASS(TViewMailProps, TStreamableClass)
 public:
  explicit TViewMailProps(TPersistent* AOwner = nullptr) : TStreamableClass(AOwner) {}

  VELMORA_FIELD(qint32, SortColumn, 4)
  VELMORA_FIELD(TSortDirection, SortDirection, SortDirectionDescending)
  VELMORA_FIELD(QByteArray, SelectedNodeMailKontoID)
  VELMORA_FIELD(QByteArray, SelectedNodeMailProperty)
  VELMORA_FIELD(QByteArray, ActiveLocalFolderID)
  VELMORA_FIELD(QString, ActiveLocalFolderMailBox)

  void SwapSortDirection();
  // Type of the active folder, looked up in the account's top-level folders only.
  TFolderType ActiveFolderType(const TMailKonto* MailKonto) const;
};

class TLetterColor : public TVisibleCollectionItem {
  VELMORA_CLASS(TLetterColor, TVisibleCollectionItem)
 public:
  explicit TLetterColor(TCollection* Collection) : TVisibleCollectionItem(Collection) { Changed = false; }

  // One 8-bit character, stored as a one-byte text.
  VELMORA_FIELD(QByteArray, Letter)
  VELMORA_FIELD(TAlphaColor, Color, 0xFFC0C0C0)
};

class TLetterColors : public TVisibleCollection {
  VELMORA_CLASS(TLetterColors, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TLetterColor)
 public:
  static constexpr TAlphaColor DefaultColor = 0xFFC0C0C0;

  TLetterColors() : TVisibleCollection(ItemClassOf<TLetterColor>()) {}

  // Empties the list and adds the default colours of A to Z.
  void Initialisize();
  TLetterColor* AddEx(char aLetter, TAlphaColor aColor);
  // ASCII letters without case, every other character exactly.
  TLetterColor* LetterColorOfLetter(char aLetter) const;
  TAlphaColor LetterColorColorOfString(const QString& aString) const;
};

extern TViewMailProps* ViewMailProps;
extern TLetterColors* LetterColors;
