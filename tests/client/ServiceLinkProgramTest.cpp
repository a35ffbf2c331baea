// The client program against the real service program over TLS on 127.0.0.1, both as
// processes under Xvfb (label xvfb): the start-up's connect timer logs in at its first attempt,
// and closing the window by its close box or stopping the program by SIGTERM saves the tables
// before the service sees the connection close.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "ApplicationUtils.h"
#include "FileHandlerUtils.h"
#include "OptionsUtils.h"
#include "TestSupport.h"
#include "WindowsUtils.h"

namespace {

QString mailFolder() {
  return testsupport::dataRoot() + QStringLiteral("/Velmora/Mail");
}

// Every debug-log file of a program so far, one after the other.
QByteArray programLog(const QString& Suffix) {
  const QString protocol = mailFolder() + QStringLiteral("/Protocol");
  QByteArray all;
  for (const QString& f : QDir(protocol).entryList({QStringLiteral("*") + Suffix}, QDir::Files, QDir::Name))
    all += testsupport::readFile(protocol + u'/' + f);
  return all;
}

// Whether the loopback's TCP table has a socket in the state (hexadecimal, as in
// /proc/net/tcp) whose local (Column 1) or remote (Column 2) address is the port.
bool tcpState(quint16 Port, int Column, const QByteArray& State) {
  const QByteArray table = testsupport::readFile(QStringLiteral("/proc/net/tcp"));
  const QByteArray address = "0100007F:" + QByteArray::number(Port, 16).toUpper().rightJustified(4, '0');
  for (const QByteArray& line : table.split('\n')) {
    const QList<QByteArray> f = line.simplified().split(' ');
    if (f.size() > 3 && f[Column] == address && f[3] == State) return true;
  }
  return false;
}

// The time of the first log line that holds Text ("yyyy-MM-dd hh:mm:ss (zzz)" at its start).
QDateTime lineTime(const QByteArray& Log, const QByteArray& Text) {
  static const QRegularExpression stamp(
      QStringLiteral("(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d) \\((\\d{3})\\)"));
  for (const QByteArray& line : Log.split('\n')) {
    if (!line.contains(Text)) continue;
    const QRegularExpressionMatch m = stamp.match(QString::fromUtf8(line));
    if (!m.hasMatch()) return QDateTime();
    return QDateTime::fromString(m.captured(1) + u'.' + m.captured(2),
                                 QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
  }
  return QDateTime();
}

// The X11 window of the process whose name matches, found by xdotool; 0 when none shows.
quint32 windowOf(qint64 Pid, const QString& Name) {
  QProcess p;
  p.start(QStringLiteral("xdotool"),
          {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
           QStringLiteral("--pid"), QString::number(Pid), QStringLiteral("--name"), Name});
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished(2000);
    return 0;
  }
  return p.readAllStandardOutput().split('\n').first().trimmed().toUInt();
}

xcb_atom_t atom(xcb_connection_t* Connection, const char* Name) {
  const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(Connection, 0, quint16(qstrlen(Name)), Name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(Connection, cookie, nullptr);
  const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  free(reply);
  return a;
}

// What a window manager sends when the user clicks a window's close box.
bool clickCloseBox(quint32 Window) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !Window) return false;
  xcb_connection_t* c = x11->connection();
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = Window;
  event.type = atom(c, "WM_PROTOCOLS");
  event.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  if (event.type == XCB_ATOM_NONE || event.data.data32[0] == XCB_ATOM_NONE) return false;
  xcb_send_event(c, 0, Window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  return xcb_flush(c) > 0;
}

class VelmoraMailWithService : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program.isValid() && runtime.isValid());
    ASSERT_TRUE(qGuiApp && qGuiApp->platformName() == QLatin1String("xcb"));
    for (const char* name : {"VelmoraMail", "VelmoraMailSrv", "Lang.txt"})
      ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_BIN_DIR "/") + QLatin1String(name),
                              program.path() + u'/' + QLatin1String(name)));
    port = testsupport::freePort();
    ASSERT_TRUE(
        testsupport::writeFile(program.path() + QStringLiteral("/VelmoraMailSrv.ini"),
                               "[ServiceSocket]\nIP=127.0.0.1\nPort=" + QByteArray::number(port) + "\n"));
    // Both debug logs on.
    ASSERT_TRUE(testsupport::writeFile(program.path() + QStringLiteral("/VelmoraMailSrv.log"), QByteArray()));
    ASSERT_TRUE(
        testsupport::writeFile(program.path() + QStringLiteral("/VelmoraMail.exe.log"), QByteArray()));
    // Logs of this test alone (the tests of this binary share the process's data root).
    QDir(mailFolder() + QStringLiteral("/Protocol")).removeRecursively();
    MyApplicationManager->CheckFolder();
    FileHandler->LoadClasses();
    Options->SetUseService(true);
    Options->SetServicePort(port);
    // The client gives itself an identity at its initialisation: a change that stays unsaved
    // until its first timed save ten seconds later, or its end.
    Options->SetIdentityID(QByteArray());
    FileHandler->SaveClasses();
    optionsFile = DatabaseFolder + QStringLiteral("/Options.bin");
    ASSERT_TRUE(QFileInfo::exists(optionsFile));
  }
  void TearDown() override {
    for (QProcess* p : {&client, &service}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->kill();
      p->waitForFinished(10000);
    }
  }
  void Start(QProcess& P, const char* Name) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_DATA"), testsupport::dataRoot());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    P.setProcessEnvironment(env);
    P.setProcessChannelMode(QProcess::ForwardedChannels);
    P.start(program.path() + u'/' + QLatin1String(Name), {});
    ASSERT_TRUE(P.waitForStarted(10000));
  }
  static bool Ended(QProcess& P, int TimeoutMs) {
    return testsupport::waitFor([&] { return P.state() == QProcess::NotRunning; }, TimeoutMs) &&
           P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
  }

  // Starts the service and then the client, and waits until the client's connection stands
  // and its login has had time to finish. Returns the options file as it was then.
  QByteArray StartBoth() {
    Start(service, "VelmoraMailSrv");
    // The listener opens with the service's initialisation, 3 s after its start; the client's
    // first attempt comes 2 s after its own. Generous for the sanitizers.
    if (!testsupport::waitFor([&] { return tcpState(port, 1, "0A"); }, 60000)) {
      ADD_FAILURE() << "the service does not listen";
      return {};
    }
    Start(client, "VelmoraMail");
    if (!testsupport::waitFor([&] { return tcpState(port, 2, "01"); }, 60000)) {
      ADD_FAILURE() << "the client does not connect";
      return {};
    }
    // The login is four round trips on the loopback; the first timed save is more than seven
    // seconds away.
    testsupport::waitFor([] { return false; }, 1500);
    return testsupport::readFile(optionsFile);
  }

  // The client ended cleanly after saving its changed options, before the service logged its
  // disconnect, and it had logged in at the first attempt.
  void CheckSavedBeforeTheServiceSawTheClientGo(const QByteArray& OptionsBefore) {
    ASSERT_TRUE(Ended(client, 60000));
    const QDateTime saved = QFileInfo(optionsFile).lastModified();
    const QByteArray optionsAfter = testsupport::readFile(optionsFile);
    service.terminate();
    ASSERT_TRUE(Ended(service, 60000));

    const QByteArray clientLog = programLog(QStringLiteral("VelmoraMail.exe.log.txt"));
    const QByteArray serviceLog = programLog(QStringLiteral("VelmoraMailSrv.log.txt"));
    // The client's identity was still unsaved when it was asked to go, and its end saved it.
    EXPECT_NE(optionsAfter, OptionsBefore);
    FileHandler->LoadClasses();
    EXPECT_FALSE(Options->IdentityID().isEmpty());
    EXPECT_TRUE(OptionsBefore.isEmpty() || !OptionsBefore.contains(Options->IdentityID()));
    // One attempt, and the service accepted its login.
    EXPECT_EQ(clientLog.count("Connect to Service 127.0.0.1:" + QByteArray::number(port)), 1)
        << clientLog.constData();
    EXPECT_TRUE(clientLog.contains("Client receive AckLogin")) << clientLog.right(6000).constData();
    EXPECT_TRUE(serviceLog.contains("Client-Verbindung ist bereit")) << serviceLog.right(6000).constData();
    EXPECT_FALSE(serviceLog.contains("Bombardement")) << serviceLog.right(6000).constData();
    EXPECT_TRUE(clientLog.contains("Velmora Mail is done"));
    EXPECT_EQ(serviceLog.count("Client disconnect"), 1) << serviceLog.right(6000).constData();
    const QDateTime disconnect = lineTime(serviceLog, "Client disconnect");
    ASSERT_TRUE(disconnect.isValid()) << serviceLog.right(6000).constData();
    // The log's clock has milliseconds; the file's has more.
    EXPECT_LE(saved, disconnect.addMSecs(1)) << saved.toString(Qt::ISODateWithMs).toStdString() << " / "
                                             << disconnect.toString(Qt::ISODateWithMs).toStdString() << "\n"
                                             << clientLog.right(5000).constData();
  }

  QTemporaryDir program, runtime;
  quint16 port = 0;
  QString optionsFile;
  QProcess service, client;
};

TEST_F(VelmoraMailWithService, SigtermSavesTheTablesBeforeTheServiceSeesTheClientGo) {
  const QByteArray before = StartBoth();
  ASSERT_FALSE(HasFatalFailure());
  client.terminate();
  CheckSavedBeforeTheServiceSawTheClientGo(before);
}

TEST_F(VelmoraMailWithService, TheCloseBoxSavesTheTablesBeforeTheServiceSeesTheClientGo) {
  const QByteArray before = StartBoth();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(clickCloseBox(windowOf(client.processId(), QStringLiteral("^Velmora Mail"))));
  CheckSavedBeforeTheServiceSawTheClientGo(before);
}

}  // namespace
