// The tray program against a notification service of its own: a private session bus with a
// small service that records what it is asked to show.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QVariantMap>

#include "PrivateSessionBus.h"
#include "QuillonNotifier.h"
#include "TestPeers.h"
#include "TestSupport.h"

namespace {

const QString kClientConnection = QStringLiteral("quillon-client");

class QuillonBus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bus = new PrivateSessionBus;
    if (!bus->Start()) return;
    address = bus->Address();
    fake = &bus->Notifications();
    QDBusConnection::connectToBus(address, kClientConnection);
  }
  static void TearDownTestSuite() {
    QDBusConnection::disconnectFromBus(kClientConnection);
    fake = nullptr;
    delete bus;
    bus = nullptr;
  }
  void SetUp() override {
    VELMORA_REQUIRE_PEER(!QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty(),
                         "dbus-daemon");
    if (!fake || !QDBusConnection(PrivateSessionBus::ServiceConnectionName()).isConnected())
      GTEST_FAIL() << "private session bus with the fake notification service did not start";
    fake->Calls.clear();
    fake->Capabilities = {QStringLiteral("body")};
  }

  static inline PrivateSessionBus* bus = nullptr;
  static inline QString address;
  static inline FakeNotifications* fake = nullptr;
};

struct NotifierCase {
  const char* name;
  QStringList capabilities;
  QString expectedBody;
};

class QuillonNotifierBody : public QuillonBus, public ::testing::WithParamInterface<NotifierCase> {};

TEST_P(QuillonNotifierBody, SendsNameTitleAndBody) {
  const NotifierCase& c = GetParam();
  fake->Capabilities = c.capabilities;
  TQuillonNotifier notifier(nullptr);
  notifier.ConnectionName = kClientConnection;
  std::vector<bool> spy;
  QObject::connect(&notifier, &TQuillonNotifier::presented,
                   [&](bool viaService) { spy.push_back(viaService); });
  notifier.Present(QStringLiteral("Velmora Mail"), QStringLiteral("Velmora Mail"),
                   QStringLiteral("Von: Tom <tom@example.org>\r\nBetreff: Tom & Jerry"));
  ASSERT_TRUE(testsupport::waitFor([&] { return spy.size() == 1; }, 10000));
  EXPECT_TRUE(spy[0]);
  ASSERT_EQ(fake->Calls.size(), 1u);
  EXPECT_EQ(fake->Calls[0].AppName, QStringLiteral("Velmora Mail"));
  EXPECT_EQ(fake->Calls[0].Summary, QStringLiteral("Velmora Mail"));
  EXPECT_EQ(fake->Calls[0].Body, c.expectedBody);
}

INSTANTIATE_TEST_SUITE_P(
    Capabilities, QuillonNotifierBody,
    ::testing::Values(NotifierCase{"PlainText",
                                   {QStringLiteral("body")},
                                   QStringLiteral("Von: Tom <tom@example.org>\r\nBetreff: Tom & Jerry")},
                      // A mail's "<" and "&" must not become tags for a service that reads markup.
                      NotifierCase{
                          "Markup",
                          {QStringLiteral("body"), QStringLiteral("body-markup")},
                          QStringLiteral("Von: Tom &lt;tom@example.org&gt;\r\nBetreff: Tom &amp; Jerry")}),
    [](const ::testing::TestParamInfo<NotifierCase>& info) { return std::string(info.param.name); });

TEST_F(QuillonBus, NoServiceFallsBackToTheTrayIcon) {
  QSystemTrayIcon icon;
  TQuillonNotifier notifier(&icon);
  notifier.ConnectionName = kClientConnection;
  notifier.ServiceName = QStringLiteral("org.velmora.NoSuchNotifications");
  std::vector<bool> spy;
  QObject::connect(&notifier, &TQuillonNotifier::presented,
                   [&](bool viaService) { spy.push_back(viaService); });
  notifier.Present(QStringLiteral("Velmora Mail"), QStringLiteral("Velmora Mail"), QStringLiteral("Text"));
  ASSERT_TRUE(testsupport::waitFor([&] { return spy.size() == 1; }, 10000));
  EXPECT_FALSE(spy[0]);
  EXPECT_TRUE(fake->Calls.empty());
}

TEST_F(QuillonBus, TheProgramShowsOneFileAndASecondStartEnds) {
  QTemporaryDir data, runtime;
  ASSERT_TRUE(data.isValid() && runtime.isValid());
  const QString folder = data.path() + QStringLiteral("/Velmora/Mail/Quillons");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("/Mail-0001.txt"),
                                     "Von: J\xF6rg\r\nBetreff: Gr\xFC\xDF\x65"));

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
  env.insert(QStringLiteral("VELMORA_DATA"), data.path());
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  const QString exe = QStringLiteral(VELMORA_BIN_DIR "/Quillon");

  QProcess first;
  first.setProcessEnvironment(env);
  first.setProcessChannelMode(QProcess::ForwardedChannels);
  first.start(exe, {});
  ASSERT_TRUE(first.waitForStarted(10000));

  // The first scan runs ten seconds after the start.
  ASSERT_TRUE(testsupport::waitFor([&] { return !fake->Calls.empty(); }, 30000));
  EXPECT_EQ(fake->Calls.size(), 1u);
  EXPECT_EQ(fake->Calls[0].AppName, QStringLiteral("Velmora Mail"));
  EXPECT_EQ(fake->Calls[0].Summary, QStringLiteral("Velmora Mail"));
  EXPECT_EQ(fake->Calls[0].Body, QStringLiteral("Von: Jörg\r\nBetreff: Grüße"));
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return !QFileInfo::exists(folder + QStringLiteral("/Mail-0001.txt")); }, 10000));
  const QString archived = folder + u'/' + QDate::currentDate().toString(QStringLiteral("yyyy-MM")) +
                           QStringLiteral("/Mail-0001.txt");
  EXPECT_EQ(testsupport::readFile(archived), QByteArray("Von: J\xF6rg\r\nBetreff: Gr\xFC\xDF\x65"));

  QProcess second;
  second.setProcessEnvironment(env);
  second.start(exe, {});
  ASSERT_TRUE(second.waitForStarted(10000));
  ASSERT_TRUE(testsupport::waitFor([&] { return second.state() == QProcess::NotRunning; }, 20000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(second.readAllStandardError().contains("Diese Applikation kann nur einmal gestartet werden!"));
  EXPECT_EQ(first.state(), QProcess::Running);

  first.terminate();
  if (!first.waitForFinished(10000)) {
    first.kill();
    first.waitForFinished(5000);
  }
}

}  // namespace
