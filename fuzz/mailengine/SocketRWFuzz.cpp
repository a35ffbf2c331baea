// The frame reader of the socket links: the same bytes go once as one piece and once in
// random pieces through a reader; both must hand on the same payloads and end in the same
// state. The first byte picks the frame cap (before or after login). Nothing may crash, hang
// or hold more than one frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "SocketRWUtils.h"

namespace {

struct Run {
  QList<QByteArray> payloads;
  bool broken = false;
  int frameErrors = 0;
};

Run read(const QList<QByteArray>& pieces, quint32 cap) {
  Run run;
  TSocketRW rw(nullptr);
  rw.SetMaxFrameSize(cap);
  rw.OnReadSocketReady = [&](TSocketRW*, QByteArray& payload) {
    if (quint32(payload.size()) > cap) abort();
    run.payloads.append(payload);
  };
  rw.OnFrameError = [&](TSocketRW*) { ++run.frameErrors; };
  for (const QByteArray& piece : pieces) {
    rw.ProcessChunk(piece);
    if (rw.ExpectedBytes() > cap) abort();
  }
  run.broken = rw.HasFrameError();
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::init(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const quint32 cap = (data[0] & 1) ? FrameLimitBeforeLogin : MaxFrameLength;
  const QByteArray whole(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  const Run once = read({whole}, cap);
  const Run split = read(fuzz::splitStream(whole), cap);
  if (once.payloads != split.payloads || once.broken != split.broken) abort();
  if (once.frameErrors > 1 || split.frameErrors > 1) abort();
  fuzz::drainEvents();
  return 0;
}
