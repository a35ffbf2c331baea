// Under Xvfb without a window manager (label xvfb), with a real pointer moved and clicked by
// xdotool: the date field's arrow opens its calendar, a click elsewhere closes it, a click on the
// arrow while it is open only closes it, and a click on a day chooses that day.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTableView>
#include <QTest>
#include <memory>

#include "DateUtils.h"
#include "FmxCalendar.h"
#include "FmxForms.h"
#include "MyControlsCalendar.h"
#include "MyControlsDart.h"
#include "MyControlsUtils.h"
#include "Xdotool.h"

namespace {

class DatePopupUnderX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    form = std::make_unique<FmxForm>();
    form->setGeometry(200, 150, 600, 400);
    field = std::make_unique<TCalendarPopup>(
        form.get(), form.get(), form->BaseRectangle(), 40, 30, 150, 200, 26, EncodeDate(2025, 3, 14),
        QString(), 0, 0, TFontStyles(), [this](TCalendarPopup*, double Day) { chosen << Day; }, nullptr,
        false, true, false);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  void TearDown() override {
    field.reset();
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QPoint ArrowCentre() const {
    QWidget* area = field->DartControlEx->DartRectangle->Widget();
    return area->mapToGlobal(area->rect().center());
  }
  // Clicks the arrow and waits until the calendar is open at its full height.
  void OpenByArrow() {
    ASSERT_TRUE(ClickAt(ArrowCentre()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->PopupForm && field->PopupForm->height() == 200; }, 3000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(field->PopupForm));
  }
  // The centre of the day cell that shows Day of the month shown (a day above 14 and below 22
  // appears once: the neighbouring months show their first two weeks or last week only).
  QPoint DayCentre(int Day) const {
    auto* view = field->TMSFMXCalendar->findChild<QTableView*>();
    QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row)
      for (int column = 0; column < model->columnCount(); ++column) {
        const QModelIndex index = model->index(row, column);
        if (model->data(index, Qt::DisplayRole).toString() == QString::number(Day))
          return view->viewport()->mapToGlobal(view->visualRect(index).center());
      }
    return {};
  }

  std::unique_ptr<FmxForm> form;
  std::unique_ptr<TCalendarPopup> field;
  QList<double> chosen;
};

}  // namespace

TEST_F(DatePopupUnderX11, AClickElsewhereClosesThePopup) {
  OpenByArrow();
  EXPECT_TRUE(field->Expanded());
  QPointer<FmxPopupForm> open = field->PopupForm;
  ASSERT_TRUE(ClickAt(form->mapToGlobal(QPoint(450, 300))));
  EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull(); }, 3000));
  EXPECT_FALSE(field->Expanded());
  EXPECT_TRUE(field->DartControlEx->Collapsed());
  EXPECT_EQ(ActiveCalendarPopup.Get(), nullptr);
  EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(DatePopupUnderX11, AClickOnTheArrowWhileOpenOnlyClosesThePopup) {
  OpenByArrow();
  QPointer<FmxPopupForm> open = field->PopupForm;
  ASSERT_TRUE(ClickAt(ArrowCentre()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull(); }, 3000));
  // Longer than the open step's 100 ms: nothing opens again.
  QTest::qWait(400);
  EXPECT_FALSE(field->PopupForm);
  EXPECT_FALSE(field->Expanded());
  EXPECT_TRUE(field->DartControlEx->Collapsed());
  // The next click opens it again; the field is freed with its pop-up open.
  OpenByArrow();
}

TEST_F(DatePopupUnderX11, AClickOnADayChoosesIt) {
  OpenByArrow();
  QPointer<FmxPopupForm> open = field->PopupForm;
  const QPoint day = DayCentre(20);
  ASSERT_FALSE(day.isNull());
  ASSERT_TRUE(ClickAt(day));
  EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull(); }, 3000));
  EXPECT_EQ(chosen, (QList<double>{EncodeDate(2025, 3, 20)}));
  EXPECT_EQ(field->Date(), EncodeDate(2025, 3, 20));
  EXPECT_EQ(field->FormEdit->Text(), "20.03.2025");
  EXPECT_FALSE(field->Expanded());
}
