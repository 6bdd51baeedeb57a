// The outbox push against the fake central server over TLS on loopback: 1,000 pending product rows, pushed in
// passes of 50 until the outbox is empty. The whole drain must stay well under 5 s.

#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/database/outbox_writer.h"
#include "data/database/settings_store.h"
#include "data/database/sqlite/transaction.h"
#include "data/sync/cloud_session.h"
#include "data/sync/sync_service.h"
#include "support/await_task.h"
#include "support/fake_central_server.h"
#include "support/temp_data_folder.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// Measures draining the outbox: PushSetup joins a fake server scripted to answer every product
// post with 200, a database in a temporary folder, and a sync service that reads the server's
// address from saved settings. The constructor must save that address before any push. Each
// iteration refills the outbox outside the timed span, then calls syncPending until the pushed
// count reaches kRows or a pass accepts nothing.
constexpr int kRows = 1'000;

// Hands SyncService the device id as a task, matching what its provider lambda returns.
QCoro::Task<QString> linkedDevice()
{
    co_return QStringLiteral("DEV-BENCH");
}

struct PushSetup {
    FakeCentralServer server;
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    // Both expiries lie after the fake clock's current time, so the session is not expired when
    // the pushes run.
    CloudSession session{clock, QStringLiteral("access"), QStringLiteral("refresh"), clock.now() + 1h,
                         clock.now() + 24h};
    SyncService sync{database, session, [] { return linkedDevice(); }, clock};

    PushSetup()
    {
        // Done before the URL is saved and before any push, since every push goes to this server
        // over TLS.
        server.trustInThisProcess();
        server.script("POST", QStringLiteral("/api/v1/products"), FakeAnswer::json(200, R"({"ok":true})"));
        SettingsStore settings(database);
        awaitTask(settings.saveServerUrl(server.baseUrl().toString()));
    }

    void fillOutbox()
    {
        const Timestamp start = clock.now();
        // One transaction commits all rows at once; INSERT OR REPLACE with fixed transaction ids
        // means each refill overwrites the last iteration's rows and sets them back to pending, so
        // the outbox holds kRows rows each time.
        awaitTask(database.run([start](Connection& connection) {
            Transaction transaction(connection);
            for (int i = 0; i < kRows; ++i)
                connection.execute(
                    QStringLiteral("INSERT OR REPLACE INTO sync_queue (transaction_id, payload, endpoint, status, "
                                   "created_at) VALUES (?, ?, '/api/v1/products', 'pending', ?)"),
                    {QStringLiteral("MASTER-PRODUCT-P%1").arg(i),
                     QStringLiteral(R"({"id":"P%1","name":"Produk %1","price":12500})").arg(i),
                     outboxCreatedAt(start + std::chrono::milliseconds(i))});
            transaction.commit();
        }));
    }
};

void BM_PushThousandRows(benchmark::State& state)
{
    PushSetup setup;
    for (auto _ : state) {
        state.PauseTiming();
        setup.fillOutbox();
        state.ResumeTiming();
        int pushed = 0;
        while (pushed < kRows) {
            const int accepted = awaitTask(setup.sync.syncPending());
            // A pass that accepts nothing ends the loop, so a refusing server cannot spin forever;
            // the shortfall is reported below.
            if (accepted == 0)
                break;
            pushed += accepted;
        }
        if (pushed != kRows)
            state.SkipWithError("not every row was accepted");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

BENCHMARK(BM_PushThousandRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
