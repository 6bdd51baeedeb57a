/*
 * Drives the purchase dialog end to end through its widgets. A DialogFixture seeds a workspace and
 * opens the dialog as a coroutine, with hooks that record catalogue lookups and order saves. The
 * tests then type, scan, click and press keys, and check the shell's notices, the dialog's widgets
 * and the rows in the database. Opening is asynchronous, so each test waits with EVENTUALLY until
 * the dialog is shown or until the shared done flag marks the coroutine as finished. Widgets are
 * found by object name under the dialog, so renaming one in the dialog breaks these lookups.
 */
#include "pages/purchasing_stock/purchase_dialog.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "pages/purchasing_stock/suggestion_field.h"
#include "pages/selling/date_picker_dialog.h"
#include "purchasing_fixture.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Awaits the dialog's task and only then sets the flag, so a test polling it knows the dialog has
// closed or refused to open. The bool is held by shared_ptr, so the coroutine frame and the
// fixture point at the same value.
QCoro::Task<> markDone(QCoro::Task<> task, std::shared_ptr<bool> done)
{
    co_await std::move(task);
    *done = true;
}

// Wraps a value in a task that completes on its first await, which gives the hooks an answer
// without any real catalogue or storage.
template <typename T>
QCoro::Task<T> answer(T value)
{
    co_return value;
}

// A workspace with two suppliers and three products, one with a barcode of three characters.
struct DialogFixture : PurchasingFixture {
    // Set by markDone once runPurchaseDialog has returned. Tests that expect a refusal or a cancel
    // wait on it.
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
    // Every barcode the dialog hands to the catalogue hook, in order. It stays empty when the code
    // is resolved from the loaded products.
    QStringList lookedUp;
    // What the catalogue hook answers. Left empty, the lookup finds nothing, and the scanner test
    // treats that as a cancelled catalogue form.
    std::optional<Product> catalogueAnswer;
    // Every entry set the order save hook received. The hook answers false, so each order counts
    // as not saved and the dialog stays open.
    QList<PurchaseOrderEntries> savedOrders;

    // With stocked false, neither suppliers nor products are added and reload is skipped, so the
    // workspace stays as the base fixture loads it. The refusal tests rely on that.
    explicit DialogFixture(const QString& role = QStringLiteral("admin"), bool stocked = true) : PurchasingFixture(role)
    {
        if (stocked) {
            addSupplier(QStringLiteral("SUP-1"), QStringLiteral("CV Sumber Rejeki"));
            addSupplier(QStringLiteral("SUP-2"), QStringLiteral("PT Maju Jaya"));
            // The cost of 1000 here, and 500 for Gula Pasir, reappear as the cost the dialog fills
            // in when the product is picked.
            addProduct(QStringLiteral("P1"), QStringLiteral("Kopi Bubuk"), QStringLiteral("8991"), 1000, 10);
            addProduct(QStringLiteral("P2"), QStringLiteral("Gula Pasir"), QStringLiteral("123"), 500, 4);
            addProduct(QStringLiteral("P3"), QStringLiteral("Teh Celup"), QStringLiteral("89912"), 2500, 0);
            // Makes the workspace read the rows just written, so the dialog sees them when it
            // opens.
            reload();
        }
    }

    // Starts the dialog without waiting for it: the task goes to runAction wrapped in markDone.
    // The hooks stand in for the catalogue lookup and for saving an order.
    void open(PurchaseDialogUse use = PurchaseDialogUse::DirectPurchase)
    {
        PurchaseDialogHooks hooks;
        hooks.lookUpBarcode = [this](QString barcode) {
            lookedUp.append(barcode);
            // Reads catalogueAnswer at call time, so a test may set it before scanning.
            return answer(catalogueAnswer);
        };
        hooks.saveOrder = [this](PurchaseOrderEntries entries) {
            savedOrders.append(entries);
            return answer(false);
        };
        runAction(QStringLiteral("open the purchase dialog"),
                  markDone(runPurchaseDialog(*workspace, *shell, &window, use, std::move(hooks)), done));
    }

    QDialog* shown() const { return dialog(QStringLiteral("purchaseDialog")); }
    template <typename T = QLineEdit>
    T* child(const QString& name) const
    {
        // Null while the dialog is not shown, so tests can call this both before opening and after
        // closing.
        return shown() ? shown()->findChild<T*>(name) : nullptr;
    }
    QLineEdit* input(const QString& fieldName) const
    {
        // Named fields are wrappers; the editable text sits in a child line edit named fieldInput.
        QWidget* field = child<QWidget>(fieldName);
        return field ? field->findChild<QLineEdit*>(QStringLiteral("fieldInput")) : nullptr;
    }
    QPushButton* saveButton() const { return child<QPushButton>(QStringLiteral("purchaseSave")); }
    QStringList lineTexts() const
    {
        QStringList texts;
        // Each added line is a widget named purchaseLine. Its labels are joined with | in the
        // order findChildren returns them.
        for (QWidget* line : shown()->findChildren<QWidget*>(QStringLiteral("purchaseLine"))) {
            QStringList parts;
            for (QLabel* label : line->findChildren<QLabel*>())
                parts.append(label->text());
            texts.append(parts.join(QLatin1Char('|')));
        }
        return texts;
    }

    void chooseSupplier(const QString& typed)
    {
        QLineEdit* supplier = child(QStringLiteral("purchaseSupplierInput"));
        // Typing filters the supplier suggestions and Return picks one. With nothing typed, Return
        // alone picks from the text already in the field.
        QTest::keyClicks(supplier, typed);
        QTest::keyClick(supplier, Qt::Key_Return);
    }
    void scan(const QString& code, bool enter = false)
    {
        // Focus comes first because the scanner field reacts to typed keys. A matching barcode of
        // four or more characters is added without Enter.
        child(QStringLiteral("purchaseScan"))->setFocus();
        QTest::keyClicks(child(QStringLiteral("purchaseScan")), code);
        if (enter)
            QTest::keyClick(child(QStringLiteral("purchaseScan")), Qt::Key_Return);
    }
    void pressSave() { QTest::mouseClick(saveButton(), Qt::LeftButton); }
    // Counts purchases straight from the database, independent of the workspace's loaded data.
    qint64 storedPurchases() { return count(QStringLiteral("SELECT COUNT(*) FROM purchases")); }
};

}  // namespace

class PurchaseDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a refusal with the single notice it must raise. The language column sets the
    // app locale before opening.
    void openingIsRefusedWithAReason_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("order");
        QTest::addColumn<bool>("stocked");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("language");
        QTest::newRow("accountant") << "akuntansi" << false << true
                                    << "Peran ini tidak memiliki akses untuk mencatat pembelian."
                                    << "id";
        QTest::newRow("cashier's order") << "kasir" << true << true
                                         << "Pembuatan purchase order memerlukan hak Supervisor atau Pemilik."
                                         << "en";
        QTest::newRow("no supplier") << "gudang" << false << false << "Tambahkan pemasok terlebih dahulu"
                                     << "en";
    }

    void openingIsRefusedWithAReason()
    {
        QFETCH(QString, role);
        QFETCH(bool, order);
        QFETCH(bool, stocked);
        QFETCH(QString, notice);
        QFETCH(QString, language);
        DialogFixture f(role, stocked);
        AppLocale::instance().setLanguageCode(language);
        f.open(order ? PurchaseDialogUse::PurchaseOrder : PurchaseDialogUse::DirectPurchase);
        EVENTUALLY_VERIFY(*f.done);
        QCOMPARE(f.shell->notices, QStringList{notice});
        // Only the missing-supplier case also asks the shell to open a page; the role refusals
        // open none.
        QCOMPARE(f.shell->openedPages, stocked ? QList<int>{} : QList<int>{5});
        QVERIFY(!f.shown());
    }

    void openingWithoutProductsIsRefused()
    {
        // A cashier with nothing stocked and then one supplier, so products are the only thing
        // missing.
        DialogFixture f(QStringLiteral("kasir"), false);
        f.addSupplier(QStringLiteral("SUP-1"), QStringLiteral("CV Sumber Rejeki"));
        f.reload();
        // A fresh database holds sample products.
        f.workspace->update([](WorkspaceData& data) { data.productList.clear(); });
        f.open();
        EVENTUALLY_VERIFY(*f.done);
        QCOMPARE(f.shell->notices, QStringList{QStringLiteral("Tambahkan produk terlebih dahulu")});
    }

    void linesComeFromTheEntryAndTheScanner()
    {
        DialogFixture f;
        f.open();
        EVENTUALLY_VERIFY(f.shown());
        // The scanner field takes focus on opening, so a scanner can type into it at once.
        EVENTUALLY_COMPARE(f.shown()->focusWidget(), f.child(QStringLiteral("purchaseScan")));
        // Adding with no product chosen raises a notice instead of a line.
        QTest::mouseClick(f.child<QPushButton>(QStringLiteral("purchaseAddLine")), Qt::LeftButton);
        QCOMPARE(f.shell->notices.last(), "Pilih produk atau scan barcode terlebih dahulu");

        QLineEdit* product = f.child(QStringLiteral("purchaseProductInput"));
        product->setFocus();
        QTest::keyClicks(product, QStringLiteral("kopi"));
        QTest::keyClick(product, Qt::Key_Return);
        // Picking a product by name fills in its cost, here 1000.
        QCOMPARE(f.input(QStringLiteral("purchaseCost"))->text(), "1000");
        f.input(QStringLiteral("purchaseQuantity"))->setText(QStringLiteral("dua"));
        QTest::mouseClick(f.child<QPushButton>(QStringLiteral("purchaseAddLine")), Qt::LeftButton);
        QCOMPARE(f.shell->notices.last(), "Periksa jumlah dan harga modal barang.");
        f.input(QStringLiteral("purchaseQuantity"))->setText(QStringLiteral("0,75"));
        f.input(QStringLiteral("purchaseCost"))->setText(QStringLiteral("800"));
        QTest::mouseClick(f.child<QPushButton>(QStringLiteral("purchaseAddLine")), Qt::LeftButton);
        // 0,75 is read with a decimal comma: 0.75 × 800 = 600, shown as Rp600.
        QCOMPARE(f.lineTexts(), QStringList{QStringLiteral("Kopi Bubuk|0.75 pcs × Rp800|Rp600")});

        // Four characters equal to a barcode add at once and keep the line's own cost.
        f.scan(QStringLiteral("8991"));
        // The scan adds one unit at the line's cost of 800, not the product's 1000: 1.75 × 800 =
        // 1400, shown with a dot grouping the thousands.
        QCOMPARE(f.lineTexts(), QStringList{QStringLiteral("Kopi Bubuk|1.75 pcs × Rp800|Rp1.400")});
        QVERIFY(f.child(QStringLiteral("purchaseScan"))->text().isEmpty());
        QVERIFY(f.child<QWidget>(QStringLiteral("purchaseScannedCard")));
        QCOMPARE(f.child<QLabel>(QStringLiteral("purchaseTotal"))->text(), "Rp1.400");

        // Three characters never add by themselves; Enter looks the code up.
        f.scan(QStringLiteral("123"));
        QCOMPARE(f.lineTexts().size(), 1);
        // 123 is a known barcode but too short to add by itself. Enter resolves it from the loaded
        // products as one unit at 500.
        QTest::keyClick(f.child(QStringLiteral("purchaseScan")), Qt::Key_Return);
        EVENTUALLY_COMPARE(f.lineTexts().size(), 2);
        QCOMPARE(f.lineTexts().last(), "Gula Pasir|1.0 pcs × Rp500|Rp500");
        // Both codes were resolved locally, so the catalogue hook was never called.
        QVERIFY(f.lookedUp.isEmpty());

        // An unknown code goes to the catalogue; a cancelled form leaves it in the field.
        f.scan(QStringLiteral("4006381333931"), true);
        EVENTUALLY_COMPARE(f.lookedUp, QStringList{QStringLiteral("4006381333931")});
        // catalogueAnswer is empty, so nothing is added and the code stays in the scanner field.
        QCOMPARE(f.child(QStringLiteral("purchaseScan"))->text(), "4006381333931");
        QCOMPARE(f.lineTexts().size(), 2);
        QVERIFY(f.shown());
    }

    void aReadFailureOfTheLookupIsANotice()
    {
        DialogFixture f;
        f.open();
        EVENTUALLY_VERIFY(f.shown());
        // Renaming the table makes every later read of products fail, while the dialog is already
        // open.
        f.sql(QStringLiteral("ALTER TABLE products RENAME TO products_gone"));
        // 5555 matches no loaded barcode, so Enter sends it on. The read of products then fails,
        // its error naming the table becomes the only notice, and the dialog stays open.
        f.scan(QStringLiteral("5555"), true);
        EVENTUALLY_COMPARE(f.shell->notices.size(), 1);
        QVERIFY(f.shell->notices.first().contains(QStringLiteral("products")));
        QVERIFY(f.shown());
    }

    void receivingNeedsASupplierAndALine()
    {
        DialogFixture f;
        f.open();
        EVENTUALLY_VERIFY(f.shown());
        // Save starts disabled because there is neither a supplier nor a line.
        QVERIFY(!f.saveButton()->isEnabled());
        f.chooseSupplier(QStringLiteral("maju"));
        QCOMPARE(f.child(QStringLiteral("purchaseSupplierInput"))->text(), "PT Maju Jaya");
        QVERIFY(!f.saveButton()->isEnabled());
        f.scan(QStringLiteral("8991"));
        QVERIFY(f.saveButton()->isEnabled());
        // Editing the chosen name away from an exact supplier disables save again.
        QTest::keyClick(f.child(QStringLiteral("purchaseSupplierInput")), Qt::Key_Backspace);
        QVERIFY(!f.saveButton()->isEnabled());
        // Return with nothing more typed picks the supplier again from the edited text, and save
        // comes back.
        f.chooseSupplier(QString());
        QVERIFY(f.saveButton()->isEnabled());
        QCOMPARE(f.saveButton()->text(), "Terima Barang");
    }

    void enterInTheFieldsNeverReceivesAndEscapeCancels()
    {
        DialogFixture f;
        f.open();
        EVENTUALLY_VERIFY(f.shown());
        f.chooseSupplier(QStringLiteral("CV"));
        f.scan(QStringLiteral("8991"));
        QVERIFY(f.saveButton()->isEnabled());
        // Return in each entry field must be consumed there and never reach the dialog's save.
        for (const QString& name : {QStringLiteral("purchaseScan"), QStringLiteral("purchaseSupplierInput"),
                                    QStringLiteral("purchaseProductInput")})
            QTest::keyClick(f.child(name), Qt::Key_Return);
        QTest::keyClick(f.input(QStringLiteral("purchaseNote")), Qt::Key_Return);
        // Lets any queued reaction to those keys run before the test asserts that nothing was
        // stored.
        QCoreApplication::processEvents();
        QVERIFY(f.shown());
        QCOMPARE(f.storedPurchases(), 0);
        // Escape rejects the dialog and ends the coroutine, with nothing stored and no workspace
        // reload.
        QTest::keyClick(f.child(QStringLiteral("purchaseScan")), Qt::Key_Escape);
        EVENTUALLY_VERIFY(*f.done);
        QCOMPARE(f.storedPurchases(), 0);
        QCOMPARE(f.shell->reloads, 0);
    }

    void enterOnOpenSuggestionsOnlyPicks_data()
    {
        QTest::addColumn<bool>("toTheList");
        QTest::newRow("Enter in the field") << false;
        QTest::newRow("Enter on the list, as the keyboard sends it") << true;
    }
    void enterOnOpenSuggestionsOnlyPicks()
    {
        QFETCH(bool, toTheList);
        DialogFixture f;
        f.open();
        EVENTUALLY_VERIFY(f.shown());
        f.chooseSupplier(QStringLiteral("CV"));
        f.scan(QStringLiteral("8991"));
        QVERIFY(f.saveButton()->isEnabled());
        f.saveButton()->setDefault(true);  // were Enter to reach the dialog, it would receive the goods

        QLineEdit* product = f.child(QStringLiteral("purchaseProductInput"));
        product->setFocus();
        product->clear();
        // Of the three product names, only Gula Pasir contains an a, so Down selects it.
        QTest::keyClicks(product, QStringLiteral("a"));
        QWidget* suggestions = f.child<SuggestionField>(QStringLiteral("purchaseProduct"))->suggestionList();
        QVERIFY(suggestions->isVisible());
        // Keys go either to the line edit or to the popup list itself, as a real keyboard sends
        // them while the list is open.
        QTest::keyClick(toTheList ? suggestions : product, Qt::Key_Down);
        QTest::keyClick(toTheList ? suggestions : product, Qt::Key_Return);
        QCOMPARE(product->text(), QStringLiteral("Gula Pasir"));
        QCOMPARE(f.input(QStringLiteral("purchaseCost"))->text(), "500");
        // The pick closes the list and fills in the cost, yet the Return never reaches the default
        // save button.
        QVERIFY(!suggestions->isVisible());
        QVERIFY(f.shown());
        QCOMPARE(f.storedPurchases(), 0);
    }

    void threeLinesShowWithoutScrollingOnA1366By768Screen_data()
    {
        QTest::addColumn<bool>("order");
        QTest::newRow("purchase") << false;
        QTest::newRow("order") << true;
    }
    void threeLinesShowWithoutScrollingOnA1366By768Screen()
    {
        QFETCH(bool, order);
        DialogFixture f;
        // The window is sized before opening, so the dialog lays out for that screen.
        f.window.resize(1366, 768);
        f.open(order ? PurchaseDialogUse::PurchaseOrder : PurchaseDialogUse::DirectPurchase);
        EVENTUALLY_VERIFY(f.shown());
        f.chooseSupplier(QStringLiteral("CV"));
        QLineEdit* product = f.child(QStringLiteral("purchaseProductInput"));
        for (const QString& typed : {QStringLiteral("kopi"), QStringLiteral("gula"), QStringLiteral("teh")}) {
            product->clear();
            QTest::keyClicks(product, typed);
            // Return picks the suggestion for each name, then the add button turns it into a line
            // at the product's cost.
            QTest::keyClick(product, Qt::Key_Return);
            QTest::mouseClick(f.child<QPushButton>(QStringLiteral("purchaseAddLine")), Qt::LeftButton);
        }
        // The new lines show and are laid out by posted events.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

        const QList<QWidget*> lines = f.shown()->findChildren<QWidget*>(QStringLiteral("purchaseLine"));
        QCOMPARE(lines.size(), 3);
        for (QWidget* line : lines)
            QCOMPARE(line->visibleRegion().boundingRect(), line->rect());
        f.saveScreenshot(order ? QStringLiteral("order-dialog-three-lines-1366x768")
                               : QStringLiteral("purchase-dialog-three-lines-1366x768"));
    }

    void aDirectPurchaseIsStoredWithItsPaymentStatus_data()
    {
        QTest::addColumn<QString>("paid");
        QTest::addColumn<qint64>("storedPaid");
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("payable");
        // Two scans of 8991 give Kopi Bubuk 2 × 1000, and Enter on 123 adds Gula Pasir at 500, so
        // the total is 2500. Paying 1.000 leaves 1500 payable.
        QTest::newRow("grouped part") << "1.000" << qint64(1000) << "Sebagian" << qint64(1500);
        QTest::newRow("nothing") << "0" << qint64(0) << "Tempo" << qint64(2500);
        // Paying more than the total stores just the total, marks the purchase paid in full and
        // leaves nothing payable.
        QTest::newRow("more than the total") << "5.000" << qint64(2500) << "Lunas" << qint64(0);
    }

    void aDirectPurchaseIsStoredWithItsPaymentStatus()
    {
        QFETCH(QString, paid);
        QFETCH(qint64, storedPaid);
        QFETCH(QString, status);
        QFETCH(qint64, payable);
        DialogFixture f;
        f.open();
        EVENTUALLY_VERIFY(f.shown());
        f.chooseSupplier(QStringLiteral("CV"));
        f.scan(QStringLiteral("8991"));
        f.scan(QStringLiteral("8991"));
        // The short code needs Enter and is resolved only after the event loop runs, hence the
        // wait for two lines.
        f.scan(QStringLiteral("123"), true);
        EVENTUALLY_COMPARE(f.lineTexts().size(), 2);
        f.input(QStringLiteral("purchasePaid"))->setText(paid);
        // Surrounding spaces are trimmed before the note is stored.
        f.input(QStringLiteral("purchaseNote"))->setText(QStringLiteral("  INV-7  "));
        f.pressSave();
        // A second press while the first is stored records nothing more.
        f.pressSave();
        EVENTUALLY_VERIFY(*f.done);
        const QList<Row> stored =
            f.rows(QStringLiteral("SELECT id, supplier_id, total, paid, status, note FROM "
                                  "purchases"));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().text(QStringLiteral("id")), "PO-1700000000000");
        QCOMPARE(stored.first().text(QStringLiteral("supplier_id")), "SUP-1");
        QCOMPARE(stored.first().integer(QStringLiteral("total")), 2500);
        QCOMPARE(stored.first().integer(QStringLiteral("paid")), storedPaid);
        QCOMPARE(stored.first().text(QStringLiteral("status")), status);
        QCOMPARE(stored.first().text(QStringLiteral("note")), "INV-7");
        // The unpaid part of the total is the sum of amounts in receivables, and it is zero when
        // the purchase is paid in full.
        QCOMPARE(f.count(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM receivables")), payable);
        QCOMPARE(f.shell->notices, QStringList{QStringLiteral("Pembelian tersimpan · stok otomatis bertambah")});
        // A stored purchase reloads the workspace exactly once, and that reload is how
        // purchaseList gains the new row.
        QCOMPARE(f.shell->reloads, 1);
        QCOMPARE(f.workspace->data().purchaseList.size(), 1);
        // Receiving adds the two units of P1 to its stock of 10.
        QCOMPARE(
            f.count(QStringLiteral("SELECT CAST(quantity AS INTEGER) FROM branch_inventory WHERE product_id = 'P1'")),
            12);
    }

    void aRefusedSaveKeepsTheDialogAndItsEntries()
    {
        DialogFixture f;
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        f.open();
        EVENTUALLY_VERIFY(f.shown());
        f.chooseSupplier(QStringLiteral("CV"));
        f.scan(QStringLiteral("8991"));
        // A paid text with decimals is not a whole rupiah amount, so the save is refused before
        // anything is written.
        f.input(QStringLiteral("purchasePaid"))->setText(QStringLiteral("50.00"));
        f.pressSave();
        QCOMPARE(f.shell->notices, QStringList{QStringLiteral("Periksa jumlah dibayar.")});

        // The store refuses the same id again: the notice tells why and nothing is lost.
        f.sql(
            QStringLiteral("INSERT INTO purchases (id, supplier_id, branch_id, date, total, paid, status) VALUES "
                           "('PO-1700000000000', 'SUP-2', 'BRANCH-001', '2023-11-14T00:00:00.000', 1, 1, 'Lunas')"));
        f.input(QStringLiteral("purchasePaid"))->setText(QStringLiteral("0"));
        f.pressSave();
        EVENTUALLY_COMPARE(f.shell->notices.size(), 2);
        QVERIFY(f.shell->notices.last().contains(QStringLiteral("UNIQUE")));
        QVERIFY(f.shown());
        EVENTUALLY_VERIFY(f.saveButton()->isEnabled());
        // Save is enabled again and the line survives the failed write.
        EVENTUALLY_COMPARE(f.lineTexts().size(), 1);
        QCOMPARE(f.child(QStringLiteral("purchaseSupplierInput"))->text(), "CV Sumber Rejeki");
        // No item rows were written, so the failed save left no partial purchase.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM purchase_items")), 0);
        QCOMPARE(f.shell->reloads, 0);
    }

    void theOrderFormStartsWithItsDefaults()
    {
        DialogFixture f;
        f.open(PurchaseDialogUse::PurchaseOrder);
        EVENTUALLY_VERIFY(f.shown());
        // The order's default dates count from the date of this instant.
        const QDate today = QDateTime::fromSecsSinceEpoch(1'700'000'000).date();
        QCOMPARE(f.input(QStringLiteral("orderPaymentTerms"))->text(), "30 hari");
        QCOMPARE(f.child<QPushButton>(QStringLiteral("orderArrival"))->text(),
                 today.addDays(7).toString(QStringLiteral("yyyy-MM-dd")));
        QCOMPARE(f.child<QPushButton>(QStringLiteral("orderDue"))->text(),
                 today.addDays(30).toString(QStringLiteral("yyyy-MM-dd")));
        const QStringList titles{QStringLiteral("Pembelian"), QStringLiteral("Supervisor"),
                                 QStringLiteral("Pemilik / Pejabat Berwenang"), QStringLiteral("PIC Pemasok")};
        for (int i = 0; i < titles.size(); ++i)
            QCOMPARE(f.input(QStringLiteral("signatoryTitle%1").arg(i))->text(), titles.at(i));
        QCOMPARE(f.input(QStringLiteral("signatoryName0"))->text(), "Ayu");
        QCOMPARE(f.saveButton()->text(), "Simpan Draft PO");

        // The due date opens a picker bounded from today to 730 days ahead, starting on the
        // current due date.
        QTest::mouseClick(f.child<QPushButton>(QStringLiteral("orderDue")), Qt::LeftButton);
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("purchaseDateDialog")));
        auto* calendar = f.dialog(QStringLiteral("purchaseDateDialog"))->findChild<QCalendarWidget*>();
        QCOMPARE(calendar->minimumDate(), today);
        QCOMPARE(calendar->maximumDate(), today.addDays(730));
        QCOMPARE(calendar->selectedDate(), today.addDays(30));

        // The order's save is handed on with the entries; the dialog stays while it is not saved.
        f.dialog(QStringLiteral("purchaseDateDialog"))->reject();
        f.chooseSupplier(QStringLiteral("CV"));
        f.scan(QStringLiteral("8991"));
        f.input(QStringLiteral("orderTax"))->setText(QStringLiteral("1.000"));
        f.input(QStringLiteral("orderDiscount"))->setText(QStringLiteral("50"));
        // The last digit goes in as a key press, as a user types it, which makes the discount 500.
        // The total is then 1000 for the line, plus 1000 tax, less 500.
        QTest::keyClick(f.input(QStringLiteral("orderDiscount")), Qt::Key_0);
        QCOMPARE(f.child<QLabel>(QStringLiteral("purchaseTotal"))->text(), "Rp1.500");
        f.pressSave();
        EVENTUALLY_COMPARE(f.savedOrders.size(), 1);
        QCOMPARE(f.savedOrders.first().supplier.id, "SUP-1");
        // Amounts reach the hook as the typed text, grouping dot included.
        QCOMPARE(f.savedOrders.first().tax, "1.000");
        QCOMPARE(f.savedOrders.first().dueDate.date(), today.addDays(30));
        // saveOrder answered false, so the dialog stays open and no purchase row exists.
        QVERIFY(f.shown());
        QCOMPARE(f.storedPurchases(), 0);
    }
};

TESSALY_TEST(PurchaseDialogTest)
#include "purchase_dialog_test.moc"
