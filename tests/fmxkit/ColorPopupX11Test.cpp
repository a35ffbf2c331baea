// Under Xvfb without a window manager (label xvfb), with a real pointer moved and clicked by
// xdotool: the colour field's arrow opens its pop-up, a click elsewhere closes it, a click on the
// arrow while it is open only closes it (the press is not replayed to open it again), and a click
// on a swatch chooses that colour.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>

#include "ColorUtilsFMX.h"
#include "FmxForms.h"
#include "MyControlsColorPopup.h"
#include "MyControlsDart.h"
#include "Xdotool.h"

namespace {

class ColorPopupUnderX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ColorRows->Initialisize();
    form = std::make_unique<FmxForm>();
    form->setGeometry(200, 150, 600, 400);
    popup = std::make_unique<TColorPopup>(
        form.get(), form.get(), nullptr, form->BaseRectangle(), 40, 30, 120, 25, 200, 0, 0xFF336699,
        0xFFCC0000, [this](TColorPopup*, TAlphaColor Color) { chosen << Color; }, false, QString(), nullptr);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  void TearDown() override {
    popup.reset();
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QPoint ArrowCentre() const {
    QWidget* area = popup->DartControlEx->DartRectangle->Widget();
    return area->mapToGlobal(area->rect().center());
  }
  // Clicks the arrow and waits until the pop-up is open at its full height.
  void OpenByArrow() {
    ASSERT_TRUE(ClickAt(ArrowCentre()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->PopupForm && popup->PopupForm->height() == 126; }, 3000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup->PopupForm));
  }

  std::unique_ptr<FmxForm> form;
  std::unique_ptr<TColorPopup> popup;
  QList<TAlphaColor> chosen;
};

}  // namespace

TEST_F(ColorPopupUnderX11, AClickElsewhereClosesThePopup) {
  OpenByArrow();
  EXPECT_TRUE(popup->Expanded());
  QPointer<FmxPopupForm> open = popup->PopupForm;
  ASSERT_TRUE(ClickAt(form->mapToGlobal(QPoint(450, 300))));
  EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull(); }, 3000));
  EXPECT_FALSE(popup->Expanded());
  EXPECT_TRUE(popup->DartControlEx->Collapsed());
  EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(ColorPopupUnderX11, AClickOnTheArrowWhileOpenOnlyClosesThePopup) {
  OpenByArrow();
  QPointer<FmxPopupForm> open = popup->PopupForm;
  ASSERT_TRUE(ClickAt(ArrowCentre()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull(); }, 3000));
  // Longer than the open step's 100 ms: nothing opens again.
  QTest::qWait(400);
  EXPECT_FALSE(popup->PopupForm);
  EXPECT_FALSE(popup->Expanded());
  EXPECT_TRUE(popup->DartControlEx->Collapsed());
  // The next click opens it again.
  OpenByArrow();
}

TEST_F(ColorPopupUnderX11, AClickOnASwatchChoosesItsColour) {
  OpenByArrow();
  QPointer<FmxPopupForm> open = popup->PopupForm;
  // Row 2, colour 5 of the table.
  const TAlphaColor color = ColorRows->GetItem(2)->ColorItems.GetItem(5)->Color();
  ASSERT_TRUE(ClickAt(open->mapToGlobal(QPoint(5 + 15 * 5 + 6, 4 + 15 * 2 + 6))));
  EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull(); }, 3000));
  EXPECT_EQ(chosen, (QList<TAlphaColor>{color}));
  EXPECT_EQ(popup->Color(), color);
  EXPECT_EQ(popup->LastColor, color);
  EXPECT_FALSE(popup->Expanded());
}
