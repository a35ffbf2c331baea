#include "Pop3Client.h"

#include <QPointer>

namespace platform {

namespace {

QList<QByteArray> words(const QByteArray& line) {
  return line.simplified().split(' ');
}

}  // namespace

Pop3Client::Pop3Client(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] {
    if (pending_) fail(kErrTimeout, QStringLiteral("Zeitüberschreitung: keine Antwort vom Server"));
  });
}

Pop3Client::~Pop3Client() {
  dropTransport();
}

void Pop3Client::dropTransport() {
  releaseTransport(transport_);
}

bool Pop3Client::begin(Pop3Request rq, bool multiline) {
  if (pending_) {
    finishLater(rq, kErrLocal, QStringLiteral("POP3-Client ist beschäftigt"));
    return false;
  }
  if (rq != Pop3Request::Connect && (!transport_ || state_ != Pop3ConnectionState::Ready)) {
    finishLater(rq, kErrConnectionClosed, QStringLiteral("Keine Verbindung zum POP3-Server"));
    return false;
  }
  pending_ = true;
  current_ = rq;
  errorMessage_.clear();
  parser_.expectMultiline(multiline);
  if (state_ == Pop3ConnectionState::Ready) state_ = Pop3ConnectionState::Busy;
  timer_.start(timeoutMs);
  return true;
}

void Pop3Client::send(const QByteArray& line, const QByteArray& logLine) {
  if (onCommand) onCommand(logLine.isEmpty() ? line : logLine);
  if (transport_) transport_->write(line + "\r\n");
  timer_.start(timeoutMs);
}

void Pop3Client::finish(int error) {
  if (!pending_) return;
  pending_ = false;
  timer_.stop();
  if (state_ == Pop3ConnectionState::Busy) state_ = Pop3ConnectionState::Ready;
  if (onRequestDone) onRequestDone(current_, error);
}

void Pop3Client::finishLater(Pop3Request rq, int error, const QString& text) {
  QMetaObject::invokeMethod(
      this,
      [this, rq, error, text] {
        if (!text.isEmpty()) errorMessage_ = text;
        if (onRequestDone) onRequestDone(rq, error);
      },
      Qt::QueuedConnection);
}

void Pop3Client::fail(int error, const QString& text) {
  errorMessage_ = text;
  const bool wasConnected = state_ != Pop3ConnectionState::Disconnected;
  state_ = Pop3ConnectionState::Disconnected;
  dropTransport();
  parser_.clear();
  if (wasConnected && onSessionClosed) onSessionClosed(error);
  if (pending_ && current_ == Pop3Request::Quit) error = 0;
  finish(error);
}

void Pop3Client::connectToServer() {
  if (state_ != Pop3ConnectionState::Disconnected) dropTransport();
  state_ = Pop3ConnectionState::Disconnected;
  if (!begin(Pop3Request::Connect, false)) return;
  state_ = Pop3ConnectionState::Connecting;
  parser_ = Pop3ReplyParser();
  if (factory_)
    transport_ = factory_();
  else
    transport_ = std::make_unique<SslSocketTransport>(tlsConfiguration);
  MailTransport* t = transport_.get();
  t->onConnected = [this] {
    if (onSessionConnected) onSessionConnected(0);
    if (tlsMode == Pop3TlsMode::Implicit && onTlsDone) onTlsDone(0);
  };
  t->onData = [this](const QByteArray& d) { onData(d); };
  t->onError = [this](int code, const QString& text) {
    if (code == kErrTlsHandshake && onTlsDone) onTlsDone(code);
    fail(code, text);
  };
  t->onClosed = [this] {
    if (state_ == Pop3ConnectionState::Disconnected) return;
    fail(kErrConnectionClosed, QStringLiteral("Verbindung vom Server geschlossen"));
  };
  t->connectToHost(host, port, tlsMode == Pop3TlsMode::Implicit);
}

void Pop3Client::user() {
  if (!begin(Pop3Request::User, false)) return;
  const QByteArray name = userName.toUtf8();
  if (name.contains('\r') || name.contains('\n')) {
    errorMessage_ = QStringLiteral("Ungültiger Benutzername");
    finish(kErrLocal);
    return;
  }
  send("USER " + name);
}

void Pop3Client::pass() {
  if (!begin(Pop3Request::Pass, false)) return;
  const QByteArray pw = password.toUtf8();
  if (pw.contains('\r') || pw.contains('\n')) {
    errorMessage_ = QStringLiteral("Ungültiges Passwort");
    finish(kErrLocal);
    return;
  }
  send("PASS " + pw, "PASS ****");
}

void Pop3Client::stat() {
  if (begin(Pop3Request::Stat, false)) send("STAT");
}

void Pop3Client::list(int msgNum) {
  msgNum_ = msgNum;
  if (begin(Pop3Request::List, msgNum == 0))
    send(msgNum == 0 ? QByteArray("LIST") : "LIST " + QByteArray::number(msgNum));
}

void Pop3Client::uidl(int msgNum) {
  msgNum_ = msgNum;
  if (begin(Pop3Request::Uidl, msgNum == 0))
    send(msgNum == 0 ? QByteArray("UIDL") : "UIDL " + QByteArray::number(msgNum));
}

void Pop3Client::retr(int msgNum) {
  msgNum_ = msgNum;
  messageId_.clear();
  inHeader_ = true;
  inMessageId_ = false;
  if (begin(Pop3Request::Retr, true)) send("RETR " + QByteArray::number(msgNum));
}

void Pop3Client::dele(int msgNum) {
  msgNum_ = msgNum;
  if (begin(Pop3Request::Dele, false)) send("DELE " + QByteArray::number(msgNum));
}

void Pop3Client::noop() {
  if (begin(Pop3Request::Noop, false)) send("NOOP");
}

void Pop3Client::quit() {
  if (!transport_ || state_ == Pop3ConnectionState::Disconnected) {
    finishLater(Pop3Request::Quit, 0, QString());
    return;
  }
  if (begin(Pop3Request::Quit, false)) send("QUIT");
}

void Pop3Client::onData(const QByteArray& data) {
  QPointer<Pop3Client> self(this);
  parser_.feed(data);
  if (pending_) timer_.start(timeoutMs);  // a long message keeps the connection alive
  QByteArray text;
  for (;;) {
    if (!self) return;
    const Pop3ReplyParser::Event ev = parser_.next(text);
    if (ev == Pop3ReplyParser::Event::None) break;
    if (!pending_) continue;  // nothing asked for this
    if (ev == Pop3ReplyParser::Event::Status) {
      handleStatus(text, parser_.positive());
    } else if (ev == Pop3ReplyParser::Event::Line) {
      handleLine(text);
    } else {
      if (current_ == Pop3Request::Retr && onMessageEnd) onMessageEnd(msgNum_);
      if (self) finish(0);
    }
  }
  if (self && parser_.failed()) fail(kErrProtocol, QStringLiteral("Ungültige Antwort des POP3-Servers"));
}

void Pop3Client::handleStatus(const QByteArray& line, bool positive) {
  lastResponse_ = line;
  if (!positive) {
    errorMessage_ = QString::fromUtf8(line);
    finish(kPop3ErrNegative);
    return;
  }
  const QList<QByteArray> w = words(line);
  switch (current_) {
    case Pop3Request::Connect:
      state_ = Pop3ConnectionState::Busy;
      finish(0);
      return;
    case Pop3Request::Stat:
      msgCount_ = w.value(1).toInt();
      msgSize_ = w.value(2).toLongLong();
      finish(0);
      return;
    case Pop3Request::List:
      if (msgNum_ != 0) {
        msgListSize_ = w.value(2).toLongLong();
        finish(0);
      }
      return;  // a listing follows
    case Pop3Request::Uidl:
      if (msgNum_ != 0) {
        msgUidl_ = w.value(2);
        finish(0);
      }
      return;
    case Pop3Request::Retr:
      if (onMessageBegin) onMessageBegin(msgNum_);
      return;
    case Pop3Request::Quit:
      state_ = Pop3ConnectionState::Disconnected;
      dropTransport();
      if (onSessionClosed) onSessionClosed(0);
      finish(0);
      return;
    default:
      finish(0);
      return;
  }
}

void Pop3Client::handleLine(const QByteArray& line) {
  switch (current_) {
    case Pop3Request::List: {
      const QList<QByteArray> w = words(line);
      msgNum_ = w.value(0).toInt();
      msgListSize_ = w.value(1).toLongLong();
      if (onListLine) onListLine(msgNum_, msgListSize_);
      return;
    }
    case Pop3Request::Uidl: {
      const QList<QByteArray> w = words(line);
      msgNum_ = w.value(0).toInt();
      msgUidl_ = w.value(1);
      if (onUidlLine) onUidlLine(msgNum_, msgUidl_);
      return;
    }
    case Pop3Request::Retr:
      if (inHeader_) {
        if (line.isEmpty()) {
          inHeader_ = false;
        } else if (inMessageId_ && (line.startsWith(' ') || line.startsWith('\t'))) {
          messageId_ = (messageId_ + ' ' + line.trimmed()).trimmed();
        } else {
          inMessageId_ = line.toLower().startsWith("message-id:");
          if (inMessageId_) messageId_ = line.mid(11).trimmed();
        }
      }
      if (onMessageLine) onMessageLine(line);
      return;
    default:
      return;
  }
}

}  // namespace platform
