/*
 * Checks the purchase order PDF built by PurchasingDocumentService, along with the status labels
 * and date text the service exposes. sampleOrder describes one complete order, and each test
 * changes a few fields of it before building. The result is read back with PdfReading to check the
 * text, images, fonts, QR code and pages. The tests cover languages, hidden signatory names, which
 * charges are printed, the legal name, signature and stamp images, a failing image, and tables
 * that run over several pages. savesSamplesToLookAt writes four PDFs for manual inspection.
 */
#include "core/app_error.h"
#include "data/documents/purchasing_document_service.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/pdf_reading.h"
#include "support/test_registry.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// A sack of "Beras Premium <index>" with SKU-<index>. By default the line is 2 × 12500 = 25000.
PurchasingDocumentLine orderLine(int index, double quantity = 2, qint64 unitCost = 12500)
{
    return {QStringLiteral("SKU-%1").arg(index), QStringLiteral("Beras Premium %1").arg(index), QStringLiteral("sak"),
            quantity, unitCost};
}

// An order of 5 March 2026 from "Toko Sinar Jaya" to "CV Sumber Pangan" for the main branch, with two lines, the
// four signatories and no images.
PurchasingDocumentData sampleOrder()
{
    // The second line is 1.5 × 1001 = 1501.5, which the document prints as Rp1.502. Together with
    // the first line's 25000, this gives the expected subtotal of Rp26.502.
    PurchasingDocumentData data;
    data.number = QStringLiteral("PO-1772683200000");
    data.date = parseIso(QStringLiteral("2026-03-05T10:00:00.000"));
    data.company.name = QStringLiteral("Toko Sinar Jaya");
    data.company.address = QStringLiteral("Jl. Merdeka 17, Bandung");
    data.company.phone = QStringLiteral("022-555-0101");
    // Only the id, name, phone and address are set. The last two fields stay empty.
    data.supplier = Supplier{QStringLiteral("SUP-1"),
                             QStringLiteral("CV Sumber Pangan"),
                             QStringLiteral("0812"),
                             QStringLiteral("Jl. Pasar 2"),
                             QString(),
                             QString()};
    // The branch has no address, so the order prints no "Alamat kirim" line.
    data.branch.id = QStringLiteral("BRANCH-001");
    data.branch.name = QStringLiteral("Cabang Utama");
    data.lines = {orderLine(1), orderLine(2, 1.5, 1001)};
    data.status = QStringLiteral("PENDING_APPROVAL");
    data.preparedName = QStringLiteral("Ayu");
    data.preparedTitle = QStringLiteral("Pembelian");
    data.reviewedName = QStringLiteral("Budi");
    data.reviewedTitle = QStringLiteral("Supervisor");
    data.approvedName = QStringLiteral("Citra");
    data.approvedTitle = QStringLiteral("Pemilik");
    data.supplierSignerName = QStringLiteral("Dedi");
    data.supplierSignerTitle = QStringLiteral("PIC Pemasok");
    data.expectedAt = parseIso(QStringLiteral("2026-03-12"));
    data.paymentTerms = QStringLiteral("30 hari");
    // The code "id" selects the Indonesian labels checked in printsTheOrderInItsSections.
    data.language = QStringLiteral("id");
    return data;
}

// Landscape is the default, so tests that don't pass an orientation check the landscape layout.
QByteArray pdfOf(const PurchasingDocumentData& data, bool landscape = true)
{
    return awaitTask(PurchasingDocumentService::build(data, landscape));
}

QString textOf(const PurchasingDocumentData& data, bool landscape = true)
{
    return PdfReading(pdfOf(data, landscape)).text();
}

QByteArray pictureBytes()
{
    // A 60 × 30 dark red PNG encoded in memory. It stands in for a valid stamp or signature image
    // and needs no file.
    QImage picture(60, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

class PurchasingDocumentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Statuses are matched without regard to case ("partial", "received"), and RECEIVED reads as
    // "Selesai". A status with no label comes back exactly as given, including its mixed case.
    void labelsStatuses_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("label");
        QTest::newRow("draft") << "DRAFT" << false << "Draft";
        QTest::newRow("pending") << "PENDING_APPROVAL" << false << "Menunggu Persetujuan";
        QTest::newRow("pending in English") << "PENDING_APPROVAL" << true << "Pending Approval";
        QTest::newRow("partial in lower case") << "partial" << false << "Diterima Sebagian";
        QTest::newRow("received") << "received" << false << "Selesai";
        QTest::newRow("completed") << "COMPLETED" << true << "Completed";
        QTest::newRow("variance") << "VARIANCE" << true << "Variance Found";
        QTest::newRow("unknown stays as it is") << "On_Hold" << false << "On_Hold";
    }

    void labelsStatuses()
    {
        QFETCH(QString, status);
        QFETCH(bool, english);
        QFETCH(QString, label);
        QCOMPARE(PurchasingDocumentService::statusLabel(status, english), label);
    }

    void writesDatesInLocalTime()
    {
        // The UTC time 17:30 on 4 March only becomes 05/03/2026 where local time is at least 6.5
        // hours ahead of UTC. In UTC+7, for example, it is 00:30 on 5 March. The test therefore
        // depends on the time zone of the machine it runs on.
        QCOMPARE(PurchasingDocumentService::date(parseIso(QStringLiteral("2026-03-04T17:30:00Z"))),
                 QStringLiteral("05/03/2026"));
        // A missing date prints as "-", which is also why the due date below reads "Jatuh tempo
        // -".
        QCOMPARE(PurchasingDocumentService::date(std::nullopt), QStringLiteral("-"));
    }

    void printsTheOrderInItsSections()
    {
        // The text is checked in sections: the header, the supplier, the item table with its rows,
        // the notes, the totals, the four signatory roles followed by their names and titles, and
        // the footer with the page count.
        const PdfReading pdf(pdfOf(sampleOrder()));
        const QString text = pdf.text();
        QVERIFY(appearInOrder(text, {"Toko Sinar Jaya",
                                     "PURCHASE ORDER (PO)",
                                     "PO-1772683200000",
                                     "Menunggu Persetujuan",
                                     "PEMASOK",
                                     "CV Sumber Pangan",
                                     "Jl. Pasar 2",
                                     "0812",
                                     "NO SKU PRODUK SAT. JUMLAH HARGA SUBTOTAL",
                                     "1 SKU-1 Beras Premium 1 sak 2 Rp12.500 Rp25.000",
                                     "2 SKU-2 Beras Premium 2 sak 1,5 Rp1.001 Rp1.502",
                                     "CATATAN DAN SYARAT PEMBELIAN",
                                     "Subtotal Rp26.502",
                                     "TOTAL Rp26.502",
                                     "Dibuat",
                                     "Diperiksa",
                                     "Disetujui",
                                     "Pemasok",
                                     "Ayu",
                                     "Budi",
                                     "Citra",
                                     "Dedi",
                                     "Pembelian",
                                     "Supervisor",
                                     "Pemilik",
                                     "PIC Pemasok",
                                     "Dokumen dibuat oleh Tessaly POS",
                                     "Halaman 1/1"}));
        QVERIFY(appearInOrder(text, {"Tanggal 05/03/2026", "Estimasi tiba 12/03/2026", "Termin 30 hari",
                                     "Jatuh tempo -", "Cabang tujuan Cabang Utama"}));
        // No delivery address without a branch address, no legal name equal to the name.
        QVERIFY(!text.contains(QStringLiteral("Alamat kirim")));
        // The company name appears only once, which shows that a legal name left unset is not
        // printed as a second copy of the name.
        QCOMPARE(text.count(QStringLiteral("Toko Sinar Jaya")), 1);
        QCOMPARE(pdf.fonts(), (QStringList{"Roboto-Bold yes", "Roboto-Regular yes"}));
        // The only QR code on the first page encodes the order number.
        QCOMPARE(pdf.qrCodes(), QStringList{QStringLiteral("PO-1772683200000")});
    }

    void choosesTheLanguageByItsCode_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("english");
        // Any code starting with "en", in any case, switches to English. Empty codes and "id" give
        // Indonesian.
        QTest::newRow("en-US") << "en-US" << true;
        QTest::newRow("EN") << "EN" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("id") << "id" << false;
    }

    void choosesTheLanguageByItsCode()
    {
        QFETCH(QString, language);
        QFETCH(bool, english);
        PurchasingDocumentData data = sampleOrder();
        data.language = language;
        const QString text = textOf(data);
        QCOMPARE(text.contains(QStringLiteral("SUPPLIER")), english);
        QCOMPARE(text.contains(QStringLiteral("Page 1/1")), english);
        QCOMPARE(text.contains(QStringLiteral("Pending Approval")), english);
        QCOMPARE(text.contains(QStringLiteral("Halaman 1/1")), !english);
        // The document title is the same in both languages.
        QVERIFY(text.contains(QStringLiteral("PURCHASE ORDER (PO)")));
    }

    void showsTheLegalNameOnlyWhenItDiffers()
    {
        PurchasingDocumentData data = sampleOrder();
        // A legal name made only of spaces counts as unset, so the name is still printed once.
        data.company.legalName = QStringLiteral("   ");
        QCOMPARE(textOf(data).count(QStringLiteral("Toko Sinar Jaya")), 1);
        data.company.legalName = QStringLiteral("PT Sinar Jaya Abadi");
        QVERIFY(appearInOrder(textOf(data), {"Toko Sinar Jaya", "PT Sinar Jaya Abadi", "Jl. Merdeka 17"}));
    }

    void hidesEveryNameWhenAsked()
    {
        PurchasingDocumentData data = sampleOrder();
        data.showSignatoryNames = false;
        const QString text = textOf(data);
        // Each of the four signatory blocks shows a dotted placeholder. Both the names and the
        // titles disappear, including "Supervisor" and "PIC Pemasok".
        QCOMPARE(text.count(QStringLiteral("(........................)")), 4);
        for (const char* hidden : {"Ayu", "Budi", "Citra", "Dedi", "PIC Pemasok", "Supervisor"})
            QVERIFY2(!text.contains(QString::fromLatin1(hidden)), hidden);
    }

    void printsOnlyChargesAboveZeroButCountsThemAll()
    {
        PurchasingDocumentData data = sampleOrder();
        // The total is 26502 − 10000 − 2000 + 5000 = 19502. The negative tax is subtracted even
        // though no PPN line is printed. Only the discount and the shipping cost above zero get
        // their own lines.
        data.discount = 10000;
        data.tax = -2000;
        data.shippingCost = 5000;
        const QString text = textOf(data);
        QVERIFY(appearInOrder(text, {"Subtotal Rp26.502", "Diskon -Rp10.000", "Ongkir Rp5.000", "TOTAL Rp19.502"}));
        QVERIFY(!text.contains(QStringLiteral("PPN")));
        QVERIFY(!text.contains(QStringLiteral("Biaya lain")));
        QCOMPARE(data.total(), 19502);
    }

    void anEmptyOrderHasItsHeaderAndCharges()
    {
        // Without lines the table header and the notes still print, and the total is 0 − 1000 +
        // 11000 = 10000.
        PurchasingDocumentData data = sampleOrder();
        data.lines.clear();
        data.discount = 1000;
        data.tax = 11000;
        QVERIFY(appearInOrder(textOf(data), {"SUBTOTAL", "CATATAN", "Subtotal Rp0", "TOTAL Rp10.000"}));
    }

    void drawsTheApprovedBlocksImagesOnly()
    {
        PurchasingDocumentData data = sampleOrder();
        // Each added image adds one image to the PDF: the stamp makes one, the approver's
        // signature makes two.
        QCOMPARE(PdfReading(pdfOf(data)).imageCount(), 0);
        data.companyStampImage = pictureBytes();
        QCOMPARE(PdfReading(pdfOf(data)).imageCount(), 1);
        data.approvedSignatureImage = pictureBytes();
        QCOMPARE(PdfReading(pdfOf(data)).imageCount(), 2);
        // Bytes that are not a picture make the build fail. The message names the signature
        // ("tanda tangan") instead of dropping the image.
        data.approvedSignatureImage = QByteArray("no picture");
        QVERIFY(failureOf(PurchasingDocumentService::build(data, true)).contains(QStringLiteral("tanda tangan")));
    }

    // The documents in both orientations and languages, for a person to look at (pdftoppm -png).
    void savesSamplesToLookAt()
    {
        QDir folder(QCoreApplication::applicationDirPath());
        folder.mkpath(QStringLiteral("screenshots"));
        PurchasingDocumentData data = sampleOrder();
        data.company.legalName = QStringLiteral("PT Sinar Jaya Abadi");
        data.company.taxId = QStringLiteral("01.234.567.8-901.000");
        data.branch.address = QStringLiteral("Jl. Asia Afrika 8, Bandung");
        data.note = QStringLiteral("Kirim pagi hari sebelum toko buka.");
        data.terms = QStringLiteral("Barang rusak diganti dalam 7 hari.");
        data.discount = 5000;
        data.tax = 2915;
        data.companyStampImage = pictureBytes();
        for (int i = 3; i <= 24; ++i)
            data.lines.append(orderLine(i, 1 + i % 3, 2500 * i));
        // Writes four files: landscape and portrait, each in Indonesian and English.
        for (const bool landscape : {true, false}) {
            for (const char* language : {"id", "en"}) {
                data.language = QString::fromLatin1(language);
                QFile file(folder.filePath(
                    QStringLiteral("screenshots/purchase-order-%1-%2.pdf")
                        .arg(landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"), data.language)));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(pdfOf(data, landscape));
            }
        }
    }

    void aLongTableGoesOnWithoutItsHeader_data()
    {
        QTest::addColumn<bool>("landscape");
        QTest::newRow("landscape") << true;
        QTest::newRow("portrait") << false;
    }

    void aLongTableGoesOnWithoutItsHeader()
    {
        QFETCH(bool, landscape);
        PurchasingDocumentData data = sampleOrder();
        data.lines.clear();
        // 60 lines of 25000 total Rp1.500.000 and need more than two pages.
        for (int i = 1; i <= 60; ++i)
            data.lines.append(orderLine(i));
        const PdfReading pdf(pdfOf(data, landscape));
        const int pages = pdf.pageCount();
        QVERIFY(pages > 2);
        // "PRODUK" appears only once, so the column header is printed on the first page only.
        QCOMPARE(pdf.text().count(QStringLiteral("PRODUK")), 1);
        for (int page = 1; page <= pages; ++page) {
            // Every page keeps the same size, and the portrait size is the landscape size with
            // width and height swapped.
            QVERIFY(pdf.hasPageSize(landscape ? QSizeF(215, 140) : QSizeF(140, 215), page));
            // Each page shows its own number and the total page count, for example "Halaman 2/3".
            QVERIFY(pdf.text(page, page).contains(QStringLiteral("Halaman %1/%2").arg(page).arg(pages)));
        }
        QVERIFY(appearInOrder(pdf.text(), {"Beras Premium 59", "Beras Premium 60", "TOTAL Rp1.500.000"}));
    }
};

TESSALY_TEST(PurchasingDocumentTest)

#include "purchasing_document_test.moc"
