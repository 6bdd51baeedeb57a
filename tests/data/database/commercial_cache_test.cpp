/*
 * Exercises CommercialCache against a fixture database for promotions, pricing rules, inventory
 * batches and loyalty states. Each test builds a fresh CommercialFixture and seeds local rows
 * through the save methods. It then runs a server refresh with a cache* call and reads the stored
 * rows back with the local* calls, each awaited with awaitTask. The data-driven cases pin down
 * when a pending local record counts as the same as a server record, which decides whether a
 * refresh drops it or keeps it beside the server's copy. The static helpers promotionRecordsMatch
 * and promotionRuleJson are checked directly, without a database.
 */
#include "data/database/commercial_cache.h"
#include "core/app_error.h"
#include "data/database/sqlite/sqlite_error.h"
#include "database_test_support.h"
#include "sales_test_fixture.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

struct CommercialFixture : SalesFixture {
    CommercialCache cache{database};

    // Returns rows in the order localPromotions gives them, and several tests compare against that
    // exact order.
    QList<Row> promotions() { return awaitTask(cache.localPromotions()); }

    // id → sync_status of every stored record, and the record's product or batch number.
    QStringList recordSummary(const QList<Json>& records, const char* detail)
    {
        QStringList summary;
        for (const Json& record : records) {
            // A missing member comes out empty, so a record without the detail still summarises as
            // id:status: with nothing after the last colon.
            summary.append(QStringLiteral("%1:%2:%3")
                               .arg(fromStdString(record.value("id", "")),
                                    fromStdString(record.value("sync_status", "")),
                                    fromStdString(record.value(detail, ""))));
        }
        return summary;
    }
};

// The rule as the pending row stores it: as text, with type before discountPercent, while the
// server sends an object with its members in the other order.
const char* const kPendingRuleText = R"({"type":"PERCENTAGE","discountPercent":10})";

// A local pending promotion as its row reads back, and the server's copy of it.
Json pendingPromotion()
{
    // Row form: snake_case columns, active as 1, a start time without an offset, null end and
    // limit, and usage count 0.
    Json promotion = json(R"({"id":"PROMO-1","name":"Diskon Akhir Tahun","description":"","active":1,)"
                          R"("start_at":"2025-01-01T00:00:00","end_at":null,"usage_limit":null,"usage_count":0})");
    promotion["rule_json"] = kPendingRuleText;
    promotion["sync_status"] = "pending";
    return promotion;
}

Json serverPromotion()
{
    // Camel-case members, active as a JSON boolean, no endAt or usageLimit, and usageCount 4
    // against the row's 0. Because the baseline case still matches, usage count is not part of the
    // comparison.
    return json(R"({"id":"PROMO-1","name":"Diskon Akhir Tahun","description":"","active":true,)"
                R"("startAt":"2024-12-31T17:00:00.000Z","usageCount":4,)"
                R"("ruleJson":{"discountPercent":10,"type":"PERCENTAGE"}})");
}

// A pricing rule in row form with its rule key: product, branch, tier, minimum quantity, unit
// price and valid-from. The default valid-from, midnight at +07:00, is the same instant as
// 2025-02-28T17:00:00Z.
Json pricingRule(const char* id, const Json& unitPrice, const char* productId = "SKU-001",
                 const char* validFrom = "2025-03-01T00:00:00+07:00")
{
    return Json{{"id", id},
                {"product_id", productId},
                {"branch_id", "BRANCH-001"},
                {"customer_tier", "GOLD"},
                {"minimum_quantity", 2},
                {"unit_price", unitPrice},
                {"valid_from", validFrom},
                {"status", "PENDING_APPROVAL"}};
}

// A server-style batch with camel-case keys and quantity 10; its branch, product and batch number
// are what the content comparison uses.
Json batch(const char* id, const char* batchNumber, const char* branchId = "BRANCH-001")
{
    return Json{
        {"id", id}, {"branchId", branchId}, {"productId", "SKU-001"}, {"batchNumber", batchNumber}, {"quantity", 10}};
}

}  // namespace

class CommercialCacheTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row changes one member of the server copy and states whether it should still match the
    // pending promotion. By the expected results, rules compare by value after parsing text, yet
    // 10 and 10.0 differ, and a string holding 10 equals the number. Starts compare as instants at
    // millisecond precision across offsets. Names are trimmed but keep their case. An empty string
    // equals a missing end, but not a missing usage limit. Active accepts "1" but not "true".
    void promotionRecordsMatch_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("serverValue");
        QTest::addColumn<bool>("matches");
        // The server's copy with one member set to the given JSON value; "ruleJsonText" sets ruleJson to the text.
        QTest::newRow("same rule, members reordered, instant in UTC") << QString() << QString() << true;
        QTest::newRow("rule with 10.0") << "ruleJson"
                                        << R"({"type":"PERCENTAGE","discountPercent":10.0})" << false;
        QTest::newRow("rule as text holding JSON") << "ruleJsonText"
                                                   << R"({"discountPercent":10,"type":"PERCENTAGE"})" << true;
        QTest::newRow("rule with a text holding the number")
            << "ruleJson"
            << R"({"type":"PERCENTAGE","discountPercent":"10"})" << true;
        QTest::newRow("start a millisecond later") << "startAt"
                                                   << R"("2024-12-31T17:00:00.001Z")" << false;
        // 0.0009 s past 17:00:00.000 still counts as that millisecond, so the fraction is cut
        // rather than rounded up to .001.
        QTest::newRow("start below a millisecond later") << "startAt"
                                                         << R"("2024-12-31T17:00:00.000900Z")" << true;
        // Midnight on 1 January at +07:00 is 17:00 UTC on 31 December, the server's own instant.
        QTest::newRow("start with an offset") << "startAt"
                                              << R"("2025-01-01T00:00:00+07:00")" << true;
        QTest::newRow("empty usage limit against a missing one") << "usageLimit"
                                                                 << R"("")" << false;
        QTest::newRow("active as the text true") << "active"
                                                 << R"("true")" << false;
        QTest::newRow("active as the text 1") << "active"
                                              << R"("1")" << true;
        QTest::newRow("name in another case") << "name"
                                              << R"("diskon akhir tahun")" << false;
        QTest::newRow("name with blanks") << "name"
                                          << R"(" Diskon Akhir Tahun ")" << true;
        QTest::newRow("end given") << "endAt"
                                   << R"("2025-02-01T00:00:00Z")" << false;
        QTest::newRow("end empty like the missing one") << "endAt"
                                                        << R"("")" << true;
    }

    // ruleJsonText assigns the string itself, so the rule arrives as JSON text; every other member
    // is parsed into a JSON value first.
    void promotionRecordsMatch()
    {
        QFETCH(QString, member);
        QFETCH(QString, serverValue);
        QFETCH(bool, matches);
        Json server = serverPromotion();
        if (member == QStringLiteral("ruleJsonText"))
            server["ruleJson"] = toStdString(serverValue);
        else if (!member.isEmpty())
            server[toStdString(member)] = parseJson(serverValue);
        QCOMPARE(CommercialCache::promotionRecordsMatch(pendingPromotion(), server), matches);
    }

    // The row's integer 5 and the server's padded " 5 " compare equal as trimmed text, while a
    // null server limit against 5 does not match.
    void usageLimitsCompareAsTrimmedText()
    {
        Json local = pendingPromotion();
        Json server = serverPromotion();
        local["usage_limit"] = 5;
        server["usageLimit"] = " 5 ";
        QVERIFY(CommercialCache::promotionRecordsMatch(local, server));
        server["usageLimit"] = nullptr;
        QVERIFY(!CommercialCache::promotionRecordsMatch(local, server));
    }

    // By the expected results, objects and lists are stored with their member order and the real
    // 2.0 kept as given. A string is stored without its quotes, and null becomes {}.
    void promotionRuleJson_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        QTest::newRow("object") << R"({"b":1,"a":2.0})"
                                << R"({"b":1,"a":2.0})";
        QTest::newRow("list") << R"([1,"x"])"
                              << R"([1,"x"])";
        QTest::newRow("text unchanged") << R"("not json")"
                                        << "not json";
        QTest::newRow("null") << "null"
                              << "{}";
        QTest::newRow("number") << "12"
                                << "12";
        QTest::newRow("real") << "12.0"
                              << "12.0";
        QTest::newRow("boolean") << "true"
                                 << "true";
    }

    void promotionRuleJson()
    {
        QFETCH(QString, value);
        QFETCH(QString, stored);
        QCOMPARE(CommercialCache::promotionRuleJson(parseJson(value)), stored);
    }

    // PROMO-1 matches the server copy, PROMO-2 is absent from the server, and PROMO-3 differs from
    // its server copy only in rule_json. The server list also carries non-objects, a blank id, a
    // blank name and a record with odd member types.
    void cachePromotionsReplacesMatchedPendingRowsAndKeepsTheOthers()
    {
        CommercialFixture f;
        Json firstPending = json(R"({"id":"PROMO-1","name":"Diskon Akhir Tahun","start_at":"2025-01-01T00:00:00"})");
        firstPending["rule_json"] = kPendingRuleText;
        awaitTask(f.cache.saveLocalPromotion(firstPending, QStringLiteral("pending")));
        awaitTask(f.cache.saveLocalPromotion(json(R"({"id":"PROMO-2","name":"Belum di server"})"),
                                             QStringLiteral("pending")));
        awaitTask(f.cache.saveLocalPromotion(json(R"({"id":"PROMO-3","name":"Baru","rule_json":{"x":1}})"),
                                             QStringLiteral("pending")));
        Json changedOnServer = json(R"({"id":"PROMO-3","name":"Baru","rule_json":{"x":2}})");

        // The expected result shows the elements that are no object, the blank id and the blank
        // name skipped, without failing the refresh.
        awaitTask(
            f.cache.cachePromotions({serverPromotion(), changedOnServer, json("[1]"), json(R"("text")"),
                                     json(R"({"id":" ","name":"tanpa id"})"), json(R"({"id":"PROMO-4","name":" "})"),
                                     json(R"({"id":"PROMO-5","name":7,"active":false,"usage_count":"x"})")}));

        const QList<Row> rows = f.promotions();
        QStringList summary;
        for (const Row& row : rows)
            summary.append(row.text(QStringLiteral("id")) + QLatin1Char(':') + row.text(QStringLiteral("sync_status")));
        // Only PROMO-5 of the odd records is stored. The matched PROMO-1 becomes synced, while the
        // mismatched PROMO-3 and the absent PROMO-2 stay pending, listed after the synced rows.
        QCOMPARE(summary, QStringList({"PROMO-1:synced", "PROMO-5:synced", "PROMO-3:pending", "PROMO-2:pending"}));
        const Row& matched = rows.first();
        // The matched row takes the server's values as given: the UTC start text, usage count 4
        // and the rule object serialised as text.
        QCOMPARE(matched.text(QStringLiteral("start_at")), QStringLiteral("2024-12-31T17:00:00.000Z"));
        QCOMPARE(matched.integer(QStringLiteral("usage_count")), 4);
        QCOMPARE(matched.text(QStringLiteral("rule_json")),
                 QStringLiteral(R"({"discountPercent":10,"type":"PERCENTAGE"})"));
        // The differing server copy of PROMO-3 did not overwrite its pending rule.
        QCOMPARE(rows.at(2).text(QStringLiteral("rule_json")), QStringLiteral(R"({"x":1})"));
        // The numeric name 7 is stored as text and active false as 0, even though usage_count
        // holds the text x.
        QCOMPARE(rows.at(1).text(QStringLiteral("name")), QStringLiteral("7"));
        QCOMPARE(rows.at(1).integer(QStringLiteral("active")), 0);
    }

    // The empty refresh removes the synced S-1 but keeps both pending rows, so an empty server
    // list does not clear pending work.
    void emptyServerListKeepsEveryPendingRow()
    {
        CommercialFixture f;
        awaitTask(f.cache.cachePromotions({json(R"({"id":"S-1","name":"Server"})")}));
        awaitTask(f.cache.saveLocalPromotion(json(R"({"id":"P-1","name":"Lokal"})"), QStringLiteral("pending")));
        awaitTask(f.cache.saveLocalPromotion(json(R"({"id":"P-2","name":"Lokal 2"})"), QStringLiteral("pending")));

        awaitTask(f.cache.cachePromotions({}));

        QCOMPARE(f.promotions().size(), 2);
        QCOMPARE(f.count(QStringLiteral("promotions WHERE sync_status = 'pending'")), 2);
    }

    // Expects the id and name trimmed and the " id" key ignored. start_at is read from startAt,
    // but usageCount 5 is not read, so usage_count is 0. The snake_case usage_limit "" wins over
    // usageLimit 9. The rest take defaults: empty description, active 1, null end and rule {}.
    void saveLocalPromotionMapsTheRow()
    {
        CommercialFixture f;
        awaitTask(f.cache.saveLocalPromotion(json(R"({" id":0,"id":" P-1 ","name":" Promo ","usageCount":5,)"
                                                  R"("startAt":"2025-01-01","usage_limit":"","usageLimit":9})"),
                                             QStringLiteral("synced")));
        QCOMPARE(f.promotions(), QList<Row>({row({{"id", "P-1"},
                                                  {"name", "Promo"},
                                                  {"description", ""},
                                                  {"active", 1},
                                                  {"start_at", "2025-01-01"},
                                                  {"end_at", nullptr},
                                                  {"usage_limit", ""},
                                                  {"usage_count", 0},
                                                  {"rule_json", "{}"},
                                                  {"sync_status", "synced"}})}));
    }

    // Each case lacks a usable id or name, a top-level list included, and each must raise the same
    // ArgumentError.
    void saveLocalPromotionRefusesAnEmptyIdOrName_data()
    {
        QTest::addColumn<QString>("promotion");
        QTest::newRow("no id") << R"({"name":"Promo"})";
        QTest::newRow("blank name") << R"({"id":"P-1","name":"  "})";
        QTest::newRow("no object") << R"(["P-1"])";
    }

    void saveLocalPromotionRefusesAnEmptyIdOrName()
    {
        QFETCH(QString, promotion);
        CommercialFixture f;
        try {
            awaitTask(f.cache.saveLocalPromotion(parseJson(promotion), QStringLiteral("pending")));
            QFAIL("saved");
        } catch (const ArgumentError& error) {
            QCOMPARE(error.message(), QStringLiteral("ID dan nama promosi wajib diisi"));
        }
        // The refused save must leave no row behind.
        QCOMPARE(f.count(QStringLiteral("promotions")), 0);
    }

    // "5000" is a JSON string, as the pending rule stores it. It counts as equal to the number
    // 5000 but not to the real 5000.0, and any other price keeps the pending rule.
    void pendingPriceRuleLeavesWithTheSameRuleUnderAnotherId_data()
    {
        QTest::addColumn<QString>("serverUnitPrice");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("the number 5000") << "5000" << true;
        QTest::newRow("the real 5000.0") << "5000.0" << false;
        QTest::newRow("another price") << "5001" << false;
    }

    void pendingPriceRuleLeavesWithTheSameRuleUnderAnotherId()
    {
        QFETCH(QString, serverUnitPrice);
        QFETCH(bool, dropped);
        CommercialFixture f;
        // The pending product id is padded and lower-case. A drop therefore shows that product ids
        // are trimmed and compared without case, and that 2025-02-28T17:00:00Z equals the default
        // +07:00 midnight.
        awaitTask(
            f.cache.saveLocalPricingRule(pricingRule("LOCAL-1", "5000", " sku-001  "), QStringLiteral("pending")));

        const QList<Json> rules = awaitTask(f.cache.cachePricingRules(
            {pricingRule("SRV-9", parseJson(serverUnitPrice), "SKU-001", "2025-02-28T17:00:00Z")}));

        // A kept pending rule keeps its untrimmed product id and follows the synced rules in the
        // returned list.
        const QStringList expected = dropped ? QStringList({"SRV-9:synced:SKU-001"})
                                             : QStringList({"SRV-9:synced:SKU-001", "LOCAL-1:pending: sku-001  "});
        QCOMPARE(f.recordSummary(rules, "product_id"), expected);
    }

    // Changes one key of an otherwise equal server rule. Branch and tier must match, although
    // branchId is read and compares without case. Minimum quantity matches as trimmed text, yet
    // 2.0 differs from 2. Valid-from must be the same instant, and text that is no time never
    // matches. valid_until is not compared.
    void pendingPriceRuleComparesEachKey_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("serverValue");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("another branch") << "branch_id"
                                        << R"("BRANCH-002")" << false;
        QTest::newRow("branch in camelCase") << "branchId"
                                             << R"("branch-001")" << true;
        QTest::newRow("another tier") << "customer_tier"
                                      << R"("SILVER")" << false;
        QTest::newRow("minimum quantity as text") << "minimum_quantity"
                                                  << R"(" 2 ")" << true;
        QTest::newRow("minimum quantity 2.0") << "minimum_quantity"
                                              << "2.0" << false;
        QTest::newRow("valid-from another instant") << "valid_from"
                                                    << R"("2025-03-01T00:00:00Z")" << false;
        QTest::newRow("valid-from no time") << "valid_from"
                                            << R"("besok")" << false;
        QTest::newRow("another valid-until") << "valid_until"
                                             << R"("2030-01-01")" << true;
    }

    void pendingPriceRuleComparesEachKey()
    {
        QFETCH(QString, member);
        QFETCH(QString, serverValue);
        QFETCH(bool, dropped);
        CommercialFixture f;
        awaitTask(f.cache.saveLocalPricingRule(pricingRule("LOCAL-1", 5000), QStringLiteral("pending")));
        Json server = pricingRule("SRV-1", 5000);
        // The snake_case key is removed so that only branchId carries the branch.
        if (member == QStringLiteral("branchId"))
            server.erase("branch_id");
        server[toStdString(member)] = parseJson(serverValue);

        const QList<Json> rules = awaitTask(f.cache.cachePricingRules({server}));

        QCOMPARE(rules.size(), dropped ? 1 : 2);
    }

    // The server sends R-1 at 4500 while R-1 is pending locally at 4000, so the pending row is
    // kept and the server's R-1 is left out. The synced R-OLD, absent from the server, is dropped,
    // and the number 17 and the blank-id record are skipped.
    void pendingRuleThatTheServerDoesNotHoldHidesTheServerCopyOfItsId()
    {
        CommercialFixture f;
        awaitTask(f.cache.saveLocalPricingRule(pricingRule("R-1", 4000), QStringLiteral("pending")));
        awaitTask(f.cache.saveLocalPricingRule(pricingRule("R-OLD", 1000), QStringLiteral("synced")));

        const QList<Json> rules = awaitTask(f.cache.cachePricingRules(
            {pricingRule("R-1", 4500), json("17"), json(R"({"id":"  ","unit_price":1})"), pricingRule("R-2", 3000)}));

        QCOMPARE(f.recordSummary(rules, "product_id"), QStringList({"R-2:synced:SKU-001", "R-1:pending:SKU-001"}));
        QCOMPARE(rules.last().value("unit_price", 0), 4000);
        // The list the refresh returns is exactly what the cache reads back afterwards.
        QCOMPARE(awaitTask(f.cache.localPricingRules()), rules);
    }

    // R-2 and " R-2" collide once their ids are trimmed, and the two B-2 batches collide on id.
    // Each refresh must throw SqliteError and leave the earlier rows, pending R-P included,
    // exactly as they were.
    void repeatedServerIdRollsTheRefreshBack()
    {
        CommercialFixture f;
        awaitTask(f.cache.cachePricingRules({pricingRule("R-1", 1000)}));
        awaitTask(f.cache.saveLocalPricingRule(pricingRule("R-P", 2000), QStringLiteral("pending")));
        awaitTask(f.cache.cacheInventoryBatches({batch("B-1", "LOT-1")}));
        const QList<Json> rulesBefore = awaitTask(f.cache.localPricingRules());
        const QList<Json> batchesBefore = awaitTask(f.cache.localInventoryBatches());

        QVERIFY_THROWS_EXCEPTION(SqliteError,
                                 awaitTask(f.cache.cachePricingRules({pricingRule("R-2", 1), pricingRule(" R-2", 2)})));
        QVERIFY_THROWS_EXCEPTION(
            SqliteError, awaitTask(f.cache.cacheInventoryBatches({batch("B-2", "LOT-2"), batch("B-2", "LOT-3")})));

        QCOMPARE(awaitTask(f.cache.localPricingRules()), rulesBefore);
        QCOMPARE(awaitTask(f.cache.localInventoryBatches()), batchesBefore);
    }

    // As with promotions, the empty list drops the synced R-1 and returns only the pending R-P.
    void emptyServerListKeepsThePendingRules()
    {
        CommercialFixture f;
        awaitTask(f.cache.cachePricingRules({pricingRule("R-1", 1000)}));
        awaitTask(f.cache.saveLocalPricingRule(pricingRule("R-P", 2000), QStringLiteral("pending")));
        QCOMPARE(f.recordSummary(awaitTask(f.cache.cachePricingRules({})), "product_id"),
                 QStringList({"R-P:pending:SKU-001"}));
    }

    // data_json written directly: a list and text that is no JSON both read back as objects
    // holding only sync_status.
    void readFormOfAStoredTextThatIsNoObject()
    {
        CommercialFixture f;
        f.exec(
            QStringLiteral("INSERT INTO pricing_rules (id, data_json, sync_status) VALUES ('X', '[1]', 'synced'), "
                           "('Y', 'kacau', 'pending')"));
        QCOMPARE(awaitTask(f.cache.localPricingRules()),
                 QList<Json>({json(R"({"sync_status":"synced"})"), json(R"({"sync_status":"pending"})")}));
    }

    // A blank pricing-rule id and a batch without any id each raise their own ArgumentError, and
    // neither table gets a row.
    void saveLocalRecordsRefuseAnEmptyId()
    {
        CommercialFixture f;
        try {
            awaitTask(f.cache.saveLocalPricingRule(json(R"({"id":" "})"), QStringLiteral("pending")));
            QFAIL("saved");
        } catch (const ArgumentError& error) {
            QCOMPARE(error.message(), QStringLiteral("ID aturan harga wajib diisi"));
        }
        try {
            awaitTask(f.cache.saveLocalInventoryBatch(json(R"({"batchNumber":"L"})"), QStringLiteral("pending")));
            QFAIL("saved");
        } catch (const ArgumentError& error) {
            QCOMPARE(error.message(), QStringLiteral("ID batch wajib diisi"));
        }
        QCOMPARE(f.count(QStringLiteral("pricing_rules")) + f.count(QStringLiteral("inventory_batches_local")), 0);
    }

    // A pending batch is dropped only when the server list holds both a record with the same
    // branch, product and batch number and a record with its trimmed id. These may be two
    // different records. Batch numbers compare with case, and elements that are no object count as
    // neither.
    void pendingBatchLeavesOnlyWithAContentTwinAndAnIdTwin_data()
    {
        QTest::addColumn<QString>("serverBatches");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("one twin in both") << R"([{"id":"B-1","branchId":"BRANCH-001","productId":"SKU-001",)"
                                             R"("batchNumber":"LOT-1"}])"
                                          << true;
        QTest::newRow("id twin with another batch number") << R"([{"id":"B-1","branchId":"BRANCH-001",)"
                                                              R"("productId":"SKU-001","batchNumber":"LOT-9"}])"
                                                           << false;
        QTest::newRow("content twin under another id") << R"([{"id":"B-7","branch_id":"BRANCH-001",)"
                                                          R"("product_id":"SKU-001","batch_number":"LOT-1"}])"
                                                       << false;
        QTest::newRow("twins in two batches") << R"([{"id":"B-7","branchId":"BRANCH-001","productId":"SKU-001",)"
                                                 R"("batchNumber":"LOT-1"},{"id":"B-1","batchNumber":"LOT-9"}])"
                                              << true;
        QTest::newRow("batch number in another case") << R"([{"id":"B-1","branchId":"BRANCH-001",)"
                                                         R"("productId":"SKU-001","batchNumber":"lot-1"}])"
                                                      << false;
        QTest::newRow("elements that are no object") << R"([1,"B-1",null])" << false;
    }

    void pendingBatchLeavesOnlyWithAContentTwinAndAnIdTwin()
    {
        QFETCH(QString, serverBatches);
        QFETCH(bool, dropped);
        CommercialFixture f;
        // The pending id is padded while the server ids are not, so the id twin is found only
        // after trimming.
        awaitTask(f.cache.saveLocalInventoryBatch(batch(" B-1 ", "LOT-1"), QStringLiteral("pending")));

        const Json list = parseJson(serverBatches);
        const QList<Json> batches = awaitTask(f.cache.cacheInventoryBatches(QList<Json>(list.begin(), list.end())));

        // When kept, the pending batch appears in the returned list under its padded id.
        QCOMPARE(f.recordSummary(batches, "batchNumber").contains(QStringLiteral(" B-1 :pending:LOT-1")), !dropped);
        QCOMPARE(f.count(QStringLiteral("inventory_batches_local WHERE sync_status = 'pending'")), dropped ? 0 : 1);
    }

    // A save without the consent argument keeps the stored consent, which is 0 for a new customer,
    // while an explicit false overwrites true.
    void loyaltyStateKeepsTheStoredConsent()
    {
        CommercialFixture f;
        awaitTask(f.cache.saveLocalLoyaltyState(QStringLiteral("C-NEW"), 10));
        awaitTask(f.cache.saveLocalLoyaltyState(QStringLiteral("C-1"), 5, true));
        awaitTask(f.cache.saveLocalLoyaltyState(QStringLiteral("C-1"), 40));
        awaitTask(f.cache.saveLocalLoyaltyState(QStringLiteral("C-2"), 5, true));
        awaitTask(f.cache.saveLocalLoyaltyState(QStringLiteral("C-2"), 6, false));

        QCOMPARE(awaitTask(f.cache.localLoyaltyStates()),
                 QList<Row>({row({{"customer_id", "C-NEW"}, {"points", 10}, {"consent", 0}}),
                             row({{"customer_id", "C-1"}, {"points", 40}, {"consent", 1}}),
                             row({{"customer_id", "C-2"}, {"points", 6}, {"consent", 0}})}));
    }

    // The list save overwrites consent too, even to false. For a customer listed twice, the last
    // entry wins: 4 points.
    void loyaltyStatesOfAServerListReplaceTheStoredOnes()
    {
        CommercialFixture f;
        awaitTask(f.cache.saveLocalLoyaltyState(QStringLiteral("C-1"), 5, true));
        awaitTask(f.cache.saveLocalLoyaltyStates(
            {{QStringLiteral("C-1"), 70, false}, {QStringLiteral("C-2"), 3, true}, {QStringLiteral("C-2"), 4, true}}));

        QCOMPARE(awaitTask(f.cache.localLoyaltyStates()),
                 QList<Row>({row({{"customer_id", "C-1"}, {"points", 70}, {"consent", 0}}),
                             row({{"customer_id", "C-2"}, {"points", 4}, {"consent", 1}})}));
    }
};

TESSALY_TEST(CommercialCacheTest)
#include "commercial_cache_test.moc"
