#pragma once
// The font styles of the FMX side (bold, italic, underline, strike-out), on their own so that
// the control builders can name them without the design defaults and what those include.
#include <QFlags>

enum TFontStyle { fsBold = 0x1, fsItalic = 0x2, fsUnderline = 0x4, fsStrikeOut = 0x8 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFontStyles)
