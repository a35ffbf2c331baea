// The main window's tray (offscreen, where no tray host exists): the actions and the menu made
// at the first show, the clicks that open the menu, the quit through the shutdown steps, and
// the balloons as desktop notifications of a private session bus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QMenu>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>

#include "ActionManager.h"
#include "ApplicationUtils.h"
#include "FileHandlerUtils.h"
#include "MailKontenTblUtils.h"
#include "MailManagerUtils.h"
#include "MailServerTblUtils.h"
#include "MainFrm.h"
#include "MenuManager.h"
#include "MyEventHandlerUtils.h"
#include "OptionsUtils.h"
#include "PrivateSessionBus.h"
#include "ProtocolCapture.h"
#include "QuillonNotifier.h"
#include "ServiceConnectorUtils.h"
#include "TestPeers.h"
#include "TestSupport.h"

namespace {

// The tray is not part of a plain window here: it comes in through the start steps, which must be
// filled before a window is made, since some of them run in its constructor.
class MainWindowTray : public ::testing::Test {
 protected:
  void SetUp() override { TfrmMain::UseTray(TfrmMain::StartSteps); }
  // Start steps, connector and application states are shared by the whole process. A leftover
  // asClosing would matter at once: the next window would no longer refresh its tray actions. The
  // states are taken out one by one, so others stay as they are.
  void TearDown() override {
    TfrmMain::StartSteps = TfrmMain::TStartSteps();
    ServiceConnector->StopConnectTimer();
    for (TApplicationState s : {asClosing, asFormClose}) ApplicationManager->ExcludeApplicationState(s);
  }
};

// A plain copy of what the test compares for one menu entry, so that the expected menu can be
// written down as a table.
struct MenuEntry {
  QString text;
  bool separator;
  bool enabled;
};

std::vector<MenuEntry> Entries(QMenu* Menu) {
  std::vector<MenuEntry> entries;
  for (QAction* a : Menu->actions()) entries.push_back({a->text(), a->isSeparator(), a->isEnabled()});
  return entries;
}

TEST_F(MainWindowTray, TheFirstShowMakesTheActionsTheMenuAndTheIconAndTheProgramRunsWithoutATrayHost) {
  TfrmMain form;
  // The constructor leaves the icon null, and the show below makes it. Code that uses TrayIcon
  // must expect null until then.
  EXPECT_EQ(form.TrayIcon, nullptr);
  form.show();
  ASSERT_NE(form.TrayIcon, nullptr);
  ASSERT_NE(form.PopupMenuTaskbar, nullptr);

  // Offscreen there is no tray host: the icon is wanted but not in a tray, and the window runs.
  EXPECT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
  EXPECT_FALSE(form.TrayIconShown());
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.TrayIcon->toolTip(), QStringLiteral("Velmora Mail"));
  EXPECT_FALSE(form.TrayIcon->icon().isNull());
  // The menu is opened by hand, never as the platform's context menu.
  EXPECT_EQ(form.TrayIcon->contextMenu(), nullptr);

  // The three actions share one set of expectations: no shortcut, image index -1, enabled, and
  // listed in ActionList1. The count of three at the end of the test shows that the list holds no
  // others.
  const struct {
    TActionEx* action;
    const char* name;
    const char* caption;
  } actions[] = {
      {form.actShowForm, "actShowForm", "Anzeigen"},
      {form.actHideForm, "actHideForm", "Verbergen"},
      {form.actShutDown, "actShutDown", "Beenden"},
  };
  for (const auto& a : actions) {
    SCOPED_TRACE(a.name);
    ASSERT_NE(a.action, nullptr);
    EXPECT_EQ(a.action->objectName(), QLatin1String(a.name));
    EXPECT_EQ(a.action->text(), QLatin1String(a.caption));
    EXPECT_EQ(a.action->ImageIndex, -1);
    EXPECT_TRUE(a.action->shortcut().isEmpty());
    EXPECT_TRUE(a.action->isEnabled());
    EXPECT_TRUE(form.ActionList1->Actions().contains(a.action));
  }

  const std::vector<MenuEntry> entries = Entries(form.PopupMenuTaskbar);
  // The menu as the user sees it, from top to bottom. For the two separators only the separator
  // flag is compared, so their empty text and the false behind it have no effect.
  const std::vector<MenuEntry> expected = {
      {QStringLiteral("Anzeigen"), false, true},
      {QStringLiteral("Verbergen"), false, true},
      {QString(), true, false},
      {QStringLiteral("Abbrechen"), false, true},
      {QString(), true, false},
      {QStringLiteral("Beenden"), false, true},
  };
  // The loop indexes both lists by the expected size, so a shorter menu has to stop the test here.
  ASSERT_EQ(entries.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].separator, expected[i].separator);
    if (expected[i].separator) continue;
    EXPECT_EQ(entries[i].text, expected[i].text);
    EXPECT_EQ(entries[i].enabled, expected[i].enabled);
  }
  // Index 3 is the entry "Abbrechen", after two entries and a separator. The cast gives null if
  // the entry is not a TMenuItem. No action stands behind it, so choosing it does no more than
  // close the menu.
  auto* cancel = qobject_cast<TMenuItem*>(form.PopupMenuTaskbar->actions().at(3));
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->Action(), nullptr);
  EXPECT_EQ(cancel->ImageIndex, -1);

  // A second show (from the tray) makes nothing twice.
  form.hide();
  form.show();
  EXPECT_EQ(form.PopupMenuTaskbar->actions().size(), 6);
  EXPECT_EQ(form.ActionList1->Actions().size(), 3);
}

TEST_F(MainWindowTray,
       LeftDoubleAndRightClicksOpenTheMenuTwentyPixelsLeftOfThePointerTheMiddleButtonNothing) {
  TfrmMain form;
  form.show();
  const QPoint pointer(300, 300);
  QCursor::setPos(pointer);
  // The menu's place is worked out from the pointer, so the test first makes sure that the
  // platform has really taken the position that was set.
  ASSERT_EQ(QCursor::pos(), pointer);
  const struct {
    QSystemTrayIcon::ActivationReason reason;
    const char* name;
    bool opens;
  } cases[] = {
      {QSystemTrayIcon::Trigger, "left click", true},
      {QSystemTrayIcon::DoubleClick, "double click", true},
      {QSystemTrayIcon::Context, "right click", true},
      {QSystemTrayIcon::MiddleClick, "middle button", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No tray host is there to report clicks, so the test emits the icon's signal itself. Control
    // comes back while the menu is still open, which is what lets the next line check it.
    Q_EMIT form.TrayIcon->activated(c.reason);
    EXPECT_EQ(form.PopupMenuTaskbar->isVisible(), c.opens);
    // The pointer is at 300, 300: twenty pixels to the left gives 280, and the height stays the
    // same.
    if (c.opens) EXPECT_EQ(form.PopupMenuTaskbar->pos(), QPoint(280, 300));
    // The menu is closed after each case. Left open by the right click, it would make the middle
    // button look as if it had opened it.
    form.PopupMenuTaskbar->hide();
  }
  // At a tray on the bottom edge the menu opens above the pointer, so a double click's second click
  // lands on no entry ("Beenden" would end the program).
  const QRect screen = form.screen()->availableGeometry();
  // Five pixels above the lower edge there is no room for six entries below the pointer, which
  // forces the menu to open upwards.
  const QPoint low(300, screen.bottom() - 5);
  QCursor::setPos(low);
  ASSERT_EQ(QCursor::pos(), low);
  Q_EMIT form.TrayIcon->activated(QSystemTrayIcon::DoubleClick);
  ASSERT_TRUE(form.PopupMenuTaskbar->isVisible());
  const QRect menu = form.PopupMenuTaskbar->geometry();
  EXPECT_EQ(menu.left(), 280);
  // The lower edge must lie strictly above the pointer. The horizontal offset stays 280 as before,
  // so the pointer is within the menu's width or right of it, and only the height keeps the two
  // apart.
  EXPECT_LT(menu.bottom(), low.y());
  EXPECT_FALSE(menu.contains(low));
  form.PopupMenuTaskbar->hide();
}

TEST_F(MainWindowTray, ShowAndHideActOnTheWindowAndRefreshingStopsWhileTheProgramCloses) {
  TfrmMain form;
  form.show();
  // Triggering the action runs the same code as choosing the entry in the menu, so the test needs
  // no open menu.
  form.actHideForm->trigger();
  EXPECT_TRUE(form.isHidden());
  // Hiding is no close: the shutdown does not run.
  EXPECT_FALSE(form.Closed());
  form.actShowForm->trigger();
  EXPECT_TRUE(form.isVisible());
  // A minimised window still counts as visible in Qt, so showing it again is not enough: the
  // action also has to take it out of the minimised state.
  form.showMinimized();
  form.actShowForm->trigger();
  EXPECT_FALSE(form.isMinimized());

  // The action is switched off by hand so that the refresh has something to change; if it were
  // still enabled, the check would pass even if the refresh did nothing.
  form.actShowForm->setEnabled(false);
  form.RefreshTrayActions();
  EXPECT_TRUE(form.actShowForm->isEnabled());
  form.actShowForm->setEnabled(false);
  // With asClosing set, the refresh leaves the actions alone, so the value set by hand one line
  // earlier is still there afterwards.
  ApplicationManager->IncludeApplicationState(asClosing);
  form.RefreshTrayActions();
  EXPECT_FALSE(form.actShowForm->isEnabled());
  ApplicationManager->ExcludeApplicationState(asClosing);
}

// "Beenden" goes the way of the close box: the entry first, then the tables are saved before the
// service link closes, and the program ends; also from a hidden window.
TEST_F(MainWindowTray, BeendenSendsTheEntryAndEndsTheProgramThroughTheShutdownSteps) {
  // Both passes expect the same steps and the same end. Each makes its own window, because a
  // window that has been closed by the shutdown cannot serve for a second one.
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "hidden window" : "visible window");
    auto form = std::make_unique<TfrmMain>();
    form->show();
    // The initialisation starts the connector's timer. Without it the check inside the save step,
    // that the link is still open, would have nothing to look at.
    form->TimerInitialisizeTimer();
    QStringList steps;
    // The replacement notes the step, checks that the connector's timer still runs at that moment,
    // and then really saves. That check is what proves the order: tables first, service link
    // after. The real save is needed for IsClassesChanged to be false at the end.
    form->SaveClasses = [&] {
      steps << QStringLiteral("save");
      EXPECT_TRUE(ServiceConnector->ConnectTimer().isActive());
      FileHandler->SaveClasses();
    };
    // The end of the program is only noted here, so the test process goes on and can check the
    // state after the shutdown.
    form->OnProgramEnd = [&] { steps << QStringLiteral("end"); };
    // An added letter always differs from the value before, in the second pass too, so there is an
    // unsaved change for the shutdown to write.
    Options->SetDatensicherungFolder(Options->DatensicherungFolder() + QStringLiteral("x"));
    ASSERT_TRUE(FileHandler->IsClassesChanged());
    if (hidden) form->actHideForm->trigger();
    // The capture starts just before the action, so the entry it finds comes from this shutdown
    // and not from an earlier step.
    testsupport::ProtocolCapture capture;
    form->actShutDown->trigger();
    EXPECT_TRUE(capture.has(ptInfo, QStringLiteral("OnShutDown... ")));
    EXPECT_EQ(steps, (QStringList{QStringLiteral("save"), QStringLiteral("end")}));
    EXPECT_FALSE(FileHandler->IsClassesChanged());
    EXPECT_TRUE(form->Closed());
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(ServiceConnector->ConnectTimer().isActive());
    ServiceConnector->StopConnectTimer();
    // Without this the second pass would begin with the closing states of the first.
    for (TApplicationState s : {asClosing, asFormClose}) ApplicationManager->ExcludeApplicationState(s);
  }
}

TEST(TrayBalloonTexts, NewMailShowsSenderSubjectAndFortyCharactersOfTheFirstLine) {
  const QString forty = QStringLiteral("Sehr geehrte Damen und Herren, anbei das");
  // The assertion guards the test's own data: the cases for a longer, an equal and a cut line
  // depend on this text having exactly 40 characters.
  ASSERT_EQ(forty.size(), 40);
  // A character outside the basic plane counts once and is never cut in half.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x93\xA7");
  // With the wide character the text has 40 characters but 41 QString units, since that character
  // takes two. Cutting at 40 units would leave half of it; the case expects it whole and "mehr"
  // gone.
  const QString thirtyNine = forty.left(39);
  const struct {
    const char* name;
    QString line;
    QString shown;
  } cases[] = {
      {"longer line", forty + QStringLiteral(" Angebot"), forty},
      {"shorter line", QStringLiteral("Hallo Tom"), QStringLiteral("Hallo Tom")},
      {"exactly forty", forty, forty},
      {"empty line", QString(), QString()},
      {"wide character at the end", thirtyNine + emoji + QStringLiteral("mehr"), thirtyNine + emoji},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMail mail(nullptr);
    mail.SetFrom(QStringLiteral("Jörg <joerg@example.org>"));
    // The markup characters stay as they are in this text. Whether they have to be escaped depends
    // on the service and is settled later, when the notification is sent.
    mail.SetSubject(QStringLiteral("Angebot <b>neu</b> & günstig"));
    mail.SetErsteTextZeile(c.line);
    EXPECT_EQ(TfrmMain::NewMailBalloonText(&mail),
              QStringLiteral("Jörg <joerg@example.org>\r\nAngebot <b>neu</b> & günstig\r\n") + c.shown);
  }
}

TEST(TrayBalloonTexts, AMailServerMessageShowsItsSenderAndMessageId) {
  TMailMessage message(nullptr);
  message.SetFromEmailAddress("tom@example.org");
  message.SetMessageID("4F2A-77");
  EXPECT_EQ(TfrmMain::MailMessageBalloonText(&message),
            QStringLiteral("MailMessage von tom@example.org\r\n4F2A-77"));
}

// The balloons against a notification service of the test's own.
class TrayBalloons : public MainWindowTray {
 protected:
  // One bus serves all tests of the suite. If it does not start, fake stays null and SetUp turns
  // that into a failure of each test, as no test body has run at this point.
  static void SetUpTestSuite() {
    bus = new PrivateSessionBus;
    if (!bus->Start()) return;
    fake = &bus->Notifications();
    // Qt keeps the connection under this name, and the notifiers find it again by the name alone.
    // It is separate from the connection on which the fake service answers.
    QDBusConnection::connectToBus(bus->Address(), kClient);
  }
  static void TearDownTestSuite() {
    // The client leaves before the bus it is connected to is deleted. fake belongs to the bus, so
    // the pointer is cleared along with it.
    QDBusConnection::disconnectFromBus(kClient);
    fake = nullptr;
    delete bus;
    bus = nullptr;
  }
  void SetUp() override {
    // This SetUp hides the one of the base class, which has to be called for the tray steps to be
    // in place before Window() makes a form.
    MainWindowTray::SetUp();
    // This check comes before the one for the connection, so a machine without dbus-daemon is
    // reported as such and not as a bus that failed to start.
    VELMORA_REQUIRE_PEER(!QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty(),
                         "dbus-daemon");
    if (!fake || !QDBusConnection(PrivateSessionBus::ServiceConnectionName()).isConnected())
      GTEST_FAIL() << "private session bus with the fake notification service did not start";
    // The fake service is shared by the suite. Its recorded calls and its capabilities, which one
    // of the tests changes, go back to a known state before each test.
    fake->Calls.clear();
    fake->Capabilities = {QStringLiteral("body")};
  }

  // A shown window whose balloons go to the private bus.
  std::unique_ptr<TfrmMain> Window() {
    auto form = std::make_unique<TfrmMain>();
    form->show();
    // The name is set before a balloon is sent, so the notifications reach the fake service and
    // not the desktop of whoever runs the tests.
    form->Notifier()->ConnectionName = kClient;
    return form;
  }
  // Waits until the notifier has sent Count notifications (or fell back).
  static bool WaitForPresented(const std::vector<bool>& Presented, size_t Count) {
    // The count is a minimum, and it covers the whole list since Spy was connected: a test that
    // waits for its second balloon passes 2. After 10 seconds without enough entries the result is
    // false.
    return testsupport::waitFor([&] { return Presented.size() >= Count; }, 10000);
  }

  static inline const QString kClient = QStringLiteral("tray-balloon-client");
  static inline PrivateSessionBus* bus = nullptr;
  static inline FakeNotifications* fake = nullptr;
};

// Records where each notification of the window went (true: the service).
void Spy(TfrmMain& Form, std::vector<bool>& Into) {
  // Only notifications presented after this call are recorded, so it has to come before the
  // balloon. The list is held by reference and must still exist when the signal arrives.
  QObject::connect(Form.Notifier(), &TQuillonNotifier::presented, [&Into](bool via) { Into.push_back(via); });
}

TEST_F(TrayBalloons, ANewMailIsANotificationWithoutSoundOrIconForTenSecondsWithTheDefaultAction) {
  auto form = Window();
  std::vector<bool> presented;
  Spy(*form, presented);
  TMail mail(nullptr);
  mail.SetFrom(QStringLiteral("Tom <tom@example.org>"));
  mail.SetSubject(QStringLiteral("Tom & Jerry"));
  // The line is longer than 40 characters and is expected to end after the "Z" of "Zeichen", the
  // fortieth.
  mail.SetErsteTextZeile(QStringLiteral("Die erste Zeile ist länger als vierzig Zeichen, viel länger"));
  form->ShowNewMailBalloon(nullptr, &mail);
  ASSERT_TRUE(WaitForPresented(presented, 1));
  EXPECT_TRUE(presented[0]);
  ASSERT_EQ(fake->Calls.size(), 1u);
  const FakeNotifications::Call& call = fake->Calls[0];
  EXPECT_EQ(call.AppName, QStringLiteral("Velmora Mail"));
  EXPECT_EQ(call.Summary, QStringLiteral("Velmora Mail"));
  EXPECT_EQ(
      call.Body,
      QStringLiteral("Tom <tom@example.org>\r\nTom & Jerry\r\nDie erste Zeile ist länger als vierzig Z"));
  EXPECT_TRUE(call.AppIcon.isEmpty());
  EXPECT_EQ(call.Hints.value(QStringLiteral("suppress-sound")), QVariant(true));
  EXPECT_EQ(call.ExpireTimeout, 10000);
  // The desktop notification protocol sends actions as pairs of key and label, so one action takes
  // two entries. The key "default" stands for a click on the notification itself.
  ASSERT_GE(call.Actions.size(), 2);
  EXPECT_EQ(call.Actions[0], QStringLiteral("default"));

  // A null message must show nothing. The wait for two entries and the count of two calls below
  // would not fit if this call had sent a balloon as well.
  form->ShowMailMessageBalloon(nullptr);
  TMailMessage message(nullptr);
  message.SetFromEmailAddress("anna@example.org");
  message.SetMessageID("MM-0815");
  form->ShowMailMessageBalloon(&message);
  ASSERT_TRUE(WaitForPresented(presented, 2));
  ASSERT_EQ(fake->Calls.size(), 2u);
  EXPECT_EQ(fake->Calls[1].Body, QStringLiteral("MailMessage von anna@example.org\r\nMM-0815"));
  EXPECT_EQ(fake->Calls[1].ExpireTimeout, 10000);
}

TEST_F(TrayBalloons, ASubjectWithMarkupArrivesEscapedOnlyWhereTheServiceReadsMarkup) {
  // The same subject is sent in both cases; only the capabilities differ. A service that does not
  // name "body-markup" shows the text as it is, so escaping it would put "&lt;" before the user's
  // eyes.
  const struct {
    const char* name;
    QStringList capabilities;
    QString subject;
  } cases[] = {
      {"body", {QStringLiteral("body")}, QStringLiteral("<b>fett</b> & <a href=\"x\">k</a>")},
      {"body-markup",
       {QStringLiteral("body"), QStringLiteral("body-markup")},
       QStringLiteral("&lt;b&gt;fett&lt;/b&gt; &amp; &lt;a href=&quot;x&quot;&gt;k&lt;/a&gt;")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake->Calls.clear();
    fake->Capabilities = c.capabilities;
    // The capabilities are asked once per notifier: a window of its own for each case.
    auto form = Window();
    std::vector<bool> presented;
    Spy(*form, presented);
    TMail mail(nullptr);
    mail.SetFrom(QStringLiteral("x@example.org"));
    mail.SetSubject(QStringLiteral("<b>fett</b> & <a href=\"x\">k</a>"));
    form->ShowNewMailBalloon(nullptr, &mail);
    ASSERT_TRUE(WaitForPresented(presented, 1));
    ASSERT_EQ(fake->Calls.size(), 1u);
    // No first line was set for this mail, so the body ends with the line break after the subject.
    EXPECT_EQ(fake->Calls[0].Body, QStringLiteral("x@example.org\r\n") + c.subject + QStringLiteral("\r\n"));
  }
}

// The balloons are reached through the window's bindings: the engine's new mail (only while
// ShowPop3Balloon is on) and the hub's balloon of a mail-server message.
TEST_F(TrayBalloons, TheBindingsShowTheBalloonsAndANewMailShowsNoneWhileTheOptionIsOff) {
  auto form = Window();
  std::vector<bool> presented;
  Spy(*form, presented);
  TMail mail(nullptr);
  mail.SetFrom(QStringLiteral("anna@example.org"));
  mail.SetSubject(QStringLiteral("Betreff"));
  mail.SetErsteTextZeile(QStringLiteral("Hallo"));
  // Making the window has bound this handler. The test then calls it as the engine would, with the
  // option off and later on.
  ASSERT_TRUE(MailManager->OnNewMail);
  Options->SetShowPop3Balloon(false);
  MailManager->OnNewMail(MailManager, nullptr, &mail);
  // The condition is never true, so this simply lets events run for 300 ms. A notification sent by
  // mistake needs that time to arrive; checking at once would prove nothing.
  testsupport::waitFor([] { return false; }, 300);
  EXPECT_TRUE(presented.empty());
  EXPECT_TRUE(fake->Calls.empty());

  Options->SetShowPop3Balloon(true);
  // The same mail goes through the same handler again. Only the option has changed, so the balloon
  // now shown is due to it alone.
  MailManager->OnNewMail(MailManager, nullptr, &mail);
  ASSERT_TRUE(WaitForPresented(presented, 1));
  ASSERT_EQ(fake->Calls.size(), 1u);
  EXPECT_EQ(fake->Calls[0].Body, QStringLiteral("anna@example.org\r\nBetreff\r\nHallo"));

  TMailMessage message(nullptr);
  message.SetFromEmailAddress("tom@example.org");
  message.SetMessageID("MM-4711");
  MyEventHandler->ShowPop3Balloon(&message);
  ASSERT_TRUE(WaitForPresented(presented, 2));
  ASSERT_EQ(fake->Calls.size(), 2u);
  EXPECT_EQ(fake->Calls[1].Body, QStringLiteral("MailMessage von tom@example.org\r\nMM-4711"));
}

// A click on the notification brings the window forward; a window the user hid stays hidden.
TEST_F(TrayBalloons, TheDefaultActionRaisesTheWindowButLeavesAHiddenOneHidden) {
  auto form = Window();
  // A second window takes the focus from the main window, so that being brought forward shows as a
  // change of the active window.
  QWidget other;
  other.setWindowTitle(QStringLiteral("anderes Fenster"));
  other.show();
  std::vector<bool> presented;
  Spy(*form, presented);
  form->ShowTrayBalloon(QStringLiteral("Text"));
  ASSERT_TRUE(WaitForPresented(presented, 1));
  ASSERT_EQ(fake->Calls.size(), 1u);
  // The service gives each notification an ID and names it again when the user clicks. The
  // notifier uses it to tell its own notifications from others.
  const uint id = fake->Calls[0].Id;

  // Activation takes effect through events and not within the call, so the helper waits until Qt
  // reports the window as active, for up to 5 seconds.
  const auto activate = [&](QWidget* w) {
    w->activateWindow();
    return testsupport::waitFor([&] { return QApplication::activeWindow() == w; }, 5000);
  };
  ASSERT_TRUE(activate(&other));
  // Another key and another notification's ID are not ours.
  Q_EMIT fake->ActionInvoked(id, QStringLiteral("reply"));
  Q_EMIT fake->ActionInvoked(id + 1000, QStringLiteral("default"));
  testsupport::waitFor([] { return false; }, 200);
  EXPECT_EQ(QApplication::activeWindow(), &other);

  Q_EMIT fake->ActionInvoked(id, QStringLiteral("default"));
  EXPECT_TRUE(testsupport::waitFor([&] { return QApplication::activeWindow() == form.get(); }, 5000));

  // Hidden: the click leaves it hidden.
  form->ShowTrayBalloon(QStringLiteral("Text 2"));
  ASSERT_TRUE(WaitForPresented(presented, 2));
  ASSERT_EQ(fake->Calls.size(), 2u);
  // The window is hidden after its balloon has been shown, so the click meets a notification that
  // is still known but a window the user has put away.
  form->actHideForm->trigger();
  ASSERT_TRUE(activate(&other));
  Q_EMIT fake->ActionInvoked(fake->Calls[1].Id, QStringLiteral("default"));
  testsupport::waitFor([] { return false; }, 300);
  EXPECT_TRUE(form->isHidden());
  EXPECT_EQ(QApplication::activeWindow(), &other);
}

// Without the service the tray icon's message stands in; without a tray host nothing shows, and
// the program goes on.
TEST_F(TrayBalloons, WithoutTheServiceTheBalloonFallsBackAndNothingFails) {
  auto form = Window();
  // Nobody on the private bus owns this name, so sending fails and the notifier has to take its
  // other way. The name is set before the first balloon.
  form->Notifier()->ServiceName = QStringLiteral("org.velmora.NoSuchNotifications");
  EXPECT_EQ(form->Notifier()->FallbackMessageIcon, QSystemTrayIcon::NoIcon);
  std::vector<bool> presented;
  Spy(*form, presented);
  form->ShowTrayBalloon(QStringLiteral("Text"));
  ASSERT_TRUE(WaitForPresented(presented, 1));
  // False means that the notification did not go to the service. The signal still comes, so a
  // caller can count on it in both cases.
  EXPECT_FALSE(presented[0]);
  EXPECT_TRUE(fake->Calls.empty());
  EXPECT_TRUE(form->isVisible());
}

// The tray notifier keeps its own notifications: no hints, the service's expiry, no actions.
TEST_F(TrayBalloons, TheTrayNotifiersNotificationsStayAsTheyWere) {
  // This notifier is made without a window and gets only the connection name, so the checks below
  // see its defaults and not what the main window sets on its own.
  TQuillonNotifier notifier(nullptr);
  notifier.ConnectionName = kClient;
  std::vector<bool> presented;
  QObject::connect(&notifier, &TQuillonNotifier::presented, [&](bool via) { presented.push_back(via); });
  notifier.Present(QStringLiteral("Velmora Mail"), QStringLiteral("Velmora Mail"), QStringLiteral("Text"));
  ASSERT_TRUE(testsupport::waitFor([&] { return !presented.empty(); }, 10000));
  ASSERT_EQ(fake->Calls.size(), 1u);
  EXPECT_TRUE(fake->Calls[0].Hints.isEmpty());
  // In the notification protocol -1 leaves the time to the service, whereas the main window's
  // balloons ask for 10000 ms.
  EXPECT_EQ(fake->Calls[0].ExpireTimeout, -1);
  EXPECT_TRUE(fake->Calls[0].Actions.isEmpty());
  EXPECT_TRUE(fake->Calls[0].AppIcon.isEmpty());
  // The default fallback icon differs from the main window's notifier, which the test before this
  // one finds set to NoIcon.
  EXPECT_EQ(notifier.FallbackMessageIcon, QSystemTrayIcon::Information);
}

}  // namespace
