// The back end on one machine, for a first look: local mail servers with German sample mails,
// a fresh data folder with a POP3 and an IMAP account that point at them and a mail in the
// outbox, then the mail service and (with a display) the tray notifier in the foreground.
// Ctrl+C stops the service (which saves its tables), the tray and the servers, and removes
// every temporary folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "Cp1252.h"
#include "DemoGlobals.h"
#include "DemoSetup.h"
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

}  // namespace

int main(int argc, char** argv) {
  // A fresh data root, set before the application object: its start-up reads it.
  QTemporaryDir dataRoot(QDir::tempPath() + QStringLiteral("/velmora-demo-XXXXXX"));
  QTemporaryDir runtimeDir(QDir::tempPath() + QStringLiteral("/velmora-run-XXXXXX"));
  QTemporaryDir programDir(QDir::tempPath() + QStringLiteral("/velmora-programs-XXXXXX"));
  if (!dataRoot.isValid() || !runtimeDir.isValid() || !programDir.isValid()) {
    std::fprintf(stderr, "Cannot create temporary folders.\n");
    return 1;
  }
  qputenv("VELMORA_DATA", QFile::encodeName(dataRoot.path()));
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
  QCoreApplication app(argc, argv);
  TProgramGlobalsScope globals(DemoGlobals);

  if (!demo::Servers::IsAvailable()) {
    std::fprintf(stderr,
                 "Dovecot, openssl or python3-aiosmtpd is missing (bash .ci/install-deps installs them).\n");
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
  const quint16 port = servicePort();
  if (!demo::PrepareProgramFolder(programDir.path(), QCoreApplication::applicationDirPath(), servers, port,
                                  &error)) {
    std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    return 1;
  }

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
  QProcess tray;
  const bool withTray = haveDisplay();
  if (withTray) {
    ownProcessGroup(tray);
    tray.setProcessChannelMode(QProcess::ForwardedChannels);
    tray.start(programDir.filePath(QStringLiteral("Quillon")), {});
    tray.waitForStarted(10000);
  }

  const QString smtpOut = QFileInfo(servers.Smtp().certificateFile()).absolutePath() + QStringLiteral("/out");
  say(QString());
  say(QStringLiteral("Velmora back end demo"));
  say(QStringLiteral("  Data folder:    ") + mailFolder);
  say(QStringLiteral("  Programs:       ") + programDir.path() +
      QStringLiteral(" (copies of VelmoraMailSrv and Quillon)"));
  say(QStringLiteral("  Service link:   127.0.0.1:") + QString::number(port) +
      QStringLiteral(" (debug log in ") + mailFolder + QStringLiteral("/Protocol)"));
  say(QStringLiteral("  POP3 account:   ") + QLatin1String(demo::PopUser) + QStringLiteral(" / ") +
      QLatin1String(demo::PopPassword) + QStringLiteral(", POP3S 127.0.0.1:") +
      QString::number(servers.Dovecot().pop3sPort()) + QStringLiteral(", SMTP 127.0.0.1:") +
      QString::number(servers.Smtp().port()));
  say(QStringLiteral("  IMAP account:   ") + QLatin1String(demo::ImapUser) + QStringLiteral(" / ") +
      QLatin1String(demo::ImapPassword) + QStringLiteral(", IMAPS 127.0.0.1:") +
      QString::number(servers.Dovecot().imapsPort()));
  say(QStringLiteral(
          "About 15 s after the start the service fetches the sample mails, sends the outbox mail \"") +
      QString::fromUtf8(demo::OutboxSubject) + QStringLiteral("\" to the SMTP server (it lands in ") +
      smtpOut + QStringLiteral(") and leaves an info file per new mail in ") + mailFolder +
      QStringLiteral("/Quillons."));
  if (withTray)
    say(QStringLiteral(
        "The tray notifier shows each info file as a desktop notification within ten seconds."));
  else
    say(QStringLiteral(
        "No display: the tray notifier is not started; new info files are printed here instead."));
  say(QStringLiteral("Deliver another mail (fetched within a minute):\n  doveadm -c ") +
      servers.Dovecot().folder() + QStringLiteral("/dovecot.conf save -u ") + QLatin1String(demo::PopUser) +
      QStringLiteral(" -m INBOX < mail.eml"));
  say(QStringLiteral("Stop everything with Ctrl+C."));
  say(QString());

  // Without the tray, show what it would have shown.
  QSet<QString> printed;
  QTimer infoWatch;
  if (!withTray) {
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

  int result = 0;
  bool stopping = false;
  auto stopAll = [&] {
    if (stopping) return;
    stopping = true;
    infoWatch.stop();
    say(QStringLiteral("\nStopping: the service saves its tables..."));
    if (service.state() != QProcess::NotRunning) {
      service.terminate();
      if (!service.waitForFinished(30000)) {
        service.kill();
        service.waitForFinished(5000);
        result = 1;
      }
    }
    if (withTray && tray.state() != QProcess::NotRunning) {
      tray.terminate();
      if (!tray.waitForFinished(10000)) {
        tray.kill();
        tray.waitForFinished(5000);
      }
    }
    say(QStringLiteral("The SMTP server received ") + QString::number(servers.Smtp().messages().size()) +
        QStringLiteral(" mail(s). Stopping the mail servers and removing the temporary folders."));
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
  return app.exec();
}
