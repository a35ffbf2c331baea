#pragma once
// A throw-away SMTP server (python3-aiosmtpd) on 127.0.0.1 with implicit TLS, AUTH only
// over TLS and one user, using a self-signed certificate made by openssl for the run.
// Every accepted message is kept as received, with its envelope.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class QProcess;

namespace testsupport {

class SmtpTestServer {
 public:
  struct Message {
    QString mailFrom;
    QStringList rcptTos;
    QString authUser;
    QByteArray data;  // the bytes after DATA, dot-stuffing removed
    QString file;     // where they are stored
  };

  enum class Mode { ImplicitTls, StartTls };

  explicit SmtpTestServer(QString user = QStringLiteral("anna@example.test"),
                          QString password = QStringLiteral("secret"), Mode mode = Mode::ImplicitTls);
  ~SmtpTestServer();
  SmtpTestServer(const SmtpTestServer&) = delete;
  SmtpTestServer& operator=(const SmtpTestServer&) = delete;

  // /usr/bin/python3 with aiosmtpd, and openssl, are installed.
  static bool isAvailable();

  bool start();
  void stop();
  QString errorString() const { return m_error; }

  quint16 port() const { return m_port; }
  QString user() const { return m_user; }
  QString password() const { return m_password; }
  // The server's self-signed certificate (trust it as a CA to accept the server).
  QString certificateFile() const;

  // The messages accepted so far, in order.
  QList<Message> messages() const;
  bool waitForMessages(int count, int timeoutMs);

  // Python's email package's view of a message: headers, parts, defects (JSON).
  static QJsonObject describe(const QString& emlFile);

 private:
  QString m_user, m_password;
  Mode m_mode;
  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<QProcess> m_proc;
  quint16 m_port = 0;
  QString m_error;
};

// In describe()'s JSON: the nth part of that content type among `parts` (empty when there is
// none), and the first value of a header (its name in lower case).
QJsonObject partOfType(const QJsonArray& parts, const QString& type, int nth = 0);
QString header(const QJsonObject& description, const char* name);

}  // namespace testsupport
