#pragma once
// Colour arithmetic on 32-bit $AARRGGBB colours and the colour palette of the client's colour
// pop-ups (eight rows of twelve colours, "ColorItems.bin"); the same classes hold the user's
// own colour list.
#include "StreamClasses.h"

using TAlphaColor = quint32;

TAlphaColor ColorFromRGBA(int R, int G, int B, int A);
TAlphaColor MakeAlphaColor(int R, int G, int B, int A);
TAlphaColor ColorWithAlpha(TAlphaColor Color, int Alpha);
quint8 RedOf(TAlphaColor Color);
quint8 GreenOf(TAlphaColor Color);
quint8 BlueOf(TAlphaColor Color);
// Each of red, green and blue becomes v + v * Percent / 100, rounded half to even; alpha 255.
// Clamp limits a channel to 0..255; RangeCheck keeps a channel that would leave that range at
// its old value; with neither, a channel keeps only its low 8 bits.
TAlphaColor AdjustColorBrightness(TAlphaColor Color, double Percent, bool RangeCheck, bool Clamp);

class TColorItems;
class TColorRows;

class TColorItem : public TVisibleCollectionItem {
  VELMORA_CLASS(TColorItem, TVisibleCollectionItem)
 public:
  explicit TColorItem(TCollection* Collection) : TVisibleCollectionItem(Collection) {}
  VELMORA_FIELD(TAlphaColor, Color)
};

class TColorItems : public TVisibleCollection {
  VELMORA_CLASS(TColorItems, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TColorItem)
 public:
  TColorItems() : TVisibleCollection(ItemClassOf<TColorItem>()) {}
  TColorItem* AddColorItem(TAlphaColor aColor);
};

class TColorRow : public TVisibleCollectionItem {
  VELMORA_CLASS(TColorRow, TVisibleCollectionItem)
 public:
  explicit TColorRow(TCollection* Collection);
  VELMORA_FIELD_PUBLIC(TColorItems, ColorItems)
};

class TColorRows : public TVisibleCollection {
  VELMORA_CLASS(TColorRows, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TColorRow)
 public:
  TColorRows() : TVisibleCollection(ItemClassOf<TColorRow>()) {}
  // Empties the palette and builds the eight fixed rows.
  void Initialisize();
  // The first item, row by row, whose colour equals aColor in all 32 bits; nullptr if none.
  TColorItem* ColorItemOfColor(TAlphaColor aColor) const;
  // A new colour item (colour 0) at the end of the last row; a new row when there is none or
  // the last one is full.
  TColorItem* AddColorItem();

  static constexpr int ColorsPerRow = 12;
};

// The palette; exists while the application object lives.
extern TColorRows* ColorRows;
