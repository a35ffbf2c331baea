#pragma once
// The service's own settings, stored by the service and shown by the client's service view.
#include <QByteArray>

#include "StreamClasses.h"

// The login value of the client/service link: the MD5 digest (32 upper-case hexadecimal
// digits) of the link's login word, the deployment setting "ServiceLoginWord".
QByteArray ServiceLoginValue();

class TServiceOptions : public TStreamableClass {
  VELMORA_CLASS(TServiceOptions, TStreamableClass)
 public:
  explicit TServiceOptions(TPersistent* AOwner = nullptr);

  // Ten decimal digits: 1000000000 plus a random number below 102003004.
  static QByteArray CreateIdentityID();
  // Takes the machine's MAC address, the program folder and the database folder.
  void UpdateProperties();

  VELMORA_FIELD(QByteArray, IdentityID)
  VELMORA_FIELD(QByteArray, MacAddress)
  VELMORA_FIELD(QByteArray, ServiceIP, "127.0.0.1")
  VELMORA_FIELD(qint32, ServicePort, 14090)
  // Until set, the login value of the setting; read on first use, so that creating the
  // record touches no file.
  const QByteArray& ServicePasswort() const;
  void SetServicePasswort(const QByteArray& Value);
  VELMORA_FIELD(QByteArray, InternetIP)
  VELMORA_FIELD(qint32, MaxConnections)
  VELMORA_FIELD(bool, OnlineUpdateActive_weg)
  VELMORA_FIELD(QByteArray, ExePath)
  VELMORA_FIELD(QByteArray, DatabasePath)
  VELMORA_FIELD(QByteArray, ArbeitsplatzName)
  VELMORA_FIELD(QByteArray, Description)

 private:
  mutable QByteArray FServicePasswort;
  mutable bool FServicePasswortSet = false;
};

extern TServiceOptions* ServiceOptions;
