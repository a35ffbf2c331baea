#include "TlsTransport.h"

#include <QSslSocket>

namespace platform {

SslSocketTransport::SslSocketTransport(const QSslConfiguration& config, QObject* parent)
    : QObject(parent), socket_(new QSslSocket(this)) {
  socket_->setSslConfiguration(config);
  QObject::connect(socket_, &QSslSocket::connected, this, [this] {
    if (!implicitTls_ && onConnected) onConnected();
  });
  QObject::connect(socket_, &QSslSocket::encrypted, this, [this] {
    if (implicitTls_) {
      implicitTls_ = false;  // later encryptions can only come from STARTTLS
      if (onConnected) onConnected();
    } else if (onEncrypted) {
      onEncrypted();
    }
  });
  QObject::connect(socket_, &QSslSocket::readyRead, this, [this] {
    const QByteArray data = socket_->readAll();
    if (!data.isEmpty() && onData) onData(data);
  });
  QObject::connect(socket_, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
    QStringList texts;
    for (const QSslError& e : errors) texts << e.errorString();
    fail(kErrTlsHandshake, texts.join(QStringLiteral("; ")));
  });
  QObject::connect(socket_, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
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
    fail(code, socket_->errorString());
  });
  QObject::connect(socket_, &QSslSocket::disconnected, this, [this] {
    if (!failed_ && onClosed) onClosed();
  });
}

SslSocketTransport::~SslSocketTransport() {
  onConnected = nullptr;
  onEncrypted = nullptr;
  onData = nullptr;
  onError = nullptr;
  onClosed = nullptr;
  socket_->abort();
}

void SslSocketTransport::fail(int code, const QString& text) {
  if (failed_) return;  // sslErrors and errorOccurred both fire for one failed handshake
  failed_ = true;
  // The cause goes out first; the abort's own "closed" must not hide it.
  if (onError) onError(code, text);
  socket_->abort();
}

void SslSocketTransport::connectToHost(const QString& host, quint16 port, bool implicitTls) {
  host_ = host;
  implicitTls_ = implicitTls;
  failed_ = false;
  if (implicitTls)
    socket_->connectToHostEncrypted(host, port);
  else
    socket_->connectToHost(host, port);
}

void SslSocketTransport::startTls() {
  socket_->startClientEncryption();
}

void SslSocketTransport::write(const QByteArray& data) {
  socket_->write(data);
}

void SslSocketTransport::disconnectFromHost() {
  socket_->disconnectFromHost();
}

bool SslSocketTransport::isConnected() const {
  return socket_->state() == QAbstractSocket::ConnectedState;
}

bool SslSocketTransport::isEncrypted() const {
  return socket_->isEncrypted();
}

void releaseTransport(std::unique_ptr<MailTransport>& transport) {
  if (!transport) return;
  transport->onConnected = nullptr;
  transport->onEncrypted = nullptr;
  transport->onData = nullptr;
  transport->onError = nullptr;
  transport->onClosed = nullptr;
  transport->disconnectFromHost();
  if (auto* obj = dynamic_cast<QObject*>(transport.get())) {
    obj->deleteLater();
    (void)transport.release();
  } else {
    transport.reset();
  }
}

}  // namespace platform
