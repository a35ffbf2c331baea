#pragma once
// What the POP3 and SMTP clients share: one request at a time over one transport, a time-out
// per server answer, and the end of every request reported exactly once (through
// requestDone, which the protocol client passes on as its own onRequestDone).
#include <QByteArray>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "TlsTransport.h"

namespace platform {

enum class MailConnectionState { Disconnected, Connecting, Ready, Busy };

class MailClientBase : public QObject {
  Q_OBJECT
 public:
  using TransportFactory = std::function<std::unique_ptr<MailTransport>()>;

  ~MailClientBase() override;

  QString host;
  quint16 port;
  QString userName;
  QString password;
  QSslConfiguration tlsConfiguration = QSslConfiguration::defaultConfiguration();
  int timeoutMs = 60000;  // per server answer

  // Replaces the socket (tests replay transcripts through a fake).
  void setTransportFactory(TransportFactory factory) { m_factory = std::move(factory); }

  std::function<void(const QByteArray& line)> onCommand;  // sent lines, secrets masked
  std::function<void(int error)> onSessionConnected;
  std::function<void(int error)> onSessionClosed;
  std::function<void(int error)> onTlsDone;
  // The link broke inside a session, after the server's greeting (a reset in the middle of
  // a transfer, a TLS failure): raised before the running request ends with its error.
  std::function<void(const QString& text)> onBgException;

  MailConnectionState state() const { return m_state; }
  QString errorMessage() const { return m_errorMessage; }

 protected:
  // protocol names the client in its messages ("POP3"); quitRequest is the number of its
  // QUIT request, whose failure still ends the session as asked.
  MailClientBase(const char* protocol, int quitRequest, quint16 defaultPort, QObject* parent);

  // The request's end as the protocol client reports it.
  virtual void requestDone(int request, int error) = 0;
  virtual void received(const QByteArray& data) = 0;
  // Drops what the reply parser holds after the link broke.
  virtual void clearParser() = 0;
  // The TLS handshake runs right after the TCP connect.
  virtual bool implicitTls() const = 0;

  // Starts a request unless one is running or (when it needs one) there is no ready link;
  // a refused request ends later with an error.
  bool begin(int request, bool needsLink);
  void send(const QByteArray& line, const QByteArray& logLine = QByteArray());
  void finish(int error);
  void finishLater(int request, int error, const QString& text = QString());
  // The link is gone: a running QUIT counts as done, any other request as failed.
  void fail(int error, const QString& text);
  // The server answered QUIT: the link closes and the request ends.
  void endSession();

  // Drops a link left from an earlier session.
  void resetLink();
  // A new transport, wired to this client, not yet connecting.
  MailTransport* createTransport();
  void dropTransport();

  std::unique_ptr<MailTransport> m_transport;
  QTimer m_timer;
  MailConnectionState m_state = MailConnectionState::Disconnected;
  bool m_pending = false;
  int m_current = 0;
  QString m_errorMessage;

 private:
  const char* m_protocol;
  int m_quitRequest;
  TransportFactory m_factory;
};

}  // namespace platform
