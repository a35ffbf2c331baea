// The client program against the real service program over TLS on 127.0.0.1, both as
// processes under Xvfb (label xvfb): the start-up's connect timer logs in at its first attempt,
// and closing the window by its close box or stopping the program by SIGTERM or SIGINT saves
// the tables before the service sees the connection close.
#include <gtest/gtest.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>

#include "ApplicationUtils.h"
#include "FileHandlerUtils.h"
#include "OptionsUtils.h"
#include "TestSupport.h"
#include "WindowsUtils.h"
#include "Xdotool.h"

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

// The window's place on the screen; empty when xdotool cannot tell.
QRect geometryOf(quint32 Window) {
  const QByteArray shell = XdotoolOutput(
      {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(Window)});
  QHash<QByteArray, int> values;
  for (const QByteArray& line : shell.split('\n')) {
    const int eq = line.indexOf('=');
    if (eq > 0) values.insert(line.left(eq), line.mid(eq + 1).toInt());
  }
  return QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
}

// What the screen shows in the rectangle (another program's window included).
QImage screenAt(const QRect& Area) {
  QScreen* screen = qGuiApp ? qGuiApp->primaryScreen() : nullptr;
  return screen ? screen->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height()).toImage() : QImage();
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
    Options->SetFloatBarSplitterWidth(kSideBarWidth);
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

  // Waits for the client's first timed save (its new identity): its next one is ten seconds
  // away. Then drags the side bar wider, as a user would, and waits until the window shows
  // it: a change of the options that only the next save can write. Returns the window and
  // the options file as it was then.
  quint32 ChangeTheSideBarAfterTheFirstTimedSave(const QByteArray& OptionsBefore, QByteArray& Unsaved) {
    if (!testsupport::waitFor([&] { return testsupport::readFile(optionsFile) != OptionsBefore; }, 60000)) {
      ADD_FAILURE() << "no timed save";
      return 0;
    }
    const quint32 window = windowOf(client.processId(), QStringLiteral("^Velmora Mail"));
    const QRect place = geometryOf(window);
    if (!window || place.isEmpty()) {
      ADD_FAILURE() << "no window";
      return 0;
    }
    // A band across the splitter's old and new places, over the side bar's header and foot.
    const QRect band(place.x() + kSideBarWidth - 20, place.y(), kWider + 40, place.height() - 30);
    const QImage shown = screenAt(band);
    const int x = place.x() + kSideBarWidth + 2, y = place.y() + 300;
    const bool dragged = Xdotool(XdotoolArgs({"mousemove", x, y, "mousedown", 1, "mousemove", x + 20, y,
                                              "mousemove", x + kWider, y, "mouseup", 1}));
    if (!dragged || !testsupport::waitFor([&] { return screenAt(band) != shown; }, 20000)) {
      ADD_FAILURE() << "the side bar did not follow the splitter";
      return 0;
    }
    Unsaved = testsupport::readFile(optionsFile);
    return window;
  }

  // The client ended cleanly after saving its changed options, after it was asked to go
  // (Asked) and before the service logged its disconnect, and it had logged in at the first
  // attempt.
  void CheckSavedBeforeTheServiceSawTheClientGo(const QByteArray& OptionsBefore, const QByteArray& Unsaved,
                                                const QDateTime& Asked) {
    ASSERT_TRUE(Ended(client, 60000));
    const QDateTime saved = QFileInfo(optionsFile).lastModified();
    const QByteArray optionsAfter = testsupport::readFile(optionsFile);
    service.terminate();
    ASSERT_TRUE(Ended(service, 60000));

    const QByteArray clientLog = programLog(QStringLiteral("VelmoraMail.exe.log.txt"));
    const QByteArray serviceLog = programLog(QStringLiteral("VelmoraMailSrv.log.txt"));
    // The timed save wrote the identity; the side bar's width was still unsaved when the
    // client was asked to go, and its end saved it.
    EXPECT_NE(optionsAfter, Unsaved);
    FileHandler->LoadClasses();
    EXPECT_FALSE(Options->IdentityID().isEmpty());
    EXPECT_TRUE(OptionsBefore.isEmpty() || !OptionsBefore.contains(Options->IdentityID()));
    EXPECT_EQ(Options->FloatBarSplitterWidth(), float(kSideBarWidth + kWider));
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
    // The file system's clock runs a few milliseconds behind the program's; the log's clock
    // has milliseconds, the file's more.
    EXPECT_GE(saved, Asked.addMSecs(-10)) << saved.toString(Qt::ISODateWithMs).toStdString() << " / "
                                          << Asked.toString(Qt::ISODateWithMs).toStdString();
    EXPECT_LE(saved, disconnect.addMSecs(1)) << saved.toString(Qt::ISODateWithMs).toStdString() << " / "
                                             << disconnect.toString(Qt::ISODateWithMs).toStdString() << "\n"
                                             << clientLog.right(5000).constData();
  }

  // The side bar's width at the start, and how much the test drags it wider.
  static constexpr int kSideBarWidth = 220;
  static constexpr int kWider = 40;

  QTemporaryDir program, runtime;
  quint16 port = 0;
  QString optionsFile;
  QProcess service, client;
};

TEST_F(VelmoraMailWithService, TheCloseBoxSavesTheTablesBeforeTheServiceSeesTheClientGo) {
  const QByteArray before = StartBoth();
  ASSERT_FALSE(HasFatalFailure());
  QByteArray unsaved;
  const quint32 window = ChangeTheSideBarAfterTheFirstTimedSave(before, unsaved);
  ASSERT_FALSE(HasFatalFailure());
  const QDateTime asked = QDateTime::currentDateTime();
  // Nothing was saved since the side bar changed.
  ASSERT_EQ(testsupport::readFile(optionsFile), unsaved);
  ASSERT_TRUE(clickCloseBox(window));
  CheckSavedBeforeTheServiceSawTheClientGo(before, unsaved, asked);
}

// A stop request by signal (a plain kill, Ctrl+C in the terminal) ends the client like its
// close box.
class VelmoraMailStoppedBySignal : public VelmoraMailWithService,
                                   public ::testing::WithParamInterface<int> {};

TEST_P(VelmoraMailStoppedBySignal, SavesTheTablesBeforeTheServiceSeesTheClientGo) {
  const QByteArray before = StartBoth();
  ASSERT_FALSE(HasFatalFailure());
  QByteArray unsaved;
  ChangeTheSideBarAfterTheFirstTimedSave(before, unsaved);
  ASSERT_FALSE(HasFatalFailure());
  const QDateTime asked = QDateTime::currentDateTime();
  ASSERT_EQ(testsupport::readFile(optionsFile), unsaved);
  ASSERT_EQ(::kill(pid_t(client.processId()), GetParam()), 0);
  CheckSavedBeforeTheServiceSawTheClientGo(before, unsaved, asked);
}

INSTANTIATE_TEST_SUITE_P(Signals, VelmoraMailStoppedBySignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& Info) {
                           return std::string(Info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

}  // namespace
