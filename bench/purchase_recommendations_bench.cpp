// Offline purchase recommendations over 100,000 products, of which 20,000 (every fifth) are at or below their
// minimum stock. offlineRows: the device's recommendation rows made from the product list alone. dialogOpens: from
// the call until the dialog is shown with its first screen of cards painted at 1366 × 768 (the pending count read,
// the rows made, the list built); the dialog is closed outside the measured span. Target: under 300 ms.

#include "core/async.h"
#include "core/fake_clock.h"
#include "data/database/account_store.h"
#include "data/database/device_record.h"
#include "data/database/local_database.h"
#include "data/sync/cloud_session.h"
#include "pages/purchasing_stock/purchase_recommendation_rules.h"
#include "pages/purchasing_stock/purchase_recommendations.h"
#include "silent_shell_actions.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDialog>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Times the offline purchase recommendations over a generated catalogue, both the bare row making
// and the whole dialog opening. benchProducts builds the product list once and shares it with both
// benchmarks. RecommendationShop prepares a loaded, offline workspace and a shown window.
// BM_OfflineRecommendationsOpen then opens the dialog through the shell action, waits for it to be
// visible and painted, and closes it untimed.
constexpr int kProducts = 100'000;
// Products whose index is a multiple of this are made low-stock, so 100,000 / 5 gives 20,000 such
// rows.
constexpr int kEveryLowStock = 5;

const QList<Product>& benchProducts()
{
    // Built once on first call and kept for the process; both benchmarks read this same list.
    static const QList<Product> list = [] {
        const QStringList units{"pcs", "kg", "liter", "pack"};
        QList<Product> made;
        made.reserve(kProducts);
        for (int i = 0; i < kProducts; ++i) {
            Product product;
            // Zero-padded to six digits, e.g. i = 42 gives "P-000042".
            product.id = QStringLiteral("P-%1").arg(i, 6, 10, QLatin1Char('0'));
            product.name = QStringLiteral("Barang Kebutuhan %1").arg(i);
            product.unit = units.at(i % units.size());
            product.cost = 1000 + 7 * i;
            product.minStock = 5 + i % 20;
            // Low-stock products get stock i % 5, which is 0 for them, always at or below minStock
            // (at least 5). Others sit above it, e.g. i = 7: minStock 12, stock 12 + 1 + 7 = 20.
            product.stock = i % kEveryLowStock == 0 ? i % 5 : product.minStock + 1 + i % 30;
            made.append(product);
        }
        return made;
    }();
    return list;
}

struct RecommendationShop {
    TempDataFolder folder;
    FakeClock clock;
    // Members initialise in declaration order, so folder and clock exist before the database uses
    // them.
    LocalDatabase database{folder.platform().services, clock};
    std::unique_ptr<Workspace> workspace;
    bench::SilentShellActions actions;
    QWidget window;

    RecommendationShop()
    {
        const Cashier user{QStringLiteral("USR-001"), QStringLiteral("Andi"), QStringLiteral("123456"),
                           QStringLiteral("admin"), true};
        // The cashier is stored before the workspace is built around it.
        awaitTask(AccountStore(database).saveCashier(user));
        auto session = std::make_shared<CloudSession>(clock, QString(), QString(), clock.now(), clock.now());
        workspace = std::make_unique<Workspace>(WorkspaceInputs{
            database, CompanyProfile{}, awaitTask(readDeviceRecord(database)), AuthenticatedUser{user, session}, clock,
            folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
        awaitTask(workspace->load());
        workspace->update([](WorkspaceData& data) {
            data.productList = benchProducts();
            // Marks the server unreachable so the dialog takes the offline path.
            data.serverReachable = false;
        });
        // Shown at 1366 × 768 so the dialog's first screen is painted at that size.
        window.resize(1366, 768);
        window.show();
    }

    QDialog* shownDialog() const
    {
        // Only visible dialogs count, so a closed one still among the children is skipped.
        for (QDialog* dialog : window.findChildren<QDialog*>(QStringLiteral("purchaseRecommendationsDialog"))) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }
};

void BM_OfflineRecommendationRows(benchmark::State& state)
{
    qsizetype rows = 0;
    for (auto _ : state)
        rows = offlinePurchaseRecommendations(benchProducts()).size();
    // Row count of the last run, expected to be the 20,000 low-stock products.
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_OfflineRecommendationRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_OfflineRecommendationsOpen(benchmark::State& state)
{
    RecommendationShop shop;
    for (auto _ : state) {
        runAction(QStringLiteral("open the recommendations"),
                  showPurchaseRecommendations(SellingContext{shop.workspace.get(), &shop.actions, &shop.window}));
        QDialog* dialog = nullptr;
        // Blocks on the event loop until the asynchronous action has shown the dialog.
        while (!(dialog = shop.shownDialog()))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Grabbing forces the first screen of cards to paint inside the timed span.
        dialog->grab();
        state.PauseTiming();
        dialog->reject();
        QCoreApplication::processEvents();
        // Flushes pending deferred deletions so objects released on close are gone before the next
        // run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OfflineRecommendationsOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
