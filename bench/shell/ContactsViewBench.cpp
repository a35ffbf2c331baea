// The record filter's quicksort of 100,000 contacts by their display name (a text property,
// read through the property manager on every comparison), and the contacts view's UpdateListe
// (filter the contacts table, sort when a column is chosen, rebuild the painted rows) with
// 5,000 and 20,000 contacts, offscreen, and the same with the search text "ü" (every contact's
// name, address and street matched against the search mask, the matching rows rebuilt). The
// closing note gives the figures and the ratio between the two sizes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>

#include "ClientGlobals.h"
#include "Defines.h"
#include "FilterRecordsUtils.h"
#include "FmxForms.h"
#include "InfoPanelsMultiList.h"
#include "KontakteTblUtils.h"
#include "MyControlsUtils.h"
#include "ViewKontakteUtils.h"

namespace {

// Seconds per run, under "sort" or under kind and count such as "sorted/5000". Each iteration
// overwrites its entry, so the closing note shows the last iteration's time, not an average.
std::map<std::string, double> figures;

// Sixteen first names here and sixteen last names below, matching the bounded(16) draws in
// fillContacts. One name in each list holds an "ü" (Jürgen, Müller), so a contact has one with a
// chance of 31 in 256: about 2,400 of 20,000 contacts for the search benchmark.
const char* const kFirst[] = {"Jürgen", "Anna",   "Özlem",  "Peter",  "Sabine", "Thomas", "Ärzte", "Maria",
                              "Klaus",  "Ulrike", "Stefan", "Birgit", "Lukas",  "Sophie", "Frank", "Heike"};
const char* const kLast[] = {"Müller", "Schmidt", "Schneider", "Fischer",  "Weber",   "Meyer",
                             "Wagner", "Becker",  "Schulz",    "Hoffmann", "Schäfer", "Koch",
                             "Bauer",  "Richter", "Klein",     "Wolf"};

// The fixed seed gives the same contacts in every run, so that times can be compared. The running
// number keeps the mail addresses distinct, while display names are drawn at random and may
// repeat. Row 1000 gets the postcode 11000 and the phone number "0130 101000".
void fillContacts(TKontakte& Table, int Count) {
  QRandomGenerator rng(4711);
  for (int i = 0; i < Count; ++i) {
    TKontakt* k = Table.Add();
    const QString first = QString::fromUtf8(kFirst[rng.bounded(16)]);
    const QString last = QString::fromUtf8(kLast[rng.bounded(16)]);
    k->SetAnzeigename(QStringLiteral("%1 %2 %3").arg(first, last).arg(rng.bounded(100000)));
    k->SetEmailAdresse(QStringLiteral("%1.%2.%3@example.de").arg(first, last).arg(i).toLower());
    k->SetStrasse(QStringLiteral("Hauptstraße %1").arg(i % 200));
    k->SetPlz(QString::number(10000 + i % 89999));
    k->SetOrt(QStringLiteral("Ort %1").arg(i % 500));
    k->SetTelefon(QStringLiteral("0%1 %2").arg(30 + i % 900).arg(100000 + i));
  }
}

void BM_FilterRecordsSort(benchmark::State& state) {
  const int count = int(state.range(0));
  TKontakte table;
  fillContacts(table, count);
  TFilterRecords filter;
  for (auto _ : state) {
    // Refilled before each timing, since Sort would otherwise start from the order the last
    // iteration left behind. The filling itself stays outside the timer.
    filter.Clear();
    for (int i = 0; i < table.Count(); ++i) filter.AddObject(table.GetItem(i));
    QElapsedTimer timer;
    timer.start();
    filter.Sort("Anzeigename", true);
    const double s = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(s);
    figures["sort"] = s;
  }
  state.counters["contacts"] = count;
}

void updateListe(benchmark::State& state, bool Sorted, const QString& Search = QString()) {
  const int count = int(state.range(0));
  // The table is a global that these view benchmarks share; rows left from an earlier run would
  // upset the count checked below.
  Kontakte->Clear();
  fillContacts(*Kontakte, count);
  FmxForm form;
  form.resize(1600, 900);
  ClientAreaRectangle = form.BaseRectangle();
  {
    TViewKontakte view(&form, &form, form.BaseRectangle(), nullptr);
    // The sort settings are global and outlast the view, so each run sets both; -1 stands for no
    // chosen column.
    ViewKontakteProps->SetSortColumn(Sorted ? 0 : -1);
    ViewKontakteProps->SetSortDirection(SortDirectionAscending);
    // The typed text's own refill waits for a timer that never fires here.
    view.EditSuchen->SetText(Search);
    for (auto _ : state) {
      QElapsedTimer timer;
      timer.start();
      view.UpdateListe();
      const double s = timer.nsecsElapsed() / 1e9;
      state.SetIterationTime(s);
      figures[(Search.isEmpty() ? (Sorted ? "sorted/" : "unsorted/") : "search/") + std::to_string(count)] =
          s;
    }
    // Checked so that a run which listed too few rows, and therefore did less work, is not taken
    // for a fast one.
    const int listed = view.MultiList->MultiItems->Count();
    if (Search.isEmpty() && listed != count) state.SkipWithError("not every contact listed");
    if (!Search.isEmpty() && (listed == 0 || listed == count))
      state.SkipWithError("the search filtered nothing");
    state.counters["listed"] = listed;
  }
  // The view is gone by now, and the form goes at the end of the function; the global must not
  // keep pointing into it.
  ClientAreaRectangle = nullptr;
  Kontakte->Clear();
  state.counters["contacts"] = count;
}

void BM_ContactsUpdateListe(benchmark::State& state) {
  updateListe(state, false);
}
void BM_ContactsUpdateListeSorted(benchmark::State& state) {
  updateListe(state, true);
}
void BM_ContactsSearch(benchmark::State& state) {
  updateListe(state, true, QStringLiteral("ü"));
}

BENCHMARK(BM_FilterRecordsSort)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContactsUpdateListe)
    ->Arg(5000)
    ->Arg(20000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContactsUpdateListeSorted)
    ->Arg(5000)
    ->Arg(20000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContactsSearch)->Arg(20000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt reads the platform name while QApplication is being constructed, so it has to be set before
  // that.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir data;
  // A data folder given by the caller is kept; otherwise the temporary one is used, which is
  // declared before the application and so outlives it.
  if (qEnvironmentVariableIsEmpty("VELMORA_DATA")) qputenv("VELMORA_DATA", data.path().toUtf8());
  QApplication app(argc, argv);
  CreateClientGlobals();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (figures.count("sort"))
    std::printf("\nRecord filter, 100,000 contacts by name: %.3f s\n", figures["sort"]);
  // Figures are missing when a filter on the command line left benchmarks out, hence the look-ups
  // first. With four times the contacts, n log n work would give a ratio of about 4.65 and
  // quadratic work 16.
  for (const char* kind : {"unsorted", "sorted"}) {
    const std::string small = std::string(kind) + "/5000", large = std::string(kind) + "/20000";
    if (figures.count(small) && figures.count(large))
      std::printf("Contacts view UpdateListe (%s): 5,000 %.1f ms, 20,000 %.1f ms, ratio %.2f (linear: 4)\n",
                  kind, figures[small] * 1e3, figures[large] * 1e3, figures[large] / figures[small]);
  }
  if (figures.count("search/20000"))
    std::printf("Contacts view UpdateListe with the search \"ü\", 20,000 contacts: %.1f ms\n",
                figures["search/20000"] * 1e3);
  FreeClientGlobals();
  return 0;
}
