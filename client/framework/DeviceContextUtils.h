#pragma once
// The text-drawing settings of a font item: alignment, line style and the flags of the
// original platform's draw-text call, kept as a stored record (the flags are what the
// record stores last) and mapped to Qt's alignment and text flags for our painters.
#include <QFontMetrics>
#include <QString>
#include <Qt>

#include "StreamClasses.h"

enum TDrawTextHAllign : qint32 { dtLeft, dtHCenter, dtRight };
VELMORA_ENUM_NAMES(TDrawTextHAllign, "dtLeft", "dtHCenter", "dtRight");
enum TDrawTextVAllign : qint32 { dtTop, dtVCenter, dtBottom };
VELMORA_ENUM_NAMES(TDrawTextVAllign, "dtTop", "dtVCenter", "dtBottom");
enum TDrawTextLineStyle : qint32 { dtSingleLine, dtWordBreak };
VELMORA_ENUM_NAMES(TDrawTextLineStyle, "dtSingleLine", "dtWordBreak");

// The draw-text flags of the same names.
namespace drawtext {
inline constexpr quint32 DT_CENTER = 0x1;
inline constexpr quint32 DT_RIGHT = 0x2;
inline constexpr quint32 DT_VCENTER = 0x4;
inline constexpr quint32 DT_BOTTOM = 0x8;
inline constexpr quint32 DT_WORDBREAK = 0x10;
inline constexpr quint32 DT_SINGLELINE = 0x20;
inline constexpr quint32 DT_EXPANDTABS = 0x40;
inline constexpr quint32 DT_TABSTOP = 0x80;
inline constexpr quint32 DT_NOCLIP = 0x100;
inline constexpr quint32 DT_WORD_ELLIPSIS = 0x40000;
}  // namespace drawtext

class TDrawTextFormat : public TStreamableClass {
  VELMORA_CLASS(TDrawTextFormat, TStreamableClass)
 public:
  explicit TDrawTextFormat(TPersistent* AOwner = nullptr) : TStreamableClass(AOwner) {}

  // Not used by the program; never stored.
  TPersistent* ObjectReference = nullptr;

  VELMORA_FIELD(TDrawTextHAllign, HAllign, dtLeft)
  VELMORA_FIELD(TDrawTextVAllign, VAllign, dtTop)
  VELMORA_FIELD(TDrawTextLineStyle, LineStyle, dtSingleLine)
  VELMORA_FIELD(bool, WordEllipsis, true)
  VELMORA_FIELD(bool, ExpandTabs)
  VELMORA_FIELD(bool, TabStop)
  VELMORA_FIELD(bool, NoClip)

  // The flags of the settings; stored, and decoded back into the settings when written.
  quint32 CalcFormat() const;
  quint32 Format() const { return CalcFormat(); }
  void SetFormat(quint32 Value);

  // For QPainter::drawText: the alignment and the text flags of the settings.
  Qt::Alignment QtAlignment() const;
  int QtTextFlags() const;
  // Text cut with "..." at the right when the settings ask for an ellipsis and it is wider
  // than Width (Qt has no flag for it).
  QString ElidedText(const QString& Text, const QFontMetrics& Metrics, int Width) const;
};
