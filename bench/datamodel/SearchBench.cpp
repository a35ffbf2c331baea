// The word index of mails over synthetic German mails: building it (25,000, 50,000 and
// 100,000 mails, to show linear growth), the mail view's query (quick list plus one look-up
// per mail), saving and loading "SearchEngine.bin". With VELMORA_BENCH_NOTMUCH=N in the
// environment, BM_SearchVsNotmuch writes the first N mails of the same corpus as a maildir,
// indexes and searches them with notmuch and prints the ratios (bench/datamodel/
// search_vs_notmuch.sh runs it).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

#include "MailKontenTblUtils.h"
#include "SearchTblUtils.h"

namespace {

// Measures a TSearchManager on generated German mails: corpus() makes the texts, buildIndex()
// feeds them in one by one, and query() asks for a mask and then for each mail. Two caches last as
// long as the process, the growing corpus and the single index kept by builtIndex(); the BM_
// functions with fixed sizes fill what they need before their timing loop starts.
// compareWithNotmuch() gives the same texts to the notmuch program through a temporary maildir and
// times both sides by wall clock. The order of the words below matters, because a word's place
// decides how often it is drawn.
const char* const CommonWords[] = {"und",
                                   "der",
                                   "die",
                                   "das",
                                   "mit",
                                   "für",
                                   "Sie",
                                   "wir",
                                   "auf",
                                   "bei",
                                   "nicht",
                                   "eine",
                                   "Ihre",
                                   "bitte",
                                   "Angebot",
                                   "Rechnung",
                                   "Lieferung",
                                   "Bestellung",
                                   "Termin",
                                   "Besprechung",
                                   "Projekt",
                                   "Vertrag",
                                   "Kunde",
                                   "Zahlung",
                                   "Mahnung",
                                   "Gutschrift",
                                   "Anfrage",
                                   "Rückfrage",
                                   "Unterlagen",
                                   "Übersicht",
                                   "Änderung",
                                   "Prüfung",
                                   "Büro",
                                   "Straße",
                                   "Grüße",
                                   "freundlichen",
                                   "geehrte",
                                   "Damen",
                                   "Herren",
                                   "Kollegen",
                                   "Montag",
                                   "Dienstag",
                                   "Mittwoch",
                                   "Donnerstag",
                                   "Freitag",
                                   "Woche",
                                   "Monat",
                                   "Quartal",
                                   "Jahr",
                                   "heute",
                                   "morgen",
                                   "Versand",
                                   "Lager",
                                   "Artikel",
                                   "Preis",
                                   "Rabatt",
                                   "Summe",
                                   "Betrag",
                                   "Konto",
                                   "Überweisung",
                                   "Frist",
                                   "Anhang",
                                   "Datei",
                                   "Bericht",
                                   "Protokoll",
                                   "Entwurf",
                                   "Freigabe",
                                   "Abstimmung",
                                   "Rückmeldung",
                                   "Ergebnis",
                                   "Planung",
                                   "Umsetzung",
                                   "Wartung",
                                   "Störung",
                                   "Ersatzteil",
                                   "Garantie",
                                   "Reparatur",
                                   "Techniker",
                                   "Einladung",
                                   "Veranstaltung",
                                   "Schulung",
                                   "Seminar",
                                   "Teilnehmer",
                                   "Anmeldung",
                                   "Bestätigung",
                                   "Absage",
                                   "Urlaub",
                                   "Vertretung",
                                   "Krankheit",
                                   "Gehalt",
                                   "Abrechnung",
                                   "Steuer",
                                   "Finanzamt",
                                   "Buchhaltung",
                                   "Lieferschein",
                                   "Auftragsbestätigung",
                                   "Kostenvoranschlag",
                                   "Kündigung",
                                   "Verlängerung",
                                   "Preisliste"};
// Each prefix is joined with each suffix: 30 times 28 gives 840 compounds, which with the 100
// common words make a vocabulary of 940. Changing any of the three lists shifts the weights and so
// the number of hits of the queries.
const char* const Prefixes[] = {
    "Haus",        "Miet",          "Strom",   "Gas",    "Wasser",   "Auto",     "Reise",  "Kunden",
    "Firmen",      "Jahres",        "Monats",  "Sonder", "Haupt",    "Neben",    "Zusatz", "Grund",
    "Bau",         "Handels",       "Versand", "Lager",  "Service",  "Software", "Netz",   "Daten",
    "Sicherheits", "Versicherungs", "Kredit",  "Bank",   "Personal", "Verkaufs"};
const char* const Suffixes[] = {"vertrag", "rechnung",   "kosten",   "konto",   "nummer",   "plan",
                                "liste",   "abteilung",  "leitung",  "bericht", "termin",   "gebühr",
                                "anfrage", "angebot",    "auftrag",  "prüfung", "änderung", "übersicht",
                                "system",  "verwaltung", "zentrale", "partner", "stelle",   "unterlagen",
                                "bestand", "schaden",    "beitrag",  "zeitraum"};

// Parallel lists: the same index in all three is the same mail, so they must grow together. The
// size of Ids is taken as the number of mails made so far.
struct Corpus {
  std::vector<QByteArray> Ids;
  std::vector<QByteArray> Subjects;  // UTF-8
  std::vector<QByteArray> Bodies;    // UTF-8
};

// Deterministic mails: words drawn with a Zipf-like weight from common words and compounds,
// and one order number per mail (a word that no other mail has).
const Corpus& corpus(int count) {
  // Kept for the whole process and only ever extended. A call for fewer mails returns the whole
  // corpus, so callers must loop to their own count and not to the size of the lists.
  static Corpus c;
  if (int(c.Ids.size()) >= count) return c;
  std::vector<QByteArray> vocabulary;
  for (const char* w : CommonWords) vocabulary.push_back(w);
  // The compounds come after the common words and are therefore rarer: "Hausvertrag" is entry 100
  // and has the weight 1/101, while "und" has the weight 1.
  for (const char* p : Prefixes)
    for (const char* s : Suffixes) vocabulary.push_back(QByteArray(p) + s);
  std::vector<double> cumulative;
  double sum = 0;
  // Running sums of the weights 1/(i+1): 1, 1.5, 1.833 and so on. The width of each step is the
  // share of its word, and the final sum is the upper end of the range to draw from.
  for (size_t i = 0; i < vocabulary.size(); ++i) cumulative.push_back(sum += 1.0 / double(i + 1));
  // The fixed seed gives the same words on every run that asks for the same sizes in the same
  // order.
  std::mt19937 rng(4711);
  std::uniform_real_distribution<double> pick(0, sum);
  auto word = [&]() -> const QByteArray& {
    // The first running sum not below the drawn number names the word: 1.2 lies between 1 and 1.5
    // and gives index 1, "der". The binary search keeps a draw cheap with 940 entries.
    const size_t i =
        size_t(std::lower_bound(cumulative.begin(), cumulative.end(), pick(rng)) - cumulative.begin());
    // Keeps the index inside the vocabulary even if the search ends behind the last sum.
    return vocabulary[std::min(i, vocabulary.size() - 1)];
  };
  for (int n = int(c.Ids.size()); n < count; ++n) {
    // Eight hex digits padded on the left to 32 characters, so mail 26 gets 24 zeros followed by
    // 1000001A. Counting up from a fixed start makes the IDs unique.
    c.Ids.push_back(QByteArray::number(0x10000000u + uint(n), 16).toUpper().rightJustified(32, '0'));
    // The subject goes only into the maildir for notmuch; buildIndex() passes nothing but the body
    // to our index.
    QByteArray subject = "Re: " + word() + ' ' + word() + " Nr. " + QByteArray::number(100000 + n);
    QByteArray body = "Sehr geehrte Damen und Herren,\n\n";
    // Eighty words, with a full stop and a line break after every twelfth: six full lines and a
    // last one of eight words.
    for (int i = 0; i < 80; ++i) body += word() + ((i % 12 == 11) ? ".\n" : " ");
    // Because of this number the count of different words grows with the count of mails, beyond
    // the fixed vocabulary.
    body += "\nBestellnummer B" + QByteArray::number(7000000 + n) +
            "\n\nMit freundlichen Grüßen\nJürgen Müller\n";
    c.Subjects.push_back(subject);
    c.Bodies.push_back(body);
  }
  return c;
}

// Indexes the first `count` mails of the corpus through ReBuildMail, one received mail with a
// UTF-8 text part whose content changes per mail.
void buildIndex(TSearchManager& m, int count) {
  const Corpus& c = corpus(count);
  // One mail object stands for all mails, so the loop below measures indexing and not the making
  // of records.
  TMails mails;
  TMail* mail = mails.Add();
  mail->Loaded = true;
  TPartInfo* part = mail->MailBlob()->PartInfos()->Add();
  part->SetContentType("text/plain");
  // The bodies are UTF-8 bytes; the part has to say so for words such as "Prüfung" to be read
  // correctly.
  part->SetCharset("UTF-8");
  for (int i = 0; i < count; ++i) {
    mail->SetID(c.Ids[size_t(i)]);
    // The object is reused, so the flag is cleared for each mail and no value from the round
    // before carries over. ID, flag and bytes must all be set before ReBuildMail is called.
    mail->SetHasDocumentsScan(false);
    part->SetBytes(c.Bodies[size_t(i)]);
    m.ReBuildMail(mail);
  }
}

// The mail view's query: fill the quick list, then ask for every mail of the list.
int query(TSearchManager& m, const QString& mask, int count) {
  const Corpus& c = corpus(count);
  // Has to come before the look-ups: FoundMailID is given no mask and answers for the quick list
  // filled here.
  m.FillQuicklist(mask);
  int found = 0;
  // Asks for every mail, hit or not, so the cost of the look-ups depends on count and not only on
  // the number of hits.
  for (int i = 0; i < count; ++i) found += m.FoundMailID(c.Ids[size_t(i)]) ? 1 : 0;
  return found;
}

// Times the building of a fresh index in each round.
void BM_SearchIndexBuild(benchmark::State& state) {
  const int count = int(state.range(0));
  // Makes the texts before the clock runs; the call inside buildIndex() then finds them ready and
  // returns at once.
  corpus(count);
  for (auto _ : state) {
    TSearchManager m;
    buildIndex(m, count);
    // Read inside the loop because the index is gone at the end of the round.
    state.counters["words"] = m.WortItems()->Count();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
// One iteration per size, so each reported time is that of a single build and not an average.
BENCHMARK(BM_SearchIndexBuild)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Returns the index over the first count mails and builds it only when the size differs from the
// last call. The benchmark library may call a function several times to settle its iteration
// count, and those calls share one build. Only one index is kept: asking for another size destroys
// the old one, and references to it must not be used after that. Run in order, the sizes 25,000,
// 100,000, 25,000, 100,000, 100,000 cause four builds.
TSearchManager& builtIndex(int count) {
  static std::unique_ptr<TSearchManager> m;
  static int built = 0;
  if (built != count) {
    // The assignment frees the old index before the new one is filled, so two full indexes are not
    // held in memory at once.
    m = std::make_unique<TSearchManager>();
    buildIndex(*m, count);
    built = count;
  }
  return *m;
}

// A whole word as mask. "Lieferschein" is entry 94 of the vocabulary, weight 1/95 of a total of
// about 7.4, so with 80 draws per body roughly one mail in ten has it. It occurs in no compound.
void BM_SearchQueryExact(benchmark::State& state) {
  const int count = int(state.range(0));
  TSearchManager& m = builtIndex(count);
  int found = 0;
  for (auto _ : state) found = query(m, QStringLiteral("lieferschein"), count);
  state.counters["found"] = found;
  // An item is one mail asked for, so the rate is look-ups per second with the filling of the
  // quick list spread over them.
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SearchQueryExact)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A prefix as mask, which fits 28 different compounds, from "Versicherungsvertrag" to
// "Versicherungszeitraum". Each is rare, but together they occur in roughly three mails of ten, so
// many word entries have to be merged into one quick list.
void BM_SearchQueryPrefix(benchmark::State& state) {
  const int count = int(state.range(0));
  TSearchManager& m = builtIndex(count);
  int found = 0;
  for (auto _ : state) found = query(m, QStringLiteral("versicherungs*"), count);
  state.counters["found"] = found;
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SearchQueryPrefix)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Processor time of all threads of the process together, so a difference of two readings can
// exceed the wall time if work runs in parallel. Only differences are of use.
double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// With VELMORA_BENCH_PERF_CTL naming perf's control fifo (perf record --control=fifo:...
// -D -1), only the timed save and load are recorded.
void perfControl(const char* Command) {
  // Read once and kept; without the variable every call returns at the next line.
  static const QByteArray fifo = qgetenv("VELMORA_BENCH_PERF_CTL");
  if (fifo.isEmpty()) return;
  QFile f(QString::fromLocal8Bit(fifo));
  // The file is closed when the function returns, which flushes the command out to the fifo. If it
  // can't be opened, the benchmark simply runs on without perf.
  if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(Command) + '\n');
}

// The service's periodic save of the whole index and a program start's load, each timed on
// its own (wall and processor time; the save includes the file's fsync).
void BM_SearchSaveLoad(benchmark::State& state) {
  const int count = int(state.range(0));
  // Builds the index, if it isn't there yet, before perf is switched on.
  TSearchManager& m = builtIndex(count);
  QTemporaryDir dir;
  const QString file = dir.filePath(SearchEngineFile);
  double saveWall = 0, saveCpu = 0, loadWall = 0, loadCpu = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    // Sent before the timer starts, so writing to the fifo is not part of save_ms.
    perfControl("enable");
    t.start();
    double cpu = processCpuSeconds();
    if (!m.SaveToFile(file)) state.SkipWithError("save failed");
    saveWall += double(t.nsecsElapsed()) / 1e9;
    saveCpu += processCpuSeconds() - cpu;
    // The timer starts anew for the load. The file was written a moment ago, so the load will
    // normally find it in the system's page cache.
    t.start();
    cpu = processCpuSeconds();
    {
      TSearchManager loaded;
      if (!loaded.LoadFromFile(file)) state.SkipWithError("load failed");
      // Both readings are taken inside the block, so freeing the loaded index does not count as
      // loading. It does count in the benchmark's own time, which covers save, load and clean-up
      // together.
      loadWall += double(t.nsecsElapsed()) / 1e9;
      loadCpu += processCpuSeconds() - cpu;
    }
    perfControl("disable");
  }
  // The sums are divided by the number of rounds; the counters stay averages if the iteration
  // count below is raised.
  const double n = double(state.iterations());
  state.counters["MiB"] = double(QFile(file).size()) / (1024.0 * 1024.0);
  state.counters["save_ms"] = saveWall / n * 1e3;
  state.counters["save_cpu_ms"] = saveCpu / n * 1e3;
  state.counters["load_ms"] = loadWall / n * 1e3;
  state.counters["load_cpu_ms"] = loadCpu / n * 1e3;
}
BENCHMARK(BM_SearchSaveLoad)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------
// notmuch on the same corpus

int compareWithNotmuch(int count, benchmark::State& state);

// Writes the first count mails as one file each and returns false as soon as a directory or file
// can't be created.
bool writeMaildir(const QString& root, int count) {
  const Corpus& c = corpus(count);
  // A maildir consists of these three directories; mkpath creates the root along with the first.
  for (const char* sub : {"cur", "new", "tmp"})
    if (!QDir().mkpath(root + "/" + sub)) return false;
  for (int i = 0; i < count; ++i) {
    // The running number keeps the names unique. In a maildir name ":2," starts the flags, and S
    // marks the mail as seen.
    QFile f(QStringLiteral("%1/cur/%2.velmora:2,S").arg(root).arg(i));
    if (!f.open(QIODevice::WriteOnly)) return false;
    // The Message-ID carries the corpus ID. It must differ per mail, since notmuch treats files
    // with the same Message-ID as one message and would count fewer hits.
    QByteArray mail =
        "From: =?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <absender@example.org>\n"
        "To: ich@example.org\n"
        "Subject: " +
        c.Subjects[size_t(i)] + "\n" +
        "Date: Mon, 12 Feb 2024 10:00:00 +0100\n"
        "Message-ID: <" +
        c.Ids[size_t(i)] +
        "@bench.example.org>\n"
        "MIME-Version: 1.0\n"
        "Content-Type: text/plain; charset=UTF-8\n"
        "Content-Transfer-Encoding: 8bit\n\n" +
        c.Bodies[size_t(i)];
    f.write(mail);
  }
  return true;
}

// Runs notmuch once and returns the wall time in seconds, process start included, or -1 if it
// can't be started or ends with an error. Callers must test for a negative value before they
// divide by or print the time.
double runTimed(const QStringList& args, const QProcessEnvironment& env, QByteArray* out = nullptr) {
  QProcess p;
  p.setProcessEnvironment(env);
  // Keeps warnings on the error channel out of the output, whose lines are counted as hits.
  p.setProcessChannelMode(QProcess::SeparateChannels);
  QElapsedTimer t;
  t.start();
  p.start(QStringLiteral("notmuch"), args);
  // Waits without a limit, as indexing may take long. QProcess collects the output meanwhile, so a
  // long result list does not block the child on a full pipe.
  if (!p.waitForFinished(-1) || p.exitCode() != 0) {
    std::fprintf(stderr, "notmuch %s failed: %s\n", qPrintable(args.join(u' ')),
                 p.readAllStandardError().constData());
    return -1;
  }
  if (out) *out = p.readAllStandardOutput();
  return double(t.nsecsElapsed()) / 1e9;
}

// Wall time of one call, taken with the same kind of timer as in runTimed() so that the two sides
// can be compared.
template <class F>
double seconds(F f) {
  QElapsedTimer t;
  t.start();
  f();
  return double(t.nsecsElapsed()) / 1e9;
}

// Its count comes from the registration at the end and not from state.range.
void BM_SearchVsNotmuch(benchmark::State& state, int count) {
  for (auto _ : state) {
    if (compareWithNotmuch(count, state) != 0) state.SkipWithError("notmuch comparison failed");
  }
}

// Returns 0 after a full comparison and 1 when a step fails; then no ratio is set.
int compareWithNotmuch(int count, benchmark::State& state) {
  QTemporaryDir dir;
  const QString maildir = dir.filePath("mail");
  std::printf("\nWriting %d mails as a maildir...\n", count);
  // Also makes the corpus, so the timed buildIndex() below finds it ready.
  if (!writeMaildir(maildir, count)) return 1;
  const QString config = dir.filePath("notmuch-config");
  QFile cf(config);
  if (!cf.open(QIODevice::WriteOnly)) return 1;
  // The empty exclude_tags keeps notmuch from hiding hits by tag, and synchronize_flags=false
  // keeps it from turning maildir flags into tags.
  cf.write("[database]\npath=" + maildir.toUtf8() +
           "\n[user]\nname=Bench\nprimary_email=ich@example.org\n[new]\ntags=inbox;\n"
           "[search]\nexclude_tags=\n[maildir]\nsynchronize_flags=false\n");
  // Closed here so that the settings are completely on disk before notmuch reads them.
  cf.close();
  // The child inherits the program's environment; only the configuration is replaced, so the
  // user's own notmuch configuration file is not used.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("NOTMUCH_CONFIG"), config);

  // Our side on exactly these mails, measured here as notmuch is: one run each.
  TSearchManager ours;
  // Must run before the two queries, which search this index.
  const double ourBuild = seconds([&] { buildIndex(ours, count); });
  int ourExact = 0, ourPrefix = 0;
  const double ourExactT = seconds([&] { ourExact = query(ours, QStringLiteral("lieferschein"), count); });
  const double ourPrefixT =
      seconds([&] { ourPrefix = query(ours, QStringLiteral("versicherungs*"), count); });

  std::printf("Running notmuch new (this takes a while)...\n");
  const double nmBuild = runTimed({QStringLiteral("new"), QStringLiteral("--quiet")}, env);
  if (nmBuild < 0) return 1;
  QByteArray exactOut, prefixOut;
  // With --output=messages notmuch prints one line per message, so the line breaks in the output
  // are the number of mails found. The default output would list threads instead.
  const double nmExact = runTimed(
      {QStringLiteral("search"), QStringLiteral("--output=messages"), QStringLiteral("lieferschein")}, env,
      &exactOut);
  const double nmPrefix = runTimed(
      {QStringLiteral("search"), QStringLiteral("--output=messages"), QStringLiteral("versicherungs*")}, env,
      &prefixOut);
  if (nmExact < 0 || nmPrefix < 0) return 1;

  std::printf("\n%-34s %12s %12s %10s\n", "word index vs notmuch", "ours [s]", "notmuch [s]", "ratio");
  std::printf("%-34s %12.3f %12.3f %9.1fx\n", "build (index all mails)", ourBuild, nmBuild,
              nmBuild / ourBuild);
  std::printf("%-34s %12.4f %12.4f %9.1fx\n", "query 'lieferschein' (+look-ups)", ourExactT, nmExact,
              nmExact / ourExactT);
  std::printf("%-34s %12.4f %12.4f %9.1fx\n", "query 'versicherungs*' (+look-ups)", ourPrefixT, nmPrefix,
              nmPrefix / ourPrefixT);
  std::printf("mails found: 'lieferschein' ours %d, notmuch %lld; 'versicherungs*' ours %d, notmuch %lld\n",
              ourExact, exactOut.count('\n'), ourPrefix, prefixOut.count('\n'));
  std::printf(
      "(ratio > 1: ours is faster; notmuch times include process start, ours the per-mail look-ups)\n");
  // Notmuch's time divided by ours: 30 s against 10 s gives 3.
  state.counters["ratio_build"] = nmBuild / ourBuild;
  state.counters["ratio_exact"] = nmExact / ourExactT;
  state.counters["ratio_prefix"] = nmPrefix / ourPrefixT;
  // The figures themselves, for bench/run's table.
  state.counters["ours_build_s"] = ourBuild;
  state.counters["notmuch_build_s"] = nmBuild;
  state.counters["ours_exact_s"] = ourExactT;
  state.counters["notmuch_exact_s"] = nmExact;
  state.counters["ours_prefix_s"] = ourPrefixT;
  state.counters["notmuch_prefix_s"] = nmPrefix;
  // The hits stand beside the times because a ratio says little if the two sides found different
  // numbers of mails.
  state.counters["ours_exact_found"] = ourExact;
  state.counters["notmuch_exact_found"] = double(exactOut.count('\n'));
  state.counters["ours_prefix_found"] = ourPrefix;
  state.counters["notmuch_prefix_found"] = double(prefixOut.count('\n'));
  return 0;
}

// Runs during static initialisation and so registers the benchmark before main() starts the run.
// An unset or non-numeric variable counts as 0 and registers nothing. The value true only serves
// to give the variable an initialiser.
const bool gNotmuchRegistered = [] {
  const int count = qEnvironmentVariableIntValue("VELMORA_BENCH_NOTMUCH");
  if (count > 0)
    benchmark::RegisterBenchmark("BM_SearchVsNotmuch", BM_SearchVsNotmuch, count)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  return true;
}();

}  // namespace
