// The programs on one machine, for a first look: local mail servers with German sample mails,
// a fresh data folder with a POP3 and an IMAP account that point at them and a mail in the
// outbox, then the mail service, the desktop client and the tray notifier in the foreground.
// Without a display the client and the tray notifier run on an X display of the demonstration's
// own (Xvfb), and pictures of that screen are written into a folder. Ctrl+C stops the client
// (which saves its tables and logs off), then the service (which saves its own), the tray and
// the servers, and removes every temporary folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "Cp1252.h"
#include "DemoGlobals.h"
#include "DemoSetup.h"
#include "MailKontenTblUtils.h"
#include "TestSupport.h"

namespace {

int gSignalFds[2] = {-1, -1};

void onSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(gSignalFds[0], &byte, 1);
}

void say(const QString& Text) {
  std::fprintf(stdout, "%s\n", Text.toLocal8Bit().constData());
  std::fflush(stdout);
}

// The usual port of the service when it is free, else any free one.
quint16 servicePort() {
  QTcpServer probe;
  if (probe.listen(QHostAddress::LocalHost, 14090)) return 14090;
  return testsupport::freePort();
}

bool haveDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Children get a process group of their own, so that Ctrl+C reaches only this program,
// which then stops them in order (the service first, so that it saves while the servers run).
void ownProcessGroup(QProcess& Process) {
  Process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

// Stops a child: SIGTERM, then SIGKILL after Wait. Answers whether it ended by itself, cleanly.
bool stopProcess(QProcess& Process, int Wait) {
  if (Process.state() == QProcess::NotRunning) return true;
  Process.terminate();
  if (Process.waitForFinished(Wait)) return Process.exitStatus() == QProcess::NormalExit;
  Process.kill();
  Process.waitForFinished(5000);
  return false;
}

// Where the pictures of a run without a display go: $VELMORA_DEMO_SCREENSHOTS, else
// "demo-screenshots" beside the build's bin folder. They stay after the end, for a look.
QString screenshotFolder() {
  const QString chosen = qEnvironmentVariable("VELMORA_DEMO_SCREENSHOTS");
  if (!chosen.isEmpty()) return QDir(chosen).absolutePath();
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../demo-screenshots"));
}

}  // namespace

int main(int argc, char** argv) {
  // The demonstration starts itself this way for each picture of its own display.
  if (argc == 3 && qstrcmp(argv[1], demo::GrabScreenArgument) == 0)
    return demo::GrabScreenMain(argc, argv, QFile::decodeName(argv[2]));

  // A fresh data root, set before the application object: its start-up reads it.
  QTemporaryDir dataRoot(QDir::tempPath() + QStringLiteral("/velmora-demo-XXXXXX"));
  QTemporaryDir runtimeDir(QDir::tempPath() + QStringLiteral("/velmora-run-XXXXXX"));
  QTemporaryDir programDir(QDir::tempPath() + QStringLiteral("/velmora-programs-XXXXXX"));
  if (!dataRoot.isValid() || !runtimeDir.isValid() || !programDir.isValid()) {
    std::fprintf(stderr, "Cannot create temporary folders.\n");
    return 1;
  }
  qputenv("VELMORA_DATA", QFile::encodeName(dataRoot.path()));
  const QByteArray userRuntime = qgetenv("XDG_RUNTIME_DIR");
  if (userRuntime.isEmpty()) qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
  QCoreApplication app(argc, argv);
  TProgramGlobalsScope globals(DemoGlobals);

  if (!demo::Servers::IsAvailable()) {
    std::fprintf(stderr,
                 "Dovecot, openssl or python3-aiosmtpd is missing (bash .ci/install-deps installs them).\n");
    return 1;
  }
  const bool ownDisplay = !haveDisplay();
  if (ownDisplay && !demo::HeadlessDisplay::IsAvailable()) {
    std::fprintf(stderr, "No display and no Xvfb (bash .ci/install-deps installs it).\n");
    return 1;
  }
  say(QStringLiteral("Starting the local mail servers (Dovecot, SMTP) on 127.0.0.1..."));
  demo::Servers servers;
  if (!servers.Start()) {
    std::fprintf(stderr, "%s\n", servers.ErrorString().toLocal8Bit().constData());
    return 1;
  }
  for (const demo::SampleMail& mail : demo::SampleMails()) {
    if (!servers.Deliver(mail)) {
      std::fprintf(stderr, "%s\n", servers.ErrorString().toLocal8Bit().constData());
      return 1;
    }
  }

  QString error;
  demo::DataFolder data;
  // New mails that you deliver show up within a minute.
  if (!demo::WriteDataFolder(servers, &data, &error, 60000)) {
    std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    return 1;
  }
  // Both accounts open in the side bar, so that their folders and unread counts are in sight (and
  // in the pictures); PrepareClient saves it.
  for (const QByteArray& id : {data.PopKontoID, data.ImapKontoID})
    if (TMailKonto* konto = MailKonten->MailKontoOfID(id)) konto->SetTreeViewExpanded(true);
  const quint16 port = servicePort();
  const QString binDir = QCoreApplication::applicationDirPath();
  // The maker's machine mode: the side bar's footer gets "Protokoll", "Dienst" and
  // "IMAP-Jobs", which show what the programs do.
  if (!demo::PrepareProgramFolder(programDir.path(), binDir, servers, port, &error) ||
      !demo::PrepareClient(programDir.path(), binDir, port, true, &error)) {
    std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    return 1;
  }

  // The windows go to the user's display, or to one of the demonstration's own.
  demo::HeadlessDisplay headless;
  QString screenshots;
  QProcessEnvironment guiEnv = QProcessEnvironment::systemEnvironment();
  if (ownDisplay) {
    say(QStringLiteral("No display: starting one of our own (Xvfb)..."));
    if (!headless.Start()) {
      std::fprintf(stderr, "%s\n", headless.ErrorString().toLocal8Bit().constData());
      return 1;
    }
    guiEnv.insert(QStringLiteral("DISPLAY"), headless.Name());
    guiEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    screenshots = screenshotFolder();
    if (!QDir().mkpath(screenshots)) {
      std::fprintf(stderr, "Cannot create %s\n", screenshots.toLocal8Bit().constData());
      return 1;
    }
    // The folder shows this run alone.
    for (const QString& old : QDir(screenshots).entryList({QStringLiteral("screen-*.png")}, QDir::Files))
      QFile::remove(screenshots + u'/' + old);
  }
  // The client's single-instance guard lives in the runtime folder: one of the demonstration's
  // own keeps a client that the user already runs from taking this one for a second start.
  QProcessEnvironment clientEnv = guiEnv;
  clientEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
  const QString wayland = guiEnv.value(QStringLiteral("WAYLAND_DISPLAY"));
  if (!ownDisplay && !wayland.isEmpty() && !wayland.startsWith(u'/') && !userRuntime.isEmpty())
    clientEnv.insert(QStringLiteral("WAYLAND_DISPLAY"), QFile::decodeName(userRuntime) + u'/' + wayland);

  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gSignalFds) != 0) return 1;
  QSocketNotifier notifier(gSignalFds[1], QSocketNotifier::Read);
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);

  const QString mailFolder = dataRoot.path() + QStringLiteral("/Velmora/Mail");
  QProcess service;
  ownProcessGroup(service);
  service.setProcessChannelMode(QProcess::ForwardedChannels);
  service.start(programDir.filePath(QStringLiteral("VelmoraMailSrv")), {});
  if (!service.waitForStarted(10000)) {
    std::fprintf(stderr, "The service did not start.\n");
    return 1;
  }
  // A tray host for our own display, so that the client's and the notifier's icons have a place.
  QProcess trayHost;
  if (ownDisplay && !QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty()) {
    ownProcessGroup(trayHost);
    trayHost.setProcessEnvironment(guiEnv);
    trayHost.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    trayHost.setStandardOutputFile(QProcess::nullDevice());
    trayHost.start(QStringLiteral("trayer"),
                   {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                    QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                    QStringLiteral("--height"), QStringLiteral("32"), QStringLiteral("--SetDockType"),
                    QStringLiteral("false")});
    trayHost.waitForStarted(10000);
  }
  QProcess client;
  ownProcessGroup(client);
  client.setProcessEnvironment(clientEnv);
  client.setProcessChannelMode(QProcess::ForwardedChannels);
  client.start(programDir.filePath(QStringLiteral("VelmoraMail")), {});
  if (!client.waitForStarted(10000)) {
    std::fprintf(stderr, "The client did not start.\n");
    stopProcess(service, 30000);
    return 1;
  }
  QProcess tray;
  ownProcessGroup(tray);
  tray.setProcessEnvironment(guiEnv);
  tray.setProcessChannelMode(QProcess::ForwardedChannels);
  tray.start(programDir.filePath(QStringLiteral("Quillon")), {});
  tray.waitForStarted(10000);

  const QString smtpOut = QFileInfo(servers.Smtp().certificateFile()).absolutePath() + QStringLiteral("/out");
  say(QString());
  say(QStringLiteral("Velmora demo"));
  say(QStringLiteral("  Data folder:    ") + mailFolder);
  say(QStringLiteral("  Programs:       ") + programDir.path() +
      QStringLiteral(" (copies of VelmoraMail, VelmoraMailSrv and Quillon)"));
  say(QStringLiteral("  Service link:   127.0.0.1:") + QString::number(port) +
      QStringLiteral(" (debug logs of client and service in ") + mailFolder + QStringLiteral("/Protocol)"));
  say(QStringLiteral("  POP3 account:   ") + QLatin1String(demo::PopUser) + QStringLiteral(" / ") +
      QLatin1String(demo::PopPassword) + QStringLiteral(", POP3S 127.0.0.1:") +
      QString::number(servers.Dovecot().pop3sPort()) + QStringLiteral(", SMTP 127.0.0.1:") +
      QString::number(servers.Smtp().port()));
  say(QStringLiteral("  IMAP account:   ") + QLatin1String(demo::ImapUser) + QStringLiteral(" / ") +
      QLatin1String(demo::ImapPassword) + QStringLiteral(", IMAPS 127.0.0.1:") +
      QString::number(servers.Dovecot().imapsPort()));
  if (ownDisplay)
    say(QStringLiteral("  Display:        ") + headless.Name() +
        QStringLiteral(" (Xvfb, 1920 x 1080); pictures of it every 15 s (then every minute) and at "
                       "the end in ") +
        screenshots);
  say(QStringLiteral("The client logs in to the service (its lamp turns green) and about 12 s after its "
                     "start fetches the sample mails, sends the outbox mail \"") +
      QString::fromUtf8(demo::OutboxSubject) + QStringLiteral("\" to the SMTP server (it lands in ") +
      smtpOut +
      QStringLiteral(") and hands the mails to the service; the side bar shows the unread counts."));
  say(QStringLiteral("While the client runs it shows new mails itself. Once you close it, the service "
                     "goes on alone: it fetches new mail every minute and leaves an info file per new "
                     "mail in ") +
      mailFolder + QStringLiteral("/Quillons for the tray notifier."));
  if (ownDisplay)
    say(QStringLiteral("New info files are printed here too, as nobody sees the notifications."));
  say(QStringLiteral("Deliver another mail:\n  doveadm -c ") + servers.Dovecot().folder() +
      QStringLiteral("/dovecot.conf save -u ") + QLatin1String(demo::PopUser) +
      QStringLiteral(" -m INBOX < mail.eml"));
  say(QStringLiteral("Stop everything with Ctrl+C (the client saves and logs off first, then the service)."));
  say(QString());

  // Without a display of the user's, show what the notifier would have shown.
  QSet<QString> printed;
  QTimer infoWatch;
  if (ownDisplay) {
    QObject::connect(&infoWatch, &QTimer::timeout, [&] {
      const QString folder = mailFolder + QStringLiteral("/Quillons");
      for (const QString& name : QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        if (printed.contains(name)) continue;
        printed.insert(name);
        const QByteArray bytes = testsupport::readFile(folder + u'/' + name);
        say(QStringLiteral("[Info-Datei ") + name + QStringLiteral("]\n") + platform::fromCp1252(bytes) +
            u'\n');
      }
    });
    infoWatch.start(2000);
  }

  // Pictures of our own display: often while the client starts and fetches, then once a minute.
  QElapsedTimer sinceStart;
  sinceStart.start();
  QTimer screenTimer;
  screenTimer.setSingleShot(true);
  auto shoot = [&](const QString& Name) {
    const QString file = screenshots + u'/' + Name;
    QString why;
    if (demo::SaveScreenShot(QCoreApplication::applicationFilePath(), headless.Name(), file, &why))
      say(QStringLiteral("[Bildschirmfoto ") + file + u']');
    else
      say(why);
  };
  qint64 nextShot = 15;  // seconds after the start, on a fixed schedule however long a picture takes
  if (ownDisplay) {
    QObject::connect(&screenTimer, &QTimer::timeout, [&] {
      shoot(QStringLiteral("screen-%1s.png").arg(nextShot, 4, 10, QLatin1Char('0')));
      nextShot += nextShot < 120 ? 15 : 60;
      screenTimer.start(int(qMax<qint64>(0, nextShot * 1000 - sinceStart.elapsed())));
    });
    screenTimer.start(int(nextShot * 1000));
  }

  int result = 0;
  bool stopping = false;
  auto stopAll = [&] {
    if (stopping) return;
    stopping = true;
    infoWatch.stop();
    screenTimer.stop();
    if (ownDisplay && client.state() != QProcess::NotRunning) shoot(QStringLiteral("screen-end.png"));
    // The client first: it saves its tables and logs off while the service still listens.
    if (client.state() != QProcess::NotRunning) {
      say(QStringLiteral("\nStopping: the client saves its tables and logs off..."));
      if (!stopProcess(client, 30000)) result = 1;
    }
    say(QStringLiteral("Stopping: the service saves its tables..."));
    if (!stopProcess(service, 30000)) result = 1;
    stopProcess(tray, 10000);
    stopProcess(trayHost, 5000);
    headless.Stop();
    say(QStringLiteral("The SMTP server received ") + QString::number(servers.Smtp().messages().size()) +
        QStringLiteral(" mail(s). Stopping the mail servers and removing the temporary folders."));
    if (ownDisplay) say(QStringLiteral("The pictures stay in ") + screenshots);
    servers.Stop();
    QCoreApplication::exit(result);
  };
  QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
    char buffer[16];
    while (::read(gSignalFds[1], buffer, sizeof buffer) > 0) {
    }
    stopAll();
  });
  QObject::connect(&service, &QProcess::finished, [&](int code, QProcess::ExitStatus status) {
    if (stopping) return;
    say(QStringLiteral("The service ended by itself (exit code ") + QString::number(code) +
        (status == QProcess::CrashExit ? QStringLiteral(", crashed") : QString()) + u')');
    result = 1;
    stopAll();
  });
  QObject::connect(&client, &QProcess::finished, [&](int code, QProcess::ExitStatus status) {
    if (stopping) return;
    say(QStringLiteral("The client ended (exit code ") + QString::number(code) +
        (status == QProcess::CrashExit ? QStringLiteral(", crashed") : QString()) +
        QStringLiteral("). The service goes on alone; Ctrl+C stops the rest."));
    if (status == QProcess::CrashExit || code != 0) result = 1;
  });
  return app.exec();
}
