// The bitmap button: its glyph layout, kinds, classic and styled drawing, clicks, the action
// link and the shared glyph lists.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "ActionManager.h"
#include "ButtonsEx.h"
#include "DialogTypes.h"
#include "LangUtils.h"
#include "ThemeUtils.h"
#include "VclImageList.h"

namespace {

QImage filled(int Width, int Height, QColor Color) {
  QImage image(Width, Height, QImage::Format_ARGB32);
  image.fill(Color);
  return image;
}

// A glyph picture of one colour whose bottom-left pixel, the transparent colour, is magenta.
QImage glyphPicture(int Width, QColor Color) {
  QImage image = filled(Width, 16, Color);
  image.setPixel(0, 15, qRgb(255, 0, 255));
  return image;
}

// Whether any pixel of the image has (about) the colour.
bool hasColour(const QImage& Image, QColor Colour) {
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x) {
      const QColor c = Image.pixelColor(x, y);
      if (qAbs(c.red() - Colour.red()) < 8 && qAbs(c.green() - Colour.green()) < 8 &&
          qAbs(c.blue() - Colour.blue()) < 8)
        return true;
    }
  return false;
}

struct LayoutCase {
  const char* Name;
  TButtonLayout Layout;
  int Margin;
  int Spacing;
  QSize Client;
  QSize Glyph;
  QSize Text;
  QPoint GlyphPos;
  QPoint TextPos;
};

}  // namespace

// The glyph cell 16 x 16 and a caption of 40 x 14, worked out by hand from the layout rules:
// a margin of -1 centres the pair (with spacing -1 too, margin and spacing are each a third of
// the free room); a given margin with spacing -1 spaces by half of the rest; no text or no
// glyph means no spacing.
TEST(BitBtnLayout, GlyphAndCaptionPlacesForEveryLayoutMarginAndSpacing) {
  using L = TButtonLayout;
  const QSize wide(100, 30);
  const QSize tall(100, 60);
  const QSize glyph(16, 16);
  const QSize text(40, 14);
  const LayoutCase cases[] = {
      {"left -1/-1", L::blGlyphLeft, -1, -1, wide, glyph, text, {14, 7}, {44, 8}},
      {"left -1/4", L::blGlyphLeft, -1, 4, wide, glyph, text, {20, 7}, {40, 8}},
      {"left 4/-1", L::blGlyphLeft, 4, -1, wide, glyph, text, {4, 7}, {40, 8}},
      {"left 4/4", L::blGlyphLeft, 4, 4, wide, glyph, text, {4, 7}, {24, 8}},
      {"right -1/-1", L::blGlyphRight, -1, -1, wide, glyph, text, {70, 7}, {16, 8}},
      {"right -1/4", L::blGlyphRight, -1, 4, wide, glyph, text, {64, 7}, {20, 8}},
      {"right 4/-1", L::blGlyphRight, 4, -1, wide, glyph, text, {80, 7}, {20, 8}},
      {"right 4/4", L::blGlyphRight, 4, 4, wide, glyph, text, {80, 7}, {36, 8}},
      {"top -1/-1", L::blGlyphTop, -1, -1, tall, glyph, text, {42, 10}, {30, 36}},
      {"top -1/4", L::blGlyphTop, -1, 4, tall, glyph, text, {42, 13}, {30, 33}},
      {"top 4/-1", L::blGlyphTop, 4, -1, tall, glyph, text, {42, 4}, {30, 33}},
      {"top 4/4", L::blGlyphTop, 4, 4, tall, glyph, text, {42, 4}, {30, 24}},
      {"bottom -1/-1", L::blGlyphBottom, -1, -1, tall, glyph, text, {42, 34}, {30, 10}},
      {"bottom -1/4", L::blGlyphBottom, -1, 4, tall, glyph, text, {42, 31}, {30, 13}},
      {"bottom 4/-1", L::blGlyphBottom, 4, -1, tall, glyph, text, {42, 40}, {30, 13}},
      {"bottom 4/4", L::blGlyphBottom, 4, 4, tall, glyph, text, {42, 40}, {30, 22}},
      {"no text -1/-1", L::blGlyphLeft, -1, -1, wide, glyph, QSize(0, 0), {42, 7}, {58, 15}},
      {"no text -1/4", L::blGlyphLeft, -1, 4, wide, glyph, QSize(0, 0), {42, 7}, {58, 15}},
      {"no text 4/4", L::blGlyphLeft, 4, 4, wide, glyph, QSize(0, 0), {4, 7}, {20, 15}},
      {"no glyph -1/4", L::blGlyphLeft, -1, 4, wide, QSize(0, 0), text, {30, 15}, {30, 8}},
      {"no glyph 4/-1", L::blGlyphLeft, 4, -1, wide, QSize(0, 0), text, {4, 15}, {4, 8}},
      {"no glyph top -1/-1", L::blGlyphTop, -1, -1, tall, QSize(0, 0), text, {50, 23}, {30, 23}},
  };
  for (const LayoutCase& c : cases) {
    const TButtonLayoutResult r = TButtonGlyph::CalcButtonLayout(
        QRect(QPoint(0, 0), c.Client), QPoint(0, 0), c.Glyph, c.Text, c.Layout, c.Margin, c.Spacing, false);
    EXPECT_EQ(r.GlyphPos, c.GlyphPos) << c.Name;
    EXPECT_EQ(r.TextBounds, QRect(c.TextPos, c.Text)) << c.Name;
  }
}

TEST(BitBtnLayout, PressedOffsetClientOriginAndRightToLeft) {
  // The client's origin and the pressed offset shift both rectangles.
  const TButtonLayoutResult pressed =
      TButtonGlyph::CalcButtonLayout(QRect(2, 2, 100, 30), QPoint(1, 1), QSize(16, 16), QSize(40, 14),
                                     TButtonLayout::blGlyphLeft, 4, 4, false);
  EXPECT_EQ(pressed.GlyphPos, QPoint(7, 10));
  EXPECT_EQ(pressed.TextBounds, QRect(27, 11, 40, 14));
  // Right-to-left reading turns a left layout into a right one.
  const TButtonLayoutResult rtl =
      TButtonGlyph::CalcButtonLayout(QRect(0, 0, 100, 30), QPoint(0, 0), QSize(16, 16), QSize(40, 14),
                                     TButtonLayout::blGlyphLeft, 4, 4, true);
  EXPECT_EQ(rtl.GlyphPos, QPoint(80, 7));
  EXPECT_EQ(rtl.TextBounds.topLeft(), QPoint(36, 8));
}

TEST(BitBtnKinds, EachKindBringsCaptionModalResultRoleAndGlyph) {
  struct KindCase {
    TBitBtnKind Kind;
    const char* Caption;
    int Result;
    bool Default;
    bool Cancel;
  };
  // The captions go through the shipped translation table.
  ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt")));
  using K = TBitBtnKind;
  const KindCase cases[] = {
      {K::bkOK, "OK", mrOk, true, false},
      {K::bkCancel, "Abbrechen", mrCancel, false, true},
      {K::bkHelp, "Hilfe", mrNone, false, false},
      {K::bkYes, "Ja", mrYes, true, false},
      {K::bkNo, "Nein", mrNo, false, true},
      {K::bkClose, "Schließen", mrNone, false, false},
      {K::bkAbort, "Abbrechen", mrAbort, false, false},
      {K::bkRetry, "Wiederholen", mrRetry, false, false},
      {K::bkIgnore, "Ignorieren", mrIgnore, false, false},
      {K::bkAll, "Alle", mrAll, false, false},
  };
  for (const KindCase& c : cases) {
    TBitBtnEx button;
    button.SetKind(c.Kind);
    const QString name = QString::fromUtf8(c.Caption);
    EXPECT_EQ(button.Kind(), c.Kind) << c.Caption;
    EXPECT_EQ(button.text(), name);
    EXPECT_EQ(button.ModalResult(), c.Result) << c.Caption;
    EXPECT_EQ(button.isDefault(), c.Default) << c.Caption;
    EXPECT_EQ(button.Cancel(), c.Cancel) << c.Caption;
    // Normal and disabled state side by side, from the style's dialog icons.
    EXPECT_EQ(button.Glyph().size(), QSize(32, 16)) << c.Caption;
    EXPECT_EQ(button.NumGlyphs(), 2) << c.Caption;
  }
  // Every kind has a picture (the style's, or a related one where the style has none).
  for (const KindCase& c : cases) {
    const K kind = c.Kind;
    const QImage glyph = TBitBtnEx::KindGlyph(kind);
    bool drawn = false;
    for (int x = 0; x < 16 && !drawn; ++x)
      for (int y = 0; y < 16 && !drawn; ++y) drawn = qAlpha(glyph.pixel(x, y)) > 0;
    EXPECT_TRUE(drawn) << int(kind);
  }
}

TEST(BitBtnKinds, KindReadsCustomOnceTheButtonNoLongerMatches) {
  const std::function<void(TBitBtnEx&)> changes[] = {
      [](TBitBtnEx& b) { b.setDefault(false); },
      [](TBitBtnEx& b) { b.SetCancel(true); },
      [](TBitBtnEx& b) { b.SetModalResult(mrCancel); },
      [](TBitBtnEx& b) { b.SetGlyph(filled(16, 16, Qt::red)); },
  };
  int n = 0;
  for (const auto& change : changes) {
    TBitBtnEx button;
    button.SetKind(TBitBtnKind::bkOK);
    change(button);
    EXPECT_EQ(button.Kind(), TBitBtnKind::bkCustom) << n;
    // Once custom, always custom.
    button.SetModalResult(mrOk);
    EXPECT_EQ(button.Kind(), TBitBtnKind::bkCustom) << n++;
  }
  // A new caption alone keeps the kind.
  TBitBtnEx button;
  button.SetKind(TBitBtnKind::bkYes);
  button.setText(QStringLiteral("Gern"));
  EXPECT_EQ(button.Kind(), TBitBtnKind::bkYes);
}

TEST(BitBtnKinds, SettingCustomKeepsCaptionAndGlyph) {
  ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Lang.txt")));
  TBitBtnEx button;
  button.SetKind(TBitBtnKind::bkNo);
  const QImage glyph = button.Glyph();
  button.SetKind(TBitBtnKind::bkCustom);
  EXPECT_EQ(button.Kind(), TBitBtnKind::bkCustom);
  EXPECT_EQ(button.text(), QStringLiteral("Nein"));
  EXPECT_EQ(button.Glyph(), glyph);
  EXPECT_EQ(button.ModalResult(), mrNo);
}

TEST(BitBtnGlyph, StatesFromTheBitmapWidthAndTheTransparentColour) {
  TButtonGlyph glyph;
  EXPECT_EQ(glyph.TransparentColor(), qRgb(128, 128, 0));
  EXPECT_EQ(glyph.GlyphSize(), QSize(0, 0));
  struct StateCase {
    int Width;
    int Expected;
  };
  for (const StateCase& c : {StateCase{64, 4}, StateCase{48, 3}, StateCase{16, 1}, StateCase{80, 1}}) {
    glyph.SetNumGlyphs(2);
    glyph.SetGlyph(filled(c.Width, 16, Qt::green));
    EXPECT_EQ(glyph.NumGlyphs(), c.Expected) << c.Width;
    EXPECT_EQ(glyph.GlyphSize(), QSize(c.Width / c.Expected, 16)) << c.Width;
  }
  // A width that is no multiple of the height keeps the number.
  glyph.SetNumGlyphs(2);
  glyph.SetGlyph(filled(40, 16, Qt::green));
  EXPECT_EQ(glyph.NumGlyphs(), 2);
  EXPECT_EQ(glyph.GlyphSize(), QSize(20, 16));

  QImage picture = filled(32, 16, Qt::red);
  picture.setPixel(0, 15, qRgb(0, 0, 255));
  glyph.SetGlyph(picture);
  EXPECT_EQ(glyph.TransparentColor() | 0xFF000000u, qRgb(0, 0, 255));
  // The bottom-left pixel's colour is transparent in the state images.
  EXPECT_EQ(qAlpha(glyph.StateImage(TButtonState::bsUp).pixel(0, 15)), 0);
  EXPECT_EQ(glyph.StateImage(TButtonState::bsUp).pixel(5, 5), qRgb(255, 0, 0));
  // States the bitmap lacks fall back to the up state; a disabled one without its own image
  // is embossed, not the up image.
  glyph.SetNumGlyphs(1);
  EXPECT_EQ(glyph.StateImage(TButtonState::bsDown), glyph.StateImage(TButtonState::bsUp));
  EXPECT_NE(glyph.StateImage(TButtonState::bsDisabled), glyph.StateImage(TButtonState::bsUp));
  EXPECT_FALSE(hasColour(glyph.StateImage(TButtonState::bsDisabled), Qt::red));
}

TEST(BitBtnGlyph, ListsTakeFreedSlotsAndTheCacheFreesEmptyLists) {
  TGlyphList list(16, 16);
  EXPECT_EQ(list.AddMasked(filled(16, 16, Qt::red), 0), 0);
  EXPECT_EQ(list.AddMasked(filled(16, 16, Qt::green), 0), 1);
  list.Delete(0);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.AddMasked(filled(16, 16, Qt::blue), 0), 0);
  EXPECT_EQ(list.Image(0).pixel(3, 3), qRgb(0, 0, 255));
  EXPECT_EQ(list.AddMasked(filled(16, 16, Qt::blue), 0), 2);

  TGlyphCache cache;
  TGlyphList* a = cache.GetList(16, 16);
  EXPECT_EQ(cache.GetList(16, 16), a);
  TGlyphList* b = cache.GetList(24, 24);
  EXPECT_NE(a, b);
  a->AddMasked(filled(16, 16, Qt::red), 0);
  cache.ReturnList(a);
  cache.ReturnList(b);
  EXPECT_FALSE(cache.Empty());
  a->Delete(0);
  cache.ReturnList(a);
  EXPECT_TRUE(cache.Empty());
}

// Styled drawing takes the glyph from the image list only; classic drawing from the bitmap.
TEST(BitBtnDrawing, StyledDrawingShowsTheImageListGlyphAndNothingWithoutAList) {
  QWidget window;
  auto* button = new TBitBtnEx(&window);
  button->SetGlyph(glyphPicture(16, Qt::red));
  window.resize(100, 40);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  ThemesActive = false;
  EXPECT_TRUE(hasColour(button->grab().toImage(), Qt::red));

  ThemesActive = true;
  const QImage styled = button->grab().toImage();
  EXPECT_FALSE(hasColour(styled, Qt::red));
  EXPECT_FALSE(hasColour(styled, Qt::blue));

  VclImageList images(&window);
  images.Add(filled(16, 16, Qt::green));
  images.Add(filled(16, 16, Qt::blue));
  button->SetImageList(&images);
  button->SetImageIndex(1);
  const QImage withList = button->grab().toImage();
  EXPECT_TRUE(hasColour(withList, Qt::blue));
  EXPECT_FALSE(hasColour(withList, Qt::red));
  // No caption: the 16 x 16 cell is centred in the button less its 2-pixel frame.
  EXPECT_EQ(withList.pixelColor(29 + 8, 4 + 8), QColor(Qt::blue));

  // Without the bitmap there is no glyph cell, so nothing shows even with a list.
  button->SetGlyph(QImage());
  EXPECT_FALSE(hasColour(button->grab().toImage(), Qt::blue));
}

TEST(BitBtnDrawing, MouseTrackingOnlyWhileThemesAreActive) {
  QWidget window;
  auto* button = new TBitBtnEx(&window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const auto enter = [button] {
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(button, &e);
  };
  const auto leave = [button] {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(button, &e);
  };
  ThemesActive = false;
  enter();
  EXPECT_FALSE(button->MouseInControl());
  ThemesActive = true;
  enter();
  EXPECT_TRUE(button->MouseInControl());
  leave();
  EXPECT_FALSE(button->MouseInControl());
}

TEST(BitBtnClicks, CloseClosesItsWindowModalResultEndsTheDialogHelpOnlyClicks) {
  QWidget window;
  auto* close = new TBitBtnEx(&window);
  close->SetKind(TBitBtnKind::bkClose);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  close->click();
  EXPECT_FALSE(window.isVisible());

  QDialog dialog;
  auto* help = new TBitBtnEx(&dialog);
  help->SetKind(TBitBtnKind::bkHelp);
  auto* yes = new TBitBtnEx(&dialog);
  yes->SetKind(TBitBtnKind::bkYes);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QSignalSpy helpClicks(help, &QAbstractButton::clicked);
  QTest::mouseClick(help, Qt::LeftButton);
  EXPECT_EQ(helpClicks.count(), 1);
  EXPECT_TRUE(dialog.isVisible());
  QTest::mouseClick(yes, Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), mrYes);
}

TEST(BitBtnClicks, EscClicksTheCancelButtonOfTheActiveWindow) {
  QDialog dialog;
  auto* cancel = new TBitBtnEx(&dialog);
  cancel->SetKind(TBitBtnKind::bkCancel);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  QSignalSpy clicks(cancel, &QAbstractButton::clicked);
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_EQ(dialog.result(), mrCancel);
  // A custom kind without the cancel role no longer listens.
  cancel->SetCancel(false);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_EQ(clicks.count(), 1);
}

TEST(BitBtnActionLink, TheActionsImageBecomesTheGlyph) {
  QWidget window;
  VclImageList images(&window);
  images.Add(filled(16, 16, Qt::red));
  images.Add(filled(16, 16, Qt::blue));
  TActionList list(&window);
  list.Images = &images;
  int runs = 0;
  TActionEx* action = ActionManager->CreateAction(
      &window, &list, QStringLiteral("Drucken"), QString(), QKeySequence(), 0, [&runs](QObject*) { ++runs; },
      nullptr, QStringLiteral("actDrucken"), true, true);
  auto* button = new TBitBtnEx(&window);
  button->SetAction(action);
  EXPECT_EQ(button->text(), QStringLiteral("Drucken"));
  EXPECT_EQ(button->ActionLink()->ImageIndex(), 0);
  EXPECT_EQ(button->Glyph().pixel(4, 4), qRgb(255, 0, 0));
  button->click();
  EXPECT_EQ(runs, 1);

  // The glyph still shows the previous image: the new one replaces it.
  button->ActionLink()->SetImageIndex(1);
  EXPECT_EQ(button->Glyph().pixel(4, 4), qRgb(0, 0, 255));
  // A glyph set by hand stays.
  button->SetGlyph(filled(16, 16, Qt::green));
  button->ActionLink()->SetImageIndex(0);
  EXPECT_EQ(button->Glyph().pixel(4, 4), qRgb(0, 255, 0));
  // An index outside the list's images clears it.
  button->ActionLink()->SetImageIndex(7);
  EXPECT_TRUE(button->Glyph().isNull());
  // The link follows the action's changes.
  action->ImageIndex = 1;
  action->setText(QStringLiteral("Drucken..."));
  EXPECT_EQ(button->ActionLink()->ImageIndex(), 1);
  EXPECT_EQ(button->Glyph().pixel(4, 4), qRgb(0, 0, 255));
  EXPECT_EQ(button->text(), QStringLiteral("Drucken..."));
}
