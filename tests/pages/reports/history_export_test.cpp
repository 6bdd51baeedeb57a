/*
 * Checks the sales history export: historyCsv turns HistoryExportRows into CSV bytes, and free
 * helpers choose cashier names, sync status words, compact dates and export file names. exportOf
 * builds the rows with a directory that knows one cashier, USR-001 named Andi, and puts local held
 * sales before central JSON rows. init sets Indonesian before each test, so headers and status
 * words are Indonesian unless a test switches the language or passes the English flag.
 */
#include "pages/reports/history_export.h"
#include "core/app_locale.h"
#include "core/timestamp.h"
#include "support/held_sale.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// Local sales come first, so in the CSV they appear before the central rows.
HistoryExportRows exportOf(const QList<Json>& central, const QList<SaleHistoryRow>& local = {})
{
    auto lookups = std::make_shared<ReportLookups>();
    Cashier andi;
    andi.id = QStringLiteral("USR-001");
    andi.name = QStringLiteral("Andi");
    lookups->directory = ReportDirectory({}, {andi});
    HistoryExportRows rows{nullptr, {}, lookups, {}};
    for (const SaleHistoryRow& sale : local)
        rows.rows.append(HistoryEntry(sale));
    for (const Json& row : central)
        rows.rows.append(HistoryEntry(row));
    return rows;
}

// Splits on '\n' only, so every line except the last keeps the '\r' of its CRLF ending.
QList<QByteArray> csvLines(const QByteArray& csv)
{
    return csv.split('\n');
}

}  // namespace

class HistoryExportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void theCsvHoldsOneLinePerRowAndTheTotal()
    {
        const QList<SaleHistoryRow> local{
            heldSale(Row{{QStringLiteral("id"), QStringLiteral("LOCAL-0001")},
                         {QStringLiteral("occurred_at"), QStringLiteral("2024-03-05T14:07:00.000")},
                         {QStringLiteral("branch_id"), QStringLiteral("BRANCH-001")},
                         {QStringLiteral("cashier_id"), QStringLiteral("USR-001")},
                         {QStringLiteral("payment_method"), QStringLiteral("CASH")},
                         {QStringLiteral("discount"), qint64(-500)},
                         {QStringLiteral("total"), qint64(15000)},
                         {QStringLiteral("paid"), qint64(20000)},
                         {QStringLiteral("change_amount"), qint64(5000)},
                         {QStringLiteral("status"), QStringLiteral("COMPLETED")},
                         {QStringLiteral("sync_status"), QStringLiteral("pending")},
                         {QStringLiteral("refund_amount"), qint64(0)}},
                     {Row{{QStringLiteral("product_id"), QStringLiteral("P-TEH")},
                          {QStringLiteral("name"), QStringLiteral("Teh \"Manis\"")},
                          {QStringLiteral("quantity"), 1.5},
                          {QStringLiteral("returned_quantity"), 0.0}}})};
        const QList<Json> central{Json{{"id", "REMOTE-VOIDED"},
                                       {"occurred_at", "2024-03-04T03:00:00Z"},
                                       {"branch_id", "BRANCH-002"},
                                       {"cashier_id", "USR-GONE"},
                                       {"payment_method", "QRIS"},
                                       {"payment_detail", " +62811"},
                                       {"status", "VOIDED"},
                                       {"sync_status", "synced"},
                                       {"discount", 100},
                                       {"total", 9000},
                                       {"paid", 9000},
                                       {"change_amount", 0},
                                       {"item_names", "=cmd"},
                                       {"remote_only", true}}};
        // The false flag asks for the Indonesian texts.
        const QByteArray csv = historyCsv(exportOf(central, local), false);

        QVERIFY(
            csv.startsWith("\xEF\xBB\xBFWaktu,ID Transaksi,Cabang,Kasir,Metode Pembayaran,Nama Barang,Kuantitas per "
                           "Barang,Detail Pembayaran,Jumlah Bersih,Diskon,Nilai Bersih,Dibayar,Kembalian,Status "
                           "Penjualan,Sinkronisasi\r\n"));
        // The total line has no line ending after it.
        QVERIFY(!csv.endsWith("\r\n"));
        const QList<QByteArray> lines = csvLines(csv);
        // The expected lines are the header, two sales and the total.
        QCOMPARE(lines.size(), 4);
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            QVERIFY(lines.at(i).endsWith('\r'));
        // Every field is quoted, and inner quotes are doubled. The cashier id USR-001 is resolved
        // to Andi, and the quantity 1.5 appears both per item and as the net quantity.
        QCOMPARE(lines.at(1), QByteArray(R"("2024-03-05T14:07:00.000","LOCAL-0001","BRANCH-001","Andi","CASH",)"
                                         R"("Teh ""Manis""","1.5","","1.5","-500","15000","20000","5000","Selesai",)"
                                         "\"Tertunda\"\r"));
        // A voided central sale: its own discount, paid and change, nothing net; a cashier nobody knows by id; the
        // texts a spreadsheet would run stay text.
        QCOMPARE(lines.at(2), QByteArray(R"("2024-03-04T03:00:00Z","REMOTE-VOIDED","BRANCH-002","USR-GONE","QRIS",)"
                                         R"("'=cmd","0.0","' +62811","0.0","100","0","9000","0","Dibatalkan",)"
                                         "\"Tersinkron\"\r"));
        // The total adds up only the local sale, with net quantity 1.5, discount -500 and paid
        // 20000. The voided row's discount of 100 and its 9000 paid are not counted.
        QCOMPARE(lines.at(3), QByteArray(R"("TOTAL","","","","","","","","1.5","-500","15000","20000","5000","","")"));
    }

    // With no rows, only the header and a total line remain. The net quantity prints as "0.0"
    // while the money fields print "0".
    void anEmptyHistoryGivesTheHeaderAndAZeroTotal()
    {
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        const QByteArray csv = historyCsv(exportOf({}), true);
        QCOMPARE(csv, QByteArray("\xEF\xBB\xBFTime,Transaction ID,Branch,Cashier,Payment Method,Item Name,Item "
                                 "Quantities,Payment Detail,Net Quantity,Discount,Net Amount,Paid,Change,Sale "
                                 "Status,Synchronization\r\n"
                                 R"("TOTAL","","","","","","","","0.0","0","0","0","0","","")"));
    }

    // The order is the trimmed name from the row first, then the directory by id, then the bare
    // id, then "-". A name of "-" counts as missing.
    void cashierNameComesFromTheRowThenTheUsers_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("name");
        QTest::newRow("row's name") << QByteArray(R"({"cashier_name":" Budi ","cashier_id":"USR-001"})") << "Budi";
        QTest::newRow("dash") << QByteArray(R"({"cashier_name":"-","cashier_id":"USR-001"})") << "Andi";
        QTest::newRow("unknown id") << QByteArray(R"({"cashier_id":"USR-9"})") << "USR-9";
        QTest::newRow("nothing") << QByteArray(R"({"cashier_name":""})") << "-";
    }

    void cashierNameComesFromTheRowThenTheUsers()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, name);
        const Json held = parseJson(row);
        QCOMPARE(reportCashierName(HistoryEntry(held), exportOf({}).lookups->directory), name);
    }

    // Known codes are expected to match without regard to case and come out in the chosen
    // language. Unknown codes are lower-cased, and a null status shows "-".
    void syncStatusAndDatesInWords_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("text");
        QTest::newRow("synced") << QByteArray(R"("SYNCED")") << false << "Tersinkron";
        QTest::newRow("pending en") << QByteArray(R"("pending")") << true << "Pending";
        QTest::newRow("other") << QByteArray(R"("Archived")") << false << "archived";
        QTest::newRow("missing") << QByteArray("null") << false << "-";
    }

    void syncStatusAndDatesInWords()
    {
        QFETCH(QByteArray, status);
        QFETCH(bool, english);
        QFETCH(QString, text);
        QCOMPARE(reportSyncStatus(parseJson(status), english), text);
    }

    // A UTC timestamp is shown in local time, so 07:07Z becomes 14:07 in these expectations. A
    // timestamp without a zone keeps its clock time and drops the seconds. The date reads
    // day/month/year, with the time on a second line.
    void compactDatesAndFileNames()
    {
        QCOMPARE(compactReportDate(QStringLiteral("2024-03-05T07:07:00Z")), QStringLiteral("05/03/2024\n14:07"));
        QCOMPARE(compactReportDate(QStringLiteral("2024-03-05T14:07:59.123")), QStringLiteral("05/03/2024\n14:07"));
        // Text that is not a date only has its "T" replaced by a space.
        QCOMPARE(compactReportDate(QStringLiteral("kemarinTsore")), QStringLiteral("kemarin sore"));
        // 23:30 UTC is the next local day in Jakarta.
        const Timestamp now = parseIso(QStringLiteral("2024-03-04T23:30:00Z"));
        QCOMPARE(historyExportFileName(QStringLiteral("csv"), now, false),
                 QStringLiteral("laporan-penjualan-2024-03-05.csv"));
        QCOMPARE(historyExportFileName(QStringLiteral("pdf"), now, true),
                 QStringLiteral("sales-report-2024-03-05.pdf"));
    }
};

TESSALY_TEST(HistoryExportTest)

}  // namespace tessaly

#include "history_export_test.moc"
