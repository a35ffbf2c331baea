/*
 * Keeps the table of mail servers with their messages, and turns a message into an encrypted
 * transfer file and a received record back into a message. On the way out, SaveMailMessage copies
 * server and message into one TMailMessageTransfer, serialises it, encrypts it and writes it under
 * a name made from the message ID. On the way in, CheckMailMessage finds the part,
 * DecipherMailMessage tries the key of each server, and ImportMailMessage adds the message and
 * tells the other process. The import functions work on the global MailServers, which must be set
 * before they are called.
 */
#include "MailServerTblUtils.h"

#include <exception>

#include "AtomicFile.h"
#include "Cp1252.h"
#include "CryptUtils.h"
#include "DataRoot.h"
#include "DateUtils.h"
#include "LangUtils.h"
#include "MailKontenTblUtils.h"
#include "MyEventHandlerUtils.h"
#include "OptionsUtils.h"
#include "ProtocolUtils.h"
#include "SafeName.h"
#include "SecurityUtils.h"
#include "ShellUtils.h"

// clang-format off
VELMORA_PROPERTIES(TMailMessageEvent,
    published<&Self::FTimeStamp>("TimeStamp"),
    published<&Self::FEventType>("EventType"),
    published<&Self::FConnect>("Connect"),
    published<&Self::FDisconnect>("Disconnect"),
    published<&Self::FPartner>("Partner"),
    published<&Self::FError>("Error"))
VELMORA_PROPERTIES(TMailMessageEvents)

VELMORA_PROPERTIES(TAttachment,
    published<&Self::FFileName>("FileName"),
    published<&Self::FLocalFileName>("LocalFileName"),
    published<&Self::FSize>("Size"),
    published<&Self::FBytes>("Bytes"))
VELMORA_PROPERTIES(TAttachments)

VELMORA_PROPERTIES(TMailMessage,
    published<&Self::FCreated>("Created"),
    published<&Self::FMessageID>("MessageID"),
    published<&Self::FMailID>("MailID"),
    published<&Self::FFromIdentityID>("FromIdentityID"),
    published<&Self::FToIdentityID>("ToIdentityID"),
    published<&Self::FFromEmailAddress>("FromEmailAddress"),
    published<&Self::FToEmailAddress>("ToEmailAddress"),
    published<&Self::FFromEmailName>("FromEmailName"),
    published<&Self::FToEmailName>("ToEmailName"),
    published<&Self::FPassword>("Password"),
    published<&Self::FTransferedAt>("TransferedAt"),
    published<&Self::FTransferDirection>("TransferDirection"),
    published<&Self::FAttachments>("Attachments"),
    published<&Self::AttachmentCount, &Self::SetAttachmentCount>("AttachmentCount"),
    published<&Self::FExpiryDate>("ExpiryDate"),
    published<&Self::FTryToGetCount>("TryToGetCount"),
    published<&Self::FMailMessageEvents>("MailMessageEvents"),
    published<&Self::FBlocket>("Blocket"))
VELMORA_PROPERTIES(TMailMessages)

VELMORA_PROPERTIES(TDeleteItem,
    published<&Self::FMessageID>("MessageID"),
    published<&Self::FDeleteTimeStamp>("DeleteTimeStamp"))
VELMORA_PROPERTIES(TDeleteItems)

VELMORA_PROPERTIES(TMailServer,
    published<&Self::FCreated>("Created"),
    published<&Self::FName>("Name"),
    published<&Self::FDescription>("Description"),
    published<&Self::FIP>("IP"),
    published<&Self::FPort>("Port"),
    published<&Self::FPassword>("Password"),
    published<&Self::FMailMessages>("MailMessages"),
    published<&Self::FActive>("Active"),
    published<&Self::FKey>("Key"),
    published<&Self::FMacAddress>("MacAddress"),
    published<&Self::FOwnerIdentityID>("OwnerIdentityID"),
    published<&Self::FMailMessageExpiryDateDates>("MailMessageExpiryDateDates"),
    published<&Self::FDeleteItems>("DeleteItems"))
VELMORA_PROPERTIES(TMailServers)

VELMORA_PROPERTIES(TMailMessageTransfer,
    published<&Self::FMailServerCreated>("MailServerCreated"),
    published<&Self::FMailServerName>("MailServerName"),
    published<&Self::FMailServerIP>("MailServerIP"),
    published<&Self::FMailServerPort>("MailServerPort"),
    published<&Self::FMailServerPassword>("MailServerPassword"),
    published<&Self::FMailServerKey>("MailServerKey"),
    published<&Self::FMailServerID>("MailServerID"),
    published<&Self::FMailServerMacAddress>("MailServerMacAddress"),
    published<&Self::FMailMessageID>("MailMessageID"),
    published<&Self::FMailMessageCreated>("MailMessageCreated"),
    published<&Self::FMailMessageTransferedAt>("MailMessageTransferedAt"),
    published<&Self::FMailMessageTransferDirection>("MailMessageTransferDirection"),
    published<&Self::FMailMessageFromIdentityID>("MailMessageFromIdentityID"),
    published<&Self::FMailMessageToIdentityID>("MailMessageToIdentityID"),
    published<&Self::FMailMessageFromEmailAddress>("MailMessageFromEmailAddress"),
    published<&Self::FMailMessageToEmailAddress>("MailMessageToEmailAddress"),
    published<&Self::FMailMessageFromEmailName>("MailMessageFromEmailName"),
    published<&Self::FMailMessageToEmailName>("MailMessageToEmailName"),
    published<&Self::FMailMessageAttachments>("MailMessageAttachments"),
    published<&Self::FMailMessageMailID>("MailMessageMailID"),
    published<&Self::FMailMessageMessageID>("MailMessageMessageID"),
    published<&Self::FMailMessageExpiryDate>("MailMessageExpiryDate"),
    published<&Self::FMailMessageTryToGetCount>("MailMessageTryToGetCount"))

VELMORA_PROPERTIES(TMailServerVisitenKarte,
    published<&Self::FMailServerName>("MailServerName"),
    published<&Self::FMailServerIP>("MailServerIP"),
    published<&Self::FMailServerPort>("MailServerPort"),
    published<&Self::FMailServerPassword>("MailServerPassword"),
    published<&Self::FMailServerKey>("MailServerKey"),
    published<&Self::FMailServerID>("MailServerID"),
    published<&Self::FMailServerMacAddress>("MailServerMacAddress"),
    published<&Self::FFromIdentityID>("FromIdentityID"),
    published<&Self::FToIdentityID>("ToIdentityID"),
    published<&Self::FFromEmailAddress>("FromEmailAddress"),
    published<&Self::FToEmailAddress>("ToEmailAddress"),
    published<&Self::FExpiryDate>("ExpiryDate"),
    published<&Self::FCreated>("Created"))
// clang-format on

namespace {

void report(TProtocolType type, const QString& text) {
  ProtocolManager->SendToMainThread(type, text);
}

// An unset hook counts as not being the service, so ImportMailMessage then announces new messages
// to the service and not to the view.
bool runningAsService() {
  return MailDataHooks->RunningAsService && MailDataHooks->RunningAsService();
}

// Shortest deciphered text that can be a transfer record at all.
constexpr int kMinDecipheredLength = 10;

}  // namespace

// CheckMailMessage, DecipherMailMessage and ImportMailMessage dereference this pointer without a
// test, so the table must be assigned before a mail is examined.
TMailServers* MailServers = nullptr;

// Takes a plain integer, so a stored value outside the known event types is possible; it gives an
// untranslated "?".
QString EventTypeName(qint32 EventType) {
  switch (EventType) {
    case EventTypeRequestData:
      return LangText(QStringLiteral("Anfrage"));
    case EventTypeTransfer:
      return LangText(QStringLiteral("Übertragung"));
    case EventTypeTransfered:
      return LangText(QStringLiteral("Beendet"));
    case EventTypeNotConnected:
      return LangText(QStringLiteral("nicht verbunden"));
    case EventTypeError:
      return LangText(QStringLiteral("Fehler"));
    case EventTypeUpload:
      return LangText(QStringLiteral("Auftrag gemeldet"));
    case EventTypeUploadAck:
      return LangText(QStringLiteral("Auftragseingang bestätigt"));
    case EventTypeBlocket:
      return LangText(QStringLiteral("MailMessage wurde geblockt"));
    case EventTypeDeletedFromCreator:
      return LangText(QStringLiteral("MailMessage wurde vom Verfasser gelöscht"));
    default:
      return QStringLiteral("?");
  }
}

// This key belongs to the server table as a whole. It is separate from the Key of each
// TMailServer, which encrypts the transfer records.
QByteArray MailServerTableKey() {
  return platform::deploymentSetting(QStringLiteral("MailServerTableKey"), QString(), true).toLatin1();
}

// The word is hashed over its CP1252 bytes. An umlaut has other bytes in UTF-8, so a change of
// encoding here would change the hash. The TMailServer constructor calls this, so SecurityManager
// must exist before the first server is created.
QByteArray DefaultMailServerPassword() {
  const QString word = platform::deploymentSetting(QStringLiteral("LinkServerLoginWord"), QString(), true);
  return SecurityManager->CreateIndyHash(platform::toCp1252(word));
}

// Takes the text between the first dash and the next dash or dot: "MailMessage-AB12-2.dat" and
// "MailMessage-AB12.dat" both give "AB12". A name without a dash gives an empty ID, which
// CheckMailMessage treats as no message.
QByteArray MailMessageIDOfFileName(const QString& FileName) {
  const qsizetype dash = FileName.indexOf(u'-');
  if (dash < 0) return QByteArray();
  QString id = FileName.mid(dash + 1);
  const qsizetype nextDash = id.indexOf(u'-');
  if (nextDash >= 0) id.truncate(nextDash);
  const qsizetype dot = id.indexOf(u'.');
  if (dot >= 0) id.truncate(dot);
  return platform::toCp1252(id);
}

// ---------------------------------------------------------------------------------------
// Messages

TMailMessageEvent::TMailMessageEvent(TCollection* Collection)
    : TVisibleCollectionItem(Collection), FTimeStamp(Now()) {
  // A fresh event is not an edit by the user, so it starts out unmodified.
  Changed = false;
}

// With several events of one type the one added first is returned, and nullptr when there is none.
TMailMessageEvent* TMailMessageEvents::MailMessageEventOfEventType(TEventType aEventType) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->EventType() == aEventType) return GetItem(i);
  return nullptr;
}

// Joins the names as "a.pdf;b.txt". A semicolon inside a name is not escaped, so the result is for
// showing and cannot be split back reliably.
QByteArray TAttachments::DisplayAttachments() const {
  QString names;
  for (int i = 0; i < Count(); ++i) {
    if (i > 0) names += u';';
    names += GetItem(i)->FileName();
  }
  return platform::toCp1252(names);
}

TMailMessage::TMailMessage(TCollection* Collection)
    : TVisibleCollectionItem(Collection),
      FMessageID(GetUniqueNumber()),
      FPassword(GetUniqueNumber()),
      FExpiryDate(Now() + 2),
      FAttachments(std::make_unique<TAttachments>()),
      FMailMessageEvents(std::make_unique<TMailMessageEvents>()) {
  // Both collections report to the message, so an edit of an attachment or event also marks the
  // message as changed. The callbacks capture this; the collections are members and are destroyed
  // with the message.
  FAttachments->Parent = this;
  FMailMessageEvents->Parent = this;
  FAttachments->OnChange = [this](TPersistent*) { Change(); };
  FMailMessageEvents->OnChange = [this](TPersistent*) { Change(); };
  // Comes last so that nothing done during construction leaves the new message flagged as changed.
  Changed = false;
}

// IDs of messages are compared byte for byte, whereas the server lookups ignore case. The test for
// an empty ID is made in the TMailServers method of the same name, not here.
TMailMessage* TMailMessages::MailMessageOfID(const QByteArray& aID) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->ID() == aID) return GetItem(i);
  return nullptr;
}

TMailMessage* TMailMessages::MailMessageOfMessageID(const QByteArray& aMessageID) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->MessageID() == aMessageID) return GetItem(i);
  return nullptr;
}

// A message is open while TransferedAt is below 1 and its expiry date is still ahead; one that
// expires exactly now no longer counts. The time is read once so that all messages are measured
// against the same moment. Messages of this workstation's own identity are included, so the count
// can be higher than the number of hits from GetNextOpenMailMessage.
qint32 TMailMessages::OpenCount() const {
  const double now = Now();
  qint32 n = 0;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->TransferedAt() < 1 && GetItem(i)->ExpiryDate() > now) ++n;
  return n;
}

// Offset is the index of the previous hit, and -1 starts the walk. If only messages 1 and 3 are
// open and from others, the calls with -1, 1 and 3 return 1, 3 and -1. The result is a position,
// so removing messages between two calls shifts what the next call sees.
qint32 TMailMessages::GetNextOpenMailMessage(qint32 Offset) const {
  const double now = Now();
  // FromIdentityID is written by the message's sender and proves nothing; it only tells the
  // messages this workstation offers from those it asks for.
  const QByteArray& own = Options->IdentityID();
  // The clamp makes any Offset below -1 start at index 0 as well.
  for (int i = qMax(Offset + 1, 0); i < Count(); ++i) {
    const TMailMessage* m = GetItem(i);
    if (m->FromIdentityID() != own && m->TransferedAt() < 1 && m->ExpiryDate() > now) return i;
  }
  return -1;
}

TDeleteItem::TDeleteItem(TCollection* Collection)
    : TVisibleCollectionItem(Collection), FDeleteTimeStamp(Now()) {
  Changed = false;
}

// ---------------------------------------------------------------------------------------
// Servers

TMailServer::TMailServer(TCollection* Collection)
    : TVisibleCollectionItem(Collection),
      FCreated(Now()),
      FPassword(DefaultMailServerPassword()),
      FKey(GetUniqueNumber()),
      FMailMessages(std::make_unique<TMailMessages>()),
      FDeleteItems(std::make_unique<TDeleteItems>()) {
  // The server is the last link of the chain in this direction: a changed event or attachment
  // marks its message, the message its collection, and that collection calls Change() on the
  // server through the callback below.
  FMailMessages->Parent = this;
  FDeleteItems->Parent = this;
  FMailMessages->OnChange = [this](TPersistent*) { Change(); };
  FDeleteItems->OnChange = [this](TPersistent*) { Change(); };
  Changed = false;
}

TMailServers::TMailServers() : TVisibleCollection(ItemClassOf<TMailServer>()) {
  // The callback captures this, so the table must stay at its address for as long as the hook is
  // set.
  OnGetCryptKey = [this](TPersistent* Sender, QByteArray& Key, TCryptMethode& CryptMethode, bool& Cancel) {
    GetCryptKey(Sender, Key, CryptMethode, Cancel);
  };
}

// Every sender gets the same key and method, and Cancel is left untouched, so this handler never
// stops the operation that asked for the key.
void TMailServers::GetCryptKey(TPersistent*, QByteArray& Key, TCryptMethode& CryptMethode, bool&) {
  Key = MailServerTableKey();
  CryptMethode = CryptMethodeCodec;
}

qint32 TMailServers::ActiveCount() const {
  qint32 n = 0;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Active()) ++n;
  return n;
}

// The empty test keeps a search without an ID from hitting a server whose own ID is empty; the
// lookups by MAC address and key do the same.
TMailServer* TMailServers::MailServerOfID(const QByteArray& aID) const {
  if (aID.isEmpty()) return nullptr;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->ID().compare(aID, Qt::CaseInsensitive) == 0) return GetItem(i);
  return nullptr;
}

TMailServer* TMailServers::MailServerOfMacAddress(const QByteArray& aMacAddress) const {
  if (aMacAddress.isEmpty()) return nullptr;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->MacAddress().compare(aMacAddress, Qt::CaseInsensitive) == 0) return GetItem(i);
  return nullptr;
}

// Ignores case although the cipher works on the exact bytes, so the server found may hold another
// spelling of the key than the one asked for. Encrypt with the Key() of the result, not with the
// argument.
TMailServer* TMailServers::MailServerOfKey(const QByteArray& aKey) const {
  if (aKey.isEmpty()) return nullptr;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Key().compare(aKey, Qt::CaseInsensitive) == 0) return GetItem(i);
  return nullptr;
}

// Searches server by server in table order, so the first server that holds a matching message
// wins.
TMailMessage* TMailServers::MailMessageOfID(const QByteArray& aID) const {
  if (aID.isEmpty()) return nullptr;
  for (int i = 0; i < Count(); ++i)
    if (TMailMessage* m = GetItem(i)->MailMessages()->MailMessageOfID(aID)) return m;
  return nullptr;
}

TMailMessage* TMailServers::MailMessageOfMessageID(const QByteArray& aMessageID) const {
  if (aMessageID.isEmpty()) return nullptr;
  for (int i = 0; i < Count(); ++i)
    if (TMailMessage* m = GetItem(i)->MailMessages()->MailMessageOfMessageID(aMessageID)) return m;
  return nullptr;
}

// Asks each server's collection for the position of the message; position 0 is a hit, hence the
// test for >= 0.
TMailServer* TMailServers::MailServerOfMailMessage(const TMailMessage* MailMessage) const {
  if (!MailMessage) return nullptr;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->MailMessages()->IndexOf(MailMessage) >= 0) return GetItem(i);
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Records that travel

TMailMessageTransfer::TMailMessageTransfer(TPersistent* AOwner)
    : TStreamableClass(AOwner), FMailMessageAttachments(std::make_unique<TAttachments>()) {
  FMailMessageAttachments->OnChange = [this](TPersistent*) { Change(); };
  Changed = false;
}

// ---------------------------------------------------------------------------------------
// Mail operations

bool SaveMailMessage(TMail* Mail, TMailServer* MailServer, TMailMessage* MailMessage, const QByteArray& Key) {
  (void)Mail;
  // An empty key would leave nothing to encrypt with, so it is refused along with a missing server
  // or message. Mail itself is not needed for the record.
  if (Key.isEmpty() || !MailServer || !MailMessage) return false;
  // Message IDs are GUIDs; any other ID would steer the file name.
  const QString fileName = TMail::CreateSMTPMailMessageFileName(MailMessage->MessageID());
  if (fileName.isEmpty()) {
    report(ptError, QStringLiteral("TMail.SaveMailMessage... no file for the message ID ") +
                        platform::safeFileName(QString::fromLatin1(MailMessage->MessageID())));
    return false;
  }
  // The record carries the server's data next to the message's, because the receiver may not know
  // this server yet. MailServerKey is what ImportMailMessage later finds the server by. The
  // message's own Password, its events and Blocket have no field in the transfer and stay behind.
  TMailMessageTransfer transfer;
  transfer.SetMailServerCreated(MailServer->Created());
  transfer.SetMailServerName(MailServer->Name());
  transfer.SetMailServerIP(MailServer->IP());
  transfer.SetMailServerPort(MailServer->Port());
  transfer.SetMailServerPassword(MailServer->Password());
  transfer.SetMailServerKey(MailServer->Key());
  transfer.SetMailServerID(MailServer->ID());
  transfer.SetMailServerMacAddress(MailServer->MacAddress());
  transfer.SetMailMessageID(MailMessage->ID());
  transfer.SetMailMessageCreated(MailMessage->Created());
  transfer.SetMailMessageTransferedAt(MailMessage->TransferedAt());
  transfer.SetMailMessageTransferDirection(MailMessage->TransferDirection());
  transfer.SetMailMessageFromIdentityID(MailMessage->FromIdentityID());
  transfer.SetMailMessageToIdentityID(MailMessage->ToIdentityID());
  transfer.SetMailMessageFromEmailAddress(MailMessage->FromEmailAddress());
  transfer.SetMailMessageToEmailAddress(MailMessage->ToEmailAddress());
  transfer.SetMailMessageFromEmailName(MailMessage->FromEmailName());
  transfer.SetMailMessageToEmailName(MailMessage->ToEmailName());
  transfer.MailMessageAttachments()->Assign(MailMessage->Attachments());
  transfer.SetMailMessageMailID(MailMessage->MailID());
  transfer.SetMailMessageExpiryDate(MailMessage->ExpiryDate());
  transfer.SetMailMessageTryToGetCount(MailMessage->TryToGetCount());
  transfer.SetMailMessageMessageID(MailMessage->MessageID());

  // Serialise, encrypt, write: each step needs a non-empty result from the one before. An empty
  // result returns false without a report, while a failed write is reported with the file name.
  const QByteArray plain = transfer.SaveToString();
  if (plain.isEmpty()) return false;
  const QByteArray sealed = EncryptAES128String(plain, Key);
  if (sealed.isEmpty()) return false;
  if (!platform::writeFileAtomic(fileName, sealed)) {
    report(ptError, QStringLiteral("TMail.SaveMailMessage... cannot write ") + fileName);
    return false;
  }
  return true;
}

// Bytes is the deciphered record, not the encrypted part. Self is the mail that gets linked to the
// new message, and Mail is the one handed on to saving and to the event handler; CheckMailMessage
// passes the same object for both. The result is true only when a message was added.
bool ImportMailMessage(TMail* Self, TMail* Mail, const QByteArray& Bytes) {
  if (!Self || !Mail) return false;
  try {
    TMailMessageTransfer transfer;
    if (Bytes.isEmpty() || !transfer.LoadFromString(Bytes)) {
      report(ptException, QStringLiteral("TMail.ImportMailMessage... the transfer record cannot be read"));
      return false;
    }
    // The message ID names the message file; a record that does not carry a GUID is refused
    // before it touches the tables.
    if (!platform::isGuid(QString::fromLatin1(transfer.MailMessageMessageID()))) {
      report(ptException, QStringLiteral("TMail.ImportMailMessage... invalid message ID"));
      return false;
    }
    // The callers skip a part whose file name names a known message, but the record inside may
    // name another one: taking it would overwrite that message's file and give its ID two
    // messages.
    if (MailServers->MailMessageOfMessageID(transfer.MailMessageMessageID())) {
      report(ptError, QStringLiteral("TMail.ImportMailMessage... message ID already known ") +
                          QString::fromLatin1(transfer.MailMessageMessageID()));
      return false;
    }

    // The record is written by whoever holds one of our server keys: it may add a message for
    // the user, but never steers a connection or a file of ours. Its FromIdentityID is the
    // sender's own claim, no authentication; it only sorts the message as ours or another's.
    TMailServer* server = MailServers->MailServerOfKey(transfer.MailServerKey());
    // Remembered now because server is replaced by the added one below, and the later step that
    // announces a new server still has to know.
    const bool isNew = server == nullptr;
    if (isNew) {
      // The record's ID only when no server uses it yet: the links find their server by ID,
      // and a second server of that ID would take over another's link.
      const QByteArray& recordID = transfer.MailServerID();
      const bool idFree = !recordID.isEmpty() && !MailServers->MailServerOfID(recordID);
      server = MailServers->Add();
      // When the ID is missing or taken, the server keeps the one it has after Add(), and the mail
      // is linked to that one further down.
      if (idFree) server->SetID(recordID);
      // Address, port and login value are a proposal: the server stays inactive until the user
      // switches it on in the settings.
      server->SetIP(transfer.MailServerIP());
      server->SetPort(transfer.MailServerPort());
      server->SetPassword(transfer.MailServerPassword());
      server->SetKey(transfer.MailServerKey());
      server->SetMacAddress(transfer.MailServerMacAddress());
    }
    // A known server keeps its address, port, state, ID and key (another case of the key would
    // be another cipher key); only its display name follows the record.
    server->SetName(transfer.MailServerName());
    // Sent after the name and address are set, and before the message, so the service hears of the
    // server before it gets a message that belongs to it.
    if (isNew && !runningAsService()) MyEventHandler->SendMailServerToService(server, false);

    TMailMessage* message = server->MailMessages()->Add();
    message->SetCreated(transfer.MailMessageCreated());
    message->SetMessageID(transfer.MailMessageMessageID());
    // The record's MailMessageMailID and MailMessageID are not taken over: they were given on the
    // sender's side. The message points to the local mail here, and the mail points back to the
    // message and server below.
    message->SetMailID(Self->ID());
    message->SetFromIdentityID(transfer.MailMessageFromIdentityID());
    message->SetToIdentityID(transfer.MailMessageToIdentityID());
    message->SetFromEmailAddress(transfer.MailMessageFromEmailAddress());
    message->SetToEmailAddress(transfer.MailMessageToEmailAddress());
    message->SetFromEmailName(transfer.MailMessageFromEmailName());
    message->SetToEmailName(transfer.MailMessageToEmailName());
    message->SetTransferedAt(transfer.MailMessageTransferedAt());
    // The direction in the record is the sender's view; on this side the message is received,
    // whatever the record says.
    message->SetTransferDirection(TransferDirectionReceive);
    message->Attachments()->Assign(transfer.MailMessageAttachments());
    // A local path names a file of the sender's machine; here it would be a file of ours that
    // the link later reads and sends out. The content travels in the record, and where it is
    // stored is chosen by our side.
    TAttachments* attachments = message->Attachments();
    for (int i = 0; i < attachments->Count(); ++i) attachments->GetItem(i)->SetLocalFileName(QString());

    Self->SetMailServerID(server->ID());
    Self->SetMailMessageID(message->ID());

    // Replaces the default expiry of Now() + 2 from the constructor with the sender's date, so a
    // message may already be expired on arrival and then does not count as open.
    message->SetExpiryDate(transfer.MailMessageExpiryDate());
    message->SetTryToGetCount(transfer.MailMessageTryToGetCount());

    // Must follow all the setters and the clearing of the local paths, since the file holds the
    // state of this moment. The server's own key is used because the record's may differ in case,
    // and DecipherMailMessage tries only the keys in the table.
    SaveMailMessage(Mail, server, message, server->Key());

    // The importing process tells its counterpart: the service informs the view, and any other
    // process informs the service.
    if (runningAsService())
      MyEventHandler->SendMailMessageToView(Mail, server, message, false);
    else
      MyEventHandler->SendMailMessageToService(Mail, server, message, false);
    return true;
  } catch (const std::exception& e) {
    report(ptException, QStringLiteral("TMail.ImportMailMessage... ") + QString::fromLocal8Bit(e.what()));
    return false;
  }
}

// Returns true only when a new message was taken from the mail; an ordinary mail, a known message
// and an unreadable part all give false.
bool CheckMailMessage(TMail* Self) {
  if (!Self || !Self->MailBlob()) return false;
  const TPartInfos* parts = Self->MailBlob()->PartInfos();
  const TPartInfo* part = nullptr;
  // The loop ends at the first part whose name contains the word in any case, such as
  // "MailMessage-AB12.dat"; later parts are not looked at.
  for (int i = 0; i < parts->Count() && !part; ++i)
    if (parts->GetItem(i)->GetFileName().toUpper().contains(QLatin1String("MAILMESSAGE")))
      part = parts->GetItem(i);
  if (!part) return false;

  const QByteArray messageID = MailMessageIDOfFileName(part->GetFileName());
  if (messageID.isEmpty()) return false;
  // The file name is enough to recognise a message that is already in the table, which saves
  // trying every server key on it.
  if (MailServers->MailMessageOfMessageID(messageID)) return false;

  QByteArray plain;
  // The order matters: DecipherMailMessage fills plain, and the import runs only if that
  // succeeded.
  return DecipherMailMessage(part->Bytes(), plain) && ImportMailMessage(Self, Self, plain);
}

// Tries the servers in table order and stops at the first key that gives a readable record. Plain
// is overwritten on each try while Bytes is still needed for the next one, so the two must not be
// the same object.
bool DecipherMailMessage(const QByteArray& Bytes, QByteArray& Plain) {
  // A wrong key gives garbage that usually starts with "??"; a text that slips through that
  // test must still read as a transfer record, else the next server's key is tried.
  for (int i = 0; i < MailServers->Count(); ++i) {
    const QByteArray& key = MailServers->GetItem(i)->Key();
    if (key.isEmpty()) continue;
    Plain = DecryptAES128String(Bytes, key);
    // Results of up to 10 bytes are dropped without a parse; 11 bytes is the shortest that reaches
    // the probe.
    if (Plain.size() <= kMinDecipheredLength || Plain.startsWith("??")) continue;
    // The probe only tests whether the text can be read and is then discarded; ImportMailMessage
    // parses Plain again.
    TMailMessageTransfer probe;
    if (probe.LoadFromString(Plain)) return true;
  }
  // Removes what the last failed key left behind, so a caller never gets garbage together with
  // false.
  Plain.clear();
  return false;
}
