// ZIP archives as they come from outside (downloads, received attachments): the archive lies
// two folders deep in an empty folder and is extracted. No entry may land outside the
// archive's folder, and all entries together may not write more than the cap (kept small
// here, so that the fuzzer reaches it); nothing may crash or hang. The folders are removed
// after each input.
#include <QDir>
#include <QFileInfo>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzFolders.h"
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
  const QByteArray archive(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString root = fuzz::scratchFolder() + QStringLiteral("/zip");
  const QString outer = root + QStringLiteral("/a");
  const QString inner = outer + QStringLiteral("/b");
  QDir().mkpath(inner);
  ZipManager->UnZip(fuzz::writeScratchFile(archive, "zip/a/b/archive.zip"));
  // The archive itself may have been replaced by an entry of its name, so it counts once.
  if (fuzz::bytesBelow(inner) > kCap + archive.size()) abort();
  // An entry that left the archive's folder would lie beside it, one or two levels up.
  if (fuzz::entriesOf(outer) != QStringList{QStringLiteral("b")} ||
      fuzz::entriesOf(root) != QStringList{QStringLiteral("a")})
    abort();
  QDir(root).removeRecursively();
  fuzz::drainEvents();
  return 0;
}
