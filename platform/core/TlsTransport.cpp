/*
 * Turns the signals of one QSslSocket into the MailTransport callbacks, for TLS from the first
 * byte as well as for a later startTls. connectToHost begins each connection by resetting the two
 * flags that the signal handlers share. Failures go through fail, which reports one cause and
 * aborts, after which m_failed keeps the closing socket silent. releaseTransport ends a client's
 * use by clearing the callbacks before it disconnects.
 */
#include "TlsTransport.h"

#include <QSslSocket>

namespace platform {

SslSocketTransport::SslSocketTransport(const QSslConfiguration& config, QObject* parent)
    : QObject(parent), m_socket(new QSslSocket(this)) {
  m_socket->setSslConfiguration(config);
  QObject::connect(m_socket, &QSslSocket::connected, this, [this] {
    // With implicit TLS this signal only means that TCP is up, so it is held back until encrypted.
    if (!m_implicitTls && onConnected) onConnected();
  });
  QObject::connect(m_socket, &QSslSocket::encrypted, this, [this] {
    if (m_implicitTls) {
      m_implicitTls = false;  // later encryptions can only come from STARTTLS
      if (onConnected) onConnected();
    } else if (onEncrypted) {
      onEncrypted();
    }
  });
  QObject::connect(m_socket, &QSslSocket::readyRead, this, [this] {
    const QByteArray data = m_socket->readAll();
    if (!data.isEmpty() && onData) onData(data);
  });
  QObject::connect(m_socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
    QStringList texts;
    for (const QSslError& e : errors) texts << e.errorString();
    // Errors are not ignored here, so a rejected certificate ends the connection.
    fail(kErrTlsHandshake, texts.join(QStringLiteral("; ")));
  });
  QObject::connect(m_socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
    int code = kErrSocket;
    switch (e) {
      case QAbstractSocket::ConnectionRefusedError:
        code = kErrConnectionRefused;
        break;
      case QAbstractSocket::RemoteHostClosedError:
        code = kErrConnectionClosed;
        break;
      case QAbstractSocket::HostNotFoundError:
        code = kErrHostNotFound;
        break;
      case QAbstractSocket::SocketTimeoutError:
        code = kErrTimeout;
        break;
      case QAbstractSocket::SslHandshakeFailedError:
      case QAbstractSocket::SslInternalError:
      case QAbstractSocket::SslInvalidUserDataError:
        code = kErrTlsHandshake;
        break;
      default:
        break;
    }
    fail(code, m_socket->errorString());
  });
  QObject::connect(m_socket, &QSslSocket::disconnected, this, [this] {
    // A close by the peer arrives first as RemoteHostClosedError and goes out through onError;
    // onClosed is left for an end without error, such as our own disconnectFromHost.
    if (!m_failed && onClosed) onClosed();
  });
}

SslSocketTransport::~SslSocketTransport() {
  // Cleared before the abort, which can emit disconnected at once and would otherwise call back
  // into the client.
  onConnected = nullptr;
  onEncrypted = nullptr;
  onData = nullptr;
  onError = nullptr;
  onClosed = nullptr;
  m_socket->abort();
}

void SslSocketTransport::fail(int code, const QString& text) {
  if (m_failed) return;  // sslErrors and errorOccurred both fire for one failed handshake
  m_failed = true;
  // The cause goes out first; the abort's own "closed" must not hide it.
  if (onError) onError(code, text);
  // The onError handler may already have passed this transport to releaseTransport; its
  // deleteLater keeps the object and m_socket alive for this call.
  m_socket->abort();
}

void SslSocketTransport::connectToHost(const QString& host, quint16 port, bool implicitTls) {
  m_host = host;
  m_implicitTls = implicitTls;
  m_failed = false;
  if (implicitTls)
    m_socket->connectToHostEncrypted(host, port);
  else
    m_socket->connectToHost(host, port);
}

void SslSocketTransport::startTls() {
  m_socket->startClientEncryption();
}

void SslSocketTransport::write(const QByteArray& data) {
  m_socket->write(data);
}

void SslSocketTransport::disconnectFromHost() {
  m_socket->disconnectFromHost();
}

bool SslSocketTransport::isConnected() const {
  return m_socket->state() == QAbstractSocket::ConnectedState;
}

bool SslSocketTransport::isEncrypted() const {
  return m_socket->isEncrypted();
}

void releaseTransport(std::unique_ptr<MailTransport>& transport) {
  if (!transport) return;
  transport->onConnected = nullptr;
  transport->onEncrypted = nullptr;
  transport->onData = nullptr;
  transport->onError = nullptr;
  transport->onClosed = nullptr;
  transport->disconnectFromHost();
  // MailTransport is no QObject itself, so the cast looks across to the other base. After
  // deleteLater the unique_ptr must let go, or the object would be deleted twice.
  if (auto* obj = dynamic_cast<QObject*>(transport.get())) {
    obj->deleteLater();
    (void)transport.release();
  } else {
    transport.reset();
  }
}

}  // namespace platform
