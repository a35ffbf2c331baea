// The progress bar (its filled part after writes of the range and the position, in whole percent
// steps and 64-bit arithmetic) and the colour field with its pop-up of the program's colour
// table: swatches, opening and closing, choosing, and colours that join the stored table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <ostream>

#include "ColorUtilsFMX.h"
#include "FileHandlerUtils.h"
#include "FmxForms.h"
#include "MyControlsColorPopup.h"
#include "MyControlsDart.h"
#include "MyControlsProgress.h"

namespace {

// Opaque white is compared against often, because a white swatch gets a frame where other colours
// get none.
constexpr TAlphaColor kWhite = 0xFFFFFFFF;
constexpr TAlphaColor kFrame = 0xFFC0C0C0;

// --- progress bar

struct ProgressCase {
  const char* Name;
  quint32 Min;
  quint32 Max;
  // The width of the whole bar, as passed to the constructor. It may be fractional, as the case
  // with 99.6 is.
  float Width;
  // Written in this order; -1 ends the list.
  qint64 Writes[4];
  // The expected width of the filled part in the same units as Width, not a percentage: 75 % of a
  // bar 200 wide is 150.
  float Filled;
};

// googletest finds this overload through the argument's namespace and prints the case's name in
// failure messages instead of a dump of the struct's bytes.
void PrintTo(const ProgressCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

class ProgressPanelTest : public ::testing::TestWithParam<ProgressCase> {};

// Each case sets the range first and then replays its writes, so what is checked is the width
// after the last write. With 3 of 0 to 300, 3 * 100 / 300 gives 1 %, and 1 % of 200 is 2.
TEST_P(ProgressPanelTest, FillsWholePercentStepsOfTheRange) {
  const ProgressCase& c = GetParam();
  FmxForm form;
  form.resize(400, 100);
  TProgressPanel panel(&form, form.BaseRectangle(), 10, 20, c.Width, 14, 0xFFE0E0E0, 0xFF2A96FF);
  panel.SetMin(c.Min);
  panel.SetMax(c.Max);
  for (qint64 value : c.Writes) {
    // The end mark is needed because unused places of the array are filled with 0, and 0 is a real
    // position: without the mark, {50, -1} would go on to write 0 and empty the bar.
    if (value < 0) break;
    // The list is signed to make room for the end mark; the cast goes back to the unsigned type of
    // the position.
    panel.SetProgress(static_cast<quint32>(value));
  }
  ASSERT_TRUE(panel.ProgressRectangle);
  EXPECT_FLOAT_EQ(panel.ProgressRectangle->Width(), c.Filled);
  // The filled part keeps its place and height; the background its size.
  EXPECT_EQ(panel.ProgressRectangle->Position(), QPointF(0, 0));
  EXPECT_FLOAT_EQ(panel.ProgressRectangle->Height(), 14);
  EXPECT_EQ(panel.Rectangle->BoundsRect(), QRectF(10, 20, c.Width, 14));
}

// The lambda at the end turns Name into the test's name, so each Name must be unique and consist
// of letters and digits. In the last case 99.6 becomes 100 before 1 of 4, 25 %, is taken from it,
// which gives 25 and not 24.9.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressPanelTest,
    ::testing::Values(ProgressCase{"HalfOfAHundred", 0, 100, 200, {50, -1}, 100},
                      ProgressCase{"AboveTheRangeChangesNothing", 0, 100, 200, {50, 101, -1}, 100},
                      ProgressCase{"OneOfThreeHundredIsZeroPercent", 0, 300, 200, {1, -1}, 0},
                      ProgressCase{"ThreeOfThreeHundredIsOnePercent", 0, 300, 200, {3, -1}, 2},
                      // 45,000,000 x 100 does not fit into 32 bits.
                      ProgressCase{
                          "LargeTransferShowsSeventyFivePercent", 0, 60000000, 200, {45000000, -1}, 150},
                      ProgressCase{"ZeroEmptiesTheBar", 0, 100, 200, {80, 0, -1}, 0},
                      // Measured from 0, not from Min: 150 of the range 200 is 75 %.
                      ProgressCase{"PositionIsMeasuredFromZero", 100, 300, 200, {150, -1}, 150},
                      ProgressCase{"EmptyRangeChangesNothing", 7, 7, 200, {-1}, 0},
                      // Unsigned: a Min above Max wraps round to a range near 2^32.
                      ProgressCase{"MinAboveMaxWraps", 10, 5, 200, {100000, -1}, 0},
                      // The bar's width is rounded before the percentage is taken.
                      ProgressCase{"RoundedBarWidth", 0, 4, 99.6f, {1, -1}, 25}),
    [](const ::testing::TestParamInfo<ProgressCase>& Info) { return std::string(Info.param.Name); });

// The bar has no separate update call: each setter has to compute the width anew from the range
// and the position stored so far, so the order of the writes must not matter.
TEST(ProgressPanel, RecalculatesOnEveryWriteOfTheRangeAndHidesItsRectangle) {
  FmxForm form;
  TProgressPanel panel(&form, form.BaseRectangle(), 0, 0, 200, 10, kWhite, 0xFF2A96FF);
  EXPECT_EQ(panel.Rectangle->Fill().Color, kWhite);
  EXPECT_EQ(panel.Rectangle->Stroke().Kind, TBrushKind::None);
  EXPECT_EQ(panel.ProgressRectangle->Fill().Color, 0xFF2A96FFu);
  EXPECT_EQ(panel.ProgressRectangle->Stroke().Kind, TBrushKind::None);
  // The filled part is a child widget of the background. Qt deletes children with their parent, so
  // deleting the background further down takes both away.
  EXPECT_EQ(panel.ProgressRectangle->Widget()->parentWidget(), panel.Rectangle.data());
  // Position first, range after: the bar follows each write.
  panel.SetProgress(30);
  // The range has not been set yet, so the position is stored but fills nothing.
  EXPECT_FLOAT_EQ(panel.ProgressRectangle->Width(), 0);
  panel.SetMax(60);
  // 30 of 60 is 50 %, half of the width of 200.
  EXPECT_FLOAT_EQ(panel.ProgressRectangle->Width(), 100);
  panel.SetMin(20);
  // The range shrinks to 60 - 20 = 40 while the position still counts from 0: 30 * 100 / 40 is 75
  // %, or 150.
  EXPECT_FLOAT_EQ(panel.ProgressRectangle->Width(), 150);

  EXPECT_TRUE(panel.Visible());
  panel.SetVisible(false);
  EXPECT_FALSE(panel.Visible());
  EXPECT_FALSE(panel.Rectangle->Visible());
  // Freed with its parent, the bar takes further writes without effect.
  delete panel.Rectangle.data();
  EXPECT_FALSE(panel.Visible());
  panel.SetProgress(10);
  panel.SetVisible(true);
}

// --- colour field

class ColorPopupTest : public ::testing::Test {
 protected:
  // ColorRows is shared by the whole program, and setting a colour can add to it. Resetting it
  // before each test gives the fixed table on which the row counts and swatch positions rely.
  void SetUp() override {
    ColorRows->Initialisize();
    form = std::make_unique<FmxForm>();
    form->resize(500, 400);
  }
  void TearDown() override {
    // The field goes before the form, so that its destructor runs while the form that holds its
    // widgets still exists.
    popup.reset();
    form.reset();
    // Closed pop-up windows are freed by a deferred delete, which waits for an event loop. None
    // runs here, so the pending deletes are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Colours added by a test must not reach tests that run later in the same process.
    ColorRows->Initialisize();
  }
  // Builds a field of 120 x 25 at (40, 30) with current colour 0xFF336699, last colour 0xFFCC0000
  // and a pop-up 200 wide. WithDialog decides whether a dialog callback is passed, and with it
  // whether the third swatch exists. Both callbacks capture the fixture and write to its lists.
  void Make(bool WithDialog, bool OhneRahmen = false) {
    popup = std::make_unique<TColorPopup>(
        form.get(), form.get(), nullptr, form->BaseRectangle(), 40, 30, 120, 25, 200, 999, 0xFF336699,
        0xFFCC0000, [this](TColorPopup* Sender, TAlphaColor Color) { chosen << qMakePair(Sender, Color); },
        OhneRahmen, QStringLiteral("Schriftfarbe"),
        WithDialog ? TNotifyEvent([this](TSender S) { dialogs << S.Object(); }) : nullptr);
  }
  // Clicks and the global position of the pop-up need a window that is really on the screen, so
  // this waits until it is exposed.
  void Show() {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  // Runs the pop-up's timers as they would fire: the open or close step, then the animation.
  void Open() {
    // Writing Expanded only starts the first timer; the pop-up window does not exist until that
    // timer's handler has run, and that handler starts the second timer. Calling both handlers
    // directly, in this order, saves waiting for the intervals.
    popup->SetExpanded(true);
    ASSERT_TRUE(popup->TimerExpanded->isActive());
    popup->TimerExpanded->OnTimer(popup->TimerExpanded.get());
    ASSERT_TRUE(popup->PopupForm);
    ASSERT_TRUE(popup->TimerFloatAnimation->isActive());
    popup->TimerFloatAnimation->OnTimer(popup->TimerFloatAnimation.get());
  }
  // The swatches of the open pop-up, row by row.
  QList<FmxRectangleWidget*> Swatches() const {
    // The order is that of the controls in the scroll box, so with twelve colours in the first
    // row, index 12 is the first colour of the second row. The pointers belong to the open pop-up
    // and must not be used after it has closed.
    QList<FmxRectangleWidget*> list;
    for (FmxControl* child : popup->ScrollBox->Content()->Controls())
      if (auto* swatch = dynamic_cast<FmxRectangleWidget*>(child)) list << swatch;
    return list;
  }
  // Sends the events straight to the widget, so the result does not depend on where the real mouse
  // pointer is. The three points of the enter event are its local, window and global positions.
  static void Hover(QWidget* Widget, bool Enter) {
    if (Enter) {
      QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
      QApplication::sendEvent(Widget, &enter);
    } else {
      QEvent leave(QEvent::Leave);
      QApplication::sendEvent(Widget, &leave);
    }
  }
  // Counts the colours over all rows. Comparing it before and after a call shows whether a colour
  // was added, whichever row took it.
  int TableCount() const {
    int count = 0;
    for (int i = 0; i < ColorRows->Count(); ++i) count += ColorRows->GetItem(i)->ColorItems.Count();
    return count;
  }

  // Declared before popup, so that even without TearDown the members are destroyed in the right
  // order: the field first, then its form.
  std::unique_ptr<FmxForm> form;
  std::unique_ptr<TColorPopup> popup;
  // What the field reported, in order, with the sender. An empty list proves that no choice was
  // reported.
  QList<QPair<TColorPopup*, TAlphaColor>> chosen;
  // The senders of requests for the colour dialog, kept apart from the chosen colours.
  QList<TObject*> dialogs;
};

TEST_F(ColorPopupTest, TheFieldShowsTheLastAndTheCurrentColourAndTheArrow) {
  Make(false);
  ASSERT_TRUE(popup->Rectangle);
  EXPECT_EQ(popup->Rectangle->BoundsRect(), QRectF(40, 30, 120, 25));
  EXPECT_EQ(popup->Rectangle->Fill().Color, kWhite);
  EXPECT_EQ(popup->Rectangle->Stroke().Kind, TBrushKind::Solid);
  EXPECT_EQ(popup->Rectangle->Stroke().Color, kFrame);
  EXPECT_FLOAT_EQ(popup->Rectangle->Stroke().Thickness, 0.5f);
  EXPECT_FLOAT_EQ(popup->Rectangle->XRadius(), 5);

  ASSERT_TRUE(popup->LastColorRectangle);
  // The swatches are 13 wide with gaps of 4, so they start at 5, 5 + 13 + 4 = 22 and, with a
  // dialog, 39. A top of 6 centres them in the height of 25.
  EXPECT_EQ(popup->LastColorRectangle->BoundsRect(), QRectF(5, 6, 13, 13));
  EXPECT_EQ(popup->LastColorRectangle->Fill().Color, 0xFFCC0000u);
  EXPECT_EQ(popup->LastColorRectangle->Hint(), QStringLiteral("Letzte Auswahl"));
  EXPECT_TRUE(popup->LastColorRectangle->ShowHint());
  ASSERT_TRUE(popup->ActiveColorRectangle);
  EXPECT_EQ(popup->ActiveColorRectangle->BoundsRect(), QRectF(22, 6, 13, 13));
  EXPECT_EQ(popup->ActiveColorRectangle->Fill().Color, 0xFF336699u);
  EXPECT_EQ(popup->ActiveColorRectangle->Stroke().Kind, TBrushKind::None);
  EXPECT_EQ(popup->ActiveColorRectangle->Hint(), QStringLiteral("Schriftfarbe"));
  EXPECT_FALSE(popup->AlternateColorRectangle);
  EXPECT_EQ(popup->Color(), 0xFF336699u);

  // The arrow: a dart aligned to the right with top and right margins 5, closed.
  ASSERT_TRUE(popup->DartControlEx && popup->DartControlEx->DartRectangle);
  FmxRectangle* area = popup->DartControlEx->DartRectangle;
  EXPECT_EQ(area->Align(), TAlignLayout::Right);
  EXPECT_EQ(area->Margins(), (TBounds{0, 5, 5, 0}));
  // The right margin and the width of 17 put the arrow at 98. The top margin of 5 leaves 20 of the
  // field's height of 25.
  EXPECT_EQ(area->BoundsRect(), QRectF(120 - 5 - 17, 5, 17, 20));
  EXPECT_TRUE(popup->DartControlEx->Collapsed());

  // Both timers exist, without owner, stopped, at 100 and 50 ms.
  EXPECT_EQ(popup->TimerExpanded->parent(), nullptr);
  EXPECT_EQ(popup->TimerExpanded->interval(), 100);
  EXPECT_FALSE(popup->TimerExpanded->isActive());
  EXPECT_EQ(popup->TimerFloatAnimation->interval(), 50);
  EXPECT_FALSE(popup->TimerFloatAnimation->isActive());

  popup->SetOwnlyOneColorRectangle();
  // The single swatch covers the place of both: from 5 to the old right edge at 22 + 13 = 35,
  // which is 30 wide.
  EXPECT_EQ(popup->ActiveColorRectangle->BoundsRect(), QRectF(5, 6, 30, 13));

  popup->SetEnabled(false);
  EXPECT_FALSE(popup->Enabled());
  popup->SetVisible(false);
  EXPECT_FALSE(popup->Visible());
}

TEST_F(ColorPopupTest, WithoutFrameAndWithTheColourDialogSwatch) {
  Make(true, true);
  EXPECT_EQ(popup->Rectangle->Stroke().Kind, TBrushKind::None);
  ASSERT_TRUE(popup->AlternateColorRectangle);
  FmxRectangleWidget* swatch = popup->AlternateColorRectangle;
  EXPECT_EQ(swatch->BoundsRect(), QRectF(39, 6, 13, 13));
  EXPECT_EQ(swatch->Fill().Color, kWhite);
  EXPECT_EQ(swatch->Stroke().Kind, TBrushKind::Solid);
  EXPECT_EQ(swatch->Stroke().Color, kFrame);
  EXPECT_EQ(swatch->Hint(), QStringLiteral("Farbdialog öffnen"));
  // Its picture: three lines of thickness 2 that let clicks through.
  const QList<FmxControl*> lines = swatch->Controls();
  ASSERT_EQ(lines.size(), 3);
  const TAlphaColor colors[] = {0xFFFADDD8, 0xFFF5E9B4, 0xFFCAF5ED};
  for (int i = 0; i < 3; ++i) {
    auto* line = dynamic_cast<FmxLine*>(lines[i]);
    ASSERT_NE(line, nullptr);
    // The lines lie at heights 2, 6 and 10. Their width of 9 leaves 2 free on both sides of the 13
    // wide swatch.
    EXPECT_EQ(line->Position(), QPointF(2, 2 + 4 * i));
    EXPECT_FLOAT_EQ(line->Width(), 9);
    EXPECT_FLOAT_EQ(line->Stroke().Thickness, 2);
    EXPECT_EQ(line->Stroke().Color, colors[i]);
    EXPECT_FALSE(line->HitTest());
  }
  Show();
  // The point (6, 6) lies on the middle line, so the swatch gets this click only because the lines
  // are left out of hit testing.
  QTest::mouseClick(swatch, Qt::LeftButton, {}, QPoint(6, 6));
  EXPECT_EQ(dialogs, (QList<TObject*>{popup.get()}));
  // Asking for the dialog is not a choice: the colour callback stays silent.
  EXPECT_TRUE(chosen.isEmpty());
}

// The height follows from the table: 4 above the first row, 15 for each row and 2 below, so 4 + 8
// * 15 + 2 = 126. Its width is the one given to the constructor.
TEST_F(ColorPopupTest, ATableOfEightRowsGivesAPopupOneHundredAndTwentySixHigh) {
  ASSERT_EQ(ColorRows->Count(), 8);
  Make(false);
  Show();
  Open();
  FmxPopupForm* form2 = popup->PopupForm;
  EXPECT_TRUE(form2->isVisible());
  EXPECT_TRUE(form2->windowFlags().testFlag(Qt::Popup));
  EXPECT_FALSE(popup->DartControlEx->Collapsed());
  // Below the field, one unit further down.
  EXPECT_EQ(form2->pos(), popup->Rectangle->mapToGlobal(QPoint(0, 25)) + QPoint(0, 1));
  EXPECT_EQ(form2->size(), QSize(200, 126));
  ASSERT_TRUE(popup->RectanglePopup);
  EXPECT_FLOAT_EQ(popup->RectanglePopup->Height(), 126);
  EXPECT_EQ(popup->RectanglePopup->Stroke().Color, kFrame);
  EXPECT_FLOAT_EQ(popup->RectanglePopup->Stroke().Thickness, 0.2f);
  EXPECT_EQ(popup->ScrollBox->Margins().Top, 0);
  EXPECT_EQ(popup->ScrollBox->Margins().Right, 0);
  ASSERT_TRUE(popup->FloatAnimation);
  EXPECT_EQ(popup->FloatAnimation->PropertyName(), QStringLiteral("Height"));
  EXPECT_FLOAT_EQ(popup->FloatAnimation->Duration(), 0.3f);
  EXPECT_FLOAT_EQ(popup->FloatAnimation->StopValue, 126);
  // The swatches lie on white, beside them and below the last row; the scroll bars that the
  // growing pop-up showed are gone once the queued events ran.
  QCoreApplication::processEvents();
  const QImage picture = form2->grab().toImage();
  // A row of twelve swatches ends at 5 + 11 * 15 + 13 = 183, so x = 192 lies to the right of it.
  EXPECT_EQ(picture.pixel(192, 60), kWhite);
  // The last row starts at 4 + 7 * 15 = 109 and ends at 122, so y = 123 is just below it.
  EXPECT_EQ(picture.pixel(100, 123), kWhite);

  // One swatch per colour, row i and colour j at (5 + 15 j, 4 + 15 i).
  const QList<FmxRectangleWidget*> swatches = Swatches();
  ASSERT_EQ(swatches.size(), TableCount());
  // A running index over all rows, because it must not assume that the rows are equally long.
  int k = 0;
  for (int i = 0; i < ColorRows->Count(); ++i) {
    const TColorItems& items = ColorRows->GetItem(i)->ColorItems;
    for (int j = 0; j < items.Count(); ++j, ++k) {
      SCOPED_TRACE(QStringLiteral("row %1 colour %2").arg(i).arg(j).toStdString());
      EXPECT_EQ(swatches[k]->BoundsRect(), QRectF(5 + 15 * j, 4 + 15 * i, 13, 13));
      EXPECT_EQ(swatches[k]->Fill().Color, items.GetItem(j)->Color());
      // The swatch carries its colour in Tag as well as in its fill, so both have to agree with
      // the table.
      EXPECT_EQ(static_cast<TAlphaColor>(swatches[k]->Tag), items.GetItem(j)->Color());
      // On the white pop-up a white swatch could not be seen without a frame.
      const bool white = items.GetItem(j)->Color() == kWhite;
      EXPECT_EQ(swatches[k]->Stroke().Kind, white ? TBrushKind::Solid : TBrushKind::None);
    }
  }
}

TEST_F(ColorPopupTest, HoveringASwatchFramesItDottedAndLeavingTakesTheFrameAway) {
  Make(false);
  Show();
  Open();
  const QList<FmxRectangleWidget*> swatches = Swatches();
  // The first row starts black, white.
  FmxRectangleWidget* black = swatches[0];
  FmxRectangleWidget* white = swatches[1];
  ASSERT_EQ(white->Fill().Color, kWhite);
  Hover(black, true);
  EXPECT_EQ(black->Stroke().Kind, TBrushKind::Solid);
  EXPECT_EQ(black->Stroke().Color, 0xFF000000u);
  EXPECT_EQ(black->Stroke().Dash, TStrokeDash::Dot);
  Hover(black, false);
  EXPECT_EQ(black->Stroke().Kind, TBrushKind::None);
  Hover(white, true);
  EXPECT_EQ(white->Stroke().Dash, TStrokeDash::Dot);
  Hover(white, false);
  // A white swatch keeps a frame, as it had before.
  EXPECT_EQ(white->Stroke().Kind, TBrushKind::Solid);
  EXPECT_EQ(white->Stroke().Color, kFrame);
  // Leaving has to put back the dash as well as the colour; otherwise the white swatch would keep
  // a dotted frame.
  EXPECT_EQ(white->Stroke().Dash, TStrokeDash::Solid);
}

TEST_F(ColorPopupTest, ChoosingASwatchSetsBothColoursReportsAndCloses) {
  Make(false);
  Show();
  Open();
  // A QPointer becomes null when its object is deleted, which is how the test sees that the window
  // was really freed.
  QPointer<FmxPopupForm> open = popup->PopupForm;
  // Fourth colour of the second row, given twelve colours in the first.
  FmxRectangleWidget* swatch = Swatches()[1 * 12 + 3];
  const TAlphaColor color = swatch->Fill().Color;
  const int before = TableCount();
  QTest::mouseClick(swatch, Qt::LeftButton, {}, QPoint(6, 6));
  EXPECT_EQ(chosen, (QList<QPair<TColorPopup*, TAlphaColor>>{qMakePair(popup.get(), color)}));
  EXPECT_EQ(popup->Color(), color);
  EXPECT_EQ(popup->LastColor, color);
  EXPECT_EQ(popup->ActiveColorRectangle->Fill().Color, color);
  EXPECT_EQ(popup->LastColorRectangle->Fill().Color, color);
  // A colour of the table is not added again.
  EXPECT_EQ(TableCount(), before);
  // Expanded reads false straight after the click, while the window itself is freed only by the
  // deferred delete sent next.
  EXPECT_FALSE(popup->Expanded());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(open.isNull());
  EXPECT_FALSE(popup->PopupForm);
  EXPECT_TRUE(popup->DartControlEx->Collapsed());
  // The close step of the timer finds nothing more to do.
  popup->TimerExpanded->OnTimer(popup->TimerExpanded.get());
  EXPECT_TRUE(popup->DartControlEx->Collapsed());
}

// This swatch works with the pop-up closed. Unlike a swatch of the table, it hands its colour to
// the callback but leaves the field's own current colour as it was.
TEST_F(ColorPopupTest, TheLastColourSwatchReportsTheLastColourAndKeepsTheCurrentOne) {
  Make(false);
  Show();
  QTest::mouseClick(popup->LastColorRectangle, Qt::LeftButton, {}, QPoint(6, 6));
  EXPECT_EQ(chosen,
            (QList<QPair<TColorPopup*, TAlphaColor>>{qMakePair(popup.get(), TAlphaColor(0xFFCC0000))}));
  EXPECT_EQ(popup->Color(), 0xFF336699u);
  EXPECT_EQ(popup->ActiveColorRectangle->Fill().Color, 0xFF336699u);
  EXPECT_FALSE(popup->Expanded());
}

TEST_F(ColorPopupTest, AClickOutsideTheOpenPopupClosesItAndExpandedReadsFalse) {
  Make(false);
  Show();
  Open();
  QPointer<FmxPopupForm> open = popup->PopupForm;
  // Qt hands a press outside an open pop-up to the pop-up, which closes.
  QTest::mouseClick(open, Qt::LeftButton, {}, QPoint(-30, -30));
  EXPECT_FALSE(popup->Expanded());
  EXPECT_TRUE(popup->DartControlEx->Collapsed());
  // The field lets go of the window when it closes, before the deferred delete is sent, so it
  // holds no pointer to a window about to vanish.
  EXPECT_FALSE(popup->PopupForm);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(open.isNull());
  EXPECT_TRUE(chosen.isEmpty());
  // It opens again afresh.
  Open();
  EXPECT_TRUE(popup->PopupForm->isVisible());
}

TEST_F(ColorPopupTest, ArrowAndDoubleClicksOpenThePopup) {
  Make(false);
  Show();
  QTest::mouseClick(popup->DartControlEx->DartRectangle->Widget(), Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_TRUE(popup->Expanded());
  // The click has only started the timer, so no window is open yet. That lets the test set
  // Expanded back and try the next way of opening.
  EXPECT_TRUE(popup->TimerExpanded->isActive());
  popup->SetExpanded(false);
  QTest::mouseDClick(popup->ActiveColorRectangle, Qt::LeftButton, {}, QPoint(6, 6));
  EXPECT_TRUE(popup->Expanded());
  popup->SetExpanded(false);
  // The point lies on the bare field: the second swatch ends at 35 and the arrow starts at 98.
  QTest::mouseDClick(popup->Rectangle, Qt::LeftButton, {}, QPoint(60, 12));
  EXPECT_TRUE(popup->Expanded());
}

TEST_F(ColorPopupTest, WritingExpandedFalseClosesAnOpenPopup) {
  Make(false);
  Show();
  Open();
  QPointer<FmxPopupForm> open = popup->PopupForm;
  popup->SetExpanded(false);
  // Closing by a write goes through the same timer as opening: the handler looks at Expanded and
  // here takes the closing step.
  popup->TimerExpanded->OnTimer(popup->TimerExpanded.get());
  EXPECT_TRUE(popup->DartControlEx->Collapsed());
  EXPECT_FALSE(popup->PopupForm);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(open.isNull());
}

TEST_F(ColorPopupTest, FreeingTheFieldWhileItsPopupIsOpenClosesThePopup) {
  Make(false);
  Show();
  Open();
  QPointer<FmxPopupForm> open = popup->PopupForm;
  // The destructor has to close the window itself, since no timer of the field is left to do it.
  popup.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(open.isNull());
}

// Follows a new colour through the table, the file and back into a pop-up. The field is built
// before the table is reloaded and the pop-up opened after it, so the swatches must be made on
// opening and not in the constructor.
TEST_F(ColorPopupTest, AColourTheTableLacksIsAddedOnceAndOfferedAfterTheTableFileWasLoadedAgain) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  FileHandler->DatabasePath = dir.path();
  FileHandler->RunningAsService = [] { return false; };
  FileHandler->LoadClasses();
  // The folder is still empty, so loading has to leave the table as it was reset.
  ASSERT_EQ(ColorRows->Count(), 8);
  const int before = TableCount();

  Make(false);
  constexpr TAlphaColor kNew = 0xFF123457;
  ASSERT_EQ(ColorRows->ColorItemOfColor(kNew), nullptr);
  // The first call adds the colour; the second finds it in the table and adds nothing.
  popup->SetColor(kNew);
  popup->SetColor(kNew);
  EXPECT_EQ(TableCount(), before + 1);
  ASSERT_NE(ColorRows->ColorItemOfColor(kNew), nullptr);
  // White is framed on the white field; other colours are not.
  popup->SetColor(kWhite);
  EXPECT_EQ(popup->ActiveColorRectangle->Stroke().Kind, TBrushKind::Solid);
  // White is already in the table, so the count stays at one more than before.
  EXPECT_EQ(TableCount(), before + 1);
  popup->SetColor(kNew);
  EXPECT_EQ(popup->ActiveColorRectangle->Stroke().Kind, TBrushKind::None);

  FileHandler->SaveClasses();
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("ColorItems.bin"))));
  // Takes the colour out of memory, so that its return after loading can come only from the file.
  ColorRows->Initialisize();
  ASSERT_EQ(ColorRows->ColorItemOfColor(kNew), nullptr);
  FileHandler->LoadClasses();
  // The handler is shared too. Its settings are put back before the next ASSERT, which would leave
  // the test at once on failure.
  FileHandler->DatabasePath.clear();
  FileHandler->RunningAsService = nullptr;
  ASSERT_NE(ColorRows->ColorItemOfColor(kNew), nullptr);

  // A ninth row, started by the new colour, in a pop-up one row higher.
  ASSERT_EQ(ColorRows->Count(), 9);
  Show();
  Open();
  // Nine rows: 4 + 9 * 15 + 2 = 141.
  EXPECT_EQ(popup->PopupForm->height(), 141);
  const QList<FmxRectangleWidget*> swatches = Swatches();
  ASSERT_EQ(swatches.size(), before + 1);
  EXPECT_EQ(swatches.last()->Fill().Color, kNew);
  EXPECT_EQ(swatches.last()->BoundsRect(), QRectF(5, 4 + 15 * 8, 13, 13));
}

}  // namespace
