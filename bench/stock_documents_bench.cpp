// The stock documents and lists of the branches' stock tasks. countSheetA4: the A4 count sheet (with system stock)
// of 5,000 and of 100,000 products, as "Cetak lembar opname" builds it on the thread pool with its progress counted;
// products have names of 20 to 40 characters, a 13-digit barcode (every tenth none, so its id stands in) and stock
// with decimals. The pages counter is the sheet's page count. transferListShown: a server answer of 5,000 transfers
// of the active branch put into the transfer list and the list drawn once, as its arrival does; rows are made only
// as they come into view (rowsMade: how many the draw made).

#include "data/documents/receipt_service.h"
#include "pages/purchasing_stock/stock_transfer_list_view.h"
#include "pages/purchasing_stock/stock_transfer_rules.h"
#include "support/await_task.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QPixmap>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <atomic>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

QList<Product> sheetProducts(int count)
{
    QList<Product> products;
    products.reserve(count);
    for (int i = 0; i < count; ++i) {
        Product product;
        product.id = QStringLiteral("P-%1").arg(i, 6, 10, QLatin1Char('0'));
        product.name = QStringLiteral("Barang %1 ").arg(i) +
                       QStringLiteral("Kopi Susu Gula Aren Kemasan Hemat 250 ml").left(12 + i % 20);
        product.barcode = i % 10 == 0 ? QString() : QStringLiteral("899%1").arg(i, 10, 10, QLatin1Char('0'));
        product.stock = (i % 97) + 0.5;
        product.category = QStringLiteral("Minuman");
        products.append(product);
    }
    return products;
}

int sheetPages(const QByteArray& pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page\\b(?!s)"));
    return int(QString::fromLatin1(pdf).count(page));
}

void countSheetA4(benchmark::State& state)
{
    const QList<Product> products = sheetProducts(int(state.range(0)));
    CompanyProfile company;
    company.name = QStringLiteral("Toko Sinar Jaya");
    const Timestamp printedAt = parseIso(QStringLiteral("2026-03-05T10:00:00.000"));
    QByteArray pdf;
    std::atomic<qsizetype> laidOut{0};
    for (auto _ : state) {
        pdf = awaitTask(ReceiptService::buildStockCountSheet(
            QStringLiteral("Ayu"), false, QStringLiteral("Cabang Utama"), company, 210, products, printedAt,
            [&laidOut](qsizetype done) { laidOut = done; }));
        benchmark::DoNotOptimize(pdf);
    }
    state.counters["pages"] = sheetPages(pdf);
    state.counters["laidOut"] = double(laidOut.load());
}
BENCHMARK(countSheetA4)->Arg(5'000)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void transferListShown(benchmark::State& state)
{
    QList<Json> answer;
    for (int i = 0; i < 5'000; ++i) {
        answer.append(Json{{"id", "TRF-" + std::to_string(i)},
                           {"status", i % 2 ? "REQUESTED" : "IN_TRANSIT"},
                           {"from_branch_id", "BRANCH-001"},
                           {"to_branch_id", "BRANCH-002"},
                           {"product_id", "P-" + std::to_string(i)},
                           {"quantity", i % 40 + 1},
                           {"dispatched_quantity", i % 40},
                           {"note", "Kiriman mingguan"}});
    }
    StockActionListView list(QStringLiteral("transfers"), 3, [](const Json& transfer) {
        return StockActionRow{
            QStringLiteral("swap_horiz"), Qt::blue, transferTitle(transfer), transferSubtitle(transfer), {}};
    });
    list.resize(760, 480);
    list.show();
    for (auto _ : state) {
        list.setObjects(transfersOfBranch(answer, QStringLiteral("BRANCH-001")));
        // The view lays its rows out on the event loop's next turn; a draw before it would show none.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(list.grab());
    }
    state.counters["rowsMade"] = double(list.madeRows());
}
BENCHMARK(transferListShown)->Unit(benchmark::kMillisecond);

}  // namespace
