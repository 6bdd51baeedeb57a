/*
 * Checks how party balances map "CUSTOMER:id" or "SUPPLIER:id" to the amount still owed in whole
 * rupiah. addServerPartyBalances adds open server invoices and supplier debts, and throws
 * FormatError on a non-number or on a figure beyond the rupiah limit. localPartyBalances builds
 * the same map from local receivable rows and purchases, but drops such figures instead of
 * throwing. shortPartyId shortens long ids for display.
 */
#include "domain/party_balances.h"
#include "core/app_error.h"
#include "support/test_registry.h"

#include <QTest>

#include <limits>

#include <nlohmann/json.hpp>

using namespace tessaly;

namespace {

Json invoice(const char* customerId, Json amount, Json paid, const char* status = "OPEN")
{
    return Json{{"customerId", customerId}, {"amount", amount}, {"paidAmount", paid}, {"status", status}};
}

Row receivable(const QString& type, const QString& partyId, double amount, double paid, const QString& sourceType = {},
               const QString& sourceId = {})
{
    return Row{{"party_type", type}, {"party_id", partyId},       {"amount", amount},
               {"paid", paid},       {"source_type", sourceType}, {"source_id", sourceId}};
}

Purchase purchase(const QString& id, const QString& supplierId, qint64 total, qint64 paid)
{
    Purchase result;
    result.id = id;
    result.supplierId = supplierId;
    result.total = total;
    result.paid = paid;
    return result;
}

}  // namespace

class PartyBalancesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addsOpenServerAmountsSkippingVoidCancelledAndPaid()
    {
        PartyBalances balances;
        addServerPartyBalances(balances,
                               {invoice("C1", 50000, 0), invoice("C1", 25000, 10000), invoice("C1", 9000, 0, "void"),
                                invoice("C1", 7000, 0, "CANCELLED"), invoice("C1", 4000, 4000),
                                invoice("C2", 1500.9, Json()), Json{{"amount", 100}}},
                               {Json{{"supplierId", "S1"}, {"amount", 30000}}});
        // 50,000 + (25,000 − 10,000). The void and CANCELLED invoices are skipped whatever the
        // case of their status, and the fully paid one adds nothing.
        QCOMPARE(balances.value("CUSTOMER:C1"), 65000);
        // 1,500.9 is cut to 1,500, and a null paid amount counts as zero.
        QCOMPARE(balances.value("CUSTOMER:C2"), 1500);
        QCOMPARE(balances.value("SUPPLIER:S1"), 30000);
        // The amount with no customerId adds no key, and isServerBalances stays false after the
        // server add.
        QCOMPARE(balances.size(), 3);
        QVERIFY(!isServerBalances(balances));
    }

    void refusesAnAmountThatIsNoNumber()
    {
        PartyBalances balances;
        // An amount held as a JSON string is refused, not parsed.
        QVERIFY_THROWS_EXCEPTION(FormatError, addServerPartyBalances(balances, {invoice("C1", "5000", 0)}, {}));
    }

    void refusesServerAmountsBeyondARupiahAmount_data()
    {
        // The invoices as the server's list holds them.
        QTest::addColumn<QByteArray>("invoices");
        // Each row overflows in its own way: a subtraction past qint64, an unsigned or real amount
        // beyond it, a huge negative paid amount, or two invoices whose sum passes the limit by
        // one rupiah.
        QTest::newRow("largest qint64 less -1 paid")
            << QByteArray(R"([{"customerId":"C1","amount":9223372036854775807,"paidAmount":-1}])");
        QTest::newRow("largest unsigned 64-bit")
            << QByteArray(R"([{"customerId":"C1","amount":18446744073709551615}])");
        QTest::newRow("1e308") << QByteArray(R"([{"customerId":"C1","amount":1e308}])");
        QTest::newRow("paid -1e300") << QByteArray(R"([{"customerId":"C1","amount":5000,"paidAmount":-1e300}])");
        QTest::newRow("two open invoices of 5e18") << QByteArray(
            R"([{"customerId":"C1","amount":5000000000000000000},{"customerId":"C1","amount":5000000000000000000}])");
        QTest::newRow("two halves of the limit and one more")
            << QByteArray(R"([{"customerId":"C1","amount":5000000000000},{"customerId":"C1","amount":5000000000001}])");
    }

    void refusesServerAmountsBeyondARupiahAmount()
    {
        QFETCH(QByteArray, invoices);
        QList<Json> rows;
        for (const Json& row : parseJson(invoices))
            rows.append(row);
        PartyBalances balances;
        QVERIFY_THROWS_EXCEPTION(FormatError, addServerPartyBalances(balances, rows, {}));
    }

    void aServerEntryMayReachTheLimitExactly()
    {
        PartyBalances balances;
        // 5,000,000,000,000 twice sums to 10,000,000,000,000 and is kept, while the data row that
        // adds one more rupiah is refused.
        addServerPartyBalances(
            balances,
            {invoice("C1", Json(qint64(5'000'000'000'000)), 0), invoice("C1", Json(qint64(5'000'000'000'000)), 0)}, {});
        QCOMPARE(balances.value("CUSTOMER:C1"), qint64(10'000'000'000'000));
    }

    void leavesOutLocalAmountsBeyondARupiahAmount()
    {
        // Out-of-range figures are dropped one entry at a time. C1 keeps 3,000 without the 1e300
        // entry. C2 vanishes because 9e15 − (−9e15) is too large. C3 keeps its first 6e12 because
        // the second would take the sum past the limit.
        const QList<Row> receivables{
            receivable("CUSTOMER", "C1", 1e300, 0),    receivable("CUSTOMER", "C1", 3000, 0),
            receivable("CUSTOMER", "C2", 9e15, -9e15), receivable("CUSTOMER", "C3", 6e12, 0),
            receivable("CUSTOMER", "C3", 6e12, 0),
        };
        // P1 overflows when its paid −1 is subtracted and is dropped, leaving 2,000 for S1.
        const QList<Purchase> purchases{purchase("P1", "S1", std::numeric_limits<qint64>::max(), -1),
                                        purchase("P2", "S1", 2000, 0)};
        const PartyBalances balances = localPartyBalances(receivables, purchases);
        QCOMPARE(balances,
                 PartyBalances({{"CUSTOMER:C1", 3000}, {"CUSTOMER:C3", qint64(6e12)}, {"SUPPLIER:S1", 2000}}));
    }

    void countsAnUnpaidPurchaseOnceThroughItsReceivable()
    {
        // Party types match regardless of case. Rows of an unknown type or with an empty party id
        // are skipped, and 12,000.7 − 2,000 is cut to 10,000.
        const QList<Row> receivables{
            receivable("SUPPLIER", "S1", 40000, 0, "PURCHASE", "P1"),
            receivable("customer", "C1", 12000.7, 2000, "SALE", "T1"),
            receivable("CUSTOMER", "C2", 5000, 5000),
            receivable("OTHER", "X1", 5000, 0),
            receivable("CUSTOMER", "", 5000, 0),
        };
        const QList<Purchase> purchases{purchase("P1", "S1", 40000, 0), purchase("P2", "S1", 15000, 5000),
                                        purchase("P3", "S2", 8000, 8000)};
        const PartyBalances balances = localPartyBalances(receivables, purchases);
        // S1 owes 40,000 through the receivable for P1, which is not added again from the purchase
        // list, plus 15,000 − 5,000 from P2. The fully paid P3 leaves S2 out.
        QCOMPARE(balances.value("SUPPLIER:S1"), 50000);
        QCOMPARE(balances.value("CUSTOMER:C1"), 10000);
        QCOMPARE(balances.size(), 2);
        QVERIFY(!balances.contains(kServerBalancesKey));
    }

    void shortensLongIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("shown");
        // Ids of up to 14 characters pass unchanged. Longer ones keep their first 8 and last 4
        // characters around an ellipsis.
        QTest::newRow("14 characters") << "ABCDEFGHIJKLMN"
                                       << "ABCDEFGHIJKLMN";
        QTest::newRow("15 characters") << "ABCDEFGHIJKLMNO"
                                       << "ABCDEFGH…LMNO";
        QTest::newRow("uuid") << "123e4567-e89b-12d3-a456-426614174000"
                              << "123e4567…4000";
    }

    void shortensLongIds()
    {
        QFETCH(QString, id);
        QFETCH(QString, shown);
        QCOMPARE(shortPartyId(id), shown);
    }
};

TESSALY_TEST(PartyBalancesTest)
#include "party_balances_test.moc"
