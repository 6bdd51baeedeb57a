// Searching and sorting a list page of 100,000 products, as each keystroke in the search field and each change of
// the sort order does. Products have ids "P-000000".."P-099999" in shuffled order, names of three to four words
// ("Kopi Susu Gula Aren 250 ml", drawn from fixed word lists), a 13-digit barcode and one of 12 categories; the
// searchable texts are id, name, barcode and category.
// searchSortedIndex: a keystroke on the page's path, over the index made once per reload (lower-cased search texts and
// sort keys, sorted once by the key in use): filter in that order. modelQuery: two searches through the list model, as
// the view sees them (rows and their ids replaced), the first matching nothing. reloadIndex: what a reload pays once
// (entries made and sorted). matchesAndSortedItems: matchesSearch on each product's texts, then sortedItems on the
// matches, nothing made before.

#include "domain/master_data.h"
#include "ui/lists/collection_model.h"
#include "ui/lists/list_search.h"
#include "ui/lists/list_sort.h"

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
            made.append(product);
        }
        return made;
    }();
    return list;
}

QStringList searchFieldsOf(const Product& product)
{
    return {product.id, product.name, product.barcode, product.category};
}

QList<ListEntry> makeEntries()
{
    QList<ListEntry> entries;
    entries.reserve(products().size());
    for (const Product& product : products())
        entries.append(listEntry(product.id, product.name, searchFieldsOf(product)));
    return entries;
}

const QStringList kQueries{"", "kopi", "kopi susu", "p-0123", "899"};
const QStringList kSortCodes{"name_asc", "id_desc"};

void addCases(benchmark::internal::Benchmark* bench)
{
    for (int query = 0; query < kQueries.size(); ++query) {
        for (int sort = 0; sort < kSortCodes.size(); ++sort)
            bench->Args({query, sort});
    }
    bench->Unit(benchmark::kMillisecond);
}

void searchSortedIndex(benchmark::State& state)
{
    ListIndex index(makeEntries());
    const QString query = kQueries.at(state.range(0));
    const QString sortCode = kSortCodes.at(state.range(1));
    index.visible(QString(), sortCode);
    qsizetype shown = 0;
    for (auto _ : state) {
        const QList<qsizetype> visible = index.visible(query, sortCode);
        shown = visible.size();
        benchmark::DoNotOptimize(visible.data());
    }
    state.SetLabel(QStringLiteral("\"%1\" %2").arg(query, sortCode).toStdString());
    state.counters["shown"] = double(shown);
}
BENCHMARK(searchSortedIndex)->Apply(addCases);

void modelQuery(benchmark::State& state)
{
    CollectionModel model;
    model.setIndex(ListIndex(makeEntries()), [](qsizetype) { return CollectionRow(); });
    model.setSortCode(kSortCodes.at(state.range(1)));
    const QString query = kQueries.at(state.range(0));
    for (auto _ : state) {
        // Every round filters anew: the model skips a query it already shows.
        model.setQuery(QStringLiteral("\x01"));
        model.setQuery(query);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.SetLabel(QStringLiteral("\"%1\" %2").arg(query, kSortCodes.at(state.range(1))).toStdString());
}
BENCHMARK(modelQuery)->Apply(addCases);

void matchesAndSortedItems(benchmark::State& state)
{
    const QString query = kQueries.at(state.range(0));
    const QString sortCode = kSortCodes.at(state.range(1));
    for (auto _ : state) {
        QList<Product> matching;
        for (const Product& product : products()) {
            if (matchesSearch(query, searchFieldsOf(product)))
                matching.append(product);
        }
        const QList<Product> sorted = sortedItems(
            sortCode, matching, [](const Product& product) { return product.id; },
            [](const Product& product) { return product.name; });
        benchmark::DoNotOptimize(sorted.data());
    }
    state.SetLabel(QStringLiteral("\"%1\" %2").arg(query, sortCode).toStdString());
}
BENCHMARK(matchesAndSortedItems)->Apply(addCases);

void reloadIndex(benchmark::State& state)
{
    const QString sortCode = kSortCodes.at(state.range(0));
    for (auto _ : state) {
        ListIndex index(makeEntries());
        benchmark::DoNotOptimize(index.visible(QString(), sortCode).data());
    }
    state.SetLabel(sortCode.toStdString());
}
BENCHMARK(reloadIndex)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
