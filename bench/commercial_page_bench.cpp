// The commercial page of a large shop: 20,000 loyalty accounts and 50,000 inventory batches on the fake central
// server (over TLS on loopback), with price rules, promotions and reservations empty. Measured:
// - the page load from the call until the lists are on screen (the five reads, the batch cache replaced, the
//   loyalty states stored in one transaction, the display rows made), with "after reads" the part that follows
//   the last answer, and the window's 5 ms timer's worst lateness while it runs;
// - a switch between the loyalty and the batch tab, drawn;
// - a redraw of the batch list scrolled to its middle.

#include "core/fake_clock.h"
#include "core/json.h"
#include "data/database/account_store.h"
#include "data/database/device_record.h"
#include "data/database/local_database.h"
#include "data/database/settings_store.h"
#include "data/sync/cloud_session.h"
#include "pages/commercial/commercial_management_page.h"
#include "support/await_task.h"
#include "support/fake_central_server.h"
#include "support/temp_data_folder.h"
#include "ui_thread_watch.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QTabBar>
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

constexpr int kAccounts = 20'000;
constexpr int kBatches = 50'000;

class QuietActions final : public ShellActions {
public:
    void notify(const QString&) override {}
    void openPage(int) override {}
    QCoro::Task<> reload() override { co_return; }
    QCoro::Task<bool> formDialog(QString, QList<QWidget*>, FormCheck) override { co_return false; }
    QCoro::Task<std::optional<QString>> reasonDialog(QString) override { co_return std::nullopt; }
};

QByteArray accounts()
{
    Json list = Json::array();
    for (int i = 0; i < kAccounts; ++i)
        list.push_back(Json{{"customer_id", "CUST-" + std::to_string(i)},
                            {"customer_name", "Pelanggan " + std::to_string(i)},
                            {"phone", "0812" + std::to_string(1000000 + i)},
                            {"tier", i % 7 == 0 ? "GOLD" : "BRONZE"},
                            {"balance", (i * 37) % 12000},
                            {"loyalty_consent", i % 3 != 0}});
    return toJsonBytes(list);
}

QByteArray batches()
{
    Json list = Json::array();
    for (int i = 0; i < kBatches; ++i)
        list.push_back(Json{{"id", "BATCH-" + std::to_string(i)},
                            {"branch_id", "BRANCH-001"},
                            {"branch_name", "Pusat"},
                            {"product_id", "P-" + std::to_string(i % 900)},
                            {"product_name", "Produk " + std::to_string(i % 900)},
                            {"batch_number", "LOT-" + std::to_string(i)},
                            {"quantity", (i % 40) + 0.5},
                            {"received_at", "2025-03-01T10:00:00"},
                            {"expires_at", i % 5 == 0 ? "2025-04-01" : "2027-01-01"}});
    return toJsonBytes(list);
}

struct Shop {
    FakeCentralServer server;
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    std::unique_ptr<Workspace> workspace;
    QuietActions actions;
    QWidget window;
    CommercialManagementPage* page = nullptr;

    Shop()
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
        server.script("GET", QStringLiteral("/api/v1/commercial/loyalty/accounts"), FakeAnswer::json(200, accounts()));
        server.script("GET", QStringLiteral("/api/v1/commercial/inventory-batches"), FakeAnswer::json(200, batches()));
        for (const char* path :
             {"/api/v1/commercial/promotions", "/api/v1/commercial/promotions/reservations", "/api/v1/pricing/rules"})
            server.script("GET", QString::fromUtf8(path), FakeAnswer::json(200, "[]"));
        window.resize(1366, 768);
        new QVBoxLayout(&window);
        window.show();
        page = new CommercialManagementPage(*workspace, actions);
        window.layout()->addWidget(page);
        waitForLoad();
    }

    void waitForLoad()
    {
        while (page->state().loading)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
};

void BM_CommercialPageLoad(benchmark::State& state)
{
    Shop shop;
    qint64 worstLateMs = 0;
    qint64 afterReadsMs = 0;
    for (auto _ : state) {
        bench::UiThreadWatch watch;
        const qsizetype answered = shop.server.requests().size() + 5;
        QElapsedTimer afterReads;
        runAction(QStringLiteral("load"), shop.page->load());
        while (shop.page->state().loading) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            if (!afterReads.isValid() && shop.server.requests().size() >= answered)
                afterReads.start();
        }
        afterReadsMs = std::max(afterReadsMs, afterReads.isValid() ? afterReads.elapsed() : 0);
        watch.stop();
        worstLateMs = std::max(worstLateMs, watch.lateMs());
    }
    state.counters["accounts"] = double(shop.page->state().loyaltyAccounts.size());
    state.counters["batches"] = double(shop.page->state().batches.size());
    state.counters["worst_timer_late_ms"] = double(worstLateMs);
    state.counters["after_last_request_ms"] = double(afterReadsMs);
}
BENCHMARK(BM_CommercialPageLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_CommercialTabSwitch(benchmark::State& state)
{
    Shop shop;
    auto* tabs = shop.page->findChild<QTabBar*>(QStringLiteral("commercialTabs"));
    int tab = 0;
    for (auto _ : state) {
        tab = tab == 0 ? 4 : 0;
        tabs->setCurrentIndex(tab);
        shop.window.repaint();
    }
}
BENCHMARK(BM_CommercialTabSwitch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

void BM_CommercialBatchListRedraw(benchmark::State& state)
{
    Shop shop;
    shop.page->findChild<QTabBar*>(QStringLiteral("commercialTabs"))->setCurrentIndex(4);
    auto* list = shop.page->findChild<QListView*>(QStringLiteral("batchList"));
    list->scrollTo(list->model()->index(kBatches / 2, 0));
    for (auto _ : state)
        list->viewport()->repaint();
}
BENCHMARK(BM_CommercialBatchListRedraw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

}  // namespace
