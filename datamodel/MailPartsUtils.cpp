/*
 * Answers questions about a mail's parsed header lines and MIME parts, and ties both collections
 * to an owner. Apart from the lookup by ID, which goes to the base collection, a search walks from
 * index 0 and returns the first hit, so order decides among duplicates. TPartInfo itself decides
 * whether it is an attachment and which name it goes by, and TPartInfos builds its counts and
 * searches on those answers. AdoptMailParts needs a live owner and both collections; after it, a
 * change in either one is passed on as a change of the owner.
 */
#include "MailPartsUtils.h"

#include <algorithm>

#include "Cp1252.h"
#include "SafeName.h"

VELMORA_PROPERTIES(THeaderLine, published<&Self::FKey>("Key"), published<&Self::FKeyValue>("KeyValue"))
VELMORA_PROPERTIES(THeaderLines)
VELMORA_PROPERTIES(TPartInfo, published<&Self::FContentType>("ContentType"),
                   published<&Self::FCharset>("Charset"),
                   published<&Self::FApplicationType>("ApplicationType"), published<&Self::FName>("Name"),
                   published<&Self::FEncoding>("Encoding"), published<&Self::FDisposition>("Disposition"),
                   published<&Self::FContentId>("ContentId"), published<&Self::FFileName>("FileName"),
                   published<&Self::FSize>("Size"), published<&Self::FCodePage>("CodePage"),
                   published<&Self::FIsTextPart>("IsTextPart"), published<&Self::FBytes>("Bytes"),
                   published<&Self::FDescription>("Description"))
VELMORA_PROPERTIES(TPartInfos)

namespace {

const QString kNoPlainText = QStringLiteral("Keine erste Textzeile gefunden! KeinPlainText!");

bool sameText(const QString& a, QLatin1String b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}
bool sameBytes(const QByteArray& a, const char* b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Cuts an incomplete UTF-8 sequence off the end, so a byte-wise cut gives no broken character.
QByteArray cutToWholeUtf8(QByteArray bytes) {
  // Steps back over at most three trailing continuation bytes (10xxxxxx) to reach the lead byte,
  // since a UTF-8 character has no more than three.
  qsizetype i = bytes.size();
  int continuation = 0;
  while (i > 0 && continuation < 3 && (static_cast<unsigned char>(bytes[i - 1]) & 0xC0) == 0x80) {
    --i;
    ++continuation;
  }
  if (i == 0) return bytes;
  const unsigned char lead = static_cast<unsigned char>(bytes[i - 1]);
  // The lead byte tells how many bytes must follow. A euro sign (E2 82 AC) cut after 82 needs 2
  // but has 1, so both bytes go; a complete one has 2 and stays.
  const int need = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (lead >= 0xC0 && need > continuation) bytes.truncate(i - 1);
  return bytes;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// THeaderLines

void AdoptMailParts(TStreamableClass* Owner, THeaderLines* HeaderLines, TPartInfos* PartInfos) {
  HeaderLines->Parent = Owner;
  PartInfos->Parent = Owner;
  // The callbacks hold the bare Owner pointer, so Owner must outlive any change made to the two
  // collections.
  HeaderLines->OnChange = [Owner](TPersistent*) { Owner->Change(); };
  PartInfos->OnChange = [Owner](TPersistent*) { Owner->Change(); };
}

QString THeaderLines::Text() const {
  QString out;
  for (int i = 0; i < Count(); ++i) {
    // CR LF stands between lines only; the last line gets none.
    if (i > 0) out += QStringLiteral("\r\n");
    out += GetItem(i)->Key() + u':' + GetItem(i)->KeyValue();
  }
  return out;
}

QString THeaderLines::FindValueFromKey(const QString& Key) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Key().compare(Key, Qt::CaseInsensitive) == 0) return GetItem(i)->KeyValue();
  // A missing key gives a null string, so isEmpty() does not tell it from a header with an empty
  // value.
  return QString();
}

// ---------------------------------------------------------------------------------------
// TPartInfo

bool TPartInfo::IsAttachment() const {
  if (sameText(FDisposition, QLatin1String("attachment")) || sameText(FDisposition, QLatin1String("inline")))
    return true;
  return FContentType.toLower().contains("message/");
}

bool TPartInfo::HasCalendar() const {
  return sameBytes(FContentType, "text/calendar");
}

QString TPartInfo::GetFileName() const {
  return FFileName.isEmpty() ? FName : FFileName;
}

QString TPartInfo::SafeFileName() const {
  // The base name of a name sent with a path ("../../x.sh" is "x.sh"), either separator.
  const QString name = GetFileName();
  // Without a separator both searches give -1, so cut + 1 is 0 and the whole name is kept.
  const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
  return platform::safeFileName(name.mid(cut + 1), QStringLiteral("Anhang"));
}

// ---------------------------------------------------------------------------------------
// TPartInfos

TPartInfo* TPartInfos::PartInfoOfID(const QByteArray& aID) const {
  return static_cast<TPartInfo*>(ItemOfID(aID));
}

// Compares with GetFileName, so a part that has only a Name is found as well.
TPartInfo* TPartInfos::PartInfoOfFileName(const QString& aFileName) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->GetFileName().compare(aFileName, Qt::CaseInsensitive) == 0) return GetItem(i);
  return nullptr;
}

TPartInfo* TPartInfos::PartInfoOfContentId(const QByteArray& aContentId) const {
  QByteArray id = aContentId;
  if (id.contains('<')) id.replace('<', QByteArray()).replace('>', QByteArray());
  for (int i = 0; i < Count(); ++i) {
    const QByteArray& stored = GetItem(i)->ContentId();
    if (sameBytes(stored, id.constData())) return GetItem(i);
    // The stored ID is stripped on a copy, so the part keeps its brackets.
    QByteArray bare = stored;
    bare.replace('<', QByteArray()).replace('>', QByteArray());
    if (bare.compare(id, Qt::CaseInsensitive) == 0) return GetItem(i);
  }
  return nullptr;
}

int TPartInfos::AttachmentCount() const {
  int n = 0;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->IsAttachment()) ++n;
  return n;
}

// Index 0 is a hit, so callers must compare with -1 and not test for zero.
int TPartInfos::HasHTML() const {
  for (int i = 0; i < Count(); ++i)
    if (sameBytes(GetItem(i)->ContentType(), "text/html")) return i;
  return -1;
}

bool TPartInfos::HasCalendar() const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->HasCalendar()) return true;
  return false;
}

QString TPartInfos::ParseErsteTextZeile() const {
  QString text;
  for (int i = 0; i < Count(); ++i) {
    const TPartInfo* p = GetItem(i);
    if (!sameBytes(p->ContentType(), "text/plain")) continue;
    // At most 100 bytes are decoded. That cut may split a UTF-8 character, while in CP1252, used
    // for every other charset, each byte is a whole character.
    const QByteArray head = p->Bytes().left(100);
    text = sameBytes(p->Charset(), "UTF-8") ? QString::fromUtf8(cutToWholeUtf8(head))
                                            : platform::fromCp1252(head);
    break;
  }
  if (text.isEmpty()) text = kNoPlainText;
  text.truncate(300);
  // The pair goes first so that one line break gives one blank; replacing the single characters
  // first would give two.
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  text.replace(u'\n', u' ');
  text.replace(u'\r', u' ');
  return text;
}
