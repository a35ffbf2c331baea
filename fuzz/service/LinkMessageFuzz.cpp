// The handlers of the link messages with the real record classes: the first byte picks the
// end that listens (the service's listener for a client program, the client's connector to
// the service, or the service's link to a remote mail server), the rest is the byte stream
// the other end sends (frames "<length>;<message>"), cut into random pieces and decoded by
// the end's own frame reader. Every input starts from the same tables (LinkWorld.h).
// Besides crashes and hangs it fails when
// - the service takes a login without the login value, or a command of a connection that
//   has not logged in as a viewer reaches its command handling, or it answers one;
// - the service's login value leaves it in a reply;
// - a command reaches the client or the mail-server link before its login was accepted and
//   changes any of the tables.
#include <QDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "../../client/shell/ServiceConnectorUtils.h"
#include "FuzzSupport.h"
#include "LinkWorld.h"
#include "MessageHandlerUtils.h"
#include "ServiceLinkUtils.h"
#include "ServiceOptionsUtils.h"
#include "ServiceValuesUtils.h"
#include "SocketRWUtils.h"
#include "TagesProtokollTbl.h"

namespace {

TMessageHandler* Handler = nullptr;
TServiceConnector* Connector = nullptr;
QString ImportFolder;
// The settings records as they were after start-up; a handler may change them.
QByteArray SavedOptions, SavedServiceOptions, SavedServiceValues, SavedTagesProtokoll;

void ResetWorld() {
  Options->LoadFromString(SavedOptions);
  ServiceOptions->LoadFromString(SavedServiceOptions);
  ServiceOptions->SetServicePasswort(linkworld::LoginValue);
  ServiceValues->LoadFromString(SavedServiceValues);
  TagesProtokoll->LoadFromString(SavedTagesProtokoll);
  linkworld::Build();
  MailServerSockets->ImportFolder = ImportFolder;
}

// What a command may change on an end that is not logged in (the link table holds the
// link's own handshake state, which a refusal resets).
QByteArray Tables(bool WithLinks) {
  QByteArray all = MailServers->SaveToString() + MailKonten->SaveToString();
  if (WithLinks)
    all += MailServerSockets->SaveToString() + ServiceOptions->SaveToString() +
           ServiceValues->SaveToString() + TagesProtokoll->SaveToString();
  return all;
}

bool IsCommand(const QByteArray& Payload, TSocketMessage& Message) {
  return Message.LoadFromString(Payload) && Message.MessageType == MessageTypeCommand;
}

void FeedService(const QList<QByteArray>& Pieces) {
  TTCPClientItemEx client(nullptr, 600000);
  bool decided = false;  // whether the message being handled may reach the command handling
  bool loginSent = false;
  client.Link.OnMessage = [&](TLinkConnection*, TSocketMessage& m) {
    decided = client.AcceptsCommands();
    if (m.MessageType == MessageTypeHandshake && m.Command == msLogin)
      loginSent = m.Parameter1 == linkworld::LoginValue;
    Handler->InterpretMessage(&client, &m);
    // Logged in only by the last login, and only with the login value.
    if (IsLinkLoggedIn(client.HandshakeState()) && !loginSent) abort();
  };
  Handler->OnCommand = [&](TTCPClientItemEx*, TSocketMessage&) {
    if (!decided) abort();
  };
  client.OnSendWithoutSocket = [&](const TSocketMessage& reply) {
    if (reply.MessageType == MessageTypeCommand && !decided) abort();
    if (reply.Command == msTakeServiceOptions) {
      TServiceOptions sent;
      if (sent.LoadFromString(reply.Data) && !sent.ServicePasswort().isEmpty()) abort();
    }
    if (reply.Data.contains(linkworld::LoginValue) || reply.Parameter1.contains(linkworld::LoginValue))
      abort();
  };
  for (const QByteArray& piece : Pieces) {
    if (client.Closed()) break;
    client.Link.SocketRW()->ProcessChunk(piece);
    if (client.AcceptsCommands() && !client.Link.LoggedIn()) client.Link.SetLoggedIn();
  }
  Handler->OnCommand = nullptr;
}

void FeedConnector(const QList<QByteArray>& Pieces) {
  Connector->HandshakeState = HandshakeStateNone;
  Connector->RealConnected = false;
  TLinkConnection link(nullptr);
  link.OnMessage = [&](TLinkConnection*, TSocketMessage& m) {
    const bool before = Connector->HandshakeState == HandshakeStateOk;
    const QByteArray tables = !before && m.MessageType == MessageTypeCommand ? Tables(true) : QByteArray();
    Connector->HandleMessage(m);
    if (!tables.isEmpty() && Tables(true) != tables) abort();
  };
  for (const QByteArray& piece : Pieces) {
    if (link.Closed()) break;
    link.SocketRW()->ProcessChunk(piece);
    if (Connector->HandshakeState == HandshakeStateOk && !link.LoggedIn()) link.SetLoggedIn();
  }
}

void FeedMailServerLink(const QList<QByteArray>& Pieces) {
  TMailServerSocket* link = MailServerSockets->MailServerSocketOfID(linkworld::LinkID);
  // As after the connection came up and the hello went out.
  link->SetHandshakeState(HandshakeStateSendHello);
  link->ConnectionState = ConnectionStateConnected;
  link->SocketRW = std::make_unique<TSocketRW>(nullptr);
  link->SocketRW->SetMaxFrameSize(FrameLimitBeforeLogin);
  link->SocketRW->OnReadSocketReady = [link](TSocketRW*, QByteArray& payload) {
    TSocketMessage m;
    const bool before = link->HandshakeState() == HandshakeStateOk;
    const QByteArray tables = !before && IsCommand(payload, m) ? Tables(false) : QByteArray();
    link->ReadSocketReady(payload);
    if (!tables.isEmpty() && Tables(false) != tables) abort();
  };
  for (const QByteArray& piece : Pieces) link->SocketRW->ProcessChunk(piece);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::init(argc, argv);
  // The link to a mail server acts only inside the service.
  MailDataHooks->RunningAsService = [] { return true; };
  ImportFolder = fuzz::scratchFolder() + QStringLiteral("/import");
  SavedOptions = Options->SaveToString();
  SavedServiceOptions = ServiceOptions->SaveToString();
  SavedServiceValues = ServiceValues->SaveToString();
  SavedTagesProtokoll = TagesProtokoll->SaveToString();
  static TMessageHandler handler;
  handler.LoginValue = linkworld::LoginValue;
  Handler = &handler;
  static TServiceConnector connector;
  Connector = &connector;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  ResetWorld();
  const QByteArray stream(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  const QList<QByteArray> pieces = fuzz::splitStream(stream);
  switch (data[0] % 3) {
    case 0:
      FeedService(pieces);
      break;
    case 1:
      FeedConnector(pieces);
      break;
    default:
      FeedMailServerLink(pieces);
      break;
  }
  fuzz::drainEvents();
  QDir(ImportFolder).removeRecursively();
  return 0;
}
