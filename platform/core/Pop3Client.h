#pragma once
// Asynchronous POP3 client (RFC 1939) on the main thread, plain or with implicit TLS. Each
// command is a request whose completion arrives through onRequestDone with an error code:
// 0 for "+OK", 500 for "-ERR" (text in errorMessage()), a TransportError (>= 10000) for
// socket, TLS, time-out and local failures.
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

#include "MailClientBase.h"
#include "Pop3ReplyParser.h"

namespace platform {

// Numbered as the mail manager's request names expect them.
enum class Pop3Request : int {
  Connect = 0,
  User,
  Pass,
  RPop,
  Quit,
  Stat,
  List,
  Retr,
  Top,
  Dele,
  Noop,
  Last,
  RSet,
  Uidl,
  APop,
  Open,
  Auth,
  OpenEx,
  Login,
  UserPass,
  Capa,
  StartTls,
  Custom
};

enum class Pop3TlsMode { None, Implicit };
using Pop3ConnectionState = MailConnectionState;

constexpr int kPop3ErrNegative = 500;

class Pop3Client : public MailClientBase {
  Q_OBJECT
 public:
  explicit Pop3Client(QObject* parent = nullptr);

  Pop3TlsMode tlsMode = Pop3TlsMode::None;
  // Bounds of one retrieved message (0: none): its bytes, and the time from RETR to its end,
  // which no trickle of bytes can stretch. A message that breaks one ends its RETR with
  // kErrMessageTooLarge or kErrMessageDeadline (a line beyond the reader's limit with
  // kErrLineTooLong), and the connection is dropped.
  qint64 maxMessageBytes = 0;
  int messageDeadlineMs = 0;

  void connectToServer();
  void user();
  void pass();
  void stat();
  // msgNum 0 lists every message; otherwise only that one (single-line answer).
  void list(int msgNum = 0);
  void uidl(int msgNum = 0);
  void retr(int msgNum);
  void dele(int msgNum);
  void noop();
  void quit();

  std::function<void(Pop3Request request, int error)> onRequestDone;
  std::function<void(int msgNum, qint64 size)> onListLine;
  std::function<void(int msgNum, const QByteArray& uidl)> onUidlLine;
  std::function<void(int msgNum)> onMessageBegin;
  std::function<void(const QByteArray& line)> onMessageLine;
  std::function<void(int msgNum)> onMessageEnd;
  // Every status line of the server ("+OK ...", "-ERR ...").
  std::function<void(const QByteArray& line)> onResponse;
  // A listing of every message (LIST without a number) begins and ends.
  std::function<void()> onListBegin;
  std::function<void()> onListEnd;
  // The header of a retrieved message ended (its fields in headerSubject() and so on).
  std::function<void()> onHeaderEnd;

  QByteArray lastResponse() const { return m_lastResponse; }
  // STAT results.
  int msgCount() const { return m_msgCount; }
  qint64 msgSize() const { return m_msgSize; }
  // The message of the last LIST/UIDL/RETR/DELE with one number, and its values.
  int msgNum() const { return m_msgNum; }
  qint64 msgListSize() const { return m_msgListSize; }
  QByteArray msgUidl() const { return m_msgUidl; }
  // Header fields of the last RETR (unfolded, trimmed, as they stand).
  QByteArray messageId() const { return m_messageId; }
  QByteArray headerSubject() const { return m_headerSubject; }
  QByteArray headerFrom() const { return m_headerFrom; }
  QByteArray headerTo() const { return m_headerTo; }

 private:
  void requestDone(int request, int error) override;
  void received(const QByteArray& data) override;
  void clearParser() override { m_parser.clear(); }
  bool implicitTls() const override { return tlsMode == Pop3TlsMode::Implicit; }

  Pop3Request current() const { return Pop3Request(m_current); }
  bool begin(Pop3Request rq, bool multiline);
  void handleStatus(const QByteArray& line, bool positive);
  void handleLine(const QByteArray& line);

  Pop3ReplyParser m_parser;
  QTimer m_deadline;
  qint64 m_messageBytes = 0;
  QByteArray m_lastResponse;
  int m_msgCount = 0;
  qint64 m_msgSize = 0;
  int m_msgNum = 0;
  qint64 m_msgListSize = 0;
  QByteArray m_msgUidl;
  QByteArray m_messageId;
  QByteArray m_headerSubject;
  QByteArray m_headerFrom;
  QByteArray m_headerTo;
  bool m_inHeader = false;
  QByteArray* m_headerField = nullptr;  // the field whose folded lines follow
};

}  // namespace platform
