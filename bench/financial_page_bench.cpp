// The financial page of a large shop. Measured, each with the window's 5 ms timer's worst lateness:
// - the local fallback: 1,000,000 sales held (one line each, with its cost), 100,000 of them in BRANCH-001 within
//   the page's period, the rest in other days and another branch; 20 expenses a day;
// - a full load against the fake central server (over TLS on loopback) that lists 10,000 expenses of the branch
//   while the till holds 5,000 expenses not yet sent; "after reads" is the part from the last answer on (the card
//   fees, the chart, the expense decisions stored, the pending rows merged, the closings);
// - the closing list of a year of daily closings whose snapshots list 10,000 sales each.

#include "financial_page_shop.h"

#include "core/async.h"
#include "core/json.h"
#include "data/database/local_database.h"
#include "data/database/sqlite/statement.h"
#include "data/database/sqlite/transaction.h"
#include "pages/financial/financial_management_page.h"
#include "support/await_task.h"
#include "ui_thread_watch.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

constexpr int kSales = 1'000'000;
constexpr int kPeriodSales = 100'000;
constexpr int kServerExpenses = 10'000;
constexpr int kPendingExpenses = 5'000;
constexpr int kClosingDays = 365;
constexpr int kSalesPerSnapshot = 10'000;
// The fake clock's day is 2023-11-15 in Jakarta: the page's period is 2023-11-01 to 2023-11-15.
const QDate kPeriodStart(2023, 11, 1);

void step(Statement& statement, const QList<SqlValue>& values)
{
    statement.reset();
    statement.bindAll(values);
    statement.step();
}

QString isoAt(const QDate& day, qint64 milliseconds)
{
    return day.startOfDay().addMSecs(milliseconds).toString(Qt::ISODateWithMs);
}

void fillSales(Connection& connection)
{
    Statement sale(connection, QStringLiteral("INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, "
                                              "subtotal, tax, total, paid, item_count, payment_method) VALUES (?, ?, "
                                              "?, 'USR-001', 10000, 1000, 11000, 11000, 1, 'Tunai')"));
    Statement line(connection, QStringLiteral("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price, "
                                              "unit_cost_at_sale) VALUES (?, 'P-1', 1, 10000, 6000)"));
    Statement expense(connection, QStringLiteral("INSERT INTO expenses (id, occurred_at, branch_id, category, amount, "
                                                 "actor_id, status, sync_status) VALUES (?, ?, 'BRANCH-001', "
                                                 "'Listrik', 50000, 'USR-001', 'APPROVED', 'synced')"));
    for (int i = 0; i < kSales; ++i) {
        // The others: the branch's year before the period, and another branch within it.
        const bool inPeriod = i < kPeriodSales;
        const bool ownBranch = inPeriod || i % 2 == 0;
        const QDate day = ownBranch && !inPeriod ? kPeriodStart.addDays(-1 - i % 365) : kPeriodStart.addDays(i % 15);
        const QString id = QStringLiteral("S-%1").arg(i, 7, 10, QLatin1Char('0'));
        step(sale, {id, isoAt(day, qint64(i % 86'400) * 1000),
                    ownBranch ? QStringLiteral("BRANCH-001") : QStringLiteral("BRANCH-002")});
        step(line, {id});
    }
    for (int d = 0; d < 15; ++d) {
        for (int e = 0; e < 20; ++e)
            step(expense, {QStringLiteral("EXP-%1-%2").arg(d).arg(e), isoAt(kPeriodStart.addDays(d), e * 3'600'000)});
    }
}

void fillPendingExpenses(Connection& connection)
{
    Statement expense(connection, QStringLiteral("INSERT INTO expenses (id, occurred_at, branch_id, category, amount, "
                                                 "actor_id, status, sync_status) VALUES (?, ?, 'BRANCH-001', "
                                                 "'Listrik', 50000, 'USR-001', 'PENDING', 'pending')"));
    for (int i = 0; i < kPendingExpenses; ++i)
        step(expense, {QStringLiteral("PENDING-%1").arg(i), isoAt(kPeriodStart.addDays(i % 15), i * 1000)});
}

void fillClosings(Connection& connection)
{
    Json sales = Json::array();
    for (int i = 0; i < kSalesPerSnapshot; ++i)
        sales.push_back(Json{{"id", "S-" + std::to_string(i)}, {"total", 11000}, {"payment_method", "Tunai"}});
    const QString snapshot = toJsonText(Json{{"sales", sales}});
    Statement closing(connection, QStringLiteral("INSERT INTO closings (id, branch_id, period_type, period_start, "
                                                 "period_end, actor_id, created_at, sync_status, snapshot) VALUES "
                                                 "(?, 'BRANCH-001', 'DAILY', ?, ?, 'USR-001', ?, ?, ?)"));
    for (int d = 0; d < kClosingDays; ++d) {
        const QDate day = kPeriodStart.addDays(-d);
        step(closing, {QStringLiteral("CL-%1").arg(d), day.toString(Qt::ISODate), day.addDays(1).toString(Qt::ISODate),
                       isoAt(day, 22 * 3'600'000), d % 30 == 0 ? QStringLiteral("pending") : QStringLiteral("synced"),
                       snapshot});
    }
}

QByteArray serverExpenses()
{
    Json list = Json::array();
    for (int i = 0; i < kServerExpenses; ++i)
        list.push_back(Json{{"id", "SRV-EXP-" + std::to_string(i)},
                            {"branchId", "BRANCH-001"},
                            {"category_name", "Listrik"},
                            {"amount", 50000},
                            {"status", i % 2 == 0 ? "APPROVED" : "PAID"},
                            {"expenseDate", "2023-11-05"}});
    return toJsonBytes(list);
}

struct Shop : bench::FinancialPageShop {
    explicit Shop(void (*fill)(Connection&))
    {
        awaitTask(database.run([fill](Connection& connection) {
            Transaction transaction(connection);
            fill(connection);
            transaction.commit();
            connection.execute(QStringLiteral("ANALYZE"));
        }));
        server.script("GET", QStringLiteral("/api/v1/financial/expenses"), FakeAnswer::json(200, serverExpenses()));
        // Not shown yet: the page loads only when the benchmark asks.
        page = new FinancialManagementPage(*workspace, actions);
    }
};

// Runs the page's operation to its end while the window's timer is watched.
void runToEnd(QCoro::Task<> task, qint64* worstLateMs)
{
    bench::UiThreadWatch watch;
    bool done = false;
    runAction(QStringLiteral("financial benchmark"), bench::flagWhenDone(std::move(task), &done));
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    watch.stop();
    *worstLateMs = std::max(*worstLateMs, watch.lateMs());
}

void BM_FinancialLocalFallback(benchmark::State& state)
{
    Shop shop(fillSales);
    qint64 worstLateMs = 0;
    for (auto _ : state)
        runToEnd(shop.page->loadLocalFallback(), &worstLateMs);
    state.counters["period_sales"] = double(shop.page->state().ownerDashboard.value("transactions", 0));
    state.counters["worst_timer_late_ms"] = double(worstLateMs);
}
BENCHMARK(BM_FinancialLocalFallback)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_FinancialFullLoadMerge(benchmark::State& state)
{
    Shop shop(fillPendingExpenses);
    qint64 worstLateMs = 0;
    qint64 afterReadsMs = 0;
    for (auto _ : state) {
        bench::UiThreadWatch watch;
        const qsizetype answered = shop.server.requests().size() + 18;
        bool done = false;
        QElapsedTimer afterReads;
        runAction(QStringLiteral("financial benchmark"), bench::flagWhenDone(shop.page->load(), &done));
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (!afterReads.isValid() && shop.server.requests().size() >= answered)
                afterReads.start();
        }
        afterReadsMs = std::max(afterReadsMs, afterReads.isValid() ? afterReads.elapsed() : 0);
        watch.stop();
        worstLateMs = std::max(worstLateMs, watch.lateMs());
    }
    state.counters["expenses"] = double(shop.page->state().expenses.size());
    state.counters["after_reads_ms"] = double(afterReadsMs);
    state.counters["worst_timer_late_ms"] = double(worstLateMs);
}
BENCHMARK(BM_FinancialFullLoadMerge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_FinancialClosingList(benchmark::State& state)
{
    Shop shop(fillClosings);
    qint64 worstLateMs = 0;
    for (auto _ : state)
        runToEnd(shop.page->mergeLocalClosings(), &worstLateMs);
    state.counters["closings"] = double(shop.page->state().closings.size());
    state.counters["worst_timer_late_ms"] = double(worstLateMs);
}
// Once: each merge puts the local closings before the list it finds, so a second would list them twice.
BENCHMARK(BM_FinancialClosingList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
