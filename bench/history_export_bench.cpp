// The transaction history's exports at the reports page's largest history (report_history_fixture.h: 1,000,000
// local sales and 50,000 central rows merged). Measured: the CSV of every row written in blocks on the thread pool
// into a save file, as the page runs it, with the window's 5 ms timer (late_ms) and the growth of the program's own
// memory while it runs (own_growth_mb); the PDF of the newest 500 rows built on the thread pool.

#include "core/async.h"
#include "core/timestamp.h"
#include "pages/reports/history_export.h"
#include "pages/reports/history_report_pdf.h"
#include "process_memory.h"
#include "report_history_fixture.h"
#include "support/await_task.h"
#include "ui_thread_watch.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tessaly;

namespace {

HistoryExportRows allRows()
{
    const auto merged = bench::mergedHistory();
    return HistoryExportRows{merged, merged->entries, bench::fixture().lookups, {}};
}

void BM_HistoryCsv(benchmark::State& state)
{
    const HistoryExportRows rows = allRows();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("laporan-penjualan.csv"));
    qint64 late = 0;
    double busy = 0;
    double growth = 0;
    for (auto _ : state) {
        const double before = bench::processMemoryMb("RssAnon");
        bench::PeakOwnMemory peak;
        bench::UiThreadWatch watch;
        auto progress = std::make_shared<ExportProgress>();
        const bool written = testing::awaitTask(
            runOffThread([&rows, path, progress] { return writeHistoryCsv(path, rows, false, *progress); }));
        watch.stop();
        late = std::max(late, watch.lateMs());
        busy = std::max(busy, watch.busyMs());
        growth = std::max(growth, peak.peakMb() - before);
        benchmark::DoNotOptimize(written);
    }
    state.counters["rows"] = double(rows.rows.size());
    state.counters["file_mb"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    state.counters["late_ms"] = double(late);
    state.counters["busy_ms"] = busy;
    state.counters["own_growth_mb"] = growth;
}
BENCHMARK(BM_HistoryCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_HistoryPdf(benchmark::State& state)
{
    const HistoryExportRows rows = allRows();
    HistoryReportHeading heading;
    heading.company.name = QStringLiteral("Toko Sejahtera");
    heading.company.address = QStringLiteral("Jl. Merdeka 1, Bandung");
    heading.generatedAt = bench::kStart;
    qsizetype bytes = 0;
    qint64 late = 0;
    for (auto _ : state) {
        bench::UiThreadWatch watch;
        const QByteArray pdf =
            testing::awaitTask(runOffThread([&rows, &heading] { return historyReportPdf(rows, heading); }));
        watch.stop();
        late = std::max(late, watch.lateMs());
        bytes = pdf.size();
    }
    state.counters["pdf_kb"] = double(bytes) / 1024.0;
    state.counters["late_ms"] = double(late);
}
BENCHMARK(BM_HistoryPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
