#include "ICSHelp.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimeZone>

#include "ApplicationUtils.h"
#include "DataRoot.h"
#include "DateUtils.h"
#include "ProtocolUtils.h"
#include "SmtpMime.h"

using platform::SmtpClient;
using platform::SmtpRequest;

namespace {

void Protocol(TProtocolType Type, const QString& Text) {
  ProtocolManager->SendToMainThread(Type, Text);
}

bool AdminMode() {
  return ApplicationManager->IsAdminModus();
}
bool MakerMachineMode() {
  return ApplicationManager->IsTeamHarlenzRechner();
}

quint16 PortOf(const QString& Port, quint16 Default) {
  bool ok = false;
  const uint p = Port.trimmed().toUInt(&ok);
  return ok && p > 0 && p < 65536 ? quint16(p) : Default;
}

// The entries between ";" separators; a final ";" adds nothing.
QStringList FileList(const QString& Attachments) {
  QStringList out;
  for (const QString& f : Attachments.split(u';'))
    if (!f.trimmed().isEmpty()) out.append(f.trimmed());
  return out;
}

void DisposeClient(SmtpClient*& Cli) {
  if (!Cli) return;
  Cli->onRequestDone = nullptr;
  Cli->onSessionConnected = nullptr;
  Cli->onSessionClosed = nullptr;
  Cli->onTlsDone = nullptr;
  Cli->onBgException = nullptr;
  Cli->hooks = platform::SmtpMessageHooks();
  // Possibly inside one of the client's own events right now.
  Cli->deleteLater();
  Cli = nullptr;
}

}  // namespace

void LoadMailTlsSettings(platform::TlsContext& Context) {
  Context.cipherList = platform::deploymentSetting(QStringLiteral("TlsCipherList"), QString());
  const QString verify = platform::deploymentSetting(QStringLiteral("TlsVerifyPeer"), QStringLiteral("1"));
  Context.verifyPeer =
      !(verify == QLatin1String("0") || verify.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
  Context.keyPassPhrase = platform::deploymentSetting(QStringLiteral("TlsKeyPassPhrase"), QString());
}

qint64 MaxMailBytesSetting() {
  const qint64 bytes =
      platform::deploymentSetting(QStringLiteral("MaxMailBytes"), QStringLiteral("104857600")).toLongLong();
  return bytes > 0 ? bytes : 104857600;
}

int MaxMailSecondsSetting() {
  const int seconds =
      platform::deploymentSetting(QStringLiteral("MaxMailSeconds"), QStringLiteral("600")).toInt();
  return seconds > 0 ? seconds : 600;
}

TICSMailManager::TICSMailManager(QObject* AOwner)
    : SslContext(std::make_unique<platform::TlsContext>()),
      FContext(std::make_unique<QObject>()),
      FOwner(AOwner) {}

TICSMailManager::~TICSMailManager() {
  DisposeClient(HtmlSmtpCli);
  DisposeClient(SslHtmlSmtpCli);
  DisposePop3Clients();
}

QByteArray TICSMailManager::SmtpRequestName(int RqType) {
  static const char* const names[] = {
      "smtpConnect",  "smtpHelo",        "smtpMailFrom",     "smtpVrfy",   "smtpRcptTo", "smtpData",
      "smtpQuit",     "smtpRset",        "smtpOpen",         "smtpMail",   "smtpEhlo",   "smtpAuth",
      "smtpStartTls", "smtpCalcMsgSize", "smtpMailFromSIZE", "smtpToFile", "smtpCustom"};
  if (RqType < 0 || RqType > 16) return "unknown smtpResult!";
  return names[RqType];
}

QByteArray TICSMailManager::Pop3RequestName(int RqType) {
  static const char* const names[] = {
      "pop3Connect", "pop3User",     "pop3Pass", "pop3RPop",     "pop3Quit",  "pop3Stat",
      "pop3List",    "pop3Retr",     "pop3Top",  "pop3Dele",     "pop3Noop",  "pop3Last",
      "pop3RSet",    "pop3Uidl",     "pop3APop", "pop3Open",     "pop3Auth",  "pop3OpenEx",
      "pop3Login",   "pop3UserPass", "pop3Capa", "pop3StartTls", "pop3Custom"};
  if (RqType < 0 || RqType > 22) return "unknown Pop3Request!";
  return names[RqType];
}

QString TICSMailManager::TlsFolder() const {
  return ProgramFolder.isEmpty() ? ApplicationPath() : ProgramFolder;
}

void TICSMailManager::PrepareMailTls() {
  LoadMailTlsSettings(*SslContext);
  SslContext->materialFolder = TlsFolder();
  for (const QString& problem : SslContext->prepare()) Protocol(ptException, problem);
}

void TICSMailManager::ShowTestMessage(const QString& Text, bool Success) {
  if (OnVerbindungstestMessage) {
    OnVerbindungstestMessage(Text, Success);
    return;
  }
  Protocol(Success ? ptInfo : ptError, Text);
}

void TICSMailManager::SmtpState(const QByteArray& Name, int Error) {
  if (OnSmtpStateEvent) OnSmtpStateEvent(this, Name, Error);
}

bool TICSMailManager::WaitForRunningSend(bool Tls) {
  QElapsedTimer elapsed;
  elapsed.start();
  const TSmtpGlobalResult& state = Tls ? SmtpSSLGlobalResult : SmtpGlobalResult;
  while (state == SmtpGlobalResultStart) {
    if (elapsed.elapsed() >= SendWaitLimitMs) return false;
    WaitWithMessages(qMin<qint64>(1000, SendWaitLimitMs - elapsed.elapsed()));
    Protocol(ptSocket, Tls ? QStringLiteral("ssl smtp wait... smtp is in work")
                           : QStringLiteral("smtp wait... smtp is in work"));
  }
  return true;
}

SmtpClient* TICSMailManager::NewSmtpClient(bool Tls) {
  SmtpClient*& slot = Tls ? SslHtmlSmtpCli : HtmlSmtpCli;
  DisposeClient(slot);
  slot = new SmtpClient(FOwner);
  SmtpClient* cli = slot;
  if (TransportFactory) cli->setTransportFactory(TransportFactory);
  cli->onSessionConnected = [](int e) {
    Protocol(ptSocket, QStringLiteral("SMTP OnSessionConnected, ") + QString::number(e));
  };
  cli->onSessionClosed = [](int e) {
    Protocol(ptSocket, QStringLiteral("SMTP OnSessionClosed, ") + QString::number(e));
  };
  if (Tls) {
    cli->onTlsDone = [](int e) {
      Protocol(ptSocket, QStringLiteral("SMTP OnSslHandshakeDone, ") + QString::number(e));
    };
    WireSslMessageEvents(cli);
    EhloCount = 0;
  }
  FSmtpBgFailed[Tls] = false;
  cli->onBgException = [this, Tls](const QString& text) { OnSmtpBgException(Tls, text); };
  cli->onRequestDone = [this, Tls](SmtpRequest rq, int e) { OnSmtpRequestDone(Tls, rq, e); };
  cli->hooks.processHeader = [this](QList<QByteArray>& lines) { ProcessHeader(lines); };
  return cli;
}

void TICSMailManager::ProcessHeader(QList<QByteArray>& Lines) {
  if (GlobalZustellbestätigung) Lines << "Return-Receipt-To: " + GlobalZustellbestätigungMailadresse;
  if (GlobalLesebestätigung) Lines << "Disposition-Notification-To: " + GlobalLesebestätigungMailadresse;
}

void TICSMailManager::WireSslMessageEvents(SmtpClient* Cli) {
  Cli->hooks.attachContentType = [](const QString& file, QByteArray& type, bool& noEncoding) {
    if (QFileInfo(file).suffix().compare(QLatin1String("ics"), Qt::CaseInsensitive) == 0) {
      type = "application/ics; charset=\"utf-8\"";
      noEncoding = true;
    }
  };
  Cli->hooks.getData = [this](int lineNo, QByteArray& line, bool inHeader) {
    if (AdminMode()) {
      Protocol(ptInfo, QStringLiteral("OnSmtpClientOnGetData... ") + QString::number(lineNo));
      Protocol(ptInfo, QStringLiteral("OnSmtpClientOnGetData... ") + QString::fromUtf8(line));
    }
    // Only header lines: a mail text that quotes such lines must stay as it is.
    if (!inHeader) return;
    if (line.contains("Content-Type:")) {
      IsImage = line.mid(line.indexOf(':') + 1).contains("image/png");
      if (IsImage) ++ImageCounter;
    } else if (line.contains("Content-Disposition:") && IsImage) {
      const QByteArray n = QByteArray::number(ImageCounter);
      line = "Content-Disposition:\r\nContent-Id: <image" + n + ".png@" + n + ">";
    }
  };
  Cli->hooks.headerLine = [](const QByteArray& line) {
    if (MakerMachineMode()) Protocol(ptInfo, QStringLiteral("OnHeaderLine... ") + QString::fromUtf8(line));
  };
  Cli->hooks.attachHeader = [](const QList<QByteArray>& lines) {
    if (!MakerMachineMode()) return;
    for (const QByteArray& l : lines)
      Protocol(ptSocket, QStringLiteral("HdrLines[i]... ") + QString::fromUtf8(l));
  };
}

bool TICSMailManager::ICSSendAnyMailEx(const QString& UserName, const QString& UserPassword,
                                       const QString& SMTPHost, const QString& SMTPPort,
                                       const QString& SenderName, const QString& SenderEmail,
                                       const QString& Recipients, const QString& CCs, const QString& BCCs,
                                       const QString& Subject, const QString& PlaintText,
                                       const QString& HtmlText, const QString& Attachments, bool UseHTML,
                                       bool UseSSL, bool IsVCalendar, int Priority,
                                       const QString& SaveFileName, TOnSmtpStateEvent aOnSmtpStateEvent,
                                       TOnSmtpReady aOnReadySMTP, bool MailMessage) {
  OnSmtpStateEvent = std::move(aOnSmtpStateEvent);
  OnReadySMTP = std::move(aOnReadySMTP);
  // Every caller sends over TLS; there is no clear-text path for this send.
  if (!UseSSL) return false;
  return ICSSendMailExSSL(UserName, UserPassword, SMTPHost, SMTPPort, SenderName, SenderEmail, Recipients,
                          CCs, BCCs, Subject, PlaintText, HtmlText, Attachments, UseHTML, IsVCalendar,
                          Priority, SaveFileName, MailMessage);
}

bool TICSMailManager::ICSSendMailExSSL(const QString& UserName, const QString& UserPassword,
                                       const QString& SMTPHost, const QString& SMTPPort,
                                       const QString& SenderName, const QString& SenderEmail,
                                       const QString& Recipients, const QString& CCs, const QString& BCCs,
                                       const QString& Subject, const QString& PlainText,
                                       const QString& HtmlText, const QString& Attachments, bool UseHTML,
                                       bool IsVCalendar, int Priority, const QString& SaveFileName,
                                       bool MailMessage) {
  Protocol(ptSocket, QStringLiteral("TICSMailManager.ICSSendMailExSSL..."));
  if (!WaitForRunningSend(true)) return false;

  GlobalZustellbestätigung = false;
  GlobalLesebestätigung = false;
  GlobalZustellbestätigungMailadresse.clear();
  GlobalLesebestätigungMailadresse.clear();
  IsImage = false;
  ImageCounter = 0;

  SmtpClient* cli = NewSmtpClient(true);
  SmtpSSLGlobalResult = SmtpGlobalResultNone;
  EhloCount = 0;
  cli->message.xMailer =
      QStringLiteral("Velmora Mail") + (MailMessage ? QStringLiteral(" / MailMessage") : QString());
  cli->host = SMTPHost;
  cli->port = PortOf(SMTPPort, 465);
  cli->userName = UserName;
  cli->password = UserPassword;
  if (Priority == 1)
    cli->message.priority = platform::SmtpPriority::High;
  else
    cli->message.priority = platform::SmtpPriority::Normal;
  cli->sender = SenderName;
  cli->message.from = SenderEmail;
  cli->recipients.clear();
  cli->addRecipients(Recipients);
  cli->addRecipients(CCs);
  cli->addRecipients(BCCs);
  cli->message.to = Recipients;
  cli->message.cc = CCs;
  cli->message.subject = Subject;
  cli->message.attachments = FileList(Attachments);
  GlobalSaveFileName = SaveFileName;
  cli->authMethod = platform::SmtpAuthMethod::Auto;
  cli->tlsMode = platform::SmtpTlsMode::Implicit;
  PrepareMailTls();
  cli->tlsConfiguration = SslContext->configuration();
  if (IsVCalendar) {
    cli->message.calendar = true;
    cli->message.contentType = platform::SmtpContentType::Plain;
  } else {
    cli->message.contentType = UseHTML ? platform::SmtpContentType::Html : platform::SmtpContentType::Plain;
  }
  cli->message.htmlText = HtmlText;
  cli->message.plainText = PlainText;
  SmtpSSLGlobalResult = SmtpGlobalResultStart;
  cli->connectToServer();
  return true;
}

bool TICSMailManager::ICSSendAnyMail(
    const QString& UserName, const QString& UserPassword, const QString& SMTPHost, const QString& SMTPPort,
    const QString& SenderName, const QString& SenderEmail, const QString& RecipientAddress,
    const QString& Subject, const QString& Body, const QString& Attachments, bool UseHTML, bool UseSSL,
    const QString& SaveFileName, const QString& CCs, const QString& BCCs, TOnSmtpStateEvent aOnSmtpStateEvent,
    bool Zustellbestätigung, bool Lesebestätigung, const QByteArray& ZustellbestätigungMailadresse,
    const QByteArray& LesebestätigungMailadresse, bool MailMessage) {
  OnSmtpStateEvent = std::move(aOnSmtpStateEvent);
  if (UseSSL)
    return ICSSendMailSSL(UserName, UserPassword, SMTPHost, SMTPPort, SenderName, SenderEmail,
                          RecipientAddress, Subject, Body, Attachments, UseHTML, SaveFileName, CCs, BCCs,
                          Zustellbestätigung, Lesebestätigung, ZustellbestätigungMailadresse,
                          LesebestätigungMailadresse, MailMessage);
  return ICSSendMail(UserName, UserPassword, SMTPHost, SMTPPort, SenderName, SenderEmail, RecipientAddress,
                     Subject, Body, Attachments, UseHTML, SaveFileName, CCs, BCCs, Zustellbestätigung,
                     Lesebestätigung, ZustellbestätigungMailadresse, LesebestätigungMailadresse);
}

bool TICSMailManager::ICSSendMailSSL(const QString& UserName, const QString& UserPassword,
                                     const QString& SMTPHost, const QString& SMTPPort,
                                     const QString& SenderName, const QString& SenderEmail,
                                     const QString& RecipientAddress, const QString& Subject,
                                     const QString& Body, const QString& Attachments, bool /*UseHTML*/,
                                     const QString& SaveFileName, const QString& CCs, const QString& BCCs,
                                     bool Zustellbestätigung, bool Lesebestätigung,
                                     const QByteArray& ZustellbestätigungMailadresse,
                                     const QByteArray& LesebestätigungMailadresse, bool MailMessage) {
  if (!WaitForRunningSend(true)) return false;
  GlobalZustellbestätigung = Zustellbestätigung;
  GlobalLesebestätigung = Lesebestätigung;
  GlobalZustellbestätigungMailadresse = ZustellbestätigungMailadresse;
  GlobalLesebestätigungMailadresse = LesebestätigungMailadresse;
  IsImage = false;
  ImageCounter = 0;

  SmtpClient* cli = NewSmtpClient(true);
  SmtpSSLGlobalResult = SmtpGlobalResultNone;
  cli->message.xMailer =
      QStringLiteral("Velmora Mail") + (MailMessage ? QStringLiteral(" / MailMessage") : QString());
  cli->host = SMTPHost;
  cli->port = PortOf(SMTPPort, 465);
  cli->userName = UserName;
  cli->password = UserPassword;
  cli->sender = SenderEmail;
  cli->message.from = SenderName;
  cli->message.to = RecipientAddress;
  cli->message.cc = CCs;
  cli->message.subject = Subject;
  cli->addRecipients(RecipientAddress);
  cli->addRecipients(CCs);
  cli->addRecipients(BCCs);
  cli->message.attachments = FileList(Attachments);
  cli->authMethod = platform::SmtpAuthMethod::Auto;
  cli->tlsMode = platform::SmtpTlsMode::Implicit;
  PrepareMailTls();
  cli->tlsConfiguration = SslContext->configuration();
  cli->message.contentType = platform::SmtpContentType::Html;
  cli->message.htmlText = Body;
  cli->message.priority = platform::SmtpPriority::Normal;
  GlobalSaveFileName = SaveFileName;
  SmtpSSLGlobalResult = SmtpGlobalResultStart;
  cli->connectToServer();
  return true;
}

bool TICSMailManager::ICSSendMail(const QString& UserName, const QString& UserPassword,
                                  const QString& SMTPHost, const QString& SMTPPort, const QString& SenderName,
                                  const QString& SenderEmail, const QString& RecipientAddress,
                                  const QString& Subject, const QString& Body, const QString& Attachments,
                                  bool UseHTML, const QString& /*SaveFileName*/, const QString& CCs,
                                  const QString& BCCs, bool Zustellbestätigung, bool Lesebestätigung,
                                  const QByteArray& ZustellbestätigungMailadresse,
                                  const QByteArray& LesebestätigungMailadresse) {
  if (!WaitForRunningSend(false)) return false;
  GlobalZustellbestätigung = Zustellbestätigung;
  GlobalLesebestätigung = Lesebestätigung;
  GlobalZustellbestätigungMailadresse = ZustellbestätigungMailadresse;
  GlobalLesebestätigungMailadresse = LesebestätigungMailadresse;

  SmtpClient* cli = NewSmtpClient(false);
  SmtpGlobalResult = SmtpGlobalResultNone;
  cli->message.xMailer = QStringLiteral("Velmora Mail");
  cli->host = SMTPHost;
  cli->port = PortOf(SMTPPort, 25);
  cli->userName = UserName;
  cli->password = UserPassword;
  cli->sender = SenderEmail;
  cli->message.from = SenderName;
  cli->message.to = RecipientAddress;
  cli->message.cc = CCs;
  cli->message.subject = Subject;
  cli->addRecipients(RecipientAddress);
  cli->addRecipients(CCs);
  cli->addRecipients(BCCs);
  cli->message.attachments = FileList(Attachments);
  cli->authMethod = platform::SmtpAuthMethod::Auto;
  cli->tlsMode = platform::SmtpTlsMode::None;
  if (UseHTML) {
    cli->message.contentType = platform::SmtpContentType::Html;
    cli->message.htmlText = Body;
  } else {
    cli->message.contentType = platform::SmtpContentType::Plain;
    cli->message.plainText = Body;
  }
  cli->message.priority = platform::SmtpPriority::Normal;
  SmtpGlobalResult = SmtpGlobalResultStart;
  cli->connectToServer();
  return true;
}

void TICSMailManager::VerbindungstestSmtp(const QByteArray& UserName, const QByteArray& Password,
                                          const QByteArray& EmilAdress, const QByteArray& SmtpServer,
                                          const QByteArray& SmtpPort, bool UseSSL) {
  SmtpVerbindungsTest = true;
  SmtpClient* cli = NewSmtpClient(UseSSL);
  cli->host = QString::fromUtf8(SmtpServer);
  cli->port = PortOf(QString::fromUtf8(SmtpPort), UseSSL ? 465 : 25);
  cli->sender = QString::fromUtf8(UserName);
  cli->message.from = QString::fromUtf8(EmilAdress);
  cli->authMethod = platform::SmtpAuthMethod::Auto;
  cli->userName = QString::fromUtf8(UserName);
  cli->password = QString::fromUtf8(Password);
  cli->message.priority = platform::SmtpPriority::Normal;
  cli->recipients.clear();
  if (UseSSL) {
    EhloCount = 0;
    cli->tlsMode = platform::SmtpTlsMode::Implicit;
    PrepareMailTls();
    cli->tlsConfiguration = SslContext->configuration();
    SmtpSSLGlobalResult = SmtpGlobalResultStart;
  } else {
    cli->tlsMode = platform::SmtpTlsMode::None;
    SmtpGlobalResult = SmtpGlobalResultStart;
  }
  cli->connectToServer();
}

void TICSMailManager::SaveMailSSL() {
  if (!SslHtmlSmtpCli) return;
  Protocol(ptSocket, QStringLiteral("SMTP OnSmtpClientBeforeOutStreamFree"));
  SslHtmlSmtpCli->writeToFile(GlobalSaveFileName);
}

void TICSMailManager::OnSmtpBgException(bool Tls, const QString& Text) {
  Protocol(ptException, QStringLiteral("SMTP OnBgException ") + Text);
  (Tls ? SmtpSSLGlobalResult : SmtpGlobalResult) = SmtpGlobalResultNone;
  if (SmtpVerbindungsTest)
    ShowTestMessage(QStringLiteral("Smtp-Verbindungstest ist fehlgeschlagen!\r\n0 / ") + Text, false);
  SmtpVerbindungsTest = false;
  FSmtpBgFailed[Tls] = true;
}

void TICSMailManager::OnSmtpRequestDone(bool Tls, SmtpRequest Rq, int Error) {
  // One client class serves both paths. They keep their own client and state and log their
  // own texts; only a TLS send reports the accepted mail and may keep a copy of it.
  SmtpClient* const& slot = Tls ? SslHtmlSmtpCli : HtmlSmtpCli;
  TSmtpGlobalResult& result = Tls ? SmtpSSLGlobalResult : SmtpGlobalResult;
  SmtpClient* cli = slot;
  if (!cli) return;
  const QByteArray name = SmtpRequestName(int(Rq));
  if (Rq == SmtpRequest::ToFile && Error != 0) {
    // The server has the message already; a failed copy must not make it look unsent.
    Protocol(ptError, QStringLiteral("TICSMailManager.SaveMailSSL... ") + cli->errorMessage());
    Error = 0;
  }
  // Socket, TLS and time-out failures (10000 and above) end the send as failures too, so
  // that the outbox keeps the mail and the state leaves "started".
  if (Error != 0 && FSmtpBgFailed[Tls]) {
    // The link broke inside the session: already reported, and the state stays as the
    // failure left it. The send still fails, so the outbox keeps the mail.
    Protocol(ptError, QStringLiteral("RequestDone Rq = ") + QString::number(int(Rq)) +
                          QStringLiteral(", Error = ") + cli->errorMessage());
    SmtpState(name, Error);
    return;
  }
  if (Error != 0) {
    result = SmtpGlobalResultError;
    const QString rq = QString::number(int(Rq));
    Protocol(ptError, Tls ? QStringLiteral("TICSMailManager.OnSslSmtpClientRequestDone Rq = ") + rq +
                                QStringLiteral(" Error = ") + cli->errorMessage()
                          : QStringLiteral("RequestDone Rq = ") + rq + QStringLiteral(", Error = ") +
                                cli->errorMessage());
    SmtpState(name, Error);
    if (SmtpVerbindungsTest)
      ShowTestMessage((Tls ? QStringLiteral("SMTP-Verbindungstest ist fehlgeschlagen!\r\n")
                           : QStringLiteral("Smtp-Verbindungstest ist fehlgeschlagen!\r\n")) +
                          QString::number(Error) + QStringLiteral(" / ") + cli->errorMessage(),
                      false);
    SmtpVerbindungsTest = false;
    if (Tls && slot == cli) cli->quit();
    return;
  }
  Protocol(ptSocket, QStringLiteral("RequestDone Rq = ") + QString::fromLatin1(name));
  SmtpState(name, Error);
  if (slot != cli) return;  // a handler started another send
  switch (Rq) {
    case SmtpRequest::Connect:
      result = SmtpGlobalResultStart;
      cli->ehlo();
      break;
    case SmtpRequest::Helo:
    case SmtpRequest::Auth:
      cli->mailFrom();
      break;
    case SmtpRequest::MailFrom:
      if (SmtpVerbindungsTest) {
        SmtpVerbindungsTest = false;
        ShowTestMessage(QStringLiteral("Smtp-Verbindungstest ist erfolgreich"), true);
        cli->quit();
      } else {
        cli->rcptTo();
      }
      break;
    case SmtpRequest::RcptTo:
      cli->data();
      break;
    case SmtpRequest::Data:
      if (!Tls) {
        result = SmtpGlobalResultQuit;
        cli->quit();
        break;
      }
      if (OnReadySMTP) OnReadySMTP(cli);
      if (slot != cli) return;
      if (!GlobalSaveFileName.isEmpty())
        SaveMailSSL();
      else
        cli->quit();
      break;
    case SmtpRequest::Quit:
      // A plain session ended by a connection test counts as done too, so that the next
      // plain send is not held back.
      if (Tls || result == SmtpGlobalResultStart) result = SmtpGlobalResultQuit;
      SmtpVerbindungsTest = false;
      Protocol(ptSocket, Tls ? QStringLiteral("SMTP done...") : QStringLiteral("Smtp done..."));
      break;
    case SmtpRequest::Ehlo:
      if (Tls) ++EhloCount;
      if (Tls && cli->tlsMode == platform::SmtpTlsMode::Explicit && EhloCount == 1)
        cli->startTls();
      else
        cli->auth();
      break;
    case SmtpRequest::StartTls:
      cli->ehlo();
      break;
    case SmtpRequest::ToFile:
      cli->quit();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------
// Mail date texts

namespace {

const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";

int NumAt(const QString& s, int pos1, int len) {
  // 1-based positions as the date formats are described; text other than digits reads as 0
  // (a sign too: "-070" is no year).
  const QString digits = s.mid(pos1 - 1, len).trimmed();
  if (digits.isEmpty()) return 0;
  for (QChar c : digits)
    if (c < u'0' || c > u'9') return 0;
  return digits.toInt();
}

int MonthAt(const QString& s, int pos1) {
  const QByteArray name = s.mid(pos1 - 1, 3).toLatin1();
  if (name.size() != 3) return 0;
  const int idx = QByteArray(kMonths).indexOf(name);
  return idx >= 0 && idx % 3 == 0 ? idx / 3 + 1 : 0;
}

// The offset in minutes of the "+hhmm"/"-hhmm" zone whose sign stands at Pos (0-based); 0
// without one, or when it is out of range (hours above 23, minutes above 59): the time is
// then taken as UTC rather than moved by a nonsense amount.
int ZoneOffset(const QString& s, int Pos) {
  if (Pos >= s.size() || (s[Pos] != u'+' && s[Pos] != u'-')) return 0;
  const int h = NumAt(s, Pos + 2, 2), m = NumAt(s, Pos + 4, 2);
  if (h < 0 || h > 23 || m < 0 || m > 59) return 0;
  return (s[Pos] == u'-' ? -1 : 1) * (h * 60 + m);
}

// A UTC wall time as local day count, with the zone rules valid at that date.
double UtcToLocal(const QDate& d, const QTime& t) {
  const QDateTime utc(d, t, Qt::UTC);
  return DayCountOfDateTime(utc.toLocalTime());
}

double Rfc1123(const QString& s) {
  const int day = NumAt(s, 6, 2);
  const int month = MonthAt(s, 9);
  const int year = NumAt(s, 13, 4);
  const QDate d(year, month, day);
  if (!d.isValid()) return 0;
  const QTime t = QTime::fromString(s.mid(17, 8), QStringLiteral("HH:mm:ss"));
  if (!t.isValid()) return 0;
  const int offset = ZoneOffset(s, 26);
  const QDateTime utc = QDateTime(d, t, Qt::UTC).addSecs(-qint64(offset) * 60);
  return UtcToLocal(utc.date(), utc.time());
}

double Rfc3339(const QString& s) {
  if (s.size() == 8) {
    const QTime t = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
    return t.isValid() ? t.msecsSinceStartOfDay() / 86400000.0 : 0;
  }
  QString text = s;
  text.replace(u',', u'.');
  QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!dt.isValid()) return 0;
  if (dt.timeSpec() != Qt::LocalTime) dt = dt.toLocalTime();
  return DayCountOfDateTime(dt);
}

}  // namespace

double TICSMailManager::ConvertMailDateToDate(const QString& DateStr) const {
  QString s = DateStr.trimmed();
  if (s.isEmpty()) return 0;
  if (!s[0].isDigit()) {
    // A one-digit day ("Mon, 5 Dec ...") is valid mail syntax; widen it for the fixed positions.
    if (s.size() > 6 && s[5].isDigit() && s[6] == u' ') s.insert(5, u'0');
    double r = Rfc1123(s);
    if (r < 1) r = Rfc3339(s);
    return r;
  }
  if (s.size() < 17) return 0;
  if (s.size() > 1 && s[1] == u' ') s.prepend(u'0');
  const QDate d(NumAt(s, 8, 4), MonthAt(s, 4), NumAt(s, 1, 2));
  if (!d.isValid()) return 0;
  QTime t(0, 0, 0);
  if (s.size() >= 20) {
    const int h = NumAt(s, 13, 2), m = NumAt(s, 16, 2), sec = NumAt(s, 19, 2);
    if (QTime::isValid(h, m, sec)) t = QTime(h, m, sec);
  }
  if (s.size() < 26) return DayCountOfDateTime(QDateTime(d, t));
  QDateTime wall(d, t, Qt::UTC);
  wall = wall.addSecs(-qint64(ZoneOffset(s, 21)) * 60);
  return UtcToLocal(wall.date(), wall.time());
}

QString TICSMailManager::ConvertDateToMailDate(double aDateTime) const {
  const QDateTime dt = DateTimeOfDayCount(aDateTime);
  if (!dt.isValid()) return QString();
  const QDate d = dt.date();
  const QTime t = dt.time();
  return QStringLiteral("%1, %2 %3 %4 %5:%6:%7")
      .arg(QLatin1String(platform::kEnglishDayNames[d.dayOfWeek() - 1]))
      .arg(d.day(), 2, 10, QLatin1Char('0'))
      .arg(QLatin1String(platform::kEnglishMonthNames[d.month() - 1]))
      .arg(d.year(), 4, 10, QLatin1Char('0'))
      .arg(t.hour(), 2, 10, QLatin1Char('0'))
      .arg(t.minute(), 2, 10, QLatin1Char('0'))
      .arg(t.second(), 2, 10, QLatin1Char('0'));
}

TICSMailManager* ICSMailManager = nullptr;
