#pragma once
// Link servers and the mail-server messages that travel through them: the server table
// ("MailServer.bin", enciphered as a whole), each server's messages with their attachments
// and history, deletion orders, the flat transfer record in which a message travels inside
// a mail, and the business card of a server.
#include <QByteArray>
#include <QString>
#include <memory>

#include "StreamClasses.h"

class TMail;

enum TTransferDirection : qint32 { TransferDirectionSend = 0, TransferDirectionReceive = 1 };
VELMORA_ENUM_NAMES(TTransferDirection, "TransferDirectionSend", "TransferDirectionReceive");

enum TEventType : qint32 {
  EventTypeRequestData = 0,
  EventTypeTransfer = 1,
  EventTypeTransfered = 2,
  EventTypeNotConnected = 3,
  EventTypeError = 4,
  EventTypeUpload = 5,
  EventTypeUploadAck = 6,
  EventTypeBlocket = 7,
  EventTypeDeletedFromCreator = 8,
};
VELMORA_ENUM_NAMES(TEventType, "EventTypeRequestData", "EventTypeTransfer", "EventTypeTransfered",
                   "EventTypeNotConnected", "EventTypeError", "EventTypeUpload", "EventTypeUploadAck",
                   "EventTypeBlocket", "EventTypeDeletedFromCreator");

// Translated name of an event type; "?" for a value outside the type.
QString EventTypeName(qint32 EventType);

// The key with which "MailServer.bin" is enciphered: the deployment setting
// "MailServerTableKey" (32 hexadecimal digits, created once at random).
QByteArray MailServerTableKey();
// The login value a new server starts with: the MD5 digest of the deployment setting
// "LinkServerLoginWord" (created once at random).
QByteArray DefaultMailServerPassword();

// The message ID carried in a message file's name: the text after the first "-" up to the
// next "-", cut before its first "."; empty when the name has no "-".
QByteArray MailMessageIDOfFileName(const QString& FileName);

// ---------------------------------------------------------------------------------------
// Messages

class TMailMessageEvent : public TVisibleCollectionItem {
  VELMORA_CLASS(TMailMessageEvent, TVisibleCollectionItem)
 public:
  explicit TMailMessageEvent(TCollection* Collection);

  VELMORA_FIELD(double, TimeStamp)
  VELMORA_FIELD(TEventType, EventType, EventTypeRequestData)
  VELMORA_FIELD(double, Connect)
  VELMORA_FIELD(double, Disconnect)
  VELMORA_FIELD(QByteArray, Partner)
  VELMORA_FIELD(QByteArray, Error)
};

class TMailMessageEvents : public TVisibleCollection {
  VELMORA_CLASS(TMailMessageEvents, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TMailMessageEvent)
 public:
  TMailMessageEvents() : TVisibleCollection(ItemClassOf<TMailMessageEvent>()) {}
  // First event of that type; nullptr when none.
  TMailMessageEvent* MailMessageEventOfEventType(TEventType aEventType) const;
};

class TAttachment : public TVisibleCollectionItem {
  VELMORA_CLASS(TAttachment, TVisibleCollectionItem)
 public:
  explicit TAttachment(TCollection* Collection) : TVisibleCollectionItem(Collection) { Changed = false; }

  VELMORA_FIELD(QString, FileName)
  VELMORA_FIELD(QString, LocalFileName)
  VELMORA_FIELD(qint32, Size)
  VELMORA_FIELD(QByteArray, Bytes)
};

class TAttachments : public TVisibleCollection {
  VELMORA_CLASS(TAttachments, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TAttachment)
 public:
  TAttachments() : TVisibleCollection(ItemClassOf<TAttachment>()) {}
  // The file names, separated by ";".
  QByteArray DisplayAttachments() const;
};

class TMailMessage : public TVisibleCollectionItem {
  VELMORA_CLASS(TMailMessage, TVisibleCollectionItem)
 public:
  explicit TMailMessage(TCollection* Collection);

  VELMORA_FIELD(double, Created)
  VELMORA_FIELD(QByteArray, MessageID)
  VELMORA_FIELD(QByteArray, MailID)
  VELMORA_FIELD(QByteArray, FromIdentityID)
  VELMORA_FIELD(QByteArray, ToIdentityID)
  VELMORA_FIELD(QByteArray, FromEmailAddress)
  VELMORA_FIELD(QByteArray, ToEmailAddress)
  VELMORA_FIELD(QByteArray, FromEmailName)
  VELMORA_FIELD(QByteArray, ToEmailName)
  VELMORA_FIELD(QByteArray, Password)
  VELMORA_FIELD(double, TransferedAt)
  VELMORA_FIELD(TTransferDirection, TransferDirection, TransferDirectionSend)
  VELMORA_FIELD(double, ExpiryDate)
  VELMORA_FIELD(qint32, TryToGetCount)
  VELMORA_FIELD(bool, Blocket)

  VELMORA_FIELD_CHILD(TAttachments, Attachments)
  VELMORA_FIELD_CHILD(TMailMessageEvents, MailMessageEvents)
  qint32 AttachmentCount() const { return FAttachments->Count(); }
  QByteArray DisplayAttachments() const { return FAttachments->DisplayAttachments(); }

 private:
  // The stored count is derived from the list; a read value is dropped.
  void SetAttachmentCount(qint32) {}
};

class TMailMessages : public TVisibleCollection {
  VELMORA_CLASS(TMailMessages, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TMailMessage)
 public:
  TMailMessages() : TVisibleCollection(ItemClassOf<TMailMessage>()) {}

  // Exact comparison; nullptr when none.
  TMailMessage* MailMessageOfID(const QByteArray& aID) const;
  TMailMessage* MailMessageOfMessageID(const QByteArray& aMessageID) const;
  // Messages not yet transferred and not expired.
  qint32 OpenCount() const;
  // Positions of the messages this workstation asks the link server for (others' messages,
  // not transferred, not expired); -1 when none.
  qint32 GetFirstOpenMailMessage() const { return GetNextOpenMailMessage(-1); }
  qint32 GetNextOpenMailMessage(qint32 Offset) const;
};

class TDeleteItem : public TVisibleCollectionItem {
  VELMORA_CLASS(TDeleteItem, TVisibleCollectionItem)
 public:
  explicit TDeleteItem(TCollection* Collection);

  VELMORA_FIELD(QString, MessageID)
  VELMORA_FIELD(double, DeleteTimeStamp)
};

class TDeleteItems : public TVisibleCollection {
  VELMORA_CLASS(TDeleteItems, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TDeleteItem)
 public:
  TDeleteItems() : TVisibleCollection(ItemClassOf<TDeleteItem>()) {}
};

// ---------------------------------------------------------------------------------------
// Servers

class TMailServer : public TVisibleCollectionItem {
  VELMORA_CLASS(TMailServer, TVisibleCollectionItem)
 public:
  explicit TMailServer(TCollection* Collection);

  VELMORA_FIELD(double, Created)
  VELMORA_FIELD(QByteArray, Name)
  VELMORA_FIELD(QByteArray, Description)
  VELMORA_FIELD(QByteArray, IP)
  VELMORA_FIELD(qint32, Port, 14091)
  VELMORA_FIELD(QByteArray, Password)
  VELMORA_FIELD(bool, Active)
  VELMORA_FIELD(QByteArray, Key)
  VELMORA_FIELD(QByteArray, MacAddress)
  VELMORA_FIELD(QByteArray, OwnerIdentityID)
  VELMORA_FIELD(qint32, MailMessageExpiryDateDates, 2)

  VELMORA_FIELD_CHILD(TMailMessages, MailMessages)
  VELMORA_FIELD_CHILD(TDeleteItems, DeleteItems)
  QByteArray DisplayString() const { return FName; }
};

class TMailServers : public TVisibleCollection {
  VELMORA_CLASS(TMailServers, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TMailServer)
 public:
  TMailServers();

  qint32 ActiveCount() const;
  // Compared without case; nullptr for an empty argument or no match.
  TMailServer* MailServerOfID(const QByteArray& aID) const;
  TMailServer* MailServerOfMacAddress(const QByteArray& aMacAddress) const;
  TMailServer* MailServerOfKey(const QByteArray& aKey) const;
  // Over all servers in table order; nullptr for an empty argument.
  TMailMessage* MailMessageOfID(const QByteArray& aID) const;
  TMailMessage* MailMessageOfMessageID(const QByteArray& aMessageID) const;
  // The server that holds the message; nullptr when none.
  TMailServer* MailServerOfMailMessage(const TMailMessage* MailMessage) const;
  // The table file's key: the mail-server table key with the AES string cipher.
  void GetCryptKey(TPersistent* Sender, QByteArray& Key, TCryptMethode& CryptMethode, bool& Cancel);
};

// File name of the server table.
inline const QString MailServerTableFileName = QStringLiteral("MailServer.bin");

extern TMailServers* MailServers;

// ---------------------------------------------------------------------------------------
// Records that travel

// One server and one message flattened: the content of a message file.
class TMailMessageTransfer : public TStreamableClass {
  VELMORA_CLASS(TMailMessageTransfer, TStreamableClass)
 public:
  explicit TMailMessageTransfer(TPersistent* AOwner = nullptr);

  VELMORA_FIELD(double, MailServerCreated)
  VELMORA_FIELD(QByteArray, MailServerName)
  VELMORA_FIELD(QByteArray, MailServerIP)
  VELMORA_FIELD(qint32, MailServerPort)
  VELMORA_FIELD(QByteArray, MailServerPassword)
  VELMORA_FIELD(QByteArray, MailServerKey)
  VELMORA_FIELD(QByteArray, MailServerID)
  VELMORA_FIELD(QByteArray, MailServerMacAddress)
  VELMORA_FIELD(QByteArray, MailMessageID)
  VELMORA_FIELD(double, MailMessageCreated)
  VELMORA_FIELD(double, MailMessageTransferedAt)
  VELMORA_FIELD(TTransferDirection, MailMessageTransferDirection, TransferDirectionSend)
  VELMORA_FIELD(QByteArray, MailMessageFromIdentityID)
  VELMORA_FIELD(QByteArray, MailMessageToIdentityID)
  VELMORA_FIELD(QByteArray, MailMessageFromEmailAddress)
  VELMORA_FIELD(QByteArray, MailMessageToEmailAddress)
  VELMORA_FIELD(QByteArray, MailMessageFromEmailName)
  VELMORA_FIELD(QByteArray, MailMessageToEmailName)
  VELMORA_FIELD(QByteArray, MailMessageMailID)
  VELMORA_FIELD(QByteArray, MailMessageMessageID)
  VELMORA_FIELD(double, MailMessageExpiryDate)
  VELMORA_FIELD(qint32, MailMessageTryToGetCount)

  VELMORA_FIELD_CHILD(TAttachments, MailMessageAttachments)
};

// The business card of a server, received as a mail part in string form.
class TMailServerVisitenKarte : public TStreamableClass {
  VELMORA_CLASS(TMailServerVisitenKarte, TStreamableClass)
 public:
  explicit TMailServerVisitenKarte(TPersistent* AOwner = nullptr) : TStreamableClass(AOwner) {}

  VELMORA_FIELD(QByteArray, MailServerName)
  VELMORA_FIELD(QByteArray, MailServerIP)
  VELMORA_FIELD(qint32, MailServerPort)
  VELMORA_FIELD(QByteArray, MailServerPassword)
  VELMORA_FIELD(QByteArray, MailServerKey)
  VELMORA_FIELD(QByteArray, MailServerID)
  VELMORA_FIELD(QByteArray, MailServerMacAddress)
  VELMORA_FIELD(QByteArray, FromIdentityID)
  VELMORA_FIELD(QByteArray, ToIdentityID)
  VELMORA_FIELD(QByteArray, FromEmailAddress)
  VELMORA_FIELD(QByteArray, ToEmailAddress)
  VELMORA_FIELD(double, ExpiryDate)
  VELMORA_FIELD(double, Created)
};

// ---------------------------------------------------------------------------------------
// Mail operations

// Writes the message file of MailMessage (its transfer record in string form, enciphered
// with Key) into the SMTP archive; nothing for an empty key. False when nothing was written.
bool SaveMailMessage(TMail* Mail, TMailServer* MailServer, TMailMessage* MailMessage, const QByteArray& Key);
// Takes a deciphered transfer record into the server table; Self is the receiving mail,
// Mail the mail whose message file is written (callers pass the same mail for both).
// The record adds a message and nothing else: a known server keeps its address, port, state,
// ID and key, an unknown one is added inactive, and no attachment keeps a local path.
bool ImportMailMessage(TMail* Self, TMail* Mail, const QByteArray& Bytes);
// Deciphers an enciphered transfer record with the first link server's key whose result reads
// as a transfer record (servers without a key are not tried). False when no key fits.
bool DecipherMailMessage(const QByteArray& Bytes, QByteArray& Plain);
// Finds a message carried by the mail's body parts, deciphers it with the first server key
// that fits and imports it. True when a message was imported.
bool CheckMailMessage(TMail* Self);
