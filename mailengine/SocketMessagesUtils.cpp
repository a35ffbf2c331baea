#include "SocketMessagesUtils.h"

#include "DateUtils.h"
#include "ShellUtils.h"

namespace {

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
    : TStreamableClass(AOwner), DateTime(Now()), MessageID(GetUniqueNumber()), WindowsVersion(this) {
  WindowsVersion.OnChange = [this](TPersistent* Sender) { OnChanged(Sender); };
  Changed = false;
}

TSocketMessage::TSocketMessage(TReceived) : TStreamableClass(nullptr), WindowsVersion(this) {
  WindowsVersion.OnChange = [this](TPersistent* Sender) { OnChanged(Sender); };
  Changed = false;
}
