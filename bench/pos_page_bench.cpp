// The till at 100,000 products. Products "P-000000".."P-099999" named "<Kopi|Teh|...> <Susu|Hitam|...> <size>" from
// fixed word lists in shuffled order, each with a 13-digit barcode, one of 12 categories and 50 units in the branch.
// keystroke: one key in the search field as the grid's model sees it: the products filtered by the text (name, id,
// barcode, category) and walked in the name order, then the model reset; the two texts alternate ("kopi s",
// "kopi su"), the index made once per reload as the page does. scanToCartLine: a scanned code taken by the till: the
// barcode looked up in the branch's active products in the database, checked against the cart and added as a line
// (the draft save it starts is not waited for); the cart is emptied between scans outside the timing.

#include "catalogue_products.h"
#include "silent_shell_actions.h"

#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/database/sqlite/statement.h"
#include "data/database/sqlite/transaction.h"
#include "data/sync/cloud_session.h"
#include "pages/selling/cart_actions.h"
#include "pages/selling/pos_product_model.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <benchmark/benchmark.h>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

constexpr int kProducts = 100'000;
const QString kBranch = QStringLiteral("BRANCH-001");

QList<Product> makeProducts()
{
    QList<Product> made = catalogueProducts(kProducts);
    for (Product& product : made) {
        product.price = 12500;
        product.stock = 50;
    }
    return made;
}

void keystroke(benchmark::State& state)
{
    PosProductModel model;
    model.setProducts(makeProducts());
    model.setQuery(QStringLiteral("kopi"));
    const QStringList texts{QStringLiteral("kopi s"), QStringLiteral("kopi su")};
    int next = 0;
    for (auto _ : state) {
        model.setQuery(texts.at(next));
        next = 1 - next;
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(keystroke)->Unit(benchmark::kMillisecond);

void scanToCartLine(benchmark::State& state)
{
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    const QList<Product> products = makeProducts();
    const QString at = toIsoLocal(clock.now());
    awaitTask(database.run([&products, at](Connection& connection) {
        Transaction transaction(connection);
        Statement product(connection, QStringLiteral("INSERT INTO products (id, name, price, barcode, stock, category) "
                                                     "VALUES (?, ?, ?, ?, 0, ?)"));
        Statement stock(connection, QStringLiteral("INSERT INTO branch_inventory (branch_id, product_id, quantity, "
                                                   "updated_at) VALUES (?, ?, 50, ?)"));
        for (const Product& p : products) {
            product.reset();
            product.bindAll({p.id, p.name, p.price, p.barcode, p.category});
            product.step();
            stock.reset();
            stock.bindAll({kBranch, p.id, at});
            stock.step();
        }
        transaction.commit();
        connection.execute(QStringLiteral("ANALYZE"));
    }));
    auto session = std::make_shared<CloudSession>(clock, QString(), QString(), clock.now(), clock.now());
    const Cashier cashier{QStringLiteral("USR-001"), QStringLiteral("Kasir"), {}, QStringLiteral("Kasir")};
    Workspace workspace(WorkspaceInputs{database, CompanyProfile{}, DeviceRecord{}, AuthenticatedUser{cashier, session},
                                        clock, folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
    bench::SilentShellActions shell;
    CartActions cart(workspace, shell);
    int next = 0;
    for (auto _ : state) {
        const QString code = products.at((next++ * 7919) % kProducts).barcode;
        awaitTask(cart.scan(code, [] {}));
        state.PauseTiming();
        if (workspace.cart().items().size() != 1)
            state.SkipWithError("the scan added no line");
        workspace.cart().clear();
        state.ResumeTiming();
    }
}
BENCHMARK(scanToCartLine)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
