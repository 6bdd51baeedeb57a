#pragma once

// A signed-in owner's financial page over the fake central server, for the financial page's benchmarks: every
// central read answers an empty list or object and the chart of accounts one account, until the benchmark scripts
// it otherwise before showPage().

#include "core/async.h"
#include "core/fake_clock.h"
#include "core/json.h"
#include "data/database/account_store.h"
#include "data/database/device_record.h"
#include "data/database/local_database.h"
#include "data/database/settings_store.h"
#include "data/sync/cloud_session.h"
#include "pages/financial/financial_management_page.h"
#include "silent_shell_actions.h"
#include "support/await_task.h"
#include "support/fake_central_server.h"
#include "support/temp_data_folder.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <memory>

namespace tessaly::bench {

struct FinancialPageShop {
    testing::FakeCentralServer server;
    testing::TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    std::unique_ptr<Workspace> workspace;
    bench::SilentShellActions actions;
    QWidget window;
    FinancialManagementPage* page = nullptr;

    FinancialPageShop()
    {
        using namespace std::chrono_literals;
        using testing::awaitTask;
        using testing::FakeAnswer;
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
             {"/api/v1/financial/cash-drawers", "/api/v1/financial/expenses", "/api/v1/financial/expense-categories",
              "/api/v1/financial/customer-invoices", "/api/v1/financial/supplier-bills", "/api/v1/operations/alerts",
              "/api/v1/operations/closings", "/api/v1/financial/ledger/trial-balance", "/api/v1/financial/taxes/rules",
              "/api/v1/financial/taxes/report", "/api/v1/financial/budgets",
              "/api/v1/financial/reconciliation/card-fees", "/api/v1/financial/supplier-debit-notes"})
            server.script("GET", QString::fromUtf8(path), FakeAnswer::json(200, "[]"));
        for (const char* path : {"/api/v1/financial/reports/cash-flow", "/api/v1/financial/reports/profit-loss",
                                 "/api/v1/financial/reports/position", "/api/v1/operations/owner-dashboard"})
            server.script("GET", QString::fromUtf8(path), FakeAnswer::json(200, "{}"));
        server.script("GET", QStringLiteral("/api/v1/financial/ledger/accounts"),
                      FakeAnswer::json(200, R"([{"id":"ACC-1","code":"1101","name":"Kas"}])"));
        window.resize(1366, 768);
        new QVBoxLayout(&window);
        window.show();
    }

    // Makes the page in the window and shows it at once (a layout would show it on the next turn of the event loop,
    // when it opens on the workspace's finance tab and starts its first load).
    void showPage()
    {
        page = new FinancialManagementPage(*workspace, actions);
        window.layout()->addWidget(page);
        page->show();
    }
};

inline QCoro::Task<> flagWhenDone(QCoro::Task<> task, bool* done)
{
    co_await std::move(task);
    *done = true;
}

// Runs the task to its end on this thread, handling events meanwhile.
inline void runUntilDone(QCoro::Task<> task)
{
    bool done = false;
    runAction(QStringLiteral("financial page benchmark"), flagWhenDone(std::move(task), &done));
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace tessaly::bench
