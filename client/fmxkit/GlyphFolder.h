#pragma once
// The kit's glyph folder: the program folder followed by "/Images"; empty until the main form
// first shows, and cleared with the kit's program-wide values. A glyph's file is the folder
// followed by "/16x16/" and its name.
#include <QString>

extern QString GlyphFolder;

// GlyphFolder + "/16x16/" + Name.
QString GlyphFile(const QString& Name);
