#pragma once
// Asynchronous SMTP client (RFC 5321) on the main thread. Each protocol step is a request
// that the caller starts and whose completion arrives through onRequestDone with the
// request and an error code: 0 for success, the server's reply code (1..999) for a
// refusal, a TransportError (>= 10000) for socket, TLS, time-out and local failures.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include "MailClientBase.h"
#include "SmtpMessage.h"
#include "SmtpReplyParser.h"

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
using SmtpConnectionState = MailConnectionState;

class SmtpClient : public MailClientBase {
  Q_OBJECT
 public:
  explicit SmtpClient(QObject* parent = nullptr);

  // Connection settings beside those of every mail client.
  QString heloName;  // empty: this machine's host name
  SmtpAuthMethod authMethod = SmtpAuthMethod::Auto;
  SmtpTlsMode tlsMode = SmtpTlsMode::None;

  // Envelope and content.
  QString sender;          // envelope sender (an address, optionally in "<>")
  QStringList recipients;  // envelope recipients (entries as in address lists)
  SmtpMessage message;
  SmtpMessageHooks hooks;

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
  std::function<void(const QByteArray& line)> onResponse;

  int lastReplyCode() const { return m_lastReplyCode; }
  QStringList serverAuthMechanisms() const { return m_authMechs; }
  bool serverOffersStartTls() const { return m_offersStartTls; }
  bool isEncrypted() const { return m_transport && m_transport->isEncrypted(); }
  QByteArray builtMessage() const { return m_built; }

 private:
  void requestDone(int request, int error) override;
  void received(const QByteArray& data) override;
  void clearParser() override { m_parser.clear(); }
  bool implicitTls() const override { return tlsMode == SmtpTlsMode::Implicit; }

  SmtpRequest current() const { return SmtpRequest(m_current); }
  bool begin(SmtpRequest rq);
  void handleReply(const SmtpReply& reply);
  void handleAuthReply(const SmtpReply& reply);
  void nextRecipient();
  bool ensureBuilt();
  QByteArray localName() const;

  SmtpReplyParser m_parser;
  int m_step = 0;
  int m_rcptIndex = 0;
  QList<QByteArray> m_rcptAddresses;
  SmtpAuthMethod m_chosenAuth = SmtpAuthMethod::None;
  QStringList m_authMechs;
  bool m_offersStartTls = false;
  int m_lastReplyCode = 0;
  QByteArray m_built;
};

// The mechanism Auto picks from the server's list; None when nothing fits.
SmtpAuthMethod chooseSmtpAuth(const QStringList& serverMechanisms, bool encrypted);

}  // namespace platform
