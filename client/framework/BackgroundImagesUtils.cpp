/*
 * Holds background pictures in a list that owns them and finds them by file name.
 */
#include "BackgroundImagesUtils.h"

#include "Cp1252.h"

TBackgroundImages* BackgroundImages = nullptr;

void TBackgroundImage::Assign(const TBackgroundImage& Source) {
  Bitmap = Source.Bitmap;
  FileName = Source.FileName;
}

// The item stays owned by the list. Its pointer survives later calls of Add, since only the
// unique_ptr moves when the vector grows, but not Clear.
TBackgroundImage* TBackgroundImages::Add() {
  FItems.push_back(std::make_unique<TBackgroundImage>(this));
  return FItems.back().get();
}

TBackgroundImage* TBackgroundImages::GetItem(int Index) const {
  return Index >= 0 && Index < Count() ? FItems[size_t(Index)].get() : nullptr;
}

void TBackgroundImages::SetItem(int Index, const TBackgroundImage& Value) {
  if (TBackgroundImage* item = GetItem(Index)) item->Assign(Value);
}

// Scans from the front, so the earliest of several equal names wins.
TBackgroundImage* TBackgroundImages::BackgroundImageOfFileName(const QByteArray& aFileName) const {
  const QByteArray wanted = platform::cp1252Upper(aFileName);
  for (const auto& item : FItems)
    if (platform::cp1252Upper(item->FileName) == wanted) return item.get();
  return nullptr;
}
