// Building a purchase-order document as the drafts list and the desk do: a 20-line order and a 1,000-line order,
// landscape and portrait. Every line is a product of a 20 to 40 character name at quantities 1 to 3 and costs from
// Rp1.500; the order carries discount, tax, the four signatories and a stamp. The build runs on the thread pool, off
// the window's thread, so the time is wall-clock time; the pages counter is the document's page count.

#include "data/documents/purchasing_document_service.h"
#include "support/await_task.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

PurchasingDocumentData orderOfLines(int lines)
{
    PurchasingDocumentData data;
    data.number = QStringLiteral("PO-1772683200000");
    data.date = parseIso(QStringLiteral("2026-03-05T10:00:00.000"));
    data.company.name = QStringLiteral("Toko Sinar Jaya");
    data.company.address = QStringLiteral("Jl. Merdeka 17, Kel. Citarum, Kec. Bandung Wetan, Bandung");
    data.company.phone = QStringLiteral("022-555-0101");
    data.supplier.id = QStringLiteral("SUP-1");
    data.supplier.name = QStringLiteral("CV Sumber Pangan");
    data.branch.name = QStringLiteral("Cabang Utama");
    data.branch.address = QStringLiteral("Jl. Asia Afrika 8, Bandung");
    data.status = QStringLiteral("PENDING_APPROVAL");
    for (int i = 0; i < lines; ++i) {
        data.lines.append({QStringLiteral("SKU-%1").arg(i),
                           QStringLiteral("Produk %1 ").arg(i) +
                               QString(QStringLiteral("Beras Premium Cianjur Wangi ")).left(10 + i % 20),
                           QStringLiteral("sak"), double(1 + i % 3), qint64(1500 + 250 * (i % 40))});
    }
    data.preparedName = QStringLiteral("Ayu");
    data.reviewedName = QStringLiteral("Budi");
    data.approvedName = QStringLiteral("Citra");
    data.supplierSignerName = QStringLiteral("Dedi");
    data.discount = 5000;
    data.tax = 11000;
    QImage stamp(200, 120, QImage::Format_RGB32);
    stamp.fill(Qt::darkRed);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    stamp.save(&buffer, "PNG");
    data.companyStampImage = bytes;
    data.language = QStringLiteral("id");
    return data;
}

int pagesOf(const QByteArray& pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page\\b(?!s)"));
    return int(QString::fromLatin1(pdf).count(page));
}

void buildOrder(benchmark::State& state, int lines, bool landscape)
{
    const PurchasingDocumentData data = orderOfLines(lines);
    QByteArray pdf;
    for (auto _ : state) {
        pdf = awaitTask(PurchasingDocumentService::build(data, landscape));
        benchmark::DoNotOptimize(pdf);
    }
    state.counters["pages"] = pagesOf(pdf);
}

void orderOf20LinesLandscape(benchmark::State& state)
{
    buildOrder(state, 20, true);
}

void orderOf20LinesPortrait(benchmark::State& state)
{
    buildOrder(state, 20, false);
}

void orderOf1000LinesLandscape(benchmark::State& state)
{
    buildOrder(state, 1000, true);
}

void orderOf1000LinesPortrait(benchmark::State& state)
{
    buildOrder(state, 1000, false);
}

}  // namespace

BENCHMARK(orderOf20LinesLandscape)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(orderOf20LinesPortrait)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(orderOf1000LinesLandscape)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(orderOf1000LinesPortrait)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
