// Writes the seeds of LinkMessageFuzz into the folder given as the only argument: sessions
// as the other end of each link sends them, built with the real message and record
// classes against the records of LinkWorld.h (a login and every command each handler
// knows, a wrong login, commands before the login, a foreign server, attachments with
// hostile names).
#include <QDir>
#include <QFile>
#include <cstdio>
#include <functional>

#include "CryptUtils.h"
#include "FuzzSupport.h"
#include "LinkWorld.h"
#include "LocalFolderUtils.h"
#include "MessagesUtils.h"
#include "ServiceLinkUtils.h"
#include "ServiceOptionsUtils.h"
#include "ServiceValuesUtils.h"
#include "SocketRWUtils.h"
#include "TagesProtokollTbl.h"

namespace {

using namespace linkworld;

struct Msg {
  TMessageType Type;
  TMessageCommand Command;
  QByteArray P1, P2, P3, Data;
  TUpdateAction Action = UpdateActionEmpty;
};

// The frames of one session; End: 0 service listener, 1 client connector, 2 mail-server link.
QByteArray Session(char End, const QList<Msg>& Messages, bool FromServer = false) {
  QByteArray out(1, End);
  for (const Msg& m : Messages) {
    auto message =
        CreateLinkMessage(m.Type, m.Command, m.P1, m.P2, m.P3, {}, m.Data, m.Action, PeerIdentity, End == 0);
    message->IsService = End != 0;
    message->ArbeitsplatzName = "Arbeitsplatz-2";
    if (FromServer) message->MacAdress = ServerMac;
    out += BuildLengthFrame(message->SaveToString());
  }
  return out;
}

Msg Hs(TMessageCommand Command, const QByteArray& P1 = {}, const QByteArray& Data = {}) {
  return Msg{MessageTypeHandshake, Command, P1, {}, {}, Data};
}

Msg Cmd(TMessageCommand Command, const QByteArray& P1 = {}, const QByteArray& P2 = {},
        const QByteArray& Data = {}, TUpdateAction Action = UpdateActionChange, const QByteArray& P3 = {}) {
  return Msg{MessageTypeCommand, Command, P1, P2, P3, Data, Action};
}

QByteArray Partner(bool Viewer) {
  TPartnerMessage p;
  p.ArbeitsplatzName = "Arbeitsplatz-2";
  p.IdentityID = PeerIdentity;
  p.MacAddress = "00-AA-BB-CC-DD-EE";
  p.Description = Viewer ? "Viewer" : "Service";
  p.EmailAddress = "anna@example.org";
  p.IsViewer = Viewer;
  p.IsService = !Viewer;
  return p.SaveToString();
}

template <class Item, class Table>
QByteArray Record(Table& table, const std::function<void(Item*)>& Fill) {
  Item* item = table.Add();
  Fill(item);
  return item->SaveToString();
}

TMailServer* Server() {
  return MailServers->MailServerOfID(ServerID);
}

QByteArray MessageRecord(const char* RecordID, const char* MessageID, const char* From) {
  TMailMessages table;
  return Record<TMailMessage>(table, [&](TMailMessage* m) {
    m->SetID(RecordID);
    m->SetMessageID(MessageID);
    m->SetFromIdentityID(From);
  });
}

QByteArray Attachments(const QStringList& Names) {
  TAttachments list;
  for (const QString& name : Names) {
    TAttachment* a = list.Add();
    a->SetFileName(name);
    a->SetLocalFileName(QStringLiteral("C:/Daten/") + name);
    a->SetBytes("%PDF-1.4 Inhalt der Anlage");
    a->SetSize(26);
  }
  return EncryptAES128String(list.SaveToString(), ServerKey);
}

void Write(const QString& Folder, const QString& Name, const QByteArray& Bytes) {
  QFile f(Folder + u'/' + Name);
  if (!f.open(QIODevice::WriteOnly) || f.write(Bytes) != Bytes.size()) {
    fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
    exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  fuzz::init(&argc, &argv);
  linkworld::Build();
  QDir().mkpath(folder);

  // The service's listener, with a viewer's login in front of each command.
  const QList<Msg> login = {Hs(msHello), Hs(msMyProperties, {}, Partner(true)), Hs(msLogin, LoginValue),
                            Hs(msOk)};
  TServiceOptions serviceOptions;
  serviceOptions.SetArbeitsplatzName("Dienst");
  TTCPClients clients;
  TLocalFolders folders;
  folders.Add()->SetID("LF1");
  TMailKonten konten;
  TKategorien kategorien;
  TKontaktGruppen gruppen;
  TDateItemsGroups groups;
  TJunkItems junk;
  const QList<std::pair<const char*, Msg>> service = {
      {"take-options", Cmd(msTakeOptions, {}, {}, Options->SaveToString())},
      {"restart", Cmd(msRestartService)},
      {"get-service-options", Cmd(msGetServiceOptions)},
      {"take-service-options", Cmd(msTakeServiceOptions, {}, {}, serviceOptions.SaveToString())},
      {"delete-tcp-client",
       Cmd(msDeleteTCPClient, {}, {},
           Record<TTCPClient>(clients, [](TTCPClient* c) { c->IdentityID = PeerIdentity; }))},
      {"save-logger", Cmd(msSaveLogger)},
      {"get-table", Cmd(msGetTableData, LinkTableMailServerSockets)},
      {"get-values", Cmd(msGetServiceValues)},
      {"get-day-log", Cmd(msGetTagesProtokoll)},
      {"server-change", Cmd(msUpdateMailServer, ServerID, {}, Server()->SaveToString())},
      {"server-delete", Cmd(msUpdateMailServer, ServerID, {}, {}, UpdateActionDelete)},
      {"message-change", Cmd(msUpdateMailMessage, ServerID, PeerMessageRecordID,
                             MessageRecord(PeerMessageRecordID, PeerMessageID, PeerIdentity))},
      {"message-delete-own", Cmd(msUpdateMailMessage, ServerID, OwnMessageRecordID, {}, UpdateActionDelete)},
      {"mail-change", Cmd(msUpdateMail, KontoID, MailID, MailKonten->MailOfID(MailID)->SaveToString())},
      {"mail-delete", Cmd(msUpdateMail, KontoID, MailID, {}, UpdateActionDelete)},
      {"konto-change",
       Cmd(msUpdateMailKonto, "MK2", {}, Record<TMailKonto>(konten, [](TMailKonto* k) { k->SetID("MK2"); }))},
      {"kategorie-change", Cmd(msUpdateKategorie, "K2", {},
                               Record<TKategorie>(kategorien, [](TKategorie* k) { k->SetID("K2"); }))},
      {"gruppe-delete", Cmd(msUpdateKontaktGruppe, GruppeID, {}, {}, UpdateActionDelete)},
      {"gruppe-change", Cmd(msUpdateKontaktGruppe, "KG2", {},
                            Record<TKontaktGruppe>(gruppen, [](TKontaktGruppe* g) { g->SetID("KG2"); }))},
      {"dategroup-change", Cmd(msUpdateDateItemsGroup, "G2", {},
                               Record<TDateItemsGroup>(groups,
                                                       [](TDateItemsGroup* g) {
                                                         g->SetID("G2");
                                                         g->DateItems().Add()->SetID("D9");
                                                       }))},
      {"dateitem-change", Cmd(msUpdateDateItem, DateGroupID, DateItemID,
                              Kalender->DateItemsGroups()
                                  .DateItemsGroupOfID(DateGroupID)
                                  ->DateItems()
                                  .GetItem(0)
                                  ->SaveToString())},
      {"dateitem-delete", Cmd(msUpdateDateItem, DateGroupID, DateItemID, {}, UpdateActionDelete)},
      {"konto-index", Cmd(msUpdateMailKontoIndex, KontoID, "0")},
      {"local-folders", Cmd(msUpdateLocalFolders, KontoID, {}, folders.SaveToString())},
      {"rebuild-index", Cmd(msReBuildIndex, KontoID, MailID)},
      {"junk-change",
       Cmd(msUpdateJunkItem, "J2", {}, Record<TJunkItem>(junk, [](TJunkItem* j) { j->SetID("J2"); }))},
      {"junk-delete", Cmd(msUpdateJunkItem, JunkID, {}, {}, UpdateActionDelete)},
      {"contact", Cmd(msUpdateKontakt, "C1")},
  };
  for (const auto& [name, command] : service)
    Write(folder, QStringLiteral("service-") + QLatin1String(name), Session(0, login + QList<Msg>{command}));
  Write(folder, QStringLiteral("service-login-only"), Session(0, login));
  Write(folder, QStringLiteral("service-bad-login"),
        Session(0, {Hs(msHello), Hs(msMyProperties, {}, Partner(true)), Hs(msLogin, "falsch"),
                    Cmd(msGetServiceOptions)}));
  Write(folder, QStringLiteral("service-no-login"),
        Session(0, {Hs(msHello), Hs(msMyProperties, {}, Partner(true)), Cmd(msGetServiceOptions),
                    Cmd(msUpdateMailServer, ServerID, {}, {}, UpdateActionDelete)}));
  Write(folder, QStringLiteral("service-peer-service"),
        Session(0, {Hs(msHello), Hs(msMyProperties, {}, Partner(false)), Hs(msLogin, LoginValue), Hs(msOk),
                    Cmd(msGetServiceOptions)}));
  Write(folder, QStringLiteral("service-relogin"),
        Session(0, login + QList<Msg>{Hs(msMyProperties, {}, Partner(true)), Cmd(msGetServiceValues),
                                      Hs(msClientShutDown)}));

  // The client's connector, with the service's answers to its login in front.
  const QList<Msg> accepted = {Hs(msAckHello), Hs(msAckMyProperties), Hs(msAckLogin)};
  TMailServerSockets links;
  const QByteArray newLink = Record<TMailServerSocket>(links, [](TMailServerSocket* l) {
    l->SetID("LS2");
    l->SetMailServerID(ServerID);
  });
  TMailMessages received;
  received.Add()->SetMessageID(OwnMessageID);
  TMailMessageEvents events;
  const QList<std::pair<const char*, Msg>> client = {
      {"protocol", Cmd(msProtocol, "1", {}, {}, UpdateActionEmpty, "Verbindung steht")},
      {"service-options", Cmd(msTakeServiceOptions, {}, {}, serviceOptions.SaveToString())},
      {"read-start", Cmd(msReadBytesStart, "400000")},
      {"read-read", Cmd(msReadBytesRead, "1200")},
      {"read-end", Cmd(msReadBytesEnd)},
      {"shutdown", Cmd(msServiceShutDown)},
      {"table", Cmd(msTakeTableData, LinkTableMailServerSockets, {}, MailServerSockets->SaveToString())},
      {"link-state", Cmd(msUpdateMailServerSocketConnectionState, LinkID, "True",
                         MailServerSockets->MailServerSocketOfID(LinkID)->SaveToString())},
      {"link-state-new", Cmd(msUpdateMailServerSocketConnectionState, "LS2", "False", newLink)},
      {"values", Cmd(msTakeServiceValues, {}, {}, ServiceValues->SaveToString())},
      {"day-log", Cmd(msTakeTagesProtokoll, {}, {}, TagesProtokoll->SaveToString())},
      {"message-change",
       Cmd(msUpdateMailMessage, ServerID, PeerMessageRecordID,
           MessageRecord(PeerMessageRecordID, PeerMessageID, PeerIdentity), UpdateActionChange, MailID)},
      {"message-delete", Cmd(msUpdateMailMessage, ServerID, OwnMessageRecordID, {}, UpdateActionDelete)},
      {"not-connected", Cmd(msNotConnectedMailMessage, ServerID, {}, received.SaveToString())},
      {"event", Cmd(msUpdateMailMessageEvent, ServerID, PeerMessageRecordID,
                    Record<TMailMessageEvent>(events,
                                              [](TMailMessageEvent* e) {
                                                e->SetEventType(EventTypeTransfered);
                                                e->SetPartner("Arbeitsplatz-2");
                                              }))},
      {"not-found", Cmd(msNotFoundMailMessage, OwnMessageID)},
      {"too-many",
       Cmd(msToMuchParticipants, "Verbindungsserver", "anna@example.org", {}, UpdateActionChange, LinkID)},
      {"unknown-participant",
       Cmd(msUnknownParticipant, "Verbindungsserver", "anna@example.org", {}, UpdateActionChange, LinkID)},
      {"document-scan", Cmd(msHasDocumentScan, KontoID, MailID, {}, UpdateActionEmpty, "True")},
      {"index-error", Cmd(msIndexError, KontoID, MailID, {}, UpdateActionEmpty, "Anlage nicht lesbar")},
  };
  for (const auto& [name, command] : client)
    Write(folder, QStringLiteral("client-") + QLatin1String(name),
          Session(1, accepted + QList<Msg>{command}));
  Write(folder, QStringLiteral("client-bad-password"),
        Session(1, {Hs(msAckHello), Hs(msAckMyProperties), Hs(msBadPassword), Cmd(msTakeServiceValues)}));
  Write(folder, QStringLiteral("client-before-login"),
        Session(1, {Hs(msAckHello),
                    Cmd(msUpdateMailMessage, ServerID, OwnMessageRecordID, {}, UpdateActionDelete),
                    Cmd(msTakeServiceOptions, {}, {}, serviceOptions.SaveToString())}));

  // The link to the mail server, with the server's answers to the login in front.
  const QList<Msg> server = {Hs(msAckHello), Hs(msAckMyProperties), Hs(msAckLogin)};
  const QList<std::pair<const char*, Msg>> link = {
      {"protocol", Cmd(msProtocol, "2", {}, {}, UpdateActionEmpty, "Server meldet sich")},
      {"service-options", Cmd(msTakeServiceOptions)},
      {"request-own", Cmd(msRequestMailMessage, OwnMessageID, PeerIdentity,
                          MessageRecord(OwnMessageRecordID, OwnMessageID, OwnIdentity), UpdateActionEmpty,
                          "Arbeitsplatz-2")},
      {"request-foreign", Cmd(msRequestMailMessage, PeerMessageID, PeerIdentity, {}, UpdateActionEmpty)},
      {"not-connected",
       Cmd(msNotConnectedMailMessage, {}, {}, MessageRecord(OwnMessageRecordID, OwnMessageID, OwnIdentity))},
      {"response", Cmd(msResponseMailMessage, PeerMessageID, PeerIdentity,
                       Attachments({QStringLiteral("Bericht.pdf"), QStringLiteral("Bericht.pdf")}),
                       UpdateActionEmpty, "Arbeitsplatz-2")},
      {"response-hostile-names",
       Cmd(msResponseMailMessage, PeerMessageID, PeerIdentity,
           Attachments({QStringLiteral("../x"), QStringLiteral("..\\..\\boot.ini"),
                        QStringLiteral("/etc/passwd"), QStringLiteral("CON"), QString()}),
           UpdateActionEmpty, "Arbeitsplatz-2")},
      {"response-own",
       Cmd(msResponseMailMessage, OwnMessageID, PeerIdentity, Attachments({QStringLiteral("a.txt")}))},
      {"bad-key", Cmd(msBadServerKey, OwnMessageID)},
      {"bad-password", Cmd(msBadServerPassword, OwnMessageID)},
      {"ack-order", Cmd(msAckReceiveAuftrag, OwnMessageID)},
      {"blocked", Cmd(msMailMessageBlocket, OwnMessageID)},
      {"deleted-by-writer", Cmd(msMailMessageDeletedFromCreator, PeerMessageID)},
      {"too-many", Hs(msToMuchParticipants, "Verbindungsserver")},
      {"unknown-participant", Hs(msUnknownParticipant, "Verbindungsserver")},
  };
  for (const auto& [name, command] : link)
    Write(folder, QStringLiteral("link-") + QLatin1String(name),
          Session(2, server + QList<Msg>{command}, true));
  Write(folder, QStringLiteral("link-bad-password"),
        Session(2, {Hs(msAckHello), Hs(msAckMyProperties), Hs(msBadPassword)}, true));
  Write(folder, QStringLiteral("link-out-of-step"),
        Session(2, {Hs(msAckLogin), Cmd(msBadServerKey, OwnMessageID)}, true));
  Write(folder, QStringLiteral("link-foreign-server"), Session(2, server, false));
  Write(folder, QStringLiteral("link-before-login"),
        Session(2, {Hs(msAckHello), Cmd(msMailMessageBlocket, OwnMessageID)}, true));
  return 0;
}
