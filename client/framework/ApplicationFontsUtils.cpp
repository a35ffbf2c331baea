/*
 * Keeps the fonts of eight interface roles in one streamable object. The constructor creates the
 * font items and routes their change notices to the object's own Change. Initialisize then gives
 * every role its name, size and weight, taking list, label and edit fonts from the caller and the
 * others from the desktop. OverwriteWithNewDesign replaces the tree fonts afterwards, so it has to
 * run after Initialisize, which would set them again.
 */
#include "ApplicationFontsUtils.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

#include "Cp1252.h"

TApplicationFonts* ApplicationFonts = nullptr;

// clang-format off
VELMORA_PROPERTIES(TApplicationFonts,
    published<&Self::FFormularLabelControlsFont>("FormularLabelControlsFont"),
    published<&Self::FFormularEditControlsFont>("FormularEditControlsFont"),
    published<&Self::FToolBarFont>("ToolBarFont"),
    published<&Self::FMultiBarButtonFont>("MultiBarButtonFont"),
    published<&Self::FMultiBarCaptionFont>("MultiBarCaptionFont"),
    published<&Self::FTvHeaderFont>("TvHeaderFont"),
    published<&Self::FTvRowFont>("TvRowFont"),
    published<&Self::FButtonFont>("ButtonFont"))
// clang-format on

namespace {

// Negative sizes become 8, while 0 passes through unchanged; Initialisize replaces its zeros
// before it calls this.
void setFont(TFontItem* f, const QByteArray& name, int size, int weight) {
  f->SetFontName(name);
  f->SetSize(size < 0 ? 8 : size);
  f->SetWeight(weight);
  f->SetForeColor(0);
  f->SetBackColor(0x00FFFFFF);
}

// The desktop's default font family (the original platform's default font); its height
// there is negative, so the size always becomes 8.
QByteArray defaultFontName() {
  // The font database needs a running GUI application; without one, the family of a default QFont
  // is used.
  const QFont f = qGuiApp ? QFontDatabase::systemFont(QFontDatabase::GeneralFont) : QFont();
  return platform::toCp1252(f.family());
}

}  // namespace

// Each item gets this object as its owner and reports here, so a listener on the whole record
// learns of a change to any role.
TApplicationFonts::TApplicationFonts(TPersistent* AOwner) : TStreamableClass(AOwner) {
  for (auto* f : {&FFormularLabelControlsFont, &FFormularEditControlsFont, &FToolBarFont,
                  &FMultiBarButtonFont, &FMultiBarCaptionFont, &FTvHeaderFont, &FTvRowFont, &FButtonFont}) {
    *f = std::make_unique<TFontItem>(this);
    (*f)->OnChange = [this](TPersistent*) { Change(); };
  }
}

void TApplicationFonts::Initialisize(const QByteArray& ListFontName, int ListFontSize,
                                     const QByteArray& FormularLabelFontName, int FormularLabelFontSize,
                                     const QString& FormularEditControlsFontName,
                                     int FormularEditControlsFontSize) {
  const QByteArray listName = ListFontName.isEmpty() ? QByteArray("Calibri") : ListFontName;
  const QByteArray labelName =
      FormularLabelFontName.isEmpty() ? QByteArray("Verdana") : FormularLabelFontName;
  const QByteArray editName = FormularEditControlsFontName.isEmpty()
                                  ? QByteArray("Verdana")
                                  : platform::toCp1252(FormularEditControlsFontName);
  // Only 0 selects the default. A list size of 0 becomes 13, but -3 stays -3 here and ends as 8 in
  // setFont.
  const int listSize = ListFontSize == 0 ? 13 : ListFontSize;
  const int labelSize = FormularLabelFontSize == 0 ? 10 : FormularLabelFontSize;
  const int editSize = FormularEditControlsFontSize == 0 ? 10 : FormularEditControlsFontSize;
  const QByteArray systemName = defaultFontName();
  setFont(FormularLabelControlsFont(), labelName, labelSize, 50);
  setFont(FormularEditControlsFont(), editName, editSize, 50);
  // The size -1 makes setFont choose 8 for the four roles in the system font.
  setFont(ToolBarFont(), systemName, -1, 50);
  setFont(MultiBarButtonFont(), systemName, -1, 50);
  setFont(ButtonFont(), systemName, -1, 50);
  // The only role set in bold (700).
  setFont(MultiBarCaptionFont(), systemName, -1, 700);
  setFont(TvHeaderFont(), listName, listSize, 50);
  setFont(TvRowFont(), listName, listSize, 50);
}

void TApplicationFonts::OverwriteWithNewDesign() {
  for (TFontItem* f : {TvRowFont(), TvHeaderFont()}) {
    f->SetFontName("Calibri");
    f->SetSize(12);
    f->SetWeight(50);
  }
}
