// The program as a process under Xvfb (label xvfb): copied into a temporary program folder,
// with a data root and a runtime folder of its own, so that its guard, its marker files and its
// debug log belong to this test alone. xdotool reads the window's place and answers the
// message box of a second start.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <memory>

#include "ShellUtils.h"
#include "TestSupport.h"
#include "Xdotool.h"

namespace {

const QString kActivated = QStringLiteral("TfrmMain... von einem weiteren Start nach vorn geholt");

// The whole Xvfb screen as a PNG in the build folder, for a person to look at.
void SaveScreen(const QString& Name) {
  if (QScreen* screen = QGuiApplication::primaryScreen())
    screen->grabWindow(0).save(QDir::current().absoluteFilePath(Name));
}

class VelmoraMailProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program.isValid() && data.isValid() && runtime.isValid());
    const QString exe = program.path() + QStringLiteral("/VelmoraMail");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_BIN_DIR "/VelmoraMail"), exe));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_BIN_DIR "/Lang.txt"),
                            program.path() + QStringLiteral("/Lang.txt")));
  }

  void TearDown() override {
    for (auto& p : processes) {
      if (p->state() == QProcess::NotRunning) continue;
      p->kill();
      p->waitForFinished(5000);
    }
  }

  void Marker(const char* Name) {
    ASSERT_TRUE(testsupport::writeFile(program.path() + u'/' + QLatin1String(Name), QByteArray()));
  }

  QProcess* Start() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_DATA"), data.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The first instance is killed at the end: it has no leaks to report.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start(program.path() + QStringLiteral("/VelmoraMail"), {});
    processes.push_back(std::move(p));
    return processes.back().get();
  }

  // The main window's X11 geometry, once the program has shown it.
  static QRect MainWindowGeometry(QProcess* Program) {
    const QByteArray id =
        XdotoolOutput({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                       QStringLiteral("--pid"), QString::number(Program->processId()),
                       QStringLiteral("--name"), QStringLiteral("^Velmora Mail$")})
            .trimmed();
    if (id.isEmpty()) return QRect();
    const QByteArray shell = XdotoolOutput({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                                            QString::fromLatin1(id.split('\n').first())});
    QHash<QByteArray, int> values;
    for (const QByteArray& line : shell.split('\n')) {
      const int eq = line.indexOf('=');
      if (eq > 0) values.insert(line.left(eq), line.mid(eq + 1).toInt());
    }
    return QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
  }

  QString ProtocolFolder() const { return data.path() + QStringLiteral("/Velmora/Mail/Protocol"); }

  QStringList LogFiles() const {
    return QDir(ProtocolFolder()).entryList({QStringLiteral("*VelmoraMail.exe.log.txt")}, QDir::Files);
  }

  QByteArray Log() const {
    const QStringList files = LogFiles();
    return files.size() == 1 ? testsupport::readFile(ProtocolFolder() + u'/' + files.first()) : QByteArray();
  }

  // Writes one line to the guard's hand-over socket and waits until the program has read it.
  bool HandOver(const QByteArray& Line) const {
    QLocalSocket socket;
    socket.connectToServer(runtime.path() + u'/' +
                           TShellManager::MutexServerName(QStringLiteral("VelmoraMailMutex")) +
                           QStringLiteral(".sock"));
    if (!socket.waitForConnected(5000)) return false;
    socket.write(Line + '\n');
    if (!socket.waitForBytesWritten(5000)) return false;
    // The program closes the connection once it has taken the line.
    return socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(5000);
  }

  QTemporaryDir program, data, runtime;
  std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(VelmoraMailProgram, RunsOnceWritesItsLogAndBringsItselfForwardForASecondStart) {
  Marker("VelmoraMail.exe.log");
  QProcess* first = Start();
  ASSERT_TRUE(first->waitForStarted(10000));
  // No stored placement: 1700 x 1000, centred on the 1920 x 1080 screen.
  EXPECT_EQ(MainWindowGeometry(first), QRect(110, 40, 1700, 1000));
  SaveScreen(QStringLiteral("client-main-window.png"));

  ASSERT_TRUE(testsupport::waitFor([&] { return Log().contains("Initialisierung beendet..."); }, 30000));
  const QStringList files = LogFiles();
  ASSERT_EQ(files.size(), 1);
  EXPECT_TRUE(QRegularExpression(
                  QStringLiteral("^\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d_VelmoraMail\\.exe\\.log\\.txt$"))
                  .match(files.first())
                  .hasMatch())
      << files.first().toStdString();
  const QByteArray log = Log();
  EXPECT_TRUE(log.contains(';' + QByteArray(75, '-') + "\r\n")) << log.left(2000).toStdString();
  EXPECT_FALSE(log.contains(QByteArray(76, '-')));
  EXPECT_TRUE(log.contains(";Start Velmora Mail..."));

  // Another name on the guard's socket does nothing; the window's class name, in any case,
  // brings the window forward.
  ASSERT_TRUE(HandOver("TfrmMainQuillon"));
  ASSERT_TRUE(HandOver("tfrmmain"));
  ASSERT_TRUE(testsupport::waitFor([&] { return Log().contains(kActivated.toUtf8()); }, 10000));
  EXPECT_EQ(Log().count(kActivated.toUtf8()), 1);

  QProcess* second = Start();
  ASSERT_TRUE(second->waitForStarted(10000));
  // The single-instance message is a box with the program's name as caption; Enter closes it.
  const QString box = QString::fromLatin1(
      XdotoolOutput({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--pid"), QString::number(second->processId()), QStringLiteral("--name"),
                     QStringLiteral("^VelmoraMail$")})
          .trimmed());
  EXPECT_FALSE(box.isEmpty());
  SaveScreen(QStringLiteral("client-second-start.png"));
  const QByteArray answered =
      XdotoolOutput({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--pid"), QString::number(second->processId()), QStringLiteral("--name"),
                     QStringLiteral("^VelmoraMail$"), QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                     QStringLiteral("key"), QStringLiteral("Return")});
  EXPECT_FALSE(answered.isNull());
  ASSERT_TRUE(second->waitForFinished(20000));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_TRUE(testsupport::waitFor([&] { return Log().count(kActivated.toUtf8()) == 2; }, 10000));
  EXPECT_EQ(first->state(), QProcess::Running);
  // In front: the input focus, which the message box held until Return and which would have
  // gone back to the root window with it, is the first program's main window.
  const QByteArray mainWindow = XdotoolOutput({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                               QStringLiteral("--pid"), QString::number(first->processId()),
                                               QStringLiteral("--name"), QStringLiteral("^Velmora Mail$")})
                                    .trimmed();
  ASSERT_FALSE(mainWindow.isEmpty());
  QByteArray focus;
  EXPECT_TRUE(testsupport::waitFor(
      [&] {
        focus = XdotoolOutput({QStringLiteral("getwindowfocus")}).trimmed();
        return focus == mainWindow;
      },
      10000))
      << "focus on " << focus.constData() << ", main window " << mainWindow.constData();
}

TEST_F(VelmoraMailProgram, PresentationModeTakesItsOwnSizeAndNoMarkerMeansNoLog) {
  Marker("DemoModus.txt");
  QProcess* p = Start();
  ASSERT_TRUE(p->waitForStarted(10000));
  const QRect geometry = MainWindowGeometry(p);
  EXPECT_EQ(geometry.size(), QSize(1800, 1100));
  EXPECT_EQ(geometry.topLeft(), QPoint(60, -10));
  // The log is set up before the window shows; without its marker there is none.
  EXPECT_TRUE(LogFiles().isEmpty());
  EXPECT_EQ(p->state(), QProcess::Running);
}

}  // namespace
