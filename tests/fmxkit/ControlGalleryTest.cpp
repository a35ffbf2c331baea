// A gallery of every builder's result and the kit's edits and buttons, written twice as PNG
// files into the build folder for a look by eye (ctest -L screens): at rest, and with the
// pointer over every control that changes when hovered. It fails only when nothing is written.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QTest>
#include <memory>

#include "FmxForms.h"
#include "FmxImageList.h"
#include "FmxItems.h"
#include "GlyphPainter.h"
#include "GuiServices.h"
#include "MyControlsImages.h"
#include "MyControlsUtils.h"

namespace {

// One test builds a single form, gathering in a list the controls that should react to the
// pointer. The form is grabbed once it is exposed, then Hover goes through the list and the form
// is grabbed again, so both pictures show the same controls in two states. Save writes each grab
// and reports whether a non-empty file came out. Positions are set by hand, so a new sample needs
// a free spot in the 1000 x 700 form.
constexpr TAlphaColor Accent = 0xFF2A96FF;
constexpr TAlphaColor AccentOver = 0xFF1070D0;
constexpr TAlphaColor Caption = 0xFF505050;
constexpr TAlphaColor Silver = 0xFFC0C0C0;

// The owner is null here, while the sample labels pass the form, so only Parent ties a heading to
// the window. Width 0 is also what the sample captioned as automatically wide passes, so no
// heading has to be measured.
FmxLabel* Heading(FmxControl* Parent, const QString& Text, float X, float Y) {
  return CreateLabel(nullptr, Parent, Text, X, Y, 0, QString(), 12, 0xFF909090, fsBold, TTextAlign::Leading,
                     false, 0, 0);
}

// Sends the enter event straight to the widget, so the real pointer stays where it is. No leave
// event follows, which lets many controls look hovered in one picture. Null controls and controls
// without a widget are skipped, so callers may add unchecked pointers to their list.
void Hover(FmxControl* Control) {
  if (!Control || !Control->Widget()) return;
  // sendEvent delivers before it returns and does not take ownership, so the event can live on the
  // stack.
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(Control->Widget(), &enter);
}

// The name is resolved against the working directory, so the place of the files depends on where
// the test is started. The size is checked as well, so an empty file counts as a failure even when
// save reports success.
bool Save(QWidget* Form, const QString& Name) {
  const QString file = QDir::current().absoluteFilePath(Name);
  const bool saved = Form->grab().save(file);
  if (saved) std::printf("%s\n", qPrintable(file));
  return saved && QFileInfo(file).size() > 0;
}

TEST(ControlGallery, WritesEveryBuilderAtRestAndHovered) {
  InstallGuiServices();
  // Set before the first control is built, so a builder that looks up a glyph while constructing
  // already finds the folder.
  GlyphFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/Images");
  FmxForm form;
  form.resize(1000, 700);
  form.BaseRectangle()->SetFillColor(0xFFF3F3F3);
  FmxControl* root = form.BaseRectangle();
  // Filled as the controls are built and read only for the second picture. The list does not own
  // its entries.
  QList<FmxControl*> hovered;

  // Labels.
  Heading(root, QStringLiteral("Beschriftungen"), 20, 10);
  // The empty font name and the width 0 give what the caption says: Calibri, and a width that
  // follows the text.
  CreateLabel(&form, root, QStringLiteral("Calibri 14, automatisch breit"), 20, 35, 0, QString(), 14,
              0xFF202020, {}, TTextAlign::Leading, false, 0, 0);
  CreateLabel(&form, root, QStringLiteral("Verdana 14 fett"), 20, 60, 0, QStringLiteral("Verdana"), 14,
              0xFF202020, fsBold, TTextAlign::Leading, false, 0, 0);
  // Accent is the hover colour, so this label differs between the two pictures.
  hovered << CreateClickLabel(&form, root, QStringLiteral("Klickbar mit Hover-Farbe"), 20, 85, 200, QString(),
                              14, 0xFF202020, fsUnderline, TTextAlign::Leading, false, 0, Accent, nullptr,
                              nullptr, nullptr, QStringLiteral("Hinweis"));
  CreateLabel(
      &form, root,
      QStringLiteral("Ein längerer Text, der in einer schmalen Beschriftung umbricht und 24 hoch bleibt"), 20,
      110, 220, QString(), 13, 0xFF606060, fsItalic, TTextAlign::Center, true, 48, 0);

  // Edits.
  Heading(root, QStringLiteral("Eingabefelder"), 280, 10);
  // The three calls below share this variable and nothing here changes it, so their fields can
  // stand side by side only if AddLabelAndEdit takes it by reference and moves it on.
  float x = 280;
  FmxLabel* label = nullptr;
  AddLabelAndEdit(&form, root, x, 30, 140, QStringLiteral("Vorname"), QStringLiteral("Anna"), Caption,
                  TTextAlign::Leading, false, label, nullptr, nullptr, nullptr, QString(), 0, false);
  AddLabelAndEdit(&form, root, x, 30, 140, QStringLiteral("Nachname"), QStringLiteral("Muster"), Caption,
                  TTextAlign::Leading, false, label, nullptr, nullptr, nullptr, QString(), 0, false);
  AddLabelAndEdit(&form, root, x, 30, 140, QStringLiteral("Nur lesen"), QStringLiteral("12345"), Caption,
                  TTextAlign::Trailing, true, label, nullptr, nullptr, nullptr, QString(), 0, true);
  CreateEdit(&form, root, QStringLiteral("Rahmen, Schatten im Fokus"), 280, 95, 220, 27, QString(), 14,
             0xFF202020, {}, TTextAlign::Leading, nullptr, nullptr, false, nullptr, nullptr, nullptr, false,
             true, true, false, Silver);
  // Kept in a variable, unlike the other plain edits, because its background is coloured in a
  // separate step afterwards.
  TEditEx* coloured = CreateEdit(&form, root, QStringLiteral("Farbiger Hintergrund"), 520, 95, 220, 27,
                                 QString(), 14, 0xFF202020, {}, TTextAlign::Center, nullptr, nullptr, false,
                                 nullptr, nullptr, nullptr, false, false, true, false, Silver);
  coloured->SetColor(0xFFFFF4D6);
  CreateEdit(&form, root, QStringLiteral("Ohne Rahmen"), 760, 95, 200, 27, QString(), 14, 0, {},
             TTextAlign::Leading, nullptr, nullptr, false, nullptr, nullptr, nullptr, false, false, false,
             false, 0);
  // Does nothing when called; it gives the three fields below a handler where the other edits pass
  // nullptr.
  const TNotifyEvent pick = [](FmxControl*) {};
  int kind = 1;
  // Kinds 1, 2 and 3 stand at 300, 480 and 660. Each field is 140 wide, so the first ends at 440
  // and leaves 40 units before the next.
  for (float ex : {300.f, 480.f, 660.f}) {
    // A failed cast would put null into the list, which Hover skips.
    hovered << dynamic_cast<FmxControl*>(
        CreateEditEx(&form, root, QStringLiteral("Datum %1").arg(kind), ex, 140, 140, 24, QString(), 14, 0,
                     {}, TTextAlign::Leading, nullptr, nullptr, true, pick, nullptr, nullptr, kind, false));
    ++kind;
  }
  // The picker glyphs fade in under the pointer.
  for (TImageExWidget* glyph : form.findChildren<TImageExWidget*>()) hovered << glyph;
  // The search for glyphs above sees only what exists at that moment, so images made from here on
  // are not added to the hover list.
  CreateSearchEdit(&form, root, Caption, 280, 175, 220, 27, nullptr, nullptr, false);
  auto images = std::make_unique<FmxImageList>();
  // Each name is added as a source and as a destination with one 16 x 16 layer that refers to the
  // source by that name. The order matters: the left dart gets index 0 and the right dart index 1,
  // the two numbers passed to the first spin edit.
  for (const char* name : {"BlueDartLeft.png", "BlueDartRight.png"}) {
    images->AddSource(QString::fromLatin1(name)).Bitmap = glyphs::drawGlyph(QString::fromLatin1(name));
    images->AddDestination(FmxDestinationItem{{FmxLayer{QString::fromLatin1(name), QRectF(0, 0, 16, 16)}}});
  }
  CreateSpinEdit(&form, root, 1, 520, 195, 110, 28, 31, 17, QString(), 14, 0xFF202020, {}, nullptr, nullptr,
                 false, nullptr, nullptr, false, Silver, images.get(), 0, 1);
  // Passes nullptr where the first spin edit passes the image list, so the gallery shows a spin
  // edit with and without it.
  CreateSpinEdit(&form, root, 0, 650, 195, 80, 28, 9, 3, QString(), 14, 0xFF202020, fsBold, nullptr, nullptr,
                 true, nullptr, nullptr, false, Silver, nullptr, 0, 0);
  new TFileEdit(&form, root, 280, 235, 300, 27, QStringLiteral("Datei"), QDir::tempPath(),
                QStringLiteral("/home/anna/Briefe/Antrag.txt"), Caption, nullptr);
  new TFolderEdit(&form, root, 600, 235, 300, 27, QStringLiteral("Ordner"), QStringLiteral("/home/anna/Post"),
                  Caption, nullptr);

  // Memos.
  Heading(root, QStringLiteral("Mehrzeilig"), 20, 300);
  // The four memos vary the border, the inner distance and the focus shadow: true, 0, false here,
  // then false, 0, true, then false, 10, true, and last false, 10, false. They are 220 wide and
  // start 240 apart, which leaves gaps of 20.
  CreateMemo(&form, root, QStringLiteral("Gerundet mit Rahmen\nzweite Zeile"), 20, 325, 220, 80, QString(),
             14, 0, {}, false, nullptr, nullptr, true, 0, false, false, false);
  CreateMemo(&form, root, QStringLiteral("Schlicht mit Schatten\nim Fokus"), 260, 325, 220, 80, QString(), 14,
             0xFF004080, fsItalic, false, nullptr, nullptr, false, 0, true, false, false);
  CreateMemo(&form, root, QStringLiteral("Mit Innenabstand 10\nund Schatten"), 500, 325, 220, 80, QString(),
             14, 0, {}, false, nullptr, nullptr, false, 10, true, false, false);
  CreateMemo(&form, root, QStringLiteral("Innenabstand ohne Rand"), 740, 325, 220, 80, QString(), 14, 0, {},
             true, nullptr, nullptr, false, 10, false, false, false);

  // Buttons, tabs, sliders, shapes.
  Heading(root, QStringLiteral("Schaltflächen"), 20, 420);
  auto* ok = new TButtonControl(&form, root, 20, 445, 120, 34, QStringLiteral("Übernehmen"), Accent,
                                AccentOver, 0xFFFFFFFF, QStringLiteral("Calibri"), 16, fsBold,
                                TTextAlign::Center, nullptr, true, QStringLiteral("Speichert die Eingaben"));
  auto* top = new TButtonControl(&form, root, 160, 445, 120, 34, QStringLiteral("Oben"), 0xFFE8E8E8,
                                 0xFFD0D0D0, 0xFF202020, QStringLiteral("Calibri"), 14, {},
                                 TTextAlign::Leading, nullptr, false, QString());
  auto* off = new TButtonControl(&form, root, 300, 445, 120, 34, QStringLiteral("Gesperrt"), Accent,
                                 AccentOver, 0xFFFFFFFF, QStringLiteral("Calibri"), 16, {},
                                 TTextAlign::Center, nullptr, false, QString());
  // It has the colours of the first button, so the disabled look can be compared with the enabled
  // one. It joins the hover list too, to show what an enter event does to it.
  off->SetEnabled(false);
  hovered << ok->Rectangle.data() << top->Rectangle.data() << off->Rectangle.data();
  // The tabs start at 460, 560 and 660 and are 100 wide, so they touch like a real row of tabs.
  float tabX = 460;
  for (const QString& name :
       {QStringLiteral("Allgemein"), QStringLiteral("Konten"), QStringLiteral("Ansicht")}) {
    auto* tab =
        new TButtonControl(&form, root, tabX, 445, 100, 34, name, 0xFFF3F3F3, 0xFFE0E0E0, 0xFF202020,
                           QStringLiteral("Calibri"), 15, {}, TTextAlign::Center, nullptr, false, QString());
    // The comparison is true for the middle tab only, so the effect can be seen between two
    // neighbours without it.
    tab->TabEffect(name == QStringLiteral("Konten"), 0xFF909090, TStrokeDash::Solid);
    hovered << tab->Rectangle.data();
    tabX += 100;
  }
  CreateLabeledSlider(&form, root, QStringLiteral("Ein (Maßstab 1,6)"), 20, 500, Caption, true, nullptr,
                      nullptr, QString(), 0, 1.6f, 2);
  CreateLabeledSlider(&form, root, QStringLiteral("Aus (Maßstab 2)"), 260, 500, Caption, false, nullptr,
                      nullptr, QString(), 0, 2, 4);
  CreateSlider(&form, root, nullptr, 500, 500, nullptr, true, 0);
  CreateLine(&form, root, 0xFFB0B0B0, 20, 545, 940, 1, TStrokeDash::Solid, 1);
  CreateLine(&form, root, 0xFFB0B0B0, 20, 555, 940, 1, TStrokeDash::Dash, 1);
  CreateRectangle(&form, root, 0xFFFFFFFF, 20, 570, 200, 100, nullptr);
  CreateClickRectangle(&form, root, 0xFFFFFFFF, 240, 570, 200, 100, Silver, TBrushKind::Solid, true, nullptr);
  FmxScrollBox* box = CreateScrollBox(&form, root, 460, 560, 500, 120, nullptr);
  box->SetMargins(0, 0, 0, 0);
  // Rows start at 0, 24 and so on up to 168, while the box is 120 high. The last rows lie below
  // its visible part, so there is something to scroll.
  for (int i = 0; i < 8; ++i)
    CreateLabel(&form, box, QStringLiteral("Zeile %1 im Rollbereich").arg(i + 1), 10, 24.0f * i, 0, QString(),
                14, 0xFF202020, {}, TTextAlign::Leading, false, 0, 0);

  form.show();
  // A window that never appears ends the test here. The checks on the files do not stop it, so a
  // failed first picture still lets the second be written.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QApplication::processEvents();
  EXPECT_TRUE(Save(&form, QStringLiteral("fmxkit-controls.png")));

  for (FmxControl* control : hovered) Hover(control);
  // Lets posted work such as layout requests run before the second grab.
  QApplication::processEvents();
  EXPECT_TRUE(Save(&form, QStringLiteral("fmxkit-controls-hovered.png")));
}

}  // namespace
