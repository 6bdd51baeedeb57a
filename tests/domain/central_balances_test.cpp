/*
 * Tests centralBalanceRows, which turns open invoices and bills from the central server into
 * customer and supplier balance rows marked remote_only. It accepts camelCase or snake_case keys,
 * ids given as numbers and amounts given as text. Each party is named from the customers or
 * suppliers passed in, or by its id when it is not among them. Documents that are settled, lack a
 * status or are not objects are left out. An amount beyond the rupiah limit throws FormatError
 * instead of being skipped.
 */
#include "domain/central_balances.h"
#include "core/app_error.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;

namespace {

// Builds a customer or supplier with only its id and name set.
template <typename Party>
Party named(const QString& id, const QString& name)
{
    Party party;
    party.id = id;
    party.name = name;
    return party;
}

}  // namespace

class CentralBalancesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void openDocumentsBecomeBalanceRows()
    {
        // The first invoice mixes camelCase keys, a numeric id and a lowercase status. The second
        // uses a snake_case customer key, an amount as text, no paid amount and no description.
        const QList<Json> invoices{
            Json{{"id", 7},
                 {"customerId", "C1"},
                 {"amount", 50000},
                 {"paidAmount", 20000},
                 {"status", "partial"},
                 {"description", "Penjualan kredit S-1 Penjualan kredit"}},
            Json{{"id", "I-2"}, {"customer_id", "C-GONE"}, {"amount", "12000"}, {"status", "OVERDUE"}}};
        // The bill uses snake_case keys and carries a bill_number, which becomes the row's
        // source_id.
        const QList<Json> bills{Json{{"id", "B-1"},
                                     {"supplierId", "S1"},
                                     {"amount", 9000},
                                     {"paid_amount", 1000},
                                     {"status", "PENDING"},
                                     {"bill_number", "INV/9"}}};
        const QList<Json> rows =
            centralBalanceRows(invoices, bills, {named<Customer>(QStringLiteral("C1"), QStringLiteral("Ani"))},
                               {named<Supplier>(QStringLiteral("S1"), QStringLiteral("PT Gula"))});
        QCOMPARE(rows.size(), 3);
        // The numeric id 7 becomes the text "7". Only the leading "Penjualan kredit " is cut from
        // the description, so the source_id keeps the later repeat.
        QCOMPARE(
            toJsonText(rows.at(0)),
            QStringLiteral(R"({"id":"7","party_type":"CUSTOMER","party_id":"C1","party_name":"Ani",)"
                           R"("source_type":"SALE","source_id":"S-1 Penjualan kredit","amount":50000,"paid":20000,)"
                           R"("remote_only":true})"));
        // A customer the window does not know is named by its id; an amount given as text is read.
        QCOMPARE(toJsonText(rows.at(1)),
                 QStringLiteral(R"({"id":"I-2","party_type":"CUSTOMER","party_id":"C-GONE","party_name":"C-GONE",)"
                                R"("source_type":"SALE","source_id":"","amount":12000,"paid":0,"remote_only":true})"));
        QCOMPARE(toJsonText(rows.at(2)),
                 QStringLiteral(
                     R"({"id":"B-1","party_type":"SUPPLIER","party_id":"S1","party_name":"PT Gula",)"
                     R"("source_type":"BILL","source_id":"INV/9","amount":9000,"paid":1000,"remote_only":true})"));
    }

    void settledOrClosedDocumentsAreLeftOut_data()
    {
        QTest::addColumn<QByteArray>("bill");
        // A paid amount given as text that equals the amount counts as settled.
        QTest::newRow("paid as text equal to the amount")
            << QByteArray(R"({"amount":7000,"paid_amount":"7000","status":"PENDING"})");
        QTest::newRow("overpaid") << QByteArray(R"({"amount":7000,"paidAmount":7001,"status":"PARTIAL"})");
        QTest::newRow("paid status") << QByteArray(R"({"amount":7000,"status":"PAID"})");
        // A document without a status is left out, like a PAID one.
        QTest::newRow("no status") << QByteArray(R"({"amount":7000})");
        QTest::newRow("not an object") << QByteArray(R"("B-1")");
    }

    void settledOrClosedDocumentsAreLeftOut()
    {
        QFETCH(QByteArray, bill);
        QVERIFY(centralBalanceRows({}, {parseJson(bill)}, {}, {}).isEmpty());
    }

    void anAmountBeyondTheLimitIsMalformed()
    {
        const Json bill{{"amount", 1e15}, {"status", "PENDING"}};
        // At 1e15 the amount is beyond the limit, and the whole call throws instead of dropping
        // the bill.
        QVERIFY_THROWS_EXCEPTION(FormatError, centralBalanceRows({}, {bill}, {}, {}));
    }
};

TESSALY_TEST(CentralBalancesTest)

#include "central_balances_test.moc"
