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

  qint32 SortColumn() const { return FSortColumn; }
  void SetSortColumn(qint32 Value) { SetField(FSortColumn, Value); }
  TSortDirection SortDirection() const { return FSortDirection; }
  void SetSortDirection(TSortDirection Value) { SetField(FSortDirection, Value); }
  const QByteArray& SelectedNodeMailKontoID() const { return FSelectedNodeMailKontoID; }
  void SetSelectedNodeMailKontoID(const QByteArray& Value) { SetField(FSelectedNodeMailKontoID, Value); }
  const QByteArray& SelectedNodeMailProperty() const { return FSelectedNodeMailProperty; }
  void SetSelectedNodeMailProperty(const QByteArray& Value) { SetField(FSelectedNodeMailProperty, Value); }
  const QByteArray& ActiveLocalFolderID() const { return FActiveLocalFolderID; }
  void SetActiveLocalFolderID(const QByteArray& Value) { SetField(FActiveLocalFolderID, Value); }
  const QString& ActiveLocalFolderMailBox() const { return FActiveLocalFolderMailBox; }
  void SetActiveLocalFolderMailBox(const QString& Value) { SetField(FActiveLocalFolderMailBox, Value); }

  void SwapSortDirection();
  // Type of the active folder, looked up in the account's top-level folders only.
  TFolderType ActiveFolderType(const TMailKonto* MailKonto) const;

 private:
  qint32 FSortColumn = 4;
  TSortDirection FSortDirection = SortDirectionDescending;
  QByteArray FSelectedNodeMailKontoID;
  QByteArray FSelectedNodeMailProperty;
  QByteArray FActiveLocalFolderID;
  QString FActiveLocalFolderMailBox;
};

class TLetterColor : public TVisibleCollectionItem {
  VELMORA_CLASS(TLetterColor, TVisibleCollectionItem)
 public:
  explicit TLetterColor(TCollection* Collection) : TVisibleCollectionItem(Collection) { Changed = false; }

  // One 8-bit character, stored as a one-byte text.
  const QByteArray& Letter() const { return FLetter; }
  void SetLetter(const QByteArray& Value) { SetField(FLetter, Value); }
  TAlphaColor Color() const { return FColor; }
  void SetColor(TAlphaColor Value) { SetField(FColor, Value); }

 private:
  QByteArray FLetter;
  TAlphaColor FColor = 0xFFC0C0C0;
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
