/*
 * Drives one IMAP client on behalf of a mail account: it connects on demand, lists and downloads
 * mail, appends built messages, and changes flags, messages and mailboxes. The public mail and
 * mailbox commands pass through Operation, which marks the manager in use, runs an optional
 * precheck, makes sure a logged-in connection exists and restarts the idle timer afterwards. Event
 * handlers may run in the middle of a command and may ask for the manager to be freed, so FState
 * records both use and a pending free, and deletion waits until the running work has returned.
 * Callers use local mailbox names with "." between levels; ServerMailBox turns them into the
 * server's own spelling. Results and errors go to the protocol log and to the optional callbacks.
 */
#include "IndyIMAPUtils.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <optional>

#include "ApplicationUtils.h"
#include "AtomicFile.h"
#include "ICSHelp.h"
#include "MimeHeader.h"
#include "ProtocolUtils.h"
#include "SmtpMessage.h"
#include "SmtpMime.h"
#include "TlsContext.h"

namespace {

// Five minutes without a completed operation, after which the timer closes the connection.
constexpr int kIdleMs = 300000;
// Used in place of TimeoutMs during logout, so that an unresponsive server holds up closing for a
// shorter, fixed time.
constexpr int kLogoutTimeoutMs = 5000;

void Protocol(TProtocolType Type, const QString& Text) {
  ProtocolManager->SendToMainThread(Type, Text);
}

bool AdminModus() {
  return ApplicationManager->IsAdminModus();
}

// A UID as the mail records keep it (decimal text); 0 when it is none.
quint32 UidOf(const QString& aUID) {
  // Parsing in 64 bits lets the range check see values beyond 32 bits instead of wrapping them: "
  // 42 " gives 42 and "4294967295" is accepted, while "4294967296", "0" and "abc" all give 0.
  // Callers treat 0 as "no message".
  bool ok = false;
  const qulonglong uid = aUID.trimmed().toULongLong(&ok);
  return ok && uid > 0 && uid <= 0xffffffffULL ? quint32(uid) : 0;
}

// Message-IDs are compared without the angle brackets, which some records keep and some do not.
QByteArray BareMessageID(QByteArray id) {
  // The first trim exposes the brackets and the last one removes blanks that stood inside them, so
  // " < a@b > " and "a@b" compare equal.
  id = id.trimmed();
  if (id.startsWith('<')) id.remove(0, 1);
  if (id.endsWith('>')) id.chop(1);
  return id.trimmed();
}

}  // namespace

// Bit i of the flags selects names[i], so the order of the table has to follow the bit order of
// TIMAPFlags. For example, bits 0 and 4 (value 17) give "Answered,Seen"; no set bit gives an empty
// text, and bits above 5 are ignored.
QByteArray IMAPFlagsText(TIMAPFlags aFlags) {
  static const char* const names[] = {"Answered", "Flagged", "Deleted", "Draft", "Seen", "Recent"};
  QList<QByteArray> parts;
  for (int i = 0; i < 6; ++i)
    if (aFlags & (1u << i)) parts.append(names[i]);
  return parts.join(',');
}

// Adds the free request to a state without losing whether the manager is in use: FreeDue means
// nothing is running, the two pending states mean something still is. States that already carry
// the request, and Freeing, come back unchanged, so applying it twice is harmless.
TIndyIMAPManager::TState TIndyIMAPManager::WithFreeAsked(TState State) {
  switch (State) {
    case TState::Idle:
      return TState::FreeDue;
    case TState::Operating:
      return TState::FreePending;
    case TState::Connecting:
      return TState::FreePendingConnecting;
    default:
      return State;
  }
}

// Marks the manager in use for one operation (or, with Connecting, for a connection set-up)
// and puts the state it found back when the operation returns.
class TIndyIMAPManager::TOperationScope {
 public:
  // Scopes nest, as when an operation finds no connection and calls CreateIdIMAP4. A plain scope
  // changes only Idle and FreeDue; inside a running operation it leaves the state alone. A
  // Connecting scope expects a plain one around it, since it changes only Operating and
  // FreePending.
  explicit TOperationScope(TIndyIMAPManager* Manager, bool Connecting = false)
      : m_manager(Manager), m_found(Manager->FState) {
    TState& state = m_manager->FState;
    if (Connecting)
      state = state == TState::Operating     ? TState::Connecting
              : state == TState::FreePending ? TState::FreePendingConnecting
                                             : state;
    else if (state == TState::Idle)
      state = TState::Operating;
    else if (state == TState::FreeDue)
      state = TState::FreePending;
  }
  // A free request that arrived during the scope must survive the restore. If the scope found Idle
  // and the state is now FreePending, writing back Idle would forget the request;
  // WithFreeAsked(Idle) gives FreeDue instead, which lets FreeWhenIdle go ahead. An inner scope
  // that found Operating goes back to FreePending, so the outer one still counts as in use.
  ~TOperationScope() { m_manager->FState = m_manager->FreeAsked() ? WithFreeAsked(m_found) : m_found; }
  TOperationScope(const TOperationScope&) = delete;
  TOperationScope& operator=(const TOperationScope&) = delete;

 private:
  TIndyIMAPManager* m_manager;
  TState m_found;
};

void FreeIndyIMAPManager(TIndyIMAPManager* Manager) {
  // A second call, from an event that ran while the first one waits, changes nothing.
  if (!Manager || Manager->FreeAsked()) return;
  // The state is set before anything else, because FreeAsked() is what keeps the guarded callbacks
  // from being called from now on. MailKonto is dropped at once, so the account object is no
  // longer reached through this manager while it waits to be deleted.
  Manager->FState = TIndyIMAPManager::WithFreeAsked(Manager->FState);
  Manager->MailKonto = nullptr;
  TIndyIMAPManager::FreeWhenIdle(Manager);
}

// Polls every 100 ms until no operation is on the stack and the client is not busy, then logs out
// and deletes. The timer needs no context object because this function is what ends the manager's
// life; a second deletion elsewhere would leave the lambda with a dangling pointer.
void TIndyIMAPManager::FreeWhenIdle(TIndyIMAPManager* Manager) {
  if (Manager->InUse()) {
    // Deleting it now would pull the manager from under the operation that is still running;
    // its handlers (one of which may be running now) stay bound but are no longer called.
    QTimer::singleShot(100, [Manager] { FreeWhenIdle(Manager); });
    return;
  }
  // Freeing still counts as FreeAsked(), so the disconnect below does not reach the owner's
  // OnDisconnected. The scope in DoDisconnect leaves this state as it is.
  Manager->FState = TState::Freeing;
  Manager->DoDisconnect();
  delete Manager;
}

bool TIndyIMAPManager::FreeAsked() const {
  return FState == TState::FreePending || FState == TState::FreePendingConnecting ||
         FState == TState::FreeDue || FState == TState::Freeing;
}

// FreeDue and Freeing are left out on purpose: they mean that a free was requested and no
// operation holds the manager. Counting FreeDue here would keep FreeWhenIdle polling for ever.
bool TIndyIMAPManager::InUse() const {
  return FState == TState::Operating || FState == TState::Connecting || FState == TState::FreePending ||
         FState == TState::FreePendingConnecting || Busy();
}

// The body returns std::nullopt when it had to give up before its real work, typically because the
// mailbox could not be selected; the caller then sees false and the idle timer is not restarted. A
// plain true or false means the command was tried, and restarts the timer either way. The precheck
// runs before the connection is opened, so bad arguments cost no network traffic.
template <class Body>
bool TIndyIMAPManager::Operation(const QString& StartLog, Body&& body,
                                 const std::function<bool()>& Precheck) {
  // Has to be taken before the precheck and the connection set-up, as both can run code that asks
  // for the manager to be freed.
  TOperationScope scope(this);
  if (!StartLog.isEmpty()) Protocol(ptSocket, StartLog);
  if (Precheck && !Precheck()) return false;
  if (!IsIdIMAP4Ready()) return false;
  const std::optional<bool> result = body();
  if (!result) return false;
  ResetDisconnectTimer();
  return *result;
}

// Writes nothing while the link is up. Operations can therefore call it unconditionally after a
// command: a mere refusal by the server stays out of the exception log, and a lost connection gets
// in.
void TIndyIMAPManager::ReportLinkFailure(const char* Name) const {
  if (LinkFailed())
    Protocol(ptException, QStringLiteral("TIndyIMAPManager.") + QLatin1String(Name) + QStringLiteral("... ") +
                              LastError());
}

// FContext owns the timer and is the receiver of the queued calls, so destroying it along with the
// manager drops a timeout or a disconnect retry that has not fired yet.
TIndyIMAPManager::TIndyIMAPManager() : FContext(std::make_unique<QObject>()) {
  TimerDisconnect = new QTimer(FContext.get());
  TimerDisconnect->setInterval(kIdleMs);
  TimerDisconnect->setSingleShot(false);
  QObject::connect(TimerDisconnect, &QTimer::timeout, FContext.get(), [this] { OnTimerDisconnect(); });
}

// The callbacks are cleared before disconnecting because onDisconnected captures this and would
// otherwise run on an object that is being destroyed.
TIndyIMAPManager::~TIndyIMAPManager() {
  // Closing quietly: the owner is going away and must not hear of it through its events.
  if (IdIMAP4) {
    IdIMAP4->onDisconnected = nullptr;
    IdIMAP4->onStatus = nullptr;
    IdIMAP4->disconnectFromServer();
  }
}

QString TIndyIMAPManager::LastError() const {
  return IdIMAP4 ? IdIMAP4->lastError() : QString();
}

bool TIndyIMAPManager::LinkFailed() const {
  return !IdIMAP4 || !IdIMAP4->isConnected();
}

bool TIndyIMAPManager::Connected() const {
  return IdIMAP4 && IdIMAP4->isConnected();
}

bool TIndyIMAPManager::Busy() const {
  return IdIMAP4 && IdIMAP4->isBusy();
}

QSslConfiguration TIndyIMAPManager::CreateIdOpenSSL() {
  Protocol(ptSocket, QStringLiteral("SSL-Verschlüsselung für ") + EMailAdresse +
                         QStringLiteral(" wird initialisiert..."));
  platform::TlsContext context;
  LoadMailTlsSettings(context);
  // ProgramFolder takes precedence; when it is empty the application's own path is used. It has to
  // be set before prepare() is called on the context.
  context.materialFolder = ProgramFolder.isEmpty() ? ApplicationPath() : ProgramFolder;
  for (const QString& problem : context.prepare()) Protocol(ptException, problem);
  return context.configuration();
}

// Replaces the client with a fresh one, connects, logs in and reads the capabilities. It returns
// nothing: callers check Connected() afterwards, which is why a failed login closes the link again
// before returning.
void TIndyIMAPManager::CreateIdIMAP4() {
  TOperationScope scope(this);
  Protocol(ptSocket, QStringLiteral("IMAP4 für ") + EMailAdresse + QStringLiteral(" wird initialisiert..."));
  // Event handlers can lead back here while a command or a connection set-up is still on the
  // stack. Replacing IdIMAP4 then would destroy the client those frames are using.
  if (Busy() || FState == TState::Connecting || FState == TState::FreePendingConnecting) {
    // The running command or connection set-up up the stack still uses this client.
    Protocol(ptException, QStringLiteral("TIndyIMAPManager.CreateIdIMAP4... IMAP-Verbindung ist belegt"));
    return;
  }
  // From here until the return a nested call is turned away by the check above, so the raw client
  // pointer below stays valid through the callbacks.
  TOperationScope connecting(this, true);
  if (IdIMAP4) {
    // Replacing the client is not a disconnect the owner should hear about, so the callback goes
    // before the link does.
    IdIMAP4->onDisconnected = nullptr;
    IdIMAP4->disconnectFromServer();
  }
  // Another server or login announces its own delimiter.
  const QString delimiterOf = IMAP4Server + u':' + QString::number(IMAP4Port) + u' ' + EMailKonto;
  // The key has the form "host:993 user". Reconnecting with the same one keeps the known delimiter
  // and name map; a change in any of its parts discards both, so that names are not translated by
  // another server's rules.
  if (delimiterOf != FDelimiterOf) {
    FDelimiterOf = delimiterOf;
    HierarchyDelimiter.clear();
    HierarchyDelimiterKnown = false;
    FServerMailBoxes.clear();
  }
  IdIMAP4 = std::make_unique<platform::ImapClient>();
  platform::ImapClient* client = IdIMAP4.get();
  client->setTimeout(TimeoutMs);
  if (TransportFactory) client->setIoFactory(TransportFactory);
  // One message's literal within the mail bound; its response adds no more than a line.
  platform::ImapLimits limits;
  limits.maxLiteralSize = MailBound();
  limits.maxResponseSize = limits.maxLiteralSize + limits.maxLineLength;
  client->setLimits(limits);
  client->onStatus = [](const QString& text) {
    Protocol(ptSocket, QStringLiteral("TIndyIMAPManager.OnStatus... ") + text);
  };
  client->onAlert = [](const QString& text) {
    Protocol(ptSocket, QStringLiteral("TIndyIMAPManager.IdIMAP4OnAlert... ") + text);
  };
  client->onTlsError = [](int code, const QString& text) {
    Protocol(ptSocket, QStringLiteral("TIndyIMAPManager.IdOpenSSLOnVerifyPeer... ") + QString::number(code) +
                           QStringLiteral(" ") + text);
  };
  // The idle timer stops with the link, whichever side closed it. The owner is told only while no
  // free is pending, since MailKonto is already null by then.
  client->onDisconnected = [this] {
    Protocol(ptSocket, QStringLiteral("TIndyIMAPManager.OnDisconnected"));
    TimerDisconnect->stop();
    if (OnDisconnected && !FreeAsked()) OnDisconnected(this, MailKonto);
  };

  // The port is held as an int and narrowed to 16 bits when connecting. Without the range check
  // 66529 would wrap to 993 and reach a port nobody configured. SendMail stores 0 for an
  // unreadable port, which is refused here too.
  bool ok = IMAP4Port > 0 && IMAP4Port <= 65535 && !IMAP4Server.isEmpty();
  if (!ok) {
    const QString text = QStringLiteral("Ungültiger IMAP-Server oder Port: ") + IMAP4Server +
                         QStringLiteral(":") + QString::number(IMAP4Port);
    Protocol(ptException, QStringLiteral("TIndyIMAPManager.CreateIdIMAP4... ") + text);
    if (OnError) OnError(this, text);
    return;
  }
  if (UseSSL)
    ok = client->connectToServer(IMAP4Server, quint16(IMAP4Port), true, CreateIdOpenSSL());
  else
    ok = client->connectToServer(IMAP4Server, quint16(IMAP4Port), false, platform::ImapTlsOptions());
  if (ok) {
    Protocol(ptSocket, QStringLiteral("TIndyIMAPManager.IdIMAP4OnConnected"));
    if (OnConnected && !FreeAsked()) OnConnected(this, MailKonto);
    ResetDisconnectTimer();
    // Login is needed only in the NotAuthenticated state; a server can greet a connection as
    // already authenticated, and a second login would then be an error.
    ok = client->state() != platform::ImapState::NotAuthenticated || client->login(EMailKonto, EMailPasswort);
  }
  if (!ok) {
    // The text is fetched before the disconnect, which might replace the client's last error.
    const QString text = client->lastError();
    client->disconnectFromServer();
    Protocol(ptException, QStringLiteral("TIndyIMAPManager.CreateIdIMAP4... ") + text);
    if (OnError && !FreeAsked()) OnError(this, text);
    return;
  }
  ReadCapability();
}

// Busy is tested first because a running command must not be joined by another on the same client.
// Otherwise a missing connection is set up here, and the result tells whether that worked.
bool TIndyIMAPManager::IsIdIMAP4Ready() {
  if (Busy()) {
    Protocol(ptSocket, QStringLiteral("TIndyIMAPManager.IsIdIMAP4Ready... IMAP-Verbindung ist belegt"));
    return false;
  }
  if (!Connected()) CreateIdIMAP4();
  return Connected();
}

// A failed query leaves the previous Capabilities in place and does not undo the connection.
void TIndyIMAPManager::ReadCapability() {
  if (!IdIMAP4) return;
  QStringList caps;
  if (!IdIMAP4->capability(&caps)) {
    Protocol(ptException, QStringLiteral("TIndyIMAPManager.ReadCapability... ") + LastError());
    return;
  }
  Capabilities = caps;
  for (const QString& cap : caps)
    Protocol(ptSocket, QStringLiteral("TIndyIMAPManager.ReadCapability ") + cap);
}

void TIndyIMAPManager::ResetDisconnectTimer() {
  TimerDisconnect->stop();
  TimerDisconnect->start();
}

// Stops the repeating timer first: if the client is busy, DoDisconnect arranges its own retry, and
// the next completed operation starts the timer again.
void TIndyIMAPManager::OnTimerDisconnect() {
  TimerDisconnect->stop();
  DoDisconnect();
}

void TIndyIMAPManager::DoDisconnect() {
  TOperationScope scope(this);
  if (!Connected()) return;
  if (Busy()) {
    // Never pull the link from under a running command; try again shortly.
    QTimer::singleShot(1000, FContext.get(), [this] { DoDisconnect(); });
    return;
  }
  // The short timeout applies to the logout alone and is put back afterwards. A logout that fails
  // or times out may leave the link open, hence the hard disconnect that follows.
  IdIMAP4->setTimeout(kLogoutTimeoutMs);
  IdIMAP4->logout();
  IdIMAP4->setTimeout(TimeoutMs);
  if (IdIMAP4->isConnected()) IdIMAP4->disconnectFromServer();
}

// Needs an existing client, so it is called from inside an Operation body, after the connection
// check.
bool TIndyIMAPManager::SelectMailBox(const QString& aMailBox) {
  return IdIMAP4->select(ServerMailBox(aMailBox));
}

// Tries the map from the last listing first, because it holds the exact server spelling. Otherwise
// it replaces "." by the delimiter: with "/" the name "INBOX.Sent" becomes "INBOX/Sent". When the
// delimiter can't be learned the local name is returned unchanged, and the next call asks again.
QString TIndyIMAPManager::ServerMailBox(const QString& aLocalMailBox) {
  const auto known = FServerMailBoxes.constFind(aLocalMailBox);
  if (known != FServerMailBoxes.constEnd()) return known.value();
  // A name of one level is the same under every delimiter.
  if (!aLocalMailBox.contains(u'.')) return aLocalMailBox;
  if (!HierarchyDelimiterKnown && IdIMAP4 && IdIMAP4->isConnected()) {
    QList<platform::ImapMailboxInfo> boxes;
    // In IMAP a LIST with an empty mailbox name is a request for the hierarchy delimiter, so this
    // avoids fetching the whole mailbox list.
    if (IdIMAP4->list(QString(), QString(), &boxes) && !boxes.isEmpty()) {
      HierarchyDelimiter = boxes.first().delimiter;
      HierarchyDelimiterKnown = true;
    }
  }
  if (!HierarchyDelimiterKnown || HierarchyDelimiter.isEmpty() || HierarchyDelimiter == QLatin1String("."))
    return aLocalMailBox;
  return aLocalMailBox.split(u'.').join(HierarchyDelimiter);
}

void TIndyIMAPManager::SynchronisizeMailBoxes() {
  Operation(QString(), [&]() -> std::optional<bool> {
    QList<platform::ImapMailboxInfo> boxes;
    if (!IdIMAP4->list(QString(), QStringLiteral("*"), &boxes)) {
      ReportLinkFailure("SynchronisizeMailBoxes");
      return std::nullopt;
    }
    // The engine sees local names: the levels of the server's name joined with ".".
    QStringList list;
    // Cleared only after the listing has succeeded, so a failed one keeps the old names usable,
    // while mailboxes gone from the server drop out.
    FServerMailBoxes.clear();
    for (const platform::ImapMailboxInfo& box : boxes) {
      HierarchyDelimiter = box.delimiter;
      HierarchyDelimiterKnown = true;
      if (box.delimiter.isEmpty() || box.delimiter == QLatin1String(".")) {
        list.append(box.name);
        continue;
      }
      const QString local = box.name.split(box.delimiter).join(u'.');
      list.append(local);
      // Splitting the local name again would not always lead back. With "/" as delimiter,
      // "Team.A/2024" becomes "Team.A.2024", which would turn into "Team/A/2024"; only this entry
      // recovers the real name.
      FServerMailBoxes.insert(local, box.name);
    }
    if (OnSynchronisizeMailBoxes && !FreeAsked())
      OnSynchronisizeMailBoxes(this, EMailAdresse, list, MailKonto);
    return true;
  });
}

// Zero or less means "not read yet": the setting is looked up on first use and then kept for later
// connections.
qint64 TIndyIMAPManager::MailBound() {
  if (MaxMailBytes <= 0) MaxMailBytes = MaxMailBytesSetting();
  return MaxMailBytes;
}

// Fetches only flags, sizes, dates and envelopes; the message text is left to RetrieveMessage.
// Begin and End frame the per-message callbacks, and both receive the count from the select, which
// can be larger than the number of messages listed.
void TIndyIMAPManager::DownloadMails(const QString& Mailbox) {
  Operation(QString(), [&]() -> std::optional<bool> {
    if (!SelectMailBox(Mailbox)) {
      Protocol(ptError, QStringLiteral("TIndyIMAPManager.DownloadMails... IdIMAP4.SelectMailBox ") + Mailbox +
                            QStringLiteral(" Fehler!"));
      ReportLinkFailure("DownloadMails");
      return std::nullopt;
    }
    const int total = int(qMin<qint64>(IdIMAP4->selectInfo().exists, INT_MAX));
    Protocol(ptSocket, QStringLiteral("Anzahl Mails = ") + QString::number(total));
    if (OnDownloadMailsBegin) OnDownloadMailsBegin(this, total, MailKonto);

    TIdMessageCollection list;
    if (total > 0) {
      const quint32 items = platform::ImapFetchFlags | platform::ImapFetchSize |
                            platform::ImapFetchInternalDate | platform::ImapFetchEnvelope;
      if (!IdIMAP4->uidFetch("1:*", items, &list)) {
        Protocol(ptError, QStringLiteral("Fehler bei IdIMAP4.UIDRetrieveAllEnvelopes!"));
        ReportLinkFailure("DownloadMails");
        // A partial listing is thrown away, so no message callback runs; End is still reported
        // unless a free was requested.
        list.clear();
      }
      // Servers may send fetch responses in any order. Sorting by sequence number hands the
      // messages over in mailbox order.
      std::sort(list.begin(), list.end(), [](const platform::ImapMessage& a, const platform::ImapMessage& b) {
        return a.sequence < b.sequence;
      });
    }
    const bool admin = AdminModus();
    // The handlers let pending events run; `this` may be asked to do other work meanwhile,
    // but the listing is our own copy.
    for (int i = 1; i <= list.size() && !FreeAsked(); ++i) {
      const platform::ImapMessage& m = list[i - 1];
      if (admin)
        Protocol(ptSocket, QString::number(i) + QStringLiteral(" ") +
                               QString::fromUtf8(m.envelope.messageId) + QStringLiteral(" / ") +
                               QString::number(m.uid) + QStringLiteral(" / ") +
                               platform::mime::decodeHeaderText(m.envelope.date) + QStringLiteral(" / ") +
                               QString::fromLatin1(IMAPFlagsText(m.flags)) + QStringLiteral(" / ") +
                               platform::mime::decodeHeaderText(m.envelope.subject));
      if (OnDownloadMailsNext) OnDownloadMailsNext(this, i, total, MailKonto);
      if (OnDownloadMail && !FreeAsked()) OnDownloadMail(this, i - 1, list, Mailbox, MailKonto);
    }
    if (OnDownloadMailsEnd && !FreeAsked()) OnDownloadMailsEnd(this, total, MailKonto);
    Protocol(ptSocket, QStringLiteral("---"));
    return true;
  });
}

bool TIndyIMAPManager::RetrieveMessage(const QString& aMailBox, quint32 aUID, QByteArray& aMessage) {
  // Cleared before anything can fail, so a false result never leaves an earlier message in the
  // caller's buffer.
  aMessage.clear();
  return Operation(
      QString(),
      [&]() -> std::optional<bool> {
        // Repeated retrievals from one mailbox skip the select. The comparison uses the server's
        // spelling, because that is the name SelectMailBox passed to the client.
        if ((IdIMAP4->state() != platform::ImapState::Selected ||
             IdIMAP4->selectedMailbox() != ServerMailBox(aMailBox)) &&
            !SelectMailBox(aMailBox))
          return std::nullopt;
        QList<platform::ImapMessage> found;
        if (!IdIMAP4->uidFetch(QByteArray::number(aUID), platform::ImapFetchMessage, &found) ||
            found.isEmpty()) {
          ReportLinkFailure("RetrieveMessage");
          return false;
        }
        aMessage = found.first().message;
        return true;
      },
      [&] { return aUID != 0; });
}

bool TIndyIMAPManager::SendMail(TMailKonto* aMailKonto, const QString& aMailBox, const QString& aMsgID,
                                TIMAPFlags aFlags, const QString& aUserName, const QString& aUserPassword,
                                const QString& aIMAPHost, const QString& aIMAPPort, const QString& SenderName,
                                const QString& SenderEmail, const QString& Recipients, const QString& CCs,
                                const QString& BCCs, const QString& Subject, const QString& PlainText,
                                const QString& HtmlText, const QString& Attachments, bool aUseSSL,
                                bool /*IsVCalendar*/, int Priority, const TOnIMAPReadySend& aOnReadySend,
                                const QString& SaveFileName, bool MailMessage) {
  // Filled by the precheck and appended by the body, so it has to outlive both lambdas.
  QByteArray built;
  // The mail is built (and its copy saved) and the account's settings taken over before the
  // connection is opened with them.
  auto prepare = [&] {
    OnReadySend = aOnReadySend;
    platform::SmtpMessage msg;
    msg.from = SenderEmail;
    msg.to = Recipients;
    msg.cc = CCs;
    msg.subject = Subject;
    msg.xMailer = MailMessage ? QStringLiteral("Velmora Mail / MailMessage") : QStringLiteral("Velmora Mail");
    msg.priority = Priority == 1 ? platform::SmtpPriority::High : platform::SmtpPriority::Normal;
    msg.contentType = HtmlText.isEmpty() ? platform::SmtpContentType::Plain : platform::SmtpContentType::Html;
    msg.plainText = PlainText;
    msg.htmlText = HtmlText;
    for (const QString& token : Attachments.split(u';', Qt::SkipEmptyParts))
      if (!token.trimmed().isEmpty()) msg.attachments.append(token.trimmed());

    QByteArray msgId = aMsgID.toUtf8();
    // A line break inside the ID would end the Message-ID header line early. Missing brackets are
    // added afterwards, so "a@b" becomes "<a@b>".
    msgId.replace('\r', "").replace('\n', "");
    msgId = msgId.trimmed();
    if (!msgId.isEmpty() && !msgId.startsWith('<')) msgId = '<' + msgId + '>';
    platform::SmtpMessageHooks hooks;
    // The blind copy recipients are written into the header because this copy goes into a mailbox,
    // where they would otherwise be lost.
    hooks.processHeader = [&](QList<QByteArray>& lines) {
      lines.append("Reply-To: " + platform::encodeAddressList(SenderEmail));
      if (!platform::splitAddressList(BCCs).isEmpty())
        lines.append("Bcc: " + platform::encodeAddressList(BCCs));
    };
    // With no ID given, the builder's own Message-ID stays. Otherwise the first matching header
    // line is replaced, and the flag leaves later lines, including the body, untouched.
    bool idDone = msgId.isEmpty();
    hooks.getData = [&](int, QByteArray& line, bool inHeader) {
      if (!idDone && inHeader && line.startsWith("Message-ID: ")) {
        line = "Message-ID: " + msgId;
        idDone = true;
      }
    };
    QString error;
    if (!platform::buildSmtpMessage(msg, hooks, built, error)) {
      Protocol(ptException, QStringLiteral("TIndyIMAPManager.SendMail... ") + error);
      return false;
    }
    // A failed save is only logged; the message is still appended to the mailbox.
    if (!SaveFileName.isEmpty() && !platform::writeFileAtomic(SaveFileName, built))
      Protocol(ptException, QStringLiteral("TIndyIMAPManager.SendMail... ") + SaveFileName +
                                QStringLiteral(" kann nicht gespeichert werden"));

    MailKonto = aMailKonto;
    EMailKonto = aUserName;
    EMailAdresse = SenderEmail;
    EMailPasswort = aUserPassword;
    IMAP4Server = aIMAPHost;
    bool portOk = false;
    const int port = aIMAPPort.trimmed().toInt(&portOk);
    // Text that is not a number becomes 0, which CreateIdIMAP4 rejects with an error when it opens
    // a connection.
    IMAP4Port = portOk ? port : 0;
    UseSSL = aUseSSL;
    return true;
  };
  return Operation(
      QStringLiteral("TIndyIMAPManager.SendMail... from ") + SenderName + QStringLiteral(" to ") +
          Recipients + QStringLiteral(" (") + aMailBox + QStringLiteral(")"),
      [&]() -> std::optional<bool> {
        // APPEND itself needs no selected mailbox; selecting it first makes an unusable one fail
        // before the message is transferred.
        if (!SelectMailBox(aMailBox)) {
          ReportLinkFailure("SendMail");
          return std::nullopt;
        }
        const bool result = IdIMAP4->append(ServerMailBox(aMailBox), built, aFlags);
        if (!result) ReportLinkFailure("SendMail");
        // Called after a failed append as well. It carries no result, so success has to be read
        // from the return value.
        if (OnReadySend && !FreeAsked()) OnReadySend(this, MailKonto);
        return result;
      },
      prepare);
}

// This is a move: the message is copied, then marked deleted in the source and expunged by its
// UID. The copy comes first, so a failure there leaves the source untouched.
bool TIndyIMAPManager::CopyMail(const QString& FromMailbox, const QString& ToMailbox, const QString& aUID) {
  const quint32 uid = UidOf(aUID);
  return Operation(
      QStringLiteral("TIndyIMAPManager.CopyMail... from ") + FromMailbox + QStringLiteral(" to ") +
          ToMailbox + QStringLiteral(" / ") + aUID,
      [&]() -> std::optional<bool> {
        if (!SelectMailBox(FromMailbox)) return std::nullopt;
        const QByteArray set = QByteArray::number(uid);
        const bool result = IdIMAP4->uidCopy(set, ServerMailBox(ToMailbox));
        if (result) {
          // Problems in removing the source are logged but don't change the result, which reports
          // the copy. The message may then exist in both mailboxes.
          if (!IdIMAP4->uidStore(set, platform::ImapStoreMode::Add, platform::ImapFlagDeleted))
            Protocol(ptError, QStringLiteral("TIndyIMAPManager.CopyMail... IdIMAP4.DeleteMsgs = false!"));
          else if (!IdIMAP4->uidExpunge(set))
            Protocol(ptError, QStringLiteral("TIndyIMAPManager.CopyMail... IdIMAP4.ExpungeMailBox = false!"));
        }
        ReportLinkFailure("CopyMail");
        return result;
      },
      [&] { return uid != 0; });
}

bool TIndyIMAPManager::DeleteMail(TMailKonto* /*aMailKonto*/, const QString& aMailBox, const QString& aUID,
                                  const QString& OrMessageID, bool TryDelete) {
  return Operation(
      QStringLiteral("TIndyIMAPManager.DeleteMail... from ") + aMailBox + QStringLiteral(" / ") + aUID +
          QStringLiteral(" / ") + OrMessageID,
      [&]() -> std::optional<bool> {
        // A tentative delete's broken link is no news.
        if (!SelectMailBox(aMailBox)) {
          if (!TryDelete) ReportLinkFailure("DeleteMail");
          return std::nullopt;
        }
        quint32 uid = 0;
        // A given Message-ID takes precedence and aUID is not used as a fallback. If no envelope
        // matches, uid stays 0, nothing is deleted and the result is false.
        if (!OrMessageID.isEmpty()) {
          const QByteArray wanted = BareMessageID(OrMessageID.toUtf8());
          TIdMessageCollection list;
          if (IdIMAP4->selectInfo().exists > 0 &&
              IdIMAP4->uidFetch("1:*", platform::ImapFetchEnvelope, &list)) {
            // When several messages share the ID, the order makes the one with the lowest sequence
            // number the match, and only that one is deleted.
            std::sort(list.begin(), list.end(),
                      [](const platform::ImapMessage& a, const platform::ImapMessage& b) {
                        return a.sequence < b.sequence;
                      });
            for (const platform::ImapMessage& m : list)
              if (BareMessageID(m.envelope.messageId) == wanted) {
                uid = m.uid;
                break;
              }
          }
        } else {
          uid = UidOf(aUID);
        }
        const QByteArray set = QByteArray::number(uid);
        // The result reflects the marking as deleted. A refused expunge is logged without changing
        // it, but a link lost by then turns it to false, even for a tentative delete.
        bool result =
            uid != 0 && IdIMAP4->uidStore(set, platform::ImapStoreMode::Add, platform::ImapFlagDeleted);
        if (!result)
          Protocol(ptError, QStringLiteral("TIndyIMAPManager.DeleteMail... IdIMAP4.DeleteMsgs = false!"));
        else if (!IdIMAP4->uidExpunge(set))
          Protocol(ptError, QStringLiteral("TIndyIMAPManager.DeleteMail... IdIMAP4.ExpungeMailBox = false!"));
        if (LinkFailed()) {
          if (!TryDelete) ReportLinkFailure("DeleteMail");
          result = false;
        }
        return result;
      });
}

bool TIndyIMAPManager::StoreFlags(TMailKonto* /*aMailKonto*/, const QString& aMailBox, const QString& aUID,
                                  const QString& /*OrMessageID*/, TIMAPFlags aFlags) {
  const QString start = QStringLiteral("TIndyIMAPManager.StoreFlags... ") + aMailBox + QStringLiteral(" / ") +
                        aUID + QStringLiteral(" / ") + QString::fromLatin1(IMAPFlagsText(aFlags));
  const quint32 uid = UidOf(aUID);
  return Operation(start, [&]() -> std::optional<bool> {
    if (!SelectMailBox(aMailBox)) return std::nullopt;
    // Replace overwrites the message's flags instead of adding to them, so a caller who wants to
    // keep existing flags has to include them in aFlags.
    const bool result =
        uid != 0 && IdIMAP4->uidStore(QByteArray::number(uid), platform::ImapStoreMode::Replace, aFlags);
    if (!result) Protocol(ptError, QStringLiteral("TIndyIMAPManager.StoreFlags... set = false!"));
    ReportLinkFailure("StoreFlags");
    return result;
  });
}

// aFlags is written only on success; after a false result it still holds what the caller put
// there. A UID that matches no message yields an empty fetch and counts as failure.
bool TIndyIMAPManager::RetrieveFlags(TMailKonto* /*aMailKonto*/, const QString& aMailBox, const QString& aUID,
                                     TIMAPFlags& aFlags) {
  const quint32 uid = UidOf(aUID);
  return Operation(
      QStringLiteral("TIndyIMAPManager.RetrieveFlags... ") + aMailBox + QStringLiteral(" / ") + aUID,
      [&]() -> std::optional<bool> {
        if (!SelectMailBox(aMailBox)) return std::nullopt;
        QList<platform::ImapMessage> found;
        const bool result = uid != 0 &&
                            IdIMAP4->uidFetch(QByteArray::number(uid), platform::ImapFetchFlags, &found) &&
                            !found.isEmpty();
        if (result) {
          aFlags = found.first().flags;
          Protocol(ptSocket, QStringLiteral("TIndyIMAPManager.RetrieveFlags... Flags = ") +
                                 QString::fromLatin1(IMAPFlagsText(aFlags)));
        } else {
          Protocol(ptError, QStringLiteral("TIndyIMAPManager.RetrieveFlags... get = false!"));
        }
        ReportLinkFailure("RetrieveFlags");
        return result;
      });
}

// No mailbox is selected for this. A new name is usually not in the listing map yet, so its dots
// are converted with the server's delimiter.
bool TIndyIMAPManager::NewMailBox(TMailKonto* /*aMailKonto*/, const QString& aMailBox) {
  return Operation(
      QStringLiteral("TIndyIMAPManager.NewMailBox... ") + aMailBox, [&]() -> std::optional<bool> {
        const bool result = IdIMAP4->create(ServerMailBox(aMailBox));
        if (!result) Protocol(ptError, QStringLiteral("TIndyIMAPManager.NewMailBox... NewMailBox = false!"));
        ReportLinkFailure("NewMailBox");
        return result;
      });
}

bool TIndyIMAPManager::RenameMailBox(TMailKonto* /*aMailKonto*/, const QString& aMailBox,
                                     const QString& aTargetMailBox) {
  return Operation(
      QStringLiteral("TIndyIMAPManager.RenameMailBox... from ") + aMailBox + QStringLiteral(" to ") +
          aTargetMailBox,
      [&]() -> std::optional<bool> {
        // Both names are translated separately: the old one normally comes from the map, the new
        // one through the delimiter. The map itself is refreshed by the next
        // SynchronisizeMailBoxes, not here.
        const bool result = IdIMAP4->rename(ServerMailBox(aMailBox), ServerMailBox(aTargetMailBox));
        if (!result)
          Protocol(ptError,
                   QStringLiteral("TIndyIMAPManager.RenameMailBox... IdIMAP4.ExpungeMailBox = false!"));
        ReportLinkFailure("RenameMailBox");
        return result;
      });
}

bool TIndyIMAPManager::DeleteMailBox(TMailKonto* /*aMailKonto*/, const QString& aMailBox) {
  return Operation(
      QStringLiteral("TIndyIMAPManager.DeleteMailBox... ") + aMailBox, [&]() -> std::optional<bool> {
        // A refusal by the server gives false and an error entry, while the link stays open for
        // further commands.
        const bool result = IdIMAP4->deleteMailbox(ServerMailBox(aMailBox));
        if (!result)
          Protocol(ptError,
                   QStringLiteral("TIndyIMAPManager.DeleteMailBox... IdIMAP4.ExpungeMailBox = false!"));
        // Logged under the name of the mail delete, as it always was.
        ReportLinkFailure("DeleteMail");
        return result;
      });
}
