// Saving and loading the account table file with 100,000 mails of one account (25,000,
// 50,000 and 200,000 as well, to show that the cost grows linearly), through the real record
// classes. Loading goes into a table that is already loaded, as the programs' reload does; the
// heap the loaded table holds is reported per byte of its file.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "MailKontenTblUtils.h"

namespace {

void fill(TMailKonten& konten, int mails) {
  TMailKonto* konto = konten.Add();
  konto->SetMailAdresse("ich@example.org");
  konto->LocalFolders()->SearchOrCreateFolder(nullptr, "INBOX", QString());
  for (int i = 0; i < mails; ++i) {
    TMail* m = konto->Mails()->Add();
    m->SetCreatedAt("Mon, 12 Feb 2024 10:" + QByteArray::number(i % 60) + ":00 +0100");
    m->SetFrom(QStringLiteral("J\u00FCrgen M\u00FCller %1 <absender%1@example.org>").arg(i % 977));
    m->SetDest(QStringLiteral("ich@example.org"));
    m->SetSubject(QStringLiteral("Re: Angebot Nr. %1 f\u00FCr das n\u00E4chste Quartal").arg(i));
    m->SetUIDL("UIDL" + QByteArray::number(i));
    m->SetMessageID("<" + QByteArray::number(i) + ".1234567890@mail.example.org>");
    m->SetErsteTextZeile(QStringLiteral("Sehr geehrte Damen und Herren, anbei das Angebot"));
    m->SetMailState(MailStateReceived);
    m->SetIndyDate(46000.5 + i / 1000.0);
    m->SetSizeTotal(1000 + i);
    m->SetIMAPMailBox("INBOX");
    m->SetIMAPUID(QString::number(i));
    m->Froms()->AddAddress(m->From());
    m->Receivers()->AddAddress(m->Dest());
  }
}

// The periodic save of a table that was loaded or saved before: the mails have shown their
// identities already (new mails draw theirs when first read) and the file exists.
void BM_SaveMailKonten(benchmark::State& state) {
  TMailKonten konten;
  fill(konten, int(state.range(0)));
  QTemporaryDir dir;
  const QString file = dir.filePath("MailKonten.bin");
  if (!konten.SaveToFile(file)) state.SkipWithError("save failed");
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
    fill(konten, int(state.range(0)));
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
  fill(konten, 100000);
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
