// The financial page's period reads without the server, for one branch: the local sales, their cost of goods, the
// approved expenses and the trial balance of the finance records, and the per-product rows and the missing-cost
// check of the book closing, all of one period together.
// Data: 100,000 products; 1,000,000 sales of three lines each (3,000,000 lines, products picked at random, every
// line with its cost), 10,000 a day over 90 days in BRANCH-001 and 100,000 in BRANCH-002 over the same days; one
// sale in a hundred voided, one in a thousand with a returned line; 20 expenses and 20 journals a day per branch;
// the nine default accounts.
// Counters: the milliseconds of each read.
// Argument: the period in days, ending on the 60th day (1 = 10,000 sales and 30,000 lines, 30 = 300,000 sales).

#include "finance_books.h"
#include "support/await_task.h"

#include <QDate>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <array>

using namespace tessaly;
using namespace tessaly::testing;
using namespace tessaly::bench;

namespace {

// Milliseconds each read took, in the order of kReads.
using ReadTimes = std::array<double, 6>;
const std::array<const char*, 6> kReads = {"sales_ms",   "cost_ms",  "expenses_ms",
                                           "balance_ms", "items_ms", "missing_ms"};

QCoro::Task<ReadTimes> readPeriod(Books& books, QString start, QString lastDay, QString dayAfter)
{
    const QString branch = QStringLiteral("BRANCH-001");
    const QString inclusiveEnd = lastDay + QStringLiteral("T23:59:59");
    ReadTimes times{};
    QElapsedTimer timer;
    const auto lap = [&timer, &times](int read) {
        times[read] = double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
    };
    timer.start();
    auto salesReading = books.finance.localFinanceSales(branch, inclusiveEnd, start);
    benchmark::DoNotOptimize(co_await std::move(salesReading));
    lap(0);
    auto costReading = books.finance.localFinanceCostOfGoods(branch, inclusiveEnd, start);
    benchmark::DoNotOptimize(co_await std::move(costReading));
    lap(1);
    auto expenseReading = books.finance.localApprovedExpenseTotal(branch, inclusiveEnd, start);
    benchmark::DoNotOptimize(co_await std::move(expenseReading));
    lap(2);
    auto balanceReading = books.finance.localTrialBalance(branch, inclusiveEnd, start);
    benchmark::DoNotOptimize(co_await std::move(balanceReading));
    lap(3);
    auto itemReading = books.closings.localClosingItemRows(branch, dayAfter, start);
    benchmark::DoNotOptimize(co_await std::move(itemReading));
    lap(4);
    auto missingReading = books.closings.localClosingHasMissingCost(branch, dayAfter, start);
    benchmark::DoNotOptimize(co_await std::move(missingReading));
    lap(5);
    co_return times;
}

void financePeriodReads(benchmark::State& state)
{
    Books& filled = books();
    const int days = int(state.range(0));
    const QDate last = kFirstDay.addDays(kLastDay - 1);
    const QString start = last.addDays(1 - days).toString(Qt::ISODate);
    ReadTimes total{};
    for (auto _ : state) {
        const ReadTimes times =
            awaitTask(readPeriod(filled, start, last.toString(Qt::ISODate), last.addDays(1).toString(Qt::ISODate)));
        for (size_t read = 0; read < times.size(); ++read)
            total[read] += times[read];
    }
    for (size_t read = 0; read < kReads.size(); ++read)
        state.counters[kReads[read]] = total[read] / double(state.iterations());
}

}  // namespace

BENCHMARK(financePeriodReads)->Arg(1)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
