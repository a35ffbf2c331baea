// Image-list files (header, count, PNG files one after the other): read from a string and,
// when read, written and read back to the same images. Every image must lie inside the input
// and start with the PNG signature; a refused file leaves the list as it was. Nothing may
// crash, hang or allocate beyond what the file holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "PngImageListUtils.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::init(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
  TPngImageList list;
  list.Images.append(QByteArray("before"));
  if (!list.LoadFromString(bytes)) {
    if (list.Images != QList<QByteArray>{QByteArray("before")}) abort();
  } else {
    qint64 total = 0;
    for (const QByteArray& image : list.Images) {
      if (!image.startsWith(signature)) abort();
      total += image.size();
    }
    if (total > bytes.size()) abort();
    TPngImageList again;
    if (!again.LoadFromString(list.SaveToString()) || again.Images != list.Images) abort();
  }
  for (qint64 pos = 0; pos < qMin<qint64>(bytes.size(), 64); ++pos)
    if (TPngImageList::PngLength(bytes, pos) > bytes.size() - pos) abort();
  fuzz::drainEvents();
  return 0;
}
