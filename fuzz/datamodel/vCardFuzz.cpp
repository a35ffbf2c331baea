// vCard files of any version as they come from other programs: read into the card model,
// once alone and once appended to what was read. Nothing may crash or hang; a failed read
// must say why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "vCard.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::init(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  TvCard card;
  if (!card.LoadFromBytes(bytes) && card.LastError.isEmpty()) abort();
  const int first = card.vContacts.Count();
  card.InsertFromBytes(bytes);
  if (card.vContacts.Count() < first) abort();
  for (int i = 0; i < card.vContacts.Count(); ++i) {
    const TvContact* c = card.vContacts.Items(i);
    (void)c->FullName;
  }
  fuzz::drainEvents();
  return 0;
}
