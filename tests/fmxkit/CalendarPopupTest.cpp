// The date field: its parts for both frame kinds, the pop-up with its calendar (size, place,
// growth, today for an empty field, limits), the registry, a day chosen, typing, leaving the
// edit and the arrow-key steps of day, month and year by the caret position.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QTableView>
#include <QTest>
#include <memory>

#include "DateUtils.h"
#include "FmxCalendar.h"
#include "FmxForms.h"
#include "GlyphFolder.h"
#include "MyControlsCalendar.h"
#include "MyControlsDart.h"
#include "MyControlsUtils.h"

namespace {

// A pop-up of another kind that is open while registered.
class OtherPopup : public QObject, public IFmxPopup {
 public:
  // Registers from the constructor, so just creating the object makes it the open pop-up that a
  // field's SetExpanded finds in ActivePopupHelper.
  OtherPopup() { ActivePopupHelper.Set(this); }
  bool PopupIsOpen() const override { return true; }
  void ClosePopup() override {
    // A count instead of a flag lets a test tell one close from two.
    ++closed;
    // Gives up the registration itself. The object lives in an inner block of a test, and the
    // registry must not go on naming it after that block ends.
    ActivePopupHelper.Clear();
  }
  int closed = 0;
};

// deleteLater only posts an event, and these tests mostly run without an event loop. Delivering
// the posted DeferredDelete events for all receivers (nullptr) makes a QPointer check straight
// afterwards meaningful.
void FlushDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class CalendarPopupFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<FmxForm>();
    form->resize(500, 400);
  }
  // The field goes before the form it was built on. The registries are emptied last, so a pop-up
  // left behind by one test cannot be closed in the next.
  void TearDown() override {
    field.reset();
    form.reset();
    FlushDeletes();
    ActiveCalendarPopup.Clear();
    ActivePopupHelper.Clear();
  }
  // A Date of 0 makes an empty field, and an empty Family with Size 0 asks for the default font.
  // Each call replaces the previous field, so references and part pointers from an earlier Make
  // are dead afterwards.
  TCalendarPopup& Make(double Date, bool OhneRahmen = false, bool Rounded = false,
                       const QString& Family = QString(), float Size = 0) {
    // The numbers are left 20, top 30, width 150, pop-up height 200 and edit height 26. The frame
    // and pop-up sizes checked below come from them.
    field = std::make_unique<TCalendarPopup>(
        form.get(), form.get(), form->BaseRectangle(), 20, 30, 150, 200, 26, Date, Family, Size, 0xFFFF0000,
        TFontStyles(), [this](TCalendarPopup* Sender, double Day) { chosen << qMakePair(Sender, Day); },
        [this](TCalendarPopup* Sender) {
          // While the constructor runs, field does not yet hold the new object, so a change
          // reported from inside it would fail here. Building a field must therefore stay silent.
          EXPECT_EQ(Sender, field.get());
          ++changes;
        },
        OhneRahmen, Rounded, false);
    field->OnEmptyDate = [this](TCalendarPopup* Sender) {
      EXPECT_EQ(Sender, field.get());
      ++empties;
    };
    return *field;
  }
  // Opens the pop-up as the two timers would and lets the height animation run (duration 0).
  void Open() {
    // The timers are fired by hand in the order they depend on each other: the first builds
    // PopupForm and starts the second, which runs the growth. An ASSERT in this helper returns
    // from Open only, so the calling test still continues.
    field->SetExpanded(true);
    ASSERT_TRUE(field->TimerExpanded->isActive());
    field->TimerExpanded->OnTimer(field->TimerExpanded);
    ASSERT_FALSE(field->PopupForm.isNull());
    ASSERT_TRUE(field->TimerFloatAnimation->isActive());
    field->TimerFloatAnimation->OnTimer(field->TimerFloatAnimation);
  }
  // Looks the edit up on each call, so it follows the field of the latest Make.
  TEditEx* Edit() const { return field->FormEdit; }

  std::unique_ptr<FmxForm> form;
  std::unique_ptr<TCalendarPopup> field;
  QList<QPair<TCalendarPopup*, double>> chosen;
  int changes = 0;
  int empties = 0;
};

}  // namespace

TEST_F(CalendarPopupFixture, TheFieldIsAFrameWithTheEditAndTheArrow) {
  TCalendarPopup& framed = Make(EncodeDate(2025, 3, 4), false, true, "Verdana", 12);
  FmxRectangle* frame = framed.RectangleEdit;
  EXPECT_EQ(frame->BoundsRect(), QRectF(20, 30, 150, 26));
  EXPECT_EQ(frame->Fill().Color, 0xFFFFFFFFu);
  EXPECT_EQ(frame->Stroke().Kind, TBrushKind::Solid);
  EXPECT_EQ(frame->Stroke().Color, 0xFFC0C0C0u);
  EXPECT_FLOAT_EQ(frame->Stroke().Thickness, 0.5f);
  EXPECT_EQ(frame->XRadius(), 5);
  EXPECT_EQ(framed.NonBorderRectangle, nullptr);
  EXPECT_EQ(Edit()->Widget()->parentWidget(), frame->Widget());
  // The edit is inset in the 150 x 26 frame: 150 - 4 - 4 = 142 wide and 26 - 3 = 23 high.
  EXPECT_EQ(Edit()->BoundsRect(), QRectF(4, 1, 142, 23));
  EXPECT_EQ(Edit()->Text(), "04.03.2025");
  EXPECT_EQ(Edit()->font().family(), "Verdana");
  EXPECT_EQ(Edit()->font().pixelSize(), 12);
  // Make passes 0xFFFF0000 after the font size, yet the text is expected in black.
  EXPECT_EQ(Edit()->palette().color(QPalette::Text), QColor(Qt::black));
  FmxRectangle* arrow = framed.DartControlEx->DartRectangle;
  EXPECT_EQ(arrow->Widget()->parentWidget(), frame->Widget());
  // The 16 pixel arrow ends 3 before the right edge (150 - 16 - 3 = 131) and is centred
  // vertically: (26 - 16) / 2 = 5.
  EXPECT_EQ(arrow->BoundsRect(), QRectF(131, 5, 16, 16));
  EXPECT_EQ(framed.DartControlEx->FileName, GlyphFile("BlueDart.png"));
  EXPECT_TRUE(framed.DartControlEx->Collapsed());
  EXPECT_FALSE(framed.Expanded());

  // This destroys the first field, so frame is read anew below and framed and arrow must not be
  // used again.
  TCalendarPopup& bare = Make(0, true, false);
  frame = bare.RectangleEdit;
  EXPECT_EQ(frame->Stroke().Kind, TBrushKind::None);
  EXPECT_EQ(frame->XRadius(), 0);
  ASSERT_NE(bare.NonBorderRectangle, nullptr);
  // Without a border the edit sits in its own container, which ends at 4 + 123 = 127, four pixels
  // before the 131 where the framed field has its arrow.
  EXPECT_EQ(bare.NonBorderRectangle->BoundsRect(), QRectF(4, 1, 123, 23));
  EXPECT_EQ(Edit()->Widget()->parentWidget(), bare.NonBorderRectangle);
  EXPECT_EQ(Edit()->Align(), TAlignLayout::Client);
  EXPECT_EQ(Edit()->TextPrompt(), "Suchen");
  EXPECT_EQ(Edit()->StyleLookup(), "Edit2Style1");
  EXPECT_EQ(Edit()->Text(), "");
  EXPECT_EQ(Edit()->font().family(), "Calibri");
  EXPECT_EQ(Edit()->font().pixelSize(), 14);

  bare.SetEnabled(false);
  EXPECT_FALSE(bare.Enabled());
  EXPECT_FALSE(Edit()->isEnabled());
  bare.SetVisible(false);
  EXPECT_FALSE(bare.Visible());
  EXPECT_FALSE(frame->Visible());
}

TEST_F(CalendarPopupFixture, AnEmptyFieldOpensOnTodayBelowTheEditAndGrowsToItsHeight) {
  Make(0);
  form->show();
  // The pop-up is placed in global coordinates, so the window has to be on screen before it opens.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  EXPECT_EQ(field->TimerExpanded->Interval(), 100);
  EXPECT_EQ(field->TimerFloatAnimation->Interval(), 50);
  // The limits are set while the pop-up is closed, and the calendar built on opening must carry
  // them.
  field->MinDate = EncodeDate(2020, 1, 1);
  field->MaxDate = EncodeDate(2040, 12, 31);
  Open();
  FmxPopupForm* popup = field->PopupForm;
  EXPECT_TRUE(popup->isVisible());
  EXPECT_TRUE(popup->windowFlags().testFlag(Qt::Popup));
  // The offset undoes the edit's inset, so the pop-up lines up with the frame: 4 to the left is
  // the frame's left edge, and 1 + 23 + 2 = 26 is its bottom edge.
  EXPECT_EQ(popup->pos(), Edit()->mapToGlobal(QPoint(0, Edit()->height())) + QPoint(-4, 2));
  // The width of 233 does not follow the field's 150, while the height is the 200 given to Make.
  EXPECT_EQ(popup->size(), QSize(233, 200));
  FmxFloatAnimation* growth = field->FloatAnimation;
  ASSERT_NE(growth, nullptr);
  EXPECT_EQ(growth->PropertyName(), "Height");
  // The nominal duration is still reported although the run takes no time here, which is why the
  // full height could be checked right after Open.
  EXPECT_FLOAT_EQ(growth->Duration(), 0.3f);
  EXPECT_EQ(growth->easingCurve().type(), QEasingCurve::Linear);
  EXPECT_EQ(growth->StartValue, 0);
  EXPECT_EQ(growth->StopValue, 200);
  FmxCalendar* calendar = field->TMSFMXCalendar;
  ASSERT_NE(calendar, nullptr);
  EXPECT_TRUE(popup->isAncestorOf(calendar));
  EXPECT_EQ(calendar->height(), 200);
  EXPECT_EQ(calendar->SelectedDay(), Today());
  // Date() is the first day of the month shown, SelectedDay() the marked day. An empty field marks
  // today while its own text stays empty, as checked below.
  EXPECT_EQ(calendar->Date(), FirstDayOfMonth(Today()));
  EXPECT_EQ(calendar->StartDay(), Qt::Monday);
  EXPECT_TRUE(calendar->ShowWeekDays());
  EXPECT_FALSE(calendar->ShowWeekNumbers());
  EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1));
  EXPECT_EQ(calendar->maximumDate(), QDate(2040, 12, 31));
  EXPECT_EQ(calendar->locale().language(), QLocale::German);
  EXPECT_EQ(ActiveCalendarPopup.Get(), field.get());
  EXPECT_FALSE(field->DartControlEx->Collapsed());
  EXPECT_EQ(Edit()->Text(), "");

  // Writing the date moves the open calendar.
  field->SetDate(EncodeDate(2031, 8, 15));
  // 15 August 2031 lies inside the limits set above, so the day is taken as it is and the calendar
  // turns to 1 August.
  EXPECT_EQ(calendar->SelectedDay(), EncodeDate(2031, 8, 15));
  EXPECT_EQ(calendar->Date(), EncodeDate(2031, 8, 1));
  EXPECT_EQ(Edit()->Text(), "15.08.2031");
  // A date written by code is not reported as a change.
  EXPECT_EQ(changes, 0);
}

TEST_F(CalendarPopupFixture, TheArrowOpensAndTheRegistryCloses) {
  Make(EncodeDate(2025, 6, 1));
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  QTest::mouseClick(field->DartControlEx->DartRectangle->Widget(), Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_TRUE(field->Expanded());
  // The click starts the real 100 ms timer, so the pop-up has to be waited for, unlike in Open.
  QTRY_VERIFY_WITH_TIMEOUT(!field->PopupForm.isNull(), 2000);
  // A second QPointer watches the window after the field has let go of its own pointer.
  QPointer<FmxPopupForm> popup = field->PopupForm;
  EXPECT_EQ(ActiveCalendarPopup.Get(), field.get());

  EXPECT_TRUE(UnvisibleFleyingControls());
  EXPECT_FALSE(field->Expanded());
  EXPECT_TRUE(field->DartControlEx->Collapsed());
  EXPECT_EQ(ActiveCalendarPopup.Get(), nullptr);
  // The field's pointers must be null at once, while the window itself may live until the deferred
  // deletes are delivered.
  EXPECT_TRUE(field->PopupForm.isNull());
  EXPECT_TRUE(field->TMSFMXCalendar.isNull());
  FlushDeletes();
  EXPECT_TRUE(popup.isNull());
  // The return value tells whether something was closed, so a second call with nothing open gives
  // false.
  EXPECT_FALSE(UnvisibleFleyingControls());
}

TEST_F(CalendarPopupFixture, ExpandingClosesEveryPopupFirstAndReopensAnOpenOne) {
  Make(EncodeDate(2025, 6, 1));
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  {
    // The value stays, yet the other pop-up closes.
    OtherPopup other;
    field->SetExpanded(false);
    EXPECT_EQ(other.closed, 1);
    EXPECT_FALSE(field->TimerExpanded->isActive());
  }
  Open();
  QPointer<FmxPopupForm> first = field->PopupForm;
  // Setting true on an open field is not ignored: the old pop-up goes at once, Expanded stays true
  // and the timer is started for a new one.
  field->SetExpanded(true);
  EXPECT_TRUE(field->Expanded());
  EXPECT_TRUE(field->PopupForm.isNull());
  EXPECT_EQ(ActiveCalendarPopup.Get(), nullptr);
  EXPECT_TRUE(field->TimerExpanded->isActive());
  FlushDeletes();
  EXPECT_TRUE(first.isNull());
  field->TimerExpanded->OnTimer(field->TimerExpanded);
  ASSERT_FALSE(field->PopupForm.isNull());
  EXPECT_TRUE(field->PopupForm->isVisible());
  EXPECT_EQ(ActiveCalendarPopup.Get(), field.get());

  // Collapsing before the timer fired opens nothing.
  field->SetExpanded(false);
  EXPECT_FALSE(field->Expanded());
  field->SetExpanded(true);
  field->SetExpanded(false);
  // Fires the handler although the field has collapsed, as a late timer event would. It has to
  // look at the current state before it builds anything.
  field->TimerExpanded->OnTimer(field->TimerExpanded);
  EXPECT_TRUE(field->PopupForm.isNull());
  EXPECT_EQ(ActiveCalendarPopup.Get(), nullptr);
  EXPECT_TRUE(field->DartControlEx->Collapsed());
}

TEST_F(CalendarPopupFixture, ADayChosenInTheCalendarIsTakenAndClosesThePopup) {
  Make(EncodeDate(2025, 5, 15));
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  Open();
  FmxCalendar* calendar = field->TMSFMXCalendar;
  EXPECT_EQ(calendar->SelectedDay(), EncodeDate(2025, 5, 15));
  // The day grid is a table view inside the calendar, and the keys must go to it: Right moves from
  // 15 to 16 May, Return chooses that day.
  auto* days = calendar->findChild<QTableView*>();
  ASSERT_NE(days, nullptr);
  QTest::keyClick(days, Qt::Key_Right);
  QTest::keyClick(days, Qt::Key_Return);
  ASSERT_EQ(chosen.size(), 1);
  EXPECT_EQ(chosen[0].first, field.get());
  EXPECT_EQ(chosen[0].second, EncodeDate(2025, 5, 16));
  EXPECT_EQ(field->Date(), EncodeDate(2025, 5, 16));
  EXPECT_EQ(Edit()->Text(), "16.05.2025");
  // A chosen day is reported through the day callback alone, not as a change of the text too.
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(empties, 0);
  EXPECT_TRUE(field->PopupForm.isNull());
  EXPECT_FALSE(field->Expanded());
  EXPECT_EQ(ActiveCalendarPopup.Get(), nullptr);
  EXPECT_TRUE(field->DartControlEx->Collapsed());
}

TEST_F(CalendarPopupFixture, TypingTakesCompletedDatesAndReportsTextsThatAreNone) {
  Make(EncodeDate(2025, 5, 15));
  const double before = field->Date();
  QTest::keyClicks(Edit(), "abc");
  // One report for each of the three keys, since none of the texts on the way is a date. The last
  // good date is kept.
  EXPECT_EQ(empties, 3);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(field->Date(), before);

  Edit()->clear();
  // Clearing the edit may report by itself, so the counters start again after it.
  empties = changes = 0;
  QTest::keyClicks(Edit(), "0503");
  const int year = QDate::currentDate().year();
  EXPECT_EQ(field->Date(), EncodeDate(year, 3, 5));
  // At least one, because the test leaves open whether a shorter text on the way already counts as
  // a date.
  EXPECT_GE(changes, 1);
  // The text stays as typed until the edit is left.
  EXPECT_EQ(Edit()->Text(), "0503");
  const int changesBefore = changes;
  // The form is not shown in this test, so the loss of focus is sent to the edit directly.
  QFocusEvent leave(QEvent::FocusOut);
  QApplication::sendEvent(Edit(), &leave);
  EXPECT_EQ(Edit()->Text(), QStringLiteral("05.03.%1").arg(year));
  // Rewriting the text in full form keeps the same date and must not be reported.
  EXPECT_EQ(changes, changesBefore);
}

TEST_F(CalendarPopupFixture, ArrowKeysStepThePartUnderTheCaret) {
  struct Case {
    QDate date;
    int caret;
    Qt::Key key;
    QDate expected;
  };
  // Carets 0 to 2 step the day, 3 to 5 the month and 6 to 10 the year. Day and month wrap without
  // touching the larger part: 31.01. up gives 01.01., and December 2024 up gives January 2024. A
  // day the target month lacks is cut to its last: 31.03. with the month down gives 28.02., and
  // 29.02.2024 with the year up gives 28.02.2025.
  const Case cases[] = {
      {{2025, 1, 31}, 1, Qt::Key_Up, {2025, 1, 1}},     {{2025, 3, 1}, 0, Qt::Key_Down, {2025, 3, 31}},
      {{2025, 2, 27}, 2, Qt::Key_Up, {2025, 2, 28}},    {{2025, 2, 28}, 2, Qt::Key_Up, {2025, 2, 1}},
      {{2024, 12, 31}, 4, Qt::Key_Up, {2024, 1, 31}},   {{2025, 3, 31}, 3, Qt::Key_Down, {2025, 2, 28}},
      {{2025, 1, 10}, 5, Qt::Key_Down, {2025, 12, 10}}, {{2024, 2, 29}, 8, Qt::Key_Up, {2025, 2, 28}},
      {{2024, 2, 29}, 6, Qt::Key_Down, {2023, 2, 28}},  {{2025, 7, 4}, 10, Qt::Key_Down, {2024, 7, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qPrintable(c.date.toString(Qt::ISODate) + " caret " + QString::number(c.caret)));
    Make(DayCountOfDate(c.date));
    changes = 0;
    Edit()->setCursorPosition(c.caret);
    QTest::keyClick(Edit(), c.key);
    EXPECT_EQ(field->Date(), DayCountOfDate(c.expected));
    EXPECT_EQ(Edit()->Text(), c.expected.toString("dd.MM.yyyy"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(empties, 0);
    // Replacing a line edit's text puts the caret at the end, so the field has to restore it.
    // Otherwise the next key press would step the year.
    EXPECT_EQ(Edit()->cursorPosition(), c.caret);
  }
}

TEST_F(CalendarPopupFixture, OtherKeysAndPositionsDoNothing) {
  Make(EncodeDate(2025, 7, 4));
  // The trailing space makes the text 11 characters long, so that caret 11 exists and lies behind
  // the year, which ends at 10.
  Edit()->setText("04.07.2025 ");
  changes = empties = 0;
  Edit()->setCursorPosition(11);
  QTest::keyClick(Edit(), Qt::Key_Up);
  Edit()->setCursorPosition(1);
  QTest::keyClick(Edit(), Qt::Key_PageUp);
  EXPECT_EQ(field->Date(), EncodeDate(2025, 7, 4));
  EXPECT_EQ(changes, 0);
}

TEST_F(CalendarPopupFixture, AnEmptyFieldStepsFromToday) {
  Make(0);
  const QDate today = QDate::currentDate();
  Edit()->setCursorPosition(0);
  QTest::keyClick(Edit(), Qt::Key_Up);
  // Year and month come from today, but the day becomes 1 and not today's day plus one: on 14 June
  // the result is 1 June.
  EXPECT_EQ(field->Date(), EncodeDate(today.year(), today.month(), 1));
  EXPECT_EQ(changes, 1);
}

TEST_F(CalendarPopupFixture, FreeingAnOpenFieldTakesItsPopupAndPartsAlong) {
  Make(EncodeDate(2025, 6, 1));
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  Open();
  QPointer<FmxPopupForm> popup = field->PopupForm;
  // The form lives on in this test, so the frame can vanish only because the field removes it.
  QPointer<QWidget> frame = field->RectangleEdit->Widget();
  field.reset();
  FlushDeletes();
  EXPECT_TRUE(popup.isNull());
  EXPECT_TRUE(frame.isNull());
  EXPECT_EQ(ActiveCalendarPopup.Get(), nullptr);
  EXPECT_FALSE(UnvisibleFleyingControls());
}
