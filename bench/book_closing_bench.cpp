// The book closing's local record: the period's reads, the snapshot built on the pool and the insert, as the
// financial page stores it (storeLocalClosing), on the books of finance_books.h (1,000,000 sales, 100,000
// products). Each iteration deletes the record it stored, so that the next one stores it again.
// Counters: the milliseconds of the whole closing (total_ms), how late the window thread's 5 ms timer came at worst
// (ui_late_ms) and the CPU time it spent between two ticks (ui_busy_ms), the program's own memory at its peak during
// a closing above what it held before (peak_extra_mb) and the size of the stored snapshot's text (snapshot_kb).
// Argument: the period in days, ending on the 60th day (1 = a day of 10,000 sales and 30,000 lines; 10 = 100,000
// sales and 300,000 lines).

#include "finance_books.h"
#include "pages/financial/closing_snapshot.h"
#include "process_memory.h"
#include "support/await_task.h"
#include "ui_thread_watch.h"

#include <QElapsedTimer>

#include <algorithm>

#include <benchmark/benchmark.h>

using namespace tessaly;
using namespace tessaly::bench;
using namespace tessaly::testing;

namespace {

void bookClosing(benchmark::State& state)
{
    Books& filled = books();
    const int days = int(state.range(0));
    const QDate last = kFirstDay.addDays(kLastDay - 1);
    const LocalClosingRequest request{QStringLiteral("BRANCH-001"),
                                      QStringLiteral("USR-001"),
                                      days == 1 ? QStringLiteral("DAILY") : QStringLiteral("MONTHLY"),
                                      last.addDays(1 - days),
                                      last,
                                      300'000'000,
                                      false};
    double totalMs = 0;
    qint64 lateMs = 0;
    double busyMs = 0;
    qint64 snapshotBytes = 0;
    const double before = processMemoryMb("RssAnon");
    double peakMb = 0;
    for (auto _ : state) {
        PeakOwnMemory memory;
        UiThreadWatch watch;
        QElapsedTimer timer;
        timer.start();
        const std::optional<QString> id = awaitTask(storeLocalClosing(filled.database, filled.clock, request));
        totalMs += double(timer.nsecsElapsed()) / 1e6;
        watch.stop();
        peakMb = std::max(peakMb, memory.peakMb() - before);
        lateMs = std::max(lateMs, watch.lateMs());
        busyMs = std::max(busyMs, watch.busyMs());
        state.PauseTiming();
        snapshotBytes = awaitTask(filled.database.run([id](Connection& connection) {
            const qint64 size = connection
                                    .query(QStringLiteral("SELECT length(CAST(snapshot AS BLOB)) AS n FROM closings "
                                                          "WHERE id = ?"),
                                           {id.value_or(QString())})
                                    .first()
                                    .integer(QStringLiteral("n"));
            connection.execute(QStringLiteral("DELETE FROM closings"));
            return size;
        }));
        state.ResumeTiming();
    }
    state.counters["total_ms"] = totalMs / double(state.iterations());
    state.counters["ui_late_ms"] = double(lateMs);
    state.counters["ui_busy_ms"] = busyMs;
    state.counters["peak_extra_mb"] = peakMb;
    state.counters["snapshot_kb"] = double(snapshotBytes) / 1024;
}

}  // namespace

BENCHMARK(bookClosing)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
