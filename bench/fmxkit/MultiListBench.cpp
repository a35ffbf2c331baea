// The multi-column list with many rows: filling it (rows of five cell labels and a glyph, then
// ArangeItems) and scrolling it page by page from the top to the bottom with a paint of each
// page, at 1,000, 10,000 and 100,000 rows. Filling must grow linearly with the rows, the time per
// page must not grow with them. The closing note gives the figures, the ratios and the peak
// memory.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <cstdio>
#include <map>
#include <memory>

#include "FmxForms.h"
#include "FoundationGlobals.h"
#include "InfoPanelsMultiList.h"

namespace {

// Fills a TMultiList and scrolls through it without a screen, for three row counts. Both
// benchmarks time themselves and store their results under the row count in the global figures,
// from which main() prints the closing note once all runs are over. fill() is shared: it is the
// measured work of the first benchmark and mere preparation in the second. This row height is used
// both for adding rows and for working out how far to scroll, so the two must stay the same.
constexpr float kRow = 24;

// Results for one row count, from two benchmarks: fillSeconds is for all rows together,
// pageSeconds is the average of one page. If only one of the benchmarks runs, the other's fields
// stay 0.
struct Figures {
  double fillSeconds = 0;
  double pageSeconds = 0;
  int pages = 0;
};
std::map<int, Figures> figures;

// Peak resident memory of the whole process so far, over all sizes run, or 0 if it can't be read.
// A line "VmHWM:   20480 kB" loses its first six characters and the blanks, and the part before
// the next blank gives 20480.
long peakKilobytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return 0;
}

// The list is built on the form, so it must be destroyed first; the callers declare it after the
// form for that reason.
std::unique_ptr<TMultiList> makeList(FmxForm& form) {
  auto list = std::make_unique<TMultiList>(&form, &form, form.BaseRectangle(), 10, 10, 780, 560, 0xFFFFFFFF,
                                           0xFFF0FFFF, 0xFFC0C0C0);
  TMultiColumns* c = list->MultiColumns();
  c->AddObject("Von", "", "Von", TTextAlign::Leading, 180, false, true);
  c->AddObject("Betreff", "", "Betreff", TTextAlign::Leading, 260, true, true);
  c->AddObject("Datum", "", "Datum", TTextAlign::Leading, 130, false, true);
  c->AddObject("Konto", "", "Konto", TTextAlign::Leading, 100, false, true);
  // The literal is split because the e would otherwise be read as a further digit of the hex
  // escape.
  c->AddObject(
      "Gr\xF6\xDF"
      "e",
      "", "Groesse", TTextAlign::Trailing, 70, false, false);
  c->CreateCaptions(&form, 0xFF505050, 0xFF000000, 14, nullptr);
  return list;
}

// Adds the rows and lays them out. Each label from the second on starts 20 to the right of the sum
// of the column widths before it: 180 + 20 = 200, then 440 + 20 = 460. The first makes room for
// the glyph, which ends at 22.
void fill(TMultiList& list, int Rows) {
  // Drawn once and used for all rows, so a row costs only its SetBitmap call.
  static const QImage glyph = [] {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xFF4080C0);
    return image;
  }();
  for (int i = 0; i < Rows; ++i) {
    TMultiItem* item = list.AddItem(kRow, false, false, QByteArray::number(i));
    FmxImage* image = item->AddImage(6, 4, 16, 16, QString());
    image->SetBitmap(glyph);
    item->AddLabel(26, 2, 170, QStringLiteral("Absender %1").arg(i), QString(), 14, 0xFF202020, {},
                   TTextAlign::Leading, QString(), nullptr, nullptr, QString());
    item->AddLabel(200, 2, 250, QStringLiteral("Betreff der Nachricht %1").arg(i), QString(), 14, 0xFF202020,
                   {}, TTextAlign::Leading, QString(), nullptr, nullptr, QString());
    item->AddLabel(460, 2, 120, QStringLiteral("18.12.2026 10:%1").arg(i % 60), QString(), 14, 0xFF202020, {},
                   TTextAlign::Leading, QString(), nullptr, nullptr, QString());
    item->AddLabel(590, 2, 90, QStringLiteral("Konto %1").arg(i % 4), QString(), 14, 0xFF202020, {},
                   TTextAlign::Leading, QString(), nullptr, nullptr, QString());
    item->AddLabel(690, 2, 60, QStringLiteral("%1 KB").arg(i % 900), QString(), 14, 0xFF202020, {},
                   TTextAlign::Trailing, QString(), nullptr, nullptr, QString());
  }
  // Called once after the last row and inside the timed part, so the fill time includes the
  // layout.
  list.ArangeItems();
}

void BM_MultiListFill(benchmark::State& state) {
  const int rows = int(state.range(0));
  for (auto _ : state) {
    FmxForm form;
    form.resize(800, 600);
    auto list = makeList(form);
    QElapsedTimer timer;
    timer.start();
    fill(*list, rows);
    figures[rows].fillSeconds = timer.nsecsElapsed() / 1e9;
    // Reports the fill alone; creating the form and the columns is left out.
    state.SetIterationTime(figures[rows].fillSeconds);
    state.PauseTiming();
    // Frees the list while the form still exists.
    list.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
}

void BM_MultiListScrollPages(benchmark::State& state) {
  const int rows = int(state.range(0));
  FmxForm form;
  form.resize(800, 600);
  auto list = makeList(form);
  fill(*list, rows);
  form.show();
  // Handles the pending show and layout events now, so they don't fall into the first page.
  QApplication::processEvents();
  FmxItemView* view = FmxItemView::Of(list->ScrollBox);
  view->UpdateExtent();
  QWidget* port = list->ScrollBox->viewport();
  QImage image(port->size(), QImage::Format_ARGB32_Premultiplied);
  const float page = float(port->height());
  // 100,000 rows give 2,400,000, which a float still holds exactly.
  const float bottom = rows * kRow;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    int pages = 0;
    // Rounds up to whole pages: 1,000 rows are 24,000 high, which makes 48 pages at a height of
    // 500. The page height must be above 0 for the loop to end.
    for (float y = 0; y < bottom; y += page) {
      list->ScrollBox->SetViewportPosition(QPointF(0, y));
      QPainter painter(&image);
      // Paints at once into the image, so the painting is part of the measured time.
      port->render(&painter);
      ++pages;
    }
    figures[rows].pages = pages;
    figures[rows].pageSeconds = timer.nsecsElapsed() / 1e9 / pages;
    state.SetIterationTime(timer.nsecsElapsed() / 1e9);
  }
  state.counters["pages"] = figures[rows].pages;
  state.counters["s_per_page"] = figures[rows].pageSeconds;
}

// UseManualTime makes the library take the times from SetIterationTime.
BENCHMARK(BM_MultiListFill)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiListScrollPages)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must be set before QApplication is created, which picks the platform then.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  CreateFoundationGlobals();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A filter that leaves out the smallest or the largest size also drops the note, as the ratios
  // need both.
  if (figures.count(1000) && figures.count(100000)) {
    const Figures& small = figures[1000];
    const Figures& mid = figures[10000];
    const Figures& large = figures[100000];
    std::printf("\nMulti-column list, rows of five cell labels and a glyph:\n");
    for (const auto& [rows, f] : figures)
      std::printf("  %6d rows: fill %.3f s (%.2f us/row), %d pages, %.3f ms per page\n", rows, f.fillSeconds,
                  f.fillSeconds / rows * 1e6, f.pages, f.pageSeconds * 1e3);
    // Time per row at two sizes: 2 s for 100,000 rows and 0.02 s for 1,000 are both 20 us per row
    // and give 1.00.
    std::printf("  fill per row 100k/1k: %.2f, 10k/1k: %.2f (linear: about 1)\n",
                (large.fillSeconds / 100000) / (small.fillSeconds / 1000),
                (mid.fillSeconds / 10000) / (small.fillSeconds / 1000));
    std::printf("  time per page 100k/1k: %.2f (flat: about 1)\n", large.pageSeconds / small.pageSeconds);
    std::printf("  peak memory: %.1f MB\n", peakKilobytes() / 1024.0);
  }
  return 0;
}
