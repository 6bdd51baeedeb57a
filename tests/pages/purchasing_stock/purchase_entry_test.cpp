/*
 * Checks the rules behind purchase entry without any dialog. The tests cover how PurchaseLines
 * merges and validates typed and scanned lines against the rupiah amount limit, how a paid text
 * settles a direct purchase, and how an order total and a return refund are computed. They also
 * check how product suggestions and the barcode index find matches. Each test builds its inputs in
 * memory with the product helper and reads the results straight back, sharing no state. add and
 * addScanned return a refusal text when they reject a line and nothing when they accept it.
 */
#include "pages/purchasing_stock/purchase_entry.h"
#include "domain/rupiah_amount.h"
#include "pages/purchasing_stock/purchase_suggestions.h"
#include "support/test_registry.h"

#include <QTest>

using namespace tessaly;

namespace {

// Builds a product named after its id, with the given cost and an optional barcode; other fields
// keep their defaults.
Product product(const QString& id, qint64 cost = 1000, const QString& barcode = {})
{
    Product made;
    made.id = id;
    made.name = QStringLiteral("Barang ") + id;
    made.cost = cost;
    made.barcode = barcode;
    return made;
}

}  // namespace

class PurchaseEntryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aProductAddedTwiceIsOneLineAtTheNewCost()
    {
        PurchaseLines lines;
        // An empty result means the line was taken.
        QVERIFY(!lines.add(product(QStringLiteral("P1")), QStringLiteral("2"), QStringLiteral("1000")));
        QVERIFY(!lines.add(product(QStringLiteral("P2")), QStringLiteral("1"), QStringLiteral("500")));
        // The second add for P1 sums the quantities to 5 and replaces the cost with 1200, so the
        // total is 5 × 1200 + 500 = 6500.
        QVERIFY(!lines.add(product(QStringLiteral("P1")), QStringLiteral("3"), QStringLiteral("1.200")));
        QCOMPARE(lines.lines().size(), 2);
        QCOMPARE(lines.lines().first().product.id, "P1");
        QCOMPARE(lines.lines().first().quantity, 5.0);
        QCOMPARE(lines.lines().first().unitCost, 1200);
        QCOMPARE(lines.total(), 6500);
        // Removing by position drops P1's line, leaving 500.
        lines.remove(0);
        QCOMPARE(lines.total(), 500);
    }

    void typedLinesAreCheckedBeforeTheyCount_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<qint64>("total");
        // Quantities accept a decimal comma and costs accept dots grouping thousands. A quantity
        // that is not a positive finite number, or a cost with decimals, is refused.
        QTest::newRow("decimal comma") << "0,75"
                                       << "1000" << true << qint64(750);
        QTest::newRow("grouped cost") << "1"
                                      << "12.500" << true << qint64(12500);
        QTest::newRow("zero") << "0"
                              << "1000" << false << qint64(0);
        QTest::newRow("negative") << "-1"
                                  << "1000" << false << qint64(0);
        QTest::newRow("letters") << "dua"
                                 << "1000" << false << qint64(0);
        QTest::newRow("empty") << ""
                               << "1000" << false << qint64(0);
        // 1e400 overflows a double to infinity.
        QTest::newRow("infinite") << "1e400"
                                  << "1000" << false << qint64(0);
        QTest::newRow("cost with decimals") << "1"
                                            << "12.50" << false << qint64(0);
        // The largest line shows the limit is 1,000,000 × 10,000,000, so a cost or a line total
        // one unit above it is refused while a line exactly at it is taken.
        QTest::newRow("cost beyond an amount") << "1"
                                               << "10.000.000.000.001" << false << qint64(0);
        QTest::newRow("line beyond an amount") << "1000001"
                                               << "10.000.000" << false << qint64(0);
        QTest::newRow("largest line") << "1000000"
                                      << "10.000.000" << true << kRupiahAmountLimit;
    }

    void typedLinesAreCheckedBeforeTheyCount()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, cost);
        QFETCH(bool, taken);
        QFETCH(qint64, total);
        PurchaseLines lines;
        const std::optional<QString> refusal = lines.add(product(QStringLiteral("P1")), quantity, cost);
        // The line is taken exactly when no refusal comes back, and every refusal carries the same
        // notice.
        QCOMPARE(!refusal.has_value(), taken);
        if (refusal)
            QCOMPARE(*refusal, "Periksa jumlah dan harga modal barang.");
        QCOMPARE(lines.total(), total);
        QCOMPARE(lines.lines().size(), taken ? 1 : 0);
    }

    void theLinesNeverSumBeyondAnAmount()
    {
        PurchaseLines lines;
        QVERIFY(!lines.add(product(QStringLiteral("P1")), QStringLiteral("1"), QStringLiteral("9.000.000.000.000")));
        // 9,000,000,000,000 plus 1,000,000,000,001 would pass the limit of 10,000,000,000,000, so
        // P2 is refused.
        QVERIFY(lines.add(product(QStringLiteral("P2")), QStringLiteral("1"), QStringLiteral("1.000.000.000.001")));
        // Scans obey the same limit: one unit of P3, or another unit of P1 at 9,000,000,000,000,
        // would both pass it.
        QVERIFY(lines.addScanned(product(QStringLiteral("P3"), 1'000'000'000'001)));
        QVERIFY(lines.addScanned(product(QStringLiteral("P1"))));
        QCOMPARE(lines.lines().size(), 1);
        QCOMPARE(lines.total(), 9'000'000'000'000);
    }

    void aScanAddsOneUnitAndKeepsTheLinesCost()
    {
        PurchaseLines lines;
        QVERIFY(!lines.add(product(QStringLiteral("P1"), 1000), QStringLiteral("2"), QStringLiteral("800")));
        // A scan of a product already listed adds one unit at the line's 800 and ignores the
        // product's 1500. A new product starts at one unit at its own cost: 3 × 800 + 300 = 2700.
        QVERIFY(!lines.addScanned(product(QStringLiteral("P1"), 1500)));
        QVERIFY(!lines.addScanned(product(QStringLiteral("P2"), 300)));
        QCOMPARE(lines.lines().first().quantity, 3.0);
        QCOMPARE(lines.lines().first().unitCost, 800);
        QCOMPARE(lines.lines().last().quantity, 1.0);
        QCOMPARE(lines.lines().last().unitCost, 300);
        QCOMPARE(lines.total(), 2700);
    }

    void thePaidAmountDecidesTheStatus_data()
    {
        QTest::addColumn<QString>("paid");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<QString>("status");
        // The status follows the paid amount after it is capped at the total: zero is Tempo, part
        // is Sebagian, and all or more is Lunas. A zero total counts as paid in full.
        QTest::newRow("nothing paid") << "0" << qint64(100000) << qint64(0) << "Tempo";
        QTest::newRow("empty is nothing") << "" << qint64(100000) << qint64(0) << "Tempo";
        QTest::newRow("grouped part") << "50.000" << qint64(100000) << qint64(50000) << "Sebagian";
        QTest::newRow("all") << "100000" << qint64(100000) << qint64(100000) << "Lunas";
        QTest::newRow("above the total") << "150.000" << qint64(100000) << qint64(100000) << "Lunas";
        QTest::newRow("free goods") << "0" << qint64(0) << qint64(0) << "Lunas";
    }

    void thePaidAmountDecidesTheStatus()
    {
        QFETCH(QString, paid);
        QFETCH(qint64, total);
        QFETCH(qint64, stored);
        QFETCH(QString, status);
        const std::optional<DirectPurchaseSettlement> settlement = settleDirectPurchase(total, paid);
        QVERIFY(settlement);
        QCOMPARE(settlement->total, total);
        QCOMPARE(settlement->paid, stored);
        QCOMPARE(settlement->status, status);
    }

    void aPaidTextThatIsNoAmountIsRefused_data()
    {
        QTest::addColumn<QString>("paid");
        // Decimals, signs, words and values beyond qint64 are not rupiah amounts, so no settlement
        // comes back.
        QTest::newRow("decimals") << "50.00";
        QTest::newRow("sign") << "-5";
        QTest::newRow("letters") << "lima ribu";
        QTest::newRow("beyond 64 bits") << "9223372036854775808";
    }

    void aPaidTextThatIsNoAmountIsRefused()
    {
        QFETCH(QString, paid);
        QVERIFY(!settleDirectPurchase(100000, paid));
    }

    void theOrderTotalCountsItsAmounts()
    {
        QCOMPARE(purchaseOrderTotal(100000, QStringLiteral("5.000"), QStringLiteral("11.000"), QStringLiteral("2,500"),
                                    QStringLiteral("500")),
                 109000);
        // Amounts that are none count as 0, and so do amounts beyond what a rupiah amount can be.
        QCOMPARE(purchaseOrderTotal(100000, QStringLiteral("1.5"), QStringLiteral("x"),
                                    QStringLiteral("9223372036854775807"), QStringLiteral("")),
                 100000);
    }

    void aReturnsRefundIsTheReturnedValue_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<qint64>("unitCost");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("refund");
        QTest::newRow("whole units") << 3.0 << qint64(1250) << true << qint64(3750);
        // 0.25 × 10 = 2.5 and 0.5 × 3 = 1.5 round away from zero, to 3 and 2.
        QTest::newRow("a half rounds away from zero") << 0.25 << qint64(10) << true << qint64(3);
        QTest::newRow("half of three") << 0.5 << qint64(3) << true << qint64(2);
        // 1e7 × 10,000,000 = 1e14 passes the limit, so there is no refund. NaN gives none either.
        QTest::newRow("beyond an amount") << 1e7 << qint64(10'000'000) << false << qint64(0);
        QTest::newRow("not a number") << qQNaN() << qint64(10) << false << qint64(0);
    }

    void aReturnsRefundIsTheReturnedValue()
    {
        QFETCH(double, quantity);
        QFETCH(qint64, unitCost);
        QFETCH(bool, valid);
        QFETCH(qint64, refund);
        const std::optional<qint64> computed = purchaseReturnRefund(quantity, unitCost);
        QCOMPARE(computed.has_value(), valid);
        if (valid)
            QCOMPARE(*computed, refund);
    }

    void suggestionsAreTheFirstFiftyMatchesInListOrder()
    {
        QList<Product> products;
        // 120 products named Barang P000 to Barang P119; the two renamed below no longer match
        // barang.
        for (int i = 0; i < 120; ++i)
            products.append(product(QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'))));
        products[7].name = QStringLiteral("Kopi Susu Gula Aren");
        products[3].name = QStringLiteral("Susu Kopi");
        SearchSuggestions suggestions = productSuggestions(products);
        // An empty query takes the first 50 products in list order.
        QCOMPARE(suggestions.firstMatches(QString()).size(), 50);
        QCOMPARE(suggestions.firstMatches(QStringLiteral("barang")).size(), 50);
        // barang skips positions 3 and 7, so the 50th match sits at position 51.
        QCOMPARE(suggestions.firstMatches(QStringLiteral("barang")).last(), 51);
        // Matching ignores case, outer spaces and word order, and results keep list order, so 3
        // comes before 7.
        QCOMPARE(suggestions.firstMatches(QStringLiteral("  KOPI susu ")), (QList<qsizetype>{3, 7}));
        QCOMPARE(suggestions.firstMatches(QStringLiteral("kopi aren")), QList<qsizetype>{7});
        QVERIFY(suggestions.firstMatches(QStringLiteral("teh")).isEmpty());
    }

    void aTypedBarcodeMatchesFromFourCharacters()
    {
        const QList<Product> products{product(QStringLiteral("A"), 1, QStringLiteral("123")),
                                      product(QStringLiteral("B"), 1, QStringLiteral("8991")),
                                      product(QStringLiteral("C"), 1, QStringLiteral("89912")),
                                      product(QStringLiteral("D"), 1, QStringLiteral("8991"))};
        // Codes shorter than four characters never match, and spaces around a code are trimmed. A
        // duplicated barcode resolves to its first product: B at 1, not D.
        const BarcodeIndex index(products);
        QCOMPARE(index.positionOf(QStringLiteral("123")), -1);
        QCOMPARE(index.positionOf(QStringLiteral("899")), -1);
        QCOMPARE(index.positionOf(QStringLiteral("8991")), 1);
        QCOMPARE(index.positionOf(QStringLiteral(" 89912 ")), 2);
        // Only whole codes match; 89913 is no product's barcode.
        QCOMPARE(index.positionOf(QStringLiteral("89913")), -1);
    }
};

TESSALY_TEST(PurchaseEntryTest)
#include "purchase_entry_test.moc"
