#pragma once
// A stored font description that becomes a QFont, a font selected on a painter (the device
// font of the original platform) or a choice in the font dialog.
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPainter>
#include <vector>

#include "DeviceContextUtils.h"
#include "StreamClasses.h"

enum TFontStyle : qint32 { fsBold, fsItalic, fsUnderline, fsStrikeOut };
VELMORA_ENUM_NAMES(TFontStyle, "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut");
using TFontStyles = TSet<TFontStyle>;

// A VCL colour ($00BBGGRR) as a QColor.
QColor VclColorToQColor(qint32 Color);
qint32 QColorToVclColor(const QColor& Color);

class TFontItem : public TStreamableClass {
  VELMORA_CLASS(TFontItem, TStreamableClass)
 public:
  explicit TFontItem(TPersistent* AOwner = nullptr);

  VELMORA_FIELD(qint32, ForeColor, 0)
  VELMORA_FIELD(qint32, BackColor, 0x00FFFFFF)
  VELMORA_FIELD(qint32, Size, 8)
  // 50 to 2000; other values are ignored.
  VELMORA_FIELD_OWN_SETTER(qint32, Weight, 50)
  VELMORA_FIELD(qint32, Escapement, 0)
  // 0 or 1; larger values are ignored.
  VELMORA_FIELD_OWN_SETTER(quint8, Italic, 0)
  VELMORA_FIELD_OWN_SETTER(quint8, UnderLine, 0)
  VELMORA_FIELD_OWN_SETTER(quint8, StrikeOut, 0)
  VELMORA_FIELD(QByteArray, FontName, "Times New Roman")
  VELMORA_FIELD_CHILD(TDrawTextFormat, Format)
  VELMORA_FIELD(bool, Transparent, true)
  VELMORA_FIELD(qint32, TextCharacterExtra, 0)

  void SetWeight(qint32 Value);
  void SetItalic(quint8 Value);
  void SetUnderLine(quint8 Value);
  void SetStrikeOut(quint8 Value);

  // Bold reads as set above weight 50; writing sets weight 700 or 50 (strike-out apart).
  TFontStyles Style() const;
  void SetStyle(TFontStyles Value);

  // Name, point size, slant and lines; bold only from weight 700 (a QFont has no colour:
  // Color, when given, takes ForeColor). Nothing without a font.
  void ToFont(QFont* aFont, QColor* Color = nullptr) const;
  // The font dialog preset with the item; true, with the item changed, on OK.
  bool OpenDialog();
  // "Times New Roman (8)".
  QByteArray DisplayText() const;

  // Selects the item's font, colours and background mode on the painter (the device font).
  // Nested at most twice: a third call only beeps. The escapement (negated for the
  // printer) is kept for painters that rotate.
  void MakeFont(QPainter* Dc, double XStretch, double YStretch, bool ToPrinter, double PrintFac);
  // Undoes one MakeFont: the painter gets back what it had before.
  void DestroyFont();
  int MakeCount() const { return FMakeCount; }
  int MadeEscapement() const { return FMadeEscapement; }

 private:
  struct SavedState {
    QFont Font;
    QPen Pen;
    QBrush Background;
    Qt::BGMode Mode;
  };
  QPainter* FDc = nullptr;
  int FMakeCount = 0;
  int FMadeEscapement = 0;
  std::vector<SavedState> FSaved;
};
