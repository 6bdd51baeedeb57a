// The operational alerts after a full load of a shop with 100,000 active products: the count of products at or
// below their minimum stock (every 10th product is; stocks are 0 to 49.5 in steps of 0.5, minimum stock 5) and the
// notice with a failed sync row, a late external backup and a waiting update.

#include "domain/operational_alerts.h"

#include <benchmark/benchmark.h>

using namespace tessaly;

namespace {

constexpr int kProducts = 100'000;

QList<Product> shopProducts()
{
    QList<Product> products;
    products.reserve(kProducts);
    for (int index = 0; index < kProducts; ++index) {
        Product product;
        product.id = QStringLiteral("P-%1").arg(index, 6, 10, QLatin1Char('0'));
        product.stock = (index % 10 == 0) ? 2 : 5.5 + (index % 88) * 0.5;
        product.minStock = 5;
        products.append(product);
    }
    return products;
}

void operationalAlertNotice(benchmark::State& state)
{
    const QList<Product> products = shopProducts();
    const Timestamp now = *tryParseIso(QStringLiteral("2025-03-10T12:00:00Z"));
    const OperationalAlertInputs inputs{
        1,
        &products,
        {QStringLiteral("/mnt/nas"), QStringLiteral("onedrive"), std::nullopt, std::nullopt},
        QStringLiteral("UPDATE")};
    for (auto _ : state)
        benchmark::DoNotOptimize(tessaly::operationalAlertNotice(inputs, now));
}
BENCHMARK(operationalAlertNotice)->Unit(benchmark::kMillisecond);

}  // namespace
