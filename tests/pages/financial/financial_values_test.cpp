/*
 * Checks the pure helpers used by the financial pages: reading numbers from JSON, money text,
 * label translation, day strings, metric text, metric grid sizing, offline figures and merging
 * local closings with server ones. Each test feeds literal JSON or rows and compares against exact
 * text or numbers. Many comparisons go through toJsonText, so value types and key order both
 * affect the result. Each data-driven case pairs a _data slot, which declares columns and rows,
 * with the slot of the same name that fetches them.
 */
#include "pages/financial/financial_values.h"
#include "pages/financial/financial_merges.h"
#include "pages/financial/financial_pieces.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;

class FinancialValuesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void numValueReadsNumbersAndTexts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("expected");
        // JSON numbers round half away from zero: 12.5 gives 13 and -12.5 gives -13.
        QTest::newRow("half up") << QByteArray("12.5") << qint64(13);
        QTest::newRow("half down") << QByteArray("-12.5") << qint64(-13);
        QTest::newRow("integer") << QByteArray("1250000") << qint64(1250000);
        // Text is truncated toward zero instead of rounded: "-7.9" gives -7.
        QTest::newRow("text with fraction") << QByteArray("\"-7.9\"") << qint64(-7);
        // Dots in text are not taken as grouping, so "1.250.000" reads as 1.
        QTest::newRow("grouped text") << QByteArray("\"1.250.000\"") << qint64(1);
        QTest::newRow("plus sign") << QByteArray("\"+15\"") << qint64(15);
        QTest::newRow("null") << QByteArray("null") << qint64(0);
        QTest::newRow("empty") << QByteArray("\"\"") << qint64(0);
        QTest::newRow("letters") << QByteArray("\"abc\"") << qint64(0);
        // A comma is not a decimal separator; the whole text is rejected and gives 0.
        QTest::newRow("comma") << QByteArray("\"12,5\"") << qint64(0);
        QTest::newRow("true") << QByteArray("true") << qint64(0);
        QTest::newRow("list") << QByteArray("[5]") << qint64(0);
        // Values outside the 64-bit range give 0 instead of being clamped; this holds for floats,
        // the unsigned maximum and long digit strings alike.
        QTest::newRow("huge number") << QByteArray("1e300") << qint64(0);
        QTest::newRow("huge negative") << QByteArray("-1e300") << qint64(0);
        QTest::newRow("beyond 64 bits") << QByteArray("18446744073709551615") << qint64(0);
        QTest::newRow("25 digits") << QByteArray("\"1234567890123456789012345\"") << qint64(0);
        // The largest qint64 written as text is read exactly.
        QTest::newRow("largest") << QByteArray("\"9223372036854775807\"") << qint64(9223372036854775807);
    }

    void numValueReadsNumbersAndTexts()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, expected);
        QCOMPARE(numValue(parseJson(json)), expected);
    }

    void moneyGroupsTheDigits_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        // Digits are grouped in threes with dots after an "Rp" prefix; a minus sign goes before
        // "Rp", null counts as zero, and the cents in text are dropped, not rounded.
        QTest::newRow("million") << QByteArray("1250000") << QStringLiteral("Rp1.250.000");
        QTest::newRow("999") << QByteArray("999") << QStringLiteral("Rp999");
        QTest::newRow("1000") << QByteArray("1000") << QStringLiteral("Rp1.000");
        QTest::newRow("negative") << QByteArray("-1500") << QStringLiteral("-Rp1.500");
        QTest::newRow("zero") << QByteArray("0") << QStringLiteral("Rp0");
        QTest::newRow("null") << QByteArray("null") << QStringLiteral("Rp0");
        QTest::newRow("text with cents") << QByteArray("\"2500000.75\"") << QStringLiteral("Rp2.500.000");
    }

    void moneyGroupsTheDigits()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(money(parseJson(json)), expected);
    }

    void labelsAreEnglishOnlyForEn()
    {
        // The label table has exactly 122 entries, so adding or removing a label means updating
        // this count.
        QCOMPARE(financeLabelCount(), 122);
        QCOMPARE(financeLabel(QStringLiteral("Simpan"), QStringLiteral("en")), QStringLiteral("Save"));
        // The language code must match exactly; "EN" returns the key unchanged.
        QCOMPARE(financeLabel(QStringLiteral("Simpan"), QStringLiteral("EN")), QStringLiteral("Simpan"));
        QCOMPARE(financeLabel(QStringLiteral("Simpan"), QStringLiteral("id")), QStringLiteral("Simpan"));
        // Keys missing from the table, and keys that differ only in case, come back as given.
        QCOMPARE(financeLabel(QStringLiteral("Belum tersedia"), QStringLiteral("en")),
                 QStringLiteral("Belum tersedia"));
        QCOMPARE(financeLabel(QStringLiteral("simpan"), QStringLiteral("en")), QStringLiteral("simpan"));
        QCOMPARE(financeLabel(QStringLiteral("Kas Tunai"), QStringLiteral("en")), QStringLiteral("Cash on hand"));
        QCOMPARE(financeLabel(QStringLiteral("Tutup Buku Terakhir"), QStringLiteral("en")),
                 QStringLiteral("Recent Closings"));
    }

    void theDayIsTheLocalCalendarDay()
    {
        // A time just before midnight still gives that calendar day, so the day is taken from
        // local time.
        QCOMPARE(financeDay(QDateTime(QDate(2024, 3, 5), QTime(23, 59))), QStringLiteral("2024-03-05"));
    }

    void metricValues()
    {
        // A null money value gives the same text in both languages.
        QCOMPARE(financeMetricValue(Json(), true, QStringLiteral("en")), QStringLiteral("Belum tersedia"));
        // Counts round like numValue (12.5 becomes 13) and get " transaksi" appended.
        QCOMPARE(financeMetricValue(Json(12.5), false, QStringLiteral("id")), QStringLiteral("13 transaksi"));
        QCOMPARE(financeMetricValue(Json(-1500), true, QStringLiteral("id")), QStringLiteral("-Rp1.500"));
    }

    void metricGridColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("cardWidth");
        // The expected card widths fit a 12-pixel gap between columns: (920 − 3×12)/4 = 221, (919
        // − 12)/2 = 453 after dropping the half, and (500 − 12)/2 = 244; a single column takes the
        // full width.
        QTest::newRow("920") << 920 << 4 << 221;
        QTest::newRow("919") << 919 << 2 << 453;
        QTest::newRow("500") << 500 << 2 << 244;
        QTest::newRow("499") << 499 << 1 << 499;
    }

    void metricGridColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, cardWidth);
        QCOMPARE(FinanceMetricGrid::columnsFor(width), columns);
        QCOMPARE(FinanceMetricGrid::cardWidthFor(width), cardWidth);
    }

    void offlineFiguresWithoutCostLeaveTheProfitsOpen()
    {
        const QList<Row> sales = {Row{{QStringLiteral("status"), QStringLiteral("COMPLETED")},
                                      {QStringLiteral("total"), qint64(110000)},
                                      {QStringLiteral("tax"), qint64(10000)},
                                      {QStringLiteral("refund_amount"), qint64(0)}},
                                  Row{{QStringLiteral("status"), QStringLiteral("COMPLETED")},
                                      {QStringLiteral("total"), qint64(22000)},
                                      {QStringLiteral("tax"), qint64(2000)},
                                      {QStringLiteral("refund_amount"), qint64(11000)}}};
        // The second fee has no amount and adds nothing, so operating expenses are 5000 + 1500 =
        // 6500.
        const QList<Json> fees = {Json{{"fee_amount", 1500}}, Json{{"id", "F-2"}}};
        // Without a cost figure, the gross and net profit are left null, not zero.
        const OfflineFigures open = offlineFigures(sales, std::nullopt, fees, 5000, QStringLiteral("2023-11-01"));
        QCOMPARE(
            toJsonText(open.taxReportRow),
            toJsonText(Json({{"date", "2023-11-01"}, {"transactions", 2}, {"tax", 11000}, {"taxable_base", 110000}})));
        QVERIFY(open.profitLoss["gross_profit"].is_null() && open.profitLoss["net_profit"].is_null());
        QCOMPARE(toJsonText(open.profitLoss["operating_expenses"]), toJsonText(Json(6500)));
        // Revenue is the totals of 132000 less the 11000 refund.
        QCOMPARE(toJsonText(open.ownerDashboard["revenue"]), toJsonText(Json(121000)));
        const OfflineFigures known = offlineFigures(sales, 40000, fees, 5000, QStringLiteral("2023-11-01"));
        // With cost 40000, gross profit is the 110000 base less 40000, and net profit is 70000 −
        // 6500 = 63500.
        QCOMPARE(toJsonText(known.profitLoss["gross_profit"]), toJsonText(Json(70000)));
        QCOMPARE(toJsonText(known.profitLoss["net_profit"]), toJsonText(Json(63500)));
    }

    void closingsMergeByServerId()
    {
        const QList<Json> server = {Json{{"id", "SRV-1"}, {"document_number", "TB-1"}, {"total", 5}},
                                    Json{{"id", ""}, {"document_number", "TB-X"}}};
        const QList<Json> local = {
            Json{{"id", "L-2"}, {"server_id", ""}, {"document_number", "LOCAL-DOC"}, {"sync_status", "pending"}},
            Json{{"id", "L-1"}, {"server_id", "SRV-1"}, {"document_number", ""}, {"sync_status", "pending"}}};
        // Local closings without a server_id come first, followed by the server rows; a server row
        // with a matching local row takes that row's id and is marked synced.
        const QList<Json> merged = closingsWithLocal(server, local);
        QCOMPARE(merged.size(), 3);
        QCOMPARE(toJsonText(merged.at(0)["document_number"]), toJsonText(Json("LOCAL-DOC")));
        // The local row's empty document number is filled from the server, the server's total is
        // kept, and the expected text also fixes the key order.
        QCOMPARE(toJsonText(merged.at(1)), toJsonText(Json({{"id", "L-1"},
                                                            {"document_number", "TB-1"},
                                                            {"total", 5},
                                                            {"server_id", "SRV-1"},
                                                            {"sync_status", "synced"}})));
        // A server row with an empty id is kept as it is.
        QCOMPARE(toJsonText(merged.at(2)["document_number"]), toJsonText(Json("TB-X")));
        // With no local rows, the server list comes back unchanged.
        QVERIFY(closingsWithLocal(server, {}) == server);
    }
};

TESSALY_TEST(FinancialValuesTest)
#include "financial_values_test.moc"
