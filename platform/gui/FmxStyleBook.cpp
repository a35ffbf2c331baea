/*
 * Maps style names to fixed style sheets and puts them on widgets. Apply looks the sheet up
 * through StyleSheet, and for the edit styles also adjusts the palette for the prompt text.
 */
#include "FmxStyleBook.h"

#include <QPalette>
#include <QWidget>

namespace {

// Differs from kEdit1 only in having no border.
const char* const kEdit2 =
    "QLineEdit, QPlainTextEdit, QTextEdit { border: none; background: transparent; padding: 3px; "
    "selection-background-color: rgba(42, 150, 255, 127); }";
const char* const kEdit1 =
    "QLineEdit, QPlainTextEdit, QTextEdit { border: 1px solid #C0C0C0; background: transparent; padding: "
    "3px; "
    "selection-background-color: rgba(42, 150, 255, 127); }";
// Covers the table, its header and its scroll bars in one sheet. Giving add-line and sub-line no
// size removes the arrow buttons at the ends of the bars.
const char* const kGrid =
    "QTableView, QTreeView { border: none; gridline-color: #E0E0E0; "
    "selection-background-color: rgba(42, 150, 255, 127); }"
    "QHeaderView::section { background: #F3F3F3; border: none; border-right: 1px solid #E0E0E0; "
    "border-bottom: 1px solid #E0E0E0; padding: 2px 4px; }"
    "QScrollBar:vertical { width: 10px; background: #F3F3F3; border: none; }"
    "QScrollBar:horizontal { height: 10px; background: #F3F3F3; border: none; }"
    "QScrollBar::handle { background: #C8C8C8; border-radius: 4px; min-width: 20px; min-height: 20px; }"
    "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }";

bool IsEditStyle(const QString& Name) {
  return Name == QLatin1String("Edit1Style1") || Name == QLatin1String("Edit2Style1");
}

}  // namespace

// Lists the slider's style too, although StyleSheet returns an empty string for it.
QStringList FmxStyleBook::StyleNames() {
  return {QStringLiteral("Edit1Style1"), QStringLiteral("Edit2Style1"), QStringLiteral("TMSFMXGrid1Style1"),
          QStringLiteral("TMSFMXSlider1Style1")};
}

QString FmxStyleBook::StyleSheet(const QString& Name) {
  if (Name == QLatin1String("Edit1Style1")) return QLatin1String(kEdit1);
  if (Name == QLatin1String("Edit2Style1")) return QLatin1String(kEdit2);
  if (Name == QLatin1String("TMSFMXGrid1Style1")) return QLatin1String(kGrid);
  // "TMSFMXSlider1Style1": the slider paints its own look.
  return {};
}

void FmxStyleBook::Apply(QWidget* Widget, const QString& Name) {
  if (!Widget) return;
  // Replaces any sheet set before; an empty one removes it.
  Widget->setStyleSheet(StyleSheet(Name));
  if (IsEditStyle(Name)) {
    // The prompt text at half the text colour's alpha.
    QPalette palette = Widget->palette();
    // Starts from the text colour and not from the present prompt colour, so applying a style
    // twice does not halve the alpha twice: 255 gives 127 each time.
    QColor prompt = palette.color(QPalette::Text);
    prompt.setAlpha(prompt.alpha() / 2);
    palette.setColor(QPalette::PlaceholderText, prompt);
    Widget->setPalette(palette);
  }
}
