/*
 * Drives ReceiptService's printReceipt, printPdfBytes and testPrinter against a FakePrinting
 * double. Each test checks the returned PrintResult together with what the fake recorded: the jobs
 * sent, how many ran at once and how often printers were listed. A URL that names a listed printer
 * gets one job per copy on that printer. An empty URL goes straight to the print dialog, and a URL
 * matching no listed printer also ends at the dialog. Each test builds its own FakePrinting, so
 * every count starts at zero, and awaitTask waits for the service's task to finish before anything
 * is asserted.
 */
#include "core/timestamp.h"
#include "data/documents/receipt_service.h"
#include "receipt_samples.h"
#include "support/await_task.h"
#include "support/fake_platform.h"
#include "support/pdf_reading.h"
#include "support/test_registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Used both as the settings' printer URL and as a listed printer name in the fake, so the two
// agree exactly.
const QString kKasirPrinter = QStringLiteral("EPSON_TM_T82_Kasir");
// The error text every refusal case expects, whether the printer refused the job or the dialog was
// cancelled; it is compared exactly, so it must track the service's message word for word.
const QString kRefused = QStringLiteral("Pencetakan dibatalkan atau ditolak printer");

// Sets only the three fields the tests vary; copies defaults to one and paper to 80, the width the
// tests label as 80 mm.
PrinterSettings printerSettings(const QString& url, int copies = 1, int paper = 80)
{
    PrinterSettings settings;
    settings.printerUrl = url;
    settings.paperWidth = paper;
    settings.printCopies = copies;
    return settings;
}

// Runs printReceipt to completion through awaitTask, so the assertions that follow see the fake's
// final state.
PrintResult printReceipt(FakePrinting& printing, const ReceiptData& data, const PrinterSettings& settings)
{
    return awaitTask(ReceiptService::printReceipt(printing, data, settings));
}

}  // namespace

class ReceiptPrintingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void copiesAreSeparateJobsOneAfterAnother()
    {
        FakePrinting printing;
        // The PDF entry comes first and carries true, so reaching the cashier printer depends on
        // its name and not on its position in the list.
        printing.printers = {{QStringLiteral("PDF"), true}, {kKasirPrinter, false}};
        // The fake answers later, so if copies were submitted before the previous one finished,
        // mostJobsAtOnce would exceed the 1 asserted below.
        printing.answerLater = true;
        const ReceiptData data = sampleReceipt(2);
        const PrintResult result = printReceipt(printing, data, printerSettings(kKasirPrinter, 3));
        QVERIFY(result.ok);
        QCOMPARE(result.printer, kKasirPrinter);
        QVERIFY(result.error.isEmpty());
        // Three copies in the settings become three separate jobs, each with copies 1, while the
        // printer list is fetched only once for the whole receipt.
        QCOMPARE(printing.jobs.size(), 3);
        QCOMPARE(printing.mostJobsAtOnce, 1);
        QCOMPARE(printing.listings, 1);
        for (const FakePrinting::Job& job : printing.jobs) {
            // Job names are "Struk " followed by the receipt id.
            QCOMPARE(job.jobName, "Struk " + data.id);
            QCOMPARE(job.printerName, kKasirPrinter);
            QCOMPARE(job.copies, 1);
            QVERIFY(job.pdf.startsWith("%PDF"));
        }
    }

    // Zero and negative copy counts; both are expected to produce exactly one job.
    void fewerThanOneCopyPrintsOne_data()
    {
        QTest::addColumn<int>("copies");
        QTest::newRow("none") << 0;
        QTest::newRow("negative") << -2;
    }
    void fewerThanOneCopyPrintsOne()
    {
        QFETCH(int, copies);
        FakePrinting printing;
        printing.printers = {{kKasirPrinter, false}};
        const PrintResult result = printReceipt(printing, sampleReceipt(1), printerSettings(kKasirPrinter, copies));
        QVERIFY(result.ok);
        QCOMPARE(printing.jobs.size(), 1);
    }

    void firstOfTwoPrintersWithTheUrlServes()
    {
        FakePrinting printing;
        // Two entries share the same name; the result still names kKasirPrinter and both copies go
        // to it, so the duplicate neither splits the jobs nor fails the print.
        printing.printers = {{kKasirPrinter, false}, {kKasirPrinter, true}};
        const PrintResult result = printReceipt(printing, sampleReceipt(1), printerSettings(kKasirPrinter, 2));
        QVERIFY(result.ok);
        QCOMPARE(result.printer, kKasirPrinter);
        QCOMPARE(printing.jobs.size(), 2);
        QCOMPARE(printing.jobs.at(1).printerName, kKasirPrinter);
    }

    void emptyUrlOpensTheDialogWithoutListing()
    {
        FakePrinting printing;
        printing.printers = {{kKasirPrinter, true}};
        const ReceiptData data = sampleReceipt(1);
        // An empty URL with three copies: the dialog is used without listing printers, and a
        // single job with no printer name is sent, so the copy count does not become separate jobs
        // on this path.
        const PrintResult result = printReceipt(printing, data, printerSettings(QString(), 3));
        QVERIFY(result.ok);
        // "Dialog cetak" is the printer text reported whenever the dialog handled the print.
        QCOMPARE(result.printer, "Dialog cetak");
        QCOMPARE(printing.listings, 0);
        QCOMPARE(printing.jobs.size(), 1);
        QCOMPARE(printing.jobs.first().printerName, QString());
        QCOMPARE(printing.jobs.first().jobName, "Struk " + data.id);
    }

    void unknownPrinterIsLookedForThenTheDialogTakesOver()
    {
        FakePrinting printing;
        printing.printers = {{QStringLiteral("PDF"), true}};
        const PrintResult receipt = printReceipt(printing, sampleReceipt(1), printerSettings(kKasirPrinter));
        QCOMPARE(receipt.printer, "Dialog cetak");
        // An unmatched name costs two listings for a receipt, while printPdfBytes below lists only
        // once; both then report the dialog.
        QCOMPARE(printing.listings, 2);

        // A fresh fake with no printers at all, so its listing count starts at zero and no name
        // can match.
        FakePrinting other;
        const QByteArray pdf("%PDF-1.4 dokumen PO");
        const PrintResult bytes = awaitTask(ReceiptService::printPdfBytes(other, pdf, QStringLiteral("PO PO-0001"),
                                                                          printerSettings(kKasirPrinter, 2, 58)));
        QVERIFY(bytes.ok);
        QCOMPARE(bytes.printer, "Dialog cetak");
        QCOMPARE(other.listings, 1);
        QCOMPARE(other.jobs.size(), 1);
        // The bytes reach the dialog unchanged and as one job, even though the settings ask for
        // two copies.
        QCOMPARE(other.jobs.first().pdf, pdf);
        QCOMPARE(other.jobs.first().jobName, "PO PO-0001");
    }

    void pdfBytesPrintUnchangedOnTheMatchingPrinter()
    {
        FakePrinting printing;
        printing.printers = {{kKasirPrinter, false}};
        const QByteArray pdf("%PDF-1.4 lembar hitung stok");
        // On a matching printer, printPdfBytes sends the caller's bytes unchanged under the
        // caller's job name, one job per copy.
        const PrintResult result = awaitTask(ReceiptService::printPdfBytes(
            printing, pdf, QStringLiteral("Stock Opname"), printerSettings(kKasirPrinter, 2)));
        QVERIFY(result.ok);
        QCOMPARE(result.printer, kKasirPrinter);
        QCOMPARE(printing.jobs.size(), 2);
        QCOMPARE(printing.jobs.at(1).pdf, pdf);
        QCOMPARE(printing.jobs.at(1).jobName, "Stock Opname");
    }

    void refusedJobOrCancelledDialogIsNotOk_data()
    {
        QTest::addColumn<QString>("url");
        // One row uses the cashier printer and one an empty URL, so both the direct job and the
        // dialog path are covered.
        QTest::newRow("printer refuses") << kKasirPrinter;
        QTest::newRow("dialog cancelled") << QString();
    }
    void refusedJobOrCancelledDialogIsNotOk()
    {
        QFETCH(QString, url);
        FakePrinting printing;
        printing.printers = {{kKasirPrinter, false}};
        // With accept off, the fake answers every job or dialog as refused.
        printing.accept = false;
        const PrintResult receipt = printReceipt(printing, sampleReceipt(1), printerSettings(url, 3));
        QVERIFY(!receipt.ok);
        QCOMPARE(receipt.error, kRefused);
        // A failed print reports no printer name.
        QVERIFY(receipt.printer.isEmpty());
        const PrintResult bytes =
            awaitTask(ReceiptService::printPdfBytes(printing, "%PDF", QStringLiteral("Dokumen"), printerSettings(url)));
        QVERIFY(!bytes.ok);
        QCOMPARE(bytes.error, kRefused);
        // testPrinter fails with the same text; a default Timestamp is enough because only the
        // outcome is checked.
        const PrintResult test = awaitTask(ReceiptService::testPrinter(printing, printerSettings(url), Timestamp()));
        QVERIFY(!test.ok);
        QCOMPARE(test.error, kRefused);
    }

    void buildFailureIsNotOkWithItsText()
    {
        QTemporaryDir folder;
        ReceiptData data = sampleReceipt(1);
        // A .jpg path that holds a few non-image bytes, so building the receipt fails on the logo
        // before any job exists.
        data.company.logoPath = folder.filePath("logo.jpg");
        QFile logo(data.company.logoPath);
        QVERIFY(logo.open(QIODevice::WriteOnly));
        logo.write("rusak");
        logo.close();
        FakePrinting printing;
        printing.printers = {{kKasirPrinter, false}};
        const PrintResult result = printReceipt(printing, data, printerSettings(kKasirPrinter));
        QVERIFY(!result.ok);
        // The error must name the logo's path; QVERIFY2 prints the actual text when it does not.
        QVERIFY2(result.error.contains(data.company.logoPath), qPrintable(result.error));
        QVERIFY(printing.jobs.isEmpty());
    }

    void testPrinterPrintsTheSampleOnTheGivenPaper_data()
    {
        QTest::addColumn<int>("paper");
        QTest::addColumn<QSizeF>("page");
        // Paper 58 and 80 give a page of their own width and height 200; the 140 invoice width
        // gets a page 215 high.
        QTest::newRow("58 mm") << 58 << QSizeF(58, 200);
        QTest::newRow("80 mm") << 80 << QSizeF(80, 200);
        QTest::newRow("invoice") << 140 << QSizeF(140, 215);
    }
    void testPrinterPrintsTheSampleOnTheGivenPaper()
    {
        QFETCH(int, paper);
        QFETCH(QSizeF, page);
        FakePrinting printing;
        printing.printers = {{kKasirPrinter, false}};
        const Timestamp now = parseIso(QStringLiteral("2024-05-01T14:30:00.000"));
        const PrintResult result =
            awaitTask(ReceiptService::testPrinter(printing, printerSettings(kKasirPrinter, 1, paper), now));
        QVERIFY(result.ok);
        QCOMPARE(result.printer, kKasirPrinter);
        QCOMPARE(printing.jobs.size(), 1);
        // The job name is "Struk TEST-" followed by the timestamp's epoch milliseconds, so the
        // fixed time makes the name predictable.
        QCOMPARE(printing.jobs.first().jobName, QStringLiteral("Struk TEST-%1").arg(epochMillis(now)));
        const PdfReading pdf(printing.jobs.first().pdf);
        QVERIFY(pdf.hasPageSize(page));
        const QString text = pdf.text();
        // Fixed texts of the built-in test sample; each is only required to appear somewhere, and
        // a failure names the missing text.
        for (const char* shown : {"PERUSAHAAN CONTOH", "Alamat contoh", "Produk Test", "Rp10.000", "Tunai",
                                  "Cabang Utama", "Admin", "Terima kasih atas kunjungan Anda"})
            QVERIFY2(text.contains(QLatin1String(shown)), shown);
        // The test page embeds no image.
        QCOMPARE(pdf.imageCount(), 0);
    }
};

TESSALY_TEST(ReceiptPrintingTest)

#include "receipt_printing_test.moc"
