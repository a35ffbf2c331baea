// The word index file ("SearchEngine.bin"): the reader that takes the file piece by piece
// must end where the generic record reader ends, on any bytes: the same answer, the same
// words and references, and the same file when the index is written again.
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "SearchTblUtils.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::init(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString file = fuzz::writeScratchFile(bytes, "SearchEngine.bin");

  TSearchManager generic;
  const bool genericRead = static_cast<TStreamableClass&>(generic).LoadFromFile(file);
  TSearchManager direct;
  direct.AddText("Vorher", "X");
  if (direct.LoadFromFile(file) != genericRead) abort();
  const QByteArray stored = generic.SaveToString();
  if (direct.SaveToString() != stored) abort();
  if (genericRead && direct.WortItems()->Count() > 0) {
    // Written piece by piece, the file holds what the generic writer writes.
    const QString copy = fuzz::scratchFolder() + QStringLiteral("/SearchEngineCopy.bin");
    if (!direct.SaveToFile(copy)) abort();
    QFile written(copy);
    if (!written.open(QIODevice::ReadOnly) || written.readAll() != stored) abort();
  }
  fuzz::drainEvents();
  return 0;
}
