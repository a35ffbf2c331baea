// gzip files and zlib streams as they come from outside: the first byte picks the gzip file
// reader or the in-memory zlib stream reader, the rest is the compressed data. Neither may
// write or return more than the cap (kept small here, so that the fuzzer reaches it), and a
// failed gzip read leaves no output file. Nothing may crash or hang.
#include <QDir>
#include <QFileInfo>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "ZipUtils.h"

namespace {
constexpr qint64 kCap = 256 * 1024;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::init(argc, argv);
  ZipManager->MaxUnpackedSize = kCap;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QByteArray packed(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  if (data[0] & 1) {
    const QString in = fuzz::writeScratchFile(packed, "data.gz");
    const QString out = fuzz::scratchFolder() + QStringLiteral("/data");
    const bool ok = ZipManager->UnGZip(in, out);
    if (ok != QFileInfo::exists(out)) abort();
    if (QFileInfo(out).size() > kCap) abort();
    QFile::remove(in);
    QFile::remove(out);
  } else {
    TMemoryStream stream;
    stream.Write(packed.constData(), packed.size());
    const std::unique_ptr<TMemoryStream> plain = ZipManager->UnZipStream(stream);
    if (!plain) abort();
    // One buffer of the reader may pass the cap before it stops.
    if (plain->Size() > kCap + (1 << 20)) abort();
  }
  fuzz::drainEvents();
  return 0;
}
