#pragma once
// Asynchronous SMTP client (RFC 5321) on the main thread. Each protocol step is a request
// that the caller starts and whose completion arrives through onRequestDone with the
// request and an error code: 0 for success, the server's reply code (1..999) for a
// refusal, a TransportError (>= 10000) for socket, TLS, time-out and local failures.
#include <QByteArray>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

#include "SmtpMessage.h"
#include "SmtpReplyParser.h"
#include "TlsTransport.h"

namespace platform {

// Numbered as the mail manager's request names expect them.
enum class SmtpRequest : int {
  Connect = 0,
  Helo,
  MailFrom,
  Vrfy,
  RcptTo,
  Data,
  Quit,
  Rset,
  Open,
  Mail,
  Ehlo,
  Auth,
  StartTls,
  CalcMsgSize,
  MailFromSize,
  ToFile,
  Custom
};

enum class SmtpTlsMode { None, Implicit, Explicit };
enum class SmtpAuthMethod { None, Auto, Plain, Login, CramMd5 };
enum class SmtpConnectionState { Disconnected, Connecting, Ready, Busy };

class SmtpClient : public QObject {
  Q_OBJECT
 public:
  using TransportFactory = std::function<std::unique_ptr<MailTransport>()>;

  explicit SmtpClient(QObject* parent = nullptr);
  ~SmtpClient() override;

  // Connection settings.
  QString host;
  quint16 port = 25;
  QString userName;
  QString password;
  QString heloName;  // empty: this machine's host name
  SmtpAuthMethod authMethod = SmtpAuthMethod::Auto;
  SmtpTlsMode tlsMode = SmtpTlsMode::None;
  QSslConfiguration tlsConfiguration = QSslConfiguration::defaultConfiguration();
  int timeoutMs = 60000;  // per server answer

  // Envelope and content.
  QString sender;          // envelope sender (an address, optionally in "<>")
  QStringList recipients;  // envelope recipients (entries as in address lists)
  SmtpMessage message;
  SmtpMessageHooks hooks;

  // Replaces the socket (tests replay transcripts through a fake).
  void setTransportFactory(TransportFactory factory) { factory_ = std::move(factory); }

  // Requests; each one ends with exactly one onRequestDone.
  void connectToServer();
  void helo();
  void ehlo();
  void auth();
  void startTls();
  void mailFrom();
  void rcptTo();
  void data();
  void quit();
  // Writes the message exactly as built for DATA (built now when DATA has not run).
  void writeToFile(const QString& path);
  // Splits "a@x, B <b@y>; c@z" into envelope recipients (appended).
  void addRecipients(const QString& list);

  std::function<void(SmtpRequest request, int error)> onRequestDone;
  std::function<void(const QByteArray& line)> onCommand;  // sent lines, secrets masked
  std::function<void(const QByteArray& line)> onResponse;
  std::function<void(int error)> onSessionConnected;
  std::function<void(int error)> onSessionClosed;
  std::function<void(int error)> onTlsDone;

  SmtpConnectionState state() const { return state_; }
  int lastReplyCode() const { return lastReplyCode_; }
  QString errorMessage() const { return errorMessage_; }
  QStringList serverAuthMechanisms() const { return authMechs_; }
  bool serverOffersStartTls() const { return offersStartTls_; }
  bool isEncrypted() const { return transport_ && transport_->isEncrypted(); }
  QByteArray builtMessage() const { return built_; }

 private:
  bool begin(SmtpRequest rq);
  void send(const QByteArray& line, const QByteArray& logLine = QByteArray());
  void finish(int error);
  void finishLater(SmtpRequest rq, int error, const QString& text = QString());
  void fail(int error, const QString& text);
  void onData(const QByteArray& data);
  void handleReply(const SmtpReply& reply);
  void handleAuthReply(const SmtpReply& reply);
  void nextRecipient();
  bool ensureBuilt();
  void dropTransport();
  QByteArray localName() const;

  TransportFactory factory_;
  std::unique_ptr<MailTransport> transport_;
  SmtpReplyParser parser_;
  QTimer timer_;
  SmtpConnectionState state_ = SmtpConnectionState::Disconnected;
  bool pending_ = false;
  SmtpRequest current_ = SmtpRequest::Connect;
  int step_ = 0;
  int rcptIndex_ = 0;
  QList<QByteArray> rcptAddresses_;
  SmtpAuthMethod chosenAuth_ = SmtpAuthMethod::None;
  QStringList authMechs_;
  bool offersStartTls_ = false;
  int lastReplyCode_ = 0;
  QString errorMessage_;
  QByteArray built_;
};

// The mechanism Auto picks from the server's list; None when nothing fits.
SmtpAuthMethod chooseSmtpAuth(const QStringList& serverMechanisms, bool encrypted);

}  // namespace platform
