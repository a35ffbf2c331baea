#include "TCPClientUtils.h"

VELMORA_PROPERTIES(TTCPClient, published<&Self::RemoteIP>("RemoteIP"),
                   published<&Self::RemotePort>("RemotePort"), published<&Self::ComputerName>("ComputerName"),
                   published<&Self::WindowsUser>("WindowsUser"),
                   published<&Self::ComputerDateTime>("ComputerDateTime"),
                   published<&Self::WindowsVersion>("WindowsVersion"),
                   published<&Self::ExeVersion>("ExeVersion"), published<&Self::ExeDateTime>("ExeDateTime"),
                   published<&Self::ArbeitsplatzName>("ArbeitsplatzName"),
                   published<&Self::IdentityID>("IdentityID"), published<&Self::MacAddress>("MacAddress"),
                   published<&Self::Description>("Description"),
                   published<&Self::EmailAddress>("EmailAddress"), published<&Self::EmailName>("EmailName"),
                   published<&Self::Password>("Password"), published<&Self::HandshakeState>("HandshakeState"),
                   published<&Self::MessageCounter>("MessageCounter"),
                   published<&Self::InputBytes>("InputBytes"), published<&Self::OutputBytes>("OutputBytes"),
                   published<&Self::ConnectBeginn>("ConnectBeginn"), published<&Self::IsViewer>("IsViewer"),
                   published<&Self::IsService>("IsService"))

TTCPClient::TTCPClient(TCollection* Collection) : TVisibleCollectionItem(Collection), WindowsVersion(this) {
  WindowsVersion.OnChange = [this](TPersistent* Sender) { OnChanged(Sender); };
  Changed = false;
}

VELMORA_PROPERTIES(TTCPClients)

TTCPClient* TTCPClients::TTCPClientOfIdentityID(const QByteArray& aIdentityID) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->IdentityID == aIdentityID) return GetItem(i);
  return nullptr;
}

void TTCPClients::CheckValideClients() {
  for (int i = Count() - 1; i >= 0; --i)
    if (GetItem(i)->ArbeitsplatzName.isEmpty() || GetItem(i)->IdentityID.isEmpty()) Delete(i);
}

TTCPClients* TCPClients = nullptr;
