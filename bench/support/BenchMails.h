#pragma once
// The account the table and link benchmarks measure: one account with an INBOX and `mails`
// received mails of about 1.2 KB per record, alike but for their numbers.
#include <QByteArray>
#include <QString>

#include "MailKontenTblUtils.h"

namespace bench {

inline void fillMailKonten(TMailKonten& konten, int mails) {
  TMailKonto* konto = konten.Add();
  konto->SetMailAdresse("ich@example.org");
  konto->LocalFolders()->SearchOrCreateFolder(nullptr, "INBOX", QString());
  for (int i = 0; i < mails; ++i) {
    TMail* m = konto->Mails()->Add();
    m->SetCreatedAt("Mon, 12 Feb 2024 10:" + QByteArray::number(i % 60) + ":00 +0100");
    m->SetFrom(QStringLiteral("J\u00FCrgen M\u00FCller %1 <absender%1@example.org>").arg(i % 977));
    m->SetDest(QStringLiteral("ich@example.org"));
    m->SetSubject(QStringLiteral("Re: Angebot Nr. %1 f\u00FCr das n\u00E4chste Quartal").arg(i));
    m->SetUIDL("UIDL" + QByteArray::number(i));
    m->SetMessageID("<" + QByteArray::number(i) + ".1234567890@mail.example.org>");
    m->SetErsteTextZeile(QStringLiteral("Sehr geehrte Damen und Herren, anbei das Angebot"));
    m->SetMailState(MailStateReceived);
    m->SetIndyDate(46000.5 + i / 1000.0);
    m->SetSizeTotal(1000 + i);
    m->SetIMAPMailBox("INBOX");
    m->SetIMAPUID(QString::number(i));
    m->Froms()->AddAddress(m->From());
    m->Receivers()->AddAddress(m->Dest());
  }
}

}  // namespace bench
