#include "Pop3MailUtils.h"

#include <QFile>
#include <QFileInfo>
#include <exception>

#include "Cp1252.h"
#include "FileUtils.h"
#include "ICSHelp.h"
#include "MimeCodecs.h"
#include "MimeHeader.h"
#include "MimeMessage.h"
#include "ProtocolUtils.h"
#include "SafeName.h"

using platform::mime::MimeEntity;
using platform::mime::MimeMessage;

VELMORA_PROPERTIES(TPop3Mail, published<&Self::FFrom>("From"), published<&Self::FDest>("Dest"),
                   published<&Self::FCC>("CC"), published<&Self::FBCC>("BCC"),
                   published<&Self::FSubject>("Subject"), published<&Self::FHeaderCharset>("HeaderCharset"),
                   published<&Self::FSkipBlankParts>("SkipBlankParts"),
                   published<&Self::FFilename>("Filename"), published<&Self::FPartname>("Partname"),
                   published<&Self::FPartFilename>("PartFilename"), published<&Self::FDate>("Date"),
                   published<&Self::FReturnPath>("ReturnPath"), published<&Self::FContentType>("ContentType"),
                   published<&Self::FEncoding>("Encoding"), published<&Self::FCharset>("Charset"),
                   published<&Self::FRawText>("RawText"), published<&Self::FHeaderLines>("HeaderLines"),
                   published<&Self::FPartInfos>("PartInfos"), published<&Self::FUidl>("Uidl"),
                   published<&Self::FSizeTotal>("SizeTotal"), published<&Self::FImportance>("Importance"),
                   published<&Self::FPriority>("Priority"), published<&Self::FMessageID>("MessageID"))

namespace {

bool sameText(const QString& a, QLatin1String b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}
bool sameBytes(const QByteArray& a, const char* b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Header bytes as text: UTF-8 when valid, else the system code page.
QString headerBytesToText(QByteArrayView bytes) {
  return platform::mime::decodeCharset(bytes, {});
}

QString cleanAddress(const QString& text) {
  QString result = text.trimmed();
  const qsizetype lt = text.indexOf(u'<');
  if (lt < 0) return result;
  const qsizetype next = text.indexOf(u'<', lt + 1);
  QString piece = text.mid(lt + 1, next < 0 ? -1 : next - lt - 1);
  if (piece.size() > 1) piece.chop(1);
  return piece.trimmed();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TPop3Mail

TPop3Mail::TPop3Mail(TPersistent* AOwner)
    : TStreamableClass(AOwner),
      FHeaderLines(std::make_unique<THeaderLines>()),
      FPartInfos(std::make_unique<TPartInfos>()) {
  AdoptMailParts(this, FHeaderLines.get(), FPartInfos.get());
}

TPop3Mail::~TPop3Mail() = default;

bool TPop3Mail::LoadFromRawFile(const QString& aFileName) {
  if (aFileName.isEmpty() || !QFileInfo(aFileName).isFile()) return false;
  try {
    SetFilename(aFileName);
    SetRawText(File2Str(aFileName));

    const MimeMessage msg = MimeMessage::parse(FRawText);
    ReadHeaderFields(msg);

    FPartInfos->Clear();
    int insideMessage = -1;  // depth of an enclosed message whose inner entities are skipped
    for (const MimeEntity& e : msg.entities()) {
      if (insideMessage >= 0 && e.depth > insideMessage) continue;
      insideMessage = -1;
      if (FPartInfos->Count() >= MaxParts) break;
      const bool enclosed = e.mediaType.startsWith("message/") && e.depth > 0;
      TPartInfo* p = FPartInfos->Add();
      p->SetContentType(e.mediaType);
      p->SetCharset(e.charset);
      p->SetApplicationType(e.mainType() == "application" ? e.subType().toByteArray() : QByteArray());
      p->SetName(e.name);
      p->SetEncoding(e.transferEncoding);
      p->SetDisposition(QString::fromLatin1(e.disposition));
      p->SetFileName(e.fileName);
      p->SetContentId(e.contentId);
      // An enclosed message is one part: its bytes are the whole message, as it was attached.
      const QByteArray bytes = (e.isContainer() && !enclosed) ? QByteArray() : msg.decodedBody(e);
      p->SetSize(qint32(bytes.size()));
      p->SetCodePage(platform::mime::codePageOfCharset(e.charset));
      p->SetIsTextPart(e.isText());
      p->SetBytes(bytes);
      if (enclosed) insideMessage = e.depth;
    }
    ResetPartInfoNumbers();
    return true;
  } catch (const std::exception& ex) {
    ProtocolManager->SendToMainThread(
        ptException, QStringLiteral("TPop3Mail.LoadFromRawFile... ") + QString::fromLocal8Bit(ex.what()));
    return false;
  }
}

void TPop3Mail::ReadHeaderFields(const MimeMessage& msg) {
  const MimeEntity& top = msg.entity(0);
  QByteArray charset;
  const auto headerText = [&](const char* name) {
    QByteArray cs;
    QString text = msg.headerText(0, name, &cs);
    if (charset.isEmpty()) charset = cs;
    return text;
  };
  SetFrom(headerText("From"));
  SetDest(headerText("To"));
  SetCC(headerText("Cc"));
  SetBCC(headerText("Bcc"));
  SetSubject(headerText("Subject"));
  SetHeaderCharset(charset);
  SetSkipBlankParts(false);
  SetPartname(platform::toCp1252(top.name));
  SetPartFilename(top.fileName);
  SetDate(platform::mime::unfold(msg.headerValue(0, "Date")).trimmed());
  SetReturnPath(headerText("Return-Path"));
  SetContentType(top.mediaType);
  SetEncoding(top.transferEncoding);
  SetCharset(top.charset);

  FHeaderLines->Clear();
  for (const platform::mime::MimeField& f : top.fields) {
    // The field unfolded to one line; name and value split at the first colon.
    const QString line = headerBytesToText(platform::mime::unfold(msg.fieldText(f)));
    THeaderLine* h = FHeaderLines->Add();
    const qsizetype colon = line.indexOf(u':');
    h->SetKey(colon < 0 ? line : line.left(colon));
    h->SetKeyValue(colon < 0 ? QString() : line.mid(colon + 1));
  }
}

bool TPop3Mail::LoadFromFile(const QString& FileName) {
  const bool ok = TStreamableClass::LoadFromFile(FileName);
  ResetPartInfoNumbers();
  return ok;
}

void TPop3Mail::ResetPartInfoNumbers() {
  for (int i = 0; i < FPartInfos->Count(); ++i) FPartInfos->GetItem(i)->PartNumber = i;
}

bool TPop3Mail::SaveToStructFile(const QString& aFileName) {
  QByteArray out;
  const auto line = [&out](const QString& text) { out += platform::toCp1252(text) + "\r\n"; };
  const auto yesNo = [](bool b) { return b ? QStringLiteral("Ja") : QStringLiteral("Nein"); };
  const auto ansi = [](const QByteArray& b) { return platform::fromCp1252(b); };
  line(QStringLiteral("Header"));
  for (int i = 0; i < FHeaderLines->Count(); ++i)
    line(FHeaderLines->GetItem(i)->Key() + u':' + FHeaderLines->GetItem(i)->KeyValue());
  line(QString());
  line(QStringLiteral("From: ") + FFrom);
  line(QStringLiteral("Desk: ") + FDest);
  line(QStringLiteral("CC: ") + FCC);
  line(QStringLiteral("Subject: ") + FSubject);
  line(QStringLiteral("HeaderCharset: ") + ansi(FHeaderCharset));
  line(QStringLiteral("SkipBlankParts: ") + yesNo(FSkipBlankParts));
  line(QStringLiteral("Partname: ") + ansi(FPartname));
  line(QStringLiteral("PartFilename: ") + FPartFilename);
  line(QStringLiteral("Date: ") + ansi(FDate));
  line(QStringLiteral("ReturnPath: ") + FReturnPath);
  line(QStringLiteral("Size: ") + QString::number(FSizeTotal));
  line(QStringLiteral("ContentType: ") + ansi(FContentType));
  line(QStringLiteral("Encoding: ") + ansi(FEncoding));
  line(QStringLiteral("Charset: ") + ansi(FCharset));
  line(QString());
  line(QStringLiteral("Parts"));
  for (int i = 0; i < FPartInfos->Count(); ++i) {
    const TPartInfo* p = FPartInfos->GetItem(i);
    line(QString());
    line(QStringLiteral("Part: ") + QString::number(i));
    line(QStringLiteral("ContentType: ") + ansi(p->ContentType()));
    line(QStringLiteral("Charset: ") + ansi(p->Charset()));
    line(QStringLiteral("ApplType: ") + ansi(p->ApplicationType()));
    line(QStringLiteral("Name: ") + p->Name());
    line(QStringLiteral("Encoding: ") + ansi(p->Encoding()));
    line(QStringLiteral("Disposition: ") + p->Disposition());
    line(QStringLiteral("ContentId: ") + ansi(p->ContentId()));
    line(QStringLiteral("FileName: ") + p->FileName());
    line(QStringLiteral("Size: ") + QString::number(p->GetSize()));
    line(QStringLiteral("CodePage: ") + QString::number(p->CodePage()));
    line(QStringLiteral("IsTextPart: ") + yesNo(p->IsTextPart()));
    if (sameBytes(p->Charset(), "UTF-8")) {
      line(QStringLiteral("Bytes: "));
      line(QString::fromUtf8(p->Bytes()));
    } else {
      out += "Bytes: " + p->Bytes() + "\r\n";
    }
  }
  line(QString());
  Str2File(out, aFileName);
  return false;
}

QString TPop3Mail::AttachmentsNames() const {
  QString out;
  for (int i = 0; i < FPartInfos->Count(); ++i) {
    const TPartInfo* p = FPartInfos->GetItem(i);
    if (!sameText(p->Disposition(), QLatin1String("attachment")) || !p->IsAttachment()) continue;
    out += (p->Name().isEmpty() ? p->FileName() : p->Name()) + u';';
  }
  if (out.endsWith(u';')) out.chop(1);
  return out;
}

TPartInfo* TPop3Mail::FirstPDFPartInfo() const {
  for (int i = 0; i < FPartInfos->Count(); ++i) {
    TPartInfo* p = FPartInfos->GetItem(i);
    if (!sameText(p->Disposition(), QLatin1String("attachment"))) continue;
    if (sameBytes(p->ContentType(), "application/pdf")) return p;
    if (sameBytes(p->ContentType(), "application/octet-stream") &&
        p->Name().endsWith(QLatin1String(".PDF"), Qt::CaseInsensitive))
      return p;
  }
  return nullptr;
}

QByteArray TPop3Mail::FirstPDFToString() const {
  const TPartInfo* p = FirstPDFPartInfo();
  return p ? p->Bytes() : QByteArray();
}

double TPop3Mail::DateTimeDouble() const {
  return ICSMailManager->ConvertMailDateToDate(QString::fromLatin1(FDate));
}

QString TPop3Mail::FromClean() const {
  return cleanAddress(FFrom);
}

QString TPop3Mail::DestClean() const {
  return cleanAddress(FDest);
}

QString TPop3Mail::FromOhneDomain() const {
  const QString clean = FromClean();
  const qsizetype at = clean.indexOf(u'@');
  return at < 0 ? clean : clean.left(at);
}
