#pragma once
// The mail manager object of a program: sends mail over SMTP and fetches and deletes mail
// over POP3, with one TLS context shared by all its connections, and the mail-date texts.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "Pop3Client.h"
#include "SmtpClient.h"
#include "TlsContext.h"

class QFile;
class TPop3Mail;

enum TSmtpGlobalResult : int {
  SmtpGlobalResultNone = 0,
  SmtpGlobalResultStart = 1,
  SmtpGlobalResultQuit = 2,
  SmtpGlobalResultError = 3,
};

class TICSMailManager;

using TOnSmtpStateEvent =
    std::function<void(TICSMailManager* Sender, const QByteArray& StateText, int Error)>;
using TOnSmtpReady = std::function<void(platform::SmtpClient* Sender)>;
// What the program shows the user at the end of a connection test.
using TOnVerbindungstestMessage = std::function<void(const QString& Text, bool Success)>;

using TOnReadyDownloadMails = std::function<void(TICSMailManager* Sender)>;
using TOnDownloadMail =
    std::function<void(TICSMailManager* Sender, TPop3Mail* Pop3Mail, platform::Pop3Client* Pop3Cli)>;
using TOnInfoMailsOfServer =
    std::function<void(TICSMailManager* Sender, const QByteArray& UserName, int MailsCount)>;
using TOnDownloadMailsCount = std::function<void(TICSMailManager* Sender, int MailsCount)>;
using TOnDownloadMailsNext = std::function<void(TICSMailManager* Sender, int MailIndex, int MailsCount)>;
using TOnMailExist =
    std::function<bool(TICSMailManager* Sender, const QByteArray& UserName, const QString& UIDL)>;

// One UIDL of the server's listing and whether that mail is stored here already.
struct TPop3IdEntry {
  int MsgNum = 0;
  QByteArray Uidl;
  bool Stored = false;
};

// Reads the settings TlsCipherList, TlsVerifyPeer (default on) and TlsKeyPassPhrase into a
// context; every TLS user of the program (SMTP, POP3, IMAP) reads the same values.
void LoadMailTlsSettings(platform::TlsContext& Context);
// The bounds of one fetched message shared by POP3 and IMAP: the settings "MaxMailBytes"
// (default 100 MiB) and "MaxMailSeconds" (default 600).
qint64 MaxMailBytesSetting();
int MaxMailSecondsSetting();

class TICSMailManager {
 public:
  // Scoped to the manager: the event hub has an event type of the same name.
  using TOnAfterDeletePop3 = std::function<void(TICSMailManager* Sender, int DeleteCount)>;

  explicit TICSMailManager(QObject* AOwner = nullptr);
  ~TICSMailManager();
  TICSMailManager(const TICSMailManager&) = delete;
  TICSMailManager& operator=(const TICSMailManager&) = delete;

  // Events.
  TOnSmtpStateEvent OnSmtpStateEvent;
  TOnSmtpReady OnReadySMTP;
  TOnReadyDownloadMails OnReadyDownloadMails;
  TOnDownloadMail OnDownloadMail;
  TOnInfoMailsOfServer OnInfoMailsOfServer;
  TOnDownloadMailsCount OnDownloadMailsBegin;
  TOnDownloadMailsNext OnDownloadMailsNext;
  TOnDownloadMailsCount OnDownloadMailsEnd;
  TOnMailExist OnMailExist;
  TOnAfterDeletePop3 OnAfterDeletePop3;
  // Result of a connection test; unbound it goes to the protocol (info or error entry).
  TOnVerbindungstestMessage OnVerbindungstestMessage;

  // Fields.
  std::unique_ptr<platform::TlsContext> SslContext;
  platform::SmtpClient* HtmlSmtpCli = nullptr;
  platform::SmtpClient* SslHtmlSmtpCli = nullptr;
  int EhloCount = 0;
  TSmtpGlobalResult SmtpGlobalResult = SmtpGlobalResultNone;
  TSmtpGlobalResult SmtpSSLGlobalResult = SmtpGlobalResultNone;
  QString GlobalSaveFileName;
  bool GlobalZustellbestätigung = false;
  bool GlobalLesebestätigung = false;
  QByteArray GlobalZustellbestätigungMailadresse;
  QByteArray GlobalLesebestätigungMailadresse;
  QByteArray GlobalSMTPMailID;
  platform::Pop3Client* Pop3Cli = nullptr;
  platform::Pop3Client* SSLPop3Cli = nullptr;
  int GetAllState = 0;
  QString Pop3FileName;
  QString Pop3MsgPath;
  std::unique_ptr<QFile> Pop3FileStream;
  bool WantDeleteAfterPop3 = false;
  int DeleCount = 0;
  QList<TPop3IdEntry> IDList;
  bool Pop3VerbindungsTest = false;
  // The plain path's own folder and raw file: a TLS download or connection test never
  // closes, renames or moves the file a plain download is writing, nor the other way round.
  QString Pop3PlainMsgPath;
  QString Pop3PlainFileName;
  std::unique_ptr<QFile> Pop3PlainFileStream;
  // Bounds of one fetched message: its bytes (setting "MaxMailBytes", 100 MiB) and the time
  // from its request to its end (setting "MaxMailSeconds", 600 s); 0 takes the setting. A
  // message beyond either, or with a line beyond the reader's limit, is skipped with one
  // error entry and not fetched again in this program run; the download goes on behind it.
  qint64 MaxMailBytes = 0;
  int MaxMailMs = 0;
  bool SmtpVerbindungsTest = false;
  bool IsImage = false;
  int ImageCounter = 0;

  // Folder of the TLS material; empty means the program folder (tests point it elsewhere).
  QString ProgramFolder;
  // How long a send waits for a running one (milliseconds).
  int SendWaitLimitMs = 30000;
  // Replaces the sockets of the clients (tests).
  platform::SmtpClient::TransportFactory TransportFactory;
  platform::Pop3Client::TransportFactory Pop3TransportFactory;

  static QByteArray SmtpRequestName(int RqType);
  static QByteArray Pop3RequestName(int RqType);

  void PrepareMailTls();

  bool ICSSendAnyMailEx(const QString& UserName, const QString& UserPassword, const QString& SMTPHost,
                        const QString& SMTPPort, const QString& SenderName, const QString& SenderEmail,
                        const QString& Recipients, const QString& CCs, const QString& BCCs,
                        const QString& Subject, const QString& PlaintText, const QString& HtmlText,
                        const QString& Attachments, bool UseHTML, bool UseSSL, bool IsVCalendar, int Priority,
                        const QString& SaveFileName, TOnSmtpStateEvent aOnSmtpStateEvent,
                        TOnSmtpReady aOnReadySMTP, bool MailMessage);
  bool ICSSendMailExSSL(const QString& UserName, const QString& UserPassword, const QString& SMTPHost,
                        const QString& SMTPPort, const QString& SenderName, const QString& SenderEmail,
                        const QString& Recipients, const QString& CCs, const QString& BCCs,
                        const QString& Subject, const QString& PlainText, const QString& HtmlText,
                        const QString& Attachments, bool UseHTML, bool IsVCalendar, int Priority,
                        const QString& SaveFileName, bool MailMessage);
  bool ICSSendAnyMail(const QString& UserName, const QString& UserPassword, const QString& SMTPHost,
                      const QString& SMTPPort, const QString& SenderName, const QString& SenderEmail,
                      const QString& RecipientAddress, const QString& Subject, const QString& Body,
                      const QString& Attachments, bool UseHTML, bool UseSSL, const QString& SaveFileName,
                      const QString& CCs, const QString& BCCs, TOnSmtpStateEvent aOnSmtpStateEvent,
                      bool Zustellbestätigung, bool Lesebestätigung,
                      const QByteArray& ZustellbestätigungMailadresse,
                      const QByteArray& LesebestätigungMailadresse, bool MailMessage);
  bool ICSSendMail(const QString& UserName, const QString& UserPassword, const QString& SMTPHost,
                   const QString& SMTPPort, const QString& SenderName, const QString& SenderEmail,
                   const QString& RecipientAddress, const QString& Subject, const QString& Body,
                   const QString& Attachments, bool UseHTML, const QString& SaveFileName, const QString& CCs,
                   const QString& BCCs, bool Zustellbestätigung, bool Lesebestätigung,
                   const QByteArray& ZustellbestätigungMailadresse,
                   const QByteArray& LesebestätigungMailadresse);
  bool ICSSendMailSSL(const QString& UserName, const QString& UserPassword, const QString& SMTPHost,
                      const QString& SMTPPort, const QString& SenderName, const QString& SenderEmail,
                      const QString& RecipientAddress, const QString& Subject, const QString& Body,
                      const QString& Attachments, bool UseHTML, const QString& SaveFileName,
                      const QString& CCs, const QString& BCCs, bool Zustellbestätigung, bool Lesebestätigung,
                      const QByteArray& ZustellbestätigungMailadresse,
                      const QByteArray& LesebestätigungMailadresse, bool MailMessage);
  void VerbindungstestSmtp(const QByteArray& UserName, const QByteArray& Password,
                           const QByteArray& EmilAdress, const QByteArray& SmtpServer,
                           const QByteArray& SmtpPort, bool UseSSL);
  void SaveMailSSL();

  bool DownloadMailsSSL(const QString& Username, const QString& Password, const QString& Pop3Server,
                        int Pop3Port, const QString& SaveFolder);
  bool DownloadMails(const QString& Username, const QString& Password, const QString& Pop3Server,
                     int Pop3Port, const QString& SaveFolder);
  void DeletePop3EmailsSSL(const QString& Username, const QString& Password, const QString& Pop3Server,
                           int Pop3Port);
  void VerbindungstestPop3(const QByteArray& UserName, const QByteArray& Password,
                           const QByteArray& Pop3Server, const QByteArray& Pop3Port, bool UseSSL);
  void SSLPop3GetAll();
  void Pop3GetAll();

  // Priority and importance of a fetched mail from its header lines.
  static int Pop3MailPriority(const TPop3Mail& Mail);
  static int Pop3MailImportance(const TPop3Mail& Mail);

  double ConvertMailDateToDate(const QString& DateStr) const;
  QString ConvertDateToMailDate(double aDateTime) const;

 private:
  bool WaitForRunningSend(bool Tls);
  platform::SmtpClient* NewSmtpClient(bool Tls);
  void WireSslMessageEvents(platform::SmtpClient* Cli);
  void ProcessHeader(QList<QByteArray>& Lines);
  // The end of a request of the TLS (Tls) or the plain send path.
  void OnSmtpRequestDone(bool Tls, platform::SmtpRequest Rq, int Error);
  // The link of the TLS (Tls) or the plain client broke inside its session.
  void OnSmtpBgException(bool Tls, const QString& Text);
  void ShowTestMessage(const QString& Text, bool Success);
  void SmtpState(const QByteArray& Name, int Error);
  QString TlsFolder() const;

  enum class TPop3Handler { Login, Fetch, Delete, PlainLogin, PlainFetch };
  platform::Pop3Client* NewPop3Client(bool Tls, TPop3Handler Handler);
  void SetPop3Handler(platform::Pop3Client* Cli, TPop3Handler Handler);
  // The end of a login-phase request of the TLS (Tls) or the plain download path.
  void OnPop3RequestDone(bool Tls, platform::Pop3Request Rq, int Error);
  // The fetch phases differ: the TLS path lists every UIDL at once, the plain one asks for
  // each message's UIDL in turn.
  void OnSSLPop3CliGetAllRequestDone(platform::Pop3Request Rq, int Error);
  void OnPop3CliGetAllRequestDone(platform::Pop3Request Rq, int Error);
  void OnSSLPop3CliRequestDoneDelete(platform::Pop3Request Rq, int Error);
  void SSLPop3Scan();
  void Pop3PlainNext();
  // After the last message: deletes the server's mails when asked to, else ends the session.
  void Pop3Finish(platform::Pop3Client* Cli);
  // After a DELE of the fetch phase: the next one, or the end of the session.
  void Pop3DeleteNext(platform::Pop3Client* Cli);
  void ClosePop3File(bool Tls, bool Discard);
  bool OpenPop3File(bool Tls);
  void StoreFetchedMail(platform::Pop3Client* Cli, bool Tls);
  void WritePop3Line(bool Tls, const QByteArray& Line);
  void DisposePop3Clients();
  bool StartPop3Download(bool Tls, bool Restart);
  void ApplyMailBounds(platform::Pop3Client* Cli);
  bool Pop3Skipped(const QByteArray& Uidl) const;
  // Skips a message of the running download for the reason given (one error entry).
  void SkipPop3Mail(int MsgNum, const QByteArray& Uidl, const QString& Reason);
  // A message ended its RETR by breaking a bound: it is skipped and a new session goes on
  // behind it. False when the download ends instead.
  bool SkipAndRestartPop3(bool Tls, int Error, const QString& Text);
  // The number of the next message from Num on that the delete-after-download may delete.
  int NextDeletable(int Num) const;
  QByteArray Pop3UidlOf(int Num) const;

  int FPop3MsgNum = 0;
  int FPop3MsgCount = 0;
  QByteArray FPop3User;
  QHash<int, qint64> FPop3Sizes;       // sizes of the server's listing
  QHash<int, QByteArray> FPlainUidls;  // UIDLs the plain path met, by message number
  // What a download was started with, per path (plain, TLS), for the session that goes on
  // behind a skipped message.
  struct TPop3Session {
    QString User, Password, Server, Folder;
    int Port = 0;
    int Restarts = 0;
  } FPop3Session[2];
  // UIDLs skipped in this program run, by user.
  QHash<QByteArray, QSet<QByteArray>> FSkippedUidls;
  std::unique_ptr<QObject> FContext;
  // Per path (plain, TLS): the running client's link broke inside its session.
  bool FSmtpBgFailed[2] = {false, false};

  QObject* FOwner;
};

// The one mail manager object of the program.
extern TICSMailManager* ICSMailManager;
