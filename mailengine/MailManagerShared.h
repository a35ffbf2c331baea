#pragma once
// Helpers shared by the units of the mail engine object (engine and start-up, download
// cycle, received mails, outbox, IMAP jobs).
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <functional>

#include "Cp1252.h"
#include "EMailAddressListUtils.h"
#include "ImapClient.h"
#include "MailKontenTblUtils.h"
#include "MyEventHandlerUtils.h"
#include "ProtocolUtils.h"
#include "SafeName.h"
#include "WindowsUtils.h"

namespace mailmanager {

inline void Protocol(TProtocolType Type, const QString& Text) {
  ProtocolManager->SendToMainThread(Type, Text);
}

inline QString Address(const TMailKonto* Konto) {
  return platform::fromCp1252(Konto->MailAdresse());
}

// An account address as one folder name (it comes from the user or a peer).
inline QString AddressFolder(const TMailKonto* Konto) {
  return platform::safeFileName(Address(Konto), QStringLiteral("Konto"));
}

inline QString AppFolder(QString TMyApplicationManager::*Folder) {
  return MyApplicationManager->*Folder;
}

// Blocking IMAP calls let user actions run: the account may be gone when one returns.
inline bool AccountAlive(const TMailKonto* Konto) {
  return Konto && MailKonten->IndexOf(Konto) >= 0;
}

// A display name as an address-list phrase: quoted when it holds a character that would
// split or end the list.
inline QString Phrase(QString Name) {
  Name = Name.trimmed();
  if (Name.isEmpty()) return Name;
  static const QString specials = QStringLiteral(",;<>\"@:()[]\\");
  bool quote = false;
  for (QChar c : Name)
    if (specials.contains(c)) quote = true;
  if (!quote) return Name;
  if (Name.startsWith(u'"') && Name.endsWith(u'"') && Name.size() >= 2) Name = Name.mid(1, Name.size() - 2);
  Name.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
  return u'"' + Name + u'"';
}

// The addresses of a list as "Name <address>" joined with ";".
inline QString AddressLine(const TEMailAddressList* List) {
  QStringList out;
  for (int i = 0; List && i < List->Count(); ++i) {
    const TEMailAddressItem* item = List->GetItem(i);
    const QString address = item->EmailAddress.trimmed();
    if (address.isEmpty()) continue;
    const QString name = Phrase(item->Name);
    out << (name.isEmpty() ? u'<' + address + u'>' : name + QStringLiteral(" <") + address + u'>');
  }
  return out.join(u';');
}

inline QString SenderLine(const TMailKonto* Konto) {
  const QString name = Phrase(platform::fromCp1252(Konto->DisplayName()));
  return name + QStringLiteral(" <") + Address(Konto) + u'>';
}

inline platform::ImapFlags ImapFlagsOf(const TMail* Mail) {
  return platform::ImapFlags(quint32(Mail->IMAPFlags().Bits) & 0x3Fu);
}

inline void Hub(const std::function<void(TMyEventHandler*)>& Call) {
  Call(MyEventHandler);
}

}  // namespace mailmanager
