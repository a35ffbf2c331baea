#pragma once
// Transaction lists of the link servers: one flat entry per open message that this
// workstation offers to a link server, with the names and sizes of its attachments but not
// their contents. Sent in string form, never stored in a table file.
#include <QByteArray>
#include <QString>
#include <memory>

#include "MailServerTblUtils.h"

// The attachment of a transaction entry carries only name and size. It shares its class
// name with the message attachment, so it lives in a namespace of its own.
namespace TransactionTransfer {

class TAttachment : public TVisibleCollectionItem {
  VELMORA_CLASS(TAttachment, TVisibleCollectionItem)
 public:
  explicit TAttachment(TCollection* Collection) : TVisibleCollectionItem(Collection) { Changed = false; }

  VELMORA_FIELD(QString, FileName)
  VELMORA_FIELD(qint32, Size)
};

class TAttachments : public TVisibleCollection {
  VELMORA_CLASS(TAttachments, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TAttachment)
 public:
  TAttachments() : TVisibleCollection(ItemClassOf<TAttachment>()) {}
};

}  // namespace TransactionTransfer

class TTransactionTransfer : public TVisibleCollectionItem {
  VELMORA_CLASS(TTransactionTransfer, TVisibleCollectionItem)
 public:
  explicit TTransactionTransfer(TCollection* Collection);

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
  VELMORA_FIELD(QByteArray, MailMessageFromIdentityID)
  VELMORA_FIELD(QByteArray, MailMessageToIdentityID)
  VELMORA_FIELD(QByteArray, MailMessageFromEmailAddress)
  VELMORA_FIELD(QByteArray, MailMessageToEmailAddress)
  VELMORA_FIELD(QByteArray, MailMessageFromEmailName)
  VELMORA_FIELD(QByteArray, MailMessageToEmailName)
  VELMORA_FIELD(QByteArray, MailMessageMailID)
  VELMORA_FIELD(QByteArray, MailMessageMessageID)
  VELMORA_FIELD(double, MailMessageExpiryDate)
  VELMORA_FIELD_CHILD(TransactionTransfer::TAttachments, MailMessageAttachments)

  // Takes over the server's and the message's fields; of the attachments only name and size.
  void Fill(const TMailServer* MailServer, const TMailMessage* MailMessage);
};

class TTransactionTransfers : public TVisibleCollection {
  VELMORA_CLASS(TTransactionTransfers, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TTransactionTransfer)
 public:
  TTransactionTransfers() : TVisibleCollection(ItemClassOf<TTransactionTransfer>()) {}
};
