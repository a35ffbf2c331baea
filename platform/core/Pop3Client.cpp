#include "Pop3Client.h"

#include <QPointer>
#include <cstring>

namespace platform {

namespace {

QList<QByteArray> words(const QByteArray& line) {
  return line.simplified().split(' ');
}

}  // namespace

Pop3Client::Pop3Client(QObject* parent) : MailClientBase("POP3", int(Pop3Request::Quit), 110, parent) {
  m_deadline.setSingleShot(true);
  QObject::connect(&m_deadline, &QTimer::timeout, this, [this] {
    if (m_pending && current() == Pop3Request::Retr)
      fail(kErrMessageDeadline, QStringLiteral("Zeitlimit für die Mail %1 überschritten").arg(m_msgNum));
  });
}

void Pop3Client::requestDone(int request, int error) {
  m_deadline.stop();
  if (onRequestDone) onRequestDone(Pop3Request(request), error);
}

bool Pop3Client::begin(Pop3Request rq, bool multiline) {
  if (!MailClientBase::begin(int(rq), rq != Pop3Request::Connect)) return false;
  m_parser.expectMultiline(multiline);
  return true;
}

void Pop3Client::connectToServer() {
  resetLink();
  if (!begin(Pop3Request::Connect, false)) return;
  m_parser = Pop3ReplyParser();
  createTransport()->connectToHost(host, port, implicitTls());
}

void Pop3Client::user() {
  if (!begin(Pop3Request::User, false)) return;
  const QByteArray name = userName.toUtf8();
  if (name.contains('\r') || name.contains('\n')) {
    m_errorMessage = QStringLiteral("Ungültiger Benutzername");
    finish(kErrLocal);
    return;
  }
  send("USER " + name);
}

void Pop3Client::pass() {
  if (!begin(Pop3Request::Pass, false)) return;
  const QByteArray pw = password.toUtf8();
  if (pw.contains('\r') || pw.contains('\n')) {
    m_errorMessage = QStringLiteral("Ungültiges Passwort");
    finish(kErrLocal);
    return;
  }
  send("PASS " + pw, "PASS ****");
}

void Pop3Client::stat() {
  if (begin(Pop3Request::Stat, false)) send("STAT");
}

void Pop3Client::list(int msgNum) {
  m_msgNum = msgNum;
  if (begin(Pop3Request::List, msgNum == 0))
    send(msgNum == 0 ? QByteArray("LIST") : "LIST " + QByteArray::number(msgNum));
}

void Pop3Client::uidl(int msgNum) {
  m_msgNum = msgNum;
  if (begin(Pop3Request::Uidl, msgNum == 0))
    send(msgNum == 0 ? QByteArray("UIDL") : "UIDL " + QByteArray::number(msgNum));
}

void Pop3Client::retr(int msgNum) {
  m_msgNum = msgNum;
  m_messageId.clear();
  m_headerSubject.clear();
  m_headerFrom.clear();
  m_headerTo.clear();
  m_inHeader = true;
  m_headerField = nullptr;
  m_messageBytes = 0;
  if (!begin(Pop3Request::Retr, true)) return;
  if (messageDeadlineMs > 0) m_deadline.start(messageDeadlineMs);
  send("RETR " + QByteArray::number(msgNum));
}

void Pop3Client::dele(int msgNum) {
  m_msgNum = msgNum;
  if (begin(Pop3Request::Dele, false)) send("DELE " + QByteArray::number(msgNum));
}

void Pop3Client::noop() {
  if (begin(Pop3Request::Noop, false)) send("NOOP");
}

void Pop3Client::quit() {
  if (!m_transport || m_state == MailConnectionState::Disconnected) {
    finishLater(int(Pop3Request::Quit), 0, QString());
    return;
  }
  if (begin(Pop3Request::Quit, false)) send("QUIT");
}

void Pop3Client::received(const QByteArray& data) {
  QPointer<Pop3Client> self(this);
  m_parser.feed(data);
  if (m_pending) m_timer.start(timeoutMs);  // a long message keeps the connection alive
  QByteArray text;
  for (;;) {
    if (!self) return;
    const Pop3ReplyParser::Event ev = m_parser.next(text);
    if (ev == Pop3ReplyParser::Event::None) break;
    if (!m_pending) continue;  // nothing asked for this
    if (ev == Pop3ReplyParser::Event::Status) {
      handleStatus(text, m_parser.positive());
    } else if (ev == Pop3ReplyParser::Event::Line) {
      handleLine(text);
    } else {
      if (current() == Pop3Request::Retr && onMessageEnd) onMessageEnd(m_msgNum);
      if (self && current() == Pop3Request::List && onListEnd) onListEnd();
      if (self) finish(0);
    }
  }
  if (!self || !m_parser.failed()) return;
  if (m_parser.lineTooLong() && m_pending && current() == Pop3Request::Retr)
    fail(kErrLineTooLong, QStringLiteral("Zeile der Mail %1 ist zu lang").arg(m_msgNum));
  else
    fail(kErrProtocol, QStringLiteral("Ungültige Antwort des POP3-Servers"));
}

void Pop3Client::handleStatus(const QByteArray& line, bool positive) {
  m_lastResponse = line;
  if (onResponse) onResponse(line);
  if (!positive) {
    m_errorMessage = QString::fromUtf8(line);
    finish(kPop3ErrNegative);
    return;
  }
  const QList<QByteArray> w = words(line);
  switch (current()) {
    case Pop3Request::Connect:
      m_state = MailConnectionState::Busy;
      finish(0);
      return;
    case Pop3Request::Stat:
      m_msgCount = w.value(1).toInt();
      m_msgSize = w.value(2).toLongLong();
      finish(0);
      return;
    case Pop3Request::List:
      if (m_msgNum != 0) {
        m_msgListSize = w.value(2).toLongLong();
        finish(0);
      } else if (onListBegin) {
        onListBegin();
      }
      return;  // a listing follows
    case Pop3Request::Uidl:
      if (m_msgNum != 0) {
        m_msgUidl = w.value(2);
        finish(0);
      }
      return;
    case Pop3Request::Retr:
      if (onMessageBegin) onMessageBegin(m_msgNum);
      return;
    case Pop3Request::Quit:
      endSession();
      return;
    default:
      finish(0);
      return;
  }
}

void Pop3Client::handleLine(const QByteArray& line) {
  switch (current()) {
    case Pop3Request::List: {
      const QList<QByteArray> w = words(line);
      m_msgNum = w.value(0).toInt();
      m_msgListSize = w.value(1).toLongLong();
      if (onListLine) onListLine(m_msgNum, m_msgListSize);
      return;
    }
    case Pop3Request::Uidl: {
      const QList<QByteArray> w = words(line);
      m_msgNum = w.value(0).toInt();
      m_msgUidl = w.value(1);
      if (onUidlLine) onUidlLine(m_msgNum, m_msgUidl);
      return;
    }
    case Pop3Request::Retr:
      m_messageBytes += line.size() + 2;
      if (maxMessageBytes > 0 && m_messageBytes > maxMessageBytes) {
        fail(kErrMessageTooLarge,
             QStringLiteral("Mail %1 ist größer als %2 Bytes").arg(m_msgNum).arg(maxMessageBytes));
        return;
      }
      if (m_inHeader) {
        if (line.isEmpty()) {
          m_inHeader = false;
          if (onHeaderEnd) onHeaderEnd();
        } else if (line.startsWith(' ') || line.startsWith('\t')) {
          if (m_headerField) *m_headerField = (*m_headerField + ' ' + line.trimmed()).trimmed();
        } else {
          const QByteArray lower = line.toLower();
          struct Field {
            const char* name;
            QByteArray* value;
          };
          const Field fields[] = {{"message-id:", &m_messageId},
                                  {"subject:", &m_headerSubject},
                                  {"from:", &m_headerFrom},
                                  {"to:", &m_headerTo}};
          m_headerField = nullptr;
          for (const Field& f : fields) {
            if (!lower.startsWith(f.name)) continue;
            m_headerField = f.value;
            *f.value = line.mid(qsizetype(std::strlen(f.name))).trimmed();
          }
        }
      }
      if (onMessageLine) onMessageLine(line);
      return;
    default:
      return;
  }
}

}  // namespace platform
