/*
 * Decides whether a mail is junk by testing it against a list of rules. CheckMail passes the mail
 * to MatchingItem, which walks the rules in list order and returns the first active one whose
 * Matches accepts it. Matches only reads the mail; CheckMail alone changes it, setting the junk
 * flag and the mail state together.
 */
#include "JunkItemsUtils.h"

#include "LangUtils.h"
#include "MailKontenTblUtils.h"

// clang-format off
VELMORA_PROPERTIES(TJunkItem,
    published<&Self::FEintrag>("Eintrag"),
    published<&Self::FActive>("Active"),
    published<&Self::FKollisionen>("Kollisionen"),
    published<&Self::FDescription>("Description"),
    published<&Self::FJunkItemType>("JunkItemType"))
VELMORA_PROPERTIES(TJunkItems)
// clang-format on

namespace {

// Every text between "[" and "]" of a header value.
QStringList bracketedTexts(const QString& value) {
  QStringList out;
  qsizetype from = 0;
  for (;;) {
    const qsizetype open = value.indexOf(u'[', from);
    if (open < 0) break;
    const qsizetype close = value.indexOf(u']', open + 1);
    if (close < 0) break;
    out << value.mid(open + 1, close - open - 1);
    from = close + 1;
  }
  return out;
}
}  // namespace

TJunkItems* JunkItems = nullptr;

QString JunkItemTypeToString(qint32 JunkItemType) {
  switch (JunkItemType) {
    case JunkItemTypeEmailaddress:
      return LangText(QStringLiteral("E-Mail-Adresse"));
    case JunkItemTypeIP:
      return LangText(QStringLiteral("IP-Adresse"));
    case JunkItemTypeDomain:
      return LangText(QStringLiteral("Domaine"));
    default:
      return QStringLiteral("Error");
  }
}

QString TJunkItem::DisplayString() const {
  return FEintrag + QStringLiteral(" - ") + JunkItemTypeToString(FJunkItemType);
}

bool TJunkItem::Matches(const TMail* Mail) const {
  if (!Mail) return false;
  const QString sender = Mail->GetFromClean();
  switch (FJunkItemType) {
    case JunkItemTypeEmailaddress:
      return sender.compare(FEintrag, Qt::CaseInsensitive) == 0;
    case JunkItemTypeDomain: {
      // The whole part after the first @ must equal the entry, so a rule for example.org does not
      // match a sender at mail.example.org.
      const qsizetype at = sender.indexOf(u'@');
      return at >= 0 && sender.mid(at + 1).compare(FEintrag, Qt::CaseInsensitive) == 0;
    }
    case JunkItemTypeIP: {
      const THeaderLines* lines = Mail->MailBlob()->HeaderLines();
      for (int i = 0; i < lines->Count(); ++i) {
        if (lines->GetItem(i)->Key().compare(QLatin1String("Received"), Qt::CaseInsensitive) != 0) continue;
        // Three dots are a cheap test for the IPv4 form; the comparison itself is by text, so the
        // entry must be written as in the header.
        for (const QString& text : bracketedTexts(lines->GetItem(i)->KeyValue()))
          if (text.count(u'.') == 3 && text == FEintrag) return true;
      }
      return false;
    }
  }
  return false;
}

TJunkItem* TJunkItems::JunkItemOfID(const QByteArray& aID) const {
  const int i = IndexOfID(aID);
  return i < 0 ? nullptr : GetItem(i);
}

TJunkItem* TJunkItems::MatchingItem(const TMail* Mail) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Active() && GetItem(i)->Matches(Mail)) return GetItem(i);
  return nullptr;
}

bool TJunkItems::CheckMail(TMail* Mail) const {
  // A mail already marked as junk returns false, so true means that this call marked it.
  if (!Mail || Mail->JunkMail()) return false;
  if (!MatchingItem(Mail)) return false;
  Mail->SetJunkMail(true);
  Mail->SetMailState(MailStateJunk);
  return true;
}
