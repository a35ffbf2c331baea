/*
 * Holds a table of shortcut texts with German key names and, separately, turns such a text into a
 * QKeySequence. SetShortCutTexts fills the table, and the named references see the new values
 * because they refer to its elements. TextToShortCut peels modifiers off the front of a text, then
 * takes the remainder as a single character or hands it to namedKey. Until the table is filled its
 * texts are empty, and an empty text converts to an empty sequence.
 */
#include "ShortCutUtils.h"

#include <QHash>

std::array<QString, ShortCutTextCount> ShortCutTexts;

// The indexes must match the order of Values in SetShortCutTexts: ShortCutTexts[2] is "Strg+Entf",
// for instance. Inserting a value in the middle would shift the meaning of the references after
// it.
QString& ShortCutNew = ShortCutTexts[0];
QString& ShortCutEdit = ShortCutTexts[1];
QString& ShortCutDelete = ShortCutTexts[2];
QString& ShortCutCancel = ShortCutTexts[4];
QString& ShortCutClose = ShortCutTexts[5];
QString& ShortCutTake = ShortCutTexts[6];
QString& ShortCutSave = ShortCutTexts[9];
QString& ShortCutDuplizieren = ShortCutTexts[13];
QString& ShortCutOptions = ShortCutTexts[15];
QString& ShortCutOpen = ShortCutTexts[16];
QString& ShortCutImport = ShortCutTexts[19];
QString& ShortCutExport = ShortCutTexts[20];
QString& ShortCutF5 = ShortCutTexts[25];
QString& ShortCutF6 = ShortCutTexts[26];
QString& ShortCutPrint = ShortCutTexts[28];
QString& ShortCutPrintReport = ShortCutTexts[29];
QString& ShortCutColor = ShortCutTexts[30];

void SetShortCutTexts() {
  static const char* const Values[ShortCutTextCount] = {
      "Strg+N",       "Strg+E",       "Strg+Entf",    "Esc",    "Esc",          "Esc",
      "Strg+U",       "Strg+Enter",   "Strg+Enter",   "Strg+S", "Umsch+Strg+S", "Strg+C",
      "Strg+V",       "Strg+Alt+D",   "Strg+Z",       "Strg+X", "Strg+O",       "Umsch+Strg+Z",
      "Umsch+Strg+V", "Umsch+Strg+I", "Umsch+Strg+E", "F1",     "F2",           "F3",
      "F4",           "F5",           "F6",           "Strg+I", "Strg+D",       "Umsch+Strg+D",
      "Umsch+Strg+F"};
  for (int i = 0; i < ShortCutTextCount; ++i) ShortCutTexts[size_t(i)] = QString::fromLatin1(Values[i]);
}

namespace {

// The German names of the keys that are not a single character.
int namedKey(const QString& Name) {
  // The names are stored in lower case because the lookup lowers its input first. "enter" is the
  // main Return key, not Qt::Key_Enter of the number pad.
  static const QHash<QString, int> Keys = {
      {QStringLiteral("esc"), Qt::Key_Escape},       {QStringLiteral("entf"), Qt::Key_Delete},
      {QStringLiteral("einfg"), Qt::Key_Insert},     {QStringLiteral("enter"), Qt::Key_Return},
      {QStringLiteral("rück"), Qt::Key_Backspace},   {QStringLiteral("tab"), Qt::Key_Tab},
      {QStringLiteral("leer"), Qt::Key_Space},       {QStringLiteral("pos1"), Qt::Key_Home},
      {QStringLiteral("ende"), Qt::Key_End},         {QStringLiteral("bild auf"), Qt::Key_PageUp},
      {QStringLiteral("bild ab"), Qt::Key_PageDown}, {QStringLiteral("links"), Qt::Key_Left},
      {QStringLiteral("rechts"), Qt::Key_Right},     {QStringLiteral("oben"), Qt::Key_Up},
      {QStringLiteral("unten"), Qt::Key_Down},
  };
  const QString key = Name.toLower();
  if (const auto it = Keys.find(key); it != Keys.end()) return *it;
  // F1 to F12 are computed from their number: "f5" gives n = 5 and Qt::Key_F1 + 4. "f0", "f13" and
  // "fx" fall through to 0, which the caller reads as an unknown key.
  if (key.size() >= 2 && key.size() <= 3 && key[0] == u'f') {
    bool ok = false;
    const int n = key.mid(1).toInt(&ok);
    if (ok && n >= 1 && n <= 12) return Qt::Key_F1 + n - 1;
  }
  return 0;
}

}  // namespace

QKeySequence TextToShortCut(const QString& Text) {
  QString rest = Text.trimmed();
  int modifiers = 0;
  const std::pair<const char*, int> Prefixes[] = {
      {"Strg+", Qt::CTRL}, {"Umsch+", Qt::SHIFT}, {"Alt+", Qt::ALT}};
  // Passes repeat until one finds no prefix, so modifiers may come in any order: "Umsch+Strg+E"
  // loses "Umsch+" in the first pass, "Strg+" in the second, and leaves "E". A prefix is removed
  // only when something follows it, so "Strg++" still yields the plus key, while "Strg+" alone
  // ends as unknown.
  for (bool found = true; found;) {
    found = false;
    for (const auto& [name, modifier] : Prefixes)
      if (rest.startsWith(QLatin1String(name), Qt::CaseInsensitive) && rest.size() > int(qstrlen(name))) {
        modifiers |= modifier;
        rest = rest.mid(int(qstrlen(name)));
        found = true;
      }
  }
  int key = 0;
  if (rest.size() == 1) {
    // Qt's letter codes are those of the capitals, so "n" must become "N" first. A single
    // character outside ASCII, such as an umlaut, leaves key at 0.
    const QChar c = rest[0].toUpper();
    // Letters, digits and the printable ASCII characters are their own Qt key codes.
    if (c.unicode() > 0x20 && c.unicode() < 0x7F) key = c.unicode();
  } else {
    key = namedKey(rest);
  }
  if (!key) return QKeySequence();
  return QKeySequence(QKeyCombination::fromCombined(modifiers | key));
}
