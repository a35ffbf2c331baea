#pragma once
// The shared image list of the views: ViewImageList is filled once from the 16 x 16 glyph files
// of the image folder, and every glyph is taken by its index variable (viiFolder, ...), never by
// a fixed position. The main form calls LoadImageList from its Initialisize.
#include <QString>

class FmxImageList;

// Loads the views' 84 glyph files from ImageFolder + "/16x16/" (name + ".png", names in their
// case) into ImageList in their fixed order and sets the 66 index variables of the design
// defaults: each gets its file's position, or -1 when the file is missing (a missing file is
// skipped, so every later one takes a position one lower). It also answers the data model's
// folder icons: LocalFolderIconIndex gives an icon file's first position in ImageList, or -1.
void LoadImageList(FmxImageList* ImageList, const QString& ImageFolder);
