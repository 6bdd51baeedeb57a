/*
 * Drives the purchases page through its main screens in two languages at a wide and a narrow
 * width, and saves a screenshot of each state. ScreenshotFixture extends PurchasingFixture: it
 * sets the language, seeds the shop, sizes the window and fills it with a PurchasesPage. Each test
 * step opens a dialog, waits for it by object name, fills it if needed and shoots it. closeAll
 * rejects the visible dialogs before the next step. orderScreens also seeds local purchase-order
 * drafts, switches server reachability and scripts fake server answers for a shared order's
 * preview.
 */
#include "core/app_locale.h"
#include "core/async.h"
#include "data/database/purchase_draft_store.h"
#include "pages/purchasing_stock/purchase_card_delegate.h"
#include "pages/purchasing_stock/purchase_dialog.h"
#include "pages/purchasing_stock/purchase_order_documents.h"
#include "pages/purchasing_stock/purchases_page.h"
#include "purchasing_fixture.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <nlohmann/json.hpp>

#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Built once per data row, so each language and width combination starts from a freshly seeded
// shop and window.
struct ScreenshotFixture : PurchasingFixture {
    PurchasesPage* page;

    // The role is always "admin". onServer is passed on to PurchasingFixture; only orderScreens
    // sets it, because only that test scripts the fake server.
    ScreenshotFixture(const QString& language, int width, bool onServer = false)
        : PurchasingFixture(QStringLiteral("admin"), onServer)
    {
        // The language is set before the shop is seeded and the page is created.
        AppLocale::instance().setLanguageCode(language);
        seedShop();
        // Only the width varies between rows; the height is fixed at 768.
        window.resize(width, 768);
        // The layout has zero margins, so the page fills the whole window that the screenshot
        // captures.
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new PurchasesPage(*workspace, *shell);
        layout->addWidget(page);
        // Lets pending layout and show events run before the first check or shot.
        QCoreApplication::processEvents();
    }

    // Flushes events so the last change is painted, then saves under a "purchasing-" prefix; for
    // example, "page" with suffix "-id-1366" becomes "purchasing-page-id-1366".
    void shoot(const QString& name)
    {
        QCoreApplication::processEvents();
        saveScreenshot(QStringLiteral("purchasing-") + name);
    }
    // The dialog once it shows; null when it never does (the test has failed then).
    QDialog* waitFor(const QString& objectName)
    {
        // The check runs inside a lambda, so a failing check ends only the lambda and waitFor
        // still reaches its own return; currentTestFailed then tells the caller to stop.
        [&] { EVENTUALLY_VERIFY(dialog(objectName)); }();
        return QTest::currentTestFailed() ? nullptr : dialog(objectName);
    }
    void closeAll()
    {
        // Only dialogs under the fixture window that are visible are rejected; hidden ones are
        // left alone.
        for (QDialog* shown : window.findChildren<QDialog*>()) {
            if (shown->isVisible())
                shown->reject();
        }
        // Lets the rejections finish closing before the caller moves on.
        QCoreApplication::processEvents();
    }
    // Drafts in each state: PO-3 pending with a limit, PO-2 sent, PO-1 archived.
    void addDrafts()
    {
        PurchaseDraftStore drafts(database);
        // Saves three drafts in the order PO-1, PO-2, PO-3, each with one item of quantity 2 at a
        // unit cost of 1250 from supplier SUP-1.
        for (const char* id : {"PO-1", "PO-2", "PO-3"}) {
            // Only PO-3 gets an approval limit (5000000); the other two carry a JSON null, which
            // gives the drafts dialog one draft to fix.
            const Json payload{
                {"id", id},
                {"supplierId", "SUP-1"},
                {"approvalLimit", QByteArray(id) == "PO-3" ? Json(5000000) : Json(nullptr)},
                {"items", Json::array({Json{{"productId", "P1"}, {"quantity", 2.0}, {"unitCost", 1250}}})}};
            awaitTask(drafts.saveLocalPurchaseOrderDraft(QStringLiteral("USR-001"), QString::fromLatin1(id), payload));
            // Advances the fake clock by a second after each save, so the three saves happen one
            // second apart.
            clock.advance(std::chrono::seconds(1));
        }
        // PO-2 is marked sent through the store, while PO-1 is archived by writing its status
        // straight into the drafts table.
        awaitTask(drafts.markLocalPurchaseOrderDraftSent(QStringLiteral("PO-2")));
        sql(QStringLiteral("UPDATE local_purchase_order_drafts SET status = 'ARCHIVED' WHERE id = 'PO-1'"));
    }
    void setReachable(bool reachable)
    {
        // Flips serverReachable through the workspace update and then flushes events, so widgets
        // watching the workspace can redraw before the next check.
        workspace->update([reachable](WorkspaceData& data) { data.serverReachable = reachable; });
        QCoreApplication::processEvents();
    }
};

}  // namespace

class PurchasingScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Two languages times two widths gives four rows. The narrow width, 560, falls below the 600
    // compact threshold checked in screens.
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
        ScreenshotFixture f(language, width);
        // For example, "id" and 1366 give "-id-1366", which is appended to every shot name in the
        // row.
        const QString suffix = QStringLiteral("-%1-%2").arg(language).arg(width);
        // The card delegate must be compact exactly when the width is under 600: true for 560 and
        // false for 1366.
        QCOMPARE(qobject_cast<PurchaseCardDelegate*>(f.page->view()->itemDelegate())->isCompact(), width < 600);
        f.shoot(QStringLiteral("page") + suffix);

        // The same input goes through both dialog uses; only the shot name changes, to "purchase"
        // or "order".
        for (const PurchaseDialogUse use : {PurchaseDialogUse::DirectPurchase, PurchaseDialogUse::PurchaseOrder}) {
            runAction(QStringLiteral("open the purchase dialog"),
                      runPurchaseDialog(*f.workspace, *f.shell, f.page, use));
            QDialog* purchase = f.waitFor(QStringLiteral("purchaseDialog"));
            QVERIFY(purchase);
            auto* supplier = purchase->findChild<QLineEdit*>(QStringLiteral("purchaseSupplierInput"));
            // Types into the supplier field and presses Return, which picks the supplier before
            // any items are scanned.
            QTest::keyClicks(supplier, QStringLiteral("sumber"));
            QTest::keyClick(supplier, Qt::Key_Return);
            auto* scan = purchase->findChild<QLineEdit*>(QStringLiteral("purchaseScan"));
            // Scans three codes, two of them the same, before checking that Save is enabled.
            QTest::keyClicks(scan, QStringLiteral("8991"));
            QTest::keyClicks(scan, QStringLiteral("8991"));
            QTest::keyClicks(scan, QStringLiteral("8992"));
            // The shot is taken only once Save is enabled, so it shows a complete entry.
            QVERIFY(purchase->findChild<QPushButton*>(QStringLiteral("purchaseSave"))->isEnabled());
            f.shoot((use == PurchaseDialogUse::PurchaseOrder ? QStringLiteral("order") : QStringLiteral("purchase")) +
                    suffix);
            // Rejects the dialog, so the next use starts with no purchase dialog showing.
            f.closeAll();
        }

        // Clicks 60 by 20 pixels inside the first row's rectangle, which is within the card rather
        // than on its edge, to open the purchase detail.
        const QRect first = f.page->view()->visualRect(f.page->view()->model()->index(0, 0));
        QTest::mouseClick(f.page->view()->viewport(), Qt::LeftButton, {}, first.topLeft() + QPoint(60, 20));
        QDialog* detail = f.waitFor(QStringLiteral("purchaseDetail"));
        QVERIFY(detail);
        f.shoot(QStringLiteral("detail") + suffix);
        // Goes from the detail to the return dialog, then through the first line's button to the
        // return entry, shooting each one.
        QTest::mouseClick(detail->findChild<QPushButton*>(QStringLiteral("purchaseDetailReturn")), Qt::LeftButton);
        QDialog* returns = f.waitFor(QStringLiteral("purchaseReturn"));
        QVERIFY(returns);
        f.shoot(QStringLiteral("return") + suffix);
        QTest::mouseClick(returns->findChildren<QPushButton*>(QStringLiteral("purchaseReturnLineButton")).first(),
                          Qt::LeftButton);
        QVERIFY(f.waitFor(QStringLiteral("purchaseReturnEntry")));
        f.shoot(QStringLiteral("return-entry") + suffix);
        f.closeAll();
    }

    // Reuses the same four language and width rows.
    void orderScreens_data() { screens_data(); }

    // The local drafts offline and online, the limit dialog, the archive question and a server order's preview.
    void orderScreens()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        // Runs with the fake server, which is scripted later for the order preview.
        ScreenshotFixture f(language, width, true);
        const QString suffix = QStringLiteral("-%1-%2").arg(language).arg(width);
        f.addDrafts();
        // With the server unreachable, the drafts dialog must list all three drafts, the archived
        // one included, before the offline shot.
        f.setReachable(false);
        QTest::mouseClick(f.page->findChild<QPushButton*>(QStringLiteral("localPurchaseOrderDrafts")), Qt::LeftButton);
        QDialog* drafts = f.waitFor(QStringLiteral("localDraftsDialog"));
        QVERIFY(drafts);
        EVENTUALLY_COMPARE(drafts->findChildren<QWidget*>(QStringLiteral("localDraftRow")).size(), 3);
        f.shoot(QStringLiteral("drafts-offline") + suffix);
        f.setReachable(true);
        // Once the server is reachable again, a send button must appear before the online shot.
        EVENTUALLY_VERIFY(drafts->findChild<QPushButton*>(QStringLiteral("draftSend")));
        f.shoot(QStringLiteral("drafts") + suffix);

        // findChild returns the first draftFixLimit button, which opens the limit dialog.
        QTest::mouseClick(drafts->findChild<QPushButton*>(QStringLiteral("draftFixLimit")), Qt::LeftButton);
        QDialog* limit = f.waitFor(QStringLiteral("draftLimitDialog"));
        QVERIFY(limit);
        f.shoot(QStringLiteral("draft-limit") + suffix);
        // Escape cancels; Enter presses only the enabled main button.
        QTest::keyClick(limit, Qt::Key_Escape);
        // Waits until the limit dialog is gone, so it is not caught in the archive shot.
        EVENTUALLY_VERIFY(!f.dialog(QStringLiteral("draftLimitDialog")));

        // The archive button is awaited until it both exists and is enabled, since clicking a
        // disabled button would open no question.
        EVENTUALLY_VERIFY(drafts->findChild<QPushButton*>(QStringLiteral("draftArchive")) &&
                          drafts->findChild<QPushButton*>(QStringLiteral("draftArchive"))->isEnabled());
        QTest::mouseClick(drafts->findChild<QPushButton*>(QStringLiteral("draftArchive")), Qt::LeftButton);
        QDialog* question = f.waitFor(QStringLiteral("archiveDraftQuestion"));
        QVERIFY(question);
        f.shoot(QStringLiteral("draft-archive") + suffix);
        f.closeAll();
        // A second pass rejects any dialog still visible after the first pass and its events.
        f.closeAll();

        const QString orders = QStringLiteral("/api/v1/purchasing/purchase-orders");
        // Scripts PO-7's items (quantity 3 at 1250) and an empty order list, the two GET requests
        // the preview can make.
        f.server.script("GET", orders + QStringLiteral("/PO-7/items"),
                        FakeAnswer::json(200, R"([{"product_id":"P1","quantity":3,"unit_cost":1250}])"));
        f.server.script("GET", orders, FakeAnswer::json(200, "[]"));
        // Shares an APPROVED order PO-7 from SUP-1 through the page's context, then waits for its
        // preview dialog.
        runAction(QStringLiteral("share an order"),
                  sharePurchaseOrder(SellingContext{f.workspace.get(), f.shell.get(), f.page},
                                     Json::parse(R"({"id":"PO-7","status":"APPROVED","supplier_id":"SUP-1"})"), false));
        QVERIFY(f.waitFor(QStringLiteral("purchaseOrderPreview")));
        f.shoot(QStringLiteral("order-preview") + suffix);
        f.closeAll();
    }
};

TESSALY_TEST(PurchasingScreenshotsTest)
#include "purchasing_screenshots_test.moc"
