// Animations with their triggers and the kit-wide duration factor, and the shadow effect.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEnterEvent>
#include <QTest>
#include <memory>

#include "FmxAnimations.h"
#include "FmxEdits.h"
#include "FmxShapes.h"
#include "GuiServices.h"
#include "SpeicherManagerUtils.h"
#include "TestSupport.h"

namespace {

// Runs colour, float and integer animations on a rectangle, started by mouse events or by Start,
// and reads the animated property back from the control. Fmx::setAnimationScale is a factor shared
// by all tests: with 0 an animation reaches its stop value at once, with 1 it takes its real
// duration. The tests count on 0 at the start, so those that set 1 must put 0 back. The last test
// checks a shadow effect that is switched on and off by the focus of its control.
constexpr TAlphaColor kNormal = 0xFFFFFFFF;
constexpr TAlphaColor kHover = 0xFF2A96FF;

// A rectangle with a hover colour animation, in a shown window.
struct HoverFixture {
  // The order of these members matters, as each one is created from the one before it: the
  // rectangle in the window, the animation on the rectangle's widget.
  std::unique_ptr<FmxRectangleWidget> window{new FmxRectangleWidget};
  FmxRectangle* rect = FmxRectangle::Create(window.get());
  FmxColorAnimation* animation = new FmxColorAnimation(rect->Widget());

  HoverFixture() {
    window->SetSize(200, 200);
    rect->SetBounds(50, 50, 100, 100);
    rect->SetFillColor(kNormal);
    animation->SetPropertyName(QStringLiteral("Fill.Color"));
    animation->StartValue = kNormal;
    animation->StopValue = kHover;
    animation->Trigger = QStringLiteral("IsMouseOver=true");
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  // Sends the event directly, so its effect can be checked as soon as the call returns. The
  // rectangle lies at (50, 50), so the local point (5, 5) is (55, 55) in the window.
  void Enter() {
    QEnterEvent event(QPointF(5, 5), QPointF(55, 55), QPointF(55, 55));
    QApplication::sendEvent(rect->Widget(), &event);
  }
  void Leave() {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(rect->Widget(), &event);
  }
};

TEST(FmxAnimation, WithFactorZeroAHoverColourIsFinalWhenTheMouseEnters) {
  HoverFixture f;
  int finished = 0;
  f.animation->OnFinish = [&](FmxAnimation*) { ++finished; };
  // Moves the pointer to the centre of the rectangle, which spans 50 to 150. Unlike Enter(), this
  // takes the normal way through the window, so the result has to be waited for.
  QTest::mouseMove(f.window.get(), QPoint(100, 100));
  EXPECT_TRUE(testsupport::waitFor([&] { return f.rect->IsMouseOver(); }, 2000));
  EXPECT_EQ(f.rect->FillColor(), kHover);
  EXPECT_EQ(finished, 1);
  // Only "IsMouseOver=true": leaving starts nothing.
  f.Leave();
  EXPECT_FALSE(f.rect->IsMouseOver());
  EXPECT_FALSE(f.animation->Running());
  EXPECT_EQ(f.rect->FillColor(), kHover);
  EXPECT_EQ(finished, 1);
}

TEST(FmxAnimation, TheInverseTriggerRunsBackToTheStartValue) {
  HoverFixture f;
  // Leaving now has a trigger of its own, and the same animation runs from the stop value back to
  // the start value.
  f.animation->TriggerInverse = QStringLiteral("IsMouseOver=false");
  f.Enter();
  EXPECT_EQ(f.rect->FillColor(), kHover);
  f.Leave();
  EXPECT_EQ(f.rect->FillColor(), kNormal);
}

TEST(FmxAnimation, WithFactorOneTheStopValueComesAfterTheDuration) {
  HoverFixture f;
  Fmx::setAnimationScale(1);
  QElapsedTimer clock;
  clock.start();
  f.Enter();
  EXPECT_TRUE(f.animation->Running());
  EXPECT_NE(f.rect->FillColor(), kHover);
  EXPECT_TRUE(testsupport::waitFor([&] { return f.rect->FillColor() == kHover; }, 3000));
  // Read before the factor is put back, so that only the animation is measured. The check below is
  // a lower bound alone, since a busy machine may take longer.
  const qint64 elapsed = clock.elapsed();
  Fmx::setAnimationScale(0);
  EXPECT_GE(elapsed, 150);
  EXPECT_FALSE(f.animation->Running());
}

TEST(FmxAnimation, StopJumpsToTheStopValueAndRaisesOnFinish) {
  HoverFixture f;
  Fmx::setAnimationScale(1);
  auto* width = new FmxFloatAnimation(f.rect->Widget());
  width->SetPropertyName(QStringLiteral("Width"));
  width->StartValue = 100;
  width->StopValue = 160;
  // Long enough that the animation is certainly still under way when Stop is called.
  width->SetDuration(5);
  int finished = 0;
  width->OnFinish = [&](FmxAnimation*) { ++finished; };
  width->Start();
  // The factor is put back right after the start. The checks below show that a running animation
  // keeps the one it began with.
  Fmx::setAnimationScale(0);
  EXPECT_TRUE(width->Running());
  EXPECT_LT(f.rect->Width(), 160);
  width->Stop();
  EXPECT_FALSE(width->Running());
  EXPECT_FLOAT_EQ(f.rect->Width(), 160);
  EXPECT_EQ(finished, 1);
  // A stopped animation stops nothing more.
  width->Stop();
  EXPECT_EQ(finished, 1);

  // StopAtCurrent keeps the value reached.
  Fmx::setAnimationScale(1);
  // The width is 160 at this point, so a result below 20 proves both that the run began at its
  // start value and that it was halted before the end.
  width->StartValue = 10;
  width->StopValue = 20;
  width->Start();
  Fmx::setAnimationScale(0);
  width->StopAtCurrent();
  EXPECT_LT(f.rect->Width(), 20);
  // StopAtCurrent raises OnFinish as well, which brings the count from 1 to 2.
  EXPECT_EQ(finished, 2);
}

TEST(FmxAnimation, AnimationsWithoutTriggerStartOnlyByCodeAndTheIntAnimationCounts) {
  HoverFixture f;
  auto* radius = new FmxIntAnimation(f.rect->Widget());
  radius->SetPropertyName(QStringLiteral("XRadius"));
  radius->StartValue = 0;
  radius->StopValue = 8;
  // This would fire a hover trigger, and the radius must stay at 0 because its animation has none.
  f.Enter();
  EXPECT_FLOAT_EQ(f.rect->XRadius(), 0);
  radius->Start();
  EXPECT_FLOAT_EQ(f.rect->XRadius(), 8);
  // A disabled animation does not start.
  radius->SetEnabled(false);
  // A different target than the current 8, so that a start in spite of the disabled state would
  // show as 3.
  radius->StopValue = 3;
  radius->Start();
  EXPECT_FLOAT_EQ(f.rect->XRadius(), 8);
}

TEST(FmxShadow, AFocusOnlyShadowIsOnWhileItsControlHasTheFocus) {
  InstallGuiServices();
  auto* window = new FmxRectangleWidget;
  std::unique_ptr<QWidget> owner(window);
  window->SetSize(300, 100);
  auto* first = new FmxEdit(window);
  first->SetBounds(10, 10, 100, 22);
  auto* second = new FmxEdit(window);
  second->SetBounds(10, 50, 100, 22);
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  // The focus is put on the other control first, so that the effect is created for a control
  // without focus and has to begin disabled.
  second->setFocus();
  EXPECT_TRUE(testsupport::waitFor([&] { return second->hasFocus(); }, 2000));

  QObject* result = AddShadowEffect(window, first, true);
  auto* effect = qobject_cast<FmxShadowEffect*>(result);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(first->graphicsEffect(), effect);
  // The effect acts on the edit field but is expected to belong to the window, which therefore
  // deletes it.
  EXPECT_EQ(effect->parent(), window);
  EXPECT_FALSE(effect->isEnabled());
  first->setFocus();
  EXPECT_TRUE(testsupport::waitFor([&] { return first->hasFocus(); }, 2000));
  EXPECT_TRUE(effect->isEnabled());
  second->setFocus();
  EXPECT_TRUE(testsupport::waitFor([&] { return second->hasFocus(); }, 2000));
  EXPECT_FALSE(effect->isEnabled());
}

}  // namespace
