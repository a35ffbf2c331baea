/*
 * Turns text-drawing settings into a single draw-text flag word and back, and one way into Qt's
 * flags. CalcFormat and SetFormat are the two directions of the flag word, and QtTextFlags adds to
 * what QtAlignment returns. The ellipsis is not among the Qt flags, so ElidedText has to shorten
 * the text before it is drawn.
 */
#include "DeviceContextUtils.h"

using namespace drawtext;

// clang-format off
VELMORA_PROPERTIES(TDrawTextFormat,
    published<&Self::FHAllign>("HAllign"),
    published<&Self::FVAllign>("VAllign"),
    published<&Self::FLineStyle>("LineStyle"),
    published<&Self::FWordEllipsis>("WordEllipsis"),
    published<&Self::FExpandTabs>("ExpandTabs"),
    published<&Self::FTabStop>("TabStop"),
    published<&Self::FNoClip>("NoClip"),
    published<&Self::Format, &Self::SetFormat>("Format"))
// clang-format on

quint32 TDrawTextFormat::CalcFormat() const {
  // Left and top have no bit and add nothing. No bit is added twice, so the sum equals an OR:
  // centred both ways on a single line with ellipsis gives 0x1 + 0x4 + 0x20 + 0x40000 = 0x40025.
  quint32 f = 0;
  if (FHAllign == dtRight)
    f += DT_RIGHT;
  else if (FHAllign == dtHCenter)
    f += DT_CENTER;
  if (FVAllign == dtBottom)
    f += DT_BOTTOM;
  else if (FVAllign == dtVCenter)
    f += DT_VCENTER;
  f += FLineStyle == dtSingleLine ? DT_SINGLELINE : DT_WORDBREAK;
  if (FWordEllipsis) f += DT_WORD_ELLIPSIS;
  if (FExpandTabs) f += DT_EXPANDTABS;
  if (FTabStop) f += DT_TABSTOP;
  if (FNoClip) f += DT_NOCLIP;
  return f;
}

void TDrawTextFormat::SetFormat(quint32 Value) {
  // Right wins if both horizontal bits are set; with neither, the alignment is reset to left.
  if (Value & DT_RIGHT)
    SetHAllign(dtRight);
  else if (Value & DT_CENTER)
    SetHAllign(dtHCenter);
  else
    SetHAllign(dtLeft);
  if (Value & DT_BOTTOM)
    SetVAllign(dtBottom);
  else if (Value & DT_VCENTER)
    SetVAllign(dtVCenter);
  else
    SetVAllign(dtTop);
  // Unlike the alignments, the line style keeps its value when neither bit is set. Word break wins
  // over single line.
  if (Value & DT_WORDBREAK)
    SetLineStyle(dtWordBreak);
  else if (Value & DT_SINGLELINE)
    SetLineStyle(dtSingleLine);
  SetWordEllipsis(Value & DT_WORD_ELLIPSIS);
  SetExpandTabs(Value & DT_EXPANDTABS);
  SetTabStop(Value & DT_TABSTOP);
  SetNoClip(Value & DT_NOCLIP);
}

Qt::Alignment TDrawTextFormat::QtAlignment() const {
  Qt::Alignment a = FHAllign == dtRight     ? Qt::AlignRight
                    : FHAllign == dtHCenter ? Qt::AlignHCenter
                                            : Qt::AlignLeft;
  a |= FVAllign == dtBottom ? Qt::AlignBottom : FVAllign == dtVCenter ? Qt::AlignVCenter : Qt::AlignTop;
  return a;
}

int TDrawTextFormat::QtTextFlags() const {
  int f = int(QtAlignment());
  f |= FLineStyle == dtWordBreak ? Qt::TextWordWrap : Qt::TextSingleLine;
  if (FExpandTabs) f |= Qt::TextExpandTabs;
  if (FNoClip) f |= Qt::TextDontClip;
  return f;
}

QString TDrawTextFormat::ElidedText(const QString& Text, const QFontMetrics& Metrics, int Width) const {
  if (!FWordEllipsis) return Text;
  return Metrics.elidedText(Text, Qt::ElideRight, Width);
}
