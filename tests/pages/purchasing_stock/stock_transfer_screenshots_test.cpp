#include "core/app_locale.h"
#include "pages/purchasing_stock/inventory_variances.h"
#include "pages/purchasing_stock/stock_count_sheet_printing.h"
#include "pages/purchasing_stock/stock_transfer_list_view.h"
#include "pages/purchasing_stock/stock_transfers.h"
#include "stock_transfer_fixture.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

const QByteArray kShownTransfers =
    R"([{"id":"TRF-1001","status":"REQUESTED","from_branch_id":"BRANCH-001","to_branch_id":"BRANCH-002",)"
    R"("product_id":"P1","quantity":12,"note":"Stok untuk pameran akhir pekan"},)"
    R"({"id":"TRF-1002","status":"IN_TRANSIT","from_branch_id":"BRANCH-002","to_branch_id":"BRANCH-001",)"
    R"("product_id":"P2","quantity":5.5,"dispatched_quantity":5.5,"received_quantity":2},)"
    R"({"id":"TRF-1003","status":"APPROVED","from_branch_id":"BRANCH-001","to_branch_id":"BRANCH-002",)"
    R"("product_id":"P1","quantity":3},)"
    R"({"id":"TRF-1004","status":"RECEIVED","from_branch_id":"BRANCH-002","to_branch_id":"BRANCH-001",)"
    R"("product_id":"P2","quantity":4,"dispatched_quantity":4,"received_quantity":3.5,"variance_quantity":0.5,)"
    R"("note":"Kiriman mingguan"}])";

struct TransferScreens : TransferFixture {
    QString suffix;

    TransferScreens(const QString& language, int width)
    {
        AppLocale::instance().setLanguageCode(language);
        suffix = QStringLiteral("-%1-%2").arg(language).arg(width);
        window.resize(width, 768);
    }
    void shoot(const QString& name)
    {
        QCoreApplication::processEvents();
        saveScreenshot(QStringLiteral("transfer-") + name + suffix);
    }
    void closeShown(const QString& objectName)
    {
        QTest::keyClick(dialog(objectName), Qt::Key_Escape);
        EVENTUALLY_VERIFY(!dialog(objectName));
    }
};

}  // namespace

class StockTransferScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QApplication::setDoubleClickInterval(0); }

    void screens_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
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
        f.server.script("GET", kBranchTransfers, FakeAnswer::json(200, kShownTransfers));
        f.start(showStockTransfers(*f.workspace, *f.shell, &f.window));
        StockActionListView* list =
            f.shownList(QStringLiteral("stockTransferDialog"), QStringLiteral("stockTransferList"));
        QCOMPARE(list->rowCount(), 4);
        f.shoot(QStringLiteral("list"));
        QVERIFY(list->pressButton(1, QStringLiteral("receive")));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("stockTransferReceiptDialog")));
        f.shoot(QStringLiteral("receipt"));
        f.closeShown(QStringLiteral("stockTransferReceiptDialog"));
        EVENTUALLY_COMPARE(f.server.requestsTo(kBranchTransfers).size(), 2);
        f.closeShown(QStringLiteral("stockTransferDialog"));
        EVENTUALLY_VERIFY(*f.done);

        f.start(stockTransferDialog(*f.workspace, *f.shell, &f.window));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("stockTransferRequestDialog")));
        QLineEdit* product =
            f.input(f.dialog(QStringLiteral("stockTransferRequestDialog")), QStringLiteral("stockTransferProduct"));
        QTest::keyClicks(product, QStringLiteral("ko"));
        f.shoot(QStringLiteral("request"));
        f.closeShown(QStringLiteral("stockTransferRequestDialog"));
        EVENTUALLY_VERIFY(*f.done);

        f.server.script("GET", kBranchVariances,
                        FakeAnswer::json(200, R"([{"id":"V1","branch_id":"BRANCH-001","product_name":"Kopi Bubuk",)"
                                              R"("product_id":"P1","difference":-2,"sale_id":"SALE-88",)"
                                              R"("reason":"Stok minus saat penjualan"}])"));
        f.start(showInventoryVariances(*f.workspace, *f.shell, &f.window));
        f.shownList(QStringLiteral("inventoryVarianceDialog"), QStringLiteral("inventoryVarianceList"));
        f.shoot(QStringLiteral("variances"));
        f.closeShown(QStringLiteral("inventoryVarianceDialog"));
        EVENTUALLY_VERIFY(*f.done);

        f.start(printStockCountSheet(*f.workspace, *f.shell, &f.window));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("stockCountSheetDialog")));
        f.shoot(QStringLiteral("sheet-options"));
        f.closeShown(QStringLiteral("stockCountSheetDialog"));
        EVENTUALLY_VERIFY(*f.done);
    }
};

TESSALY_TEST(StockTransferScreenshotsTest)

#include "stock_transfer_screenshots_test.moc"
