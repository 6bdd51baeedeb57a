// The dashboard's sales summary of BRANCH-001 on the shop's file of shop_file.h: 1,000,000 sales with 1 to 12 lines
// each (3 on average) over 100,000 products, one in ten of another branch, one in a hundred voided, one in a
// thousand with a return. warm: the file in the system's file cache and the database open; cold: the file read
// from disk by a newly opened database (the open itself is not timed). cpu_ms: the process's CPU time per summary
// (every thread), which a loaded machine's waits do not swell; cached_pct: how much of the file was in the system's
// file cache when the summaries began (warm: all of it; cold: none).

#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/database/sales_store.h"
#include "process_cpu.h"
#include "shop_file.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

struct Ledger {
    TempDataFolder folder;
    FakeClock clock;
    std::unique_ptr<LocalDatabase> database;

    Ledger()
    {
        bench::placeShopFile(folder, clock.now());
        reopen();
    }

    void reopen()
    {
        if (database)
            database->close();
        database = std::make_unique<LocalDatabase>(folder.platform().services, clock);
        awaitTask(database->database());
    }

    SalesSummary summary() { return awaitTask(SalesStore(*database).salesSummary(bench::kShopBranch)); }
};

// The share of the file's pages that are in the system's file cache, in percent.
double cachedPercent(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return 0;
    const auto size = std::size_t(file.size());
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, file.handle(), 0);
    if (mapped == MAP_FAILED)
        return 0;
    const auto pageSize = std::size_t(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((size + pageSize - 1) / pageSize);
    const bool read = ::mincore(mapped, size, resident.data()) == 0;
    ::munmap(mapped, size);
    if (!read)
        return 0;
    const auto cached = std::count_if(resident.begin(), resident.end(), [](unsigned char page) { return page & 1; });
    return 100.0 * double(cached) / double(resident.size());
}

Ledger& ledger()
{
    static Ledger opened;
    return opened;
}

void salesSummaryWarm(benchmark::State& state)
{
    Ledger& fixture = ledger();
    fixture.summary();
    state.counters["cached_pct"] = cachedPercent(fixture.folder.databasePath());
    const double cpuBefore = bench::processCpuMs();
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.summary().revenue);
    state.counters["cpu_ms"] = (bench::processCpuMs() - cpuBefore) / double(state.iterations());
}

void salesSummaryCold(benchmark::State& state)
{
    Ledger& fixture = ledger();
    double cpu = 0;
    double cached = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench::dropFromFileCache(fixture.folder.databasePath());
        fixture.reopen();
        bench::dropFromFileCache(fixture.folder.databasePath());
        cached += cachedPercent(fixture.folder.databasePath());
        const double cpuBefore = bench::processCpuMs();
        state.ResumeTiming();
        benchmark::DoNotOptimize(fixture.summary().revenue);
        state.PauseTiming();
        cpu += bench::processCpuMs() - cpuBefore;
        state.ResumeTiming();
    }
    state.counters["cpu_ms"] = cpu / double(state.iterations());
    state.counters["cached_pct"] = cached / double(state.iterations());
}

}  // namespace

BENCHMARK(salesSummaryWarm)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(salesSummaryCold)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
