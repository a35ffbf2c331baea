#pragma once
// A list of installed services with their state texts, and a table of known peers. The
// service program carries both; its running paths do not use them.
#include <QByteArray>
#include <QString>
#include <memory>

#include "StreamClasses.h"

class TServiceItem : public TStreamableCollectionItem {
  VELMORA_CLASS(TServiceItem, TStreamableCollectionItem)
 public:
  explicit TServiceItem(TCollection* Collection) : TStreamableCollectionItem(Collection) {}

  VELMORA_FIELD(QByteArray, DisplayName)
  VELMORA_FIELD(QByteArray, ServiceName)
  VELMORA_FIELD(quint32, Status)
  VELMORA_FIELD(quint32, ServiceType)

  // "gestoppt", "wird gestartet", ... for the states 1 to 7; empty for others.
  QString DisplayState() const;
  // "Gerätetreiber", "Dateitreiber", "eigener Prozess", "teilt Prozess"; empty for others.
  QString DisplayType() const;
};

class TServiceItems : public TStreamableCollection {
  VELMORA_CLASS(TServiceItems, TStreamableCollection)
  VELMORA_COLLECTION_ITEMS(TServiceItem)
 public:
  TServiceItems() : TStreamableCollection(ItemClassOf<TServiceItem>()) {}
  TServiceItem* AddItem(const QByteArray& DisplayName, const QByteArray& Name);
};

// The states that GetStatus answers (the numbering the stored items keep).
enum TServiceState : quint32 {
  ServiceStateStopped = 1,
  ServiceStateStartPending = 2,
  ServiceStateStopPending = 3,
  ServiceStateRunning = 4,
  ServiceStateContinuePending = 5,
  ServiceStatePausePending = 6,
  ServiceStatePaused = 7,
};
// Every service here runs in a process of its own.
constexpr quint32 ServiceTypeOwnProcess = 16;

// The user's services of the service manager (systemd, through systemctl --user). Only the
// local machine is served: a non-empty Machine fails.
class TServicesManager : public TStreamableClass {
  VELMORA_CLASS(TServicesManager, TStreamableClass)
 public:
  explicit TServicesManager(TPersistent* AOwner = nullptr)
      : TStreamableClass(AOwner), FServiceItems(std::make_unique<TServiceItems>()) {}

  VELMORA_FIELD_CHILD(TServiceItems, ServiceItems)
  // Whether ServiceItems holds a service of that name, ignoring case.
  bool LocalServiceExist(const QByteArray& Service) const;
  // One line per item: display name;service name;state text;type text, each ended by CR LF.
  QByteArray DisplayItems() const;

  // "display name;service name" per service, sorted; empty on failure.
  QStringList EnumServices(const QString& Machine);
  // Fills ServiceItems with every service, its state and type; false when listing failed.
  bool EnumServicesEx(const QString& Machine);
  // Fills ServiceItems with the names of EnumServices; answers false.
  bool ReadLocalServices();
  QByteArray DisplayServicesList(const QString& Machine);
  bool ServiceExist(const QString& Machine, const QString& Service);
  // The service's state; 0 when it does not exist or cannot be asked.
  quint32 GetStatus(const QString& Machine, const QString& Service);
  bool IsRunning(const QString& Machine, const QString& Service);
  // True when the service runs (stopped) afterwards.
  bool Start(const QString& Machine, const QString& ServiceName);
  bool Stop(const QString& Machine, const QString& ServiceName);

  // The same list as EnumServices of the local machine (there are no drivers here).
  QStringList EnumServices0();

  // Installing means a user unit file in UnitFolder that starts ServiceFile, enabled for
  // automatic start; ReadLocalServices runs afterwards. True when created (deleted).
  bool RegisterService(const QString& Machine, const QString& ServiceFile, const QString& ServiceName,
                       const QString& DisplayName);
  bool UnregisterService(const QString& Machine, const QString& ServiceName);
  bool InstallLocalService(const QString& ServiceFile, const QString& ServiceName,
                           const QString& DisplayName);
  bool UninstallLocalService(const QString& ServiceName);
  // Automatic start (the unit is enabled).
  bool ChangeServiceConfig(const QString& Machine, const QString& ServiceName);
  // Restart after a failure: a drop-in with Restart=on-failure, 5 s apart, at most three
  // times within a minute.
  bool ChangeServiceConfig2(const QString& Machine, const QString& ServiceName);

  // The service-manager program; tests put a stand-in here.
  QString SystemCtl = QStringLiteral("systemctl");
  // Folder of the user's unit files; empty means $XDG_CONFIG_HOME/systemd/user.
  QString UnitFolder;
};

class TSocket : public TVisibleCollectionItem {
  VELMORA_CLASS(TSocket, TVisibleCollectionItem)
 public:
  explicit TSocket(TCollection* Collection);

  VELMORA_FIELD(double, Created)
  VELMORA_FIELD(QByteArray, RemoteIP)
  VELMORA_FIELD(qint32, RemotePort)
  VELMORA_FIELD(QByteArray, ComputerName)
  VELMORA_FIELD(QByteArray, WindowsUser)
  VELMORA_FIELD(double, ComputerDateTime)
  VELMORA_FIELD(QByteArray, ArbeitsplatzName)
  VELMORA_FIELD(QByteArray, MacAddress)
  VELMORA_FIELD(QByteArray, IdentityID)
  VELMORA_FIELD(QByteArray, EmailAdresse)
  VELMORA_FIELD(QByteArray, EmailName)
  VELMORA_FIELD(double, ConnectBegin)
  VELMORA_FIELD(double, ConnectEnd)
  VELMORA_FIELD(QByteArray, Password)

  QByteArray DisplayString() const { return FEmailAdresse; }
};

class TSockets : public TVisibleCollection {
  VELMORA_CLASS(TSockets, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TSocket)
 public:
  TSockets() : TVisibleCollection(ItemClassOf<TSocket>()) {}

  TSocket* SocketOfID(const QByteArray& ID) const;
  // The first row with that address, ignoring case; none for an empty address.
  TSocket* SocketOfEmailAdresse(const QByteArray& Address) const;
  // The first row with exactly that address and port; none for an empty address.
  TSocket* SocketOfPeerAddrAndPort(const QByteArray& PeerAddr, qint32 PeerPort) const;
};

extern TServicesManager* ServicesManager;
extern TSockets* Sockets;
