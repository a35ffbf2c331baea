#pragma once
// The records every input of the link-message fuzz program starts from, so that the
// messages can name existing servers, accounts, groups and messages, and the names its seeds
// use for them. The tables are the program-wide ones the handlers work on.
#include <QByteArray>
#include <QString>

#include "JunkItemsUtils.h"
#include "KalenderUtils.h"
#include "KategorienUtils.h"
#include "KontakteTblUtils.h"
#include "MailKontenTblUtils.h"
#include "MailServerSocketUtils.h"
#include "MailServerTblUtils.h"
#include "OptionsUtils.h"
#include "TCPClientUtils.h"
#include "TermineTblUtils.h"

namespace linkworld {

inline constexpr char LoginValue[] = "fuzz-login-value-7Q2";
inline constexpr char OwnIdentity[] = "{6D1B7C11-3F51-4C1A-9E20-5F1A2B3C4D5E}";
inline constexpr char PeerIdentity[] = "{0A9E4F27-8B6C-4D2E-B1F3-7C5D9E0A1B2C}";
inline constexpr char ServerMac[] = "00-1A-2B-3C-4D-5E";
inline constexpr char ServerKey[] = "Schluessel-0123456789";
inline constexpr char ServerID[] = "MS1";
inline constexpr char LinkID[] = "LS1";
// A message of this installation (offered to the server) and one of another (imported).
inline constexpr char OwnMessageRecordID[] = "MM1";
inline constexpr char OwnMessageID[] = "{11111111-2222-4333-8444-555555555555}";
inline constexpr char PeerMessageRecordID[] = "MM2";
inline constexpr char PeerMessageID[] = "{99999999-8888-4777-8666-555555555555}";
inline constexpr char KontoID[] = "MK1";
inline constexpr char MailID[] = "M1";
inline constexpr char KategorieID[] = "K1";
inline constexpr char GruppeID[] = "KG1";
inline constexpr char DateGroupID[] = "G1";
inline constexpr char DateItemID[] = "D1";
inline constexpr char JunkID[] = "J1";

// Empties every table a handler touches and fills it with the records above.
inline void Build() {
  MailKonten->Clear();
  MailServers->Clear();
  Kategorien->Clear();
  KontaktGruppen->Clear();
  Kalender->DateItemsGroups().Clear();
  JunkItems->Clear();
  TCPClients->Clear();
  MailServerSockets->Clear();

  Options->SetIdentityID(OwnIdentity);
  TMailServer* server = MailServers->Add();
  server->SetID(ServerID);
  server->SetName("Verbindungsserver");
  server->SetIP("127.0.0.1");
  server->SetKey(ServerKey);
  server->SetPassword("Server-Passwort");
  server->SetMacAddress(ServerMac);
  TMailMessage* own = server->MailMessages()->Add();
  own->SetID(OwnMessageRecordID);
  own->SetMessageID(OwnMessageID);
  own->SetFromIdentityID(OwnIdentity);
  own->SetToIdentityID(PeerIdentity);
  TMailMessage* peer = server->MailMessages()->Add();
  peer->SetID(PeerMessageRecordID);
  peer->SetMessageID(PeerMessageID);
  peer->SetFromIdentityID(PeerIdentity);
  peer->SetToIdentityID(OwnIdentity);
  peer->SetMailID(MailID);
  TMailServerSocket* link = MailServerSockets->AddEx(server);
  link->SetID(LinkID);

  TMailKonto* konto = MailKonten->Add();
  konto->SetID(KontoID);
  konto->Mails()->Add()->SetID(MailID);
  Kategorien->Add()->SetID(KategorieID);
  KontaktGruppen->Add()->SetID(GruppeID);
  TDateItemsGroup* group = Kalender->DateItemsGroups().Add();
  group->SetID(DateGroupID);
  group->DateItems().Add()->SetID(DateItemID);
  JunkItems->Add()->SetID(JunkID);
  TTCPClient* row = TCPClients->Add();
  row->IdentityID = PeerIdentity;
  row->ComputerName = "Arbeitsplatz-2";
}

}  // namespace linkworld
