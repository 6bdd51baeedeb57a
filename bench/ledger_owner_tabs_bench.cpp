// The general ledger, tax and owner tabs of the financial page. Measured:
// - the local trial balance of a period with 100,000 local journals over 200 accounts (one grouped pass over
//   idx_ledger_journals_branch_time), in milliseconds;
// - scrolling a trial balance of 5,000 rows from its top to its end a screen at a time, the worst frame;
// - switching among the overview, ledger, card fee, tax and control tabs after a load (the loaded page drawn once, as
//   the user saw it), the worst redraw of the whole window;
// - the control tab's product pictures over 20 reloads: how many files were decoded (each once, off the window's
//   thread) and the window timer's worst lateness meanwhile.

#include "financial_page_shop.h"

#include "data/database/finance_store.h"
#include "data/database/sqlite/connection.h"
#include "data/database/sqlite/transaction.h"
#include "pages/commercial/commercial_cards.h"
#include "pages/financial/control_tab.h"
#include "pages/financial/finance_product_photos.h"
#include "pages/financial/general_ledger_tab.h"
#include "ui_thread_watch.h"

#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace tessaly;
using namespace tessaly::testing;
using namespace tessaly::bench;

namespace {

constexpr int kJournals = 100'000;
constexpr int kAccounts = 200;
constexpr int kTrialRows = 5'000;
constexpr int kPictures = 10;

void fillJournals(LocalDatabase& database)
{
    awaitTask(database.run([](Connection& connection) {
        Transaction transaction(connection);
        for (int account = 0; account < kAccounts; ++account) {
            connection.execute(QStringLiteral("INSERT INTO ledger_accounts (id, code, name, type) VALUES (?, ?, ?, ?)"),
                               {QStringLiteral("ACC-%1").arg(account), QString::number(1000 + account),
                                QStringLiteral("Akun %1").arg(account), QStringLiteral("ASSET")});
        }
        for (int i = 0; i < kJournals; ++i) {
            connection.execute(
                QStringLiteral(
                    "INSERT INTO ledger_journals (id, occurred_at, branch_id, reference_type, reference_id, "
                    "debit_account, credit_account, amount, actor_id) VALUES (?, ?, ?, 'MANUAL', ?, ?, ?, ?, "
                    "'USR-001')"),
                {QStringLiteral("J-%1").arg(i),
                 QStringLiteral("2023-11-%1T10:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                 i % 10 == 0 ? QStringLiteral("BRANCH-002") : QStringLiteral("BRANCH-001"), QString::number(i),
                 QStringLiteral("ACC-%1").arg(i % kAccounts), QStringLiteral("ACC-%1").arg((i * 7 + 3) % kAccounts),
                 qint64(1000 + i % 5000)});
        }
        transaction.commit();
    }));
}

void BM_LocalTrialBalance(benchmark::State& state)
{
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database(folder.platform().services, clock);
    fillJournals(database);
    FinanceStore finance = database.finance();
    qsizetype rows = 0;
    for (auto _ : state) {
        rows = awaitTask(finance.localTrialBalance(QStringLiteral("BRANCH-001"), QStringLiteral("2023-11-30T23:59:59"),
                                                   QStringLiteral("2023-11-01")))
                   .size();
    }
    state.counters["accounts"] = double(rows);
}
BENCHMARK(BM_LocalTrialBalance)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

QByteArray trialBalanceOf(int count)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        list.push_back(Json{{"id", "ACC-" + std::to_string(i)},
                            {"code", std::to_string(10000 + i)},
                            {"name", "Akun " + std::to_string(i)},
                            {"account_type", "ASSET"},
                            {"debit", 1000 * i},
                            {"credit", 500 * i},
                            {"balance", 500 * i}});
    }
    return toJsonBytes(list);
}

void BM_TrialBalanceScroll(benchmark::State& state)
{
    FinancialPageShop shop;
    shop.server.script("GET", QStringLiteral("/api/v1/financial/ledger/trial-balance"),
                       FakeAnswer::json(200, trialBalanceOf(kTrialRows)));
    shop.showPage();
    runUntilDone(shop.page->load());
    shop.page->setCurrentTab(5);
    QListView* view = shop.page->findChild<GeneralLedgerTab*>()->trialBalance()->view();
    double worstMs = 0;
    int frames = 0;
    for (auto _ : state) {
        QScrollBar* bar = view->verticalScrollBar();
        for (int at = 0; at <= bar->maximum(); at += view->viewport()->height()) {
            bar->setValue(at);
            QElapsedTimer drawing;
            drawing.start();
            benchmark::DoNotOptimize(view->viewport()->grab());
            worstMs = std::max(worstMs, drawing.nsecsElapsed() / 1e6);
            ++frames;
        }
    }
    state.counters["rows"] = double(view->model()->rowCount());
    state.counters["frames"] = double(frames);
    state.counters["worst_frame_ms"] = worstMs;
}
BENCHMARK(BM_TrialBalanceScroll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_TabSwitchRedraw(benchmark::State& state)
{
    FinancialPageShop shop;
    shop.server.script("GET", QStringLiteral("/api/v1/financial/ledger/trial-balance"),
                       FakeAnswer::json(200, trialBalanceOf(kTrialRows)));
    shop.showPage();
    runUntilDone(shop.page->load());
    // The window draws into a back buffer it keeps; a fresh 4 MB picture per switch would time its page faults.
    QPixmap backBuffer(shop.window.size());
    shop.window.render(&backBuffer);
    double worstMs = 0;
    for (auto _ : state) {
        for (const int tab : {0, 5, 6, 7, 9}) {
            QElapsedTimer switching;
            switching.start();
            shop.page->setCurrentTab(tab);
            shop.window.render(&backBuffer);
            worstMs = std::max(worstMs, switching.nsecsElapsed() / 1e6);
        }
    }
    state.counters["worst_switch_ms"] = worstMs;
}
BENCHMARK(BM_TabSwitchRedraw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ControlTabPictures(benchmark::State& state)
{
    QTemporaryDir pictures;
    FinancialPageShop shop;
    QList<Product> products;
    Json summary = Json::array();
    for (int i = 0; i < kPictures; ++i) {
        Product product;
        product.id = QStringLiteral("P%1").arg(i);
        product.name = QStringLiteral("Produk %1").arg(i);
        product.imagePath = pictures.filePath(QStringLiteral("p%1.jpg").arg(i));
        QImage photo(1600, 1200, QImage::Format_RGB32);
        photo.fill(QColor::fromHsv(i * 30, 200, 200));
        photo.save(product.imagePath);
        products.append(product);
        summary.push_back(Json{{"product_id", product.id.toStdString()},
                               {"name", product.name.toStdString()},
                               {"quantity", 10 - i},
                               {"revenue", 100000}});
    }
    shop.workspace->update([&products](WorkspaceData& data) { data.productList = products; });
    shop.server.script("GET", QStringLiteral("/api/v1/operations/owner-dashboard"),
                       FakeAnswer::json(200, toJsonBytes(Json{{"product_summary", summary}})));
    shop.showPage();
    shop.page->setCurrentTab(9);
    auto* control = shop.page->findChild<ControlTab*>();
    // Drawn by itself: in the tab the list lies below the fold, and a picture is asked for when its row is drawn.
    QWidget* bestSellers = control->findChild<QListView*>(QStringLiteral("controlBestSellers"))->viewport();
    qint64 worstLateMs = 0;
    for (auto _ : state) {
        UiThreadWatch watch;
        for (int reload = 0; reload < 20; ++reload) {
            runUntilDone(shop.page->load());
            // The list lays out its new rows on the next turn of the event loop.
            QCoreApplication::processEvents();
            benchmark::DoNotOptimize(bestSellers->grab());
        }
        while (control->photos()->decodedCount() < kPictures)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        watch.stop();
        worstLateMs = std::max(worstLateMs, watch.lateMs());
    }
    state.counters["files"] = kPictures;
    state.counters["decoded"] = control->photos()->decodedCount();
    state.counters["worst_timer_late_ms"] = double(worstLateMs);
}
BENCHMARK(BM_ControlTabPictures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
