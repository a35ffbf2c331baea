#include "ServiceOptionsUtils.h"

#include "ApplicationUtils.h"
#include "Cp1252.h"
#include "DataRoot.h"
#include "SecurityUtils.h"
#include "ShellUtils.h"

QByteArray ServiceLoginValue() {
  const QString word = platform::deploymentSetting(QStringLiteral("ServiceLoginWord"), QString(), true);
  return SecurityManager->CreateIndyHash(platform::toCp1252(word));
}

VELMORA_PROPERTIES(TServiceOptions, published<&Self::FIdentityID>("IdentityID"),
                   published<&Self::FMacAddress>("MacAddress"), published<&Self::FServiceIP>("ServiceIP"),
                   published<&Self::FServicePort>("ServicePort"),
                   published<&Self::ServicePasswort, &Self::SetServicePasswort>("ServicePasswort"),
                   published<&Self::FInternetIP>("InternetIP"),
                   published<&Self::FMaxConnections>("MaxConnections"),
                   published<&Self::FOnlineUpdateActive_weg>("OnlineUpdateActive_weg"),
                   published<&Self::FExePath>("ExePath"), published<&Self::FDatabasePath>("DatabasePath"),
                   published<&Self::FArbeitsplatzName>("ArbeitsplatzName"),
                   published<&Self::FDescription>("Description"))

TServiceOptions::TServiceOptions(TPersistent* AOwner)
    : TStreamableClass(AOwner), FIdentityID(CreateIdentityID()) {}

QByteArray TServiceOptions::CreateIdentityID() {
  return QByteArray::number(1000000000 + SystemRandomBelow(102003004));
}

const QByteArray& TServiceOptions::ServicePasswort() const {
  if (!FServicePasswortSet) {
    FServicePasswort = ServiceLoginValue();
    FServicePasswortSet = true;
  }
  return FServicePasswort;
}

void TServiceOptions::SetServicePasswort(const QByteArray& Value) {
  ServicePasswort();
  SetField(FServicePasswort, Value);
}

void TServiceOptions::UpdateProperties() {
  SetMacAddress(GetMacAddress());
  SetExePath(platform::toCp1252(ApplicationPath()));
  SetDatabasePath(platform::toCp1252(DatabaseFolder));
}

TServiceOptions* ServiceOptions = nullptr;
