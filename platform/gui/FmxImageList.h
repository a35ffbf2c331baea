#pragma once
// The FMX image list: named source bitmaps, and destinations made of layers that each take a
// rectangle of a source (found by name) at 16 x 16. The views draw their glyphs as
// Bitmap(size, index) of a destination.
#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QString>
#include <deque>
#include <map>
#include <utility>

struct FmxSourceItem {
  QString Name;
  // Null while the entry holds no bitmap.
  QImage Bitmap;
};

struct FmxLayer {
  // The source entry the layer takes its picture from.
  QString Name;
  // The part of the source bitmap, in its pixels.
  QRectF SourceRect;
};

struct FmxDestinationItem {
  QList<FmxLayer> Layers;
};

class FmxImageList : public QObject {
  Q_OBJECT
 public:
  explicit FmxImageList(QObject* Owner = nullptr);
  ~FmxImageList() override;

  int SourceCount() const { return static_cast<int>(m_sources.size()); }
  FmxSourceItem& Source(int Index) { return m_sources.at(static_cast<std::size_t>(Index)); }
  const FmxSourceItem& Source(int Index) const { return m_sources.at(static_cast<std::size_t>(Index)); }
  // Appends a source entry; names need not be unique (a layer takes the first of a name).
  virtual FmxSourceItem& AddSource(const QString& Name);
  // The first source entry of that name, or nullptr.
  const FmxSourceItem* SourceByName(const QString& Name) const;

  // The destinations are the list's images.
  int Count() const { return static_cast<int>(m_destinations.size()); }
  FmxDestinationItem& Destination(int Index);
  int AddDestination(const FmxDestinationItem& Item);
  void Clear();
  // Tells the list that a source or destination was changed in place.
  void Changed();

  // The image at Index drawn at Size: its layers over each other, each source part scaled to
  // the whole size; a null image for an index out of range.
  QImage Bitmap(const QSize& Size, int Index) const;

 private:
  std::deque<FmxSourceItem> m_sources;
  std::deque<FmxDestinationItem> m_destinations;
  mutable std::map<std::pair<int, std::pair<int, int>>, QImage> m_cache;
};

// Loads a picture file into the list as one source entry (named after the file, without its
// extension) and one destination with one layer of (0, 0, 16, 16) of it; answers the
// destination's index. -1 when the file does not exist or cannot be read, and when the new
// source entry already holds a bitmap; nothing is added then.
int AddBitmapFileToImageList(FmxImageList* ImageList, const QString& FileName);
