/*
 * Paints push buttons that show a glyph beside, above or below their caption, and gives them
 * standard kinds, modal results and action images. A glyph bitmap is a strip of cells, one per
 * button state; a cell is cut out when first painted and stored in an image list shared by all
 * glyphs of that size. Painting runs from paintEvent through the themed or the classic routine,
 * and both end in TButtonGlyph::Draw, which places glyph and caption. A click closes the window or
 * ends the dialog according to the button's kind and modal result. The shared cache has no
 * locking, so glyphs belong to the GUI thread.
 */
#include "ButtonsEx.h"

#include <qdrawutil.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

#include "ActionManager.h"
#include "DialogTypes.h"
#include "LangUtils.h"
#include "ThemeUtils.h"
#include "VclImageList.h"

namespace {

constexpr QRgb Olive = qRgb(128, 128, 0);
// Passed to GetBitmap for both the old and the new action image, so that the two stay comparable.
constexpr QRgb Magenta = qRgb(255, 0, 255);
constexpr int KindCount = 11;

// One glyph cache for all buttons, made with the first glyph and freed with the last.
TGlyphCache* glyphCache = nullptr;
// Counts the living TButtonGlyph objects; the cache exists exactly while this is above 0.
int glyphUsers = 0;

struct KindEntry {
  QStyle::StandardPixmap Pixmap;
  // For styles without a picture of the first (the common style has none for abort, retry,
  // ignore and all).
  QStyle::StandardPixmap Fallback;
  // UTF-8 text that KindCaption sends through LangText; an empty one yields an empty caption.
  const char* Caption;
  // With mrNone a click ends no dialog. The close kind has it too, because Clicked closes the
  // window itself.
  int Result;
};

// The kinds in the order of TBitBtnKind (custom first, which brings nothing).
const KindEntry Kinds[KindCount] = {
    {QStyle::SP_CustomBase, QStyle::SP_CustomBase, "", mrNone},
    {QStyle::SP_DialogOkButton, QStyle::SP_DialogApplyButton, "OK", mrOk},
    {QStyle::SP_DialogCancelButton, QStyle::SP_BrowserStop, "Abbrechen", mrCancel},
    {QStyle::SP_DialogHelpButton, QStyle::SP_MessageBoxQuestion, "Hilfe", mrNone},
    {QStyle::SP_DialogYesButton, QStyle::SP_DialogApplyButton, "Ja", mrYes},
    {QStyle::SP_DialogNoButton, QStyle::SP_DialogDiscardButton, "Nein", mrNo},
    {QStyle::SP_DialogCloseButton, QStyle::SP_TitleBarCloseButton, "Schließen", mrNone},
    {QStyle::SP_DialogAbortButton, QStyle::SP_BrowserStop, "Abbrechen", mrAbort},
    {QStyle::SP_DialogRetryButton, QStyle::SP_BrowserReload, "Wiederholen", mrRetry},
    {QStyle::SP_DialogIgnoreButton, QStyle::SP_ArrowForward, "Ignorieren", mrIgnore},
    {QStyle::SP_DialogYesToAllButton, QStyle::SP_DialogApplyButton, "Alle", mrAll},
};

// Clamps the kind to the table, so a value of 12 would read the last row instead of memory behind
// it.
const KindEntry& kindEntry(TBitBtnKind Kind) {
  return Kinds[qBound(0, int(Kind), KindCount - 1)];
}

// SetKind applies this and the cancel test below, and Kind checks the button against them, so both
// sides must keep using the same functions.
bool isDefaultKind(TBitBtnKind Kind) {
  return Kind == TBitBtnKind::bkOK || Kind == TBitBtnKind::bkYes;
}

bool isCancelKind(TBitBtnKind Kind) {
  return Kind == TBitBtnKind::bkCancel || Kind == TBitBtnKind::bkNo;
}

// The disabled look of a glyph without its own disabled image: its shape (what is neither
// transparent nor near white) once in the highlight colour one pixel down and right, then in
// the shadow colour.
QImage embossed(const QImage& Cell, const QPalette& Palette) {
  QImage out(Cell.size(), QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  // Reads the source cell, never the output, so pixels already painted cannot change the shape.
  // Coordinates outside count as empty, which covers the x - 1 and y - 1 lookups in the first row
  // and column.
  const auto shape = [&Cell](int X, int Y) {
    if (X < 0 || Y < 0 || X >= Cell.width() || Y >= Cell.height()) return false;
    const QRgb p = Cell.pixel(X, Y);
    return qAlpha(p) >= 128 && qGray(p) < 192;
  };
  const QRgb light = Palette.color(QPalette::Light).rgb();
  const QRgb dark = Palette.color(QPalette::Dark).rgb();
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      // The shadow wins where both would fall. A single shape pixel at (3, 3) gives a dark pixel
      // there and a light one at (4, 4).
      if (shape(x, y))
        out.setPixel(x, y, dark);
      else if (shape(x - 1, y - 1))
        out.setPixel(x, y, light);
    }
  return out;
}

// Used for measuring and for drawing alike; with different flags the text would not fit its
// computed bounds. A mnemonic's "&" takes no room.
const int TextFlags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;

}  // namespace

// --- glyph list and cache

int TGlyphList::AddMasked(const QImage& Image, QRgb MaskColor) {
  QImage cell = MaskedImage(Image, MaskColor);
  // An image of another size is not scaled: it is placed at the top left, a larger one is cut off
  // and a smaller one leaves transparent space.
  if (cell.size() != QSize(m_width, m_height)) {
    QImage fitted(m_width, m_height, QImage::Format_ARGB32);
    fitted.fill(Qt::transparent);
    // The temporary painter ends with this statement, so the image is no longer being painted on
    // when it is assigned below.
    QPainter(&fitted).drawImage(0, 0, cell);
    cell = fitted;
  }
  // Takes the lowest free slot: with 0 and 2 in use the new image gets 1. Only when all are taken
  // do the bit array and the image list grow, always together.
  int index = 0;
  while (index < m_used.size() && m_used.testBit(index)) ++index;
  if (index == m_used.size()) {
    m_used.resize(index + 1);
    m_images.append(QImage());
  }
  m_used.setBit(index);
  m_images[index] = cell;
  ++m_count;
  return index;
}

// Frees the slot without moving the others, because other glyphs hold their indexes. An index of
// -1 or a free slot is ignored, so Invalidate can pass its whole table.
void TGlyphList::Delete(int Index) {
  if (Index < 0 || Index >= m_used.size() || !m_used.testBit(Index)) return;
  m_used.clearBit(Index);
  m_images[Index] = QImage();
  --m_count;
}

QImage TGlyphList::Image(int Index) const {
  return Index >= 0 && Index < m_images.size() ? m_images[Index] : QImage();
}

TGlyphCache::~TGlyphCache() {
  qDeleteAll(m_lists);
}

// Returns the one list for this cell size. The list stays owned by the cache and is shared by
// every glyph with such cells.
TGlyphList* TGlyphCache::GetList(int Width, int Height) {
  for (TGlyphList* list : m_lists)
    if (list->Width() == Width && list->Height() == Height) return list;
  m_lists.append(new TGlyphList(Width, Height));
  return m_lists.last();
}

// Deletes the list only when its last image is gone, as other glyphs may still use it.
// CreateButtonGlyph adds an image right after fetching a list, so a list in use is not empty here.
void TGlyphCache::ReturnList(TGlyphList* List) {
  if (!List || List->Count() > 0 || !m_lists.removeOne(List)) return;
  delete List;
}

// --- glyph

TButtonGlyph::TButtonGlyph() : m_transparentColor(Olive) {
  // -1 marks a state whose cell has not been made yet.
  m_indexes.fill(-1);
  if (glyphUsers++ == 0) glyphCache = new TGlyphCache;
}

// Invalidate must come first: it gives images back to the cache, which may be deleted just below.
TButtonGlyph::~TButtonGlyph() {
  Invalidate();
  if (--glyphUsers == 0) {
    delete glyphCache;
    glyphCache = nullptr;
  }
}

// Drops the cached cells of all states, and the next paint makes them again. It must run before
// the bitmap or the number of cells changes.
void TButtonGlyph::Invalidate() {
  if (m_list) {
    for (int& index : m_indexes) {
      m_list->Delete(index);
      index = -1;
    }
    glyphCache->ReturnList(m_list);
    m_list = nullptr;
  }
  m_indexes.fill(-1);
}

void TButtonGlyph::SetGlyph(const QImage& Value) {
  Invalidate();
  m_glyph = Value;
  if (!m_glyph.isNull()) {
    // The bottom left pixel decides which colour is treated as transparent.
    m_transparentColor = m_glyph.pixel(0, m_glyph.height() - 1);
    const int w = m_glyph.width();
    const int h = m_glyph.height();
    // Guesses the number of cells from square ones: 64 x 16 gives 4 and 32 x 16 gives 2, while 80
    // x 16 would be 5 and becomes 1. If the width is no multiple of the height, the earlier number
    // stays.
    if (h > 0 && w % h == 0) {
      const int states = w / h;
      m_numGlyphs = states <= 4 ? states : 1;
    }
  }
  if (OnChange) OnChange();
}

// Call it after SetGlyph, which may derive a number of its own. Values outside 1 to 4 are ignored.
void TButtonGlyph::SetNumGlyphs(int Value) {
  if (Value < 1 || Value > 4 || Value == m_numGlyphs) return;
  Invalidate();
  m_numGlyphs = Value;
  if (OnChange) OnChange();
}

// The size of one cell, not of the strip: 32 x 16 with two cells gives 16 x 16.
QSize TButtonGlyph::GlyphSize() const {
  if (m_glyph.isNull()) return QSize(0, 0);
  return QSize(m_glyph.width() / m_numGlyphs, m_glyph.height());
}

// Returns the list index of the cell for State, making it on first use, or -1 without a bitmap.
// The strip holds up, disabled, down and exclusive in this order, so a strip of two has no picture
// of its own for down.
int TButtonGlyph::CreateButtonGlyph(TButtonState State) {
  // States the bitmap does not hold fall back to the up state; a disabled one is embossed.
  TButtonState source = State;
  if (State == TButtonState::bsDown && m_numGlyphs < 3) source = TButtonState::bsUp;
  if (State == TButtonState::bsExclusive && m_numGlyphs < 4) source = TButtonState::bsUp;
  if (State == TButtonState::bsDisabled && m_numGlyphs < 2) source = TButtonState::bsUp;
  // Stored under the requested state, not the one it fell back to, so a down state borrowed from
  // up still gets its own entry.
  int& index = m_indexes[size_t(State)];
  if (index != -1) return index;
  const QSize cell = GlyphSize();
  if (cell.isEmpty()) return -1;
  if (!m_list) m_list = glyphCache->GetList(cell.width(), cell.height());
  QImage image = m_glyph.copy(int(source) * cell.width(), 0, cell.width(), cell.height());
  // The mask has to be applied before embossing, because the shape is found by its alpha. The
  // colours come from the application's palette at this moment and stay in the cell until
  // Invalidate.
  if (State == TButtonState::bsDisabled && source != State)
    image = embossed(MaskedImage(image, m_transparentColor), QApplication::palette());
  index = m_list->AddMasked(image, m_transparentColor);
  return index;
}

QImage TButtonGlyph::StateImage(TButtonState State) {
  const int index = CreateButtonGlyph(State);
  return m_list ? m_list->Image(index) : QImage();
}

QSize TButtonGlyph::TextSize(const QFont& Font, const QString& Caption) {
  if (Caption.isEmpty()) return QSize(0, 0);
  return QFontMetrics(Font).size(TextFlags, Caption);
}

// Works in coordinates relative to Client and shifts the result at the end. A Margin or Spacing of
// -1 is computed from the free room. Example: Client 71 x 21 at (2, 2), glyph 16 x 16 on the left,
// text 20 x 13, Margin -1, Spacing 4. The margin is (71 - 40) / 2 = 15, so the glyph goes to x 15
// and the text to 35; after the shift they are at 17 and 37.
TButtonLayoutResult TButtonGlyph::CalcButtonLayout(const QRect& Client, const QPoint& Offset,
                                                   const QSize& GlyphSize, const QSize& TextSize,
                                                   TButtonLayout Layout, int Margin, int Spacing,
                                                   bool RightToLeft) {
  // Only left and right are mirrored; top and bottom look the same in both directions.
  if (RightToLeft) {
    if (Layout == TButtonLayout::blGlyphLeft)
      Layout = TButtonLayout::blGlyphRight;
    else if (Layout == TButtonLayout::blGlyphRight)
      Layout = TButtonLayout::blGlyphLeft;
  }
  const bool across = Layout == TButtonLayout::blGlyphLeft || Layout == TButtonLayout::blGlyphRight;
  const QSize client = Client.size();
  QPoint glyph;
  QPoint text;
  // Across: both centred vertically; above or below: both centred horizontally.
  if (across) {
    glyph.setY((client.height() - GlyphSize.height()) / 2);
    text.setY((client.height() - TextSize.height()) / 2);
  } else {
    glyph.setX((client.width() - GlyphSize.width()) / 2);
    text.setX((client.width() - TextSize.width()) / 2);
  }
  // With only a glyph or only a text there is nothing to separate, and a leftover gap would push
  // the single part off centre.
  if (TextSize.width() == 0 || GlyphSize.width() == 0) Spacing = 0;
  const int room = across ? client.width() : client.height();
  const int glyphExtent = across ? GlyphSize.width() : GlyphSize.height();
  const int textExtent = across ? TextSize.width() : TextSize.height();
  if (Margin == -1) {
    if (Spacing == -1) {
      // Three equal gaps: before, between and after. For 71 wide, glyph 16 and text 20 this is 35
      // / 3 = 11, and the rounding rest falls to the far side.
      Margin = (room - (glyphExtent + textExtent)) / 3;
      Spacing = Margin;
    } else {
      Margin = (room - (glyphExtent + Spacing + textExtent)) / 2;
    }
  } else if (Spacing == -1) {
    // With a fixed margin, the text is centred in the room left beside the glyph: Margin 5 gives
    // (71 - 21 - 20) / 2 = 15.
    Spacing = (room - (Margin + glyphExtent) - textExtent) / 2;
  }
  switch (Layout) {
    case TButtonLayout::blGlyphLeft:
      glyph.setX(Margin);
      text.setX(glyph.x() + GlyphSize.width() + Spacing);
      break;
    case TButtonLayout::blGlyphRight:
      // The margin counts from the right edge here: with Margin 5 and Spacing 4, the glyph is at
      // 71 - 5 - 16 = 50 and the text at 50 - 4 - 20 = 26.
      glyph.setX(client.width() - Margin - GlyphSize.width());
      text.setX(glyph.x() - Spacing - TextSize.width());
      break;
    case TButtonLayout::blGlyphTop:
      glyph.setY(Margin);
      text.setY(glyph.y() + GlyphSize.height() + Spacing);
      break;
    case TButtonLayout::blGlyphBottom:
      glyph.setY(client.height() - Margin - GlyphSize.height());
      text.setY(glyph.y() - Spacing - TextSize.height());
      break;
  }
  const QPoint shift = Client.topLeft() + Offset;
  return TButtonLayoutResult{glyph + shift, QRect(text + shift, TextSize)};
}

QRect TButtonGlyph::Draw(QPainter& Painter, const QRect& Client, const QPoint& Offset, const QString& Caption,
                         TButtonLayout Layout, int Margin, int Spacing, TButtonState State, bool Themed,
                         const QPalette& Palette, const QFont& Font, bool RightToLeft,
                         const VclImageList* ImageList, int ImageIndex) {
  // The room for the picture always comes from the glyph's cell size, even when an image list
  // supplies the picture.
  const TButtonLayoutResult at = CalcButtonLayout(Client, Offset, GlyphSize(), TextSize(Font, Caption),
                                                  Layout, Margin, Spacing, RightToLeft);
  const bool enabled = State != TButtonState::bsDisabled;
  // Themed drawing takes the picture from the image list and needs a glyph for its size; classic
  // drawing uses the cached cell of the state.
  if (Themed) {
    if (ImageList && !GlyphSize().isEmpty())
      ImageList->Draw(Painter, at.GlyphPos.x(), at.GlyphPos.y(), ImageIndex, enabled);
  } else {
    const QImage image = StateImage(State);
    if (!image.isNull()) Painter.drawImage(at.GlyphPos, image);
  }
  if (!Caption.isEmpty()) {
    Painter.setFont(Font);
    // A disabled caption gets the same look as an embossed glyph: a light copy one pixel down and
    // right, then the dark text over it.
    if (!Themed && !enabled) {
      Painter.setPen(Palette.color(QPalette::Light));
      Painter.drawText(at.TextBounds.translated(1, 1), TextFlags, Caption);
      Painter.setPen(Palette.color(QPalette::Dark));
    } else {
      Painter.setPen(Palette.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    }
    Painter.drawText(at.TextBounds, TextFlags, Caption);
  }
  return at.TextBounds;
}

// --- button

TBitBtnEx::TBitBtnEx(QWidget* Parent) : QPushButton(Parent) {
  // Qt makes push buttons in a dialog auto-default, which would let Enter press whichever has the
  // focus. Here only an explicit default button answers it.
  setAutoDefault(false);
  resize(75, 25);
  m_glyph.OnChange = [this] { update(); };
  // Connected first, so Qt calls Clicked before any directly connected slot the owner adds later.
  connect(this, &QAbstractButton::clicked, this, &TBitBtnEx::Clicked);
}

TBitBtnEx::~TBitBtnEx() {
  // The callback captures this button, so it is cut before the members are destroyed.
  m_glyph.OnChange = nullptr;
}

// Checks the stored kind against the button's present properties and turns it into custom when one
// differs. An OK button given another modal result reads as custom, and remains so even if the
// result is put back. The caption does not count.
TBitBtnKind TBitBtnEx::Kind() const {
  if (m_kind != TBitBtnKind::bkCustom &&
      (isDefaultKind(m_kind) != isDefault() || isCancelKind(m_kind) != m_cancel ||
       m_modalResult != KindModalResult(m_kind) || m_modifiedGlyph))
    m_kind = TBitBtnKind::bkCustom;
  return m_kind;
}

void TBitBtnEx::SetKind(TBitBtnKind Value) {
  if (Value == m_kind) return;
  if (Value != TBitBtnKind::bkCustom) {
    setDefault(isDefaultKind(Value));
    SetCancel(isCancelKind(Value));
    setText(KindCaption(Value));
    m_modalResult = KindModalResult(Value);
    // Goes to the glyph directly, as TBitBtnEx::SetGlyph would mark the picture as the owner's
    // own.
    m_glyph.SetGlyph(KindGlyph(Value));
    m_glyph.SetNumGlyphs(2);
    m_modifiedGlyph = false;
  }
  // Stored last, so a Kind call during the changes above cannot leave the button custom.
  m_kind = Value;
  update();
}

void TBitBtnEx::SetLayout(TButtonLayout Value) {
  if (Value == m_layout) return;
  m_layout = Value;
  update();
}

void TBitBtnEx::SetMargin(int Value) {
  // -1 asks for a computed margin; anything lower is ignored.
  if (Value == m_margin || Value < -1) return;
  m_margin = Value;
  update();
}

void TBitBtnEx::SetSpacing(int Value) {
  if (Value == m_spacing) return;
  m_spacing = Value;
  update();
}

void TBitBtnEx::SetGlyph(const QImage& Value) {
  m_glyph.SetGlyph(Value);
  // From now on Kind reports custom, even if the image equals the kind's picture.
  m_modifiedGlyph = true;
}

void TBitBtnEx::SetNumGlyphs(int Value) {
  m_glyph.SetNumGlyphs(Value);
}

void TBitBtnEx::SetCancel(bool Value) {
  m_cancel = Value;
  // Makes at most one shortcut per button; a second one for Escape in the same window would be
  // ambiguous to Qt and would not activate.
  if (Value && !m_cancelKey) {
    m_cancelKey = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WindowShortcut);
    connect(m_cancelKey, &QShortcut::activated, this, [this] {
      // The shortcut works for the whole window, whichever control has the focus.
      if (isVisible() && isEnabled()) click();
    });
  } else if (!Value && m_cancelKey) {
    delete m_cancelKey;
    m_cancelKey = nullptr;
  }
}

void TBitBtnEx::SetImageList(VclImageList* Value) {
  m_imageList = Value;
  update();
}

void TBitBtnEx::SetImageIndex(int Value) {
  m_imageIndex = Value;
  update();
}

void TBitBtnEx::SetAction(QAction* Action) {
  // The old link goes first, so the new action starts without a remembered image index.
  m_actionLink.reset();
  SetButtonAction(this, Action);
  if (!Action) return;
  m_actionLink = std::make_unique<TBitBtnActionLink>(this, Action);
  const auto follow = [this, Action] {
    // Connections to earlier actions stay in place. This test makes their signals do nothing once
    // the button has a link to another action.
    if (m_actionLink && m_actionLink->Action() == Action)
      if (auto* ex = qobject_cast<TActionEx*>(Action)) m_actionLink->SetImageIndex(ex->ImageIndex);
  };
  // Applies the present image at once, since the signal only comes with the next change.
  follow();
  connect(Action, &QAction::changed, this, follow);
}

QAction* TBitBtnEx::Action() const {
  return ButtonAction(this);
}

// Builds a strip of two 16 x 16 cells, the normal icon on the left and the disabled one on the
// right, so these glyphs need no embossing. The custom kind gives a null image.
QImage TBitBtnEx::KindGlyph(TBitBtnKind Kind) {
  // Made once per kind and kept for the program's life, as the kinds' glyphs are few.
  static std::array<QImage, KindCount> glyphs;
  QImage& glyph = glyphs[size_t(qBound(0, int(Kind), KindCount - 1))];
  if (Kind == TBitBtnKind::bkCustom || !glyph.isNull()) return glyph;
  QIcon icon = QApplication::style()->standardIcon(kindEntry(Kind).Pixmap);
  // An icon object can exist without a picture at this size, so both are tested before the
  // fallback is taken.
  if (icon.isNull() || icon.pixmap(16, 16).isNull())
    icon = QApplication::style()->standardIcon(kindEntry(Kind).Fallback);
  glyph = QImage(32, 16, QImage::Format_ARGB32);
  glyph.fill(Qt::transparent);
  QPainter p(&glyph);
  p.drawPixmap(0, 0, icon.pixmap(16, 16, QIcon::Normal));
  p.drawPixmap(16, 0, icon.pixmap(16, 16, QIcon::Disabled));
  return glyph;
}

QString TBitBtnEx::KindCaption(TBitBtnKind Kind) {
  const char* caption = kindEntry(Kind).Caption;
  return *caption ? LangText(QString::fromUtf8(caption)) : QString();
}

int TBitBtnEx::KindModalResult(TBitBtnKind Kind) {
  return kindEntry(Kind).Result;
}

// Content plus 16 x 10 for the border, but at least 75 x 25. A 16 x 16 glyph, spacing 4 and a 70 x
// 13 caption give 90 x 16 and thus 106 x 26. A Spacing of -1 counts as 0.
QSize TBitBtnEx::sizeHint() const {
  const QSize glyph = m_glyph.GlyphSize();
  const QSize caption = TButtonGlyph::TextSize(font(), text());
  const int gap = glyph.isEmpty() || caption.isEmpty() ? 0 : qMax(0, m_spacing);
  const bool across = m_layout == TButtonLayout::blGlyphLeft || m_layout == TButtonLayout::blGlyphRight;
  const QSize content =
      across ? QSize(glyph.width() + gap + caption.width(), qMax(glyph.height(), caption.height()))
             : QSize(qMax(glyph.width(), caption.width()), glyph.height() + gap + caption.height());
  return (content + QSize(16, 10)).expandedTo(QSize(75, 25));
}

// The themed routine uses the same inset of 2, so the content stays in place when the theme
// changes.
QRect TBitBtnEx::ContentRect() const {
  return rect().adjusted(2, 2, -2, -2);
}

// Asks Kind rather than the stored value, so a close button altered by its owner acts as a custom
// one. A modal result has an effect only if the window is a QDialog.
void TBitBtnEx::Clicked() {
  if (Kind() == TBitBtnKind::bkClose) {
    window()->close();
    return;
  }
  // There is no help system: a help button only clicks.
  if (m_modalResult != mrNone)
    if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->done(m_modalResult);
}

void TBitBtnEx::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (ThemesActive)
    TBitBtnStyleHook::DrawButton(this, p, m_mouseInControl);
  else
    DrawClassic(p);
}

void TBitBtnEx::enterEvent(QEnterEvent* Event) {
  QPushButton::enterEvent(Event);
  // Hovering is tracked only for themed drawing; the classic look does not show it.
  if (!ThemesActive) return;
  m_mouseInControl = true;
  update();
}

void TBitBtnEx::leaveEvent(QEvent* Event) {
  QPushButton::leaveEvent(Event);
  if (!ThemesActive) return;
  m_mouseInControl = false;
  update();
}

void TBitBtnEx::DrawClassic(QPainter& Painter) {
  const bool down = isDown() || isChecked();
  const bool active = hasFocus() || isDefault();
  QRect r = rect();
  Painter.fillRect(r, palette().button());
  if (active) {
    // The default button's extra black frame.
    Painter.setPen(Qt::black);
    // With a one pixel pen, drawRect covers one pixel more than the rectangle's width and height,
    // hence the -1 at the right and bottom.
    Painter.drawRect(r.adjusted(0, 0, -1, -1));
    // The bevel moves inside the black frame, while glyph, caption and focus frame still use the
    // full rectangle, so nothing shifts when the focus changes.
    r.adjust(1, 1, -1, -1);
  }
  if (down) {
    Painter.setPen(palette().color(QPalette::Dark));
    Painter.drawRect(r.adjusted(0, 0, -1, -1));
  } else {
    qDrawWinButton(&Painter, r, palette(), false, &palette().button());
  }
  TButtonState state = TButtonState::bsUp;
  // Disabled goes before pressed, and a checked button shows the exclusive cell even while the
  // mouse holds it down.
  if (!isEnabled())
    state = TButtonState::bsDisabled;
  else if (down)
    state = isChecked() ? TButtonState::bsExclusive : TButtonState::bsDown;
  const QPoint offset = down ? QPoint(1, 1) : QPoint(0, 0);
  m_glyph.Draw(Painter, ContentRect(), offset, text(), m_layout, m_margin, m_spacing, state, false, palette(),
               font(), layoutDirection() == Qt::RightToLeft, m_imageList, m_imageIndex);
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect().adjusted(4, 4, -4, -4).translated(offset);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &Painter, this);
  }
}

// A TBitBtnEx gets only its bevel from the style; glyph and caption are drawn over it by the
// button's own glyph object. For other push buttons the style draws everything.
void TBitBtnStyleHook::DrawButton(QPushButton* Button, QPainter& Canvas, bool MouseInControl) {
  auto* bitBtn = qobject_cast<TBitBtnEx*>(Button);
  QStyleOptionButton option;
  option.initFrom(Button);
  option.features = QStyleOptionButton::None;
  if (Button->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
  if (!bitBtn) {
    option.text = Button->text();
    option.icon = Button->icon();
    option.iconSize = Button->iconSize();
    if (Button->isDown()) option.state |= QStyle::State_Sunken;
    Button->style()->drawControl(QStyle::CE_PushButton, &option, &Canvas, Button);
    return;
  }
  const bool pressed = Button->isDown() || Button->isChecked();
  // Clears what initFrom set so that the chain below picks a single look: disabled, then pressed,
  // then hovered, then focused or default. A pressed button under the mouse is only sunken.
  option.state &=
      ~(QStyle::State_Sunken | QStyle::State_MouseOver | QStyle::State_HasFocus | QStyle::State_On);
  TButtonState state = TButtonState::bsUp;
  if (!Button->isEnabled()) {
    option.state &= ~QStyle::State_Enabled;
    state = TButtonState::bsDisabled;
  } else if (pressed) {
    option.state |= QStyle::State_Sunken;
    state = TButtonState::bsDown;
  } else if (MouseInControl) {
    option.state |= QStyle::State_MouseOver;
  } else if (Button->hasFocus() || Button->isDefault()) {
    option.state |= QStyle::State_HasFocus;
  }
  Button->style()->drawControl(QStyle::CE_PushButtonBevel, &option, &Canvas, Button);
  const QPoint offset = pressed ? QPoint(1, 1) : QPoint(0, 0);
  bitBtn->ButtonGlyph().Draw(Canvas, bitBtn->rect().adjusted(2, 2, -2, -2), offset, Button->text(),
                             bitBtn->Layout(), bitBtn->Margin(), bitBtn->Spacing(), state, true,
                             Button->palette(), Button->font(), Button->layoutDirection() == Qt::RightToLeft,
                             bitBtn->ImageList(), bitBtn->ImageIndex());
}

// --- action link

TBitBtnActionLink::TBitBtnActionLink(TBitBtnEx* Client, QAction* Action)
    : m_client(Client), m_action(Action) {}

// Brings the action's image into the button as its glyph. Without an image list, or with an index
// outside it, the glyph is emptied.
void TBitBtnActionLink::SetImageIndex(int Value) {
  if (Value == m_imageIndex || !m_action) return;
  const TActionList* list = TActionList::Of(m_action);
  const VclImageList* images = list ? list->Images : nullptr;
  if (!images || Value < 0 || Value >= images->Count()) {
    m_client->SetGlyph(QImage());
  } else {
    QImage previous;
    if (images && m_imageIndex >= 0) images->GetBitmap(m_imageIndex, previous, Magenta);
    // Replaces the glyph only if it is empty or still the image of the previous index, which keeps
    // a picture the owner set by hand.
    if (m_client->Glyph().isNull() || (!previous.isNull() && m_client->Glyph() == previous)) {
      QImage glyph;
      images->GetBitmap(Value, glyph, Magenta);
      m_client->SetGlyph(glyph);
    }
  }
  // Remembered even when the owner's glyph was kept, so the next comparison uses the action's
  // latest index.
  m_imageIndex = Value;
  m_client->update();
}
