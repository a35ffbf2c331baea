#include "SocketMessagesUtils.h"

#include <pthread.h>

#include <atomic>

#include "DateUtils.h"
#include "SecurityUtils.h"
#include "ShellUtils.h"

namespace {

// A socket message's ID only tells one message from another: 32 hexadecimal digits, the
// first 20 drawn from the system's random source once per process (again in a forked
// child), the last 12 a count from a random start. The link sends tens of thousands of
// messages a second; one system call per message would cost more than the message.
struct TMessageIDSource {
  unsigned char Base[10] = {};
  std::atomic<quint64> Count{0};
  void Draw() {
    unsigned char start[8];
    SystemRandomBytes(Base, sizeof Base);
    SystemRandomBytes(start, sizeof start);
    quint64 n = 0;
    for (unsigned char c : start) n = (n << 8) | c;
    Count.store(n, std::memory_order_relaxed);
  }
};

TMessageIDSource& messageIDSource() {
  static TMessageIDSource* source = [] {
    static TMessageIDSource s;
    s.Draw();
    pthread_atfork(nullptr, nullptr, [] { messageIDSource().Draw(); });
    return &s;
  }();
  return *source;
}

QByteArray nextMessageID() {
  TMessageIDSource& source = messageIDSource();
  const quint64 n = source.Count.fetch_add(1, std::memory_order_relaxed);
  static constexpr char digits[] = "0123456789ABCDEF";
  QByteArray id(32, Qt::Uninitialized);
  char* out = id.data();
  for (unsigned char c : source.Base) {
    *out++ = digits[c >> 4];
    *out++ = digits[c & 0x0F];
  }
  for (int shift = 44; shift >= 0; shift -= 4) *out++ = digits[(n >> shift) & 0x0F];
  return id;
}

struct CommandName {
  TMessageCommand Command;
  const char* Name;
};

// The text names; 44 is called "Frei" in every protocol line.
constexpr CommandName CommandNames[] = {
    {msHello, "Hello"},
    {msAckHello, "AckHello"},
    {msOk, "Ok"},
    {msMyProperties, "MyProperties"},
    {msAckMyProperties, "AckMyProperties"},
    {msUpdateCollections, "UpdateCollections"},
    {msPassword, "Password"},
    {msBadPassword, "BadPassword"},
    {msAckPassword, "AckPassword"},
    {msStop, "Stop"},
    {msProtocol, "Protocol"},
    {msClientShutDown, "ClientShutDown"},
    {msUpdateOptions, "UpdateOptions"},
    {msTakeOptions, "TakeOptions"},
    {msRestartService, "RestartService"},
    {msGetServiceOptions, "GetServiceOptions"},
    {msTakeServiceOptions, "TakeServiceOptions"},
    {msGetClientList_weg, "GetClientList_weg"},
    {msLogin, "Login"},
    {msAckLogin, "AckLogin"},
    {msTakeClientList_weg, "TakeClientList_weg"},
    {msReadBytesStart, "ReadBytesStart"},
    {msReadBytesRead, "ReadBytesRead"},
    {msReadBytesEnd, "ReadBytesEnd"},
    {msDeleteTCPClient, "DeleteTCPClient"},
    {msSaveLogger, "SaveLogger"},
    {msInfoFromServer, "InfoFromServer"},
    {msServiceShutDown, "ServiceShutDown"},
    {msGetTableData, "GetTableData"},
    {msTakeTableData, "TakeTableData"},
    {msGetServiceValues, "GetServiceValues"},
    {msGetTagesProtokoll, "GetTagesProtokoll"},
    {msConnectionDisconnect, "ConnectionDisconnect"},
    {msUpdateTransaction, "UpdateTransaction"},
    {msUpdateConnection, "UpdateConnection"},
    {msUpdateMailServer, "UpdateMailServer"},
    {msUpdateMailServerSocketConnectionState, "UpdateMailServerSocketConnectionState"},
    {msUpdateMailMessage, "UpdateMailMessage"},
    {msTakeServiceValues, "TakeServiceValues"},
    {msTakeTagesProtokoll, "TakeTagesProtokoll"},
    {msSendTransactions, "SendTransactions"},
    {msUpdateTransactions, "UpdateTransactions"},
    {msUpdateMail, "UpdateMail"},
    {msUpdateFrei, "Frei"},
    {msUpdateKontakt, "UpdateKontakt"},
    {msRequestMailMessageOverServer, "RequestMailMessageOverServer"},
    {msRequestMailMessage, "RequestMailMessage"},
    {msNotConnectedMailMessage, "NotConnectedMailMessage"},
    {msUpdateMailMessageEvent, "UpdateMailMessageEvent"},
    {msNotFoundMailMessage, "NotFoundMailMessage"},
    {msResponseMailMessageOverServer, "ResponseMailMessageOverServer"},
    {msResponseMailMessage, "ResponseMailMessage"},
    {msUpdateMailKonto, "UpdateMailKonto"},
    {msUpdateKategorie, "UpdateKategorie"},
    {msUpdateKontaktGruppe, "UpdateKontaktGruppe"},
    {msUpdateDateItemsGroup, "UpdateDateItemsGroup"},
    {msUpdateDateItem, "UpdateDateItem"},
    {msGetClientList, "GetClientList"},
    {msTakeClientList, "TakeClientList"},
    {msGetOptions, "GetOptions"},
    {msBadServerKey, "BadServerKey"},
    {msBadServerPassword, "BadServerPassword"},
    {msAckReceiveAuftrag, "AckReceiveAuftrag"},
    {msSendDeletedTransactions, "SendDeletedTransactions"},
    {msMailMessageBlocket, "MailMessageBlocket"},
    {msMailMessageDeletedFromCreator, "MailMessageDeletedFromCreator"},
    {msRepaintTransaction, "RepaintTransaction"},
    {msToMuchParticipants, "ToMuchParticipants"},
    {msUnknownParticipant, "UnknownParticipant"},
    {msUpdateSocket, "UpdateSocket"},
    {msSocketDisconnect, "SocketDisconnect"},
    {msUpdateMailKontoIndex, "UpdateMailKontoIndex"},
    {msUpdateLocalFolderIndex_weg, "UpdateLocalFolderIndex_weg"},
    {msUpdateLocalFolders, "UpdateLocalFolders"},
    {msHasDocumentScan, "HasDocumentScan"},
    {msIndexError, "IndexError"},
    {msReBuildIndex, "ReBuildIndex"},
    {msUpdateJunkItem, "UpdateJunkItem"},
};

}  // namespace

QString MessageTypeName(qint32 aMessageType) {
  switch (aMessageType) {
    case MessageTypeUnknown:
      return QStringLiteral("Unknown");
    case MessageTypeHandshake:
      return QStringLiteral("Handshake");
    case MessageTypeCommand:
      return QStringLiteral("Command");
    case MessageTypeAcknowledge:
      return QStringLiteral("Acknowledge");
    default:
      return QString();
  }
}

QString MessageCommandName(qint32 aMessageCommand) {
  if (aMessageCommand == msNone) return QString();
  for (const CommandName& c : CommandNames)
    if (c.Command == aMessageCommand) return QString::fromLatin1(c.Name);
  return QStringLiteral("unknown Value ") + QString::number(aMessageCommand);
}

VELMORA_PROPERTIES(
    TSocketMessage, published<&Self::Counter>("Counter"), published<&Self::DateTime>("DateTime"),
    published<&Self::MessageType>("MessageType"), published<&Self::MessageID>("MessageID"),
    published<&Self::ComputerName>("ComputerName"), published<&Self::WindowsUser>("WindowsUser"),
    published<&Self::WindowsVersion>("WindowsVersion"),
    published<&Self::ComputerDateTime>("ComputerDateTime"),
    published<&Self::ArbeitsplatzName>("ArbeitsplatzName"), published<&Self::IdentityID>("IdentityID"),
    published<&Self::MacAdress>("MacAdress"), published<&Self::Description>("Description"),
    published<&Self::FromIdentityID>("FromIdentityID"), published<&Self::ToIdentityID>("ToIdentityID"),
    published<&Self::FromEmailAddress>("FromEmailAddress"),
    published<&Self::ToEmailAddress>("ToEmailAddress"), published<&Self::FromEmailName>("FromEmailName"),
    published<&Self::ToEmailName>("ToEmailName"), published<&Self::Password>("Password"),
    published<&Self::IsViewer>("IsViewer"), published<&Self::IsService>("IsService"),
    published<&Self::Command>("Command"), published<&Self::ObjectID>("ObjectID"),
    published<&Self::Parameter1>("Parameter1"), published<&Self::Parameter2>("Parameter2"),
    published<&Self::Parameter3>("Parameter3"), published<&Self::Parameter4>("Parameter4"),
    published<&Self::Data>("Data"), published<&Self::Error>("Error"),
    published<&Self::WantDelete>("WantDelete"), published<&Self::CRC>("CRC"),
    published<&Self::UpdateAction>("UpdateAction"),
    published<&Self::OriginalMessageCommand>("OriginalMessageCommand"))

TSocketMessage::TSocketMessage(TPersistent* AOwner)
    : TStreamableClass(AOwner), DateTime(Now()), MessageID(nextMessageID()), WindowsVersion(this) {
  WindowsVersion.OnChange = [this](TPersistent* Sender) { OnChanged(Sender); };
  Changed = false;
}

TSocketMessage::TSocketMessage(TReceived) : TStreamableClass(nullptr), WindowsVersion(this) {
  WindowsVersion.OnChange = [this](TPersistent* Sender) { OnChanged(Sender); };
  Changed = false;
}
