// Record and table files as they lie on disk, in the clear or enciphered (DES over the body,
// or the AES-128 text form with its "Crypted" trailer). The first byte picks the key the
// key handler gives (none, DES, AES); the rest is the file. Both the table loader and the
// record loader read it. A bad file may fail; it must never crash, hang or allocate beyond
// what the file holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzRecords.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::init(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0] % 3;
  const QByteArray file(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  const TOnGetCryptKey key = [mode](TPersistent*, QByteArray& Key, TCryptMethode& Methode, bool& Cancel) {
    Cancel = false;
    if (mode == 1) {
      Key = "FuzzKey1";
      Methode = CryptMethodeLbDES;
    } else if (mode == 2) {
      Key = "0123456789abcdef";
      Methode = CryptMethodeCodec;
    }
  };
  const QString path = fuzz::writeScratchFile(file, "table.dat");

  TFuzzNodes nodes;
  nodes.OnGetCryptKey = key;
  if (nodes.LoadFromFile(path)) {
    // What was read must save and load again under the same key.
    if (!nodes.SaveToFile(path)) abort();
    TFuzzNodes copy;
    copy.OnGetCryptKey = key;
    if (!copy.LoadFromFile(path) || copy.Count() != nodes.Count()) abort();
  }

  fuzz::writeScratchFile(file, "record.dat");
  TFuzzInner inner;
  inner.OnGetCryptKey = key;
  inner.LoadFromFile(fuzz::scratchFolder() + QStringLiteral("/record.dat"));
  TFuzzInner marked;
  marked.OnGetCryptKey = key;
  marked.LoadFromFile(fuzz::scratchFolder() + QStringLiteral("/record.dat"), QStringLiteral("Kennung"), {},
                      4);
  fuzz::drainEvents();
  return 0;
}
