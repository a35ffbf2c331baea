#include "ReceivedMailParts.h"

#include "Cp1252.h"
#include "MailPartsUtils.h"
#include "MimeCodecs.h"

using platform::mime::MimeEntity;
using platform::mime::MimeMessage;

platform::mime::MimeLimits ReceivedMailLimits() {
  platform::mime::MimeLimits limits;
  limits.maxDepth = MaxReceivedMailDepth;
  limits.maxEntities = MaxReceivedMailParts;
  return limits;
}

QString ReadReceivedMailParts(const MimeMessage& Message, TPartInfos* Parts) {
  int insideMessage = -1;  // depth of an enclosed message whose inner entities are skipped
  for (const MimeEntity& e : Message.entities()) {
    if (insideMessage >= 0 && e.depth > insideMessage) continue;
    insideMessage = -1;
    const bool enclosed = e.mediaType.startsWith("message/") && e.depth > 0;
    // Containers only hold the parts; one cut off by the depth bound has no readable body.
    if (e.isMultipart() || (e.isContainer() && !enclosed)) continue;
    TPartInfo* p = Parts->Add();
    p->PartNumber = Parts->Count() - 1;
    p->SetContentType(e.mediaType.split(';').first().trimmed());
    p->SetCharset(e.charset);
    p->SetApplicationType(e.mainType() == "application" ? e.subType().toByteArray() : QByteArray());
    p->SetName(e.name);
    p->SetEncoding(e.transferEncoding);
    p->SetDisposition(QString::fromLatin1(e.disposition));
    p->SetDescription(e.description);
    p->SetContentId(e.contentId);
    p->SetFileName(e.fileName);
    // Text parts keep their bytes in their own charset (CodePage says which), as every
    // body does; an enclosed message is kept as it was attached.
    const QByteArray bytes = Message.decodedBody(e);
    p->SetSize(qint32(qMin<qsizetype>(bytes.size(), INT_MAX)));
    p->SetCodePage(platform::mime::codePageOfCharset(e.charset));
    p->SetIsTextPart(e.isText());
    p->SetBytes(bytes);
    if (enclosed) insideMessage = e.depth;
  }
  QStringList cut;
  if (Message.droppedEntities() > 0)
    cut << QStringLiteral("mehr als ") + QString::number(MaxReceivedMailParts) + QStringLiteral(" Teile, ") +
               QString::number(Message.droppedEntities()) + QStringLiteral(" nicht gelesen");
  if (Message.depthLimited())
    cut << QStringLiteral("mehr als ") + QString::number(MaxReceivedMailDepth) +
               QStringLiteral(" Ebenen, die tieferen nicht gelesen");
  return cut.join(QStringLiteral("; "));
}
