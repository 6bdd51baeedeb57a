// The commercial page of a large shop: 20,000 loyalty accounts and 50,000 inventory batches on the fake central
// server (over TLS on loopback), with price rules, promotions and reservations empty. Measured:
// - the page load from the call until the lists are on screen (the five reads, the batch cache replaced, the
//   loyalty states stored in one transaction, the display rows made), with "after reads" the part that follows
//   the last answer, and the window's 5 ms timer's worst lateness while it runs;
// - a switch between the loyalty and the batch tab, drawn;
// - a redraw of the batch list scrolled to its middle.
// And with 100,000 products in the window's list, 20,000 price rules and 2,000 promotions on the server:
// - the opening of the promotion editor and of the new-rule dialog, until shown;
// - one keystroke in the promotion editor's product chooser, until its suggestions are shown;
// - a redraw of the price-rule and the promotion list scrolled to their middle.

#include "core/fake_clock.h"
#include "core/json.h"
#include "data/database/account_store.h"
#include "data/database/device_record.h"
#include "data/database/local_database.h"
#include "data/database/settings_store.h"
#include "data/sync/cloud_session.h"
#include "fake_server_thread.h"
#include "pages/commercial/commercial_management_page.h"
#include "pages/commercial/price_rules_tab.h"
#include "pages/commercial/promotions_tab.h"
#include "silent_shell_actions.h"
#include "support/await_task.h"
#include "support/fake_central_server.h"
#include "support/temp_data_folder.h"
#include "ui_thread_watch.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// Rows in the loyalty list the server returns for the loyalty-and-batch shop.
constexpr int kAccounts = 20'000;
// Rows in the batch list; the batch-list redraw scrolls to row kBatches / 2 = 25,000.
constexpr int kBatches = 50'000;
// Products put into the workspace's shared list for the catalogue shop only.
constexpr int kProducts = 100'000;
// Price rules for the catalogue shop; with product ids i × 5, the last, 19,999, names P-99995,
// still within kProducts.
constexpr int kPriceRules = 20'000;
constexpr int kPromotions = 2'000;

// Every seventh account is GOLD and every third has loyalty_consent false. Balance is (i × 37) mod
// 12000, e.g. i = 100 gives 3700.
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

// Batches cycle over 900 products, about 55 to 56 batches each. Every fifth expires 2025-04-01 and
// the rest 2027-01-01. Quantities end in .5, so none is whole.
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

// Prices repeat after 50,000 products. The barcode adds 1,000,000 to the number, e.g. product 5
// gets "8991000005".
QList<Product> products()
{
    QList<Product> list;
    list.reserve(kProducts);
    for (int i = 0; i < kProducts; ++i) {
        Product product;
        product.id = QStringLiteral("P-%1").arg(i);
        product.name = QStringLiteral("Produk %1 Kemasan %2").arg(i).arg(i % 17);
        product.barcode = QStringLiteral("899%1").arg(1000000 + i);
        product.price = 1000 + i % 50000;
        list.append(product);
    }
    return list;
}

// Every third rule is PENDING, the rest APPROVED.
QByteArray priceRules()
{
    Json list = Json::array();
    for (int i = 0; i < kPriceRules; ++i)
        list.push_back(Json{{"id", "RULE-" + std::to_string(i)},
                            {"productId", "P-" + std::to_string(i * 5)},
                            {"product_name", "Produk " + std::to_string(i * 5)},
                            {"unitPrice", 1000 + i},
                            {"minimumQuantity", 1 + i % 12},
                            {"validFrom", "2025-04-30T17:00:00.000Z"},
                            {"validUntil", "2026-05-31T17:00:00.000Z"},
                            {"status", i % 3 == 0 ? "PENDING" : "APPROVED"}});
    return toJsonBytes(list);
}

// Every fourth promotion is inactive. ruleJson is a JSON text inside a string, not a nested
// object.
QByteArray promotions()
{
    Json list = Json::array();
    for (int i = 0; i < kPromotions; ++i)
        list.push_back(Json{{"id", "PROMO-" + std::to_string(i)},
                            {"name", "Promo " + std::to_string(i)},
                            {"active", i % 4 != 0},
                            {"startAt", "2025-03-01T17:00:00.000Z"},
                            {"endAt", "2099-01-01T17:00:00.000Z"},
                            {"usageCount", i % 9},
                            {"ruleJson", "{\"type\":\"PERCENTAGE\",\"minimumSpend\":50000,\"discountPercent\":10}"}});
    return toJsonBytes(list);
}

// What the server and the window hold: the loyalty and batch lists, or the catalogue with its rules.
enum class ShopData { LoyaltyAndBatches, Catalogue };

// Scripts the server's lists and counts the requests it receives, on the server's own thread.
void scriptShop(FakeCentralServer& server, ShopData data, std::atomic<qsizetype>& received)
{
    // The shop not chosen gets empty lists on the same paths, so every load still makes the same
    // five requests.
    const bool catalogue = data == ShopData::Catalogue;
    const auto list = [&server](const char* path, const QByteArray& rows) {
        server.script("GET", QString::fromUtf8(path), FakeAnswer::json(200, rows));
    };
    list("/api/v1/commercial/loyalty/accounts", catalogue ? "[]" : accounts());
    list("/api/v1/commercial/inventory-batches", catalogue ? "[]" : batches());
    list("/api/v1/commercial/promotions", catalogue ? promotions() : "[]");
    list("/api/v1/pricing/rules", catalogue ? priceRules() : "[]");
    list("/api/v1/commercial/promotions/reservations", "[]");
    // The server is the slot's context object, so the count is raised on the server's thread while
    // the benchmarks read it on the main thread; hence the atomic.
    QObject::connect(&server, &FakeCentralServer::requestReceived, &server, [&received] { ++received; });
}

// Members are built top to bottom and destroyed in reverse. requestsReceived exists before host's
// script captures it, database after folder and clock it is made from, and window with its page
// goes before the workspace and actions the page holds.
struct Shop {
    std::atomic<qsizetype> requestsReceived = 0;
    bench::FakeServerThread host;
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    std::unique_ptr<Workspace> workspace;
    bench::SilentShellActions actions;
    QWidget window;
    CommercialManagementPage* page = nullptr;

    explicit Shop(ShopData data = ShopData::LoyaltyAndBatches)
        : host([this, data](FakeCentralServer& server) { scriptShop(server, data, requestsReceived); })
    {
        // The server URL and device link are saved before readDeviceRecord runs in the workspace's
        // inputs below.
        awaitTask(SettingsStore(database).saveServerUrl(host.server().baseUrl().toString()));
        awaitTask(saveDeviceLink(database));
        auto session = std::make_shared<CloudSession>(clock, QStringLiteral("access-1"), QStringLiteral("refresh-1"),
                                                      clock.now() + 1h, clock.now() + 48h);
        const Cashier user{QStringLiteral("USR-001"), QStringLiteral("Andi"), QStringLiteral("123456"),
                           QStringLiteral("Pemilik"), true};
        awaitTask(AccountStore(database).saveCashier(user));
        workspace = std::make_unique<Workspace>(WorkspaceInputs{
            database, CompanyProfile{}, awaitTask(readDeviceRecord(database)), AuthenticatedUser{user, session}, clock,
            folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
        // Set before the page is made, so the page is built over all 100,000 products.
        if (data == ShopData::Catalogue)
            workspace->update([](WorkspaceData& shared) { shared.productList = products(); });
        window.resize(1366, 768);
        // The layout belongs to the window and is reached later through window.layout().
        new QVBoxLayout(&window);
        window.show();
        // Made without a parent; addWidget puts it under the window, which then deletes it.
        page = new CommercialManagementPage(*workspace, actions);
        window.layout()->addWidget(page);
        // Construction only returns once the page's first load has finished, so no benchmark times
        // it.
        waitForLoad();
    }

    void waitForLoad()
    {
        // Blocks until events arrive and loops until both flags clear; if either never clears,
        // this never returns.
        while (page->state().loading || page->state().promotionsLoading)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // Returns the first visible dialog with that object name. Rejected dialogs still awaiting
    // deletion are hidden, so they are skipped.
    QDialog* shown(const QString& name)
    {
        for (QDialog* dialog : window.findChildren<QDialog*>(name)) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    // Presses the button and waits until the dialog shows.
    QDialog* open(QPushButton* button, const QString& name)
    {
        // Polls in slices of at most 5 ms until the named dialog becomes visible.
        button->click();
        QDialog* dialog = nullptr;
        while (!(dialog = shown(name)))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return dialog;
    }

    void close(QDialog* dialog)
    {
        // Deferred deletions are delivered right away, so dialogs from earlier iterations don't
        // pile up under the window.
        dialog->reject();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

void BM_CommercialPageLoad(benchmark::State& state)
{
    Shop shop;
    qint64 worstLateMs = 0;
    qint64 afterReadsMs = 0;
    for (auto _ : state) {
        bench::UiThreadWatch watch;
        // Each load makes five requests, so the target is the count so far plus five. Right after
        // construction, 5 received gives a target of 10.
        const qsizetype answered = shop.requestsReceived + 5;
        QElapsedTimer afterReads;
        runAction(QStringLiteral("load"), shop.page->load());
        while (shop.page->state().loading) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            // The timer starts on the first event-loop turn after the fifth new request is counted
            // and runs until loading ends.
            if (!afterReads.isValid() && shop.requestsReceived >= answered)
                afterReads.start();
        }
        // Keeps the worst run. A run that finishes before the count is seen adds 0.
        afterReadsMs = std::max(afterReadsMs, afterReads.isValid() ? afterReads.elapsed() : 0);
        watch.stop();
        worstLateMs = std::max(worstLateMs, watch.lateMs());
    }
    // Read after the last run, these sizes show every row arrived.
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
        // Alternates tab 0 and tab 4, the batch tab the batch-list redraw uses.
        tab = tab == 0 ? 4 : 0;
        tabs->setCurrentIndex(tab);
        // repaint draws at once, so the drawing falls inside the iteration.
        shop.window.repaint();
    }
}
BENCHMARK(BM_CommercialTabSwitch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

void BM_CommercialBatchListRedraw(benchmark::State& state)
{
    Shop shop;
    shop.page->findChild<QTabBar*>(QStringLiteral("commercialTabs"))->setCurrentIndex(4);
    auto* list = shop.page->findChild<QListView*>(QStringLiteral("batchList"));
    // Row 25,000 is scrolled into view; only the rows visible there are drawn per repaint.
    list->scrollTo(list->model()->index(kBatches / 2, 0));
    for (auto _ : state)
        list->viewport()->repaint();
}
BENCHMARK(BM_CommercialBatchListRedraw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

void BM_PromotionEditorOpen(benchmark::State& state)
{
    Shop shop(ShopData::Catalogue);
    QPushButton* add = shop.page->findChild<PromotionsTab*>()->addButton();
    for (auto _ : state) {
        QDialog* editor = shop.open(add, QStringLiteral("promotionEditor"));
        // Closing the dialog is kept out of the timing, so each iteration times the button press
        // until the dialog shows.
        state.PauseTiming();
        shop.close(editor);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PromotionEditorOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_PriceRuleDialogOpen(benchmark::State& state)
{
    Shop shop(ShopData::Catalogue);
    QPushButton* add = shop.page->findChild<PriceRulesTab*>()->addButton();
    for (auto _ : state) {
        QDialog* dialog = shop.open(add, QStringLiteral("priceRuleDialog"));
        state.PauseTiming();
        shop.close(dialog);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PriceRuleDialogOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// One typed character in the chooser of the promotion product, alternating between a narrow and a wide match.
void BM_ProductChooserKeystroke(benchmark::State& state)
{
    Shop shop(ShopData::Catalogue);
    QDialog* editor = shop.open(shop.page->findChild<PromotionsTab*>()->addButton(), QStringLiteral("promotionEditor"));
    // promotionProductInput is looked up only after promotionType is set to index 2.
    editor->findChild<QComboBox*>(QStringLiteral("promotionType"))->setCurrentIndex(2);
    auto* line = editor->findChild<QLineEdit*>(QStringLiteral("promotionProductInput"));
    line->setFocus();
    // Typed before the runs, so each iteration is one key. Of the names, 11,111 begin with "Produk
    // 4" and 1,111 with "Produk 49".
    QTest::keyClicks(line, QStringLiteral("Produk 4"));
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        if (narrow)
            QTest::keyClick(line, Qt::Key_9);
        else
            QTest::keyClick(line, Qt::Key_Backspace);
        // Lets queued work from the key run inside the iteration.
        QCoreApplication::processEvents();
    }
    shop.close(editor);
}
BENCHMARK(BM_ProductChooserKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

// Scrolls the named list on the given tab to its middle row and repaints it; the row counter shows
// how many rows the list holds.
void redrawMiddle(benchmark::State& state, int tab, const QString& listName)
{
    Shop shop(ShopData::Catalogue);
    shop.page->findChild<QTabBar*>(QStringLiteral("commercialTabs"))->setCurrentIndex(tab);
    auto* list = shop.page->findChild<QListView*>(listName);
    list->scrollTo(list->model()->index(list->model()->rowCount() / 2, 0));
    for (auto _ : state)
        list->viewport()->repaint();
    state.counters["rows"] = double(list->model()->rowCount());
}

void BM_PriceRuleListRedraw(benchmark::State& state)
{
    // Tab 2 holds the price-rule list.
    redrawMiddle(state, 2, QStringLiteral("priceRuleList"));
}
BENCHMARK(BM_PriceRuleListRedraw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

void BM_PromotionListRedraw(benchmark::State& state)
{
    // Tab 1 holds the promotion list.
    redrawMiddle(state, 1, QStringLiteral("promotionList"));
}
BENCHMARK(BM_PromotionListRedraw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

}  // namespace
