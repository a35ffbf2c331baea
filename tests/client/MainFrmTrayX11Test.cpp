// The main window's tray under Xvfb with a real tray host (trayer), driven through the X server
// with xdotool: the icon shows, its menu opens at the pointer, "Abbrechen" only closes it and
// "Beenden" ends the program through the shutdown steps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>
#include <memory>

#include "ApplicationUtils.h"
#include "FileHandlerUtils.h"
#include "MainFrm.h"
#include "MenuManager.h"
#include "OptionsUtils.h"
#include "ProtocolCapture.h"
#include "QuillonNotifier.h"
#include "ServiceConnectorUtils.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "Xdotool.h"

namespace {

class MainFormTrayUnderX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "runs under Xvfb";
    VELMORA_REQUIRE_PEER(!QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty(), "trayer");
    VELMORA_REQUIRE_PEER(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "xdotool");
    // A tray host of the test's own, in the middle of the top edge: the menu opens below the
    // icon with room on both sides.
    FTrayer = std::make_unique<QProcess>();
    FTrayer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FTrayer->start(
        QStringLiteral("trayer"),
        {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("center"),
         QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"),
         QStringLiteral("32"), QStringLiteral("--SetDockType"), QStringLiteral("false")});
    ASSERT_TRUE(FTrayer->waitForStarted(10000));
    ASSERT_TRUE(testsupport::waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000))
        << "trayer gave the display no tray";
    TfrmMain::UseTray(TfrmMain::StartSteps);
  }
  void TearDown() override {
    TfrmMain::StartSteps = TfrmMain::TStartSteps();
    if (ServiceConnector) ServiceConnector->StopConnectTimer();
    if (FTrayer) {
      FTrayer->kill();
      FTrayer->waitForFinished(5000);
    }
  }

  // A shown, initialised window whose icon sits in the tray.
  std::unique_ptr<TfrmMain> WindowInTheTray() {
    auto form = std::make_unique<TfrmMain>();
    form->show();
    form->TimerInitialisizeTimer();
    // The tray host places the icon after it grew: the place must hold for a moment.
    QPoint last;
    int same = 0;
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
          const QPoint now = IconCentre();
          same = (!now.isNull() && now == last) ? same + 1 : 0;
          last = now;
          if (same < 3) QTest::qWait(100);
          return same >= 3;
        },
        10000));
    return form;
  }

  // The windows' rectangles on the screen as xdotool prints them.
  static QList<QRect> Rects(const QByteArray& GeometryOutput) {
    QList<QRect> rects;
    static const QRegularExpression re(QStringLiteral("Position: (\\d+),(\\d+).*?Geometry: (\\d+)x(\\d+)"),
                                       QRegularExpression::DotMatchesEverythingOption);
    for (const QRegularExpressionMatch& m : re.globalMatch(QString::fromLatin1(GeometryOutput)))
      rects << QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                     m.captured(4).toInt());
    return rects;
  }

  // The centre of the icon's window once it sits in the tray, asked of the X server: Qt knows
  // the embedded window's place only relative to the tray host's. Null before.
  static QPoint IconCentre() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->inherits("QSystemTrayIconSys") || !w->isVisible()) continue;
      const QList<QRect> icon =
          Rects(XdotoolOutput(XdotoolArgs({"getwindowgeometry", QString::number(w->winId())}), 5000));
      if (icon.size() != 1) return QPoint();
      const QPoint centre = icon[0].center();
      // Inside the tray host's panel, which has grown to hold the icon.
      for (const QRect& tray : Rects(
               XdotoolOutput(XdotoolArgs({"search", "--class", "trayer", "getwindowgeometry", "%@"}), 5000)))
        if (tray.width() >= icon[0].width() && tray.height() >= icon[0].height() && tray.contains(centre))
          return centre;
    }
    return QPoint();
  }

  static bool Click(const QPoint& Global, int Button) {
    return Xdotool(XdotoolArgs({"mousemove", Global.x(), Global.y()})) &&
           Xdotool(XdotoolArgs({"click", Button}));
  }
  static QPoint ItemCentre(QMenu* Menu, int Index) {
    return Menu->mapToGlobal(Menu->actionGeometry(Menu->actions().at(Index)).center());
  }

  std::unique_ptr<QProcess> FTrayer;
};

TEST_F(MainFormTrayUnderX11, TheIconShowsItsMenuOpensAtThePointerAndAbbrechenOnlyClosesIt) {
  auto form = WindowInTheTray();
  ASSERT_TRUE(form->TrayIconShown());
  QMenu* menu = form->PopupMenuTaskbar;
  QStringList texts;
  for (QAction* a : menu->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(texts,
            (QStringList{QStringLiteral("Anzeigen"), QStringLiteral("Verbergen"), QStringLiteral("-"),
                         QStringLiteral("Abbrechen"), QStringLiteral("-"), QStringLiteral("Beenden")}));

  const QPoint icon = IconCentre();
  ASSERT_FALSE(icon.isNull());
  // The middle button opens nothing.
  ASSERT_TRUE(Click(icon, 2));
  testsupport::waitFor([] { return false; }, 300);
  EXPECT_FALSE(menu->isVisible());

  for (const int button : {3, 1}) {
    SCOPED_TRACE(button == 1 ? "left button" : "right button");
    ASSERT_TRUE(Click(icon, button));
    ASSERT_TRUE(testsupport::waitFor([&] { return menu->isVisible(); }, 5000));
    EXPECT_EQ(menu->pos(), QCursor::pos() - QPoint(20, 0));
    EXPECT_TRUE(menu->actions().at(3)->isEnabled());
    bool changed = false;
    QObject::connect(menu->actions().at(3), &QAction::triggered, form.get(), [&] { changed = true; });
    ASSERT_TRUE(Click(ItemCentre(menu, 3), 1));
    ASSERT_TRUE(testsupport::waitFor([&] { return !menu->isVisible(); }, 5000));
    EXPECT_TRUE(changed) << "the click reached the item";
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->Closed());
  }
}

TEST_F(MainFormTrayUnderX11, BeendenInTheTrayMenuEndsTheProgramThroughTheShutdownSteps) {
  auto form = WindowInTheTray();
  QStringList steps;
  form->SaveClasses = [&] {
    steps << QStringLiteral("save");
    FileHandler->SaveClasses();
  };
  form->OnProgramEnd = [&] { steps << QStringLiteral("end"); };
  Options->SetDatensicherungFolder(Options->DatensicherungFolder() + QStringLiteral("x"));
  ASSERT_TRUE(FileHandler->IsClassesChanged());
  testsupport::ProtocolCapture capture;

  ASSERT_TRUE(Click(IconCentre(), 1));
  ASSERT_TRUE(testsupport::waitFor([&] { return form->PopupMenuTaskbar->isVisible(); }, 5000));
  ASSERT_TRUE(Click(ItemCentre(form->PopupMenuTaskbar, 5), 1));
  ASSERT_TRUE(testsupport::waitFor([&] { return steps.contains(QStringLiteral("end")); }, 5000));
  EXPECT_EQ(steps, (QStringList{QStringLiteral("save"), QStringLiteral("end")}));
  EXPECT_TRUE(capture.has(ptInfo, QStringLiteral("OnShutDown... ")));
  EXPECT_FALSE(FileHandler->IsClassesChanged());
  EXPECT_TRUE(form->Closed());
  for (TApplicationState s : {asClosing, asFormClose}) ApplicationManager->ExcludeApplicationState(s);
}

// Without a notification service the tray icon's own message shows the balloon; a click on it
// brings the window forward.
TEST_F(MainFormTrayUnderX11, WithoutTheServiceTheTrayMessageShowsAndItsClickRaisesTheWindow) {
  auto form = WindowInTheTray();
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(testsupport::waitFor([&] { return QApplication::activeWindow() == &other; }, 5000));
  // A connection that does not exist: no service answers.
  form->Notifier()->ConnectionName = QStringLiteral("no-such-connection");
  bool viaService = true;
  QObject::connect(form->Notifier(), &TQuillonNotifier::presented, [&](bool via) { viaService = via; });
  form->ShowTrayBalloon(QStringLiteral("Velmora Mail wird neu gestartet"));
  EXPECT_FALSE(viaService);
  QPointer<QWidget> tip;
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->isVisible() && w->inherits("QBalloonTip")) tip = w;
        return !tip.isNull();
      },
      5000));
  EXPECT_EQ(QApplication::activeWindow(), &other);
  ASSERT_TRUE(Click(tip->mapToGlobal(tip->rect().center()), 1));
  EXPECT_TRUE(testsupport::waitFor([&] { return QApplication::activeWindow() == form.get(); }, 5000));
}

}  // namespace
