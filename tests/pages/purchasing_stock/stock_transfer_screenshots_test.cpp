/*
 * Drives the stock transfer and inventory variance dialogs once per language and window width,
 * saving a picture at each dialog for a person to look at. Each data row builds a TransferScreens
 * fixture that sets the app language and window size before any page starts. The fake server's GET
 * answers are scripted before each page task starts, because the page asks for them as soon as it
 * starts. The steps run in a fixed order: each dialog is closed with its own button, and endRun
 * must see the task finish before the next start. The last check expects that no run raised a
 * notice.
 */
#include "core/app_locale.h"
#include "pages/purchasing_stock/inventory_variances.h"
#include "pages/purchasing_stock/stock_transfer_list_view.h"
#include "pages/purchasing_stock/stock_transfers.h"
#include "stock_transfer_fixture.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Four transfers, one in each of four statuses, all touching BRANCH-001, with one fractional
// quantity and two notes; the test expects all four as rows.
const QByteArray kShownTransfers =
    R"([{"id":"TRF-1001","status":"REQUESTED","from_branch_id":"BRANCH-001","to_branch_id":"BRANCH-002",)"
    R"("product_id":"P1","quantity":12,"note":"Stok untuk pameran akhir pekan di cabang dua"},)"
    R"({"id":"TRF-1002","status":"IN_TRANSIT","from_branch_id":"BRANCH-002","to_branch_id":"BRANCH-001",)"
    R"("product_id":"P2","quantity":5.5,"dispatched_quantity":5.5,"received_quantity":2},)"
    R"({"id":"TRF-1003","status":"APPROVED","from_branch_id":"BRANCH-001","to_branch_id":"BRANCH-002",)"
    R"("product_id":"P1","quantity":3},)"
    R"({"id":"TRF-1004","status":"RECEIVED","from_branch_id":"BRANCH-002","to_branch_id":"BRANCH-001",)"
    R"("product_id":"P2","quantity":4,"dispatched_quantity":4,"received_quantity":3.5,"variance_quantity":0.5,)"
    R"("note":"Kiriman mingguan"}])";

// Two open variances of the active branch, one with a product name and one with only a product id;
// the test expects both as rows.
const QByteArray kShownVariances =
    R"([{"id":"V1","branch_id":"BRANCH-001","product_name":"Kopi Bubuk","product_id":"P1","difference":-2,)"
    R"("sale_id":"SALE-88","reason":"Stok minus saat penjualan"},)"
    R"({"id":"V2","branch_id":"BRANCH-001","product_id":"P2","difference":0.5,"sale_id":"SALE-91",)"
    R"("reason":"Timbangan berbeda dengan catatan sistem pada penerimaan barang"}])";

// TransferFixture with the language, window size and file-name suffix of one data row.
struct TransferScreens : TransferFixture {
    QString suffix;

    // For example, language "en" and width 560 give the suffix "-en-560", so shoot("list") saves
    // "transfer-list-en-560".
    TransferScreens(const QString& language, int width)
    {
        AppLocale::instance().setLanguageCode(language);
        suffix = QStringLiteral("-%1-%2").arg(language).arg(width);
        window.resize(width, 768);
    }

    void shoot(const QString& name)
    {
        // Runs pending events first, so the picture shows what the last key clicks and text
        // changes produced.
        QCoreApplication::processEvents();
        saveScreenshot(QStringLiteral("transfer-") + name + suffix);
    }

    bool anyDialogShown() const
    {
        // findChildren searches the whole widget tree under the window, so nested dialogs count as
        // well; a hidden dialog that still exists does not count.
        for (const QDialog* shown : window.findChildren<QDialog*>()) {
            if (shown->isVisible())
                return true;
        }
        return false;
    }

    // Closes the dialog with its own button; the waits end on the dialog going and on the run that showed it ending.
    void closeWith(const QString& dialogName, const QString& buttonName)
    {
        // Waits until no dialog of that name is found any more.
        press(dialog(dialogName), buttonName);
        EVENTUALLY_VERIFY(!dialog(dialogName));
    }
    void endRun()
    {
        // Waits first for the started task's done flag, then for every dialog under the window to
        // be hidden, so the next start begins from a window with no dialog.
        EVENTUALLY_VERIFY(*done);
        EVENTUALLY_VERIFY(!anyDialogShown());
    }
};

}  // namespace

// Pictures of the transfer and variance dialogs for a person to look at, Indonesian and English, wide and narrow;
// the assertions check that each dialog showed and that every run ended.
class StockTransferScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A zero interval keeps two quick presses on the same widget from being read as a double
    // click.
    void init() { QApplication::setDoubleClickInterval(0); }

    void screens_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        // Four rows, Indonesian and English, each at a wide and a narrow width.
        QTest::newRow("id-wide") << "id" << 1366;
        QTest::newRow("en-wide") << "en" << 1366;
        QTest::newRow("id-narrow") << "id" << 560;
        QTest::newRow("en-narrow") << "en" << 560;
    }

    void screens()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        TransferScreens f(language, width);
        f.start(stockTransferDialog(*f.workspace, *f.shell, &f.window));
        QDialog* request = nullptr;
        // The assignment inside the wait keeps the found dialog for the typing below.
        EVENTUALLY_VERIFY((request = f.dialog(QStringLiteral("stockTransferRequestDialog"))));
        // Typing "ko" into the product field, so the picture shows the field with that text.
        QTest::keyClicks(f.input(request, QStringLiteral("stockTransferProduct")), QStringLiteral("ko"));
        f.shoot(QStringLiteral("request"));
        f.closeWith(QStringLiteral("stockTransferRequestDialog"), QStringLiteral("cancelButton"));
        f.endRun();

        f.server.script("GET", kBranchVariances, FakeAnswer::json(200, kShownVariances));
        f.start(showInventoryVariances(*f.workspace, *f.shell, &f.window));
        StockActionListView* variances =
            f.shownList(QStringLiteral("inventoryVarianceDialog"), QStringLiteral("inventoryVarianceList"));
        QVERIFY(variances);
        QCOMPARE(variances->rowCount(), 2);
        f.shoot(QStringLiteral("variances"));
        // pressButton returns false when the row has no button with that key, or the button cannot
        // be pressed.
        QVERIFY(variances->pressButton(0, QStringLiteral("resolve")));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("inventoryVarianceResolveDialog")));
        f.shoot(QStringLiteral("resolve"));
        f.closeWith(QStringLiteral("inventoryVarianceResolveDialog"), QStringLiteral("cancelButton"));
        // The resolve dialog is closed before the variance list, which opened it.
        f.closeWith(QStringLiteral("inventoryVarianceDialog"), QStringLiteral("closeButton"));
        f.endRun();
        f.server.script("GET", kBranchTransfers, FakeAnswer::json(200, kShownTransfers));
        f.start(showStockTransfers(*f.workspace, *f.shell, &f.window));
        StockActionListView* list =
            f.shownList(QStringLiteral("stockTransferDialog"), QStringLiteral("stockTransferList"));
        QVERIFY(list);
        QCOMPARE(list->rowCount(), 4);
        // Rows fit the dialog at any width: nothing scrolls sideways.
        EVENTUALLY_COMPARE(list->horizontalScrollBar()->maximum(), 0);
        f.shoot(QStringLiteral("list"));

        QVERIFY(list->pressButton(0, QStringLiteral("reject")));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("stockTransferRejectDialog")));
        f.shoot(QStringLiteral("reject"));
        f.closeWith(QStringLiteral("stockTransferRejectDialog"), QStringLiteral("cancelButton"));

        // Row 1 is TRF-1002, the IN_TRANSIT transfer, which the test expects to offer a receive
        // button.
        QVERIFY(list->pressButton(1, QStringLiteral("receive")));
        QDialog* receipt = nullptr;
        EVENTUALLY_VERIFY((receipt = f.dialog(QStringLiteral("stockTransferReceiptDialog"))));
        // The note field holds its QPlainTextEdit as a child, so the text is set on that inner
        // editor.
        receipt->findChild<QWidget*>(QStringLiteral("stockTransferReceiptNote"))
            ->findChild<QPlainTextEdit*>()
            ->setPlainText(QStringLiteral("Satu karung sobek di jalan"));
        f.shoot(QStringLiteral("receipt"));
        f.closeWith(QStringLiteral("stockTransferReceiptDialog"), QStringLiteral("cancelButton"));
        // A closed receipt loads the window's lists and this list again.
        EVENTUALLY_COMPARE(f.server.requestsTo(kBranchTransfers).size(), 2);
        // The reloaded list is looked up again before its dialog is closed.
        QVERIFY(f.shownList(QStringLiteral("stockTransferDialog"), QStringLiteral("stockTransferList")));
        f.closeWith(QStringLiteral("stockTransferDialog"), QStringLiteral("closeButton"));
        f.endRun();

        // None of the runs above may have raised a notice, including the cancelled receipt.
        QVERIFY(f.shell->notices.isEmpty());
    }
};

// Registers the test class with the project's test runner.
TESSALY_TEST(StockTransferScreenshotsTest)

#include "stock_transfer_screenshots_test.moc"
