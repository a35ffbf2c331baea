// One table of what every builder gives its result when the caller leaves the look to it: the
// font (an empty family is "Calibri", which resolves to Carlito), its size and colour, the
// margins, the frame's fill, border and radius, and the bounds.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <functional>
#include <memory>
#include <optional>

#include "MyControlsImages.h"
#include "MyControlsUtils.h"

namespace {

// What a row checks; an empty optional is not checked.
struct Look {
  // Rows fill these fields by position, so a new or moved field shifts the values in the table
  // below. Fields left off the end of a row stay empty and so go unchecked.
  std::optional<QString> Family = std::nullopt;
  std::optional<int> PixelSize = std::nullopt;
  std::optional<TAlphaColor> TextColor = std::nullopt;
  std::optional<TBounds> Margins = std::nullopt;
  std::optional<QRectF> Bounds = std::nullopt;
  // The frame around the control (or the shape itself).
  std::optional<TAlphaColor> Fill = std::nullopt;
  std::optional<TBrushKind> Stroke = std::nullopt;
  std::optional<TAlphaColor> StrokeColor = std::nullopt;
  std::optional<float> Thickness = std::nullopt;
  std::optional<float> Radius = std::nullopt;
  std::optional<QString> Style = std::nullopt;
};

// Build gets a fresh root and returns its findings by value, so a Look can outlive the controls it
// was read from.
struct Row {
  const char* Name;
  std::function<Look(FmxRectangleWidget* Root)> Build;
  Look Expected;
};

Look ofLabel(FmxLabel* L) {
  Look look;
  look.Family = L->Font().family();
  // Qt returns -1 here for a font sized in points, so a builder that switches from pixels to
  // points fails its row.
  look.PixelSize = L->Font().pixelSize();
  look.TextColor = L->FontColor();
  look.Bounds = L->BoundsRect();
  return look;
}

// Overwrites only the five frame fields. Bounds stay with the caller, because the rectangle may be
// a frame around the control or the control itself.
void addShape(Look& look, FmxRectangle* R) {
  look.Fill = R->FillColor();
  look.Stroke = R->Stroke().Kind;
  look.StrokeColor = R->Stroke().Color;
  look.Thickness = R->Stroke().Thickness;
  // A rectangle with unequal corner radii reports -1, which matches no expected radius. One number
  // can then stand for both axes: 5 and 5 gives 5, while 5 and 3 gives -1.
  look.Radius = R->XRadius() == R->YRadius() ? R->XRadius() : -1;
}

Look ofEdit(TEditEx* E) {
  Look look;
  look.Family = E->font().family();
  look.PixelSize = E->font().pixelSize();
  // The text colour is taken from the widget's palette, in its current colour group, and converted
  // so that it can be compared with the TAlphaColor values in the table.
  look.TextColor = Fmx::toAlphaColor(E->palette().color(QPalette::Text));
  look.Margins = E->Margins();
  look.Style = E->StyleLookup();
  // With a frame, the position and size the caller asked for are expected on the frame, so the
  // bounds come from there. Without one, the edit's own bounds are used and the frame fields stay
  // empty.
  if (E->ParentRectangle) {
    look.Bounds = E->ParentRectangle->BoundsRect();
    addShape(look, E->ParentRectangle);
  } else {
    look.Bounds = E->BoundsRect();
  }
  return look;
}

// Text colour is not read here, so memo rows must leave it as {}. An expected colour would fail in
// checkField for lack of an actual value.
Look ofMemo(TMemoEx* M) {
  Look look;
  look.Family = M->font().family();
  look.PixelSize = M->font().pixelSize();
  look.Margins = M->Margins();
  look.Style = M->StyleLookup();
  // The rounded frame wins over the padding one. When both are null the memo stands alone and its
  // own bounds count, as in the "CreateMemo plain" row.
  FmxRectangle* frame = M->RoundedRectangle ? M->RoundedRectangle : M->PaddingRectange;
  if (frame) {
    look.Bounds = frame->BoundsRect();
    addShape(look, frame);
  } else {
    look.Bounds = M->BoundsRect();
  }
  return look;
}

// The top byte is alpha, so FF means opaque. Several rows pass a font colour of 0 and expect this
// value back, which pins black as the default text colour.
constexpr TAlphaColor Black = 0xFF000000;
constexpr TAlphaColor White = 0xFFFFFFFF;
constexpr TAlphaColor Silver = 0xFFC0C0C0;
const TBounds NoMargins{0, 0, 0, 0};
const TBounds FramedEdit{4, 1, 4, 2};
const TBounds FourAround{4, 4, 4, 4};
const QString Calibri = QStringLiteral("Calibri");
const QString Verdana = QStringLiteral("Verdana");
const QString Edit2 = QStringLiteral("Edit2Style1");

// Each expectation lists family, pixel size, text colour, margins, bounds, fill, stroke kind,
// stroke colour, thickness, radius and style, in that order. An entry of {} is an empty optional
// and is skipped, whereas QString() in the style place is a value and is compared.
std::vector<Row> rows() {
  return {
      {"CreateLabel",
       [](FmxRectangleWidget* R) {
         // The height is passed as 0 and the row expects 24, the default. The click label below
         // passes 30 in the same place and expects 30.
         return ofLabel(CreateLabel(R, R, QStringLiteral("Text"), 10, 20, 100, QString(), 14, 0, {},
                                    TTextAlign::Leading, false, 0, 0));
       },
       {Calibri, 14, Black, {}, QRectF(10, 20, 100, 24)}},
      {"CreateClickLabel",
       [](FmxRectangleWidget* R) {
         return ofLabel(CreateClickLabel(R, R, QStringLiteral("Text"), 10, 20, 100, QString(), 13, 0xFF336699,
                                         {}, TTextAlign::Leading, false, 30, 0, nullptr, nullptr, nullptr,
                                         QString()));
       },
       {Calibri, 13, 0xFF336699, {}, QRectF(10, 20, 100, 30)}},
      {"CreateEditEx without frame",
       [](FmxRectangleWidget* R) {
         return ofEdit(CreateEditEx(R, R, QString(), 5, 6, 120, 22, QString(), 14, 0, {}, TTextAlign::Leading,
                                    nullptr, nullptr, false, nullptr, nullptr, nullptr, 0, false));
       },
       {Calibri, 14, Black, NoMargins, QRectF(5, 6, 120, 22), {}, {}, {}, {}, {}, QString()}},
      {"CreateEditEx with frame",
       [](FmxRectangleWidget* R) {
         TEditEx* e = CreateEditEx(R, R, QString(), 5, 6, 120, 22, QString(), 14, 0, {}, TTextAlign::Leading,
                                   nullptr, nullptr, true, nullptr, nullptr, nullptr, 0, false);
         Look look = ofEdit(e);
         // The frame is looked up as the edit's parent widget, not through ParentRectangle, and
         // replaces what ofEdit found. If the parent is of another type, the Look keeps the values
         // from ofEdit.
         auto* frame = dynamic_cast<TNonBorderRectangle*>(fmxControl(e->parentWidget()));
         if (frame) {
           look.Bounds = frame->BoundsRect();
           addShape(look, frame);
         }
         return look;
       },
       {Calibri, 14, Black, NoMargins, QRectF(5, 6, 120, 22), White, TBrushKind::None, {}, {}, 0.f, Edit2}},
      {"CreateEdit with frame",
       [](FmxRectangleWidget* R) {
         // The flag after the two null pointers works the other way round from CreateEditEx: here
         // false gives the solid border and true, in the next row, removes it.
         return ofEdit(CreateEdit(R, R, QString(), 5, 6, 200, 27, QString(), 14, 0xFF202020, {},
                                  TTextAlign::Leading, nullptr, nullptr, false, nullptr, nullptr, nullptr,
                                  false, false, true, false, Silver));
       },
       {Calibri, 14, 0xFF202020, FramedEdit, QRectF(5, 6, 200, 27), White, TBrushKind::Solid, Silver, 0.5f,
        5.f, Edit2}},
      {"CreateEdit without border",
       [](FmxRectangleWidget* R) {
         // Only the stroke kind changes to None. The rectangle is still there, and its colour,
         // thickness, radius and margins are expected to equal those of the bordered edit.
         return ofEdit(CreateEdit(R, R, QString(), 5, 6, 200, 27, QString(), 14, 0, {}, TTextAlign::Leading,
                                  nullptr, nullptr, true, nullptr, nullptr, nullptr, false, false, true,
                                  false, Silver));
       },
       {Calibri, 14, Black, FramedEdit, QRectF(5, 6, 200, 27), White, TBrushKind::None, Silver, 0.5f, 5.f,
        Edit2}},
      {"AddLabelAndEdit caption",
       [](FmxRectangleWidget* R) {
         float x = 30;
         FmxLabel* label = nullptr;
         // The caption comes back through label, which must be filled before ofLabel reads it. Its
         // expected box is offset from the edit's: x is 30 + 7 = 37 and the width is 150 + 10 =
         // 160.
         AddLabelAndEdit(R, R, x, 40, 150, QStringLiteral("Name"), QString(), 0xFF404040, TTextAlign::Leading,
                         false, label, nullptr, nullptr, nullptr, QString(), 0, false);
         return ofLabel(label);
       },
       {Verdana, 14, 0xFF404040, {}, QRectF(37, 40, 160, 24)}},
      {"AddLabelAndEdit edit",
       [](FmxRectangleWidget* R) {
         float x = 30;
         FmxLabel* label = nullptr;
         // The edit sits below its caption, at y 40 + 19 = 59. The colour passed in reaches the
         // caption only; the edit's text is expected to stay black.
         return ofEdit(AddLabelAndEdit(R, R, x, 40, 150, QStringLiteral("Name"), QString(), 0xFF404040,
                                       TTextAlign::Leading, false, label, nullptr, nullptr, nullptr,
                                       QString(), 0, false));
       },
       {Verdana, 14, Black, FramedEdit, QRectF(30, 59, 150, 27), White, TBrushKind::Solid, Silver, 0.5f, 5.f,
        Edit2}},
      {"CreateSearchEdit",
       [](FmxRectangleWidget* R) {
         // The edit is expected 20 below the y passed in, 5 + 20 = 25. Its third margin is 22,
         // against 4 for a plain framed edit.
         return ofEdit(CreateSearchEdit(R, R, 0xFF404040, 10, 5, 180, 26, nullptr, nullptr, false));
       },
       {Calibri, 16, Black, TBounds{4, 1, 22, 2}, QRectF(10, 25, 180, 26), White, TBrushKind::Solid, Silver,
        0.5f, 5.f, Edit2}},
      {"CreateSpinEdit",
       [](FmxRectangleWidget* R) {
         // The border takes the colour passed in, 0xFFA0A0A0, not the silver that other framed
         // edits here expect.
         return ofEdit(CreateSpinEdit(R, R, 0, 10, 10, 80, 28, 100, 5, QString(), 14, 0, {}, nullptr, nullptr,
                                      false, nullptr, nullptr, false, 0xFFA0A0A0, nullptr, 0, 0));
       },
       {Calibri, 14, Black, FourAround, QRectF(10, 10, 80, 28), White, TBrushKind::Solid, 0xFFA0A0A0, 0.5f,
        5.f, Edit2}},
      {"CreateMemo rounded",
       [](FmxRectangleWidget* R) {
         return ofMemo(CreateMemo(R, R, QString(), 0, 0, 300, 120, QString(), 15, 0, {}, false, nullptr,
                                  nullptr, true, 0, false, false, false));
       },
       {Calibri,
        15,
        {},
        FourAround,
        QRectF(0, 0, 300, 120),
        White,
        TBrushKind::Solid,
        Silver,
        0.5f,
        5.f,
        Edit2}},
      {"CreateMemo plain",
       [](FmxRectangleWidget* R) {
         return ofMemo(CreateMemo(R, R, QString(), 3, 4, 300, 120, QString(), 15, 0, {}, false, nullptr,
                                  nullptr, false, 0, false, false, false));
       },
       {Calibri, 15, {}, NoMargins, QRectF(3, 4, 300, 120), {}, {}, {}, {}, {}, QString()}},
      {"CreateMemo padded",
       [](FmxRectangleWidget* R) {
         // A padding of 8 without rounding gives a square white frame with a white line of
         // thickness 1. The full 300 by 120 is expected on that frame, and the memo's own margins
         // stay zero.
         return ofMemo(CreateMemo(R, R, QString(), 3, 4, 300, 120, QString(), 15, 0, {}, false, nullptr,
                                  nullptr, false, 8, false, false, false));
       },
       {Calibri,
        15,
        {},
        NoMargins,
        QRectF(3, 4, 300, 120),
        White,
        TBrushKind::Solid,
        White,
        1.f,
        0.f,
        Edit2}},
      {"CreateRectangle",
       [](FmxRectangleWidget* R) {
         Look look;
         FmxRectangle* r = CreateRectangle(R, R, 0xFFF3F3F3, 1, 2, 30, 40, nullptr);
         look.Bounds = r->BoundsRect();
         addShape(look, r);
         return look;
       },
       {{}, {}, {}, {}, QRectF(1, 2, 30, 40), 0xFFF3F3F3, TBrushKind::None, {}, {}, 0.f}},
      {"CreateLine",
       [](FmxRectangleWidget* R) {
         Look look;
         // FmxLine is read by hand, since addShape takes an FmxRectangle. Look has no place for
         // the dash style, so this row does not cover it.
         FmxLine* l = CreateLine(R, R, 0xFFE0E0E0, 0, 50, 200, 1, TStrokeDash::Dash, 2);
         look.Bounds = l->BoundsRect();
         look.Stroke = l->Stroke().Kind;
         look.StrokeColor = l->Stroke().Color;
         look.Thickness = l->Stroke().Thickness;
         return look;
       },
       {{}, {}, {}, {}, QRectF(0, 50, 200, 1), {}, TBrushKind::Solid, 0xFFE0E0E0, 2.f}},
      {"CreateScrollBox",
       [](FmxRectangleWidget* R) {
         Look look;
         FmxScrollBox* b = CreateScrollBox(R, R, 0, 0, 300, 200, nullptr);
         look.Margins = b->Margins();
         look.Bounds = b->BoundsRect();
         return look;
       },
       {{}, {}, {}, TBounds{0, 15, 0, 1}, QRectF(0, 0, 300, 200)}},
      {"CreateSlider",
       [](FmxRectangleWidget* R) {
         Look look;
         // The last argument divides the default size. The expectation uses the same 1.6f, so a
         // default width of 160 would come out as 100, while the position 4, 5 is not scaled.
         FmxSlider* s = CreateSlider(R, R, nullptr, 4, 5, nullptr, false, 1.6f);
         look.Bounds = s->BoundsRect();
         look.Style = s->StyleLookup();
         return look;
       },
       {{},
        {},
        {},
        {},
        QRectF(4, 5, FmxSlider::DefaultWidth / 1.6f, FmxSlider::DefaultHeight / 1.6f),
        {},
        {},
        {},
        {},
        {},
        QStringLiteral("TMSFMXSlider1Style1")}},
      {"TButtonControl",
       [](FmxRectangleWidget* R) {
         Look look;
         auto* b = new TButtonControl(R, R, 10, 10, 100, 30, QStringLiteral("OK"), 0xFF2A96FF, 0xFF1070D0,
                                      White, QStringLiteral("Calibri"), 14, {}, TTextAlign::Center, nullptr,
                                      false, QString());
         look.Bounds = b->Rectangle->BoundsRect();
         addShape(look, b->Rectangle);
         look.StrokeColor.reset();
         look.Thickness.reset();
         return look;
       },
       {{}, {}, {}, {}, QRectF(10, 10, 100, 30), 0xFF2A96FF, TBrushKind::None, {}, {}, 5.f}},
      {"TFileEdit",
       [](FmxRectangleWidget* R) {
         // With a caption above it, the edit is expected at y 10 + 18 = 28, and its third margin
         // is 22 as for the search edit.
         auto* f = new TFileEdit(R, R, 10, 10, 250, 27, QStringLiteral("Datei"), QString(), QString(),
                                 0xFF404040, nullptr);
         return ofEdit(f->EditEx);
       },
       {Verdana, 14, Black, TBounds{4, 1, 22, 2}, QRectF(10, 28, 250, 27), White, TBrushKind::Solid, Silver,
        0.5f, 5.f, Edit2}},
      {"TFolderEdit caption",
       [](FmxRectangleWidget* R) {
         // The caption moves 7 to the right, from 10 to 17, but keeps the full width of 250,
         // unlike the one from AddLabelAndEdit, which is 10 wider than its edit.
         auto* f =
             new TFolderEdit(R, R, 10, 10, 250, 27, QStringLiteral("Ordner"), QString(), 0xFF404040, nullptr);
         return ofLabel(f->aLabel);
       },
       {Verdana, 14, 0xFF404040, {}, QRectF(17, 10, 250, 24)}},
  };
}

template <class T>
void checkField(const char* What, const std::optional<T>& Expected, const std::optional<T>& Actual) {
  // The expected side alone decides whether a field is checked, so extra values that a row reads
  // do no harm.
  if (!Expected) return;
  SCOPED_TRACE(What);
  // Guards the dereference below. A failed ASSERT leaves only this helper, so the test goes on to
  // the remaining fields and rows.
  ASSERT_TRUE(Actual.has_value());
  // Floats are compared exactly, which suits values such as 0.5, 2 and 5 that a float holds
  // without rounding.
  EXPECT_EQ(*Actual, *Expected);
}

TEST(BuilderDefaults, EveryBuilderGivesItsLook) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.Name);
    // Each row gets its own root, so controls built by one row cannot affect the next. It lives
    // until the end of the iteration, past the Build call that reads from its children.
    auto root = std::make_unique<FmxRectangleWidget>();
    root->SetSize(800, 600);
    const Look actual = row.Build(root.get());
    const Look& expected = row.Expected;
    checkField("family", expected.Family, actual.Family);
    checkField("pixel size", expected.PixelSize, actual.PixelSize);
    checkField("text colour", expected.TextColor, actual.TextColor);
    checkField("margins", expected.Margins, actual.Margins);
    checkField("bounds", expected.Bounds, actual.Bounds);
    checkField("fill", expected.Fill, actual.Fill);
    checkField("stroke", expected.Stroke, actual.Stroke);
    checkField("stroke colour", expected.StrokeColor, actual.StrokeColor);
    checkField("thickness", expected.Thickness, actual.Thickness);
    checkField("radius", expected.Radius, actual.Radius);
    checkField("style", expected.Style, actual.Style);
    // An empty optional never equals a value, so rows that read no font skip this. The check goes
    // by the family found, not the one expected.
    if (actual.Family == Calibri) {
      QFont font(Calibri);
      // QFont keeps the name that was asked for, while QFontInfo reports the font actually
      // matched. This therefore needs a machine where Calibri resolves to Carlito, and it fails
      // where another font is picked.
      EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Carlito"));
    }
  }
}

}  // namespace
