// A raw mail file as the POP3 download leaves it: loaded into the mail record, which is
// then written and read back in its stored form. Nothing may crash, hang or grow without
// bound; the stored form must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "Pop3MailUtils.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::init(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray raw(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString file = fuzz::writeScratchFile(raw, "mail.eml");
  TPop3Mail mail;
  if (mail.LoadFromRawFile(file)) {
    if (mail.PartInfos()->Count() > TPop3Mail::MaxParts) abort();
    const QByteArray stored = mail.SaveToString();
    TPop3Mail again;
    if (stored.isEmpty() || !again.LoadFromString(stored)) abort();
  }
  fuzz::drainEvents();
  return 0;
}
