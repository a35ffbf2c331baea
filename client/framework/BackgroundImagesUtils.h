#pragma once
// Background pictures by file name, each kept once as a bitmap.
#include <QByteArray>
#include <QPixmap>
#include <memory>
#include <vector>

class TBackgroundImages;

class TBackgroundImage {
 public:
  explicit TBackgroundImage(TBackgroundImages* Collection) : FCollection(Collection) {}
  QPixmap Bitmap;
  // 8-bit text in the system code page.
  QByteArray FileName;
  TBackgroundImages* Collection() const { return FCollection; }
  void Assign(const TBackgroundImage& Source);

 private:
  TBackgroundImages* FCollection;
};

class TBackgroundImages {
 public:
  int Count() const { return int(FItems.size()); }
  TBackgroundImage* Add();
  // nullptr outside the list.
  TBackgroundImage* GetItem(int Index) const;
  // Copies Value into the item at Index; nothing outside the list.
  void SetItem(int Index, const TBackgroundImage& Value);
  void Clear() { FItems.clear(); }
  // The first item whose FileName equals aFileName, case ignored; nullptr when none.
  TBackgroundImage* BackgroundImageOfFileName(const QByteArray& aFileName) const;

 private:
  std::vector<std::unique_ptr<TBackgroundImage>> FItems;
};

extern TBackgroundImages* BackgroundImages;
