// Parsing an iCalendar text of 10,000 events into our tree and with libical, in the same
// process on the same bytes; prints our time against libical's. This file's main() runs
// every benchmark of the program (the account table ones included).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

#include "../../tests/datamodel/LibIcal.h"
#include "DataModelGlobals.h"
#include "FoundationGlobals.h"
#include "VCalendarTblUtils.h"

namespace {

// A calendar as mail programs export it: a time zone block and events with attendees,
// folded descriptions, escaped text, rules and alarms.
const QByteArray& largeCalendar() {
  static const QByteArray text = [] {
    QByteArray t =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Bench//DE\r\nMETHOD:PUBLISH\r\n"
        "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
        "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\n"
        "END:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-"
        "1SU\r\n"
        "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    for (int i = 0; i < 10000; ++i) {
      const QByteArray n = QByteArray::number(i);
      const QByteArray day = QByteArray::number(20240101 + i % 28);
      t += "BEGIN:VEVENT\r\nUID:" + n + "-bench@example.org\r\nDTSTAMP:20240101T120000Z\r\n";
      t += "DTSTART;TZID=Europe/Berlin:" + day + "T090000\r\nDTEND;TZID=Europe/Berlin:" + day + "T103000\r\n";
      t += "SUMMARY:Besprechung Nr. " + n +
           "\\, Raum \\; Gr\xC3\xBC\xC3\x9F"
           "e\r\n";
      t +=
          "DESCRIPTION:Tagesordnung: Punkt eins\\nPunkt zwei mit l\xC3\xA4ngerem Text\\, damit die Zeile\r\n";
      t += "  gefaltet wird und weitergeht\\nEnde\r\n";
      t += "LOCATION:Sitzungssaal " + n + "\r\n";
      t += "ORGANIZER;CN=\"M\xC3\xBCller, Anna\":mailto:anna@example.org\r\n";
      t +=
          "ATTENDEE;CN=Hans;ROLE=REQ-PARTICIPANT;PARTSTAT=NEEDS-ACTION;RSVP=TRUE:mailto:hans@example.org\r\n";
      t += "ATTENDEE;CN=\"Berg, Eva\";RSVP=TRUE:mailto:eva@example.org\r\n";
      if (i % 10 == 0) t += "RRULE:FREQ=WEEKLY;COUNT=10;BYDAY=MO,WE\r\n";
      t += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:REMINDER\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n";
      t += "END:VEVENT\r\n";
    }
    return t + "END:VCALENDAR\r\n";
  }();
  return text;
}

void BM_VCalendarLoad(benchmark::State& state) {
  const QByteArray& text = largeCalendar();
  // One read untimed, as for libical below: a single first run would mostly measure fresh
  // memory being faulted in, which favours whichever reader runs second.
  TVCalendar(nullptr).Load(text);
  for (auto _ : state) {
    TVCalendar cal;
    if (!cal.Load(text) || cal.RootBlock()->VBlocks().Count() != 10001) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(cal.RootBlock());
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_VCalendarLoad)->Unit(benchmark::kMillisecond);

void BM_LibicalParse(benchmark::State& state) {
  const LibIcal& ical = LibIcal::instance();
  if (!ical.available()) {
    state.SkipWithError("libical.so.3 not found");
    return;
  }
  const QByteArray& text = largeCalendar();
  ical.free(ical.parse(text.constData()));
  for (auto _ : state) {
    icalcomponent* root = ical.parse(text.constData());
    if (!root || ical.countComponents(root, ICAL_VEVENT_COMPONENT) != 10000)
      state.SkipWithError("parse failed");
    ical.free(root);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_LibicalParse)->Unit(benchmark::kMillisecond);

void BM_VCalendarWrite(benchmark::State& state) {
  TVCalendar cal;
  cal.Load(largeCalendar());
  for (auto _ : state) benchmark::DoNotOptimize(cal.WriteBytes(QStringLiteral("utf-8")));
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_VCalendarWrite)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.iterations > 0 && !r.error_occurred)
        perIteration[r.benchmark_name()] = r.real_accumulated_time / double(r.iterations);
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

int main(int argc, char** argv) {
  QTemporaryDir data;
  qputenv("VELMORA_DATA", data.path().toLocal8Bit());
  QCoreApplication app(argc, argv);
  // Kept to the end of the process: the benchmarks' cached tables go after main().
  CreateFoundationGlobals();
  CreateDataModelGlobals();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (const double r = reporter.ratio("BM_VCalendarLoad", "BM_LibicalParse"); r > 0)
    std::printf("iCalendar parse of 10,000 events: ours / libical = %.2f (below 1 = faster)\n", r);
  benchmark::Shutdown();
  return 0;
}
