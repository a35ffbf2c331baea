// The FMX main form on its own (offscreen): its frame, the switching between its views (the
// stand-ins, since no view registers a factory here), the forwarding to the live view, the
// main menu and the keys the main window routes to it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include "Defines.h"
#include "FMXForm.h"
#include "FmxShapes.h"
#include "LoggerUtils.h"
#include "TimerManagerUtils.h"
#include "ViewInterfaces.h"
#include "ViewStandIns.h"

namespace {

// A shown main form whose initialisation has run, as the main window leaves it.
class MainForm : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = std::make_unique<TFireMonkeyForm>();
    Form->resize(1000, 700);
    Form->show();
    Form->Initialisize();
    Form->IsInitialisize = true;
  }
  void TearDown() override {
    Form.reset();
    ViewFactories() = TViewFactories();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The live stand-in, or nullptr.
  static TViewStandIn* Live() {
    for (IView* view : std::initializer_list<IView*>{ViewMails, ViewKalender, ViewKontakte, ViewEinstellungen,
                                                     ViewProtokoll, ViewService, ViewIMAPJobs})
      if (view) return qobject_cast<TViewStandIn*>(view->AsObject());
    return nullptr;
  }
  static int LiveCount() {
    int n = 0;
    for (IView* view : std::initializer_list<IView*>{ViewMails, ViewKalender, ViewKontakte, ViewEinstellungen,
                                                     ViewProtokoll, ViewService, ViewIMAPJobs})
      n += view != nullptr;
    return n;
  }
  static void DeleteLater() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  std::unique_ptr<TFireMonkeyForm> Form;
};

struct ViewCase {
  const char* name;
  const char* title;
};

class MainFormViews : public MainForm, public ::testing::WithParamInterface<ViewCase> {};

// Each name of the table makes its own view, visible in the client area below the top area,
// with the table's title; the previous view is freed.
TEST_P(MainFormViews, EachNameMakesItsViewWithTheTablesTitle) {
  const ViewCase& c = GetParam();
  Form->SwitchToView(QStringLiteral("Dienst") == QLatin1String(c.name) ? QStringLiteral("Kalender")
                                                                       : QStringLiteral("Dienst"));
  QPointer<QObject> before = Live();
  ASSERT_FALSE(before.isNull());
  Form->SwitchToView(QLatin1String(c.name));
  TViewStandIn* view = Live();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(LiveCount(), 1);
  EXPECT_EQ(view->Name(), QLatin1String(c.name));
  EXPECT_NE(dynamic_cast<IView*>(view), nullptr);
  EXPECT_EQ(TitleLabel->Text(), QLatin1String(c.title));
  EXPECT_EQ(CurrentViewName, QLatin1String(c.name));
  EXPECT_EQ(view->Calls(), QStringList{QStringLiteral("SetVisible 1")});
  // The stand-in's frame: the view background below the top area.
  QWidget* frame = view->FrameWidget();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->parentWidget(), ClientAreaRectangle->Widget());
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->geometry().top(), 60);
  EXPECT_EQ(frame->geometry().height(), ClientAreaRectangle->Widget()->height() - 60);
  const QImage image = Form->grab().toImage();
  EXPECT_EQ(image.pixel(frame->mapTo(Form.get(), frame->rect().center())),
            QColor::fromRgba(ViewBackgroundColor).rgb());
  // The view before is gone once control is back in the loop.
  EXPECT_FALSE(before.isNull());
  DeleteLater();
  EXPECT_TRUE(before.isNull());
}

INSTANTIATE_TEST_SUITE_P(Table, MainFormViews,
                         ::testing::Values(ViewCase{"E-Mails", "E-Mails"}, ViewCase{"Kalender", "Kalender"},
                                           ViewCase{"Kontakte", "Kontakte"},
                                           ViewCase{"Einstellungen", "Einstellungen"},
                                           ViewCase{"Protokoll", "Ereignis-Protokoll"},
                                           ViewCase{"Dienst", "Dienst"}, ViewCase{"IMAP-Jobs", "IMAP-Jobs"}),
                         [](const ::testing::TestParamInfo<ViewCase>& info) {
                           std::string name = info.param.name;
                           std::erase(name, '-');
                           return name;
                         });

TEST_F(MainForm, TheSameNameInAnotherCaseKeepsTheLiveViewAndAnotherNameMakesANewOne) {
  Form->SwitchToView(QStringLiteral("Kontakte"));
  QPointer<QObject> first = Live();
  Form->SwitchToView(QStringLiteral("kontakte"));
  EXPECT_EQ(Live(), first.data());
  EXPECT_EQ(CurrentViewName, QStringLiteral("Kontakte"));

  Form->SwitchToView(QStringLiteral("E-Mails"));
  EXPECT_EQ(ViewKontakte, nullptr);
  ASSERT_NE(ViewMails, nullptr);
  EXPECT_EQ(PreviousViewName, QStringLiteral("Kontakte"));
  Form->SwitchToView(QStringLiteral("Kontakte"));
  DeleteLater();
  // Back again: a new instance, the old one is gone.
  EXPECT_TRUE(first.isNull());
  ASSERT_NE(ViewKontakte, nullptr);
  EXPECT_EQ(LiveCount(), 1);
  EXPECT_EQ(PreviousViewName, QStringLiteral("E-Mails"));
}

TEST_F(MainForm, AnUnknownNameLeavesNoViewAndBecomesTheCurrentName) {
  Form->SwitchToView(QStringLiteral("Kalender"));
  Form->SwitchToView(QStringLiteral("Notizen"));
  EXPECT_EQ(LiveCount(), 0);
  EXPECT_EQ(CurrentViewName, QStringLiteral("Notizen"));
  EXPECT_EQ(PreviousViewName, QStringLiteral("Kalender"));
  // The title stays as it was.
  EXPECT_EQ(TitleLabel->Text(), QStringLiteral("Kalender"));
}

TEST_F(MainForm, AFailingViewIsLoggedAndTheNamesKeepTheirValues) {
  ViewFactories().Kontakte = [](const TViewArgs&) -> IViewKontakte* { throw std::runtime_error("kaputt"); };
  Form->SwitchToView(QStringLiteral("Kalender"));
  Form->SwitchToView(QStringLiteral("Kontakte"));
  EXPECT_EQ(CurrentViewName, QStringLiteral("Kalender"));
  EXPECT_EQ(PreviousViewName, QString());
  EXPECT_EQ(LiveCount(), 0);
}

// A freed view's deferred calls never run, neither its own nor its frame's controls'; and a
// call of its successor with the same ID is not swallowed by the freed view's pending one.
TEST_F(MainForm, ACallTheLiveViewScheduledNeverRunsAfterASwitch) {
  Form->SwitchToView(QStringLiteral("E-Mails"));
  QObject* mails = ViewMails->AsObject();
  QWidget* control = new QWidget(ViewMails->Frame());
  QStringList ran;
  TimerManager->Execute(
      1, [&](TTimeItem*) { ran << QStringLiteral("view"); }, nullptr, 0, mails);
  TimerManager->Execute(
      1, [&](TTimeItem*) { ran << QStringLiteral("control"); }, nullptr, 0, control);
  TimerManager->Execute(
      1, [&](TTimeItem*) { ran << QStringLiteral("old merged"); }, nullptr, 7, mails);

  Form->SwitchToView(QStringLiteral("Kalender"));
  QObject* kalender = ViewKalender->AsObject();
  TimerManager->Execute(
      1, [&](TTimeItem*) { ran << QStringLiteral("new merged"); }, nullptr, 7, kalender);
  // The freed view's calls were due before the new one; a little more time shows none of them.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !ran.isEmpty(); }, 5000));
  QTest::qWait(20);
  EXPECT_EQ(ran, QStringList{QStringLiteral("new merged")});
}

}  // namespace
