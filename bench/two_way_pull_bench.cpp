// The pull of a two-way sync against the fake central server over TLS on loopback: 50,000 products, 20,000
// customers and 100,000 branch stock rows (plus a few branches, suppliers and user accounts) fetched, decoded and
// applied to the local database. The whole sync must stay under 3 s. The apply alone is measured too, with lists
// already decoded, on an empty database (the first pull of a new installation) and on one that already holds the
// same data (every later pull).

#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/database/server_master_data.h"
#include "data/database/settings_store.h"
#include "data/sync/cloud_session.h"
#include "data/sync/sync_service.h"
#include "support/await_task.h"
#include "support/fake_central_server.h"
#include "support/temp_data_folder.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <optional>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// Benchmarks the pull side of sync against the same generated data. serverLists builds six JSON
// arrays once; lists caches them, PullSetup scripts the fake server to answer each list's GET path
// with its bytes, and decodedLists copies them into ServerMasterDataLists for the apply-only
// benchmark. PullSetup must save the server's address before the first syncTwoWay. The data is
// built on first use, before any timed span starts.
constexpr int kProducts = 50'000;
constexpr int kCustomers = 20'000;
// branchId pads with a fixed "00", so ids stay three digits only while n + 1 is below 10; two
// branches give BRANCH-001 and BRANCH-002.
constexpr int kBranches = 2;
constexpr int kStockRows = 100'000;
constexpr int kSuppliers = 200;
constexpr int kCashiers = 20;

// The same id as branchId(0), the branch the products request is made for.
const QString kBranch = QStringLiteral("BRANCH-001");

std::string branchId(int n)
{
    return "BRANCH-00" + std::to_string(n + 1);
}

Json serverLists()
{
    Json products = Json::array();
    for (int i = 0; i < kProducts; ++i) {
        const std::string n = std::to_string(i);
        products.push_back({{"id", "P-" + n},
                            {"name", "Produk " + n},
                            {"price", 1000 + i % 90'000},
                            {"barcode", std::to_string(8'990'000'000'000LL + i)},
                            {"category", i % 3 == 0 ? "Minuman" : "Makanan"},
                            {"image_url", ""},
                            {"cost", 800 + i % 70'000},
                            {"unit", "pcs"},
                            {"min_stock", 5},
                            {"active", true}});
    }
    Json customers = Json::array();
    for (int i = 0; i < kCustomers; ++i) {
        const std::string n = std::to_string(i);
        customers.push_back({{"id", "C-" + n},
                             {"name", "Pelanggan " + n},
                             {"phone", "0812" + n},
                             {"email", "pelanggan" + n + "@contoh.id"},
                             {"address", "Jalan Merdeka " + n},
                             {"points", i % 500},
                             {"active", true}});
    }
    Json branches = Json::array();
    for (int i = 0; i < kBranches; ++i)
        branches.push_back({{"id", branchId(i)},
                            {"name", "Cabang " + std::to_string(i + 1)},
                            {"address", "Alamat"},
                            {"phone", "021"},
                            {"image_url", ""},
                            {"time_zone", "Asia/Jakarta"},
                            {"active", true}});
    Json inventory = Json::array();
    // Row i goes to branch i % 2 and product i / 2, so rows 0 and 1 are P-0 in each branch;
    // 100,000 rows cover all 50,000 products once per branch with no repeated pair.
    for (int i = 0; i < kStockRows; ++i)
        inventory.push_back({{"branch_id", branchId(i % kBranches)},
                             {"product_id", "P-" + std::to_string(i / kBranches % kProducts)},
                             {"quantity", i % 250}});
    Json suppliers = Json::array();
    for (int i = 0; i < kSuppliers; ++i)
        suppliers.push_back({{"id", "S-" + std::to_string(i)},
                             {"name", "Pemasok " + std::to_string(i)},
                             {"phone", "021"},
                             {"email", ""},
                             {"address", ""},
                             {"tax_id", "01.234.567.8-901.000"},
                             {"active", true}});
    Json cashiers = Json::array();
    // The admin is the first entry, which is why the loop below starts at 1 and gives 20 accounts
    // in all.
    cashiers.push_back({{"id", "ADMIN-001"}, {"name", "Administrator"}, {"role", "Admin"}, {"active", true}});
    for (int i = 1; i < kCashiers; ++i)
        cashiers.push_back({{"id", "K-" + std::to_string(i)},
                            {"name", "Kasir " + std::to_string(i)},
                            {"role", "Kasir"},
                            {"active", 1}});
    return {{"products", products},   {"customers", customers}, {"branches", branches},
            {"inventory", inventory}, {"suppliers", suppliers}, {"cashiers", cashiers}};
}

const Json& lists()
{
    // Built on the first call and kept; the server's answers and the decoded lists both read this
    // one object.
    static const Json built = serverLists();
    return built;
}

// Copies each element of the named array into a QList; at() throws on a name not in the object.
QList<Json> elementsOf(const char* list)
{
    QList<Json> elements;
    for (const Json& element : lists().at(list))
        elements.append(element);
    return elements;
}

ServerMasterDataLists decodedLists()
{
    ServerMasterDataLists decoded;
    decoded.products = elementsOf("products");
    decoded.customers = elementsOf("customers");
    decoded.branches = elementsOf("branches");
    decoded.inventory = elementsOf("inventory");
    decoded.suppliers = elementsOf("suppliers");
    decoded.cashiers = elementsOf("cashiers");
    return decoded;
}

QCoro::Task<QString> linkedDevice()
{
    co_return QStringLiteral("DEV-BENCH");
}

struct PullSetup {
    FakeCentralServer server;
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    CloudSession session{clock, QStringLiteral("access"), QStringLiteral("refresh"), clock.now() + 1h,
                         clock.now() + 24h};
    SyncService sync{database, session, [] { return linkedDevice(); }, clock};

    PullSetup()
    {
        server.trustInThisProcess();
        // Scripts a GET on path to answer 200 with the named list serialized.
        const auto serve = [this](const QString& path, const char* list) {
            server.script("GET", path, FakeAnswer::json(200, toJsonBytes(lists().at(list))));
        };
        serve(QStringLiteral("/api/v1/products?branchId=") + kBranch, "products");
        serve(QStringLiteral("/api/v1/admin/customers"), "customers");
        serve(QStringLiteral("/api/v1/admin/branches"), "branches");
        serve(QStringLiteral("/api/v1/purchasing/suppliers"), "suppliers");
        serve(QStringLiteral("/api/v1/admin/inventory"), "inventory");
        serve(QStringLiteral("/api/v1/admin/cashiers"), "cashiers");
        // The purchases list is answered with an empty array, so the pull fetches it without
        // adding data.
        server.script("GET", QStringLiteral("/api/v1/purchasing/purchases/with-items"), FakeAnswer::json(200, "[]"));
        SettingsStore settings(database);
        awaitTask(settings.saveServerUrl(server.baseUrl().toString()));
    }
};

// The whole two-way sync with an empty outbox: the six lists fetched and decoded, then applied. Every pull after
// the first finds the data of the one before.
void BM_TwoWaySyncPull(benchmark::State& state)
{
    PullSetup setup;
    for (auto _ : state) {
        if (awaitTask(setup.sync.syncTwoWay(kBranch, false)) != 0)
            state.SkipWithError("the outbox was not empty");
        // Clears the requests the server recorded, so each pass starts with none.
        setup.server.clearRequests();
    }
    // Counts 170,000 items per iteration; branches, suppliers and accounts are left out.
    state.SetItemsProcessed(state.iterations() * (kProducts + kCustomers + kStockRows));
}

void BM_ApplyMasterData(benchmark::State& state)
{
    const ServerMasterDataLists decoded = decodedLists();
    // Arg 0 gives a new empty database each iteration; arg 1 keeps one database that already holds
    // the lists.
    const bool refill = state.range(0) != 0;
    FakeClock clock;
    std::optional<TempDataFolder> folder;
    std::optional<LocalDatabase> database;
    for (auto _ : state) {
        state.PauseTiming();
        // With refill 0 this runs every iteration; with refill 1 only on the first, which applies
        // the lists once so every timed apply finds the same data.
        if (!refill || !database) {
            // The old database is dropped before its folder is replaced, since it was made from
            // that folder's services.
            database.reset();
            folder.emplace();
            database.emplace(folder->platform().services, clock);
            if (refill)
                awaitTask(database->serverMasterData().applyRemoteMasterData(decoded));
            else
                awaitTask(database->database());
        }
        state.ResumeTiming();
        awaitTask(database->serverMasterData().applyRemoteMasterData(decoded));
    }
    state.SetItemsProcessed(state.iterations() * (kProducts + kCustomers + kStockRows));
}

}  // namespace

BENCHMARK(BM_TwoWaySyncPull)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ApplyMasterData)
    ->ArgName("refill")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
