#pragma once
// The style book of the FMX forms: the custom styles by name, as style-sheet fragments that
// a control's StyleLookup applies. A fragment never sets a font or a text colour, so that
// the font and colours the builders give a control win.
#include <QString>
#include <QStringList>

class QWidget;

class FmxStyleBook {
 public:
  static QStringList StyleNames();
  // The fragment of a style; empty for an unknown name and for styles that paint themselves.
  static QString StyleSheet(const QString& Name);
  // Gives the widget the style (an empty name gives the default look back).
  static void Apply(QWidget* Widget, const QString& Name);
};
