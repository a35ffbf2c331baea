#pragma once
// The service's TLS listener for the client programs: its connections, the message
// dispatcher (handshake: hello, identity, login, ready, client shut-down; commands of
// logged-in viewers: records they changed or deleted, requests for options, values and the
// log), the connection limit, the handshake watchdog, and the pushes of the service's own
// changes to the viewers.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSslSocket>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <memory>
#include <vector>

#include "MessagesUtils.h"
#include "ServiceLinkUtils.h"
#include "ServiceSocketServer.h"
#include "SocketMessagesUtils.h"

class QSslSocket;
class TMail;
class TMailKonto;
class TMailMessage;
class TMailMessageEvent;
class TMailServer;
class TMailServerSocket;
class TMessageHandler;

// One accepted connection. Without a socket it is a connection that is handed decoded
// messages (InterpretMessage) and whose replies go to OnSendWithoutSocket.
class TTCPClientItemEx {
 public:
  TTCPClientItemEx(QSslSocket* aSocket, int LoginTimeoutMs);
  ~TTCPClientItemEx();
  TTCPClientItemEx(const TTCPClientItemEx&) = delete;
  TTCPClientItemEx& operator=(const TTCPClientItemEx&) = delete;

  QByteArray RemoteIP;
  qint32 RemotePort = 0;
  QByteArray WindowsUser;
  TWindowsVersion WindowsVersion;
  QByteArray ComputerName;
  double ComputerDateTime = 0;
  QByteArray ArbeitsplatzName;
  QByteArray IdentityID;
  QByteArray MacAddress;
  QByteArray Description;
  QByteArray EmailAddress;
  QByteArray EmailName;
  QByteArray Password;
  double ConnectBeginn = 0;
  double ConnectEnd = 0;
  bool Abort = false;
  bool Stopped = false;
  qint32 MessageCounter = 0;
  qint32 InputBytes = 0;
  qint32 OutputBytes = 0;
  bool IsViewer = false;
  bool IsService = false;
  bool IsDisconnecting = false;
  TMessageCommand LastMessageCommand = msNone;
  // Set once the login was accepted; it stays set after the connection ends.
  bool WasLoggedIn = false;

  THandshakeState HandshakeState() const { return Peer.HandshakeState; }
  bool AcceptsCommands() const { return Peer.AcceptsCommands(); }
  // Counts and sends one message; false when the connection is gone or closing.
  bool SendString(TSocketMessage& SocketMessage);
  void Close();
  bool Closed() const { return Link.Closed(); }

  QString DisplayString() const;
  QString DisplayHint() const;

  QSslSocket* Socket() const { return FSocket; }
  TLinkConnection Link;
  TLinkServicePeer Peer;
  // What a connection without a socket would send, until it is closed.
  std::function<void(const TSocketMessage& SocketMessage)> OnSendWithoutSocket;

 private:
  QPointer<QSslSocket> FSocket;
};

class TMessageHandler : public QObject, public TServiceSocketServer {
 public:
  explicit TMessageHandler(QObject* Parent = nullptr);
  ~TMessageHandler() override;

  // The login value the viewers must send (default: the service's, from the deployment
  // settings).
  QByteArray LoginValue;
  int LoginTimeoutMs = LinkLoginTimeoutMs;
  // Reloads every table from its file; run when a logged-in viewer leaves.
  std::function<bool()> LoadClasses;
  // Raised for each command of a logged-in viewer, before the service handles it.
  std::function<void(TTCPClientItemEx* Client, TSocketMessage& SocketMessage)> OnCommand;

  // TServiceSocketServer
  void InitialisizeServerSocket() override;
  bool ActivateSocketServer(const QByteArray& IP, qint32 Port) override;
  void SendShutDownToAnyClients() override;
  void DeactivateSocketServer() override;
  // The engine's events whose handlers push to the viewers.
  void BindHubs() override;
  void UnbindHubs() override;

  bool Listening() const;
  quint16 ServerPort() const;

  qint32 ConnectedCount() const;
  qint32 ClientExistCount(const QByteArray& aMacAddress) const;
  TTCPClientItemEx* TCPClientItemExOfMacAddress(const QByteArray& aMacAddress) const;
  const std::vector<std::unique_ptr<TTCPClientItemEx>>& Clients() const { return FClients; }

  // A new message; replies carry the MessageID of the request.
  std::unique_ptr<TSocketMessage> CreateSocketMessage(
      const TSocketMessage* SocketMessage, TMessageType MessageType, TMessageCommand Command,
      const QByteArray& Parameter1 = {}, const QByteArray& Parameter2 = {}, const QByteArray& Parameter3 = {},
      const QByteArray& Parameter4 = {}, const QByteArray& Data = {},
      TUpdateAction UpdateAction = UpdateActionEmpty, TMessageCommand OriginalMessageCommand = msNone);
  static TUpdateAction ChangeOrDelete(bool Delete) {
    return Delete ? UpdateActionDelete : UpdateActionChange;
  }

  void InterpretMessage(TTCPClientItemEx* Client, TSocketMessage* SocketMessage);
  // The string form of a table a viewer asks for: only "MailServerSockets" (any case);
  // empty for any other name.
  QByteArray GetTableData(const QByteArray& TableName);
  // Closes every connection of the workstation named by the TTCPClient in Data and drops its
  // row from TCPClients.
  void DeleteTCPClient(const TSocketMessage& SocketMessage);

  // Pushes to every logged-in viewer.
  void SendMailMessageToView(TMail* Mail, TMailServer* MailServer, TMailMessage* MailMessage, bool Delete);
  void SendMailMessageEventToView(TMailServer* MailServer, TMailMessage* MailMessage,
                                  TMailMessageEvent* MailMessageEvent);
  void SendNotConnectedMailMessageToView(TMailServer* MailServer, TMailMessage* MailMessage);
  void SendMailMessageNotFoundToView(TMailMessage* MailMessage);
  void SendHasDocumentScanToView(TMailKonto* MailKonto, TMail* Mail);
  void SendIndexErrorView(TMailKonto* MailKonto, TMail* Mail);
  void SendToMuchParticipantToViewer(const QByteArray& MailServerSocketID,
                                     const TSocketMessage* FromSocketmessage);
  void SendUnknownParticipantToViewer(const QByteArray& MailServerSocketID,
                                      const TSocketMessage* FromSocketmessage);
  void SendMailServerConnectionState(TMailServerSocket* MailServerSocket, bool Connected);
  void OnReadBytesStart(quint32 BufferSize);
  void OnReadBytesRead(quint32 Position);
  void OnReadBytesEnd();
  // The handshake watchdog: closes every connection that has not presented its identity.
  void CheckBombardement();

 private:
  class TServer;
  void ClientConnect(qintptr Descriptor);
  void ClientDisconnect(TTCPClientItemEx* Client);
  void RemoveClient(TTCPClientItemEx* Client);
  void HandleHandshake(TTCPClientItemEx* Client, TSocketMessage& SocketMessage);
  void HandleCommand(TTCPClientItemEx* Client, TSocketMessage& SocketMessage);
  // Connections that take pushes: logged in as a viewer and not closing.
  std::vector<TTCPClientItemEx*> Viewers() const;
  // One new message to every viewer; Line (when not empty) is logged per viewer.
  void Push(TMessageCommand Command, const QByteArray& Parameter1, const QByteArray& Parameter2,
            const QByteArray& Parameter3, const QByteArray& Data, TUpdateAction UpdateAction,
            const QString& Line = QString());
  void SendParticipantToViewer(TMessageCommand Command, const QString& What,
                               const QByteArray& MailServerSocketID, const TSocketMessage* FromSocketmessage);

  std::unique_ptr<TServer> FServer;
  std::vector<std::unique_ptr<TTCPClientItemEx>> FClients;
  bool FHubsBound = false;
};
