// The local party balance map of a large shop: 50,000 open receivables (40,000 of 8,000 customers, 10,000 of 2,000
// suppliers, half of those naming a purchase as their source) and 20,000 purchases of the active branch (a quarter
// unpaid). One iteration reads the open receivables from the database and builds the map, as a reload's first
// reader does when the server cannot answer.

#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/database/sales_store.h"
#include "data/database/sqlite/transaction.h"
#include "domain/party_balances.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"

#include <benchmark/benchmark.h>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

constexpr int kCustomerReceivables = 40'000;
constexpr int kSupplierReceivables = 10'000;
constexpr int kPurchases = 20'000;

struct Books {
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    QList<Purchase> purchases;

    Books()
    {
        awaitTask(database.run([](Connection& connection) {
            Transaction transaction(connection);
            const QString insert = QStringLiteral(
                "INSERT INTO receivables (id, party_type, party_id, source_type, source_id, amount, paid, status, "
                "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'open', '2025-01-01T08:00:00.000')");
            for (int i = 0; i < kCustomerReceivables; ++i) {
                connection.execute(insert, {QStringLiteral("RC-%1").arg(i), QStringLiteral("CUSTOMER"),
                                            QStringLiteral("CUST-%1").arg(i % 8000), QStringLiteral("SALE"),
                                            QStringLiteral("TRX-%1").arg(i), 150000.0, double(i % 3) * 10000});
            }
            for (int i = 0; i < kSupplierReceivables; ++i) {
                connection.execute(insert, {QStringLiteral("RS-%1").arg(i), QStringLiteral("SUPPLIER"),
                                            QStringLiteral("SUP-%1").arg(i % 2000), QStringLiteral("PURCHASE"),
                                            QStringLiteral("PO-%1").arg(i * 2), 400000.0, 0.0});
            }
            transaction.commit();
        }));
        for (int i = 0; i < kPurchases; ++i) {
            Purchase purchase;
            purchase.id = QStringLiteral("PO-%1").arg(i);
            purchase.supplierId = QStringLiteral("SUP-%1").arg(i % 2000);
            purchase.total = 400000;
            purchase.paid = i % 4 == 0 ? 0 : 400000;
            purchases.append(purchase);
        }
    }
};

void BM_LocalPartyBalances(benchmark::State& state)
{
    Books books;
    SalesStore sales(books.database);
    for (auto _ : state) {
        const QList<Row> receivables = awaitTask(sales.openReceivables());
        const PartyBalances balances = localPartyBalances(receivables, books.purchases);
        benchmark::DoNotOptimize(balances.size());
    }
}
BENCHMARK(BM_LocalPartyBalances)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
