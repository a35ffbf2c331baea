#pragma once
// The program's bitmap push button for VCL windows: a caption and a glyph, the usual button
// kinds with their glyphs, captions and modal results, four glyph layouts with margin and
// spacing, and two ways of drawing. Classic drawing takes the glyph's state images from a
// shared glyph list; styled drawing (while visual themes are active) draws the style's push
// button and takes the glyph picture from the button's ImageList at ImageIndex, so a button
// without an image list shows no glyph there. The Glyph bitmap sets the glyph cell in both.
#include <QBitArray>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <array>
#include <functional>
#include <memory>

#include "VclImageList.h"

class QAction;
class QPainter;
class QShortcut;
class TBitBtnActionLink;

enum class TBitBtnKind {
  bkCustom,
  bkOK,
  bkCancel,
  bkHelp,
  bkYes,
  bkNo,
  bkClose,
  bkAbort,
  bkRetry,
  bkIgnore,
  bkAll
};
enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum class TButtonStyle { bsAutoDetect, bsWin31, bsNew };
// The glyph states, in their order in a glyph bitmap.
enum class TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

// Glyph images of one size in slots; a freed slot is taken by the next image added.
class TGlyphList {
 public:
  TGlyphList(int Width, int Height) : m_width(Width), m_height(Height) {}
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  // Adds the image with MaskColor made transparent; answers its slot.
  int AddMasked(const QImage& Image, QRgb MaskColor);
  void Delete(int Index);
  QImage Image(int Index) const;
  // Slots in use.
  int Count() const { return m_count; }

 private:
  int m_width;
  int m_height;
  QList<QImage> m_images;
  QBitArray m_used;
  int m_count = 0;
};

// The glyph lists by size, shared by every button: handed out and given back, a list being
// freed once it holds no glyph.
class TGlyphCache {
 public:
  ~TGlyphCache();
  TGlyphList* GetList(int Width, int Height);
  void ReturnList(TGlyphList* List);
  bool Empty() const { return m_lists.isEmpty(); }

 private:
  QList<TGlyphList*> m_lists;
};

// Where glyph and caption go on a button.
struct TButtonLayoutResult {
  QPoint GlyphPos;
  QRect TextBounds;
};

class TButtonGlyph {
 public:
  TButtonGlyph();
  ~TButtonGlyph();
  TButtonGlyph(const TButtonGlyph&) = delete;
  TButtonGlyph& operator=(const TButtonGlyph&) = delete;

  const QImage& Glyph() const { return m_glyph; }
  // A bitmap whose width is a whole multiple (up to 4) of its height holds that many states.
  void SetGlyph(const QImage& Value);
  int NumGlyphs() const { return m_numGlyphs; }
  // 1 to 4; other values are ignored.
  void SetNumGlyphs(int Value);
  // The bitmap's bottom-left pixel; olive before any bitmap is set.
  QRgb TransparentColor() const { return m_transparentColor; }
  // The glyph cell: the bitmap's width by the number of states, by its height; empty without one.
  QSize GlyphSize() const;
  // The slot of the state's image in the shared glyph list; -1 while it is not made.
  int StateIndex(TButtonState State) const { return m_indexes[size_t(State)]; }
  // Raised after every change of bitmap or number of states.
  std::function<void()> OnChange;

  // The layout of a glyph cell and a caption of the given sizes in Client, shifted by Offset.
  static TButtonLayoutResult CalcButtonLayout(const QRect& Client, const QPoint& Offset,
                                              const QSize& GlyphSize, const QSize& TextSize,
                                              TButtonLayout Layout, int Margin, int Spacing,
                                              bool RightToLeft);
  // The caption's size with the button's text flags (one line, "&" marks a hotkey).
  static QSize TextSize(const QFont& Font, const QString& Caption);

  // Draws glyph and caption and answers the caption's rectangle. Themed: the glyph picture is
  // ImageList's image at ImageIndex, the caption in TextColor; classic: the state's image
  // from the glyph list, a disabled caption embossed.
  QRect Draw(QPainter& Painter, const QRect& Client, const QPoint& Offset, const QString& Caption,
             TButtonLayout Layout, int Margin, int Spacing, TButtonState State, bool Themed,
             const QPalette& Palette, const QFont& Font, bool RightToLeft, const VclImageList* ImageList,
             int ImageIndex);

  // The image drawn for the state in classic drawing (made on first use).
  QImage StateImage(TButtonState State);

 private:
  int CreateButtonGlyph(TButtonState State);
  void Invalidate();

  QImage m_glyph;
  QRgb m_transparentColor;
  int m_numGlyphs = 1;
  std::array<int, 4> m_indexes;
  TGlyphList* m_list = nullptr;
};

class TBitBtnEx : public QPushButton {
  Q_OBJECT
 public:
  explicit TBitBtnEx(QWidget* Parent = nullptr);
  ~TBitBtnEx() override;

  // Reads custom once Default, Cancel, ModalResult or the glyph no longer match the kind.
  TBitBtnKind Kind() const;
  // A kind other than custom brings its glyph, caption, modal result and default or cancel
  // role; custom keeps caption and glyph.
  void SetKind(TBitBtnKind Value);
  TButtonLayout Layout() const { return m_layout; }
  void SetLayout(TButtonLayout Value);
  // -1 centres glyph and caption.
  int Margin() const { return m_margin; }
  void SetMargin(int Value);
  int Spacing() const { return m_spacing; }
  void SetSpacing(int Value);
  const QImage& Glyph() const { return m_glyph.Glyph(); }
  void SetGlyph(const QImage& Value);
  int NumGlyphs() const { return m_glyph.NumGlyphs(); }
  void SetNumGlyphs(int Value);
  TButtonStyle Style() const { return m_style; }
  void SetStyle(TButtonStyle Value) { m_style = Value; }
  // Esc in the window clicks a cancel button.
  bool Cancel() const { return m_cancel; }
  void SetCancel(bool Value);
  // Set on the button's dialog when it is clicked; 0 for none.
  int ModalResult() const { return m_modalResult; }
  void SetModalResult(int Value) { m_modalResult = Value; }
  // The picture of styled drawing; the list is not owned.
  VclImageList* ImageList() const { return m_imageList; }
  void SetImageList(VclImageList* Value);
  int ImageIndex() const { return m_imageIndex; }
  void SetImageIndex(int Value);
  bool MouseInControl() const { return m_mouseInControl; }
  TButtonGlyph& ButtonGlyph() { return m_glyph; }

  // Binds the button to the action: it shows the action's caption and state, runs it when
  // clicked, and takes the action's image as its glyph.
  void SetAction(QAction* Action);
  QAction* Action() const;
  TBitBtnActionLink* ActionLink() const { return m_actionLink.get(); }

  // The kind's glyph (normal and disabled state side by side) and caption.
  static QImage KindGlyph(TBitBtnKind Kind);
  static QString KindCaption(TBitBtnKind Kind);
  static int KindModalResult(TBitBtnKind Kind);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;

 private:
  void Clicked();
  void DrawClassic(QPainter& Painter);
  void DrawStyled(QPainter& Painter);
  QRect ContentRect() const;

  TButtonGlyph m_glyph;
  mutable TBitBtnKind m_kind = TBitBtnKind::bkCustom;
  TButtonLayout m_layout = TButtonLayout::blGlyphLeft;
  int m_spacing = 4;
  int m_margin = -1;
  TButtonStyle m_style = TButtonStyle::bsAutoDetect;
  bool m_modifiedGlyph = false;
  bool m_mouseInControl = false;
  bool m_cancel = false;
  int m_modalResult = 0;
  QShortcut* m_cancelKey = nullptr;
  QPointer<VclImageList> m_imageList;
  int m_imageIndex = -1;
  std::unique_ptr<TBitBtnActionLink> m_actionLink;
};

// Takes an action's image as the button's glyph.
class TBitBtnActionLink {
 public:
  TBitBtnActionLink(TBitBtnEx* Client, QAction* Action);
  QAction* Action() const { return m_action; }
  // The image index last taken over; -1 before any.
  int ImageIndex() const { return m_imageIndex; }
  // An index outside the images of the action's list clears the glyph; otherwise the image
  // (on magenta) becomes the glyph when the glyph is empty or still shows the previous image.
  void SetImageIndex(int Value);

 private:
  TBitBtnEx* m_client;
  QPointer<QAction> m_action;
  int m_imageIndex = -1;
};

// The painter of a TBitBtnEx under visual themes, the style hook registered for the button:
// the style's push button in the state pressed, hot, default, normal or disabled, then glyph
// and caption; any other button is drawn as the style draws push buttons.
class TBitBtnStyleHook {
 public:
  static void DrawButton(QPushButton* Button, QPainter& Canvas, bool MouseInControl);
};
