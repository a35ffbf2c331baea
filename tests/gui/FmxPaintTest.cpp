// Pixels of the painted shapes, read from grab() images, and the mouse's way to the control
// below a control without hit test.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <memory>

#include "FmxShapes.h"

namespace {

// A white background for the shapes under test.
std::unique_ptr<FmxRectangleWidget> Canvas(float W, float H) {
  auto background = std::make_unique<FmxRectangleWidget>();
  background->SetSize(W, H);
  background->SetFillColor(0xFFFFFFFF);
  background->SetStrokeKind(TBrushKind::None);
  return background;
}

QColor Pixel(QWidget* W, int X, int Y) {
  return W->grab().toImage().pixelColor(X, Y);
}

// Channels equal within antialiasing's rounding.
::testing::AssertionResult Near(const QColor& Actual, const QColor& Expected, int Tolerance = 2) {
  if (qAbs(Actual.red() - Expected.red()) <= Tolerance &&
      qAbs(Actual.green() - Expected.green()) <= Tolerance &&
      qAbs(Actual.blue() - Expected.blue()) <= Tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got " << Actual.name().toStdString() << ", want " << Expected.name().toStdString();
}

TEST(FmxPaint, RectangleFillHalfUnitStrokeAndRoundedCorners) {
  auto background = Canvas(60, 60);
  FmxRectangle* rect = FmxRectangle::Create(background.get());
  rect->SetBounds(10, 10, 40, 30);
  rect->SetFillColor(0xFF0000FF);
  rect->SetStrokeColor(0xFF000000);
  rect->SetStrokeThickness(0.5f);
  rect->SetXRadius(5);
  rect->SetYRadius(5);
  const QImage image = background->grab().toImage();
  // The fill inside, white around it.
  EXPECT_TRUE(Near(image.pixelColor(30, 25), QColor(0, 0, 255)));
  EXPECT_TRUE(Near(image.pixelColor(9, 25), Qt::white));
  EXPECT_TRUE(Near(image.pixelColor(50, 25), Qt::white));
  // The 0.5 stroke lies on the edge's pixel, half covering it: darker than the fill, not black.
  const QColor edge = image.pixelColor(10, 25);
  EXPECT_LT(edge.blue(), 250);
  EXPECT_GT(edge.blue(), 60);
  EXPECT_LT(edge.red(), 80);
  // The corner is cut off by the radius of 5.
  EXPECT_TRUE(Near(image.pixelColor(10, 10), Qt::white, 8));
  EXPECT_GT(image.pixelColor(11, 11).red(), 100);
  EXPECT_TRUE(Near(image.pixelColor(13, 13), QColor(0, 0, 255), 30));
  // Square corners once the radius is gone.
  rect->SetXRadius(0);
  rect->SetYRadius(0);
  EXPECT_LT(Pixel(background.get(), 10, 10).red(), 100);
}

TEST(FmxPaint, OpacityIsPaintedAndMultipliedDownTheTree) {
  auto background = Canvas(40, 40);
  FmxRectangle* rect = FmxRectangle::Create(background.get());
  rect->SetBounds(0, 0, 40, 40);
  rect->SetStrokeKind(TBrushKind::None);
  rect->SetFillColor(0xFFFF0000);
  rect->SetOpacity(0.5f);
  EXPECT_TRUE(Near(Pixel(background.get(), 20, 20), QColor(255, 127, 127), 2));
  // A child paints with its own opacity times its parent's.
  FmxRectangle* inner = FmxRectangle::Create(rect->Widget());
  inner->SetBounds(10, 10, 20, 20);
  inner->SetStrokeKind(TBrushKind::None);
  inner->SetFillColor(0xFF0000FF);
  inner->SetOpacity(0.5f);
  EXPECT_FLOAT_EQ(inner->AbsoluteOpacity(), 0.25f);
  const QColor mixed = Pixel(background.get(), 20, 20);
  // Blue at a quarter over the half-transparent red over white.
  EXPECT_TRUE(Near(mixed, QColor(191, 95, 159), 3));
}

TEST(FmxPaint, ADartPathRotatedByNinetyDegreesPointsDown) {
  auto background = Canvas(20, 20);
  auto* dart = new FmxPath(background.get());
  dart->SetBounds(0, 0, 20, 20);
  ASSERT_TRUE(dart->SetData(QStringLiteral("M 0,0 L 10,5 L 0,10 Z")));
  dart->SetFillColor(0xFFFF0000);
  dart->SetStrokeKind(TBrushKind::None);
  const QColor red(255, 0, 0);
  // Pointing right: the tip is at the right edge's middle.
  EXPECT_TRUE(Near(Pixel(background.get(), 17, 10), red, 40));
  EXPECT_TRUE(Near(Pixel(background.get(), 2, 17), red, 40));
  EXPECT_TRUE(Near(Pixel(background.get(), 10, 17), Qt::white, 40));
  dart->SetRotationAngle(90);
  EXPECT_TRUE(Near(Pixel(background.get(), 10, 17), red, 40));
  EXPECT_TRUE(Near(Pixel(background.get(), 10, 2), red, 40));
  EXPECT_TRUE(Near(Pixel(background.get(), 2, 17), Qt::white, 40));
  EXPECT_TRUE(Near(Pixel(background.get(), 17, 10), Qt::white, 40));
  // The hit area stays where it was.
  EXPECT_EQ(dart->geometry(), QRect(0, 0, 20, 20));
}

TEST(FmxPaint, ImageLineAndCircle) {
  auto background = Canvas(60, 20);
  QImage picture(4, 2, QImage::Format_ARGB32);
  picture.fill(QColor(0, 128, 0));
  FmxImage* image = FmxImage::Create(background.get());
  image->SetBounds(0, 0, 20, 20);
  image->SetBitmap(picture);
  FmxLine* line = FmxLine::Create(background.get());
  line->SetBounds(20, 0, 20, 20);
  line->SetStrokeThickness(2);
  auto* circle = new FmxCircle(background.get());
  circle->SetBounds(40, 0, 20, 20);
  circle->SetFillColor(0xFFFF0000);
  circle->SetStrokeKind(TBrushKind::None);
  const QImage shot = background->grab().toImage();
  // Fitted with its aspect kept: a 20 x 10 band in the middle.
  EXPECT_TRUE(Near(shot.pixelColor(10, 10), QColor(0, 128, 0)));
  EXPECT_TRUE(Near(shot.pixelColor(10, 2), Qt::white));
  // Corner to corner.
  EXPECT_LT(shot.pixelColor(30, 10).red(), 80);
  EXPECT_TRUE(Near(shot.pixelColor(37, 3), Qt::white));
  EXPECT_TRUE(Near(shot.pixelColor(50, 10), QColor(255, 0, 0)));
  EXPECT_TRUE(Near(shot.pixelColor(41, 1), Qt::white, 10));
}

TEST(FmxPaint, LabelTextInItsFontColourAndAutoSize) {
  auto background = Canvas(200, 40);
  FmxLabel* label = FmxLabel::Create(background.get());
  label->SetFont(Fmx::fmxFont(QStringLiteral("Calibri"), 20));
  label->SetFontColor(0xFFFF0000);
  label->SetAutoSize(true);
  label->SetText(QStringLiteral("Posteingang"));
  EXPECT_GT(label->Width(), 60);
  EXPECT_LT(label->Width(), 140);
  const QImage shot = background->grab().toImage();
  int reddish = 0;
  for (int x = 0; x < 200; ++x)
    for (int y = 0; y < 40; ++y) {
      const QColor c = shot.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 120) {
        ++reddish;
        EXPECT_LT(x, label->Width() + 1);
      }
    }
  EXPECT_GT(reddish, 30);
}

TEST(FmxPaint, AControlWithoutHitTestLetsTheClickReachTheControlBelow) {
  auto background = Canvas(200, 200);
  FmxRectangle* below = FmxRectangle::Create(background.get());
  below->SetBounds(0, 0, 100, 100);
  FmxRectangle* above = FmxRectangle::Create(background.get());
  above->SetBounds(50, 50, 100, 100);
  int belowClicks = 0;
  int aboveClicks = 0;
  below->OnClick = [&](FmxControl*) { ++belowClicks; };
  above->OnClick = [&](FmxControl*) { ++aboveClicks; };
  background->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(background.get()));
  QTest::mouseClick(background->windowHandle(), Qt::LeftButton, {}, QPoint(75, 75));
  EXPECT_EQ(aboveClicks, 1);
  EXPECT_EQ(belowClicks, 0);
  above->SetHitTest(false);
  QTest::mouseClick(background->windowHandle(), Qt::LeftButton, {}, QPoint(75, 75));
  EXPECT_EQ(aboveClicks, 1);
  EXPECT_EQ(belowClicks, 1);
  // A press inside and a release outside is no click.
  QTest::mousePress(background->windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
  QTest::mouseRelease(background->windowHandle(), Qt::LeftButton, {}, QPoint(180, 20));
  EXPECT_EQ(belowClicks, 1);
}

}  // namespace
