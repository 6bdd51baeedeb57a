// The main window's full workspace load on a well-used till: 100,000 products with branch stock, 20,000 customers
// and 200,000 sales of the branch with two lines each (one in a hundred voided, one in a thousand with a return).
// signIn: what a sign-in waits for, from the signed-in user handed to a new window to its last state change (the
// core load, then the full load). fullLoad: a new window's full load alone. reloadAfterOneSale: the reload after one
// more sale, as the checkout asks for it. max_ui_gap_ms: the longest pause of a 5 ms UI-thread timer while the load
// ran; max_ui_busy_ms: the most CPU time the UI thread spent between two of the timer's ticks, which is the part of
// a pause the window's own work makes (a loaded machine adds waits for a core to the first). peak_own_mb: the peak of
// the program's own memory (resident, not file-backed) while the windows were loaded; idle_own_mb: its own memory
// before the first window; loaded_own_mb, loaded_heap_mb: its own memory and its heap in use (without what the
// allocator holds free) with a window loaded and what its load let go freed (the most of the iterations).

#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/database/sqlite/statement.h"
#include "data/database/sqlite/transaction.h"
#include "data/sync/cloud_session.h"
#include "process_memory.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"
#include "workspace/workspace.h"

#include <QElapsedTimer>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <time.h>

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
    int nextSale = 0;

    Till()
    {
        const Timestamp start = clock.now();
        awaitTask(database.run([start](Connection& connection) {
            fill(connection, start);
            connection.execute(QStringLiteral("ANALYZE"));
        }));
    }

    std::unique_ptr<Workspace> window()
    {
        const Cashier admin{QStringLiteral("USR-001"), QStringLiteral("Administrator"), {}, QStringLiteral("Admin")};
        return std::make_unique<Workspace>(
            WorkspaceInputs{database, CompanyProfile{}, DeviceRecord{}, AuthenticatedUser{admin, session}, clock,
                            folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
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

double threadCpuMs()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) * 1000.0 + double(time.tv_nsec) / 1e6;
}

// The longest pause between two ticks of the UI thread's timer, and the most CPU time the thread spent in one.
struct UiPauses {
    qint64 longestMs = 0;
    double busiestMs = 0;

    void add(const UiPauses& other)
    {
        longestMs = std::max(longestMs, other.longestMs);
        busiestMs = std::max(busiestMs, other.busiestMs);
    }
};

// Runs the load while a 5 ms timer runs on this thread.
UiPauses loadWatchingTheUiThread(QCoro::Task<> loading)
{
    QElapsedTimer sinceTick;
    double cpuAtTick = threadCpuMs();
    UiPauses pauses;
    const auto tick = [&] {
        pauses.longestMs = std::max(pauses.longestMs, sinceTick.restart());
        const double cpu = threadCpuMs();
        pauses.busiestMs = std::max(pauses.busiestMs, cpu - cpuAtTick);
        cpuAtTick = cpu;
    };
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, tick);
    ticker.start(5);
    sinceTick.start();
    awaitTask(std::move(loading));
    tick();
    return pauses;
}

// A new window per iteration, loaded as `load` does it.
void newWindowLoads(benchmark::State& state, QCoro::Task<> (Workspace::*load)())
{
    Till& fixture = till();
    const double idleOwnMb = bench::processMemoryMb("RssAnon");
    bench::PeakOwnMemory memory;
    UiPauses pauses;
    qsizetype rows = 0;
    double loadedOwnMb = 0;
    double loadedHeapMb = 0;
    for (auto _ : state) {
        auto workspace = fixture.window();
        pauses.add(loadWatchingTheUiThread(((*workspace).*load)()));
        rows = workspace->data().historyRows.size();
        // Neither what the load let go, freed on the pool, nor closing the window is part of its load; the next
        // window starts once the last one is freed, as a sign-in after a sign-out does.
        state.PauseTiming();
        QThreadPool::globalInstance()->waitForDone();
        loadedOwnMb = std::max(loadedOwnMb, bench::processMemoryMb("RssAnon"));
        loadedHeapMb = std::max(loadedHeapMb, bench::heapInUseMb());
        workspace.reset();
        QThreadPool::globalInstance()->waitForDone();
        state.ResumeTiming();
    }
    state.counters["max_ui_gap_ms"] = double(pauses.longestMs);
    state.counters["max_ui_busy_ms"] = pauses.busiestMs;
    state.counters["history_rows"] = double(rows);
    state.counters["idle_own_mb"] = idleOwnMb;
    state.counters["peak_own_mb"] = memory.peakMb();
    state.counters["loaded_own_mb"] = loadedOwnMb;
    state.counters["loaded_heap_mb"] = loadedHeapMb;
}

void signIn(benchmark::State& state)
{
    newWindowLoads(state, &Workspace::initializeWorkspace);
}

void fullLoad(benchmark::State& state)
{
    newWindowLoads(state, &Workspace::loadComplete);
}

void reloadAfterOneSale(benchmark::State& state)
{
    Till& fixture = till();
    const auto workspace = fixture.window();
    awaitTask(workspace->loadComplete());
    UiPauses pauses;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.recordOneSale();
        state.ResumeTiming();
        pauses.add(loadWatchingTheUiThread(workspace->loadComplete()));
    }
    state.counters["max_ui_gap_ms"] = double(pauses.longestMs);
    state.counters["max_ui_busy_ms"] = pauses.busiestMs;
}

}  // namespace

BENCHMARK(signIn)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(fullLoad)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(reloadAfterOneSale)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
