/*
 * Checks PaymentRetry's JSON encoding, decoding and matching with data-driven Qt tests. The encode
 * and match tests start from the record that cashPayment returns and change its method or optional
 * members. The encode tests fix the exact member order and show that an absent optional member is
 * left out rather than written as null. Decode must turn encoded text back into an equal record
 * and treat a missing or null method as BANK. It must also refuse any text that breaks the rules
 * on amount, on the required text members, on method spelling, or on which of drawerId and
 * bankAccountId each method allows.
 */
#include "data/sync/payment_retry.h"
#include "support/test_registry.h"

#include <QTest>

using namespace tessaly;

namespace {

// Baseline record: the TUNAI method with a drawer and no bank account, a combination that decode
// accepts. The tests copy it and then change the method or drop the drawer.
PaymentRetry cashPayment()
{
    // Designated initializers have to follow the order in which PaymentRetry declares its members.
    // The encoded text checked below lists its keys in this same order.
    return {.id = QStringLiteral("req-1"),
            .amount = 150'000,
            .reference = QStringLiteral("INV 7"),
            .actorId = QStringLiteral("USR-001"),
            .method = QStringLiteral("TUNAI"),
            .drawerId = QStringLiteral("DRAWER-1"),
            .bankAccountId = std::nullopt};
}

}  // namespace

// Each slot with a _data twin runs once per newRow, and QFETCH reads that row's columns.
class PaymentRetryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The two rows differ in method and in the drawer. The TUNAI row keeps DRAWER-1 and the
    // TRANSFER row has none, so an absent drawerId or bankAccountId shows as a missing key, never
    // as null.
    void encodesInItsKeyOrder_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("encoded");
        // Adjacent raw literals join into one string with no blanks between members. The
        // comparison is exact text, so key order and the plain 150000, written with no separator
        // or decimals, both count.
        QTest::newRow("cash has its drawer") << QStringLiteral("TUNAI")
                                             << QStringLiteral(R"({"id":"req-1","amount":150000,"reference":"INV 7",)"
                                                               R"("actorId":"USR-001","method":"TUNAI",)"
                                                               R"("drawerId":"DRAWER-1"})");
        QTest::newRow("transfer without an account") << QStringLiteral("TRANSFER")
                                                     << QStringLiteral(R"({"id":"req-1","amount":150000,)"
                                                                       R"("reference":"INV 7","actorId":"USR-001",)"
                                                                       R"("method":"TRANSFER"})");
    }

    void encodesInItsKeyOrder()
    {
        QFETCH(QString, method);
        QFETCH(QString, encoded);
        PaymentRetry payment = cashPayment();
        payment.method = method;
        // This mirrors the rows: any method other than TUNAI loses its drawer, which matches the
        // expected text that has no drawerId.
        if (method != QStringLiteral("TUNAI"))
            payment.drawerId.reset();
        QCOMPARE(payment.encode(), encoded);
    }

    // Three accepted combinations: TUNAI with its drawer, TRANSFER with an account, and BANK with
    // neither.
    void encodeThenDecodeGivesAnEqualRecord_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("withAccount");
        QTest::newRow("cash") << QStringLiteral("TUNAI") << false;
        QTest::newRow("transfer to an account") << QStringLiteral("TRANSFER") << true;
        QTest::newRow("bank") << QStringLiteral("BANK") << false;
    }

    void encodeThenDecodeGivesAnEqualRecord()
    {
        QFETCH(QString, method);
        QFETCH(bool, withAccount);
        PaymentRetry payment = cashPayment();
        payment.method = method;
        if (method != QStringLiteral("TUNAI"))
            payment.drawerId.reset();
        if (withAccount)
            payment.bankAccountId = QStringLiteral("ACC-9");
        // Decode gives nullopt when it refuses, so the QVERIFY below guards the dereference.
        const std::optional<PaymentRetry> decoded = PaymentRetry::decode(payment.encode());
        QVERIFY(decoded);
        QCOMPARE(*decoded, payment);
        // Encoding again must reproduce the same text, not only a record that compares equal.
        QCOMPARE(decoded->encode(), payment.encode());
    }

    // A record with no method key and one whose method, drawerId and bankAccountId are JSON null
    // must decode alike. The empty reference here is accepted, unlike an empty id.
    void decodesWithoutMethodAsBank_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("missing") << QStringLiteral(R"({"id":"r","amount":5,"reference":"","actorId":"U"})");
        QTest::newRow("null") << QStringLiteral(R"({"id":"r","amount":5,"reference":"","actorId":"U","method":null,)"
                                                R"("drawerId":null,"bankAccountId":null})");
    }

    void decodesWithoutMethodAsBank()
    {
        QFETCH(QString, text);
        const std::optional<PaymentRetry> decoded = PaymentRetry::decode(text);
        QVERIFY(decoded);
        // A missing or null method falls back to BANK.
        QCOMPARE(decoded->method, QStringLiteral("BANK"));
        QCOMPARE(decoded->amount, 5);
        // The null optional members come back as nullopt, not as empty strings.
        QVERIFY(!decoded->drawerId);
        QVERIFY(!decoded->bankAccountId);
    }

    // Each row must make decode return nullopt.
    void refusesWhatIsNoValidRecord_data()
    {
        QTest::addColumn<QString>("text");
        // The helper builds an object with a valid id, reference and actorId and splices in the
        // members under test with QString::arg. Each row built this way varies only the amount and
        // the method-related keys.
        const auto with = [](const char* members) {
            return QStringLiteral(R"({"id":"r","reference":"x","actorId":"U",%1})").arg(QString::fromUtf8(members));
        };
        // The amount must be a positive whole JSON number. Zero, a negative, the fractional form
        // 1500.0, a string, and 18446744073709551615 (2^64 − 1, above any signed 64-bit value) are
        // all refused.
        QTest::newRow("amount 0") << with(R"("amount":0)");
        QTest::newRow("amount -1") << with(R"("amount":-1)");
        QTest::newRow("amount 1500.0") << with(R"("amount":1500.0)");
        QTest::newRow("amount as text") << with(R"("amount":"1500")");
        QTest::newRow("amount beyond 64 bits") << with(R"("amount":18446744073709551615)");
        // An empty id is refused, while an empty reference is not. An id that is not text and a
        // missing reference or actorId key are refused too.
        QTest::newRow("empty id") << QStringLiteral(R"({"id":"","amount":5,"reference":"","actorId":"U"})");
        QTest::newRow("id no text") << QStringLiteral(R"({"id":7,"amount":5,"reference":"","actorId":"U"})");
        QTest::newRow("no reference") << QStringLiteral(R"({"id":"r","amount":5,"actorId":"U"})");
        QTest::newRow("no actor") << QStringLiteral(R"({"id":"r","amount":5,"reference":""})");
        // TUNAI needs a non-empty drawerId. TRANSFER may not carry a drawer, and its account, when
        // present, may not be empty. BANK may not carry an account. Method names are
        // case-sensitive and must be strings.
        QTest::newRow("cash without drawer") << with(R"("amount":5,"method":"TUNAI")");
        QTest::newRow("cash with empty drawer") << with(R"("amount":5,"method":"TUNAI","drawerId":"")");
        QTest::newRow("transfer with drawer") << with(R"("amount":5,"method":"TRANSFER","drawerId":"D")");
        QTest::newRow("bank with account") << with(R"("amount":5,"method":"BANK","bankAccountId":"A")");
        QTest::newRow("transfer with empty account") << with(R"("amount":5,"method":"TRANSFER","bankAccountId":"")");
        QTest::newRow("lower-case method") << with(R"("amount":5,"method":"tunai","drawerId":"D")");
        QTest::newRow("method no text") << with(R"("amount":5,"method":1)");
        // JSON that is not an object, text that is not JSON, and a null QString are refused as
        // well.
        QTest::newRow("a list") << QStringLiteral("[1,2]");
        QTest::newRow("a number") << QStringLiteral("42");
        QTest::newRow("no JSON") << QStringLiteral("{id:");
        QTest::newRow("empty text") << QString();
    }

    void refusesWhatIsNoValidRecord()
    {
        QFETCH(QString, text);
        QVERIFY(!PaymentRetry::decode(text));
    }

    // Only the first row matches. Each other row changes one thing: the case of the reference, a
    // trailing blank, the amount by one, or the case of the actor. So matches neither trims nor
    // folds case.
    void matchesExactly_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("actorId");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same") << qint64(150'000) << QStringLiteral("INV 7") << QStringLiteral("USR-001") << true;
        QTest::newRow("reference in another case")
            << qint64(150'000) << QStringLiteral("inv 7") << QStringLiteral("USR-001") << false;
        QTest::newRow("reference with a trailing blank")
            << qint64(150'000) << QStringLiteral("INV 7 ") << QStringLiteral("USR-001") << false;
        QTest::newRow("another amount") << qint64(150'001) << QStringLiteral("INV 7") << QStringLiteral("USR-001")
                                        << false;
        QTest::newRow("another actor") << qint64(150'000) << QStringLiteral("INV 7") << QStringLiteral("usr-001")
                                       << false;
    }

    void matchesExactly()
    {
        QFETCH(qint64, amount);
        QFETCH(QString, reference);
        QFETCH(QString, actorId);
        QFETCH(bool, matches);
        // Called on a fresh cashPayment, whose amount 150000, reference INV 7 and actor USR-001
        // the same row repeats.
        QCOMPARE(cashPayment().matches(amount, reference, actorId), matches);
    }
};

// Q_OBJECT in a .cpp file needs the moc output included after the class, which the next line does.
TESSALY_TEST(PaymentRetryTest)
#include "payment_retry_test.moc"
