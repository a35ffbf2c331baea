// The dart that turns when its owner opens, the expandable caption panel, and the drop-down with
// a direction indicator: angles, colours read back as pixels, placement and focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QTest>
#include <memory>

#include "FmxForms.h"
#include "GlyphFolder.h"
#include "MyControlsDart.h"
#include "MyControlsUtils.h"
#include "SpeicherManagerUtils.h"

namespace {

// Three groups of tests share one pattern: build a control on a fresh form, drive it with
// synthetic clicks, hover events or property writes, and read back angles, bounds, events or
// pixels. DartFixture supplies the form, and the two fixtures derived from it add the caption
// panel or the drop-down. Checks that read an angle or height straight after a change count on an
// animation scale of 0, where a change is complete when the call returns. RealAnimations switches
// to scale 1 where the movement itself is tested.
constexpr TAlphaColor kBar = 0xFFE8EEF6;
constexpr TAlphaColor kContent = 0xFFFFFFFF;
constexpr TAlphaColor kText = 0xFF203040;

// The destructor also runs when a failed assertion leaves the test early, so later tests get scale
// 0 back. It sets 0 rather than the earlier value, so two of these must not be nested.
struct RealAnimations {
  RealAnimations() { Fmx::setAnimationScale(1); }
  ~RealAnimations() { Fmx::setAnimationScale(0); }
};

// Enter needs a QEnterEvent because it carries positions, while a leave event has none and a plain
// QEvent will do. Both are delivered before the call returns, so a test can read pixels on its
// next line.
void Hover(QWidget* Widget, bool Enter) {
  if (Enter) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(Widget, &enter);
  } else {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(Widget, &leave);
  }
}

// The form is not shown here. Tests that click show it first and wait until it is exposed, while
// those that only read properties leave it hidden.
class DartFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<FmxForm>();
    form->resize(600, 400);
  }
  FmxControl* Root() const { return form->BaseRectangle(); }
  std::unique_ptr<FmxForm> form;
};

}  // namespace

TEST_F(DartFixture, ADartStartsCollapsedAndEachClickTurnsItAndReports) {
  // Stores the senders rather than a count, so one list proves both how often the handler ran and
  // for which dart. It is declared before the dart because the handler refers to it.
  QList<TDartControlEx*> clicks;
  auto dart = std::make_unique<TDartControlEx>(form.get(), Root(), 100, 20, 17, 17, GlyphFile("BlueDart.png"),
                                               DartDirectionBottom, 0xFF000000, 0xFF2A96FF,
                                               [&](TDartControlEx* Sender) { clicks << Sender; });
  FmxRectangle* area = dart->DartRectangle;
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->Widget()->parentWidget(), Root()->Widget());
  EXPECT_EQ(area->BoundsRect(), QRectF(100, 20, 17, 17));
  // The click area paints nothing itself, but must still take hits. The glyph on top of it takes
  // none, so a click on the picture reaches the area.
  EXPECT_EQ(area->Fill().Kind, TBrushKind::None);
  EXPECT_EQ(area->Stroke().Kind, TBrushKind::None);
  EXPECT_TRUE(area->HitTest());
  ASSERT_NE(dart->Image, nullptr);
  // The glyph is inset by one unit at the left and top only: 1 + 16 = 17 reaches the right and
  // bottom edges of the area.
  EXPECT_EQ(dart->Image->BoundsRect(), QRectF(1, 1, 16, 16));
  EXPECT_FALSE(dart->Image->HitTest());
  EXPECT_EQ(dart->Image->Opacity(), 1);
  // The direction is not evaluated.
  EXPECT_EQ(dart->OpenDirection, DartDirectionLeft);
  EXPECT_TRUE(dart->Collapsed());
  EXPECT_EQ(area->RotationAngle(), 0);
  EXPECT_EQ(dart->DartFloatAnimation->PropertyName(), QStringLiteral("RotationAngle"));
  EXPECT_FLOAT_EQ(dart->DartFloatAnimation->Duration(), 0.3f);
  // With an empty trigger no property change starts the animation by itself; the dart has to start
  // it.
  EXPECT_TRUE(dart->DartFloatAnimation->Trigger.isEmpty());

  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  QTest::mouseClick(area->Widget(), Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_FALSE(dart->Collapsed());
  // The angle is final right after the click although the duration is 0.3 seconds, which holds
  // only at animation scale 0.
  EXPECT_EQ(area->RotationAngle(), 90);
  EXPECT_EQ(clicks, (QList<TDartControlEx*>{dart.get()}));
  QTest::mouseClick(area->Widget(), Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_TRUE(dart->Collapsed());
  EXPECT_EQ(area->RotationAngle(), 0);
  EXPECT_EQ(clicks.size(), 2);
  // Written, it turns without reporting; the same value does nothing.
  dart->SetCollapsed(false);
  EXPECT_EQ(area->RotationAngle(), 90);
  dart->SetCollapsed(false);
  // Still the two entries from the mouse clicks: neither write has called the handler.
  EXPECT_EQ(clicks.size(), 2);
}

TEST_F(DartFixture, TheFirstClickTurnsTheDartToNinetyDegreesInThreeTenthsOfASecond) {
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  TDartControlEx dart(form.get(), Root(), 10, 10, 16, 16, GlyphFile("BlueDart.png"), DartDirectionLeft, 0, 0,
                      nullptr);
  // Created just before the click, because the scale has to be 1 when the animation starts.
  RealAnimations real;
  QTest::mouseClick(dart.DartRectangle->Widget(), Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_TRUE(dart.DartFloatAnimation->Running());
  // duration() counts milliseconds and Duration() seconds, so 0.3 becomes 300 at scale 1.
  EXPECT_EQ(dart.DartFloatAnimation->duration(), 300);
  EXPECT_LT(dart.DartRectangle->RotationAngle(), 90);
  // The macro runs the event loop while it waits, and the animation needs that loop to advance.
  // The limit of 3000 ms is ten times the expected time, to allow for a slow machine.
  QTRY_COMPARE_WITH_TIMEOUT(dart.DartFloatAnimation->Running(), false, 3000);
  EXPECT_EQ(dart.DartRectangle->RotationAngle(), 90);
}

TEST_F(DartFixture, PlacingADartMovesOnlyItsGlyph) {
  TDartControlEx dart(form.get(), Root(), 50, 60, 20, 20, QString(), DartDirectionLeft, 0, 0, nullptr);
  dart.SetLeft(2);
  dart.SetTop(3);
  dart.SetWidth(12);
  dart.SetHeight(14);
  // The setters work on the glyph inside the click area, so these are coordinates relative to the
  // area. The area keeps the place given at construction.
  EXPECT_EQ(dart.Image->BoundsRect(), QRectF(2, 3, 12, 14));
  EXPECT_EQ(dart.DartRectangle->BoundsRect(), QRectF(50, 60, 20, 20));
  dart.SetVisible(false);
  EXPECT_FALSE(dart.Image->Visible());
  EXPECT_TRUE(dart.DartRectangle->Visible());
  // A click area freed with its parent leaves the dart without parts.
  delete dart.DartRectangle->Widget();
  // Both pointers have to become null by themselves when the widget is deleted, and the glyph goes
  // with the area that contains it.
  EXPECT_EQ(dart.DartRectangle, nullptr);
  EXPECT_EQ(dart.Image, nullptr);
  // No check follows these two calls. They pass by not crashing, which requires the setters to
  // test for the missing parts.
  dart.SetCollapsed(false);
  dart.SetLeft(9);
}

namespace {

// Both handlers write into one flat list, a name followed by its sender, so a single comparison
// covers the order, the number and the origin of the events. The panel is a plain pointer that the
// fixture never deletes.
class CaptionPanelTest : public DartFixture {
 protected:
  void SetUp() override {
    DartFixture::SetUp();
    // The folder is a global and must be set before the panel builds its dart. TearDown clears it
    // so that later tests do not inherit it.
    GlyphFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/Images");
    panel = new TFloatRectangle(form.get(), Root(), 20, 30, 300, 28, 120, kBar, kContent,
                                QStringLiteral("Konten"), QString(), 15, kText, fsBold, TTextAlign::Leading,
                                QString());
    panel->OnBeforeExpand = [this](TFloatRectangle* Sender) {
      events << QStringLiteral("before") << QVariant::fromValue<QObject*>(Sender);
    };
    panel->OnChangeExpand = [this](TFloatRectangle* Sender) {
      events << QStringLiteral("change") << QVariant::fromValue<QObject*>(Sender);
    };
  }
  void TearDown() override { GlyphFolder.clear(); }
  float ContentHeight() const { return panel->ContentRectangle()->Height(); }
  float DartAngle() const { return panel->DartControlEx->DartRectangle->RotationAngle(); }

  TFloatRectangle* panel = nullptr;
  QVariantList events;
};

}  // namespace

TEST_F(CaptionPanelTest, BuildsARoundedBarWithItsDartAtTheRightAndAnEmptyContentBelow) {
  EXPECT_EQ(panel->BoundsRect(), QRectF(20, 30, 300, 28));
  EXPECT_EQ(panel->FillColor(), kBar);
  EXPECT_EQ(panel->Stroke().Kind, TBrushKind::None);
  EXPECT_EQ(panel->XRadius(), 5);
  EXPECT_TRUE(panel->HitTest());
  EXPECT_EQ(panel->FontName, QStringLiteral("Calibri"));
  EXPECT_EQ(panel->FontSize, 15);
  EXPECT_EQ(panel->VertAlign, TTextAlign::Center);
  EXPECT_FALSE(panel->Expanded());
  EXPECT_EQ(panel->ContentHeight, 120);
  // The default dart, 14 x 14 at first, then aligned right with its margins.
  TDartControlEx* dart = panel->DartControlEx;
  // The last constructor argument was an empty string, and the panel then falls back to this
  // glyph.
  EXPECT_EQ(dart->FileName, GlyphFile(QStringLiteral("BlueDart.png")));
  EXPECT_EQ(dart->DartRectangle->Widget()->parentWidget(), panel);
  EXPECT_EQ(dart->DartRectangle->Align(), TAlignLayout::Right);
  EXPECT_EQ(dart->DartRectangle->Margins(), (TBounds{20, 4, 10, 4}));
  // The right margin of 10 and the width of 14 put the dart at 300 - 10 - 14 = 276. The width
  // stays 14, but the alignment stretches the height from 14 to 28 - 4 - 4 = 20.
  EXPECT_EQ(dart->DartRectangle->BoundsRect(), QRectF(300 - 10 - 14, 4, 14, 28 - 8));
  EXPECT_TRUE(dart->Collapsed());
  FmxRectangle* content = panel->ContentRectangle();
  ASSERT_NE(content, nullptr);
  // The content is a sibling of the bar and not its child, so its position is in the root's
  // coordinates: 30 + 28 + a gap of 2 = 60. Its height is 0 until the panel expands.
  EXPECT_EQ(content->Widget()->parentWidget(), Root()->Widget());
  EXPECT_EQ(content->BoundsRect(), QRectF(20, 30 + 28 + 2, 300, 0));
  EXPECT_EQ(content->FillColor(), kContent);
  EXPECT_FALSE(content->HitTest());
  EXPECT_EQ(panel->ContentFloatAnimation->PropertyName(), QStringLiteral("Height"));
  EXPECT_FLOAT_EQ(panel->ContentFloatAnimation->Duration(), 0.3f);

  // The caption is painted in its colour at the left of the bar.
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  const QImage bar = panel->grab().toImage();
  // Only pixels in exactly the text colour count. Smoothed edges are mixed with the bar colour and
  // drop out, so the limit of 20 is low. The scan covers the first 80 columns, far from the dart
  // at 276.
  int textPixels = 0;
  for (int y = 0; y < bar.height(); ++y)
    for (int x = 0; x < 80; ++x)
      if (bar.pixel(x, y) == kText) ++textPixels;
  EXPECT_GT(textPixels, 20);
}

TEST_F(CaptionPanelTest, ExpandingGrowsTheContentTurnsTheDartAndAsksFirst) {
  panel->SetExpanded(true);
  // A write raises only the question before expanding. The change event is missing here because it
  // reports clicks.
  EXPECT_EQ(events, (QVariantList{QStringLiteral("before"), QVariant::fromValue<QObject*>(panel)}));
  EXPECT_EQ(ContentHeight(), 120);
  EXPECT_EQ(DartAngle(), 90);
  EXPECT_FALSE(panel->DartControlEx->Collapsed());
  // Writing the current value raises nothing.
  events.clear();
  panel->SetExpanded(true);
  EXPECT_TRUE(events.isEmpty());
  panel->SetExpanded(false);
  // Collapsing by a write raises nothing at all, not even the question.
  EXPECT_TRUE(events.isEmpty());
  EXPECT_EQ(ContentHeight(), 0);
  EXPECT_EQ(DartAngle(), 0);
  panel->SetExpanded(false);
  EXPECT_TRUE(events.isEmpty());
}

TEST_F(CaptionPanelTest, WithoutContentHeightTheDartStillTurnsAndTheCallerIsAsked) {
  panel->ContentHeight = 0;
  panel->SetExpanded(true);
  // value(0) gives an invalid variant for an empty list, so a missing event fails the comparison
  // instead of reading past the end.
  EXPECT_EQ(events.value(0).toString(), QStringLiteral("before"));
  EXPECT_EQ(ContentHeight(), 0);
  EXPECT_EQ(DartAngle(), 90);
}

TEST_F(CaptionPanelTest, ClicksOnTheBarOrItsDartToggleItAndReport) {
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  // The point is halfway down the 28-unit bar and well left of the dart, so the bar itself
  // receives the click.
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(40, 14));
  EXPECT_TRUE(panel->Expanded());
  EXPECT_EQ(events, (QVariantList{QStringLiteral("before"), QVariant::fromValue<QObject*>(panel),
                                  QStringLiteral("change"), QVariant::fromValue<QObject*>(panel)}));
  events.clear();
  // The dart turns once, by its own click; the panel follows it.
  QTest::mouseClick(panel->DartControlEx->DartRectangle->Widget(), Qt::LeftButton, {}, QPoint(7, 10));
  // The click goes to the dart this time, and the panel must follow without turning it a second
  // time; a double turn would leave the angle at 90.
  EXPECT_FALSE(panel->Expanded());
  EXPECT_TRUE(panel->DartControlEx->Collapsed());
  EXPECT_EQ(DartAngle(), 0);
  EXPECT_EQ(ContentHeight(), 0);
  // Collapsing by click reports the change but does not ask first, so there is one event where
  // expanding gave two.
  EXPECT_EQ(events, (QVariantList{QStringLiteral("change"), QVariant::fromValue<QObject*>(panel)}));
  panel->SetCaption(QStringLiteral("Server"));
  EXPECT_EQ(panel->Caption(), QStringLiteral("Server"));
}

// --- the drop-down with a direction indicator

namespace {

// The fill, glyph and hover colours differ from each other and from black and white, so one pixel
// is enough to tell which state was painted.
constexpr TAlphaColor kFill = 0xFF2A96FF;
constexpr TAlphaColor kGlyph = 0xFFFFFF00;
constexpr TAlphaColor kOver = 0xFF1070D0;
constexpr TAlphaColor kWhite = 0xFFFFFFFF;
constexpr TAlphaColor kBlack = 0xFF000000;

class DirectionDropDownTest : public DartFixture {
 protected:
  void SetUp() override {
    DartFixture::SetUp();
    // The drop-down's parent is offset in the form, so placement works in form coordinates.
    dropParent = CreateRectangle(form.get(), Root(), 0xFFF8F8F8, 5, 7, 580, 380, nullptr);
    container = CreateRectangle(form.get(), Root(), 0xFFEEEEEE, 10, 10, 300, 100, nullptr);
    // The anchor sits at (100, 50) in a container at (10, 10), so it is at (110, 60) in the form.
    // The nesting makes a placement that forgets to convert coordinates fail.
    anchor = CreateRectangle(form.get(), container, 0xFFDDDDDD, 100, 50, 120, 21, nullptr);
    drop = std::make_unique<TDirectionDropDown>(form.get(), dropParent, 200, 150, container, 240, 52, kFill,
                                                kGlyph, kOver);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  // Frees the drop-down while the form and the rectangles it was given still exist.
  void TearDown() override { drop.reset(); }
  QImage Indicator() const { return drop->Indicator->grab().toImage(); }
  // Maps the corner into the form, so the result does not depend on the offset of the parent.
  QPointF DropInForm() const { return QPointF(drop->DropDown->mapTo(form.get(), QPoint(0, 0))); }

  FmxRectangle* dropParent = nullptr;
  FmxRectangle* container = nullptr;
  FmxRectangle* anchor = nullptr;
  std::unique_ptr<TDirectionDropDown> drop;
};

}  // namespace

TEST_F(DirectionDropDownTest, TheFourDirectionsTurnTheGlyph) {
  struct Case {
    TDartDirection Direction;
    float Angle;
  };
  // The glyph points left when it is not rotated, and each further quarter turn clockwise gives
  // top, right and bottom.
  for (const Case& c : {Case{DartDirectionLeft, 0}, Case{DartDirectionTop, 90}, Case{DartDirectionRight, 180},
                        Case{DartDirectionBottom, 270}}) {
    drop->SetDirection(c.Direction);
    EXPECT_EQ(drop->Glyph->RotationAngle(), c.Angle) << c.Direction;
    EXPECT_EQ(drop->Direction(), c.Direction);
  }
}

TEST_F(DirectionDropDownTest, OpeningPaintsTheIndicatorWhiteWithBlackAndClosingRestoresItsColours) {
  // Closed at first: pointing right in the configured colours, without a border.
  EXPECT_EQ(drop->Glyph->RotationAngle(), 180);
  QImage closed = Indicator();
  // Each point stands for one part of the indicator: (2, 2) for the background, (0, 8) and (8, 0)
  // for the left and top edges, and (8, 8) for the glyph in the middle. An edge in the fill colour
  // means that no border is drawn.
  EXPECT_EQ(closed.pixel(2, 2), kFill);
  EXPECT_EQ(closed.pixel(0, 8), kFill);
  EXPECT_EQ(closed.pixel(8, 8), kGlyph);
  Hover(drop->Indicator, true);
  EXPECT_EQ(Indicator().pixel(2, 2), kOver);
  Hover(drop->Indicator, false);
  EXPECT_EQ(Indicator().pixel(2, 2), kFill);

  drop->Open();
  EXPECT_TRUE(drop->IsOpen());
  EXPECT_EQ(drop->Glyph->RotationAngle(), 270);
  QImage open = Indicator();
  EXPECT_EQ(open.pixel(2, 2), kWhite);
  EXPECT_EQ(open.pixel(0, 8), kBlack);
  EXPECT_EQ(open.pixel(8, 0), kBlack);
  EXPECT_EQ(open.pixel(8, 8), kBlack);
  // The hover colour is fixed while open.
  Hover(drop->Indicator, true);
  EXPECT_EQ(Indicator().pixel(2, 2), kWhite);
  // Ends the hover before closing, so the colours read afterwards are those at rest.
  Hover(drop->Indicator, false);

  drop->Close();
  EXPECT_FALSE(drop->IsOpen());
  EXPECT_EQ(drop->Glyph->RotationAngle(), 180);
  QImage again = Indicator();
  EXPECT_EQ(again.pixel(2, 2), kFill);
  EXPECT_EQ(again.pixel(0, 8), kFill);
  EXPECT_EQ(again.pixel(8, 8), kGlyph);
  Hover(drop->Indicator, true);
  // Closing must bring back the hover colour too, not only the colours at rest.
  EXPECT_EQ(Indicator().pixel(2, 2), kOver);
}

TEST_F(DirectionDropDownTest, ShowsTwentyOneUnitsBelowItsAnchorLeftOrRightAligned) {
  drop->Anchor = anchor->Widget();
  drop->Show();
  EXPECT_TRUE(drop->IsOpen());
  // The anchor lies at (110, 60) of the form.
  EXPECT_EQ(DropInForm(), QPointF(110, 60 + 21));
  // The same place seen from the parent at (5, 7): 110 - 5 = 105 and 81 - 7 = 74.
  EXPECT_EQ(drop->DropDownRectangle()->BoundsRect().topLeft(), QPointF(110 - 5, 81 - 7));
  drop->RightAligned = true;
  drop->Show();
  // The right edges now match: the anchor ends at 110 + 120 = 230, and a drop-down 200 wide starts
  // at 30. Show was called while it was already open, so it has to place itself again.
  EXPECT_EQ(DropInForm(), QPointF(110 + 120 - 200, 81));
}

TEST_F(DirectionDropDownTest, WithoutAnAnchorItShowsAtTheMouseTwentyFourUnitsHigher) {
  const QPoint mouse = form->mapToGlobal(QPoint(300, 200));
  // The cursor function is a shared global. It is replaced only around Show and put back before
  // the check, so later tests get the real one.
  auto saved = GuiServices->GetCursorPos;
  GuiServices->GetCursorPos = [mouse](QPoint& P) {
    P = mouse;
    return true;
  };
  drop->Show();
  GuiServices->GetCursorPos = saved;
  EXPECT_EQ(DropInForm(), QPointF(300, 200 - 24));
}

TEST_F(DirectionDropDownTest, ItsEditHasTheFocusAfterShowingAndTheIndicatorTogglesIt) {
  form->activateWindow();
  // A widget has the keyboard focus only in the active window, so without this wait the focus
  // checks below could fail for no fault of the drop-down.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  drop->Anchor = anchor->Widget();
  QTest::mouseClick(drop->Indicator, Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_TRUE(drop->IsOpen());
  EXPECT_EQ(drop->Glyph->RotationAngle(), 270);
  EXPECT_TRUE(drop->Edit->hasFocus());
  EXPECT_EQ(QApplication::focusWidget(), drop->Edit);
  // The same click on the indicator now closes it, so the indicator must still be reachable while
  // the drop-down is open.
  QTest::mouseClick(drop->Indicator, Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_FALSE(drop->IsOpen());
  EXPECT_EQ(drop->Glyph->RotationAngle(), 180);
}
