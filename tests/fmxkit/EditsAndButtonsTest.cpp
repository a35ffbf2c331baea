// The kit's edits and buttons: the spin edit's key filter, clamp, steps and auto-repeat (its
// timer read and fired, never counted over time), the framed edit's visibility, the button's
// states, caption and tab lines.
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QTest>
#include <memory>

#include "DialogService.h"
#include "FmxImageList.h"
#include "GuiServices.h"
#include "MyControlsImages.h"
#include "MyControlsUtils.h"

namespace {

// Builds the controls on one form that is made anew for each test, drives them with synthetic
// events or direct handler calls, and reads back text, geometry, colours and a count of change
// reports. The fixture holds what the tests share: the form as parent, an image list whose entry 0
// is a red glyph and entry 1 a green one, and the counter behind onChange. The button tests derive
// from it and add a factory for a button. Tests that look at focus or real visibility must show
// the form and wait for its exposure first; the others work on the hidden form. Timers are fired
// by calling their handler, so no result depends on elapsed time.
class Edits : public ::testing::Test {
 protected:
  // The order of the destinations matters: Spin passes the indexes 0 and 1 for the left and right
  // glyph, so minus must be added before plus. A layer finds its source by name, not by index.
  void SetUp() override {
    InstallGuiServices();
    form->SetSize(600, 400);
    images.AddSource(QStringLiteral("minus")).Bitmap = Glyph(Qt::red);
    images.AddSource(QStringLiteral("plus")).Bitmap = Glyph(Qt::green);
    images.AddDestination(FmxDestinationItem{{FmxLayer{QStringLiteral("minus"), QRectF(0, 0, 16, 16)}}});
    images.AddDestination(FmxDestinationItem{{FmxLayer{QStringLiteral("plus"), QRectF(0, 0, 16, 16)}}});
  }
  // One solid colour per glyph lets a single pixel tell which of the two images a control shows.
  static QImage Glyph(Qt::GlobalColor Color) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Color);
    return image;
  }
  // CreateSpinEdit takes the minimum before the bounds and the maximum after them; this helper
  // puts the three numbers side by side. The frame is 120 by 28 at (10, 10), which the geometry
  // checks rely on.
  TSpinEdit* Spin(int Min, int Max, int Value) {
    return CreateSpinEdit(form.get(), form.get(), Min, 10, 10, 120, 28, Max, Value, QString(), 14, 0, {},
                          onChange, nullptr, false, nullptr, nullptr, false, 0xFFC0C0C0, &images, 0, 1);
  }
  // The event goes straight to the widget, so neither focus nor a visible window is needed. A key
  // that should insert a character must bring its Text along, because a line edit inserts the text
  // of the event and not its key code.
  static void Key(QWidget* W, Qt::Key K, const QString& Text = QString()) {
    QKeyEvent press(QEvent::KeyPress, K, Qt::NoModifier, Text);
    QApplication::sendEvent(W, &press);
  }
  // Presses the middle of the 16 by 16 glyph. Press and Release are separate so that a test can
  // look at the timer and the glyph's offset while the button is held.
  static void Press(FmxControl* Glyph) {
    QTest::mousePress(Glyph->Widget(), Qt::LeftButton, {}, QPoint(8, 8));
  }
  static void Release(FmxControl* Glyph) {
    QTest::mouseRelease(Glyph->Widget(), Qt::LeftButton, {}, QPoint(8, 8));
  }

  std::unique_ptr<FmxRectangleWidget> form{new FmxRectangleWidget};
  FmxImageList images;
  int changes = 0;
  // Captures the fixture, so every control given this handler adds to the same counter; tests that
  // build several controls reset it or count on.
  TNotifyEvent onChange = [this](FmxControl*) { ++changes; };
};

TEST_F(Edits, SpinEditDefaultsAndFrame) {
  auto spin = std::make_unique<TSpinEdit>();
  EXPECT_DOUBLE_EQ(spin->MinValue(), 0);
  EXPECT_DOUBLE_EQ(spin->MaxValue(), 100);
  EXPECT_EQ(spin->IIncrement(), 1);
  EXPECT_DOUBLE_EQ(spin->DIncrement(), 1.0);
  EXPECT_TRUE(spin->IsInteger());
  EXPECT_FALSE(spin->Timer->Enabled());
  // The interval before any press; a press sets its own delay, see
  // AutoRepeatStepsOnPressAndEachTick.
  EXPECT_EQ(spin->Timer->Interval(), 200);

  TSpinEdit* built = Spin(1, 31, 7);
  FmxRectangle* frame = built->ParentRectangle;
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->BoundsRect(), QRectF(10, 10, 120, 28));
  EXPECT_FLOAT_EQ(frame->XRadius(), 5);
  EXPECT_EQ(frame->Stroke().Kind, TBrushKind::Solid);
  EXPECT_EQ(built->Margins(), (TBounds{4, 4, 4, 4}));
  EXPECT_EQ(built->Text(), QStringLiteral("7"));
  EXPECT_TRUE(built->alignment() & Qt::AlignHCenter);
  ASSERT_NE(built->ImageLeft, nullptr);
  ASSERT_NE(built->ImageRight, nullptr);
  EXPECT_EQ(built->ImageLeft->BoundsRect(), QRectF(4, 6, 16, 16));
  // Positions are relative to the frame: 120 wide less the margin of 4 and the glyph's 16 gives x
  // = 100, and (28 - 16) / 2 gives y = 6.
  EXPECT_EQ(built->ImageRight->BoundsRect(), QRectF(100, 6, 16, 16));
  // Green is entry 1 of the image list, so the right glyph is the plus.
  EXPECT_EQ(built->ImageRight->Bitmap().pixelColor(8, 8), QColor(Qt::green));
  // Without an image list: no glyphs; NoBorder: no border line.
  TSpinEdit* bare =
      CreateSpinEdit(form.get(), form.get(), 0, 0, 50, 80, 28, 10, 3, QString(), 14, 0, {}, nullptr, nullptr,
                     true, nullptr, nullptr, false, 0xFFC0C0C0, nullptr, 0, 1);
  EXPECT_EQ(bare->ImageLeft, nullptr);
  EXPECT_EQ(bare->ParentRectangle->Stroke().Kind, TBrushKind::None);
}

// The filter judges single characters and not the resulting text: a minus typed behind "1" is
// accepted and gives "1-". Whether the text is a number is settled later, by the clamp.
TEST_F(Edits, SpinEditKeyFilter) {
  struct Case {
    bool Integer;
    Qt::Key Key;
    QString Text;
    bool Passes;
  };
  const Case cases[] = {
      {true, Qt::Key_5, "5", true},       {true, Qt::Key_Minus, "-", true},
      {true, Qt::Key_Plus, "+", true},    {true, Qt::Key_Comma, ",", false},
      {true, Qt::Key_Period, ".", false}, {false, Qt::Key_Comma, ",", true},
      {false, Qt::Key_Period, ".", true}, {true, Qt::Key_A, "a", false},
      {true, Qt::Key_Space, " ", false},  {false, Qt::Key_E, "e", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text.toStdString() + (c.Integer ? " integer" : " real"));
    TSpinEdit* spin = Spin(0, 100, 1);
    spin->SetIsInteger(c.Integer);
    // With the cursor behind the "1" an accepted key appends, so "5" gives "15" and a refused key
    // leaves "1".
    spin->setCursorPosition(1);
    Key(spin, c.Key, c.Text);
    EXPECT_EQ(spin->Text(), c.Passes ? QStringLiteral("1") + c.Text : QStringLiteral("1"));
  }
  // Backspace, Home, End and the arrows pass; Delete and Tab are swallowed.
  TSpinEdit* spin = Spin(0, 1000, 123);
  spin->setCursorPosition(3);
  Key(spin, Qt::Key_Left);
  EXPECT_EQ(spin->cursorPosition(), 2);
  Key(spin, Qt::Key_Home);
  EXPECT_EQ(spin->cursorPosition(), 0);
  // The cursor stands before the "1" here, so a Delete that got through would leave "23".
  Key(spin, Qt::Key_Delete);
  EXPECT_EQ(spin->Text(), QStringLiteral("123"));
  Key(spin, Qt::Key_End);
  Key(spin, Qt::Key_Backspace);
  EXPECT_EQ(spin->Text(), QStringLiteral("12"));
}

// Leaving the field and pressing Enter must both bring the value into 5 to 100 and report exactly
// one change, even if the typed value was already in range.
TEST_F(Edits, SpinEditClampsOnLeavingAndEnter) {
  struct Case {
    bool Integer;
    QString Typed;
    QString Shown;
  };
  // "abc" never reaches the field: the filter refuses each letter, so the selected "10" stays.
  // "7,5" is in range and keeps its decimal comma, while "1,25" lies below 5 and becomes "5".
  const Case cases[] = {
      {true, "250", "100"},    {true, "-3", "5"},    {true, "50", "50"},    {true, "abc", "10"},
      {false, "250,5", "100"}, {false, "1,25", "5"}, {false, "7,5", "7,5"},
  };
  for (bool byEnter : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.Typed.toStdString() + (byEnter ? " Enter" : " leaving"));
      // Moving the focus needs a window on the screen; on a hidden form the edit would not get the
      // focus it is later meant to lose.
      form->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
      TSpinEdit* spin = Spin(5, 100, 10);
      spin->SetIsInteger(c.Integer);
      // A second field that can take the focus away from the spin edit.
      TEditEx* other = CreateEdit(form.get(), form.get(), QString(), 200, 200, 80, 27, QString(), 14, 0, {},
                                  TTextAlign::Leading, nullptr, nullptr, false, nullptr, nullptr, nullptr,
                                  false, false, false, false, 0);
      spin->setFocus();
      QApplication::processEvents();
      // Typing replaces the selected "10"; without the selection "250" would be added to it.
      spin->selectAll();
      QTest::keyClicks(spin, c.Typed);
      // Reset after typing, so that only the report made by leaving or Enter is counted.
      changes = 0;
      if (byEnter)
        Key(spin, Qt::Key_Return, QStringLiteral("\r"));
      else
        other->setFocus();
      QApplication::processEvents();
      EXPECT_EQ(spin->Text(), c.Shown);
      EXPECT_EQ(changes, 1);
      // Each pass builds its controls at the same spot of the same form, so they are deleted
      // before the next one; the spin edit is deleted by way of its frame.
      delete spin->ParentRectangle;
      delete other;
    }
  }
}

TEST_F(Edits, SpinEditValuesAndRounding) {
  TSpinEdit* spin = Spin(0, 100, 0);
  spin->SetIsInteger(false);
  spin->SetDValue(2.5);
  EXPECT_EQ(spin->Text(), QStringLiteral("2,5"));
  // At most ten decimals are written, and 2.5 above shows that no zeros are filled in behind the
  // last digit.
  spin->SetDValue(1.0 / 3);
  EXPECT_EQ(spin->Text(), QStringLiteral("0,3333333333"));
  // setText bypasses the key filter, which is how a text that is no number gets into the field.
  spin->setText(QStringLiteral("kein"));
  EXPECT_DOUBLE_EQ(spin->DValue(), 0);
  // A half rounds to the even neighbour: 2.5 to 2, 3.5 to 4.
  struct Case {
    double Min;
    double Max;
    int Low;
    int High;
  };
  // Fractional limits are rounded when the field is an integer one: 2.5 and 3.5 give 2 and 4, -0.5
  // and 0.5 both give 0, 1.5 and 10.5 give 2 and 10. Rounding halves up would give 3 for the first
  // minimum and 11 for the last maximum.
  for (const Case& c : {Case{2.5, 3.5, 2, 4}, Case{-0.5, 0.5, 0, 0}, Case{1.5, 10.5, 2, 10}}) {
    spin->SetIsInteger(true);
    spin->SetMinValue(c.Min);
    spin->SetMaxValue(c.Max);
    spin->setText(QStringLiteral("kein"));
    // Without a number in the field, reading already gives the rounded minimum, before Clamp has
    // run.
    EXPECT_EQ(spin->IValue(), c.Low);
    spin->setText(QStringLiteral("-1000"));
    // Called directly, so this test needs no focus change and no visible form.
    spin->Clamp();
    EXPECT_EQ(spin->IValue(), c.Low);
    spin->setText(QStringLiteral("1000"));
    spin->Clamp();
    EXPECT_EQ(spin->IValue(), c.High);
  }
  // A text that is no number reads as 0: the minimum replaces it when above 0, else it stays.
  spin->SetMinValue(5);
  spin->setText(QStringLiteral("kein"));
  spin->Clamp();
  EXPECT_EQ(spin->Text(), QStringLiteral("5"));
  // With the minimum at -5 the value 0 is in range, so Clamp has nothing to correct and leaves
  // even this text alone.
  spin->SetMinValue(-5);
  spin->setText(QStringLiteral("kein"));
  spin->Clamp();
  EXPECT_EQ(spin->Text(), QStringLiteral("kein"));
  // The setters store only: the text is not clamped again.
  spin->SetIValue(50);
  // The maximum was still 10.5 from the last case when 50 was written, so the value was out of
  // range before this call too; neither the writer nor the new limit corrects it.
  spin->SetMaxValue(10);
  EXPECT_EQ(spin->IValue(), 50);
  // The writers enable the field.
  spin->SetEnabled(false);
  spin->SetIValue(5);
  EXPECT_TRUE(spin->Enabled());
}

TEST_F(Edits, IncrementAtTheMaximumDoesNothing) {
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  TSpinEdit* spin = Spin(0, 10, 10);
  Press(spin->ImageRight);
  // A step refused at the limit is no change, so nothing is reported.
  Release(spin->ImageRight);
  EXPECT_EQ(spin->Text(), QStringLiteral("10"));
  EXPECT_EQ(changes, 0);
  Press(spin->ImageLeft);
  Release(spin->ImageLeft);
  EXPECT_EQ(spin->Text(), QStringLiteral("9"));
  EXPECT_EQ(changes, 1);
  spin->SetIsInteger(false);
  spin->SetDIncrement(0.25);
  spin->SetDValue(9.8);
  // The argument means downwards, so false steps up. 9.8 + 0.25 is 10.05, above the maximum of 10,
  // and the step is dropped as a whole instead of being cut to 10.
  spin->Step(false);
  EXPECT_EQ(spin->Text(), QStringLiteral("9,8"));
  // Downwards there is room: 9.8 - 0.25 = 9.55.
  spin->Step(true);
  EXPECT_EQ(spin->Text(), QStringLiteral("9,55"));
}

// A press steps at once and starts the timer with 500 ms; the first tick shortens the interval to
// 50 ms, and it stays there until the release stops the timer.
TEST_F(Edits, AutoRepeatStepsOnPressAndEachTick) {
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  TSpinEdit* spin = Spin(0, 100, 50);
  FmxControl* glyph = spin->ImageRight;
  // Kept before the press, because the glyph moves by one pixel each way while it is held and must
  // return to exactly this place.
  const QPointF rest = glyph->Position();

  Press(glyph);
  EXPECT_EQ(spin->IValue(), 51);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(spin->Timer->isActive());
  EXPECT_EQ(spin->Timer->Interval(), 500);
  EXPECT_EQ(glyph->Position(), rest + QPointF(1, 1));

  // The tick is made by hand, so the test does not wait 500 ms.
  spin->Timer->OnTimer(spin->Timer);
  EXPECT_EQ(spin->IValue(), 52);
  EXPECT_EQ(spin->Timer->Interval(), 50);
  EXPECT_TRUE(spin->Timer->isActive());
  spin->Timer->OnTimer(spin->Timer);
  EXPECT_EQ(spin->IValue(), 53);
  EXPECT_EQ(spin->Timer->Interval(), 50);
  // One report for the press and one for each of the two ticks.
  EXPECT_EQ(changes, 3);

  Release(glyph);
  EXPECT_FALSE(spin->Timer->isActive());
  EXPECT_EQ(glyph->Position(), rest);

  // The left glyph repeats downwards.
  Press(spin->ImageLeft);
  spin->Timer->OnTimer(spin->Timer);
  Release(spin->ImageLeft);
  // From 53, the press goes to 52 and the single tick to 51.
  EXPECT_EQ(spin->IValue(), 51);
}

// The frame is a separate control, so hiding the edit alone would leave an empty border on the
// form. SetVisible has to carry the frame along, also when called through a pointer to the base
// class.
TEST_F(Edits, HidingAFramedEditHidesItsFrame) {
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  TEditEx* edit =
      CreateEdit(form.get(), form.get(), QString(), 0, 0, 100, 27, QString(), 14, 0, {}, TTextAlign::Leading,
                 nullptr, nullptr, false, nullptr, nullptr, nullptr, false, false, true, false, 0xFFC0C0C0);
  edit->SetVisible(false);
  EXPECT_FALSE(edit->Visible());
  EXPECT_FALSE(edit->ParentRectangle->Visible());
  // Through the base class as well.
  static_cast<FmxControl*>(edit)->SetVisible(true);
  EXPECT_TRUE(edit->ParentRectangle->Visible());
  // isVisible is Qt's own state, which is true only if the parents are shown as well; hence the
  // form is shown first.
  EXPECT_TRUE(edit->isVisible());
  static_cast<FmxControl*>(edit)->SetVisible(false);
  EXPECT_FALSE(edit->ParentRectangle->Visible());
}

// SetColor tints the inside only: the outermost pixel row or column on each of the four sides
// stays white.
TEST_F(Edits, FramedEditPaintsWhiteEdgesAndItsColour) {
  TEditEx* edit =
      CreateEdit(form.get(), form.get(), QString(), 0, 0, 100, 27, QString(), 14, 0, {}, TTextAlign::Leading,
                 nullptr, nullptr, false, nullptr, nullptr, nullptr, false, false, true, false, 0xFFC0C0C0);
  edit->SetColor(0xFFFFE0E0);
  const QImage image = edit->grab().toImage();
  EXPECT_EQ(image.pixelColor(0, 10), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(image.width() - 1, 10), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(30, 0), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(30, image.height() - 1), QColor(Qt::white));
  // Five pixels from the right end and at half height, the sample lies inside the white edge.
  EXPECT_EQ(image.pixelColor(image.width() - 5, image.height() / 2), QColor(0xFF, 0xE0, 0xE0));
}

// The outline takes the same colour as the fill and stays solid, so the frame blends into the
// memo's background.
TEST_F(Edits, MemoColourReachesItsFrame) {
  TMemoEx* memo = CreateMemo(form.get(), form.get(), QString(), 0, 0, 100, 60, QString(), 14, 0, {}, false,
                             nullptr, nullptr, true, 0, false, false, false);
  memo->SetColor(0xFFEEF4FF);
  EXPECT_EQ(memo->RoundedRectangle->FillColor(), 0xFFEEF4FFu);
  EXPECT_EQ(memo->RoundedRectangle->Stroke().Color, 0xFFEEF4FFu);
  EXPECT_EQ(memo->RoundedRectangle->Stroke().Kind, TBrushKind::Solid);
}

class Buttons : public Edits {
 protected:
  // The values the button tests compare with: body at (20, 30), 120 by 40, normal fill 2A96FF and
  // hover fill 1070D0. Only alignment and click handler vary.
  TButtonControl* Button(TTextAlign Align, const TNotifyEvent& Click) {
    return new TButtonControl(form.get(), form.get(), 20, 30, 120, 40, QStringLiteral("OK"), 0xFF2A96FF,
                              0xFF1070D0, 0xFFFFFFFF, QString(), 14, {}, Align, Click, true,
                              QStringLiteral("Übernehmen"));
  }
};

TEST_F(Buttons, BodyAnimationsAndHiddenEdit) {
  int clicks = 0;
  TButtonControl* button = Button(TTextAlign::Center, [&](FmxControl*) { ++clicks; });
  TRectangleN* body = button->Rectangle;
  ASSERT_NE(body, nullptr);
  // The body is the widget that gets the mouse events; TagObject leads from it back to the button.
  EXPECT_EQ(body->TagObject, button);
  EXPECT_EQ(body->BoundsRect(), QRectF(20, 30, 120, 40));
  EXPECT_FLOAT_EQ(body->XRadius(), 5);
  EXPECT_EQ(body->FillColor(), 0xFF2A96FFu);
  EXPECT_EQ(body->Stroke().Kind, TBrushKind::None);
  EXPECT_EQ(body->Hint(), QStringLiteral("Übernehmen"));
  EXPECT_TRUE(body->ShowHint());
  EXPECT_EQ(button->EchtesHorzAlign, TTextAlign::Center);
  ASSERT_NE(button->FocusedEdit, nullptr);
  // The edit has no size: it can hold the focus for the button without being seen.
  EXPECT_EQ(button->FocusedEdit->BoundsRect(), QRectF(0, 0, 0, 0));

  // Sent by hand, so the place of the real mouse pointer has no influence.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(body, &enter);
  EXPECT_EQ(body->FillColor(), 0xFF1070D0u);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(body, &leave);
  EXPECT_EQ(body->FillColor(), 0xFF2A96FFu);

  button->SetFillColor(0xFF00AA00);
  EXPECT_EQ(body->FillColor(), 0xFF00AA00u);
  // Entering and leaving once more shows that SetFillColor also replaced the colour that leaving
  // restores; had it only painted the body, 2A96FF would come back here.
  QApplication::sendEvent(body, &enter);
  QApplication::sendEvent(body, &leave);
  EXPECT_EQ(body->FillColor(), 0xFF00AA00u);
}

TEST_F(Buttons, PressOffsetClickAndRightClick) {
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  int clicks = 0;
  int doubles = 0;
  int rights = 0;
  // Declared before the handler is made, because the handler captures it by reference and compares
  // it with the sender when the click comes.
  TButtonControl* button = nullptr;
  button = Button(TTextAlign::Center, [&](TButtonControl* Sender) {
    // The button itself is the sender.
    EXPECT_EQ(Sender, button);
    ++clicks;
  });
  button->OnDblClick = [&](TButtonControl* Sender) {
    EXPECT_EQ(Sender, button);
    ++doubles;
  };
  button->OnRightClick = [&](TButtonControl* Sender, TMouseButton B, TShiftState, float, float) {
    EXPECT_EQ(Sender, button);
    EXPECT_EQ(B, TMouseButton::mbRight);
    ++rights;
  };
  TRectangleN* body = button->Rectangle;
  QTest::mousePress(body, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(button->MousePressed);
  // A held button is drawn one pixel further right and down, from (20, 30) to (21, 31).
  EXPECT_EQ(body->Position(), QPointF(21, 31));
  QTest::mouseRelease(body, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_FALSE(button->MousePressed);
  EXPECT_EQ(body->Position(), QPointF(20, 30));
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(button->FocusedEdit->hasFocus());
  QTest::mouseDClick(body, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(doubles, 1);
  QTest::mouseClick(body, Qt::RightButton, {}, QPoint(10, 10));
  EXPECT_EQ(rights, 1);
  EXPECT_EQ(body->Position(), QPointF(20, 30));

  // Leaving while pressed moves the body back once.
  QTest::mousePress(body, Qt::LeftButton, {}, QPoint(10, 10));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(body, &leave);
  EXPECT_EQ(body->Position(), QPointF(20, 30));
  EXPECT_FALSE(button->MousePressed);
  // The leave has already undone the offset. A release that undid it again would put the body at
  // (19, 29).
  QTest::mouseRelease(body, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(body->Position(), QPointF(20, 30));
}

TEST_F(Buttons, DisabledPaintsSilverAndFiresNeitherClick) {
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  int clicks = 0;
  int doubles = 0;
  TButtonControl* button = Button(TTextAlign::Center, [&](FmxControl*) { ++clicks; });
  button->OnDblClick = [&](FmxControl*) { ++doubles; };
  button->SetEnabled(false);
  EXPECT_FALSE(button->Enabled());
  TRectangleN* body = button->Rectangle;
  // Disabling replaces the normal fill by silver; the normal colour is remembered and comes back
  // with SetEnabled(true).
  EXPECT_EQ(body->FillColor(), 0xFFC0C0C0u);
  QTest::mouseClick(body, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseDClick(body, Qt::LeftButton, {}, QPoint(10, 10));
  // Even a click that reaches the body's handler directly.
  body->OnClick(body);
  // Calling the handlers directly passes by the event delivery, so these two calls show that the
  // handlers themselves check the disabled state.
  body->OnDblClick(body);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(doubles, 0);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(body, &enter);
  EXPECT_EQ(body->FillColor(), 0xFFC0C0C0u);
  const QImage image = body->grab().toImage();
  // Near the upper edge, above the centred caption, so the pixel shows the fill and not the text.
  EXPECT_EQ(image.pixelColor(60, 3), QColor(0xC0, 0xC0, 0xC0));
  button->SetEnabled(true);
  EXPECT_EQ(body->FillColor(), 0xFF2A96FFu);
  // The same direct call now counts, so the zero above came from the disabled state and not from a
  // missing handler.
  body->OnClick(body);
  EXPECT_EQ(clicks, 1);
}

// The alignment moves the caption vertically: Leading puts it at the top, Trailing at the bottom.
// Across, it stays centred.
TEST_F(Buttons, CaptionAlignments) {
  struct Case {
    TTextAlign Align;
    // Rows of the caption's ink: at the top, in the middle or at the bottom.
    int Where;
  };
  for (const Case& c :
       {Case{TTextAlign::Leading, 0}, Case{TTextAlign::Center, 1}, Case{TTextAlign::Trailing, 2}}) {
    SCOPED_TRACE(static_cast<int>(c.Align));
    TButtonControl* button =
        new TButtonControl(form.get(), form.get(), 0, 0, 200, 90, QStringLiteral("III"), 0xFFFFFFFF,
                           0xFFFFFFFF, 0xFF000000, QString(), 20, {}, c.Align, nullptr, false, QString());
    // Black text on a body that is white in both states, so each dark pixel belongs to the
    // caption.
    const QImage image = button->Rectangle->grab().toImage();
    // The bounds start inverted, so the first dark pixel sets all four. If no ink is found, bottom
    // stays -1 and the assertion below ends the test.
    int top = image.height();
    int bottom = -1;
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 128) {
          top = qMin(top, y);
          bottom = qMax(bottom, y);
          left = qMin(left, x);
          right = qMax(right, x);
        }
    ASSERT_GE(bottom, 0);
    // Centred across in every case.
    EXPECT_NEAR((left + right) / 2.0, 100, 3);
    const double middle = (top + bottom) / 2.0;
    // The body is 90 high: its thirds end at 30 and 60, and its middle is 45.
    if (c.Where == 0) {
      EXPECT_LT(middle, 30);
    } else if (c.Where == 1) {
      EXPECT_NEAR(middle, 45, 4);
    } else {
      EXPECT_GT(middle, 60);
    }
    delete button;
  }
}

// The lines are made when first needed and afterwards only shown or hidden: true shows left, top
// and right, false shows the bottom line.
TEST_F(Buttons, TabEffectMakesItsLinesOnce) {
  TButtonControl* button = Button(TTextAlign::Center, nullptr);
  // Counts the line widgets below the body anew at each call, hidden ones included.
  const auto lines = [&] { return button->Rectangle->findChildren<FmxLineWidget*>().size(); };
  button->TabEffect(true, 0xFF808080, TStrokeDash::Dot);
  button->TabEffect(true, 0xFF808080, TStrokeDash::Dot);
  EXPECT_EQ(lines(), 3);
  ASSERT_NE(button->LeftLine, nullptr);
  EXPECT_EQ(button->LeftLine->BoundsRect(), QRectF(0, 0, 1, 40));
  EXPECT_EQ(button->TopLine->BoundsRect(), QRectF(0, 0, 120, 1));
  // The last column of a body 120 wide is 119.
  EXPECT_EQ(button->RightLine->BoundsRect(), QRectF(119, 0, 1, 40));
  EXPECT_EQ(button->TopLine->Stroke().Dash, TStrokeDash::Dot);
  EXPECT_EQ(button->TopLine->Stroke().Color, 0xFF808080u);
  EXPECT_EQ(button->BottomLine, nullptr);
  button->TabEffect(false, 0xFF808080, TStrokeDash::Solid);
  button->TabEffect(false, 0xFF808080, TStrokeDash::Solid);
  // The three lines of the other state are kept hidden, so the bottom line makes four.
  EXPECT_EQ(lines(), 4);
  // It lies in the last row of the 40 and reaches one pixel beyond the body on both sides: from
  // -1, 122 wide.
  EXPECT_EQ(button->BottomLine->BoundsRect(), QRectF(-1, 39, 122, 1));
  EXPECT_TRUE(button->BottomLine->Visible());
  for (FmxLine* line : {button->LeftLine, button->TopLine, button->RightLine}) EXPECT_FALSE(line->Visible());
  button->TabEffect(true, 0xFF808080, TStrokeDash::Dot);
  EXPECT_EQ(lines(), 4);
  EXPECT_FALSE(button->BottomLine->Visible());
  EXPECT_TRUE(button->LeftLine->Visible());
}

TEST_F(Buttons, BodyFreedFirstLeavesTheButtonSafe) {
  int clicks = 0;
  auto button = std::unique_ptr<TButtonControl>(Button(TTextAlign::Center, [&](FmxControl*) { ++clicks; }));
  button->TabEffect(true, 0xFF808080, TStrokeDash::Solid);
  // Deletes the body behind the button's back; the lines made above go with it.
  delete button->Rectangle.data();
  EXPECT_EQ(button->Rectangle, nullptr);
  EXPECT_EQ(button->LeftLine, nullptr);
  EXPECT_FALSE(button->Enabled());
  // Without a body these calls must do nothing: a missing check would use a freed widget, and
  // TabEffect would make a line without a parent.
  button->SetEnabled(true);
  button->SetFillColor(0xFF000000);
  button->TabEffect(false, 0xFF808080, TStrokeDash::Solid);
  EXPECT_EQ(button->BottomLine, nullptr);
}

TEST_F(Edits, FileAndFolderFieldsBrowseThroughTheDialogService) {
  auto answering = std::make_unique<AnsweringDialogService>();
  // The service is handed over to Install below; this pointer is kept to script answers and read
  // the recorded questions.
  AnsweringDialogService* service = answering.get();
  // Install returns the service that was active before, which the last line puts back for the
  // tests that follow.
  auto previous = DialogService::Install(std::move(answering));
  QString reported;
  const TNotifyEvent onReport = [&](FmxControl* Sender) {
    // Reads the text during the report, which shows that the field already holds the new path when
    // the handler is called.
    reported = dynamic_cast<FmxEdit*>(Sender)->Text();
    ++changes;
  };
  auto* file = new TFileEdit(form.get(), form.get(), 10, 10, 300, 27, QStringLiteral("Datei"),
                             QStringLiteral("/tmp/start"), QStringLiteral("alt.txt"), 0xFF333333, onReport);
  EXPECT_EQ(file->EditEx->Text(), QStringLiteral("alt.txt"));
  // The initial text is only shown; FileName stays empty until a file is chosen.
  EXPECT_EQ(file->FileName, QString());
  EXPECT_EQ(file->DefaultDirectory, QStringLiteral("/tmp/start"));
  // The label takes the upper part, so the frame starts 18 pixels below the given y of 10.
  EXPECT_EQ(file->EditEx->ParentRectangle->BoundsRect(), QRectF(10, 28, 300, 27));
  EXPECT_EQ(file->aLabel->BoundsRect(), QRectF(17, 10, 300, 24));
  // The margin keeps the text clear of the browse image, which starts 20 pixels before the right
  // end (300 - 20 = 280).
  EXPECT_FLOAT_EQ(file->EditEx->Margins().Right, 22);
  EXPECT_EQ(file->Image->Position(), QPointF(280, 5));
  EXPECT_EQ(changes, 0);

  // Cancelled: nothing changes.
  service->Script(AnsweringDialogService::Answer{mrCancel, false, QString(), {}, QFont()});
  file->Image->OnClick(file->Image);
  EXPECT_EQ(file->EditEx->Text(), QStringLiteral("alt.txt"));
  EXPECT_EQ(changes, 0);
  service->Script(
      AnsweringDialogService::Answer{mrOk, true, QStringLiteral("/tmp/start/neu.txt"), {}, QFont()});
  file->Image->OnClick(file->Image);
  EXPECT_EQ(file->FileName, QStringLiteral("/tmp/start/neu.txt"));
  EXPECT_EQ(reported, QStringLiteral("/tmp/start/neu.txt"));
  EXPECT_EQ(changes, 1);
  // The cancelled dialog is recorded too, so index 1 is the confirmed one.
  ASSERT_EQ(service->Questions().size(), 2);
  EXPECT_EQ(service->Questions()[1].QuestionKind, DialogQuestion::Kind::OpenFile);
  // The dialog starts in the default directory and proposes the file chosen so far.
  EXPECT_EQ(service->Questions()[1].Text, QStringLiteral("/tmp/start"));
  // Empty although the field showed "alt.txt": the proposal comes from FileName, which was still
  // empty when this dialog opened.
  EXPECT_EQ(service->Questions()[1].Initial, QString());
  service->Script(AnsweringDialogService::Answer{mrCancel, false, QString(), {}, QFont()});
  file->Image->OnClick(file->Image);
  EXPECT_EQ(service->Questions().last().Initial, QStringLiteral("/tmp/start/neu.txt"));
  EXPECT_EQ(file->FileName, QStringLiteral("/tmp/start/neu.txt"));
  EXPECT_EQ(changes, 1);

  auto* folder = new TFolderEdit(form.get(), form.get(), 10, 80, 300, 27, QStringLiteral("Ordner"),
                                 QStringLiteral("/tmp/ordner"), 0xFF333333, onReport);
  // Unlike the file field, the folder field takes its initial text as the chosen folder at once.
  EXPECT_EQ(folder->FolderName, QStringLiteral("/tmp/ordner"));
  service->Script(AnsweringDialogService::Answer{mrOk, true, QStringLiteral("/tmp/anders"), {}, QFont()});
  folder->Image->OnClick(folder->Image);
  EXPECT_EQ(folder->FolderName, QStringLiteral("/tmp/anders"));
  EXPECT_EQ(folder->EditEx->Text(), QStringLiteral("/tmp/anders"));
  EXPECT_EQ(changes, 2);
  const DialogQuestion& asked = service->Questions().last();
  EXPECT_EQ(asked.QuestionKind, DialogQuestion::Kind::Folder);
  EXPECT_EQ(asked.Caption, QStringLiteral("Verzeichnis auswählen"));
  // The folder held when the dialog opened, not the one the answer then set.
  EXPECT_EQ(asked.Initial, QStringLiteral("/tmp/ordner"));
  DialogService::Install(std::move(previous));
}

}  // namespace
