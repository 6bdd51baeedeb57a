// Booking a 10-line cash sale on the shop's file of shop_file.h (100,000 products, 1,000,000 sales and their stock
// movements, audit entries and outbox rows), against its bare-SQLite baseline that writes the same rows (header,
// 10 lines, 10 branch stock rows, 10 stock movements, the audit entry and the outbox row) with statements prepared
// once, one transaction per sale. Both commit with full sync to the write-ahead log, as the program does, and leave
// the log to SQLite's own checkpoints, as the program does: a sale that ends in one pays for it.
// median_ms and p99_ms: the median and the 99th percentile of the sales' times. cpu_ms: the process's CPU time per
// sale (every thread), which a loaded machine's waits for the disk do not swell. wal_pages: the pages one sale's
// commit writes to the log, counted after the timed sales over a few more, each after a checkpoint of its own.

#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/database/sales_store.h"
#include "domain/offline_sale.h"
#include "process_cpu.h"
#include "shop_file.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"

#include <QElapsedTimer>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

constexpr int kLines = 10;

struct Shop {
    TempDataFolder folder;
    FakeClock clock;
    std::unique_ptr<LocalDatabase> database;
    int nextSale = 0;

    Shop()
    {
        bench::placeShopFile(folder, clock.now());
        database = std::make_unique<LocalDatabase>(folder.platform().services, clock);
        awaitTask(database->database());
    }

    OfflineSale newSale()
    {
        ++nextSale;
        OfflineSale sale;
        sale.transactionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        sale.branchId = bench::kShopBranch;
        sale.occurredAt = clock.now() + std::chrono::seconds(nextSale);
        for (int l = 0; l < kLines; ++l) {
            const int product = int((qint64(nextSale) * 15'485'863 + qint64(l) * 32'452'843) % bench::kShopProducts);
            sale.items.append({bench::shopProductId(product), 1.0, 12500});
        }
        sale.paid = sale.total();
        sale.paymentMethod = QStringLiteral("Tunai");
        return sale;
    }

    // Empties the write-ahead log, so that the next commit's pages can be counted (never before a timed sale).
    void checkpoint()
    {
        awaitTask(database->run(
            [](Connection& connection) { connection.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")); }));
    }

    // The pages in the log: what the commits since the last checkpoint wrote.
    qint64 walPages()
    {
        return awaitTask(database->run([](Connection& connection) {
            return connection.query(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"))
                .first()
                .integer(QStringLiteral("log"));
        }));
    }
};

Shop& shop()
{
    static Shop opened;
    return opened;
}

// The same rows as the booking writes, with statements prepared once.
class BareWriter {
public:
    explicit BareWriter(sqlite3* db) : m_db(db)
    {
        prepare(kBegin, "BEGIN");
        prepare(kCommit, "COMMIT");
        prepare(kHeader,
                "INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, customer_id, subtotal, "
                "discount, tax, total, paid, change_amount, item_count, payment_method, payment_detail, "
                "note, sync_status, status) VALUES (?1, ?2, ?3, 'USR-001', NULL, ?4, 0, 0, ?4, ?4, 0, ?5, "
                "'Tunai', '', '', 'pending', 'COMPLETED')");
        prepare(kLine,
                "INSERT INTO sale_items (sale_id, product_id, quantity, unit_price, unit_cost_at_sale) "
                "VALUES (?, ?, 1, 12500, 9000)");
        prepare(kStock,
                "INSERT OR REPLACE INTO branch_inventory (branch_id, product_id, quantity, updated_at) "
                "VALUES (?, ?, 999999, ?)");
        prepare(kMovement,
                "INSERT INTO stock_movements (id, occurred_at, product_id, branch_id, movement_type, "
                "quantity, balance_after, reference_id, note, actor_id) VALUES (?, ?, ?, ?, 'SALE', -1, "
                "999999, ?, 'Penjualan', 'USR-001')");
        prepare(kAudit,
                "INSERT INTO audit_log (occurred_at, actor_id, branch_id, action, entity_type, entity_id, "
                "description, before_value, after_value, reason, remote_id, synced_at) VALUES (?, "
                "'USR-001', ?, 'SALE', 'SALE', ?, 'Penjualan Tunai · 10 jenis barang', '', ?, '', NULL, "
                "NULL)");
        prepare(kOutbox,
                "INSERT INTO sync_queue (transaction_id, payload, endpoint, method, status, attempts, "
                "created_at, last_error) VALUES (?, ?, '/api/v1/sync/sales', 'POST', 'pending', 0, ?, "
                "NULL)");
    }
    ~BareWriter()
    {
        for (sqlite3_stmt* statement : m_statements)
            sqlite3_finalize(statement);
    }

    void write(const OfflineSale& sale)
    {
        const std::string id = sale.transactionId.toStdString();
        const std::string at = toIsoLocal(sale.occurredAt).toStdString();
        const std::string branch = sale.branchId.toStdString();
        run(kBegin, {});
        run(kHeader, {id, at, branch}, {sale.total(), qint64(sale.items.size())});
        for (const SaleLine& line : sale.items) {
            const std::string product = line.productId.toStdString();
            run(kLine, {id, product});
            run(kStock, {branch, product, at});
            run(kMovement, {QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(), at, product, branch, id});
        }
        run(kAudit, {at, branch, id, "subtotal=" + std::to_string(sale.total())});
        Json payload = sale.toJson();
        payload["cashierId"] = "USR-001";
        run(kOutbox, {id, payload.dump(), at});
        run(kCommit, {});
    }

private:
    enum Which { kBegin, kCommit, kHeader, kLine, kStock, kMovement, kAudit, kOutbox, kCount };

    void prepare(Which which, const char* sql)
    {
        if (sqlite3_prepare_v2(m_db, sql, -1, &m_statements[which], nullptr) != SQLITE_OK)
            qFatal("%s", sqlite3_errmsg(m_db));
    }

    void run(Which which, const std::vector<std::string>& texts, const std::vector<qint64>& numbers = {})
    {
        sqlite3_stmt* statement = m_statements[which];
        sqlite3_reset(statement);
        int index = 0;
        for (const std::string& text : texts)
            sqlite3_bind_text(statement, ++index, text.data(), int(text.size()), SQLITE_TRANSIENT);
        for (const qint64 number : numbers)
            sqlite3_bind_int64(statement, ++index, number);
        if (sqlite3_step(statement) != SQLITE_DONE)
            qFatal("%s", sqlite3_errmsg(m_db));
    }

    sqlite3* m_db;
    std::array<sqlite3_stmt*, kCount> m_statements{};
};

// Times each sale written by `write`, and counts the log pages of a few more written after the timed ones.
void timeSales(benchmark::State& state, Shop& fixture, const std::function<void(OfflineSale)>& write)
{
    std::vector<double> times;
    times.reserve(size_t(state.max_iterations));
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        OfflineSale sale = fixture.newSale();
        const double cpuBefore = bench::processCpuMs();
        QElapsedTimer timer;
        timer.start();
        state.ResumeTiming();
        write(std::move(sale));
        state.PauseTiming();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu += bench::processCpuMs() - cpuBefore;
        state.ResumeTiming();
    }
    constexpr int kCountedSales = 10;
    qint64 pages = 0;
    for (int i = 0; i < kCountedSales; ++i) {
        fixture.checkpoint();
        write(fixture.newSale());
        pages += fixture.walPages();
    }
    std::sort(times.begin(), times.end());
    const auto at = [&times](double share) { return times.at(size_t(share * double(times.size() - 1))); };
    state.counters["median_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["cpu_ms"] = cpu / double(state.iterations());
    state.counters["wal_pages"] = double(pages) / kCountedSales;
}

void recordSale(benchmark::State& state)
{
    Shop& fixture = shop();
    SalesStore sales(*fixture.database);
    timeSales(state, fixture, [&sales](OfflineSale sale) {
        SaleCheckoutDetails details;
        details.cashierId = QStringLiteral("USR-001");
        details.paymentMethod = QStringLiteral("Tunai");
        details.paid = sale.total();
        awaitTask(sales.recordSale(std::move(sale), details));
    });
}

void bareSqliteBaseline(benchmark::State& state)
{
    Shop& fixture = shop();
    std::shared_ptr<BareWriter> writer = awaitTask(fixture.database->run(
        [](Connection& connection) { return std::make_shared<BareWriter>(connection.handle()); }));
    timeSales(state, fixture, [&fixture, &writer](OfflineSale sale) {
        awaitTask(fixture.database->run([&writer, &sale](Connection&) { writer->write(sale); }));
    });
    // Its statements are finalised on the database thread.
    awaitTask(fixture.database->run([writer = std::move(writer)](Connection&) mutable { writer.reset(); }));
}

}  // namespace

BENCHMARK(recordSale)->Unit(benchmark::kMillisecond)->Iterations(500)->Repetitions(3)->UseRealTime();
BENCHMARK(bareSqliteBaseline)->Unit(benchmark::kMillisecond)->Iterations(500)->Repetitions(3)->UseRealTime();
