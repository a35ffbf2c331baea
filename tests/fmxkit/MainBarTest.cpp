// The main bar: its surface and dart, the dressing of the buttons, the layout of the header,
// the buttons and the bottom list, the two levels with the dart, selection and hover colours,
// the look-ups, the caption painter and rebuilding.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QTest>
#include <memory>
#include <vector>

#include "FmxForms.h"
#include "MainBarUtils.h"

namespace {

// Checks the main bar on a real, shown form that the fixture builds anew for each test. A test
// adds buttons to the bar's upper or bottom list, or to a button's own list for the second level,
// and then calls Build, which creates the controls and places them. After that it clicks, selects
// or sends enter and leave events and reads back bounds, fills and the recorded callbacks.
// Settings such as fonts, heights and visibility are made before Build, since that is when they
// reach the controls. The colours differ from each other, so a fill tells which state a button is
// in.
constexpr TAlphaColor kBar = 0xFF1E1E1E;
constexpr TAlphaColor kButton = 0xFF282828;
constexpr TAlphaColor kOver = 0xFF574C54;
constexpr TAlphaColor kLine = 0xFF5C5C5C;
constexpr TAlphaColor kFont = 0xFFFFFFFF;
constexpr TAlphaColor kDisabled = 0xFFC0C0C0;

// Holds the form, the bar on it and a record of the bar's two callbacks. The bar is a plain
// pointer owned by the form, so it must not be used once the form is gone.
class MainBarTest : public ::testing::Test {
 protected:
  // Leaves a styled but empty bar on an exposed window: no buttons are in its lists and Build has
  // not run. One test calls this again to start over in the middle of its body.
  void SetUp() override {
    // The pointer stays off the bar: hovering changes the fills.
    QCursor::setPos(1900, 1070);
    // On a repeated call this assignment destroys the former form; the bar pointer is replaced two
    // lines further on, before anything reads it.
    form = std::make_unique<FmxForm>();
    form->resize(600, 800);
    bar = new TMainBar(form.get(), form->BaseRectangle(), 200, kBar, kButton, kOver, kLine);
    bar->FontName = QStringLiteral("Calibri");
    bar->FontSize = 16;
    bar->FontColor = kFont;
    bar->FontStyles = fsBold;
    // Records the buttons in the order their commands ran, so a test can tell both that a click
    // got through and that it ran once.
    bar->MainBarOnExecute = [this](TMainBar* Sender, TMainButton* Button) {
      EXPECT_EQ(Sender, bar);
      executed.push_back(Button);
    };
    bar->MainDartOnExecute = [this](TMainBar* Sender, TMainDart* Dart) {
      EXPECT_EQ(Sender, bar);
      EXPECT_EQ(Dart, bar->MainDart.get());
      ++dartEvents;
    };
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  // Controls released with a deferred delete go when that event is handled, and no event loop
  // returns between tests to do it. Sending the events here keeps leftovers out of the next test.
  void TearDown() override {
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Gives the new button its texts but no controls: its Rectangle and Line can be used only after
  // the bar has been initialised.
  static TMainButton* Add(TMainButtons* List, const QString& Caption, const QByteArray& ID) {
    TMainButton* button = List->Add();
    button->Caption = Caption;
    button->SetID(ID);
    return button;
  }
  // The order matters: the first call creates the rectangles and lines, the second gives them
  // their places. Although it is handed the upper list alone, the header and the bottom list have
  // their bounds afterwards too.
  void Build() {
    bar->InitialisizeButtons();
    bar->ArangeButtons(bar->MainButtons);
  }
  static QRectF Bounds(const TMainButton* Button) { return Button->Rectangle->BoundsRect(); }
  // Delivers the enter or leave event straight to the widget without moving the real pointer.
  // sendEvent returns after the event was handled, so the fill can be read on the next line.
  static void Hover(QWidget* Widget, bool Enter) {
    if (Enter) {
      QEnterEvent event(QPointF(5, 5), QPointF(5, 5), Widget->mapToGlobal(QPointF(5, 5)));
      QApplication::sendEvent(Widget, &event);
    } else {
      QEvent event(QEvent::Leave);
      QApplication::sendEvent(Widget, &event);
    }
  }
  // Paints the button's rectangle into an image, so pixel positions count from the button's own
  // top left corner, not from the bar's.
  QImage Shot(const TMainButton* Button) const { return Button->Rectangle->grab().toImage(); }

  std::unique_ptr<FmxForm> form;
  TMainBar* bar = nullptr;
  std::vector<TMainButton*> executed;
  int dartEvents = 0;
};

TEST_F(MainBarTest, TheBarIsADarkColumnAtTheLeftWithTheDartAndAnEmptyHeader) {
  ASSERT_TRUE(bar->Rectangle);
  EXPECT_EQ(bar->parent(), form.get());
  EXPECT_EQ(bar->Rectangle->Align(), TAlignLayout::MostLeft);
  // The bar was created with a width alone; its height of 800 comes from the form through the
  // alignment.
  EXPECT_EQ(bar->Rectangle->BoundsRect(), QRectF(0, 0, 200, 800));
  EXPECT_EQ(bar->Rectangle->Fill().Color, kBar);
  EXPECT_EQ(bar->Rectangle->Stroke().Kind, TBrushKind::None);
  EXPECT_EQ(bar->ButtonLeftOffset, 0);
  EXPECT_EQ(bar->ButtonWidth, 200);
  EXPECT_EQ(bar->ButtonDistance, 1);
  EXPECT_EQ(bar->MenuLevel, 0);
  EXPECT_EQ(bar->ParentMainButton, nullptr);
  // Counts cannot be negative, so a sum of zero means that both lists are empty.
  EXPECT_EQ(bar->MainButtons->Count() + bar->MainButtonsBottom->Count(), 0);
  EXPECT_EQ(bar->MainButtons->Parent, static_cast<TObject*>(bar));
  EXPECT_EQ(bar->HeaderMainButton->GetMainBar(), bar);

  FmxPath* dart = bar->MainDart->Dart;
  ASSERT_TRUE(dart);
  EXPECT_EQ(dart->parentWidget(), bar->Rectangle.data());
  EXPECT_EQ(dart->BoundsRect(), QRectF(1, 100, 14, 14));
  EXPECT_EQ(dart->Fill().Color, 0xFFFFFFFFu);
  EXPECT_EQ(dart->Stroke().Kind, TBrushKind::None);
  // A triangle pointing left.
  EXPECT_EQ(dart->Data().elementAt(0).x, 0);
  EXPECT_EQ(dart->Data().elementAt(0).y, 10);
  // The box reaches from y 4 to y 16, so the first point at (0, 10) lies halfway down its left
  // edge: that is the tip.
  EXPECT_EQ(dart->Data().boundingRect(), QRectF(0, 4, 10, 12));
  EXPECT_EQ(bar->MainDart->ColorAnimationDartEnter->StopValue, 0xFFA9A9A9u);
  EXPECT_EQ(bar->MainDart->ColorAnimationDartExit->StopValue, 0xFFFFFFFFu);
  // The dart's hover animations stay off until the buttons are initialised, so an unfinished bar
  // does not react to the pointer.
  EXPECT_FALSE(bar->MainDart->ColorAnimationDartEnter->Enabled());
  Build();
  EXPECT_TRUE(bar->MainDart->ColorAnimationDartEnter->Enabled());
  EXPECT_TRUE(bar->MainDart->ColorAnimationDartExit->Enabled());
}

// Runs the first step of Build alone, to separate what dressing does from what arranging does. The
// buttons cover each place one can have: header, upper list, nested list and bottom list, plus one
// made invisible.
TEST_F(MainBarTest, InitialisingDressesEveryButtonInTheBarsLookAndHidesTheInvisibleOnes) {
  TMainButton* mails = Add(bar->MainButtons, QStringLiteral("Mails"), "M");
  TMainButton* deep = Add(mails->MainButtons, QStringLiteral("Tief"), "T");
  TMainButton* hidden = Add(bar->MainButtons, QStringLiteral("Versteckt"), "V");
  hidden->Visible = false;
  TMainButton* quit = Add(bar->MainButtonsBottom, QStringLiteral("Beenden"), "B");
  bar->InitialisizeButtons();
  for (TMainButton* button : {bar->HeaderMainButton.get(), mails, deep, hidden, quit}) {
    SCOPED_TRACE(button->Caption.toStdString());
    ASSERT_TRUE(button->Rectangle && button->Line);
    EXPECT_EQ(button->Rectangle->parentWidget(), bar->Rectangle.data());
    EXPECT_EQ(button->Line->parentWidget(), bar->Rectangle.data());
    EXPECT_EQ(button->Rectangle->Fill().Color, kButton);
    EXPECT_EQ(button->Rectangle->Stroke().Kind, TBrushKind::None);
    EXPECT_FLOAT_EQ(button->Rectangle->Height(), 50);
    EXPECT_EQ(button->FontName, QStringLiteral("Calibri"));
    EXPECT_EQ(button->FontSize, 16);
    EXPECT_EQ(button->FontColor, kFont);
    EXPECT_EQ(button->FontStyles, TFontStyles(fsBold));
    EXPECT_EQ(button->ColorAnimationEnter->PropertyName(), QStringLiteral("Fill.Color"));
    EXPECT_EQ(button->ColorAnimationEnter->Trigger, QStringLiteral("IsMouseOver=true"));
    // The two animations mirror each other: entering runs from the button colour to the hover
    // colour, and leaving runs back.
    EXPECT_EQ(button->ColorAnimationEnter->StartValue, kButton);
    EXPECT_EQ(button->ColorAnimationEnter->StopValue, kOver);
    EXPECT_EQ(button->ColorAnimationExit->Trigger, QStringLiteral("IsMouseOver=false"));
    EXPECT_EQ(button->ColorAnimationExit->StartValue, kOver);
    EXPECT_EQ(button->ColorAnimationExit->StopValue, kButton);
    EXPECT_TRUE(button->ColorAnimationEnter->Enabled() && button->ColorAnimationExit->Enabled());
    EXPECT_EQ(button->Line->Stroke().Color, kLine);
    // At this stage the nested button is visible as well, since its own flag is set; arranging is
    // what hides the second level.
    EXPECT_EQ(button->Rectangle->Visible(), button->Visible);
    // Holds for the invisible button too: dressing hides its rectangle but leaves the line, which
    // goes when the buttons are arranged.
    EXPECT_TRUE(button->Line->Visible());
    EXPECT_TRUE(button->Enabled());
  }
  // A button built alone keeps the undressed look until the bar dresses it.
  TMainButton loose(nullptr);
  loose.Initialisize(bar->Rectangle);
  EXPECT_EQ(loose.Rectangle->Fill().Color, kDisabled);
  EXPECT_FALSE(loose.Rectangle->Visible());
  EXPECT_FALSE(loose.Line->Visible());
  EXPECT_FALSE(loose.ColorAnimationEnter->Enabled());
  // The way to the bar leads through the list that holds the button. This one was built with no
  // list, so it finds none, even though its rectangle was made on the bar's surface.
  EXPECT_EQ(loose.GetMainBar(), nullptr);
}

// Each button starts at the previous top plus its height plus the distance of 1. With the header
// shown, a starts at 50 + 1 = 51, d at 51 + 50 + 1 + 1 = 103 and e at 103 + 30 + 1 = 134. With the
// header hidden its height drops out but its distance stays, so the same buttons start at 1, 53
// and 84.
TEST_F(MainBarTest, ButtonsStackBelowTheHeaderAndAHiddenOneStillAddsTheDistance) {
  struct Case {
    const char* name;
    bool headerVisible;
    float firstTop;
  };
  for (const Case& c : {Case{"header shown", true, 51}, Case{"header hidden", false, 1}}) {
    SCOPED_TRACE(c.name);
    // The fixture has already run once; running it again gives each case a bar without the buttons
    // of the case before.
    SetUp();
    bar->HeaderMainButton->Visible = c.headerVisible;
    TMainButton* a = Add(bar->MainButtons, QStringLiteral("A"), "A");
    TMainButton* b = Add(bar->MainButtons, QStringLiteral("B"), "B");
    b->Visible = false;
    TMainButton* d = Add(bar->MainButtons, QStringLiteral("D"), "D");
    // Set before Build, because the rectangle takes its height from the button. It shows that the
    // next top depends on the real height and not on the default of 50.
    d->Height = 30;
    TMainButton* e = Add(bar->MainButtons, QStringLiteral("E"), "E");
    Build();
    if (c.headerVisible) {
      EXPECT_EQ(Bounds(bar->HeaderMainButton.get()), QRectF(0, 0, 200, 50));
      EXPECT_EQ(bar->HeaderMainButton->Line->BoundsRect(), QRectF(0, 50, 200, 1));
    } else {
      EXPECT_FALSE(bar->HeaderMainButton->Rectangle->Visible());
    }
    EXPECT_EQ(Bounds(a), QRectF(0, c.firstTop, 200, 50));
    EXPECT_EQ(a->Line->BoundsRect(), QRectF(0, c.firstTop + 50, 200, 1));
    EXPECT_FALSE(b->Rectangle->Visible());
    EXPECT_FALSE(b->Line->Visible());
    // a's height and distance, then b's distance alone.
    EXPECT_EQ(Bounds(d), QRectF(0, c.firstTop + 52, 200, 30));
    EXPECT_EQ(Bounds(e), QRectF(0, c.firstTop + 52 + 31, 200, 50));
    EXPECT_TRUE(e->Rectangle->Visible() && e->Line->Visible());
  }
}

// The list runs upwards from the lower edge, so the first button added is the lowest. Quit takes
// 800 - 50 = 750 and its line sits one above, at 749, where the next button would end.
TEST_F(MainBarTest, BottomButtonsStackUpwardsAndAHiddenOneMovesTheNextOnesOneDistanceDown) {
  TMainButton* quit = Add(bar->MainButtonsBottom, QStringLiteral("Beenden"), "Beenden");
  TMainButton* hidden = Add(bar->MainButtonsBottom, QStringLiteral("Versteckt"), "V");
  hidden->Visible = false;
  TMainButton* help = Add(bar->MainButtonsBottom, QStringLiteral("Hilfe"), "Hilfe");
  TMainButton* info = Add(bar->MainButtonsBottom, QStringLiteral("Info"), "Info");
  info->Height = 40;
  Build();
  EXPECT_EQ(Bounds(quit), QRectF(0, 750, 200, 50));
  EXPECT_EQ(quit->Line->BoundsRect(), QRectF(0, 749, 200, 1));
  EXPECT_FALSE(hidden->Rectangle->Visible());
  // Without the hidden one help would sit at 749 - 50; the hidden one gives one distance back.
  EXPECT_EQ(Bounds(help), QRectF(0, 700, 200, 50));
  EXPECT_EQ(help->Line->BoundsRect(), QRectF(0, 699, 200, 1));
  // Measured from the line of the button below: 699 - 40 = 659.
  EXPECT_EQ(Bounds(info), QRectF(0, 659, 200, 40));
  EXPECT_TRUE(info->Rectangle->Visible());
}

TEST_F(MainBarTest, AButtonWithChildrenOpensTheSecondLevelAndTheDartReturns) {
  TMainButton* views = Add(bar->MainButtons, QStringLiteral("Ansichten"), "Ansichten");
  TMainButton* other = Add(bar->MainButtons, QStringLiteral("Anderes"), "Anderes");
  TMainButton* one = Add(views->MainButtons, QStringLiteral("Eins"), "Eins");
  TMainButton* two = Add(views->MainButtons, QStringLiteral("Zwei"), "Zwei");
  TMainButton* quit = Add(bar->MainButtonsBottom, QStringLiteral("Beenden"), "Beenden");
  Build();
  EXPECT_FALSE(one->Rectangle->Visible());
  // Selected beforehand so that the end of the test can show the selection being lost on the way
  // back.
  bar->SetSelectedButton(other);

  QTest::mouseClick(other->Rectangle, Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_EQ(executed.size(), 1u);
  EXPECT_EQ(executed[0], other);

  // A button with children opens its level instead of running a command, so the number of executed
  // buttons stays at one.
  QTest::mouseClick(views->Rectangle, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(executed.size(), 1u);
  EXPECT_EQ(bar->MenuLevel, 1);
  EXPECT_EQ(bar->ParentMainButton, views);
  // The first level is hidden; the children, the header and the bottom list sit 20 further
  // right and 20 narrower.
  EXPECT_FALSE(views->Rectangle->Visible());
  EXPECT_FALSE(other->Line->Visible());
  // Moved by 20 and narrowed by 20, the children still end at the bar's right edge of 200. They
  // start at 51, below the header, as the first level did.
  EXPECT_EQ(Bounds(one), QRectF(20, 51, 180, 50));
  EXPECT_EQ(Bounds(two), QRectF(20, 102, 180, 50));
  EXPECT_EQ(Bounds(bar->HeaderMainButton.get()), QRectF(20, 0, 180, 50));
  EXPECT_EQ(Bounds(quit), QRectF(20, 750, 180, 50));
  // The dart is level with the centre of the clicked button (51 + 25 - 7).
  EXPECT_FLOAT_EQ(bar->MainDart->Dart->Y(), 69);
  // Opening a level is not a dart event; the dart reports only the way back, checked below.
  EXPECT_EQ(dartEvents, 0);

  QTest::mouseClick(one->Rectangle, Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_EQ(executed.size(), 2u);
  EXPECT_EQ(executed[1], one);

  // The middle of the 14 by 14 dart, well inside the triangle.
  QTest::mouseClick(bar->MainDart->Dart, Qt::LeftButton, {}, QPoint(7, 7));
  EXPECT_EQ(dartEvents, 1);
  EXPECT_EQ(bar->MenuLevel, 0);
  EXPECT_EQ(bar->ParentMainButton, nullptr);
  EXPECT_EQ(Bounds(views), QRectF(0, 51, 200, 50));
  EXPECT_TRUE(views->Rectangle->Visible());
  EXPECT_FALSE(one->Rectangle->Visible());
  EXPECT_EQ(Bounds(quit), QRectF(0, 750, 200, 50));
  // Returning deselected every button.
  EXPECT_FALSE(other->Active);
  EXPECT_EQ(other->Rectangle->Fill().Color, kButton);
}

// With no second level open there is nothing to return from, so the call clears the selection and
// leaves the level and the callback alone.
TEST_F(MainBarTest, TheDartOnTheFirstLevelDeselectsAllAndRaisesNothing) {
  TMainButton* a = Add(bar->MainButtons, QStringLiteral("A"), "A");
  Add(a->MainButtons, QStringLiteral("Kind"), "K");
  TMainButton* b = Add(bar->MainButtons, QStringLiteral("B"), "B");
  Build();
  bar->SetSelectedButton(b);
  ASSERT_TRUE(b->Active);
  bar->SwitchToFirstLevel();
  EXPECT_EQ(dartEvents, 0);
  EXPECT_EQ(bar->MenuLevel, 0);
  EXPECT_FALSE(b->Active);
  // The button that was selected ends in the button colour, since losing the selection runs its
  // exit animation.
  EXPECT_EQ(b->Rectangle->Fill().Color, kButton);
  // The others show the bar's background after a deselection, as after any selection.
  EXPECT_EQ(a->Rectangle->Fill().Color, kBar);
  EXPECT_TRUE(executed.empty());
  // A level below zero stays where it is.
  bar->MenuLevel = -1;
  // The level was written directly, past the bar's own switching, to show that a negative value is
  // neither raised to zero nor reported.
  bar->SwitchToFirstLevel();
  EXPECT_EQ(bar->MenuLevel, -1);
  EXPECT_EQ(dartEvents, 0);
}

// Follows the fill through selecting, hovering, changing the selection and clearing it. Three
// colours are told apart: the hover colour for the selected button, the bar's for the listed
// buttons that were not selected, and the button colour where an exit animation ran last.
TEST_F(MainBarTest, TheSelectedButtonKeepsTheHoverColourAndTheOthersTakeTheBarsColour) {
  TMainButton* a = Add(bar->MainButtons, QStringLiteral("A"), "A");
  TMainButton* b = Add(bar->MainButtons, QStringLiteral("B"), "B");
  TMainButton* child = Add(b->MainButtons, QStringLiteral("Kind"), "K");
  TMainButton* quit = Add(bar->MainButtonsBottom, QStringLiteral("Beenden"), "Beenden");
  Build();
  TMainButton* header = bar->HeaderMainButton.get();

  bar->SetSelectedButton(a);
  EXPECT_TRUE(a->Active);
  EXPECT_EQ(a->Rectangle->Fill().Color, kOver);
  // The ends of the animations are moved to the hover colour as well. Otherwise the first leave
  // event would fade the selected button back to the button colour.
  EXPECT_EQ(a->ColorAnimationEnter->StartValue, kOver);
  EXPECT_EQ(a->ColorAnimationExit->StopValue, kOver);
  // A selection repaints the nested list and the bottom list too, even where the button is hidden
  // at the moment.
  for (TMainButton* other : {b, child, quit}) EXPECT_EQ(other->Rectangle->Fill().Color, kBar);
  // The header is in no list: its exit animation took it back to the button colour.
  EXPECT_EQ(header->Rectangle->Fill().Color, kButton);

  // Leaving the selected button keeps the highlight; another one lights up and goes back to
  // the button colour, not the bar's.
  Hover(a->Rectangle, true);
  Hover(a->Rectangle, false);
  EXPECT_EQ(a->Rectangle->Fill().Color, kOver);
  Hover(b->Rectangle, true);
  EXPECT_EQ(b->Rectangle->Fill().Color, kOver);
  Hover(b->Rectangle, false);
  EXPECT_EQ(b->Rectangle->Fill().Color, kButton);

  // Selecting another: the old one fades back to the button colour with its exit animation.
  bar->SetSelectedButton(header);
  EXPECT_TRUE(header->Active);
  EXPECT_FALSE(a->Active);
  EXPECT_EQ(a->Rectangle->Fill().Color, kButton);
  // Deselecting restores the usual exit animation, from hover to button colour, so later hovering
  // works as before the selection.
  EXPECT_EQ(a->ColorAnimationExit->StartValue, kOver);
  EXPECT_EQ(a->ColorAnimationExit->StopValue, kButton);
  EXPECT_EQ(b->Rectangle->Fill().Color, kBar);
  EXPECT_EQ(header->Rectangle->Fill().Color, kOver);
  // Selecting the header again after that: it loses Active first and regains it.
  bar->SetSelectedButton(header);
  EXPECT_TRUE(header->Active);
  EXPECT_EQ(header->Rectangle->Fill().Color, kOver);
  // Null is a valid argument: it clears the selection without choosing another button.
  bar->SetSelectedButton(nullptr);
  EXPECT_FALSE(header->Active);
  EXPECT_EQ(header->Rectangle->Fill().Color, kButton);
}

// The ID look-ups and the caption search differ in depth. ExistID looks at its own list,
// ButtonOfID goes one level further down, and SearchButton reaches the grandchildren. Upper and
// lower case make no difference in them, and starting from the upper list none of them finds a
// bottom button.
TEST_F(MainBarTest, LookUpsByIDAndCaption) {
  TMainButton* views = Add(bar->MainButtons, QStringLiteral("Ansichten"), "Ansichten");
  TMainButton* mails = Add(views->MainButtons, QStringLiteral("E-Mails"), "Mails");
  TMainButton* inbox = Add(mails->MainButtons, QStringLiteral("Posteingang"), "Posteingang");
  TMainButton* second = Add(bar->MainButtons, QStringLiteral("Kontakte"), "Kontakte");
  TMainButton* twin = Add(second->MainButtons, QStringLiteral("e-mails"), "Doppelt");
  Add(bar->MainButtonsBottom, QStringLiteral("Beenden"), "Beenden");
  struct Case {
    const char* id;
    TMainButton* byID;
    bool exists;
  };
  // Mails sits one level down, so ButtonOfID finds it while ExistID says no. Posteingang is two
  // levels down and is missed by both.
  for (const Case& c :
       {Case{"ansichten", views, true}, Case{"MAILS", mails, false}, Case{"Posteingang", nullptr, false},
        Case{"kontakte", second, true}, Case{"doppelt", twin, false}, Case{"Beenden", nullptr, false},
        Case{"", nullptr, false}}) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(bar->MainButtons->ButtonOfID(c.id), c.byID);
    EXPECT_EQ(bar->MainButtons->ExistID(c.id), c.exists);
  }
  // Depth first: the first list's grandchild comes before the second button.
  EXPECT_EQ(bar->SearchButton(QStringLiteral("E-MAILS")), mails);
  EXPECT_EQ(bar->SearchButton(QStringLiteral("posteingang")), inbox);
  // This is the twin's ID. The search compares captions, and the twin's caption is a different
  // text.
  EXPECT_EQ(bar->SearchButton(QStringLiteral("Doppelt")), nullptr);
  EXPECT_EQ(bar->SearchButton(QStringLiteral("Beenden")), nullptr);
}

TEST_F(MainBarTest, TheCaptionIsPaintedInTheFontColourAndDisabledInSilver) {
  // A full block, drawn by the fallback font, fills the middle of the caption's box.
  TMainButton* a = Add(bar->MainButtons, QString(QChar(0x2588)), "A");
  TMainButton* header = bar->HeaderMainButton.get();
  // The header is made tall so that a caption at the top and one moved down by 100 cannot overlap:
  // the pixel at 115 must hit the block and the one at 15 must miss it.
  header->Height = 200;
  header->Caption = QString(QChar(0x2588));
  header->VertAlign = TTextAlign::Leading;
  header->YOffset = 100;
  // The larger font must be set before Build, which hands it on to the buttons.
  bar->FontSize = 30;
  Build();
  EXPECT_EQ(Shot(a).pixel(100, 25), kFont);
  // The header's caption sits at the top, moved down by YOffset.
  EXPECT_EQ(Shot(header).pixel(100, 115), kFont);
  EXPECT_EQ(Shot(header).pixel(100, 15), kButton);

  // The caption colour follows the enabled state at the next painting, so no rebuild is needed
  // between these shots.
  a->SetEnabled(false);
  EXPECT_FALSE(a->Enabled());
  EXPECT_EQ(Shot(a).pixel(100, 25), kDisabled);
  a->SetEnabled(true);
  EXPECT_EQ(Shot(a).pixel(100, 25), kFont);
}

// The bar passes its state to the direct members of both lists. Nested buttons and the header keep
// their own, and the dart is hidden rather than disabled.
TEST_F(MainBarTest, EnablingTheBarActsOnTheFirstLevelOfBothListsAndOnTheDart) {
  TMainButton* a = Add(bar->MainButtons, QStringLiteral("A"), "A");
  TMainButton* child = Add(a->MainButtons, QStringLiteral("Kind"), "K");
  TMainButton* quit = Add(bar->MainButtonsBottom, QStringLiteral("Beenden"), "Beenden");
  Build();
  bar->SetEnabled(false);
  EXPECT_FALSE(bar->Enabled());
  EXPECT_FALSE(a->Enabled());
  EXPECT_FALSE(quit->Enabled());
  EXPECT_TRUE(child->Enabled());
  EXPECT_TRUE(bar->HeaderMainButton->Enabled());
  EXPECT_FALSE(bar->MainDart->Dart->Visible());
  // A disabled button's click runs no command.
  QTest::mouseClick(quit->Rectangle, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(executed.empty());
  bar->SetEnabled(true);
  QTest::mouseClick(quit->Rectangle, Qt::LeftButton, {}, QPoint(10, 10));
  // A list of exactly one entry also shows that the click made while disabled was dropped and not
  // kept for later.
  EXPECT_EQ(executed, std::vector<TMainButton*>{quit});
  EXPECT_TRUE(a->Enabled() && quit->Enabled());
  EXPECT_TRUE(bar->MainDart->Dart->Visible());
  // A button without controls is never enabled, and setting it does nothing.
  TMainButton loose(nullptr);
  loose.SetEnabled(true);
  EXPECT_FALSE(loose.Enabled());
}

// Goes through the life of the controls: built, opened, emptied, rebuilt and released. Emptying
// the list frees the button objects, so the pointers to them are not used afterwards; the widgets
// are watched through guarded pointers.
TEST_F(MainBarTest, RebuildingFreesTheOldControlsAndAClearedLevelIsLeft) {
  TMainButton* views = Add(bar->MainButtons, QStringLiteral("Ansichten"), "Ansichten");
  TMainButton* one = Add(views->MainButtons, QStringLiteral("Eins"), "Eins");
  Build();
  // A QPointer turns null when its widget is destroyed, which makes it possible to ask about a
  // control that may be gone.
  QPointer<FmxRectangleWidget> oldHeader = bar->HeaderMainButton->Rectangle;
  QPointer<FmxRectangleWidget> oldChild = one->Rectangle;
  QPointer<FmxLineWidget> oldLine = views->Line;
  QTest::mouseClick(views->Rectangle, Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_EQ(bar->ParentMainButton, views);

  // The owner empties the first level while its second level shows: the bar goes back to the
  // first level instead of keeping a freed button.
  bar->MainButtons->Empty();
  EXPECT_EQ(bar->ParentMainButton, nullptr);
  EXPECT_EQ(bar->MenuLevel, 0);
  Add(bar->MainButtons, QStringLiteral("Neu"), "Neu");
  Build();
  bar->Draw();
  // Old controls may still wait for a deferred delete after the rebuild. The pending deletes are
  // carried out here so that the null checks and the counts below see the final state.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(oldHeader.isNull());
  EXPECT_TRUE(oldChild.isNull());
  EXPECT_TRUE(oldLine.isNull());
  EXPECT_EQ(Bounds(bar->MainButtons->GetItem(0)), QRectF(0, 51, 200, 50));
  // Exactly one header surface and one button surface remain, with their lines and the dart.
  EXPECT_EQ(bar->Rectangle->findChildren<FmxRectangleWidget*>(QString(), Qt::FindDirectChildrenOnly).size(),
            2);
  EXPECT_EQ(bar->Rectangle->findChildren<FmxLineWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 2);

  // NilControls frees the controls of a list and of the bar.
  QPointer<FmxRectangleWidget> surface = bar->MainButtons->GetItem(0)->Rectangle;
  // Takes away the button's surface while the button itself stays in the list.
  bar->MainButtons->NilControls();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(surface.isNull());
  QPointer<FmxRectangleWidget> barSurface = bar->Rectangle;
  bar->NilControls();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(barSurface.isNull());
  // No expectation follows: the point is that drawing gets through after the bar's surface has
  // been released.
  bar->Draw();
}

}  // namespace
