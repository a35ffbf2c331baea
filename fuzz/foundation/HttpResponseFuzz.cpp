// Answers of web servers (status line, header lines, Content-Length, redirects, body) read
// by the web client's response reader, once as one piece and once in random pieces as the
// socket would deliver them, and then closed. Both must end alike; a finished body keeps to
// the announced length and the cap, a redirect target keeps to the scheme, and nothing may
// crash or hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "HTTPUtils.h"

namespace {

constexpr qint64 kCap = 4096;

THttpResponseReader::TStep readAll(THttpResponseReader& reader, const QList<QByteArray>& pieces) {
  THttpResponseReader::TStep step = THttpResponseReader::rsMore;
  for (const QByteArray& piece : pieces) {
    step = reader.Feed(piece);
    if (step != THttpResponseReader::rsMore) return step;
  }
  return reader.Close();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::init(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray whole(reinterpret_cast<const char*>(data), qsizetype(size));
  THttpResponseReader once(kCap);
  THttpResponseReader split(kCap);
  const THttpResponseReader::TStep a = readAll(once, {whole});
  const THttpResponseReader::TStep b = readAll(split, fuzz::splitStream(whole));
  if (a == THttpResponseReader::rsMore || b == THttpResponseReader::rsMore) abort();
  if (a != b || once.Error != split.Error || once.StatusCode != split.StatusCode) abort();
  if (a == THttpResponseReader::rsDone) {
    if (once.Body != split.Body || once.Body.size() > kCap) abort();
    if (once.ContentLength >= 0 && once.Body.size() != once.ContentLength) abort();
  }
  if (a == THttpResponseReader::rsRedirect) {
    for (bool ssl : {false, true}) {
      const QByteArray from = ssl ? "https://example.test/a/b?x=1" : "http://example.test/a/b?x=1";
      const QByteArray next = THttpResponseReader::RedirectTarget(from, once.Location, ssl);
      if (!next.isEmpty() && !next.startsWith(ssl ? "https:" : "http:")) abort();
    }
  }
  fuzz::drainEvents();
  return 0;
}
