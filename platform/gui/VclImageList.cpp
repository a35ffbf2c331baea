/*
 * Keeps a list of ARGB images and announces its changes. The base class brings each picture to the
 * list's size through fitted, whereas VclPngImageList overrides adding and replacing to keep
 * pictures at their own size. Draw and GetBitmap read through the virtual Image. Methods that
 * alter the list end in change(), which emits Changed at once or, between BeginUpdate and
 * EndUpdate, only notes that it is due.
 */
#include "VclImageList.h"

#include <QBuffer>
#include <QPainter>

QImage MaskedImage(const QImage& Picture, QRgb MaskColor) {
  QImage out = Picture.convertToFormat(QImage::Format_ARGB32);
  // Alpha is forced to opaque on both sides, so only the colour counts: a MaskColor of 0x00FF00FF
  // matches the pixel 0xFFFF00FF.
  const QRgb mask = MaskColor | 0xFF000000u;
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((line[x] | 0xFF000000u) == mask && qAlpha(line[x]) != 0) line[x] = 0;
  }
  return out;
}

VclImageList::VclImageList(QObject* Owner, int Width, int Height)
    : QObject(Owner), m_width(qMax(0, Width)), m_height(qMax(0, Height)) {}

void VclImageList::SetSize(int Width, int Height) {
  m_width = qMax(0, Width);
  m_height = qMax(0, Height);
  // Images of the old size would break the rule that items match the list, so they go, even when
  // the size stays the same.
  m_images.clear();
  change();
}

void VclImageList::Clear() {
  m_images.clear();
  change();
}

void VclImageList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) return;
  // Later images move down by one, so indexes held elsewhere beyond this one no longer fit.
  m_images.removeAt(Index);
  change();
}

QImage VclImageList::fitted(const QImage& Picture) const {
  if (Picture.size() == QSize(m_width, m_height)) return Picture.convertToFormat(QImage::Format_ARGB32);
  QImage out(m_width, m_height, QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  QPainter p(&out);
  // Source mode copies pixels with their alpha instead of blending them. Drawing at (0, 0) cuts a
  // larger picture at the right and bottom and leaves the rest of a smaller one transparent.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(0, 0, Picture);
  return out;
}

int VclImageList::AddMasked(const QImage& Picture, QRgb MaskColor) {
  if (Picture.isNull() || m_width <= 0 || m_height <= 0) return -1;
  const QImage masked = MaskedImage(Picture, MaskColor);
  const int first = Count();
  // In a list 16 wide, a picture of 48 adds three images, while one of 40 adds a single image cut
  // to 16. The mask is applied before the slicing, and Changed is raised once for all slices.
  if (masked.width() > m_width && masked.width() % m_width == 0) {
    for (int x = 0; x < masked.width(); x += m_width)
      m_images.append(fitted(masked.copy(x, 0, m_width, m_height)));
  } else {
    m_images.append(fitted(masked));
  }
  change();
  return first;
}

int VclImageList::Add(const QImage& Picture) {
  if (Picture.isNull()) return -1;
  m_images.append(fitted(Picture));
  change();
  return Count() - 1;
}

bool VclImageList::Replace(int Index, const QImage& Picture) {
  if (Index < 0 || Index >= Count()) return false;
  m_images[Index] = fitted(Picture);
  change();
  return true;
}

QImage VclImageList::Image(int Index) const {
  return Index >= 0 && Index < Count() ? m_images.at(Index) : QImage();
}

// Bitmap is written only on success; an index out of range leaves the caller's image untouched.
bool VclImageList::GetBitmap(int Index, QImage& Bitmap, QRgb Background) const {
  const QImage image = Image(Index);
  if (image.isNull()) return false;
  Bitmap = QImage(m_width, m_height, QImage::Format_RGB32);
  Bitmap.fill(QColor::fromRgb(Background));
  QPainter p(&Bitmap);
  p.drawImage(0, 0, image);
  return true;
}

void VclImageList::Draw(QPainter& Painter, int X, int Y, int Index, bool Enabled) const {
  QImage image = Image(Index);
  if (image.isNull()) return;
  if (!Enabled) {
    // The disabled look: grey with the alpha kept, somewhat faded.
    QImage grey = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
      for (int x = 0; x < grey.width(); ++x) {
        // Lightens as well as greys: black becomes 128 and white stays 255. The alpha is halved,
        // so an opaque pixel gets 127.
        const int g = 128 + qGray(line[x]) / 2;
        line[x] = qRgba(g, g, g, qAlpha(line[x]) / 2);
      }
    }
    image = grey;
  }
  Painter.drawImage(X, Y, image);
}

void VclImageList::BeginUpdate() {
  ++m_updates;
}

void VclImageList::EndUpdate() {
  // Calls nest, and only the outermost EndUpdate emits; a surplus one is ignored. The pending mark
  // is cleared before the signal so that a slot can start a new hold.
  if (m_updates > 0 && --m_updates == 0 && m_pending) {
    m_pending = false;
    Q_EMIT Changed();
  }
}

void VclImageList::change() {
  if (m_updates > 0) {
    m_pending = true;
    return;
  }
  Q_EMIT Changed();
}

VclPngImageList::VclPngImageList(QObject* Owner, int Width, int Height)
    : VclImageList(Owner, Width, Height) {}

// No slicing here: a picture of 48 in a list 16 wide is still one item.
int VclPngImageList::AddMasked(const QImage& Picture, QRgb MaskColor) {
  if (Picture.isNull()) return -1;
  m_images.append(MaskedImage(Picture, MaskColor));
  change();
  return Count() - 1;
}

int VclPngImageList::Add(const QImage& Picture) {
  if (Picture.isNull()) return -1;
  m_images.append(Picture.convertToFormat(QImage::Format_ARGB32));
  change();
  return Count() - 1;
}

bool VclPngImageList::Replace(int Index, const QImage& Picture) {
  if (Index < 0 || Index >= Count() || Picture.isNull()) return false;
  m_images[Index] = Picture.convertToFormat(QImage::Format_ARGB32);
  change();
  return true;
}

QByteArray VclPngImageList::PngData(int Index) const {
  const QImage image = Image(Index);
  if (image.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Encodes the stored image anew, so the bytes may differ from those given to LoadPng.
  image.save(&buffer, "PNG");
  return bytes;
}

bool VclPngImageList::LoadPng(const QByteArray& Data, int Index) {
  QImage image;
  // Naming the format refuses other image types. The list changes only after decoding has
  // succeeded, and Add or Replace raises Changed.
  if (!image.loadFromData(Data, "PNG")) return false;
  if (Index < 0) return Add(image) >= 0;
  return Replace(Index, image);
}
