// The desktop client and the service end to end, as a user meets them: Dovecot (IMAP and POP3
// over TLS), an SMTP server and the real service on 127.0.0.1, the real client copied into the
// service's program folder and run as a process under Xvfb with trayer as tray host, and a
// notification service of the test's own on the session bus of dbus-run-session. The test
// clicks and types through the X server with xdotool; what the client shows it reads through
// the client's control channel (a local socket the program opens only when the environment
// names it), and it checks the client's debug log, the service's log, Dovecot and the tables
// on disk. The pictures of the run are written into the build folder (label screens).
//
// This milestone still has stand-ins for the mail, calendar and settings views, the dialog
// hosts (reader, composer, contact editor, ...), the list printers and the removal behind
// "Alle E-Mails löschen"; the test claims nothing of them: it never opens the mail view's
// list, a dialog host, a print or that removal.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QDBusConnection>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "ApplicationUtils.h"
#include "Cp1252.h"
#include "DataRoot.h"
#include "DemoSetup.h"
#include "FileHandlerUtils.h"
#include "KontakteTblUtils.h"
#include "LangUtils.h"
#include "LocalFolderUtils.h"
#include "MailKontenTblUtils.h"
#include "OptionsUtils.h"
#include "PrivateSessionBus.h"
#include "TestPeers.h"
#include "TestSupport.h"
#include "Xdotool.h"

using testsupport::readFile;
using testsupport::waitFor;

namespace {

// Generous: both programs run under the sanitizers, two of them beside each other.
constexpr int kStartWait = 90000;
constexpr int kShortWait = 20000;

QString mailFolder() {
  return testsupport::dataRoot() + QStringLiteral("/Velmora/Mail");
}

QByteArray programLog(const QString& Suffix) {
  const QString protocol = mailFolder() + QStringLiteral("/Protocol");
  QByteArray all;
  for (const QString& f : QDir(protocol).entryList({QStringLiteral("*") + Suffix}, QDir::Files, QDir::Name))
    all += readFile(protocol + u'/' + f);
  return all;
}

QByteArray serviceLog() {
  return programLog(QStringLiteral("VelmoraMailSrv.log.txt"));
}

QByteArray clientLog() {
  return programLog(QStringLiteral("VelmoraMail.exe.log.txt"));
}

// The logs are written in the system code page.
QByteArray cp(const char* Utf8) {
  return platform::toCp1252(QString::fromUtf8(Utf8));
}

// The time of the first log line that holds Text ("yyyy-MM-dd hh:mm:ss (zzz)" at its start).
QDateTime lineTime(const QByteArray& Log, const QByteArray& Text) {
  static const QRegularExpression stamp(
      QStringLiteral("(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d) \\((\\d{3})\\)"));
  for (const QByteArray& line : Log.split('\n')) {
    if (!line.contains(Text)) continue;
    const QRegularExpressionMatch m = stamp.match(QString::fromLatin1(line));
    if (!m.hasMatch()) return QDateTime();
    return QDateTime::fromString(m.captured(1) + u'.' + m.captured(2),
                                 QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
  }
  return QDateTime();
}

// Whether the loopback's TCP table has a listening socket on the port.
bool listening(quint16 Port) {
  const QByteArray address = "0100007F:" + QByteArray::number(Port, 16).toUpper().rightJustified(4, '0');
  for (const QByteArray& line : readFile(QStringLiteral("/proc/net/tcp")).split('\n')) {
    const QList<QByteArray> f = line.simplified().split(' ');
    if (f.size() > 3 && f[1] == address && f[3] == "0A") return true;
  }
  return false;
}

QPoint centre(const QJsonValue& Rect) {
  const QJsonObject r = Rect.toObject();
  return QPoint(r.value(QStringLiteral("x")).toInt() + r.value(QStringLiteral("w")).toInt() / 2,
                r.value(QStringLiteral("y")).toInt() + r.value(QStringLiteral("h")).toInt() / 2);
}

bool click(const QPoint& At, int Button = 1) {
  return !At.isNull() && Xdotool(XdotoolArgs({"mousemove", "--sync", At.x(), At.y()})) &&
         Xdotool(XdotoolArgs({"click", Button}));
}

// Types the text with xdotool, which reads its argument in the locale of its own run: UTF-8,
// whatever the test's locale.
bool typeText(const QString& Text) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral("xdotool"),
          {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), Text});
  return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// What a window manager sends when the user clicks a window's close box.
bool clickCloseBox(quint32 Window) {
  if (!Window) return false;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return false;
  }
  const auto atom = [c](const char* Name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(qstrlen(Name)), Name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
  };
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = Window;
  event.type = atom("WM_PROTOCOLS");
  event.data.data32[0] = atom("WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  bool sent = false;
  if (event.type != XCB_ATOM_NONE && event.data.data32[0] != XCB_ATOM_NONE) {
    xcb_send_event(c, 0, Window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    sent = xcb_flush(c) > 0;
  }
  xcb_disconnect(c);
  return sent;
}

// The client's control channel: one request, one JSON answer. The test's event loop keeps
// running while it waits: the client may be calling the notification service of this process.
class ControlChannel {
 public:
  explicit ControlChannel(QString Path) : FPath(std::move(Path)) {}
  QJsonObject Ask(const QByteArray& Request) {
    if (FSocket.state() != QLocalSocket::ConnectedState) {
      FSocket.abort();
      FSocket.connectToServer(FPath);
      if (!FSocket.waitForConnected(2000)) return {};
    }
    FSocket.write(Request + '\n');
    if (!waitFor([this] { return FSocket.canReadLine() || FSocket.state() != QLocalSocket::ConnectedState; },
                 kShortWait) ||
        !FSocket.canReadLine())
      return {};
    return QJsonDocument::fromJson(FSocket.readLine()).object();
  }
  void Close() { FSocket.abort(); }

 private:
  QString FPath;
  QLocalSocket FSocket;
};

// A side-bar button as the channel reports it.
struct Button {
  QString Caption, Right;
  bool Bold = false;
  bool Shown = false;
  int Level = 0;
  QPoint Centre;
};

QList<Button> buttons(const QJsonObject& Sidebar, const char* List = "buttons") {
  QList<Button> out;
  for (const QJsonValue& v : Sidebar.value(QLatin1String(List)).toArray()) {
    const QJsonObject o = v.toObject();
    out.append({o.value(QStringLiteral("caption")).toString(),
                o.value(QStringLiteral("rightShown")).toString(), o.value(QStringLiteral("bold")).toBool(),
                o.value(QStringLiteral("shown")).toBool(), o.value(QStringLiteral("level")).toInt(),
                centre(o.value(QStringLiteral("rect")))});
  }
  return out;
}

// The buttons below the account's button, up to the next account.
QList<Button> foldersOf(const QList<Button>& All, const QString& Account) {
  QList<Button> out;
  bool inside = false;
  for (const Button& b : All) {
    if (b.Level == 0) {
      inside = b.Caption == Account;
      continue;
    }
    if (inside) out.append(b);
  }
  return out;
}

QString describe(const QList<Button>& List) {
  QStringList parts;
  for (const Button& b : List)
    parts << QString(b.Level * 2, u' ') + b.Caption + u'[' + b.Right + u']' +
                 (b.Bold ? QStringLiteral(" bold") : QString()) +
                 (b.Shown ? QString() : QStringLiteral(" hidden"));
  return parts.join(u'\n');
}

// The visible top-level window of that class, or an empty object.
QJsonObject windowOfClass(const QJsonObject& Windows, const QString& Class) {
  for (const QJsonValue& v : Windows.value(QStringLiteral("windows")).toArray())
    if (v.toObject().value(QStringLiteral("class")).toString() == Class) return v.toObject();
  return {};
}

class Program {
 public:
  ~Program() {
    if (FProcess.state() == QProcess::NotRunning) return;
    FProcess.terminate();
    if (!FProcess.waitForFinished(20000)) {
      FProcess.kill();
      FProcess.waitForFinished(10000);
    }
  }
  bool Start(const QString& Exe, const QProcessEnvironment& Env) {
    FProcess.setProcessEnvironment(Env);
    FProcess.setProcessChannelMode(QProcess::ForwardedChannels);
    FProcess.start(Exe, {});
    return FProcess.waitForStarted(10000);
  }
  qint64 Pid() const { return FProcess.processId(); }
  bool Running() const { return FProcess.state() != QProcess::NotRunning; }
  bool Ended(int TimeoutMs = kStartWait) {
    if (!waitFor([this] { return FProcess.state() == QProcess::NotRunning; }, TimeoutMs)) return false;
    return FProcess.exitStatus() == QProcess::NormalExit && FProcess.exitCode() == 0;
  }
  bool Stop() {
    FProcess.terminate();
    return Ended();
  }

 private:
  QProcess FProcess;
};

class DesktopClientEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    VELMORA_REQUIRE_PEER(demo::Servers::IsAvailable(),
                         "Dovecot, openssl and the SMTP server (python3-aiosmtpd)");
    VELMORA_REQUIRE_PEER(!QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty(), "trayer");
    VELMORA_REQUIRE_PEER(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "xdotool");
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under xvfb-run";
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << "runs under dbus-run-session";
    ASSERT_TRUE(programDir.isValid() && runtime.isValid() && control.isValid());

    // The notification service of the session bus, which the client's notifier calls.
    QDBusConnection bus = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                                                        QStringLiteral("desktop-e2e-notifications"));
    ASSERT_TRUE(bus.isConnected());
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.Notifications")))
        << "another notification service owns the name";

    // A German keyboard, as the user's: "ü" has a key of its own. The client reads the layout
    // when it starts.
    ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("de")}), 0);
    // A tray host at the top edge's middle.
    trayer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    trayer.start(
        QStringLiteral("trayer"),
        {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("center"),
         QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"),
         QStringLiteral("32"), QStringLiteral("--SetDockType"), QStringLiteral("false")});
    ASSERT_TRUE(trayer.waitForStarted(10000));

    ASSERT_TRUE(servers.Start()) << servers.ErrorString().toStdString();
    samples = demo::SampleMails(1, 1);
    ASSERT_EQ(samples.size(), 2);
    for (const demo::SampleMail& m : samples)
      ASSERT_TRUE(servers.Deliver(m)) << servers.ErrorString().toStdString();

    // A data folder of this test alone; the deployment settings stay (see ClientAndService).
    for (const QFileInfo& entry :
         QDir(mailFolder()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
      if (entry.fileName() == QLatin1String("Settings.ini")) continue;
      if (entry.isDir())
        QDir(entry.absoluteFilePath()).removeRecursively();
      else
        QFile::remove(entry.absoluteFilePath());
    }
    MailKonten->Clear();
    Kontakte->Clear();
    // The standard folders take their shown names from the translation table, as in the client.
    ASSERT_TRUE(LangManager->LoadFromFile(QStringLiteral(VELMORA_BIN_DIR "/Lang.txt")));
    QString error;
    ASSERT_TRUE(demo::WriteDataFolder(servers, &data, &error)) << error.toStdString();
    port = testsupport::freePort();
    ASSERT_TRUE(
        demo::PrepareProgramFolder(programDir.path(), QStringLiteral(VELMORA_BIN_DIR), servers, port, &error))
        << error.toStdString();
    for (const char* name : {"VelmoraMail", "Lang.txt"})
      ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_BIN_DIR "/") + QLatin1String(name),
                              programDir.filePath(QLatin1String(name))));
    ASSERT_TRUE(testsupport::writeFile(programDir.filePath(QStringLiteral("VelmoraMail.exe.log")), {}));
    // Maker-machine mode: the footer has "Protokoll".
    ASSERT_TRUE(testsupport::writeFile(
        programDir.filePath(QStringLiteral("TeamHarlenz.txt")),
        platform::deploymentSetting(QLatin1String(MakerMachineCodeSettingKey), QString(), true).toLatin1()));

    FileHandler->LoadClasses();
    for (const char* name : {"Müller", "Schmidt", "Becker"}) {
      TKontakt* k = Kontakte->Add();
      k->SetAnzeigename(QString::fromUtf8(name));
      k->SetEmailAdresse(
          QString::fromUtf8(name).toLower().replace(QStringLiteral("ü"), QStringLiteral("ue")) +
          QStringLiteral("@example.test"));
    }
    // The user left both accounts open in the side bar.
    for (const QByteArray& id : {data.PopKontoID, data.ImapKontoID})
      MailKonten->MailKontoOfID(id)->SetTreeViewExpanded(true);
    Options->SetUseService(true);
    Options->SetServicePort(port);
    Options->SetServiceIP("127.0.0.1");
    ASSERT_TRUE(Options->ShowPop3Balloon()) << "the default shows a notification per new mail";
    FileHandler->SaveClasses();
    popName = QString::fromUtf8(MailKonten->MailKontoOfID(data.PopKontoID)->DisplayString());
    imapName = QString::fromUtf8(MailKonten->MailKontoOfID(data.ImapKontoID)->DisplayString());
  }

  void TearDown() override {
    for (Program* p : {&client, &service}) {
      if (p->Running()) p->Stop();
    }
    // Both programs' logs beside the pictures, for a person to read.
    for (const char* name : {"client", "service"}) {
      const QString target = QDir::current().absoluteFilePath(
          QStringLiteral("desktop-%1-log%2.txt").arg(QLatin1String(name), LocaleSuffix()));
      testsupport::writeFile(target, programLog(name[0] == 'c' ? QStringLiteral("VelmoraMail.exe.log.txt")
                                                               : QStringLiteral("VelmoraMailSrv.log.txt")));
    }
    if (trayer.state() != QProcess::NotRunning) {
      trayer.kill();
      trayer.waitForFinished(5000);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop-e2e-notifications"));
  }

  QProcessEnvironment ProgramEnvironment(bool Client) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_DATA"), testsupport::dataRoot());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               Client ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
    if (Client) {
      env.insert(QStringLiteral("VELMORA_CONTROL_SOCKET"), ControlPath());
      // Keys go straight to the program, whatever input method the machine has: under
      // de_DE.UTF-8, Qt's compose input context now and then dropped the typed "ü".
      env.insert(QStringLiteral("QT_IM_MODULE"), QStringLiteral("none"));
    }
    return env;
  }
  static QString LocaleSuffix() {
    return qEnvironmentVariable("LANG").startsWith(QLatin1String("de")) ? QStringLiteral("-de") : QString();
  }
  QString ControlPath() const { return control.filePath(QStringLiteral("control")); }

  bool StartClient() {
    return client.Start(programDir.filePath(QStringLiteral("VelmoraMail")), ProgramEnvironment(true));
  }

  // The client's main window, once it shows.
  quint32 WaitForMainWindow() const {
    const QByteArray id = XdotoolOutput(
        XdotoolArgs({"search", "--sync", "--onlyvisible", "--pid", client.Pid(), "--name", "^Velmora Mail"}),
        60000);
    return id.split('\n').first().trimmed().toUInt();
  }

  // Asks the client a few times a second, not more: each answer is built anew.
  static bool Poll(const std::function<bool()>& Check, int TimeoutMs = kShortWait) {
    return waitFor(
        [&] {
          if (Check()) return true;
          waitFor([] { return false; }, 150);
          return false;
        },
        TimeoutMs);
  }

  // The main window's X11 window as the client knows it (its tray icon and pop-ups have windows
  // of their own).
  quint32 MainWindowId() {
    const QJsonObject windows = channel.Ask("windows");
    const quint32 id = windowOfClass(windows, QStringLiteral("TfrmMain"))
                           .value(QStringLiteral("window"))
                           .toString()
                           .toUInt();
    EXPECT_NE(id, 0u) << QJsonDocument(windows).toJson().constData();
    return id;
  }

  // Waits until the side bar satisfies Check; the last answer stays in LastSidebar.
  bool WaitForSidebar(const std::function<bool(const QJsonObject&)>& Check, int TimeoutMs = kStartWait) {
    return Poll(
        [&] {
          LastSidebar = channel.Ask("sidebar");
          return Check(LastSidebar);
        },
        TimeoutMs);
  }

  // The whole screen as the client sees it, into the build folder (one set per locale).
  void Shot(const QString& Name) {
    const QString file = Name + QStringLiteral(".png");
    const QJsonObject answer = channel.Ask("shot " + file.toLatin1());
    EXPECT_TRUE(answer.value(QStringLiteral("saved")).toBool()) << Name.toStdString();
    const QString target = QDir::current().absoluteFilePath(QStringLiteral("desktop-") + Name +
                                                            LocaleSuffix() + QStringLiteral(".png"));
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(control.filePath(file), target)) << target.toStdString();
  }

  // Clicks the footer button with this caption.
  bool ClickFooter(const QString& Caption) {
    for (const Button& b : buttons(channel.Ask("sidebar"), "footer"))
      if (b.Caption == Caption) return click(b.Centre);
    return false;
  }

  // Whether both accounts' first folders show one unread mail each in bold.
  static bool UnreadShown(const QList<Button>& All, const QString& Account) {
    for (const Button& b : foldersOf(All, Account))
      if (b.Right == QLatin1String("1")) return true;
    return false;
  }
  bool BoldWithOne(const QList<Button>& All, const QString& Account) {
    for (const Button& b : foldersOf(All, Account))
      if (b.Right == QLatin1String("1") && b.Bold) return true;
    return false;
  }

  int NotificationsOf(const demo::SampleMail& M) const {
    int n = 0;
    for (const FakeNotifications::Call& c : notifications.Calls)
      if (c.Body.contains(M.Subject)) ++n;
    return n;
  }

  demo::Servers servers;
  demo::DataFolder data;
  QList<demo::SampleMail> samples;
  QTemporaryDir programDir, runtime, control;
  quint16 port = 0;
  QString popName, imapName;
  FakeNotifications notifications;
  QProcess trayer;
  Program service, client;
  ControlChannel channel{ControlPath()};
  QJsonObject LastSidebar;
};

TEST_F(DesktopClientEndToEnd, LogsInFetchesNotifiesShowsContactsAndProtocolMakesAFolderAndKeepsItAll) {
  ASSERT_TRUE(
      service.Start(programDir.filePath(QStringLiteral("VelmoraMailSrv")), ProgramEnvironment(false)));
  ASSERT_TRUE(Poll([&] { return listening(port); }, kStartWait)) << serviceLog().right(4000).constData();
  ASSERT_TRUE(StartClient());
  ASSERT_NE(WaitForMainWindow(), 0u);

  // Logged in: the service lamp is green.
  ASSERT_TRUE(WaitForSidebar([](const QJsonObject& S) {
    return S.value(QStringLiteral("lamp")).toString() == QStringLiteral("mit Dienst verbunden");
  })) << QJsonDocument(LastSidebar).toJson().constData()
      << clientLog().right(4000).constData();
  EXPECT_TRUE(Poll([] { return clientLog().contains("Client receive AckLogin"); }, kShortWait));

  // Both accounts with their folders, and the footer of maker-machine mode.
  {
    const QList<Button> all = buttons(LastSidebar);
    for (const QString& account : {popName, imapName}) {
      const QList<Button> folders = foldersOf(all, account);
      EXPECT_FALSE(folders.isEmpty()) << describe(all).toStdString();
      for (const Button& b : folders) EXPECT_TRUE(b.Shown) << describe(all).toStdString();
    }
    QStringList footer;
    for (const Button& b : buttons(LastSidebar, "footer")) footer << b.Caption;
    EXPECT_TRUE(footer.contains(QStringLiteral("Kontakte")) && footer.contains(QStringLiteral("Protokoll")))
        << footer.join(u',').toStdString();
  }

  // The first download, 12 s after the initialisation, fetches both waiting mails: one
  // notification each, with sender, subject and the start of the first text line.
  for (const demo::SampleMail& m : samples)
    EXPECT_TRUE(Poll([&] { return NotificationsOf(m) > 0; }, kStartWait))
        << m.Subject.toStdString() << "\n"
        << clientLog().right(6000).constData();
  {
    const QByteArray fetching = cp("Mails von ") + demo::PopUser + " werden abgerufen...";
    EXPECT_TRUE(Poll([&] { return clientLog().contains(fetching); }, kShortWait));
    const QDateTime armed = lineTime(clientLog(), "TWatchManager.Initialisize...");
    const QDateTime fetched = lineTime(clientLog(), fetching);
    ASSERT_TRUE(armed.isValid() && fetched.isValid());
    // Qt's coarse timers may fire 5 % early.
    EXPECT_GE(armed.msecsTo(fetched), 11400);
    EXPECT_LE(armed.msecsTo(fetched), 40000);
  }
  // Unread counts beside the folders that got mail, whose captions are bold.
  ASSERT_TRUE(WaitForSidebar([&](const QJsonObject& S) {
    const QList<Button> all = buttons(S);
    return BoldWithOne(all, popName) && BoldWithOne(all, imapName);
  })) << describe(buttons(LastSidebar)).toStdString();
  Shot(QStringLiteral("main-window"));
  for (const demo::SampleMail& m : samples) EXPECT_EQ(NotificationsOf(m), 1) << m.Subject.toStdString();

  // "Kontakte": the contacts view; typing "ü" into its search lists "Müller".
  ASSERT_TRUE(ClickFooter(QStringLiteral("Kontakte")));
  QJsonObject view;
  ASSERT_TRUE(Poll(
      [&] {
        view = channel.Ask("view");
        return view.value(QStringLiteral("name")).toString() == QStringLiteral("Kontakte") &&
               !view.value(QStringLiteral("edits")).toArray().isEmpty();
      },
      kShortWait))
      << QJsonDocument(view).toJson().constData();
  EXPECT_EQ(view.value(QStringLiteral("rows")).toArray().size(), 3);
  ASSERT_TRUE(click(centre(
      view.value(QStringLiteral("edits")).toArray().first().toObject().value(QStringLiteral("rect")))));
  // The key goes where the X focus is, once the edit has taken the keyboard focus.
  ASSERT_TRUE(Xdotool(XdotoolArgs({"windowfocus", "--sync", MainWindowId()})));
  ASSERT_TRUE(Poll(
      [&] {
        view = channel.Ask("view");
        const QJsonArray edits = view.value(QStringLiteral("edits")).toArray();
        return !edits.isEmpty() && edits.first().toObject().value(QStringLiteral("focus")).toBool();
      },
      kShortWait))
      << QJsonDocument(view).toJson().constData();
  // Under Xvfb the first key into the edit is now and then lost (in about one run of four, in
  // both locales, with or without an input method; not understood yet): a key that left the
  // edit empty is pressed once more, and the run says so.
  const auto searchText = [&] {
    view = channel.Ask("view");
    const QJsonArray edits = view.value(QStringLiteral("edits")).toArray();
    return edits.isEmpty() ? QString() : edits.first().toObject().value(QStringLiteral("text")).toString();
  };
  for (int attempt = 1; attempt <= 3; ++attempt) {
    ASSERT_TRUE(typeText(QStringLiteral("ü")));
    if (Poll([&] { return !searchText().isEmpty(); }, 3000)) break;
    std::fprintf(stderr, "the typed \"\xC3\xBC\" did not reach the search edit (attempt %d)\n", attempt);
  }
  EXPECT_TRUE(Poll(
      [&] {
        view = channel.Ask("view");
        return view.value(QStringLiteral("rows")).toArray() == QJsonArray{QStringLiteral("Müller")};
      },
      kShortWait))
      << QJsonDocument(view).toJson().constData();
  EXPECT_EQ(view.value(QStringLiteral("edits")).toArray().first().toObject().value(QStringLiteral("text")),
            QStringLiteral("ü"));
  Shot(QStringLiteral("contacts-search"));

  // "Protokoll" switches to the protocol view.
  ASSERT_TRUE(ClickFooter(QStringLiteral("Protokoll")));
  EXPECT_TRUE(Poll(
      [&] {
        view = channel.Ask("view");
        return view.value(QStringLiteral("name")).toString() == QStringLiteral("Protokoll");
      },
      kShortWait))
      << QJsonDocument(view).toJson().constData();
  Shot(QStringLiteral("protocol-view"));

  // "Neuer Ordner" in the IMAP account's context menu, the name typed into the input dialog.
  Button imapButton;
  for (const Button& b : buttons(channel.Ask("sidebar")))
    if (b.Level == 0 && b.Caption == imapName) imapButton = b;
  ASSERT_TRUE(click(imapButton.Centre, 3));
  QJsonObject popup;
  ASSERT_TRUE(Poll(
      [&] {
        popup = channel.Ask("popup");
        return !popup.value(QStringLiteral("rows")).toArray().isEmpty();
      },
      kShortWait));
  Shot(QStringLiteral("sidebar-context-menu"));
  QPoint neuerOrdner;
  for (const QJsonValue& r : popup.value(QStringLiteral("rows")).toArray())
    if (r.toObject().value(QStringLiteral("caption")).toString() == QStringLiteral("Neuer Ordner"))
      neuerOrdner = centre(r.toObject().value(QStringLiteral("rect")));
  ASSERT_TRUE(click(neuerOrdner)) << QJsonDocument(popup).toJson().constData();
  QJsonObject input;
  ASSERT_TRUE(Poll(
      [&] {
        input = windowOfClass(channel.Ask("windows"), QStringLiteral("TfrmInput"));
        return !input.isEmpty() && input.value(QStringLiteral("modal")).toBool();
      },
      kShortWait));
  ASSERT_TRUE(
      Xdotool(XdotoolArgs({"windowfocus", "--sync", input.value(QStringLiteral("window")).toString()})));
  ASSERT_TRUE(typeText(QStringLiteral("Projekte")));
  ASSERT_TRUE(Xdotool(XdotoolArgs({"key", "Return"})));
  EXPECT_TRUE(WaitForSidebar([&](const QJsonObject& S) {
    for (const Button& b : foldersOf(buttons(S), imapName))
      if (b.Caption == QStringLiteral("Projekte")) return true;
    return false;
  })) << describe(buttons(LastSidebar)).toStdString();
  // The client's job creates the mailbox on the server.
  QByteArray boxes;
  EXPECT_TRUE(Poll(
      [&] {
        boxes.clear();
        servers.Dovecot().doveadm({QStringLiteral("mailbox"), QStringLiteral("list"), QStringLiteral("-u"),
                                   QString::fromLatin1(demo::ImapUser)},
                                  {}, &boxes);
        return boxes.split('\n').contains("Projekte");
      },
      kStartWait))
      << boxes.constData() << clientLog().right(4000).constData();

  // An FMX yes/no dialog: "Beenden" asks; Escape answers no and the program goes on.
  ASSERT_TRUE(ClickFooter(QStringLiteral("Beenden")));
  QJsonObject yesNo;
  ASSERT_TRUE(Poll(
      [&] {
        yesNo = windowOfClass(channel.Ask("windows"), QStringLiteral("TfrmYesNo"));
        return !yesNo.isEmpty() && yesNo.value(QStringLiteral("modal")).toBool();
      },
      kShortWait));
  Shot(QStringLiteral("yes-no-dialog"));
  ASSERT_TRUE(
      Xdotool(XdotoolArgs({"windowfocus", "--sync", yesNo.value(QStringLiteral("window")).toString()})));
  ASSERT_TRUE(Xdotool(XdotoolArgs({"key", "Escape"})));
  EXPECT_TRUE(
      Poll([&] { return windowOfClass(channel.Ask("windows"), QStringLiteral("TfrmYesNo")).isEmpty(); },
           kShortWait));
  EXPECT_TRUE(client.Running());

  // The tray menu at the icon in trayer's panel; Escape closes it.
  QJsonObject tray;
  ASSERT_TRUE(Poll(
      [&] {
        tray = channel.Ask("tray");
        return tray.value(QStringLiteral("shown")).toBool() && tray.contains(QStringLiteral("icon"));
      },
      kShortWait))
      << QJsonDocument(tray).toJson().constData();
  {
    const QByteArray geometry = XdotoolOutput(
        XdotoolArgs({"getwindowgeometry", "--shell", tray.value(QStringLiteral("icon")).toString()}));
    QHash<QByteArray, int> values;
    for (const QByteArray& line : geometry.split('\n')) {
      const int eq = line.indexOf('=');
      if (eq > 0) values.insert(line.left(eq), line.mid(eq + 1).toInt());
    }
    ASSERT_TRUE(click(
        QPoint(values.value("X") + values.value("WIDTH") / 2, values.value("Y") + values.value("HEIGHT") / 2),
        3))
        << geometry.constData();
  }
  ASSERT_TRUE(Poll(
      [&] {
        tray = channel.Ask("tray");
        return !tray.value(QStringLiteral("menu")).toArray().isEmpty();
      },
      kShortWait));
  Shot(QStringLiteral("tray-menu"));
  for (const QJsonValue& e : tray.value(QStringLiteral("menu")).toArray())
    if (e.toObject().value(QStringLiteral("text")).toString() == QStringLiteral("Abbrechen"))
      ASSERT_TRUE(click(centre(e.toObject().value(QStringLiteral("rect")))));
  EXPECT_TRUE(Poll([&] { return !channel.Ask("tray").contains(QStringLiteral("menu")); }, kShortWait));

  // While the client runs, the service knows it: no download cycle of its own, no info file
  // for the tray notifier; it took each mail record the client pushed.
  const QByteArray srvLog = serviceLog();
  EXPECT_FALSE(srvLog.contains("TWatchManager.DownloadMails...")) << srvLog.right(6000).constData();
  EXPECT_TRUE(QDir(mailFolder() + QStringLiteral("/Quillons"))
                  .entryList({QStringLiteral("Mail-*.txt")}, QDir::Files)
                  .isEmpty());
  EXPECT_GE(srvLog.count("] send UpdateMail ["), 2) << srvLog.right(6000).constData();

  // Closing the window saves the tables before the service logs the disconnect.
  const QString kontenFile = DatabaseFolder + QStringLiteral("/MailKonten.bin");
  ASSERT_TRUE(clickCloseBox(MainWindowId()));
  channel.Close();
  ASSERT_TRUE(client.Ended()) << clientLog().right(4000).constData();
  const QDateTime saved = QFileInfo(kontenFile).lastModified();
  ASSERT_TRUE(Poll([] { return serviceLog().contains("Client disconnect"); }, kStartWait));
  const QDateTime disconnect = lineTime(serviceLog(), "Client disconnect");
  ASSERT_TRUE(disconnect.isValid());
  EXPECT_LE(saved, disconnect.addMSecs(1));
  EXPECT_TRUE(clientLog().contains("Velmora Mail is done"));
  FileHandler->LoadClasses();
  {
    TMailKonto* pop = MailKonten->MailKontoOfID(data.PopKontoID);
    TMailKonto* imap = MailKonten->MailKontoOfID(data.ImapKontoID);
    ASSERT_TRUE(pop && imap);
    int received = 0;
    for (TMailKonto* k : {pop, imap}) {
      for (int i = 0; i < k->Mails()->Count(); ++i) {
        const TMail* m = k->Mails()->GetItem(i);
        if (m->TransportDirection() != TransportDirectionReceive) continue;
        ++received;
        // Its notification: sender, subject and the first 40 characters of the first text line.
        SCOPED_TRACE(m->Subject().toStdString());
        EXPECT_GE(m->ErsteTextZeile().size(), 1);
        const QString expected = m->From() + QStringLiteral("\n") + m->Subject() + QStringLiteral("\n") +
                                 m->ErsteTextZeile().left(40);
        int matching = 0;
        for (const FakeNotifications::Call& c : notifications.Calls)
          if (QString(c.Body).remove(u'\r') == expected) ++matching;
        EXPECT_EQ(matching, 1) << expected.toStdString();
      }
    }
    EXPECT_EQ(received, 2);
    bool folder = false;
    for (int i = 0; i < imap->LocalFolders()->Count(); ++i)
      if (imap->LocalFolders()->GetItem(i)->Name() == QStringLiteral("Projekte")) folder = true;
    EXPECT_TRUE(folder);
  }

  // A new start shows the mails' unread counts and the new folder again.
  ASSERT_TRUE(StartClient());
  ASSERT_NE(WaitForMainWindow(), 0u);
  EXPECT_TRUE(WaitForSidebar([&](const QJsonObject& S) {
    const QList<Button> all = buttons(S);
    bool folder = false;
    for (const Button& b : foldersOf(all, imapName))
      if (b.Caption == QStringLiteral("Projekte")) folder = true;
    return folder && UnreadShown(all, popName) && UnreadShown(all, imapName) &&
           S.value(QStringLiteral("lamp")).toString() == QStringLiteral("mit Dienst verbunden");
  })) << describe(buttons(LastSidebar)).toStdString();
  Shot(QStringLiteral("main-window-after-restart"));
  ASSERT_TRUE(clickCloseBox(MainWindowId()));
  channel.Close();
  ASSERT_TRUE(client.Ended()) << clientLog().right(4000).constData();
  ASSERT_TRUE(service.Stop()) << serviceLog().right(4000).constData();
}

}  // namespace
