// Backups of a terminal after years of selling: 100,000 products and 1,000,000 sales with one line each (a file of
// some hundreds of megabytes).
//   bareCopyAndCheck: VACUUM INTO and PRAGMA integrity_check on the copy, nothing else (the floor).
//   encryptedBackupAndVerify: encryptedBackupTo then verifyBackup; peak_memory_x is the growth of the resident set
//     at its peak, in multiples of the database file's size.
//   sellingDuringBackup: encryptedBackupTo then verifyBackup while sales are recorded one after another and a 5 ms
//     timer runs on the window's thread; the slowest sale and the timer's largest delay.
//   sellingAlone: the same selling and timer for 20 s without a backup, as the machine gives them.

#include "core/fake_clock.h"
#include "data/database/backup_store.h"
#include "data/database/local_database.h"
#include "data/database/sales_store.h"
#include "data/database/sqlite/connection.h"
#include "data/database/sqlite/statement.h"
#include "data/database/sqlite/transaction.h"
#include "domain/offline_sale.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUuid>

#include <qcoro/qcorosignal.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Sizes of the filled shop. Sale i sells product i % kProducts, so each of the 100,000 products
// appears in ten sales, and sale_items also gets kSales rows.
constexpr int kProducts = 100'000;
constexpr int kSales = 1'000'000;
const QString kPassword = QStringLiteral("rahasia-toko-123");

// reset comes first so that a statement already stepped for the previous row can be bound and run
// again; one prepared statement then inserts every row of its table.
void step(Statement& statement, const QList<SqlValue>& values)
{
    statement.reset();
    statement.bindAll(values);
    statement.step();
}

// All inserts share one transaction and become visible together at commit. Ids are zero-padded to
// six digits and barcodes to ten digits after 899: i = 42 gives P-000042 and 8990000000042. Price
// runs 1000 to 5999 and cost 700 to 3699.
void fill(Connection& connection, Timestamp start)
{
    Transaction transaction(connection);
    Statement product(connection, QStringLiteral("INSERT INTO products (id, name, price, barcode, stock, category, "
                                                 "cost) VALUES (?, ?, ?, ?, 1000, 'Umum', ?)"));
    for (int i = 0; i < kProducts; ++i) {
        const QString id = QStringLiteral("P-%1").arg(i, 6, 10, QLatin1Char('0'));
        step(product, {id, QStringLiteral("Produk nomor %1").arg(i), qint64(1000 + i % 5000),
                       QStringLiteral("899%1").arg(i, 10, 10, QLatin1Char('0')), qint64(700 + i % 3000)});
    }
    Statement sale(connection, QStringLiteral("INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, "
                                              "subtotal, total, paid, item_count, payment_method, status, "
                                              "sync_status) VALUES (?, ?, 'BRANCH-001', 'USR-001', ?, ?, ?, 1, "
                                              "'Tunai', 'COMPLETED', 'synced')"));
    Statement line(connection, QStringLiteral("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price) "
                                              "VALUES (?, ?, 1, ?)"));
    for (int i = 0; i < kSales; ++i) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const qint64 price = 1000 + i % 5000;
        // Sale i happens i minutes before start, so the million sales reach about 694 days back.
        // Subtotal, total and paid all equal the price of its single line of quantity 1.
        step(sale, {id, toIsoLocal(start - std::chrono::minutes(i)), price, price, price});
        // Each line points at an existing product: sale 123456 sells P-023456.
        step(line, {id, QStringLiteral("P-%1").arg(i % kProducts, 6, 10, QLatin1Char('0')), price});
    }
    // SKU-001 is not among the P- products. It is the product sellUntil sells, and here it gets a
    // branch quantity of 1e9. OR REPLACE overwrites any row it clashes with on a unique key.
    connection.execute(
        QStringLiteral("INSERT OR REPLACE INTO branch_inventory (branch_id, product_id, quantity, "
                       "updated_at) VALUES ('BRANCH-001', 'SKU-001', 1e9, '2023-11-01T00:00:00.000')"));
    transaction.commit();
}

// Members are built in declaration order: the folder first, then the database inside it, then the
// two stores on that database. They are destroyed in the reverse order.
struct Shop {
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    BackupStore backups{database};
    SalesStore sales{database};
    qint64 fileSize = 0;

    Shop()
    {
        const Timestamp start = clock.now();
        // The TRUNCATE checkpoint moves the write-ahead log into the main file and empties the
        // log. The file size read below therefore counts all the filled data.
        awaitTask(database.run([start](Connection& connection) {
            fill(connection, start);
            connection.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }));
        fileSize = QFileInfo(folder.databasePath()).size();
    }

    // The local QDir hides the member; this->folder is the shop's folder. The subfolder is removed
    // with anything an earlier iteration left, but it is not recreated. bareCopyAndCheck creates
    // it itself, while the backups get only the path.
    QString freshFolder(const char* name)
    {
        QDir folder(QDir(this->folder.path()).filePath(QLatin1String(name)));
        folder.removeRecursively();
        return folder.path();
    }
};

// Built on the first call, which every benchmark makes before its timed loop, so the long fill is
// never timed. Sales recorded by the selling benchmarks stay in this file for later iterations.
Shop& shop()
{
    static Shop filled;
    return filled;
}

// A status line reads like "VmRSS:   123456 kB". After the field name it is trimmed and its first
// word, 123456, is returned. The function returns 0 if the file cannot be opened or has no such
// field.
qint64 statusKilobytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').constFirst().toLongLong();
    }
    return 0;
}

// Resets the peak of the resident set to the present one (Linux).
void resetPeakMemory()
{
    // If the file cannot be opened, the peak is left as it was, and VmHWM can then include growth
    // from before this iteration.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// done is set only after both the write and the verification have finished; that flag is what ends
// sellUntil.
QCoro::Task<> backUpAndVerify(BackupStore& backups, QString folder, bool& done)
{
    auto writing = backups.encryptedBackupTo(folder, kPassword);
    const QString path = co_await std::move(writing);
    auto verifying = backups.verifyBackup(path, kPassword);
    co_await std::move(verifying);
    done = true;
}

// Summed over all iterations of one benchmark: every finished recordSale, and the longest single
// one.
struct SellingFigures {
    qint64 sales = 0;
    qint64 slowestSaleMs = 0;
};

// done is read only between sales, so a sale can still be running when the work ends; sellWhile
// awaits this task for it. Every sale carries the same occurredAt, read once per iteration, and
// its timing covers only the recordSale await.
QCoro::Task<> sellUntil(SalesStore& sales, const bool& done, SellingFigures& figures, Timestamp now)
{
    while (!done) {
        OfflineSale sale;
        sale.transactionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        sale.branchId = QStringLiteral("BRANCH-001");
        sale.occurredAt = now;
        sale.items = {SaleLine{QStringLiteral("SKU-001"), 1, 12500}};
        sale.paymentMethod = QStringLiteral("Tunai");
        SaleCheckoutDetails details;
        details.cashierId = QStringLiteral("USR-001");
        details.paid = sale.total();
        details.paymentMethod = QStringLiteral("Tunai");
        QElapsedTimer took;
        took.start();
        auto recording = sales.recordSale(sale, details);
        co_await std::move(recording);
        figures.slowestSaleMs = std::max(figures.slowestSaleMs, took.elapsed());
        ++figures.sales;
    }
}

void bareCopyAndCheck(benchmark::State& state)
{
    Shop& fixture = shop();
    for (auto _ : state) {
        // VACUUM INTO needs a target that does not exist yet, which the emptied folder guarantees
        // on every iteration.
        const QString folder = fixture.freshFolder("bare");
        QDir().mkpath(folder);
        const QString copy = QDir(folder).filePath(QStringLiteral("copy.db"));
        // A separate read-only connection to the shop's file; its VACUUM INTO writes a compacted
        // copy to the bound path.
        const auto reader = Connection::openReadOnly(fixture.folder.databasePath());
        awaitTask(reader->run([copy](Connection& c) { c.execute(QStringLiteral("VACUUM INTO ?1"), {copy}); }));
        reader->close();
        // The check's rows are only kept from being optimised away; their content is not examined.
        const auto checker = Connection::openReadOnly(copy);
        const QList<Row> check =
            awaitTask(checker->run([](Connection& c) { return c.query(QStringLiteral("PRAGMA integrity_check")); }));
        checker->close();
        benchmark::DoNotOptimize(check);
    }
    // Bytes over 1,048,576: a 400,000,000-byte file reports about 381.5.
    state.counters["file_mb"] = double(fixture.fileSize) / (1024 * 1024);
}

void encryptedBackupAndVerify(benchmark::State& state)
{
    Shop& fixture = shop();
    double peak = 0;
    for (auto _ : state) {
        const QString folder = fixture.freshFolder("encrypted");
        // The peak is reset just before the baseline is read, so VmHWM minus the baseline is this
        // iteration's growth. For example, 200,000 kB growth is 204,800,000 bytes; over a
        // 409,600,000-byte file that gives 0.5. The largest of the three iterations is kept.
        resetPeakMemory();
        const qint64 before = statusKilobytes("VmRSS:");
        bool done = false;
        awaitTask(backUpAndVerify(fixture.backups, folder, done));
        peak = std::max(peak, double(statusKilobytes("VmHWM:") - before) * 1024 / double(fixture.fileSize));
    }
    state.counters["peak_memory_x"] = peak;
    state.counters["file_mb"] = double(fixture.fileSize) / (1024 * 1024);
}

// The work that sellingAlone uses: one single-shot timeout, then done. The timer lives in the
// coroutine frame, so it outlives the await.
QCoro::Task<> waitFor(std::chrono::milliseconds interval, bool& done)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(interval);
    auto waiting = qCoro(&timer, &QTimer::timeout);
    co_await std::move(waiting);
    done = true;
}

// Sells and ticks while the given work runs (it sets done at its end).
void sellWhile(benchmark::State& state, const std::function<QCoro::Task<>(bool& done)>& work)
{
    Shop& fixture = shop();
    SellingFigures figures;
    qint64 latestTimerMs = 0;
    for (auto _ : state) {
        bool done = false;
        QElapsedTimer sinceTick;
        sinceTick.start();
        QTimer ticks;
        ticks.setInterval(5);
        // A tick 23 ms after the previous one counts as 18 ms late. The maximum is kept across all
        // iterations.
        QObject::connect(&ticks, &QTimer::timeout, [&sinceTick, &latestTimerMs] {
            latestTimerMs = std::max(latestTimerMs, sinceTick.restart() - 5);
        });
        ticks.start();
        // Both coroutines are created before either is awaited. While awaitTask waits on the work,
        // the event loop also runs the sales and the ticks; the selling task is awaited afterwards
        // for its last sale.
        auto working = work(done);
        auto selling = sellUntil(fixture.sales, done, figures, fixture.clock.now());
        awaitTask(std::move(working));
        awaitTask(std::move(selling));
        ticks.stop();
    }
    state.counters["sales"] = double(figures.sales);
    state.counters["slowest_sale_ms"] = double(figures.slowestSaleMs);
    state.counters["timer_late_ms"] = double(latestTimerMs);
}

void sellingDuringBackup(benchmark::State& state)
{
    // shop() returns the same fixture as sellWhile's; the "selling" folder is emptied on every
    // call.
    sellWhile(state, [](bool& done) { return backUpAndVerify(shop().backups, shop().freshFolder("selling"), done); });
}

void sellingAlone(benchmark::State& state)
{
    // Twenty seconds of selling per iteration.
    sellWhile(state, [](bool& done) { return waitFor(std::chrono::seconds(20), done); });
}

}  // namespace

// Real time is reported because most of each iteration is spent waiting in the event loop, where
// CPU time of the calling thread would miss the work.
BENCHMARK(bareCopyAndCheck)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(encryptedBackupAndVerify)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(sellingDuringBackup)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(sellingAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
