// The push batch and the waiting count on a long-used outbox: 100,000 rows, nearly all of them synced long ago.
// Arguments: 0 = the table as created, 1 = with the index on (status, created_at) that the open step adds.

#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/database/outbox_store.h"
#include "data/database/outbox_writer.h"
#include "data/database/sqlite/transaction.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"

#include <benchmark/benchmark.h>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

constexpr int kRows = 100'000;
constexpr int kPendingEvery = 100;  // 1,000 pending rows
constexpr int kParkedEvery = 700;   // some of them parked by a drawer failure

const QString kStatusIndex =
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sync_queue_status_created ON sync_queue(status, created_at)");

struct Outbox {
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    OutboxStore store{database};

    Outbox()
    {
        const Timestamp start = clock.now();
        awaitTask(database.run([start](Connection& connection) {
            Transaction transaction(connection);
            for (int i = 0; i < kRows; ++i) {
                const bool pending = i % kPendingEvery == 0;
                const SqlValue error =
                    i % kParkedEvery == 0 ? SqlValue(QStringLiteral("Laci tidak dapat dibuka")) : SqlValue(nullptr);
                connection.execute(
                    QStringLiteral("INSERT INTO sync_queue (transaction_id, payload, endpoint, status, created_at, "
                                   "last_error) VALUES (?, ?, '/api/v1/sync/sales', ?, ?, ?)"),
                    {QStringLiteral("SALE-%1").arg(i), QStringLiteral(R"({"id":"SALE-%1","total":125000})").arg(i),
                     pending ? QStringLiteral("pending") : QStringLiteral("synced"),
                     outboxCreatedAt(start + std::chrono::seconds(i)), pending ? error : SqlValue(nullptr)});
            }
            transaction.commit();
        }));
    }

    // Creates or drops the index (whichever the open step left) so both plans are measured on the same rows.
    void setIndexed(bool indexed)
    {
        awaitTask(database.run([indexed](Connection& connection) {
            connection.execute(indexed ? kStatusIndex
                                       : QStringLiteral("DROP INDEX IF EXISTS idx_sync_queue_status_created"));
            connection.execute(QStringLiteral("ANALYZE"));
        }));
    }
};

Outbox& outbox(bool indexed)
{
    static Outbox filled;
    filled.setIndexed(indexed);
    return filled;
}

void pendingBatch(benchmark::State& state)
{
    Outbox& fixture = outbox(state.range(0) != 0);
    for (auto _ : state) {
        const QList<Row> rows = awaitTask(fixture.store.pending());
        benchmark::DoNotOptimize(rows.size());
    }
}

void pendingCount(benchmark::State& state)
{
    Outbox& fixture = outbox(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(awaitTask(fixture.store.pendingCount()));
}

}  // namespace

BENCHMARK(pendingBatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(pendingCount)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
