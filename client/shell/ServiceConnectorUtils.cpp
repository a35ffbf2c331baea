/*
 * Keeps the client's TLS connection to the mail service: it connects on a timer, logs in, pushes
 * local changes and applies what the service reports. The socket's signals drive it: StateChanged
 * builds a fresh link, SessionConnected starts TLS and SslHandshakeDone sends the hello.
 * HandleHandshake then answers step by step until HandshakeState is HandshakeStateOk. Before that,
 * commands are refused in both directions, by DoSendString going out and by HandleCommand coming
 * in. Outgoing messages pass through DoSendString, incoming ones through HandleMessage, which
 * separates handshake from commands. Results reach the program through MyEventHandler and the
 * On... callbacks.
 */
#include "ServiceConnectorUtils.h"

#include <QFileInfo>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>

#include "DataRoot.h"
#include "DateUtils.h"
#include "JunkItemsUtils.h"
#include "KategorienUtils.h"
#include "KontakteTblUtils.h"
#include "LocalFolderUtils.h"
#include "MailKontenTblUtils.h"
#include "MailManagerUtils.h"
#include "MailServerSocketUtils.h"
#include "MailServerTblUtils.h"
#include "MyEventHandlerUtils.h"
#include "OptionsUtils.h"
#include "ProtocolUtils.h"
#include "ServiceOptionsUtils.h"
#include "ServiceValuesUtils.h"
#include "ShellUtils.h"
#include "SpeicherManagerUtils.h"
#include "TagesProtokollTbl.h"
#include "TermineTblUtils.h"
#include "TlsContext.h"

// ServiceConnectorIndex.cpp
void ServiceConnectorForgetIndexWords();

namespace {

QString Latin(const QByteArray& b) {
  return QString::fromLatin1(b);
}

// Log lines are handed over to the main thread instead of being written here.
void Log(TProtocolType type, const QString& text) {
  ProtocolManager->SendToMainThread(type, text);
}

// Blanks around the number are allowed: " 42 " gives 42. "12x" and an empty text give 0, so a
// caller cannot tell a bad number from a real 0.
int NumberOr0(const QByteArray& text) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  return ok ? n : 0;
}

}  // namespace

// Never stored: the base only lets it travel as the Sender of hub events.
VELMORA_PROPERTIES(TServiceConnector)

TServiceConnector::TServiceConnector(TPersistent* aParent) : TPersistent() {
  Q_UNUSED(aParent);
  FConnectTimer.setSingleShot(false);
  // The timer is its own context object and a member, so the connection ends with it and the
  // lambda cannot run on a destroyed connector.
  QObject::connect(&FConnectTimer, &QTimer::timeout, &FConnectTimer, [this] { ConnectTimerTick(); });
}

TServiceConnector::~TServiceConnector() {
  // The order matters: no tick may start a new connection during the teardown, and the link goes
  // before the socket it was built on.
  FConnectTimer.stop();
  FLink.reset();
  if (FSocket) {
    // Cuts the signals first. Otherwise abort would report the state change to StateChanged and
    // from there to the callbacks of an object that is being destroyed.
    FSocket->disconnect();
    FSocket->abort();
    delete FSocket;
  }
}

void TServiceConnector::InitialisizeSocket() {
  // One socket serves all connections of this object. Running the rest a second time would replace
  // the socket and lose the first one.
  if (FSocket) return;
  FSocket = new QSslSocket();
  QObject::connect(FSocket, &QAbstractSocket::stateChanged, FSocket,
                   [this](QAbstractSocket::SocketState s) { StateChanged(int(s)); });
  QObject::connect(FSocket, &QAbstractSocket::connected, FSocket, [this] { SessionConnected(); });
  QObject::connect(FSocket, &QSslSocket::encrypted, FSocket, [this] { SslHandshakeDone(); });
  // Covers failures while connecting as well as errors on a running connection. Both end in the
  // same state, and the callback gets the socket's own error text.
  QObject::connect(FSocket, &QAbstractSocket::errorOccurred, FSocket, [this](QAbstractSocket::SocketError e) {
    Log(ptSocket, QStringLiteral("TServiceConnector.OnWSocketError ") + QString::number(int(e)) + u' ' +
                      FSocket->errorString());
    ConnectionState = ConnectionStateConnectError;
    if (OnClientSocketErrorEvent) OnClientSocketErrorEvent(this, FSocket->errorString());
  });
  QObject::connect(FSocket, &QSslSocket::sslErrors, FSocket, [this](const QList<QSslError>& errors) {
    // The service is known by its certificate alone: the pinned one is accepted whatever
    // name or validity it carries, any other is refused.
    if (!VerifyService ||
        (!FServiceCertificate.isNull() && FSocket->peerCertificate() == FServiceCertificate)) {
      // Has to be called while sslErrors is being handled. If this slot returns without it, Qt
      // drops the connection, which is how the refusal below takes effect.
      FSocket->ignoreSslErrors(errors);
      return;
    }
    QString text;
    for (const QSslError& e : errors)
      text += (text.isEmpty() ? QString() : QStringLiteral("; ")) + e.errorString();
    Log(ptError, QStringLiteral("TServiceConnector.OnWSocketSslHandshakeDone Error = ") + text);
  });
}

// Checks the target, sets up TLS and starts the connection without waiting for it. Progress and
// failure arrive later through the socket's signals, so a caller learns the outcome from
// ConnectionState or the callbacks.
bool TServiceConnector::DoConnect(const QByteArray& Ip, qint32 Port) {
  if (Ip.trimmed().isEmpty()) {
    Log(ptError, QStringLiteral("TServiceConnector.DoConnect... Die IP-Adresse der Zieladresse ist leer!"));
    return false;
  }
  // quint16 holds 65535 at most; a port of 65537 would otherwise be cut to 1 by the cast below.
  if (Port <= 0 || Port > 65535) {
    Log(ptError, QStringLiteral("TServiceConnector.DoConnect... Der Port ") + QString::number(Port) +
                     QStringLiteral(" der Zieladresse ist ungültig!"));
    return false;
  }
  InitialisizeSocket();
  ConnectionState = ConnectionStateNone;
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  config.setProtocol(QSsl::TlsV1_2OrLater);
  // Forgets the certificate of the last attempt, so the sslErrors handler compares with what this
  // attempt has loaded.
  FServiceCertificate = QSslCertificate();
  if (VerifyService) {
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(LinkCertificateFile, QSsl::Pem);
    // Without the certificate file there is nothing to compare the service with, so no connection
    // is tried. The socket stays unconnected, and a later tick of the timer tries again once the
    // file may be there.
    if (certs.isEmpty()) {
      Log(ptError, QStringLiteral("TServiceConnector.DoConnect... Das Zertifikat des Dienstes fehlt: ") +
                       LinkCertificateFile);
      ConnectionState = ConnectionStateConnectError;
      return false;
    }
    FServiceCertificate = certs.first();
    // Replaces the system's authorities for this connection: the pinned certificate is the one
    // trust anchor.
    config.setCaCertificates({FServiceCertificate});
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
  } else {
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
  }
  // The same list as the listener's; the mail connections' when none is set.
  const QString cipherList = CipherList.isEmpty()
                                 ? platform::deploymentSetting(QStringLiteral("TlsCipherList"), QString())
                                 : CipherList;
  QString cipherProblem;
  config.setCiphers(platform::TlsContext::ciphersOf(cipherList, &cipherProblem));
  // A problem in the cipher list is logged but does not stop the attempt.
  if (!cipherProblem.isEmpty())
    Log(ptError, QStringLiteral("TServiceConnector.DoConnect... ") + cipherProblem);
  // Must be set before startClientEncryption, which uses the configuration the socket has at that
  // time.
  FSocket->setSslConfiguration(config);
  // The identity the handshake sends is ready before the service starts waiting for it.
  TPartnerMessage::PrepareDefaults();
  Log(ptSocket, QStringLiteral("Connect to Service ") + Latin(Ip) + u':' + QString::number(Port));
  FSocket->connectToHost(Latin(Ip.trimmed()), quint16(Port));
  return false;
}

// With a link the closing goes through it, so that it knows about it; a socket that is still
// connecting and has no link yet is closed directly.
bool TServiceConnector::DoDisconnect() {
  if (FLink)
    FLink->Close();
  else if (FSocket && FSocket->state() != QAbstractSocket::UnconnectedState)
    FSocket->disconnectFromHost();
  ConnectionState = ConnectionStateDisconnect;
  return true;
}

// Speaks of the TCP connection alone. It is already true before TLS is up and before the login, so
// code that sends commands needs HandshakeState as well.
bool TServiceConnector::Connected() const {
  return FSocket && FSocket->state() == QAbstractSocket::ConnectedState;
}

// The first wait can differ from the later ones. With 1000 and 5000 the first tick comes after one
// second, and once a tick has found the service switched on, the next ones follow every five
// seconds.
void TServiceConnector::StartConnectTimer(int FirstMs, int NextMs) {
  FNextInterval = NextMs;
  FConnectTimer.setInterval(FirstMs);
  FConnectTimer.start();
}

// Follows the UseService option: a tick connects when the service is wanted and the socket is
// idle, and disconnects when it is no longer wanted. This way a changed option or a lost
// connection is picked up without further calls.
void TServiceConnector::ConnectTimerTick() {
  TOptions* options = Options;
  if (options->UseService()) {
    // Stopped during the attempt, so the next full wait counts from the end of DoConnect.
    FConnectTimer.stop();
    FConnectTimer.setInterval(FNextInterval);
    // A socket that is looking up a host, connecting or closing is left alone; calling
    // connectToHost on it would fail.
    if (!Connected() && (!FSocket || FSocket->state() == QAbstractSocket::UnconnectedState))
      DoConnect(options->ServiceIP(), options->ServicePort());
    FConnectTimer.start();
  } else if (FSocket && FSocket->state() != QAbstractSocket::UnconnectedState) {
    DoDisconnect();
  }
}

// Runs for each state change of the socket. Qt reports the connected state before it emits
// connected, so the link and its handlers exist when SessionConnected starts TLS.
void TServiceConnector::StateChanged(int State) {
  const TSocketState ics = IcsSocketState(QAbstractSocket::SocketState(State));
  Log(ptSocket, QStringLiteral("TServiceConnector.OnWSocketChangeState ") + SocketStateName(ics));
  if (ics == wsConnecting) {
    ConnectionState = ConnectionStateConnecting;
  } else if (ics == wsConnected) {
    ConnectionState = ConnectionStateConnecting;
    // Without this reset the HandshakeStateOk of the last connection would let commands pass
    // before the new login.
    HandshakeState = HandshakeStateNone;
    // A fresh reader for every connection, so nothing of the last one carries over.
    FLink = std::make_unique<TLinkConnection>(FSocket, LoginTimeoutMs);
    FLink->OnMessage = [this](TLinkConnection*, TSocketMessage& m) { HandleMessage(m); };
    // The progress of the link's own reads goes to the same event handler that HandleCommand feeds
    // with the progress the service reports.
    FLink->SocketRW()->OnReadBytesStart = [](TSocketRW* s, quint32& n) {
      MyEventHandler->ReadBytesStart(s, n);
    };
    FLink->SocketRW()->OnReadBytesRead = [](TSocketRW* s, quint32& n) {
      MyEventHandler->ReadBytesRead(s, n);
    };
    FLink->SocketRW()->OnReadBytesEnd = [](TPersistent* s) { MyEventHandler->ReadBytesEnd(s); };
    // Starts the time limit for the login, LoginTimeoutMs, which was handed to the link above.
    FLink->StartLoginDeadline();
  } else if (ics == wsClosed) {
    ConnectionState = ConnectionStateDisconnect;
    // Cleared before the event, so listeners that look at this object already find it
    // disconnected.
    RealConnected = false;
    MyEventHandler->UpdateServiceConnectionState(this);
  }
  // Called for states without a branch above too; ConnectionState is then unchanged, and the
  // state's name tells what happened.
  if (OnClientSocketStatus) OnClientSocketStatus(this, ConnectionState, SocketStateName(ics));
}

void TServiceConnector::SessionConnected() {
  Log(ptSocket, QStringLiteral("TServiceConnector.OnWSocketSessionConnected"));
  // Requests and answers are small and wait for each other: no delayed segments.
  FSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  // The connection begins in plain TCP and changes to TLS here. When that succeeds,
  // SslHandshakeDone sends the first message; nothing of the protocol goes out earlier.
  FSocket->startClientEncryption();
}

void TServiceConnector::SslHandshakeDone() {
  Log(ptSocket, QStringLiteral("TServiceConnector.OnWSocketSslHandshakeDone"));
  // Connected means encrypted here, not logged in. The login begins with the hello and is tracked
  // in HandshakeState.
  ConnectionState = ConnectionStateConnected;
  SendHello();
}

// Builds a message with this client's identity and marks it as coming from a viewer. The counter
// is not final here: DoSendString gives it when the message goes out.
std::unique_ptr<TSocketMessage> TServiceConnector::CreateSocketMessage(
    TMessageType MessageType, TMessageCommand Command, const QByteArray& Parameter1,
    const QByteArray& Parameter2, const QByteArray& Parameter3, const QByteArray& Parameter4,
    const QByteArray& Data, TUpdateAction UpdateAction) {
  return CreateLinkMessage(MessageType, Command, Parameter1, Parameter2, Parameter3, Parameter4, Data,
                           UpdateAction, Options->IdentityID(), true);
}

// The one way out for messages. It stamps the message, tests the connection and the login, and
// hands it to the link; true means that the link reported more than zero for it.
bool TServiceConnector::DoSendString(TSocketMessage& SocketMessage) {
  // Counted before the tests below, so a refused message uses up a number. If number 5 is refused,
  // the next message carries 6 and the service sees a gap.
  SocketMessage.Counter = ++SocketMessageCounter;
  SocketMessage.IdentityID = Options->IdentityID();
  SocketMessage.IsViewer = true;
  Log(ptInfo,
      QStringLiteral("TServiceConnector.DoSendString... ") + MessageCommandName(SocketMessage.Command));
  // The link may be closed while the socket still counts as connected, hence both tests.
  if (!Connected() || !FLink || FLink->Closed()) {
    Log(ptError,
        QStringLiteral("TServiceConnector.DoSendString... Verbindung zum Server ist getrennt, Daten können "
                       "nicht gesendet werden!"));
    return false;
  }
  // Handshake messages must pass before the login, as they bring it about. Anything else waits for
  // HandshakeStateOk.
  if (SocketMessage.MessageType != MessageTypeHandshake && HandshakeState != HandshakeStateOk) {
    Log(ptError, QStringLiteral("TServiceConnector.DoSendString... Nicht beim Dienst angemeldet, ") +
                     MessageCommandName(SocketMessage.Command) + QStringLiteral(" wird nicht gesendet!"));
    return false;
  }
  try {
    // An exception from the link ends here as a log line and false, so the Send... methods can be
    // called from anywhere without a try block.
    return FLink->Send(SocketMessage) > 0;
  } catch (const std::exception& e) {
    Log(ptException, QStringLiteral("TServiceConnector.DoSendString... ") + QString::fromLocal8Bit(e.what()));
    return false;
  }
}

// Used for the login steps, so it asks for a connection but not for a login. Without a connection
// the message is dropped silently.
void TServiceConnector::SendHandshake(TMessageCommand Command, const QByteArray& Parameter1,
                                      const QByteArray& Data) {
  if (!Connected()) return;
  auto m =
      CreateSocketMessage(MessageTypeHandshake, Command, Parameter1, {}, {}, {}, Data, UpdateActionEmpty);
  DoSendString(*m);
}

void TServiceConnector::SendCommand(TMessageCommand Command, const QByteArray& Parameter1,
                                    const QByteArray& Parameter2, const QByteArray& Parameter3,
                                    const QByteArray& Data, TUpdateAction UpdateAction) {
  // Pushes wait for the login; they are not queued, the tables go to the service anyway.
  if (!LoggedIn()) return;
  auto m = CreateSocketMessage(MessageTypeCommand, Command, Parameter1, Parameter2, Parameter3, {}, Data,
                               UpdateAction);
  DoSendString(*m);
}

void TServiceConnector::LogCall(const char* Name) {
  Log(ptInfo, QStringLiteral("TServiceConnector.") + QLatin1String(Name));
}

// First step of the login; the service's msAckHello is taken up in HandleHandshake.
void TServiceConnector::SendHello() {
  SendHandshake(msHello);
}

void TServiceConnector::SendStop() {
  SendHandshake(msStop);
}

void TServiceConnector::SendOptions() {
  // Sends the complete options as one text, not just what has changed.
  SendCommand(msTakeOptions, {}, {}, {}, Options->SaveToString(), UpdateActionEmpty);
}

void TServiceConnector::RestartService() {
  LogCall("RestartService");
  SendCommand(msRestartService, {}, {}, {}, {}, UpdateActionEmpty);
}

void TServiceConnector::GetServiceOptions() {
  LogCall("GetServiceOptions");
  SendCommand(msGetServiceOptions, {}, {}, {}, {}, UpdateActionEmpty);
}

void TServiceConnector::TakeServiceOptions() {
  LogCall("TakeServiceOptions");
  // Sends the client's copy to the service. The opposite way is GetServiceOptions, whose answer
  // overwrites this copy in HandleCommand.
  SendCommand(msTakeServiceOptions, {}, {}, {}, ServiceOptions->SaveToString(), UpdateActionEmpty);
}

void TServiceConnector::GetServiceValues() {
  LogCall("GetServiceValues");
  SendCommand(msGetServiceValues, {}, {}, {}, {}, UpdateActionEmpty);
}

void TServiceConnector::GetTagesProtokoll() {
  LogCall("GetTagesProtokoll");
  SendCommand(msGetTagesProtokoll, {}, {}, {}, {}, UpdateActionEmpty);
}

void TServiceConnector::UpdateMail(TMailKonto* MailKonto, TMail* Mail, bool Delete) {
  // SendCommand would drop the message without a login anyway. Testing here as well saves turning
  // the whole mail into text for nothing; the methods below do the same with their records.
  if (!MailKonto || !Mail || !LoggedIn()) return;
  // The complete record goes along even for a deletion; the update action tells the service which
  // of the two is meant.
  SendCommand(msUpdateMail, MailKonto->ID(), Mail->ID(), {}, Mail->SaveToString(), ChangeOrDelete(Delete));
}

void TServiceConnector::SendMailServerToService(TMailServer* MailServer, bool Delete) {
  if (!MailServer || !LoggedIn()) return;
  SendCommand(msUpdateMailServer, MailServer->ID(), {}, {}, MailServer->SaveToString(),
              ChangeOrDelete(Delete));
}

void TServiceConnector::SendMailMessageToService(TMail* Mail, TMailServer* MailServer, bool Delete,
                                                 TMailMessage* MailMessage) {
  if (!MailServer || !MailMessage || !LoggedIn()) return;
  // The mail is optional: without one the third parameter is empty. The order of the IDs (server,
  // message, mail) is the one HandleCommand expects when the same command comes from the service.
  SendCommand(msUpdateMailMessage, MailServer->ID(), MailMessage->ID(), Mail ? Mail->ID() : QByteArray(),
              MailMessage->SaveToString(), ChangeOrDelete(Delete));
}

void TServiceConnector::SendMailKontoToService(TMailKonto* MailKonto, bool Delete) {
  if (!MailKonto || !LoggedIn()) return;
  SendCommand(msUpdateMailKonto, MailKonto->ID(), {}, {}, MailKonto->SaveToString(), ChangeOrDelete(Delete));
}

void TServiceConnector::SendMailKontoIndexToService(TMailKonto* MailKonto, int Index) {
  if (!MailKonto || !LoggedIn()) return;
  // The position at the moment of sending; callers move the account first.
  const int position = MailKonto->Collection() ? MailKonto->Index() : Index;
  SendCommand(msUpdateMailKontoIndex, MailKonto->ID(), QByteArray::number(position), {}, {},
              UpdateActionEmpty);
}

void TServiceConnector::SendLocalFoldersToService(TMailKonto* MailKonto, TLocalFolders* LocalFolders) {
  if (!MailKonto || !LocalFolders || !LoggedIn()) return;
  // The folders travel as one whole set for the account, so there is no deletion of a single
  // folder and no action to state.
  SendCommand(msUpdateLocalFolders, MailKonto->ID(), {}, {}, LocalFolders->SaveToString(), UpdateActionEmpty);
}

void TServiceConnector::SendKategorieToService(TKategorie* Kategorie, bool Delete) {
  if (!Kategorie || !LoggedIn()) return;
  SendCommand(msUpdateKategorie, Kategorie->ID(), {}, {}, Kategorie->SaveToString(), ChangeOrDelete(Delete));
}

void TServiceConnector::SendKontaktGruppeToService(TKontaktGruppe* KontaktGruppe, bool Delete) {
  if (!KontaktGruppe || !LoggedIn()) return;
  SendCommand(msUpdateKontaktGruppe, KontaktGruppe->ID(), {}, {}, KontaktGruppe->SaveToString(),
              ChangeOrDelete(Delete));
}

void TServiceConnector::SendDateItemsGroupToService(TDateItemsGroup* DateItemsGroup, bool Delete) {
  if (!DateItemsGroup || !LoggedIn()) return;
  SendCommand(msUpdateDateItemsGroup, DateItemsGroup->ID(), {}, {}, DateItemsGroup->SaveToString(),
              ChangeOrDelete(Delete));
}

void TServiceConnector::SendDateItemToService(TDateItemsGroup* DateItemsGroup, TDateItem* DateItem,
                                              bool Delete) {
  if (!DateItemsGroup || !DateItem || !LoggedIn()) return;
  // The group's ID comes first, since the item is addressed through its group.
  SendCommand(msUpdateDateItem, DateItemsGroup->ID(), DateItem->ID(), {}, DateItem->SaveToString(),
              ChangeOrDelete(Delete));
}

void TServiceConnector::SendReBuildIndexToService(TMail* Mail) {
  if (!Mail || !LoggedIn()) return;
  // A mail may belong to no account; the service then gets an empty account ID together with the
  // mail's ID.
  TMailKonto* konto = Mail->MailKonto();
  SendCommand(msReBuildIndex, konto ? konto->ID() : QByteArray(), Mail->ID(), {}, {}, UpdateActionEmpty);
}

void TServiceConnector::SendJunkItemToService(TJunkItem* JunkItem, bool Delete) {
  if (!JunkItem || !LoggedIn()) return;
  SendCommand(msUpdateJunkItem, JunkItem->ID(), {}, {}, JunkItem->SaveToString(), ChangeOrDelete(Delete));
}

// Entry point for what the link has read. Whatever the handlers make of a message, even one of
// unknown type or one whose handler failed, OnDatasAvailable gets it afterwards.
void TServiceConnector::HandleMessage(TSocketMessage& SocketMessage) {
  // A protocol message is itself a log line that HandleCommand writes out; noting its arrival too
  // would double the log.
  if (SocketMessage.Command != msProtocol)
    Log(ptInfo, QStringLiteral("Client receive ") + MessageCommandName(SocketMessage.Command));
  try {
    if (SocketMessage.MessageType == MessageTypeHandshake)
      HandleHandshake(SocketMessage);
    else if (SocketMessage.MessageType == MessageTypeCommand)
      HandleCommand(SocketMessage);
    else
      Log(ptError,
          QStringLiteral("unbekannter MessageType... ") + MessageTypeName(SocketMessage.MessageType));
  } catch (...) {
    // A handler's failure costs only this message.
  }
  if (OnDatasAvailable) OnDatasAvailable(this, SocketMessage);
}

// Moves the login on, one answer at a time: msAckHello leads to msMyProperties, msAckMyProperties
// to msLogin and msAckLogin to msOk. HandshakeState records the step reached.
void TServiceConnector::HandleHandshake(TSocketMessage& SocketMessage) {
  switch (SocketMessage.Command) {
    case msAckHello: {
      RealConnected = true;
      HandshakeState = HandshakeStateAckHello;
      TOptions* options = Options;
      TPartnerMessage partner;
      // The defaults come first, so that the values set below replace them and not the other way
      // round.
      partner.FillDefaults();
      partner.ArbeitsplatzName = options->Arbeitsplatzname();
      partner.IdentityID = options->IdentityID();
      partner.MacAddress = GetMacAddress();
      partner.Description = "Viewer";
      partner.EmailAddress = MailKonten->FirstEmailAddress();
      partner.EmailName = MailKonten->FirstEmailName();
      partner.IsViewer = true;
      SendHandshake(msMyProperties, {}, partner.SaveToString());
      break;
    }
    case msAckMyProperties:
      HandshakeState = HandshakeStateAckMyProperties;
      SendHandshake(msLogin, Options->ServicePasswort());
      break;
    case msBadPassword:
      // The connection is closed, but the timer is not stopped: while the service stays switched
      // on, a later tick connects again and uses the password set by then.
      HandshakeState = HandshakeStateAckBadPassword;
      Log(ptError, QStringLiteral("Das Service-Passwort ist falsch!"));
      DoDisconnect();
      break;
    case msAckLogin:
      RealConnected = true;
      // Must be set before SendCommand below, because DoSendString refuses commands in any other
      // state.
      HandshakeState = HandshakeStateOk;
      // Tells the link, whose login deadline was started on connecting, that the login is done.
      if (FLink) FLink->SetLoggedIn();
      MyEventHandler->UpdateServiceConnectionState(this);
      SendHandshake(msOk);
      // The list of server links is fetched right after the login; the answer arrives as
      // msTakeTableData.
      SendCommand(msGetTableData, LinkTableMailServerSockets, {}, {}, {}, UpdateActionEmpty);
      break;
    default:
      Log(ptError, QStringLiteral("TServiceConnector.MessageTypeHandshake... unbekanntes Command! ") +
                       MessageCommandName(SocketMessage.Command));
      break;
  }
}

// Applies a command of the service to the client's tables and tells the program. The meaning of
// the three parameters depends on the command. A record that cannot be found is logged and the
// command dropped, so an outdated client table costs a single message.
void TServiceConnector::HandleCommand(TSocketMessage& SocketMessage) {
  if (HandshakeState != HandshakeStateOk) {
    Log(ptError, QStringLiteral("TServiceConnector.OnReadSocketReady... nicht angemeldet, ") +
                     MessageCommandName(SocketMessage.Command) + QStringLiteral(" verworfen!"));
    return;
  }
  const QByteArray& p1 = SocketMessage.Parameter1;
  const QByteArray& p2 = SocketMessage.Parameter2;
  const QByteArray& p3 = SocketMessage.Parameter3;
  switch (SocketMessage.Command) {
    case msProtocol: {
      const int type = NumberOr0(p1);
      // A number outside the known range becomes ptUnknown, for example -1. A text that is no
      // number arrives as 0 and keeps the type with that value.
      const TProtocolType t = (type >= 0 && type <= ptFirewall) ? TProtocolType(type) : ptUnknown;
      ProtocolManager->SendToMainThread(t, QStringLiteral("Service... ") + Latin(p3), true, false, 1);
      break;
    }
    case msTakeServiceOptions:
      // Loaded before the event, so listeners already read the new options. The service values and
      // the daily log below follow the same order.
      ServiceOptions->LoadFromString(SocketMessage.Data);
      MyEventHandler->ServiceOptionsIsLoaded(this);
      break;
    case msReadBytesStart: {
      // Negative numbers are raised to 0. Without qMax, -5 would turn into 4294967291 in the
      // unsigned variable.
      quint32 n = quint32(qMax(0, NumberOr0(p1)));
      MyEventHandler->ReadBytesStart(FLink ? FLink->SocketRW() : nullptr, n);
      break;
    }
    case msReadBytesRead: {
      quint32 n = quint32(qMax(0, NumberOr0(p1)));
      MyEventHandler->ReadBytesRead(FLink ? FLink->SocketRW() : nullptr, n);
      break;
    }
    case msReadBytesEnd:
      MyEventHandler->ReadBytesEnd(this);
      break;
    case msServiceShutDown:
      // No more than a signal to the user; the state changes when the socket really closes.
      SystemBeep();
      break;
    case msTakeTableData:
      Log(ptInfo, QStringLiteral("Importiere Tabelle ") + Latin(p1));
      // The name is compared without regard to case. Other tables are noted in the log and
      // otherwise ignored.
      if (QString::fromLatin1(p1).compare(QLatin1String(LinkTableMailServerSockets), Qt::CaseInsensitive) ==
          0) {
        // The callback takes the table first, so the states updated next are those of the new
        // links.
        if (OnLoadMailServerSockets) OnLoadMailServerSockets(SocketMessage.Data);
        MyEventHandler->UpdateMailServerConnectionStates(this);
      }
      break;
    case msUpdateMailServerSocketConnectionState: {
      // The client's copy of the link table learns a link it has not seen yet from the record.
      TMailServerSocket* link = MailServerSockets->MailServerSocketOfID(p1);
      if (!link) {
        bool added = false;
        link = static_cast<TMailServerSocket*>(MailServerSockets->MergeBytes(SocketMessage.Data, added));
        // A record with another ID than the one announced is not the link in question, so it is
        // handled as unknown.
        if (link && link->ID() != p1) link = nullptr;
      }
      TMailServers* servers = MailServerSockets->Servers();
      // The record holds just the server's ID. The pointer to the server object is looked up when
      // it is first needed and then stays with the link.
      if (link && !link->MailServer && servers)
        link->MailServer = servers->MailServerOfID(link->MailServerID());
      if (!link || !link->MailServer) {
        Log(ptError, QStringLiteral("msUpdateMailServerSocketConnectionState... MailServerSocket ") +
                         Latin(p1) + QStringLiteral(" unknown!"));
        break;
      }
      // Exactly "True" means connected; any other text, "true" included, counts as not connected.
      MyEventHandler->UpdateMailServerConnectionState(link, p2 == "True");
      break;
    }
    case msTakeServiceValues:
      ServiceValues->LoadFromString(SocketMessage.Data);
      MyEventHandler->ServiceValuesIsLoaded(this);
      break;
    case msTakeTagesProtokoll:
      TagesProtokoll->LoadFromString(SocketMessage.Data);
      MyEventHandler->TagesProtokollIsLoaded(this);
      break;
    case msUpdateMailMessage: {
      TMailServer* server = MailServers->MailServerOfID(p1);
      if (!server) {
        Log(ptError,
            QStringLiteral("msUpdateMailMessage... MailServer ") + Latin(p1) + QStringLiteral(" unknown!"));
        break;
      }
      // Deleting needs the ID alone. A message that is already gone is no error and leaves the
      // list as it is.
      if (SocketMessage.UpdateAction == UpdateActionDelete) {
        const int index = server->MailMessages()->IndexOfID(p2);
        if (index >= 0) server->MailMessages()->Delete(index);
        break;
      }
      bool added = false;
      // The message is merged before the mail is pointed at it. If the record cannot be read, the
      // mail keeps its old reference.
      if (!server->MailMessages()->MergeBytes(SocketMessage.Data, added)) break;
      TMail* mail = MailKonten->MailOfID(p3);
      // A missing mail is logged, but the merged message stays in the server's list.
      if (mail) {
        mail->SetMailServerID(server->ID());
        mail->SetMailMessageID(p2);
        Log(ptInfo, QStringLiteral("msUpdateMailMessage... Mail.MailMessageID = ") + Latin(p2));
      } else {
        Log(ptError,
            QStringLiteral("msUpdateMailMessage... Mail = nil ") + Latin(p3) + QStringLiteral(" unknown!"));
      }
      break;
    }
    case msNotConnectedMailMessage: {
      TMailServer* server = MailServers->MailServerOfID(p1);
      if (!server) {
        Log(ptError, QStringLiteral("msNotConnectedMailMessage... MailServer ") + Latin(p1) +
                         QStringLiteral(" unknown!"));
        break;
      }
      // A list for this case alone: it serves to read the record without changing the server's own
      // messages.
      TMailMessages received;
      bool added = false;
      if (!received.MergeBytes(SocketMessage.Data, added) || received.Count() == 0) break;
      const QByteArray messageID = static_cast<TMailMessage*>(received.Items(0))->MessageID();
      // Found by the message ID, not by the record's ID. The event gets the client's own object,
      // since the received one is gone at the end of this block.
      TMailMessage* own = server->MailMessages()->MailMessageOfMessageID(messageID);
      if (own)
        MyEventHandler->NotConnectedMailMessage(server, own);
      else
        Log(ptError, QStringLiteral("msNotConnectedMailMessage... MailMessage ") + Latin(messageID) +
                         QStringLiteral(" unknown!"));
      break;
    }
    case msUpdateMailMessageEvent: {
      TMailServer* server = MailServers->MailServerOfID(p1);
      if (!server) {
        Log(ptError, QStringLiteral("msUpdateMailMessageEvent... MailServer ") + Latin(p1) +
                         QStringLiteral(" unknown!"));
        break;
      }
      TMailMessage* message = server->MailMessages()->MailMessageOfID(p2);
      if (!message) {
        Log(ptError, QStringLiteral("msUpdateMailMessageEvent... MailMessage ") + Latin(p2) +
                         QStringLiteral(" unknown!"));
        break;
      }
      // The event becomes part of the message first and is then filled from the record, so it is
      // kept whatever its type is.
      TMailMessageEvent* event = message->MailMessageEvents()->Add();
      event->LoadFromString(SocketMessage.Data);
      if (event->EventType() == EventTypeTransfered) {
        // A transfer from another identity is mail that has come in, which the user is told about
        // by balloon and sound. One with the client's own identity concerns a message it sent
        // itself, so just the time of transfer is noted.
        if (message->FromIdentityID() != Options->IdentityID()) {
          if (Options->ShowPop3Balloon()) MyEventHandler->ShowPop3Balloon(message);
          // The engine's player is the program's asynchronous one.
          if (Options->PlaySoundPop3() && QFileInfo::exists(Options->PlaySoundPop3FileName()) &&
              MailManager && MailManager->PlaySound)
            MailManager->PlaySound(Options->PlaySoundPop3FileName());
        } else {
          message->SetTransferedAt(Now());
        }
      }
      MyEventHandler->UpdateMainView(this);
      break;
    }
    case msNotFoundMailMessage:
      Log(ptError, QStringLiteral("msNotFoundMailMessage... MessageID = ") + Latin(p1) +
                       QStringLiteral(" not found!"));
      break;
    case msToMuchParticipants:
    case msUnknownParticipant:
      Log(ptError, QStringLiteral("Anmeldung beim Server ") + Latin(p1) + u'/' + Latin(p2) +
                       QStringLiteral(" fehlgeschlagen!"));
      // Both refusals carry the same parameters and differ in the event alone. The handlers take
      // the third parameter before the second.
      if (SocketMessage.Command == msToMuchParticipants)
        MyEventHandler->UpdateMailServerToMuchParticipants(p3, p2);
      else
        MyEventHandler->UpdateMailServerUnknownParticipant(p3, p2);
      break;
    case msHasDocumentScan:
    case msIndexError: {
      // Both commands find their mail in the same way, the account by the first parameter and the
      // mail within it by the second; the name keeps their log lines apart.
      const QString name = SocketMessage.Command == msHasDocumentScan
                               ? QStringLiteral("msHasDocumentScan... ")
                               : QStringLiteral("msIndexError... ");
      const int k = MailKonten->IndexOfID(p1);
      // A negative index means that the account is unknown, so Items is not asked for it.
      TMailKonto* konto = k >= 0 ? static_cast<TMailKonto*>(MailKonten->Items(k)) : nullptr;
      if (!konto) {
        Log(ptError, name + QStringLiteral("Mailkonto ") + Latin(p1) + QStringLiteral(" unknown!"));
        break;
      }
      TMail* mail = konto->MailOfID(p2);
      if (!mail) {
        Log(ptError, name + QStringLiteral("Mail ") + Latin(p2) + QStringLiteral(" unknown!"));
        break;
      }
      if (SocketMessage.Command == msHasDocumentScan) {
        mail->SetHasDocumentsScan(true);
        // Read again on the next search.
        ServiceConnectorForgetIndexWords();
        // The flag is set before the repaint, so the view shows it at once.
        MyEventHandler->RepaintMainView(this);
      } else {
        // The third parameter is kept with the mail as its index error; unlike the scan flag, this
        // starts no repaint here.
        mail->SetIndexError(p3);
      }
      break;
    }
    default:
      Log(ptError, QStringLiteral("TServiceConnector.OnReadSocketReady... unbekanntes Command! ") +
                       MessageCommandName(SocketMessage.Command));
      break;
  }
}

// Null until an instance is assigned, so code that can run early has to test it.
TServiceConnector* ServiceConnector = nullptr;
