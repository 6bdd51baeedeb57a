// Building a sale's receipt PDF on the till: the 80 mm roll of a 40-line sale, and the sales invoice of a 300-line
// sale (landscape, about 14 pages). Every line is a product of a 20 to 40 character name, quantity 1 to 3 at
// prices from Rp1.500; the company has an address, telephone and footer, no logo and no QRIS image.
// The build runs on the thread pool as at the till, so the time is wall-clock time.

#include "data/documents/receipt_service.h"
#include "support/await_task.h"

#include <benchmark/benchmark.h>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

ReceiptData saleOf(int lines)
{
    ReceiptData data;
    data.id = QStringLiteral("5f0c1e2a-7b3d-4c8e-9a1f-2d3e4f5a6b7c");
    data.time = parseIso(QStringLiteral("2024-05-01T14:30:00.000"));
    data.company.name = QStringLiteral("Toko Sinar Jaya");
    data.company.address = QStringLiteral("Jl. Merdeka 17, Kel. Citarum, Kec. Bandung Wetan, Bandung");
    data.company.phone = QStringLiteral("022-555-0101");
    data.branchName = QStringLiteral("Cabang Utama");
    data.cashierName = QStringLiteral("Rina Kasir");
    for (int i = 0; i < lines; ++i) {
        Product product;
        product.id = QStringLiteral("SKU-%1").arg(i);
        product.name =
            QStringLiteral("Produk %1 ").arg(i) + QString(QStringLiteral("Kopi Susu Gula Aren ")).left(10 + i % 20);
        product.price = 1500 + 250 * (i % 40);
        const CartItem line{product, double(1 + i % 3)};
        data.lines.append(line);
        data.subtotal += line.subtotal();
    }
    data.total = data.subtotal;
    data.paid = data.subtotal;
    data.paymentMethod = QStringLiteral("Tunai");
    data.language = QStringLiteral("id");
    return data;
}

void buildReceipt(benchmark::State& state, int lines, int paper)
{
    const ReceiptData data = saleOf(lines);
    for (auto _ : state)
        benchmark::DoNotOptimize(awaitTask(ReceiptService::build(data, paper, true)));
}

void rollOf40Lines(benchmark::State& state)
{
    buildReceipt(state, 40, 80);
}

void invoiceOf300Lines(benchmark::State& state)
{
    buildReceipt(state, 300, 140);
}

}  // namespace

BENCHMARK(rollOf40Lines)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(invoiceOf300Lines)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
