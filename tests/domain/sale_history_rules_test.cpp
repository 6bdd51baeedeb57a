/*
 * Table-driven checks of the sale history rules that read a sale row held as JSON. They cover the
 * status label in Indonesian or English, whether a sale may be voided or still has items to
 * return, and its net item quantity. They also cover the net total, tax and discount after
 * refunds, and the two display columns for item names and quantities. Rows are parsed from JSON
 * text, so each test picks the exact type of every field. The file also checks the return-quantity
 * tolerance and calculateSaleReturnRefund, including the ArgumentError it throws on bad input.
 */
#include "domain/sale_history_rules.h"
#include "core/app_error.h"
#include "core/json.h"
#include "domain/sale_return_refund.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using namespace tessaly;

class SaleHistoryRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows show this precedence. A VOIDED status wins over any lines. Otherwise, all lines
    // returned gives the full-return label, some returned gives the partial label, and none
    // returned, empty lines or no lines give the completed label.
    void status_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("indonesian");
        QTest::addColumn<QString>("english");
        QTest::newRow("voided") << R"({"status":"VOIDED","items":[{"quantity":1,"returned_quantity":1}]})"
                                << "Dibatalkan"
                                << "Voided";
        QTest::newRow("local row") << R"({"status":"COMPLETED"})"
                                   << "Selesai"
                                   << "Completed";
        QTest::newRow("no returns") << R"({"items":[{"quantity":2,"returned_quantity":0}]})"
                                    << "Selesai"
                                    << "Completed";
        QTest::newRow("empty lines") << R"({"items":[]})"
                                     << "Selesai"
                                     << "Completed";
        QTest::newRow("fully returned")
            << R"({"items":[{"quantity":2,"returned_quantity":2},{"quantity":1,"returnedQuantity":1}]})"
            << "Retur penuh"
            << "Fully returned";
        // 0.9999995 returned of 1 sold counts as fully returned, so the two quantities are
        // compared with a small tolerance.
        QTest::newRow("within tolerance") << R"({"items":[{"quantity":1,"returned_quantity":0.9999995}]})"
                                          << "Retur penuh"
                                          << "Fully returned";
        QTest::newRow("partly returned")
            << R"({"items":[{"quantity":2,"returned_quantity":1},{"quantity":1,"returned_quantity":0}]})"
            << "Retur sebagian"
            << "Partially returned";
    }
    void status()
    {
        QFETCH(QString, row);
        QFETCH(QString, indonesian);
        QFETCH(QString, english);
        // The second argument picks the language: false gives the Indonesian label and true gives
        // the English one.
        QCOMPARE(saleHistoryStatus(parseJson(row), false), indonesian);
        QCOMPARE(saleHistoryStatus(parseJson(row), true), english);
    }

    // A sale can be voided only when it is not voided, not pending a void, not refunded and has no
    // line returned. It stays returnable until it is voided or all of its lines are returned.
    void voidAndReturnRules_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("voidable");
        QTest::addColumn<bool>("returnable");
        QTest::newRow("plain local sale") << R"({"status":"COMPLETED","refund_amount":0})" << true << true;
        QTest::newRow("voided") << R"({"status":"VOIDED"})" << false << false;
        QTest::newRow("void pending") << R"({"void_pending":true})" << false << true;
        // void_pending blocks a void only as the boolean true; the number 1 is not taken as true.
        QTest::newRow("void_pending as number does not count") << R"({"void_pending":1})" << true << true;
        QTest::newRow("refund by amount") << R"({"refund_amount":1})" << false << true;
        // A null refund_amount falls back to refundAmount, and the text "5000" counts as a refund.
        QTest::newRow("refundAmount as text") << R"({"refund_amount":null,"refundAmount":"5000"})" << false << true;
        QTest::newRow("line returned") << R"({"items":[{"quantity":2,"returned_quantity":1}]})" << false << true;
        QTest::newRow("all lines returned") << R"({"items":[{"quantity":2,"returned_quantity":2}]})" << false << false;
        // The non-object line "x" and a line without returned_quantity count as nothing returned.
        QTest::newRow("lines without returns") << R"({"items":[{"quantity":2},"x"]})" << true << true;
        QTest::newRow("empty lines") << R"({"items":[]})" << true << true;
    }
    void voidAndReturnRules()
    {
        QFETCH(QString, row);
        QFETCH(bool, voidable);
        QFETCH(bool, returnable);
        QCOMPARE(saleCanBeVoided(parseJson(row)), voidable);
        QCOMPARE(saleHasReturnableItems(parseJson(row)), returnable);
    }

    // When lines exist, their net quantities are summed, each clamped at zero. Here 3-1 gives 2,
    // 1-2 gives 0, and the text "0.5" adds 0.5, for 2.5, while net_item_quantity 99 is ignored.
    // Without lines, the first present field among net_item_quantity, item_quantity and item_count
    // is used, and quantity is used when it is the only one.
    void netItemQuantity_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<double>("quantity");
        QTest::newRow("lines") << R"({"items":[{"quantity":3,"returned_quantity":1},{"quantity":1,
            "returned_quantity":2},{"quantity":"0.5"}],"net_item_quantity":99})"
                               << 2.5;
        QTest::newRow("voided") << R"({"status":"VOIDED","net_item_quantity":3})" << 0.0;
        // An empty items list counts as no lines, so the summary field is used.
        QTest::newRow("net first") << R"({"items":[],"net_item_quantity":3,"item_quantity":4})" << 3.0;
        QTest::newRow("null falls through") << R"({"net_item_quantity":null,"item_quantity":4})" << 4.0;
        QTest::newRow("item count") << R"({"item_count":"5"})" << 5.0;
        QTest::newRow("quantity") << R"({"quantity":6})" << 6.0;
        // The first present field decides even when it does not parse, so item_count 5 is not
        // tried and the result is 0.
        QTest::newRow("first present unparsable") << R"({"item_quantity":"x","item_count":5})" << 0.0;
        QTest::newRow("none") << "{}" << 0.0;
    }
    void netItemQuantity()
    {
        QFETCH(QString, row);
        QFETCH(double, quantity);
        QCOMPARE(saleNetItemQuantity(parseJson(row)), quantity);
    }

    // The net total is total minus refund, floored at zero, and tax and discount are scaled by net
    // total over total. Worked: 111000 with 55500 refunded keeps half, so tax 11000 becomes 5500.
    // Discount 3001 becomes 1500, although half of it is 1500.5.
    void netAmounts_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("tax");
        QTest::addColumn<qint64>("discount");
        // A negative discount comes out as 0.
        QTest::newRow("partial refund") << R"({"total":100000,"refund_amount":30000,"tax":0,"discount":-5})"
                                        << qint64(70000) << qint64(0) << qint64(0);
        QTest::newRow("refund above total")
            << R"({"total":100000,"refund_amount":150000,"tax":100})" << qint64(0) << qint64(0) << qint64(0);
        QTest::newRow("half refunded") << R"({"total":111000,"refund_amount":55500,"tax":11000,"discount":"3001"})"
                                       << qint64(55500) << qint64(5500) << qint64(1500);
        // With a total of zero or below, the tax is returned unscaled, as the negative-total row
        // also shows.
        QTest::newRow("zero total keeps tax")
            << R"({"total":0,"tax":11000})" << qint64(0) << qint64(11000) << qint64(0);
        // A negative refund counts as no refund.
        QTest::newRow("negative refund") << R"({"total":1000,"refund_amount":-500,"tax":100})" << qint64(1000)
                                         << qint64(100) << qint64(0);
        QTest::newRow("negative total") << R"({"total":-1000,"tax":100})" << qint64(0) << qint64(100) << qint64(0);
        QTest::newRow("voided") << R"({"status":"VOIDED","total":1000,"tax":100,"discount":10})" << qint64(0)
                                << qint64(0) << qint64(0);
        // Text and real amounts are rounded before use. "1000.5" gives 1001 and 0.4 gives 0, so
        // the net is 1001, and the tax "abc" reads as 0.
        QTest::newRow("texts and reals") << R"({"total":"1000.5","refund_amount":0.4,"tax":"abc"})" << qint64(1001)
                                         << qint64(0) << qint64(0);
        // 3000000000000 × 2000000000000 is about 6e24, past the qint64 range, yet the scaled tax
        // must come out as exactly 2000000000000.
        QTest::newRow("large amounts multiply exactly")
            << R"({"total":3000000000000,"refund_amount":1000000000000,"tax":3000000000000})" << qint64(2000000000000)
            << qint64(2000000000000) << qint64(0);
    }
    void netAmounts()
    {
        QFETCH(QString, row);
        QFETCH(qint64, total);
        QFETCH(qint64, tax);
        QFETCH(qint64, discount);
        QCOMPARE(saleNetTotal(parseJson(row)), total);
        QCOMPARE(saleNetTax(parseJson(row)), tax);
        QCOMPARE(saleNetDiscount(parseJson(row)), discount);
    }

    // Names are joined by "; ", and line quantities are shown net, with one decimal and clamped at
    // zero. A blank line name makes the cache win whole. Without lines the cache is used unless it
    // is a pair of dashes; then the row's item_names and quantity fields are used. A dash marks
    // anything unknown, and a voided sale shows 0.0 for its quantity in each path.
    void itemColumns_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QStringList>("cached");  // empty: none
        QTest::addColumn<QStringList>("columns");
        const QString named = QStringLiteral(
            R"([{"name":"Teh","quantity":2,"returned_quantity":0.5},{"name":"Kopi","quantity":1,"returned_quantity":3}])");
        // Teh nets 2-0.5=1.5, and Kopi's 1-3 is clamped to 0.0.
        QTest::newRow("named lines") << "{}" << named << QStringList() << QStringList{"Teh; Kopi", "1.5; 0.0"};
        QTest::newRow("named lines of a voided sale")
            << R"({"status":"VOIDED"})" << named << QStringList() << QStringList{"Teh; Kopi", "0.0; 0.0"};
        QTest::newRow("a blank name uses the cache")
            << "{}"
            << R"([{"name":"Teh","quantity":1},{"name":"  ","quantity":1}])" << QStringList{"Teh; Roti", "1; 2"}
            << QStringList{"Teh; Roti", "1; 2"};
        QTest::newRow("cache of a voided sale") << R"({"status":"VOIDED"})"
                                                << "[]" << QStringList{"Teh", "2.0"} << QStringList{"Teh", "0.0"};
        // The row's item_names is trimmed, and net_item_quantity 2.0 is preferred over
        // item_quantity 3.
        QTest::newRow("dash cache falls to the row")
            << R"({"item_names":" Teh ","net_item_quantity":2.0,"item_quantity":3})"
            << "[]" << QStringList{"-", "-"} << QStringList{"Teh", "2.0"};
        // An integer item_quantity is shown as "3", without a decimal.
        QTest::newRow("item quantity when net is null")
            << R"({"item_names":"Teh","net_item_quantity":null,"item_quantity":3})"
            << "[]" << QStringList() << QStringList{"Teh", "3"};
        QTest::newRow("no quantity") << R"({"item_names":"Teh"})"
                                     << "[]" << QStringList() << QStringList{"Teh", "-"};
        QTest::newRow("voided summary") << R"({"status":"VOIDED","item_names":"Teh","item_quantity":3})"
                                        << "[]" << QStringList() << QStringList{"Teh", "0.0"};
        QTest::newRow("nothing known, dash cache") << R"({"item_names":"-"})"
                                                   << "[]" << QStringList{"-", "-"} << QStringList{"-", "-"};
        QTest::newRow("nothing known") << "{}"
                                       << "[]" << QStringList() << QStringList{"-", "-"};
    }
    void itemColumns()
    {
        QFETCH(QString, row);
        QFETCH(QString, lines);
        QFETCH(QStringList, cached);
        QFETCH(QStringList, columns);
        // An empty cached list in the table stands for no cache at all.
        const auto cache = cached.isEmpty() ? std::nullopt : std::optional<QStringList>(cached);
        QCOMPARE(saleHistoryItemColumns(parseJson(row), parseJson(lines), cache), columns);
    }

    // The check allows an excess of 0.0000005 over the available amount but not 0.00001. It
    // rejects zero, negative and NaN quantities and an infinite available amount.
    void returnQuantityWithinAvailable()
    {
        QVERIFY(saleReturnQuantityWithinAvailable(1.0000005, 1));
        QVERIFY(saleReturnQuantityWithinAvailable(0.5, 1));
        QVERIFY(!saleReturnQuantityWithinAvailable(1.00001, 1));
        QVERIFY(!saleReturnQuantityWithinAvailable(0, 1));
        QVERIFY(!saleReturnQuantityWithinAvailable(-1, 1));
        QVERIFY(!saleReturnQuantityWithinAvailable(std::nan(""), 1));
        QVERIFY(!saleReturnQuantityWithinAvailable(1, std::numeric_limits<double>::infinity()));
    }

    // The refund is unitPrice × quantity scaled by total over subtotal, rounded half up and capped
    // at total minus refunded. Worked: 10000 × 1 × 19000 / 20000 = 9500. With 18000 already
    // refunded, only 1000 is left.
    void refund_data()
    {
        QTest::addColumn<qint64>("refunded");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("subtotal");
        QTest::addColumn<qint64>("unitPrice");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<qint64>("refund");
        QTest::newRow("scaled by paid total")
            << qint64(0) << qint64(19000) << qint64(20000) << qint64(10000) << 1.0 << qint64(9500);
        QTest::newRow("capped by what is left")
            << qint64(18000) << qint64(19000) << qint64(20000) << qint64(10000) << 1.0 << qint64(1000);
        QTest::newRow("nothing left") << qint64(19000) << qint64(19000) << qint64(20000) << qint64(10000) << 1.0
                                      << qint64(0);
        // A zero subtotal gives 0 rather than a division by zero.
        QTest::newRow("zero subtotal") << qint64(0) << qint64(0) << qint64(0) << qint64(10000) << 1.0 << qint64(0);
        QTest::newRow("half rounds up") << qint64(0) << qint64(1) << qint64(2) << qint64(1) << 1.0 << qint64(1);
        // 3333 × 1.5 = 4999.5, times 30000/30000, which rounds up to 5000.
        QTest::newRow("fraction of a unit")
            << qint64(0) << qint64(30000) << qint64(30000) << qint64(3333) << 1.5 << qint64(5000);
        // 1e300 units exceed any qint64, but the result is capped at the 19000 still refundable.
        QTest::newRow("huge quantity is capped")
            << qint64(0) << qint64(19000) << qint64(20000) << qint64(10000) << 1e300 << qint64(19000);
    }
    void refund()
    {
        QFETCH(qint64, refunded);
        QFETCH(qint64, total);
        QFETCH(qint64, subtotal);
        QFETCH(qint64, unitPrice);
        QFETCH(double, quantity);
        QFETCH(qint64, refund);
        QCOMPARE(calculateSaleReturnRefund(refunded, total, subtotal, unitPrice, quantity), refund);
    }

    // Each row must make calculateSaleReturnRefund throw ArgumentError. The rows are a refunded
    // amount above the total, a zero, NaN or infinite quantity, and a negative amount.
    void refusesInvalidRefund_data()
    {
        QTest::addColumn<qint64>("refunded");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("subtotal");
        QTest::addColumn<qint64>("unitPrice");
        QTest::addColumn<double>("quantity");
        QTest::newRow("more refunded than the total")
            << qint64(20000) << qint64(19000) << qint64(20000) << qint64(10000) << 1.0;
        QTest::newRow("zero quantity") << qint64(0) << qint64(1) << qint64(1) << qint64(1) << 0.0;
        QTest::newRow("not a number") << qint64(0) << qint64(1) << qint64(1) << qint64(1) << std::nan("");
        QTest::newRow("infinite") << qint64(0) << qint64(1) << qint64(1) << qint64(1)
                                  << std::numeric_limits<double>::infinity();
        QTest::newRow("negative price") << qint64(0) << qint64(1) << qint64(1) << qint64(-1) << 1.0;
        QTest::newRow("negative subtotal") << qint64(0) << qint64(1) << qint64(-1) << qint64(1) << 1.0;
        QTest::newRow("negative total") << qint64(0) << qint64(-1) << qint64(1) << qint64(1) << 1.0;
        QTest::newRow("negative refunded") << qint64(-1) << qint64(1) << qint64(1) << qint64(1) << 1.0;
    }
    void refusesInvalidRefund()
    {
        QFETCH(qint64, refunded);
        QFETCH(qint64, total);
        QFETCH(qint64, subtotal);
        QFETCH(qint64, unitPrice);
        QFETCH(double, quantity);
        try {
            calculateSaleReturnRefund(refunded, total, subtotal, unitPrice, quantity);
            // Reached only when no exception was thrown.
            QFAIL("no error");
        } catch (const ArgumentError& error) {
            // The test pins the exact message text of the error.
            QCOMPARE(error.message(), QStringLiteral("Nilai retur tidak valid"));
        }
    }
};

TESSALY_TEST(SaleHistoryRulesTest)
#include "sale_history_rules_test.moc"
