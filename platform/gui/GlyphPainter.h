#pragma once
// The glyphs that the program paints itself: darts, arrows, lamps, lines and a few other plain
// shapes of the 16 x 16 glyph folder. The other glyphs are pictures of the Tango icon theme that
// the build copies into the glyph folder (GlyphTable.txt names every glyph and its source).
// At start-up, before any image list is loaded, the program writes each painted glyph whose
// file is missing; a file that exists is left alone, so a replaced picture stays.
#include <QImage>
#include <QString>
#include <QStringList>

namespace glyphs {

// The program icon's file in the 16 x 16 glyph folder (a Tango picture of a mail).
QString programIconFile();
// "<ProgramFolder>/Images/16x16".
QString glyphFolder16(const QString& ProgramFolder);
// The file names of the painted glyphs, as the program names them ("DartUp.png", ...).
QStringList drawnGlyphFiles();
// The 16 x 16 picture of a painted glyph; a null image for a name that is not painted here.
QImage drawGlyph(const QString& FileName);
// Writes every painted glyph whose file is missing in Folder (created when missing). A failed
// write is a ptError entry naming the file; nothing is fatal. Returns the number written.
int writeMissingDrawnGlyphs(const QString& Folder);

}  // namespace glyphs
