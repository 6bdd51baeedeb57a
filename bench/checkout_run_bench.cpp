// Two waits of a checkout.
// fiftyLinePrices: the server's prices of a 50-line cart, every line asked at once, from the fake central server
// over TLS on loopback answering each line after 100 ms; bounded only by the client's six connections per host, they
// must all arrive in under 1.5 s.
// recordToAfterSale: from "Catat penjualan" (the review confirmed) to the after-sale dialog, on a till with 100,000
// products with branch stock and 200,000 sales of the branch with two lines each: a three-line cash sale recorded,
// the cart emptied and its draft written, the workspace reloaded (only the new sale is read) and the receipt handed
// over (no automatic printing). It must stay under 1 s.

#include "core/clock.h"
#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/database/settings_store.h"
#include "data/database/sqlite/statement.h"
#include "data/database/sqlite/transaction.h"
#include "data/sync/cloud_session.h"
#include "data/sync/sync_service.h"
#include "pages/selling/checkout_dialogs.h"
#include "pages/selling/checkout_run.h"
#include "pages/selling/checkout_server.h"
#include "pages/selling/checkout_values.h"
#include "pages/selling/payment_review.h"
#include "support/await_task.h"
#include "support/fake_central_server.h"
#include "support/temp_data_folder.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QElapsedTimer>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// Used both to build the cart and to check the answer, so a batch that drops or duplicates a line
// fails the size test below.
constexpr int kCartLines = 50;
// Rows in products and branch_inventory; also the modulus for the product ids in sale lines and in
// the benchmark's carts, which keeps every id pointing at an inserted row.
constexpr int kProducts = 100'000;
// Each sale gets two sale_items rows, so fill writes 400,000 item lines beside the 200,000 sales.
constexpr int kSales = 200'000;
const QString kBranch = QStringLiteral("BRANCH-001");

// SyncService takes a callable returning this task, so each call yields a fresh coroutine with the
// same fixed device id.
QCoro::Task<QString> linkedDevice()
{
    co_return QStringLiteral("DEV-BENCH");
}

// Zero-padded to six digits, e.g. 42 gives "P-000042". fill and product share this form so cart
// products match the database rows.
QString productId(int i)
{
    return QStringLiteral("P-%1").arg(i, 6, 10, QLatin1Char('0'));
}

// Every product costs 12500, the same unit price fill writes for products and first sale lines.
Product product(int i)
{
    Product made;
    made.id = productId(i);
    made.name = QStringLiteral("Produk %1").arg(i);
    made.price = 12500;
    made.stock = 1'000'000;
    return made;
}

// Each iteration awaits one resolvePrices over the whole cart. It fails the run unless all 50
// lines come back and the last carries the scripted 11000, which differs from the 12500 the lines
// start with.
void fiftyLinePrices(benchmark::State& state)
{
    FakeCentralServer server;
    server.trustInThisProcess();
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    // Stores the fake server's address in the same database the SyncService below is built on.
    awaitTask(SettingsStore(database).saveServerUrl(server.baseUrl().toString()));
    // The access and refresh expiries lie one hour and one day after the fake clock's now. Nothing
    // here advances that clock.
    CloudSession session{clock, QStringLiteral("access"), QStringLiteral("refresh"), clock.now() + 1h,
                         clock.now() + 24h};
    SyncService sync{database, session, [] { return linkedDevice(); }, clock};
    // Every pricing request waits 100 ms. With 50 lines over six connections that is ceil(50 / 6)
    // = 9 rounds, about 0.9 s.
    server.script("GET", QStringLiteral("/api/v1/pricing/resolve"),
                  FakeAnswer::json(200, R"({"effectivePrice":11000})").withDelay(100));
    SyncCheckoutServer prices(sync);
    QList<CartItem> lines;
    for (int i = 0; i < kCartLines; ++i)
        lines.append(CartItem{product(i), 1});
    // The batch's own 5 s limit runs on the real clock here.
    CheckoutValues values(prices, SystemClock::instance(), {kBranch, lines, {}, false});
    for (auto _ : state) {
        const QList<CartItem> priced = awaitTask(values.resolvePrices(std::nullopt));
        if (priced.size() != kCartLines || priced.last().product.price != 11000)
            state.SkipWithError("not every price arrived");
    }
}

// All inserts share one transaction, committed at the end. Each prepared statement is reset and
// rebound per row rather than reparsed.
void fill(Connection& connection, Timestamp start)
{
    Transaction transaction(connection);
    const QString at = toIsoLocal(start);
    Statement item(connection, QStringLiteral("INSERT INTO products (id, name, price, barcode, stock, category) "
                                              "VALUES (?, ?, 12500, ?, 0, 'Umum')"));
    Statement stock(connection, QStringLiteral("INSERT INTO branch_inventory (branch_id, product_id, quantity, "
                                               "updated_at) VALUES (?, ?, 1000000, ?)"));
    for (int i = 0; i < kProducts; ++i) {
        item.reset();
        // Barcode "8990" followed by the plain number, e.g. product 42 gets "899042".
        item.bindAll({productId(i), QStringLiteral("Produk %1").arg(i), QStringLiteral("8990%1").arg(i)});
        item.step();
        stock.reset();
        stock.bindAll({kBranch, productId(i), at});
        stock.step();
    }
    Statement sale(connection, QStringLiteral("INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, "
                                              "subtotal, total, paid, item_count, payment_method, status) "
                                              "VALUES (?, ?, ?, 'USR-001', 32500, 32500, 32500, 3, 'Tunai', "
                                              "'COMPLETED')"));
    Statement line(connection, QStringLiteral("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price) "
                                              "VALUES (?, ?, ?, ?)"));
    // Sale i is dated i minutes before start, so the oldest, i = 199,999, lies about 139 days
    // back.
    for (int i = 0; i < kSales; ++i) {
        // Random ids, so the sale ids differ on every run.
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        sale.reset();
        sale.bindAll({id, toIsoLocal(start - std::chrono::minutes(i)), kBranch});
        sale.step();
        line.reset();
        // The two lines come to 12500 + 2 × 10000 = 32500, the subtotal and total the sale row was
        // given. For i = 3 they are P-000003 and P-000022.
        line.bindAll({id, productId(i % kProducts), 1.0, qint64(12500)});
        line.step();
        line.reset();
        line.bindAll({id, productId((i * 7 + 1) % kProducts), 2.0, qint64(10000)});
        line.step();
    }
    transaction.commit();
}

// Shows nothing and refuses every dialog. reload really reloads the workspace, so that part of a
// checkout stays inside the timing.
class QuietShell final : public ShellActions {
public:
    explicit QuietShell(Workspace& workspace) : m_workspace(workspace) {}
    void notify(const QString&) override {}
    void openPage(int) override {}
    QCoro::Task<> reload() override { return m_workspace.load(); }
    QCoro::Task<bool> formDialog(QString, QList<QWidget*>, FormCheck) override { co_return false; }
    QCoro::Task<std::optional<QString>> reasonDialog(QString) override { co_return std::nullopt; }

private:
    Workspace& m_workspace;
};

// Pays in cash and times from the review's confirmation to the after-sale dialog.
class TimedDialogs final : public CheckoutDialogs {
public:
    // Writes into the caller's variable, which must outlive the checkout that owns this object.
    explicit TimedDialogs(qint64& elapsedNs) : m_elapsedNs(elapsedNs) {}
    bool windowOpen() const override { return true; }
    // Enters exactly the total as cash received, so no change is due.
    QCoro::Task<bool> payment(CheckoutValues& values) override
    {
        const QString total = QString::number(values.amounts().total);
        values.update([&total](CheckoutState& s) { s.inputs.cashReceived = total; });
        co_return true;
    }
    QCoro::Task<std::optional<QString>> approveDiscount(QString, qint64, qint64) override { co_return std::nullopt; }
    QCoro::Task<bool> review(PaymentReviewData) override
    {
        m_timer.start();
        co_return true;
    }
    // Only this sets the caller's value. If the after-sale dialog is never reached it keeps -1,
    // which recordToAfterSale treats as failure.
    QCoro::Task<AfterSaleAnswer> afterSale(AfterSaleView) override
    {
        m_elapsedNs = m_timer.nsecsElapsed();
        co_return AfterSaleAnswer::None;
    }
    QCoro::Task<ShareAnswer> share() override { co_return ShareAnswer::None; }

private:
    qint64& m_elapsedNs;
    QElapsedTimer m_timer;
};

void recordToAfterSale(benchmark::State& state)
{
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    const Timestamp start = clock.now();
    // ANALYZE gives SQLite's query planner statistics over the freshly filled tables before the
    // workspace first reads them.
    awaitTask(database.run([start](Connection& connection) {
        fill(connection, start);
        connection.execute(QStringLiteral("ANALYZE"));
    }));
    // Without a cloud link the promotions and prices are not asked for.
    auto session = std::make_shared<CloudSession>(clock, QString(), QString(), clock.now(), clock.now());
    // Its id USR-001 is the cashier_id every filled sale carries.
    const Cashier admin{QStringLiteral("USR-001"), QStringLiteral("Administrator"), {}, QStringLiteral("Admin")};
    Workspace workspace(WorkspaceInputs{database, CompanyProfile{}, DeviceRecord{}, AuthenticatedUser{admin, session},
                                        clock, folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
    // The first full load is awaited before the runs, so it stays outside every measured
    // iteration.
    awaitTask(workspace.loadComplete());
    QuietShell shell(workspace);
    int sale = 0;
    for (auto _ : state) {
        // Three new products per sale: sale 0 adds 0, 7, 14 and sale 1 adds 21, 28, 35.
        workspace.updateCart([&sale](Cart& cart) {
            for (int l = 0; l < 3; ++l)
                cart.add(product((sale * 3 + l) * 7 % kProducts));
        });
        ++sale;
        // Stays -1 unless afterSale runs.
        qint64 elapsedNs = -1;
        awaitTask(checkout(workspace, shell, std::make_unique<TimedDialogs>(elapsedNs)));
        // A cart left with items means checkout did not finish the sale.
        if (elapsedNs < 0 || !workspace.cart().isEmpty()) {
            state.SkipWithError("the sale was not recorded");
            break;
        }
        // Only the span from review to afterSale counts; filling the cart and the rest of checkout
        // are left out.
        state.SetIterationTime(double(elapsedNs) / 1e9);
    }
}

}  // namespace

// Wall time, since the wait is on the network, not the CPU. Each run builds no new server, so five
// iterations reuse one connection setup.
BENCHMARK(fiftyLinePrices)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// Manual time from SetIterationTime. Each of the ten iterations adds one real sale, so the sales
// table grows slightly across the runs.
BENCHMARK(recordToAfterSale)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
