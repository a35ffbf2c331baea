/*
 * Keeps a font description in step with its different uses: a QFont, the font dialog and a
 * painter. Setters refuse values out of range, and changes in the nested Format are passed on as
 * changes of the item. MakeFont and DestroyFont work as a pair over a stack of saved painter
 * states, so each successful MakeFont needs one DestroyFont while the painter still exists.
 */
#include "FontsUtils.h"

#include <QPen>
#include <cmath>

#include "Cp1252.h"
#include "FrameworkDialogs.h"
#include "SpeicherManagerUtils.h"

// clang-format off
VELMORA_PROPERTIES(TFontItem,
    published<&Self::FForeColor>("ForeColor"),
    published<&Self::FBackColor>("BackColor"),
    published<&Self::FSize>("Size"),
    published<&Self::FWeight>("Weight"),
    published<&Self::FEscapement>("Escapement"),
    published<&Self::FItalic>("Italic"),
    published<&Self::FUnderLine>("UnderLine"),
    published<&Self::FStrikeOut>("StrikeOut"),
    published<&Self::FFontName>("FontName"),
    published<&Self::FFormat>("Format"),
    published<&Self::FTransparent>("Transparent"),
    published<&Self::FTextCharacterExtra>("TextCharacterExtra"))
// clang-format on

QColor VclColorToQColor(qint32 Color) {
  // Red sits in the lowest byte, so 0x00FF0000 becomes pure blue (0, 0, 255). The top byte is
  // dropped.
  const quint32 c = quint32(Color);
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

qint32 QColorToVclColor(const QColor& Color) {
  return qint32(quint32(Color.red()) | (quint32(Color.green()) << 8) | (quint32(Color.blue()) << 16));
}

TFontItem::TFontItem(TPersistent* AOwner) : TStreamableClass(AOwner) {
  FFormat = std::make_unique<TDrawTextFormat>(this);
  // Forwards edits of the child, so that a listener on the item also hears about alignment or flag
  // changes.
  FFormat->OnChange = [this](TPersistent*) { Change(); };
}

void TFontItem::SetWeight(qint32 Value) {
  if (Value < 50 || Value > 2000) return;
  SetField(FWeight, Value);
}

void TFontItem::SetItalic(quint8 Value) {
  if (Value > 1) return;
  SetField(FItalic, Value);
}

void TFontItem::SetUnderLine(quint8 Value) {
  if (Value > 1) return;
  SetField(FUnderLine, Value);
}

void TFontItem::SetStrikeOut(quint8 Value) {
  if (Value > 1) return;
  SetField(FStrikeOut, Value);
}

TFontStyles TFontItem::Style() const {
  TFontStyles s;
  if (FItalic) s.Include(fsItalic);
  if (FUnderLine) s.Include(fsUnderline);
  // Any weight above the minimum of 50 reads as bold, so writing a style back is not neutral:
  // weight 400 reads as bold and SetStyle then makes it 700.
  if (FWeight > 50) s.Include(fsBold);
  return s;
}

void TFontItem::SetStyle(TFontStyles Value) {
  SetItalic(Value.Contains(fsItalic) ? 1 : 0);
  SetUnderLine(Value.Contains(fsUnderline) ? 1 : 0);
  SetWeight(Value.Contains(fsBold) ? 700 : 50);
}

void TFontItem::ToFont(QFont* aFont, QColor* Color) const {
  if (!aFont) return;
  aFont->setFamily(platform::fromCp1252(FFontName));
  // A size of zero or less leaves the point size the font already had.
  if (FSize > 0) aFont->setPointSize(FSize);
  if (Color) *Color = VclColorToQColor(FForeColor);
  aFont->setBold(false);
  aFont->setItalic(FItalic != 0);
  aFont->setUnderline(FUnderLine != 0);
  aFont->setStrikeOut(FStrikeOut != 0);
  if (FWeight >= 700) aFont->setBold(true);
}

bool TFontItem::OpenDialog() {
  QFont font;
  font.setFamily(platform::fromCp1252(FFontName));
  if (FSize > 0) font.setPointSize(FSize);
  font.setBold(FWeight > 50);
  font.setItalic(FItalic != 0);
  font.setUnderline(FUnderLine != 0);
  font.setStrikeOut(FStrikeOut != 0);
  if (!AskFont(font)) return false;
  // The fields are written directly rather than through their setters, so that the whole choice
  // raises one Change at the end.
  FFontName = platform::toCp1252(font.family());
  // QFont reports -1 when its size was set in pixels; the old size is kept then.
  if (font.pointSize() > 0) FSize = font.pointSize();
  FItalic = font.italic() ? 1 : 0;
  FUnderLine = font.underline() ? 1 : 0;
  FStrikeOut = font.strikeOut() ? 1 : 0;
  FWeight = font.bold() ? 700 : 50;
  Change();
  return true;
}

QByteArray TFontItem::DisplayText() const {
  return FFontName + " (" + QByteArray::number(FSize) + ")";
}

void TFontItem::MakeFont(QPainter* Dc, double XStretch, double YStretch, bool ToPrinter, double PrintFac) {
  (void)YStretch;
  if (!Dc) return;
  // A refused call saves nothing and must not be matched by a DestroyFont, which would undo an
  // outer call instead.
  if (FMakeCount >= 2) {
    SystemBeep();
    return;
  }
  ++FMakeCount;
  // Only the latest painter is remembered, so nested calls have to use the same one.
  FDc = Dc;
  FSaved.push_back({Dc->font(), Dc->pen(), Dc->background(), Dc->backgroundMode()});
  int size = FSize;
  FMadeEscapement = FEscapement;
  if (ToPrinter) {
    // The size is rounded here and again after stretching: size 9 with PrintFac 1.5 gives 14, and
    // XStretch 2 then gives 28 pixels, not 27.
    size = int(std::lround(FSize * PrintFac));
    FMadeEscapement = -FEscapement;
  }
  QFont font(platform::fromCp1252(FFontName));
  const int height = int(std::lround(size * XStretch));
  if (height > 0) font.setPixelSize(height);
  // Qt accepts weights from 1 to 1000, while the item allows up to 2000.
  font.setWeight(QFont::Weight(qBound(1, FWeight, 1000)));
  font.setItalic(FItalic != 0);
  font.setUnderline(FUnderLine != 0);
  font.setStrikeOut(FStrikeOut != 0);
  Dc->setFont(font);
  Dc->setPen(VclColorToQColor(FForeColor));
  Dc->setBackground(VclColorToQColor(FBackColor));
  Dc->setBackgroundMode(FTransparent ? Qt::TransparentMode : Qt::OpaqueMode);
}

void TFontItem::DestroyFont() {
  if (FMakeCount > 0) --FMakeCount;
  // A surplus call ends here without touching a painter.
  if (FSaved.empty() || !FDc) return;
  const SavedState s = FSaved.back();
  FSaved.pop_back();
  FDc->setFont(s.Font);
  FDc->setPen(s.Pen);
  FDc->setBackground(s.Background);
  FDc->setBackgroundMode(s.Mode);
  // Forgets the painter once the outermost state is restored, so no pointer to it outlives the
  // pairing.
  if (FSaved.empty()) FDc = nullptr;
}
