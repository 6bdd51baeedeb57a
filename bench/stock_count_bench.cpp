// The stock count and the stock card of a shop with 100,000 products ("P-000000".., catalogue names), each stocked in
// BRANCH-001, 200,000 sales of one line each (one a minute back) and 5,000,000 stock movements (one a second back,
// 90 % in BRANCH-001; P-000000 has 100,000 of them, the rest spread evenly). The file is built once per schema
// version into the temporary folder.
// stockCardOfBranch / stockCardOfProduct: the local read behind the stock card (the newest 200 movements).
// countStored: one count recorded (its record, audit row and upload, one transaction with its disk sync).
// reloadAfterCount: a count, then the workspace reload that follows it, while a 5 ms timer watches the window's
// thread (late_ms, busy_ms) and a barcode lookup is asked for right after the reload starts (barcode_ms: until its
// answer).
// stockCardOpening: the stock card dialog with its product selector over the 100,000 products, until it is drawn.
// pendingCountsListed: 10,000 pending counts from the server's answer to the drawn review list: parsed, applied to
// the local records, picked and titled from the product list.

#include "catalogue_products.h"
#include "shop_file.h"
#include "silent_shell_actions.h"
#include "ui_thread_watch.h"

#include "core/async.h"
#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/database/product_store.h"
#include "data/database/stock_store.h"
#include "data/sync/cloud_session.h"
#include "pages/purchasing_stock/stock_card_dialog.h"
#include "pages/purchasing_stock/stock_count_rules.h"
#include "pages/purchasing_stock/stock_list_view.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <memory>

using namespace tessaly;
using namespace tessaly::testing;
using tessaly::bench::detail::step;

namespace {

// The sizes of the stock shop's file; changing any of them changes what the cached file must hold,
// but its name does not change with them.
constexpr int kProducts = 100'000;
constexpr int kSales = 200'000;
constexpr int kMovements = 5'000'000;
constexpr int kBusyProductMovements = 100'000;
constexpr int kPendingCounts = 10'000;
const QString kBranch = QStringLiteral("BRANCH-001");
// The fake clock starts here and the file is filled back from it, so the newest sale and movement
// fall at the clock's start.
const Timestamp kStart = Timestamp(std::chrono::seconds(1'780'000'000));

QString productId(int i)
{
    return QStringLiteral("P-%1").arg(i, 6, 10, QLatin1Char('0'));
}

// Fills a fresh database with the stock shop: products with their BRANCH-001 stock, then the
// sales, then the movements.
void fillStockShop(Connection& connection)
{
    // A large cache (a negative size is in KiB) while filling, so the many index pages stay in
    // memory; it is set back once the fill is committed.
    connection.execute(QStringLiteral("PRAGMA cache_size = -524288"));
    // Every insert goes into this one transaction, committed once at the end, so there is not a
    // disk sync per row.
    Transaction transaction(connection);
    const QList<Product> catalogue = catalogueProducts(kProducts);
    Statement product(connection, QStringLiteral("INSERT INTO products (id, name, price, barcode, stock, category, "
                                                 "cost, unit) VALUES (?, ?, 12500, ?, 0, ?, 9000, ?)"));
    Statement stock(connection, QStringLiteral("INSERT INTO branch_inventory (branch_id, product_id, quantity, "
                                               "updated_at) VALUES (?, ?, 1000, ?)"));
    const QString at = toIsoLocal(kStart);
    for (const Product& item : catalogue) {
        step(product, {item.id, item.name, item.barcode, item.category, item.unit});
        step(stock, {kBranch, item.id, at});
    }
    Statement sale(connection, QStringLiteral("INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, "
                                              "subtotal, total, paid, item_count, payment_method, sync_status, status) "
                                              "VALUES (?1, ?2, ?3, 'USR-001', 12500, 12500, 12500, 1, 'Tunai', "
                                              "'synced', 'COMPLETED')"));
    Statement line(connection,
                   QStringLiteral("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price, "
                                  "returned_quantity, unit_cost_at_sale) VALUES (?, ?, 1, 12500, 0, 9000)"));
    // Sale ids run S-0000000 upward, one a minute back, and each line names product i % kProducts,
    // so each product is sold twice over the 200,000 sales.
    for (int i = 0; i < kSales; ++i) {
        const QString id = QStringLiteral("S-%1").arg(i, 7, 10, QLatin1Char('0'));
        step(sale, {id, toIsoLocal(kStart - std::chrono::minutes(i)), kBranch});
        step(line, {id, productId(i % kProducts)});
    }
    Statement movement(connection, QStringLiteral("INSERT INTO stock_movements (id, occurred_at, product_id, "
                                                  "branch_id, movement_type, quantity, balance_after, reference_id, "
                                                  "note, actor_id) VALUES (?, ?, ?, ?, 'SALE', -1, 999, ?, "
                                                  "'Penjualan', 'USR-001')"));
    // busyEvery is 5,000,000 / 100,000 = 50.
    const int busyEvery = kMovements / kBusyProductMovements;
    for (int i = 0; i < kMovements; ++i) {
        // Every 50th movement goes to P-000000, giving it 100,000 movements; the rest cycle over
        // P-000001..P-099999. For example, i = 49 gives 1 + 49 = P-000050, and since 49 % 10 == 9
        // it is booked to BRANCH-002. A multiple of 50 never ends in 9, so all of P-000000's
        // movements stay in BRANCH-001.
        const int product = i % busyEvery == 0 ? 0 : 1 + i % (kProducts - 1);
        step(movement, {QStringLiteral("M-%1").arg(i, 8, 10, QLatin1Char('0')),
                        toIsoLocal(kStart - std::chrono::seconds(i)), productId(product),
                        i % 10 == 9 ? QStringLiteral("BRANCH-002") : kBranch, QStringLiteral("REF-%1").arg(i)});
    }
    transaction.commit();
    // The cache is set back to 2,000 KiB so the benchmarks read with an ordinary cache. ANALYZE
    // stores statistics for the query planner. The truncating checkpoint moves the write-ahead log
    // into the main file, which is the only file placeCachedFile copies.
    connection.execute(QStringLiteral("PRAGMA cache_size = -2000"));
    connection.execute(QStringLiteral("ANALYZE"));
    connection.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

// Copies the stock shop's file into the folder, building the shared copy first when there is none.
void placeStockShop(TempDataFolder& folder)
{
    // The cached file's name carries the schema version, so a new schema builds a new file, while
    // an older one is reused as long as the version stays the same.
    bench::placeCachedFile(
        folder, QDir::temp().filePath(QStringLiteral("tessaly-bench-stock-v1-schema%1.sqlite").arg(kSchemaVersion)),
        kStart, fillStockShop);
}

// Members are destroyed in reverse order: window, workspace, database, then folder. This way the
// workspace goes before the database it uses, and the database before its folder.
struct StockShop {
    TempDataFolder folder;
    FakeClock clock{kStart};
    std::unique_ptr<LocalDatabase> database;
    std::unique_ptr<Workspace> workspace;
    QWidget window;

    StockShop()
    {
        // The file must be in place before the database is opened on it.
        placeStockShop(folder);
        database = std::make_unique<LocalDatabase>(folder.platform().services, clock);
        const Cashier user{QStringLiteral("USR-001"), QStringLiteral("Ayu"), QStringLiteral("123456"),
                           QStringLiteral("admin"), true};
        // The session's tokens are empty and expire at once.
        auto session = std::make_shared<CloudSession>(clock, QString(), QString(), clock.now(), clock.now());
        workspace = std::make_unique<Workspace>(
            WorkspaceInputs{*database, CompanyProfile{}, DeviceRecord{}, AuthenticatedUser{user, session}, clock,
                            folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
        window.resize(1366, 768);
        window.show();
    }
    void load() { awaitTask(workspace->load()); }
    // Records a count of 3 on product i % kProducts; it wraps after the last product.
    QString count(int i)
    {
        return awaitTask(StockStore(*database).adjustStock(QStringLiteral("USR-001"), kBranch, productId(i % kProducts),
                                                           QStringLiteral("Barang rusak"), 3));
    }
};

void stockCardOfBranch(benchmark::State& state)
{
    StockShop shop;
    StockStore stock(*shop.database);
    // Argument 0 reads the branch's card over all products; argument 1 reads the card of P-000000,
    // the product with 100,000 movements.
    const std::optional<QString> product = state.range(0) == 0 ? std::nullopt : std::optional<QString>(productId(0));
    qsizetype rows = 0;
    for (auto _ : state)
        rows = awaitTask(stock.stockMovements(kBranch, product)).size();
    // Only the last iteration's row count is kept.
    state.counters["rows"] = double(rows);
    state.SetLabel(product ? "one product with 100,000 movements" : "all products");
}
BENCHMARK(stockCardOfBranch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void countStored(benchmark::State& state)
{
    StockShop shop;
    // Each iteration counts the next product, so no two counts in a row touch the same product.
    int next = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(shop.count(next++));
}
BENCHMARK(countStored)->Unit(benchmark::kMillisecond);

void reloadAfterCount(benchmark::State& state)
{
    StockShop shop;
    shop.load();
    int next = 1;
    qint64 late = 0;
    double busy = 0;
    double barcode = 0;
    // The barcode of the middle product (index 50,000) of the same catalogue the file was filled
    // from.
    const QString code = catalogueProducts(kProducts).at(kProducts / 2).barcode;
    for (auto _ : state) {
        shop.count(next++);
        bench::UiThreadWatch watch;
        bool reloaded = false;
        // The coroutine takes the workspace and the flag as parameters, not captures. Parameters
        // are copied into the coroutine's frame; captures would die with the temporary lambda
        // while the reload still runs.
        runAction(QStringLiteral("reload"), [](Workspace* workspace, bool* done) -> QCoro::Task<> {
            co_await workspace->load();
            *done = true;
        }(shop.workspace.get(), &reloaded));
        QElapsedTimer lookup;
        lookup.start();
        // The lookup is awaited while the reload started above is still running, so barcode_ms
        // includes any waiting on the reload.
        awaitTask(ProductStore(*shop.database).productByBarcode(code, kBranch));
        barcode = std::max(barcode, double(lookup.nsecsElapsed()) / 1e6);
        // Runs the events until the reload's coroutine sets its flag. Only then is the watch
        // stopped, so it covers the whole reload.
        while (!reloaded)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        watch.stop();
        // Each counter keeps the worst of the iterations, not their mean.
        late = std::max(late, watch.lateMs());
        busy = std::max(busy, watch.busyMs());
    }
    state.counters["late_ms"] = double(late);
    state.counters["busy_ms"] = busy;
    state.counters["barcode_ms"] = barcode;
}
BENCHMARK(reloadAfterCount)->Unit(benchmark::kMillisecond)->Iterations(5);

void stockCardOpening(benchmark::State& state)
{
    StockShop shop;
    shop.load();
    // The size of the product list the dialog's selector is built over.
    state.counters["products"] = double(shop.workspace->data().productList.size());
    for (auto _ : state) {
        bool closed = false;
        runAction(QStringLiteral("stock card"), [](StockShop* shop, bool* done) -> QCoro::Task<> {
            co_await runStockCardDialog(*shop->workspace, &shop->window);
            *done = true;
        }(&shop, &closed));
        // The timed part is the dialog's making and its drawing into a pixmap; closing it is
        // outside the timing.
        auto* dialog = shop.window.findChild<QDialog*>(QStringLiteral("stockCardDialog"));
        QPixmap picture = dialog->grab();
        benchmark::DoNotOptimize(picture);
        state.PauseTiming();
        dialog->reject();
        while (!closed)
            QCoreApplication::processEvents();
        // Deletes whatever was scheduled with deleteLater, so no closed dialog stays a child of
        // the window for the next findChild to return.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(stockCardOpening)->Unit(benchmark::kMillisecond);

void pendingCountsListed(benchmark::State& state)
{
    StockShop shop;
    shop.load();
    Json answer = Json::array();
    for (int i = 0; i < kPendingCounts; ++i) {
        // Product ids step by 7: i * 7 is at most 69,993, so no product repeats across the 10,000
        // counts.
        answer.push_back({{"id", toStdString(QStringLiteral("C-%1").arg(i))},
                          {"branch_id", "BRANCH-001"},
                          {"product_id", toStdString(productId(i * 7 % kProducts))},
                          {"product_name", "Produk"},
                          {"system_stock", 12},
                          {"physical_stock", 10.0},
                          {"difference", -2},
                          {"reason", "Barang rusak"},
                          {"status", "PENDING"}});
    }
    // The answer is serialised once; each iteration parses it again, as an answer from the server
    // would be parsed.
    const QByteArray body = toJsonBytes(answer);
    StockListView view(QStringLiteral("bench"));
    view.resize(600, 420);
    view.show();
    for (auto _ : state) {
        // Each iteration goes through the whole path: parse, apply to the local records, pick and
        // title the counts against the product list, fill the view, then grab it so it is drawn.
        const Json parsed = parseJson(body);
        awaitTask(StockStore(*shop.database).applyRemoteStockReconciliations(parsed));
        QList<Json> counts(parsed.begin(), parsed.end());
        const QList<PendingCountTexts> texts =
            pendingCountTexts(pendingStockCounts(counts), shop.workspace->data().productList);
        QList<StockListRow> rows;
        rows.reserve(texts.size());
        for (const PendingCountTexts& text : texts)
            rows.append({StockListRow::Badge::None, text.title, text.subtitle, QString(), true});
        view.setRows(std::move(rows));
        QPixmap picture = view.grab();
        benchmark::DoNotOptimize(picture);
    }
    state.counters["rows"] = double(view.rowCount());
}
BENCHMARK(pendingCountsListed)->Unit(benchmark::kMillisecond);

}  // namespace
