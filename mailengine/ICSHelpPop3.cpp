// The POP3 side of the mail manager object: download, deletion and the connection test.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <exception>

#include "ApplicationUtils.h"
#include "DataRoot.h"
#include "ICSHelp.h"
#include "Pop3MailUtils.h"
#include "ProtocolUtils.h"
#include "SafeName.h"

using platform::Pop3Client;
using platform::Pop3Request;

namespace {

void Protocol(TProtocolType Type, const QString& Text) {
  ProtocolManager->SendToMainThread(Type, Text);
}

bool MakerMachineMode() {
  return ApplicationManager->IsTeamHarlenzRechner();
}

// Takes the slot by reference so that the manager's own pointer becomes null. The handlers compare
// that slot with a local copy of the pointer after calling out to the program, and so notice that
// their client was replaced or disposed of meanwhile.
void DisposePop3(Pop3Client*& Cli) {
  if (!Cli) return;
  // Every callback is cleared first: the object lives on until the event loop runs its deletion,
  // and an event arriving before then would otherwise still reach the manager on behalf of a
  // dropped session.
  Cli->onRequestDone = nullptr;
  Cli->onSessionConnected = nullptr;
  Cli->onSessionClosed = nullptr;
  Cli->onTlsDone = nullptr;
  Cli->onListLine = nullptr;
  Cli->onUidlLine = nullptr;
  Cli->onMessageBegin = nullptr;
  Cli->onMessageLine = nullptr;
  Cli->onMessageEnd = nullptr;
  Cli->onResponse = nullptr;
  Cli->onListBegin = nullptr;
  Cli->onListEnd = nullptr;
  Cli->onHeaderEnd = nullptr;
  Cli->onBgException = nullptr;
  Cli->deleteLater();  // possibly inside one of its own events
  Cli = nullptr;
}

QString Num(qint64 n) {
  return QString::number(n);
}

// The UIDL as a file name: a server must not be able to steer the path, nor make two mails
// share one file. A UIDL that is no safe name as it stands ("../coll" becomes "__coll", as
// "__coll" itself stays) gets a digest of itself added.
QString UidlFileName(const QByteArray& Uidl) {
  const QString uidl = QString::fromLatin1(Uidl);
  const QString safe = platform::safeFileName(uidl);
  // A name that passes unchanged gets no digest, so an ordinary UIDL "abc1" is filed as "abc1" and
  // can be found again by its plain name.
  if (safe == uidl) return safe;
  const QByteArray digest = QCryptographicHash::hash(Uidl, QCryptographicHash::Sha256).toHex().left(16);
  // The dash and the 16 hex digits take 17 characters. The readable part is cut by that much, so
  // even the longest UIDL gives a name within kMaxSafeNameLength with its digest intact.
  return safe.left(platform::kMaxSafeNameLength - 17) + u'-' + QString::fromLatin1(digest);
}

// Tells the errors that concern a single message (too large, line too long, too slow) from those
// that concern the session. Only the former let SkipAndRestartPop3() carry on with the other
// mails.
bool MessageBoundBroken(int Error) {
  return Error == platform::kErrMessageTooLarge || Error == platform::kErrLineTooLong ||
         Error == platform::kErrMessageDeadline;
}

// Swaps a trailing ".eml" in any letter case for the suffix: "abc.EML" with ".Str" gives
// "abc.Str". A name without that ending just gets the suffix appended.
QString WithSuffix(const QString& File, const char* Suffix) {
  QString base = File;
  if (base.endsWith(QLatin1String(".eml"), Qt::CaseInsensitive)) base.chop(4);
  return base + QLatin1String(Suffix);
}

// The steps every session starts with: USER after the greeting, PASS after USER, STAT after
// PASS. False for any other request.
bool Pop3LoginStep(Pop3Client* Cli, Pop3Request Rq) {
  switch (Rq) {
    case Pop3Request::Connect:
      Cli->user();
      return true;
    case Pop3Request::User:
      Cli->pass();
      return true;
    case Pop3Request::Pass:
      Cli->stat();
      return true;
    default:
      return false;
  }
}

void LogStat(const Pop3Client* Cli) {
  Protocol(ptSocket, QStringLiteral("Stat ok, ") + Num(Cli->msgCount()) + QStringLiteral(" Messages ") +
                         Num(Cli->msgSize()) + QStringLiteral(" bytes"));
}

void LogList(const Pop3Client* Cli) {
  Protocol(ptSocket, QStringLiteral("List ok, ") + Num(Cli->msgNum()) + QStringLiteral(" Message ") +
                         Num(Cli->msgListSize()) + QStringLiteral(" bytes"));
}

// An empty path counts as success without touching the disk. A folder that cannot be made leaves
// one log entry with its path.
bool CreateFolder(const QString& Folder) {
  if (Folder.isEmpty() || platform::makePrivateFolder(Folder)) return true;
  Protocol(ptException, QStringLiteral("Ordner kann nicht angelegt werden: ") + Folder);
  return false;
}

}  // namespace

// The clients go before the files: once their callbacks are cleared, no further message line can
// arrive for a stream that is being closed. The files themselves stay on disk.
void TICSMailManager::DisposePop3Clients() {
  DisposePop3(Pop3Cli);
  DisposePop3(SSLPop3Cli);
  ClosePop3File(true, false);
  ClosePop3File(false, false);
}

// The first header that is present decides, even when its value is unknown: "Priority: normal"
// gives 0 although an "X-Priority: 1" may follow. The scale runs from -1 (low) over 0 (normal or
// no headers) to 2.
int TICSMailManager::Pop3MailPriority(const TPop3Mail& Mail) {
  const THeaderLines* h = Mail.HeaderLines();
  if (!h) return 0;
  auto is = [](const QString& v, const char* w) {
    return v.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
  };
  const QString priority = h->FindValueFromKey(QStringLiteral("Priority")).trimmed();
  if (!priority.isEmpty())
    return is(priority, "Low") ? -1 : is(priority, "HIGH") ? 1 : is(priority, "urgent") ? 2 : 0;
  const QString ms = h->FindValueFromKey(QStringLiteral("X-MSMail-Priority")).trimmed();
  // "High" weighs more here than in the Priority header: it gives 2, where "Priority: High" gives
  // 1 and only "urgent" reaches 2.
  if (!ms.isEmpty()) return is(ms, "Low") ? -1 : is(ms, "HIGH") ? 2 : 0;
  const QString x = h->FindValueFromKey(QStringLiteral("X-Priority")).trimmed();
  if (!x.isEmpty()) {
    // Searches for the digit instead of comparing the whole value, because the header often
    // carries a text as well: "1 (Highest)" gives 2, "5 (Lowest)" gives -1, and "3 (Normal)" falls
    // through to 0.
    if (x.contains(u'5')) return -1;
    if (x.contains(u'2') || x.contains(u'1')) return 2;
  }
  return 0;
}

// Knows two values only: 1 for "high" in any letter case, 0 for everything else, a missing header
// included.
int TICSMailManager::Pop3MailImportance(const TPop3Mail& Mail) {
  const THeaderLines* h = Mail.HeaderLines();
  if (!h) return 0;
  return h->FindValueFromKey(QStringLiteral("Importance"))
                     .trimmed()
                     .compare(QLatin1String("HIGH"), Qt::CaseInsensitive) == 0
             ? 1
             : 0;
}

// Does nothing when the path has no open file, so it may be called at any point. Closing also
// flushes the buffered lines, which is why it must run before the raw file is read back by name.
void TICSMailManager::ClosePop3File(bool Tls, bool Discard) {
  std::unique_ptr<QFile>& stream = Tls ? Pop3FileStream : Pop3PlainFileStream;
  if (!stream) return;
  stream->close();
  // A half-received mail must not count as stored at the next download.
  if (Discard) QFile::remove(stream->fileName());
  // The stream is released last because the removal above still takes the file name from it.
  stream.reset();
}

// The caller sets the path's file name first. An existing file of that name is emptied, and an
// earlier stream of the same path is closed beforehand. After a failure the stream is null again,
// which WritePop3Line() takes as "nothing to write to".
bool TICSMailManager::OpenPop3File(bool Tls) {
  ClosePop3File(Tls, false);
  std::unique_ptr<QFile>& stream = Tls ? Pop3FileStream : Pop3PlainFileStream;
  const QString& name = Tls ? Pop3FileName : Pop3PlainFileName;
  stream = std::make_unique<QFile>(name);
  if (stream->open(QIODevice::WriteOnly | QIODevice::Truncate)) return true;
  Protocol(ptException, QStringLiteral("Datei kann nicht angelegt werden: ") + name);
  stream.reset();
  return false;
}

void TICSMailManager::WritePop3Line(bool Tls, const QByteArray& Line) {
  std::unique_ptr<QFile>& stream = Tls ? Pop3FileStream : Pop3PlainFileStream;
  // Two writes into the file's buffer rather than a joined copy of every line.
  if (!stream) return;
  stream->write(Line);
  // The line end is written separately, so the raw file has CRLF after each line, as mail text
  // requires.
  stream->write("\r\n", 2);
}

// Settings are read only while a field is 0 or below, and the result stays in the field for later
// clients. Seconds become milliseconds here: 600 gives 600000. The size checks of both fetch paths
// compare with MaxMailBytes and rely on this having run, which NewPop3Client() sees to.
void TICSMailManager::ApplyMailBounds(Pop3Client* Cli) {
  if (MaxMailBytes <= 0) MaxMailBytes = MaxMailBytesSetting();
  if (MaxMailMs <= 0) MaxMailMs = MaxMailSecondsSetting() * 1000;
  Cli->maxMessageBytes = MaxMailBytes;
  Cli->messageDeadlineMs = MaxMailMs;
}

bool TICSMailManager::Pop3Skipped(const QByteArray& Uidl) const {
  // Looked up under the current user, so FPop3User must be set before the first UIDL arrives.
  // value() yields an empty set for an unknown user without adding an entry.
  return FSkippedUidls.value(FPop3User).contains(Uidl);
}

void TICSMailManager::SkipPop3Mail(int MsgNum, const QByteArray& Uidl, const QString& Reason) {
  FSkippedUidls[FPop3User].insert(Uidl);
  Protocol(ptError, QStringLiteral("Mail ") + Num(MsgNum) + QStringLiteral(" (") + QString::fromLatin1(Uidl) +
                        QStringLiteral(") von ") + QString::fromUtf8(FPop3User) +
                        QStringLiteral(" wird übersprungen: ") + Reason);
}

// Serves both paths: the TLS listing fills IDList, the plain path fills FPlainUidls.
// DownloadMails() empties both, so a plain download finds nothing in the list and falls back to
// the hash. An unknown number gives an empty UIDL.
QByteArray TICSMailManager::Pop3UidlOf(int MsgNum) const {
  for (const TPop3IdEntry& e : IDList)
    if (e.MsgNum == MsgNum) return e.Uidl;
  return FPlainUidls.value(MsgNum);
}

// Returns FPop3MsgCount + 1 or more when nothing is left, which callers test against the count.
// With 5 messages of which 2 and 3 were skipped, a start at 2 gives 4.
int TICSMailManager::NextDeletable(int MsgNum) const {
  while (MsgNum <= FPop3MsgCount && Pop3Skipped(Pop3UidlOf(MsgNum))) ++MsgNum;
  return MsgNum;
}

bool TICSMailManager::SkipAndRestartPop3(bool Tls, int Error, const QString& Text) {
  // Any other error is left to the caller, which then ends the download.
  if (!MessageBoundBroken(Error)) return false;
  ClosePop3File(Tls, true);
  // The UIDL has to be recorded before the new session starts: that session asks for the UIDLs
  // afresh, finds this one among the skipped and passes over it. Without the record it would
  // request the same message again.
  SkipPop3Mail(FPop3MsgNum, Pop3UidlOf(FPop3MsgNum), Text);
  // Each restart skips one more message; a server that breaks every bound still ends.
  if (++FPop3Session[Tls].Restarts > 50) return false;
  // Starting from the event loop lets the handler of the failed request return before its client
  // is replaced. With FContext as the timer's context, the restart is dropped if that object is
  // gone by then.
  QTimer::singleShot(0, FContext.get(), [this, Tls] { StartPop3Download(Tls, true); });
  return true;
}

bool TICSMailManager::StartPop3Download(bool Tls, bool Restart) {
  // The flag serves as index: false is 0, the plain path, and true is 1, the TLS path.
  const TPop3Session& s = FPop3Session[Tls];
  // Kept aside because both download methods store a fresh session entry with Restarts = 0. Unless
  // it were put back, the limit in SkipAndRestartPop3() would never be reached.
  const int restarts = s.Restarts;
  const bool started = Tls ? DownloadMailsSSL(s.User, s.Password, s.Server, s.Port, s.Folder)
                           : DownloadMails(s.User, s.Password, s.Server, s.Port, s.Folder);
  if (Restart) FPop3Session[Tls].Restarts = restarts;
  return started;
}

// Each path has one client at most, so an earlier one is dropped here together with its open file.
// The caller then fills in host, login and TLS mode and connects; the callbacks set here need
// FPop3User and the target folder by the time the server answers.
Pop3Client* TICSMailManager::NewPop3Client(bool Tls, TPop3Handler Handler) {
  Pop3Client*& slot = Tls ? SSLPop3Cli : Pop3Cli;
  DisposePop3(slot);
  ClosePop3File(Tls, false);
  slot = new Pop3Client();
  Pop3Client* cli = slot;
  if (Pop3TransportFactory) cli->setTransportFactory(Pop3TransportFactory);
  ApplyMailBounds(cli);
  // The sizes are collected during LIST, before the fetch phase, so that an oversized message can
  // be refused without requesting it.
  cli->onListLine = [this](int n, qint64 size) { FPop3Sizes.insert(n, size); };
  // A failure inside the session: reported, and the request that ran ends with its error,
  // which closes the raw file and ends the download.
  cli->onBgException = [Tls](const QString& text) {
    Protocol(ptException, (Tls ? QStringLiteral("OnSSLPop3CliBgException... ")
                               : QStringLiteral("OnPop3CliBgException... ")) +
                              text);
  };
  if (Tls) {
    cli->onSessionConnected = [](int e) {
      Protocol(ptSocket, QStringLiteral("OnSSLPop3CliSessionConnected") +
                             (e ? QStringLiteral(" Error = ") + Num(e) : QString()));
    };
    cli->onTlsDone = [](int e) {
      Protocol(ptSocket, QStringLiteral("OnSslPop3CliHandshakeDone") +
                             (e ? QStringLiteral(" Error = ") + Num(e) : QString()));
    };
    cli->onMessageBegin = [](int n) {
      Protocol(ptSocket, QStringLiteral("OnSSLPop3CliMessageBegin ") + Num(n));
    };
    cli->onMessageEnd = [](int n) { Protocol(ptSocket, QStringLiteral("OnSSLPop3CliMessageEnd ") + Num(n)); };
    // Applies to the login phase only. SSLPop3GetAll() replaces this callback with one that writes
    // the lines to the raw file.
    cli->onMessageLine = [](const QByteArray& l) {
      Protocol(ptSocket, QStringLiteral("OnSSLPop3CliMessageLine ") + QString::fromUtf8(l));
    };
    // Runs once for each line of the UIDL listing and builds IDList, from which SSLPop3Scan()
    // later picks the messages to fetch.
    cli->onUidlLine = [this](int n, const QByteArray& uidl) {
      TPop3IdEntry e;
      e.MsgNum = n;
      e.Uidl = uidl;
      // When the program answers OnMailExist, its word counts alone. The look for a raw file in
      // the folder is the fallback for an unbound event.
      if (OnMailExist)
        e.Stored = OnMailExist(this, FPop3User, QString::fromLatin1(uidl));
      else
        e.Stored = QFileInfo::exists(Pop3MsgPath + u'/' + UidlFileName(uidl) + QStringLiteral(".eml"));
      // Skipped once for breaking a bound: never fetched again.
      e.Stored = e.Stored || Pop3Skipped(uidl);
      IDList.append(e);
      if (MakerMachineMode())
        Protocol(ptSocket, QStringLiteral("OnSSLPop3CliUidlLine MsgNum = ") + Num(n) +
                               QStringLiteral(" MsgUidl = ") + QString::fromLatin1(uidl) +
                               (e.Stored ? QStringLiteral(" already here") : QStringLiteral(" not here")));
    };
  } else {
    cli->onSessionConnected = [](int e) {
      Protocol(ptSocket, QStringLiteral("OnPop3CliSessionConnected... Error = ") + Num(e));
    };
    // Replaces the common callback set above, so it has to store the size itself as well as log
    // it.
    cli->onListLine = [this](int n, qint64 size) {
      FPop3Sizes.insert(n, size);
      Protocol(ptSocket, QStringLiteral("OnPop3CliListLine MsgNum = ") + Num(n) +
                             QStringLiteral(" MsgSize = ") + Num(size));
    };
    cli->onMessageBegin = [](int n) {
      Protocol(ptSocket, QStringLiteral("OnPop3CliMessageBegin ") + Num(n));
    };
    cli->onMessageEnd = [](int n) { Protocol(ptSocket, QStringLiteral("OnPop3CliMessageEnd ") + Num(n)); };
    cli->onMessageLine = [](const QByteArray& l) {
      Protocol(ptSocket, QStringLiteral("OnPop3CliMessageLine ") + QString::fromUtf8(l));
    };
    cli->onUidlLine = [](int n, const QByteArray& uidl) {
      Protocol(ptSocket, QStringLiteral("OnPop3CliUidlLine MsgNum = ") + Num(n) +
                             QStringLiteral(" MsgUidl = ") + QString::fromLatin1(uidl));
    };
    cli->onHeaderEnd = [cli] {
      Protocol(ptSocket, QStringLiteral("OnPop3CliHeaderEnd ") + QString::fromUtf8(cli->headerSubject()) +
                             QStringLiteral(" / ") + QString::fromUtf8(cli->headerFrom()) +
                             QStringLiteral(" / ") + QString::fromUtf8(cli->headerTo()));
    };
    cli->onListBegin = [] { Protocol(ptSocket, QStringLiteral("OnPop3CliListBegin")); };
    cli->onListEnd = [] { Protocol(ptSocket, QStringLiteral("OnPop3CliListEnd")); };
    cli->onResponse = [](const QByteArray& line) {
      Protocol(ptSocket, QStringLiteral("OnPop3CliResponse... ") + QString::fromUtf8(line));
    };
  }
  SetPop3Handler(cli, Handler);
  return cli;
}

// Exchanges only onRequestDone; the other callbacks stay. A session changes its phase this way,
// from Login to Fetch or from PlainLogin to PlainFetch, while the client and its connection remain
// the same.
void TICSMailManager::SetPop3Handler(Pop3Client* Cli, TPop3Handler Handler) {
  switch (Handler) {
    case TPop3Handler::Login:
      Cli->onRequestDone = [this](Pop3Request rq, int e) { OnPop3RequestDone(true, rq, e); };
      break;
    case TPop3Handler::Fetch:
      Cli->onRequestDone = [this](Pop3Request rq, int e) { OnSSLPop3CliGetAllRequestDone(rq, e); };
      break;
    case TPop3Handler::Delete:
      Cli->onRequestDone = [this](Pop3Request rq, int e) { OnSSLPop3CliRequestDoneDelete(rq, e); };
      break;
    case TPop3Handler::PlainLogin:
      Cli->onRequestDone = [this](Pop3Request rq, int e) { OnPop3RequestDone(false, rq, e); };
      break;
    case TPop3Handler::PlainFetch:
      Cli->onRequestDone = [this](Pop3Request rq, int e) { OnPop3CliGetAllRequestDone(rq, e); };
      break;
  }
}

bool TICSMailManager::DownloadMailsSSL(const QString& Username, const QString& Password,
                                       const QString& Pop3Server, int Pop3Port, const QString& SaveFolder) {
  // On a restart the arguments refer to the strings of this very entry. The braces build a
  // complete new value from them before it is assigned, so they keep their text.
  FPop3Session[1] = {Username, Password, Pop3Server, SaveFolder, Pop3Port, 0};
  FPop3Sizes.clear();
  Pop3Client* cli = NewPop3Client(true, TPop3Handler::Login);
  Pop3MsgPath = SaveFolder;
  CreateFolder(Pop3MsgPath);
  cli->host = Pop3Server;
  cli->port = quint16(Pop3Port);
  cli->userName = Username;
  cli->password = Password;
  FPop3User = Username.toUtf8();
  cli->tlsMode = platform::Pop3TlsMode::Implicit;
  PrepareMailTls();
  cli->tlsConfiguration = SslContext->configuration();
  // Only starts the session, which is why host, login and TLS configuration must all be set by
  // now. The true returned below means "started"; the outcome arrives through the events.
  cli->connectToServer();
  return true;
}

void TICSMailManager::VerbindungstestPop3(const QByteArray& UserName, const QByteArray& Password,
                                          const QByteArray& Pop3Server, const QByteArray& Pop3Port,
                                          bool UseSSL) {
  if (!UseSSL) return;  // accounts without TLS have no test
  // The test runs through the same login, STAT and LIST as a download. The flag makes the fetch
  // handler report success and quit in state 0, before it asks for any UIDL or message.
  Pop3VerbindungsTest = true;
  Pop3Client* cli = NewPop3Client(true, TPop3Handler::Login);
  Pop3MsgPath.clear();
  cli->host = QString::fromUtf8(Pop3Server);
  // The port comes as text: " 995 " gives 995, and a text that is no number gives 0.
  cli->port = quint16(Pop3Port.trimmed().toUInt());
  cli->userName = QString::fromUtf8(UserName);
  cli->password = QString::fromUtf8(Password);
  FPop3User = UserName;
  cli->tlsMode = platform::Pop3TlsMode::Implicit;
  PrepareMailTls();
  cli->tlsConfiguration = SslContext->configuration();
  cli->connectToServer();
}

void TICSMailManager::OnPop3RequestDone(bool Tls, Pop3Request Rq, int Error) {
  // One client class serves both paths; they keep their own client and log their own texts.
  // Only the TLS path counts the mails for the progress display and runs connection tests.
  Pop3Client* const& slot = Tls ? SSLPop3Cli : Pop3Cli;
  Pop3Client* cli = slot;
  if (!cli) return;
  if (Error != 0) {
    Protocol(ptError, (Tls ? QStringLiteral("OnSSLPop3CliRequestDone Error = ")
                           : QStringLiteral("OnPop3CliRequestDone... Error ")) +
                          Num(Error));
    if (Tls && Pop3VerbindungsTest) {
      // Cleared before the message is shown, so that a further error, such as one from the QUIT
      // below, does not report the same test a second time.
      Pop3VerbindungsTest = false;
      ShowTestMessage(QStringLiteral("Pop3-Verbindungstest ist fehlgeschlagen!\r\n") + Num(Error) +
                          QStringLiteral(" / ") + cli->errorMessage(),
                      false);
    }
    cli->quit();
    return;
  }
  const QString name = QString::fromLatin1(Pop3RequestName(int(Rq)));
  Protocol(ptSocket,
           Tls ? QStringLiteral("OnSSLPop3CliRequestDone ") + name
               : QStringLiteral("OnPop3CliRequestDone ") + name + QStringLiteral(", Error = ") + Num(Error));
  if (Pop3LoginStep(cli, Rq)) return;
  switch (Rq) {
    case Pop3Request::Stat:
      if (!Tls) {
        Protocol(ptSocket, QStringLiteral("OnPop3CliRequestDone Stat, ") + Num(cli->msgCount()) +
                               QStringLiteral(" messages ") + Num(cli->msgSize()) + QStringLiteral(" bytes"));
        cli->list();
        break;
      }
      FPop3MsgCount = cli->msgCount();
      LogStat(cli);
      if (OnDownloadMailsBegin) OnDownloadMailsBegin(this, cli->msgCount());
      // The event may have disposed of or replaced the client. Only if the slot still holds the
      // same one does the session go on.
      if (slot == cli) cli->list();
      break;
    case Pop3Request::List:
      if (Tls) {
        LogList(cli);
        SSLPop3GetAll();
      } else {
        Protocol(ptSocket, QStringLiteral("OnPop3CliRequestDone List, ") + Num(cli->msgNum()) +
                               QStringLiteral(" message ") + Num(cli->msgListSize()) +
                               QStringLiteral(" bytes"));
        Pop3GetAll();
      }
      break;
    case Pop3Request::Dele:
      if (Tls)
        Protocol(ptSocket,
                 QStringLiteral("Mail ") + Num(cli->msgNum()) + QStringLiteral(" wurde gelöscht..."));
      break;
    case Pop3Request::Quit:
      // Reached when a session ends without getting as far as the fetch phase, for example by the
      // QUIT after a login error. A session in the fetch phase reports its end from its own
      // handler.
      if (OnReadyDownloadMails) OnReadyDownloadMails(this);
      break;
    default:
      break;
  }
}

// Hands the session from the login handler to the fetch handler. The handler must be exchanged
// before the request is sent, since the end of this second STAT is what enters the fetch handler
// in state 0.
void TICSMailManager::SSLPop3GetAll() {
  Pop3Client* cli = SSLPop3Cli;
  if (!cli) return;
  GetAllState = 0;
  SetPop3Handler(cli, TPop3Handler::Fetch);
  cli->onMessageBegin = nullptr;
  cli->onMessageEnd = nullptr;
  cli->onMessageLine = [this](const QByteArray& l) { WritePop3Line(true, l); };
  cli->stat();
}

// A state machine driven by GetAllState, which names the request that has just ended: 0 STAT, 1
// the UIDL listing, 2 RETR, 3 QUIT, 4 DELE. Whoever sends a request must therefore set the state
// before it; the request type itself is not looked at.
void TICSMailManager::OnSSLPop3CliGetAllRequestDone(Pop3Request Rq, int Error) {
  Pop3Client* cli = SSLPop3Cli;
  if (!cli) return;
  (void)Rq;
  if (Error != 0) {
    // Only a failed RETR concerns one message and can be skipped. On success of the restart the
    // end is not reported yet, because the new session will do so.
    if (GetAllState == 2 && SkipAndRestartPop3(true, Error, cli->errorMessage())) return;
    // The raw file is incomplete at this point, so it is deleted along with closing it.
    ClosePop3File(true, true);
    Protocol(ptError, QStringLiteral("Error ") + Num(Error) + QStringLiteral(" / ") + cli->errorMessage());
    if (OnReadyDownloadMails) OnReadyDownloadMails(this);
    if (Pop3VerbindungsTest)
      ShowTestMessage(QStringLiteral("Pop3-Verbindungstest ist fehlgeschlagen!\r\n") + Num(Error) +
                          QStringLiteral(" / ") + cli->errorMessage(),
                      false);
    Pop3VerbindungsTest = false;
    return;
  }
  switch (GetAllState) {
    case 0:
      FPop3MsgCount = cli->msgCount();
      if (Pop3VerbindungsTest) {
        ShowTestMessage(QStringLiteral("Verbindungstest Pop3 ist erfolgreich"), true);
        GetAllState = 3;
        cli->quit();
      } else if (FPop3MsgCount > 0) {
        // The listing callback only appends, so entries of an earlier session have to go before
        // UIDL is requested.
        IDList.clear();
        if (OnDownloadMailsNext) OnDownloadMailsNext(this, 1, FPop3MsgCount);
        GetAllState = 1;
        if (SSLPop3Cli == cli) cli->uidl();
      } else {
        Protocol(ptSocket, QStringLiteral("No message to download."));
        if (OnInfoMailsOfServer) OnInfoMailsOfServer(this, FPop3User, FPop3MsgCount);
        GetAllState = 3;
        if (SSLPop3Cli == cli) cli->quit();
      }
      break;
    case 1:
      FPop3MsgNum = 1;
      if (OnInfoMailsOfServer) OnInfoMailsOfServer(this, FPop3User, int(IDList.size()));
      if (SSLPop3Cli == cli) SSLPop3Scan();
      break;
    case 2:
      // StoreFetchedMail() reads the raw file back from disk, so the buffered lines must have been
      // written out first.
      ClosePop3File(true, false);
      StoreFetchedMail(cli, true);
      // OnDownloadMail ran inside the call above and may have ended or replaced this session; its
      // counters are then not to be advanced from here.
      if (SSLPop3Cli != cli) return;
      if (FPop3MsgNum < FPop3MsgCount) {
        ++FPop3MsgNum;
        if (OnDownloadMailsNext) OnDownloadMailsNext(this, FPop3MsgNum, FPop3MsgCount);
        if (SSLPop3Cli == cli) SSLPop3Scan();
      } else {
        Protocol(ptSocket, QStringLiteral("Finished"));
        Pop3Finish(SSLPop3Cli);
      }
      break;
    case 3:
      if (OnReadyDownloadMails) OnReadyDownloadMails(this);
      if (OnDownloadMailsEnd) OnDownloadMailsEnd(this, FPop3MsgCount);
      Pop3VerbindungsTest = false;
      break;
    case 4:
      Pop3DeleteNext(cli);
      break;
    default:
      Protocol(ptSocket, QStringLiteral("Invalid state"));
      break;
  }
}

// Turns the finished raw file into a mail object, writes its ".Pop3" and ".Str" files beside it
// and offers it to the program. FPop3MsgNum must still be the number of the message just fetched,
// since UIDL and size are looked up by it.
void TICSMailManager::StoreFetchedMail(Pop3Client* Cli, bool Tls) {
  try {
    const QString& rawFile = Tls ? Pop3FileName : Pop3PlainFileName;
    TPop3Mail mail;
    mail.LoadFromRawFile(rawFile);
    if (Tls) {
      for (const TPop3IdEntry& e : IDList)
        if (e.MsgNum == FPop3MsgNum) mail.SetUidl(e.Uidl);
      mail.SetMessageID(QString::fromUtf8(Cli->messageId()));
      mail.SetSizeTotal(mail.Size());
      mail.SetPriority(Pop3MailPriority(mail));
      mail.SetImportance(Pop3MailImportance(mail));
    } else {
      mail.SetUidl(Cli->msgUidl());
      // The plain path takes the size the server gave in its listing, or 0 if it gave none, while
      // the TLS path takes the size of the loaded mail.
      mail.SetSizeTotal(qint32(FPop3Sizes.value(FPop3MsgNum)));
    }
    mail.SaveToFile(WithSuffix(rawFile, ".Pop3"));
    mail.SaveToStructFile(WithSuffix(rawFile, ".Str"));
    // The mail is a local object: the pointer is valid only during the event, and a receiver that
    // needs more has to copy it.
    if (OnDownloadMail) OnDownloadMail(this, &mail, Cli);
  } catch (const std::exception& e) {
    // An exception while loading, saving or in the event costs this one mail. It is logged, and
    // the caller goes on with the next message.
    Protocol(ptSocket, (Tls ? QStringLiteral("TICSMailManager.OnSSLPop3CliGetAllRequestDone... ")
                            : QStringLiteral("TICSMailManager.OnPop3CliGetAllRequestDone... ")) +
                           QString::fromLocal8Bit(e.what()));
  }
}

// Moves on from FPop3MsgNum to the next message worth fetching, requests it and returns; the fetch
// handler calls it again after the RETR. With 3 messages of which 1 and 2 are stored, it reports 2
// and 3 as progress and requests 3.
void TICSMailManager::SSLPop3Scan() {
  Pop3Client* cli = SSLPop3Cli;
  while (FPop3MsgNum <= FPop3MsgCount) {
    const TPop3IdEntry* entry = nullptr;
    for (const TPop3IdEntry& e : IDList)
      if (e.MsgNum == FPop3MsgNum) entry = &e;
    // A number the listing did not name has no UIDL to file it under.
    const qint64 size = FPop3Sizes.value(FPop3MsgNum, 0);
    // The listed size lets a large mail be refused before any of it is transferred. A size equal
    // to the limit is still fetched, and so is one the server did not list (0), for which the
    // client's own bounds hold during the transfer.
    if (entry && !entry->Stored && size > MaxMailBytes) {
      SkipPop3Mail(FPop3MsgNum, entry->Uidl,
                   QStringLiteral("%1 Bytes, mehr als %2 Bytes").arg(size).arg(MaxMailBytes));
    } else if (entry && !entry->Stored) {
      Protocol(ptSocket,
               QStringLiteral("Download ") + Num(FPop3MsgNum) + u' ' + QString::fromLatin1(entry->Uidl));
      ClosePop3File(true, false);
      Pop3FileName = Pop3MsgPath + u'/' + UidlFileName(entry->Uidl) + QStringLiteral(".eml");
      OpenPop3File(true);
      GetAllState = 2;
      cli->retr(FPop3MsgNum);
      return;
    }
    ++FPop3MsgNum;
    if (FPop3MsgNum <= FPop3MsgCount && OnDownloadMailsNext)
      OnDownloadMailsNext(this, FPop3MsgNum, FPop3MsgCount);
    // The progress event may have disposed of the client, after which the counters may belong to
    // another session.
    if (SSLPop3Cli != cli) return;
  }
  Protocol(ptSocket, QStringLiteral("Finished"));
  Pop3Finish(SSLPop3Cli);
}

// A skipped message stays on the server: it was never fetched.
void TICSMailManager::Pop3Finish(Pop3Client* Cli) {
  if (!Cli) return;
  GetAllState = 3;
  // Starts again at message 1 and takes in mails that were stored by an earlier download, not just
  // those fetched now. With 3 messages of which the first was skipped, it deletes 2 and 3 and then
  // quits.
  if (WantDeleteAfterPop3 && NextDeletable(1) <= FPop3MsgCount) {
    GetAllState = 4;
    FPop3MsgNum = NextDeletable(1);
    Cli->dele(FPop3MsgNum);
  } else {
    // A POP3 server removes the marked messages only when the session ends with QUIT, so the
    // deletions also depend on this step being reached in the end.
    Cli->quit();
  }
}

// Used by both fetch handlers in state 4. Counting upwards works because message numbers do not
// shift within a POP3 session after a DELE.
void TICSMailManager::Pop3DeleteNext(Pop3Client* Cli) {
  Protocol(ptSocket, QStringLiteral("Mail ") + Num(FPop3MsgNum) + QStringLiteral(" wurde gelöscht..."));
  if (NextDeletable(FPop3MsgNum + 1) <= FPop3MsgCount) {
    GetAllState = 4;
    FPop3MsgNum = NextDeletable(FPop3MsgNum + 1);
    Cli->dele(FPop3MsgNum);
  } else {
    GetAllState = 3;
    Cli->quit();
  }
}

// Empties the whole mailbox: neither the stored nor the skipped mails are considered, unlike in
// the deletion after a download. The result comes through OnAfterDeletePop3 with the number of
// deleted mails.
void TICSMailManager::DeletePop3EmailsSSL(const QString& Username, const QString& Password,
                                          const QString& Pop3Server, int Pop3Port) {
  DeleCount = 0;
  Pop3Client* cli = NewPop3Client(true, TPop3Handler::Delete);
  cli->host = Pop3Server;
  cli->port = quint16(Pop3Port);
  cli->userName = Username;
  cli->password = Password;
  FPop3User = Username.toUtf8();
  cli->tlsMode = platform::Pop3TlsMode::Implicit;
  PrepareMailTls();
  cli->tlsConfiguration = SslContext->configuration();
  cli->connectToServer();
}

void TICSMailManager::OnSSLPop3CliRequestDoneDelete(Pop3Request Rq, int Error) {
  Pop3Client* cli = SSLPop3Cli;
  if (!cli) return;
  if (Error != 0) {
    Protocol(ptError, QStringLiteral("OnSSLPop3CliRequestDoneDelete Error = ") + Num(Error));
    // The deletion has ended either way; without the report the caller would wait forever.
    if (Rq != Pop3Request::Quit) cli->quit();
    if (OnAfterDeletePop3) OnAfterDeletePop3(this, DeleCount);
    return;
  }
  Protocol(ptSocket,
           QStringLiteral("OnSSLPop3CliRequestDoneDelete ") + QString::fromLatin1(Pop3RequestName(int(Rq))));
  if (Pop3LoginStep(cli, Rq)) return;
  switch (Rq) {
    case Pop3Request::Stat:
      FPop3MsgCount = cli->msgCount();
      LogStat(cli);
      cli->list();
      break;
    case Pop3Request::List:
      LogList(cli);
      // An empty mailbox has no message 1 to delete, so the session ends at once and reports a
      // count of 0.
      if (FPop3MsgCount == 0) {
        cli->quit();
        if (OnAfterDeletePop3) OnAfterDeletePop3(this, DeleCount);
      } else {
        FPop3MsgNum = 1;
        cli->dele(1);
      }
      break;
    case Pop3Request::Dele:
      Protocol(ptSocket, QStringLiteral("Mail ") + Num(FPop3MsgNum) + QStringLiteral(" wurde gelöscht..."));
      // Counts accepted deletions only, so after an error midway the report gives the number
      // reached until then.
      ++DeleCount;
      if (FPop3MsgNum < FPop3MsgCount) {
        // With 3 messages the requests are 1, 2, 3. The number is raised before it is sent, so
        // FPop3MsgNum names the message whose answer is awaited.
        cli->dele(++FPop3MsgNum);
      } else {
        cli->quit();
        if (OnAfterDeletePop3) OnAfterDeletePop3(this, DeleCount);
      }
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------
// Without TLS

bool TICSMailManager::DownloadMails(const QString& Username, const QString& Password,
                                    const QString& Pop3Server, int Pop3Port, const QString& SaveFolder) {
  FPop3Session[0] = {Username, Password, Pop3Server, SaveFolder, Pop3Port, 0};
  Pop3Client* cli = NewPop3Client(false, TPop3Handler::PlainLogin);
  FPop3Sizes.clear();
  FPlainUidls.clear();
  // Must be empty for a plain download, as Pop3UidlOf() searches this list first and would
  // otherwise return a UIDL from an earlier TLS session.
  IDList.clear();
  Pop3PlainMsgPath = SaveFolder;
  CreateFolder(Pop3PlainMsgPath);
  cli->host = Pop3Server;
  cli->port = quint16(Pop3Port);
  cli->userName = Username;
  cli->password = Password;
  FPop3User = Username.toUtf8();
  cli->tlsMode = platform::Pop3TlsMode::None;
  cli->connectToServer();
  return true;
}

void TICSMailManager::Pop3GetAll() {
  Pop3Client* cli = Pop3Cli;
  if (!cli) return;
  // The raw files are named with the folder path as a prefix and so lie in its parent, which has
  // to exist too. For "mails/acct" this is "mails".
  CreateFolder(QFileInfo(Pop3PlainMsgPath).absolutePath());
  GetAllState = 0;
  SetPop3Handler(cli, TPop3Handler::PlainFetch);
  cli->onMessageLine = [this](const QByteArray& l) { WritePop3Line(false, l); };
  cli->stat();
}

// Uses the same state numbers as the TLS handler, but state 1 comes round once per message: ask
// for its UIDL, decide, and fetch it or move on.
void TICSMailManager::OnPop3CliGetAllRequestDone(Pop3Request, int Error) {
  Pop3Client* cli = Pop3Cli;
  if (!cli) return;
  if (Error != 0) {
    if (GetAllState == 2 && SkipAndRestartPop3(false, Error, cli->errorMessage())) return;
    ClosePop3File(false, true);
    Protocol(ptError, QStringLiteral("Error ") + cli->errorMessage());
    if (OnReadyDownloadMails) OnReadyDownloadMails(this);
    return;
  }
  switch (GetAllState) {
    case 0:
      FPop3MsgCount = cli->msgCount();
      if (FPop3MsgCount > 0) {
        FPop3MsgNum = 1;
        GetAllState = 1;
        cli->uidl(FPop3MsgNum);
      } else {
        Protocol(ptSocket, QStringLiteral("No message to download."));
        GetAllState = 3;
        cli->quit();
      }
      break;
    case 1: {
      // Raw files of plain accounts lie beside the account folder, its name as prefix.
      const QByteArray uidl = cli->msgUidl();
      // Remembered by number, because skipping and the deletion after the download look the UIDL
      // up again later.
      FPlainUidls.insert(FPop3MsgNum, uidl);
      Pop3PlainFileName = Pop3PlainMsgPath + UidlFileName(uidl) + QStringLiteral(".eml");
      // Whether the mail is here is the account's to say, by its UIDL: a file of that name may
      // belong to another UIDL with the same safe name.
      const bool stored =
          Pop3Skipped(uidl) || (OnMailExist ? OnMailExist(this, FPop3User, QString::fromLatin1(uidl))
                                            : QFileInfo::exists(Pop3PlainFileName));
      const qint64 size = FPop3Sizes.value(FPop3MsgNum, 0);
      // Tested before the size: a mail already skipped counts as stored here and so does not get
      // another error entry in a later session.
      if (stored) {
        Protocol(ptSocket, QStringLiteral("Message ") + Num(FPop3MsgNum) + QStringLiteral(" already here"));
        Pop3PlainNext();
      } else if (size > MaxMailBytes) {
        SkipPop3Mail(FPop3MsgNum, uidl,
                     QStringLiteral("%1 Bytes, mehr als %2 Bytes").arg(size).arg(MaxMailBytes));
        Pop3PlainNext();
      } else {
        Protocol(ptSocket, QStringLiteral("Message ") + Num(FPop3MsgNum));
        OpenPop3File(false);
        GetAllState = 2;
        cli->retr(FPop3MsgNum);
      }
      break;
    }
    case 2:
      ClosePop3File(false, false);
      StoreFetchedMail(cli, false);
      // The program's event inside StoreFetchedMail() may have replaced the client, so the next
      // request is sent only if it is still the same.
      if (Pop3Cli == cli) Pop3PlainNext();
      break;
    case 3:
      if (OnReadyDownloadMails) OnReadyDownloadMails(this);
      Pop3VerbindungsTest = false;
      break;
    case 4:
      Pop3DeleteNext(cli);
      break;
    default:
      Protocol(ptError, QStringLiteral("Invalid state"));
      break;
  }
}

// Goes back to state 1 for the following message, or ends the session after the last one. It
// relies on Pop3Cli being set, which its caller has checked.
void TICSMailManager::Pop3PlainNext() {
  Pop3Client* cli = Pop3Cli;
  if (FPop3MsgNum < FPop3MsgCount) {
    ++FPop3MsgNum;
    GetAllState = 1;
    cli->uidl(FPop3MsgNum);
  } else {
    Protocol(ptSocket, QStringLiteral("Finished"));
    Pop3Finish(Pop3Cli);
  }
}
