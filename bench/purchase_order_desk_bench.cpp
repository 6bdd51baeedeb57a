// The purchase-order desk over a server list of 5,000 orders (every state in turn, suppliers, amounts and dates),
// with 200 orders holding a waiting receipt and 5,000 other settings on the device. listFetch: the list read from
// the fake central server alone. deskOpens: from the call until the desk is shown with its first screen of cards
// painted at 1366 × 768 (the list read, the waiting revisions and receipts read, the cards in view built); the desk
// is closed outside the measured span. The time after the list's arrival is the difference of the two.

#include "core/async.h"
#include "core/fake_clock.h"
#include "data/database/account_store.h"
#include "data/database/device_record.h"
#include "data/database/local_database.h"
#include "data/database/purchase_draft_store.h"
#include "data/database/settings_store.h"
#include "data/sync/cloud_session.h"
#include "data/sync/sync_service.h"
#include "pages/purchasing_stock/purchase_order_desk.h"
#include "pages/purchasing_stock/purchase_order_desk_view.h"
#include "silent_shell_actions.h"
#include "support/await_task.h"
#include "support/fake_central_server.h"
#include "support/temp_data_folder.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDialog>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

constexpr int kOrders = 5'000;
constexpr int kWaitingReceipts = 200;
constexpr int kOtherSettings = 5'000;

// Builds the list body once per fixture; the status cycles through the six states by i % 6, so
// received_total is 50,000 only at i % 6 == 4, the PARTIAL orders, suppliers repeat every 300
// orders, and expected_at runs from 2026-12-10 to 2026-12-27.
QByteArray serverOrders()
{
    static const char* const states[] = {"DRAFT", "PENDING_APPROVAL", "APPROVED", "SENT", "PARTIAL", "COMPLETED"};
    Json orders = Json::array();
    for (int i = 0; i < kOrders; ++i) {
        // Ids are 1765800000000 + i, the same numbers the waiting receipts below are keyed on.
        orders.push_back(Json{{"id", "PO-" + std::to_string(1765800000000 + i)},
                              {"document_number", "PO/2026/" + std::to_string(i)},
                              {"supplier_id", "SUP-" + std::to_string(i % 300)},
                              {"supplier_name", "CV Sumber " + std::to_string(i % 300)},
                              {"branch_id", "BRANCH-001"},
                              {"branch_name", "Cabang Utama"},
                              {"status", states[i % 6]},
                              {"next_approval_sequence", 1 + i % 3},
                              {"total", 125000 + 37 * i},
                              {"received_total", i % 6 == 4 ? 50000 : 0},
                              {"expected_at", "2026-12-" + std::to_string(10 + i % 18)}});
    }
    return toJsonText(orders).toUtf8();
}

// Members are built in declaration order: the database needs the folder and the clock, and the
// workspace is made only in the constructor, after the rows it reads exist.
struct DeskShop {
    FakeCentralServer server;
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    std::unique_ptr<Workspace> workspace;
    bench::SilentShellActions actions;
    QWidget window;

    DeskShop()
    {
        server.trustInThisProcess();
        // One scripted answer, so every fetch returns the same 5,000 orders.
        server.script("GET", QStringLiteral("/api/v1/purchasing/purchase-orders"),
                      FakeAnswer::json(200, serverOrders()));
        SettingsStore settings(database);
        // The fake server's address is in the settings before the workspace is built from this
        // database.
        awaitTask(settings.saveServerUrl(server.baseUrl().toString()));
        // These 5,000 rows make the settings table large without touching purchase orders.
        QList<std::pair<QString, QString>> others;
        for (int i = 0; i < kOtherSettings; ++i)
            others.append({QStringLiteral("list_view_%1").arg(i), QStringLiteral("cards")});
        awaitTask(settings.saveSettings(others));
        PurchaseDraftStore drafts(database);
        // Keys step by 25: i = 0 gives PO-1765800000000 and i = 199 gives PO-1765800004975, so
        // every receipt names an order in the server list.
        for (int i = 0; i < kWaitingReceipts; ++i)
            awaitTask(drafts.savePendingPurchaseReceipt(QStringLiteral("PO-%1").arg(1765800000000 + 25 * i),
                                                        QStringLiteral("req-%1").arg(i), Json::object()));
        awaitTask(saveDeviceLink(database));
        // Expiries are taken from the fake clock's current time: one hour for the access token, 48
        // hours for the refresh token.
        auto session = std::make_shared<CloudSession>(clock, QStringLiteral("access-1"), QStringLiteral("refresh-1"),
                                                      clock.now() + 1h, clock.now() + 48h);
        const Cashier user{QStringLiteral("USR-001"), QStringLiteral("Andi"), QStringLiteral("123456"),
                           QStringLiteral("admin"), true};
        awaitTask(AccountStore(database).saveCashier(user));
        // The device record is read only after saveDeviceLink has been awaited, and the cashier
        // saved above is the user passed in here.
        workspace = std::make_unique<Workspace>(WorkspaceInputs{
            database, CompanyProfile{}, awaitTask(readDeviceRecord(database)), AuthenticatedUser{user, session}, clock,
            folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
        awaitTask(workspace->load());
        workspace->update([](WorkspaceData& data) { data.serverReachable = true; });
        window.resize(1366, 768);
        window.show();
    }

    // Returns the first visible dialog named purchaseOrderDesk under the window, or nullptr; a
    // rejected desk that still exists is hidden, so it is not found.
    QDialog* shownDesk() const
    {
        for (QDialog* dialog : window.findChildren<QDialog*>(QStringLiteral("purchaseOrderDesk"))) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }
};

void BM_PurchaseOrderListFetch(benchmark::State& state)
{
    DeskShop shop;
    qsizetype orders = 0;
    // Each iteration fetches the full list again; the counter keeps the size of the last fetch.
    for (auto _ : state)
        orders = awaitTask(shop.workspace->sync().purchaseOrders()).size();
    state.counters["orders"] = double(orders);
}
BENCHMARK(BM_PurchaseOrderListFetch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_PurchaseOrderDeskOpens(benchmark::State& state)
{
    DeskShop shop;
    int cards = 0;
    for (auto _ : state) {
        // Showing the desk is asynchronous, so the loop below pumps events until the dialog is
        // visible.
        runAction(QStringLiteral("open the desk"),
                  showPurchaseOrderDesk(SellingContext{shop.workspace.get(), &shop.actions, &shop.window}));
        QDialog* desk = nullptr;
        while (!(desk = shop.shownDesk()))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        auto* view = desk->findChild<PurchaseOrderDeskView*>();
        // Grabbing paints the desk, so the first screen of cards is inside the measured span.
        desk->grab();
        cards = view->builtRowCount();
        state.PauseTiming();
        // Closing and then sending the deferred deletions happens outside the timing, so the next
        // open starts without the previous desk's objects.
        desk->reject();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["cards"] = cards;
}
// Ten fixed iterations, each opening a fresh desk.
BENCHMARK(BM_PurchaseOrderDeskOpens)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
