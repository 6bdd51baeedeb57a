/*
 * Tests the pricing of commercial promotions. quoteCommercialPromotion checks each promotion row
 * for activity, sync state, usage, period, branch and payment method. It prices the applicable
 * rules against the cart and returns the largest discount, with ties going to the smaller id.
 * decodeCommercialPromotionRule accepts a rule as an object, as JSON text or inside one type/value
 * wrapper, and yields an empty object otherwise. suggestBuyXGetY proposes the units a line lacks
 * to complete a buy-X-get-Y group, but only when that rule would win and the stock allows it.
 */
#include "domain/commercial_promotion_pricing.h"
#include "core/json.h"
#include "core/row_json.h"
#include "domain/commercial_promotion_rule.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;

namespace {

// Parsed without an offset, so it is read in the machine's local time.
const Timestamp noon = parseIso(QStringLiteral("2024-03-05T12:00:00"));  // local time

// Stock defaults to 100, enough that suggestions are limited by the rule rather than by stock.
CartItem item(const QString& productId, qint64 price, double quantity, double stock = 100)
{
    Product product;
    product.id = productId;
    product.name = productId;
    product.price = price;
    product.stock = stock;
    return CartItem{product, quantity};
}

// A synced, active server promotion with the given rule.
Json promotion(const QString& id, const QString& ruleText)
{
    // Has no sync_status, usage limit, period, branch or method fields, so only the rule decides
    // whether it applies.
    Json row = Json::object();
    row["id"] = id.toStdString();
    row["name"] = QString(QStringLiteral("Promo ") + id).toStdString();
    row["active"] = true;
    row["ruleJson"] = parseJson(ruleText);
    return row;
}

// Quotes a single promotion at branch b1 and returns its discount, or nothing when it does not
// apply.
std::optional<qint64> discountOf(const QList<CartItem>& lines, const QString& ruleText,
                                 const QString& method = QStringLiteral("TUNAI"), Timestamp now = noon)
{
    const auto quote =
        quoteCommercialPromotion(now, QStringLiteral("b1"), lines, method, {promotion(QStringLiteral("P1"), ruleText)});
    return quote ? std::optional<qint64>(quote->discount) : std::nullopt;
}

}  // namespace

class CommercialPromotionPricingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesRuleForms()
    {
        const QString rule = QStringLiteral(R"({"type":"FIXED","discountAmount":500})");
        const Json expected = parseJson(rule);
        // The same rule is accepted as an object, as JSON text, inside a jsonb wrapper and as that
        // wrapper's JSON text.
        QVERIFY(decodeCommercialPromotionRule(parseJson(rule)) == expected);
        QVERIFY(decodeCommercialPromotionRule(Json(rule.toStdString())) == expected);
        Json wrapper = Json::object();
        wrapper["type"] = "jsonb";
        wrapper["value"] = rule.toStdString();
        QVERIFY(decodeCommercialPromotionRule(wrapper) == expected);
        QVERIFY(decodeCommercialPromotionRule(Json(toJsonText(wrapper).toStdString())) == expected);
        wrapper["value"] = "{bukan json";
        // Text that does not parse, a list, null and a number all decode to an empty object.
        QVERIFY(decodeCommercialPromotionRule(wrapper) == Json::object());
        QVERIFY(decodeCommercialPromotionRule(Json("{bukan json")) == Json::object());
        QVERIFY(decodeCommercialPromotionRule(Json("[1]")) == Json::object());
        QVERIFY(decodeCommercialPromotionRule(Json()) == Json::object());
        QVERIFY(decodeCommercialPromotionRule(Json(42)) == Json::object());
        // Unwrapped once only.
        Json inner = Json::object();
        inner["type"] = "json";
        inner["value"] = toJsonText(wrapper).toStdString();
        // A wrapper nested inside a wrapper is opened only once, so the result is the inner jsonb
        // wrapper itself.
        QVERIFY(decodeCommercialPromotionRule(inner).value("type", "") == "jsonb");
    }

    void discounts_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<qint64>("price");
        QTest::addColumn<QString>("rule");
        // value_or(0) makes no quote and a zero discount read the same here.
        QTest::addColumn<qint64>("discount");  // 0: no quote
        // 10% of 12,345 is 1,234.5, rounded up to 1,235.
        QTest::newRow("10 percent rounds half up") << 1.0 << qint64(12345) << R"({"type":"PERCENTAGE",
            "discountPercent":10})" << qint64(1235);
        QTest::newRow("cap") << 1.0 << qint64(12345)
                             << R"({"type":"PERCENTAGE","discountPercent":10,"maxDiscountAmount":1000})"
                             << qint64(1000);
        // A maximum of 0 leaves the discount uncapped.
        QTest::newRow("cap 0 is no cap") << 1.0 << qint64(12345)
                                         << R"({"type":"PERCENTAGE","discountPercent":10,"maxDiscountAmount":0})"
                                         << qint64(1235);
        QTest::newRow("0 percent") << 1.0 << qint64(12345) << R"({"type":"PERCENTAGE","discountPercent":0})"
                                   << qint64(0);
        // A percentage above 100 gives nothing, while exactly 100 takes the whole 12,345.
        QTest::newRow("100.5 percent") << 1.0 << qint64(12345) << R"({"type":"PERCENTAGE","discountPercent":100.5})"
                                       << qint64(0);
        QTest::newRow("100 percent") << 1.0 << qint64(12345) << R"({"type":"PERCENTAGE","discountPercent":100})"
                                     << qint64(12345);
        // The fixed 50,000 is cut to the 3 × 10,000 = 30,000 subtotal.
        QTest::newRow("fixed cut to subtotal")
            << 3.0 << qint64(10000) << R"({"type":"FIXED","discountAmount":50000})" << qint64(30000);
        // A fractional fixed amount keeps only its whole part: 99.9 gives 99.
        QTest::newRow("fixed whole part")
            << 3.0 << qint64(10000) << R"({"type":"FIXED","discountAmount":99.9})" << qint64(99);
        QTest::newRow("minimum spend not met")
            << 3.0 << qint64(10000) << R"({"type":"FIXED","discountAmount":500,"minimumSpend":30001})" << qint64(0);
        // A minimum of 30,000.9 counts as met by a 30,000 subtotal, while 30,001 is not.
        QTest::newRow("minimum spend met")
            << 3.0 << qint64(10000) << R"({"type":"FIXED","discountAmount":500,"minimumSpend":30000.9})" << qint64(500);
        const QString buy2get1 =
            QStringLiteral(R"({"type":"BUY_X_GET_Y","productIds":["A"],"buyQuantity":2,"freeQuantity":1})");
        // Groups are buy + free = 3 units, each giving one unit free: 3 or 5 units give 10,000,
        // and 6 or 7 give 20,000.
        QTest::newRow("b2g1, 3 units") << 3.0 << qint64(10000) << buy2get1 << qint64(10000);
        QTest::newRow("b2g1, 5 units") << 5.0 << qint64(10000) << buy2get1 << qint64(10000);
        QTest::newRow("b2g1, 6 units") << 6.0 << qint64(10000) << buy2get1 << qint64(20000);
        QTest::newRow("b2g1, 7 units") << 7.0 << qint64(10000) << buy2get1 << qint64(20000);
        QTest::newRow("b2g1, 2 units") << 2.0 << qint64(10000) << buy2get1 << qint64(0);
        // 2.5 units make no whole group of 3, so nothing is given.
        QTest::newRow("b2g1, 2.5 units") << 2.5 << qint64(10000) << buy2get1 << qint64(0);
        QTest::newRow("b2g1 for another product")
            << 3.0 << qint64(10000) << R"({"type":"BUY_X_GET_Y","productIds":["B"],"buyQuantity":2,
                                                     "freeQuantity":1})"
            << qint64(0);
        // A rule naming two products gives nothing even for 3 units of A.
        QTest::newRow("two product ids") << 3.0 << qint64(10000)
                                         << R"({"type":"BUY_X_GET_Y","productIds":["A","B"],"buyQuantity":2,
                                               "freeQuantity":1})"
                                         << qint64(0);
        // Without a freeQuantity the rule gives nothing.
        QTest::newRow("free 0") << 3.0 << qint64(10000)
                                << R"({"type":"BUY_X_GET_Y","productIds":["A"],"buyQuantity":2})" << qint64(0);
        const QString bundle =
            QStringLiteral(R"({"type":"BUNDLE","productIds":["A"],"bundleQuantity":3,"bundlePrice":25000})");
        // Two bundles of 3 fit in 7 units: 2 × (30,000 − 25,000) = 10,000.
        QTest::newRow("bundle, 7 units") << 7.0 << qint64(10000) << bundle << qint64(10000);
        // A bundle price above the 30,000 value of its three units gives nothing.
        QTest::newRow("bundle price above its value")
            << 7.0 << qint64(10000) << R"({"type":"BUNDLE","productIds":["A"],"bundleQuantity":3,
                                                         "bundlePrice":30001})"
            << qint64(0);
        // A bundle of a single unit gives nothing.
        QTest::newRow("bundle of 1") << 7.0 << qint64(10000)
                                     << R"({"type":"BUNDLE","productIds":["A"],"bundleQuantity":1,"bundlePrice":1})"
                                     << qint64(0);
        QTest::newRow("unknown type") << 1.0 << qint64(10000) << R"({"type":"GRATIS","discountAmount":5})" << qint64(0);
        QTest::newRow("empty rule") << 1.0 << qint64(10000) << "{}" << qint64(0);
        // The percentage given as text "10" is read: 10% of 10,000 = 1,000.
        QTest::newRow("numbers as text") << 1.0 << qint64(10000) << R"({"type":"PERCENTAGE","discountPercent":"10"})"
                                         << qint64(1000);
    }
    void discounts()
    {
        QFETCH(double, quantity);
        QFETCH(qint64, price);
        QFETCH(QString, rule);
        QFETCH(qint64, discount);
        QCOMPARE(discountOf({item("A", price, quantity)}, rule).value_or(0), discount);
    }

    void largestDiscountWinsAndTiesGoToSmallerId()
    {
        const QList<CartItem> cart{item("A", 10000, 3)};
        const auto fixed = [](const char* id, int amount) {
            return promotion(QString::fromLatin1(id),
                             QStringLiteral(R"({"type":"FIXED","discountAmount":%1})").arg(amount));
        };
        const auto quote = [&](const QList<Json>& rows) {
            return quoteCommercialPromotion(noon, "b1", cart, "TUNAI", rows);
        };
        // Equal discounts of 5,000 go to P-A, the smaller id, whatever the order of the rows.
        QCOMPARE(quote({fixed("P-B", 5000), fixed("P-A", 5000)}), (CommercialPromotionQuote{"P-A", "Promo P-A", 5000}));
        // The larger discount of 5,001 wins over the smaller id.
        QCOMPARE(quote({fixed("P-B", 5000), fixed("P-C", 5001), fixed("P-A", 5000)})->id, "P-C");
        // With no rows there is no quote.
        QCOMPARE(quote({}), std::nullopt);
    }

    void rowsThatNeverApply_data()
    {
        QTest::addColumn<QString>("row");
        const QString rule =
            QStringLiteral("\"rule_json\":\"{\\\"type\\\":\\\"FIXED\\\",\\\"discountAmount\\\":500}\"");
        QTest::newRow("inactive") << R"({"id":"P","active":0,)" + rule + "}";
        // active given as the text "1" does not count as active.
        QTest::newRow("active as text") << R"({"id":"P","active":"1",)" + rule + "}";
        QTest::newRow("pending upload") << R"({"id":"P","active":1,"sync_status":"pending",)" + rule + "}";
        // A usage count that has reached its limit of 3 stops the promotion.
        QTest::newRow("usage used up") << R"({"id":"P","active":1,"usage_limit":3,"usage_count":3,)" + rule + "}";
        // An end equal to the quote time, noon, already counts as ended.
        QTest::newRow("ended") << R"({"id":"P","active":1,"end_at":"2024-03-05T12:00:00",)" + rule + "}";
        QTest::newRow("not started") << R"({"id":"P","active":1,"startAt":"2024-03-05T05:00:01Z",)" + rule + "}";
        QTest::newRow("other branch")
            << R"({"id":"P","active":1,"rule_json":{"type":"FIXED","discountAmount":500,"branchIds":["b2"]}})";
        QTest::newRow("other method")
            << R"({"id":"P","active":1,"rule_json":{"type":"FIXED","discountAmount":500,"paymentMethods":["QRIS"]}})";
        // A rule that does not decode is an empty rule and never applies.
        QTest::newRow("rule not JSON") << R"({"id":"P","active":1,"rule_json":"{bukan}"})";
        QTest::newRow("not an object") << R"("P")";
    }
    void rowsThatNeverApply()
    {
        QFETCH(QString, row);
        QCOMPARE(quoteCommercialPromotion(noon, "b1", {item("A", 10000, 3)}, "TUNAI", {parseJson(row)}), std::nullopt);
    }

    void appliesWithinPeriodLimitsAndScope()
    {
        // A cached row as the database reads it, with its rule as text and a null camelCase-free period.
        const Json cached = rowToJson(
            Row{{QStringLiteral("id"), QStringLiteral("P")},
                {QStringLiteral("name"), QStringLiteral("Hemat")},
                {QStringLiteral("active"), qint64(1)},
                {QStringLiteral("sync_status"), QStringLiteral("synced")},
                {QStringLiteral("start_at"), QStringLiteral("2024-03-05T12:00:00")},
                {QStringLiteral("end_at"), nullptr},
                {QStringLiteral("usage_limit"), qint64(3)},
                {QStringLiteral("usage_count"), qint64(2)},
                {QStringLiteral("rule_json"),
                 QStringLiteral(
                     R"({"type":"FIXED","discountAmount":500,"branchIds":["b1"],"paymentMethods":["KARTU"]})")}});
        // The period starts exactly at noon and is open-ended, 2 of 3 uses are spent, and "Kartu
        // Kredit" matches KARTU, so 500 is quoted.
        QCOMPARE(quoteCommercialPromotion(noon, "b1", {item("A", 10000, 3)}, "Kartu Kredit", {cached}),
                 (CommercialPromotionQuote{"P", "Hemat", 500}));
        // "Kredit" alone does not match KARTU.
        QCOMPARE(quoteCommercialPromotion(noon, "b1", {item("A", 10000, 3)}, "Kredit", {cached}), std::nullopt);
    }

    void paymentMethodKredit()
    {
        const QList<CartItem> cart{item("A", 10000, 1)};
        // "Kredit" matches KREDIT, and an empty method list admits any method.
        QVERIFY(discountOf(cart, R"({"type":"FIXED","discountAmount":5,"paymentMethods":["KREDIT"]})", "Kredit"));
        QVERIFY(discountOf(cart, R"({"type":"FIXED","discountAmount":5,"paymentMethods":[]})", "Kredit"));
        QVERIFY(!discountOf(cart, R"({"type":"FIXED","discountAmount":5,"paymentMethods":["KARTU"]})", "Kredit"));
    }

    void happyHour_data()
    {
        QTest::addColumn<QString>("utc");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<bool>("applies");
        const QString window = QStringLiteral(
            R"({"type":"HAPPY_HOUR","discountPercent":10,"startTime":"16:00","endTime":"19:00","timeZoneOffsetMinutes":420})");
        // The start is included, the end at 12:00Z (19:00 local) is excluded, and 08:59Z falls
        // before the window.
        QTest::newRow("start included") << "2024-03-05T09:00:00Z" << window << true;
        QTest::newRow("end excluded") << "2024-03-05T12:00:00Z" << window << false;
        QTest::newRow("before") << "2024-03-05T08:59:00Z" << window << false;
        // With no offset in the rule, 10:00Z must fall inside 16:00–19:00, as it does at the UTC+7
        // offset the row name gives.
        QTest::newRow("terminal offset (Jakarta)") << "2024-03-05T10:00:00Z"
                                                   << R"({"type":"HAPPY_HOUR","discountPercent":10,
                                                      "startTime":"16:00","endTime":"19:00"})"
                                                   << true;
        QTest::newRow("no start never matches") << "2024-03-05T10:00:00Z"
                                                << R"({"type":"HAPPY_HOUR","discountPercent":10,"endTime":"23:00",
                                                   "timeZoneOffsetMinutes":0})"
                                                << false;
        // A missing end leaves the window open until the end of the day: 23:59 still matches.
        QTest::newRow("no end has no upper limit") << "2024-03-05T23:59:00Z"
                                                   << R"({"type":"HAPPY_HOUR","discountPercent":10,
                                                      "startTime":"16:00","timeZoneOffsetMinutes":0})"
                                                   << true;
        // A window that crosses midnight never matches.
        QTest::newRow("window over midnight never matches") << "2024-03-05T23:00:00Z"
                                                            << R"({"type":"HAPPY_HOUR","discountPercent":10,
                                                               "startTime":"22:00","endTime":"02:00",
                                                               "timeZoneOffsetMinutes":0})"
                                                            << false;
    }
    void happyHour()
    {
        QFETCH(QString, utc);
        QFETCH(QString, rule);
        QFETCH(bool, applies);
        QCOMPARE(discountOf({item("A", 10000, 1)}, rule, "TUNAI", parseIso(utc)).has_value(), applies);
    }

    void suggestsMissingFreeUnits_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("stock");
        QTest::addColumn<qint64>("add");  // 0: no suggestion
        // Two units of a buy-2-get-1 lack one free unit. With 5 units, the second group also lacks
        // one.
        QTest::newRow("2 units, stock 10") << 2.0 << 10.0 << qint64(1);
        QTest::newRow("5 units, stock 10") << 5.0 << 10.0 << qint64(1);
        // A stock of 2 leaves no unit to add, so nothing is suggested.
        QTest::newRow("2 units, stock 2") << 2.0 << 2.0 << qint64(0);
        QTest::newRow("1 unit") << 1.0 << 10.0 << qint64(0);
        QTest::newRow("3 units: group complete") << 3.0 << 10.0 << qint64(0);
        // A fractional quantity gets no suggestion.
        QTest::newRow("fraction") << 2.5 << 10.0 << qint64(0);
    }
    void suggestsMissingFreeUnits()
    {
        QFETCH(double, quantity);
        QFETCH(double, stock);
        QFETCH(qint64, add);
        const CartItem line = item("A", 10000, quantity, stock);
        // The cart also holds line B, so the suggestion is for the line passed.
        const auto suggestion = suggestBuyXGetY(
            noon, "b1", {item("B", 500, 1), line}, line,
            {promotion("P1", R"({"type":"BUY_X_GET_Y","productIds":["A"],"buyQuantity":2,"freeQuantity":1})")});
        if (add == 0)
            QCOMPARE(suggestion, std::nullopt);
        else
            QCOMPARE(suggestion, (BuyXGetYSuggestion{2, 1, add, "Promo P1"}));
    }

    void suggestionNeedsTheRuleToWin()
    {
        const CartItem line = item("A", 10000, 2);
        const Json buy2get1 =
            promotion("P1", R"({"type":"BUY_X_GET_Y","productIds":["A"],"buyQuantity":2,"freeQuantity":1})");
        const Json bigger = promotion("P0", R"({"type":"FIXED","discountAmount":20000})");
        // The fixed 20,000 beats the buy-2-get-1, so no units are suggested.
        QCOMPARE(suggestBuyXGetY(noon, "b1", {line}, line, {buy2get1, bigger}), std::nullopt);

        const Json qrisOnly = promotion(
            "P1",
            R"({"type":"BUY_X_GET_Y","productIds":["A"],"buyQuantity":2,"freeQuantity":1,"paymentMethods":["QRIS"]})");
        // suggestBuyXGetY takes no payment method, so a QRIS-only rule is still suggested.
        QVERIFY(suggestBuyXGetY(noon, "b1", {line}, line, {qrisOnly}));
        Json pending = buy2get1;
        pending["sync_status"] = "pending";
        // A row pending upload is never suggested.
        QCOMPARE(suggestBuyXGetY(noon, "b1", {line}, line, {pending}), std::nullopt);
    }

    void mostFreeUnitsWin()
    {
        // At 4 units, P1 lacks 1 free unit and P2 lacks 2. P2 gives more free units, so it wins.
        const CartItem line = item("A", 10000, 4, 100);
        // At 4 units both whole rules ask for their free units, and the one with more free units wins; at 5 units
        // buy 4 get 1 is complete. Buy 4 get 2.5 is not a whole rule.
        const CartItem five = item("A", 10000, 5, 100);
        const QList<Json> rows{
            promotion("P1", R"({"type":"BUY_X_GET_Y","productIds":["A"],"buyQuantity":4,"freeQuantity":1})"),
            promotion("P2", R"({"type":"BUY_X_GET_Y","productIds":["A"],"buyQuantity":4,"freeQuantity":2})"),
            promotion("P3", R"({"type":"BUY_X_GET_Y","productIds":["A"],"buyQuantity":4,"freeQuantity":2.5})")};
        // P2 asks for 2 units to reach 6. At 5 units, P1's group is complete, so P2 asks for 1
        // more.
        QCOMPARE(suggestBuyXGetY(noon, "b1", {line}, line, rows), (BuyXGetYSuggestion{4, 2, 2, "Promo P2"}));
        QCOMPARE(suggestBuyXGetY(noon, "b1", {five}, five, rows), (BuyXGetYSuggestion{4, 2, 1, "Promo P2"}));
    }
};

TESSALY_TEST(CommercialPromotionPricingTest)
#include "commercial_promotion_pricing_test.moc"
