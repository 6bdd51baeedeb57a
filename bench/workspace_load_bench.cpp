// The main window's full workspace load on a well-used till: 100,000 products with branch stock, 20,000 customers
// and 200,000 sales of the branch with two lines each (one in a hundred voided, one in a thousand with a return).
// signIn: a sign-in through the window the program shows (shown_shell.h: a PosShell made and shown at 1366×768 in
// the sign-in page's place, its 14 pages refreshing on every state change), from the window's making to the end of
// its first full load (the core load, then the full load). fullLoad: a new bare Workspace's full load alone.
// reloadAfterOneSale: the shown window's reload after one more sale, as the checkout asks for it. timer_late_ms and
// max_ui_busy_ms: how late a 5 ms timer on the window's thread came at most, and the most CPU time the thread spent
// between two of its ticks (ui_thread_watch.h). peak_own_mb: the peak of the program's own memory (resident, not
// file-backed) while the windows were loaded; idle_own_mb: its own memory before the first window; loaded_own_mb,
// loaded_heap_mb: its own memory and its heap in use (without what the allocator holds free) with a window loaded and
// what its load let go freed (the most of the iterations).

#include "core/async.h"
#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/database/sqlite/statement.h"
#include "data/database/sqlite/transaction.h"
#include "data/sync/cloud_session.h"
#include "process_memory.h"
#include "shell/pos_shell.h"
#include "shown_shell.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"
#include "ui_thread_watch.h"
#include "workspace/workspace.h"

#include <QThreadPool>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

constexpr int kProducts = 100'000;
constexpr int kCustomers = 20'000;
constexpr int kSales = 200'000;
const QString kBranch = QStringLiteral("BRANCH-001");

void step(Statement& statement, const QList<SqlValue>& values)
{
    statement.reset();
    statement.bindAll(values);
    statement.step();
}

QString productId(int i)
{
    return QStringLiteral("P-%1").arg(i, 6, 10, QLatin1Char('0'));
}

void fill(Connection& connection, Timestamp start)
{
    Transaction transaction(connection);
    const QString at = toIsoLocal(start);
    Statement product(connection, QStringLiteral("INSERT INTO products (id, name, price, barcode, stock, category) "
                                                 "VALUES (?, ?, 12500, ?, 0, 'Umum')"));
    Statement stock(connection, QStringLiteral("INSERT INTO branch_inventory (branch_id, product_id, quantity, "
                                               "updated_at) VALUES (?, ?, 50, ?)"));
    for (int i = 0; i < kProducts; ++i) {
        step(product, {productId(i), QStringLiteral("Produk %1").arg(i), QStringLiteral("8990%1").arg(i)});
        step(stock, {kBranch, productId(i), at});
    }
    Statement customer(connection, QStringLiteral("INSERT INTO customers (id, name, phone) VALUES (?, ?, '0812')"));
    for (int i = 0; i < kCustomers; ++i)
        step(customer, {QStringLiteral("C-%1").arg(i), QStringLiteral("Pelanggan %1").arg(i)});
    Statement sale(connection, QStringLiteral("INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, "
                                              "subtotal, total, paid, item_count, payment_method, status) "
                                              "VALUES (?, ?, ?, 'USR-001', 32500, 32500, 32500, 3, 'Tunai', ?)"));
    Statement line(connection, QStringLiteral("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price, "
                                              "returned_quantity) VALUES (?, ?, ?, ?, ?)"));
    Statement refund(connection, QStringLiteral("INSERT INTO sales_returns (id, occurred_at, sale_id, product_id, "
                                                "quantity, refund_amount, reason, actor_id, branch_id) "
                                                "VALUES (?, ?, ?, ?, 1, 12500, 'rusak', 'USR-001', ?)"));
    for (int i = 0; i < kSales; ++i) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString when = toIsoLocal(start - std::chrono::minutes(i));
        const bool returned = i % 1000 == 1;
        step(sale, {id, when, kBranch, i % 100 == 3 ? QStringLiteral("VOIDED") : QStringLiteral("COMPLETED")});
        step(line, {id, productId(i % kProducts), 1.0, qint64(12500), returned ? 1.0 : 0.0});
        step(line, {id, productId((i * 7 + 1) % kProducts), 2.0, qint64(10000), 0.0});
        if (returned)
            step(refund, {QStringLiteral("R-") + id, when, id, productId(i % kProducts), kBranch});
    }
    transaction.commit();
}

struct Till {
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    std::shared_ptr<CloudSession> session =
        std::make_shared<CloudSession>(clock, QString(), QString(), clock.now(), clock.now());
    const Cashier admin{QStringLiteral("USR-001"), QStringLiteral("Administrator"), {}, QStringLiteral("Admin")};
    int nextSale = 0;

    Till()
    {
        const Timestamp start = clock.now();
        awaitTask(database.run([start](Connection& connection) {
            fill(connection, start);
            connection.execute(QStringLiteral("ANALYZE"));
        }));
        bench::countTodaysBackupAsMade(database, clock);
    }

    std::unique_ptr<Workspace> window()
    {
        return std::make_unique<Workspace>(
            WorkspaceInputs{database, CompanyProfile{}, DeviceRecord{}, AuthenticatedUser{admin, session}, clock,
                            folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
    }

    std::unique_ptr<LoginPage> signInPage;

    void showSignInPage() { signInPage = bench::showSignInPage(database, clock, folder); }

    // A shown window, signed in from the sign-in page shown last, with its first full load done.
    std::unique_ptr<PosShell> signedIn()
    {
        auto shell = bench::showSignedInShell(database, clock, folder, admin, std::move(signInPage));
        bool loaded = false;
        QObject::connect(&shell->workspace(), &Workspace::loaded, [&loaded] { loaded = true; });
        bench::processEventsUntil([&loaded] { return loaded; });
        return shell;
    }

    void recordOneSale()
    {
        const QString id = QStringLiteral("NEW-%1").arg(++nextSale);
        const QString when = toIsoLocal(clock.now() + std::chrono::minutes(nextSale));
        awaitTask(database.run([id, when](Connection& connection) {
            connection.execute(QStringLiteral("INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, "
                                              "subtotal, total, paid, item_count, payment_method) VALUES "
                                              "(?, ?, 'BRANCH-001', 'USR-001', 12500, 12500, 12500, 1, 'Tunai')"),
                               {id, when});
            connection.execute(QStringLiteral("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price) "
                                              "VALUES (?, 'P-000001', 1, 12500)"),
                               {id});
        }));
    }
};

Till& till()
{
    static Till filled;
    return filled;
}

// The latest tick and the busiest stretch of the window's thread over several runs.
struct UiPauses {
    qint64 lateMs = 0;
    double busyMs = 0;

    void add(bench::UiThreadWatch& watch)
    {
        watch.stop();
        lateMs = std::max(lateMs, watch.lateMs());
        busyMs = std::max(busyMs, watch.busyMs());
    }

    void report(benchmark::State& state) const
    {
        state.counters["timer_late_ms"] = double(lateMs);
        state.counters["max_ui_busy_ms"] = busyMs;
    }
};

// A loaded window and the workspace it shows.
struct LoadedWindow {
    std::unique_ptr<QObject> window;
    const Workspace* workspace = nullptr;
};

// A new window per iteration, made and loaded by `open` while the window's thread is watched, after `ready`.
void newWindowLoads(
    benchmark::State& state, const std::function<LoadedWindow(Till&)>& open,
    const std::function<void(Till&)>& ready = [](Till&) {})
{
    Till& fixture = till();
    const double idleOwnMb = bench::processMemoryMb("RssAnon");
    bench::PeakOwnMemory memory;
    UiPauses pauses;
    qsizetype rows = 0;
    double loadedOwnMb = 0;
    double loadedHeapMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ready(fixture);
        state.ResumeTiming();
        bench::UiThreadWatch watch;
        LoadedWindow loaded = open(fixture);
        pauses.add(watch);
        rows = loaded.workspace->data().historyRows.size();
        // Neither what the load let go, freed on the pool, nor closing the window is part of its load; the next
        // window starts once the last one is freed, as a sign-in after a sign-out does.
        state.PauseTiming();
        workPool()->waitForDone();
        loadedOwnMb = std::max(loadedOwnMb, bench::processMemoryMb("RssAnon"));
        loadedHeapMb = std::max(loadedHeapMb, bench::heapInUseMb());
        loaded.window.reset();
        workPool()->waitForDone();
        state.ResumeTiming();
    }
    pauses.report(state);
    state.counters["history_rows"] = double(rows);
    state.counters["idle_own_mb"] = idleOwnMb;
    state.counters["peak_own_mb"] = memory.peakMb();
    state.counters["loaded_own_mb"] = loadedOwnMb;
    state.counters["loaded_heap_mb"] = loadedHeapMb;
}

void signIn(benchmark::State& state)
{
    newWindowLoads(
        state,
        [](Till& fixture) {
            std::unique_ptr<PosShell> shell = fixture.signedIn();
            const Workspace* workspace = &shell->workspace();
            return LoadedWindow{std::move(shell), workspace};
        },
        [](Till& fixture) { fixture.showSignInPage(); });
}

void fullLoad(benchmark::State& state)
{
    newWindowLoads(state, [](Till& fixture) {
        std::unique_ptr<Workspace> workspace = fixture.window();
        awaitTask(workspace->loadComplete());
        const Workspace* loaded = workspace.get();
        return LoadedWindow{std::move(workspace), loaded};
    });
}

void reloadAfterOneSale(benchmark::State& state)
{
    Till& fixture = till();
    fixture.showSignInPage();
    const auto shell = fixture.signedIn();
    UiPauses pauses;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.recordOneSale();
        state.ResumeTiming();
        bench::UiThreadWatch watch;
        awaitTask(shell->reload());
        pauses.add(watch);
    }
    pauses.report(state);
}

}  // namespace

BENCHMARK(signIn)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(fullLoad)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(reloadAfterOneSale)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
