#pragma once
// A status snapshot of the service, filled when a client asks for it.
#include <QByteArray>
#include <QString>

#include "StreamClasses.h"

class TServiceValues : public TStreamableClass {
  VELMORA_CLASS(TServiceValues, TStreamableClass)
 public:
  explicit TServiceValues(TPersistent* AOwner = nullptr) : TStreamableClass(AOwner) {}

  // Fills every field from the service options and the process, with the number of
  // connected clients.
  void UpdateValues(qint32 aClientsConnected);

  VELMORA_FIELD_PUBLIC(QByteArray, ServerIP)
  VELMORA_FIELD_PUBLIC(qint32, ServerPort)
  VELMORA_FIELD_PUBLIC(QByteArray, ServerPasswort)
  VELMORA_FIELD_PUBLIC(qint32, MaxConnections)
  VELMORA_FIELD_PUBLIC(QByteArray, InternetIP)
  VELMORA_FIELD_PUBLIC(QString, ExePath)
  VELMORA_FIELD_PUBLIC(QString, DatabasePath)
  VELMORA_FIELD_PUBLIC(qint64, DiskSize)     // free bytes on the drive of the current folder
  VELMORA_FIELD_PUBLIC(quint32, MemorySize)  // low 32 bits of the process's resident size
  VELMORA_FIELD_PUBLIC(qint32, ClientsConnected)
};

extern TServiceValues* ServiceValues;
