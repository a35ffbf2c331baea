#pragma once
// The client's end of the client/service link: one TLS connection to the service, the
// login as a viewer, the pushes of changed records and the requests, and what the client
// does with each message the service sends.
#include <QByteArray>
#include <QSslCertificate>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "MessagesUtils.h"
#include "ServiceLinkUtils.h"
#include "SocketMessagesUtils.h"
#include "StreamClasses.h"

class QSslSocket;
class TDateItem;
class TDateItemsGroup;
class TJunkItem;
class TKategorie;
class TKontaktGruppe;
class TLocalFolders;
class TMail;
class TMailKonto;
class TMailMessage;
class TMailServer;

class TServiceConnector : public TPersistent {
  VELMORA_CLASS(TServiceConnector, TPersistent)
 public:
  using TClientSocketStatusEvent =
      std::function<void(TServiceConnector* Sender, TConnectionState ConnectionState, const QString& aText)>;
  using TClientSocketErrorEvent = std::function<void(TServiceConnector* Sender, const QString& Error)>;
  using TDatasAvailableEvent = std::function<void(TServiceConnector* Sender, TSocketMessage& SocketMessage)>;
  using TLoadTableEvent = std::function<bool(const QByteArray& Data)>;

  explicit TServiceConnector(TPersistent* aParent = nullptr);
  ~TServiceConnector() override;

  // Settings, read at each connection attempt.
  // The service's link certificate: the only certificate the client accepts from it.
  QString LinkCertificateFile = ::LinkCertificateFile();
  bool VerifyService = true;
  // An OpenSSL cipher list; empty takes "TlsCipherList" of the deployment settings, as the
  // listener does. The connector presents no certificate, so it needs no key pass phrase.
  QString CipherList;
  int LoginTimeoutMs = LinkLoginTimeoutMs;

  TConnectionState ConnectionState = ConnectionStateNone;
  THandshakeState HandshakeState = HandshakeStateNone;
  bool RealConnected = false;
  qint32 SocketMessageCounter = 0;

  TClientSocketStatusEvent OnClientSocketStatus;
  TClientSocketErrorEvent OnClientSocketErrorEvent;
  TDatasAvailableEvent OnDatasAvailable;
  // Loads the client's copy of the table of link connections ("MailServerSockets").
  TLoadTableEvent OnLoadMailServerSockets;

  // Connection control.
  void InitialisizeSocket();
  bool DoConnect(const QByteArray& Ip, qint32 Port);
  bool DoDisconnect();
  // True while the TCP connection stands.
  bool Connected() const;
  // Connected and the service accepted the login.
  bool LoggedIn() const { return Connected() && HandshakeState == HandshakeStateOk; }

  // The connect timer: first after FirstMs, then every NextMs; while UseService is on it
  // connects when not connected, while it is off it closes the connection.
  void StartConnectTimer(int FirstMs = 2000, int NextMs = 10000);
  void StopConnectTimer() { FConnectTimer.stop(); }
  const QTimer& ConnectTimer() const { return FConnectTimer; }

  // Building and sending.
  std::unique_ptr<TSocketMessage> CreateSocketMessage(
      TMessageType MessageType, TMessageCommand Command, const QByteArray& Parameter1 = {},
      const QByteArray& Parameter2 = {}, const QByteArray& Parameter3 = {}, const QByteArray& Parameter4 = {},
      const QByteArray& Data = {}, TUpdateAction UpdateAction = UpdateActionEmpty);
  // Commands are refused until the login is accepted; only the handshake goes out before.
  bool DoSendString(TSocketMessage& SocketMessage);

  void SendHello();
  void SendStop();
  void SendOptions();
  void RestartService();
  void GetServiceOptions();
  void TakeServiceOptions();
  void GetServiceValues();
  void GetTagesProtokoll();
  void UpdateMail(TMailKonto* MailKonto, TMail* Mail, bool Delete);
  void SendMailServerToService(TMailServer* MailServer, bool Delete);
  void SendMailMessageToService(TMail* Mail, TMailServer* MailServer, bool Delete, TMailMessage* MailMessage);
  void SendMailKontoToService(TMailKonto* MailKonto, bool Delete);
  void SendMailKontoIndexToService(TMailKonto* MailKonto, int Index);
  void SendLocalFoldersToService(TMailKonto* MailKonto, TLocalFolders* LocalFolders);
  void SendKategorieToService(TKategorie* Kategorie, bool Delete);
  void SendKontaktGruppeToService(TKontaktGruppe* KontaktGruppe, bool Delete);
  void SendDateItemsGroupToService(TDateItemsGroup* DateItemsGroup, bool Delete);
  void SendDateItemToService(TDateItemsGroup* DateItemsGroup, TDateItem* DateItem, bool Delete);
  void SendReBuildIndexToService(TMail* Mail);
  void SendJunkItemToService(TJunkItem* JunkItem, bool Delete);

  // Handles one received message (the dispatcher of the connection).
  void HandleMessage(TSocketMessage& SocketMessage);

  QSslSocket* WSocket() const { return FSocket; }

 private:
  void SendCommand(TMessageCommand Command, const QByteArray& Parameter1, const QByteArray& Parameter2,
                   const QByteArray& Parameter3, const QByteArray& Data, TUpdateAction UpdateAction);
  void SendHandshake(TMessageCommand Command, const QByteArray& Parameter1 = {}, const QByteArray& Data = {});
  void LogCall(const char* Name);
  void HandleHandshake(TSocketMessage& SocketMessage);
  void HandleCommand(TSocketMessage& SocketMessage);
  void StateChanged(int State);
  void SessionConnected();
  void SslHandshakeDone();
  void ConnectTimerTick();

  QSslSocket* FSocket = nullptr;
  std::unique_ptr<TLinkConnection> FLink;
  QSslCertificate FServiceCertificate;
  QTimer FConnectTimer;
  int FNextInterval = 10000;
};

// The client's one connector.
extern TServiceConnector* ServiceConnector;
