// The pop-up menu and the hint bubble inside the main form: rows, the list's height, the
// position at the pointer from the form's origin, the registry, the hint's show delay and its
// frame. Offscreen; the same positions under Xvfb are in ComboPanelsX11Test.cpp.
#include <gtest/gtest.h>

#include <QCursor>
#include <QFontMetricsF>
#include <QMainWindow>
#include <QTest>
#include <memory>

#include "FMXPopupMenuUtils.h"
#include "FmxAnimations.h"
#include "FmxContainers.h"
#include "FmxForms.h"
#include "FmxItems.h"
#include "GlyphFolder.h"
#include "GuiServices.h"

namespace {

// The program's shape: a main window whose central widget is the FMX form.
class PopupFixture : public ::testing::Test {
 protected:
  // The window is shown and exposed before a test runs, because the positions depend on
  // mapToGlobal and on the geometry the window really got. An assertion that fails here ends the
  // test before its body starts.
  void SetUp() override {
    InstallGuiServices();
    window = std::make_unique<QMainWindow>();
    central = new FmxForm;
    // The main window takes ownership of its central widget, so the form is never deleted here and
    // central dangles once window is reset.
    window->setCentralWidget(central);
    // The window lies away from the screen's corner. The form's origin is therefore not (0, 0),
    // and a list placed by screen coordinates would miss the expected position.
    window->setGeometry(250, 180, 800, 600);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    // The three slots are globals that outlive a test. Emptying them keeps a menu or hint
    // registered in one test from being reached in the next.
    for (TPopupSlot* slot : {&FMXPopupMenuMain, &FMXPopupMenuShadow, &HintControl}) slot->Clear();
    window.reset();
  }
  FmxControl* Root() const { return central->BaseRectangle(); }
  // The FMX form's global origin, as the main form answers OnMainformPosition.
  TOnMainformPosition Origin() const {
    // The origin is computed at each call, not when the function is made, so it follows the
    // window. It captures the fixture and needs the form alive whenever a menu or hint asks for
    // it.
    return [this](TPersistent*) { return central->mapToGlobal(QPoint(0, 0)); };
  }
  // Adds rows "Befehl 0", "Befehl 1" and so on, with the IDs c0, c1 and the index as tag, and
  // arranges them once after the last one. With Clicked null the rows still have a handler, but it
  // does nothing; a list passed in must outlive the menu.
  static void Fill(TFMXPopupMenu& Menu, int Count, QList<TInfoItem*>* Clicked = nullptr) {
    for (int i = 0; i < Count; ++i)
      Menu.AddItem(
          28, 4, QStringLiteral("Befehl %1").arg(i), QByteArray("c") + QByteArray::number(i), i,
          [Clicked](TInfoItem* Sender) {
            if (Clicked) Clicked->append(Sender);
          },
          QString());
    Menu.ArangeItems();
  }

  std::unique_ptr<QMainWindow> window;
  FmxForm* central = nullptr;
};

}  // namespace

TEST_F(PopupFixture, AMenuStartsHiddenWithItsDefaultsAndTheShadowVariantCastsOne) {
  TFMXPopupMenu plain(central, Root(), false);
  EXPECT_EQ(plain.Family, QStringLiteral("Calibri"));
  EXPECT_EQ(plain.Size, 14);
  EXPECT_EQ(plain.Color, 0xFF000000u);
  EXPECT_EQ(plain.ItemHeight, 24);
  EXPECT_EQ(plain.MaxItems, 16);
  EXPECT_EQ(plain.OffsetX, 0);
  TRectangleExWidget* box = plain.ListPanel->Rectangle;
  ASSERT_NE(box, nullptr);
  // The list is a child of the root rectangle's widget and not a window of its own, which is why
  // its position is later expected relative to the form.
  EXPECT_EQ(box->parentWidget(), Root()->Widget());
  EXPECT_EQ(box->BoundsRect(), QRectF(0, 0, 120, 80));
  EXPECT_FALSE(plain.Visible());
  EXPECT_EQ(box->Stroke().Kind, TBrushKind::Solid);
  EXPECT_EQ(box->Stroke().Color, 0xFF808080u);
  EXPECT_EQ(plain.ShadowEffect, nullptr);
  EXPECT_EQ(box->graphicsEffect(), nullptr);

  TFMXPopupMenu shadowed(central, Root(), true);
  ASSERT_NE(shadowed.ShadowEffect, nullptr);
  // Only with the third constructor argument true is there an effect, and it sits on the list's
  // own rectangle; the plain menu leaves both pointers null.
  EXPECT_EQ(shadowed.ListPanel->Rectangle->graphicsEffect(), shadowed.ShadowEffect.data());
  EXPECT_TRUE(shadowed.ShadowEffect->isEnabled());
}

TEST_F(PopupFixture, RowsCarryTheCallersValuesAndAClickRunsTheRowsHandlerWhileTheMenuStays) {
  TFMXPopupMenu menu(central, Root(), false);
  menu.OnMainformPosition = Origin();
  QList<TInfoItem*> clicked;
  // The first two arguments are the label's left and top, checked below as (24, 3). The ID is also
  // readable as text through TagString.
  TInfoItem* withGlyph = menu.AddItem(
      24, 3, QStringLiteral("Neu"), "neu", 7, [&](TInfoItem* Sender) { clicked << Sender; },
      GlyphFile(QStringLiteral("folder.png")));
  // This variant gets no handler and builds no child controls; the text is kept in Caption alone.
  TInfoItem* small = menu.AddItemSmall(QStringLiteral("Trenner"), "sep", 8, nullptr);
  menu.ArangeItems();
  EXPECT_EQ(withGlyph->Height, 24);
  EXPECT_EQ(withGlyph->ID(), QByteArray("neu"));
  EXPECT_EQ(withGlyph->TagString, QStringLiteral("neu"));
  EXPECT_EQ(withGlyph->Tag, 7);
  EXPECT_EQ(withGlyph->Caption, QStringLiteral("Neu"));
  ASSERT_NE(withGlyph->aLabel, nullptr);
  EXPECT_EQ(withGlyph->aLabel->Text(), QStringLiteral("Neu"));
  // The label starts at 24 and fills what is left of the list's width: 120 - 24 = 96.
  EXPECT_EQ(withGlyph->aLabel->BoundsRect(), QRectF(24, 3, 96, 24));
  EXPECT_EQ(withGlyph->aLabel->HorzAlign(), TTextAlign::Leading);
  QList<FmxImage*> images;
  for (FmxControl* child : withGlyph->Rectangle->Controls())
    if (auto* image = dynamic_cast<FmxImage*>(child)) images << image;
  ASSERT_EQ(images.size(), 1);
  // The 16 pixel glyph stands in the middle of the 24 pixel row: 4 above, 16, 4 below. It does not
  // take hits, so a click on it is left to the row.
  EXPECT_EQ(images[0]->BoundsRect(), QRectF(2, 4, 16, 16));
  EXPECT_FALSE(images[0]->HitTest());
  EXPECT_EQ(small->Rectangle->Controls().size(), 0);
  EXPECT_EQ(small->Caption, QStringLiteral("Trenner"));

  // The pointer is set before Popup, because the menu takes its place from the pointer at the
  // moment it opens.
  QCursor::setPos(central->mapToGlobal(QPoint(100, 100)));
  menu.Popup();
  ASSERT_TRUE(menu.Visible());
  FmxItemView* view = FmxItemView::Of(menu.ListPanel->ScrollBox);
  // The click is aimed through the row's rectangle in the view: 40 right and 10 down from its
  // corner is inside the label, which begins at (24, 3). It shows that a click on the text reaches
  // the row's handler.
  QTest::mouseClick(view, Qt::LeftButton, {},
                    (withGlyph->Rectangle->ViewRect().topLeft() + QPointF(40, 10)).toPoint());
  ASSERT_EQ(clicked.size(), 1);
  EXPECT_EQ(clicked[0], withGlyph);
  EXPECT_TRUE(menu.Visible());

  menu.Clear();
  EXPECT_EQ(menu.ListPanel->InfoItems->Count(), 0);
}

TEST_F(PopupFixture, TheListShowsAtMostMaxItemsRows) {
  struct Case {
    const char* name;
    int rows;
    float itemHeight;
    bool child;
    float height;
  };
  // The height is the shown rows, at most MaxItems = 16, times the row height, plus a margin of 8,
  // or 2 for a sub-menu. So 20 rows of 30 give 16 * 30 + 8 = 488, the sub-menu 480 + 2 = 482,
  // three rows of 24 give 72 + 8 = 80, and an empty menu keeps the bare 8.
  const Case cases[] = {
      {"20 rows of 30", 20, 30, false, 488},
      {"3 rows of 24", 3, 24, false, 80},
      {"no rows", 0, 24, false, 8},
      {"a sub-menu of 20 rows of 30", 20, 30, true, 482},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFMXPopupMenu menu(central, Root(), false);
    menu.ItemHeight = c.itemHeight;
    menu.OnMainformPosition = Origin();
    Fill(menu, c.rows);
    QCursor::setPos(central->mapToGlobal(QPoint(10, 10)));
    if (c.child)
      menu.ChildPopup(0, 0);
    else
      menu.Popup();
    EXPECT_TRUE(menu.Visible());
    EXPECT_EQ(menu.ListPanel->Height(), c.height);
    EXPECT_EQ(menu.ListPanel->Rectangle->Height(), c.height);
  }
}

TEST_F(PopupFixture, PopupPlacesTheListAtThePointerInTheFormOrShowsNothingWithoutAPosition) {
  TFMXPopupMenu menu(central, Root(), true);
  Fill(menu, 4);
  QCursor::setPos(QPoint(600, 450));
  // OnMainformPosition is still unset here, so neither way of opening can turn the pointer into a
  // place in the form, and the list stays hidden although it has rows.
  menu.Popup();
  EXPECT_FALSE(menu.Visible());
  menu.ChildPopup(5, 5);
  EXPECT_FALSE(menu.Visible());

  menu.OnMainformPosition = Origin();
  menu.OffsetX = -180;
  menu.OffsetY = -20;
  const QPoint origin = central->mapToGlobal(QPoint(0, 0));
  struct Case {
    QPoint pointer;
    bool child;
    QPointF expected;
  };
  // Popup adds both offsets to the pointer's place in the form, ChildPopup ignores them. With the
  // form's origin at (250, 180), the pointer at (600, 450) gives 600 - 250 - 180 = 170 and 450 -
  // 180 - 20 = 250, but (350, 270) for the sub-menu. The menu is not hidden between the cases, so
  // the later ones also move a list that is already open.
  const Case cases[] = {
      {QPoint(600, 450), false, QPointF(600 - origin.x() - 180, 450 - origin.y() - 20)},
      {QPoint(700, 300), false, QPointF(700 - origin.x() - 180, 300 - origin.y() - 20)},
      {QPoint(600, 450), true, QPointF(600 - origin.x(), 450 - origin.y())},
  };
  for (const Case& c : cases) {
    QCursor::setPos(c.pointer);
    // A platform may refuse or clip a pointer move. The test stops here then, as the expected
    // position would be wrong for another reason.
    ASSERT_EQ(QCursor::pos(), c.pointer);
    if (c.child)
      menu.ChildPopup(1, 1);
    else
      menu.Popup();
    EXPECT_TRUE(menu.Visible());
    EXPECT_EQ(QPointF(menu.Left(), menu.Top()), c.expected);
    EXPECT_EQ(menu.ListPanel->Rectangle->BoundsRect().topLeft(), c.expected);
    // On top of everything else in the form.
    EXPECT_EQ(Root()->Controls().last(), static_cast<FmxControl*>(menu.ListPanel->Rectangle.data()));
  }
}

TEST_F(PopupFixture, TheRegistryHidesARegisteredMenu) {
  TFMXPopupMenu menu(central, Root(), false);
  menu.OnMainformPosition = Origin();
  Fill(menu, 2);
  FMXPopupMenuMain.Set(&menu);
  // The return value tells whether something was really hidden: a registered menu that is not open
  // gives false, an open one true. Hiding leaves the registration in place, as the last check
  // shows.
  EXPECT_FALSE(UnvisibleFleyingControls());
  menu.Popup();
  EXPECT_TRUE(UnvisibleFleyingControls());
  EXPECT_FALSE(menu.Visible());
  EXPECT_EQ(FMXPopupMenuMain.Get(), &menu);
}

TEST_F(PopupFixture, TheHintShowsOnce500msAfterTheLastRequestAndHidingCancelsIt) {
  THintControl hint(central, Root(), true, QString(), 0xFF203040, 0);
  hint.OnMainformPosition = Origin();
  hint.XOffset = -4;
  hint.YOffset = 20;
  hint.SetText(QStringLiteral("Neue Nachricht"));
  ASSERT_NE(hint.Timer, nullptr);
  EXPECT_EQ(hint.Timer->Interval(), 500);
  EXPECT_FALSE(hint.Timer->isActive());
  EXPECT_FALSE(hint.Visible());

  QCursor::setPos(central->mapToGlobal(QPoint(300, 200)));
  hint.Popup();
  QTest::qWait(50);
  hint.Popup();
  hint.Popup();
  // Each request restarted the one delay: nothing shows before it ends.
  EXPECT_TRUE(hint.Timer->isActive());
  // The wait of 50 ms lies before the last two requests, so nearly the full 500 ms must still be
  // left.
  EXPECT_GT(hint.Timer->remainingTime(), 400);
  EXPECT_FALSE(hint.Visible());
  // The timer's handler is called by hand, which spares the test the real delay. It has to stop
  // the timer as well as show the hint, or the hint would be shown again at the next interval.
  hint.Timer->OnTimer(hint.Timer);
  EXPECT_TRUE(hint.Visible());
  EXPECT_FALSE(hint.Timer->isActive());

  hint.SetVisible(false);
  hint.Popup();
  // The hint is not visible yet at this point, only requested. Hiding must still stop the timer,
  // otherwise the hint would appear after it was told to go.
  hint.SetVisible(false);
  EXPECT_FALSE(hint.Timer->isActive());
  EXPECT_FALSE(hint.Visible());

  HintControl.Set(&hint);
  hint.Popup();
  hint.Timer->OnTimer(hint.Timer);
  // The hint's slot counts like a menu's: an open hint is hidden through the registry and reported
  // with true.
  EXPECT_TRUE(UnvisibleFleyingControls());
  EXPECT_FALSE(hint.Visible());
}

TEST_F(PopupFixture, TheHintSitsAtThePointerLessItsOffsetsInAFrameSizedToItsText) {
  struct Case {
    const char* name;
    bool frame;
  };
  for (const Case& c : {Case{"with frame", true}, Case{"without frame", false}}) {
    SCOPED_TRACE(c.name);
    THintControl hint(central, Root(), c.frame, QStringLiteral("Verdana"), 0xFF203040, 13);
    EXPECT_EQ(hint.aLabel->Text(), QStringLiteral("Hint"));
    EXPECT_EQ(hint.aLabel->FontColor(), 0xFF203040u);
    // Without a frame there is no Rectangle at all, so the position is checked on the label itself
    // further down.
    EXPECT_EQ(hint.Rectangle != nullptr, c.frame);
    hint.XOffset = -4;
    hint.YOffset = 20;
    hint.SetText(QStringLiteral("Ein längerer Hinweis"));
    hint.SetColor(0xFF800000);
    EXPECT_EQ(hint.aLabel->FontColor(), 0xFF800000u);

    // Without a position nothing shows.
    hint.Popup();
    hint.TimerTimer();
    EXPECT_FALSE(hint.Visible());

    hint.OnMainformPosition = Origin();
    QCursor::setPos(central->mapToGlobal(QPoint(300, 200)));
    hint.Popup();
    hint.TimerTimer();
    EXPECT_TRUE(hint.Visible());
    // The offsets are subtracted from the pointer, the opposite of the menu: 300 - (-4) = 304 and
    // 200 - 20 = 180.
    const QPointF expected(300 + 4, 200 - 20);
    if (c.frame) {
      EXPECT_EQ(hint.Rectangle->Position(), expected);
      const float w =
          static_cast<float>(QFontMetricsF(hint.aLabel->Font()).horizontalAdvance(hint.aLabel->Text()));
      // The frame is wider than its text by 5 and by the text's width over 1.6. A text of 160
      // pixels gives 160 + 5 + 100 = 265; the tolerance leaves room for rounding.
      EXPECT_NEAR(hint.Rectangle->Width(), w + 5 + w / 1.6f, 1.5);
      EXPECT_EQ(hint.Rectangle->Stroke().Color, 0xFFC0C0C0u);
      EXPECT_EQ(hint.Rectangle->XRadius(), 5);
      // A click on the frame hides the hint.
      QTest::mouseClick(hint.Rectangle->Widget(), Qt::LeftButton, {}, QPoint(3, 3));
      EXPECT_FALSE(hint.Visible());
    } else {
      EXPECT_EQ(hint.aLabel->Position(), expected);
      EXPECT_TRUE(hint.aLabel->WordWrap());
    }
  }
}

TEST_F(PopupFixture, MenusAndTheHintOwnedByTheFormGoWithIt) {
  // As the main form makes them: owned by the form, never freed by hand, the form's content
  // (their lists and labels) going first (ASan watches).
  auto* menu = new TFMXPopupMenu(central, Root(), true);
  menu->OnMainformPosition = Origin();
  Fill(*menu, 3);
  auto* hint = new THintControl(central, Root(), true, QString(), 0, 0);
  hint->OnMainformPosition = Origin();
  FMXPopupMenuMain.Set(menu);
  HintControl.Set(hint);
  QCursor::setPos(central->mapToGlobal(QPoint(50, 50)));
  menu->Popup();
  // The hint's delay is still running when the window goes, so destroying the hint must also end
  // its pending timer.
  hint->Popup();
  window.reset();
  // The slots must fall back to null when their object is destroyed. The registry call at the end
  // would otherwise work on freed objects.
  EXPECT_EQ(FMXPopupMenuMain.Get(), nullptr);
  EXPECT_EQ(HintControl.Get(), nullptr);
  EXPECT_FALSE(UnvisibleFleyingControls());
}
