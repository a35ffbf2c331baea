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

SmtpClient::SmtpClient(QObject* parent) : MailClientBase("SMTP", int(SmtpRequest::Quit), 25, parent) {}

void SmtpClient::requestDone(int request, int error) {
  if (onRequestDone) onRequestDone(SmtpRequest(request), error);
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
  if (!MailClientBase::begin(
          int(rq), rq != SmtpRequest::Connect && rq != SmtpRequest::ToFile && rq != SmtpRequest::Quit))
    return false;
  m_step = 0;
  return true;
}

void SmtpClient::connectToServer() {
  resetLink();
  if (!begin(SmtpRequest::Connect)) return;
  m_parser = SmtpReplyParser();
  m_authMechs.clear();
  m_offersStartTls = false;
  m_built.clear();
  MailTransport* t = createTransport();
  t->onEncrypted = [this] {
    if (onTlsDone) onTlsDone(0);
    if (m_pending && current() == SmtpRequest::StartTls) {
      m_authMechs.clear();
      m_offersStartTls = false;
      finish(0);
    }
  };
  t->connectToHost(host, port, implicitTls());
}

void SmtpClient::helo() {
  if (begin(SmtpRequest::Helo)) send("HELO " + localName());
}

void SmtpClient::ehlo() {
  if (begin(SmtpRequest::Ehlo)) send("EHLO " + localName());
}

void SmtpClient::startTls() {
  if (!begin(SmtpRequest::StartTls)) return;
  if (m_transport->isEncrypted()) {
    fail(kErrProtocol, QStringLiteral("Verbindung ist bereits verschlüsselt"));
    return;
  }
  send("STARTTLS");
}

void SmtpClient::auth() {
  if (!begin(SmtpRequest::Auth)) return;
  // With STARTTLS asked for, credentials never leave before the upgrade.
  if (tlsMode == SmtpTlsMode::Explicit && !m_transport->isEncrypted()) {
    m_errorMessage = QStringLiteral("Anmeldung ohne TLS verweigert");
    finish(kErrLocal);
    return;
  }
  m_chosenAuth = authMethod;
  if (m_chosenAuth == SmtpAuthMethod::Auto)
    m_chosenAuth = m_authMechs.isEmpty() ? SmtpAuthMethod::None
                                         : chooseSmtpAuth(m_authMechs, m_transport->isEncrypted());
  if (userName.isEmpty() || authMethod == SmtpAuthMethod::None ||
      (authMethod == SmtpAuthMethod::Auto && m_authMechs.isEmpty())) {
    finish(0);  // nothing to log in with, or a server that wants no login
    return;
  }
  switch (m_chosenAuth) {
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
      m_errorMessage = QStringLiteral("Der Server bietet kein unterstütztes Anmeldeverfahren an");
      finish(504);
      return;
  }
}

void SmtpClient::mailFrom() {
  if (!begin(SmtpRequest::MailFrom)) return;
  const QByteArray addr = sender.trimmed().isEmpty() ? QByteArray() : bareAddress(sender);
  if (addr.isEmpty() && !sender.trimmed().isEmpty()) {
    m_errorMessage = QStringLiteral("Ungültige Absenderadresse");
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
  m_rcptAddresses.clear();
  for (const QString& r : recipients) {
    const QByteArray a = bareAddress(r);
    // A recipient is a mailbox: a word without "@" is the remains of a damaged or
    // smuggled list, never an address to hand to the server in place of the real one.
    if (a.isEmpty() || !a.contains('@')) {
      m_errorMessage = QStringLiteral("Ungültige Empfängeradresse: ") + r;
      finish(kErrLocal);
      return;
    }
    m_rcptAddresses.append(a);
  }
  if (m_rcptAddresses.isEmpty()) {
    m_errorMessage = QStringLiteral("Keine Empfänger");
    finish(kErrLocal);
    return;
  }
  m_rcptIndex = 0;
  nextRecipient();
}

void SmtpClient::nextRecipient() {
  send("RCPT TO:<" + m_rcptAddresses[m_rcptIndex] + ">");
}

bool SmtpClient::ensureBuilt() {
  if (!m_built.isEmpty()) return true;
  QString err;
  if (message.messageIdDomain.isEmpty()) {
    const QByteArray addr = bareAddress(sender);
    message.messageIdDomain = addr.mid(addr.lastIndexOf('@') + 1);
  }
  if (!buildSmtpMessage(message, hooks, m_built, err)) {
    m_built.clear();
    m_errorMessage = err;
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
  if (!m_transport || m_state == MailConnectionState::Disconnected) {
    finishLater(int(SmtpRequest::Quit), 0);
    return;
  }
  if (begin(SmtpRequest::Quit)) send("QUIT");
}

void SmtpClient::writeToFile(const QString& path) {
  QString error;
  bool ok = ensureBuilt();
  if (ok && !writeFileAtomic(path, m_built)) {
    ok = false;
    error = QStringLiteral("Datei kann nicht geschrieben werden: ") + path;
  }
  finishLater(int(SmtpRequest::ToFile), ok ? 0 : kErrLocal,
              ok ? QString() : (error.isEmpty() ? m_errorMessage : error));
}

void SmtpClient::received(const QByteArray& data) {
  QPointer<SmtpClient> self(this);
  m_parser.feed(data);
  SmtpReply reply;
  while (self && m_parser.next(reply)) {
    for (const QByteArray& l : reply.lines)
      if (onResponse) onResponse(QByteArray::number(reply.code) + ' ' + l);
    if (!self) return;
    handleReply(reply);
  }
  if (self && m_parser.failed()) fail(kErrProtocol, QStringLiteral("Ungültige Antwort des SMTP-Servers"));
}

void SmtpClient::handleReply(const SmtpReply& reply) {
  if (!m_pending) return;  // an answer nobody asked for
  m_lastReplyCode = reply.code;
  const int code = reply.code;
  auto refuse = [&] {
    m_errorMessage = QString::number(code) + u' ' + QString::fromUtf8(reply.text());
    finish(code);
  };
  switch (current()) {
    case SmtpRequest::Connect:
      if (code != 220) return refuse();
      m_state = MailConnectionState::Busy;
      finish(0);
      return;
    case SmtpRequest::Helo:
    case SmtpRequest::Ehlo:
      if (code != 250) return refuse();
      if (current() == SmtpRequest::Ehlo) {
        m_authMechs.clear();
        m_offersStartTls = false;
        for (qsizetype i = 1; i < reply.lines.size(); ++i) {
          const QByteArray l = reply.lines[i].trimmed().toUpper();
          if (l == "STARTTLS") m_offersStartTls = true;
          if (l.startsWith("AUTH ") || l.startsWith("AUTH="))
            for (const QByteArray& m : l.mid(5).split(' '))
              if (!m.isEmpty() && !m_authMechs.contains(QString::fromLatin1(m)))
                m_authMechs.append(QString::fromLatin1(m));
        }
      }
      finish(0);
      return;
    case SmtpRequest::StartTls:
      if (code != 220) return refuse();
      // Anything the server sent before the handshake must not be read as if protected.
      m_parser.clear();
      m_transport->startTls();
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
      if (++m_rcptIndex < m_rcptAddresses.size()) {
        nextRecipient();
        return;
      }
      finish(0);
      return;
    case SmtpRequest::Data:
      if (m_step == 0) {
        if (code != 354) return refuse();
        m_step = 1;
        if (onCommand) onCommand("<message>");
        m_transport->write(dotStuff(m_built));
        m_timer.start(timeoutMs);
        return;
      }
      if (code != 250) return refuse();
      finish(0);
      return;
    case SmtpRequest::Quit:
      endSession();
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
    m_errorMessage = QString::number(code) + u' ' + QString::fromUtf8(reply.text());
    finish(code);
  };
  if (code == 235) {
    finish(0);
    return;
  }
  if (code != 334) return refuse();
  const QByteArray challenge = QByteArray::fromBase64(reply.text().trimmed());
  if (m_chosenAuth == SmtpAuthMethod::Login && m_step < 2) {
    const bool user = m_step == 0;
    ++m_step;
    send((user ? userName : password).toUtf8().toBase64(), user ? QByteArray() : QByteArray("****"));
    return;
  }
  if (m_chosenAuth == SmtpAuthMethod::CramMd5 && m_step == 0) {
    ++m_step;
    const QByteArray digest =
        QMessageAuthenticationCode::hash(challenge, password.toUtf8(), QCryptographicHash::Md5).toHex();
    send((userName.toUtf8() + ' ' + digest).toBase64(), "****");
    return;
  }
  // More challenges than the mechanism has: stop the exchange.
  send("*");
  m_errorMessage = QStringLiteral("Unerwartete Anmeldeaufforderung des Servers");
  finish(kErrProtocol);
}

}  // namespace platform
