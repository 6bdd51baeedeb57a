// The receivables tab of a large shop: 20,000 invoices of 5,000 customers (amounts partly as text, a third paid in
// part, some overdue). Measured, each under 50 ms to keep the tab responsive:
// - grouping and sorting all invoices by customer, with the totals, as a reload does;
// - one keystroke of the search over the groups, shown in the list model;
// - opening a group of 2,000 bills in the list model.

#include "core/json.h"
#include "pages/financial/ledger_list.h"
#include "pages/financial/ledger_rules.h"

#include <QHash>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

using namespace tessaly;

namespace {

constexpr int kInvoices = 20'000;
constexpr int kCustomers = 5'000;
constexpr int kLargeGroupBills = 2'000;
const QDate kBenchToday(2023, 11, 15);

Json benchInvoice(int i, int customer)
{
    const std::string id = "INV-" + std::to_string(i);
    Json amount = i % 4 == 0 ? Json(std::to_string(150000 + i) + ".00") : Json(150000 + i);
    return Json{{"id", id},
                {"invoiceNumber", id},
                {"customerId", "C-" + std::to_string(customer)},
                {"dueDate", i % 5 == 0 ? "2023-10-01" : "2023-12-01"},
                {"status", i % 3 == 0 ? "PARTIAL" : "PENDING"},
                {"amount", amount},
                {"paidAmount", i % 3 == 0 ? 50000 : 0},
                {"branchId", "BRANCH-001"}};
}

QList<Json> benchInvoices()
{
    QList<Json> rows;
    rows.reserve(kInvoices);
    for (int i = 0; i < kInvoices; ++i)
        rows.append(benchInvoice(i, i % kCustomers));
    return rows;
}

QHash<QString, QString> benchCustomerNames()
{
    QHash<QString, QString> names;
    for (int i = 0; i < kCustomers; ++i)
        names.insert(QStringLiteral("C-%1").arg(i), QStringLiteral("Pelanggan Nomor %1").arg(i));
    return names;
}

void BM_LedgerGroupAndSort(benchmark::State& state)
{
    const QList<Json> rows = benchInvoices();
    const QHash<QString, QString> names = benchCustomerNames();
    for (auto _ : state) {
        const QList<LedgerGroup> groups = groupLedger(rows, receivablesLedger(), names, kBenchToday);
        const LedgerTotals totals = ledgerTotals(rows);
        benchmark::DoNotOptimize(groups.size());
        benchmark::DoNotOptimize(totals.remaining);
    }
}
BENCHMARK(BM_LedgerGroupAndSort)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LedgerSearchKeystroke(benchmark::State& state)
{
    const QList<Json> rows = benchInvoices();
    const QList<LedgerGroup> groups = groupLedger(rows, receivablesLedger(), benchCustomerNames(), kBenchToday);
    LedgerListModel model;
    for (auto _ : state) {
        model.show(rows, groups, searchLedger(groups, QStringLiteral("nomor 12")), QStringLiteral("id"));
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_LedgerSearchKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LedgerOpenLargeGroup(benchmark::State& state)
{
    QList<Json> rows = benchInvoices();
    for (int i = 0; i < kLargeGroupBills; ++i)
        rows.append(benchInvoice(kInvoices + i, kCustomers));
    const QList<LedgerGroup> groups = groupLedger(rows, receivablesLedger(), {}, kBenchToday);
    QList<int> all;
    for (int i = 0; i < groups.size(); ++i)
        all.append(i);
    LedgerListModel model;
    model.show(rows, groups, all, QStringLiteral("id"));
    const int heading = model.headingOf(QStringLiteral("C-%1").arg(kCustomers));
    for (auto _ : state) {
        model.toggle(heading);
        benchmark::DoNotOptimize(model.rowCount());
        model.toggle(heading);
    }
}
BENCHMARK(BM_LedgerOpenLargeGroup)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
