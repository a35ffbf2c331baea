#pragma once
// The keyboard shortcuts of the standard actions, as texts with the German key names
// ("Strg+N", "Umsch+Strg+E", "Strg+Entf", "Esc"), and our own conversion of such a text into
// a key sequence: Qt's text conversion does not know the German names ("Umsch").
#include <QKeySequence>
#include <QString>
#include <array>

// The thirty-one shortcut texts in their fixed order; the named ones below refer into it,
// the others have no user. Set when the program's objects are made, cleared at its end.
inline constexpr int ShortCutTextCount = 31;
extern std::array<QString, ShortCutTextCount> ShortCutTexts;

extern QString& ShortCutNew;
extern QString& ShortCutEdit;
extern QString& ShortCutDelete;
extern QString& ShortCutCancel;
extern QString& ShortCutClose;
extern QString& ShortCutTake;
extern QString& ShortCutSave;
extern QString& ShortCutDuplizieren;
extern QString& ShortCutOptions;
extern QString& ShortCutOpen;
extern QString& ShortCutImport;
extern QString& ShortCutExport;
extern QString& ShortCutF5;
extern QString& ShortCutF6;
extern QString& ShortCutPrint;
extern QString& ShortCutPrintReport;
extern QString& ShortCutColor;

// Sets the thirty-one texts to their values.
void SetShortCutTexts();

// "Strg+Alt+D", "Umsch+Strg+E", "Esc", "F5", ...: modifiers "Strg", "Umsch", "Alt" (case
// ignored) joined by "+", then one key. An empty or unknown text gives an empty sequence.
QKeySequence TextToShortCut(const QString& Text);
