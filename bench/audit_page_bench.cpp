// The audit page's reads on the shop's file of shop_file.h (1,000,000 SALE entries, one per sale): opening the page
// (filter choices, count, first page, refusals), a filter chosen, a page stepped deep into the trail, a redraw with
// nothing changed (the mark alone), and the read after one sale wrote its entry. mem_mb: what the process holds more
// (RssAnon, the program's own memory) after the reads than before them.

#include "core/fake_clock.h"
#include "data/database/audit_store.h"
#include "data/database/local_database.h"
#include "process_memory.h"
#include "shop_file.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

constexpr int kAuditBenchPageSize = 100;

struct AuditLedger {
    TempDataFolder folder;
    FakeClock clock;
    std::unique_ptr<LocalDatabase> database;

    AuditLedger()
    {
        bench::placeShopFile(folder, clock.now());
        database = std::make_unique<LocalDatabase>(folder.platform().services, clock);
        awaitTask(database->database());
    }

    AuditTrailPage page(AuditFilter filter, int index)
    {
        return awaitTask(database->audit().auditTrailPage(std::move(filter), index, kAuditBenchPageSize));
    }
};

AuditLedger& auditLedger()
{
    static AuditLedger opened;
    return opened;
}

void auditPageOpen(benchmark::State& state)
{
    AuditLedger& ledger = auditLedger();
    const double before = bench::processMemoryMb("RssAnon");
    for (auto _ : state)
        benchmark::DoNotOptimize(ledger.page({}, 0).filteredCount);
    state.counters["mem_mb"] = bench::processMemoryMb("RssAnon") - before;
}

void auditPageFilter(benchmark::State& state)
{
    AuditLedger& ledger = auditLedger();
    for (auto _ : state)
        benchmark::DoNotOptimize(ledger.page({QStringLiteral("USR-001"), QStringLiteral("SALE")}, 0).filteredCount);
}

void auditPageStepDeep(benchmark::State& state)
{
    AuditLedger& ledger = auditLedger();
    int index = 9'000;
    for (auto _ : state)
        benchmark::DoNotOptimize(ledger.page({}, ++index).entries.size());
}

void auditPageRedrawUnchanged(benchmark::State& state)
{
    AuditLedger& ledger = auditLedger();
    const ChangeMark shown = ledger.page({}, 0).mark;
    for (auto _ : state) {
        const ChangeMark mark = awaitTask(ledger.database->audit().auditTrailMark());
        if (!(mark == shown))
            state.SkipWithError("the trail changed");
    }
}

void auditPageAfterOneSale(benchmark::State& state)
{
    AuditLedger& ledger = auditLedger();
    ledger.page({}, 0);
    for (auto _ : state) {
        state.PauseTiming();
        awaitTask(ledger.database->audit().recordAudit(QStringLiteral("SALE"), QStringLiteral("USR-001"),
                                                       bench::kShopBranch, QStringLiteral("Penjualan"),
                                                       QStringLiteral("S"), QStringLiteral("SALE")));
        state.ResumeTiming();
        awaitTask(ledger.database->audit().auditTrailMark());
        benchmark::DoNotOptimize(ledger.page({}, 0).filteredCount);
    }
}

}  // namespace

BENCHMARK(auditPageOpen)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(auditPageFilter)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(auditPageStepDeep)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(auditPageRedrawUnchanged)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();
BENCHMARK(auditPageAfterOneSale)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
