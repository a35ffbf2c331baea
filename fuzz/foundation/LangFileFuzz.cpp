// "Lang.txt" beside the program, which a user or an installer may have edited: read into the
// translation table and every entry looked up by its source text. Nothing may crash or hang,
// and each entry (of the first hundred) must be found by its source text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "LangUtils.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::init(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  TLangManager manager;
  if (!manager.LoadFromFile(fuzz::writeScratchFile(bytes, "Lang.txt"))) abort();
  const TLangItems& items = manager.LangItems;
  for (int i = 0; i < qMin(items.Count(), 100); ++i) {
    const TLangItem* found = items.LangItemOfOriginal(items[i].Original);
    if (!found || found->Original != items[i].Original) abort();
    (void)items.TextOfOriginal(items[i].Original);
  }
  (void)items.TextOfOriginal(QStringLiteral("Abbrechen"));
  fuzz::drainEvents();
  return 0;
}
