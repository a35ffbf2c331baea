// Table files and socket messages: arbitrary bytes read as a collection of records with every
// property kind, nested records, a self-nesting tree and a string list. A read may fail; it
// must never crash, hang or allocate beyond what the input holds.
#include <cstddef>
#include <cstdint>

#include "FuzzRecords.h"
#include "FuzzSupport.h"
#include "StreamClasses.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::init(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArray bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
  TFuzzNodes nodes;
  if (nodes.LoadFromString(bytes)) {
    // What was read must write and read back to the same bytes.
    const QByteArray again = nodes.SaveToString();
    TFuzzNodes copy;
    if (!copy.LoadFromString(again) || copy.SaveToString() != again) __builtin_trap();
  }
  TFuzzInner inner;
  inner.LoadFromString(bytes);
  return 0;
}
