/*
 * Composes images from named source bitmaps and caches each result by index and size. A
 * destination's layers refer to sources by name, looked up when Bitmap draws, so a source may be
 * added after the layer that uses it. Changed empties the whole cache and must follow any edit
 * made through a reference.
 */
#include "FmxImageList.h"

#include <QFileInfo>
#include <QPainter>

FmxImageList::FmxImageList(QObject* Owner) : QObject(Owner) {}

FmxImageList::~FmxImageList() = default;

FmxSourceItem& FmxImageList::AddSource(const QString& Name) {
  m_sources.push_back(FmxSourceItem{Name, QImage()});
  Changed();
  // The deque keeps this reference valid while further sources are appended, until Clear.
  return m_sources.back();
}

const FmxSourceItem* FmxImageList::SourceByName(const QString& Name) const {
  for (const FmxSourceItem& source : m_sources)
    if (source.Name == Name) return &source;
  return nullptr;
}

FmxDestinationItem& FmxImageList::Destination(int Index) {
  // Drops the cache because the caller may edit the item; an edit made after a later Bitmap call
  // needs its own Changed.
  Changed();
  return m_destinations.at(static_cast<std::size_t>(Index));
}

int FmxImageList::AddDestination(const FmxDestinationItem& Item) {
  m_destinations.push_back(Item);
  Changed();
  return Count() - 1;
}

void FmxImageList::Clear() {
  m_sources.clear();
  m_destinations.clear();
  Changed();
}

void FmxImageList::Changed() {
  m_cache.clear();
}

QImage FmxImageList::Bitmap(const QSize& Size, int Index) const {
  if (Index < 0 || Index >= Count() || Size.isEmpty()) return QImage();
  // Index 2 at 32 x 16 has the key (2, (32, 16)), so each size is drawn and kept separately.
  const auto key = std::make_pair(Index, std::make_pair(Size.width(), Size.height()));
  if (auto it = m_cache.find(key); it != m_cache.end()) return it->second;
  QImage image(Size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (const FmxLayer& layer : m_destinations.at(static_cast<std::size_t>(Index)).Layers) {
    const FmxSourceItem* source = SourceByName(layer.Name);
    // A layer without a usable source is skipped, leaving its area transparent.
    if (!source || source->Bitmap.isNull()) continue;
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(Size)), source->Bitmap, layer.SourceRect);
  }
  // Painting must end before the image is copied into the cache.
  painter.end();
  m_cache.emplace(key, image);
  return image;
}

int AddBitmapFileToImageList(FmxImageList* ImageList, const QString& FileName) {
  const QFileInfo file(FileName);
  if (!ImageList || !file.isFile()) return -1;
  const QImage bitmap(FileName);
  // A file that is no picture adds nothing, as a missing one does.
  if (bitmap.isNull()) return -1;
  FmxSourceItem& source = ImageList->AddSource(file.completeBaseName());
  if (!source.Bitmap.isNull()) return -1;
  source.Bitmap = bitmap;
  // AddSource cleared the cache before the bitmap was set, so it is cleared again.
  ImageList->Changed();
  FmxDestinationItem destination;
  destination.Layers.append(FmxLayer{source.Name, QRectF(0, 0, 16, 16)});
  return ImageList->AddDestination(destination);
}
