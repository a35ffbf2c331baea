#pragma once
// Shared set-up of the fuzz programs: a private data root (nothing a parser logs or dumps
// lands in the user's folders), no display, an application object for code that asks for
// one, the program-wide objects of the fuzzed layer (FuzzGlobals.h of its folder), and the
// split of fuzz input into stream pieces. The data root lies in memory (/dev/shm) where
// there is one: targets that write and reread files on every input would otherwise wait
// for the disk, and it is removed when the program ends.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QList>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>

#include "FuzzGlobals.h"

namespace fuzz {

inline QString& scratchFolder() {
  static QString folder;
  return folder;
}

inline void removeScratchFolder() {
  if (!scratchFolder().isEmpty()) QDir(scratchFolder()).removeRecursively();
}

inline void init(int* argc, char*** argv) {
  // A run script may name the folder to hold it, so that what a crashed program leaves
  // goes with the run's own folder.
  const char* base = getenv("VELMORA_FUZZ_SCRATCH");
  QByteArray given = QByteArray(base ? base : "") + "/velmora-fuzz-XXXXXX";
  char inMemory[] = "/dev/shm/velmora-fuzz-XXXXXX";
  char onDisk[] = "/tmp/velmora-fuzz-XXXXXX";
  const char* dir = base ? mkdtemp(given.data()) : nullptr;
  if (!dir) dir = mkdtemp(inMemory);
  if (!dir) dir = mkdtemp(onDisk);
  if (!dir) abort();
  scratchFolder() = QString::fromLocal8Bit(dir);
  atexit(removeScratchFolder);
  setenv("VELMORA_DATA", dir, 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("XDG_RUNTIME_DIR", dir, 0);
  static std::unique_ptr<QCoreApplication> app(new QCoreApplication(*argc, *argv));
  createGlobals();
}

// Runs what the fuzzed code left for the event loop (deferred deletes, queued calls, posted
// protocol entries): without a running loop it would pile up over a long run.
inline void drainEvents() {
  QCoreApplication::sendPostedEvents(nullptr, 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A file in the scratch folder holding `bytes`, for loaders that only read files.
inline QString writeScratchFile(const QByteArray& bytes, const char* name = "input") {
  const QString path = scratchFolder() + u'/' + QLatin1String(name);
  FILE* f = fopen(path.toLocal8Bit().constData(), "wb");
  if (!f) abort();
  if (!bytes.isEmpty() && fwrite(bytes.constData(), 1, size_t(bytes.size()), f) != size_t(bytes.size()))
    abort();
  fclose(f);
  return path;
}

// Cuts the input into pieces of random sizes (mostly 1 to 63 bytes, now and then 4 KiB), as
// a socket would deliver them. The sizes follow from a hash of the input, so a saved input
// replays with the same cuts.
inline QList<QByteArray> splitStream(const QByteArray& whole) {
  uint32_t h = 2166136261u;
  for (char c : whole) h = (h ^ uint8_t(c)) * 16777619u;
  std::minstd_rand rng(h | 1u);
  QList<QByteArray> pieces;
  qsizetype pos = 0;
  while (pos < whole.size()) {
    qsizetype n = qsizetype(rng() % 64);
    if (n == 0) n = 4096;
    n = qMin(n, whole.size() - pos);
    pieces.append(whole.mid(pos, n));
    pos += n;
  }
  return pieces;
}

}  // namespace fuzz
