#include "SmtpClient.h"

#include <QHostInfo>
#include <QMessageAuthenticationCode>
#include <QPointer>

#include "AtomicFile.h"
#include "SmtpMime.h"

namespace platform {

SmtpAuthMethod chooseSmtpAuth(const QStringList& serverMechanisms, bool encrypted) {
  const bool cram = serverMechanisms.contains(QStringLiteral("CRAM-MD5"));
  const bool plain = serverMechanisms.contains(QStringLiteral("PLAIN"));
  const bool login = serverMechanisms.contains(QStringLiteral("LOGIN"));
  // Without TLS the challenge-response mechanism keeps the password off the wire.
  if (!encrypted && cram) return SmtpAuthMethod::CramMd5;
  if (plain) return SmtpAuthMethod::Plain;
  if (login) return SmtpAuthMethod::Login;
  if (cram) return SmtpAuthMethod::CramMd5;
  return SmtpAuthMethod::None;
}

SmtpClient::SmtpClient(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] {
    if (pending_) fail(kErrTimeout, QStringLiteral("Zeitüberschreitung: keine Antwort vom Server"));
  });
}

SmtpClient::~SmtpClient() {
  dropTransport();
}

void SmtpClient::dropTransport() {
  releaseTransport(transport_);
}

QByteArray SmtpClient::localName() const {
  QString name = heloName.isEmpty() ? QHostInfo::localHostName() : heloName;
  QByteArray out;
  for (QChar c : name)
    if (c.isLetterOrNumber() && c.unicode() < 0x80)
      out += char(c.unicode());
    else if (c == u'.' || c == u'-')
      out += char(c.unicode());
  return out.isEmpty() ? QByteArray("localhost") : out;
}

bool SmtpClient::begin(SmtpRequest rq) {
  if (pending_) {
    // A request while another one runs is a caller fault; it fails without touching the
    // running one.
    finishLater(rq, kErrLocal, QStringLiteral("SMTP-Client ist beschäftigt"));
    return false;
  }
  if (rq != SmtpRequest::Connect && rq != SmtpRequest::ToFile && rq != SmtpRequest::Quit &&
      (!transport_ || state_ != SmtpConnectionState::Ready)) {
    finishLater(rq, kErrConnectionClosed, QStringLiteral("Keine Verbindung zum SMTP-Server"));
    return false;
  }
  pending_ = true;
  current_ = rq;
  step_ = 0;
  errorMessage_.clear();
  if (state_ == SmtpConnectionState::Ready) state_ = SmtpConnectionState::Busy;
  timer_.start(timeoutMs);
  return true;
}

void SmtpClient::send(const QByteArray& line, const QByteArray& logLine) {
  if (onCommand) onCommand(logLine.isEmpty() ? line : logLine);
  if (transport_) transport_->write(line + "\r\n");
  timer_.start(timeoutMs);
}

void SmtpClient::finish(int error) {
  if (!pending_) return;
  pending_ = false;
  timer_.stop();
  if (state_ == SmtpConnectionState::Busy) state_ = SmtpConnectionState::Ready;
  const SmtpRequest rq = current_;
  if (onRequestDone) onRequestDone(rq, error);
}

void SmtpClient::finishLater(SmtpRequest rq, int error, const QString& text) {
  QMetaObject::invokeMethod(
      this,
      [this, rq, error, text] {
        if (!text.isEmpty()) errorMessage_ = text;
        if (onRequestDone) onRequestDone(rq, error);
      },
      Qt::QueuedConnection);
}

void SmtpClient::fail(int error, const QString& text) {
  errorMessage_ = text;
  const bool wasConnected = state_ != SmtpConnectionState::Disconnected;
  state_ = SmtpConnectionState::Disconnected;
  dropTransport();
  parser_.clear();
  if (wasConnected && onSessionClosed) onSessionClosed(error);
  if (pending_ && current_ == SmtpRequest::Quit) error = 0;  // the session ends either way
  finish(error);
}

void SmtpClient::connectToServer() {
  if (state_ != SmtpConnectionState::Disconnected) dropTransport();
  state_ = SmtpConnectionState::Disconnected;
  if (!begin(SmtpRequest::Connect)) return;
  state_ = SmtpConnectionState::Connecting;
  parser_ = SmtpReplyParser();
  authMechs_.clear();
  offersStartTls_ = false;
  built_.clear();
  if (factory_)
    transport_ = factory_();
  else
    transport_ = std::make_unique<SslSocketTransport>(tlsConfiguration);
  MailTransport* t = transport_.get();
  t->onConnected = [this] {
    if (onSessionConnected) onSessionConnected(0);
    if (tlsMode == SmtpTlsMode::Implicit && onTlsDone) onTlsDone(0);
  };
  t->onEncrypted = [this] {
    if (onTlsDone) onTlsDone(0);
    if (pending_ && current_ == SmtpRequest::StartTls) {
      authMechs_.clear();
      offersStartTls_ = false;
      finish(0);
    }
  };
  t->onData = [this](const QByteArray& d) { onData(d); };
  t->onError = [this](int code, const QString& text) {
    if (code == kErrTlsHandshake && onTlsDone) onTlsDone(code);
    fail(code, text);
  };
  t->onClosed = [this] {
    if (state_ == SmtpConnectionState::Disconnected) return;
    fail(kErrConnectionClosed, QStringLiteral("Verbindung vom Server geschlossen"));
  };
  t->connectToHost(host, port, tlsMode == SmtpTlsMode::Implicit);
}

void SmtpClient::helo() {
  if (begin(SmtpRequest::Helo)) send("HELO " + localName());
}

void SmtpClient::ehlo() {
  if (begin(SmtpRequest::Ehlo)) send("EHLO " + localName());
}

void SmtpClient::startTls() {
  if (!begin(SmtpRequest::StartTls)) return;
  if (transport_->isEncrypted()) {
    fail(kErrProtocol, QStringLiteral("Verbindung ist bereits verschlüsselt"));
    return;
  }
  send("STARTTLS");
}

void SmtpClient::auth() {
  if (!begin(SmtpRequest::Auth)) return;
  // With STARTTLS asked for, credentials never leave before the upgrade.
  if (tlsMode == SmtpTlsMode::Explicit && !transport_->isEncrypted()) {
    errorMessage_ = QStringLiteral("Anmeldung ohne TLS verweigert");
    finish(kErrLocal);
    return;
  }
  chosenAuth_ = authMethod;
  if (chosenAuth_ == SmtpAuthMethod::Auto)
    chosenAuth_ =
        authMechs_.isEmpty() ? SmtpAuthMethod::None : chooseSmtpAuth(authMechs_, transport_->isEncrypted());
  if (userName.isEmpty() || authMethod == SmtpAuthMethod::None ||
      (authMethod == SmtpAuthMethod::Auto && authMechs_.isEmpty())) {
    finish(0);  // nothing to log in with, or a server that wants no login
    return;
  }
  switch (chosenAuth_) {
    case SmtpAuthMethod::Plain: {
      const QByteArray token = ('\0' + userName.toUtf8() + '\0' + password.toUtf8()).toBase64();
      send("AUTH PLAIN " + token, "AUTH PLAIN ****");
      break;
    }
    case SmtpAuthMethod::Login:
      send("AUTH LOGIN");
      break;
    case SmtpAuthMethod::CramMd5:
      send("AUTH CRAM-MD5");
      break;
    default:
      errorMessage_ = QStringLiteral("Der Server bietet kein unterstütztes Anmeldeverfahren an");
      finish(504);
      return;
  }
}

void SmtpClient::mailFrom() {
  if (!begin(SmtpRequest::MailFrom)) return;
  const QByteArray addr = sender.trimmed().isEmpty() ? QByteArray() : bareAddress(sender);
  if (addr.isEmpty() && !sender.trimmed().isEmpty()) {
    errorMessage_ = QStringLiteral("Ungültige Absenderadresse");
    finish(kErrLocal);
    return;
  }
  send("MAIL FROM:<" + addr + ">");
}

void SmtpClient::addRecipients(const QString& list) {
  recipients += splitAddressList(list);
}

void SmtpClient::rcptTo() {
  if (!begin(SmtpRequest::RcptTo)) return;
  rcptAddresses_.clear();
  for (const QString& r : recipients) {
    const QByteArray a = bareAddress(r);
    if (a.isEmpty()) {
      errorMessage_ = QStringLiteral("Ungültige Empfängeradresse: ") + r;
      finish(kErrLocal);
      return;
    }
    rcptAddresses_.append(a);
  }
  if (rcptAddresses_.isEmpty()) {
    errorMessage_ = QStringLiteral("Keine Empfänger");
    finish(kErrLocal);
    return;
  }
  rcptIndex_ = 0;
  nextRecipient();
}

void SmtpClient::nextRecipient() {
  send("RCPT TO:<" + rcptAddresses_[rcptIndex_] + ">");
}

bool SmtpClient::ensureBuilt() {
  if (!built_.isEmpty()) return true;
  QString err;
  if (message.messageIdDomain.isEmpty()) {
    const QByteArray addr = bareAddress(sender);
    message.messageIdDomain = addr.mid(addr.lastIndexOf('@') + 1);
  }
  if (!buildSmtpMessage(message, hooks, built_, err)) {
    built_.clear();
    errorMessage_ = err;
    return false;
  }
  return true;
}

void SmtpClient::data() {
  if (!begin(SmtpRequest::Data)) return;
  if (!ensureBuilt()) {
    finish(kErrLocal);
    return;
  }
  send("DATA");
}

void SmtpClient::quit() {
  if (!transport_ || state_ == SmtpConnectionState::Disconnected) {
    finishLater(SmtpRequest::Quit, 0);
    return;
  }
  if (begin(SmtpRequest::Quit)) send("QUIT");
}

void SmtpClient::writeToFile(const QString& path) {
  QString error;
  bool ok = ensureBuilt();
  if (ok && !writeFileAtomic(path, built_)) {
    ok = false;
    error = QStringLiteral("Datei kann nicht geschrieben werden: ") + path;
  }
  finishLater(SmtpRequest::ToFile, ok ? 0 : kErrLocal,
              ok ? QString() : (error.isEmpty() ? errorMessage_ : error));
}

void SmtpClient::onData(const QByteArray& data) {
  QPointer<SmtpClient> self(this);
  parser_.feed(data);
  SmtpReply reply;
  while (self && parser_.next(reply)) {
    for (const QByteArray& l : reply.lines)
      if (onResponse) onResponse(QByteArray::number(reply.code) + ' ' + l);
    if (!self) return;
    handleReply(reply);
  }
  if (self && parser_.failed()) fail(kErrProtocol, QStringLiteral("Ungültige Antwort des SMTP-Servers"));
}

void SmtpClient::handleReply(const SmtpReply& reply) {
  if (!pending_) return;  // an answer nobody asked for
  lastReplyCode_ = reply.code;
  const int code = reply.code;
  auto refuse = [&] {
    errorMessage_ = QString::number(code) + u' ' + QString::fromUtf8(reply.text());
    finish(code);
  };
  switch (current_) {
    case SmtpRequest::Connect:
      if (code != 220) return refuse();
      state_ = SmtpConnectionState::Busy;
      finish(0);
      return;
    case SmtpRequest::Helo:
    case SmtpRequest::Ehlo:
      if (code != 250) return refuse();
      if (current_ == SmtpRequest::Ehlo) {
        authMechs_.clear();
        offersStartTls_ = false;
        for (qsizetype i = 1; i < reply.lines.size(); ++i) {
          const QByteArray l = reply.lines[i].trimmed().toUpper();
          if (l == "STARTTLS") offersStartTls_ = true;
          if (l.startsWith("AUTH ") || l.startsWith("AUTH="))
            for (const QByteArray& m : l.mid(5).split(' '))
              if (!m.isEmpty() && !authMechs_.contains(QString::fromLatin1(m)))
                authMechs_.append(QString::fromLatin1(m));
        }
      }
      finish(0);
      return;
    case SmtpRequest::StartTls:
      if (code != 220) return refuse();
      // Anything the server sent before the handshake must not be read as if protected.
      parser_.clear();
      transport_->startTls();
      return;  // completes on onEncrypted
    case SmtpRequest::Auth:
      handleAuthReply(reply);
      return;
    case SmtpRequest::MailFrom:
      if (code != 250) return refuse();
      finish(0);
      return;
    case SmtpRequest::RcptTo:
      if (code != 250 && code != 251) return refuse();
      if (++rcptIndex_ < rcptAddresses_.size()) {
        nextRecipient();
        return;
      }
      finish(0);
      return;
    case SmtpRequest::Data:
      if (step_ == 0) {
        if (code != 354) return refuse();
        step_ = 1;
        if (onCommand) onCommand("<message>");
        transport_->write(dotStuff(built_));
        timer_.start(timeoutMs);
        return;
      }
      if (code != 250) return refuse();
      finish(0);
      return;
    case SmtpRequest::Quit:
      state_ = SmtpConnectionState::Disconnected;
      dropTransport();
      if (onSessionClosed) onSessionClosed(0);
      finish(0);
      return;
    default:
      if (code >= 400) return refuse();
      finish(0);
      return;
  }
}

void SmtpClient::handleAuthReply(const SmtpReply& reply) {
  const int code = reply.code;
  auto refuse = [&] {
    errorMessage_ = QString::number(code) + u' ' + QString::fromUtf8(reply.text());
    finish(code);
  };
  if (code == 235) {
    finish(0);
    return;
  }
  if (code != 334) return refuse();
  const QByteArray challenge = QByteArray::fromBase64(reply.text().trimmed());
  if (chosenAuth_ == SmtpAuthMethod::Login && step_ < 2) {
    const bool user = step_ == 0;
    ++step_;
    send((user ? userName : password).toUtf8().toBase64(), user ? QByteArray() : QByteArray("****"));
    return;
  }
  if (chosenAuth_ == SmtpAuthMethod::CramMd5 && step_ == 0) {
    ++step_;
    const QByteArray digest =
        QMessageAuthenticationCode::hash(challenge, password.toUtf8(), QCryptographicHash::Md5).toHex();
    send((userName.toUtf8() + ' ' + digest).toBase64(), "****");
    return;
  }
  // More challenges than the mechanism has: stop the exchange.
  send("*");
  errorMessage_ = QStringLiteral("Unerwartete Anmeldeaufforderung des Servers");
  finish(kErrProtocol);
}

}  // namespace platform
