// The user's sync from the main window against the fake central server over TLS on loopback: 1,000 pending outbox
// rows pushed one by one (each answered 200), then a pull of 50,000 products (with 50,000 branch stock rows, a few
// branches and user accounts) applied to the local database, and the workspace reloaded. A 5 ms timer runs on the
// window's thread meanwhile; its longest gap must stay under 100 ms (counter max_ui_gap_ms).

#include "core/fake_clock.h"
#include "data/database/device_record.h"
#include "data/database/local_database.h"
#include "data/database/outbox_writer.h"
#include "data/database/settings_store.h"
#include "data/database/sqlite/transaction.h"
#include "data/sync/cloud_session.h"
#include "support/await_task.h"
#include "support/fake_central_server.h"
#include "support/temp_data_folder.h"
#include "workspace/workspace.h"

#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// Sizes both answers: products "P-0" to "P-49999", and one BRANCH-001 stock row for each of them.
constexpr int kProducts = 50'000;
constexpr int kOutboxRows = 1'000;

// Price is 1000 + i % 90,000 and cost is 800 + i % 70,000. The barcode is 8,990,000,000,000 + i,
// so each one is a distinct 13-digit string; for example, i = 42 gives "8990000000042". Every
// product whose index divides by 3 is "Minuman".
QByteArray productsAnswer()
{
    Json products = Json::array();
    for (int i = 0; i < kProducts; ++i) {
        const std::string n = std::to_string(i);
        products.push_back({{"id", "P-" + n},
                            {"name", "Produk " + n},
                            {"price", 1000 + i % 90'000},
                            {"barcode", std::to_string(8'990'000'000'000LL + i)},
                            {"category", i % 3 == 0 ? "Minuman" : "Makanan"},
                            {"cost", 800 + i % 70'000},
                            {"unit", "pcs"},
                            {"active", true}});
    }
    return toJsonBytes(products);
}

// Every product gets quantity 7 at BRANCH-001, matching the one branch in the branches answer.
QByteArray inventoryAnswer()
{
    Json inventory = Json::array();
    for (int i = 0; i < kProducts; ++i)
        inventory.push_back({{"branch_id", "BRANCH-001"}, {"product_id", "P-" + std::to_string(i)}, {"quantity", 7}});
    return toJsonBytes(inventory);
}

// A linked till with a server session, its outbox holding kOutboxRows product uploads.
struct Till {
    FakeCentralServer server;
    TempDataFolder folder;
    FakeClock clock;
    // Members are built in declaration order. The database needs folder and clock, and the session
    // needs clock, so those two must stay declared above them.
    LocalDatabase database{folder.platform().services, clock};
    // The access token expires an hour after the fake clock's current time and the refresh token a
    // day after it. Nothing here moves the clock, so the session stays unexpired for the sync.
    std::shared_ptr<CloudSession> session = std::make_shared<CloudSession>(
        clock, QStringLiteral("access"), QStringLiteral("refresh"), clock.now() + 1h, clock.now() + 24h);
    // Created at the end of the constructor, once the settings, device link and outbox rows are
    // already stored.
    std::unique_ptr<Workspace> workspace;

    Till()
    {
        // Built once and reused by every Till, so each iteration's setup does not rebuild
        // 50,000-row JSON.
        static const QByteArray products = productsAnswer();
        static const QByteArray inventory = inventoryAnswer();
        server.trustInThisProcess();
        // Every product upload is answered 200, so each of the 1,000 outbox pushes can succeed.
        server.script("POST", QStringLiteral("/api/v1/products"), FakeAnswer::json(200, "{}"));
        server.script("GET", QStringLiteral("/api/v1/products"), FakeAnswer::json(200, products));
        server.script("GET", QStringLiteral("/api/v1/admin/inventory"), FakeAnswer::json(200, inventory));
        server.script("GET", QStringLiteral("/api/v1/admin/customers"), FakeAnswer::json(200, "[]"));
        server.script("GET", QStringLiteral("/api/v1/admin/branches"),
                      FakeAnswer::json(200, R"([{"id":"BRANCH-001","name":"Pusat","active":true}])"));
        server.script("GET", QStringLiteral("/api/v1/purchasing/suppliers"), FakeAnswer::json(200, "[]"));
        server.script("GET", QStringLiteral("/api/v1/admin/cashiers"),
                      FakeAnswer::json(200, R"([{"id":"USR-001","name":"Admin","role":"Admin","active":true}])"));
        server.script("GET", QStringLiteral("/api/v1/audit"), FakeAnswer::json(200, "[]"));
        server.script("GET", QStringLiteral("/actuator/health"), FakeAnswer::json(200, R"({"status":"UP"})"));

        SettingsStore settings(database);
        awaitTask(settings.saveServerUrl(server.baseUrl().toString()));
        // toIsoLocal's first ten characters are the date part, so this stores today's date by the
        // fake clock.
        awaitTask(settings.saveSetting(QStringLiteral("last_automatic_backup_date"), toIsoLocal(clock.now()).left(10)));
        awaitTask(saveDeviceLink(database));
        // All outbox rows share one creation time.
        const QString createdAt = outboxCreatedAt(clock.now());
        awaitTask(database.run([createdAt](Connection& connection) {
            // All 1,000 inserts run in one transaction, committed after the loop.
            Transaction transaction(connection);
            for (int i = 0; i < kOutboxRows; ++i) {
                // "L-0" to "L-999" serve as both the queue's transaction id and the uploaded
                // product's id.
                const QString id = QStringLiteral("L-%1").arg(i);
                connection.execute(
                    QStringLiteral("INSERT INTO sync_queue (transaction_id, payload, endpoint, method, "
                                   "status, created_at) VALUES (?, ?, '/api/v1/products', 'POST', "
                                   "'pending', ?)"),
                    {id, QStringLiteral(R"({"id":"%1","name":"Lokal","price":1000})").arg(id), createdAt});
            }
            transaction.commit();
        }));
        // USR-001 with role Admin, the same user the cashiers answer returns.
        const Cashier admin{QStringLiteral("USR-001"), QStringLiteral("Admin"), {}, QStringLiteral("Admin"), true};
        workspace = std::make_unique<Workspace>(WorkspaceInputs{
            database, CompanyProfile{}, awaitTask(readDeviceRecord(database)), AuthenticatedUser{admin, session}, clock,
            folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
        // Waits for the initial load, so the timed sync does not overlap it.
        awaitTask(workspace->loadComplete());
    }
};

void manualSyncKeepsTheWindowAnswering(benchmark::State& state)
{
    qint64 longestGap = 0;
    qint64 pending = 0;
    qsizetype products = 0;
    for (auto _ : state) {
        // The Till is built with timing paused, so server scripting, filling the outbox and the
        // first workspace load are outside the measured time.
        state.PauseTiming();
        auto till = std::make_unique<Till>();
        state.ResumeTiming();

        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        // restart() returns the milliseconds since the previous tick and starts counting again.
        // With a 5 ms interval, a reading of 120 ms means the window's thread went about 115 ms
        // without running the timer.
        QObject::connect(&ticker, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        ticker.start(5);
        sinceTick.start();
        awaitTask(till->workspace->manualSync());
        // Counts the stretch from the last tick to the sync's end, so a stall at the very end,
        // which no tick followed, is still recorded.
        longestGap = std::max(longestGap, sinceTick.elapsed());
        ticker.stop();

        state.PauseTiming();
        // Read before the Till is destroyed, while its workspace still exists.
        pending = till->workspace->data().pendingOutboxCount;
        products = till->workspace->data().productList.size();
        // Tearing down the server, database and folder happens with timing paused.
        till.reset();
        state.ResumeTiming();
    }
    // The largest gap over both iterations, since longestGap is never reset between them.
    state.counters["max_ui_gap_ms"] = double(longestGap);
    state.counters["pending_after"] = double(pending);
    state.counters["products_listed"] = double(products);
}

}  // namespace

BENCHMARK(manualSyncKeepsTheWindowAnswering)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
