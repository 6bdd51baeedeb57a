/*
 * Checks how the sales store records a return of goods from a booked sale and which returns it
 * refuses. Each test books one discounted cash sale of three SKU-003 units through
 * bookDiscountedSale, then calls returnSaleItem with requests built by the request helper.
 * failureOf turns a refusal into its message, or an empty string on success, so tests can run
 * several returns in a row and check each outcome. The returned quantity on the sale line, the
 * branch stock, and the return, movement and audit rows are read back to confirm what each return
 * changed.
 */
#include "core/app_error.h"
#include "data/database/sales_store.h"
#include "database_test_support.h"
#include "sales_test_fixture.h"
#include "support/test_registry.h"

#include <QTest>

#include <limits>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// 3 units at Rp 10,000 with a discount of 3,000: subtotal 30,000, total 27,000.
void bookDiscountedSale(SalesFixture& f)
{
    // The 27,000 paid equals the total exactly, so the sale has no change to record.
    SaleCheckoutDetails details = SalesFixture::cash(27'000);
    details.discount = 3'000;
    awaitTask(f.sales.recordSale(f.sale(kSaleId, {{"SKU-003", 3, 10000}}), details));
}

// Every field is filled with values that pass validation, so each test varies only the field under
// test. A fresh UUID is drawn per call unless an id is passed, so repeated calls are distinct
// returns.
SaleReturnRequest request(double quantity, qint64 refund, const QString& id = newUuid())
{
    return {.actorId = "USR-002",
            .branchId = "BRANCH-001",
            .productId = "SKU-003",
            .quantity = quantity,
            .reason = "barang rusak",
            .refundAmount = refund,
            .refundMethod = "TUNAI",
            .returnId = id,
            .saleId = kSaleId};
}

// Only AppError is caught; any other exception escapes and fails the calling test. An empty result
// means the return was booked.
QString failureOf(SalesFixture& f, const SaleReturnRequest& request)
{
    try {
        awaitTask(f.sales.returnSaleItem(request));
    } catch (const AppError& error) {
        return error.message();
    }
    return {};
}

// Reads the first sale_items row; the booked sale has a single line.
double returned(SalesFixture& f)
{
    return f.rows("SELECT returned_quantity FROM sale_items").first().real("returned_quantity");
}

}  // namespace

// Stock starts at 100 and the sale takes 3, so the stock is 97 before any return.
class SalesReturnsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The refund limit per unit is 27,000 / 3 = 9,000. The padded reason is stored trimmed in the
    // return, the movement note and the audit reason. The return id is reused as the stock
    // movement id. One unit back lifts the stock from 97 to 98.
    void returnWritesRowMovementAuditAndStock()
    {
        SalesFixture f;
        bookDiscountedSale(f);
        const QString id = newUuid();
        SaleReturnRequest first = request(1, 9'000, id);
        first.reason = "  rusak ";
        awaitTask(f.sales.returnSaleItem(first));

        const QString at = toIsoLocal(f.clock.now());
        QCOMPARE(returned(f), 1.0);
        QCOMPARE(f.stock("SKU-003"), 98.0);
        QCOMPARE(f.rows("SELECT * FROM sales_returns"), (QList<Row>{row({{"id", id},
                                                                         {"occurred_at", at},
                                                                         {"sale_id", "SALE-1"},
                                                                         {"product_id", "SKU-003"},
                                                                         {"quantity", 1.0},
                                                                         {"refund_amount", 9000},
                                                                         {"reason", "rusak"},
                                                                         {"actor_id", "USR-002"},
                                                                         {"branch_id", "BRANCH-001"},
                                                                         {"refund_method", "TUNAI"}})}));
        QCOMPARE(f.rows("SELECT * FROM stock_movements WHERE movement_type = 'SALE_RETURN'"),
                 (QList<Row>{row({{"id", id},
                                  {"occurred_at", at},
                                  {"product_id", "SKU-003"},
                                  {"branch_id", "BRANCH-001"},
                                  {"movement_type", "SALE_RETURN"},
                                  {"quantity", 1.0},
                                  {"balance_after", 98.0},
                                  {"reference_id", "SALE-1"},
                                  {"note", "rusak"},
                                  {"actor_id", "USR-002"}})}));
        QCOMPARE(f.rows("SELECT occurred_at, actor_id, action, entity_type, entity_id, description, before_value, "
                        "after_value, reason FROM audit_log WHERE action = 'SALE_RETURN'"),
                 (QList<Row>{row({{"occurred_at", at},
                                  {"actor_id", "USR-002"},
                                  {"action", "SALE_RETURN"},
                                  {"entity_type", "SALE"},
                                  {"entity_id", "SALE-1"},
                                  {"description", "Retur penjualan"},
                                  {"before_value", "retur=0.0"},
                                  {"after_value", "retur=1.0; refund=9000"},
                                  {"reason", "rusak"}})}));
        // The same return twice fails on its key and changes nothing.
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(f.sales.returnSaleItem(request(1, 0, id))));
        QCOMPARE(returned(f), 1.0);
        QCOMPARE(f.stock("SKU-003"), 98.0);
    }

    void refundIsLimitedToTheGoodsShareOfTheTotal()
    {
        SalesFixture f;
        bookDiscountedSale(f);
        // 9,001 is one rupiah over the goods' share of the discounted total for one unit.
        QCOMPARE(failureOf(f, request(1, 9'001)), QStringLiteral("Nominal refund melebihi nilai barang yang diretur"));
        QCOMPARE(failureOf(f, request(1, 9'000)), QString());
        // A refund of nothing is fine; the goods still go back.
        QCOMPARE(failureOf(f, request(1, 0)), QString());
        // Two one-unit returns bring the stock from 97 to 99.
        QCOMPARE(f.stock("SKU-003"), 99.0);
        // More than the sale's total across all returns.
        f.exec("UPDATE sales_returns SET refund_amount = 20000 WHERE refund_amount = 0");
        // Changing the zero refund to 20,000 brings the refunds booked so far to 29,000. Any
        // further refund then goes past the 27,000 sale total, so the sale-wide check fails while
        // the per-unit limit of 9,000 still holds.
        QCOMPARE(failureOf(f, request(1, 9'000)), QStringLiteral("Total refund melebihi nilai penjualan"));
    }

    // Returning 2 and then 2 more would make 4 of the 3 sold, so the second is refused. A later
    // return of 1 brings the total to exactly 3.
    void returnedQuantityNeverExceedsTheSoldQuantity()
    {
        SalesFixture f;
        bookDiscountedSale(f);
        QCOMPARE(failureOf(f, request(2, 0)), QString());
        QCOMPARE(failureOf(f, request(2, 0)), QStringLiteral("Jumlah retur melebihi barang terjual"));
        QCOMPARE(failureOf(f, request(1, 0)), QString());
        QCOMPARE(returned(f), 3.0);
    }

    // Zero, NaN and infinite quantities, and a reason that trims to four letters, all give the
    // same "required" message. Methods are matched case-sensitively, so "tunai" fails while TUNAI,
    // QRIS, KARTU and TRANSFER pass on to later checks. Renaming the sale's id yields the branch
    // message rather than a separate not-found message.
    void refusedReturns_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<qint64>("refund");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        const QString required = "Jumlah dan alasan retur wajib diisi";
        const QString branch = "Retur hanya boleh diproses pada cabang transaksi";
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double infinite = std::numeric_limits<double>::infinity();
        QTest::newRow("zero") << 0.0 << "rusak" << qint64(0) << "TUNAI"
                              << "BRANCH-001"
                              << "" << required;
        QTest::newRow("not a number") << nan << "rusak" << qint64(0) << "TUNAI"
                                      << "BRANCH-001"
                                      << "" << required;
        QTest::newRow("infinite") << infinite << "rusak" << qint64(0) << "TUNAI"
                                  << "BRANCH-001"
                                  << "" << required;
        QTest::newRow("short reason") << 1.0 << " rsak " << qint64(0) << "TUNAI"
                                      << "BRANCH-001"
                                      << "" << required;
        QTest::newRow("negative refund") << 1.0 << "rusak" << qint64(-1) << "TUNAI"
                                         << "BRANCH-001"
                                         << ""
                                         << "Nominal refund tidak boleh negatif";
        QTest::newRow("lower-case method") << 1.0 << "rusak" << qint64(0) << "tunai"
                                           << "BRANCH-001"
                                           << ""
                                           << "Metode refund tidak valid";
        QTest::newRow("other branch") << 1.0 << "rusak" << qint64(0) << "QRIS"
                                      << "BRANCH-002"
                                      << "" << branch;
        QTest::newRow("unknown sale") << 1.0 << "rusak" << qint64(0) << "QRIS"
                                      << "BRANCH-001"
                                      << "UPDATE sales_history SET id = 'SALE-X'" << branch;
        QTest::newRow("voided sale") << 1.0 << "rusak" << qint64(0) << "KARTU"
                                     << "BRANCH-001"
                                     << "UPDATE sales_history SET status = 'VOIDED'"
                                     << "Transaksi yang dibatalkan tidak dapat diretur";
        QTest::newRow("product not sold") << 1.0 << "rusak" << qint64(0) << "TRANSFER"
                                          << "BRANCH-001"
                                          << "UPDATE sale_items SET product_id = 'SKU-001'"
                                          << "Item transaksi tidak ditemukan";
    }

    // After each refusal, no return row exists and the stock is still the 97 left by the sale.
    void refusedReturns()
    {
        QFETCH(double, quantity);
        QFETCH(QString, reason);
        QFETCH(qint64, refund);
        QFETCH(QString, method);
        QFETCH(QString, branch);
        QFETCH(QString, setup);
        QFETCH(QString, message);
        SalesFixture f;
        bookDiscountedSale(f);
        if (!setup.isEmpty())
            f.exec(setup);
        SaleReturnRequest refused = request(quantity, refund);
        refused.reason = reason;
        refused.refundMethod = method;
        refused.branchId = branch;
        QCOMPARE(failureOf(f, refused), message);
        QCOMPARE(f.count("sales_returns"), 0);
        QCOMPARE(f.stock("SKU-003"), 97.0);
    }
};

// Registers the test class with the project's test runner.
TESSALY_TEST(SalesReturnsTest)
#include "sales_returns_test.moc"
