#pragma once
// The service's links to remote mail servers: one TLS connection per active server with open
// messages. Over it the service offers its own unsent messages as transactions, passes on
// deletion orders, asks for messages addressed to this installation, answers the server's
// requests with the enciphered attachments and imports the attachments the server sends.
// Outside the service every link operation does nothing; the client's table only mirrors
// the service's.
#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "MailServerTblUtils.h"
#include "MessagesUtils.h"
#include "SameDefines.h"
#include "SocketMessagesUtils.h"
#include "SocketRWUtils.h"
#include "StreamClasses.h"

class QObject;
class QSslSocket;
class QTimer;
class TMailServerSocket;
class TMailServerSockets;
namespace platform {
class TlsContext;
}

// A server that has not accepted the login by then is disconnected (the next link tick
// tries again).
inline constexpr int MailServerLinkLoginTimeoutMs = 10000;
// Frame cap once the server accepted the login.
inline constexpr quint32 MailServerLinkMaxFrameSize = FrameLimitAfterLogin;

using TOnClientSocketStatus =
    std::function<void(TMailServerSocket* Sender, TConnectionState ConnectionState, const QString& Text)>;
using TOnClientSocketErrorEvent =
    std::function<void(TMailServerSocket* Sender, const QString& SocketException)>;
using TOnDatasAvailable = std::function<void(TMailServerSocket* Sender, TSocketMessage* SocketMessage)>;

class TMailServerSocket : public TVisibleCollectionItem {
  VELMORA_CLASS(TMailServerSocket, TVisibleCollectionItem)
 public:
  explicit TMailServerSocket(TCollection* Collection);
  ~TMailServerSocket() override;

  VELMORA_FIELD(double, Created)
  VELMORA_FIELD(QByteArray, MailServerID)
  VELMORA_FIELD(QByteArray, IP)
  VELMORA_FIELD(qint32, Port)
  VELMORA_FIELD_OWN_SETTER(THandshakeState, HandshakeState, HandshakeStateNone)
  // Link state, not a change of the record.
  void SetHandshakeState(THandshakeState Value) { FHandshakeState = Value; }

  TOnClientSocketStatus OnClientSocketStatus;
  TOnClientSocketErrorEvent OnClientSocketErrorEvent;
  TOnDatasAvailable OnDatasAvailable;

  // Run-time fields.
  TMailServer* MailServer = nullptr;
  std::unique_ptr<platform::TlsContext> SslContext;
  QSslSocket* WSocket = nullptr;
  std::unique_ptr<TSocketRW> SocketRW;
  TConnectionState ConnectionState = ConnectionStateNone;
  bool RealConnected = false;
  qint32 SocketMessageCounter = 0;
  qint32 LastMailMessageIndex = -1;
  bool VomServerAbgelehnt = false;
  // The client's lamp of this link (a widget of its main form; the engine knows it only as an
  // object). The entry frees it when it goes, so no lamp outlives its entry; when the form
  // went first, the slot is already empty.
  QPointer<QObject> FMXImage;
  // How long the server may take to accept the login (tests shorten it).
  int LoginTimeoutMs = MailServerLinkLoginTimeoutMs;

  // The server's name, or "MailServer is nil!".
  QByteArray DisplayString() const;
  // Server IP + ":" + port, or "MailServer is nil!".
  QByteArray ConnectionString() const;

  bool InitialisizeSocket();
  // Starts connecting; the outcome arrives through the socket events. Always false.
  bool DoConnect(const QByteArray& aIP, qint32 aPort);
  bool DoDisconnect();
  bool DeactivateSocketServer() { return DoDisconnect(); }
  bool Connected() const;
  // Sends the message's string form in one frame; true when bytes were sent. The message is
  // freed when FreeIt is set, in every case.
  bool DoSendString(TSocketMessage* SocketMessage, bool FreeIt);
  // A new message with this link's sender fields; the caller owns it.
  TSocketMessage* CreateSocketMessage(TMessageType MessageType, TMessageCommand Command,
                                      TUpdateAction UpdateAction, const QByteArray& Data,
                                      const QByteArray& Parameter1, const QByteArray& Parameter2,
                                      const QByteArray& Parameter3, const QByteArray& Parameter4);
  bool SendOpenTransactions();
  bool SendDeletedTransactions();
  bool RequestMailMessageFromServer(TMailMessage* MailMessage);
  static TUpdateAction ChangeOrDelete(bool Delete) {
    return Delete ? UpdateActionDelete : UpdateActionChange;
  }

  // The transaction list of the server's own open messages in string form.
  QByteArray CreateTransactionList();
  void DoResponseMailMessage(TSocketMessage* Request, TMailMessage* MailMessage);
  void ImportResponseMailMessage(TSocketMessage* Response, TMailMessage* MailMessage);

  // One received payload (what the socket reader hands on).
  void ReadSocketReady(QByteArray& Payload);

 private:
  TMailServerSockets* Table() const;
  bool InService() const;
  void SocketStateChanged(int State);
  void SocketConnected();
  void SocketEncrypted();
  void SocketError(const QString& Text);
  void SocketClosed();
  void Refuse(const QString& Text, TConnectionState State);
  void HandleHandshake(TSocketMessage* M);
  void HandleCommand(TSocketMessage* M);
  void HistoryEvent(TSocketMessage* M, const QString& Prefix, TEventType Type, const QByteArray& Text,
                    const std::function<void(TMailMessage*)>& Also = {});
  TMailMessageEvent* AddEvent(TMailMessage* MailMessage, TEventType Type, const QByteArray& Partner,
                              const QByteArray& Text);
  void SendHandshake(TMessageCommand Command, const QByteArray& Data = QByteArray(),
                     const QByteArray& Parameter1 = QByteArray());

  // Context of every socket connection: they end with the link.
  std::unique_ptr<QObject> FContext;
  std::unique_ptr<QTimer> FLoginTimer;
  QElapsedTimer FConnectStarted;
  // Cleared by the destructor, so a handler that frees the link ends its caller safely.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

class TMailServerSockets : public TVisibleCollection {
  VELMORA_CLASS(TMailServerSockets, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TMailServerSocket)
 public:
  TMailServerSockets();
  ~TMailServerSockets() override;

  // The server table the links serve; nullptr means the program's global table.
  TMailServers* MailServerTable = nullptr;
  // Folder below which received attachments are stored; empty means the program's import
  // folder of archived mails.
  QString ImportFolder;
  // Folder of the TLS material ("TrustedCABundle.pem", ...); empty means the program folder.
  QString TlsFolder;

  TMailServerSocket* AddEx(TMailServer* MailServer);
  TMailServerSocket* MailServerSocketOfID(const QByteArray& aID) const;
  TMailServerSocket* MailServerSocketOfMailServerID(const QByteArray& aMailServerID) const;
  void DeleteMailServerSocketOfMailServer(TMailServer* MailServer);
  void DeactivateSocketServers();
  void UpdateMailServerPointer();

  // One link tick over every server of the table: connects, disconnects, offers and asks
  // (the watch manager's link timer runs it).
  void ConnectToMailServers();

  TMailServers* Servers() const;
};

extern TMailServerSockets* MailServerSockets;
