// The purchase dialog's lookups over 100,000 products and the purchases page over 50,000 purchases.
// Products "P-000000".."P-099999" named "<Kopi|Teh|...> <Susu|Hitam|...> <size>" from fixed word lists in shuffled
// order, each with a 13-digit barcode. barcodeMatch: the scan field's match as the user types, one typed text
// looked up, alternately a product's barcode and a code of no product. suggestionsOpening: the products' and the
// suppliers' suggestions made as the dialog opens. productSuggestions: one keystroke in the product field, the first
// 50 matches in list order, for a common text ("kopi"), a narrowing one ("kopi susu 1 l") and one matching nothing
// ("zzz").
// Purchases "PO-…" of 2,000 suppliers (every tenth no longer listed), statuses Lunas/Tempo/Sebagian, every third
// with a note. pageAfterLoad: a load's new purchase list handed to the shown page at 1366 × 768 until its header and
// first screen of cards are drawn (one page made and shown before the runs, as the program has its fonts and style
// by then). searchKeystroke: one key in the page's search field and the cards drawn again, the texts alternating
// ("sumber 1", "sumber 12"), then "tempo".

#include "catalogue_products.h"
#include "silent_shell_actions.h"

#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/sync/cloud_session.h"
#include "pages/purchasing_stock/purchase_suggestions.h"
#include "pages/purchasing_stock/purchases_page.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"
#include "ui/lists/list_search_field.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QCoreApplication>
#include <QListView>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

constexpr int kProducts = 100'000;
constexpr int kPurchases = 50'000;
constexpr int kSuppliers = 2'000;

QList<Product> makeProducts()
{
    QList<Product> made = catalogueProducts(kProducts);
    for (Product& product : made)
        product.cost = 9000;
    return made;
}

void barcodeMatch(benchmark::State& state)
{
    const QList<Product> products = makeProducts();
    const BarcodeIndex index(products);
    const QStringList typed{products.at(kProducts / 2).barcode, QStringLiteral("8990000999999")};
    int next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.positionOf(typed.at(next)));
        next = 1 - next;
    }
}
BENCHMARK(barcodeMatch)->Unit(benchmark::kMicrosecond);

void suggestionsOpening(benchmark::State& state)
{
    const QList<Product> products = makeProducts();
    for (auto _ : state) {
        SearchSuggestions suggestions = productSuggestions(products);
        const BarcodeIndex index(products);
        benchmark::DoNotOptimize(suggestions.firstMatches(QString()).size());
        benchmark::DoNotOptimize(index.positionOf(QStringLiteral("8990000000001")));
    }
}
BENCHMARK(suggestionsOpening)->Unit(benchmark::kMillisecond);

void productSuggestionsKeystroke(benchmark::State& state, const QString& query)
{
    SearchSuggestions suggestions = productSuggestions(makeProducts());
    qsizetype shown = 0;
    for (auto _ : state) {
        shown = suggestions.firstMatches(query).size();
        benchmark::DoNotOptimize(shown);
    }
    state.counters["shown"] = double(shown);
}
BENCHMARK_CAPTURE(productSuggestionsKeystroke, common, QStringLiteral("kopi"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(productSuggestionsKeystroke, narrowing, QStringLiteral("kopi susu 1 l"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(productSuggestionsKeystroke, nothing, QStringLiteral("zzz"))->Unit(benchmark::kMillisecond);

QList<Supplier> makeSuppliers()
{
    QList<Supplier> made;
    for (int i = 0; i < kSuppliers; ++i) {
        if (i % 10 == 9)
            continue;
        Supplier supplier;
        supplier.id = QStringLiteral("SUP-%1").arg(i, 4, 10, QLatin1Char('0'));
        supplier.name = QStringLiteral("CV Sumber %1").arg(i);
        made.append(supplier);
    }
    return made;
}

QList<Purchase> makePurchases()
{
    const QStringList statuses{QStringLiteral("Lunas"), QStringLiteral("Tempo"), QStringLiteral("Sebagian")};
    QList<Purchase> made;
    made.reserve(kPurchases);
    for (int i = 0; i < kPurchases; ++i) {
        Purchase purchase;
        purchase.id = QStringLiteral("PO-%1").arg(1'700'000'000'000 + qint64(kPurchases - i) * 60'000);
        purchase.supplierId = QStringLiteral("SUP-%1").arg(i % kSuppliers, 4, 10, QLatin1Char('0'));
        purchase.branchId = QStringLiteral("BRANCH-001");
        purchase.date = Timestamp(std::chrono::seconds(1'700'000'000 - i * 60));
        purchase.total = 150'000 + (i % 97) * 1000;
        purchase.status = statuses.at(i % 3);
        purchase.paid = purchase.status == statuses.at(0)   ? purchase.total
                        : purchase.status == statuses.at(1) ? 0
                                                            : purchase.total / 2;
        if (i % 3 == 0)
            purchase.note = QStringLiteral("Faktur %1").arg(i);
        made.append(purchase);
    }
    return made;
}

struct Shop {
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    std::unique_ptr<Workspace> workspace;
    bench::SilentShellActions shell;
    std::unique_ptr<PurchasesPage> page;

    Shop()
    {
        const Cashier user{QStringLiteral("USR-001"), QStringLiteral("Ayu"), QStringLiteral("123456"),
                           QStringLiteral("admin"), true};
        auto session = std::make_shared<CloudSession>(clock, QString(), QString(), clock.now(), clock.now());
        workspace = std::make_unique<Workspace>(
            WorkspaceInputs{database, CompanyProfile{}, DeviceRecord{}, AuthenticatedUser{user, session}, clock,
                            folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
        const QList<Supplier> suppliers = makeSuppliers();
        workspace->update([&suppliers](WorkspaceData& data) { data.supplierList = suppliers; });
        page = std::make_unique<PurchasesPage>(*workspace, shell);
        page->resize(1366, 768);
        page->show();
        QCoreApplication::processEvents();
    }

    // A load's new list of the same purchases, as the workspace applies it.
    void applyLoad(const QList<Purchase>& purchases)
    {
        QList<Purchase> fresh = purchases;
        fresh.detach();
        workspace->update([&fresh](WorkspaceData& data) { data.purchaseList = std::move(fresh); });
    }
};

void pageAfterLoad(benchmark::State& state)
{
    Shop shop;
    const QList<Purchase> purchases = makePurchases();
    for (auto _ : state) {
        state.PauseTiming();
        shop.applyLoad({});
        QCoreApplication::processEvents();
        state.ResumeTiming();
        shop.applyLoad(purchases);
        QPixmap picture = shop.page->grab();
        benchmark::DoNotOptimize(picture);
    }
    state.counters["rows"] = shop.page->view()->model()->rowCount();
}
BENCHMARK(pageAfterLoad)->Unit(benchmark::kMillisecond);

void searchKeystroke(benchmark::State& state)
{
    Shop shop;
    shop.applyLoad(makePurchases());
    auto* search = shop.page->findChild<ListSearchField*>();
    const QStringList texts{QStringLiteral("sumber 1"), QStringLiteral("sumber 12"), QStringLiteral("tempo")};
    int next = 0;
    for (auto _ : state) {
        search->setText(texts.at(next));
        next = (next + 1) % int(texts.size());
        QPixmap picture = shop.page->view()->viewport()->grab();
        benchmark::DoNotOptimize(picture);
    }
}
BENCHMARK(searchKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace
