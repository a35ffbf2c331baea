/*
 * Keeps one TLS client link per mail server and exchanges length-limited framed messages over it.
 * ConnectToMailServers decides per server whether a link is needed, then opens it, closes it, or
 * offers own messages and asks for one foreign one. On a link the order is TCP connect, TLS, then
 * the login steps held in FHandshakeState; commands count only once it is HandshakeStateOk.
 * Incoming frames run from SocketRW through ReadSocketReady to HandleHandshake or HandleCommand,
 * which send, import or record message history. Outside the service InService is false and the
 * links stay idle.
 */
#include "MailServerSocketUtils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSslSocket>
#include <QTimer>
#include <cmath>
#include <exception>

#include "ApplicationUtils.h"
#include "AtomicFile.h"
#include "Cp1252.h"
#include "CryptUtils.h"
#include "DataRoot.h"
#include "DateUtils.h"
#include "LoggerUtils.h"
#include "MailKontenTblUtils.h"
#include "MailServerTblUtils.h"
#include "MyEventHandlerServiceUtils.h"
#include "MyEventHandlerUtils.h"
#include "OptionsUtils.h"
#include "ProtocolUtils.h"
#include "SafeName.h"
#include "ShellUtils.h"
#include "TlsContext.h"
#include "TransactionTransferUtils.h"
#include "WindowsUtils.h"

// Starts null; code that can run before the table is set must test the pointer.
TMailServerSockets* MailServerSockets = nullptr;

// The TLS settings of the mail connections (defined with the mail manager object); its
// header is not included here because its event types clash with the event hub's.
void LoadMailTlsSettings(platform::TlsContext& Context);

namespace {

// ProtocolManager is used without a test, so it must exist before the first link or table method
// runs.
void Protocol(TProtocolType Type, const QString& Text) {
  ProtocolManager->SendToMainThread(Type, Text);
}

// Goes to the Logger alone and does not pass through ProtocolManager, unlike Protocol above.
void DebugLog(const QString& Text) {
  Logger->Write(Text);
}

// Decodes as code page 1252, not as Latin-1: the two differ from 0x80 to 0x9F, where for example
// 0x80 is the euro sign. Its counterpart for texts going out is platform::toCp1252.
QString L1(const QByteArray& Bytes) {
  return platform::fromCp1252(Bytes);
}

QString CommandText(qint32 Command) {
  return MessageCommandName(Command);
}

// MAC texts are compared without separators and case.
QByteArray NormalizedMac(const QByteArray& Mac) {
  // Both sides of a comparison must pass through here. For example "00:1a-2b" and "001A2B" both
  // become "001A2B" and so are equal.
  QByteArray out;
  for (char c : Mac)
    if (c != ':' && c != '-' && c != ' ' && c != '.') out += char(QChar::toUpper(uchar(c)));
  return out;
}

bool SameText(const QByteArray& A, const QByteArray& B) {
  return A.compare(B, Qt::CaseInsensitive) == 0;
}

QByteArray OwnIdentityID() {
  return Options->IdentityID();
}

// A message of the server table is still on offer (or asked for) until it expires.
bool NotExpired(const TMailMessage* M, double Now_) {
  // NaN stands for a message without an expiry date, which stays on offer. Writing the test as
  // !(Now_ > date) keeps a message open at the exact moment of expiry: a date of 45000.5 is still
  // open at 45000.5 and closed at 45000.6.
  return std::isnan(M->ExpiryDate()) || !(Now_ > M->ExpiryDate());
}

// The link tick's view of an open message: others' messages until they are transferred
// here, this installation's own until they expire.
bool IsOpenForLink(const TMailMessage* M, const QByteArray& Own, double Now_) {
  // Expiry is tested first, so it closes own and foreign messages alike. A TransferedAt below 1
  // means "not transferred": a foreign message with 0 is open, with 45000.5 it is done. An own
  // message with 45000.5 still counts as open, which keeps the link up so that others can go on
  // fetching it until it expires.
  if (!NotExpired(M, Now_)) return false;
  if (M->FromIdentityID() != Own) return M->TransferedAt() < 1;
  return true;
}

// Largest number of "_n" suffixes tried for a stored attachment.
constexpr int MaxNameSuffix = 10000;

}  // namespace

// ---------------------------------------------------------------------------------------
// TMailServerSocket

VELMORA_PROPERTIES(TMailServerSocket, published<&Self::FCreated>("Created"),
                   published<&Self::FMailServerID>("MailServerID"), published<&Self::FIP>("IP"),
                   published<&Self::FPort>("Port"), published<&Self::FHandshakeState>("HandshakeState"))

TMailServerSocket::TMailServerSocket(TCollection* Collection)
    : TVisibleCollectionItem(Collection), FCreated(Now()) {
  Changed = false;
}

// Sets the shared FAlive flag first, so that a handler of this link which is still on the call
// stack learns that it must not touch the object again.
TMailServerSocket::~TMailServerSocket() {
  *FAlive = false;
  if (!QCoreApplication::instance()) {
    // After the event loop is gone nothing may touch the sockets or timers any more.
    (void)FLoginTimer.release();
    (void)FContext.release();
    WSocket = nullptr;
    return;
  }
  delete FMXImage.data();
  if (FLoginTimer) FLoginTimer->stop();
  if (WSocket) {
    // The signals are cut before the abort. Otherwise abort would report the state change at once
    // and run SocketStateChanged on an object that is being destroyed.
    QObject::disconnect(WSocket, nullptr, nullptr, nullptr);
    WSocket->abort();
  }
  // SocketRW works on WSocket and has to go before the context, which owns the socket as its
  // QObject parent.
  SocketRW.reset();
  // The socket may be the one whose signal is running right now.
  if (FContext) FContext.release()->deleteLater();
  WSocket = nullptr;
}

// Gives null when the link sits in no collection or in one of another type; callers test for that
// and fall back to their defaults.
TMailServerSockets* TMailServerSocket::Table() const {
  return dynamic_cast<TMailServerSockets*>(Collection());
}

// An unset hook counts as "not the service". This is the master switch of the link: connecting,
// sending and importing all give up early when it returns false.
bool TMailServerSocket::InService() const {
  return MailDataHooks->RunningAsService && MailDataHooks->RunningAsService();
}

// MailServer may be null, for instance after UpdateMailServerPointer found no server for the
// stored ID. The log texts use this method so that they work in that case too.
QByteArray TMailServerSocket::DisplayString() const {
  return MailServer ? MailServer->Name() : QByteArray("MailServer is nil!");
}

QByteArray TMailServerSocket::ConnectionString() const {
  return MailServer ? MailServer->IP() + ':' + QByteArray::number(MailServer->Port())
                    : QByteArray("MailServer is nil!");
}

// Builds the TLS context, socket and login timer once and reuses them for later connections, so
// repeated calls are harmless. It opens no connection; that is left to DoConnect. The result is
// false only outside the service.
bool TMailServerSocket::InitialisizeSocket() {
  if (!InService()) return false;
  if (!SslContext) {
    SslContext = std::make_unique<platform::TlsContext>();
    LoadMailTlsSettings(*SslContext);
    TMailServerSockets* t = Table();
    // The folder must be set before prepare() runs. A folder set on the table has priority over
    // the application folder.
    SslContext->materialFolder = (t && !t->TlsFolder.isEmpty()) ? t->TlsFolder : ApplicationPath();
    for (const QString& problem : SslContext->prepare()) Protocol(ptException, problem);
  }
  if (!WSocket) {
    FContext = std::make_unique<QObject>();
    WSocket = new QSslSocket(FContext.get());
    // TLS starts only once the TCP connection stands.
    WSocket->setSslConfiguration(SslContext->configuration());
    // The lambdas capture this, so their connections are tied to a context object that belongs to
    // the link. When the context is deleted, Qt removes the connections along with it.
    QObject* ctx = FContext.get();
    QObject::connect(WSocket, &QAbstractSocket::stateChanged, ctx,
                     [this](QAbstractSocket::SocketState s) { SocketStateChanged(int(s)); });
    QObject::connect(WSocket, &QAbstractSocket::connected, ctx, [this] { SocketConnected(); });
    QObject::connect(WSocket, &QSslSocket::encrypted, ctx, [this] { SocketEncrypted(); });
    // Only records the errors. As ignoreSslErrors is not called, Qt applies its normal peer
    // verification, and ConnectionStateConnectError set here is kept by SocketClosed when the
    // connection ends.
    QObject::connect(WSocket, &QSslSocket::sslErrors, ctx, [this](const QList<QSslError>& errors) {
      QStringList texts;
      for (const QSslError& e : errors) texts << e.errorString();
      Protocol(ptSocket,
               QStringLiteral("TMailServerSocket.OnWSocketSslHandshakeDone Error = ") + texts.join(u"; "));
      ConnectionState = ConnectionStateConnectError;
    });
    QObject::connect(WSocket, &QAbstractSocket::errorOccurred, ctx,
                     [this](QAbstractSocket::SocketError) { SocketError(WSocket->errorString()); });
    // Bytes are parsed only while SocketRW exists and its frames are in order. In the other case
    // they are read and dropped, so that the socket's buffer does not keep growing with data
    // nobody will take.
    QObject::connect(WSocket, &QIODevice::readyRead, ctx, [this] {
      if (SocketRW && !SocketRW->HasFrameError())
        SocketRW->ReadString();
      else
        WSocket->readAll();
    });
    FLoginTimer = std::make_unique<QTimer>();
    FLoginTimer->setSingleShot(true);
    // One deadline covers TLS and the whole login: SocketConnected starts it, and msAckLogin stops
    // it. The test for HandshakeStateOk keeps a link that has already logged in from being cut.
    QObject::connect(FLoginTimer.get(), &QTimer::timeout, ctx, [this] {
      if (FHandshakeState == HandshakeStateOk) return;
      Refuse(
          QStringLiteral("TMailServerSocket... ") + L1(DisplayString()) +
              QStringLiteral(" hat die Anmeldung nicht rechtzeitig bestätigt, die Verbindung wird getrennt"),
          ConnectionStateAckError);
    });
  }
  return true;
}

// Starts an attempt and returns without waiting. The result is false even when the attempt is
// under way, so callers must not read success or failure from it; the outcome arrives through the
// socket signals and shows in ConnectionState and FHandshakeState.
bool TMailServerSocket::DoConnect(const QByteArray& aIP, qint32 aPort) {
  if (!InService()) return false;
  if (aIP.isEmpty()) {
    Protocol(ptError,
             QStringLiteral("TMailServerSocket.DoConnect... Die IP-Adresse der Zieladresse ist leer!"));
    return false;
  }
  if (aPort <= 0 || aPort > 65535) {
    Protocol(ptError, QStringLiteral("TMailServerSocket.TTeamServer.DoConnect... Der Port ") +
                          QString::number(aPort) + QStringLiteral(" der Zieladresse ist ungültig!"));
    return false;
  }
  if (!WSocket && !InitialisizeSocket()) return false;
  Protocol(ptSocket, QStringLiteral("Connect to Server ") + L1(DisplayString()) + u' ' + L1(aIP) + u':' +
                         QString::number(aPort));
  // A connection attempt still on its way is left alone unless it hangs.
  const auto state = WSocket->state();
  // The periodic tick calls this again while a connection is still being set up. Within
  // LoginTimeoutMs such a call changes nothing; after that, the hanging attempt is aborted below
  // and a new one begins.
  if ((state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState) &&
      FConnectStarted.isValid() && FConnectStarted.elapsed() < LoginTimeoutMs)
    return false;
  // abort reports the closed state at once, which runs SocketClosed. The fields are therefore
  // reset after it, not before: this also clears a HandshakeStateAckBadPassword or an error state
  // left by the previous attempt, both of which SocketClosed preserves.
  if (state != QAbstractSocket::UnconnectedState) WSocket->abort();
  FConnectStarted.start();
  FHandshakeState = HandshakeStateNone;
  RealConnected = false;
  // Settings and trusted authorities may have changed since the last connection.
  WSocket->setSslConfiguration(SslContext->configuration());
  ConnectionState = ConnectionStateConnecting;
  // The identity the handshake sends is ready before the server starts waiting for it.
  TPartnerMessage::PrepareDefaults();
  WSocket->connectToHost(QString::fromLatin1(aIP), quint16(aPort));
  return false;
}

// Ends the link in an orderly way: disconnectFromHost lets Qt write data still waiting before it
// closes, whereas Refuse aborts at once. The handshake state is reset immediately, so no command
// is sent or accepted while the socket is closing.
bool TMailServerSocket::DoDisconnect() {
  if (!InService()) return false;
  if (FLoginTimer) FLoginTimer->stop();
  if (WSocket && WSocket->state() != QAbstractSocket::UnconnectedState) WSocket->disconnectFromHost();
  FHandshakeState = HandshakeStateNone;
  return true;
}

// True as soon as the TCP connection stands, thus also during TLS and login. Whoever sends
// commands must test FHandshakeState for HandshakeStateOk as well.
bool TMailServerSocket::Connected() const {
  return InService() && WSocket && WSocket->state() == QAbstractSocket::ConnectedState;
}

// Common exit for a server that breaks the rules. It may be called from inside a SocketRW
// callback, so SocketRW is not destroyed here; its remaining input is only discarded, so that no
// further frame of this connection is handled.
void TMailServerSocket::Refuse(const QString& Text, TConnectionState State) {
  Protocol(ptError, Text);
  if (FLoginTimer) FLoginTimer->stop();
  if (SocketRW) SocketRW->DiscardInput();
  FHandshakeState = HandshakeStateNone;
  RealConnected = false;
  if (WSocket) WSocket->abort();
  // Has to be the last step: abort runs SocketClosed, which can set ConnectionStateDisconnect. Set
  // before the abort, a reason that SocketClosed does not know would be overwritten.
  ConnectionState = State;
}

void TMailServerSocket::SocketStateChanged(int State) {
  // A copy of the shared pointer, so the flag can still be read after a callback has destroyed
  // this link. The members are touched at the end only if it is still true.
  const auto alive = FAlive;
  const TSocketState s = IcsSocketState(QAbstractSocket::SocketState(State));
  Protocol(ptSocket, QStringLiteral("TMailServerSocket.OnWSocketChangeState ") + SocketStateName(s));
  if (State == QAbstractSocket::ConnectingState) {
    ConnectionState = ConnectionStateConnecting;
  } else if (State == QAbstractSocket::ConnectedState) {
    // TCP alone does not count as connected: SocketEncrypted sets ConnectionStateConnected after
    // the TLS handshake.
    ConnectionState = ConnectionStateConnecting;
    // Each connection gets its own reader, so a partly received frame of an earlier connection
    // cannot mix with the new stream.
    SocketRW = std::make_unique<TSocketRW>(WSocket);
    // Until login a server may send only small frames; msAckLogin raises the limit to
    // MailServerLinkMaxFrameSize, because replies with attachments need more room.
    SocketRW->SetMaxFrameSize(FrameLimitBeforeLogin);
    SocketRW->OnReadSocketReady = [this](TSocketRW*, QByteArray& Payload) { ReadSocketReady(Payload); };
    SocketRW->OnReadBytesStart = [](TSocketRW* Sender, quint32& Value) {
      MyEventHandlerService->ReadBytesStart(Sender, Value);
    };
    SocketRW->OnReadBytesRead = [](TSocketRW* Sender, quint32& Value) {
      MyEventHandlerService->ReadBytesRead(Sender, Value);
    };
    SocketRW->OnReadBytesEnd = [](TPersistent* Sender) { MyEventHandlerService->ReadBytesEnd(Sender); };
    // A frame that breaks the stream's rules ends the connection: nothing after it can be
    // trusted to be in step.
    SocketRW->OnFrameError = [this](TSocketRW*) {
      Refuse(QStringLiteral("TMailServerSocket... ungültiger Rahmen von ") + L1(DisplayString()) +
                 QStringLiteral(", die Verbindung wird getrennt"),
             ConnectionStateAckError);
    };
  } else if (State == QAbstractSocket::UnconnectedState) {
    SocketClosed();
  }
  if (*alive && OnClientSocketStatus) OnClientSocketStatus(this, ConnectionState, SocketStateName(s));
}

void TMailServerSocket::SocketClosed() {
  if (FLoginTimer) FLoginTimer->stop();
  // The three error states outlive the closing so that the cause remains visible. For example, a
  // refused MAC address stays ConnectionStateUnknownServer, while a normal end becomes
  // ConnectionStateDisconnect.
  if (ConnectionState != ConnectionStateConnectError && ConnectionState != ConnectionStateAckError &&
      ConnectionState != ConnectionStateUnknownServer)
    ConnectionState = ConnectionStateDisconnect;
  RealConnected = false;
  // A rejected password is also remembered past the closing, until DoConnect, DoDisconnect or
  // Refuse resets the handshake state.
  if (FHandshakeState != HandshakeStateAckBadPassword) FHandshakeState = HandshakeStateNone;
  MyEventHandler->UpdateMailServerConnectionState(this, false);
}

void TMailServerSocket::SocketConnected() {
  Protocol(ptSocket, QStringLiteral("TMailServerSocket.OnWSocketSessionConnected"));
  // The deadline covers the TLS handshake too: a server that stalls there holds no link.
  FLoginTimer->start(LoginTimeoutMs);
  WSocket->startClientEncryption();
}

// The first message of the login leaves here, after encryption is up, so none of the login travels
// in clear text. The state is set before sending, because HandleHandshake accepts msAckHello only
// in HandshakeStateSendHello.
void TMailServerSocket::SocketEncrypted() {
  Protocol(ptSocket, QStringLiteral("TMailServerSocket.OnWSocketSslHandshakeDone"));
  ConnectionState = ConnectionStateConnected;
  FHandshakeState = HandshakeStateSendHello;
  SendHandshake(msHello);
}

void TMailServerSocket::SocketError(const QString& Text) {
  Protocol(ptSocket, QStringLiteral("TMailServerSocket.OnWSocketError ") + Text);
  // Aborting or closing can itself raise a socket error. The more exact reasons set by Refuse must
  // not be replaced by the general ConnectionStateConnectError.
  if (ConnectionState != ConnectionStateAckError && ConnectionState != ConnectionStateUnknownServer)
    ConnectionState = ConnectionStateConnectError;
  if (OnClientSocketErrorEvent) OnClientSocketErrorEvent(this, Text);
}

// Fills in the sender details that every outgoing message carries, next to the caller's command
// and parameters. The message is allocated with new and belongs to the caller, who normally hands
// it to DoSendString with FreeIt set to true.
TSocketMessage* TMailServerSocket::CreateSocketMessage(TMessageType MessageType, TMessageCommand Command,
                                                       TUpdateAction UpdateAction, const QByteArray& Data,
                                                       const QByteArray& Parameter1,
                                                       const QByteArray& Parameter2,
                                                       const QByteArray& Parameter3,
                                                       const QByteArray& Parameter4) {
  auto* m = new TSocketMessage();
  m->MessageType = MessageType;
  m->Command = Command;
  m->UpdateAction = UpdateAction;
  m->Data = Data;
  m->Parameter1 = Parameter1;
  m->Parameter2 = Parameter2;
  m->Parameter3 = Parameter3;
  m->Parameter4 = Parameter4;
  // Texts held as QString are turned into code page 1252 bytes, the form in which L1 reads the
  // received fields.
  m->ComputerName = platform::toCp1252(GetCachedComputerName());
  m->WindowsUser = platform::toCp1252(GetUsername());
  WindowsManager->GetWindowsVersion(&m->WindowsVersion);
  m->ComputerDateTime =
      QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")).toLatin1();
  m->ArbeitsplatzName = Options->Arbeitsplatzname();
  m->IdentityID = OwnIdentityID();
  m->MacAdress = GetMacAddress();
  m->FromIdentityID = OwnIdentityID();
  m->FromEmailAddress = MailKonten->FirstEmailAddress();
  m->FromEmailName = MailKonten->FirstEmailName();
  m->IsViewer = false;
  m->IsService = true;
  return m;
}

// Tests only for a standing connection, not for a finished login, since the handshake messages
// pass through here too. True means that SendString reported more than zero; it does not mean that
// the server has answered.
bool TMailServerSocket::DoSendString(TSocketMessage* SocketMessage, bool FreeIt) {
  // Takes ownership before the first return, so with FreeIt the message is freed on each path,
  // including a closed link or an exception. After such a call the caller must not use the
  // pointer.
  std::unique_ptr<TSocketMessage> owned(FreeIt ? SocketMessage : nullptr);
  if (!InService() || !SocketMessage) return false;
  // Counted up before the connection is tested, so a message that could not be sent still uses up
  // a number and gaps in the sequence are normal.
  SocketMessage->Counter = ++SocketMessageCounter;
  Protocol(ptInfo,
           QStringLiteral("TMailServerSocket.DoSendString... ") + CommandText(SocketMessage->Command));
  if (!Connected() || !SocketRW) {
    Protocol(ptError,
             QStringLiteral("TMailServerSocket.DoSendString... Verbindung zum Server ist getrennt, Daten "
                            "können nicht gesendet werden!"));
    return false;
  }
  try {
    return SocketRW->SendString(SocketMessage->SaveToString()) > 0;
  } catch (const std::exception& e) {
    Protocol(ptException,
             QStringLiteral("TMailServerSocket.DoSendString... ") + QString::fromLocal8Bit(e.what()));
    return false;
  }
}

void TMailServerSocket::SendHandshake(TMessageCommand Command, const QByteArray& Data,
                                      const QByteArray& Parameter1) {
  DoSendString(
      CreateSocketMessage(MessageTypeHandshake, Command, UpdateActionEmpty, Data, Parameter1, {}, {}, {}),
      true);
}

// Collects the own messages that are unexpired and not yet transferred. This is narrower than
// IsOpenForLink: an own message already fetched once keeps the link open but is no longer
// announced. The result is empty when the server table reports nothing open.
QByteArray TMailServerSocket::CreateTransactionList() {
  if (!InService() || !MailServer || MailServer->MailMessages()->OpenCount() <= 0) return QByteArray();
  TMailMessages* messages = MailServer->MailMessages();
  DebugLog(QStringLiteral("TMailServerSocket.CreateTransactionList... OpenCount = ") +
           QString::number(messages->OpenCount()));
  const QByteArray own = OwnIdentityID();
  const double now = Now();
  TTransactionTransfers list;
  for (int i = 0; i < messages->Count(); ++i) {
    TMailMessage* m = messages->GetItem(i);
    if (m->FromIdentityID() != own || m->TransferedAt() >= 1 || !NotExpired(m, now)) continue;
    list.Add()->Fill(MailServer, m);
    // The list is sent again at each tick, but the upload is noted in the history once per
    // message: with an EventTypeUpload entry present, no second one is added.
    if (!m->MailMessageEvents()->MailMessageEventOfEventType(EventTypeUpload)) {
      TMailMessageEvent* ev = AddEvent(m, EventTypeUpload, MailServer->Name(), QByteArray());
      MyEventHandler->SendMailMessageEventToView(MailServer, m, ev);
    }
  }
  return list.SaveToString();
}

bool TMailServerSocket::SendOpenTransactions() {
  if (!InService() || !MailServer) return false;
  // Key and login value go only to a server that accepted the login.
  if (FHandshakeState != HandshakeStateOk) return false;
  // An empty list is sent as well, so the command goes out whether or not there is something to
  // announce. The server's key travels in Parameter2 and the password in Parameter3.
  const QByteArray list = CreateTransactionList();
  return DoSendString(CreateSocketMessage(MessageTypeCommand, msSendTransactions, UpdateActionEmpty, list, {},
                                          MailServer->Key(), MailServer->Password(), {}),
                      true);
}

// Sends the complete list of deleted items on each call and leaves it unchanged, so the same
// entries go out again at the next tick.
bool TMailServerSocket::SendDeletedTransactions() {
  if (!InService() || !MailServer || FHandshakeState != HandshakeStateOk) return false;
  return DoSendString(CreateSocketMessage(MessageTypeCommand, msSendDeletedTransactions, UpdateActionEmpty,
                                          MailServer->DeleteItems()->SaveToString(), {}, {}, {}, {}),
                      true);
}

// Sends the whole message record as Data and its ID in Parameter1. HandleCommand reads an incoming
// msRequestMailMessage the same way: the record first, the parameter as fallback.
bool TMailServerSocket::RequestMailMessageFromServer(TMailMessage* MailMessage) {
  if (!InService() || !MailServer || !MailMessage || FHandshakeState != HandshakeStateOk) return false;
  return DoSendString(
      CreateSocketMessage(MessageTypeCommand, msRequestMailMessageOverServer, UpdateActionEmpty,
                          MailMessage->SaveToString(), MailMessage->MessageID(), MailServer->Key(),
                          MailServer->Password(), {}),
      true);
}

// The entry belongs to the message's own event list; the returned pointer is for passing on, not
// for deleting. The view is not told here, so callers that want it shown call
// SendMailMessageEventToView afterwards.
TMailMessageEvent* TMailServerSocket::AddEvent(TMailMessage* MailMessage, TEventType Type,
                                               const QByteArray& Partner, const QByteArray& Text) {
  TMailMessageEvent* ev = MailMessage->MailMessageEvents()->Add();
  ev->SetTimeStamp(Now());
  ev->SetEventType(Type);
  ev->SetPartner(Partner);
  ev->SetError(Text);
  return ev;
}

void TMailServerSocket::ReadSocketReady(QByteArray& Payload) {
  // The handlers below may lead to this link being destroyed. As in SocketStateChanged, the copied
  // flag tells whether OnDatasAvailable may still be read.
  const auto alive = FAlive;
  // Lives on the stack for the time of this call, so handlers and OnDatasAvailable must not keep
  // its address.
  TSocketMessage message{TSocketMessage::TReceived{}};
  if (!message.LoadFromString(Payload)) {
    Refuse(QStringLiteral("TMailServerSocket... Nachricht von ") + L1(DisplayString()) +
               QStringLiteral(" nicht lesbar, die Verbindung wird getrennt"),
           ConnectionStateAckError);
    return;
  }
  Protocol(ptInfo, QStringLiteral("MailServerSocket receive ") + CommandText(message.Command));
  try {
    if (message.MessageType == MessageTypeHandshake)
      HandleHandshake(&message);
    else if (message.MessageType == MessageTypeCommand)
      HandleCommand(&message);
    else
      Protocol(ptError, QStringLiteral("unbekannter MessageType... ") + MessageTypeName(message.MessageType));
  } catch (...) {
    // A fault in one message must not take the service down.
  }
  if (*alive && OnDatasAvailable) OnDatasAvailable(this, &message);
}

// Runs the client side of the login as a fixed sequence: msHello is answered by msAckHello,
// msMyProperties by msAckMyProperties, msLogin by msAckLogin or msBadPassword. Each answer is
// accepted only in the state left by the step before it. An msAckLogin arriving in
// HandshakeStateAckHello, for example, ends the connection.
void TMailServerSocket::HandleHandshake(TSocketMessage* M) {
  // The server names itself with its MAC address; a server set up with one must show it.
  if (MailServer && !MailServer->MacAddress().isEmpty() &&
      NormalizedMac(M->MacAdress) != NormalizedMac(MailServer->MacAddress())) {
    Refuse(QStringLiteral("TMailServerSocket.MessageTypeHandshake... ") + L1(DisplayString()) +
               QStringLiteral(" meldet sich mit einer fremden MAC-Adresse, die Verbindung wird getrennt"),
           ConnectionStateUnknownServer);
    return;
  }
  auto outOfStep = [&] {
    Refuse(QStringLiteral("TMailServerSocket.MessageTypeHandshake... ") + CommandText(M->Command) +
               QStringLiteral(" passt nicht zum Stand der Anmeldung, die Verbindung wird getrennt"),
           ConnectionStateAckError);
  };
  switch (M->Command) {
    case msAckHello: {
      if (FHandshakeState != HandshakeStateSendHello) return outOfStep();
      RealConnected = true;
      FHandshakeState = HandshakeStateAckHello;
      TPartnerMessage partner;
      partner.FillDefaults();
      partner.RemotePort = MailServer ? MailServer->Port() : FPort;
      partner.ArbeitsplatzName = Options->Arbeitsplatzname();
      partner.IdentityID = OwnIdentityID();
      partner.MacAddress = GetMacAddress();
      partner.EmailAddress = MailKonten->FirstEmailAddress();
      partner.EmailName = MailKonten->FirstEmailName();
      partner.IsViewer = false;
      partner.IsService = true;
      SendHandshake(msMyProperties, partner.SaveToString());
      break;
    }
    case msAckMyProperties:
      if (FHandshakeState != HandshakeStateAckHello) return outOfStep();
      FHandshakeState = HandshakeStateAckMyProperties;
      // The password is sent only after both earlier steps were acknowledged, and it goes in
      // Parameter1, unlike in the transaction commands.
      SendHandshake(msLogin, QByteArray(), MailServer ? MailServer->Password() : QByteArray());
      break;
    case msBadPassword:
      if (FHandshakeState != HandshakeStateAckMyProperties) return outOfStep();
      Protocol(ptError, QStringLiteral("Das Passwort ist falsch!"));
      DoDisconnect();
      // Must come after DoDisconnect, which resets the state to HandshakeStateNone. SocketClosed
      // then leaves this value alone, so the reason stays readable once the socket is closed.
      FHandshakeState = HandshakeStateAckBadPassword;
      break;
    case msAckLogin:
      if (FHandshakeState != HandshakeStateAckMyProperties) return outOfStep();
      RealConnected = true;
      // Set before anything else is sent, because SendOpenTransactions at the end of this case
      // returns without sending in any other state.
      FHandshakeState = HandshakeStateOk;
      if (FLoginTimer) FLoginTimer->stop();
      if (SocketRW) SocketRW->SetMaxFrameSize(MailServerLinkMaxFrameSize);
      MyEventHandler->UpdateMailServerConnectionState(this, true);
      SendHandshake(msOk);
      // Offers waiting messages right after login instead of leaving them to the next tick of
      // ConnectToMailServers.
      if (MailServer && MailServer->MailMessages()->OpenCount() > 0) SendOpenTransactions();
      break;
    case msToMuchParticipants:
    case msUnknownParticipant:
      // These two are notices about participants, not steps of the login: they are valid in any
      // state, change none, and are passed on for display.
      if (M->Command == msToMuchParticipants)
        MyEventHandler->SendToMuchParticipantToViewer(this, M);
      else
        MyEventHandler->SendUnknownParticipantToViewer(this, M);
      DebugLog(QStringLiteral("TMailServerSocket.MessageTypeHandshake... ") + CommandText(M->Command) + u' ' +
               L1(M->Parameter1) + u' ' + L1(M->Parameter2));
      break;
    default:
      Protocol(ptError, QStringLiteral("TMailServerSocket.MessageTypeHandshake... unbekanntes Command! ") +
                            CommandText(M->Command));
  }
}

// Shared path for the server's notices about one message, named by Parameter1. The history entry
// takes the sender's ArbeitsplatzName as partner; an unknown or empty ID leads to a log line only.
void TMailServerSocket::HistoryEvent(TSocketMessage* M, const QString& Prefix, TEventType Type,
                                     const QByteArray& Text, const std::function<void(TMailMessage*)>& Also) {
  // Only messages that travel through this server: another server has no say over them.
  TMailMessage* message =
      MailServer ? MailServer->MailMessages()->MailMessageOfMessageID(M->Parameter1) : nullptr;
  if (!message || M->Parameter1.isEmpty()) {
    Protocol(ptError, Prefix + QStringLiteral("kann MailMessage ") + L1(M->Parameter1) +
                          QStringLiteral(" nicht finden!"));
    return;
  }
  // Runs before the entry is created and shown, so that a change such as SetBlocket(true) is
  // already in the message when it is handed to the view.
  if (Also) Also(message);
  TMailMessageEvent* ev = AddEvent(message, Type, M->ArbeitsplatzName, Text);
  MyEventHandler->SendMailMessageEventToView(MailServer, message, ev);
}

void TMailServerSocket::HandleCommand(TSocketMessage* M) {
  // A command before HandshakeStateOk is a breach of the order and costs the server the
  // connection, not just the one message.
  if (FHandshakeState != HandshakeStateOk) {
    Refuse(QStringLiteral("TMailServerSocket.MessageTypeCommand... ") + CommandText(M->Command) +
               QStringLiteral(" vor der Anmeldung, die Verbindung wird getrennt"),
           ConnectionStateAckError);
    return;
  }
  const QString p1 = L1(M->Parameter1), p2 = L1(M->Parameter2), p3 = L1(M->Parameter3);
  switch (M->Command) {
    case msProtocol: {
      bool ok = false;
      const int type = M->Parameter1.toInt(&ok);
      // The number comes from the other side, so it is checked before the cast. A text such as
      // "abc" or a number outside ptUnknown to ptFirewall is logged as ptInfo.
      const TProtocolType t = (ok && type >= ptUnknown && type <= ptFirewall) ? TProtocolType(type) : ptInfo;
      Protocol(t, QStringLiteral("Socket... ") + p3);
      break;
    }
    case msTakeServiceOptions:
    case msServiceShutDown:
      break;
    case msRequestMailMessage: {
      Protocol(ptInfo, QStringLiteral("msRequestMailMessage... ") + p2 + u'/' + p3 +
                           QStringLiteral(" fragt nach MailMessage ") + p1);
      TMailMessages records;
      TMailMessage* record = records.Add();
      // The ID in the sent record has priority; Parameter1 is used only if the record cannot be
      // read. The record itself serves for the lookup and the "not found" notice, while the files
      // come from the table's own message.
      const QByteArray messageID = record->LoadFromString(M->Data) ? record->MessageID() : M->Parameter1;
      TMailMessage* found = (MailServer && !messageID.isEmpty())
                                ? MailServer->MailMessages()->MailMessageOfMessageID(messageID)
                                : nullptr;
      // Only this installation's own messages are handed out, and only to their addressee.
      // FromIdentityID is the message writer's own claim, no authentication (a message
      // imported from a received mail may claim ours): what goes out is read only from
      // files that our side chose, as an import clears every local path it is handed.
      if (found && (found->FromIdentityID() != OwnIdentityID() ||
                    (!found->ToIdentityID().isEmpty() && !SameText(found->ToIdentityID(), M->Parameter2)))) {
        Protocol(ptError, QStringLiteral("msRequestMailMessage... MailMessage ") + p1 +
                              QStringLiteral(" ist nicht für ") + p2 + QStringLiteral(" bestimmt!"));
        break;
      }
      if (found) {
        Protocol(ptInfo, QStringLiteral("msRequestMailMessage... MailMessage ") + p1 +
                             QStringLiteral(" wird versendet..."));
        DoResponseMailMessage(M, found);
      } else {
        Protocol(ptError,
                 QStringLiteral("msRequestMailMessage... MailMessage ") + p1 + QStringLiteral(" not found!"));
        MyEventHandler->SendMailMessageNotFoundToView(record);
      }
      break;
    }
    case msNotConnectedMailMessage: {
      TMailMessages records;
      TMailMessage* record = records.Add();
      // The record belongs to the local collection and ends with this case, so the handler must
      // not hold on to the pointer. Unreadable data is ignored without a log entry.
      if (record->LoadFromString(M->Data)) MyEventHandler->NotConnectedMailMessage(MailServer, record);
      break;
    }
    case msResponseMailMessage: {
      Protocol(ptInfo, QStringLiteral("msResponseMailMessage... ") + p2 + QStringLiteral(" / ") + p3 +
                           QStringLiteral(" sendet Attachments zu MailMessage ") + p1);
      // A reply is taken only for a message this server's table already knows; one with an unknown
      // ID is logged and dropped, and no file is written for it.
      TMailMessage* found = (MailServer && !M->Parameter1.isEmpty())
                                ? MailServer->MailMessages()->MailMessageOfMessageID(M->Parameter1)
                                : nullptr;
      // This installation's own messages keep their own files.
      if (found && found->FromIdentityID() == OwnIdentityID()) {
        Protocol(ptError, QStringLiteral("msResponseMailMessage... MailMessage ") + p1 +
                              QStringLiteral(" stammt von diesem Arbeitsplatz und wird nicht importiert!"));
        break;
      }
      if (found) {
        Protocol(ptInfo, QStringLiteral("msResponseMailMessage... MailMessage ") + p1 +
                             QStringLiteral(" wird importiert..."));
        ImportResponseMailMessage(M, found);
      } else {
        Protocol(ptError, QStringLiteral("msResponseMailMessage... MailMessage ") + p1 +
                              QStringLiteral(" not found!"));
      }
      break;
    }
    case msBadServerKey:
      HistoryEvent(M, QStringLiteral("msBadServerKey... "), EventTypeError, "falscher Key");
      break;
    case msBadServerPassword:
      HistoryEvent(M, QStringLiteral("msBadServerPassword... "), EventTypeError, "falsches Server-Passwort");
      break;
    case msAckReceiveAuftrag:
      HistoryEvent(M, QStringLiteral("msAckReceiveAuftrag... "), EventTypeUploadAck, QByteArray());
      break;
    case msMailMessageBlocket:
      HistoryEvent(M, QStringLiteral("msMailMessageBlocket... "), EventTypeBlocket,
                   "MailMessage wurde geblockt", [](TMailMessage* m) { m->SetBlocket(true); });
      break;
    case msMailMessageDeletedFromCreator:
      HistoryEvent(M, QStringLiteral("msMailMessageDeletedFromCreator... "), EventTypeDeletedFromCreator,
                   platform::toCp1252(QStringLiteral("MailMessage wurde vom Verfasser gelöscht")));
      break;
    default:
      Protocol(ptError, QStringLiteral("TMailServerSocket.MessageTypeCommand... unbekanntes Command! ") +
                            CommandText(M->Command));
  }
}

// Answers a request by reading the message's attachments from disk, encrypting them together with
// the server's key and sending them as one reply. Each step leaves a history entry, with the
// requester's Parameter2 and Parameter3 as partner.
void TMailServerSocket::DoResponseMailMessage(TSocketMessage* Request, TMailMessage* MailMessage) {
  if (!InService() || !MailServer || !Request || !MailMessage) return;
  const QByteArray partner = Request->Parameter2 + '/' + Request->Parameter3;
  auto event = [&](TEventType Type, const QString& Text) {
    TMailMessageEvent* ev = AddEvent(MailMessage, Type, partner, platform::toCp1252(Text));
    MyEventHandler->SendMailMessageEventToView(MailServer, MailMessage, ev);
  };
  try {
    Protocol(ptInfo, QStringLiteral("TMailServerSocket.DoResponseMailMessage... ") +
                         L1(MailMessage->MessageID()) + u'/' + L1(Request->Parameter2) + u'/' +
                         L1(Request->Parameter3));
    event(EventTypeTransfer, QStringLiteral("Start"));
    TAttachments outgoing;
    TAttachments* attachments = MailMessage->Attachments();
    for (int i = 0; i < attachments->Count(); ++i) {
      TAttachment* a = attachments->GetItem(i);
      const QString path = a->LocalFileName();
      // A file that has gone missing does not stop the reply: it gets an error entry and is left
      // out, and the remaining files are still sent.
      if (path.isEmpty() || !QFileInfo(path).isFile()) {
        Protocol(ptError,
                 QStringLiteral("TMailServerSocket.DoResponseMailMessage... File not found ") + path);
        event(EventTypeError, QStringLiteral("File not found ") + path);
        continue;
      }
      TAttachment* out = outgoing.Add();
      out->SetFileName(a->FileName());
      out->SetLocalFileName(a->LocalFileName());
      out->SetSize(a->Size());
      QFile f(path);
      if (f.open(QIODevice::ReadOnly)) {
        // The whole file is held in memory, and all files of the message together form a single
        // frame, so large attachments cost memory several times over while the reply is built.
        out->SetBytes(f.readAll());
        Protocol(ptInfo, QStringLiteral("TMailServerSocket.DoResponseMailMessage... prepare File ") + path);
        event(EventTypeTransfer,
              QStringLiteral("Datei ") + a->FileName() + QStringLiteral(" wird übertragen"));
      } else {
        Protocol(ptInfo,
                 QStringLiteral("TMailServerSocket.DoResponseMailMessage... OpenFile = false  ") + path);
        event(EventTypeError, QStringLiteral("Kein Zugriff auf Datei ") + a->FileName());
      }
    }
    // A message without attachments is sent with empty Data instead of an encrypted empty list.
    // ImportResponseMailMessage matches this by skipping decryption when Data is empty.
    const QByteArray data = attachments->Count() > 0
                                ? EncryptAES128String(outgoing.SaveToString(), MailServer->Key())
                                : QByteArray();
    TSocketMessage* reply =
        CreateSocketMessage(MessageTypeCommand, msResponseMailMessageOverServer, UpdateActionEmpty, data,
                            MailMessage->MessageID(), {}, {}, {});
    reply->FromIdentityID = OwnIdentityID();
    reply->ToIdentityID = Request->Parameter2;
    // DoSendString takes over the reply and frees it, so both identity fields are set before this
    // line and reply must not be used after it.
    DoSendString(reply, true);
    MailMessage->SetTransferedAt(Now());
    const int count = attachments->Count();
    event(EventTypeTransfered,
          QString::number(count) + u' ' +
              (count == 1 ? QStringLiteral("Datei wurde") : QStringLiteral("Dateien wurden")) +
              QStringLiteral(" übertragen"));
  } catch (const std::exception& e) {
    const QString text = QString::fromLocal8Bit(e.what());
    Protocol(ptException, QStringLiteral("TMailServerSocket.DoResponseMailMessage... ") + text);
    TMailMessageEvent* ev =
        AddEvent(MailMessage, EventTypeError, ConnectionString() + '/' + Request->IdentityID,
                 platform::toCp1252(text));
    MyEventHandler->SendMailMessageEventToView(MailServer, MailMessage, ev);
  }
}

// Stores the attachments of a reply in a folder of their own and ties them to the known message.
// TransferedAt is set only at the end: if a step fails, files already written stay, but the
// message still counts as not transferred and can be requested again while it is unexpired.
void TMailServerSocket::ImportResponseMailMessage(TSocketMessage* Response, TMailMessage* MailMessage) {
  if (!InService() || !MailServer || !Response || !MailMessage) return;
  const QByteArray partner = Response->Parameter2 + '/' + Response->Parameter3;
  auto event = [&](TEventType Type, const QString& Text) {
    TMailMessageEvent* ev = AddEvent(MailMessage, Type, partner, platform::toCp1252(Text));
    MyEventHandler->SendMailMessageEventToView(MailServer, MailMessage, ev);
  };
  // Returns void, as this method does, so "return fail(...)" logs, records the error in the
  // history and leaves in one statement.
  auto fail = [&](const QString& Text) {
    Protocol(ptException, QStringLiteral("TMailServerSocket.ImportResponseMailMessage... ") + Text);
    event(EventTypeError, Text);
  };
  try {
    Protocol(ptInfo, QStringLiteral("TMailServerSocket.ImportResponseMailMessage... MessageID = ") +
                         L1(Response->Parameter1) + QStringLiteral(", FromIdentityID = ") +
                         L1(Response->FromIdentityID) + QStringLiteral(", ToIdentityID = ") +
                         L1(Response->ToIdentityID));
    Protocol(ptInfo, QStringLiteral("TMailServerSocket.ImportResponseMailMessage... decrypt Attachments..."));
    TAttachments received;
    if (!Response->Data.isEmpty()) {
      bool ok = true;
      const QByteArray plain = DecryptAES128String(Response->Data, MailServer->Key(), &ok);
      if (!ok || (plain.size() > 2 && plain.startsWith("??"))) {
        Protocol(ptError, QStringLiteral("TMailServerSocket.ImportResponseMailMessage... bad Key!"));
        event(EventTypeError, QStringLiteral("bad Key"));
        return;
      }
      if (!received.LoadFromString(plain)) return fail(QStringLiteral("Anhänge nicht lesbar"));
    }
    // The message ID names a folder: it must be an ID of this system's form.
    if (!platform::isGuid(L1(MailMessage->MessageID())))
      return fail(QStringLiteral("ungültige MessageID ") + L1(MailMessage->MessageID()).left(50));
    // The folder set on the table comes first, then the application-wide import folder. With
    // neither, the import fails rather than writing to a relative path.
    QString base = Table() ? Table()->ImportFolder : QString();
    if (base.isEmpty()) base = MyApplicationManager->ArchivMailsImportFolder;
    if (base.isEmpty()) return fail(QStringLiteral("kein Import-Ordner"));
    const QString folder = base + u'/' + L1(MailMessage->MessageID());
    if (!platform::makePrivateFolder(folder)) return fail(QStringLiteral("Ordner nicht anlegbar ") + folder);
    for (int i = 0; i < received.Count(); ++i) {
      TAttachment* a = received.GetItem(i);
      Protocol(ptInfo, QStringLiteral("TMailServerSocket.ImportResponseMailMessage... import File ") +
                           a->FileName() + QStringLiteral(" / ") + a->LocalFileName());
      // The name was chosen by the sender and may hold path parts, so only its safeFileName form
      // goes into the path. The original name is kept for the message's own record.
      const QString name = platform::safeFileName(a->FileName());
      const QString first = folder + u'/' + name;
      QString target = first;
      // Existing files are never overwritten. If "a.pdf" is there, "a.pdf_2" is tried, then
      // "a.pdf_3", up to MaxNameSuffix. As each file is written before the next name is sought,
      // two attachments of the same name within one reply get different files as well.
      for (int n = 2; QFileInfo::exists(target); ++n) {
        if (n > MaxNameSuffix) return fail(QStringLiteral("kein freier Dateiname für ") + name);
        target = first + u'_' + QString::number(n);
      }
      if (!platform::writeFileAtomic(target, a->Bytes()))
        return fail(QStringLiteral("Datei nicht schreibbar ") + target);
      a->SetLocalFileName(target);
      // The message's own record of the file learns where it is now.
      TAttachments* own = MailMessage->Attachments();
      // Looks for an entry of that name which has no local file yet. With two attachments called
      // "a.pdf", the first fills the first entry and the second the next one. When the entries of
      // that name are all filled, as after a repeated import, a new entry is added.
      TAttachment* slot = nullptr;
      for (int j = 0; j < own->Count() && !slot; ++j)
        if (own->GetItem(j)->FileName() == a->FileName() && own->GetItem(j)->LocalFileName().isEmpty())
          slot = own->GetItem(j);
      if (!slot) {
        slot = own->Add();
        slot->SetFileName(a->FileName());
      }
      slot->SetLocalFileName(target);
      slot->SetSize(qint32(a->Bytes().size()));
      event(EventTypeTransfer, QFileInfo(target).fileName());
    }
    TMailMessageEvent* ev = AddEvent(MailMessage, EventTypeTransfered, partner, QByteArray());
    MyEventHandler->SendMailMessageEventToView(MailServer, MailMessage, ev);
    MailMessage->SetTransferedAt(Now());
    // The message is shown again only if it belongs to a mail that is known here; otherwise the
    // history entry above is all the view receives.
    if (!MailMessage->MailID().isEmpty()) {
      if (TMail* mail = MailKonten->MailOfID(MailMessage->MailID()))
        MyEventHandler->SendMailMessageToView(mail, MailServer, MailMessage, false);
    }
  } catch (const std::exception& e) {
    fail(QString::fromLocal8Bit(e.what()));
  }
}

// ---------------------------------------------------------------------------------------
// TMailServerSockets

VELMORA_PROPERTIES(TMailServerSockets)

TMailServerSockets::TMailServerSockets() : TVisibleCollection(ItemClassOf<TMailServerSocket>()) {}

// Removes the links while this object is still a complete TMailServerSockets; in the base
// destructor the cast in Table() would already give null.
TMailServerSockets::~TMailServerSockets() {
  Clear();
}

// A server table set on this object replaces the global one. It is looked up on each call, so a
// later change takes effect at once.
TMailServers* TMailServerSockets::Servers() const {
  return MailServerTable ? MailServerTable : MailServers;
}

// Ties the link to its server by pointer and copies ID, IP and port. The copies are not refreshed
// when the server's settings change; ConnectToMailServers therefore passes the server's current
// address to DoConnect.
TMailServerSocket* TMailServerSockets::AddEx(TMailServer* MailServer) {
  TMailServerSocket* link = Add();
  link->MailServer = MailServer;
  if (MailServer) {
    link->SetMailServerID(MailServer->ID());
    link->SetIP(MailServer->IP());
    link->SetPort(MailServer->Port());
  }
  return link;
}

TMailServerSocket* TMailServerSockets::MailServerSocketOfID(const QByteArray& aID) const {
  // An empty ID would match a link whose own ID is empty, so it counts as "not found". IDs are
  // compared without regard to case.
  if (aID.isEmpty()) return nullptr;
  for (int i = 0; i < Count(); ++i)
    if (SameText(GetItem(i)->ID(), aID)) return GetItem(i);
  return nullptr;
}

TMailServerSocket* TMailServerSockets::MailServerSocketOfMailServerID(const QByteArray& aMailServerID) const {
  if (aMailServerID.isEmpty()) return nullptr;
  for (int i = 0; i < Count(); ++i) {
    TMailServerSocket* link = GetItem(i);
    if (!link->MailServer) {
      Protocol(ptException,
               QStringLiteral("TMailServerSockets.MailServerSocketOfMailServerID... MailServer is nil!"));
      return nullptr;
    }
    if (SameText(link->MailServer->ID(), aMailServerID)) return link;
  }
  return nullptr;
}

void TMailServerSockets::DeleteMailServerSocketOfMailServer(TMailServer* MailServer) {
  if (!MailServer) return;
  for (int i = Count() - 1; i >= 0; --i)
    if (GetItem(i)->MailServer == MailServer || SameText(GetItem(i)->MailServerID(), MailServer->ID())) {
      Delete(i);
      return;
    }
}

void TMailServerSockets::DeactivateSocketServers() {
  DebugLog(QStringLiteral("TMailServerSockets.DeactivateSocketServers..."));
  // The links stay in the collection with their sockets, so they can be connected again later.
  for (int i = 0; i < Count(); ++i) GetItem(i)->DoDisconnect();
}

// Looks up the pointers anew from the stored MailServerID, which is the lasting tie between link
// and server. It is needed after the server objects were replaced; a link whose server no longer
// exists gets null, which the link's methods test for.
void TMailServerSockets::UpdateMailServerPointer() {
  TMailServers* servers = Servers();
  for (int i = 0; i < Count(); ++i)
    GetItem(i)->MailServer = servers ? servers->MailServerOfID(GetItem(i)->MailServerID()) : nullptr;
}

// One pass over all servers, meant to be called again and again: each call moves a link at most
// one stage on, from creation through connecting and login to exchange. A server thus needs
// several passes before its first message is requested.
void TMailServerSockets::ConnectToMailServers() {
  TMailServers* servers = Servers();
  if (!servers) return;
  const QByteArray own = OwnIdentityID();
  for (int s = 0; s < servers->Count(); ++s) {
    TMailServer* server = servers->GetItem(s);
    try {
      TMailServerSocket* link = MailServerSocketOfMailServerID(server->ID());
      // A server that was switched off loses its connection here, while its link object is kept
      // for when it becomes active again.
      if (!server->Active()) {
        if (link && link->Connected()) link->DoDisconnect();
        continue;
      }
      TMailMessages* messages = server->MailMessages();
      Protocol(ptInfo, QStringLiteral("TWatchManager.TimerConnectToMailServersOnTimer... checke ") +
                           L1(server->Name()) + QStringLiteral(", MailServer.MailMessages.Count = ") +
                           QString::number(messages->Count()));
      const double now = Now();
      int open = 0;
      // Counted here with IsOpenForLink, so that expired messages do not hold a link open. With
      // one own message already fetched but unexpired and one foreign message already transferred,
      // the count is 1 and the link stays.
      for (int i = 0; i < messages->Count(); ++i)
        if (IsOpenForLink(messages->GetItem(i), own, now)) ++open;
      if (open == 0) {
        Protocol(ptInfo, QStringLiteral("nichts offen"));
        if (link && link->Connected()) {
          Protocol(ptInfo, QStringLiteral("MailServerSocket.DoDisconnect..."));
          link->DoDisconnect();
        }
        continue;
      }
      if (!link) {
        Protocol(ptInfo, QStringLiteral("MailServerSocket = nil... erstellen..."));
        link = AddEx(server);
        link->InitialisizeSocket();
        // -1 means that no message was requested yet, so the first request after login starts at
        // the first open message.
        link->LastMailMessageIndex = -1;
        link->VomServerAbgelehnt = false;
        link->DoConnect(server->IP(), server->Port());
        continue;
      }
      // Also covers a link that was lost or refused: as long as something is open, each pass tries
      // again, and DoConnect leaves an attempt that is still running alone.
      if (!link->Connected()) {
        link->DoConnect(server->IP(), server->Port());
        continue;
      }
      // Still logging in: nothing is offered or asked for (and no request is recorded) until
      // the server has accepted the login; the login deadline ends a stalled attempt.
      if (link->HandshakeState() != HandshakeStateOk) continue;
      link->SendOpenTransactions();
      link->SendDeletedTransactions();
      int index;
      // Asks for one message per pass and goes round the list, so one that is never answered does
      // not block the others. If the last index is 5 and the list has shrunk to 3 entries, the
      // search starts from the front. A result of -1 is stored as well and makes the next pass
      // begin at the front.
      if (link->LastMailMessageIndex == -1)
        index = messages->GetFirstOpenMailMessage();
      else if (link->LastMailMessageIndex < messages->Count())
        index = messages->GetNextOpenMailMessage(link->LastMailMessageIndex);
      else
        index = messages->GetFirstOpenMailMessage();
      link->LastMailMessageIndex = index;
      if (index < 0) continue;
      TMailMessage* message = messages->GetItem(index);
      // The attempt is counted and noted in the history before the request is passed on, so a
      // request that fails is recorded too.
      message->SetTryToGetCount(message->TryToGetCount() + 1);
      TMailMessageEvent* ev = message->MailMessageEvents()->Add();
      ev->SetTimeStamp(now);
      ev->SetEventType(EventTypeRequestData);
      ev->SetPartner(message->FromIdentityID() + '/' + message->FromEmailAddress());
      MyEventHandler->RequestMailMessageFromServer(link, server, message);
      Protocol(ptInfo,
               QStringLiteral("TWatchManager.TimerConnectToMailServersOnTimer... Anfrage MailMessage ") +
                   L1(message->MessageID()) + QStringLiteral(" to Server ") + L1(server->Name()) +
                   QStringLiteral(" , MailMessage.FromIdentityID = ") + L1(message->FromIdentityID()) + u'/' +
                   L1(message->FromEmailAddress()));
      // Has its own try block because an exception reaching the outer handler ends the whole pass.
      // The request is already on its way, and a failed display must not keep the remaining
      // servers from their turn.
      try {
        MyEventHandler->SendMailMessageEventToView(server, message, ev);
      } catch (const std::exception& e) {
        Protocol(
            ptException,
            QStringLiteral(
                "TWatchManager.TimerConnectToMailServersOnTimer... MyEventHandler.SendMailMessageToView ") +
                QString::fromLocal8Bit(e.what()));
      }
    } catch (const std::exception& e) {
      Protocol(ptException, QStringLiteral("TWatchManager.TimerConnectToMailServersOnTimer... ") +
                                QString::fromLocal8Bit(e.what()));
      return;
    }
  }
}
