// The central sales list against the fake central server over TLS on loopback: 50,000 sales in 250 full pages of
// 200 (each row with the history columns, an id and a paging mark; about 400 bytes), then an empty page. The first
// page goes by offset, the rest by cursor; every id is checked against all ids before it. The whole list must
// arrive in under 5 s.

#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/database/settings_store.h"
#include "data/sync/cloud_session.h"
#include "data/sync/sync_service.h"
#include "support/await_task.h"
#include "support/fake_central_server.h"
#include "support/temp_data_folder.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

constexpr int kPages = 250;
constexpr int kPageSize = 200;

QCoro::Task<QString> linkedDevice()
{
    co_return QStringLiteral("DEV-BENCH");
}

QByteArray salesPage(int page)
{
    Json rows = Json::array();
    for (int n = page * kPageSize; n < (page + 1) * kPageSize; ++n) {
        const std::string occurredAt = toStdString(QStringLiteral("2026-01-01T08:%1:%2.000Z")
                                                       .arg(n / 60 % 60, 2, 10, QChar('0'))
                                                       .arg(n % 60, 2, 10, QChar('0')));
        rows.push_back(
            Json{{"id", toStdString(QStringLiteral("4f1c2b7e-0000-4000-8000-%1").arg(n, 12, 10, QChar('0')))},
                 {"branch_id", "BRANCH-001"},
                 {"terminal_id", "POS-001"},
                 {"occurred_at", occurredAt},
                 {"occurred_at_cursor", occurredAt},
                 {"total", 125000 + n},
                 {"discount", 0},
                 {"tax", 0},
                 {"paid", 130000},
                 {"change_amount", 5000 - n % 100},
                 {"payment_method", "TUNAI"},
                 {"customer_id", nullptr},
                 {"cashier_id", "USR-001"},
                 {"status", "COMPLETED"},
                 {"item_count", 3}});
    }
    return toJsonBytes(rows);
}

struct SalesSetup {
    FakeCentralServer server;
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    CloudSession session{clock, QStringLiteral("access"), QStringLiteral("refresh"), clock.now() + 1h,
                         clock.now() + 24h};
    SyncService sync{database, session, [] { return linkedDevice(); }, clock};
    QList<FakeAnswer> pages;

    SalesSetup()
    {
        server.trustInThisProcess();
        for (int page = 0; page < kPages; ++page)
            pages.append(FakeAnswer::json(200, salesPage(page)));
        pages.append(FakeAnswer::json(200, "[]"));
        SettingsStore settings(database);
        awaitTask(settings.saveServerUrl(server.baseUrl().toString()));
    }
};

void BM_ServerSalesFiftyThousand(benchmark::State& state)
{
    SalesSetup setup;
    for (auto _ : state) {
        state.PauseTiming();
        setup.server.script("GET", QStringLiteral("/api/v1/admin/reports/sales"), setup.pages);
        setup.server.clearRequests();
        state.ResumeTiming();
        const QList<Json> rows = awaitTask(setup.sync.serverSales());
        if (rows.size() != kPages * kPageSize)
            state.SkipWithError("not every sale arrived");
    }
    state.SetItemsProcessed(state.iterations() * kPages * kPageSize);
}

}  // namespace

BENCHMARK(BM_ServerSalesFiftyThousand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
