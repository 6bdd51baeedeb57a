// Opening the local database: an existing file at the current version (version check and open step), a new file
// (creation step, seed rows and the seed administrator's PIN hash), that PIN hash alone, and the round trip of a
// trivial call through the database thread on an open file.

#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/database/pin_storage.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"

#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK(openExisting)->Unit(benchmark::kMillisecond);
BENCHMARK(createFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(hashSeedPin)->Unit(benchmark::kMillisecond);
BENCHMARK(trivialCallRoundTrip)->Unit(benchmark::kMicrosecond);
