#include "ColorUtilsFMX.h"

#include <algorithm>
#include <cmath>

TAlphaColor ColorFromRGBA(int R, int G, int B, int A) {
  return (quint32(A & 0xFF) << 24) | (quint32(R & 0xFF) << 16) | (quint32(G & 0xFF) << 8) | quint32(B & 0xFF);
}

TAlphaColor MakeAlphaColor(int R, int G, int B, int A) {
  return ColorFromRGBA(R, G, B, A);
}

TAlphaColor ColorWithAlpha(TAlphaColor Color, int Alpha) {
  return (Color & 0x00FFFFFFu) | (quint32(Alpha & 0xFF) << 24);
}

quint8 RedOf(TAlphaColor Color) {
  return quint8(Color >> 16);
}
quint8 GreenOf(TAlphaColor Color) {
  return quint8(Color >> 8);
}
quint8 BlueOf(TAlphaColor Color) {
  return quint8(Color);
}

TAlphaColor AdjustColorBrightness(TAlphaColor Color, double Percent, bool RangeCheck, bool Clamp) {
  const int old[3] = {RedOf(Color), GreenOf(Color), BlueOf(Color)};
  int v[3];
  for (int i = 0; i < 3; ++i) {
    // nearbyint rounds half to even in the default rounding mode.
    double x = std::nearbyint(old[i] + (old[i] * Percent) / 100.0);
    if (Clamp) x = std::clamp(x, 0.0, 255.0);
    if (RangeCheck && (x < 0 || x > 255)) x = old[i];
    // Far outside the int range only the low byte matters anyway.
    v[i] = int(qint64(std::fmod(x, 4294967296.0)) & 0xFF);
  }
  return MakeAlphaColor(v[0], v[1], v[2], 255);
}

TColorItem* TColorItems::AddColorItem(TAlphaColor aColor) {
  TColorItem* item = Add();
  item->SetColor(aColor);
  return item;
}

TColorRow::TColorRow(TCollection* Collection) : TVisibleCollectionItem(Collection) {
  ColorItems.OnChange = [this](TPersistent*) { Change(); };
}

namespace {

struct Run {
  int R, G, B;
  double Percent;
  int Length;
  bool Clamp;
};

void addRun(TColorItems& items, const Run& r) {
  TAlphaColor c = MakeAlphaColor(r.R, r.G, r.B, 255);
  items.AddColorItem(c);
  for (int i = 1; i < r.Length; ++i) {
    c = AdjustColorBrightness(c, r.Percent, false, r.Clamp);
    items.AddColorItem(c);
  }
}

}  // namespace

void TColorRows::Initialisize() {
  Clear();
  TColorRow* first = Add();
  static constexpr int fixed[12][3] = {{0, 0, 0},       {255, 255, 255}, {64, 64, 64},  {128, 128, 128},
                                       {224, 224, 224}, {255, 0, 0},     {0, 255, 0},   {0, 0, 255},
                                       {255, 255, 0},   {0, 255, 255},   {255, 0, 255}, {76, 104, 0}};
  for (const auto& c : fixed) first->ColorItems.AddColorItem(MakeAlphaColor(c[0], c[1], c[2], 255));
  const std::vector<std::vector<Run>> rows = {
      {{18, 42, 72, 12, 12, false}},
      {{115, 0, 37, 16, 6, true}, {100, 0, 0, 25, 6, true}},
      {{120, 107, 84, 16, 6, true}, {100, 100, 0, 25, 6, true}},
      {{40, 40, 40, 16, 12, true}},
      {{138, 78, 0, 25, 6, true}, {0, 99, 99, 18, 6, true}},
      {{92, 0, 92, 25, 6, true}, {125, 0, 45, 25, 6, true}},
      {{56, 86, 36, 25, 6, true}, {47, 0, 141, 25, 6, true}},
  };
  for (const auto& runs : rows) {
    TColorRow* row = Add();
    for (const Run& r : runs) addRun(row->ColorItems, r);
  }
}

TColorItem* TColorRows::ColorItemOfColor(TAlphaColor aColor) const {
  for (int i = 0; i < Count(); ++i) {
    const TColorItems& items = GetItem(i)->ColorItems;
    for (int j = 0; j < items.Count(); ++j)
      if (items.GetItem(j)->Color() == aColor) return items.GetItem(j);
  }
  return nullptr;
}

TColorItem* TColorRows::AddColorItem() {
  TColorRow* row = Count() ? GetItem(Count() - 1) : nullptr;
  if (!row || row->ColorItems.Count() >= ColorsPerRow) row = Add();
  return row->ColorItems.Add();
}

VELMORA_PROPERTIES(TColorItem, published<&Self::Color, &Self::SetColor>("Color"))
VELMORA_PROPERTIES(TColorItems)
VELMORA_PROPERTIES(TColorRow, published<&Self::ColorItems>("ColorItems"))
VELMORA_PROPERTIES(TColorRows)

TColorRows* ColorRows = nullptr;
