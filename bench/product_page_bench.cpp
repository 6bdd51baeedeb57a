// The products page at 100,000 products: what one keystroke in its search field costs, and what a reload pays once.
// Products have ids "P-000000".."P-099999" in shuffled order, names of three words ("Kopi Susu 250 ml", from fixed
// word lists), a 13-digit barcode, one of 12 categories, a unit of 4 and a stock of 0 to 19 against a minimum of 5;
// the searchable texts are id, name, barcode, category and unit.
// keystroke: the query set on the page's model, which filters the index, applies the category and stock filters
// and resets the model (the view's rows replaced); with and without a category and the low-stock filter.
// reloadIndex: the index a reload makes once, off the window's thread (entries, counts, categories, first order).

#include "pages/master_data/product_list_model.h"
#include "pages/master_data/product_list_rules.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>

using namespace tessaly;

namespace {

constexpr int kProducts = 100'000;

const QList<Product>& products()
{
    static const QList<Product> list = [] {
        const QStringList first{"Kopi",  "Teh",   "Susu", "Roti",    "Mie",     "Beras",   "Gula", "Minyak",
                                "Sabun", "Sampo", "Air",  "Keripik", "Biskuit", "Cokelat", "Saus", "Kecap"};
        const QStringList second{"Susu",   "Hitam",  "Manis", "Pedas", "Original", "Premium", "Gula Aren", "Jahe",
                                 "Melati", "Goreng", "Kuah",  "Wangi", "Pandan",   "Keju",    "Vanila",    "Ayam"};
        const QStringList size{"250 ml", "1 L", "500 g", "1 kg", "5 kg", "75 g", "sachet", "pack isi 10"};
        const QStringList categories{"Minuman", "Makanan", "Sembako", "Kebersihan", "Camilan", "Bumbu",
                                     "Susu",    "Roti",    "Mie",     "Perawatan",  "Rokok",   "Umum"};
        const QStringList units{"pcs", "kg", "liter", "pack"};
        QRandomGenerator random(2024);
        QList<int> order(kProducts);
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), random);
        QList<Product> made;
        made.reserve(kProducts);
        for (const int i : order) {
            Product product;
            product.id = QStringLiteral("P-%1").arg(i, 6, 10, QLatin1Char('0'));
            product.name = first.at(int(random.bounded(first.size()))) + QLatin1Char(' ') +
                           second.at(int(random.bounded(second.size()))) + QLatin1Char(' ') +
                           size.at(int(random.bounded(size.size())));
            product.barcode = QStringLiteral("899%1").arg(qint64(random.bounded(1'000'000'000)) * 10 + i % 10, 10, 10,
                                                          QLatin1Char('0'));
            product.category = categories.at(int(random.bounded(categories.size())));
            product.unit = units.at(int(random.bounded(units.size())));
            product.stock = random.bounded(20);
            made.append(product);
        }
        return made;
    }();
    return list;
}

const QStringList kQueries{"k", "kopi", "kopi susu", "p-0123", "899"};

void keystroke(benchmark::State& state)
{
    const QString query = kQueries.at(state.range(0));
    const bool filtered = state.range(1) != 0;
    ProductListModel model;
    model.setIndex(buildProductIndex(products(), QStringLiteral("name_asc")));
    if (filtered) {
        model.setCategory(QStringLiteral("Minuman"));
        model.setStockFilter(stockFilter::kLow);
    }
    bool cleared = false;
    for (auto _ : state) {
        // Each round types the query into a field that held none, as a keystroke after a cleared field does.
        model.setQuery(cleared ? query : QString());
        cleared = !cleared;
        benchmark::DoNotOptimize(model.rowCount());
    }
    model.setQuery(query);
    state.SetLabel(QStringLiteral("\"%1\"%2 → %3 rows")
                       .arg(query, filtered ? QStringLiteral(" Minuman/low") : QString())
                       .arg(model.rowCount())
                       .toStdString());
}
BENCHMARK(keystroke)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMillisecond);

void reloadIndex(benchmark::State& state)
{
    for (auto _ : state) {
        ProductIndex index = buildProductIndex(products(), QStringLiteral("name_asc"));
        benchmark::DoNotOptimize(index.lowCount);
    }
}
BENCHMARK(reloadIndex)->Unit(benchmark::kMillisecond);

}  // namespace
