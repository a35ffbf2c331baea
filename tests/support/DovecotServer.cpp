/*
 * Runs a private Dovecot for the tests: the process serves IMAP, POP3 and LMTP from a temporary
 * folder on 127.0.0.1. start() tries startOnce() up to three times; each try writes ports, config,
 * users and certificate, spawns the process and waits until its ports listen. m_pid is the state
 * the methods share: above 0 means a child that still has to be stopped and reaped. Methods that
 * return false leave the reason in m_error. Mail and mailboxes go in through doveadm, which needs
 * a running server.
 */
#include "DovecotServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QThread>

#include "TestSupport.h"

extern char** environ;

namespace testsupport {

namespace {

// Owner and group for the mail folders; must stay equal to the uid and gid in the userdb block of
// the config text.
constexpr int kNobody = 65534;

// Searches PATH first, then the fixed folders, because sbin is often not in a normal user's PATH.
// Empty when the tool is in neither.
QString findTool(const QString& name) {
  QString path = QStandardPaths::findExecutable(name);
  if (path.isEmpty()) path = QStandardPaths::findExecutable(name, {"/usr/sbin", "/usr/bin", "/sbin", "/bin"});
  return path;
}

// Runs a program to its end and returns true only for a normal exit with code 0. error must not be
// null and is written only on failure; out may be null.
bool run(const QString& program, const QStringList& args, const QByteArray& input, QByteArray* out,
         QString* error) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForStarted(10000)) {
    *error = program + QStringLiteral(" startet nicht");
    return false;
  }
  if (!input.isEmpty()) p.write(input);
  // Closed even without input, so that a program reading standard input sees its end instead of
  // waiting for the timeout.
  p.closeWriteChannel();
  if (!p.waitForFinished(30000)) {
    p.kill();
    p.waitForFinished(5000);
    *error = program + QStringLiteral(" antwortet nicht");
    return false;
  }
  // Taken before the exit code is checked, so the caller gets the output of a failed run too.
  if (out) *out = p.readAllStandardOutput();
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    *error =
        program + ' ' + args.join(' ') + QStringLiteral(": ") + QString::fromUtf8(p.readAllStandardError());
    return false;
  }
  return true;
}

// Changes path itself, then descends if it is a folder. The first failure ends the walk, leaving
// the rest unchanged.
bool chownTree(const QString& path) {
  if (::chown(QFile::encodeName(path).constData(), kNobody, kNobody) != 0) return false;
  QFileInfo info(path);
  if (!info.isDir()) return true;
  const QDir dir(path);
  for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
    if (!chownTree(dir.filePath(name))) return false;
  return true;
}

// Ports in LISTEN state on 127.0.0.1 or any address, from /proc/net/tcp.
QSet<quint16> listeningPorts() {
  // An unreadable table gives an empty set, which callers can't tell from no port listening.
  QSet<quint16> ports;
  QFile f(QStringLiteral("/proc/net/tcp"));
  if (!f.open(QIODevice::ReadOnly)) return ports;
  const QList<QByteArray> lines = f.readAll().split('\n');
  // Row 0 holds the column titles.
  for (qsizetype i = 1; i < lines.size(); ++i) {
    // The columns are padded with blanks; simplified() reduces these to one, so the indexes hold.
    // A row "0: 0100007F:1F90 00000000:0000 0A" has the local end in cols[1] and the state in
    // cols[3]; hex 1F90 becomes port 8080.
    const QList<QByteArray> cols = lines[i].simplified().split(' ');
    if (cols.size() < 4 || cols[3] != "0A") continue;
    const QList<QByteArray> local = cols[1].split(':');
    if (local.size() != 2) continue;
    bool ok = false;
    const uint port = local[1].toUInt(&ok, 16);
    if (ok) ports.insert(quint16(port));
  }
  return ports;
}

}  // namespace

QList<DovecotServer::User> DovecotServer::defaultUsers() {
  // Two of the passwords hold umlauts, blanks and quotes, so logins with them also exercise
  // encoding and quoting.
  return {{QStringLiteral("anna@example.test"), QStringLiteral("secret")},
          {QStringLiteral("bert@example.test"), QStringLiteral("Gr\u00fc\u00dfe \"mit\" Zeichen")},
          {QStringLiteral("imap@example.test"), QStringLiteral("imap-secret")},
          {QStringLiteral("imap2@example.test"), QStringLiteral("Gr\u00fc\u00dfe \"mit\" Zeichen")}};
}

DovecotServer::DovecotServer(QList<User> users) : m_users(std::move(users)) {}

// The body runs before the members are destroyed, so the process has ended before its temporary
// folder is removed.
DovecotServer::~DovecotServer() {
  stop();
}

bool DovecotServer::isAvailable() {
  return !findTool("dovecot").isEmpty() && !findTool("doveadm").isEmpty() && !findTool("openssl").isEmpty();
}

// One server for the whole test program, started at the first call. A failed start is remembered
// in tried: later calls return null at once instead of waiting through the attempts again.
DovecotServer* DovecotServer::shared() {
  static std::unique_ptr<DovecotServer> server;
  static bool tried = false;
  if (!tried) {
    tried = true;
    server = std::make_unique<DovecotServer>();
    if (!server->start()) {
      fprintf(stderr, "Dovecot: %s\n%s\n", qPrintable(server->errorString()), server->log().constData());
      server.reset();
    }
  }
  return server.get();
}

// Fills the folder that startOnce() has just created; m_dir must be set before.
bool DovecotServer::writeSetup() {
  const QString d = folder();
  // Nothing is bound yet, so freePort() could name the same port twice; the set keeps them
  // distinct.
  QSet<quint16> taken;
  for (quint16& port : m_ports) {
    do {
      port = freePort();
    } while (port != 0 && taken.contains(port));
    if (port == 0) {
      m_error = QStringLiteral("kein freier Port");
      return false;
    }
    taken.insert(port);
  }
  for (const char* sub : {"maildir", "home", "run", "state"}) QDir(d).mkpath(QString::fromLatin1(sub));

  // Each arg() fills the lowest marker left, so the calls must follow the numbers: folder, process
  // id, then the ports for imap, imaps, pop3, pop3s and lmtp. %u and %08X are left for Dovecot; an
  // eighth arg() would replace the %08.
  const QString config = QStringLiteral(
                             "base_dir = %1/run\n"
                             "state_dir = %1/state\n"
                             "instance_name = velmoratest-%2\n"
                             "log_path = %1/dovecot.log\n"
                             "protocols = imap pop3 lmtp\n"
                             "listen = 127.0.0.1\n"
                             "ssl = yes\n"
                             "ssl_cert = <%1/cert.pem\n"
                             "ssl_key = <%1/key.pem\n"
                             "ssl_min_protocol = TLSv1.2\n"
                             "disable_plaintext_auth = no\n"
                             "auth_mechanisms = plain login\n"
                             "auth_failure_delay = 0\n"
                             "first_valid_uid = 1\n"
                             "mail_location = maildir:%1/maildir/%u\n"
                             "pop3_uidl_format = %08Xu%08Xv\n"
                             "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN %1/users\n}\n"
                             "userdb {\n  driver = static\n  args = uid=65534 gid=65534 home=%1/home/%u\n}\n"
                             "service imap-login {\n"
                             "  inet_listener imap {\n    port = %3\n  }\n"
                             "  inet_listener imaps {\n    port = %4\n    ssl = yes\n  }\n}\n"
                             "service pop3-login {\n"
                             "  inet_listener pop3 {\n    port = %5\n  }\n"
                             "  inet_listener pop3s {\n    port = %6\n    ssl = yes\n  }\n}\n"
                             "service lmtp {\n  inet_listener lmtp {\n    port = %7\n  }\n}\n"
                             // Tests try wrong passwords on purpose; no growing delays for them.
                             "service anvil {\n  unix_listener anvil-auth-penalty {\n    mode = 0\n  }\n}\n")
                             .arg(d)
                             .arg(::getpid())
                             .arg(m_ports[0])
                             .arg(m_ports[1])
                             .arg(m_ports[2])
                             .arg(m_ports[3])
                             .arg(m_ports[4]);
  // One passwd-file line per user; the empty fields between the colons are those the static userdb
  // supplies. A colon inside a password would shift the fields.
  QByteArray users;
  for (const User& u : m_users)
    users += u.name.toUtf8() + ":{PLAIN}" + u.password.toUtf8() + "::::::nodelay=y\n";
  if (!writeFile(d + "/dovecot.conf", config.toUtf8()) || !writeFile(d + "/users", users)) {
    m_error = QStringLiteral("Konfiguration nicht schreibbar");
    return false;
  }
  if (!run(findTool("openssl"),
           {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "/key.pem", "-out",
            d + "/cert.pem", "-days", "2", "-subj", "/CN=localhost", "-addext",
            "subjectAltName=DNS:localhost,IP:127.0.0.1"},
           {}, nullptr, &m_error))
    return false;
  // Dovecot's unprivileged processes must reach the mail folders and the login sockets.
  QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                               QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                               QFileDevice::ExeOther);
  // Only root may give files away; under another user this step is left out.
  if (::geteuid() == 0 && (!chownTree(d + "/maildir") || !chownTree(d + "/home"))) {
    m_error = QStringLiteral("chown der Mail-Ordner fehlgeschlagen");
    return false;
  }
  return true;
}

bool DovecotServer::start() {
  if (isRunning()) return true;
  if (!isAvailable()) {
    m_error = QStringLiteral("dovecot, doveadm oder openssl fehlt");
    return false;
  }
  // Another test program may take one of the free ports before Dovecot binds it; then the
  // next try picks new ones.
  for (int attempt = 0; attempt < 3; ++attempt)
    if (startOnce()) return true;
  return false;
}

bool DovecotServer::startOnce() {
  m_error.clear();
  // Replaces the folder of an earlier attempt, and with it that attempt's logs.
  m_dir = std::make_unique<QTemporaryDir>();
  if (!m_dir->isValid() || !writeSetup()) {
    if (m_error.isEmpty()) m_error = QStringLiteral("kein temporärer Ordner");
    return false;
  }
  // Named variables, because argv and the file actions use pointers into these arrays until the
  // spawn is done.
  const QByteArray program = QFile::encodeName(findTool("dovecot"));
  const QByteArray config = QFile::encodeName(folder() + "/dovecot.conf");
  const QByteArray output = QFile::encodeName(folder() + "/dovecot.out");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must follow the addopen for 1, otherwise standard error would go to the test's own output.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // -F keeps Dovecot in the foreground, so the spawned pid is the master process that stop()
  // signals and waits for.
  char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>("-F"), const_cast<char*>("-c"),
                  const_cast<char*>(config.constData()), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    m_error = QStringLiteral("dovecot startet nicht");
    return false;
  }
  // Set before the wait, since waitForPorts() and stop() both work on it.
  m_pid = pid;
  if (!waitForPorts(15000)) {
    if (m_error.isEmpty()) m_error = QStringLiteral("dovecot lauscht nicht auf seinen Ports");
    stop();
    return false;
  }
  return true;
}

bool DovecotServer::waitForPorts(int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  while (!deadline.hasExpired()) {
    int status = 0;
    // Notices a Dovecot that quits early, for instance over a taken port, without using up the
    // timeout. waitpid has reaped it, so m_pid goes to 0 and the later stop() does not signal a
    // pid that may belong to another process.
    if (::waitpid(pid_t(m_pid), &status, WNOHANG) == pid_t(m_pid)) {
      m_pid = 0;
      m_error = QStringLiteral("dovecot hat sich beendet: ") + QString::fromUtf8(log());
      return false;
    }
    const QSet<quint16> ports = listeningPorts();
    bool all = true;
    for (quint16 port : m_ports) all = all && ports.contains(port);
    if (all) return true;
    QThread::msleep(10);
  }
  return false;
}

// Goes by m_pid alone; a Dovecot that dies after start() still counts as running until stop().
bool DovecotServer::isRunning() const {
  return m_pid > 0;
}

// Asks with SIGTERM, polls for up to 15 seconds, then kills. Returns only once the child is reaped
// or waitpid fails; a second call does nothing.
void DovecotServer::stop() {
  if (m_pid <= 0) return;
  const pid_t pid = pid_t(m_pid);
  m_pid = 0;
  ::kill(pid, SIGTERM);
  const QDeadlineTimer deadline(15000);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (deadline.hasExpired()) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    QThread::msleep(10);
  }
}

// The -c option directs doveadm to this instance instead of the system's own configuration. input
// goes to its standard input.
bool DovecotServer::doveadm(const QStringList& args, const QByteArray& input, QByteArray* output) {
  if (!isRunning()) {
    m_error = QStringLiteral("dovecot läuft nicht");
    return false;
  }
  return run(findTool("doveadm"), QStringList{"-c", folder() + "/dovecot.conf"} + args, input, output,
             &m_error);
}

// True also when the mailbox was there before; m_error then still holds doveadm's message.
bool DovecotServer::createMailbox(const QString& user, const QString& mailbox) {
  if (doveadm({"mailbox", "create", "-u", user, mailbox})) return true;
  // An existing mailbox is fine; doveadm says so on its error output.
  return m_error.contains(QStringLiteral("already exists"), Qt::CaseInsensitive) ||
         m_error.contains(QStringLiteral("Mailbox exists"), Qt::CaseInsensitive);
}

// Creates the mailbox if needed, except INBOX in any spelling, then saves the message into it
// without going through LMTP.
bool DovecotServer::deliver(const QString& user, const QString& mailbox, const QByteArray& message) {
  if (mailbox.compare(QStringLiteral("INBOX"), Qt::CaseInsensitive) != 0 && !createMailbox(user, mailbox))
    return false;
  return doveadm({"save", "-u", user, "-m", mailbox}, message);
}

QByteArray DovecotServer::log() const {
  return readFile(folder() + "/dovecot.log") + readFile(folder() + "/dovecot.out");
}

// The id appears in the Message-ID and in the body: "a1" gives <a1> and "Hallo a1", so a test can
// recognise the mail by either.
QByteArray imapTestMail(const QByteArray& id, const QByteArray& subject) {
  return "From: Bert <bert@example.test>\r\nTo: imap@example.test\r\nSubject: " + subject +
         "\r\nMessage-ID: <" + id + ">\r\nDate: Fri, 07 Mar 2025 10:00:00 +0100\r\n\r\nHallo " + id + "\r\n";
}

}  // namespace testsupport
