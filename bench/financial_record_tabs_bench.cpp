// The expense and budget tabs of a large branch, and a receipt upload. Measured:
// - drawing the expenses tab with 10,000 expenses, and the budgets tab with 1,000 budgets, right after a reload
//   (the reload itself is not timed);
// - uploading a 5 MiB receipt to the fake central server (over TLS on loopback), with the window's 5 ms timer's worst
//   lateness meanwhile; the server answers on a thread of its own.

#include "financial_page_shop.h"

#include "core/async.h"
#include "core/json.h"
#include "data/sync/sync_service.h"
#include "fake_server_thread.h"
#include "pages/financial/finance_card_tab.h"
#include "support/await_task.h"
#include "support/file_bytes.h"
#include "ui_thread_watch.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

using namespace tessaly;
using namespace tessaly::testing;
using namespace tessaly::bench;
using namespace std::chrono_literals;

namespace {

constexpr int kTabExpenses = 10'000;
constexpr int kTabBudgets = 1'000;
constexpr qint64 kReceiptBytes = 5 * 1024 * 1024;

QByteArray listOf(int count, Json (*row)(int))
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back(row(i));
    return toJsonBytes(list);
}

Json expenseRow(int i)
{
    return Json{{"id", "EXP-" + std::to_string(i)},
                {"branchId", "BRANCH-001"},
                {"description", "Biaya operasional " + std::to_string(i)},
                {"expenseDate", "2023-11-05T10:00:00"},
                {"amount", 50000 + i},
                {"status", i % 3 == 0 ? "PENDING" : "APPROVED"}};
}

Json budgetRow(int i)
{
    return Json{{"id", "BUD-" + std::to_string(i)},
                {"category_name", "Kategori " + std::to_string(i)},
                {"status", i % 2 == 0 ? "PENDING" : "APPROVED"},
                {"period_start", "2023-11-01"},
                {"period_end", "2023-11-30"},
                {"amount", 1000000},
                {"actual", 250000},
                {"remaining", 750000},
                {"control_status", i % 5 == 0 ? "WARNING" : "SAFE"}};
}

struct RecordTabsShop : FinancialPageShop {
    RecordTabsShop()
    {
        server.script("GET", QStringLiteral("/api/v1/financial/expenses"),
                      FakeAnswer::json(200, listOf(kTabExpenses, expenseRow)));
        server.script("GET", QStringLiteral("/api/v1/financial/budgets"),
                      FakeAnswer::json(200, listOf(kTabBudgets, budgetRow)));
        showPage();
    }
};

// Reloads (untimed), then draws the tab as the window would.
void drawTabAfterReload(benchmark::State& state, int tab, const char* tabName)
{
    RecordTabsShop shop;
    shop.page->setCurrentTab(tab);
    auto* shown = shop.page->findChild<FinanceCardTab*>(QString::fromLatin1(tabName));
    double worstMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        runUntilDone(shop.page->load());
        state.ResumeTiming();
        QElapsedTimer drawing;
        drawing.start();
        benchmark::DoNotOptimize(shown->grab());
        worstMs = std::max(worstMs, drawing.nsecsElapsed() / 1e6);
    }
    state.counters["rows"] = double(shown->list()->model()->rowCount());
    state.counters["worst_draw_ms"] = worstMs;
}

void BM_ExpensesTabDrawAfterReload(benchmark::State& state)
{
    drawTabAfterReload(state, 2, "expensesTab");
}
BENCHMARK(BM_ExpensesTabDrawAfterReload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_BudgetsTabDrawAfterReload(benchmark::State& state)
{
    drawTabAfterReload(state, 8, "budgetsTab");
}
BENCHMARK(BM_BudgetsTabDrawAfterReload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

QCoro::Task<> uploadReceipt(SyncService& sync, QString path)
{
    auto uploading = sync.uploadExpenseReceipt(path);
    co_await std::move(uploading);
}

void BM_ExpenseReceiptUpload(benchmark::State& state)
{
    RecordTabsShop shop;
    // The receiving server answers on a thread of its own, so that only the till's work shows on the window's.
    const bench::FakeServerThread receiver([](FakeCentralServer& server) {
        server.script(
            "POST", QStringLiteral("/api/v1/financial/expense-receipts"),
            FakeAnswer::json(
                201, R"({"url":"/api/v1/financial/expense-receipts/3f2b8c1e-0d4a-4f6e-9a1b-2c3d4e5f6a7b.pdf"})"));
    });
    awaitTask(SettingsStore(shop.database).saveServerUrl(receiver.server().baseUrl().toString()));
    QTemporaryDir folder;
    const QString receipt = writeFileBytes(folder.filePath(QStringLiteral("nota.pdf")), QByteArray(kReceiptBytes, 'x'));
    qint64 worstLateMs = 0;
    for (auto _ : state) {
        bench::UiThreadWatch watch;
        runUntilDone(uploadReceipt(shop.workspace->sync(), receipt));
        watch.stop();
        worstLateMs = std::max(worstLateMs, watch.lateMs());
    }
    state.counters["worst_timer_late_ms"] = double(worstLateMs);
}
BENCHMARK(BM_ExpenseReceiptUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
