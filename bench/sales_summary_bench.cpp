// The dashboard's sales summary of a branch after years of selling: 1,000,000 sales with two lines each, one in
// a hundred voided, one in a thousand with a return, one in ten of another branch.
// Arguments: 0 = the tables as created, 1 = with the indexes that the open step adds for the summary.

#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/database/sales_store.h"
#include "data/database/sqlite/statement.h"
#include "data/database/sqlite/transaction.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"

#include <QUuid>

#include <benchmark/benchmark.h>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

constexpr int kSales = 1'000'000;
constexpr int kOtherBranchEvery = 10;
constexpr int kVoidedEvery = 100;
constexpr int kReturnEvery = 1'000;

const QStringList kSummaryIndexes = {
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sales_history_branch_summary ON sales_history(branch_id, status, "
                   "id, total, item_count, occurred_at)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sale_items_sale_quantities ON sale_items(sale_id, quantity, "
                   "returned_quantity)"),
};

void fill(Connection& connection, Timestamp start)
{
    Transaction transaction(connection);
    Statement sale(connection, QStringLiteral("INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, "
                                              "subtotal, total, paid, item_count, payment_method, status) "
                                              "VALUES (?, ?, ?, 'USR-001', 32500, 32500, 32500, 3, 'Tunai', ?)"));
    Statement line(connection, QStringLiteral("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price, "
                                              "returned_quantity) VALUES (?, ?, ?, ?, ?)"));
    Statement refund(connection, QStringLiteral("INSERT INTO sales_returns (id, occurred_at, sale_id, product_id, "
                                                "quantity, refund_amount, reason, actor_id, branch_id) "
                                                "VALUES (?, ?, ?, 'SKU-001', 1, 12500, 'rusak', 'USR-001', ?)"));
    const auto run = [](Statement& statement, const QList<SqlValue>& values) {
        statement.reset();
        statement.bindAll(values);
        statement.step();
    };
    for (int i = 0; i < kSales; ++i) {
        // Random ids, as the checkout's UUIDs are: the ledger's key order is not its time order.
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString at = toIsoLocal(start - std::chrono::minutes(i));
        const QString branch = i % kOtherBranchEvery == 0 ? QStringLiteral("BRANCH-002") : QStringLiteral("BRANCH-001");
        const bool returned = i % kReturnEvery == 1;
        run(sale, {id, at, branch, i % kVoidedEvery == 3 ? QStringLiteral("VOIDED") : QStringLiteral("COMPLETED")});
        run(line, {id, QStringLiteral("SKU-001"), 1.0, qint64(12500), returned ? 1.0 : 0.0});
        run(line, {id, QStringLiteral("SKU-002"), 2.0, qint64(10000), 0.0});
        if (returned)
            run(refund, {QStringLiteral("R-") + id, at, id, branch});
    }
    transaction.commit();
}

struct Ledger {
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    SalesStore sales{database};

    Ledger()
    {
        const Timestamp start = clock.now();
        awaitTask(database.run([start](Connection& connection) { fill(connection, start); }));
    }

    void setIndexed(bool indexed)
    {
        awaitTask(database.run([indexed](Connection& connection) {
            if (indexed) {
                for (const QString& statement : kSummaryIndexes)
                    connection.execute(statement);
            } else {
                connection.execute(QStringLiteral("DROP INDEX IF EXISTS idx_sales_history_branch_summary"));
                connection.execute(QStringLiteral("DROP INDEX IF EXISTS idx_sale_items_sale_quantities"));
            }
            connection.execute(QStringLiteral("ANALYZE"));
        }));
    }
};

Ledger& ledger(bool indexed)
{
    static Ledger filled;
    filled.setIndexed(indexed);
    return filled;
}

void salesSummary(benchmark::State& state)
{
    Ledger& fixture = ledger(state.range(0) != 0);
    for (auto _ : state) {
        const SalesSummary summary = awaitTask(fixture.sales.salesSummary(QStringLiteral("BRANCH-001")));
        benchmark::DoNotOptimize(summary.revenue);
    }
}

}  // namespace

BENCHMARK(salesSummary)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
