/*
 * Checks the stock transfer document and the stock count sheet that ReceiptService builds as PDF
 * bytes, reading them back through PdfReading for page size, fonts, QR codes and the order of
 * texts. Every document uses the same company profile, user and fixed print time, so the expected
 * text can be written out in full. The transfer document is laid out on a roll width, with wider
 * paper falling back to 80. The count sheet switches by paper width between an A4 table and a roll
 * layout with one block per product. A last pair of slots writes sample PDFs beside the executable
 * for people to view and exercises printWithDialog against a FakePrinting double.
 */
#include "core/timestamp.h"
#include "data/documents/receipt_service.h"
#include "support/await_task.h"
#include "support/fake_platform.h"
#include "support/pdf_reading.h"
#include "support/test_registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <nlohmann/json.hpp>

#include <atomic>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// One fixed print time, so the formatted time in every document can be compared as text.
const Timestamp kPrintedAt = parseIso(QStringLiteral("2026-03-05T14:07:09"));

// Only the company name is set; every other profile field keeps its default.
CompanyProfile sheetCompany()
{
    CompanyProfile company;
    company.name = QStringLiteral("Toko Maju");
    return company;
}

Json fullTransfer()
{
    // Mixes value types: a float quantity, an integer, a numeric string and zero, which the test
    // below expects as 10.0, 8, 2.5 and 0. The receipt note holds only blanks and must produce no
    // row.
    return Json{{"id", "TRF-77"},
                {"status", "IN_TRANSIT"},
                {"from_branch_id", "BRANCH-001"},
                {"to_branch_id", "BRANCH-002"},
                {"product_id", "P1"},
                {"quantity", 10.0},
                {"dispatched_quantity", 8},
                {"received_quantity", "2.5"},
                {"variance_quantity", 0},
                {"note", "Stok pameran"},
                {"receipt_note", "  "}};
}

// Builds the transfer document with the fixed user, company and print time and waits for the
// result.
QByteArray transferDocument(const Json& transfer, int paper)
{
    return awaitTask(
        ReceiptService::buildStockTransferDocument(QStringLiteral("Ayu"), sheetCompany(), paper, transfer, kPrintedAt));
}

// Category defaults to one shared value, so both products' roll-sheet lines show the same
// category.
Product sheetProduct(const QString& id, const QString& name, const QString& barcode, double stock,
                     const QString& category = QStringLiteral("Minuman"))
{
    Product product;
    product.id = id;
    product.name = name;
    product.barcode = barcode;
    product.stock = stock;
    product.category = category;
    return product;
}

QList<Product> sheetProducts()
{
    // One product has a barcode and whole stock 12, the other has no barcode and stock 2.5, so the
    // sheets show both the id fallback and the decimal formatting.
    return {sheetProduct(QStringLiteral("P1"), QStringLiteral("Kopi Bubuk"), QStringLiteral("8991"), 12),
            sheetProduct(QStringLiteral("P2"), QStringLiteral("Teh Melati"), QString(), 2.5)};
}

// The sheet's text with Roboto's "fi" ligature read back as two letters.
QString sheetText(const PdfReading& pdf, int page = 0)
{
    return pdf.text(page, page).replace(QChar(0xFB01), QStringLiteral("fi"));
}

// Builds a count sheet for branch "Pusat" with the fixed user, company and time; the product list
// defaults to the two sample products.
QByteArray countSheet(bool blind, int paper, const QList<Product>& products = sheetProducts())
{
    return awaitTask(ReceiptService::buildStockCountSheet(QStringLiteral("Ayu"), blind, QStringLiteral("Pusat"),
                                                          sheetCompany(), paper, products, kPrintedAt));
}

}  // namespace

class StockDocumentsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theTransferDocumentTravelsWithTheGoods_data()
    {
        QTest::addColumn<int>("printer");
        QTest::addColumn<int>("width");
        // A 58 or 80 printer keeps its width, while the 140 invoice width falls back to an 80-wide
        // page.
        QTest::newRow("58 mm printer") << 58 << 58;
        QTest::newRow("80 mm printer") << 80 << 80;
        QTest::newRow("invoice sheet") << 140 << 80;
    }
    void theTransferDocumentTravelsWithTheGoods()
    {
        QFETCH(int, printer);
        QFETCH(int, width);
        const PdfReading pdf(transferDocument(fullTransfer(), printer));
        QVERIFY(pdf.hasPageSize(QSizeF(width, 200)));
        // Exactly these two font entries, bold and regular, in this order.
        QCOMPARE(pdf.fonts(), (QStringList{"Roboto-Bold yes", "Roboto-Regular yes"}));
        // The QR code carries the transfer id and nothing else.
        QCOMPARE(pdf.qrCodes(), QStringList{QStringLiteral("TRF-77")});
        const QString text = pdf.text();
        // Fixes the reading order from the company header through each labelled value to the
        // signature lines and the QR hint; quantities keep the form they had in the JSON.
        QVERIFY(appearInOrder(
            text,
            {"Toko Maju", "DOKUMEN TRANSFER STOK", "TRF-77", "Status IN_TRANSIT", "Dari BRANCH-001",
             "Tujuan BRANCH-002", "Produk P1", "Diminta 10.0", "Dikirim 8", "Diterima 2.5", "Selisih 0",
             "Catatan Stok pameran", "Dicetak oleh Ayu", "Waktu cetak 2026-03-05 14:07:09", "Pengirim ________________",
             "Penerima ________________", "Pemeriksa ________________", "Pindai QR untuk mencocokkan ID transfer"}));
        // A note of blanks has no row.
        QVERIFY(!text.contains(QStringLiteral("Catatan terima")));
    }

    void aTransferWithoutValuesPrintsItsDefaults()
    {
        // A null id, a blank status and an empty note: missing or blank texts print as "-",
        // missing quantities print as 0, and the note row disappears.
        const PdfReading pdf(transferDocument(Json{{"id", nullptr}, {"status", " "}, {"note", ""}}, 80));
        // With no id, the QR code encodes the "-" placeholder.
        QCOMPARE(pdf.qrCodes(), QStringList{QStringLiteral("-")});
        const QString text = pdf.text();
        QVERIFY(appearInOrder(text, {"DOKUMEN TRANSFER STOK", "- Status -", "Dari -", "Tujuan -", "Produk -",
                                     "Diminta 0", "Dikirim 0", "Diterima 0", "Selisih 0", "Dicetak oleh"}));
        QVERIFY(!text.contains(QStringLiteral("Catatan")));
    }

    void theA4SheetHidesTheSystemStockInBlindMode_data()
    {
        QTest::addColumn<bool>("blind");
        QTest::newRow("blind") << true;
        QTest::newRow("with system stock") << false;
    }
    void theA4SheetHidesTheSystemStockInBlindMode()
    {
        QFETCH(bool, blind);
        // Paper width 210 selects an A4 page of 210 by 297 laid out as a table.
        const PdfReading pdf(countSheet(blind, 210));
        QVERIFY(pdf.hasPageSize(QSizeF(210, 297)));
        QCOMPARE(pdf.fonts(), (QStringList{"Roboto-Bold yes", "Roboto-Regular yes"}));
        const QString text = pdf.text();
        // The rows differ only in the system column: blind mode ends each row after the unit,
        // otherwise the stock follows, with 12 printed as 12.0.
        QVERIFY(appearInOrder(
            text, {"Toko Maju", "LEMBAR STOK OPNAME", "Cabang: Pusat Petugas: Ayu", "Dicetak: 2026-03-05 14:07:09",
                   blind ? "Metode: Hitung buta" : "Metode: Dengan stok sistem",
                   "No. Nama barang Barcode/ID Unit Sistem Fisik Selisih Catatan",
                   blind ? "1 Kopi Bubuk 8991 pcs" : "1 Kopi Bubuk 8991 pcs 12.0",
                   // Without a barcode the id stands in.
                   blind ? "2 Teh Melati P2 pcs" : "2 Teh Melati P2 pcs 2.5",
                   "Dihitung oleh: ____________________ Diperiksa oleh: ____________________",
                   "Selisih dicatat sebagai usulan penyesuaian dan memerlukan persetujuan sesuai hak akses."}));
        // 12.0 appears only when system stock is shown, so in blind mode the figure is absent from
        // the entire sheet.
        QCOMPARE(text.contains(QStringLiteral("12.0")), !blind);
    }

    void theRollSheetHasOneBlockPerProduct_data()
    {
        QTest::addColumn<int>("paper");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("blind");
        QTest::newRow("58 mm blind") << 58 << 58 << true;
        QTest::newRow("80 mm with stock") << 80 << 80 << false;
        // A width that is neither 58 nor A4, such as 100, is laid out on an 80-wide roll page.
        QTest::newRow("other width") << 100 << 80 << true;
    }
    void theRollSheetHasOneBlockPerProduct()
    {
        QFETCH(int, paper);
        QFETCH(int, width);
        QFETCH(bool, blind);
        const PdfReading pdf(countSheet(blind, paper));
        QVERIFY(pdf.hasPageSize(QSizeF(width, 200)));
        // Uses sheetText so texts that contain the ligature, such as "Stok fisik", match.
        const QString text = sheetText(pdf);
        QStringList parts{
            "Toko Maju",     "LEMBAR STOK OPNAME",          "Cabang Pusat",
            "Petugas Ayu",   "Dicetak 2026-03-05 14:07:09", blind ? "Metode Hitung buta" : "Metode Dengan stok sistem",
            "1. Kopi Bubuk", "8991 · Minuman · pcs"};
        // The system stock line belongs right after the first product's barcode, category and unit
        // line, and only on sheets that are not blind.
        if (!blind)
            parts.append(QStringLiteral("Stok sistem 12.0 pcs"));
        // The second product has no barcode, so its line starts with its id P2.
        parts << "Stok fisik ________________"
              << "Selisih ________________"
              << "Alasan/paraf ________________"
              << "2. Teh Melati"
              << "P2 · Minuman · pcs"
              << "Dihitung oleh ________________"
              << "Diperiksa oleh ________________"
              << "Dokumen audit Tessaly POS";
        QVERIFY(appearInOrder(text, parts));
        // In blind mode no system stock line exists for any product.
        QCOMPARE(text.contains(QStringLiteral("Stok sistem")), !blind);
    }

    void aLongSheetFlowsOverPagesAndReportsItsProgress()
    {
        QList<Product> products;
        // 120 products on A4 must spill past two pages and push running numbers to three digits.
        for (int i = 1; i <= 120; ++i)
            products.append(
                sheetProduct(QStringLiteral("P%1").arg(i), QStringLiteral("Barang %1").arg(i), QString(), i));
        // Atomic, so the callback can store from whatever thread the build runs on while the test
        // reads the value after awaitTask.
        std::atomic<qsizetype> reported{0};
        const QByteArray bytes = awaitTask(ReceiptService::buildStockCountSheet(
            QStringLiteral("Ayu"), false, QStringLiteral("Pusat"), sheetCompany(), 210, products, kPrintedAt,
            [&reported](qsizetype done) { reported = done; }));
        // The last progress report equals the product count, so progress ends at 120 of 120.
        QCOMPARE(reported.load(), qsizetype(120));
        const PdfReading pdf(bytes);
        QVERIFY(pdf.pageCount() > 2);
        // Every page starts its table with the headings.
        for (int page = 2; page <= pdf.pageCount(); ++page)
            QVERIFY(pdf.text(page, page).trimmed().startsWith(QStringLiteral("No. Nama barang")));
        // Running numbers of three digits stay on one line in their column.
        QVERIFY(appearInOrder(pdf.text(), {"99 Barang 99 P99", "100 Barang 100 P100", "119 Barang 119 P119",
                                           "120 Barang 120 P120 pcs 120.0", "Dihitung oleh"}));
    }

    // The sheet (A4 with running numbers past 100, and 58 mm, blind and not) and the transfer document (58 and
    // 80 mm), for a person to look at (pdftoppm -png).
    void savesSamplesToLookAt()
    {
        // Writes into a screenshots folder beside the test executable; mkpath leaves an existing
        // folder in place.
        QDir folder(QCoreApplication::applicationDirPath());
        folder.mkpath(QStringLiteral("screenshots"));
        // Returns true only when the file opened and every byte of the PDF was written.
        const auto save = [&folder](const QString& name, const QByteArray& pdf) {
            QFile file(folder.filePath(QStringLiteral("screenshots/") + name + QStringLiteral(".pdf")));
            return file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size();
        };
        QList<Product> products = sheetProducts();
        // Products 3 to 120 get long names, barcodes and stock i times 1.5, so the A4 sheet runs
        // past row 100.
        for (int i = 3; i <= 120; ++i)
            products.append(sheetProduct(QStringLiteral("P%1").arg(i), QStringLiteral("Barang contoh nomor %1").arg(i),
                                         QStringLiteral("8990000%1").arg(i), i * 1.5));
        for (const bool blind : {true, false}) {
            const QString mode = blind ? QStringLiteral("blind") : QStringLiteral("stock");
            QVERIFY(save(QStringLiteral("count-sheet-a4-") + mode, countSheet(blind, 210, products)));
            // The roll versions take only the first six products.
            QVERIFY(save(QStringLiteral("count-sheet-58-") + mode, countSheet(blind, 58, products.mid(0, 6))));
        }
        for (const int paper : {58, 80})
            QVERIFY(save(QStringLiteral("transfer-document-%1").arg(paper), transferDocument(fullTransfer(), paper)));
    }

    void theSystemPrintDialogReportsWhatBecameOfTheJob()
    {
        FakePrinting printing;
        // printWithDialog reports the dialog as the printer and sends one job under the given
        // name.
        PrintResult result = awaitTask(ReceiptService::printWithDialog(printing, "%PDF-1.4", QStringLiteral("Lembar")));
        QVERIFY(result.ok);
        QCOMPARE(result.printer, QStringLiteral("Dialog cetak"));
        QCOMPARE(printing.jobs.size(), 1);
        QCOMPARE(printing.jobs.first().jobName, QStringLiteral("Lembar"));
        // The same fake is reused with only accept changed, so the second result shows the refusal
        // on its own.
        printing.accept = false;
        result = awaitTask(ReceiptService::printWithDialog(printing, "%PDF-1.4", QStringLiteral("Lembar")));
        QVERIFY(!result.ok);
        QCOMPARE(result.error, QStringLiteral("Pencetakan dibatalkan atau ditolak printer"));
    }
};

TESSALY_TEST(StockDocumentsTest)

#include "stock_documents_test.moc"
