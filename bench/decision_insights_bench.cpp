// The insights page's local analysis on the shop's file of shop_file.h (1,000,000 sales over 100,000 products),
// topped up with recent sales so that the 30 days it reads hold 100,000 sales of about 3 lines: for BRANCH-001
// (localOneBranch) and for every branch (localAllBranches), while a 5 ms timer watches the window's thread
// (late_ms, busy_ms). insightsPageDraw: the page drawing the largest map it shows (19 figures, 25 risks, 10 products,
// 14 days, 20 payment methods, 200 branches); insightsPageRedraw: a redraw with the same map, which keeps its
// charts. exportDialogOpen: the report export dialog of a cashier with 100,000 products (its product list shown),
// and exportFilterSearch: one change of its filter search.

#include "core/fake_clock.h"
#include "data/analytics/analytics_service.h"
#include "data/database/local_database.h"
#include "data/database/sqlite/statement.h"
#include "data/database/sqlite/transaction.h"
#include "data/sync/cloud_session.h"
#include "pages/reports/decision_centre_page.h"
#include "pages/reports/report_export_dialog.h"
#include "shop_file.h"
#include "silent_shell_actions.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"
#include "ui_thread_watch.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The shop file has one sale a minute: 43,200 in 30 days. These bring the 30 days to 100,000.
constexpr int kTopUpSales = 56'800;

// Adds kTopUpSales sales spaced 45 s apart, going back from 30 s before now. The oldest, i =
// 56,799, lies 2,555,985 s back, which is inside the 2,592,000 s of 30 days.
void topUpRecentSales(Connection& connection, Timestamp now)
{
    // All rows go in one transaction, committed only after the last line.
    Transaction transaction(connection);
    // subtotal, total and paid all take ?4, and item_count is fixed at 3 to match the three lines
    // inserted per sale.
    Statement sale(connection, QStringLiteral("INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, "
                                              "subtotal, total, paid, discount, item_count, payment_method, "
                                              "status) VALUES (?1, ?2, ?3, 'USR-001', ?4, ?4, ?4, ?5, 3, ?6, "
                                              "'COMPLETED')"));
    Statement line(connection,
                   QStringLiteral("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price, "
                                  "returned_quantity, unit_cost_at_sale) VALUES (?, ?, 1, 12500, 0, 9000)"));
    const QStringList methods{QStringLiteral("Tunai"), QStringLiteral("QRIS"), QStringLiteral("Kartu")};
    for (int i = 0; i < kTopUpSales; ++i) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const Timestamp when = now - std::chrono::seconds(30 + qint64(i) * 45);
        sale.reset();
        // Every tenth sale goes to the other branch and every seventh carries a 500 discount; i =
        // 0 does both.
        sale.bindAll({id, toIsoLocal(when), i % 10 == 0 ? bench::kShopOtherBranch : bench::kShopBranch, qint64(37'500),
                      qint64(i % 7 == 0 ? 500 : 0), methods.at(i % 3)});
        sale.step();
        for (int l = 0; l < 3; ++l) {
            line.reset();
            // Product index (i × 31 + l × 7) modulo the product count, so sale 1 gets products 31,
            // 38 and 45.
            line.bindAll({id, bench::shopProductId(int((qint64(i) * 31 + l * 7) % bench::kShopProducts))});
            line.step();
        }
    }
    transaction.commit();
}

// The database is opened without a PIN. Member order puts the folder and clock before the objects
// that use them.
struct InsightsLedger {
    TempDataFolder folder;
    FakeClock clock;
    std::unique_ptr<LocalDatabase> database;
    std::unique_ptr<CloudSession> session;
    std::unique_ptr<AnalyticsService> service;

    InsightsLedger()
    {
        bench::placeShopFile(folder, clock.now());
        database = std::make_unique<LocalDatabase>(folder.platform().services, clock);
        // The top-up finishes on the database thread before the session and the analytics service
        // are built.
        awaitTask(database->run([now = clock.now()](Connection& connection) { topUpRecentSales(connection, now); }));
        session = std::make_unique<CloudSession>(clock, QString(), QString(), clock.now(), clock.now());
        service = std::make_unique<AnalyticsService>(*database, *session, clock);
    }
};

InsightsLedger& insightsLedger()
{
    // Shared by localOneBranch and localAllBranches, so the file is placed and topped up once per
    // process.
    static InsightsLedger opened;
    return opened;
}

void measureLocalAnalysis(benchmark::State& state, const QString& branchId)
{
    InsightsLedger& ledger = insightsLedger();
    // A first call outside the timed loop keeps the initial run's cost out of the measurement.
    awaitTask(ledger.service->getLocalDecisionCenter(branchId));
    qint64 late = 0;
    double busy = 0;
    for (auto _ : state) {
        // A fresh watch per iteration; late_ms and busy_ms report the worst iteration, not an
        // average.
        bench::UiThreadWatch watch;
        benchmark::DoNotOptimize(awaitTask(ledger.service->getLocalDecisionCenter(branchId)).size());
        watch.stop();
        late = std::max(late, watch.lateMs());
        busy = std::max(busy, watch.busyMs());
    }
    state.counters["late_ms"] = double(late);
    state.counters["busy_ms"] = busy;
}

void localOneBranch(benchmark::State& state)
{
    measureLocalAnalysis(state, bench::kShopBranch);
}

void localAllBranches(benchmark::State& state)
{
    measureLocalAnalysis(state, QString());
}

// variant shifts the scorecard and trend values so successive draws get different data. Sizes: 19
// scorecard figures, 5 actions, 25 risks, 10 products, 14 days, 20 methods, 200 branches.
Json largestInsightMap(int variant)
{
    Json scorecard = Json::object();
    for (const char* key : {"transactions", "revenue", "average_ticket", "discounts", "voids", "void_rate",
                            "tracked_skus", "out_of_stock", "low_stock", "inventory_cost_value",
                            "inventory_retail_value", "gross_profit", "operating_expenses", "net_operating_profit",
                            "gross_margin", "revenue_growth", "receivables", "payables", "cash_on_hand"})
        scorecard[key] = 1234567 + variant;
    Json actions = Json::array();
    Json risks = Json::array();
    Json products = Json::array();
    Json trend = Json::array();
    Json methods = Json::array();
    Json branches = Json::array();
    for (int i = 0; i < 5; ++i)
        actions.push_back({{"severity", "HIGH"}, {"title", "Stok menipis"}, {"nextStep", "Pesan ulang"}});
    for (int i = 0; i < 25; ++i)
        risks.push_back({{"product_name", "Produk"}, {"branch_id", "BR-1"}, {"quantity", i}});
    for (int i = 0; i < 10; ++i)
        products.push_back({{"product_name", "Produk"}, {"total_sold", 10 - i}, {"total_revenue", 1000 * i}});
    for (int i = 0; i < 14; ++i)
        trend.push_back({{"date", "2024-03-01"}, {"revenue", 100000 * i + variant}});
    for (int i = 0; i < 20; ++i)
        methods.push_back({{"payment_method", "Metode " + std::to_string(i)}, {"total_amount", 5000 * i}});
    for (int i = 0; i < 200; ++i)
        branches.push_back({{"branch_id", "BR-" + std::to_string(i)}, {"transactions", i}, {"revenue", i * 1000}});
    return Json{{"scorecard", scorecard},       {"recommendedActions", actions}, {"inventoryRisks", risks},
                {"topProducts", products},      {"salesTrend", trend},           {"paymentMethods", methods},
                {"branchPerformance", branches}};
}

struct InsightsPage {
    TempDataFolder folder;
    FakeClock clock;
    // Declared after folder and clock, which it reads when it is initialised.
    LocalDatabase database{folder.platform().services, clock};
    std::shared_ptr<CloudSession> session =
        std::make_shared<CloudSession>(clock, QString(), QString(), clock.now(), clock.now());
    std::unique_ptr<Workspace> workspace;
    bench::SilentShellActions actions;
    std::unique_ptr<DecisionCentrePage> page;

    InsightsPage()
    {
        const Cashier user{QStringLiteral("USR-001"), QStringLiteral("Andi"), {}, QStringLiteral("Pemilik"), true};
        // The user is built with a true final flag and Pemilik as its role, and the two trailing
        // callbacks do nothing.
        workspace = std::make_unique<Workspace>(
            WorkspaceInputs{database, CompanyProfile{}, DeviceRecord{}, AuthenticatedUser{user, session}, clock,
                            folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
        page = std::make_unique<DecisionCentrePage>(*workspace, actions);
        // A fixed 1366×768 size keeps layout work the same in every run.
        page->resize(1366, 768);
        page->show();
    }

    void draw(const Json& insights)
    {
        workspace->update([&insights](WorkspaceData& data) { data.decisionInsights = insights; });
        // Flushing posted layout requests lets the new data lay out before grab paints the page
        // into a pixmap, so both steps fall inside the measured time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        page->grab();
    }
};

void insightsPageDraw(benchmark::State& state)
{
    InsightsPage fixture;
    int variant = 0;
    for (auto _ : state)
        fixture.draw(largestInsightMap(++variant));
}

void insightsPageRedraw(benchmark::State& state)
{
    InsightsPage fixture;
    const Json map = largestInsightMap(0);
    // One draw before the loop, so the loop measures only redraws with an unchanged map.
    fixture.draw(map);
    for (auto _ : state)
        fixture.draw(map);
}

// A cashier's five-day report whose productIds filter lists count id and name pairs, such as P id
// 7 named "Produk 7".
ReportExportDialogInputs cashierWithProducts(int count)
{
    ReportExportDialogInputs inputs;
    inputs.branchLabel = QStringLiteral("Cabang Utama");
    inputs.start = QDate(2024, 3, 1);
    inputs.end = QDate(2024, 3, 5);
    inputs.cashier = true;
    QList<std::pair<QString, QString>> products;
    products.reserve(count);
    for (int i = 0; i < count; ++i)
        products.append({bench::shopProductId(i), QStringLiteral("Produk %1").arg(i)});
    inputs.filterOptions.insert(QStringLiteral("productIds"), products);
    return inputs;
}

void exportDialogOpen(benchmark::State& state)
{
    QWidget window;
    window.resize(1366, 768);
    window.show();
    const ReportExportDialogInputs inputs = cashierWithProducts(bench::kShopProducts);
    for (auto _ : state) {
        // The dialog is built inside the loop, so the time includes filling its 100,000-entry
        // product list.
        ReportExportDialog dialog(&window, inputs);
        dialog.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        dialog.grab();
    }
}

void exportFilterSearch(benchmark::State& state)
{
    QWidget window;
    window.resize(1366, 768);
    window.show();
    ReportExportDialog dialog(&window, cashierWithProducts(bench::kShopProducts));
    dialog.show();
    // The search field is found by object name; the loop uses it as found.
    auto* search = dialog.findChild<QLineEdit*>(QStringLiteral("filterSearch"));
    int round = 0;
    for (auto _ : state) {
        // Alternating the text makes every iteration a real change of the filter: round 1 searches
        // "produk 12" and round 2 "produk 99".
        search->setText(++round % 2 == 0 ? QStringLiteral("produk 99") : QStringLiteral("produk 12"));
        dialog.grab();
    }
}

}  // namespace

// Iteration counts are fixed because each run reads the large shared file.
BENCHMARK(localOneBranch)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(localAllBranches)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(insightsPageDraw)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(insightsPageRedraw)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(exportDialogOpen)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(exportFilterSearch)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
