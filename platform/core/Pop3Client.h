#pragma once
// Asynchronous POP3 client (RFC 1939) on the main thread, plain or with implicit TLS. Each
// command is a request whose completion arrives through onRequestDone with an error code:
// 0 for "+OK", 500 for "-ERR" (text in errorMessage()), a TransportError (>= 10000) for
// socket, TLS, time-out and local failures.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "Pop3ReplyParser.h"
#include "TlsTransport.h"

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
enum class Pop3ConnectionState { Disconnected, Connecting, Ready, Busy };

constexpr int kPop3ErrNegative = 500;

class Pop3Client : public QObject {
  Q_OBJECT
 public:
  using TransportFactory = std::function<std::unique_ptr<MailTransport>()>;

  explicit Pop3Client(QObject* parent = nullptr);
  ~Pop3Client() override;

  QString host;
  quint16 port = 110;
  QString userName;
  QString password;
  Pop3TlsMode tlsMode = Pop3TlsMode::None;
  QSslConfiguration tlsConfiguration = QSslConfiguration::defaultConfiguration();
  int timeoutMs = 60000;

  void setTransportFactory(TransportFactory factory) { factory_ = std::move(factory); }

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
  std::function<void(const QByteArray& line)> onCommand;  // sent lines, password masked
  std::function<void(int error)> onSessionConnected;
  std::function<void(int error)> onSessionClosed;
  std::function<void(int error)> onTlsDone;
  std::function<void(int msgNum, qint64 size)> onListLine;
  std::function<void(int msgNum, const QByteArray& uidl)> onUidlLine;
  std::function<void(int msgNum)> onMessageBegin;
  std::function<void(const QByteArray& line)> onMessageLine;
  std::function<void(int msgNum)> onMessageEnd;

  Pop3ConnectionState state() const { return state_; }
  QString errorMessage() const { return errorMessage_; }
  QByteArray lastResponse() const { return lastResponse_; }
  // STAT results.
  int msgCount() const { return msgCount_; }
  qint64 msgSize() const { return msgSize_; }
  // The message of the last LIST/UIDL/RETR/DELE with one number, and its values.
  int msgNum() const { return msgNum_; }
  qint64 msgListSize() const { return msgListSize_; }
  QByteArray msgUidl() const { return msgUidl_; }
  // The Message-ID header of the last RETR (unfolded, trimmed).
  QByteArray messageId() const { return messageId_; }

 private:
  bool begin(Pop3Request rq, bool multiline);
  void send(const QByteArray& line, const QByteArray& logLine = QByteArray());
  void finish(int error);
  void finishLater(Pop3Request rq, int error, const QString& text);
  void fail(int error, const QString& text);
  void onData(const QByteArray& data);
  void handleStatus(const QByteArray& line, bool positive);
  void handleLine(const QByteArray& line);
  void dropTransport();

  TransportFactory factory_;
  std::unique_ptr<MailTransport> transport_;
  Pop3ReplyParser parser_;
  QTimer timer_;
  Pop3ConnectionState state_ = Pop3ConnectionState::Disconnected;
  bool pending_ = false;
  Pop3Request current_ = Pop3Request::Connect;
  QString errorMessage_;
  QByteArray lastResponse_;
  int msgCount_ = 0;
  qint64 msgSize_ = 0;
  int msgNum_ = 0;
  qint64 msgListSize_ = 0;
  QByteArray msgUidl_;
  QByteArray messageId_;
  bool inHeader_ = false;
  bool inMessageId_ = false;
};

}  // namespace platform
