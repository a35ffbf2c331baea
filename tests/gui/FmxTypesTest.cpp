// Keys as Windows virtual-key codes, the shift state, colours, fonts and the style book.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "FmxStyleBook.h"
#include "FmxTypes.h"

namespace {

// Checks the conversions between Qt's values and the numeric forms the controls compare:
// virtual-key codes, shift states, packed colours, font sizes and named style sheets. Literals go
// into a function of Fmx or FmxStyleBook and the result is compared at once. No widget is built
// and nothing is shared between the tests, so they can run in any order.
TEST(FmxKeys, EveryKeyTheControlsCompareHasItsWindowsCode) {
  struct Row {
    int Key;
    Qt::KeyboardModifiers Modifiers;
    quint16 Code;
  };
  // The modifiers matter for the keypad: Key_7 with KeypadModifier gives 103 (96 + 7), while the
  // plain digit keys start at 48. Tab and Backtab share code 9 and Return and Enter share 13, so
  // only the shift state can tell the first pair apart. A key without a code, here the dead
  // circumflex, gives 0.
  const Row table[] = {
      {Qt::Key_Tab, Qt::NoModifier, 9},
      {Qt::Key_Backtab, Qt::ShiftModifier, 9},
      {Qt::Key_Return, Qt::NoModifier, 13},
      {Qt::Key_Enter, Qt::KeypadModifier, 13},
      {Qt::Key_Escape, Qt::NoModifier, 27},
      {Qt::Key_PageUp, Qt::NoModifier, 33},
      {Qt::Key_PageDown, Qt::NoModifier, 34},
      {Qt::Key_End, Qt::NoModifier, 35},
      {Qt::Key_Home, Qt::NoModifier, 36},
      {Qt::Key_Left, Qt::NoModifier, 37},
      {Qt::Key_Up, Qt::NoModifier, 38},
      {Qt::Key_Right, Qt::NoModifier, 39},
      {Qt::Key_Down, Qt::NoModifier, 40},
      {Qt::Key_Insert, Qt::NoModifier, 45},
      {Qt::Key_Delete, Qt::NoModifier, 46},
      {Qt::Key_0, Qt::NoModifier, 48},
      {Qt::Key_5, Qt::ShiftModifier, 53},
      {Qt::Key_9, Qt::NoModifier, 57},
      {Qt::Key_A, Qt::NoModifier, 65},
      {Qt::Key_N, Qt::ControlModifier, 78},
      {Qt::Key_Z, Qt::AltModifier, 90},
      {Qt::Key_F1, Qt::NoModifier, 112},
      {Qt::Key_F5, Qt::NoModifier, 116},
      {Qt::Key_F12, Qt::NoModifier, 123},
      {Qt::Key_Plus, Qt::KeypadModifier, 107},
      {Qt::Key_Minus, Qt::KeypadModifier, 109},
      {Qt::Key_Asterisk, Qt::KeypadModifier, 106},
      {Qt::Key_Slash, Qt::KeypadModifier, 111},
      {Qt::Key_7, Qt::KeypadModifier, 103},
      {Qt::Key_Backspace, Qt::NoModifier, 8},
      {Qt::Key_Space, Qt::NoModifier, 32},
      {Qt::Key_Shift, Qt::ShiftModifier, 16},
      {Qt::Key_Control, Qt::ControlModifier, 17},
      {Qt::Key_Alt, Qt::AltModifier, 18},
      {Qt::Key_Dead_Circumflex, Qt::NoModifier, 0},
  };
  for (const Row& row : table)
    EXPECT_EQ(Fmx::virtualKey(row.Key, row.Modifiers), row.Code) << "Qt key 0x" << std::hex << row.Key;
  // The ranges whole: digits, letters, function keys and the keypad's digits.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(Fmx::virtualKey(Qt::Key_0 + i), 48 + i) << i;
    EXPECT_EQ(Fmx::virtualKey(Qt::Key_0 + i, Qt::KeypadModifier), 96 + i) << i;
  }
  // Shift does not change a letter's code: Key_A + 25 with Shift is still 90, the code of Z.
  for (int i = 0; i < 26; ++i) EXPECT_EQ(Fmx::virtualKey(Qt::Key_A + i, Qt::ShiftModifier), 65 + i) << i;
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Fmx::virtualKey(Qt::Key_F1 + i), 112 + i) << i;
}

TEST(FmxKeys, ModifiersAndButtonsMakeTheShiftState) {
  EXPECT_EQ(Fmx::shiftState(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier),
            TShiftState(ssShift) | ssCtrl | ssAlt);
  // The keypad modifier serves virtualKey alone and leaves the shift state empty.
  EXPECT_EQ(Fmx::shiftState(Qt::KeypadModifier), TShiftState());
  EXPECT_EQ(Fmx::shiftState(Qt::NoModifier, Qt::LeftButton | Qt::RightButton, true),
            TShiftState(ssLeft) | ssRight | ssDouble);
  EXPECT_EQ(Fmx::shiftState(Qt::ControlModifier, Qt::MiddleButton), TShiftState(ssCtrl) | ssMiddle);
  EXPECT_EQ(Fmx::mouseButton(Qt::RightButton), TMouseButton::mbRight);
}

TEST(FmxColours, AlphaColoursVclColoursAndFontSizes) {
  // The packed form is AARRGGBB with alpha in the top byte, so 0x80 is read as alpha and 0x2A as
  // red.
  const QColor accent = Fmx::alphaColor(0x802A96FF);
  EXPECT_EQ(accent.alpha(), 0x80);
  EXPECT_EQ(accent.red(), 0x2A);
  EXPECT_EQ(accent.green(), 0x96);
  EXPECT_EQ(accent.blue(), 0xFF);
  EXPECT_EQ(Fmx::toAlphaColor(accent), 0x802A96FFu);
  // $00BBGGRR.
  const QColor vcl = Fmx::vclColor(0x00336699);
  // Red sits in the lowest byte here: 0x00336699 is blue 0x33, green 0x66, red 0x99.
  EXPECT_EQ(vcl, QColor(0x99, 0x66, 0x33));
  // The sign picks the unit: -11 means 11 pixels, a positive 9 means 9 points.
  EXPECT_EQ(Fmx::vclFont(QStringLiteral("Verdana"), -11).pixelSize(), 11);
  EXPECT_EQ(Fmx::vclFont(QStringLiteral("Verdana"), 9).pointSize(), 9);
  // A fractional size is rounded, not cut: 14.6 becomes 15.
  EXPECT_EQ(Fmx::fmxFont(QStringLiteral("Calibri"), 14.6f).pixelSize(), 15);
}

TEST(FmxStyleBook, FourStylesWhoseFragmentsSetNoFontOrTextColour) {
  const QStringList names = FmxStyleBook::StyleNames();
  EXPECT_EQ(names.size(), 4);
  // Matches "color:" or "font-size:" unless a hyphen stands before the word, so
  // "background-color:" and "border-color:" stay allowed. A text colour or font in a Qt style
  // sheet would win over the one set on the widget.
  const QRegularExpression forbidden(QStringLiteral("(^|[^-])\\b(color|font)[a-z-]*\\s*:"));
  for (const QString& name : names)
    EXPECT_FALSE(forbidden.match(FmxStyleBook::StyleSheet(name)).hasMatch()) << name.toStdString();
  EXPECT_TRUE(
      FmxStyleBook::StyleSheet(QStringLiteral("Edit2Style1")).contains(QLatin1String("border: none")));
  EXPECT_TRUE(FmxStyleBook::StyleSheet(QStringLiteral("Edit1Style1")).contains(QLatin1String("#C0C0C0")));
  EXPECT_TRUE(FmxStyleBook::StyleSheet(QStringLiteral("Edit2Style1"))
                  .contains(QLatin1String("rgba(42, 150, 255, 127)")));
}

}  // namespace
