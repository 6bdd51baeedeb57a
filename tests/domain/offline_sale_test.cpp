/*
 * Checks OfflineSale's arithmetic and the JSON form it uploads for an offline checkout. Most tests
 * start from cashSale, change a few fields, then read total, checkoutTotal or toJson. toJson is
 * the call that refuses figures beyond the rupiah limit with an ArgumentError. The upload-form
 * tests pin its exact text, key order and number types. The expected strings show the local time
 * written in UTC, seven hours earlier, and line quantities written as reals.
 */
#include "domain/offline_sale.h"
#include "core/app_error.h"
#include "core/json.h"
#include "domain/rupiah_amount.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using namespace tessaly;

namespace {

// 2 × 10,000 with a discount of 1,500 and tax of 2,035, made at 10:30 in Jakarta, paid in cash.
OfflineSale cashSale()
{
    OfflineSale sale;
    sale.transactionId = QStringLiteral("7f1c2a9e-0000-4000-8000-000000000001");
    sale.branchId = QStringLiteral("B1");
    sale.occurredAt = parseIso(QStringLiteral("2024-03-05T10:30:00"));
    sale.items = {{QStringLiteral("SKU-1"), 2, 10000}};
    sale.discount = 1500;
    sale.tax = 2035;
    sale.paid = 50000;
    // The change is set by hand: 50,000 paid less the checkout total of 20,535 (20,000 − 1,500 +
    // 2,035).
    sale.changeAmount = 29465;
    sale.paymentMethod = QStringLiteral("Tunai");
    return sale;
}

// Collects an object's keys in iteration order, so the tests below can check where toJson places a
// key and not only whether it is there.
QStringList keysOf(const Json& object)
{
    QStringList keys;
    for (const auto& [key, value] : object.items())
        keys << fromStdString(key);
    return keys;
}

}  // namespace

class OfflineSaleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void totals()
    {
        const OfflineSale sale = cashSale();
        QCOMPARE(sale.total(), 20000);
        // 20,000 − 1,500 discount + 2,035 tax.
        QCOMPARE(sale.checkoutTotal(), 20535);

        OfflineSale halves = cashSale();
        // Each line is rounded on its own before the lines are summed. 0.5 × 3 = 1.5 becomes 2, so
        // two lines give 4, while the unrounded sum is only 3.
        halves.items = {{QStringLiteral("A"), 0.5, 3}, {QStringLiteral("B"), 0.5, 3}};
        halves.discount = 0;
        halves.tax = 0;
        QCOMPARE(halves.total(), 4);
        QCOMPARE(halves.checkoutTotal(), 4);
    }

    void figuresBeyondARupiahAmountAreRefused_data()
    {
        constexpr qint64 largest = std::numeric_limits<qint64>::max();
        QTest::addColumn<QList<SaleLine>>("items");
        QTest::addColumn<qint64>("discount");
        QTest::addColumn<qint64>("tax");
        // Each row breaks the limit in its own way: an overflowing product or sum, a non-finite
        // quantity, or a discount or tax that is out of range on its own.
        QTest::newRow("two lines at the largest integer")
            << QList<SaleLine>{{QStringLiteral("A"), 1, largest}, {QStringLiteral("B"), 1, largest}} << qint64(0)
            << qint64(0);
        QTest::newRow("one line beyond the limit")
            << QList<SaleLine>{{QStringLiteral("A"), 2, kRupiahAmountLimit / 2 + 1}} << qint64(0) << qint64(0);
        QTest::newRow("a sum of lines beyond the limit")
            << QList<SaleLine>{{QStringLiteral("A"), 1, kRupiahAmountLimit}, {QStringLiteral("B"), 1, 1}} << qint64(0)
            << qint64(0);
        QTest::newRow("a huge quantity") << QList<SaleLine>{{QStringLiteral("A"), 1e300, 1}} << qint64(0) << qint64(0);
        QTest::newRow("a quantity that is no number")
            << QList<SaleLine>{{QStringLiteral("A"), std::nan(""), 1}} << qint64(0) << qint64(0);
        QTest::newRow("the smallest discount")
            << QList<SaleLine>{{QStringLiteral("A"), 1, 1}} << std::numeric_limits<qint64>::min() << qint64(0);
        // Discount and tax would cancel to a checkout total of 1, yet they are refused because
        // each lies beyond the limit by itself.
        QTest::newRow("a discount and a tax that would cancel out")
            << QList<SaleLine>{{QStringLiteral("A"), 1, 1}} << largest << largest;
    }

    void figuresBeyondARupiahAmountAreRefused()
    {
        QFETCH(QList<SaleLine>, items);
        QFETCH(qint64, discount);
        QFETCH(qint64, tax);
        OfflineSale sale = cashSale();
        sale.items = items;
        sale.discount = discount;
        sale.tax = tax;
        // Only toJson is called. The test fails if it returns, and passes only on an ArgumentError
        // carrying this exact message.
        try {
            (void)sale.toJson();
            QFAIL("the figures were accepted");
        } catch (const ArgumentError& error) {
            QCOMPARE(error.message(), QStringLiteral("Nilai transaksi melebihi batas yang dapat dicatat"));
        }
    }

    void figuresAtTheLimitAreKept()
    {
        OfflineSale sale = cashSale();
        // (limit − 1) plus 0.5 × 2 = 1 reaches the limit exactly. A discount and a tax equal to
        // the limit are allowed, and limit − limit + limit keeps the checkout total at the limit.
        sale.items = {{QStringLiteral("A"), 1, kRupiahAmountLimit - 1}, {QStringLiteral("B"), 0.5, 2}};
        sale.discount = kRupiahAmountLimit;
        sale.tax = kRupiahAmountLimit;
        QCOMPARE(sale.total(), kRupiahAmountLimit);
        QCOMPARE(sale.checkoutTotal(), kRupiahAmountLimit);
    }

    void uploadFormOfACashSale()
    {
        OfflineSale sale = cashSale();
        // 0.25 × 4,999 = 1,249.75 rounds to 1,250, so total becomes 21,250 and checkoutTotal
        // becomes 21,250 − 1,500 + 2,035 = 21,785. changeAmount stays at the 29,465 set by hand.
        sale.items.append({QStringLiteral("SKU-2"), 0.25, 4999});
        // With no voucher code the voucher keys are absent. Unset ids and dates appear as null,
        // and empty texts appear as "".
        QCOMPARE(toJsonText(sale.toJson()),
                 "{\"transactionId\":\"7f1c2a9e-0000-4000-8000-000000000001\",\"branchId\":\"B1\","
                 "\"terminalId\":\"POS-001\",\"occurredAt\":\"2024-03-05T03:30:00.000Z\",\"total\":21250,"
                 "\"discount\":1500,\"discountApprovalId\":null,\"promotionId\":null,\"promotionDiscount\":0,"
                 "\"tax\":2035,\"checkoutTotal\":21785,\"paid\":50000,\"changeAmount\":29465,"
                 "\"paymentMethod\":\"Tunai\",\"paymentDetail\":\"\",\"customerId\":null,\"dueDate\":null,"
                 "\"note\":\"\",\"items\":[{\"productId\":\"SKU-1\",\"quantity\":2.0,\"unitPrice\":10000},"
                 "{\"productId\":\"SKU-2\",\"quantity\":0.25,\"unitPrice\":4999}],\"paymentSplits\":[]}");
    }

    void uploadFormOfACreditSaleWithPromotionAndVoucher()
    {
        OfflineSale sale = cashSale();
        sale.terminalId = QStringLiteral("KASIR-2");
        // Microseconds in the time reach the upload form as six digits rather than being cut to
        // milliseconds.
        sale.occurredAt = parseIso(QStringLiteral("2024-03-05T10:04:05.250730"));
        sale.items = {{QStringLiteral("SKU-1"), 1, 10000}};
        sale.discount = 3000;
        sale.tax = 0;
        sale.paid = 0;
        sale.changeAmount = 0;
        sale.paymentMethod = QStringLiteral("Kredit");
        sale.paymentDetail = QStringLiteral("Jatuh tempo 04/04/2024");
        sale.customerId = QStringLiteral("C1");
        // Half past midnight in Jakarta is still the day before in UTC.
        sale.dueDate = parseIso(QStringLiteral("2024-04-04T00:30:00"));
        sale.note = QStringLiteral("antar sore");
        sale.discountApprovalId = QStringLiteral("APR-1");
        sale.promotionId = QStringLiteral("PROMO-1");
        sale.promotionDiscount = 1000;
        sale.voucherCode = QStringLiteral("HEMAT");
        sale.voucherDiscount = 500;
        // checkoutTotal is 10,000 − 3,000 + 0 = 7,000, so the promotion and voucher discounts are
        // written out but not subtracted again. The due date comes out as the local calendar day,
        // and the voucher keys sit between promotionDiscount and tax.
        QCOMPARE(toJsonText(sale.toJson()),
                 "{\"transactionId\":\"7f1c2a9e-0000-4000-8000-000000000001\",\"branchId\":\"B1\","
                 "\"terminalId\":\"POS-001\",\"occurredAt\":\"2024-03-05T03:04:05.250730Z\",\"total\":10000,"
                 "\"discount\":3000,\"discountApprovalId\":\"APR-1\",\"promotionId\":\"PROMO-1\","
                 "\"promotionDiscount\":1000,\"voucherCode\":\"HEMAT\",\"voucherDiscount\":500,\"tax\":0,"
                 "\"checkoutTotal\":7000,\"paid\":0,\"changeAmount\":0,\"paymentMethod\":\"Kredit\","
                 "\"paymentDetail\":\"Jatuh tempo 04/04/2024\",\"customerId\":\"C1\",\"dueDate\":\"2024-04-04\","
                 "\"note\":\"antar sore\",\"items\":[{\"productId\":\"SKU-1\",\"quantity\":1.0,\"unitPrice\":10000}],"
                 "\"paymentSplits\":[]}");
    }

    void voucherKeysOnlyWithAVoucherCode()
    {
        OfflineSale sale = cashSale();
        // cashSale never sets voucherCode, so neither voucher key is written.
        QVERIFY(!sale.toJson().contains("voucherCode"));
        QVERIFY(!sale.toJson().contains("voucherDiscount"));

        // Assigning even an empty string sets the code, and that brings in both keys: presence
        // decides, not content.
        sale.voucherCode = QString();
        const QStringList keys = keysOf(sale.toJson());
        QCOMPARE(keys.indexOf("voucherCode"), keys.indexOf("promotionDiscount") + 1);
        QCOMPARE(keys.indexOf("voucherDiscount"), keys.indexOf("voucherCode") + 1);
        QCOMPARE(toJsonText(sale.toJson()["voucherCode"]), "\"\"");
        QCOMPARE(toJsonText(sale.toJson()["voucherDiscount"]), "0");
    }

    void occurredAtKeepsMillisecondsAlways()
    {
        OfflineSale sale = cashSale();
        // Two fraction digits are padded to three, so .12 becomes .120.
        sale.occurredAt = parseIso(QStringLiteral("2024-03-05T10:04:05.12"));
        QCOMPARE(toJsonText(sale.toJson()["occurredAt"]), "\"2024-03-05T03:04:05.120Z\"");
    }

    void lineFormKeepsRealsAndWholeNumbersApart()
    {
        const Json line = SaleLine{QStringLiteral("SKU-1"), 1, 10000}.toJson();
        // Even a whole quantity of 1 is a JSON real while the price stays an integer, matching the
        // "2.0" and "10000" in the full upload form.
        QVERIFY(line["quantity"].is_number_float());
        QVERIFY(line["unitPrice"].is_number_integer());
        QCOMPARE(keysOf(line), QStringList({"productId", "quantity", "unitPrice"}));
    }
};

// The generated .moc file included next supplies the meta-object code Qt needs for a Q_OBJECT
// class declared in a .cpp file.
TESSALY_TEST(OfflineSaleTest)
#include "offline_sale_test.moc"
