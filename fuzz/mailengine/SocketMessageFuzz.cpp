// Socket messages in their string form as they arrive from the other end of a link: read,
// and when read, written and read back to the same string.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "SocketMessagesUtils.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::init(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  TSocketMessage msg;
  if (msg.LoadFromString(bytes)) {
    const QByteArray again = msg.SaveToString();
    TSocketMessage copy;
    if (again.isEmpty() || !copy.LoadFromString(again) || copy.SaveToString() != again) abort();
  }
  fuzz::drainEvents();
  return 0;
}
