/*
 * Tests the promotion form helpers without any widget. checkPromotion validates typed entries, and
 * promotionRule turns them into the rule object for one rule type. promotionRecord wraps that rule
 * with the name, period and usage limit, and mainAmountFor proposes a main amount when the type
 * changes. Most tests start from namedEntries, a passing percentage promotion, and change one
 * field so each case isolates a single check or a single written key. Output is compared as
 * compact JSON text, so key order and number formatting are part of what is verified.
 */
#include "pages/commercial/promotion_form.h"
#include "core/fake_clock.h"
#include "core/timestamp.h"
#include "domain/master_data.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::commercial;

namespace {

// Builds entries that pass checkPromotion for the percentage type. For FIXED and BUNDLE the
// proposed main amount is empty, so callers must fill it themselves. The times carry no offset;
// the expected record in the first test implies they are read at +07:00, so 09:30 on 1 December is
// sent as 02:30Z.
PromotionEntries namedEntries(const QString& type = QStringLiteral("PERCENTAGE"))
{
    PromotionEntries entries;
    entries.name = QStringLiteral("Promo Akhir Tahun");
    entries.ruleType = type;
    entries.mainAmount = mainAmountFor(type);
    entries.start = parseIso(QStringLiteral("2025-12-01T09:30:00"));
    entries.end = parseIso(QStringLiteral("2025-12-31T09:30:00"));
    return entries;
}

// Builds a single branch, whose id is what promotionRule copies into branchIds.
QList<Branch> oneBranch()
{
    Branch branch;
    branch.id = QStringLiteral("BRANCH-001");
    branch.name = QStringLiteral("Pusat");
    return {branch};
}

}  // namespace

// Each slot that has a _data twin runs once per newRow, and QFETCH pulls that row's columns by
// name.
class PromotionFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aFixedPromotionIsSentWithItsRuleAsCompactText()
    {
        PromotionEntries entries = namedEntries(QStringLiteral("FIXED"));
        // mainAmountFor gives FIXED an empty amount, which would fail the check, so one is set
        // here.
        entries.mainAmount = QStringLiteral("5000");
        QVERIFY(checkPromotion(entries).accepted());
        // 420 is the offset in minutes passed to promotionRule. The FIXED rule has no time keys,
        // so the offset does not appear in its output, unlike the HAPPY_HOUR row below.
        const Json rule = promotionRule(entries, oneBranch(), 420);
        const Json record = promotionRecord(entries, QStringLiteral("PROMO-1"), rule);
        // The rule is nested as a string, so its quotes are escaped twice. An unset usage limit
        // becomes null, an unset minimum becomes 0 and unset payment methods become an empty list.
        // The end on 31 December is sent as 17:00Z, which is local midnight at +07:00 closing that
        // day, not the 09:30 that was entered.
        QCOMPARE(toJsonText(record),
                 QStringLiteral("{\"id\":\"PROMO-1\",\"name\":\"Promo Akhir Tahun\",\"description\":\"\","
                                "\"active\":true,\"startAt\":\"2025-12-01T02:30:00.000Z\","
                                "\"endAt\":\"2025-12-31T17:00:00.000Z\",\"usageLimit\":null,\"ruleJson\":"
                                "\"{\\\"type\\\":\\\"FIXED\\\",\\\"minimumSpend\\\":0,\\\"discountAmount\\\":5000,"
                                "\\\"branchIds\\\":[\\\"BRANCH-001\\\"],\\\"paymentMethods\\\":[],"
                                "\\\"stackable\\\":false}\"}"));
    }

    // Every type shares minimumSpend, branchIds, paymentMethods and stackable, and adds its own
    // keys between them. Defaults appear where no entry is set: buy 2 gets freeQuantity 1, the
    // bundle gets bundleQuantity 2, and happy hour gets 16:00–19:00 plus the offset passed in.
    // PERCENTAGE and HAPPY_HOUR leave out productIds even though a product is entered.
    void eachRuleTypeWritesItsOwnKeys_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("mainAmount");
        QTest::addColumn<QString>("rule");
        QTest::newRow("percent with a cap, by card") << "PERCENTAGE"
                                                     << "10"
                                                     << "{\"type\":\"PERCENTAGE\",\"minimumSpend\":50000,"
                                                        "\"discountPercent\":10,\"maxDiscountAmount\":25000,"
                                                        "\"branchIds\":[],\"paymentMethods\":[\"KARTU\"],"
                                                        "\"stackable\":true}";
        // Here the main amount is the buy quantity, and the blanks around it are trimmed, so ' 2 '
        // becomes 2.
        QTest::newRow("buy 2 get 1") << "BUY_X_GET_Y"
                                     << " 2 "
                                     << "{\"type\":\"BUY_X_GET_Y\",\"minimumSpend\":50000,\"productIds\":[\"P-1\"],"
                                        "\"buyQuantity\":2,\"freeQuantity\":1,\"branchIds\":[],"
                                        "\"paymentMethods\":[\"KARTU\"],\"stackable\":true}";
        // For a bundle the main amount is the price; 'Rp 25.000' loses the prefix, the blank and
        // the dot to give 25000.
        QTest::newRow("bundle") << "BUNDLE"
                                << "Rp 25.000"
                                << "{\"type\":\"BUNDLE\",\"minimumSpend\":50000,\"productIds\":[\"P-1\"],"
                                   "\"bundleQuantity\":2,\"bundlePrice\":25000,\"branchIds\":[],"
                                   "\"paymentMethods\":[\"KARTU\"],\"stackable\":true}";
        QTest::newRow("happy hour") << "HAPPY_HOUR"
                                    << "15"
                                    << "{\"type\":\"HAPPY_HOUR\",\"minimumSpend\":50000,\"discountPercent\":15,"
                                       "\"maxDiscountAmount\":25000,\"startTime\":\"16:00\",\"endTime\":\"19:00\","
                                       "\"timeZoneOffsetMinutes\":420,\"branchIds\":[],"
                                       "\"paymentMethods\":[\"KARTU\"],\"stackable\":true}";
    }
    void eachRuleTypeWritesItsOwnKeys()
    {
        QFETCH(QString, type);
        QFETCH(QString, mainAmount);
        QFETCH(QString, rule);
        PromotionEntries entries = namedEntries(type);
        entries.mainAmount = mainAmount;
        // Typed with a thousands separator, as people write amounts.
        entries.minimumSpend = QStringLiteral("50.000");
        // The Rp prefix with no blank after it is read too, giving maxDiscountAmount 25000.
        entries.maximumDiscount = QStringLiteral("Rp25.000");
        entries.productId = QStringLiteral("P-1");
        entries.paymentMethod = QStringLiteral("KARTU");
        entries.stackable = true;
        QVERIFY(checkPromotion(entries).accepted());
        // No branches are passed, so branchIds is written as an empty list.
        QCOMPARE(toJsonText(promotionRule(entries, {}, 420)), rule);
    }

    // Checks run in a fixed order, and each failure overwrites the message before it, so the later
    // failure is the one shown. With no name and a bundle of 1, the quantity message wins; with no
    // name and an early end, the date message wins. An empty error column means the entries pass.
    void theLastFailingCheckIsShown_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");
        QTest::newRow("no name") << "PERCENTAGE"
                                 << ""
                                 << ""
                                 << ""
                                 << "Isi nama promosi";
        // Percentages must lie in 1–100 inclusive, and this holds for HAPPY_HOUR as well as
        // PERCENTAGE.
        QTest::newRow("percent 0") << "PERCENTAGE"
                                   << "A"
                                   << "main"
                                   << "0"
                                   << "Diskon harus 1–100%";
        QTest::newRow("percent 101") << "HAPPY_HOUR"
                                     << "A"
                                     << "main"
                                     << "101"
                                     << "Diskon harus 1–100%";
        QTest::newRow("percent 100") << "PERCENTAGE"
                                     << "A"
                                     << "main"
                                     << "100"
                                     << "";
        QTest::newRow("percent 1") << "PERCENTAGE"
                                   << "A"
                                   << "main"
                                   << "1"
                                   << "";
        QTest::newRow("fixed left empty") << "FIXED"
                                          << "A"
                                          << ""
                                          << ""
                                          << "Isi nilai diskon atau harga paket";
        // A decimal comma is not read as an amount, so 12,5 gets the same message as an empty
        // field.
        QTest::newRow("fixed with a decimal comma") << "FIXED"
                                                    << "A"
                                                    << "main"
                                                    << "12,5"
                                                    << "Isi nilai diskon atau harga paket";
        QTest::newRow("minimum not an amount") << "FIXED"
                                               << "A"
                                               << "minimum"
                                               << "50rb"
                                               << "Minimum belanja tidak valid";
        // Both unreadable text and a negative value are refused for the minimum spend.
        QTest::newRow("minimum negative") << "PERCENTAGE"
                                          << "A"
                                          << "minimum"
                                          << "-1"
                                          << "Minimum belanja tidak valid";
        // A blank minimum is treated as no minimum, not as an invalid one.
        QTest::newRow("minimum blank") << "PERCENTAGE"
                                       << "A"
                                       << "minimum"
                                       << " "
                                       << "";
        // A bundle needs at least 2 items: 1 fails here, and 2 passes below.
        QTest::newRow("no name and bundle of 1") << "BUNDLE"
                                                 << ""
                                                 << "bundle"
                                                 << "1"
                                                 << "Jumlah barang promo tidak valid";
        QTest::newRow("bundle of 2") << "BUNDLE"
                                     << "A"
                                     << "bundle"
                                     << "2"
                                     << "";
        // Quantities must be whole numbers, so 2.5 fails, and a free quantity of 0 fails too.
        QTest::newRow("buy 2.5") << "BUY_X_GET_Y"
                                 << "A"
                                 << "main"
                                 << "2.5"
                                 << "Jumlah barang promo tidak valid";
        QTest::newRow("free 0") << "BUY_X_GET_Y"
                                << "A"
                                << "free"
                                << "0"
                                << "Jumlah barang promo tidak valid";
        // The maximum discount has two messages: 0 is read but is too small, while 1,5 is not read
        // at all.
        QTest::newRow("maximum 0") << "PERCENTAGE"
                                   << "A"
                                   << "maximum"
                                   << "0"
                                   << "Maksimum potongan harus lebih dari Rp 0";
        QTest::newRow("maximum not an amount") << "PERCENTAGE"
                                               << "A"
                                               << "maximum"
                                               << "1,5"
                                               << "Maksimum potongan tidak valid";
        // parseIso of a bare date gives that day, and 30 November lies before the start on 1
        // December.
        QTest::newRow("no name and end before start") << "PERCENTAGE"
                                                      << ""
                                                      << "end"
                                                      << "2025-11-30"
                                                      << "Tanggal selesai sebelum tanggal mulai";
        // An end on the start's own day passes even though the start is at 09:30, so the end is
        // compared as a whole day.
        QTest::newRow("ends on its first day") << "PERCENTAGE"
                                               << "A"
                                               << "end"
                                               << "2025-12-01"
                                               << "";
    }
    void theLastFailingCheckIsShown()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, error);
        PromotionEntries entries = namedEntries(type);
        entries.name = name;
        // A product is always set so the product check passes; the assert below relies on this,
        // and only the form error varies.
        entries.productId = QStringLiteral("P-1");
        // mainAmountFor proposes nothing for BUNDLE, so a price is set first; a row can still
        // replace it through the main column.
        if (type == QLatin1String("BUNDLE"))
            entries.mainAmount = QStringLiteral("25000");
        // field picks the one entry that receives value; an empty field leaves the passing
        // defaults as they are.
        if (field == QLatin1String("main"))
            entries.mainAmount = value;
        else if (field == QLatin1String("minimum"))
            entries.minimumSpend = value;
        else if (field == QLatin1String("bundle"))
            entries.bundleQuantity = value;
        else if (field == QLatin1String("free"))
            entries.freeQuantity = value;
        else if (field == QLatin1String("maximum"))
            entries.maximumDiscount = value;
        else if (field == QLatin1String("end"))
            entries.end = parseIso(value);
        const PromotionCheck check = checkPromotion(entries);
        QVERIFY(!check.productError);
        QCOMPARE(check.formError.value_or(QString()), error);
    }

    void aMissingProductStopsTheCheckUnderTheProductField()
    {
        // The name is checked before the product, so its message survives when the missing product
        // stops the check.
        PromotionEntries entries = namedEntries(QStringLiteral("BUY_X_GET_Y"));
        entries.name.clear();
        entries.freeQuantity = QStringLiteral("0");
        const PromotionCheck check = checkPromotion(entries);
        QCOMPARE(check.productError, std::optional<QString>(QStringLiteral("Pilih produk untuk promosi")));
        // The quantity is not checked, so the form keeps the earlier message.
        QCOMPARE(check.formError, std::optional<QString>(QStringLiteral("Isi nama promosi")));
    }

    // Only a whole number, with blanks trimmed, is sent as the limit. Empty or fractional text
    // becomes null rather than an error, and 0 is kept as a real limit.
    void theUsageLimitIsAWholeNumberOrNull_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("0") << "0"
                           << "0";
        QTest::newRow("blanks around") << " 25 "
                                       << "25";
        QTest::newRow("empty") << ""
                               << "null";
        QTest::newRow("not whole") << "2.5"
                                   << "null";
    }
    void theUsageLimitIsAWholeNumberOrNull()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        PromotionEntries entries = namedEntries();
        entries.usageLimit = typed;
        // An empty rule object is enough here, because only usageLimit is compared.
        const Json record = promotionRecord(entries, QStringLiteral("PROMO-1"), Json::object());
        QCOMPARE(toJsonText(record["usageLimit"]), sent);
    }

    // The proposal is empty for the two types whose main amount is money, and 10 for the buy
    // quantity and the happy-hour percent. PERCENTAGE is not listed here, though namedEntries
    // relies on its proposal passing the 1–100 check.
    void aChangedRuleTypeProposesItsMainAmount()
    {
        QCOMPARE(mainAmountFor(QStringLiteral("FIXED")), QString());
        QCOMPARE(mainAmountFor(QStringLiteral("BUNDLE")), QString());
        QCOMPARE(mainAmountFor(QStringLiteral("BUY_X_GET_Y")), QStringLiteral("10"));
        QCOMPARE(mainAmountFor(QStringLiteral("HAPPY_HOUR")), QStringLiteral("10"));
    }
};

// Registers the class with the suite. The .moc include is needed because this Q_OBJECT class is
// declared in a .cpp file.
TESSALY_TEST(PromotionFormTest)
#include "promotion_form_test.moc"
