#pragma once
// Units, colours, fonts and keys of the FMX and VCL stand-ins: one FMX unit is one
// device-independent pixel, FMX colours are $AARRGGBB (the layout of QRgb), VCL colours
// $00BBGGRR, and keys reach the controls as Windows virtual-key codes, because the
// controls' code compares those numbers.
#include <QColor>
#include <QFlags>
#include <QFont>
#include <QString>
#include <QtGlobal>

using TAlphaColor = quint32;
// A VCL colour: $00BBGGRR, or a system colour ($80000000 + index).
using TColor = qint32;

enum TShiftStateFlag {
  ssShift = 0x01,
  ssAlt = 0x02,
  ssCtrl = 0x04,
  ssLeft = 0x08,
  ssRight = 0x10,
  ssMiddle = 0x20,
  ssDouble = 0x40,
};
Q_DECLARE_FLAGS(TShiftState, TShiftStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TShiftState)

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// The edges of its parent a control keeps its distance to (FMX and VCL alike).
enum TAnchorKind { akLeft = 0x1, akTop = 0x2, akRight = 0x4, akBottom = 0x8 };
Q_DECLARE_FLAGS(TAnchors, TAnchorKind)
Q_DECLARE_OPERATORS_FOR_FLAGS(TAnchors)

namespace Fmx {

// 0 is "no colour" wherever a caller says so; this helper only converts.
inline QColor alphaColor(TAlphaColor Color) {
  return QColor::fromRgba(Color);
}
inline TAlphaColor toAlphaColor(const QColor& Color) {
  return Color.rgba();
}
// A VCL colour; system colours come from the application palette.
QColor vclColor(TColor Color);

// FMX font sizes are pixel sizes.
QFont fmxFont(const QString& Family, float Size, bool Bold = false, bool Italic = false);
// A negative VCL font height is a pixel size, a positive VCL size is in points.
QFont vclFont(const QString& Family, int SizeOrHeight);

// The Windows virtual-key code of a Qt key; keypad keys (KeypadModifier) map to the numeric
// pad's codes. 0 for a key without a code.
quint16 virtualKey(int QtKey, Qt::KeyboardModifiers Modifiers = Qt::NoModifier);
TShiftState shiftState(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons = Qt::NoButton,
                       bool DoubleClick = false);
TMouseButton mouseButton(Qt::MouseButton Button);

// Virtual-key codes that the controls compare.
namespace vk {
constexpr quint16 Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18, Escape = 27,
                  Space = 32, Prior = 33, Next = 34, End = 35, Home = 36, Left = 37, Up = 38, Right = 39,
                  Down = 40, Insert = 45, Delete = 46, Numpad0 = 96, Multiply = 106, Add = 107,
                  Subtract = 109, Decimal = 110, Divide = 111, F1 = 112, F12 = 123;
}  // namespace vk

}  // namespace Fmx
