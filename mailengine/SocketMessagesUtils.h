#pragma once
// The one message of both socket links, sent as its string form inside a frame, and the
// enumerations that classify it.
#include <QByteArray>
#include <QString>

#include "SameDefines.h"
#include "StreamClasses.h"
#include "WindowsUtils.h"

enum TMessageType : qint32 {
  MessageTypeUnknown = 0,
  MessageTypeHandshake = 1,
  MessageTypeCommand = 2,
  MessageTypeAcknowledge = 3,
};

// Stored as the ordinal: the numbers are the wire format. Gaps are not part of the set.
enum TMessageCommand : qint32 {
  msNone = 0,
  msHello = 1,
  msAckHello = 2,
  msOk = 3,
  msMyProperties = 4,
  msAckMyProperties = 5,
  msUpdateCollections = 6,
  msPassword = 7,
  msBadPassword = 8,
  msAckPassword = 9,
  msStop = 10,
  msProtocol = 11,
  msClientShutDown = 12,
  msUpdateOptions = 13,
  msTakeOptions = 14,
  msRestartService = 15,
  msGetServiceOptions = 16,
  msTakeServiceOptions = 17,
  msGetClientList_weg = 18,
  msLogin = 19,
  msAckLogin = 20,
  msTakeClientList_weg = 21,
  msReadBytesStart = 22,
  msReadBytesRead = 23,
  msReadBytesEnd = 24,
  msDeleteTCPClient = 25,
  msSaveLogger = 26,
  msInfoFromServer = 27,
  msServiceShutDown = 28,
  msGetTableData = 29,
  msTakeTableData = 30,
  msGetServiceValues = 31,
  msGetTagesProtokoll = 32,
  msConnectionDisconnect = 33,
  msUpdateTransaction = 34,
  msUpdateConnection = 35,
  msUpdateMailServer = 36,
  msUpdateMailServerSocketConnectionState = 37,
  msUpdateMailMessage = 38,
  msTakeServiceValues = 39,
  msTakeTagesProtokoll = 40,
  msSendTransactions = 41,
  msUpdateTransactions = 42,
  msUpdateMail = 43,
  msUpdateFrei = 44,
  msUpdateKontakt = 45,
  msRequestMailMessageOverServer = 46,
  msRequestMailMessage = 47,
  msNotConnectedMailMessage = 48,
  msUpdateMailMessageEvent = 49,
  msNotFoundMailMessage = 50,
  msResponseMailMessageOverServer = 51,
  msResponseMailMessage = 52,
  msUpdateMailKonto = 53,
  msUpdateKategorie = 54,
  msUpdateKontaktGruppe = 55,
  msUpdateDateItemsGroup = 56,
  msUpdateDateItem = 57,
  msGetClientList = 58,
  msTakeClientList = 59,
  msGetOptions = 60,
  msBadServerKey = 61,
  msBadServerPassword = 62,
  msAckReceiveAuftrag = 63,
  msSendDeletedTransactions = 64,
  msMailMessageBlocket = 65,
  msMailMessageDeletedFromCreator = 66,
  msRepaintTransaction = 67,
  msToMuchParticipants = 69,
  msUnknownParticipant = 70,
  msUpdateSocket = 71,
  msSocketDisconnect = 72,
  msUpdateMailKontoIndex = 73,
  msUpdateLocalFolderIndex_weg = 74,
  msUpdateLocalFolders = 75,
  msHasDocumentScan = 83,
  msIndexError = 84,
  msReBuildIndex = 85,
  msUpdateJunkItem = 86,
};

// "Unknown", "Handshake", "Command", "Acknowledge"; empty for any other value.
QString MessageTypeName(qint32 aMessageType);
// The command's name without "ms"; empty for msNone, "Frei" for 44, and "unknown Value <n>"
// for a number outside the set.
QString MessageCommandName(qint32 aMessageCommand);

class TSocketMessage : public TStreamableClass {
  VELMORA_CLASS(TSocketMessage, TStreamableClass)
 public:
  // DateTime now, a new MessageID, an empty WindowsVersion; not marked changed.
  explicit TSocketMessage(TPersistent* AOwner = nullptr);
  // A message about to be read from received bytes: its DateTime and MessageID come from
  // them, so neither the clock nor the random source is asked.
  struct TReceived {};
  explicit TSocketMessage(TReceived);

  // The fields in their stored order; fields the senders leave alone still travel, empty.
  VELMORA_FIELD_PUBLIC(qint32, Counter)
  VELMORA_FIELD_PUBLIC(double, DateTime)
  VELMORA_FIELD_PUBLIC(TMessageType, MessageType, MessageTypeUnknown)
  VELMORA_FIELD_PUBLIC(QByteArray, MessageID)
  VELMORA_FIELD_PUBLIC(QByteArray, ComputerName)
  VELMORA_FIELD_PUBLIC(QByteArray, WindowsUser)
  VELMORA_FIELD_PUBLIC(TWindowsVersion, WindowsVersion)
  VELMORA_FIELD_PUBLIC(QByteArray, ComputerDateTime)
  VELMORA_FIELD_PUBLIC(QByteArray, ArbeitsplatzName)
  VELMORA_FIELD_PUBLIC(QByteArray, IdentityID)
  VELMORA_FIELD_PUBLIC(QByteArray, MacAdress)
  VELMORA_FIELD_PUBLIC(QByteArray, Description)
  VELMORA_FIELD_PUBLIC(QByteArray, FromIdentityID)
  VELMORA_FIELD_PUBLIC(QByteArray, ToIdentityID)
  VELMORA_FIELD_PUBLIC(QByteArray, FromEmailAddress)
  VELMORA_FIELD_PUBLIC(QByteArray, ToEmailAddress)
  VELMORA_FIELD_PUBLIC(QByteArray, FromEmailName)
  VELMORA_FIELD_PUBLIC(QByteArray, ToEmailName)
  VELMORA_FIELD_PUBLIC(QByteArray, Password)
  VELMORA_FIELD_PUBLIC(bool, IsViewer)
  VELMORA_FIELD_PUBLIC(bool, IsService)
  VELMORA_FIELD_PUBLIC(TMessageCommand, Command, msNone)
  VELMORA_FIELD_PUBLIC(QByteArray, ObjectID)
  VELMORA_FIELD_PUBLIC(QByteArray, Parameter1)
  VELMORA_FIELD_PUBLIC(QByteArray, Parameter2)
  VELMORA_FIELD_PUBLIC(QByteArray, Parameter3)
  VELMORA_FIELD_PUBLIC(QByteArray, Parameter4)
  VELMORA_FIELD_PUBLIC(QByteArray, Data)
  VELMORA_FIELD_PUBLIC(QByteArray, Error)
  VELMORA_FIELD_PUBLIC(bool, WantDelete)
  VELMORA_FIELD_PUBLIC(qint32, CRC)
  VELMORA_FIELD_PUBLIC(TUpdateAction, UpdateAction, UpdateActionChange)
  VELMORA_FIELD_PUBLIC(TMessageCommand, OriginalMessageCommand, msNone)
};
