/*
 * Covers three things: printing the sales report receipt, the page-independent rules for naming,
 * dating and checking exported report files, and the page's export flow. Each page test builds a
 * FinancialFixture, scripts the fake server's answer for one endpoint, opens the page and awaits
 * the page's task, then checks the requests the server received, the fake printer's jobs, the fake
 * file selector's calls and the notices shown. The expected query strings show the page's period
 * running from 2023-11-01 to 2023-11-15 on branch BRANCH-001. Tests that change the language rely
 * on cleanup to restore Indonesian.
 */
#include "book_closing_support.h"
#include "financial_fixture.h"

#include "core/app_locale.h"

#include "pages/financial/financial_management_page.h"
#include "pages/financial/report_export_rules.h"
#include "pages/reports/report_export_options.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/fake_platform.h"
#include "support/pdf_reading.h"
#include "support/test_registry.h"
#include "support/window_picture.h"
#include "ui/theme/theme.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

const QString kSalesReceiptPath = QStringLiteral("/api/v1/operations/exports/sales/receipt");

// Produces exactly size bytes: the nine-byte PDF header followed by 'x' padding, so the default 64
// gives the header plus 55 x's.
QByteArray pdfBytes(qsizetype size = 64)
{
    QByteArray bytes("%PDF-1.7\n");
    bytes.append(QByteArray(size - bytes.size(), 'x'));
    return bytes;
}

QString reportPath(const QString& report)
{
    return QStringLiteral("/api/v1/operations/reports/") + report;
}

// Adds a sale and then sets its branch and status with an update on sales_history; the defaults
// give a completed sale of BRANCH-001.
void addSaleAt(FinancialFixture& f, const QString& id, const QString& occurredAt, qint64 total,
               const QString& branch = QStringLiteral("BRANCH-001"),
               const QString& status = QStringLiteral("COMPLETED"))
{
    f.addSale(id, occurredAt, total, 0, 1000);
    f.execute(QStringLiteral("UPDATE sales_history SET branch_id = ?, status = ? WHERE id = ?"), {branch, status, id});
}

// <build>/screenshots/report-export-progress-<language>-<width>.png
void saveExportShot(FinancialFixture& f)
{
    // Repeated passes let layout requests queued by earlier layouts be handled before the picture
    // is taken.
    for (int pass = 0; pass < 6; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    // The name carries the language and the window width, for example
    // report-export-progress-en-640.png.
    windowPicture(&f.window).save(folder + QStringLiteral("/report-export-progress-%1-%2.png")
                                               .arg(AppLocale::instance().languageCode())
                                               .arg(f.window.width()));
}

}  // namespace

// The sales report receipt of the page's period.
class SalesReportReceiptTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    // The server's PDF reaches the printer byte for byte, once per configured copy, so printCopies
    // 2 gives two jobs to the printer named Kasir.
    void theServersReceiptIsPrintedUnchanged()
    {
        FinancialFixture f;
        f.server.script("GET", kSalesReceiptPath, FakeAnswer::reply(200, pdfBytes(), "application/pdf"));
        FakePrinting& printing = f.folder.platform().printing;
        printing.printers = {{QStringLiteral("Kasir"), false}};
        f.workspace->update([](WorkspaceData& data) {
            data.printerSetup.printerUrl = QStringLiteral("Kasir");
            data.printerSetup.printCopies = 2;
        });
        f.open();
        // Clearing after open leaves only the notice from printing to compare.
        f.actions.notices.clear();
        awaitTask(f.page->printSalesReportReceipt());
        // The query carries the page's period and the current language code.
        QCOMPARE(f.server.requestsTo(kSalesReceiptPath).first().target,
                 kSalesReceiptPath + QStringLiteral("?startDate=2023-11-01&endDate=2023-11-15&language=id"));
        QCOMPARE(printing.jobs.size(), 2);
        for (const FakePrinting::Job& job : printing.jobs) {
            QCOMPARE(job.pdf, pdfBytes());
            QCOMPARE(job.jobName, QStringLiteral("Struk laporan penjualan"));
            QCOMPARE(job.printerName, QStringLiteral("Kasir"));
        }
        QCOMPARE(f.actions.notices, QStringList{QStringLiteral("Struk laporan dikirim ke Kasir")});
    }

    // Two kinds of failure lead to the same local report: a 503 with no body, and a 200 whose body
    // is JSON rather than a PDF.
    void anyFailureOfTheServerSilentlyPrintsTheLedgersReport_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("lines");
        // Four sales count: 1000 + 20000 + 300 + 40 = 21340, shown as Rp21.340. S-3 is voided, S-6
        // falls after the period and S-7 before it, so all three are left out.
        QTest::newRow("refused") << 503 << QByteArray() << "id"
                                 << QStringList{"LAPORAN PENJUALAN (LOKAL)",
                                                "2023-11-01 s.d. 2023-11-15",
                                                "2023-11-01T00:00:00.000 Tunai Rp1.000",
                                                "2023-11-10T12:00:00.000 Tunai Rp20.000",
                                                "2023-11-15T23:59:59.400 Tunai Rp300",
                                                "2023-11-15T23:59:59.900Z Tunai Rp40",
                                                "Transaksi: 4",
                                                "Omzet: Rp21.340",
                                                "Status: Lokal · Menunggu sinkronisasi"};
        // Only the labels change with the language; the count and total stay the same.
        QTest::newRow("not a PDF, in English") << 200 << QByteArray("{\"error\":\"x\"}") << "en"
                                               << QStringList{"SALES REPORT (LOCAL)", "Transactions: 4",
                                                              "Revenue: Rp21.340", "Status: Local · Pending sync"};
    }
    void anyFailureOfTheServerSilentlyPrintsTheLedgersReport()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, language);
        QFETCH(QStringList, lines);
        FinancialFixture f;
        f.server.script("GET", kSalesReceiptPath, FakeAnswer::reply(status, body, "application/json"));
        addSaleAt(f, QStringLiteral("S-1"), QStringLiteral("2023-11-01T00:00:00.000"), 1000);
        // Another branch's sale on this computer is in the report.
        addSaleAt(f, QStringLiteral("S-2"), QStringLiteral("2023-11-10T12:00:00.000"), 20000,
                  QStringLiteral("BRANCH-002"));
        // A voided sale is left out even though it lies inside the period and belongs to the
        // page's branch.
        addSaleAt(f, QStringLiteral("S-3"), QStringLiteral("2023-11-12T08:00:00.000"), 55555,
                  QStringLiteral("BRANCH-001"), QStringLiteral("VOIDED"));
        // The last second of the period counts whole, however its time is written.
        addSaleAt(f, QStringLiteral("S-4"), QStringLiteral("2023-11-15T23:59:59.400"), 300);
        // The trailing Z does not push this sale out of the period's last second.
        addSaleAt(f, QStringLiteral("S-5"), QStringLiteral("2023-11-15T23:59:59.900Z"), 40);
        // One sale just after the period's end and one just before its start, both of which must
        // stay out.
        addSaleAt(f, QStringLiteral("S-6"), QStringLiteral("2023-11-16T00:00:00.000"), 66666);
        addSaleAt(f, QStringLiteral("S-7"), QStringLiteral("2023-10-31T23:59:59.999"), 77777);
        // Set after the sales are stored but before the page opens.
        AppLocale::instance().setLanguageCode(language);
        f.open();
        f.actions.notices.clear();
        awaitTask(f.page->printSalesReportReceipt());
        FakePrinting& printing = f.folder.platform().printing;
        QCOMPARE(printing.jobs.size(), 1);
        // The text is read back from the printed PDF; appearInOrder needs the lines in this
        // sequence, and on failure the whole text is printed.
        const QString text = PdfReading(printing.jobs.first().pdf).text();
        QVERIFY2(appearInOrder(text, lines), qPrintable(text));
        // The amounts of the three excluded sales, written with dot thousands separators, must
        // appear nowhere.
        for (const char* left : {"55.555", "66.666", "77.777"})
            QVERIFY2(!text.contains(QString::fromLatin1(left)), left);
        // No printer is configured in this fixture, and the notice, Indonesian in both rows, sends
        // the user to the print dialog.
        QCOMPARE(f.actions.notices, QStringList{QStringLiteral("Pilih printer kasir pada dialog cetak")});
    }

    // A 401 also falls back to the local report; with no sales it still prints the title and
    // period, a count of 0 and Rp0, and no sale line.
    void aPeriodWithoutSalesHasNoSaleLines()
    {
        FinancialFixture f;
        f.server.script("GET", kSalesReceiptPath, FakeAnswer::reply(401));
        f.open();
        awaitTask(f.page->printSalesReportReceipt());
        const QString text = PdfReading(f.folder.platform().printing.jobs.first().pdf).text();
        QVERIFY(appearInOrder(
            text, {"LAPORAN PENJUALAN (LOKAL)", "2023-11-01 s.d. 2023-11-15", "Transaksi: 0", "Omzet: Rp0"}));
        QVERIFY(!text.contains(QStringLiteral("Tunai")));
    }
};

// The rules of an export apart from the page.
class ReportExportRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Names follow tessaly-pos-<report>[-<party>]-<from>-sampai-<to>.<format>. Letters A–Z and
    // a–z, digits, underscore and hyphen stay, and any other character becomes a hyphen: in
    // "ÄB_c-9.\" the Ä, the dot and the backslash each turn into one, which with the separator
    // gives "--B_c-9---". A comma-separated list of three parties becomes "3-pihak".
    void theFileNameNamesReportPartyAndDays_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("party");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("no party") << "closing-daily"
                                  << ""
                                  << "pdf"
                                  << "tessaly-pos-closing-daily-2023-11-01-sampai-2023-11-15.pdf";
        QTest::newRow("a slash and a blank become hyphens")
            << "receivables"
            << "CUS/01 A"
            << "xlsx"
            << "tessaly-pos-receivables-CUS-01-A-2023-11-01-sampai-2023-11-15.xlsx";
        QTest::newRow("several parties") << "payables"
                                         << "SUP-1,SUP-2,SUP-3"
                                         << "pdf"
                                         << "tessaly-pos-payables-3-pihak-2023-11-01-sampai-2023-11-15.pdf";
        QTest::newRow("only safe characters stay")
            << "receivables"
            << "ÄB_c-9.\\"
            << "pdf"
            << "tessaly-pos-receivables--B_c-9---2023-11-01-sampai-2023-11-15.pdf";
    }
    void theFileNameNamesReportPartyAndDays()
    {
        QFETCH(QString, report);
        QFETCH(QString, party);
        QFETCH(QString, format);
        QFETCH(QString, name);
        QCOMPARE(reportExportFileName(report, party, QDate(2023, 11, 1), QDate(2023, 11, 15), format), name);
    }

    // The cases show the rules: a yearly closing with no chosen period spans the year of the
    // page's start, 2023, not the year of today, 2024; a chosen period wins; other reports use the
    // page's period; a party export runs from its earliest readable row date to today, across
    // invoice_date, invoiceDate and billDate, taking 2022-12-31 from a timestamp. Rows with no
    // readable date give 1900-01-01 as the start.
    void theDatesFollowPartyPeriodAndYear_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<bool>("party");
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        const QByteArray none("[]");
        const QByteArray undated(R"([{"invoiceDate":"bukan tanggal"},{"billDate":20231101},{}])");
        const QByteArray dated(R"([{"invoice_date":"2023-05-02"},{"billDate":"2022-12-31T10:00:00Z"},)"
                               R"({"invoiceDate":"2023-01-09"}])");
        QTest::newRow("yearly without a period")
            << "closing-yearly" << false << none << false << QDate(2023, 1, 1) << QDate(2023, 12, 31);
        QTest::newRow("yearly with a period")
            << "closing-yearly" << false << none << true << QDate(2023, 2, 1) << QDate(2023, 2, 28);
        QTest::newRow("the page's period")
            << "closing-daily" << false << none << false << QDate(2023, 11, 1) << QDate(2023, 11, 15);
        QTest::newRow("a party without dates")
            << "receivables" << true << undated << true << QDate(1900, 1, 1) << QDate(2024, 6, 3);
        QTest::newRow("a party from its earliest date")
            << "payables" << true << dated << false << QDate(2022, 12, 31) << QDate(2024, 6, 3);
    }
    void theDatesFollowPartyPeriodAndYear()
    {
        QFETCH(QString, report);
        QFETCH(bool, party);
        QFETCH(QByteArray, rows);
        QFETCH(bool, chosen);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        ReportExportDating dating;
        dating.report = report;
        dating.partyExport = party;
        // The rows text is a JSON array, and each element becomes one party row.
        for (const Json& row : parseJson(rows))
            dating.partyRows.append(row);
        if (chosen)
            dating.exportPeriod = ReportPeriod{QDate(2023, 2, 1), QDate(2023, 2, 28)};
        dating.periodStart = QDate(2023, 11, 1);
        dating.periodEnd = QDate(2023, 11, 15);
        // A fixed today makes the party cases end on a known date, 2024-06-03.
        dating.today = QDate(2024, 6, 3);
        const ReportPeriod dates = reportExportDates(dating);
        QCOMPARE(dates.start, from);
        QCOMPARE(dates.end, to);
    }

    // A PDF must start with the PDF header and an xlsx with the zip signature PK\x03\x04; an empty
    // body matches neither.
    void bytesMustBeOfTheirFormat()
    {
        QVERIFY(reportBytesMatchFormat(pdfBytes(), QStringLiteral("pdf")));
        QVERIFY(!reportBytesMatchFormat(QByteArray("PK\x03\x04zip", 7), QStringLiteral("pdf")));
        QVERIFY(reportBytesMatchFormat(QByteArray("PK\x03\x04zip", 7), QStringLiteral("xlsx")));
        QVERIFY(!reportBytesMatchFormat(pdfBytes(), QStringLiteral("xlsx")));
        QVERIFY(!reportBytesMatchFormat(QByteArray(), QStringLiteral("pdf")));
    }
};

// An export from the page: download, check, save dialog, notices.
class ReportExportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { theme::applyTheme(); }
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    // The product filter's values are joined with a comma, sent encoded as %2C, and the yearly
    // report asks for the whole of 2023. The downloaded bytes, a suggested file name and a title
    // are handed to the file selector once, and the notice names the path it returned.
    void aReportIsDownloadedForThePeriodAndOfferedForSaving()
    {
        FinancialFixture f;
        f.server.script("GET", reportPath(QStringLiteral("closing-yearly")),
                        FakeAnswer::reply(200, pdfBytes(), "application/pdf"));
        FakeFileSelector& files = f.folder.platform().fileSelector;
        files.answers = {QStringLiteral("/home/kasir/laporan.pdf")};
        f.open();
        f.actions.notices.clear();
        ReportExportScope scope;
        scope.detailFilters.insert(QStringLiteral("productIds"), {QStringLiteral("P-1"), QStringLiteral("P-2")});
        awaitTask(f.page->exportReport(QStringLiteral("closing-yearly:pdf"), scope));
        QCOMPARE(f.server.requestsTo(reportPath(QStringLiteral("closing-yearly"))).first().target,
                 reportPath(QStringLiteral("closing-yearly")) +
                     QStringLiteral("?productIds=P-1%2CP-2&format=pdf&startDate=2023-01-01&endDate=2023-12-31"
                                    "&language=id&branchId=BRANCH-001"));
        QCOMPARE(files.calls.size(), 1);
        QCOMPARE(files.calls.first().title, QStringLiteral("Pilih lokasi penyimpanan laporan"));
        QCOMPARE(files.calls.first().suggestedName,
                 QStringLiteral("tessaly-pos-closing-yearly-2023-01-01-sampai-2023-12-31.pdf"));
        QCOMPARE(files.calls.first().bytes, pdfBytes());
        QCOMPARE(f.actions.notices, QStringList{QStringLiteral("Laporan tersimpan: /home/kasir/laporan.pdf")});
    }

    // A detail field in the error body is quoted in the notice, while a message field is not and
    // the notice falls back to the HTTP status; the inner text stays Indonesian in the English
    // row. A 200 whose bytes do not match the asked format is refused too.
    void aFailedOrWrongDownloadWritesNothing_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("notice");
        QTest::newRow("refused with its detail")
            << "id"
            << "pdf" << 422 << QByteArray(R"({"detail":"Periode terlalu panjang"})")
            << "Ekspor gagal: Unduh laporan gagal: Periode terlalu panjang";
        QTest::newRow("refused in English") << "en"
                                            << "xlsx" << 500 << QByteArray(R"({"message":"Bad Request"})")
                                            << "Export failed: Unduh laporan gagal (HTTP 500)";
        QTest::newRow("a PDF that is none")
            << "id"
            << "pdf" << 200 << QByteArray("<html></html>") << "Ekspor gagal: Format laporan dari server tidak valid";
        QTest::newRow("a workbook that is no zip")
            << "id"
            << "xlsx" << 200 << pdfBytes() << "Ekspor gagal: Format laporan dari server tidak valid";
    }
    void aFailedOrWrongDownloadWritesNothing()
    {
        QFETCH(QString, language);
        QFETCH(QString, format);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, notice);
        FinancialFixture f;
        f.server.script("GET", reportPath(QStringLiteral("sales-summary")),
                        FakeAnswer::reply(status, body, "application/json"));
        AppLocale::instance().setLanguageCode(language);
        f.open();
        f.actions.notices.clear();
        awaitTask(f.page->exportReport(QStringLiteral("sales-summary:") + format));
        // No save dialog was offered, so nothing could be written.
        QVERIFY(f.folder.platform().fileSelector.calls.isEmpty());
        QCOMPARE(f.actions.notices, QStringList{notice});
    }

    void aPartysLedgerRunsFromItsFirstBillToToday()
    {
        FinancialFixture f;
        f.server.script("GET", reportPath(QStringLiteral("payables")),
                        FakeAnswer::reply(200, QByteArray("PK\x03\x04workbook", 12), "application/octet-stream"));
        // A null answer stands for the user cancelling the save dialog.
        f.folder.platform().fileSelector.answers = {std::nullopt};
        f.open();
        f.actions.notices.clear();
        ReportExportScope scope;
        scope.partyId = QStringLiteral("SUP/01 A");
        // The two rows use billDate and bill_date; the earlier date, 2023-02-01, becomes the
        // start.
        scope.partyRows = QList<Json>{Json{{"billDate", "2023-03-04"}}, Json{{"bill_date", "2023-02-01"}}};
        awaitTask(f.page->exportReport(QStringLiteral("payables:xlsx"), scope));
        // Only a part of the target is checked, as the encoded party id follows it.
        QVERIFY(f.server.requestsTo(reportPath(QStringLiteral("payables")))
                    .first()
                    .target.contains(QStringLiteral("startDate=2023-02-01&endDate=2023-11-15&language=id&partyId=")));
        // The slash and the blank in the party id become hyphens in the suggested name.
        QCOMPARE(f.folder.platform().fileSelector.calls.first().suggestedName,
                 QStringLiteral("tessaly-pos-payables-SUP-01-A-2023-02-01-sampai-2023-11-15.xlsx"));
        // A cancelled save dialog ends silently.
        QVERIFY(f.actions.notices.isEmpty());
    }

    // Four rows, one for each pairing of id or en with 1366 or 640 pixels.
    void batalEndsTheDownloadWithNothingWritten_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        for (const char* language : {"id", "en"}) {
            for (const int width : {1366, 640})
                QTest::addRow("%s-%d", language, width) << QString::fromLatin1(language) << width;
        }
    }
    void batalEndsTheDownloadWithNothingWritten()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        FinancialFixture f;
        f.window.resize(width, 768);
        // The 4 MB body stops after 1 MB, so progress holds at 1 / 4 = 25% and the dialog shows
        // 1.0 MB.
        f.server.script(
            "GET", reportPath(QStringLiteral("sales-summary")),
            FakeAnswer::reply(200, pdfBytes(4 * 1024 * 1024), "application/pdf").withBodyStalledAfter(1024 * 1024));
        AppLocale::instance().setLanguageCode(language);
        f.open();
        f.actions.notices.clear();
        // The task is started without being awaited, so the test can work the download dialog
        // while it runs; ended turns true once the task finishes.
        const auto ended = startClosingTask(f.page->exportReport(QStringLiteral("sales-summary:pdf")));
        QDialog* dialog = nullptr;
        EVENTUALLY_VERIFY((dialog = visibleDialog(f, QStringLiteral("reportDownloadDialog"))));
        auto* text = dialog->findChild<QLabel*>(QStringLiteral("reportDownloadText"));
        EVENTUALLY_COMPARE(text->text(), (language == QLatin1String("en") ? QStringLiteral("Downloading")
                                                                          : QStringLiteral("Mengunduh")) +
                                             QStringLiteral(" 25% (1.0 MB)..."));
        saveExportShot(f);
        // Cancelling ends the task with no save dialog offered and no notice shown.
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("reportDownloadCancel")), Qt::LeftButton);
        EVENTUALLY_VERIFY(*ended);
        QVERIFY(f.folder.platform().fileSelector.calls.isEmpty());
        QVERIFY(f.actions.notices.isEmpty());
    }
};

// Registers the three classes with the project's test runner.
TESSALY_TEST(SalesReportReceiptTest)
TESSALY_TEST(ReportExportRulesTest)
TESSALY_TEST(ReportExportTest)

#include "report_export_test.moc"
