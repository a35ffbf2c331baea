// A gallery of the GUI layer's controls, written as a PNG into the build folder for a look by
// eye (run with ctest -L screens). It fails only when no picture is written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <memory>

#include "FmxAnimations.h"
#include "FmxContainers.h"
#include "FmxEdits.h"
#include "FmxShapes.h"

namespace {

// Builds one window of sample controls, shows it and saves its rendering as a PNG in the current
// directory. The frame of title bar, side bar, splitter and content panel is placed by alignment;
// the samples inside the panel have fixed bounds in the panel's own coordinates. This helper puts
// a small heading above each group, and its position counts from the parent it is given. The
// samples hang below the form through their parents, and only the form is held by a smart pointer.
FmxLabel* Caption(QWidget* Parent, const QString& Text, float X, float Y) {
  FmxLabel* label = FmxLabel::Create(Parent);
  label->SetFont(Fmx::fmxFont(QStringLiteral("Calibri"), 13));
  label->SetFontColor(0xFF404040);
  label->SetBounds(X, Y, 140, 18);
  label->SetText(Text);
  return label;
}

TEST(Gallery, WritesAPictureOfTheControls) {
  auto form = std::make_unique<FmxRectangleWidget>();
  form->SetSize(720, 420);
  form->SetFillColor(0xFFF5F5F5);
  form->SetStrokeKind(TBrushKind::None);

  // A title bar and a side bar aligned with margins, a splitter between side bar and content.
  FmxRectangle* title = FmxRectangle::Create(form.get());
  // Only the height is set, because a control aligned to the top takes its width from its parent.
  // The side bar below likewise sets only its width.
  title->SetHeight(36);
  title->SetAlign(TAlignLayout::Top);
  title->SetFillColor(0xFF2A96FF);
  title->SetStrokeKind(TBrushKind::None);
  // The label is parented to title->Widget(), since Create wants a QWidget and the rectangle hands
  // out its own through Widget().
  FmxLabel* titleText = FmxLabel::Create(title->Widget());
  titleText->SetAlign(TAlignLayout::Client);
  titleText->SetMargins(12, 0, 0, 0);
  titleText->SetFont(Fmx::fmxFont(QStringLiteral("Calibri"), 18, true));
  titleText->SetFontColor(0xFFFFFFFF);
  titleText->SetText(QStringLiteral("Velmora Mail – Steuerelemente"));

  FmxRectangle* side = FmxRectangle::Create(form.get());
  side->SetWidth(150);
  side->SetAlign(TAlignLayout::Left);
  side->SetFillColor(0xFF30343A);
  side->SetStrokeKind(TBrushKind::None);
  const QStringList folders = {QStringLiteral("Posteingang"), QStringLiteral("Entwürfe"),
                               QStringLiteral("Gesendete"), QStringLiteral("Papierkorb")};
  for (const QString& name : folders) {
    FmxRectangle* row = FmxRectangle::Create(side->Widget());
    row->SetHeight(28);
    row->SetAlign(TAlignLayout::Top);
    row->SetMargins(6, 4, 6, 0);
    row->SetXRadius(4);
    row->SetYRadius(4);
    // The first folder gets the accent colour, so that one row looks selected.
    row->SetFillColor(name == folders.first() ? 0xFF2A96FF : 0xFF3C4148);
    row->SetStrokeKind(TBrushKind::None);
    FmxLabel* text = FmxLabel::Create(row->Widget());
    text->SetAlign(TAlignLayout::Client);
    text->SetMargins(10, 0, 0, 0);
    text->SetFontColor(0xFFFFFFFF);
    text->SetText(name);
  }
  // Aligned left like the side bar and created after it; the content panel follows with Client and
  // takes the space that is left.
  auto* splitter = new FmxSplitter(form.get());
  splitter->SetAlign(TAlignLayout::Left);

  FmxRectangle* content = FmxRectangle::Create(form.get());
  content->SetAlign(TAlignLayout::Client);
  content->SetMargins(8, 8, 8, 8);
  content->SetFillColor(0xFFFFFFFF);
  content->SetStrokeColor(0xFFC0C0C0);
  content->SetXRadius(5);
  content->SetYRadius(5);
  // Parent of all samples below: their bounds count from the corner of this panel, not of the
  // form.
  QWidget* c = content->Widget();

  Caption(c, QStringLiteral("Rechteck, Radius 5"), 12, 8);
  FmxRectangle* rounded = FmxRectangle::Create(c);
  rounded->SetBounds(12, 28, 120, 50);
  rounded->SetFillColor(0xFFE8F3FF);
  rounded->SetStrokeColor(0xFF2A96FF);
  rounded->SetStrokeThickness(1.5f);
  rounded->SetXRadius(5);
  rounded->SetYRadius(5);
  FmxRectangle* faded = FmxRectangle::Create(c);
  // Overlaps the rectangle before it on purpose of the 50 % opacity: that one covers x 12 to 132
  // and y 28 to 78, so its blue shows through at x 60 to 132, y 50 to 78.
  faded->SetBounds(60, 50, 100, 40);
  faded->SetFillColor(0xFFFF6A00);
  faded->SetStrokeKind(TBrushKind::None);
  faded->SetOpacity(0.5f);

  Caption(c, QStringLiteral("Pfeile (Pfad, gedreht)"), 190, 8);
  for (int i = 0; i < 4; ++i) {
    auto* dart = new FmxPath(c);
    dart->SetBounds(190 + i * 34, 36, 24, 24);
    // A triangle with its tip at the right. The loop turns it by 0, 90, 180 and 270 degrees at x
    // 190, 224, 258 and 292.
    dart->SetData(QStringLiteral("M 0,0 L 10,5 L 0,10 Z"));
    dart->SetFillColor(0xFF30343A);
    dart->SetStrokeKind(TBrushKind::None);
    dart->SetRotationAngle(i * 90);
  }

  Caption(c, QStringLiteral("Linie, Kreis, Bild"), 360, 8);
  FmxLine* line = FmxLine::Create(c);
  line->SetBounds(360, 30, 40, 40);
  line->SetStrokeColor(0xFF2A96FF);
  line->SetStrokeThickness(2);
  auto* circle = new FmxCircle(c);
  circle->SetBounds(410, 30, 40, 40);
  circle->SetFillColor(0xFF6BC46D);
  circle->SetStrokeColor(0xFF2E7D32);
  // QImage does not initialise its pixels, so the loops below must write all 32 x 16 of them. The
  // hue grows by 11 per column and ends at 341, just short of a full turn.
  QImage picture(32, 16, QImage::Format_ARGB32);
  for (int x = 0; x < 32; ++x)
    for (int y = 0; y < 16; ++y) picture.setPixelColor(x, y, QColor::fromHsv((x * 11) % 360, 160, 230));
  FmxImage* image = FmxImage::Create(c);
  // The box is 3:2 and the picture 2:1, so the gallery shows how the control fits a picture of
  // another shape.
  image->SetBounds(460, 30, 60, 40);
  image->SetBitmap(picture);

  Caption(c, QStringLiteral("Eingabefelder"), 12, 100);
  auto* edit = new FmxEdit(c);
  edit->SetBounds(12, 122, 200, 24);
  edit->SetStyleLookup(QStringLiteral("Edit1Style1"));
  // No text is set on this field, so that the prompt can be seen.
  edit->SetTextPrompt(QStringLiteral("Suchen …"));
  auto* filled = new FmxEdit(c);
  filled->SetBounds(12, 152, 200, 24);
  filled->SetStyleLookup(QStringLiteral("Edit2Style1"));
  filled->SetText(QStringLiteral("anna@example.test"));
  auto* memo = new FmxMemo(c);
  memo->SetBounds(12, 182, 200, 60);
  memo->SetText(QStringLiteral("Hallo Anna,\nbis morgen.\nGrüße"));
  FmxCheckBox* check = FmxCheckBox::Create(c);
  check->SetBounds(12, 250, 200, 20);
  check->SetText(QStringLiteral("Als gelesen markieren"));
  check->SetIsChecked(true);

  Caption(c, QStringLiteral("Rollbereich"), 240, 100);
  auto* box = new FmxScrollBox(c);
  // Twelve rows of 26 pixels need 312, more than the 150 of the box, so there is something to
  // scroll.
  box->SetBounds(240, 122, 240, 150);
  box->BeginUpdate();
  for (int i = 0; i < 12; ++i) {
    // Rows belong into Content(), the part that scrolls, not into the box itself.
    FmxRectangle* row = FmxRectangle::Create(box->Content());
    row->SetHeight(26);
    row->SetAlign(TAlignLayout::Top);
    row->SetFillColor(i % 2 ? 0xFFFFFFFF : 0xFFF0F6FF);
    row->SetStrokeKind(TBrushKind::None);
    FmxLabel* text = FmxLabel::Create(row->Widget());
    text->SetAlign(TAlignLayout::Client);
    text->SetMargins(8, 0, 0, 0);
    text->SetText(QStringLiteral("Nachricht %1").arg(i + 1));
  }
  box->EndUpdate();

  auto* shadowed = FmxRectangle::Create(c);
  shadowed->SetBounds(12, 290, 160, 40);
  shadowed->SetFillColor(0xFFFFFFFF);
  shadowed->SetStrokeColor(0xFFC0C0C0);
  auto* shadow = new FmxShadowEffect(c, shadowed->Widget());
  shadow->SetOpacity(0.4f);
  // The position counts from the shadowed rectangle: 11 pixels above a caption of 18 centre it in
  // the height of 40.
  Caption(shadowed->Widget(), QStringLiteral("Schatten"), 10, 11);

  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  const QString file = QDir::current().absoluteFilePath(QStringLiteral("gui-gallery.png"));
  // Removes the picture of an earlier run, so that the checks below can only pass on one written
  // now. It does not matter if there was none.
  QFile::remove(file);
  // grab() renders the widget and its children itself, so other windows lying over the form do not
  // get into the picture.
  ASSERT_TRUE(form->grab().save(file));
  EXPECT_GT(QFileInfo(file).size(), 0);
  std::printf("Gallery written to %s\n", qPrintable(file));
}

}  // namespace
