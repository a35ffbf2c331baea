#include "ServiceValuesUtils.h"

#include <QDir>
#include <QStorageInfo>

#include "ApplicationUtils.h"
#include "ServiceOptionsUtils.h"
#include "ShellUtils.h"

VELMORA_PROPERTIES(TServiceValues, publishedPlain<&Self::ServerIP>("ServerIP"),
                   publishedPlain<&Self::ServerPort>("ServerPort"),
                   publishedPlain<&Self::ServerPasswort>("ServerPasswort"),
                   publishedPlain<&Self::MaxConnections>("MaxConnections"),
                   publishedPlain<&Self::InternetIP>("InternetIP"), publishedPlain<&Self::ExePath>("ExePath"),
                   publishedPlain<&Self::DatabasePath>("DatabasePath"),
                   publishedPlain<&Self::DiskSize>("DiskSize"),
                   publishedPlain<&Self::MemorySize>("MemorySize"),
                   publishedPlain<&Self::ClientsConnected>("ClientsConnected"))

void TServiceValues::UpdateValues(qint32 aClientsConnected) {
  ServerIP = ServiceOptions->ServiceIP();
  ServerPort = ServiceOptions->ServicePort();
  ServerPasswort = ServiceOptions->ServicePasswort();
  MaxConnections = ServiceOptions->MaxConnections();
  InternetIP = ServiceOptions->InternetIP();
  ExePath = ApplicationPath();
  DatabasePath = DatabaseFolder;
  const QStorageInfo drive(QDir::currentPath());
  DiskSize = drive.isValid() ? drive.bytesAvailable() : 0;
  MemorySize = quint32(quint64(GetProcessMemorySize()) & 0xFFFFFFFFu);
  ClientsConnected = aClientsConnected;
}

TServiceValues* ServiceValues = nullptr;
