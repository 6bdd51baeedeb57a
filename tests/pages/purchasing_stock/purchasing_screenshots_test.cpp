#include "core/app_locale.h"
#include "core/async.h"
#include "pages/purchasing_stock/purchase_card_delegate.h"
#include "pages/purchasing_stock/purchase_dialog.h"
#include "pages/purchasing_stock/purchases_page.h"
#include "purchasing_fixture.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

struct ScreenshotFixture : PurchasingFixture {
    PurchasesPage* page;

    ScreenshotFixture(const QString& language, int width)
    {
        AppLocale::instance().setLanguageCode(language);
        seedShop();
        window.resize(width, 768);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new PurchasesPage(*workspace, *shell);
        layout->addWidget(page);
        QCoreApplication::processEvents();
    }

    void shoot(const QString& name)
    {
        QCoreApplication::processEvents();
        saveScreenshot(QStringLiteral("purchasing-") + name);
    }
    // The dialog once it shows; null when it never does (the test has failed then).
    QDialog* waitFor(const QString& objectName)
    {
        [&] { EVENTUALLY_VERIFY(dialog(objectName)); }();
        return QTest::currentTestFailed() ? nullptr : dialog(objectName);
    }
    void closeAll()
    {
        for (QDialog* shown : window.findChildren<QDialog*>()) {
            if (shown->isVisible())
                shown->reject();
        }
        QCoreApplication::processEvents();
    }
};

}  // namespace

class PurchasingScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
        const QString suffix = QStringLiteral("-%1-%2").arg(language).arg(width);
        QCOMPARE(qobject_cast<PurchaseCardDelegate*>(f.page->view()->itemDelegate())->isCompact(), width < 600);
        f.shoot(QStringLiteral("page") + suffix);

        for (const PurchaseDialogUse use : {PurchaseDialogUse::DirectPurchase, PurchaseDialogUse::PurchaseOrder}) {
            runAction(QStringLiteral("open the purchase dialog"),
                      runPurchaseDialog(*f.workspace, *f.shell, f.page, use));
            QDialog* purchase = f.waitFor(QStringLiteral("purchaseDialog"));
            QVERIFY(purchase);
            auto* supplier = purchase->findChild<QLineEdit*>(QStringLiteral("purchaseSupplierInput"));
            QTest::keyClicks(supplier, QStringLiteral("sumber"));
            QTest::keyClick(supplier, Qt::Key_Return);
            auto* scan = purchase->findChild<QLineEdit*>(QStringLiteral("purchaseScan"));
            QTest::keyClicks(scan, QStringLiteral("8991"));
            QTest::keyClicks(scan, QStringLiteral("8991"));
            QTest::keyClicks(scan, QStringLiteral("8992"));
            QVERIFY(purchase->findChild<QPushButton*>(QStringLiteral("purchaseSave"))->isEnabled());
            f.shoot((use == PurchaseDialogUse::PurchaseOrder ? QStringLiteral("order") : QStringLiteral("purchase")) +
                    suffix);
            f.closeAll();
        }

        const QRect first = f.page->view()->visualRect(f.page->view()->model()->index(0, 0));
        QTest::mouseClick(f.page->view()->viewport(), Qt::LeftButton, {}, first.topLeft() + QPoint(60, 20));
        QDialog* detail = f.waitFor(QStringLiteral("purchaseDetail"));
        QVERIFY(detail);
        f.shoot(QStringLiteral("detail") + suffix);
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
};

TESSALY_TEST(PurchasingScreenshotsTest)
#include "purchasing_screenshots_test.moc"
