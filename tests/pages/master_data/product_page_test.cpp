/*
 * Tests the products page through ProductPageFixture. Each test opens the page for a role, loads
 * products if it needs them, and checks one behaviour: header counts and stock filters, low-stock
 * marks, the widths at which the layout changes, category filtering, what each role may do,
 * archiving, or the details dialog. Opening details and archiving run as coroutines, so the tests
 * wait on the event loop with qWaitFor and EVENTUALLY macros rather than expecting results at
 * once. The helpers read a menu's action keys, search a grabbed picture for a colour, and open or
 * close the details dialog.
 */
#include "pages/master_data/product_page.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "pages/master_data/product_actions.h"
#include "pages/master_data/product_delegates.h"
#include "pages/master_data/product_details.h"
#include "pages/master_data/product_list_model.h"
#include "product_page_fixture.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/lists/bulk_selection_bar.h"
#include "ui/lists/empty_collection.h"
#include "ui/lists/list_search_field.h"
#include "ui/lists/page_header.h"
#include "ui/theme/theme.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Keys come from each action's data, in menu order. An action without data gives an empty string.
QStringList menuKeys(const QMenu* menu)
{
    QStringList keys;
    for (const QAction* action : menu->actions())
        keys.append(action->data().toString());
    return keys;
}

// Whether the picture holds a pixel within a small distance of the colour.
bool holdsColour(const QImage& picture, const QColor& colour)
{
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            // The distance is the sum of the red, green and blue differences, and alpha is
            // ignored. For example, pixel (200,40,40) against colour (210,30,35) gives 10+10+5 =
            // 25, one over the limit, so it does not match.
            if (qAbs(pixel.red() - colour.red()) + qAbs(pixel.green() - colour.green()) +
                    qAbs(pixel.blue() - colour.blue()) <=
                24)
                return true;
        }
    }
    return false;
}

ProductDetailsDialog* openDetails(ProductPageFixture& f, const Product& product)
{
    // The dialog appears asynchronously. If none is found within kEventuallyMs, this returns null,
    // so callers must QVERIFY the result.
    runAction(QStringLiteral("open details in a test"), f.page->openDetails(product));
    ProductDetailsDialog* dialog = nullptr;
    (void)QTest::qWaitFor([&] { return (dialog = f.window.findChild<ProductDetailsDialog*>()) != nullptr; },
                          kEventuallyMs);
    return dialog;
}

// Closes the details once their load has ended, and waits until they are gone.
void closeDetails(ProductDetailsDialog* dialog)
{
    // The QPointer turns null once the dialog is destroyed, which is what the last check waits
    // for.
    QPointer<ProductDetailsDialog> open(dialog);
    // Four tabs or a non-empty failure text are the two ways a load can end. Rejecting earlier
    // would close the dialog while its load still runs.
    EVENTUALLY_VERIFY(dialog->tabs()->count() == 4 || !dialog->failureLabel()->text().isEmpty());
    dialog->reject();
    EVENTUALLY_VERIFY(!open);
}

}  // namespace

class ProductPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function. It puts the language code back to "id", because the expected
    // texts here are in that language.
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void theHeaderCountsLowStockAtTheMinimum()
    {
        ProductPageFixture f;
        f.openPage("Admin");
        // The stocks 10, 5, 0 and -3 are measured against the minimum of 5. B, C and D are at or
        // below it, so three count as low. Yet the "low" filter keeps only B, and "empty" takes C
        // and D, whose stock is zero or less.
        f.setProducts({listedProduct("A", 10), listedProduct("B", 5), listedProduct("C", 0), listedProduct("D", -3)});
        QCOMPARE(f.page->header()->findChild<QLabel*>("pageSubtitle")->text(),
                 QStringLiteral("4 produk aktif · 3 stok menipis"));
        // The tester checks the model's consistency on every row change caused by the filter
        // switches below.
        QAbstractItemModelTester tester(f.page->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.page->setStockFilter("low");
        QCOMPARE(f.page->model()->visibleIds(), QStringList{"B"});
        f.page->setStockFilter("empty");
        QCOMPARE(f.page->model()->visibleIds(), (QStringList{"C", "D"}));
        // The reset button shows because a stock filter is still set.
        QVERIFY(f.page->resetButton()->isVisible());
    }

    void theTableMarksLowStockInRed()
    {
        ProductPageFixture f;
        f.openPage("Admin");
        f.setProducts({listedProduct("A", 5), listedProduct("B", 6)});
        const ProductListModel* model = f.page->model();
        const QModelIndex atMinimum = model->index(0, kStockColumn);
        // A stock equal to its minimum is already marked. Stock 6 against 5 is shown plain, with
        // no foreground role at all.
        QCOMPARE(atMinimum.data().toString(), QStringLiteral("5.0 · Menipis"));
        QCOMPARE(atMinimum.data(Qt::ForegroundRole).value<QBrush>().color(), theme::kError);
        QCOMPARE(model->index(1, kStockColumn).data().toString(), QStringLiteral("6.0"));
        QVERIFY(!model->index(1, kStockColumn).data(Qt::ForegroundRole).isValid());
    }

    void cardsAndTilesColourTheLowStock_data()
    {
        QTest::addColumn<bool>("listMode");
        QTest::addColumn<double>("stock");
        QTest::addColumn<bool>("marked");
        QTest::newRow("compact card, at the minimum") << true << 5.0 << true;
        QTest::newRow("compact card, above it") << true << 6.0 << false;
        QTest::newRow("tile, at the minimum") << false << 5.0 << true;
        QTest::newRow("tile, above it") << false << 6.0 << false;
    }

    void cardsAndTilesColourTheLowStock()
    {
        QFETCH(bool, listMode);
        QFETCH(double, stock);
        QFETCH(bool, marked);
        ProductPageFixture f;
        f.openPage("Admin");
        f.setProducts({listedProduct("A", stock)});
        f.setListMode(listMode);
        f.setAreaWidth(600);
        // At 600 pixels both modes show the card view. The mode only changes whether compact cards
        // or tiles are drawn, and so which colour marks low stock.
        QCOMPARE(f.page->shownArea(), static_cast<QWidget*>(f.page->cards()));
        const QImage picture = f.page->cards()->viewport()->grab().toImage();
        const QColor mark = listMode ? theme::kError : ProductCardDelegate::kTileLowStock;
        QCOMPARE(holdsColour(picture, mark), marked);
    }

    void theListTurnsIntoTheTableAt720_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("table");
        QTest::addColumn<bool>("barcode");
        // 719 is the last card width and 720 the first table width. The barcode column appears
        // only from 1200.
        QTest::newRow("719") << 719 << false << false;
        QTest::newRow("720") << 720 << true << false;
        QTest::newRow("1199") << 1199 << true << false;
        QTest::newRow("1200") << 1200 << true << true;
    }

    void theListTurnsIntoTheTableAt720()
    {
        QFETCH(int, width);
        QFETCH(bool, table);
        QFETCH(bool, barcode);
        ProductPageFixture f;
        f.openPage("Admin");
        f.setProducts({listedProduct("A"), listedProduct("B")});
        f.setListMode(true);
        f.setAreaWidth(width);
        QCOMPARE(f.page->shownArea()->width(), width);
        QCOMPARE(f.page->shownArea() == f.page->table(), table);
        if (!table)
            return;
        QTableView* view = f.page->table();
        QCOMPARE(!view->isColumnHidden(kBarcodeColumn), barcode);
        // Allows 11 pixels of slack, so the header must reach at least 1109 pixels with the
        // barcode column and 889 without it.
        QVERIFY(view->horizontalHeader()->length() >= (barcode ? 1120 : 900) - 11);
        QCOMPARE(view->horizontalHeader()->height(), 44);
        QCOMPARE(view->rowHeight(0), 64);
    }

    void theHeaderPutsItsButtonsUnderTheTitleBelow700()
    {
        ProductPageFixture f;
        f.openPage("Admin");
        // 699 and 700 straddle the width at which the header's buttons move beside the titles.
        f.setAreaWidth(699);
        QVERIFY(!f.page->header()->actionsBesideTitles());
        f.setAreaWidth(700);
        QVERIFY(f.page->header()->actionsBesideTitles());
    }

    void aCategoryNoProductHoldsAnyMore()
    {
        ProductPageFixture f;
        f.openPage("Admin");
        f.setProducts({listedProduct("A", 10, 5, "Rokok"), listedProduct("B", 10, 5, "Minuman")});
        f.page->setCategoryFilter("Rokok");
        QCOMPARE(f.page->categoryBox()->currentText(), QStringLiteral("Rokok"));
        // After the reload no product is in "Rokok" any more. The box falls back to all
        // categories, but the list stays filtered and empty, so the not-found state and the reset
        // button show until reset is clicked.
        f.setProducts({listedProduct("B", 10, 5, "Minuman")});
        QCOMPARE(f.page->categoryBox()->currentText(), QStringLiteral("Semua kategori"));
        QCOMPARE(f.page->shownArea(), static_cast<QWidget*>(f.page->emptyState()));
        QCOMPARE(f.page->emptyState()->titleLabel()->text(), QStringLiteral("Produk tidak ditemukan"));
        QVERIFY(f.page->resetButton()->isVisible());
        f.page->resetButton()->click();
        QCOMPARE(f.page->model()->visibleIds(), QStringList{"B"});
        QVERIFY(!f.page->resetButton()->isVisible());
    }

    void anEmptyCategoryShowsADashAndIsNotOffered()
    {
        ProductPageFixture f;
        f.openPage("Admin");
        // Product A has a single space as its category and B an empty one. Both read as a dash
        // below. The box lists the space as an entry of its own but has no entry for the empty
        // category.
        f.setProducts({listedProduct("A", 10, 5, " "), listedProduct("B", 10, 5, ""), listedProduct("C")});
        QCOMPARE(f.page->model()->index(1, kCategoryColumn).data().toString(), QStringLiteral("—"));
        QCOMPARE(f.page->model()->index(0, kCategoryColumn).data().toString(), QStringLiteral("—"));
        QStringList offered;
        for (int i = 0; i < f.page->categoryBox()->count(); ++i)
            offered.append(f.page->categoryBox()->itemText(i));
        QCOMPARE(offered, (QStringList{"Semua kategori", " ", "Umum"}));
    }

    void whatEachRoleIsOffered_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("moreEntries");
        QTest::addColumn<bool>("rowMenus");
        // Kasir gets only the stock card and template entries and no row menus. Gudang adds
        // opname, its printing and import. Supervisor also gets opname review.
        QTest::newRow("kasir") << "Kasir" << QStringList{"stock_card", "template"} << false;
        QTest::newRow("gudang") << "Gudang" << QStringList{"stock_card", "opname", "print_opname", "template", "import"}
                                << true;
        QTest::newRow("supervisor") << "Supervisor" << QStringList{"stock_card",    "opname",   "print_opname",
                                                                   "review_opname", "template", "import"}
                                    << true;
    }

    void whatEachRoleIsOffered()
    {
        QFETCH(QString, role);
        QFETCH(bool, rowMenus);
        ProductPageFixture f;
        f.openPage(role);
        f.setProducts({listedProduct("A")});
        QVERIFY(f.page->header()->addButton()->isEnabled());
        // QTEST compares against the "moreEntries" column directly, so that column is never
        // fetched.
        QTEST(menuKeys(f.page->moreMenu()), "moreEntries");
        QCOMPARE(f.page->hasRowMenus(), rowMenus);
        ProductDetailsDialog* dialog = openDetails(f, listedProduct("A"));
        QVERIFY(dialog);
        // The details offer an edit button exactly for the roles that get row menus.
        QCOMPARE(dialog->findChild<QPushButton*>("productDetailEdit") != nullptr, rowMenus);
        closeDetails(dialog);
    }

    void accountantsMayNotAddProducts()
    {
        ProductPageFixture f;
        f.openPage("Akuntansi");
        QVERIFY(!f.page->header()->addButton()->isEnabled());
    }

    void theRowMenusOfEachLayout()
    {
        ProductPageFixture f;
        f.openPage("Admin");
        f.setProducts({listedProduct("A")});
        f.setListMode(true);
        // At 900 pixels in list mode the table is shown, and its menu offers archiving. At 600 the
        // cards are shown, and their menu offers deactivating instead of archiving.
        f.setAreaWidth(900);
        QMenu* tableMenu = f.page->rowMenuFor(listedProduct("A"));
        QCOMPARE(tableMenu->findChild<QAction*>("productRow_archive")->text(), QStringLiteral("Arsipkan produk"));
        f.setAreaWidth(600);
        QMenu* cardMenu = f.page->rowMenuFor(listedProduct("A"));
        QCOMPARE(cardMenu->findChild<QAction*>("productRow_delete")->text(), QStringLiteral("Nonaktifkan"));
        QVERIFY(!cardMenu->findChild<QAction*>("productRow_archive"));
    }

    void theCountSheetEntryOpensItsOptions()
    {
        ProductPageFixture f;
        f.openPage("Supervisor");
        // Triggers the action whose key is print_opname. The rest of the menu is left alone.
        for (QAction* action : f.page->moreMenu()->actions()) {
            if (action->data().toString() == QLatin1String("print_opname"))
                action->trigger();
        }
        QDialog* options = nullptr;
        EVENTUALLY_VERIFY((options = f.window.findChild<QDialog*>(QStringLiteral("stockCountSheetDialog"))));
        const QPointer<QDialog> closing(options);
        options->reject();
        // The printing flow ends once the dialog it awaited is gone.
        EVENTUALLY_VERIFY(!closing);
        // Cancelling the options must not leave any notice, such as an error message.
        QVERIFY(f.shell->notices.isEmpty());
    }

    void archivingAsksThenArchivesAuditsAndReloads_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("archive") << true;
        QTest::newRow("cancel") << false;
    }

    void archivingAsksThenArchivesAuditsAndReloads()
    {
        QFETCH(bool, confirm);
        ProductPageFixture f;
        f.openPage("Admin");
        // Uses a product the fixture seeded when it opened, so no setProducts call is needed.
        const Product seeded = f.workspace->data().productList.first();
        // The task is kept rather than awaited at once. The question is found while the task waits
        // on it, and awaitTask then waits for the rest of the flow.
        QCoro::Task<> archiving = archiveProduct(*f.workspace, *f.shell, &f.window, seeded);
        QDialog* question = nullptr;
        EVENTUALLY_VERIFY((question = f.window.findChild<QDialog*>("archiveProductQuestion")) != nullptr);
        QCOMPARE(question->findChild<QLabel*>("confirmText")->text(),
                 QStringLiteral("Produk ") + seeded.name + " (" + seeded.id +
                     ") akan disembunyikan dari daftar aktif. Riwayat transaksi dan stok tetap tersimpan.");
        question->findChild<QPushButton*>(confirm ? "archiveProductQuestionConfirm" : "archiveProductQuestionCancel")
            ->click();
        awaitTask(std::move(archiving));
        // After archiving, the product's active flag reads 0 and one audit entry exists.
        // Cancelling leaves the flag at 1 and writes no entry.
        QCOMPARE(f.count("SELECT active FROM products WHERE id = ?", {seeded.id}), confirm ? 0 : 1);
        QCOMPARE(
            f.count("SELECT COUNT(*) FROM audit_log WHERE action = 'PRODUCT_ARCHIVE' AND entity_id = ?", {seeded.id}),
            confirm ? 1 : 0);
        // Only a confirmed archive reloads the shell once, and only then does the product leave
        // the visible list.
        QCOMPARE(f.shell->reloads, confirm ? 1 : 0);
        QCOMPARE(f.page->model()->visibleIds().contains(seeded.id), !confirm);
        QVERIFY(f.shell->notices.isEmpty());
    }

    void theHistoryListsFiftyMovements()
    {
        ProductPageFixture f;
        f.openPage("Admin");
        // Inserts 120 sales movements for SKU-001. Minutes are i mod 60, so i = 65 and i = 5 share
        // minute 05. The history is expected to show only 50 of them.
        for (int i = 0; i < 120; ++i) {
            f.sql(
                "INSERT INTO stock_movements (id, occurred_at, product_id, branch_id, movement_type, quantity, "
                "balance_after, reference_id, actor_id) VALUES (?, ?, 'SKU-001', 'BRANCH-001', 'SALE', -1, 0, ?, "
                "'USR-T')",
                {QStringLiteral("MOV-%1").arg(i), QStringLiteral("2026-01-01T10:%1:00").arg(i % 60, 2, 10, QChar('0')),
                 QStringLiteral("SALE-%1").arg(i)});
        }
        ProductDetailsDialog* dialog = openDetails(f, f.workspace->data().productList.first());
        QVERIFY(dialog);
        EVENTUALLY_VERIFY(dialog->tabs()->count() == 4);
        QCOMPARE(dialog->tabs()->tabText(3), QStringLiteral("Riwayat"));
        QCOMPARE(dialog->tabs()->widget(3)->findChildren<QWidget*>("productMovement").size(), 50);
        closeDetails(dialog);
    }

    void aFailedLoadIsShownInTheDialog()
    {
        ProductPageFixture f;
        f.openPage("Admin");
        // With the movements table gone, the details load fails, and the failure text replaces the
        // tabs.
        f.sql("DROP TABLE stock_movements");
        ProductDetailsDialog* dialog = openDetails(f, f.workspace->data().productList.first());
        QVERIFY(dialog);
        EVENTUALLY_VERIFY(dialog->failureLabel()->isVisible());
        QVERIFY2(dialog->failureLabel()->text().startsWith("Rincian produk belum dapat dimuat: "),
                 qPrintable(dialog->failureLabel()->text()));
        QVERIFY(dialog->findChild<QPushButton*>("productDetailClose")->isVisible());
        closeDetails(dialog);
    }

    void aValueRowStacksBelow480()
    {
        // A standalone value row with no page. At 479 wide the value sits under its label,
        // left-aligned. At 480 it sits beside the label, right-aligned.
        ProductDetailValue row("Stok cabang aktif", "12.0 pcs");
        row.show();
        row.resize(479, 60);
        QVERIFY(!row.sideBySide());
        QVERIFY(row.valueLabel()->alignment() & Qt::AlignLeft);
        row.resize(480, 60);
        QVERIFY(row.sideBySide());
        QVERIFY(row.valueLabel()->alignment() & Qt::AlignRight);
    }

    void aLargeListIsIndexedOffTheWindowsThread()
    {
        ProductPageFixture f;
        f.openPage("Admin");
        QList<Product> products;
        // One product over kIndexInPlaceLimit, so that the index is built off the window's thread.
        // Ids are zero-padded to five digits, so i = 42 gives P-00042. Stock is i mod 7.
        for (int i = 0; i < int(ProductPage::kIndexInPlaceLimit) + 1; ++i)
            products.append(listedProduct(QStringLiteral("P-%1").arg(i, 5, 10, QChar('0')), i % 7));
        f.setProducts(products);
        // The search relies on the finished index, so the test waits until the index holds every
        // product before typing.
        EVENTUALLY_COMPARE(f.page->model()->productIndex().products.size(), products.size());
        f.page->searchField()->setText("P-00042");
        QCOMPARE(f.page->model()->visibleIds(), QStringList{"P-00042"});
    }
};

TESSALY_TEST(ProductPageTest)

#include "product_page_test.moc"
