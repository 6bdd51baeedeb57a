/*
 * Checks how the sales store books a checkout and what it must leave untouched when it refuses
 * one. Each test builds a fresh SalesFixture database and calls recordSale or the voucher-release
 * methods. It then reads the tables back with plain SQL. The tables cover the sale header and
 * lines, stock and its movements, the audit log, the upload outbox, receivables, card fees and
 * customer points. The tests for refused bookings compare a snapshot taken before the call with
 * one taken after, so a partial write anywhere shows up as a mismatch.
 */
#include "core/app_error.h"
#include "data/database/sales_store.h"
#include "database_test_support.h"
#include "domain/rupiah_amount.h"
#include "sales_test_fixture.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

#include <limits>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Everything a failed booking must leave as it was.
QList<qint64> footprint(SalesFixture& f)
{
    QList<qint64> counts;
    for (const char* table : {"sales_history", "sale_items", "stock_movements", "receivables", "merchant_card_fees",
                              "audit_log", "sync_queue"})
        counts.append(f.count(QLatin1String(table)));
    // Customer C1 must exist before this runs, since first() on an empty result is not guarded;
    // every caller adds C1 first.
    counts.append(f.rows("SELECT points FROM customers WHERE id = 'C1'").first().integer("points"));
    // Stock can be fractional, as in 98.5, so it is scaled by 1000 into an integer before it joins
    // the other counts in one list.
    counts.append(qint64(f.stock("SKU-001") * 1000));
    return counts;
}

}  // namespace

// Each slot below creates its own SalesFixture, so no test depends on rows left by another.
class SalesRecordingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The cost is set before booking and changed after it, so the check on unit_cost_at_sale
    // proves the line keeps the cost from the moment of sale (9000), not the later 9999. Subtotal
    // is 1.5 × 12,500 + 1 × 20,000 = 38,750, and paying 50,000 leaves 11,250 change. item_count
    // shows 3, while net_item_quantity keeps the exact 1.5 + 1.0 = 2.5. Stock falls from 100 to
    // 98.5 and 99.0. The outbox payload is the sale's own JSON with cashierId appended as its last
    // key.
    void cashSaleWritesHeaderLinesStockAuditAndUpload()
    {
        SalesFixture f;
        f.exec("UPDATE products SET cost = 9000 WHERE id = 'SKU-001'");
        OfflineSale sale = f.sale(kSaleId, {{"SKU-001", 1.5, 12500}, {"SKU-002", 1.0, 20000}});
        SaleCheckoutDetails details = SalesFixture::cash(50'000);
        details.changeAmount = 11'250;
        details.paymentDetail = "Uang pas";
        details.note = "catatan";
        awaitTask(f.sales.recordSale(sale, details));
        f.exec("UPDATE products SET cost = 9999 WHERE id = 'SKU-001'");

        const QString at = toIsoLocal(f.clock.now());
        const Row header = f.rows("SELECT * FROM sales_history").first();
        QCOMPARE(header, row({{"id", "SALE-1"},
                              {"occurred_at", at},
                              {"branch_id", "BRANCH-001"},
                              {"cashier_id", "USR-001"},
                              {"customer_id", nullptr},
                              {"subtotal", 38750},
                              {"discount", 0},
                              {"tax", 0},
                              {"total", 38750},
                              {"paid", 50000},
                              {"change_amount", 11250},
                              {"item_count", 3},
                              {"payment_method", "Tunai"},
                              {"payment_detail", "Uang pas"},
                              {"note", "catatan"},
                              {"sync_status", "pending"},
                              {"status", "COMPLETED"},
                              {"voided_at", nullptr},
                              {"voided_by", ""},
                              {"void_reason", ""},
                              {"net_item_quantity", 2.5}}));

        const QList<Row> lines = f.rows(
            "SELECT product_id, quantity, unit_price, returned_quantity, "
            "unit_cost_at_sale FROM sale_items ORDER BY id");
        QCOMPARE(lines, (QList<Row>{row({{"product_id", "SKU-001"},
                                         {"quantity", 1.5},
                                         {"unit_price", 12500},
                                         {"returned_quantity", 0.0},
                                         {"unit_cost_at_sale", 9000}}),
                                    row({{"product_id", "SKU-002"},
                                         {"quantity", 1.0},
                                         {"unit_price", 20000},
                                         {"returned_quantity", 0.0},
                                         {"unit_cost_at_sale", 0}})}));

        QCOMPARE(f.stock("SKU-001"), 98.5);
        QCOMPARE(f.stock("SKU-002"), 99.0);
        const QList<Row> movements = f.rows(
            "SELECT occurred_at, product_id, branch_id, movement_type, quantity, "
            "balance_after, reference_id, note, actor_id FROM stock_movements "
            "ORDER BY product_id");
        QCOMPARE(movements.size(), 2);
        QCOMPARE(movements.first(), row({{"occurred_at", at},
                                         {"product_id", "SKU-001"},
                                         {"branch_id", "BRANCH-001"},
                                         {"movement_type", "SALE"},
                                         {"quantity", -1.5},
                                         {"balance_after", 98.5},
                                         {"reference_id", "SALE-1"},
                                         {"note", "Penjualan"},
                                         {"actor_id", "USR-001"}}));
        // Only the quantity of the second movement is checked; its other fields follow the same
        // pattern as the first.
        QCOMPARE(movements.last().real("quantity"), -1.0);

        const QList<Row> audit = f.rows(
            "SELECT occurred_at, actor_id, branch_id, action, entity_type, entity_id, "
            "description, before_value, after_value, reason, remote_id FROM audit_log");
        QCOMPARE(audit, (QList<Row>{row({{"occurred_at", at},
                                         {"actor_id", "USR-001"},
                                         {"branch_id", "BRANCH-001"},
                                         {"action", "SALE"},
                                         {"entity_type", "SALE"},
                                         {"entity_id", "SALE-1"},
                                         {"description", "Penjualan Tunai · 2 jenis barang"},
                                         {"before_value", ""},
                                         {"after_value",
                                          "subtotal=38750; diskon=0; pajak=0; total=38750; "
                                          "bayar=50000; kembalian=11250; poin=0; detail=Uang pas"},
                                         {"reason", "catatan"},
                                         {"remote_id", nullptr}})}));

        const QList<Row> outbox = f.rows("SELECT * FROM sync_queue");
        QCOMPARE(outbox.size(), 1);
        Json expected = sale.toJson();
        expected["cashierId"] = "USR-001";
        QCOMPARE(outbox.first().text("transaction_id"), kSaleId);
        QCOMPARE(outbox.first().text("endpoint"), QStringLiteral("/api/v1/sync/sales"));
        QCOMPARE(outbox.first().text("method"), QStringLiteral("POST"));
        QCOMPARE(outbox.first().text("status"), QStringLiteral("pending"));
        QCOMPARE(outbox.first().text("payload"), toJsonText(expected));
        QVERIFY(outbox.first().text("payload").endsWith(QStringLiteral(R"(,"cashierId":"USR-001"})")));
        // Audit and header times use local time through toIsoLocal, but the outbox created_at is
        // written in UTC with a trailing Z.
        QCOMPARE(outbox.first().text("created_at"), QStringLiteral("2023-11-14T22:13:20.000Z"));

        QCOMPARE(f.count("receivables"), 0);
        QCOMPARE(f.count("merchant_card_fees"), 0);
    }

    // The subtotal is 10 × 12,500 = 125,000, and total = subtotal − discount + tax. In the first
    // row, 125,000 − 5,000 + 11,000 = 131,000, and the discounted subtotal of 120,000 earns 12
    // points. In the second row the discount passes the subtotal, so the total is −5,000 + 11,000
    // = 6,000 and no points are earned.
    void customerEarnsPointsOnTheDiscountedSubtotal_data()
    {
        QTest::addColumn<qint64>("discount");
        QTest::addColumn<qint64>("tax");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("points");
        QTest::newRow("discount and tax") << qint64(5'000) << qint64(11'000) << qint64(131'000) << qint64(12);
        QTest::newRow("discount above subtotal") << qint64(130'000) << qint64(11'000) << qint64(6'000) << qint64(0);
    }

    // The customer starts with 3 points, so the check expects 3 plus the points earned. The audit
    // after_value must report the same figure as its poin field.
    void customerEarnsPointsOnTheDiscountedSubtotal()
    {
        QFETCH(qint64, discount);
        QFETCH(qint64, tax);
        QFETCH(qint64, total);
        QFETCH(qint64, points);
        SalesFixture f;
        f.addCustomer("C1", "Budi");
        f.exec("UPDATE customers SET points = 3 WHERE id = 'C1'");
        SaleCheckoutDetails details = SalesFixture::cash(200'000);
        details.customerId = "C1";
        details.discount = discount;
        details.tax = tax;
        awaitTask(f.sales.recordSale(f.sale(kSaleId, {{"SKU-001", 10, 12500}}), details));

        const Row header = f.rows("SELECT subtotal, discount, tax, total, customer_id FROM sales_history").first();
        QCOMPARE(
            header,
            row({{"subtotal", 125000}, {"discount", discount}, {"tax", tax}, {"total", total}, {"customer_id", "C1"}}));
        QCOMPARE(f.rows("SELECT points FROM customers WHERE id = 'C1'").first().integer("points"), 3 + points);
        QVERIFY(f.rows("SELECT after_value FROM audit_log")
                    .first()
                    .text("after_value")
                    .contains(QStringLiteral("; poin=%1;").arg(points)));
    }

    // A receivable opens only for the method "Kredit" with a customer and an unpaid remainder. Its
    // amount is 5 × 20,000 = 100,000. Paying nothing gives status open and paying 40,000 gives
    // partial. A full payment, a missing customer or any other method opens none.
    void unpaidCreditSaleOpensAReceivable_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("withCustomer");
        QTest::addColumn<qint64>("paid");
        QTest::addColumn<QString>("status");  // empty: no receivable
        QTest::newRow("unpaid") << "Kredit" << true << qint64(0) << "open";
        QTest::newRow("part paid") << "Kredit" << true << qint64(40'000) << "partial";
        QTest::newRow("fully paid") << "Kredit" << true << qint64(100'000) << "";
        QTest::newRow("no customer") << "Kredit" << false << qint64(0) << "";
        QTest::newRow("not credit") << "Transfer" << true << qint64(0) << "";
    }

    // SalesFixture::cash only supplies the paid amount here; the method is then overwritten, so
    // the same helper drives credit and transfer sales.
    void unpaidCreditSaleOpensAReceivable()
    {
        QFETCH(QString, method);
        QFETCH(bool, withCustomer);
        QFETCH(qint64, paid);
        QFETCH(QString, status);
        SalesFixture f;
        f.addCustomer("C1", "Budi");
        SaleCheckoutDetails details = SalesFixture::cash(paid);
        details.paymentMethod = method;
        details.note = "tempo";
        if (withCustomer)
            details.customerId = "C1";
        awaitTask(f.sales.recordSale(f.sale(kSaleId, {{"SKU-002", 5, 20000}}), details));

        const QList<Row> receivables = f.rows(
            "SELECT party_type, party_id, source_type, source_id, amount, paid, "
            "due_date, status, note, created_at FROM receivables");
        if (status.isEmpty()) {
            QVERIFY(receivables.isEmpty());
            return;
        }
        // No due date is given, so the stored due_date comes from the fixture clock. The expected
        // value is fixed because that clock is fixed.
        QCOMPARE(receivables, (QList<Row>{row({{"party_type", "CUSTOMER"},
                                               {"party_id", "C1"},
                                               {"source_type", "SALE"},
                                               {"source_id", "SALE-1"},
                                               {"amount", 100000},
                                               {"paid", paid},
                                               {"due_date", "2023-12-15T05:13:20.000"},
                                               {"status", status},
                                               {"note", "tempo"},
                                               {"created_at", toIsoLocal(f.clock.now())}})}));
    }

    // When the caller supplies a due date, it is stored as given (with milliseconds added) instead
    // of the one derived from the clock.
    void givenDueDateIsKept()
    {
        SalesFixture f;
        f.addCustomer("C1", "Budi");
        SaleCheckoutDetails details = SalesFixture::cash(0);
        details.paymentMethod = "Kredit";
        details.customerId = "C1";
        details.dueDate = parseIso("2023-12-01T00:00:00");
        awaitTask(f.sales.recordSale(f.sale(kSaleId, {{"SKU-002", 1, 20000}}), details));
        QCOMPARE(f.rows("SELECT due_date FROM receivables").first().text("due_date"),
                 QStringLiteral("2023-12-01T00:00:00.000"));
    }

    // The acquirer is passed with surrounding spaces and must be stored trimmed. The gross amount
    // is the sale total, 2 × 12,500 = 25,000. The fee row gets a random (version 4) UUID. Its
    // outbox entry has the key "CARD-FEE-" followed by that id, and rowid ordering proves it is
    // queued after the sale's own upload.
    void cardFeeIsBookedAndQueuedAfterTheSale()
    {
        SalesFixture f;
        SaleCheckoutDetails details = SalesFixture::cash(25'000);
        details.paymentMethod = "Kartu Debit";
        details.feeAmount = 1'500;
        details.acquirer = "  BCA ";
        awaitTask(f.sales.recordSale(f.sale(kSaleId, {{"SKU-001", 2, 12500}}), details));

        const Row fee = f.rows("SELECT * FROM merchant_card_fees").first();
        const QString feeId = fee.text("id");
        QCOMPARE(QUuid(feeId).version(), QUuid::Random);
        QCOMPARE(fee, row({{"id", feeId},
                           {"sale_id", "SALE-1"},
                           {"branch_id", "BRANCH-001"},
                           {"occurred_at", toIsoLocal(f.clock.now())},
                           {"acquirer", "BCA"},
                           {"gross_amount", 25000},
                           {"fee_amount", 1500},
                           {"actor_id", "USR-001"},
                           {"sync_status", "pending"}}));
        const QList<Row> outbox = f.rows(
            "SELECT transaction_id, endpoint, method, payload FROM sync_queue ORDER BY "
            "rowid");
        QCOMPARE(outbox.size(), 2);
        QCOMPARE(outbox[0].text("transaction_id"), kSaleId);
        QCOMPARE(outbox[1], row({{"transaction_id", QString("CARD-FEE-" + feeId)},
                                 {"endpoint", "/api/v1/financial/reconciliation/card-fees"},
                                 {"method", "POST"},
                                 {"payload", QStringLiteral(R"({"id":"%1","saleId":"SALE-1","branchId":"BRANCH-001",)"
                                                            R"("occurredAt":"2023-11-14T22:13:20.000Z",)"
                                                            R"("acquirer":"BCA","grossAmount":25000,"feeAmount":1500})")
                                                 .arg(feeId)}}));
    }

    // A card payment with no fee amount writes no fee row and queues only the sale upload.
    void cardPaymentWithoutFeeWritesNoFee()
    {
        SalesFixture f;
        SaleCheckoutDetails details = SalesFixture::cash(25'000);
        details.paymentMethod = "Kartu Kredit";
        awaitTask(f.sales.recordSale(f.sale(kSaleId, {{"SKU-001", 2, 12500}}), details));
        QCOMPARE(f.count("merchant_card_fees"), 0);
        QCOMPARE(f.count("sync_queue"), 1);
    }

    // An empty message means the failure is not an AppError; the test then only requires that some
    // std::exception is thrown. The fee cases fail on cash, on a negative fee, and on a fee of
    // 25,001 against a total of 25,000. The stock cases fail on selling 100.5 of SKU-001, on an
    // inactive product, and on a product with no branch stock row.
    void failedBookingLeavesNothingBehind_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<qint64>("fee");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("message");
        const QString mdr = "Biaya MDR hanya untuk transaksi kartu dan tidak boleh negatif";
        const QString stock = "Stok produk tidak mencukupi";
        QTest::newRow("fee on cash") << "Tunai" << qint64(1'500) << "" << 2.0 << mdr;
        QTest::newRow("negative fee") << "Kartu Debit" << qint64(-1) << "" << 2.0 << mdr;
        QTest::newRow("fee above total") << "Kartu Debit" << qint64(25'001) << "" << 2.0 << mdr;
        QTest::newRow("more than stock") << "Tunai" << qint64(0) << "" << 100.5 << stock;
        QTest::newRow("inactive product")
            << "Tunai" << qint64(0) << "UPDATE products SET active = 0 WHERE id = 'SKU-001'" << 2.0 << stock;
        QTest::newRow("no branch stock row")
            << "Tunai" << qint64(0) << "DELETE FROM branch_inventory WHERE product_id = 'SKU-001'" << 2.0 << stock;
        // Fails on the last insert of the sale, after every other write.
        QTest::newRow("upload row exists")
            << "Tunai" << qint64(0)
            << "INSERT INTO sync_queue (transaction_id, payload, created_at) VALUES ('SALE-1', '{}', 'x')" << 2.0 << "";
    }

    // The SKU-002 line comes before the failing SKU-001 line, so the footprint check also covers
    // the writes for an earlier, valid line. The footprint also includes C1's points and the
    // outbox, so loyalty and upload rows must be unwound too. Catching AppError before
    // std::exception keeps the message check for store errors and sends only other exceptions to
    // the empty-message case.
    void failedBookingLeavesNothingBehind()
    {
        QFETCH(QString, method);
        QFETCH(qint64, fee);
        QFETCH(QString, setup);
        QFETCH(double, quantity);
        QFETCH(QString, message);
        SalesFixture f;
        f.addCustomer("C1", "Budi");
        if (!setup.isEmpty())
            f.exec(setup);
        const QList<qint64> before = footprint(f);

        SaleCheckoutDetails details = SalesFixture::cash(0);
        details.paymentMethod = method;
        details.feeAmount = fee;
        details.customerId = "C1";
        const OfflineSale sale = f.sale(kSaleId, {{"SKU-002", 1, 0}, {"SKU-001", quantity, 12500}});
        try {
            awaitTask(f.sales.recordSale(sale, details));
            QFAIL("the sale was booked");
        } catch (const AppError& error) {
            QCOMPARE(error.message(), message);
        } catch (const std::exception&) {
            QVERIFY(message.isEmpty());
        }
        QCOMPARE(footprint(f), before);
    }

    // Each row pushes a figure past what a rupiah amount can hold. Two lines at half the limit
    // plus one sum to just over the limit. The smallest qint64 discount cannot be negated without
    // overflow.
    void figuresNoRupiahAmountCanBeAreRefused_data()
    {
        constexpr qint64 largest = std::numeric_limits<qint64>::max();
        QTest::addColumn<qint64>("unitPrice");
        QTest::addColumn<qint64>("discount");
        QTest::addColumn<qint64>("tax");
        // Two lines at the largest integer: their sum once overflowed inside the booking.
        QTest::newRow("price at the largest integer") << largest << qint64(0) << qint64(0);
        QTest::newRow("sum beyond the limit") << kRupiahAmountLimit / 2 + 1 << qint64(0) << qint64(0);
        QTest::newRow("discount at the smallest integer")
            << qint64(12'500) << std::numeric_limits<qint64>::min() << qint64(0);
        QTest::newRow("tax at the largest integer") << qint64(12'500) << qint64(0) << largest;
    }

    // The sale is booked on credit to a customer with nothing paid, so a receivable would also be
    // written if the booking went through. All four rows must raise the same ArgumentError and
    // leave the footprint unchanged.
    void figuresNoRupiahAmountCanBeAreRefused()
    {
        QFETCH(qint64, unitPrice);
        QFETCH(qint64, discount);
        QFETCH(qint64, tax);
        SalesFixture f;
        f.addCustomer("C1", "Budi");
        const QList<qint64> before = footprint(f);
        SaleCheckoutDetails details = SalesFixture::cash(0);
        details.paymentMethod = "Kredit";
        details.customerId = "C1";
        details.discount = discount;
        details.tax = tax;
        const OfflineSale sale = f.sale(kSaleId, {{"SKU-001", 1, unitPrice}, {"SKU-002", 1, unitPrice}});
        try {
            awaitTask(f.sales.recordSale(sale, details));
            QFAIL("the sale was booked");
        } catch (const ArgumentError& error) {
            QCOMPARE(error.message(), QStringLiteral("Nilai transaksi melebihi batas yang dapat dicatat"));
        }
        QCOMPARE(footprint(f), before);
    }

    // Each line of 2 fits within the stock of 3, but together they need 4. The store must count
    // both lines against one balance, refuse with StateError, and leave the stock and the header
    // table as they were.
    void linesOfOneProductDrawOnTheSameStock()
    {
        SalesFixture f;
        f.setStock("SKU-001", 3);
        const OfflineSale sale = f.sale(kSaleId, {{"SKU-001", 2, 12500}, {"SKU-001", 2, 12500}});
        QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(f.sales.recordSale(sale, SalesFixture::cash(50'000))));
        QCOMPARE(f.stock("SKU-001"), 3.0);
        QCOMPARE(f.count("sales_history"), 0);
    }

    // A second defer for the same sale, five seconds later with another endpoint, leaves the first
    // held row as it was: same endpoint, same created_at, and still one row. The held row waits in
    // status checkout_in_progress with zero attempts. Requeue returns false for a sale with no
    // held row and true once it moves the row into the outbox.
    void voucherReleaseHold()
    {
        SalesFixture f;
        const QString endpoint = "/api/v1/sync/sales/voucher-reservations/SALE-1";
        awaitTask(f.sales.deferVoucherRelease(kSaleId, endpoint));
        f.clock.advance(std::chrono::seconds(5));
        awaitTask(f.sales.deferVoucherRelease(kSaleId, "/other"));
        const QList<Row> held = f.rows(
            "SELECT transaction_id, endpoint, payload, method, status, attempts, "
            "created_at FROM sync_queue");
        QCOMPARE(held, (QList<Row>{row({{"transaction_id", "VOUCHER-RELEASE-SALE-1"},
                                        {"endpoint", endpoint},
                                        {"payload", "{}"},
                                        {"method", "DELETE"},
                                        {"status", "checkout_in_progress"},
                                        {"attempts", 0},
                                        {"created_at", "2023-11-14T22:13:20.000Z"}})}));

        // Requeueing an unknown sale reports false rather than throwing.
        QCOMPARE(awaitTask(f.sales.requeueVoucherRelease("SALE-2")), false);
        QCOMPARE(awaitTask(f.sales.requeueVoucherRelease(kSaleId)), true);
        // A release already handed to the outbox is no longer the checkout's to drop.
        awaitTask(f.sales.clearDeferredVoucherRelease(kSaleId));
        // Booking a voucher sale after the release was requeued must not remove it; the row stays
        // pending for upload.
        OfflineSale sale = f.sale(kSaleId, {{"SKU-001", 1, 12500}});
        sale.voucherCode = "HEMAT";
        awaitTask(f.sales.recordSale(sale, SalesFixture::cash(12'500)));
        QCOMPARE(f.rows("SELECT status FROM sync_queue WHERE transaction_id = 'VOUCHER-RELEASE-SALE-1'")
                     .first()
                     .text("status"),
                 QStringLiteral("pending"));
    }

    // Two sales each park a release. Booking SALE-1 with a voucher drops only SALE-1's release,
    // which leaves the sale upload and SALE-2's release, two rows. Clearing SALE-2 then leaves
    // only the sale upload.
    void bookedVoucherSaleDropsItsParkedRelease()
    {
        SalesFixture f;
        awaitTask(f.sales.deferVoucherRelease(kSaleId, "/release"));
        awaitTask(f.sales.deferVoucherRelease("SALE-2", "/release"));
        OfflineSale sale = f.sale(kSaleId, {{"SKU-001", 1, 12500}});
        sale.voucherCode = "HEMAT";
        awaitTask(f.sales.recordSale(sale, SalesFixture::cash(12'500)));
        QCOMPARE(f.count("sync_queue"), 2);
        awaitTask(f.sales.clearDeferredVoucherRelease("SALE-2"));
        QCOMPARE(f.rows("SELECT transaction_id FROM sync_queue").first().text("transaction_id"), kSaleId);
    }
};

// Registers the test class with the project's test runner.
TESSALY_TEST(SalesRecordingTest)
#include "sales_recording_test.moc"
