#pragma once
// The eight font roles of the VCL side in one stored record.
#include "FontsUtils.h"

class TApplicationFonts : public TStreamableClass {
  VELMORA_CLASS(TApplicationFonts, TStreamableClass)
 public:
  explicit TApplicationFonts(TPersistent* AOwner = nullptr);

  VELMORA_FIELD_CHILD(TFontItem, FormularLabelControlsFont)
  VELMORA_FIELD_CHILD(TFontItem, FormularEditControlsFont)
  VELMORA_FIELD_CHILD(TFontItem, ToolBarFont)
  VELMORA_FIELD_CHILD(TFontItem, MultiBarButtonFont)
  VELMORA_FIELD_CHILD(TFontItem, MultiBarCaptionFont)
  VELMORA_FIELD_CHILD(TFontItem, TvHeaderFont)
  VELMORA_FIELD_CHILD(TFontItem, TvRowFont)
  VELMORA_FIELD_CHILD(TFontItem, ButtonFont)

  // Empty names become "Calibri" (list) and "Verdana" (label, edit); sizes of 0 become 13
  // (list) and 10 (label, edit).
  void Initialisize(const QByteArray& ListFontName, int ListFontSize, const QByteArray& FormularLabelFontName,
                    int FormularLabelFontSize, const QString& FormularEditControlsFontName,
                    int FormularEditControlsFontSize);
  // Tree rows and header in "Calibri" 12, not bold.
  void OverwriteWithNewDesign();
};

extern TApplicationFonts* ApplicationFonts;
