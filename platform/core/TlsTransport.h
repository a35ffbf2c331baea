#pragma once
// The byte pipe under the mail protocol clients. The clients see only this interface, so
// tests can replay server transcripts through a fake one; production uses QSslSocket.
#include <QByteArray>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <functional>
#include <memory>

class QSslSocket;

namespace platform {

// Socket-level failure codes, kept in the range >= 10000 so that they never collide with
// protocol reply codes.
enum TransportError : int {
  kErrTimeout = 10060,
  kErrConnectionRefused = 10061,
  kErrConnectionClosed = 10053,
  kErrHostNotFound = 11001,
  kErrTlsHandshake = 10200,
  kErrSocket = 10201,
  kErrProtocol = 10202,  // the peer sent something that is not the protocol
  kErrLocal = 10203,     // a local step failed (file, state)
  // One message broke a bound: it is given up, the connection with it.
  kErrMessageTooLarge = 10204,
  kErrLineTooLong = 10205,
  kErrMessageDeadline = 10206,
};

class MailTransport {
 public:
  virtual ~MailTransport() = default;
  // With `implicitTls` the TLS handshake runs right after the TCP connect; onConnected
  // fires only after it succeeded.
  virtual void connectToHost(const QString& host, quint16 port, bool implicitTls) = 0;
  // Upgrades the open connection (STARTTLS); onEncrypted fires when done.
  virtual void startTls() = 0;
  virtual void write(const QByteArray& data) = 0;
  virtual void disconnectFromHost() = 0;
  virtual bool isConnected() const = 0;
  virtual bool isEncrypted() const = 0;

  std::function<void()> onConnected;
  std::function<void()> onEncrypted;
  std::function<void(const QByteArray&)> onData;
  std::function<void(int code, const QString& text)> onError;
  std::function<void()> onClosed;
};

class SslSocketTransport : public QObject, public MailTransport {
  Q_OBJECT
 public:
  explicit SslSocketTransport(const QSslConfiguration& config, QObject* parent = nullptr);
  ~SslSocketTransport() override;

  void connectToHost(const QString& host, quint16 port, bool implicitTls) override;
  void startTls() override;
  void write(const QByteArray& data) override;
  void disconnectFromHost() override;
  bool isConnected() const override;
  bool isEncrypted() const override;

 private:
  void fail(int code, const QString& text);

  QSslSocket* m_socket;
  QString m_host;
  bool m_implicitTls = false;
  bool m_failed = false;
};

// Unhooks a transport and disposes of it; a transport that is a QObject may be inside one
// of its own signal handlers right now, so it is deleted later.
void releaseTransport(std::unique_ptr<MailTransport>& transport);

}  // namespace platform
