/*
 * Listens for viewers and other services, takes each connection through TLS and login, and keeps
 * it until it ends. An accepted descriptor goes to ClientConnect, which wires the socket and link;
 * arriving messages then pass through InterpretMessage to the handshake or command handling.
 * FClients owns the connections and is the state nearly everything here shares. Removal has two
 * stages: ClientDisconnect marks an entry, and RemoveClient erases it in a later turn of the event
 * loop, so loops over the list may close connections as they go. The TLS context must exist before
 * the server listens.
 */
#include "MessageHandlerUtils.h"

#include <QHostAddress>
#include <QSslCipher>
#include <QSslSocket>
#include <QTimer>
#include <algorithm>

#include "DateUtils.h"
#include "LoggerUtils.h"
#include "MessageHandlerLog.h"
#include "MyEventHandlerServiceUtils.h"
#include "ProtocolUtils.h"
#include "SSLManagerUtils.h"
#include "ServiceOptionsUtils.h"
#include "ShellUtils.h"

using messagehandler::Latin;
using messagehandler::Log;

// Accepts at the TCP level and hands the descriptor on; TLS starts right after.
class TMessageHandler::TServer : public QTcpServer {
 public:
  explicit TServer(TMessageHandler* aOwner) : FOwner(aOwner) {}

 protected:
  // Replaces Qt's default, which would wrap the descriptor in a plain QTcpSocket and queue it.
  // ClientConnect needs the bare descriptor to build a QSslSocket on it.
  void incomingConnection(qintptr Descriptor) override { FOwner->ClientConnect(Descriptor); }

 private:
  TMessageHandler* FOwner;
};

TTCPClientItemEx::TTCPClientItemEx(QSslSocket* aSocket, int LoginTimeoutMs)
    : Link(aSocket, LoginTimeoutMs), FSocket(aSocket) {}

TTCPClientItemEx::~TTCPClientItemEx() {
  // The signals are cut first, because abort can emit disconnected and the handlers hold a raw
  // pointer to this object. deleteLater is used since the socket may still be inside one of its
  // own signals.
  if (FSocket) {
    FSocket->disconnect();
    FSocket->abort();
    FSocket->deleteLater();
  }
}

bool TTCPClientItemEx::SendString(TSocketMessage& SocketMessage) {
  // Counter and byte total move on before the link is checked, so a message refused on a closed
  // link still uses up a number: after 4, the refused one takes 5 and the next gets 6.
  SocketMessage.Counter = ++MessageCounter;
  OutputBytes += SocketMessage.Size();
  if (Link.Closed()) return false;
  // Without a socket the message goes to the callback and counts as sent; with no callback either,
  // the result is false.
  if (!FSocket) {
    if (!OnSendWithoutSocket) return false;
    OnSendWithoutSocket(SocketMessage);
    return true;
  }
  try {
    return Link.Send(SocketMessage) > 0;
  } catch (const std::exception& e) {
    Log(ptError, QStringLiteral("TTCPClientItemEx.SendString... ") + QString::fromLocal8Bit(e.what()));
    return false;
  }
}

void TTCPClientItemEx::Close() {
  Link.Close();
}

QString TTCPClientItemEx::DisplayString() const {
  return Latin(ArbeitsplatzName) + u' ' + DisplayHint();
}

QString TTCPClientItemEx::DisplayHint() const {
  return FSocket ? FSocket->peerAddress().toString() : QString();
}

TMessageHandler::TMessageHandler(QObject* Parent) : QObject(Parent) {}

TMessageHandler::~TMessageHandler() {
  // Comes first so that no hub event can reach this object while its connections are being taken
  // down.
  UnbindHubs();
  // Connections first: their sockets may still route events here.
  FClients.clear();
  FServer.reset();
}

void TMessageHandler::InitialisizeServerSocket() {
  if (!SSLManager->HasContext) SSLManager->Initialisize();
  // A second call creates no second server, though it does try again for a missing TLS context.
  if (FServer) return;
  FServer = std::make_unique<TServer>(this);
  QObject::connect(FServer.get(), &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
    Log(ptError, QStringLiteral("TMessageHandler.OnWSocketServerBgException... ") + FServer->errorString());
  });
}

bool TMessageHandler::ActivateSocketServer(const QByteArray& IP, qint32 Port) {
  Log(ptSocket, QStringLiteral("TMessageHandler.ActivateSocketServer"));
  if (!FServer) InitialisizeServerSocket();
  if (!SSLManager->HasContext) {
    Log(ptError, QStringLiteral("TMessageHandler.ActivateSocketServer... kein TLS-Kontext"));
    return false;
  }
  // A listening QTcpServer refuses another listen call, so the old binding goes first. This
  // happens before the address is checked: after a call that fails from here on, the server is no
  // longer listening.
  if (FServer->isListening()) FServer->close();
  const QHostAddress address(Latin(IP.trimmed()));
  // Only numeric addresses pass; a host name gives a null QHostAddress. The range check protects
  // the cast below, where 65536 would become 0. Port 0 itself is allowed and lets the system
  // choose, which is why the log line asks the server for its port.
  if (address.isNull() || Port < 0 || Port > 65535) {
    Log(ptError, QStringLiteral("TMessageHandler.ActivateSocketServer... ungültige Adresse ") + Latin(IP) +
                     u':' + QString::number(Port));
    return false;
  }
  if (!FServer->listen(address, quint16(Port))) {
    Log(ptError, QStringLiteral("TMessageHandler.ActivateSocketServer... ") + FServer->errorString());
    return false;
  }
  Log(ptSocket, QStringLiteral("TMessageHandler.OnWSocketServerChangeState bound ") + address.toString() +
                    u':' + QString::number(FServer->serverPort()));
  return true;
}

void TMessageHandler::SendShutDownToAnyClients() {
  // The one message every connection gets, logged in or not.
  for (const auto& client : FClients) {
    // SendString would refuse a closed link as well, but only after advancing its counter and byte
    // total.
    if (client->Closed()) continue;
    auto message = CreateSocketMessage(nullptr, MessageTypeCommand, msServiceShutDown);
    client->SendString(*message);
  }
}

void TMessageHandler::DeactivateSocketServer() {
  Log(ptSocket, QStringLiteral("TMessageHandler.DeactivateSocketServer"));
  // The listener stops before the connections are closed, so no new one is accepted in between.
  // The entries stay in FClients until their sockets report the disconnect.
  if (FServer) FServer->close();
  // Without a word to the viewers; nothing that arrives now is handled.
  for (const auto& client : FClients) client->Close();
}

bool TMessageHandler::Listening() const {
  return FServer && FServer->isListening();
}

quint16 TMessageHandler::ServerPort() const {
  return FServer ? FServer->serverPort() : 0;
}

// An entry stays in the list for a short time after its disconnect, so the flag has to be checked.
// A link that is closed but whose socket has not yet reported the disconnect still counts.
qint32 TMessageHandler::ConnectedCount() const {
  return qint32(
      std::count_if(FClients.begin(), FClients.end(), [](const auto& c) { return !c->IsDisconnecting; }));
}

qint32 TMessageHandler::ClientExistCount(const QByteArray& aMacAddress) const {
  return qint32(std::count_if(FClients.begin(), FClients.end(), [&](const auto& c) {
    return !c->IsDisconnecting && c->MacAddress == aMacAddress;
  }));
}

TTCPClientItemEx* TMessageHandler::TCPClientItemExOfMacAddress(const QByteArray& aMacAddress) const {
  for (const auto& c : FClients)
    if (!c->IsDisconnecting && c->MacAddress == aMacAddress) return c.get();
  return nullptr;
}

std::unique_ptr<TSocketMessage> TMessageHandler::CreateSocketMessage(
    const TSocketMessage* SocketMessage, TMessageType MessageType, TMessageCommand Command,
    const QByteArray& Parameter1, const QByteArray& Parameter2, const QByteArray& Parameter3,
    const QByteArray& Parameter4, const QByteArray& Data, TUpdateAction UpdateAction,
    TMessageCommand OriginalMessageCommand) {
  // The service's replies and pushes carry no workstation identity: only the client and
  // the mail-server link present one.
  auto m = CreateLinkMessage(MessageType, Command, Parameter1, Parameter2, Parameter3, Parameter4, Data,
                             UpdateAction, QByteArray(), false);
  m->IsService = true;
  m->OriginalMessageCommand = OriginalMessageCommand;
  // An answer takes over the request's MessageID so that the two can be paired. Pushes pass null
  // and keep the ID that CreateLinkMessage left in the message.
  if (SocketMessage) m->MessageID = SocketMessage->MessageID;
  return m;
}

void TMessageHandler::ClientConnect(qintptr Descriptor) {
  auto* socket = new QSslSocket(this);
  if (!socket->setSocketDescriptor(Descriptor)) {
    Log(ptError, QStringLiteral("TMessageHandler.OnWSocketServerClientConnect... ") + socket->errorString());
    delete socket;
    return;
  }
  // Requests and answers are small and wait for each other: no delayed segments.
  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  const QString peer = socket->peerAddress().toString();
  Log(ptSocket, QStringLiteral("TMessageHandler.OnWSocketServerClientConnect... Client ") + peer +
                    QStringLiteral(" connect"));
  const qint32 maxConnections = ServiceOptions->MaxConnections();
  // The new connection is not in the list yet, hence the 1. With a limit of 5, the fifth passes (5
  // > 5 is false) and the sixth is refused. Zero or less means no limit.
  if (maxConnections > 0 && ConnectedCount() + 1 > maxConnections) {
    // Refused without a word.
    Log(ptSocket, QStringLiteral("TMessageHandler.OnWSocketServerClientConnect... MaxConnections (") +
                      QString::number(maxConnections) + QStringLiteral(") erreicht, ") + peer +
                      QStringLiteral(" abgewiesen"));
    socket->abort();
    socket->deleteLater();
    return;
  }
  auto client = std::make_unique<TTCPClientItemEx>(socket, LoginTimeoutMs);
  // The handlers below keep this raw pointer. It stays valid when the unique_ptr moves into
  // FClients, and the destructor cuts the socket's signals before the object goes.
  TTCPClientItemEx* c = client.get();
  c->ConnectBeginn = Now();
  c->RemoteIP = peer.toLatin1();
  c->RemotePort = socket->peerPort();
  c->Link.OnMessage = [this, c](TLinkConnection*, TSocketMessage& m) {
    c->InputBytes += m.Size();
    InterpretMessage(c, &m);
  };
  QObject::connect(socket, &QAbstractSocket::disconnected, this, [this, c] { ClientDisconnect(c); });
  QObject::connect(socket, &QAbstractSocket::errorOccurred, this,
                   [this, c, socket](QAbstractSocket::SocketError e) {
                     // The peer hanging up is the normal end of a connection, and the disconnected
                     // signal does the cleanup.
                     if (e == QAbstractSocket::RemoteHostClosedError) return;
                     Log(ptError, QStringLiteral("WSocketServer.ClientBgException ") + socket->errorString());
                     c->Close();
                     // A socket that never got connected sends no disconnected signal.
                     if (socket->state() == QAbstractSocket::UnconnectedState) ClientDisconnect(c);
                   });
  QObject::connect(socket, &QSslSocket::sslErrors, this, [socket](const QList<QSslError>& errors) {
    for (const QSslError& e : errors)
      Log(ptSocket, QStringLiteral("TMessageHandler.OnClientVerifyPeer... ") + e.errorString() + u' ' +
                        socket->peerAddress().toString());
  });
  QObject::connect(socket, &QSslSocket::encrypted, this, [socket] {
    Log(ptSocket, QStringLiteral("TLS-Handshake ") + socket->sessionCipher().name() + u' ' +
                      socket->peerAddress().toString());
    // The peer can present its identity only now: the watchdog's second starts again, so that
    // a TLS handshake the busy service itself took long over is not charged to the peer.
    MyEventHandlerService->Checkbombardement(nullptr);
  });
  // A connection still in its TLS handshake would hold a graceful close open.
  c->Link.OnLoginTimeout = [c](TLinkConnection*) {
    if (c->Socket() && !c->Socket()->isEncrypted()) c->Socket()->abort();
  };
  // The entry must be in the list before encryption starts, because ClientDisconnect ignores a
  // client it cannot find there. The TLS configuration also has to be set before
  // startServerEncryption, and the login deadline already covers the TLS handshake.
  FClients.push_back(std::move(client));
  socket->setSslConfiguration(SSLManager->SslContext);
  c->Link.StartLoginDeadline();
  socket->startServerEncryption();
  MyEventHandlerService->Checkbombardement(nullptr);
}

void TMessageHandler::ClientDisconnect(TTCPClientItemEx* Client) {
  auto it =
      std::find_if(FClients.begin(), FClients.end(), [Client](const auto& c) { return c.get() == Client; });
  // Both the disconnected and the error signal can lead here for one connection; only the first
  // call gets past this check, so LoadClasses runs at most once for it.
  if (it == FClients.end() || Client->IsDisconnecting) return;
  Client->IsDisconnecting = true;
  Client->ConnectEnd = Now();
  Client->Link.Close();
  // Only a viewer that logged in may have changed tables the service must take over.
  if (Client->IsViewer && Client->WasLoggedIn && LoadClasses) {
    try {
      LoadClasses();
    } catch (const std::exception& e) {
      Log(ptError, QStringLiteral("TMessageHandler.OnWSocketServerClientDisconnect... ") +
                       QString::fromLocal8Bit(e.what()));
    }
  }
  Log(ptSocket, QStringLiteral("Client disconnect ") + Latin(Client->RemoteIP));
  // The connection may be deep in its own call chain: it goes once that is over.
  QTimer::singleShot(0, this, [this, Client] { RemoveClient(Client); });
}

void TMessageHandler::RemoveClient(TTCPClientItemEx* Client) {
  auto it =
      std::find_if(FClients.begin(), FClients.end(), [Client](const auto& c) { return c.get() == Client; });
  if (it != FClients.end()) FClients.erase(it);
}

void TMessageHandler::InterpretMessage(TTCPClientItemEx* Client, TSocketMessage* SocketMessage) {
  if (!Client || !SocketMessage) return;
  // Exceptions from handshake and command handling end here as a log line, so one bad message does
  // not end the connection by itself.
  try {
    Client->LastMessageCommand = SocketMessage->Command;
    if (SocketMessage->Command != msProtocol)
      Log(ptSocket, (SocketMessage->IsViewer ? QStringLiteral("Viewer") : QStringLiteral("Service")) +
                        QStringLiteral(" [") + Latin(Client->ArbeitsplatzName) + QStringLiteral("] send ") +
                        MessageCommandName(SocketMessage->Command) + QStringLiteral(" [") +
                        Latin(SocketMessage->IdentityID) + u']');
    switch (SocketMessage->MessageType) {
      case MessageTypeHandshake:
        HandleHandshake(Client, *SocketMessage);
        break;
      case MessageTypeCommand:
        HandleCommand(Client, *SocketMessage);
        break;
      default:
        Log(ptError, QStringLiteral("Unbekannter Nachrichtentyp (") +
                         QString::number(int(SocketMessage->MessageType)) + QStringLiteral(") !"));
        break;
    }
  } catch (const std::exception& e) {
    Log(ptError, QStringLiteral("TMessageHandler.InterpretMessage... ") + QString::fromLocal8Bit(e.what()));
  }
}

void TMessageHandler::HandleHandshake(TTCPClientItemEx* Client, TSocketMessage& SocketMessage) {
  // A non-empty LoginValue takes precedence over the password in the service options.
  const QByteArray expected = !LoginValue.isEmpty() ? LoginValue : (ServiceOptions->ServicePasswort());
  const TLinkHandshakeResult r = Client->Peer.HandleHandshake(SocketMessage, expected);
  // Must come before the steps below: the check for a double login compares MacAddress, and
  // command handling later relies on IsViewer and IsService.
  if (SocketMessage.Command == msMyProperties) {
    const TPartnerMessage& p = Client->Peer.Partner;
    Client->RemoteIP = p.RemoteIP;
    Client->RemotePort = p.RemotePort;
    Client->WindowsUser = p.WindowsUser;
    Client->WindowsVersion.Assign(&p.WindowsVersion);
    Client->ComputerName = p.ComputerName;
    Client->ComputerDateTime = p.ComputerDateTime;
    Client->ArbeitsplatzName = p.ArbeitsplatzName;
    Client->IdentityID = p.IdentityID;
    Client->MacAddress = p.MacAddress;
    Client->Description = p.Description;
    Client->EmailAddress = p.EmailAddress;
    Client->EmailName = p.EmailName;
    Client->IsViewer = p.IsViewer;
    Client->IsService = p.IsService;
    Client->Password = p.Password;
  }
  if (SocketMessage.Command == msHello) Log(ptSocket, QStringLiteral("Hello empfangen, AckHello gesendet"));
  // The reply goes out before a possible close, so a refused peer can still be told. The return
  // after the close keeps the login steps from running for it.
  if (r.Reply != msNone) {
    auto reply = CreateSocketMessage(&SocketMessage, MessageTypeHandshake, r.Reply);
    Client->SendString(*reply);
  }
  if (r.Close) {
    Client->Stopped = true;
    Client->Close();
    return;
  }
  if (r.LoggedIn) {
    Client->WasLoggedIn = true;
    Client->Link.SetLoggedIn();
    // A workstation logs in once: an older connection with its MAC address gives way.
    if (!Client->MacAddress.isEmpty()) {
      for (const auto& other : FClients) {
        if (other.get() == Client || other->IsDisconnecting || other->Closed()) continue;
        if (other->MacAddress != Client->MacAddress) continue;
        Log(ptSocket, QStringLiteral("Client is double connected!"));
        other->Close();
      }
    }
  }
  if (r.Ready) {
    Log(ptSocket, QStringLiteral("Client-Verbindung ist bereit"));
    ServiceOptions->UpdateProperties();
  }
  if (SocketMessage.Command == msClientShutDown) {
    Client->Stopped = true;
    Log(ptSocket, QStringLiteral("ClientShutDown empfangen"));
  }
}

// Ends connections that finished TLS but have not got far enough in the login handshake. The
// comparison below relies on the order of the handshake states. Aborting a socket may run
// ClientDisconnect at once, but that does not erase the entry, so the iterator stays valid.
void TMessageHandler::CheckBombardement() {
  try {
    for (auto it = FClients.rbegin(); it != FClients.rend(); ++it) {
      TTCPClientItemEx* c = it->get();
      if (c->IsDisconnecting || c->Closed()) continue;
      // Before the TLS handshake is done the peer cannot send anything; such a connection is
      // ended by its login deadline. (On a busy machine the service's own share of the
      // handshake can take longer than the watchdog's second.)
      if (c->Socket() && !c->Socket()->isEncrypted()) continue;
      if (c->HandshakeState() < HandshakeStateSendMyProperties) {
        Log(ptSocket,
            QStringLiteral("TVelmoraMailService.TimerCheckbombardementTimer... MessageHandler close at "
                           "Bombardement!"));
        c->Close();
        // Nothing is owed to such a peer; a TLS handshake still under way would hold a
        // graceful close open.
        if (c->Socket()) c->Socket()->abort();
      }
    }
  } catch (const std::exception& e) {
    Log(ptError,
        QStringLiteral("TMailService.TimerCheckbombardementTimer... ") + QString::fromLocal8Bit(e.what()));
  }
}
