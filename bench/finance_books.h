/*
 * Builds, once per process, a temporary database holding a branch's books for the finance
 * benchmarks to read. books() hands out one function-local static Books, so the first benchmark to
 * call it pays for the fill and later ones share the same file. The Books constructor first awaits
 * the default ledger accounts through FinanceStore. It then runs the whole fill on the database
 * thread in one transaction: every product, then each day's sales, lines, returns, expenses and
 * journals for both branches through fillDay, followed by ANALYZE once the transaction has
 * committed.
 */
#pragma once

// A branch's books for the finance benchmarks, built once per run in a temporary data folder:
// 100,000 products; 1,000,000 sales of three lines each (3,000,000 lines, products picked at random, every line
// with its cost), 10,000 a day over 90 days in BRANCH-001 and 1,112 a day in BRANCH-002 over the same days; one
// sale in a hundred voided, one in a thousand with a returned line; 20 expenses and 20 journals a day per branch;
// the nine default accounts.

#include "core/fake_clock.h"
#include "data/database/closing_store.h"
#include "data/database/finance_store.h"
#include "data/database/local_database.h"
#include "data/database/sqlite/statement.h"
#include "data/database/sqlite/transaction.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"

#include <QDate>
#include <QRandomGenerator>
#include <QUuid>

namespace tessaly::bench {

inline constexpr int kProducts = 100'000;
inline constexpr int kDays = 90;
inline constexpr int kSalesPerDay = 10'000;
inline constexpr int kOtherBranchSalesPerDay = 1'112;
inline constexpr int kLinesPerSale = 3;
inline constexpr int kEntriesPerDay = 20;
// Last day of the period the finance reads cover, counted from kFirstDay:
// kFirstDay.addDays(kLastDay - 1) is the 60th filled day, well inside the 90 days of data.
inline constexpr int kLastDay = 60;
inline const QDate kFirstDay(2025, 1, 1);

// Reset comes before binding so that a statement prepared once in fillDay or fillProducts can be
// stepped again for every row.
inline void step(Statement& statement, const QList<SqlValue>& values)
{
    statement.reset();
    statement.bindAll(values);
    statement.step();
}

inline QString productId(int index)
{
    // Zero-padded to six digits, so index 42 gives "P-000042" and 99,999 gives "P-099999"; text
    // order then matches index order.
    return QStringLiteral("P-%1").arg(index, 6, 10, QLatin1Char('0'));
}

inline void fillProducts(Connection& connection)
{
    // Prices cycle through 10,000 to 10,499 by i % 500, and every product costs 6,000.
    Statement product(connection, QStringLiteral("INSERT INTO products (id, name, price, cost) VALUES (?, ?, ?, ?)"));
    for (int i = 0; i < kProducts; ++i)
        step(product, {productId(i), QStringLiteral("Produk %1").arg(i), qint64(10'000 + i % 500), qint64(6'000)});
}

// counter is shared across every call, so the void and return patterns follow one sequence over
// all days and both branches rather than restarting each day.
inline void fillDay(Connection& connection, const QDate& day, const QString& branchId, int sales, int& counter)
{
    Statement sale(connection, QStringLiteral("INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, "
                                              "subtotal, total, paid, item_count, payment_method, status) VALUES "
                                              "(?, ?, ?, 'USR-001', 30000, 30000, 30000, 3, 'Tunai', ?)"));
    Statement line(connection, QStringLiteral("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price, "
                                              "returned_quantity, unit_cost_at_sale) VALUES (?, ?, ?, 10000, ?, "
                                              "6000)"));
    Statement refund(connection, QStringLiteral("INSERT INTO sales_returns (id, occurred_at, sale_id, product_id, "
                                                "quantity, refund_amount, reason, actor_id, branch_id) VALUES "
                                                "(?, ?, ?, ?, 1, 10000, 'rusak', 'USR-001', ?)"));
    Statement expense(connection, QStringLiteral("INSERT INTO expenses (id, occurred_at, branch_id, category, amount, "
                                                 "actor_id, status) VALUES (?, ?, ?, 'Listrik', 50000, 'USR-001', "
                                                 "'APPROVED')"));
    Statement journal(connection, QStringLiteral("INSERT INTO ledger_journals (id, occurred_at, branch_id, "
                                                 "reference_type, reference_id, debit_account, credit_account, "
                                                 "amount, actor_id) VALUES (?, ?, ?, 'MANUAL', 'M', "
                                                 "'local-ledger-1102', 'local-ledger-1101', 1000, 'USR-001')"));
    const QDateTime midnight = day.startOfDay();
    QRandomGenerator& random = *QRandomGenerator::global();
    for (int i = 0; i < sales; ++i, ++counter) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Sales are spread evenly over the day in local time: with 10,000 sales each step is 8,640
        // ms, so sale 5,000 falls at 12:00.
        const QString at = midnight.addMSecs(qint64(i) * 86'400'000 / sales).toString(Qt::ISODateWithMs);
        // Returns hit counter % 1,000 == 7, so those sales end in 07 mod 100 and are never among
        // the voided ones (counter % 100 == 3).
        const bool returned = counter % 1'000 == 7;
        step(sale, {id, at, branchId, counter % 100 == 3 ? QStringLiteral("VOIDED") : QStringLiteral("COMPLETED")});
        for (int l = 0; l < kLinesPerSale; ++l) {
            // Products come from the global generator, so which products a line names differs from
            // run to run.
            const QString product = productId(int(random.bounded(kProducts)));
            // Only the first line of a returned sale is marked returned, and it gets one matching
            // sales_returns row whose id is the sale id prefixed with "R-".
            step(line, {id, product, 1.0, returned && l == 0 ? 1.0 : 0.0});
            if (returned && l == 0)
                step(refund, {QStringLiteral("R-") + id, at, id, product, branchId});
        }
    }
    for (int i = 0; i < kEntriesPerDay; ++i) {
        // Entries fall on the hour from 00:00 to 19:00 local time and are stored in UTC, unlike
        // sale times.
        const QString at = midnight.addSecs(i * 3'600).toUTC().toString(Qt::ISODateWithMs);
        step(expense, {QUuid::createUuid().toString(QUuid::WithoutBraces), at, branchId});
        step(journal, {QUuid::createUuid().toString(QUuid::WithoutBraces), at, branchId});
    }
}

// Members initialise in declaration order, so the folder exists before the database opens, and the
// database exists before both stores take it.
struct Books {
    testing::TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    FinanceStore finance{database};
    ClosingStore closings{database};

    Books()
    {
        // The default accounts are awaited before the fill, which runs as a separate call on the
        // database.
        testing::awaitTask(finance.ensureDefaultLedgerAccounts());
        testing::awaitTask(database.run([](Connection& connection) {
            Transaction transaction(connection);
            fillProducts(connection);
            int counter = 0;
            // 90 days of 10,000 plus 1,112 sales give 1,000,080 sales and 3,000,240 lines.
            for (int d = 0; d < kDays; ++d) {
                fillDay(connection, kFirstDay.addDays(d), QStringLiteral("BRANCH-001"), kSalesPerDay, counter);
                fillDay(connection, kFirstDay.addDays(d), QStringLiteral("BRANCH-002"), kOtherBranchSalesPerDay,
                        counter);
            }
            transaction.commit();
            // ANALYZE runs after the commit so that the planner's statistics describe the filled
            // tables.
            connection.execute(QStringLiteral("ANALYZE"));
        }));
    }
};

inline Books& books()
{
    // Built on the first call only; later calls return the same filled books.
    static Books filled;
    return filled;
}

}  // namespace tessaly::bench
