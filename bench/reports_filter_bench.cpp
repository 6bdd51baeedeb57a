// The reports page's transaction history at its largest (report_history_fixture.h). Measured: the merge when a list is
// replaced; applying filters with a search (and a status) over the merged history, summary included, with a 5 ms timer
// on the calling thread whose worst lateness is reported; one page step (the 25 rows of a page into the table's model).

#include "core/json.h"
#include "core/timestamp.h"
#include "pages/reports/history_table_model.h"
#include "pages/reports/report_history.h"
#include "report_history_fixture.h"
#include "support/await_task.h"

#include <QElapsedTimer>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace tessaly;
using tessaly::bench::Fixture;
using tessaly::bench::fixture;

namespace {

std::shared_ptr<const MergedHistory>& merged()
{
    return bench::mergedHistory();
}

void BM_MergeHistory(benchmark::State& state)
{
    Fixture& data = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(mergeHistory(data.local, data.central, true));
    state.counters["rows"] = double(merged()->entries.size());
}
BENCHMARK(BM_MergeHistory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ApplyFilters(benchmark::State& state)
{
    const auto history = merged();
    ReportFilters filters;
    filters.query = QStringLiteral("kopi susu");
    if (state.range(0) == 1)
        filters.status = QStringLiteral("COMPLETED");
    qint64 worstLateness = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        QElapsedTimer since;
        since.start();
        qint64 expected = 5;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            worstLateness = std::max(worstLateness, since.elapsed() - expected);
            expected = since.elapsed() + 5;
        });
        ticker.start(5);
        const ReportResult result =
            testing::awaitTask(filterHistory(history, filters, fixture().lookups, QDate(2023, 11, 15)));
        ticker.stop();
        rows = result.rows.size();
    }
    state.counters["rows"] = double(rows);
    state.counters["timer_late_ms"] = double(worstLateness);
}
BENCHMARK(BM_ApplyFilters)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PageStep(benchmark::State& state)
{
    const auto history = merged();
    HistoryTableModel model;
    qsizetype page = 0;
    for (auto _ : state) {
        model.setRows(history->entries.mid(page * 25, 25), fixture().lookups);
        for (int row = 0; row < model.rowCount(); ++row) {
            for (int column = 0; column < HistoryTableModel::ColumnCount; ++column)
                benchmark::DoNotOptimize(model.data(model.index(row, column)));
        }
        page = (page + 1) % 1000;
    }
}
BENCHMARK(BM_PageStep)->Unit(benchmark::kMicrosecond);

}  // namespace
