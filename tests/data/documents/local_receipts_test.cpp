/*
 * Checks the PDFs of the local closing receipt and the local sales report. Each test builds a
 * document from fixed content, waits for the result, and reads it back through PdfReading. The
 * checks cover the text in reading order, the page count and size, and the embedded fonts. Two
 * helpers make the content: a monthly closing with every section filled, and a day of generated
 * sales whose times, methods and amounts follow from their index. keepForLooking also writes some
 * results next to the test binary so a person can check the layout.
 */
#include "data/documents/closing_receipt.h"
#include "data/documents/roll_report_pdf.h"
#include "data/documents/sales_report_receipt.h"
#include "support/await_task.h"
#include "support/pdf_reading.h"
#include "support/test_registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// 80 mm in whole points, as the PDF writer stores the page.
constexpr double kRollPoints = 227;

// A closing whose figures are consistent: the two payments add up to the revenue of 150000, and
// the difference of -1000 is the counted cash of 99000 minus the expected 100000, printed as
// "-Rp1.000".
ClosingReceiptContent monthlyClosing()
{
    ClosingReceiptContent content;
    content.title = QStringLiteral("TUTUP BULANAN");
    content.documentNumber = QStringLiteral("LOCAL-7f3a");
    content.periodStart = QStringLiteral("2023-11-01");
    content.periodEnd = QStringLiteral("2023-11-30");
    content.actorId = QStringLiteral("USR-001");
    content.summaryHeading = QStringLiteral("RINGKASAN TRANSAKSI");
    content.paymentHeading = QStringLiteral("REKAP PEMBAYARAN");
    content.itemHeading = QStringLiteral("DETAIL BARANG");
    content.transactions = 2;
    content.quantity = 3;
    content.revenue = 150000;
    content.discount = 2500;
    content.returns = 1000;
    content.tax = 13500;
    content.hpp = 90000;
    content.expenses = 20000;
    content.payments = {{QStringLiteral("Tunai"), 100000}, {QStringLiteral("QRIS"), 50000}};
    // Quantities are passed as text, so "1.5" comes out unchanged as "x1.5" rather than being
    // reformatted like the numeric quantity 3, which is printed as "3.00".
    content.items = {{QStringLiteral("Kopi Susu"), QStringLiteral("2"), 30000},
                     {QStringLiteral("Roti Bakar"), QStringLiteral("1.5"), 120000}};
    content.expectedCash = 100000;
    content.countedCash = 99000;
    content.difference = -1000;
    content.status = QStringLiteral("Tersimpan lokal · perlu verifikasi pemilik untuk sinkronisasi");
    return content;
}

// Builds count sales on 15 November, alternating Tunai for even indexes and QRIS for odd ones,
// with an amount of 10000 plus the index. Every 10 sales advance the minute and every 600 advance
// the hour. For i = 2499 that gives hour 8 + 4 = 12, minute 249 % 60 = 9, QRIS and Rp12.499.
SalesReportContent salesOfADay(int count, bool english = false)
{
    SalesReportContent content;
    content.english = english;
    content.periodStart = QStringLiteral("2023-11-01");
    content.periodEnd = QStringLiteral("2023-11-30");
    for (int i = 0; i < count; ++i) {
        content.sales.append({QStringLiteral("2023-11-15T%1:%2:00.000")
                                  .arg(8 + i / 600, 2, 10, QLatin1Char('0'))
                                  .arg(i / 10 % 60, 2, 10, QLatin1Char('0')),
                              i % 2 ? QStringLiteral("QRIS") : QStringLiteral("Tunai"), 10000 + i});
    }
    return content;
}

// Keeps the document as <build>/screenshots/<name>.pdf for a person to look at.
void keepForLooking(const QByteArray& pdf, const QString& name)
{
    // A failed mkpath or open is ignored, so an unwritable build folder skips the copy without
    // failing the test.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name + QStringLiteral(".pdf"));
    if (file.open(QIODevice::WriteOnly))
        file.write(pdf);
}

}  // namespace

class LocalReceiptsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theClosingReceiptHasItsLinesInOrderOnOnePageAsTallAsThem()
    {
        const QByteArray bytes = awaitTask(buildClosingReceipt(monthlyClosing()));
        keepForLooking(bytes, QStringLiteral("closing-receipt"));
        const PdfReading pdf(bytes);
        // Roboto's "fi" ligature reads back as one character.
        QVERIFY(appearInOrder(pdf.text().replace(QChar(0xFB01), QStringLiteral("fi")),
                              {"TUTUP BULANAN",
                               "Dokumen: LOCAL-7f3a",
                               "Periode: 2023-11-01 s.d. 2023-11-30",
                               "Kasir: USR-001",
                               "RINGKASAN TRANSAKSI",
                               "Transaksi: 2 · Qty: 3.00",
                               "Omzet: Rp150.000",
                               "Diskon: Rp2.500",
                               "Retur: Rp1.000",
                               "Pajak: Rp13.500",
                               "HPP: Rp90.000",
                               "Biaya: Rp20.000",
                               "REKAP PEMBAYARAN",
                               "Tunai: Rp100.000",
                               "QRIS: Rp50.000",
                               "DETAIL BARANG",
                               "Kopi Susu x2 Rp30.000",
                               "Roti Bakar x1.5 Rp120.000",
                               "Kas seharusnya: Rp100.000",
                               "Kas fisik: Rp99.000",
                               "Selisih kas: -Rp1.000",
                               "Kasir: ____________________",
                               "Supervisor: ________________",
                               "Status: Tersimpan lokal · perlu verifikasi pemilik untuk sinkronisasi"}));
        // The whole closing must fit on one page whose height follows its content, unlike the
        // fixed-height pages of the sales report.
        QCOMPARE(pdf.pageCount(), 1);
        const QSizeF page = pdf.pageSize(1);
        QCOMPARE(page.width(), kRollPoints);
        // Some 28 lines of 10 pt with the margins: far shorter than a 200 mm roll page, and not a sliver.
        QVERIFY2(page.height() > 300 && page.height() < 560, qPrintable(QString::number(page.height())));
        // Both Roboto faces must be embedded ("yes"). The list is compared as a whole, so any
        // other font also fails the test.
        QCOMPARE(pdf.fonts(), QStringList({"Roboto-Bold yes", "Roboto-Regular yes"}));
    }

    void aReceiptTallerThanReadersOpenContinuesOnPagesOfTheSameWidth()
    {
        // 2500 sales run from 08:00 to 12:09, which is far more than one page can hold. This
        // forces the report onto several pages.
        const QByteArray bytes = awaitTask(buildSalesReportReceipt(salesOfADay(2500)));
        keepForLooking(bytes, QStringLiteral("sales-report-long"));
        const PdfReading pdf(bytes);
        QVERIFY(pdf.pageCount() >= 2);
        for (int page = 1; page <= pdf.pageCount(); ++page) {
            QCOMPARE(pdf.pageSize(page).width(), kRollPoints);
            // Every page keeps the roll width. Only the height may vary, up to the maximum that
            // roll_report_pdf.h sets.
            QVERIFY(pdf.pageSize(page).height() <= kRollReportMaxPagePoints);
        }
        const QString text = pdf.text();
        QVERIFY(appearInOrder(text, {"LAPORAN PENJUALAN (LOKAL)", "2023-11-15T08:00:00.000 Tunai Rp10.000",
                                     "2023-11-15T12:09:00.000 QRIS Rp12.499", "Transaksi: 2500"}));
        // Every sale amount lies between 10000 and 12499, so each sale line contributes exactly
        // one " Rp1". A total of all 2500 sales would be Rp28.123.750, which starts with 2 and so
        // is not counted.
        QCOMPARE(text.count(QStringLiteral(" Rp1")), 2500);
    }

    // With no sales, the report still prints its header, the period, a zero count and zero
    // revenue. Two English sales of 10000 and 10001 sum to Rp20.001. The "s.d." period wording is
    // expected in both languages.
    void theSalesReportSumsItsSalesInTheLanguageAsked_data()
    {
        QTest::addColumn<int>("sales");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("none") << 0 << false
                              << QStringList{"LAPORAN PENJUALAN (LOKAL)", "2023-11-01 s.d. 2023-11-30", "Transaksi: 0",
                                             "Omzet: Rp0", "Status: Lokal · Menunggu sinkronisasi"};
        QTest::newRow("two in English") << 2 << true << QStringList{"SALES REPORT (LOCAL)",
                                                                    "2023-11-01 s.d. 2023-11-30",
                                                                    "Tunai Rp10.000",
                                                                    "QRIS Rp10.001",
                                                                    "Transactions: 2",
                                                                    "Revenue: Rp20.001",
                                                                    "Status: Local · Pending sync"};
    }
    void theSalesReportSumsItsSalesInTheLanguageAsked()
    {
        QFETCH(int, sales);
        QFETCH(bool, english);
        QFETCH(QStringList, lines);
        const PdfReading pdf(awaitTask(buildSalesReportReceipt(salesOfADay(sales, english))));
        QVERIFY(appearInOrder(pdf.text(), lines));
        // A few sales must not break the report into pages.
        QCOMPARE(pdf.pageCount(), 1);
    }
};

TESSALY_TEST(LocalReceiptsTest)

#include "local_receipts_test.moc"
