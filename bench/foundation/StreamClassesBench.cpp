// Saving and loading a table of 100,000 mail-like records through the descriptor tables,
// against a hand-written writer of the same bytes (the floor for this layout).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "FoundationGlobals.h"
#include "StreamClasses.h"

namespace {

class TBenchMail : public TVisibleCollectionItem {
  VELMORA_CLASS(TBenchMail, TVisibleCollectionItem)
 public:
  explicit TBenchMail(TCollection* Collection) : TVisibleCollectionItem(Collection) {}
  VELMORA_FIELD_PUBLIC(QByteArray, Betreff)
  VELMORA_FIELD_PUBLIC(QByteArray, Absender)
  VELMORA_FIELD_PUBLIC(QByteArray, Empfaenger)
  VELMORA_FIELD_PUBLIC(QByteArray, MessageID)
  VELMORA_FIELD_PUBLIC(QByteArray, Ordner)
  VELMORA_FIELD_PUBLIC(QByteArray, KontoID)
  VELMORA_FIELD_PUBLIC(QString, AbsenderName)
  VELMORA_FIELD_PUBLIC(qint32, Groesse)
  VELMORA_FIELD_PUBLIC(qint32, Flags)
  VELMORA_FIELD_PUBLIC(qint32, Prioritaet)
  VELMORA_FIELD_PUBLIC(double, Datum)
  VELMORA_FIELD_PUBLIC(double, Empfangen)
  VELMORA_FIELD_PUBLIC(bool, Gelesen)
  VELMORA_FIELD_PUBLIC(bool, Beantwortet)
  VELMORA_FIELD_PUBLIC(qint64, UID)
};

class TBenchMails : public TVisibleCollection {
  VELMORA_CLASS(TBenchMails, TVisibleCollection)
  VELMORA_COLLECTION_ITEMS(TBenchMail)
 public:
  TBenchMails() : TVisibleCollection(ItemClassOf<TBenchMail>()) {}
};

}  // namespace

// clang-format off
VELMORA_PROPERTIES(TBenchMail,
    published<&Self::Betreff>("Betreff"),
    published<&Self::Absender>("Absender"),
    published<&Self::Empfaenger>("Empfaenger"),
    published<&Self::MessageID>("MessageID"),
    published<&Self::Ordner>("Ordner"),
    published<&Self::KontoID>("KontoID"),
    published<&Self::AbsenderName>("AbsenderName"),
    published<&Self::Groesse>("Groesse"),
    published<&Self::Flags>("Flags"),
    published<&Self::Prioritaet>("Prioritaet"),
    published<&Self::Datum>("Datum"),
    published<&Self::Empfangen>("Empfangen"),
    published<&Self::Gelesen>("Gelesen"),
    published<&Self::Beantwortet>("Beantwortet"),
    published<&Self::UID>("UID"))
// clang-format on
VELMORA_PROPERTIES(TBenchMails)

namespace {

constexpr int kItems = 100000;

void fill(TBenchMails& mails) {
  for (int i = 0; i < kItems; ++i) {
    TBenchMail* m = mails.Add();
    m->Betreff = "Re: Angebot Nr. " + QByteArray::number(i) +
                 " f\xFCr das n\xE4"
                 "chste Quartal";
    m->Absender = "absender" + QByteArray::number(i % 977) + "@example.org";
    m->Empfaenger = "empfaenger@example.org; zweiter@example.org";
    m->MessageID = "<" + QByteArray::number(i) + ".1234567890@mail.example.org>";
    m->Ordner = "INBOX";
    m->KontoID = "0123456789ABCDEF0123456789ABCDEF";
    m->AbsenderName = QStringLiteral("J\u00FCrgen M\u00FCller %1").arg(i % 101);
    m->Groesse = 1000 + i;
    m->Flags = i & 7;
    m->Prioritaet = 3;
    m->Datum = 46000.5 + i / 1000.0;
    m->Empfangen = 46000.75 + i / 1000.0;
    m->Gelesen = i % 2;
    m->UID = 1000000LL + i;
  }
}

void BM_SaveTable(benchmark::State& state) {
  TBenchMails mails;
  fill(mails);
  qint64 bytes = 0;
  for (auto _ : state) {
    QByteArray s = mails.SaveToString();
    bytes = s.size();
    benchmark::DoNotOptimize(s.constData());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_SaveTable)->Unit(benchmark::kMillisecond);

void BM_LoadTable(benchmark::State& state) {
  QByteArray s;
  {
    TBenchMails mails;
    fill(mails);
    s = mails.SaveToString();
  }
  TBenchMails loaded;
  for (auto _ : state) {
    if (!loaded.LoadFromString(s) || loaded.Count() != kItems) state.SkipWithError("load failed");
  }
  state.SetItemsProcessed(state.iterations() * kItems);
  state.SetBytesProcessed(state.iterations() * s.size());
}
BENCHMARK(BM_LoadTable)->Unit(benchmark::kMillisecond);

// The same bytes written field by field without descriptors: the reference for the ratio.
void BM_SaveTableHandWritten(benchmark::State& state) {
  TBenchMails mails;
  fill(mails);
  for (auto _ : state) {
    TMemoryStream F;
    WriteInteger(F, mails.Count());
    for (int i = 0; i < mails.Count(); ++i) {
      const TBenchMail* m = mails.GetItem(i);
      const qint64 p = F.Position();
      WriteInteger(F, 0);
      WriteInteger(F, m->IntegerA());
      WriteStr(F, m->Version());
      WriteStr(F, m->GUID());
      WriteStr(F, m->ID());
      WriteInteger(F, m->IntegerB());
      WriteInteger(F, m->Marked());
      WriteInteger(F, m->UserColor());
      WriteInteger(F, m->ImageIndex());
      WriteStr(F, m->Betreff);
      WriteStr(F, m->Absender);
      WriteStr(F, m->Empfaenger);
      WriteStr(F, m->MessageID);
      WriteStr(F, m->Ordner);
      WriteStr(F, m->KontoID);
      WriteStrU(F, m->AbsenderName);
      WriteInteger(F, m->Groesse);
      WriteInteger(F, m->Flags);
      WriteInteger(F, m->Prioritaet);
      WriteDouble(F, m->Datum);
      WriteDouble(F, m->Empfangen);
      WriteInteger(F, m->Gelesen);
      WriteInteger(F, m->Beantwortet);
      WriteInt64(F, m->UID);
      const qint64 e = F.Position();
      F.SetPosition(p);
      WriteInteger(F, qint32(e));
      F.SetPosition(e);
    }
    benchmark::DoNotOptimize(F.Bytes().constData());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_SaveTableHandWritten)->Unit(benchmark::kMillisecond);

// The same table read field by field without descriptors into new rows.
void BM_LoadTableHandWritten(benchmark::State& state) {
  QByteArray s;
  {
    TBenchMails mails;
    fill(mails);
    s = mails.SaveToString();
  }
  TBenchMails loaded;
  for (auto _ : state) {
    TMemoryStream F(s);
    loaded.BeginUpdate();
    loaded.Clear();
    const qint32 n = ReadInteger(F);
    for (qint32 i = 0; i < n; ++i) {
      TBenchMail* m = loaded.Add();
      m->BeginUpdate();
      ReadInteger(F);
      m->SetIntegerA(ReadInteger(F));
      m->SetVersion(ReadStr(F));
      m->SetGUID(ReadStr(F));
      m->SetID(ReadStr(F));
      m->SetIntegerB(ReadInteger(F));
      m->SetMarked(ReadInteger(F) != 0);
      m->SetUserColor(ReadInteger(F));
      m->SetImageIndex(ReadInteger(F));
      m->Betreff = ReadStr(F);
      m->Absender = ReadStr(F);
      m->Empfaenger = ReadStr(F);
      m->MessageID = ReadStr(F);
      m->Ordner = ReadStr(F);
      m->KontoID = ReadStr(F);
      m->AbsenderName = ReadStrU(F);
      m->Groesse = ReadInteger(F);
      m->Flags = ReadInteger(F);
      m->Prioritaet = ReadInteger(F);
      m->Datum = ReadDouble(F);
      m->Empfangen = ReadDouble(F);
      m->Gelesen = ReadInteger(F) != 0;
      m->Beantwortet = ReadInteger(F) != 0;
      m->UID = ReadInt64(F);
      m->EndUpdate();
      m->Changed = false;
    }
    loaded.Changed = false;
    loaded.EndUpdate();
    if (loaded.Count() != kItems) state.SkipWithError("load failed");
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_LoadTableHandWritten)->Unit(benchmark::kMillisecond);

void BM_AssignTable(benchmark::State& state) {
  TBenchMails mails;
  fill(mails);
  TBenchMails copy;
  for (auto _ : state) copy.Assign(&mails);
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_AssignTable)->Unit(benchmark::kMillisecond);

void BM_SortTableByText(benchmark::State& state) {
  TBenchMails mails;
  fill(mails);
  for (auto _ : state) {
    state.PauseTiming();
    mails.Sort("UID");
    state.ResumeTiming();
    mails.Sort("Betreff");
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_SortTableByText)->Unit(benchmark::kMillisecond);

// Keeps the time per iteration of every run, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.iterations > 0) perIteration[r.benchmark_name()] = r.real_accumulated_time / double(r.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
  double ratio(const std::string& ours, const std::string& reference) const {
    const auto a = perIteration.find(ours);
    const auto b = perIteration.find(reference);
    return (a == perIteration.end() || b == perIteration.end() || b->second <= 0) ? 0 : a->second / b->second;
  }
  std::map<std::string, double> perIteration;
};

}  // namespace

// Runs every benchmark of this program (other foundation benchmarks included) and prints
// the cost of the descriptor walk against the hand-written reference.
int main(int argc, char** argv) {
  // Kept to the end of the process: the benchmarks' cached tables go after main().
  CreateFoundationGlobals();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (const double r = reporter.ratio("BM_SaveTable", "BM_SaveTableHandWritten"); r > 0)
    std::printf("save: descriptor tables / hand-written = %.2f (1 = as fast)\n", r);
  if (const double r = reporter.ratio("BM_LoadTable", "BM_LoadTableHandWritten"); r > 0)
    std::printf("load: descriptor tables / hand-written = %.2f (1 = as fast)\n", r);
  benchmark::Shutdown();
  return 0;
}
