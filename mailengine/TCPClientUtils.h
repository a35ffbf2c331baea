#pragma once
// The table of workstations connected to the service.
#include <QByteArray>

#include "MessagesUtils.h"
#include "StreamClasses.h"
#include "WindowsUtils.h"

class TTCPClient : public TVisibleCollectionItem {
  VELMORA_CLASS(TTCPClient, TVisibleCollectionItem)
 public:
  explicit TTCPClient(TCollection* Collection);

  VELMORA_FIELD_PUBLIC(QByteArray, RemoteIP)
  VELMORA_FIELD_PUBLIC(qint32, RemotePort)
  VELMORA_FIELD_PUBLIC(QByteArray, ComputerName)
  VELMORA_FIELD_PUBLIC(QByteArray, WindowsUser)
  VELMORA_FIELD_PUBLIC(double, ComputerDateTime)
  VELMORA_FIELD_PUBLIC(TWindowsVersion, WindowsVersion)
  VELMORA_FIELD_PUBLIC(QByteArray, ExeVersion)
  VELMORA_FIELD_PUBLIC(double, ExeDateTime)
  VELMORA_FIELD_PUBLIC(QByteArray, ArbeitsplatzName)
  VELMORA_FIELD_PUBLIC(QByteArray, IdentityID)
  VELMORA_FIELD_PUBLIC(QByteArray, MacAddress)
  VELMORA_FIELD_PUBLIC(QByteArray, Description)
  VELMORA_FIELD_PUBLIC(QByteArray, EmailAddress)
  VELMORA_FIELD_PUBLIC(QByteArray, EmailName)
  VELMORA_FIELD_PUBLIC(QByteArray, Password)
  VELMORA_FIELD_PUBLIC(THandshakeState, HandshakeState, HandshakeStateNone)
  VELMORA_FIELD_PUBLIC(qint32, MessageCounter)
  VELMORA_FIELD_PUBLIC(qint32, InputBytes)
  VELMORA_FIELD_PUBLIC(qint32, OutputBytes)
  VELMORA_FIELD_PUBLIC(double, ConnectBeginn)
  VELMORA_FIELD_PUBLIC(bool, IsViewer)
  VELMORA_FIELD_PUBLIC(bool, IsService)
};

class TTCPClients : public TVisibleCollection {
  VELMORA_CLASS(TTCPClients, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TTCPClient)
 public:
  TTCPClients() : TVisibleCollection(ItemClassOf<TTCPClient>()) {}

  // The first row with exactly this identity, nullptr when none.
  TTCPClient* TTCPClientOfIdentityID(const QByteArray& aIdentityID) const;
  // Drops every row without a workstation name or an identity.
  void CheckValideClients();
};

// The service's list of its current connections.
extern TTCPClients* TCPClients;
