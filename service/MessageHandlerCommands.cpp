// The command half of the service's listener: what a logged-in viewer's records and
// requests do to the service's tables and settings, and the messages the service pushes to
// the viewers when the engine reports a change.
#include <QSslSocket>
#include <exception>

#include "JunkItemsUtils.h"
#include "KalenderUtils.h"
#include "KategorienUtils.h"
#include "KontakteTblUtils.h"
#include "LocalFolderUtils.h"
#include "LoggerUtils.h"
#include "MailKontenTblUtils.h"
#include "MailServerSocketUtils.h"
#include "MailServerTblUtils.h"
#include "MessageHandlerLog.h"
#include "MessageHandlerUtils.h"
#include "MyEventHandlerServiceUtils.h"
#include "MyEventHandlerUtils.h"
#include "OptionsUtils.h"
#include "ProtocolUtils.h"
#include "ServiceOptionsUtils.h"
#include "ServiceValuesUtils.h"
#include "TCPClientUtils.h"
#include "TagesProtokollTbl.h"
#include "TermineTblUtils.h"

namespace {

using messagehandler::Latin;
using messagehandler::Log;

QByteArray BoolText(bool Value) {
  return Value ? QByteArrayLiteral("True") : QByteArrayLiteral("False");
}

// A parent record the command refers to is missing: one line, and the command does nothing.
void LogUnknown(const QString& What, const QByteArray& ID) {
  Log(ptError, What + Latin(ID) + QStringLiteral(" ist unbekannt!"));
}

// Runs Body and turns a std::exception into one log line headed by Name, so a failed push ends
// here and does not unwind into the engine code that raised the event. Other exception types pass
// through.
template <class F>
void Guarded(const QString& Name, F&& Body) {
  try {
    Body();
  } catch (const std::exception& e) {
    Log(ptError, Name + QStringLiteral("... ") + QString::fromLocal8Bit(e.what()));
  }
}

// A change merges Data into the table by the record's ID; any other action deletes the item
// with ID.
void UpdateTable(TVisibleCollection* Table, const TSocketMessage& Message, const QByteArray& ID) {
  if (!Table) return;
  // The test is against Change alone, so an empty action deletes just as an explicit delete does.
  // ID matters in this branch only; a change ignores it.
  if (Message.UpdateAction != UpdateActionChange) {
    Table->DeleteItem(ID);
    return;
  }
  bool added = false;
  if (!Table->MergeBytes(Message.Data, added))
    Log(ptError, QStringLiteral("TMessageHandler.InterpretMessage... ") +
                     MessageCommandName(Message.Command) + QStringLiteral(": Datensatz nicht lesbar"));
}

TMailKonto* MailKontoOfID(const QByteArray& ID) {
  return MailKonten->MailKontoOfID(ID);
}

}  // namespace

// Carries out one command message: login check, kind of client, the OnCommand hook, then the
// switch. Apart from the link removal in msUpdateMailServer, exceptions are not caught here. The
// caller, InterpretMessage, logs them, and steps a command has already taken stay in effect.
void TMessageHandler::HandleCommand(TTCPClientItemEx* Client, TSocketMessage& SocketMessage) {
  if (!IsLinkLoggedIn(Client->HandshakeState())) {
    Log(ptError, Client->DisplayString() + QStringLiteral(" has bad State!"));
    return;
  }
  // IsViewer and IsService were copied from the partner's msMyProperties message during the
  // handshake. A client that claimed neither is logged; in both cases OnCommand is not called and
  // no table is touched.
  if (!Client->IsViewer) {
    // Another service has nothing to tell this one.
    if (!Client->IsService)
      Log(ptError,
          QStringLiteral("TMessageHandler.InterpretMessage... unbekannter Client, not View, not Service!"));
    return;
  }
  // The hook runs before the command takes effect and gets the message by reference. The names m,
  // p1 and p2 refer to that same object, so whatever the hook changes in it is what the switch
  // acts on.
  if (OnCommand) OnCommand(Client, SocketMessage);

  const TSocketMessage& m = SocketMessage;
  const QByteArray& p1 = m.Parameter1;
  const QByteArray& p2 = m.Parameter2;
  // Must stay the same test as in UpdateTable. If the two drifted apart, a server's link could be
  // dropped for a row that is then merged instead of deleted.
  const bool deleting = m.UpdateAction != UpdateActionChange;
  // Passing &m makes CreateSocketMessage copy the request's MessageID into the answer, which ties
  // the two together. The answer goes to the requesting client alone, not to other viewers.
  auto reply = [&](TMessageCommand Command, const QByteArray& Parameter1, const QByteArray& Data) {
    auto answer = CreateSocketMessage(&m, MessageTypeCommand, Command, Parameter1, {}, {}, {}, Data);
    Client->SendString(*answer);
  };

  switch (m.Command) {
    case msTakeOptions: {
      // Decoded into a local object first: if the record cannot be read, the case ends before
      // Assign and the running options stay as they were.
      TOptions received;
      if (!received.LoadFromString(m.Data)) {
        Log(ptError,
            QStringLiteral("TMessageHandler.InterpretMessage... TakeOptions: Datensatz nicht lesbar"));
        break;
      }
      Options->Assign(&received);
      MyEventHandlerService->ChangeWatchManagerOptions(nullptr);
      break;
    }
    case msRestartService:
      MyEventHandlerService->RestartService(nullptr);
      break;
    case msGetServiceOptions: {
      ServiceOptions->UpdateProperties();
      // The login value stays with the service.
      TServiceOptions copy;
      copy.Assign(ServiceOptions);
      // Cleared in the copy, not in ServiceOptions. HandleHandshake falls back on the live value
      // when LoginValue is empty, so blanking that one would change what later logins are compared
      // with.
      copy.SetServicePasswort(QByteArray());
      reply(msTakeServiceOptions, {}, copy.SaveToString());
      break;
    }
    case msTakeServiceOptions: {
      TServiceOptions received;
      if (!received.LoadFromString(m.Data)) {
        Log(ptError,
            QStringLiteral("TMessageHandler.InterpretMessage... TakeServiceOptions: Datensatz nicht lesbar"));
        break;
      }
      // A viewer never learns the login value, so what it sends back cannot replace it.
      const QByteArray loginValue = ServiceOptions->ServicePasswort();
      ServiceOptions->Assign(&received);
      ServiceOptions->SetServicePasswort(loginValue);
      break;
    }
    case msDeleteTCPClient:
      DeleteTCPClient(m);
      break;
    case msSaveLogger:
      Logger->SaveToFile();
      break;
    case msGetTableData:
      Log(ptInfo, QStringLiteral("msGetTableData: ") + Latin(p1));
      // An unknown table name is still answered: GetTableData logs it and returns an empty array,
      // so the viewer gets its table name back without data.
      reply(msTakeTableData, p1, GetTableData(p1));
      break;
    case msGetServiceValues:
      // Unlike the options case, this one works on the shared object itself, so the clearing has
      // to stand between the update and SaveToString. The count leaves out connections already
      // marked as disconnecting.
      ServiceValues->UpdateValues(ConnectedCount());
      ServiceValues->ServerPasswort.clear();
      reply(msTakeServiceValues, {}, ServiceValues->SaveToString());
      break;
    case msGetTagesProtokoll:
      TagesProtokoll->Update();
      reply(msTakeTagesProtokoll, {}, TagesProtokoll->SaveToString());
      break;
    case msUpdateMailServer:
      if (deleting) {
        // The link to a server that goes away goes first; its failure does not keep the server.
        try {
          // The lookup may give null. A link is then still found by its own server ID, compared
          // without regard to case.
          TMailServer* server = MailServers->MailServerOfID(p1);
          for (int i = MailServerSockets->Count() - 1; i >= 0; --i) {
            TMailServerSocket* link = MailServerSockets->GetItem(i);
            if ((server && link->MailServer == server) ||
                link->MailServerID().compare(p1, Qt::CaseInsensitive) == 0) {
              // Both steps come before UpdateTable deletes the row that link->MailServer may point
              // to. The search runs from the end and stops at the first match, so one command
              // removes at most one link and the index is not used after the list has shrunk.
              link->DoDisconnect();
              MailServerSockets->Delete(i);
              break;
            }
          }
        } catch (const std::exception&) {
        }
      }
      UpdateTable(MailServers, m, p1);
      break;
    case msUpdateMailMessage: {
      TMailServer* server = MailServers->MailServerOfID(p1);
      if (!server) {
        LogUnknown(QStringLiteral("msUpdateMailMessage... MailServer-ID "), p1);
        break;
      }
      // Has to run before UpdateTable, because it reads the message that UpdateTable then deletes.
      // A message not found is logged, yet the delete below is still attempted. One from another
      // identity gets no entry in DeleteItems.
      if (deleting) {
        TMailMessage* message = server->MailMessages()->MailMessageOfID(p2);
        if (!message) {
          LogUnknown(QStringLiteral("msUpdateMailMessage... MailMessage-ID "), p2);
        } else if (message->FromIdentityID() == ServiceOptions->IdentityID()) {
          // Our own message: the link server must learn that it is withdrawn.
          server->DeleteItems()->Add()->SetMessageID(Latin(message->MessageID()));
          Log(ptInfo, QStringLiteral("msUpdateMailMessage... MessageID ") + Latin(message->MessageID()) +
                          QStringLiteral(" wurde in Lösch-Liste aufgenommen"));
        }
      }
      UpdateTable(server->MailMessages(), m, p2);
      break;
    }
    case msUpdateMail: {
      TMailKonto* konto = MailKontoOfID(p1);
      if (!konto) {
        LogUnknown(QStringLiteral("msUpdatePop3Mail... MailKonto-ID "), p1);
        break;
      }
      UpdateTable(konto->Mails(), m, p2);
      if (!deleting) MyEventHandlerService->CheckMailMessages(nullptr);
      break;
    }
    case msUpdateMailKonto:
      UpdateTable(MailKonten, m, p1);
      break;
    case msUpdateKategorie:
      UpdateTable(Kategorien, m, p1);
      break;
    case msUpdateKontaktGruppe:
      UpdateTable(KontaktGruppen, m, p1);
      break;
    case msUpdateDateItemsGroup:
      UpdateTable(&Kalender->DateItemsGroups(), m, p1);
      break;
    case msUpdateDateItem: {
      TDateItemsGroup* group = Kalender->DateItemsGroups().DateItemsGroupOfID(p1);
      if (!group) {
        LogUnknown(QStringLiteral("msUpdateDateItem... DateItemsGroup-ID "), p1);
        break;
      }
      UpdateTable(&group->DateItems(), m, p2);
      break;
    }
    case msUpdateMailKontoIndex: {
      TMailKonto* konto = MailKontoOfID(p1);
      if (!konto) {
        LogUnknown(QStringLiteral("msUpdateMailKontoIndex... MailKonto-ID "), p1);
        break;
      }
      // Text that is not a number counts as position 0 and is no error. With three accounts, "2"
      // moves the account to the end, "3" and "-1" fail the range check, and "abc" moves it to the
      // front.
      bool number = false;
      int position = p2.trimmed().toInt(&number);
      if (!number) position = 0;
      if (position < 0 || position >= MailKonten->Count()) {
        Log(ptError,
            QStringLiteral("TMessageHandler.InterpretMessage... Listenindex überschreitet das Maximum (") +
                QString::number(position) + u')');
        break;
      }
      MailKonten->Move(konto->Index(), position);
      MailKonten->Change();
      break;
    }
    case msUpdateLocalFolders: {
      TMailKonto* konto = MailKontoOfID(p1);
      if (!konto) {
        LogUnknown(QStringLiteral("msUpdateLocalFolderIndex... MailKonto-ID "), p1);
        break;
      }
      // The whole list is handed to Assign, not merged record by record as in UpdateTable, and
      // UpdateAction plays no part. An unreadable record leaves the account's folders alone.
      TLocalFolders received;
      if (!received.LoadFromString(m.Data)) {
        Log(ptError,
            QStringLiteral("TMessageHandler.InterpretMessage... UpdateLocalFolders: Datensatz nicht lesbar"));
        break;
      }
      konto->LocalFolders()->Assign(&received);
      konto->LocalFolders()->Change();
      break;
    }
    case msReBuildIndex:
      MyEventHandlerService->ReBuildIndex(nullptr, p1, p2);
      break;
    case msUpdateJunkItem:
      UpdateTable(JunkItems, m, p1);
      break;
    default:
      // Contacts among them: the service reads them from their file only.
      Log(ptError, QStringLiteral("Unbekanntes Command bei MessageTypeCommand (") +
                       MessageCommandName(m.Command) + QStringLiteral(")!"));
      break;
  }
}

QByteArray TMessageHandler::GetTableData(const QByteArray& TableName) {
  if (Latin(TableName).compare(QLatin1String(LinkTableMailServerSockets), Qt::CaseInsensitive) == 0)
    return MailServerSockets->SaveToString();
  Log(ptError, QStringLiteral("TMessageHandler.GetTableDate... Table ") + Latin(TableName) +
                   QStringLiteral(" unknown!"));
  return QByteArray();
}

void TMessageHandler::DeleteTCPClient(const TSocketMessage& SocketMessage) {
  // The viewer sends a whole client record, but only its IdentityID is used, as the search key.
  // The record belongs to this local collection and does not enter TCPClients.
  TTCPClients received;
  TTCPClient* wanted = received.Add();
  wanted->LoadFromString(SocketMessage.Data);
  const QByteArray identity = wanted->IdentityID;
  TTCPClient* row = TCPClients->TTCPClientOfIdentityID(identity);
  if (!row) {
    Log(ptError, QStringLiteral("TMessageHandler.DeleteTCPClient... IdentityID ") + Latin(identity) +
                     QStringLiteral(" not found!"));
    return;
  }
  // There is no break, so several connections with this identity are all closed. Close does not
  // take entries out of FClients; that happens later, from the timer set in ClientDisconnect, so
  // the loop can go on over the same list.
  for (const auto& c : FClients) {
    if (c->IsDisconnecting || c->IdentityID != identity) continue;
    Log(ptSocket, QStringLiteral("TMessageHandler.DeleteTCPClient disconnect ") + Latin(identity));
    c->Close();
  }
  TCPClients->Delete(row->Index());
}

// ---------------------------------------------------------------------------------------
// Pushes

std::vector<TTCPClientItemEx*> TMessageHandler::Viewers() const {
  // The result is a snapshot of borrowed pointers. FClients owns the objects and RemoveClient
  // destroys them in a later turn of the event loop, so a caller may send to them at once but must
  // not store them.
  std::vector<TTCPClientItemEx*> viewers;
  for (const auto& c : FClients)
    if (c->AcceptsCommands() && !c->Closed() && !c->IsDisconnecting) viewers.push_back(c.get());
  return viewers;
}

// The null request means that no MessageID is taken over. Each viewer gets a newly built message
// because SendString writes that connection's own counter into it. With three viewers a non-empty
// Line is logged three times, with none not at all.
void TMessageHandler::Push(TMessageCommand Command, const QByteArray& Parameter1,
                           const QByteArray& Parameter2, const QByteArray& Parameter3, const QByteArray& Data,
                           TUpdateAction UpdateAction, const QString& Line) {
  for (TTCPClientItemEx* viewer : Viewers()) {
    auto message = CreateSocketMessage(nullptr, MessageTypeCommand, Command, Parameter1, Parameter2,
                                       Parameter3, {}, Data, UpdateAction);
    viewer->SendString(*message);
    if (!Line.isEmpty()) Log(ptInfo, Line);
  }
}

// Mail may be null, and Parameter3 is then empty; without a server or a message nothing is sent. A
// delete still carries the full record in Data, so the action alone tells it from a change.
void TMessageHandler::SendMailMessageToView(TMail* Mail, TMailServer* MailServer, TMailMessage* MailMessage,
                                            bool Delete) {
  Guarded(QStringLiteral("TMessageHandler.SendMailMessageToView"), [&] {
    if (!MailServer || !MailMessage) return;
    Push(msUpdateMailMessage, MailServer->ID(), MailMessage->ID(), Mail ? Mail->ID() : QByteArray(),
         MailMessage->SaveToString(), ChangeOrDelete(Delete),
         QStringLiteral("TMessageHandler.SendMailMessageToView... send MailMessage to Viewer... ") +
             Latin(MailMessage->MessageID()));
  });
}

void TMessageHandler::SendMailMessageEventToView(TMailServer* MailServer, TMailMessage* MailMessage,
                                                 TMailMessageEvent* MailMessageEvent) {
  Guarded(QStringLiteral("TMessageHandler.SendMailMessageEventToView"), [&] {
    if (!MailServer || !MailMessage || !MailMessageEvent) return;
    Push(msUpdateMailMessageEvent, MailServer->ID(), MailMessage->ID(), MailMessageEvent->ID(),
         MailMessageEvent->SaveToString(), UpdateActionChange,
         QStringLiteral("TMessageHandler.SendMailMessageEventToView..."));
  });
}

void TMessageHandler::SendNotConnectedMailMessageToView(TMailServer* MailServer, TMailMessage* MailMessage) {
  Guarded(QStringLiteral("TMessageHandler.SendNotConnectedMailMessageToView"), [&] {
    if (!MailServer || !MailMessage) return;
    // When the event comes through the hub, MailMessage is the service's own row, which the
    // handler in BindHubs has looked up, so the ID sent here is the one from the service's table.
    Push(msNotConnectedMailMessage, MailServer->ID(), MailMessage->ID(), {}, MailMessage->SaveToString(),
         UpdateActionEmpty,
         QStringLiteral("TMessageHandler.SendNotConnectedMailMessageToView... ") +
             Latin(MailMessage->MessageID()));
  });
}

void TMessageHandler::SendMailMessageNotFoundToView(TMailMessage* MailMessage) {
  Guarded(QStringLiteral("TMessageHandler.SendMailMessageNotFoundToView"), [&] {
    if (!MailMessage) return;
    Push(msNotFoundMailMessage, MailMessage->MessageID(), {}, {}, MailMessage->SaveToString(),
         UpdateActionEmpty,
         QStringLiteral("TMessageHandler.SendMailMessageNotFoundToView... ") +
             Latin(MailMessage->MessageID()));
  });
}

void TMessageHandler::SendHasDocumentScanToView(TMailKonto* MailKonto, TMail* Mail) {
  Guarded(QStringLiteral("TMessageHandler.SendHasDocumentScanToView"), [&] {
    if (!MailKonto || !Mail) return;
    Push(msHasDocumentScan, MailKonto->ID(), Mail->ID(), BoolText(Mail->HasDocumentsScan()), {},
         UpdateActionEmpty, QStringLiteral("TMessageHandler.SendHasDocumentScanToView..."));
  });
}

void TMessageHandler::SendIndexErrorView(TMailKonto* MailKonto, TMail* Mail) {
  Guarded(QStringLiteral("TMessageHandler.SendIndexErrorView"), [&] {
    if (!MailKonto || !Mail) return;
    Push(msIndexError, MailKonto->ID(), Mail->ID(), Mail->IndexError(), {}, UpdateActionEmpty,
         QStringLiteral("TMessageHandler.SendIndexErrorView..."));
  });
}

// Forwards the parameters and Data of the given message and adds the link's ID as Parameter3. It
// catches nothing itself, so both callers wrap it in Guarded. The null check must stay ahead of
// the log line, which already reads the message.
void TMessageHandler::SendParticipantToViewer(TMessageCommand Command, const QString& What,
                                              const QByteArray& MailServerSocketID,
                                              const TSocketMessage* FromSocketmessage) {
  if (!FromSocketmessage) return;
  const QString line = QStringLiteral("send \"") + What + QStringLiteral("\" to Viewer, ") +
                       Latin(FromSocketmessage->Parameter1) + u'/' + Latin(FromSocketmessage->Parameter2);
  const std::vector<TTCPClientItemEx*> viewers = Viewers();
  // Goes from the end of the list: with viewers accepted in the order A, B, C, C is told first.
  // Push sends in the opposite order.
  for (auto it = viewers.rbegin(); it != viewers.rend(); ++it) {
    auto message = CreateSocketMessage(nullptr, MessageTypeCommand, Command, FromSocketmessage->Parameter1,
                                       FromSocketmessage->Parameter2, MailServerSocketID, {},
                                       FromSocketmessage->Data, UpdateActionChange);
    (*it)->SendString(*message);
    Log(ptInfo, line);
  }
}

void TMessageHandler::SendToMuchParticipantToViewer(const QByteArray& MailServerSocketID,
                                                    const TSocketMessage* FromSocketmessage) {
  Guarded(QStringLiteral("TMessageHandler.SendToMuchParticipantToViewer"), [&] {
    SendParticipantToViewer(msToMuchParticipants, QStringLiteral("to much Participants"), MailServerSocketID,
                            FromSocketmessage);
  });
}

void TMessageHandler::SendUnknownParticipantToViewer(const QByteArray& MailServerSocketID,
                                                     const TSocketMessage* FromSocketmessage) {
  Guarded(QStringLiteral("TMessageHandler.SendUnknownParticipantToViewer"), [&] {
    SendParticipantToViewer(msUnknownParticipant, QStringLiteral("unknown Participant"), MailServerSocketID,
                            FromSocketmessage);
  });
}

void TMessageHandler::SendMailServerConnectionState(TMailServerSocket* MailServerSocket, bool Connected) {
  Guarded(QStringLiteral("TMessageHandler.SendMailServerConnectionState"), [&] {
    if (!MailServerSocket) return;
    Push(
        msUpdateMailServerSocketConnectionState, MailServerSocket->ID(), BoolText(Connected), {},
        MailServerSocket->SaveToString(), UpdateActionEmpty,
        QStringLiteral("send MailServerSocketConnectionState to Viewer... ") + Latin(MailServerSocket->ID()));
  });
}

// The three read-progress pushes pass no log line, so a long transfer does not add an entry for
// each step. Numbers travel as decimal text in Parameter1.
void TMessageHandler::OnReadBytesStart(quint32 BufferSize) {
  Guarded(QStringLiteral("TMessageHandler.OnReadBytesStart"),
          [&] { Push(msReadBytesStart, QByteArray::number(BufferSize), {}, {}, {}, UpdateActionEmpty); });
}

void TMessageHandler::OnReadBytesRead(quint32 Position) {
  Guarded(QStringLiteral("TMessageHandler.OnReadBytesRead"),
          [&] { Push(msReadBytesRead, QByteArray::number(Position), {}, {}, {}, UpdateActionEmpty); });
}

void TMessageHandler::OnReadBytesEnd() {
  Guarded(QStringLiteral("TMessageHandler.OnReadBytesEnd"),
          [&] { Push(msReadBytesEnd, {}, {}, {}, {}, UpdateActionEmpty); });
}

// ---------------------------------------------------------------------------------------
// Hub events

void TMessageHandler::BindHubs() {
  // The handlers below capture this, so they must be gone before the object is. The destructor
  // calls UnbindHubs, which acts only when this flag is set. A handler added here needs its
  // counterpart there, or the hub could call into a destroyed object.
  FHubsBound = true;
  MyEventHandler->OnSendMailMessageToView = [this](TMail* Mail, TMailServer* MailServer,
                                                   TMailMessage* MailMessage, bool Delete) {
    SendMailMessageToView(Mail, MailServer, MailMessage, Delete);
  };
  MyEventHandler->OnSendMailMessageEventToView = [this](TMailServer* MailServer, TMailMessage* MailMessage,
                                                        TMailMessageEvent* MailMessageEvent) {
    SendMailMessageEventToView(MailServer, MailMessage, MailMessageEvent);
  };
  // The sender is the link connection that met the refusal.
  MyEventHandler->OnSendToMuchParticipantToViewer = [this](TPersistent* Sender, TSocketMessage* Message) {
    // A sender that is null or of another type gives a null link; the notice is still sent, with
    // an empty link ID.
    auto* link = dynamic_cast<TMailServerSocket*>(Sender);
    SendToMuchParticipantToViewer(link ? link->ID() : QByteArray(), Message);
  };
  MyEventHandler->OnSendUnknownParticipantToViewer = [this](TPersistent* Sender, TSocketMessage* Message) {
    auto* link = dynamic_cast<TMailServerSocket*>(Sender);
    SendUnknownParticipantToViewer(link ? link->ID() : QByteArray(), Message);
  };
  MyEventHandler->OnUpdateMailServerConnectionState = [this](TMailServerSocket* MailServerSocket,
                                                             bool Connected) {
    SendMailServerConnectionState(MailServerSocket, Connected);
  };
  // The link server's copy names the message; the viewers get the service's own.
  MyEventHandler->OnNotConnectedMailMessage = [this](TMailServer* MailServer, TMailMessage* MailMessage) {
    if (!MailServer || !MailMessage) return;
    // Matched by MessageID, not by ID. If the service holds no such message, the viewers are told
    // nothing and nothing is logged.
    TMailMessage* own = MailServer->MailMessages()->MailMessageOfMessageID(MailMessage->MessageID());
    if (own) SendNotConnectedMailMessageToView(MailServer, own);
  };
  MyEventHandler->OnSendHasDocumentScanToView = [this](TPersistent*, TMailKonto* MailKonto, TMail* Mail) {
    SendHasDocumentScanToView(MailKonto, Mail);
  };
  MyEventHandler->OnSendIndexErrorView = [this](TPersistent*, TMailKonto* MailKonto, TMail* Mail) {
    SendIndexErrorView(MailKonto, Mail);
  };
  MyEventHandler->OnSendMailMessageNotFoundToView = [this](TMailMessage* MailMessage) {
    SendMailMessageNotFoundToView(MailMessage);
  };
  MyEventHandlerService->OnReadBytesStart = [this](TSocketRW*, quint32& BufferSize) {
    OnReadBytesStart(BufferSize);
  };
  MyEventHandlerService->OnReadBytesRead = [this](TSocketRW*, quint32& Position) {
    OnReadBytesRead(Position);
  };
  MyEventHandlerService->OnReadBytesEnd = [this](TPersistent*) { OnReadBytesEnd(); };
}

void TMessageHandler::UnbindHubs() {
  // Makes a second call do nothing and keeps an instance that did not bind from clearing handlers
  // that are not its own.
  if (!FHubsBound) return;
  FHubsBound = false;
  MyEventHandler->OnSendMailMessageToView = nullptr;
  MyEventHandler->OnSendMailMessageEventToView = nullptr;
  MyEventHandler->OnSendToMuchParticipantToViewer = nullptr;
  MyEventHandler->OnSendUnknownParticipantToViewer = nullptr;
  MyEventHandler->OnUpdateMailServerConnectionState = nullptr;
  MyEventHandler->OnNotConnectedMailMessage = nullptr;
  MyEventHandler->OnSendHasDocumentScanToView = nullptr;
  MyEventHandler->OnSendIndexErrorView = nullptr;
  MyEventHandler->OnSendMailMessageNotFoundToView = nullptr;
  MyEventHandlerService->OnReadBytesStart = nullptr;
  MyEventHandlerService->OnReadBytesRead = nullptr;
  MyEventHandlerService->OnReadBytesEnd = nullptr;
}
