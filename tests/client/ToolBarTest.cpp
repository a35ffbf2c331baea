// The FMX tool bar (placing, widths, glyphs, right-aligned buttons, clearing) and the FMX menu
// manager on its QMenu stand-in.
#include <gtest/gtest.h>

#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "FmxForms.h"
#include "FmxImageList.h"
#include "MenuManager.h"
#include "MenuManagerFMXUtils.h"
#include "MyControlsImages.h"
#include "ToolBarUtils.h"

namespace {

// Each test gets a new form with a new bar on its base rectangle. The bar reports a click by
// passing the sender to a lambda, which appends it to `clicked`, so a test can check both the
// order and the identity of the buttons.
class ToolBar : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<FmxForm>();
    form->resize(900, 200);
    bar = std::make_unique<TToolBarEx>(form.get(), form->BaseRectangle(), [this](TSender Sender) {
      // The cast is unchecked: it holds only as long as the bar passes the button itself as
      // sender, not its rectangle.
      clicked.append(static_cast<TButtonControl*>(Sender));
    });
  }
  // The bar goes first because its buttons sit on the form's base rectangle. Resetting an empty
  // pointer does nothing, so tests may free either object themselves beforehand.
  void TearDown() override {
    bar.reset();
    form.reset();
  }
  // The glyph on a button's surface, or nullptr.
  static FmxImage* Glyph(TButtonControl* Button) {
    // Looks only at direct children of the button's rectangle and takes the first image found.
    for (FmxControl* c : Button->Rectangle->Controls())
      if (auto* image = dynamic_cast<FmxImage*>(c)) return image;
    return nullptr;
  }
  // Writes a 16 x 16 picture of one colour into the temporary folder, so a single pixel is enough
  // to tell where a glyph came from. A failed save marks the test as failed but still returns the
  // path.
  QString Png(const QString& Name, QRgb Colour) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Colour);
    const QString path = dir.filePath(Name);
    EXPECT_TRUE(image.save(path));
    return path;
  }

  QTemporaryDir dir;
  std::unique_ptr<FmxForm> form;
  std::unique_ptr<TToolBarEx> bar;
  QList<TButtonControl*> clicked;
};

TEST_F(ToolBar, DefaultsAndReset) {
  EXPECT_EQ(bar->ButtonWidth, 84.0f);
  EXPECT_EQ(bar->ButtonHeight, 48.0f);
  EXPECT_EQ(bar->DeltaX, 94.0f);
  EXPECT_EQ(bar->FrameColor, 0xFFF3F3F3u);
  EXPECT_EQ(bar->FrameColorOver, 0xFFFFFFFFu);
  EXPECT_EQ(bar->RunX, 10.0f);
  EXPECT_EQ(bar->Y, 12.0f);
  EXPECT_EQ(bar->FontName, "Calibri");
  EXPECT_EQ(bar->FontSize, 14);
  EXPECT_EQ(bar->ToolButtonsEx->Count(), 0);
  // Clearing an empty bar only resets the running values.
  bar->RunX = 320;
  bar->Y = 40;
  bar->DeltaX = 50;
  bar->ButtonWidth = 70;
  // Y and DeltaX return to their defaults, but ButtonWidth keeps the 70 set above. The step is
  // therefore not derived from the width here: it is 94 again, not 80.
  bar->ClearButtons();
  EXPECT_EQ(bar->RunX, 10.0f);
  EXPECT_EQ(bar->Y, 12.0f);
  EXPECT_EQ(bar->DeltaX, 94.0f);
  EXPECT_EQ(bar->ButtonWidth, 70.0f);
}

TEST_F(ToolBar, WidthsStepsAndTheButtonsLook) {
  // Extra is the last argument of Add. At 0 or 1 the default width of 84 stays; a larger value
  // becomes the width itself, even 1.5. The step is the width plus a gap of 10.
  struct Case {
    float Extra;
    float Width;
    float Step;
  };
  for (const Case& c : {Case{0, 84, 94}, Case{1, 84, 94}, Case{100, 100, 110}, Case{1.5f, 1.5f, 11.5f}}) {
    // Read before Add, which moves RunX on. The four buttons start at 10, 104, 198 and 308, and
    // RunX ends at 319.5.
    const float x = bar->RunX;
    TButtonControl* button = bar->Add("Knopf", QString(), false, "Hinweis", c.Extra);
    EXPECT_EQ(button->Rectangle->X(), x) << c.Extra;
    EXPECT_EQ(button->Rectangle->Y(), 12.0f);
    EXPECT_EQ(button->Rectangle->Width(), c.Width) << c.Extra;
    EXPECT_EQ(button->Rectangle->Height(), 48.0f);
    EXPECT_EQ(bar->RunX, x + c.Step) << c.Extra;
    EXPECT_EQ(button->YOffset, 14.0f);
    EXPECT_EQ(button->FillColor, 0xFFF3F3F3u);
    EXPECT_EQ(button->FillOverColor, 0xFFFFFFFFu);
    EXPECT_EQ(button->TextColor, 0xFF000000u);
    EXPECT_EQ(button->Family, "Calibri");
    EXPECT_EQ(button->Size, 14);
    EXPECT_EQ(button->Hint, "Hinweis");
    EXPECT_EQ(button->Parent, form->BaseRectangle());
    EXPECT_EQ(Glyph(button), nullptr);  // neither file nor list
  }
  EXPECT_EQ(bar->ToolButtonsEx->Count(), 4);
  // The list entry has the collection as its Parent, while the Parent of the button returned by
  // Add is the form's base rectangle.
  EXPECT_EQ(bar->ToolButtonsEx->GetItem(0)->Parent, bar->ToolButtonsEx);
}

TEST_F(ToolBar, GlyphFromTheFileBeforeTheImageList) {
  FmxImageList list;
  // The index returned for the first picture is 0, so 0 must count as a valid image index and only
  // the negative one below as "no image".
  const int blue = AddBitmapFileToImageList(&list, Png("blau.png", 0xFF0000FF));
  ASSERT_EQ(blue, 0);
  const QString red = Png("rot.png", 0xFFFF0000);

  // Given both sources, the red file must win over the blue list entry.
  TButtonControl* both = bar->Add("Beide", red, false, QString(), 0, &list, blue);
  TButtonControl* fromList = bar->Add("Liste", QString(), false, QString(), 0, &list, blue);
  TButtonControl* negative = bar->Add("Keins", QString(), false, QString(), 0, &list, -1);
  TButtonControl* missing =
      bar->Add("Fehlt", dir.filePath("gibtsnicht.png"), false, QString(), 0, &list, blue);

  FmxImage* glyph = Glyph(both);
  ASSERT_NE(glyph, nullptr);
  EXPECT_EQ(glyph->Bitmap().pixel(8, 8), 0xFFFF0000u);
  EXPECT_EQ(Glyph(fromList)->Bitmap().pixel(8, 8), 0xFF0000FFu);
  EXPECT_EQ(Glyph(negative), nullptr);
  // A missing file gives an empty glyph, not the list's.
  ASSERT_NE(Glyph(missing), nullptr);
  EXPECT_TRUE(Glyph(missing)->Bitmap().isNull());
  for (TButtonControl* b : {both, fromList}) {
    FmxImage* g = Glyph(b);
    EXPECT_EQ(g->Align(), TAlignLayout::Top);
    EXPECT_EQ(g->Margins().Top, 5.0f);
    EXPECT_FALSE(g->HitTest());
    // The glyph takes the height of its 16 pixel picture, not that of the button.
    EXPECT_EQ(g->Height(), 16.0f);
  }
  EXPECT_TRUE(Glyph(fromList)->Hint().isEmpty());
}

TEST_F(ToolBar, RightAlignedButtonsHangAtTheRight) {
  // Without right-aligned buttons only RunX is set.
  TButtonControl* left = bar->Add("Links", QString(), false, QString());
  bar->OnResize(700);
  EXPECT_EQ(bar->RunX, 700.0f);
  EXPECT_EQ(left->Rectangle->X(), 10.0f);

  TButtonControl* first = bar->Add("Erster", QString(), true, QString());
  TButtonControl* middle = bar->Add("Mitte", QString(), false, QString(), 100);
  TButtonControl* last = bar->Add("Letzter", QString(), true, QString());
  // The value passed is the left edge of the last right-aligned button, not the width of the bar.
  // Earlier ones follow leftwards in steps of 94: 726, then 632, and RunX ends at 538, the next
  // free place. Left-aligned buttons are not moved.
  bar->OnResize(726);
  EXPECT_EQ(last->Rectangle->X(), 726.0f);
  EXPECT_EQ(first->Rectangle->X(), 726.0f - 94);
  EXPECT_EQ(bar->RunX, 726.0f - 2 * 94);
  EXPECT_EQ(left->Rectangle->X(), 10.0f);
  EXPECT_EQ(middle->Rectangle->X(), 794.0f);  // 700 + 94: added after the first OnResize
}

TEST_F(ToolBar, ClicksReachTheHandlerWithTheButton) {
  TButtonControl* a = bar->Add("A", QString(), false, QString());
  TButtonControl* b = bar->Add("B", QString(), true, QString());
  form->show();
  // The simulated clicks need a window that is really on screen. The point (20, 20) lies well
  // inside a button of 84 x 48.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  QTest::mouseClick(b->Rectangle, Qt::LeftButton, {}, QPoint(20, 20));
  QTest::mouseClick(a->Rectangle, Qt::LeftButton, {}, QPoint(20, 20));
  // B was added second but clicked first, so the list shows click order and not the order of
  // adding.
  EXPECT_EQ(clicked, QList<TButtonControl*>({b, a}));
}

TEST_F(ToolBar, DeletingButtonsFreesTheirControls) {
  // A QPointer turns null when its object is destroyed. No event loop runs before the checks, so
  // the button and its rectangle must be deleted at once; a deferred deletion would fail here.
  QPointer<TButtonControl> a = bar->Add("A", QString(), false, QString());
  QPointer<TRectangleN> body = a->Rectangle.data();
  bar->Add("B", QString(), false, QString());
  bar->ClearButtons();
  EXPECT_EQ(bar->ToolButtonsEx->Count(), 0);
  EXPECT_TRUE(a.isNull());
  EXPECT_TRUE(body.isNull());
  EXPECT_EQ(bar->RunX, 10.0f);
  // Freeing the bar frees the rest.
  QPointer<TButtonControl> c = bar->Add("C", QString(), false, QString());
  bar.reset();
  EXPECT_TRUE(c.isNull());
}

TEST_F(ToolBar, ButtonsFreedWithTheirOwnerBeforeTheBar) {
  QPointer<TButtonControl> a = bar->Add("A", QString(), false, QString());
  // The buttons die with the form's base rectangle while the bar still exists, the reverse of the
  // order in TearDown.
  form.reset();
  EXPECT_TRUE(a.isNull());
  bar.reset();  // must not touch the freed controls
}

TEST(FmxMenuManager, ItemsOnTheQMenuStandIn) {
  QWidget owner;
  QMenu menu;
  QObject tag;
  QList<QObject*> clicked;
  auto onClick = [&clicked](TSender Sender) { clicked.append(static_cast<fmx::TMenuItemEx*>(Sender)); };
  fmx::TMenuItemEx* top = MenuManagerFMX->CreateDefaultPopupMenuItem(
      &owner, &menu, nullptr, "Kopieren", onClick, 7, true, true, &tag, 0xFF112233);
  // With `top` passed as parent item, the new item goes into a submenu of `top` and not into
  // `menu` itself, as the two action lists below confirm.
  fmx::TMenuItemEx* child = MenuManagerFMX->CreateDefaultPopupMenuItem(&owner, &menu, top, "Unterpunkt",
                                                                       onClick, 8, false, false, nullptr, 0);
  EXPECT_EQ(top->parent(), &owner);
  EXPECT_EQ(top->Owner, &owner);
  EXPECT_EQ(top->text(), "Kopieren");
  EXPECT_TRUE(top->isEnabled());
  EXPECT_TRUE(top->isChecked());
  EXPECT_EQ(top->Tag, 7);
  // The one object passed in is reachable under both names.
  EXPECT_EQ(top->Object1, &tag);
  EXPECT_EQ(top->TagObject, &tag);
  EXPECT_EQ(top->Color, 0xFF112233u);
  EXPECT_FALSE(child->isEnabled());
  EXPECT_FALSE(child->isChecked());
  EXPECT_EQ(menu.actions(), QList<QAction*>({top}));
  ASSERT_NE(top->menu(), nullptr);
  EXPECT_EQ(top->menu()->actions(), QList<QAction*>({child}));
  top->trigger();
  EXPECT_EQ(clicked, QList<QObject*>({top}));

  // Clearing removes the items and adds no edit items; without a menu it does nothing.
  QPointer<fmx::TMenuItemEx> gone = top;
  MenuManagerFMX->ClearPopupMenuItems(&owner, &menu, true);
  EXPECT_TRUE(menu.actions().isEmpty());
  EXPECT_TRUE(gone.isNull());
  MenuManagerFMX->ClearPopupMenuItems(&owner, nullptr, true);
  // The VCL namesakes stay apart.
  EXPECT_NE(static_cast<void*>(MenuManagerFMX), static_cast<void*>(MenuManager));
}

}  // namespace
