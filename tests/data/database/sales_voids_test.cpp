/*
 * Checks how the sales store voids a booked sale, and how it lists, confirms and rebuilds the
 * upload of a void the server has not yet confirmed. Each slot builds a fresh SalesFixture and
 * books sales through the store. It then calls the store directly, or first forces a state with
 * raw SQL, and reads the tables back to compare. Refusal cases are table-driven: a _data slot
 * supplies a setup statement and the expected failure message. The test then checks that
 * sales_history, stock and the upload queue did not move.
 */
#include "core/app_error.h"
#include "data/database/sales_store.h"
#include "database_test_support.h"
#include "sales_test_fixture.h"
#include "support/failure_of.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// A voided sale whose void the server has not confirmed, without its upload row.
void pendingLocalVoid(SalesFixture& f, qint64 discount = 0)
{
    // The lines total 2 × 12,500 + 1.5 × 20,000 = 55,000, which is the total the rebuilt payload
    // later carries.
    f.book(kSaleId, {{"SKU-001", 2, 12500}, {"SKU-002", 1.5, 20000}});
    // The void is forced in SQL, so no stock comes back and no upload is queued. Tax and customer
    // change without touching total. Discount defaults to 0, so restore is not refused on that
    // ground.
    f.exec(
        "UPDATE sales_history SET status = 'VOIDED', sync_status = 'pending', discount = ?, tax = 100, "
        "customer_id = 'C1', note = 'n' WHERE id = ?",
        {discount, kSaleId});
    // This also removes the sale's own upload, leaving an empty queue: the state that
    // restoreVoidedSaleUpload has to repair.
    f.exec("DELETE FROM sync_queue");
}

}  // namespace

class SalesVoidsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void voidGivesTheStockBackAndIsSyncedAtOnce()
    {
        SalesFixture f;
        // Booking takes SKU-001 from 100 to 98.
        f.book(kSaleId, {{"SKU-001", 2, 12500}});
        // Overriding the stock to 5 shows that the void adds to the current balance instead of
        // restoring an old one: 5 + 2 = 7.
        f.setStock("SKU-001", 5);
        // Ten minutes on, the local time is 05:23:20, which is 22:23:20Z the day before. This sets
        // the void's timestamps apart from the sale's.
        f.clock.advance(std::chrono::minutes(10));
        // Arguments are actor, reason, sale id. The reason carries padding so the test can tell
        // where it is trimmed.
        awaitTask(f.sales.voidSale("USR-002", "  salah input ", kSaleId));

        QCOMPARE(f.stock("SKU-001"), 7.0);
        const Row movement =
            f.rows(
                 "SELECT occurred_at, movement_type, quantity, balance_after, reference_id, note, actor_id "
                 "FROM stock_movements WHERE movement_type = 'VOID'")
                .first();
        // The stock movement stamps local time with no zone suffix. Its note keeps the untrimmed
        // reason after a fixed prefix.
        QCOMPARE(movement, row({{"occurred_at", "2023-11-15T05:23:20.000"},
                                {"movement_type", "VOID"},
                                {"quantity", 2.0},
                                {"balance_after", 7.0},
                                {"reference_id", "SALE-1"},
                                {"note", "Pembatalan transaksi:   salah input "},
                                {"actor_id", "USR-002"}}));
        // sales_history stores UTC with a Z suffix and the trimmed reason. sync_status is already
        // synced, so this void never appears among pending voids.
        QCOMPARE(f.rows("SELECT status, sync_status, voided_at, voided_by, void_reason FROM sales_history").first(),
                 row({{"status", "VOIDED"},
                      {"sync_status", "synced"},
                      {"voided_at", "2023-11-14T22:23:20.000Z"},
                      {"voided_by", "USR-002"},
                      {"void_reason", "salah input"}}));
        // before_value records the sale total, 2 × 12,500 = 25,000.
        QCOMPARE(f.rows("SELECT occurred_at, actor_id, branch_id, action, entity_type, entity_id, description, "
                        "before_value, after_value, reason FROM audit_log WHERE action = 'SALE_VOID'"),
                 (QList<Row>{row({{"occurred_at", "2023-11-14T22:23:20.000Z"},
                                  {"actor_id", "USR-002"},
                                  {"branch_id", "BRANCH-001"},
                                  {"action", "SALE_VOID"},
                                  {"entity_type", "SALE"},
                                  {"entity_id", "SALE-1"},
                                  {"description", "Membatalkan transaksi"},
                                  {"before_value", "total=25000"},
                                  {"after_value", "status=VOIDED"},
                                  {"reason", "salah input"}})}));
        QCOMPARE(awaitTask(f.sales.isSaleVoided(kSaleId)), true);
        QVERIFY(awaitTask(f.sales.pendingVoidedSales()).isEmpty());
    }

    void voidWithoutBranchStockRowCreatesIt()
    {
        SalesFixture f;
        f.book(kSaleId, {{"SKU-001", 2, 12500}});
        // With the branch row gone, the void must create one holding only the returned quantity, 0
        // + 2 = 2.
        f.exec("DELETE FROM branch_inventory WHERE product_id = 'SKU-001'");
        awaitTask(f.sales.voidSale("USR-001", "batal", kSaleId));
        QCOMPARE(f.stock("SKU-001"), 2.0);
    }

    void refusedVoidsChangeNothing_data()
    {
        QTest::addColumn<QString>("saleId");
        QTest::addColumn<QString>("reason");
        // setup is an SQL statement run after booking, or empty for none. Each statement hits the
        // single booked sale.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank reason") << kSaleId << "   "
                                      << ""
                                      << "Alasan pembatalan wajib diisi";
        QTest::newRow("unknown sale") << "SALE-X"
                                      << "batal"
                                      << ""
                                      << "Transaksi tidak ditemukan";
        QTest::newRow("already voided") << kSaleId << "batal"
                                        << "UPDATE sales_history SET status = 'VOIDED'"
                                        << "Transaksi sudah dibatalkan";
        QTest::newRow("with a return")
            << kSaleId << "batal"
            << "INSERT INTO sales_returns (id, occurred_at, sale_id, product_id, quantity, refund_amount, reason, "
               "actor_id, branch_id) VALUES ('R1', 'x', 'SALE-1', 'SKU-001', 1, 0, 'rusak', 'U', 'BRANCH-001')"
            << "Transaksi dengan retur tidak dapat dibatalkan";
    }

    void refusedVoidsChangeNothing()
    {
        QFETCH(QString, saleId);
        QFETCH(QString, reason);
        QFETCH(QString, setup);
        QFETCH(QString, message);
        SalesFixture f;
        f.book(kSaleId, {{"SKU-001", 2, 12500}});
        if (!setup.isEmpty())
            f.exec(setup);
        const QList<Row> before = f.rows("SELECT * FROM sales_history");
        QCOMPARE(failureOf(f.sales.voidSale("USR-001", reason, saleId)), message);
        // A refusal must leave the sale row unchanged, the stock at 98 (100 − 2) and the sale's
        // single stock movement alone.
        QCOMPARE(f.rows("SELECT * FROM sales_history"), before);
        QCOMPARE(f.stock("SKU-001"), 98.0);
        QCOMPARE(f.count("stock_movements"), 1);
    }

    void pendingLocalVoidIsListedUntilConfirmed()
    {
        SalesFixture f;
        f.book(kSaleId, {{"SKU-001", 2, 12500}});
        f.book("SALE-2", {{"SKU-001", 1, 12500}});
        // Before any void, confirming fails for a real sale as well as for an unknown id.
        QCOMPARE(failureOf(f.sales.confirmSaleVoidSynced(kSaleId)), QStringLiteral("Pembatalan lokal tidak ditemukan"));
        QCOMPARE(failureOf(f.sales.confirmSaleVoidSynced("SALE-X")),
                 QStringLiteral("Pembatalan lokal tidak ditemukan"));
        // Voided in SQL, the sale keeps the pending sync_status the booking left. So it is listed,
        // with its total of 2 × 12,500.
        f.exec("UPDATE sales_history SET status = 'VOIDED', void_reason = 'r' WHERE id = 'SALE-1'");

        QCOMPARE(awaitTask(f.sales.pendingVoidedSales()), (QList<Row>{row({{"id", "SALE-1"},
                                                                           {"status", "VOIDED"},
                                                                           {"sync_status", "pending"},
                                                                           {"void_reason", "r"},
                                                                           {"total", 25000}})}));
        // A completed sale and an unknown id both read as not voided, rather than failing.
        QCOMPARE(awaitTask(f.sales.isSaleVoided("SALE-2")), false);
        QCOMPARE(awaitTask(f.sales.isSaleVoided("SALE-X")), false);
        // Confirming takes the sale off the pending list.
        awaitTask(f.sales.confirmSaleVoidSynced(kSaleId));
        QVERIFY(awaitTask(f.sales.pendingVoidedSales()).isEmpty());
    }

    void restoreRebuildsTheUploadOfAPendingVoid()
    {
        SalesFixture f;
        f.addCustomer("C1", "Budi");
        pendingLocalVoid(f);
        // One second later, created_at (22:13:21Z) can be told apart from the sale's occurredAt
        // (22:13:20Z).
        f.clock.advance(std::chrono::seconds(1));
        awaitTask(f.sales.restoreVoidedSaleUpload(kSaleId));

        const QList<Row> outbox = f.rows(
            "SELECT transaction_id, endpoint, method, status, attempts, created_at, "
            "payload FROM sync_queue");
        QCOMPARE(outbox.size(), 1);
        const Json payload = parseJson(outbox.first().text("payload"));
        QCOMPARE(outbox.first().text("created_at"), QStringLiteral("2023-11-14T22:13:21.000Z"));
        QCOMPARE(outbox.first().text("method"), QStringLiteral("POST"));
        QCOMPARE(QString::fromStdString(payload["terminalId"].get<std::string>()), QStringLiteral("POS-001"));
        // The total stays 55,000 even though tax was set to 100, so the payload carries the stored
        // total without adding tax.
        QCOMPARE(payload["total"].get<qint64>(), 55000);
        QCOMPARE(payload["discount"].get<qint64>(), 0);
        QCOMPARE(payload["tax"].get<qint64>(), 100);
        QCOMPARE(QString::fromStdString(payload["customerId"].get<std::string>()), QStringLiteral("C1"));
        QCOMPARE(QString::fromStdString(payload["occurredAt"].get<std::string>()),
                 QStringLiteral("2023-11-14T22:13:20.000Z"));
        QCOMPARE(payload["items"].size(), std::size_t(2));
        QCOMPARE(QString::fromStdString(payload["cashierId"].get<std::string>()), QStringLiteral("USR-001"));
        // Pins cashierId as the last member in the Json type's own iteration order.
        QCOMPARE(QString::fromStdString(payload.back().dump()), QStringLiteral("\"USR-001\""));

        // The row exists now (whatever its status): nothing more to restore.
        f.exec("UPDATE sync_queue SET status = 'archived'");
        // A second restore finds the existing row whatever its status and adds none.
        awaitTask(f.sales.restoreVoidedSaleUpload(kSaleId));
        QCOMPARE(f.count("sync_queue"), 1);
    }

    void restoreRefusals_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        // Only a voided sale still pending sync needs restoring. The other rows cover what a
        // rebuild cannot recreate: discount approval, split payments, missing lines, or a stored
        // subtotal that no longer matches the 55,000 summed from the lines.
        QTest::newRow("synced void") << "UPDATE sales_history SET sync_status = 'synced'"
                                     << "Pembatalan lokal tidak memerlukan pemulihan";
        QTest::newRow("not voided") << "UPDATE sales_history SET status = 'COMPLETED'"
                                    << "Pembatalan lokal tidak memerlukan pemulihan";
        QTest::newRow("discount") << "UPDATE sales_history SET discount = 1"
                                  << "Transaksi diskon memerlukan pemulihan dengan data persetujuan asli";
        QTest::newRow("payment splits")
            << "INSERT INTO local_sale_payment_splits (id, sale_id, method, amount) VALUES ('P1', 'SALE-1', 'Tunai', 1)"
            << "Transaksi pembayaran gabungan memerlukan data pembayaran asli";
        QTest::newRow("no lines") << "DELETE FROM sale_items"
                                  << "Rincian barang transaksi tidak tersedia";
        QTest::newRow("lines disagree") << "UPDATE sales_history SET subtotal = 54999"
                                        << "Nilai transaksi lokal tidak cocok dengan rincian barang";
    }

    void restoreRefusals()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        SalesFixture f;
        pendingLocalVoid(f);
        f.exec(setup);
        QCOMPARE(failureOf(f.sales.restoreVoidedSaleUpload(kSaleId)), message);
        // A refused restore leaves the queue empty.
        QCOMPARE(f.count("sync_queue"), 0);
    }
};

TESSALY_TEST(SalesVoidsTest)
#include "sales_voids_test.moc"
