#pragma once
// Handshake and connection states of the link ends, and the identity a connecting end
// presents with msMyProperties.
#include <QByteArray>

#include "StreamClasses.h"
#include "WindowsUtils.h"

enum THandshakeState : qint32 {
  HandshakeStateNone = 0,
  HandshakeStateSendHello = 1,
  HandshakeStateAckHello = 2,
  HandshakeStateSendMyProperties = 3,
  HandshakeStateAckMyProperties = 4,
  HandshakeStateSendPassword = 5,
  HandshakeStateAckBadPassword = 6,
  HandshakeStateAckPassword = 7,
  HandshakeStateOk = 8,
  HandshakeStateSendLogin = 9,
  HandshakeStateAckLogin = 10,
  HandshakeStateAckBadLogin = 11,
  HandshakeStateCancelLogin = 12,
};

enum TConnectionState : qint32 {
  ConnectionStateNone = 0,
  ConnectionStateConnecting = 1,
  ConnectionStateConnected = 2,
  ConnectionStateSend = 3,
  ConnectionStateCanDisconnect = 4,
  ConnectionStateDisconnect = 5,
  ConnectionStateConnectError = 6,
  ConnectionStateUnknownServer = 7,
  ConnectionStateAckError = 8,
};

class TPartnerMessage : public TStreamableClass {
  VELMORA_CLASS(TPartnerMessage, TStreamableClass)
 public:
  explicit TPartnerMessage(TPersistent* AOwner = nullptr);

  // This machine's computer name (read afresh), user, system version, the time now, and the
  // program's version text and file date; the sender sets the rest.
  void FillDefaults();
  // Reads what FillDefaults takes from files once, ahead: the program's version is found by
  // scanning the whole program file, which takes up to a second for a large program on a busy
  // machine. A link end calls it before it connects, so that its answer to the other end's
  // greeting is not late (the service drops a connection that has not presented its identity
  // one second after it was accepted).
  static void PrepareDefaults();

  VELMORA_FIELD_PUBLIC(QByteArray, RouterIP)
  VELMORA_FIELD_PUBLIC(QByteArray, RemoteIP)
  VELMORA_FIELD_PUBLIC(qint32, RemotePort)
  VELMORA_FIELD_PUBLIC(QByteArray, ComputerName)
  VELMORA_FIELD_PUBLIC(QByteArray, WindowsUser)
  VELMORA_FIELD_PUBLIC(TWindowsVersion, WindowsVersion)
  VELMORA_FIELD_PUBLIC(double, ComputerDateTime)
  VELMORA_FIELD_PUBLIC(QByteArray, ExeVersion)
  VELMORA_FIELD_PUBLIC(double, ExeDateTime)
  VELMORA_FIELD_PUBLIC(QByteArray, ArbeitsplatzName)
  VELMORA_FIELD_PUBLIC(QByteArray, IdentityID)
  VELMORA_FIELD_PUBLIC(QByteArray, MacAddress)
  VELMORA_FIELD_PUBLIC(QByteArray, Description)
  VELMORA_FIELD_PUBLIC(QByteArray, EmailAddress)
  VELMORA_FIELD_PUBLIC(QByteArray, EmailName)
  VELMORA_FIELD_PUBLIC(QByteArray, Phone)
  VELMORA_FIELD_PUBLIC(QByteArray, Street)
  VELMORA_FIELD_PUBLIC(QByteArray, ZipCode)
  VELMORA_FIELD_PUBLIC(QByteArray, City)
  VELMORA_FIELD_PUBLIC(bool, IsViewer)
  VELMORA_FIELD_PUBLIC(bool, IsService)
  VELMORA_FIELD_PUBLIC(QByteArray, Password)
};
