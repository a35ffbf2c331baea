#pragma once
// The IMAP connection of one mail account: lists the server's mailboxes and the mails of a
// mailbox, stores a built mail into a mailbox, moves, deletes and flags mails by UID, and
// creates, renames and deletes mailboxes. Every operation blocks until the server has
// answered (pending events run meanwhile); the connection opens on demand and closes after
// five idle minutes.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "ImapClient.h"

class QObject;
class QTimer;
class TMailKonto;
class TIndyIMAPManager;

// The six IMAP system flags, one bit each (platform::ImapFlag): Answered, Flagged, Deleted,
// Draft, Seen, Recent.
using TIMAPFlags = platform::ImapFlags;

// The entries of one mailbox listing: UID, flags, size, arrival time and envelope of each
// mail, in the server's order.
using TIdMessageCollection = QList<platform::ImapMessage>;

using TOnIMAPDownloadMail =
    std::function<void(TIndyIMAPManager* Sender, int Index, const TIdMessageCollection& IdMessageCollection,
                       const QString& Mailbox, TMailKonto* aMailKonto)>;
using TOnIMAPDownloadMailsBegin =
    std::function<void(TIndyIMAPManager* Sender, int MailsCount, TMailKonto* aMailKonto)>;
using TOnIMAPDownloadMailsNext =
    std::function<void(TIndyIMAPManager* Sender, int MailIndex, int MailsCount, TMailKonto* aMailKonto)>;
using TOnIMAPDownloadMailsEnd =
    std::function<void(TIndyIMAPManager* Sender, int MailsCount, TMailKonto* aMailKonto)>;
using TOnIMAPReadySend = std::function<void(TIndyIMAPManager* Sender, TMailKonto* aMailKonto)>;
using TOnSynchronisizeMailBoxes = std::function<void(TIndyIMAPManager* Sender, const QString& EmailAdresse,
                                                     const QStringList& List, TMailKonto* aMailKonto)>;
using TOnIMAPConnection = std::function<void(TIndyIMAPManager* Sender, TMailKonto* aMailKonto)>;
using TOnIMAPError = std::function<void(TIndyIMAPManager* Sender, const QString& aError)>;

// "Answered,Seen": the names of the flags in the set, in bit order, joined by ",".
QByteArray IMAPFlagsText(TIMAPFlags aFlags);

// Closes the connection (logging out when it is idle) and frees the manager; the hook that
// the account table calls when an account goes away. A manager whose connection is in the
// middle of a command is freed once that command has returned.
void FreeIndyIMAPManager(TIndyIMAPManager* Manager);

class TIndyIMAPManager {
 public:
  TIndyIMAPManager();
  ~TIndyIMAPManager();
  TIndyIMAPManager(const TIndyIMAPManager&) = delete;
  TIndyIMAPManager& operator=(const TIndyIMAPManager&) = delete;

  // Events.
  TOnIMAPDownloadMail OnDownloadMail;
  TOnIMAPDownloadMailsBegin OnDownloadMailsBegin;
  TOnIMAPDownloadMailsNext OnDownloadMailsNext;
  TOnIMAPDownloadMailsEnd OnDownloadMailsEnd;
  TOnIMAPReadySend OnReadySend;
  TOnSynchronisizeMailBoxes OnSynchronisizeMailBoxes;
  TOnIMAPConnection OnConnected;
  TOnIMAPConnection OnDisconnected;
  TOnIMAPError OnError;

  // Fields.
  std::unique_ptr<platform::ImapClient> IdIMAP4;  // replaced on every new connection
  TMailKonto* MailKonto = nullptr;                // passed back in every event, never used here
  QString EMailAdresse;
  QString EMailKonto;
  QString EMailPasswort;
  QString IMAP4Server;
  int IMAP4Port = 0;
  bool UseSSL = false;
  QStringList Capabilities;
  // The server's hierarchy delimiter as the last mailbox listing gave it ("." on most servers;
  // empty for a server without levels). Local mailbox names always join their levels with ".";
  // every name sent to the server is turned into the server's own form with this delimiter.
  QString HierarchyDelimiter;
  bool HierarchyDelimiterKnown = false;
  // The server's name of a local mailbox name (the listing's own name where it gave one, so a
  // level holding a "." keeps it). Asks the server for its delimiter when none is known yet and
  // the name has levels; call only on a ready connection.
  QString ServerMailBox(const QString& aLocalMailBox);
  // The bound of one message's bytes; 0 takes the setting "MaxMailBytes". A literal beyond it
  // is refused before it is read.
  qint64 MaxMailBytes = 0;
  qint64 MailBound();
  QTimer* TimerDisconnect = nullptr;  // owned; 300000 ms, off at creation

  // Folder of the TLS material ("01cert.pem", "01key.pem", "TrustedCABundle.pem",
  // "TrustedCaStore"); empty means the program folder.
  QString ProgramFolder;
  // Longest wait for the server between two pieces of an answer.
  int TimeoutMs = 60000;
  // Makes the byte pipe of each new connection in place of the socket (tests replay server
  // transcripts through it); empty means a TLS or plain socket.
  platform::ImapClient::IoFactory TransportFactory;

  void CreateIdIMAP4();
  // The TLS configuration of the next connection, from the shared mail TLS settings.
  QSslConfiguration CreateIdOpenSSL();
  bool IsIdIMAP4Ready();
  bool Connected() const;
  // A command is running on the connection (an operation called from an event that ran
  // during that wait must not use it).
  bool Busy() const;
  // An operation of this manager is on the call stack (its events may run user code that
  // wants to free the manager).
  bool InUse() const;
  void DoDisconnect();
  void ReadCapability();
  void ResetDisconnectTimer();

  void SynchronisizeMailBoxes();
  void DownloadMails(const QString& Mailbox);
  // The whole raw message with this UID, without setting \Seen (the mail engine's fetch of
  // a listed mail).
  bool RetrieveMessage(const QString& aMailBox, quint32 aUID, QByteArray& aMessage);

  bool SendMail(TMailKonto* aMailKonto, const QString& aMailBox, const QString& aMsgID, TIMAPFlags aFlags,
                const QString& aUserName, const QString& aUserPassword, const QString& aIMAPHost,
                const QString& aIMAPPort, const QString& SenderName, const QString& SenderEmail,
                const QString& Recipients, const QString& CCs, const QString& BCCs, const QString& Subject,
                const QString& PlainText, const QString& HtmlText, const QString& Attachments, bool aUseSSL,
                bool IsVCalendar, int Priority, const TOnIMAPReadySend& aOnReadySend,
                const QString& SaveFileName, bool MailMessage);
  bool CopyMail(const QString& FromMailbox, const QString& ToMailbox, const QString& aUID);
  bool DeleteMail(TMailKonto* aMailKonto, const QString& aMailBox, const QString& aUID,
                  const QString& OrMessageID, bool TryDelete);
  bool StoreFlags(TMailKonto* aMailKonto, const QString& aMailBox, const QString& aUID,
                  const QString& OrMessageID, TIMAPFlags aFlags);
  bool RetrieveFlags(TMailKonto* aMailKonto, const QString& aMailBox, const QString& aUID,
                     TIMAPFlags& aFlags);
  bool NewMailBox(TMailKonto* aMailKonto, const QString& aMailBox);
  bool RenameMailBox(TMailKonto* aMailKonto, const QString& aMailBox, const QString& aTargetMailBox);
  bool DeleteMailBox(TMailKonto* aMailKonto, const QString& aMailBox);

 private:
  bool SelectMailBox(const QString& aMailBox);
  // The connection broke during the last command: reported as an unexpected failure, not
  // as a refusal by the server.
  bool LinkFailed() const;
  QString LastError() const;
  void OnTimerDisconnect();

  // Where the manager stands. Operations nest (an event of one may start another): each one
  // keeps the state it found and puts it back when it returns, in its free-asked form when a
  // free was asked for meanwhile.
  enum class TState {
    Idle,                   // nothing runs: operations may start; a free deletes the manager now
    Operating,              // an operation runs: its events are raised; a free waits for its end
    Connecting,             // a connection is set up: a second set-up is refused; a free waits
    FreePending,            // a free was asked while operating: operations end, raising no events
    FreePendingConnecting,  // as FreePending, during a set-up: a second set-up is still refused
    FreeDue,                // a free was asked and nothing runs: the next check deletes the manager
    Freeing,                // the free is under way: the link closes quietly, then the delete
  };
  class TOperationScope;
  bool FreeAsked() const;
  // The same stage once a free has been asked for.
  static TState WithFreeAsked(TState State);

  // One operation on the connection: the manager is in use meanwhile, StartLog (when not
  // empty) goes to the protocol, Precheck (when given) may refuse before the connection is
  // opened, then the connection is made ready and Body runs. Body returns nothing when it
  // stopped early (false); otherwise its result, and the idle timer starts anew.
  template <class Body>
  bool Operation(const QString& StartLog, Body&& body, const std::function<bool()>& Precheck = {});
  // A broken link after a command is an unexpected failure: logged under the operation's name.
  void ReportLinkFailure(const char* Name) const;

  std::unique_ptr<QObject> FContext;  // owns the timer; target of deferred calls
  // Local name -> server name, from the last listing of a server whose delimiter is not ".".
  QHash<QString, QString> FServerMailBoxes;
  // The server and login the delimiter was learned from (another one must announce its own).
  QString FDelimiterOf;
  TState FState = TState::Idle;
  static void FreeWhenIdle(TIndyIMAPManager* Manager);
  friend void FreeIndyIMAPManager(TIndyIMAPManager* Manager);
};
