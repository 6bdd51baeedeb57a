/*
 * Checks how voids, returns and the server's master data change a credit sale's receivable and its
 * customer's loyalty points. A receivable of another sale to the same customer serves as a control
 * that must never move. Each test builds a fresh SalesFixture, books the sale through
 * bookCreditSale, acts through the SalesStore and reads the receivables table back with
 * receivableOf.
 */
#include "core/app_error.h"
#include "data/database/sales_store.h"
#include "data/database/server_master_data.h"
#include "database_test_support.h"
#include "sales_test_fixture.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// A credit sale to C1 of 3 × Rp 10,000 (total 30,000) with the amount paid at the till, and a receivable of
// another sale that nothing here may touch.
void bookCreditSale(SalesFixture& f, qint64 paid)
{
    f.addCustomer("C1", "Budi");
    // The cash details record what was handed over at the till. Switching the method to Kredit for
    // customer C1 leaves a receivable of 30,000 whose paid column holds that amount.
    SaleCheckoutDetails details = SalesFixture::cash(paid);
    details.paymentMethod = "Kredit";
    details.customerId = "C1";
    awaitTask(f.sales.recordSale(f.sale(kSaleId, {{"SKU-003", 3, 10000}}), details));
    // R-OTHER shares the customer but not the sale, so a change keyed on the customer instead of
    // the sale would show up in it.
    f.exec(
        "INSERT INTO receivables (id, party_type, party_id, source_type, source_id, amount, paid, status, "
        "created_at) VALUES ('R-OTHER', 'CUSTOMER', 'C1', 'SALE', 'SALE-2', 5000, 0, 'open', 'x')");
}

Row receivableOf(SalesFixture& f, const QString& saleId)
{
    // Takes the first matching row, so it expects the sale to have a receivable.
    return f.rows("SELECT amount, paid, status FROM receivables WHERE source_id = ?", {saleId}).first();
}

SaleReturnRequest returnOf(double quantity, qint64 refund)
{
    // Each call gets a fresh return id, so two returns built here never collide. The quantity is
    // checked against the 3 units sold.
    return {.actorId = "USR-002",
            .branchId = "BRANCH-001",
            .productId = "SKU-003",
            .quantity = quantity,
            .reason = "barang rusak",
            .refundAmount = refund,
            .refundMethod = "TUNAI",
            .returnId = newUuid(),
            .saleId = kSaleId};
}

}  // namespace

class SaleBalancesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aVoidClosesTheSalesOpenReceivable_data()
    {
        QTest::addColumn<qint64>("paid");
        QTest::newRow("open") << qint64(0);
        QTest::newRow("partial") << qint64(12'000);
    }

    // The void closes the receivable but keeps its amount and paid columns, so a partial payment
    // of 12,000 stays on record. openReceivables then finds only R-OTHER.
    void aVoidClosesTheSalesOpenReceivable()
    {
        QFETCH(qint64, paid);
        SalesFixture f;
        bookCreditSale(f, paid);
        awaitTask(f.sales.voidSale("USR-002", "salah input", kSaleId));

        QCOMPARE(receivableOf(f, kSaleId), row({{"amount", 30'000}, {"paid", paid}, {"status", "closed"}}));
        QCOMPARE(receivableOf(f, "SALE-2"), row({{"amount", 5'000}, {"paid", 0}, {"status", "open"}}));
        QCOMPARE(awaitTask(f.sales.openReceivables()).size(), 1);
    }

    void aReturnLowersWhatTheReceivableStillAsks_data()
    {
        QTest::addColumn<qint64>("paid");
        QTest::addColumn<qint64>("refund");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("status");
        // The amount becomes 30,000 minus the refund, but never less than what was paid. With
        // 5,000 paid, 30,000 − 10,000 = 20,000 leaves it partial, and with 20,000 paid it is
        // closed. With 25,000 paid the amount halts at 25,000, so nothing more is owed.
        QTest::newRow("part of an open one") << qint64(0) << qint64(10'000) << qint64(20'000) << "open";
        QTest::newRow("part of a partial one") << qint64(5'000) << qint64(10'000) << qint64(20'000) << "partial";
        QTest::newRow("no refund") << qint64(0) << qint64(0) << qint64(30'000) << "open";
        QTest::newRow("all that is open") << qint64(20'000) << qint64(10'000) << qint64(20'000) << "closed";
        QTest::newRow("more than is open stops at zero")
            << qint64(25'000) << qint64(10'000) << qint64(25'000) << "closed";
    }

    void aReturnLowersWhatTheReceivableStillAsks()
    {
        QFETCH(qint64, paid);
        QFETCH(qint64, refund);
        QFETCH(qint64, amount);
        QFETCH(QString, status);
        SalesFixture f;
        bookCreditSale(f, paid);
        awaitTask(f.sales.returnSaleItem(returnOf(1, refund)));

        QCOMPARE(receivableOf(f, kSaleId), row({{"amount", amount}, {"paid", paid}, {"status", status}}));
        QCOMPARE(receivableOf(f, "SALE-2"), row({{"amount", 5'000}, {"paid", 0}, {"status", "open"}}));
    }

    void aRefusedReturnLeavesTheReceivableAsItWas()
    {
        SalesFixture f;
        bookCreditSale(f, 0);
        // Returning 4 of the 3 units sold throws AppError, and the receivable keeps its 30,000 and
        // open status.
        QVERIFY_THROWS_EXCEPTION(AppError, awaitTask(f.sales.returnSaleItem(returnOf(4, 0))));
        QCOMPARE(receivableOf(f, kSaleId), row({{"amount", 30'000}, {"paid", 0}, {"status", "open"}}));
    }

    void loyaltyPointsOfAVoidComeBackWithTheServersCustomerList()
    {
        SalesFixture f;
        bookCreditSale(f, 0);
        // The sale earns 3 points locally, and the local void leaves them in place.
        QCOMPARE(f.rows("SELECT points FROM customers WHERE id = 'C1'").first().integer("points"), 3);
        awaitTask(f.sales.voidSale("USR-002", "salah input", kSaleId));
        QCOMPARE(f.rows("SELECT points FROM customers WHERE id = 'C1'").first().integer("points"), 3);

        // The server took the points back with the void; its customer list brings them to the terminal.
        ServerMasterDataLists lists;
        // Branches, cashiers, products and suppliers are filled alongside the customers, but only
        // the customer's points are checked afterwards.
        lists.branches = {parseJson(QByteArray(R"({"id":"BRANCH-001","name":"Pusat","active":true})"))};
        lists.cashiers = {parseJson(QByteArray(R"({"id":"USR-001","name":"Admin","role":"Admin","active":true})"))};
        lists.customers = {parseJson(QByteArray(R"({"id":"C1","name":"Budi","points":0})"))};
        lists.products = {parseJson(QByteArray(R"({"id":"SKU-003","name":"Teh","price":10000,"active":true})"))};
        lists.suppliers = {parseJson(QByteArray(R"({"id":"S1","name":"Alfa"})"))};
        ServerMasterData masterData(f.database);
        awaitTask(masterData.applyRemoteMasterData(lists));
        // The server's customer row overwrites the local points, so 3 becomes 0.
        QCOMPARE(f.rows("SELECT points FROM customers WHERE id = 'C1'").first().integer("points"), 0);
    }
};

TESSALY_TEST(SaleBalancesTest)
#include "sale_balances_test.moc"
