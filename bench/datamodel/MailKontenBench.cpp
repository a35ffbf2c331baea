// Saving and loading the account table file with 100,000 mails of one account (25,000,
// 50,000 and 200,000 as well, to show that the cost grows linearly), through the real record
// classes. Loading goes into a table that is already loaded, as the programs' reload does; the
// heap the loaded table holds is reported per byte of its file.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "BenchMails.h"
#include "MailKontenTblUtils.h"

namespace {

// The periodic save of the table that the program loaded at its start: the mails have their
// identities from the file (new mails draw theirs when first read) and the file exists.
void BM_SaveMailKonten(benchmark::State& state) {
  QTemporaryDir dir;
  const QString file = dir.filePath("MailKonten.bin");
  {
    TMailKonten filled;
    bench::fillMailKonten(filled, int(state.range(0)));
    if (!filled.SaveToFile(file)) state.SkipWithError("save failed");
  }
  TMailKonten konten;
  if (!konten.LoadFromFile(file)) state.SkipWithError("load failed");
  for (auto _ : state) {
    if (!konten.SaveToFile(file)) state.SkipWithError("save failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * QFile(file).size());
}
BENCHMARK(BM_SaveMailKonten)->Arg(25000)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

size_t heapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

void BM_LoadMailKonten(benchmark::State& state) {
  QTemporaryDir dir;
  const QString file = dir.filePath("MailKonten.bin");
  {
    TMailKonten konten;
    bench::fillMailKonten(konten, int(state.range(0)));
    konten.SaveToFile(file);
  }
  const qint64 fileSize = QFile(file).size();
  {
    malloc_trim(0);
    const size_t before = heapInUse();
    TMailKonten probe;
    probe.LoadFromFile(file);
    state.counters["heap_per_file_byte"] = double(heapInUse() - before) / double(fileSize);
  }
  TMailKonten loaded;
  loaded.LoadFromFile(file);
  for (auto _ : state) {
    if (!loaded.LoadFromFile(file) || loaded.GetItem(0)->Mails()->Count() != state.range(0))
      state.SkipWithError("load failed");
  }
  state.counters["file_MB"] = double(fileSize) / 1e6;
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * fileSize);
}
BENCHMARK(BM_LoadMailKonten)->Arg(25000)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The service's side of a viewer's mail push: each received mail record merged into the
// 100,000-mail account by its ID (a changed mail: its flags and folder), as the link's merge
// does. Without the two processes and TLS.
void BM_MergeMailRecords(benchmark::State& state) {
  TMailKonten konten;
  bench::fillMailKonten(konten, 100000);
  TMails* mails = konten.GetItem(0)->Mails();
  std::vector<QByteArray> records;
  for (int i = 0; i < int(state.range(0)); ++i) {
    TMail* m = mails->GetItem((i * 7919) % mails->Count());
    m->SetMailState(MailStateJunk);
    records.push_back(m->SaveToString());
    m->SetMailState(MailStateReceived);
  }
  for (auto _ : state) {
    bool added = false;
    for (const QByteArray& r : records)
      if (!mails->MergeBytes(r, added) || added) state.SkipWithError("merge failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MergeMailRecords)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
