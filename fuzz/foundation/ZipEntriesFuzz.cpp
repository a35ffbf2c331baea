// ZIP extraction driven by entry names and contents rather than archive bytes: the input is
// "name\0data\0name\0data..." and a well-formed archive is built from it (names and sizes
// consistent, checksums right), so that every mutation of a name reaches the check against
// entries leaving the folder, which a mutation of raw archive bytes almost never does. The
// archive lies two folders deep in an empty folder and is extracted; no entry may land outside
// the archive's folder (two levels and the scratch folder are checked) and all together may
// not write more than the cap.
#include <zip.h>

#include <QDir>
#include <QFileInfo>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzFolders.h"
#include "FuzzSupport.h"
#include "ZipUtils.h"

namespace {

// Small, so that entries of a short input reach it.
constexpr qint64 kCap = 8 * 1024;
constexpr int kMaxEntries = 64;
// What the scratch folder holds before any input.
QStringList scratchEntries;

// Writes the archive; false when libzip refuses a name (an empty one, say).
bool writeArchive(const QString& path, const QList<QByteArray>& fields) {
  int error = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!z) return false;
  bool ok = true;
  for (qsizetype i = 0; ok && i + 1 < fields.size() && i / 2 < kMaxEntries; i += 2) {
    const QByteArray& data = fields[i + 1];
    zip_source_t* source = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
    if (!source) {
      ok = false;
    } else if (zip_file_add(z, fields[i].constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(source);
      ok = false;
    }
  }
  if (!ok) {
    zip_discard(z);
    return false;
  }
  return zip_close(z) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::init(argc, argv);
  ZipManager->MaxUnpackedSize = kCap;
  scratchEntries = fuzz::entriesOf(fuzz::scratchFolder());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QList<QByteArray> fields =
      QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
  const QString root = fuzz::scratchFolder() + QStringLiteral("/zip");
  const QString outer = root + QStringLiteral("/a");
  const QString inner = outer + QStringLiteral("/b");
  const QString archive = inner + QStringLiteral("/archive.zip");
  QDir().mkpath(inner);
  if (writeArchive(archive, fields)) {
    const qint64 archiveSize = QFileInfo(archive).size();
    ZipManager->UnZip(archive);
    // The archive itself may have been replaced by an entry of its name, so it counts once.
    if (fuzz::bytesBelow(inner) > kCap + archiveSize) abort();
    // An entry that left the archive's folder would lie beside it, one or two levels up.
    if (fuzz::entriesOf(outer) != QStringList{QStringLiteral("b")} ||
        fuzz::entriesOf(root) != QStringList{QStringLiteral("a")})
      abort();
  }
  QDir(root).removeRecursively();
  // Three levels up is the scratch folder itself.
  if (fuzz::entriesOf(fuzz::scratchFolder()) != scratchEntries) abort();
  fuzz::drainEvents();
  return 0;
}
