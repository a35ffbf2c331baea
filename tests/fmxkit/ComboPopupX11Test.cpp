// Under Xvfb without a window manager (label xvfb), with a real pointer moved and clicked by
// xdotool: the pop-up combo's arrow opens its pop-up with the owner's rows, typing reaches its
// search edit, a click outside closes it, and an in-place list combo opened while a flying drop-down is open
// closes that drop-down's window first.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>

#include "ComboPanelsUtils.h"
#include "ComboPopupUtils.h"
#include "FmxForms.h"
#include "MyControlsDart.h"
#include "MyControlsUtils.h"
#include "Xdotool.h"

namespace {

QPoint CentreOf(FmxControl* Control) {
  QWidget* w = Control->Widget();
  return w->mapToGlobal(w->rect().center());
}

class ComboPopupUnderX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    form = std::make_unique<FmxForm>();
    form->setGeometry(200, 150, 700, 450);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  void TearDown() override {
    popup.reset();
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::unique_ptr<FmxForm> form;
  std::unique_ptr<TComboPopup> popup;
};

}  // namespace

TEST_F(ComboPopupUnderX11, AClickOutsideClosesAnOpenPopupCombo) {
  QList<TInfoItem*> clicked;
  popup = std::make_unique<TComboPopup>(
      form.get(), form.get(), form->BaseRectangle(), nullptr, 40, 30, 220, 180, 26, QString(), 0, 0,
      TFontStyles(), [&clicked](TComboPopup*, TInfoItem* Item) { clicked << Item; }, nullptr, nullptr, false,
      false, 0xFFFFFFFF, 0xFFF0FFFF, 0xFFC0C0C0, true, false);
  popup->OnFillListPanel = [this](TSender) {
    for (int i = 0; i < 3; ++i) popup->AddItem(20, false, false, QByteArray::number(i))->Caption = "Kontakt";
  };
  ASSERT_TRUE(ClickAt(CentreOf(popup->DartControlEx->DartRectangle)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return popup->PopupForm && popup->PopupForm->isVisible(); }, 3000));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popup->PopupForm));
  EXPECT_TRUE(popup->Expanded());
  EXPECT_FALSE(popup->DartControlEx->Collapsed());
  ASSERT_NE(popup->ListPanel, nullptr);
  EXPECT_EQ(popup->ListPanel->InfoItems->Count(), 3);
  // The search edit holds the keyboard focus of the pop-up.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == popup->PopupEdit.data(); }, 2000));

  // Typing goes into the search edit, and the owner hears of each character at once.
  QStringList typed;
  popup->OnChangePopupEdit = [this, &typed](TSender) { typed << popup->PopupEdit->Text(); };
  ASSERT_TRUE(Xdotool(
      {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("em")}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return typed.size() == 2; }, 3000));
  EXPECT_EQ(typed, (QStringList{"e", "em"}));
  EXPECT_TRUE(popup->FormEdit->Text().isEmpty());

  QPointer<FmxPopupForm> open = popup->PopupForm;
  ASSERT_TRUE(ClickAt(form->mapToGlobal(QPoint(500, 350))));
  EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull(); }, 3000));
  EXPECT_FALSE(popup->Expanded());
  EXPECT_TRUE(popup->DartControlEx->Collapsed());
  EXPECT_EQ(popup->ListPanel, nullptr);
  EXPECT_TRUE(clicked.isEmpty());
  // Longer than the open step's 100 ms: nothing opens again.
  QTest::qWait(300);
  EXPECT_FALSE(popup->PopupForm);
}

TEST_F(ComboPopupUnderX11, AFixedComboOpenedWhileAFlyingComboIsOpenClosesItFirst) {
  auto* flying = new TComboPanel(
      form.get(), form->BaseRectangle(), nullptr, 360, 30, 220, 150, 26, QString(), 0, 0, {},
      [](TComboPanel*, TInfoItem*) {}, nullptr, false, false, 0xFFFFFFFF, 0xFFF0FFFF, 0xFFC0C0C0, true, false,
      false);
  for (int i = 0; i < 4; ++i) flying->AddItem(20, false, false, QByteArray::number(i));
  auto* fix = new TComboPanelFix(
      form.get(), form->BaseRectangle(), nullptr, 40, 80, 200, 120, 26, QString(), 0, 0, {},
      [](TComboPanelFix*, TInfoItem*) {}, nullptr, 0xFFFFFFFF, 0xFFF0FFFF, 0xFFC0C0C0, true);
  for (int i = 0; i < 4; ++i) fix->AddItem(20, false, false, QByteArray::number(i));

  ASSERT_TRUE(ClickAt(CentreOf(flying->DartControlEx->DartRectangle)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return flying->Expanded() && flying->frmFlying->isVisible(); }, 3000));

  fix->SetVisible(true);
  EXPECT_TRUE(fix->Visible());
  EXPECT_FALSE(flying->Expanded());
  EXPECT_EQ(ActiveComboPanel.Get(), nullptr);
  EXPECT_EQ(ActiveComboPanelFix.Object(), fix);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !flying->frmFlying->isVisible(); }, 3000));
  EXPECT_TRUE(fix->Rectangle->Widget()->isVisible());
  EXPECT_FLOAT_EQ(fix->Rectangle->Height(), 120);

  // A click on an empty background closes the in-place list through the registry.
  form->BaseRectangle()->OnClick = [](FmxControl* Sender) { HCHelpControl->Click(Sender); };
  ASSERT_TRUE(ClickAt(form->mapToGlobal(QPoint(600, 400))));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !fix->Visible(); }, 3000));
  EXPECT_EQ(ActiveComboPanelFix.Get(), nullptr);
}
