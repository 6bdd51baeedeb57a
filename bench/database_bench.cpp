// Opening the local database: an existing file at the current version (version check and open step), a new file
// (creation step, seed rows and the seed administrator's PIN hash), that PIN hash alone, and the round trip of a
// trivial call through the database thread on an open file.
// openShopFile: opening the shop's file of shop_file.h (1,000,000 sales, 1,000,000 outbox rows) as the program does
// at start, from the system's file cache (0) and from disk (1); rss_mb is the program's resident memory after the
// open, as it idles at the sign-in page.
// openOlderShopFile: the first open of the shop's file as the release before the stored sale quantities left it
// (the one-off update fills them in); updates_reported: how many times the update told how far it had come (the
// loading page shows each); rss_mb and own_mb (RssAnon): the program's memory after the open, as it idles at the
// sign-in page.

#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/database/pin_storage.h"
#include "process_memory.h"
#include "shop_file.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

const QString kAdminPin = QStringLiteral("1234");

void openExisting(benchmark::State& state)
{
    TempDataFolder folder;
    FakeClock clock;
    {
        LocalDatabase creating(folder.platform().services, clock, kAdminPin);
        awaitTask(creating.database());
        creating.close();
    }
    for (auto _ : state) {
        LocalDatabase database(folder.platform().services, clock, kAdminPin);
        benchmark::DoNotOptimize(awaitTask(database.database()));
        database.close();
    }
}

void createFresh(benchmark::State& state)
{
    FakeClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<TempDataFolder> folder(std::in_place);
        state.ResumeTiming();
        LocalDatabase database(folder->platform().services, clock, kAdminPin);
        benchmark::DoNotOptimize(awaitTask(database.database()));
        database.close();
        state.PauseTiming();
        folder.reset();
        state.ResumeTiming();
    }
}

void hashSeedPin(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(hashPin(kAdminPin));
}

void trivialCallRoundTrip(benchmark::State& state)
{
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database(folder.platform().services, clock, kAdminPin);
    awaitTask(database.database());
    for (auto _ : state) {
        benchmark::DoNotOptimize(awaitTask(database.run(
            [](Connection& connection) { return connection.query(QStringLiteral("SELECT 1 AS one")).size(); })));
    }
    database.close();
}

void openShopFile(benchmark::State& state)
{
    const bool fromDisk = state.range(0) != 0;
    TempDataFolder folder;
    FakeClock clock;
    bench::placeShopFile(folder, clock.now());
    {
        // The first open of the copy may add the open step's indexes; that happens once per file.
        LocalDatabase first(folder.platform().services, clock, kAdminPin);
        awaitTask(first.database());
        first.close();
    }
    double residentMb = 0;
    for (auto _ : state) {
        if (fromDisk) {
            state.PauseTiming();
            bench::dropFromFileCache(folder.databasePath());
            state.ResumeTiming();
        }
        LocalDatabase database(folder.platform().services, clock, kAdminPin);
        benchmark::DoNotOptimize(awaitTask(database.database()));
        state.PauseTiming();
        residentMb = std::max(residentMb, bench::processMemoryMb("VmRSS"));
        database.close();
        state.ResumeTiming();
    }
    state.counters["rss_mb"] = residentMb;
}

void openOlderShopFile(benchmark::State& state)
{
    TempDataFolder folder;
    FakeClock clock;
    bench::placeShopFile(folder, clock.now());
    {
        LocalDatabase making(folder.platform().services, clock, kAdminPin);
        awaitTask(making.run([](Connection& connection) {
            connection.executeScript(QStringLiteral(
                "DROP INDEX idx_sales_history_branch_totals; DROP TRIGGER sales_history_net_quantity_insert; "
                "DROP TRIGGER sales_history_net_quantity_update; DROP TRIGGER sale_items_net_quantity_insert; "
                "DROP TRIGGER sale_items_net_quantity_update; DROP TRIGGER sale_items_net_quantity_delete; "
                "ALTER TABLE sales_history DROP COLUMN net_item_quantity;"));
            connection.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }));
        making.close();
    }
    int reports = 0;
    for (auto _ : state) {
        LocalDatabase database(folder.platform().services, clock, kAdminPin);
        database.setUpdateProgress([&reports](double) { ++reports; });
        benchmark::DoNotOptimize(awaitTask(database.database()));
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.counters["rss_mb"] = bench::processMemoryMb("VmRSS");
        state.counters["own_mb"] = bench::processMemoryMb("RssAnon");
        database.close();
        state.ResumeTiming();
    }
    state.counters["updates_reported"] = reports;
}

}  // namespace

BENCHMARK(openExisting)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(createFresh)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(hashSeedPin)->Unit(benchmark::kMillisecond);
BENCHMARK(trivialCallRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(openShopFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(openOlderShopFile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
