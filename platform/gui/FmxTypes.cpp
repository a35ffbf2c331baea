/*
 * Converts between Qt's colours, fonts, keys, modifiers and mouse buttons and the numbers that FMX
 * and VCL style code works with. The functions keep no state and do not call one another; the
 * application palette is the one outside input, read again on every system colour lookup, so a
 * changed palette shows at the next call. Input without a counterpart gets a fallback instead of
 * an error: the window colour, key code 0 or the left button.
 */
#include "FmxTypes.h"

#include <QApplication>
#include <QPalette>
#include <cmath>

namespace Fmx {

QColor vclColor(TColor Color) {
  const quint32 value = static_cast<quint32>(Color);
  // The top bit marks a system colour and the low byte is its index: 0x8000000F has index 15 and
  // gives the palette's button colour. Testing the unsigned copy avoids sign trouble, as such a
  // TColor is negative.
  if (value & 0x80000000u) {
    // The Windows system colour indices that have a palette counterpart.
    QPalette palette = QApplication::palette();
    switch (value & 0xFF) {
      case 5:  // clWindow
        return palette.color(QPalette::Base);
      case 8:  // clWindowText
        return palette.color(QPalette::Text);
      case 13:  // clHighlight
        return palette.color(QPalette::Highlight);
      case 14:  // clHighlightText
        return palette.color(QPalette::HighlightedText);
      case 15:  // clBtnFace
        return palette.color(QPalette::Button);
      case 17:  // clGrayText
        return palette.color(QPalette::Disabled, QPalette::Text);
      case 18:  // clBtnText
        return palette.color(QPalette::ButtonText);
      default:
        return palette.color(QPalette::Window);
    }
  }
  // Red sits in the lowest byte, the reverse of QRgb: 0x00FF0000 becomes pure blue. The result is
  // opaque.
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QFont fmxFont(const QString& Family, float Size, bool Bold, bool Italic) {
  QFont font(Family);
  // Rounds to whole pixels, halves away from zero: 12.5 gives 13. A size of 0.3 rounds to 0 and is
  // raised to 1, since Qt refuses pixel sizes of zero or less.
  font.setPixelSize(qMax(1, static_cast<int>(std::lround(Size))));
  font.setBold(Bold);
  font.setItalic(Italic);
  return font;
}

QFont vclFont(const QString& Family, int SizeOrHeight) {
  QFont font(Family);
  // The sign picks the unit: -11 gives 11 pixels, 11 gives 11 points. Zero sets neither and leaves
  // Qt's default size.
  if (SizeOrHeight < 0)
    font.setPixelSize(-SizeOrHeight);
  else if (SizeOrHeight > 0)
    font.setPointSize(SizeOrHeight);
  return font;
}

quint16 virtualKey(int QtKey, Qt::KeyboardModifiers Modifiers) {
  const bool keypad = Modifiers.testFlag(Qt::KeypadModifier);
  if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9)
    return static_cast<quint16>(keypad ? vk::Numpad0 + (QtKey - Qt::Key_0) : QtKey);
  // Qt and Windows both use the ASCII codes of the capital letters, so the number passes through
  // unchanged; the same holds for digits off the keypad, while keypad 5 becomes 96 + 5 = 101.
  if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z) return static_cast<quint16>(QtKey);
  if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24) return static_cast<quint16>(vk::F1 + (QtKey - Qt::Key_F1));
  switch (QtKey) {
    case Qt::Key_Backspace:
      return vk::Back;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own; callers tell it from Tab by the shift state.
    case Qt::Key_Backtab:
      return vk::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return vk::Return;
    case Qt::Key_Shift:
      return vk::Shift;
    case Qt::Key_Control:
      return vk::Control;
    case Qt::Key_Alt:
      return vk::Menu;
    case Qt::Key_Escape:
      return vk::Escape;
    case Qt::Key_Space:
      return vk::Space;
    case Qt::Key_PageUp:
      return vk::Prior;
    case Qt::Key_PageDown:
      return vk::Next;
    case Qt::Key_End:
      return vk::End;
    case Qt::Key_Home:
      return vk::Home;
    case Qt::Key_Left:
      return vk::Left;
    case Qt::Key_Up:
      return vk::Up;
    case Qt::Key_Right:
      return vk::Right;
    case Qt::Key_Down:
      return vk::Down;
    case Qt::Key_Insert:
      return vk::Insert;
    case Qt::Key_Delete:
      return vk::Delete;
    case Qt::Key_Asterisk:
      return keypad ? vk::Multiply : 0;
    case Qt::Key_Plus:
      return keypad ? vk::Add : 187;  // VK_OEM_PLUS
    case Qt::Key_Minus:
      return keypad ? vk::Subtract : 189;  // VK_OEM_MINUS
    case Qt::Key_Slash:
      return keypad ? vk::Divide : 0;
    case Qt::Key_Comma:
      // Some keyboard layouts put a comma on the keypad's decimal key, so comma and period both
      // give Decimal there.
      return keypad ? vk::Decimal : 188;  // VK_OEM_COMMA
    case Qt::Key_Period:
      return keypad ? vk::Decimal : 190;  // VK_OEM_PERIOD
    default:
      return 0;
  }
}

TShiftState shiftState(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons, bool DoubleClick) {
  TShiftState state;
  if (Modifiers.testFlag(Qt::ShiftModifier)) state |= ssShift;
  if (Modifiers.testFlag(Qt::ControlModifier)) state |= ssCtrl;
  if (Modifiers.testFlag(Qt::AltModifier)) state |= ssAlt;
  if (Buttons.testFlag(Qt::LeftButton)) state |= ssLeft;
  if (Buttons.testFlag(Qt::RightButton)) state |= ssRight;
  if (Buttons.testFlag(Qt::MiddleButton)) state |= ssMiddle;
  if (DoubleClick) state |= ssDouble;
  return state;
}

TMouseButton mouseButton(Qt::MouseButton Button) {
  switch (Button) {
    case Qt::RightButton:
      return TMouseButton::mbRight;
    case Qt::MiddleButton:
      return TMouseButton::mbMiddle;
    // Extra buttons and NoButton count as left too.
    default:
      return TMouseButton::mbLeft;
  }
}

}  // namespace Fmx
