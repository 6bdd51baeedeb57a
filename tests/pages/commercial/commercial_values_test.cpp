/*
 * Checks the pure conversions used by the commercial pages. These turn JSON values into whole
 * numbers, rupiah text, quantity text and dates; read typed amounts and batch quantities; copy
 * server rows into the snake_case shape the cards read; and build loyalty accounts and states.
 * Most checks are data-driven: each _data slot adds named rows, and the slot of the same name
 * fetches one row at a time and compares one result. JSON inputs are written as literal text and
 * parsed with parseJson, so the conversions see parsed values.
 */
#include "pages/commercial/commercial_values.h"
#include "domain/master_data.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

#include <optional>

using namespace tessaly;

// QTest::addColumn and QFETCH can only carry types known to the Qt meta-type system, so both
// optional types must be declared here or the optional-valued columns below would not compile.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Turns a JSON literal into a parsed value so each check can write its input inline.
Json value(const char* jsonText)
{
    return parseJson(QByteArray(jsonText));
}

}  // namespace

class CommercialValuesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows pin these rules. Whole numbers pass through. Reals are truncated toward zero, so
    // -12.9 gives -12. Text holding a whole number is read ("50000" gives 50000). Text with
    // decimals, text with no number, null, booleans and a real far outside the 64-bit range all
    // give 0. Rupiah groups thousands with points and puts the minus right after the prefix, so
    // -1500 gives "Rp-1.500".
    void writesNumbersAndMoney_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("rupiah");
        QTest::newRow("whole") << "1500000" << qint64(1500000) << "Rp1.500.000";
        QTest::newRow("negative") << "-100" << qint64(-100) << "Rp-100";
        QTest::newRow("negative grouped") << "-1500" << qint64(-1500) << "Rp-1.500";
        QTest::newRow("truncated toward zero") << "-12.9" << qint64(-12) << "Rp-12";
        QTest::newRow("text number") << "\"50000\"" << qint64(50000) << "Rp50.000";
        QTest::newRow("text with decimals") << "\"12.5\"" << qint64(0) << "Rp0";
        QTest::newRow("text no number") << "\"abc\"" << qint64(0) << "Rp0";
        QTest::newRow("null") << "null" << qint64(0) << "Rp0";
        QTest::newRow("boolean") << "true" << qint64(0) << "Rp0";
        QTest::newRow("huge real") << "1e300" << qint64(0) << "Rp0";
    }
    void writesNumbersAndMoney()
    {
        QFETCH(QString, json);
        QFETCH(qint64, number);
        QFETCH(QString, rupiah);
        // Both conversions get the same input, so every row also checks that rupiah agrees with
        // number, e.g. "abc" gives 0 and "Rp0".
        QCOMPARE(commercial::number(parseJson(json)), number);
        QCOMPARE(commercial::rupiah(parseJson(json)), rupiah);
    }

    // Accepted: the Rp prefix in either case, with blanks around it or after it; points as
    // thousand separators; a leading minus ("-1.500" gives -1500). Refused with no value rather
    // than 0: a decimal comma, blanks between digits, an empty entry, the prefix alone, a leading
    // separator, and letters such as "o" in place of zeros.
    void readsTypedAmountsAsWholeRupiah_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<qint64>>("amount");
        // A default-constructed optional is the expected result for every refused entry.
        const std::optional<qint64> none;
        QTest::newRow("prefix and blank") << "Rp 25.000" << std::optional<qint64>(25000);
        QTest::newRow("prefix in small letters") << " rp10000 " << std::optional<qint64>(10000);
        QTest::newRow("decimal comma") << "10,5" << none;
        QTest::newRow("negative") << "-1.500" << std::optional<qint64>(-1500);
        QTest::newRow("blank inside") << "7 500" << none;
        QTest::newRow("grouped by blanks") << "25 000" << none;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("prefix alone") << "Rp" << none;
        QTest::newRow("leading separator") << ".500" << none;
        QTest::newRow("letters") << "5o.ooo" << none;
    }
    void readsTypedAmountsAsWholeRupiah()
    {
        QFETCH(QString, typed);
        QFETCH(std::optional<qint64>, amount);
        QCOMPARE(commercial::rupiahInput(typed), amount);
    }

    // Quantities group whole thousands with a point (1250 gives "1.250"), keep a real fraction
    // after a point ("2.5") and drop a zero fraction ("3.0" gives "3"); text that is not a number
    // is shown unchanged. Dates show "-" for null and keep the written date part: a time offset is
    // not applied (23:30 at -05:00 stays 1 March), an impossible month 13 day 45 is kept, and free
    // text is cut at its first blank.
    void writesQuantitiesAndDates()
    {
        QCOMPARE(commercial::quantity(value("1250")), QStringLiteral("1.250"));
        QCOMPARE(commercial::quantity(value("2.5")), QStringLiteral("2.5"));
        QCOMPARE(commercial::quantity(value("3.0")), QStringLiteral("3"));
        QCOMPARE(commercial::quantity(value("\"1500\"")), QStringLiteral("1.500"));
        QCOMPARE(commercial::quantity(value("\"banyak\"")), QStringLiteral("banyak"));
        QCOMPARE(commercial::date(value("null")), QStringLiteral("-"));
        QCOMPARE(commercial::date(value("\"2025-03-01T10:00:00\"")), QStringLiteral("2025-03-01"));
        QCOMPARE(commercial::date(value("\"2025-03-01\"")), QStringLiteral("2025-03-01"));
        QCOMPARE(commercial::date(value("\"2025-03-01T20:00:00Z\"")), QStringLiteral("2025-03-01"));
        QCOMPARE(commercial::date(value("\"2025-03-01T03:00:00+07:00\"")), QStringLiteral("2025-03-01"));
        QCOMPARE(commercial::date(value("\"2025-03-01T23:30:00-05:00\"")), QStringLiteral("2025-03-01"));
        QCOMPARE(commercial::date(value("\"2025-03-01+07:00\"")), QStringLiteral("2025-03-01"));
        QCOMPARE(commercial::date(value("\"besok pagi\"")), QStringLiteral("besok"));
        QCOMPARE(commercial::date(value("\"2025-13-45T00:00\"")), QStringLiteral("2025-13-45"));
    }

    // Both comma and point are decimal separators here, so "1.000" is one, not a thousand.
    // Accepted: up to twelve integer digits, up to three decimals, blanks around the number.
    // Refused: thirteen digits, four decimals, a minus, an empty entry, a blank inside, or more
    // than one separator.
    void readsBatchQuantities_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<double>>("quantity");
        const std::optional<double> none;
        QTest::newRow("decimal comma") << "1,5" << std::optional<double>(1.5);
        QTest::newRow("point reads as decimal") << "1.000" << std::optional<double>(1.0);
        QTest::newRow("comma reads as decimal") << "1,000" << std::optional<double>(1.0);
        QTest::newRow("blanks around") << " 7 " << std::optional<double>(7.0);
        QTest::newRow("twelve digits") << "123456789012" << std::optional<double>(123456789012.0);
        QTest::newRow("thirteen digits") << "1234567890123" << none;
        QTest::newRow("four decimals") << "1.2345" << none;
        QTest::newRow("negative") << "-3" << none;
        QTest::newRow("blank") << "" << none;
        QTest::newRow("blank inside") << "1 000" << none;
        QTest::newRow("grouped") << "1.000.000" << none;
    }
    void readsBatchQuantities()
    {
        QFETCH(QString, typed);
        QFETCH(std::optional<double>, quantity);
        QCOMPARE(commercial::batchQuantity(typed), quantity);
    }

    // Normalising copies camelCase keys to snake_case (branchId to branch_id) and adds a missing
    // product_id as null. A camelCase value wins over an explicit null snake_case one (unitPrice
    // 900 over unit_price null). Active becomes a boolean: number 1 is true, but the string "1" is
    // false. usage_count defaults to 0 and rule_json to the text "{}".
    void normalisesRowsForDisplay()
    {
        const Json batch = commercial::batchForDisplay(value(R"({"id":"B","branchId":"BR","batchNumber":"L1"})"));
        // Values are compared as serialised text, so a change of type, such as 1 versus true or
        // 900 versus "900", fails the check.
        QCOMPARE(toJsonText(batch["branch_id"]), toJsonText(Json("BR")));
        QCOMPARE(toJsonText(batch["batch_number"]), toJsonText(Json("L1")));
        QVERIFY(batch.contains("product_id") && batch["product_id"].is_null());
        const Json price = commercial::priceForDisplay(value(R"({"unitPrice":900,"unit_price":null})"));
        QCOMPARE(toJsonText(price["unit_price"]), toJsonText(Json(900)));
        const Json promotion = commercial::promotionForDisplay(value(R"({"active":1,"usageCount":3})"));
        QCOMPARE(toJsonText(promotion["active"]), toJsonText(Json(true)));
        QCOMPARE(toJsonText(promotion["usage_count"]), toJsonText(Json(3)));
        QCOMPARE(toJsonText(promotion["rule_json"]), toJsonText(Json("{}")));
        QCOMPARE(toJsonText(commercial::promotionForDisplay(value(R"({"active":"1"})"))["active"]),
                 toJsonText(Json(false)));
        QCOMPARE(toJsonText(commercial::promotionForDisplay(value(R"({})"))["usage_count"]), toJsonText(Json(0)));
    }

    // One row per tier; the rows only show that 999 points is BRONZE, 1200 SILVER, 5000 GOLD and
    // 10000 PLATINUM, not where each boundary lies.
    void buildsLocalAccountsWithTheirTier_data()
    {
        QTest::addColumn<qint64>("points");
        QTest::addColumn<QString>("tier");
        QTest::newRow("999") << qint64(999) << "BRONZE";
        QTest::newRow("1200") << qint64(1200) << "SILVER";
        QTest::newRow("5000") << qint64(5000) << "GOLD";
        QTest::newRow("10000") << qint64(10000) << "PLATINUM";
    }
    void buildsLocalAccountsWithTheirTier()
    {
        QFETCH(qint64, points);
        QFETCH(QString, tier);
        Customer customer;
        customer.id = QStringLiteral("C-1");
        customer.name = QStringLiteral("Budi");
        customer.points = points;
        // The account built from a local customer copies points into balance, has no consent and
        // is marked local_only.
        const Json account = commercial::localLoyaltyAccount(customer, nullptr);
        QCOMPARE(toJsonText(account["tier"]), toJsonText(Json(toStdString(tier))));
        QCOMPARE(toJsonText(account["balance"]), toJsonText(Json(points)));
        QCOMPARE(toJsonText(account["loyalty_consent"]), toJsonText(Json(false)));
        QCOMPARE(toJsonText(account["local_only"]), toJsonText(Json(true)));
    }

    // The customer id is read from customerId or customer_id. Consent is false unless a consent
    // key says true, here loyaltyConsent. An empty customer id or a value that is not an object
    // gives no state.
    void readsLoyaltyStatesOfServerRows()
    {
        const auto state = commercial::loyaltyStateOf(value(R"({"customerId":"C-9","points":1200})"));
        QVERIFY(state);
        QCOMPARE(state->customerId, QStringLiteral("C-9"));
        QCOMPARE(state->points, 1200);
        QVERIFY(!state->consent);
        QVERIFY(commercial::loyaltyStateOf(value(R"({"customer_id":"C-9","loyaltyConsent":true})"))->consent);
        QVERIFY(!commercial::loyaltyStateOf(value(R"({"customer_id":"","balance":5})")));
        QVERIFY(!commercial::loyaltyStateOf(value(R"([1,2])")));
    }
};

// The moc include that follows is needed because this Q_OBJECT class is declared in the .cpp, so
// its meta-object code must be compiled in this unit.
TESSALY_TEST(CommercialValuesTest)
#include "commercial_values_test.moc"
