#pragma once
// Parsed e-mail address lists: the sender and receiver lists of a mail. Each item keeps the
// bare address, the display name and the raw text it was parsed from; the list renders
// itself back into the text forms of the views, the composer and the reply header.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "StreamClasses.h"

class TEMailAddressList;

// An address as it is looked up: trimmed, without any "<" and ">".
QString EmailAddressKey(const QString& Address);
// Equal addresses: the same look-up text without regard to letter case.
bool SameEmailAddress(const QString& A, const QString& B);

class TEMailAddressItem : public TVisibleCollectionItem {
  VELMORA_CLASS(TEMailAddressItem, TVisibleCollectionItem)
 public:
  explicit TEMailAddressItem(TCollection* Collection);

  // Plain fields: setting them raises no change.
  VELMORA_FIELD_PUBLIC(QString, EmailAddress)
  VELMORA_FIELD_PUBLIC(QString, Name)
  VELMORA_FIELD_PUBLIC(QString, RawText)

  // The list that owns the item (not stored).
  TEMailAddressList* Parent = nullptr;

  // Name, " <", address, ">" (an empty name leaves the blank in front of "<").
  QString DisplayNameAndEmailAddress() const;
  // The address without "<", ">", double quote, apostrophe and blank.
  QString CleanEmailAddress() const;
  // The name without the same five characters (two words run together).
  QString CleanEmailName() const;
  // The name, a blank and "<address>" (or "&lt;address&gt;"); a name holding an apostrophe
  // loses its first and last character. With UseHTML, name and address are HTML-escaped.
  QString DisplayForm(bool UseHTML) const;
};

class TEMailAddressList : public TVisibleCollection {
  VELMORA_CLASS(TEMailAddressList, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TEMailAddressItem)
 public:
  TEMailAddressList() : TVisibleCollection(ItemClassOf<TEMailAddressItem>()) {}

  // Parses one raw address ("Name <a@b>", "<a@b>", "a@b") and appends it.
  TEMailAddressItem* AddAddress(const QString& RawText);
  // Clears the list and appends every address of an RFC 5322 address list, in order.
  void AddAddresses(const QString& RawText);
  // Deletes the first item with the address that AddAddress would parse from RawText.
  void DeleteAddress(const QString& RawText);
  int IndexOfEmailAddress(const QString& aEmailAddress) const;
  // Of every repeated address only its last occurrence stays, at its own place.
  void DeleteDoubles();

  QString DisplayAddresses(const QByteArray& Delimiter) const;
  QString DisplayNames(const QByteArray& Delimiter) const;
  QString DisplayNamesAndAddresses(const QByteArray& Delimiter, bool UseHTML) const;
  QString DisplayFirstNameAndAddress(bool UseHTML) const;
  QString DisplayFirstAddress() const;
  QString DisplayFirstName() const;
  // The plain display forms separated by one blank: the text of an address edit field.
  QString NamesAndAddressesRaw() const;

  // Splits an address-list header text into single addresses, each in its text form: the
  // name (quoted when needed), a blank and the address in angle brackets, or the address
  // alone. Groups, comments and empty entries give nothing of their own.
  static QStringList SplitAddressList(const QString& Text);
};
