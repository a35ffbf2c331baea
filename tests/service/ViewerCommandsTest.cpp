// What logged-in viewers' commands do to the service, through the real TLS listener on
// 127.0.0.1 with the client's real connector (and raw TLS peers where a test needs a
// second workstation or a peer that is no viewer): merges and deletes of every table,
// missing parents, requests and their replies, the login value that never leaves the
// service, and the pushes of the engine's events to the viewers only.
#include <gtest/gtest.h>

#include <QSslConfiguration>
#include <QSslSocket>
#include <memory>
#include <vector>

#include "../../client/shell/ServiceConnectorUtils.h"
#include "JunkItemsUtils.h"
#include "KalenderUtils.h"
#include "KategorienUtils.h"
#include "KontakteTblUtils.h"
#include "LocalFolderUtils.h"
#include "MailKontenTblUtils.h"
#include "MailServerSocketUtils.h"
#include "MailServerTblUtils.h"
#include "MessageHandlerUtils.h"
#include "MyEventHandlerServiceUtils.h"
#include "MyEventHandlerUtils.h"
#include "OptionsUtils.h"
#include "ProtocolUtils.h"
#include "ServiceLinkUtils.h"
#include "ServiceOptionsUtils.h"
#include "ServiceValuesUtils.h"
#include "ShellUtils.h"
#include "TCPClientUtils.h"
#include "TagesProtokollTbl.h"
#include "TermineTblUtils.h"
#include "TestSupport.h"

using testsupport::freePort;
using testsupport::waitFor;

namespace {

constexpr int Wait = 15000;

// What a peer received, kept after the message itself is gone.
struct Got {
  TMessageCommand Command = msNone;
  QByteArray MessageID, P1, P2, P3, Data;
  TUpdateAction UpdateAction = UpdateActionEmpty;
};

Got Copy(const TSocketMessage& m) {
  return Got{m.Command, m.MessageID, m.Parameter1, m.Parameter2, m.Parameter3, m.Data, m.UpdateAction};
}

int CountOf(const std::vector<Got>& got, TMessageCommand Command) {
  int n = 0;
  for (const Got& g : got) n += g.Command == Command;
  return n;
}

class LogCapture {
 public:
  LogCapture() : FPrevious(ProtocolManager->OnSendProtocol) {
    ProtocolManager->OnSendProtocol = [this](TProtocolManager*, TProtocolClassPtr Entry) {
      Entries.emplace_back(Entry->ProtocolType, Entry->Text);
    };
  }
  ~LogCapture() { ProtocolManager->OnSendProtocol = FPrevious; }
  int Count(const QString& Text) const {
    int n = 0;
    for (const auto& e : Entries) n += e.second == Text;
    return n;
  }
  int CountPrefix(const QString& Prefix) const {
    int n = 0;
    for (const auto& e : Entries) n += e.second.startsWith(Prefix);
    return n;
  }

  std::vector<std::pair<TProtocolType, QString>> Entries;

 private:
  std::function<void(TProtocolManager*, TProtocolClassPtr)> FPrevious;
};

// A TLS peer of another workstation that says only what the test makes it say.
class RawPeer {
 public:
  RawPeer(quint16 Port, const QByteArray& Mac, bool IsViewer, bool IsService)
      : FMac(Mac), FIsViewer(IsViewer), FIsService(IsService) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    Socket.setSslConfiguration(config);
    Socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), Port);
    Link = std::make_unique<TLinkConnection>(&Socket, 600000);
    Link->OnMessage = [this](TLinkConnection*, TSocketMessage& m) { Received.push_back(Copy(m)); };
  }
  QByteArray Send(TMessageType Type, TMessageCommand Command, const QByteArray& P1 = {},
                  const QByteArray& Data = {}) {
    auto m = CreateLinkMessage(Type, Command, P1, {}, {}, {}, Data, UpdateActionChange, "RAWPEER", FIsViewer);
    Link->Send(*m);
    return m->MessageID;
  }
  bool Await(TMessageCommand Command, int Count = 1) {
    return waitFor([&] { return CountOf(Received, Command) >= Count; }, Wait);
  }
  bool Identify() {
    if (!waitFor([this] { return Socket.isEncrypted(); }, Wait)) return false;
    TPartnerMessage p;
    p.ArbeitsplatzName = "Platz";
    p.IdentityID = "RAWPEER";
    p.MacAddress = FMac;
    p.Description = FIsViewer ? "Viewer" : "Service";
    p.IsViewer = FIsViewer;
    p.IsService = FIsService;
    const int before = CountOf(Received, msAckMyProperties);
    Send(MessageTypeHandshake, msMyProperties, {}, p.SaveToString());
    return Await(msAckMyProperties, before + 1);
  }
  bool LogIn() {
    if (!Identify()) return false;
    Send(MessageTypeHandshake, msLogin, ServiceOptions->ServicePasswort());
    if (!Await(msAckLogin)) return false;
    Send(MessageTypeHandshake, msOk);
    Link->SetLoggedIn();
    return true;
  }

  QSslSocket Socket;
  std::unique_ptr<TLinkConnection> Link;
  std::vector<Got> Received;

 private:
  QByteArray FMac;
  bool FIsViewer;
  bool FIsService;
};

void ClearTables() {
  MailKonten->Clear();
  MailServers->Clear();
  Kategorien->Clear();
  if (KontaktGruppen) KontaktGruppen->Clear();
  if (Kalender) Kalender->DateItemsGroups().Clear();
  JunkItems->Clear();
  TCPClients->Clear();
  MailServerSockets->Clear();
}

QByteArray IDs(const TCollection& Table) {
  QByteArray ids;
  for (TCollectionItem* item : Table)
    ids += (ids.isEmpty() ? "" : ",") + static_cast<TIDCollectionItem*>(item)->ID();
  return ids;
}

class ViewerCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(KontaktGruppen && Kalender);
    FSavedServiceOptions = ServiceOptions->SaveToString();
    ServiceOptions->SetMaxConnections(0);
    Handler.LoginTimeoutMs = 600000;
    Handler.InitialisizeServerSocket();
    Port = freePort();
    ASSERT_TRUE(Handler.ActivateSocketServer("127.0.0.1", Port));
    Handler.BindHubs();
    ClearTables();
    Viewer = std::make_unique<TServiceConnector>();
    Viewer->OnDatasAvailable = [this](TServiceConnector*, TSocketMessage& m) { Received.push_back(Copy(m)); };
    Viewer->DoConnect("127.0.0.1", Port);
    ASSERT_TRUE(waitFor([&] { return Viewer->LoggedIn(); }, Wait));
    // The connector asks for the link table right after its login.
    ASSERT_TRUE(waitFor([&] { return CountOf(Received, msTakeTableData) == 1; }, Wait));
  }
  void TearDown() override {
    Handler.UnbindHubs();
    Viewer.reset();
    ClearTables();
    ServiceOptions->LoadFromString(FSavedServiceOptions);
  }

  // Whatever the viewer sent before has been handled once this returns.
  void Sync() {
    const int before = CountOf(Received, msTakeServiceValues);
    Viewer->GetServiceValues();
    ASSERT_TRUE(waitFor([&] { return CountOf(Received, msTakeServiceValues) > before; }, Wait));
  }
  QByteArray SendRaw(TMessageCommand Command, const QByteArray& P1, const QByteArray& P2 = {},
                     const QByteArray& Data = {}, TUpdateAction Action = UpdateActionEmpty) {
    auto m = Viewer->CreateSocketMessage(MessageTypeCommand, Command, P1, P2, {}, {}, Data, Action);
    EXPECT_TRUE(Viewer->DoSendString(*m));
    return m->MessageID;
  }
  // The reply to the request with this MessageID.
  const Got* ReplyTo(const QByteArray& MessageID) {
    waitFor(
        [&] {
          for (const Got& g : Received)
            if (g.MessageID == MessageID) return true;
          return false;
        },
        Wait);
    for (const Got& g : Received)
      if (g.MessageID == MessageID) return &g;
    return nullptr;
  }

  TMessageHandler Handler;
  quint16 Port = 0;
  std::unique_ptr<TServiceConnector> Viewer;
  std::vector<Got> Received;

 private:
  QByteArray FSavedServiceOptions;
};

// One table command: the service's table it changes and how the client sends a record.
struct TableCase {
  const char* Name;
  // Adds the parent record the command names; empty for top-level tables.
  std::function<void()> AddParent;
  std::function<TVisibleCollection*()> Table;
  std::function<void(TServiceConnector&, TVisibleCollectionItem*, bool Delete)> Send;
  // Logged once when the parent is missing.
  const char* UnknownParent;
};

std::vector<TableCase> TableCases() {
  return {
      {"MailServer", nullptr, [] { return MailServers; },
       [](TServiceConnector& c, TVisibleCollectionItem* i, bool d) {
         c.SendMailServerToService(static_cast<TMailServer*>(i), d);
       },
       nullptr},
      {"MailMessage", [] { MailServers->Add()->SetID("PARENT"); },
       [] { return MailServers->MailServerOfID("PARENT")->MailMessages(); },
       [](TServiceConnector& c, TVisibleCollectionItem* i, bool d) {
         TMailServers own;
         TMailServer* server = own.Add();
         server->SetID("PARENT");
         c.SendMailMessageToService(nullptr, server, d, static_cast<TMailMessage*>(i));
       },
       "msUpdateMailMessage... MailServer-ID PARENT ist unbekannt!"},
      {"Mail", [] { MailKonten->Add()->SetID("PARENT"); },
       [] { return MailKonten->MailKontoOfID("PARENT")->Mails(); },
       [](TServiceConnector& c, TVisibleCollectionItem* i, bool d) {
         TMailKonten own;
         TMailKonto* konto = own.Add();
         konto->SetID("PARENT");
         c.UpdateMail(konto, static_cast<TMail*>(i), d);
       },
       "msUpdatePop3Mail... MailKonto-ID PARENT ist unbekannt!"},
      {"MailKonto", nullptr, [] { return MailKonten; },
       [](TServiceConnector& c, TVisibleCollectionItem* i, bool d) {
         c.SendMailKontoToService(static_cast<TMailKonto*>(i), d);
       },
       nullptr},
      {"Kategorie", nullptr, [] { return Kategorien; },
       [](TServiceConnector& c, TVisibleCollectionItem* i, bool d) {
         c.SendKategorieToService(static_cast<TKategorie*>(i), d);
       },
       nullptr},
      {"KontaktGruppe", nullptr, [] { return KontaktGruppen; },
       [](TServiceConnector& c, TVisibleCollectionItem* i, bool d) {
         c.SendKontaktGruppeToService(static_cast<TKontaktGruppe*>(i), d);
       },
       nullptr},
      {"DateItemsGroup", nullptr, []() -> TVisibleCollection* { return &Kalender->DateItemsGroups(); },
       [](TServiceConnector& c, TVisibleCollectionItem* i, bool d) {
         c.SendDateItemsGroupToService(static_cast<TDateItemsGroup*>(i), d);
       },
       nullptr},
      {"DateItem", [] { Kalender->DateItemsGroups().Add()->SetID("PARENT"); },
       []() -> TVisibleCollection* {
         return &Kalender->DateItemsGroups().DateItemsGroupOfID("PARENT")->DateItems();
       },
       [](TServiceConnector& c, TVisibleCollectionItem* i, bool d) {
         TDateItemsGroups own;
         TDateItemsGroup* group = own.Add();
         group->SetID("PARENT");
         c.SendDateItemToService(group, static_cast<TDateItem*>(i), d);
       },
       "msUpdateDateItem... DateItemsGroup-ID PARENT ist unbekannt!"},
      {"JunkItem", nullptr, [] { return JunkItems; },
       [](TServiceConnector& c, TVisibleCollectionItem* i, bool d) {
         c.SendJunkItemToService(static_cast<TJunkItem*>(i), d);
       },
       nullptr},
  };
}

TEST_F(ViewerCommandsTest, EveryTableCommandMergesAndDeletesAndNamesAMissingParentOnce) {
  for (const TableCase& c : TableCases()) {
    SCOPED_TRACE(c.Name);
    ClearTables();
    if (c.AddParent) c.AddParent();
    TVisibleCollection* table = c.Table();
    std::unique_ptr<TCollectionItem> holder(table->ItemClass().Create(nullptr));
    auto* item = static_cast<TVisibleCollectionItem*>(holder.get());
    item->SetID("ITEM1");

    // New, then the same ID again: added once, then replaced.
    item->SetUserColor(4711);
    c.Send(*Viewer, item, false);
    Sync();
    ASSERT_EQ(IDs(*table), "ITEM1");
    EXPECT_EQ(table->GetItem(0)->UserColor(), 4711);
    item->SetUserColor(815);
    c.Send(*Viewer, item, false);
    Sync();
    ASSERT_EQ(IDs(*table), "ITEM1");
    EXPECT_EQ(table->GetItem(0)->UserColor(), 815);

    c.Send(*Viewer, item, true);
    Sync();
    EXPECT_EQ(table->Count(), 0);

    if (!c.UnknownParent) continue;
    ClearTables();
    LogCapture log;
    c.Send(*Viewer, item, false);
    Sync();
    EXPECT_EQ(log.Count(QString::fromUtf8(c.UnknownParent)), 1);
  }
}

TEST_F(ViewerCommandsTest, DeletingAMessageOfThisServiceEntersTheDeleteList) {
  TMailServer* server = MailServers->Add();
  server->SetID("S1");
  auto addMessage = [&](const QByteArray& ID, const QByteArray& From) {
    TMailMessage* m = server->MailMessages()->Add();
    m->SetID(ID);
    m->SetMessageID("MSG-" + ID);
    m->SetFromIdentityID(From);
  };
  addMessage("OWN", ServiceOptions->IdentityID());
  addMessage("FOREIGN", "1000000001");
  LogCapture log;
  for (const char* id : {"OWN", "FOREIGN", "MISSING"})
    SendRaw(msUpdateMailMessage, "S1", id, {}, UpdateActionDelete);
  Sync();
  EXPECT_EQ(server->MailMessages()->Count(), 0);
  ASSERT_EQ(server->DeleteItems()->Count(), 1);
  EXPECT_EQ(server->DeleteItems()->GetItem(0)->MessageID(), QStringLiteral("MSG-OWN"));
  EXPECT_EQ(
      log.Count(QStringLiteral("msUpdateMailMessage... MessageID MSG-OWN wurde in Lösch-Liste aufgenommen")),
      1);
  EXPECT_EQ(log.Count(QStringLiteral("msUpdateMailMessage... MailMessage-ID MISSING ist unbekannt!")), 1);
}

TEST_F(ViewerCommandsTest, DeletingAMailServerDropsItsLinkFirst) {
  MailServers->Add()->SetID("S1");
  MailServers->Add()->SetID("S2");
  TMailServerSocket* link = MailServerSockets->Add();
  link->SetID("LINK1");
  link->SetMailServerID("S1");
  TMailServers own;
  TMailServer* sent = own.Add();
  sent->SetID("S1");
  Viewer->SendMailServerToService(sent, true);
  Sync();
  EXPECT_EQ(IDs(*MailServers), "S2");
  EXPECT_EQ(MailServerSockets->Count(), 0);
}

struct RequestCase {
  const char* Name;
  TMessageCommand Command;
  QByteArray P1, P2;
  QByteArray Data;
  const char* Event;
};

TEST_F(ViewerCommandsTest, RequestsForTheServiceModuleRaiseItsHubEvents) {
  QStringList events;
  MyEventHandlerService->OnChangeWatchManagerOptions = [&](TPersistent*) {
    events << "ChangeWatchManagerOptions";
  };
  MyEventHandlerService->OnRestartService = [&](TPersistent*) { events << "RestartService"; };
  MyEventHandlerService->OnCheckMailMessages = [&](TPersistent*) { events << "CheckMailMessages"; };
  MyEventHandlerService->OnReBuildIndex = [&](TPersistent*, const QByteArray& Konto, const QByteArray& Mail) {
    events << "ReBuildIndex " + QString::fromLatin1(Konto + "/" + Mail);
  };
  MailKonten->Add()->SetID("K1");
  TMailKonten own;
  TMail* mail = own.Add()->Mails()->Add();
  mail->SetID("MAIL1");
  TOptions options;
  options.Assign(Options);
  const RequestCase cases[] = {
      {"TakeOptions", msTakeOptions, {}, {}, options.SaveToString(), "ChangeWatchManagerOptions"},
      {"RestartService", msRestartService, {}, {}, {}, "RestartService"},
      {"NewMail", msUpdateMail, "K1", "MAIL1", mail->SaveToString(), "CheckMailMessages"},
      {"ReBuildIndex", msReBuildIndex, "K1", "MAIL1", {}, "ReBuildIndex K1/MAIL1"},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.Name);
    events.clear();
    SendRaw(c.Command, c.P1, c.P2, c.Data, UpdateActionChange);
    Sync();
    EXPECT_EQ(events, QStringList{QString::fromLatin1(c.Event)});
  }
  MyEventHandlerService->OnChangeWatchManagerOptions = nullptr;
  MyEventHandlerService->OnRestartService = nullptr;
  MyEventHandlerService->OnCheckMailMessages = nullptr;
  MyEventHandlerService->OnReBuildIndex = nullptr;
}

TEST_F(ViewerCommandsTest, DeletingAWorkstationClosesItsConnections) {
  RawPeer other(Port, "0A0B0C0D0E07", true, false);
  ASSERT_TRUE(other.LogIn());
  TTCPClient* row = TCPClients->Add();
  row->ArbeitsplatzName = "Platz";
  row->IdentityID = "RAWPEER";
  const QByteArray record = row->SaveToString();
  bool closed = false;
  QObject::connect(&other.Socket, &QAbstractSocket::disconnected, [&] { closed = true; });

  LogCapture log;
  SendRaw(msDeleteTCPClient, {}, {}, record);
  EXPECT_TRUE(waitFor([&] { return closed; }, Wait));
  EXPECT_EQ(TCPClients->Count(), 0);
  EXPECT_EQ(log.Count(QStringLiteral("TMessageHandler.DeleteTCPClient disconnect RAWPEER")), 1);
  EXPECT_TRUE(Viewer->LoggedIn());

  SendRaw(msDeleteTCPClient, {}, {}, record);
  Sync();
  EXPECT_EQ(log.Count(QStringLiteral("TMessageHandler.DeleteTCPClient... IdentityID RAWPEER not found!")), 1);
}

struct IndexCase {
  const char* Name;
  const char* Konto;
  const char* Position;
  const char* Order;
  const char* Line;
};

TEST_F(ViewerCommandsTest, AccountIndexMovesTheAccountAndAnythingButANumberMeansTheTop) {
  const IndexCase cases[] = {
      {"ToTheTop", "C", "0", "C,A,B", nullptr},
      {"ToTheEnd", "A", "2", "B,C,A", nullptr},
      {"NotANumber", "B", "zwei", "B,A,C", nullptr},
      {"OutsideTheTable", "B", "3", "A,B,C", "TMessageHandler.InterpretMessage... "},
      {"UnknownAccount", "X", "0", "A,B,C", "msUpdateMailKontoIndex... MailKonto-ID X ist unbekannt!"},
  };
  for (const IndexCase& c : cases) {
    SCOPED_TRACE(c.Name);
    MailKonten->Clear();
    for (const char* id : {"A", "B", "C"}) MailKonten->Add()->SetID(id);
    LogCapture log;
    SendRaw(msUpdateMailKontoIndex, c.Konto, c.Position);
    Sync();
    EXPECT_EQ(IDs(*MailKonten), c.Order);
    if (c.Line) {
      EXPECT_EQ(log.CountPrefix(QString::fromUtf8(c.Line)), 1);
    }
  }
  // The client's own call sends the position the account has in its list.
  TMailKonten own;
  for (const char* id : {"A", "B", "C"}) own.Add()->SetID(id);
  own.Move(2, 1);
  Viewer->SendMailKontoIndexToService(static_cast<TMailKonto*>(own.Items(1)), 1);
  Sync();
  EXPECT_EQ(IDs(*MailKonten), "A,C,B");
}

TEST_F(ViewerCommandsTest, LocalFoldersReplaceTheAccountsTree) {
  TMailKonto* konto = MailKonten->Add();
  konto->SetID("K1");
  TMailKonten own;
  TMailKonto* sent = own.Add();
  sent->SetID("K1");
  for (const char* id : {"F1", "F2"}) {
    TLocalFolders tree;
    TLocalFolder* folder = tree.Add();
    folder->SetID(id);
    folder->SetName(QStringLiteral("Eingang ") + QLatin1String(id));
    folder->LocalFolders()->Add()->SetID(QByteArray(id) + "-SUB");
    Viewer->SendLocalFoldersToService(sent, &tree);
    Sync();
    ASSERT_EQ(IDs(*konto->LocalFolders()), id);
    TLocalFolder* taken = konto->LocalFolders()->GetItem(0);
    EXPECT_EQ(taken->Name(), QStringLiteral("Eingang ") + QLatin1String(id));
    EXPECT_EQ(IDs(*taken->LocalFolders()), QByteArray(id) + "-SUB");
  }
  LogCapture log;
  SendRaw(msUpdateLocalFolders, "K9", {}, konto->LocalFolders()->SaveToString());
  Sync();
  EXPECT_EQ(log.Count(QStringLiteral("msUpdateLocalFolderIndex... MailKonto-ID K9 ist unbekannt!")), 1);
}

TEST_F(ViewerCommandsTest, TableRequestsAreAnsweredForTheLinkTableOnly) {
  MailServerSockets->Add()->SetID("LINK1");
  LogCapture log;
  const Got* links = ReplyTo(SendRaw(msGetTableData, "mailserversockets"));
  ASSERT_TRUE(links);
  EXPECT_EQ(links->Command, msTakeTableData);
  EXPECT_EQ(links->P1, "mailserversockets");
  TMailServerSockets copy;
  ASSERT_TRUE(copy.LoadFromString(links->Data));
  EXPECT_EQ(IDs(copy), "LINK1");

  const Got* contacts = ReplyTo(SendRaw(msGetTableData, "Kontakte"));
  ASSERT_TRUE(contacts);
  EXPECT_EQ(contacts->Command, msTakeTableData);
  EXPECT_EQ(contacts->P1, "Kontakte");
  EXPECT_TRUE(contacts->Data.isEmpty());
  EXPECT_EQ(log.CountPrefix(QStringLiteral("TMessageHandler.GetTableDate...")), 1);
  EXPECT_EQ(log.Count(QStringLiteral("TMessageHandler.GetTableDate... Table Kontakte unknown!")), 1);
}

TEST_F(ViewerCommandsTest, ValuesLogAndOptionsAreAnsweredWithoutTheLoginValue) {
  const QByteArray loginValue = ServiceOptions->ServicePasswort();
  ASSERT_FALSE(loginValue.isEmpty());

  const Got* values = ReplyTo(SendRaw(msGetServiceValues, {}));
  ASSERT_TRUE(values);
  EXPECT_EQ(values->Command, msTakeServiceValues);
  TServiceValues v;
  ASSERT_TRUE(v.LoadFromString(values->Data));
  EXPECT_EQ(v.ClientsConnected, 1);
  EXPECT_TRUE(v.ServerPasswort.isEmpty());

  const Got* tageslog = ReplyTo(SendRaw(msGetTagesProtokoll, {}));
  ASSERT_TRUE(tageslog);
  EXPECT_EQ(tageslog->Command, msTakeTagesProtokoll);
  TTagesProtokoll t;
  EXPECT_TRUE(t.LoadFromString(tageslog->Data));

  const Got* options = ReplyTo(SendRaw(msGetServiceOptions, {}));
  ASSERT_TRUE(options);
  EXPECT_EQ(options->Command, msTakeServiceOptions);
  EXPECT_FALSE(options->Data.contains(loginValue));
  TServiceOptions o;
  ASSERT_TRUE(o.LoadFromString(options->Data));
  EXPECT_TRUE(o.ServicePasswort().isEmpty());
  EXPECT_EQ(o.MacAddress(), GetMacAddress());
}

TEST_F(ViewerCommandsTest, PushedServiceOptionsKeepTheServicesLoginValue) {
  const QByteArray loginValue = ServiceOptions->ServicePasswort();
  TServiceOptions pushed;
  pushed.Assign(ServiceOptions);
  pushed.SetDescription("Neue Beschreibung");
  for (const QByteArray& word : {QByteArray(), QByteArray("0123456789ABCDEF0123456789ABCDEF")}) {
    pushed.SetServicePasswort(word);
    SendRaw(msTakeServiceOptions, {}, {}, pushed.SaveToString());
    Sync();
    EXPECT_EQ(ServiceOptions->Description(), "Neue Beschreibung");
    EXPECT_EQ(ServiceOptions->ServicePasswort(), loginValue);
  }
  // The next viewer still logs in with the service's value.
  Viewer->DoDisconnect();
  ASSERT_TRUE(waitFor([&] { return Handler.Clients().empty(); }, Wait));
  TServiceConnector next;
  next.DoConnect("127.0.0.1", Port);
  EXPECT_TRUE(waitFor([&] { return next.LoggedIn(); }, Wait));
}

TEST_F(ViewerCommandsTest, ContactsAndCommandsWithoutAMeaningHereAreOnlyLogged) {
  LogCapture log;
  SendRaw(msUpdateKontakt, "KONTAKT1", {}, {}, UpdateActionChange);
  SendRaw(msUpdateTransaction, {});
  Sync();
  EXPECT_EQ(log.Count(QStringLiteral("Unbekanntes Command bei MessageTypeCommand (UpdateKontakt)!")), 1);
  EXPECT_EQ(log.Count(QStringLiteral("Unbekanntes Command bei MessageTypeCommand (UpdateTransaction)!")), 1);
  EXPECT_TRUE(Viewer->LoggedIn());
}

TEST_F(ViewerCommandsTest, PeersThatAreNoLoggedInViewerChangeNothing) {
  MailKonten->Add()->SetID("K1");
  TMailKonten own;
  TMailKonto* konto = own.Add();
  konto->SetID("K1");
  const QByteArray record = konto->SaveToString();

  // Another service that logged in: dropped without a word.
  RawPeer service(Port, "0A0B0C0D0E01", false, true);
  ASSERT_TRUE(service.LogIn());
  {
    LogCapture log;
    service.Send(MessageTypeCommand, msUpdateMailKonto, "K1", record);
    service.Send(MessageTypeCommand, msGetServiceValues);
    ASSERT_TRUE(service.Identify());
    EXPECT_EQ(IDs(*MailKonten), "K1");
    EXPECT_EQ(CountOf(service.Received, msTakeServiceValues), 0);
    for (const auto& e : log.Entries) EXPECT_EQ(e.first, ptSocket) << e.second.toStdString();
  }
  // A workstation that has not logged in.
  RawPeer early(Port, "0A0B0C0D0E02", true, false);
  ASSERT_TRUE(early.Identify());
  {
    LogCapture log;
    early.Send(MessageTypeCommand, msUpdateMailKonto, "K1", record);
    early.Send(MessageTypeHandshake, msHello);
    ASSERT_TRUE(early.Await(msAckHello));
    EXPECT_EQ(IDs(*MailKonten), "K1");
    EXPECT_EQ(log.Count(QStringLiteral("Platz 127.0.0.1 has bad State!")), 1);
  }
}

TEST_F(ViewerCommandsTest, EveryLoggedInViewerGetsOneLinkStateAndNoOtherPeerDoes) {
  RawPeer second(Port, "0A0B0C0D0E03", true, false);
  ASSERT_TRUE(second.LogIn());
  RawPeer service(Port, "0A0B0C0D0E04", false, true);
  ASSERT_TRUE(service.LogIn());
  RawPeer early(Port, "0A0B0C0D0E05", true, false);
  ASSERT_TRUE(early.Identify());

  TMailServerSockets links;
  TMailServerSocket* link = links.Add();
  link->SetID("LINK1");
  MyEventHandler->UpdateMailServerConnectionState(link, true);

  // Every peer's own round trip ends after anything the push sent it.
  Sync();
  second.Send(MessageTypeCommand, msGetServiceValues);
  ASSERT_TRUE(second.Await(msTakeServiceValues));
  ASSERT_TRUE(service.Identify());
  early.Send(MessageTypeHandshake, msHello);
  ASSERT_TRUE(early.Await(msAckHello));

  EXPECT_EQ(CountOf(Received, msUpdateMailServerSocketConnectionState), 1);
  ASSERT_EQ(CountOf(second.Received, msUpdateMailServerSocketConnectionState), 1);
  EXPECT_EQ(CountOf(service.Received, msUpdateMailServerSocketConnectionState), 0);
  EXPECT_EQ(CountOf(early.Received, msUpdateMailServerSocketConnectionState), 0);
  for (const Got& g : second.Received) {
    if (g.Command != msUpdateMailServerSocketConnectionState) continue;
    EXPECT_EQ(g.P1, "LINK1");
    EXPECT_EQ(g.P2, "True");
    EXPECT_EQ(g.UpdateAction, UpdateActionEmpty);
    TMailServerSockets copy;
    TMailServerSocket* record = copy.Add();
    ASSERT_TRUE(record->LoadFromString(g.Data));
    EXPECT_EQ(record->ID(), "LINK1");
  }
}

struct PushCase {
  const char* Name;
  std::function<void()> Raise;
  TMessageCommand Command;
  QByteArray P1, P2, P3;
  TUpdateAction UpdateAction;
};

TEST_F(ViewerCommandsTest, EngineEventsArePushedWithTheirParametersUntilUnbound) {
  RawPeer viewer(Port, "0A0B0C0D0E06", true, false);
  ASSERT_TRUE(viewer.LogIn());

  TMailServers servers;
  TMailServer* server = servers.Add();
  server->SetID("S1");
  TMailMessage* message = server->MailMessages()->Add();
  message->SetID("M1");
  message->SetMessageID("MSGID1");
  TMailMessageEvent* event = message->MailMessageEvents()->Add();
  event->SetID("E1");
  // The link server's copy of the message: same MessageID, an ID of its own.
  TMailMessages linkCopies;
  TMailMessage* linkCopy = linkCopies.Add();
  linkCopy->SetID("LINKCOPY");
  linkCopy->SetMessageID("MSGID1");
  TMailKonten konten;
  TMailKonto* konto = konten.Add();
  konto->SetID("K1");
  TMail* mail = konto->Mails()->Add();
  mail->SetID("MAIL1");
  mail->SetHasDocumentsScan(true);
  mail->SetIndexError("kaputt");
  TMailServerSockets links;
  TMailServerSocket* link = links.Add();
  link->SetID("LINK1");
  TSocketMessage refusal;
  refusal.Parameter1 = "Linkserver";
  refusal.Parameter2 = "Servername";
  quint32 size = 1234;
  quint32 position = 99;

  const PushCase cases[] = {
      {"MailMessage", [&] { MyEventHandler->SendMailMessageToView(mail, server, message, false); },
       msUpdateMailMessage, "S1", "M1", "MAIL1", UpdateActionChange},
      {"MailMessageEvent", [&] { MyEventHandler->SendMailMessageEventToView(server, message, event); },
       msUpdateMailMessageEvent, "S1", "M1", "E1", UpdateActionChange},
      {"NotConnected", [&] { MyEventHandler->NotConnectedMailMessage(server, linkCopy); },
       msNotConnectedMailMessage, "S1", "M1", "", UpdateActionEmpty},
      {"NotFound", [&] { MyEventHandler->SendMailMessageNotFoundToView(message); }, msNotFoundMailMessage,
       "MSGID1", "", "", UpdateActionEmpty},
      {"DocumentScan", [&] { MyEventHandler->SendHasDocumentScanToView(nullptr, konto, mail); },
       msHasDocumentScan, "K1", "MAIL1", "True", UpdateActionEmpty},
      {"IndexError", [&] { MyEventHandler->SendIndexErrorView(nullptr, konto, mail); }, msIndexError, "K1",
       "MAIL1", "kaputt", UpdateActionEmpty},
      {"ToMuchParticipants", [&] { MyEventHandler->SendToMuchParticipantToViewer(link, &refusal); },
       msToMuchParticipants, "Linkserver", "Servername", "LINK1", UpdateActionChange},
      {"UnknownParticipant", [&] { MyEventHandler->SendUnknownParticipantToViewer(link, &refusal); },
       msUnknownParticipant, "Linkserver", "Servername", "LINK1", UpdateActionChange},
      {"LinkState", [&] { MyEventHandler->UpdateMailServerConnectionState(link, false); },
       msUpdateMailServerSocketConnectionState, "LINK1", "False", "", UpdateActionEmpty},
      {"ReadBytesStart", [&] { MyEventHandlerService->ReadBytesStart(nullptr, size); }, msReadBytesStart,
       "1234", "", "", UpdateActionEmpty},
      {"ReadBytesRead", [&] { MyEventHandlerService->ReadBytesRead(nullptr, position); }, msReadBytesRead,
       "99", "", "", UpdateActionEmpty},
      {"ReadBytesEnd", [&] { MyEventHandlerService->ReadBytesEnd(nullptr); }, msReadBytesEnd, "", "", "",
       UpdateActionEmpty},
  };
  for (const PushCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const size_t before = viewer.Received.size();
    c.Raise();
    ASSERT_TRUE(waitFor([&] { return viewer.Received.size() > before; }, Wait));
    const Got& g = viewer.Received.back();
    EXPECT_EQ(g.Command, c.Command);
    EXPECT_EQ(g.P1, c.P1);
    EXPECT_EQ(g.P2, c.P2);
    EXPECT_EQ(g.P3, c.P3);
    EXPECT_EQ(g.UpdateAction, c.UpdateAction);
  }

  Handler.UnbindHubs();
  const size_t before = viewer.Received.size();
  for (const PushCase& c : cases) c.Raise();
  viewer.Send(MessageTypeCommand, msGetServiceValues);
  ASSERT_TRUE(viewer.Await(msTakeServiceValues));
  EXPECT_EQ(viewer.Received.size(), before + 1);
}

}  // namespace
