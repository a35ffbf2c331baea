#pragma once
// The VCL side's image lists: a list of equally sized images (VclImageList) and a list that
// holds one PNG image per item (VclPngImageList). Images are kept as ARGB images; the VCL's
// mask colour becomes transparency when an image is added.
#include <QImage>
#include <QList>
#include <QObject>
#include <QRgb>

class QPainter;

class VclImageList : public QObject {
  Q_OBJECT
 public:
  explicit VclImageList(QObject* Owner = nullptr, int Width = 16, int Height = 16);

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  // A new size empties the list, as the VCL's does.
  void SetSize(int Width, int Height);
  int Count() const { return static_cast<int>(m_images.size()); }
  void Clear();
  void Delete(int Index);

  // Adds the picture; pixels of MaskColor become transparent. A picture whose width is a
  // multiple of the list's width adds one image per slice; any other is cut or padded to the
  // list's size. Answers the position of the first image added, -1 for a null picture.
  virtual int AddMasked(const QImage& Picture, QRgb MaskColor);
  // Adds the picture as it is (its alpha kept), cut or padded to the list's size.
  virtual int Add(const QImage& Picture);
  // Replaces the image at Index; false for an index out of range.
  virtual bool Replace(int Index, const QImage& Picture);

  // The image at Index (null out of range).
  virtual QImage Image(int Index) const;
  // The image as an opaque bitmap of the list's size with its transparent pixels in
  // Background; false out of range.
  bool GetBitmap(int Index, QImage& Bitmap, QRgb Background = 0xFFFF00FF) const;
  // Draws the image at (X, Y); a disabled image is drawn grey.
  void Draw(QPainter& Painter, int X, int Y, int Index, bool Enabled = true) const;

  // Held updates raise one Changed at the end.
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return m_updates > 0; }

 Q_SIGNALS:
  void Changed();

 protected:
  void change();
  QImage fitted(const QImage& Picture) const;
  QList<QImage> m_images;

 private:
  int m_width;
  int m_height;
  int m_updates = 0;
  bool m_pending = false;
};

// One PNG image per item, kept at its own size.
class VclPngImageList : public VclImageList {
  Q_OBJECT
 public:
  explicit VclPngImageList(QObject* Owner = nullptr, int Width = 16, int Height = 16);

  int AddMasked(const QImage& Picture, QRgb MaskColor) override;
  int Add(const QImage& Picture) override;
  bool Replace(int Index, const QImage& Picture) override;
  // The item's PNG file bytes (empty out of range).
  QByteArray PngData(int Index) const;
  // Reads a PNG file's bytes into a new item (Index < 0) or into the item at Index; false when
  // the bytes are no readable PNG image or the index is out of range.
  bool LoadPng(const QByteArray& Data, int Index = -1);
};

// A picture with MaskColor made transparent.
QImage MaskedImage(const QImage& Picture, QRgb MaskColor);
