#pragma once
// A throw-away Dovecot (IMAP, IMAPS, POP3, POP3S, LMTP) on 127.0.0.1 with its own ports,
// configuration, self-signed certificate and mail folders in a temporary folder. Tests
// start it once per test program: either their own instance in SetUpTestSuite, or the one
// that shared() starts on first use and stops when the program ends.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

class DovecotServer {
 public:
  struct User {
    QString name;
    QString password;
  };
  // The users every instance knows unless told otherwise: anna@example.test ("secret") and
  // bert@example.test (a password with umlauts and quotes) for the POP3 tests,
  // imap@example.test ("imap-secret") and imap2@example.test (bert's password) for the IMAP
  // tests, so that the two never see each other's mail in a shared instance.
  static QList<User> defaultUsers();

  explicit DovecotServer(QList<User> users = defaultUsers());
  ~DovecotServer();
  DovecotServer(const DovecotServer&) = delete;
  DovecotServer& operator=(const DovecotServer&) = delete;

  // dovecot, doveadm and openssl are installed.
  static bool isAvailable();
  // One running instance per test program (nullptr when it cannot start; see the log).
  static DovecotServer* shared();

  bool start();
  void stop();
  bool isRunning() const;
  QString errorString() const { return m_error; }

  QString folder() const { return m_dir ? m_dir->path() : QString(); }
  // The server's self-signed certificate: trust it as a CA to accept the server.
  QString certificateFile() const { return folder() + QStringLiteral("/cert.pem"); }
  quint16 imapPort() const { return m_ports[0]; }
  quint16 imapsPort() const { return m_ports[1]; }
  quint16 pop3Port() const { return m_ports[2]; }
  quint16 pop3sPort() const { return m_ports[3]; }
  quint16 lmtpPort() const { return m_ports[4]; }

  // Stores one message in a user's mailbox (UTF-8 name; created when missing).
  bool deliver(const QString& user, const QString& mailbox, const QByteArray& message);
  bool createMailbox(const QString& user, const QString& mailbox);
  // Runs doveadm against this instance; output is stdout.
  bool doveadm(const QStringList& args, const QByteArray& input = {}, QByteArray* output = nullptr);
  // Dovecot's own log, for failure messages.
  QByteArray log() const;

 private:
  bool startOnce();
  bool writeSetup();
  bool waitForPorts(int timeoutMs);

  QList<User> m_users;
  std::unique_ptr<QTemporaryDir> m_dir;
  quint16 m_ports[5] = {0, 0, 0, 0, 0};
  qint64 m_pid = 0;
  QString m_error;
};

// A short plain mail from bert to imap@example.test, as the IMAP tests deliver and append it.
QByteArray imapTestMail(const QByteArray& id, const QByteArray& subject);

}  // namespace testsupport
