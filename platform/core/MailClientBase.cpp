#include "MailClientBase.h"

#include <QPointer>

namespace platform {

MailClientBase::MailClientBase(const char* protocol, int quitRequest, quint16 defaultPort, QObject* parent)
    : QObject(parent), port(defaultPort), m_protocol(protocol), m_quitRequest(quitRequest) {
  m_timer.setSingleShot(true);
  QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
    if (m_pending) fail(kErrTimeout, QStringLiteral("Zeitüberschreitung: keine Antwort vom Server"));
  });
}

MailClientBase::~MailClientBase() {
  dropTransport();
}

void MailClientBase::dropTransport() {
  releaseTransport(m_transport);
}

bool MailClientBase::begin(int request, bool needsLink) {
  const QString protocol = QLatin1String(m_protocol);
  if (m_pending) {
    // A request while another one runs is a caller fault; it fails without touching the
    // running one.
    finishLater(request, kErrLocal, protocol + QStringLiteral("-Client ist beschäftigt"));
    return false;
  }
  if (needsLink && (!m_transport || m_state != MailConnectionState::Ready)) {
    finishLater(request, kErrConnectionClosed,
                QStringLiteral("Keine Verbindung zum ") + protocol + QStringLiteral("-Server"));
    return false;
  }
  m_pending = true;
  m_current = request;
  m_errorMessage.clear();
  if (m_state == MailConnectionState::Ready) m_state = MailConnectionState::Busy;
  m_timer.start(timeoutMs);
  return true;
}

void MailClientBase::send(const QByteArray& line, const QByteArray& logLine) {
  if (onCommand) onCommand(logLine.isEmpty() ? line : logLine);
  if (m_transport) m_transport->write(line + "\r\n");
  m_timer.start(timeoutMs);
}

void MailClientBase::finish(int error) {
  if (!m_pending) return;
  m_pending = false;
  m_timer.stop();
  if (m_state == MailConnectionState::Busy) m_state = MailConnectionState::Ready;
  requestDone(m_current, error);
}

void MailClientBase::finishLater(int request, int error, const QString& text) {
  QMetaObject::invokeMethod(
      this,
      [this, request, error, text] {
        if (!text.isEmpty()) m_errorMessage = text;
        requestDone(request, error);
      },
      Qt::QueuedConnection);
}

void MailClientBase::fail(int error, const QString& text) {
  m_errorMessage = text;
  const bool wasConnected = m_state != MailConnectionState::Disconnected;
  const bool inSession = m_state == MailConnectionState::Ready || m_state == MailConnectionState::Busy;
  const bool quitting = m_pending && m_current == m_quitRequest;
  m_state = MailConnectionState::Disconnected;
  dropTransport();
  clearParser();
  QPointer<MailClientBase> self(this);
  if (wasConnected && onSessionClosed) onSessionClosed(error);
  if (self && inSession && !quitting && error != kErrTimeout && onBgException) onBgException(text);
  if (!self) return;
  if (quitting) error = 0;  // the session ends either way
  finish(error);
}

void MailClientBase::endSession() {
  m_state = MailConnectionState::Disconnected;
  dropTransport();
  if (onSessionClosed) onSessionClosed(0);
  finish(0);
}

void MailClientBase::resetLink() {
  if (m_state != MailConnectionState::Disconnected) dropTransport();
  m_state = MailConnectionState::Disconnected;
}

MailTransport* MailClientBase::createTransport() {
  m_state = MailConnectionState::Connecting;
  if (m_factory)
    m_transport = m_factory();
  else
    m_transport = std::make_unique<SslSocketTransport>(tlsConfiguration);
  MailTransport* t = m_transport.get();
  t->onConnected = [this] {
    if (onSessionConnected) onSessionConnected(0);
    if (implicitTls() && onTlsDone) onTlsDone(0);
  };
  t->onData = [this](const QByteArray& d) { received(d); };
  t->onError = [this](int code, const QString& text) {
    if (code == kErrTlsHandshake && onTlsDone) onTlsDone(code);
    fail(code, text);
  };
  t->onClosed = [this] {
    if (m_state == MailConnectionState::Disconnected) return;
    fail(kErrConnectionClosed, QStringLiteral("Verbindung vom Server geschlossen"));
  };
  return t;
}

}  // namespace platform
