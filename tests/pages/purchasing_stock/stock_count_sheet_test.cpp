/*
 * Tests the printed stock count sheet. It covers building the category choices, filtering products
 * by category, the role check, an empty selection, the A4 path through the print dialog, a failed
 * print, and a receipt roll at the printer's width. SheetFixture opens the options dialog, sets
 * category, blind and A4 choices, presses Print and waits for the task to end. The fake printing
 * platform records each job's name, printer and PDF, which PdfReading then checks for page size
 * and text order.
 */
#include "pages/purchasing_stock/stock_count_sheet_printing.h"
#include "stock_transfer_fixture.h"
#include "support/eventually.h"
#include "support/pdf_reading.h"
#include "support/test_registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Builds a product whose category is kept exactly as given, spaces included, so the tests can
// check trimming.
Product categorised(const QString& id, const QString& category)
{
    Product product;
    product.id = id;
    product.name = QStringLiteral("Barang ") + id;
    product.category = category;
    return product;
}

struct SheetFixture : StockFixture {
    // Supervisor by default, a role allowed to print the sheet.
    explicit SheetFixture(const QString& role = QStringLiteral("supervisor")) : StockFixture(role) {}

    FakePrinting& printing() { return folder.platform().printing; }
    void openOptions() { start(printStockCountSheet(*workspace, *shell, &window)); }
    // Opens the options, chooses, prints and waits for the end of the run.
    void print(const QString& category, bool blind, bool a4)
    {
        openOptions();
        QDialog* options = nullptr;
        // The assignment inside the check keeps the dialog pointer once it appears.
        EVENTUALLY_VERIFY((options = dialog(QStringLiteral("stockCountSheetDialog"))));
        auto* categories = options->findChild<QComboBox*>(QStringLiteral("stockCountSheetCategory"));
        categories->setCurrentText(category);
        options->findChild<QCheckBox*>(QStringLiteral("stockCountSheetBlind"))->setChecked(blind);
        options->findChild<QCheckBox*>(QStringLiteral("stockCountSheetA4"))->setChecked(a4);
        QTest::mouseClick(options->findChild<QPushButton*>(QStringLiteral("stockCountSheetPrint")), Qt::LeftButton);
        EVENTUALLY_VERIFY(*done);
    }
};

}  // namespace

class StockCountSheetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QApplication::setDoubleClickInterval(0); }

    void categoriesAreTrimmedAndChosenTrimmed()
    {
        // " Minuman" and "Minuman  " trim to one "Minuman", the blank "  " is dropped, and
        // "minuman" stays separate because the match is case-sensitive. The all-categories entry
        // comes first.
        const QList<Product> products{categorised("A", " Minuman"), categorised("B", "Makanan"),
                                      categorised("C", "Minuman  "), categorised("D", "  "),
                                      categorised("E", "minuman")};
        QCOMPARE(stockCountSheetCategories(products), (QStringList{"Semua kategori", "Makanan", "Minuman", "minuman"}));
        QList<QString> chosen;
        // Choosing "Minuman" picks A and C by their trimmed category, but not E.
        for (const Product& product : stockCountSheetProducts(products, QStringLiteral("Minuman")))
            chosen.append(product.id);
        QCOMPARE(chosen, (QList<QString>{"A", "C"}));
        // The all-categories choice keeps all five products, including D with its blank category.
        QCOMPARE(stockCountSheetProducts(products, QStringLiteral("Semua kategori")).size(), 5);
        QVERIFY(stockCountSheetCategories({}) == QStringList{"Semua kategori"});
    }

    void onlyOperationManagersPrintTheSheet()
    {
        // A cashier is refused with a notice, and no options dialog ever opens.
        SheetFixture f(QStringLiteral("kasir"));
        f.openOptions();
        EVENTUALLY_VERIFY(*f.done);
        QCOMPARE(f.shell->notices,
                 QStringList{QStringLiteral("Hanya Admin/Supervisor yang dapat mencetak lembar opname")});
        QVERIFY(!f.dialog(QStringLiteral("stockCountSheetDialog")));
    }

    void anEmptyChoicePrintsNothing()
    {
        SheetFixture f;
        // With no products, printing stops at a notice and no job reaches the printer.
        f.workspace->update([](WorkspaceData& data) { data.productList.clear(); });
        f.print(QStringLiteral("Semua kategori"), true, true);
        QCOMPARE(f.shell->notices, QStringList{QStringLiteral("Tidak ada produk pada kategori yang dipilih")});
        QVERIFY(f.printing().jobs.isEmpty());
    }

    void theA4SheetGoesToThePrintDialog()
    {
        SheetFixture f;
        // The active branch is not in the branch list: the sheet names it by its id.
        f.workspace->update([](WorkspaceData& data) { data.branchList.clear(); });
        // Blind and A4: the job carries no printer name, and the PDF is A4 (210 by 297).
        f.print(QStringLiteral("Semua kategori"), true, true);
        QCOMPARE(f.shell->notices, QStringList{QStringLiteral("Menyiapkan lembar opname…")});
        QCOMPARE(f.printing().jobs.size(), 1);
        const FakePrinting::Job& job = f.printing().jobs.first();
        QCOMPARE(job.jobName, QStringLiteral("Lembar Stok Opname"));
        QVERIFY(job.printerName.isEmpty());
        const PdfReading pdf(job.pdf);
        QVERIFY(pdf.hasPageSize(QSizeF(210, 297)));
        // The header names the branch by its id, the blind method shows, and Gula Pasir is listed
        // before Kopi Bubuk.
        QVERIFY(appearInOrder(pdf.text(),
                              {"Cabang: BRANCH-001 Petugas: Ayu", "Metode: Hitung buta", "Gula Pasir", "Kopi Bubuk"}));
        QVERIFY(!f.dialog(QStringLiteral("stockCountSheetProgress")));
    }

    void aFailingPrintDialogIsANotice()
    {
        SheetFixture f;
        // The fake print dialog declines, so the preparing notice is followed by a failure notice.
        f.printing().accept = false;
        f.print(QStringLiteral("Semua kategori"), false, true);
        QCOMPARE(f.shell->notices, (QStringList{QStringLiteral("Menyiapkan lembar opname…"),
                                                QStringLiteral("Cetak lembar opname gagal: Pencetakan dibatalkan atau "
                                                               "ditolak printer")}));
    }

    void aRollGoesToTheReceiptPrinterAtItsWidth_data()
    {
        QTest::addColumn<int>("printerWidth");
        QTest::addColumn<int>("rollWidth");
        // The roll width follows the printer width, and a 140 invoice-sheet width prints at 80.
        QTest::newRow("58 mm") << 58 << 58;
        QTest::newRow("80 mm") << 80 << 80;
        QTest::newRow("invoice sheet") << 140 << 80;
    }
    void aRollGoesToTheReceiptPrinterAtItsWidth()
    {
        QFETCH(int, printerWidth);
        QFETCH(int, rollWidth);
        SheetFixture f;
        // Registers one printer, "Kasir", which the printer setup below points at.
        f.printing().printers = {{QStringLiteral("Kasir"), true}};
        // P2's category gets spaces on both sides, and reload takes it in, so choosing "Sembako"
        // checks trimmed matching.
        f.sql(QStringLiteral("UPDATE products SET category = '  Sembako ' WHERE id = 'P2'"));
        f.reload();
        f.workspace->update([printerWidth](WorkspaceData& data) {
            data.printerSetup.printerUrl = QStringLiteral("Kasir");
            data.printerSetup.paperWidth = printerWidth;
        });
        f.print(QStringLiteral("Sembako"), false, false);
        QCOMPARE(f.shell->notices, (QStringList{QStringLiteral("Menyiapkan lembar opname…"),
                                                QStringLiteral("Lembar opname dikirim ke Kasir")}));
        const PdfReading pdf(f.printing().jobs.first().pdf);
        // The roll page is the roll width across and 200 high.
        QVERIFY(pdf.hasPageSize(QSizeF(rollWidth, 200)));
        const QString text = pdf.text();
        // Without blind mode the sheet shows the system stock. Kopi Bubuk is outside the chosen
        // category and is left out.
        QVERIFY(appearInOrder(text, {"Metode Dengan stok sistem", "1. Gula Pasir", "Stok sistem 2.5 kg"}));
        QVERIFY(!text.contains(QStringLiteral("Kopi Bubuk")));
    }
};

TESSALY_TEST(StockCountSheetTest)

#include "stock_count_sheet_test.moc"
