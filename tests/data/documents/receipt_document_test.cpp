/*
 * Checks the receipt PDFs built by ReceiptService, along with its money and paper-size labels. The
 * paper code chooses the layout: 140 gives an invoice page in landscape or portrait, and the other
 * codes tested give a 58 or 80 mm roll. Each test builds a receipt from the shared samples, reads
 * it back with PdfReading, and checks the text order, omitted sections, page sizes, image and QR
 * counts, and fonts. The images come from the company logo and QRIS files, so some tests write or
 * leave out those files in a temporary folder. A logo that exists but cannot be read must make the
 * build fail.
 */
#include "core/app_error.h"
#include "data/documents/receipt_service.h"
#include "receipt_samples.h"
#include "support/await_task.h"
#include "support/pdf_reading.h"
#include "support/test_registry.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The layout is portrait unless asked otherwise. Only the invoice paper is checked in both
// orientations.
QByteArray build(const ReceiptData& data, int paper, bool landscape = false)
{
    return awaitTask(ReceiptService::build(data, paper, landscape));
}

QString textOf(const ReceiptData& data, int paper)
{
    return PdfReading(build(data, paper)).text();
}

}  // namespace

class ReceiptDocumentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesMoney_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("text");
        // Thousands are grouped with dots and a minus sign goes before "Rp". For example, -7654321
        // becomes "-Rp7.654.321".
        QTest::newRow("negative") << qint64(-1500) << "-Rp1.500";
        QTest::newRow("millions") << qint64(1250000) << "Rp1.250.000";
        QTest::newRow("zero") << qint64(0) << "Rp0";
        QTest::newRow("three digits") << qint64(999) << "Rp999";
        QTest::newRow("one thousand") << qint64(1000) << "Rp1.000";
        QTest::newRow("six digits") << qint64(987654) << "Rp987.654";
        QTest::newRow("small negative") << qint64(-123) << "-Rp123";
        QTest::newRow("negative millions") << qint64(-7654321) << "-Rp7.654.321";
    }
    void writesMoney()
    {
        QFETCH(qint64, amount);
        QFETCH(QString, text);
        QCOMPARE(ReceiptService::money(amount), text);
    }

    void namesPapers()
    {
        // Roll papers are labelled by width alone, whatever the orientation. The invoice paper
        // gives its size in centimetres with a decimal comma, and its order follows the
        // orientation.
        QCOMPARE(ReceiptService::paperLabel(58, true), "58 mm");
        QCOMPARE(ReceiptService::paperLabel(80, false), "80 mm");
        QCOMPARE(ReceiptService::paperLabel(140, true), "21,5 × 14 cm Landscape");
        QCOMPARE(ReceiptService::paperLabel(140, false), "14 × 21,5 cm Portrait");
    }

    void rollFollowsItsOrder()
    {
        const QString text = textOf(fullReceipt(), 80);
        // On the roll the sale id is cut to its first block, "a1b2c3d4". The totals follow from
        // the lines: 10000 + 1.5 × 18000 = 37000, minus 2000, plus 3500 gives 38500. The change is
        // 50000 − 38500 = 11500, and the points are 120 + 38 = 158.
        QVERIFY(appearInOrder(text, {"Toko Sinar Jaya",
                                     "Jl. Merdeka 17, Bandung",
                                     "022-555-0101",
                                     "No",
                                     "a1b2c3d4",
                                     "Tanggal",
                                     "2024-01-31 14:05:09",
                                     "Cabang",
                                     "Cabang Utama",
                                     "Kasir",
                                     "Rina",
                                     "Pelanggan",
                                     "Budi Santoso",
                                     "Kopi Susu 1",
                                     "1.0 x Rp10.000",
                                     "Rp10.000",
                                     "Gula Aren",
                                     "1.5 x Rp18.000",
                                     "Rp27.000",
                                     "Subtotal",
                                     "Rp37.000",
                                     "Diskon",
                                     "-Rp2.000",
                                     "PPN",
                                     "Rp3.500",
                                     "TOTAL",
                                     "Rp38.500",
                                     "Tunai",
                                     "Rp50.000",
                                     "Kembalian",
                                     "Rp11.500",
                                     "Uang pas tidak tersedia",
                                     "Poin sebelumnya",
                                     "120 poin",
                                     "Poin diperoleh",
                                     "+38 poin",
                                     "Saldo poin",
                                     "158 poin",
                                     "Catatan: Bungkus terpisah",
                                     "Terima kasih atas kunjungan Anda",
                                     "Simpan struk sebagai bukti transaksi. Retur mengikuti kebijakan toko."}));
        // The short id must not be followed by the rest of the id.
        QVERIFY(!text.contains("a1b2c3d4-"));
    }

    void rollLeavesOutWhatTheSaleHasNot()
    {
        // Points are set but the sale has no customer, so no points line appears. Clearing the
        // footer removes the thank-you line, but the fixed line about keeping the receipt still
        // prints.
        ReceiptData data = sampleReceipt(1);
        data.pointsBefore = 10;
        data.pointsEarned = 2;
        data.company.receiptFooter.clear();
        const QString text = textOf(data, 58);
        for (const char* absent : {"Pelanggan", "Diskon", "PPN", "Kembalian", "Catatan", "poin", "Terima kasih"})
            QVERIFY2(!text.contains(QLatin1String(absent)), absent);
        QVERIFY(text.contains("Simpan struk sebagai bukti transaksi."));
    }

    void rollPaperComesFromTheCode_data()
    {
        QTest::addColumn<int>("paper");
        QTest::addColumn<double>("width");
        // 58 gives a 58 mm roll. Every other code tried here, including 100 and 210, falls back to
        // an 80 mm roll with a page 200 high, never to an invoice.
        QTest::newRow("58") << 58 << 58.0;
        QTest::newRow("80") << 80 << 80.0;
        QTest::newRow("100") << 100 << 80.0;
        QTest::newRow("210") << 210 << 80.0;
    }
    void rollPaperComesFromTheCode()
    {
        QFETCH(int, paper);
        QFETCH(double, width);
        const PdfReading pdf(build(sampleReceipt(2), paper));
        QCOMPARE(pdf.pageCount(), 1);
        QVERIFY(pdf.hasPageSize(QSizeF(width, 200)));
        QVERIFY(!pdf.text().contains("FAKTUR PENJUALAN"));
    }

    void longRollContinuesOnPagesOfTheSameSize()
    {
        // 60 items no longer fit, so the roll continues on more pages of the same 80 × 200 size.
        // The first item sits on the first page and the closing line on the last.
        const PdfReading pdf(build(sampleReceipt(60), 80));
        QVERIFY(pdf.pageCount() >= 2);
        QVERIFY(pdf.hasPageSize(QSizeF(80, 200), 2));
        QVERIFY(pdf.text(1, 1).contains("Kopi Susu 1 "));
        QVERIFY(pdf.text(pdf.pageCount(), pdf.pageCount()).contains("Simpan struk"));
    }

    void qrisImageOnlyForTheExactMethod_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<int>("images");
        // The QRIS picture and the merchant name appear only when the method is exactly "QRIS" in
        // upper case and the image file exists. Either way the rule is the same for the roll and
        // the invoice.
        QTest::newRow("cash") << "Tunai" << true << 0;
        QTest::newRow("lower case") << "qris" << true << 0;
        QTest::newRow("QRIS") << "QRIS" << true << 1;
        QTest::newRow("QRIS without a file") << "QRIS" << false << 0;
    }
    void qrisImageOnlyForTheExactMethod()
    {
        QFETCH(QString, method);
        QFETCH(bool, withFile);
        QFETCH(int, images);
        QTemporaryDir folder;
        ReceiptData data = sampleReceipt(1);
        data.paymentMethod = method;
        // The file name points into a temporary folder, so the case without a file points at a
        // path that doesn't exist.
        data.company.qrisImagePath = folder.filePath("qris.png");
        data.company.qrisMerchantName = QStringLiteral("SINAR JAYA QR");
        if (withFile)
            writePicture(data.company.qrisImagePath);
        for (int paper : {80, 140}) {
            const PdfReading pdf(build(data, paper));
            QCOMPARE(pdf.imageCount(), images);
            QCOMPARE(pdf.text().contains("SINAR JAYA QR"), images > 0);
        }
    }

    void logoThatNamesNoFileIsSkipped()
    {
        ReceiptData data = sampleReceipt(1);
        // A logo path naming no file is skipped silently. Once the file exists, the logo adds one
        // image on both the roll and the invoice.
        data.company.logoPath = QDir::temp().filePath("tidak-ada-logo-ini.png");
        for (int paper : {58, 140})
            QCOMPARE(PdfReading(build(data, paper)).imageCount(), 0);
        QTemporaryDir folder;
        data.company.logoPath = folder.filePath("logo.png");
        writePicture(data.company.logoPath);
        for (int paper : {58, 140})
            QCOMPARE(PdfReading(build(data, paper)).imageCount(), 1);
    }

    void unreadableLogoFailsTheBuild()
    {
        QTemporaryDir folder;
        ReceiptData data = sampleReceipt(1);
        data.company.logoPath = folder.filePath("logo.png");
        QFile file(data.company.logoPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("bukan gambar");
        file.close();
        // If the logo file exists but isn't an image, the build throws AppError, and the message
        // includes the logo's path so the bad file can be found.
        try {
            build(data, 80);
            QFAIL("the build did not fail");
        } catch (const AppError& error) {
            QVERIFY(error.message().contains(data.company.logoPath));
        }
    }

    void invoiceShowsTheSale()
    {
        // The invoice shows the full sale id in upper case, while the roll shows the short
        // lower-case id. The date is written as day/month/year with the time in hours and minutes.
        const PdfReading pdf(build(fullReceipt(), 140, true));
        QVERIFY(pdf.hasPageSize(QSizeF(215, 140)));
        const QString text = pdf.text();
        QVERIFY(appearInOrder(text, {"Toko Sinar Jaya", "FAKTUR PENJUALAN", "A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF",
                                     "31/01/2024 | 14:05"}));
        for (const char* shown : {"DITAGIHKAN KEPADA",
                                  "Budi Santoso",
                                  "Cabang Utama",
                                  "User",
                                  "Rina",
                                  "Pembayaran",
                                  "NO",
                                  "PRODUK",
                                  "QTY",
                                  "HARGA",
                                  "JUMLAH",
                                  "Gula Aren",
                                  "1,5 kg",
                                  "Rp18.000",
                                  "Rp27.000",
                                  "1 pcs",
                                  "INFORMASI PEMBAYARAN",
                                  "Uang pas tidak tersedia",
                                  "Catatan: Bungkus terpisah",
                                  "Subtotal",
                                  "Rp37.000",
                                  "Diskon",
                                  "-Rp2.000",
                                  "PPN",
                                  "Rp3.500",
                                  "TOTAL",
                                  "Rp38.500",
                                  "Dibayar",
                                  "Rp50.000",
                                  "Kembalian",
                                  "Rp11.500",
                                  "LOYALITAS PELANGGAN",
                                  "120 + 38 = 158 poin",
                                  "Pindai untuk referensi nomor transaksi.",
                                  "Terima kasih atas kunjungan Anda",
                                  "Simpan faktur ini sebagai bukti transaksi.",
                                  "Penerima / Pelanggan"})
            QVERIFY2(text.contains(QLatin1String(shown)), shown);
        // The QR code on the last page encodes the full upper-case sale id.
        QCOMPARE(pdf.qrCodes(pdf.pageCount()), QStringList{"A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF"});
    }

    void portraitInvoice()
    {
        const PdfReading pdf(build(sampleReceipt(3), 140, false));
        QVERIFY(pdf.hasPageSize(QSizeF(140, 215)));
        // The portrait invoice also ends with exactly one QR code.
        QCOMPARE(pdf.qrCodes(pdf.pageCount()).size(), 1);
    }

    void invoiceWithoutCustomerOrPoints_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("walkIn");
        QTest::addColumn<QString>("thanks");
        // Without a customer, the invoice names a walk-in customer and drops the loyalty block
        // even though points are set. Unlike the roll, the invoice replaces the cleared footer
        // with a default thank-you line in the chosen language.
        QTest::newRow("id") << "id"
                            << "Pelanggan Umum"
                            << "Terima kasih atas kepercayaan Anda.";
        QTest::newRow("en") << "en"
                            << "Walk-in Customer"
                            << "Thank you for your purchase.";
    }
    void invoiceWithoutCustomerOrPoints()
    {
        QFETCH(QString, language);
        QFETCH(QString, walkIn);
        QFETCH(QString, thanks);
        ReceiptData data = sampleReceipt(1);
        data.language = language;
        data.pointsBefore = 5;
        data.pointsEarned = 1;
        data.company.receiptFooter.clear();
        const QString text = textOf(data, 140);
        QVERIFY(text.contains(walkIn));
        QVERIFY(text.contains(thanks));
        QVERIFY(!text.contains("LOYALITAS"));
        QVERIFY(!text.contains("poin"));
    }

    void englishSwitchesOnlyTheLabels()
    {
        ReceiptData data = fullReceipt();
        data.language = QStringLiteral("en");
        const QString roll = textOf(data, 80);
        // English changes only some labels. On the roll the points lines stay in Indonesian, and
        // "Subtotal", "PPN" and "TOTAL" read the same in both languages.
        for (const char* shown : {"Date", "Branch", "Cashier", "Customer", "Discount", "Change",
                                  "Note: ", "Keep this receipt as proof of purchase. Returns follow store policy.",
                                  "No", "Subtotal", "PPN", "TOTAL", "Poin sebelumnya", "Poin diperoleh", "Saldo poin"})
            QVERIFY2(roll.contains(QLatin1String(shown)), shown);
        for (const char* gone : {"Tanggal", "Kasir", "Pelanggan", "Diskon", "Kembalian", "Catatan", "Simpan struk"})
            QVERIFY2(!roll.contains(QLatin1String(gone)), gone);

        const QString invoice = textOf(data, 140);
        // On the invoice the title, several field labels and the footer switch to English. The
        // billing heading, table headers, payment section, "Dibayar", the loyalty block and the QR
        // hint stay in Indonesian.
        for (const char* shown :
             {"SALES INVOICE", "Branch", "Payment", "Discount", "Change", "Note: ", "Recipient / Customer",
              "Keep this invoice as proof of purchase.", "DITAGIHKAN KEPADA", "User", "PRODUK", "INFORMASI PEMBAYARAN",
              "Dibayar", "LOYALITAS PELANGGAN", "Pindai untuk referensi nomor transaksi."})
            QVERIFY2(invoice.contains(QLatin1String(shown)), shown);
        for (const char* gone : {"FAKTUR", "Pembayaran", "Diskon", "Kembalian", "Penerima"})
            QVERIFY2(!invoice.contains(QLatin1String(gone)), gone);
    }

    void longInvoiceRepeatsItsTableHeader()
    {
        // 40 items fill more than one landscape invoice page. The table header repeats on every
        // page, but the invoice title appears only on the first.
        const PdfReading pdf(build(sampleReceipt(40), 140, true));
        QVERIFY(pdf.pageCount() >= 2);
        QVERIFY(pdf.hasPageSize(QSizeF(215, 140), 2));
        for (int page = 1; page <= pdf.pageCount(); ++page)
            QVERIFY(appearInOrder(pdf.text(page, page), {"NO", "PRODUK", "QTY", "HARGA", "JUMLAH", "Kopi Susu"}));
        QVERIFY(!pdf.text(2, 2).contains("FAKTUR PENJUALAN"));
        QVERIFY(pdf.text(pdf.pageCount(), pdf.pageCount()).contains("Kopi Susu 40"));
    }

    void embedsBothRobotoFaces()
    {
        // Both Roboto faces must be embedded for the 58 mm roll, the 80 mm roll and the invoice.
        for (int paper : {58, 80, 140}) {
            const QStringList fonts = PdfReading(build(fullReceipt(), paper)).fonts();
            QVERIFY2(fonts.contains("Roboto-Regular yes"), qPrintable(fonts.join(", ")));
            QVERIFY2(fonts.contains("Roboto-Bold yes"), qPrintable(fonts.join(", ")));
        }
    }
};

TESSALY_TEST(ReceiptDocumentTest)

#include "receipt_document_test.moc"
