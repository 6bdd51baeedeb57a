/*
 * Table-driven QTest checks of parsePurchaseOrderAmount, which turns typed text into a whole
 * qint64 amount or rejects it. The rows accept blank text as zero, plain digits, and thousands
 * groups marked by dots, commas or both. They reject signs, decimal parts, inner blanks, letters,
 * non-ASCII digits and values past the qint64 maximum.
 */
#include "domain/purchase_order_amount.h"
#include "support/test_registry.h"

#include <QTest>

using namespace tessaly;

class PurchaseOrderAmountTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsAmounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("amount");
        QTest::newRow("empty") << "" << true << qint64(0);
        QTest::newRow("blanks only") << "   " << true << qint64(0);
        QTest::newRow("plain digits") << "12500" << true << qint64(12500);
        QTest::newRow("leading zeros") << "007" << true << qint64(7);
        // Only outer blanks are trimmed, and the "blank inside" row below is rejected.
        QTest::newRow("surrounding blanks") << " 1.000 " << true << qint64(1000);
        QTest::newRow("dot groups") << "12.500" << true << qint64(12500);
        QTest::newRow("comma groups") << "1,250,000" << true << qint64(1250000);
        QTest::newRow("mixed separators") << "1.250,000" << true << qint64(1250000);
        QTest::newRow("largest 64-bit") << "9.223.372.036.854.775.807" << true << qint64(9223372036854775807);
        // Every accepted grouped row has exactly three digits after each separator. Two, one or
        // four digits after a separator, as in this row and the next three, are rejected.
        QTest::newRow("decimal part") << "12.50" << false << qint64(0);
        QTest::newRow("decimal comma") << "12,50" << false << qint64(0);
        QTest::newRow("one decimal") << "1.5" << false << qint64(0);
        QTest::newRow("group of four") << "1.2500" << false << qint64(0);
        // Once separators appear, the lead group may hold only one to three digits, so "1250.000"
        // fails while "12.500" passes.
        QTest::newRow("four leading digits") << "1250.000" << false << qint64(0);
        QTest::newRow("blank inside") << "12 500" << false << qint64(0);
        QTest::newRow("sign") << "-5" << false << qint64(0);
        QTest::newRow("plus sign") << "+5" << false << qint64(0);
        QTest::newRow("letters") << "12k" << false << qint64(0);
        QTest::newRow("arabic-indic digits") << QStringLiteral("\u0661\u0662") << false << qint64(0);
        // This value is one past the "largest 64-bit" row, and it must be rejected with or without
        // grouping.
        QTest::newRow("beyond 64-bit") << "9223372036854775808" << false << qint64(0);
        QTest::newRow("beyond 64-bit grouped") << "9.223.372.036.854.775.808" << false << qint64(0);
    }

    void readsAmounts()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qint64, amount);
        const std::optional<qint64> read = parsePurchaseOrderAmount(text);
        QCOMPARE(read.has_value(), valid);
        // Rejected rows carry a 0 that is never compared; only has_value() is checked for them.
        if (valid)
            QCOMPARE(*read, amount);
    }
};

TESSALY_TEST(PurchaseOrderAmountTest)
#include "purchase_order_amount_test.moc"
