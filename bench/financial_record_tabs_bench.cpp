// The expense and budget tabs of a large branch, and a receipt upload. Measured:
// - drawing the expenses tab with 10,000 expenses, and the budgets tab with 1,000 budgets, right after a reload
//   (the reload itself is not timed);
// - uploading a 5 MiB receipt to the fake central server (over TLS on loopback), with the window's 5 ms timer's worst
//   lateness meanwhile; the server answers on a thread of its own.

#include "core/async.h"
#include "core/fake_clock.h"
#include "core/json.h"
#include "data/database/account_store.h"
#include "data/database/device_record.h"
#include "data/database/local_database.h"
#include "data/database/settings_store.h"
#include "data/sync/cloud_session.h"
#include "data/sync/sync_service.h"
#include "fake_server_thread.h"
#include "pages/financial/finance_card_tab.h"
#include "pages/financial/financial_management_page.h"
#include "support/await_task.h"
#include "support/fake_central_server.h"
#include "support/file_bytes.h"
#include "support/temp_data_folder.h"
#include "ui_thread_watch.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

constexpr int kTabExpenses = 10'000;
constexpr int kTabBudgets = 1'000;
constexpr qint64 kReceiptBytes = 5 * 1024 * 1024;

class SilentActions final : public ShellActions {
public:
    void notify(const QString&) override {}
    void openPage(int) override {}
    QCoro::Task<> reload() override { co_return; }
    QCoro::Task<bool> formDialog(QString, QList<QWidget*>, FormCheck) override { co_return false; }
    QCoro::Task<std::optional<QString>> reasonDialog(QString) override { co_return std::nullopt; }
};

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

struct RecordTabsShop {
    FakeCentralServer server;
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    std::unique_ptr<Workspace> workspace;
    SilentActions actions;
    QWidget window;
    FinancialManagementPage* page = nullptr;

    RecordTabsShop()
    {
        server.trustInThisProcess();
        awaitTask(SettingsStore(database).saveServerUrl(server.baseUrl().toString()));
        awaitTask(saveDeviceLink(database));
        auto session = std::make_shared<CloudSession>(clock, QStringLiteral("access-1"), QStringLiteral("refresh-1"),
                                                      clock.now() + 1h, clock.now() + 48h);
        const Cashier user{QStringLiteral("USR-001"), QStringLiteral("Andi"), QStringLiteral("123456"),
                           QStringLiteral("Pemilik"), true};
        awaitTask(AccountStore(database).saveCashier(user));
        workspace = std::make_unique<Workspace>(WorkspaceInputs{
            database, CompanyProfile{}, awaitTask(readDeviceRecord(database)), AuthenticatedUser{user, session}, clock,
            folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
        workspace->update([](WorkspaceData& data) { data.activeBranchId = QStringLiteral("BRANCH-001"); });
        for (const char* path :
             {"/api/v1/financial/cash-drawers", "/api/v1/financial/expense-categories",
              "/api/v1/financial/customer-invoices", "/api/v1/financial/supplier-bills", "/api/v1/operations/alerts",
              "/api/v1/operations/closings", "/api/v1/financial/ledger/trial-balance", "/api/v1/financial/taxes/rules",
              "/api/v1/financial/taxes/report", "/api/v1/financial/reconciliation/card-fees",
              "/api/v1/financial/supplier-debit-notes"})
            server.script("GET", QString::fromUtf8(path), FakeAnswer::json(200, "[]"));
        for (const char* path : {"/api/v1/financial/reports/cash-flow", "/api/v1/financial/reports/profit-loss",
                                 "/api/v1/financial/reports/position", "/api/v1/operations/owner-dashboard"})
            server.script("GET", QString::fromUtf8(path), FakeAnswer::json(200, "{}"));
        server.script("GET", QStringLiteral("/api/v1/financial/ledger/accounts"),
                      FakeAnswer::json(200, R"([{"id":"ACC-1","code":"1101","name":"Kas"}])"));
        server.script("GET", QStringLiteral("/api/v1/financial/expenses"),
                      FakeAnswer::json(200, listOf(kTabExpenses, expenseRow)));
        server.script("GET", QStringLiteral("/api/v1/financial/budgets"),
                      FakeAnswer::json(200, listOf(kTabBudgets, budgetRow)));
        window.resize(1366, 768);
        new QVBoxLayout(&window);
        window.show();
        page = new FinancialManagementPage(*workspace, actions);
        window.layout()->addWidget(page);
    }
};

QCoro::Task<> flagWhenDone(QCoro::Task<> task, bool* done)
{
    co_await std::move(task);
    *done = true;
}

void runUntilDone(QCoro::Task<> task)
{
    bool done = false;
    runAction(QStringLiteral("record tabs benchmark"), flagWhenDone(std::move(task), &done));
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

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
