#pragma once
// The mail engine of a program: fetches the mail of every active account in turn (POP3
// through the ICS mail manager, IMAP through the account's IMAP client), turns each fetched
// mail into a received mail of its account with its body file and marks it (SPF warning,
// junk rules, mail-server header). It also owns the outbox and IMAP-job timers.
#include <QByteArray>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

#include "IndyIMAPUtils.h"
#include "MailKontenTblUtils.h"
#include "StreamClasses.h"
#include "ViewMailPropsUtils.h"

class QObject;
class QTimer;
class TICSMailManager;
class TIMAPJob;
class TPop3Mail;
class TMailManager;
namespace platform {
class Pop3Client;
}

using TOnMailManagerMail = std::function<void(TMailManager* Sender, TMailKonto* MailKonto, TMail* Mail)>;
using TOnMailManagerDownloadCount =
    std::function<void(TMailManager* Sender, int MailsCount, TMailKonto* aMailKonto)>;
using TOnMailManagerDownloadNext =
    std::function<void(TMailManager* Sender, int MailIndex, int MailsCount, TMailKonto* aMailKonto)>;
using TOnMailManagerMoveMail =
    std::function<void(TMailManager* Sender, TMailKonto* MailKonto, TMail* Mail, TIMAPJob* IMAPJob)>;
using TOnMailManagerMailBox =
    std::function<void(TMailManager* Sender, TMailKonto* MailKonto, const QString& MailBox)>;
using TOnMailManagerRenameMailBox = std::function<void(TMailManager* Sender, TMailKonto* MailKonto,
                                                       const QString& MailBox, const QString& TargetMailBox)>;
using TOnMailManagerSmtpState = std::function<void(TMailManager* Sender, const QByteArray& MailID,
                                                   const QByteArray& StateText, int Error)>;
using TOnMailManagerReadySMTP = std::function<void(QObject* Sender, TMail* Mail)>;

// The warning colour of a mail whose sender failed the SPF check (opaque, red 255, green
// 23, blue 130).
constexpr quint32 SPFWarningColor = 0xFFFF1782u;

class TMailManager : public TStreamableClass {
  VELMORA_CLASS(TMailManager, TStreamableClass)
 public:
  explicit TMailManager(bool aRunningAsService = false);
  ~TMailManager() override;

  VELMORA_FIELD(qint32, SortColumn_, 3)
  VELMORA_FIELD(TSortDirection, SortDirection_, SortDirectionAscending)

  // Events (Sender is the mail manager unless stated).
  TOnMailManagerMail OnNewMail;
  TOnMailManagerDownloadCount OnDownloadMailsBegin;  // account nil for POP3
  TOnMailManagerDownloadNext OnDownloadMailsNext;
  TOnMailManagerDownloadCount OnDownloadMailsEnd;
  TOnMailManagerMail OnDoSendMail;
  TOnMailManagerMoveMail OnDoMoveMail;
  TOnMailManagerMail OnDoDeleteMail;
  TOnMailManagerRenameMailBox OnDoRenameMailBox;
  TOnMailManagerMailBox OnDoNewMailBox;
  TOnMailManagerMailBox OnDoDeleteMailBox;
  TOnMailManagerSmtpState OnSmtpStateEvent;
  TOnMailManagerReadySMTP OnReadySMTP;

  // Run-time fields.
  int MailKontoDownloadCounter = -1;         // account being fetched
  bool DownLoading = false;                  // a cycle or a single-account download runs
  bool OnlyOneMailAccount = false;           // the running download covers one account
  int DownLoaded = 0;                        // mails received in the cycle
  QTimer* TimerDownloadNextKonto = nullptr;  // 2000 ms, created off
  QTimer* TimerCheckSMTPOrder = nullptr;     // 10000 ms, created on (outbox)
  QTimer* TimerIMAPJobs = nullptr;           // 8000 ms, created on (IMAP jobs)
  TMail* GlobalSendMail = nullptr;           // the mail of the last started send
  // Inside the service: no error display, no preview lines, no sound, no event processing
  // between mails; a download step does nothing while TOptions.UseService is off.
  bool RunningAsService = false;
  // The POP3 engine used (the program's one ICS mail manager unless a test sets another).
  TICSMailManager* ICSManager = nullptr;
  // Whether the desktop client of the program folder runs (unset: the process check). The
  // service sends its outbox only while none runs, as it fetches only then: a mail that
  // both programs' tables hold must go out once.
  std::function<bool()> ClientRunning;
  // Plays the download sound (unset: nothing is played; the GUI program sets it).
  std::function<void(const QString& FileName)> PlaySound;

  // Starts a download cycle over all accounts unless one runs; false when one runs.
  bool StartDownloadMails();
  // The next step of the download cycle (callers set MailKontoDownloadCounter and
  // DownLoaded to 0 before the first step).
  void DownloadMails();
  // Fetches one account; for an IMAP account with a folder, only that folder.
  void DownloadThisAccount(TMailKonto* MailKonto, TLocalFolder* LocalFolder);
  // Deletes every mail of a TLS POP3 account at the provider.
  void MailsBeiProviderLöschen(TMailKonto* MailKonto);
  // Marks the mail junk when an active junk rule matches.
  void CheckJunkItems(TMail* Mail);
  // Imports one mail file into the scratch account and shows it.
  void OpenExternMail(const QString& FileName);
  // Makes sure the account has an IMAP client bound to this engine and connected.
  void CheckIndyIMAPManager(TMailKonto* MailKonto);
  bool IMAPVerbindungstest(TMailKonto* MailKonto);
  void Verbindungstest(TMailKonto* MailKonto);
  // Enables the IMAP job queue (the client does it at start; the service never).
  void Initialisize();

  // Outbox: one tick looks for the next outbox mail while no SMTP conversation runs.
  void TimerCheckSMTPOrderOnTimer();
  void SendNextOutBoxMail();
  TMail* FirstSendableOutBoxMail(TMailKonto* Konto);
  void ICSMailManagerOnSmtpStateEvent(const QByteArray& StateText, int Error);
  void ICSMailManagerOnReadySMTP(QObject* Sender);
  // Data-URL images of an HTML body become attachment files referenced by content ID
  // ("cid:imageN.png@N"); the files are appended to Attachments ("path;").
  QString ChangeInlineImagesToPartInfos(TMail* Mail, const QString& HTML, QString& Attachments);
  // Content-ID references of a loaded body become data URLs, for display.
  QString CheckImagesInHTMLCode(TMail* Mail, const QString& HTML);

  // IMAP jobs: one pass over the queue in table order.
  void TimerIMAPJobsOnTimer();
  void DispatchIMAPJob(TIMAPJob* IMAPJob);
  // Queue a StoreFlags job for a changed read or answered mark of an IMAP mail.
  void CheckIMAPGelesenUngelesen(TMail* Mail, bool Readed);
  void CheckIMAPGeantwortet(TMail* Mail);
  bool IndyIMAPCopyMail(const QString& FromMailbox, const QString& ToMailbox, TMailKonto* MailKonto,
                        const QString& MessageID);

  // Handlers of the POP3 and IMAP clients (public for the engine's bindings).
  void OnDownloadMail(TICSMailManager* Sender, TPop3Mail* Pop3Mail, platform::Pop3Client* Pop3Cli);
  void IndyIMAPManagerOnDownloadMail(TIndyIMAPManager* Sender, int Index, const TIdMessageCollection& List,
                                     const QString& Mailbox, TMailKonto* aMailKonto);
  void IndyIMAPManagerOnSynchronisizeMailBoxes(TIndyIMAPManager* Sender, const QString& EmailAdresse,
                                               const QStringList& List, TMailKonto* aMailKonto);

  // The scratch account table of opened mail files (created on first use).
  TMailKonten* ExternMailKonten();

 private:
  void TimerDownloadNextKontoTimer();
  // The job kinds; each counts a try first.
  void IMAPSendMail(TIMAPJob* Job, TMailKonto* Konto);
  void IMAPMoveMail(TIMAPJob* Job, TMailKonto* Konto);
  void IMAPDeleteMail(TIMAPJob* Job, TMailKonto* Konto, bool TryDelete);
  void IMAPStoreFlags(TIMAPJob* Job, TMailKonto* Konto);
  void IMAPMailBoxJob(TIMAPJob* Job, TMailKonto* Konto);
  // The checks of a job in order; the mail (nullptr for mailbox jobs) when the job may run.
  bool CheckJob(TIMAPJob* Job, TMailKonto* Konto, bool NeedsMail, TMail*& Mail);
  bool JobConnected(TIMAPJob* Job, TMailKonto* Konto);
  void QueueFlagsJob(TMail* Mail);
  // What SMTP and IMAP sends share: the attachment list and the converted HTML.
  void PrepareSend(TMail* Mail, QString& Attachments, QString& Html, bool& IsVCalendar);
  void SkipInactiveAccounts();
  // The account's raw-mail folder, created when missing; empty (reported) when it cannot be.
  QString RawMailFolder(TMailKonto* MailKonto);
  // Starts the POP3 download of one account; its end comes as the ICS manager's ready event.
  void StartPop3(TMailKonto* MailKonto, const QString& Folder);
  // IMAP of one account; false when the account is incomplete or cannot be connected.
  bool DownloadIMAPAccount(TMailKonto* MailKonto, TLocalFolder* LocalFolder, bool WholeAccount);
  void DownloadMailboxen(TMailKonto* MailKonto, TLocalFolders* LocalFolders, TLocalFolder* LocalFolder);
  void AccountFinished();
  void Pop3Ready();
  void PlayDownloadSound();
  void CommonMarking(TMail* Mail);
  void MailServerHeaderTest(TMail* Mail);
  // Fills a mail from a parsed message (IMAP and external files).
  void ConvertMessage(TMail* Mail, const TPop3Mail& Message, const QByteArray& Raw);

  std::unique_ptr<QObject> FContext;  // owns the timers
  bool FPop3Running = false;          // a POP3 download of this engine waits for its end
  bool FIMAPJobsEnabled = false;
  bool FIMAPJobsRunning = false;
  QByteArray FSendMailID;                // the mail of the running send, found again by ID
  QSet<QByteArray> FRefusedOutBoxMails;  // outbox mails already reported as unsendable
  QSet<QString> FSkippedIMAPMails;       // IMAP mails (account, mailbox, UID) skipped by size
  QSet<TMailKonto*> FUnreachable;        // accounts whose server did not answer in this IMAP pass
  int FMailboxDepth = 0;
  TMailKonto* FCurrentKonto = nullptr;  // account of the running cycle step (compared, never used)
  std::unique_ptr<TMailKonten> FExternMailKonten;
};

// The program's mail engine (started by InitMailEngine, MailEngineGlobals.h).
extern TMailManager* MailManager;
