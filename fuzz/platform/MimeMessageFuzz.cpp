// Raw mail as received: parsed in one pass, then every entity's header texts, body and
// text asked for. Entity locations must stay inside the message and the tree inside its
// limits; nothing may crash, recurse without bound or hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "MimeHeader.h"
#include "MimeMessage.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::init(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace platform::mime;
  const QByteArray raw(reinterpret_cast<const char*>(data), qsizetype(size));
  const MimeLimits limits;
  const MimeMessage msg = MimeMessage::parse(raw, limits);
  if (msg.entityCount() < 1 || msg.entityCount() > limits.maxEntities) abort();
  for (int i = 0; i < msg.entityCount(); ++i) {
    const MimeEntity& e = msg.entity(i);
    if (e.depth > limits.maxDepth + 1) abort();
    if (e.headerBegin < 0 || e.headerBegin > e.bodyBegin || e.bodyBegin > e.bodyEnd || e.bodyEnd > raw.size())
      abort();
    if (e.parent >= i || (i > 0 && e.parent < 0)) abort();
    if (e.fields.size() > limits.maxHeaderFields) abort();
    for (const MimeField& f : e.fields) {
      if (f.begin > f.nameEnd || f.nameEnd > f.valueBegin || f.valueBegin > f.end || f.end > raw.size())
        abort();
      (void)msg.fieldName(f);
      (void)unfold(msg.fieldValue(f));
      (void)decodeHeaderText(msg.fieldValue(f));
    }
    QByteArray charset;
    (void)msg.headerText(i, "Subject", &charset);
    (void)msg.headerText(i, "From");
    (void)msg.children(i);
    (void)e.attachmentName();
    (void)msg.decodedBody(e);
    (void)msg.text(e);
  }
  return 0;
}
