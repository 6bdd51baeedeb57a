/*
 * Drives the selling page through a SellingFixture and saves PNG screenshots of it in Indonesian
 * and English. The shots cover several window sizes, the cart bar closed and open, and the
 * quantity and product dialogs. stock() scripts the promotions answer and adds four products.
 * grabWithDialog paints a dialog over the window picture. Each test builds fresh fixtures and sets
 * the language on AppLocale only after the fixture exists, then opens the page.
 * theTilesAndTheScanField runs only when TESSALY_SCREENSHOTS is set.
 */
#include "pages/selling/pos_page.h"

#include "selling_fixture.h"

#include "core/app_locale.h"
#include "pages/selling/cart_actions.h"
#include "pages/selling/product_dialog.h"
#include "support/await_task.h"
#include "support/event_wait.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/form_field.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <optional>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

void stock(SellingFixture& f)
{
    // The promotions endpoint answers with kBuy2Get1; thePageAtItsWidths later waits for the
    // cart's promotion hint built from it.
    f.server.script("GET", QStringLiteral("/api/v1/commercial/promotions"), FakeAnswer::json(200, kBuy2Get1));
    // The four products differ on purpose: one has a barcode, one has a fractional stock in kg,
    // one has zero stock, and they span three categories.
    f.addProduct(QStringLiteral("P1"), QStringLiteral("Teh Botol Sosro 350 ml"), 5000, 24, QStringLiteral("8991001"),
                 QStringLiteral("pcs"), QStringLiteral("Minuman"));
    f.addProduct(QStringLiteral("P2"), QStringLiteral("Beras Pandan Wangi Premium 5 kg"), 78000, 2.5, {},
                 QStringLiteral("kg"), QStringLiteral("Sembako"));
    f.addProduct(QStringLiteral("P3"), QStringLiteral("Kopi Kapal Api Special Mix"), 1500, 0, {}, QStringLiteral("pcs"),
                 QStringLiteral("Minuman"));
    f.addProduct(QStringLiteral("P4"), QStringLiteral("Sabun Lifebuoy 75 g"), 4500, 40, {}, QStringLiteral("pcs"),
                 QStringLiteral("Kebersihan"));
}

// Looks up the shown QDialog child of the fixture window by object name.
QDialog* shownDialog(SellingFixture& f, const QString& name)
{
    return shownChild<QDialog>(f.window.get(), name);
}

void grabWithDialog(SellingFixture& f, QDialog* dialog, const QString& name)
{
    // Flushes pending layout requests so the grab uses the geometry the last changes asked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QPixmap picture = f.window->grab();
    QPainter painter(&picture);
    // window->grab() renders only the window itself, so the dialog's own grab is painted over its
    // top-left corner, at (0, 0) rather than at the dialog's screen position.
    painter.drawPixmap(0, 0, dialog->grab());
    painter.end();
    // Files go to a screenshots folder beside the test executable; mkpath creates it when missing,
    // and a file with the same name is overwritten.
    QDir folder(QCoreApplication::applicationDirPath());
    folder.mkpath(QStringLiteral("screenshots"));
    picture.save(folder.filePath(QStringLiteral("screenshots/") + name + QStringLiteral(".png")));
}

}  // namespace

class PosScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The same two language rows also feed theTilesAndTheScanField through its _data slot.
    void thePageAtItsWidths_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("id") << "id";
        QTest::newRow("en") << "en";
    }

    void thePageAtItsWidths()
    {
        QFETCH(QString, language);
        {
            // The empty fixture lives in its own scope, so it is destroyed before the stocked
            // fixture is built.
            SellingFixture empty;
            AppLocale::instance().setLanguageCode(language);
            empty.openPage(1366);
            saveSellingScreenshot(empty.window.get(), QStringLiteral("pos-empty-") + language);
        }
        SellingFixture f(QStringLiteral("Pemilik"), true);
        AppLocale::instance().setLanguageCode(language);
        stock(f);
        f.openPage(1366);
        const Product tea = f.workspace->data().productList.at(3);
        // Adds the same product twice so the cart holds enough of it for the promotion hint to
        // appear.
        f.page->cartActions().addToCart(tea);
        f.page->cartActions().addToCart(tea);
        EVENTUALLY_VERIFY(f.child<QPushButton>(QStringLiteral("cartPromotionHint")));
        saveSellingScreenshot(f.window.get(), QStringLiteral("pos-1366-") + language);
        // 960 and 959 sit on either side of the narrow-layout threshold: the page must stay wide
        // at 960 and turn narrow at 959; processEvents lets the resize reach the layout before
        // isNarrow is read.
        f.window->resize(960, 720);
        QCoreApplication::processEvents();
        QVERIFY(!f.page->isNarrow());
        saveSellingScreenshot(f.window.get(), QStringLiteral("pos-960-") + language);
        f.window->resize(959, 720);
        QCoreApplication::processEvents();
        QVERIFY(f.page->isNarrow());
        saveSellingScreenshot(f.window.get(), QStringLiteral("pos-959-closed-") + language);
        // In the narrow layout the cart is behind the cartBar button; clicking it gives the "open"
        // shot.
        QTest::mouseClick(f.child<QPushButton>(QStringLiteral("cartBar")), Qt::LeftButton);
        QCoreApplication::processEvents();
        saveSellingScreenshot(f.window.get(), QStringLiteral("pos-959-open-") + language);
    }

    // The till as it opens (the scan field with the focus) and its tiles at the widths people use; only when
    // TESSALY_SCREENSHOTS is set.
    void theTilesAndTheScanField_data() { thePageAtItsWidths_data(); }

    void theTilesAndTheScanField()
    {
        if (qEnvironmentVariableIsEmpty("TESSALY_SCREENSHOTS"))
            QSKIP("TESSALY_SCREENSHOTS not set");
        QFETCH(QString, language);
        // Every size gets a fresh fixture, so each capture starts from a page that has just
        // opened.
        for (const QSize size : {QSize(540, 900), QSize(800, 768), QSize(1366, 768), QSize(1920, 1080)}) {
            SellingFixture f;
            AppLocale::instance().setLanguageCode(language);
            stock(f);
            // Eight more products, P5 to P12 with stock equal to their number, bring the catalogue
            // to twelve tiles.
            for (int i = 5; i <= 12; ++i) {
                f.addProduct(QStringLiteral("P%1").arg(i), QStringLiteral("Mie Instan Goreng Rasa Ayam %1").arg(i),
                             3500, i, {}, QStringLiteral("pcs"), QStringLiteral("Makanan"));
            }
            f.openPage(size.width(), size.height());
            // Opening the page must leave the keyboard focus on the scan field, posSearch.
            QVERIFY(f.window->focusWidget() == f.child<QWidget>(QStringLiteral("posSearch")));
            saveSellingScreenshot(f.window.get(), QStringLiteral("pos-tiles-%1-%2").arg(size.width()).arg(language));
        }
    }

    void theDialogs()
    {
        SellingFixture f;
        stock(f);
        f.openPage(1366);
        f.page->cartActions().addToCart(f.workspace->data().productList.at(0));
        QTest::mouseClick(f.child<QPushButton>(QStringLiteral("cartQuantity")), Qt::LeftButton);
        // QPointer turns null if the dialog is deleted, so the check after Escape holds whether
        // the dialog closes by hiding or by deletion.
        QPointer<QDialog> quantity = shownDialog(f, QStringLiteral("quantityDialog"));
        grabWithDialog(f, quantity, QStringLiteral("pos-quantity-dialog"));
        QTest::keyClick(quantity, Qt::Key_Escape);
        EVENTUALLY_VERIFY(!quantity || !quantity->isVisible());

        // With realFormWindow set, the product form is expected as a shown formDialog child of
        // this window, where shownDialog can find and grab it.
        f.actions->realFormWindow = f.window.get();
        auto adding = runProductDialog(*f.workspace, *f.actions, std::nullopt);
        QPointer<QDialog> form = shownDialog(f, QStringLiteral("formDialog"));
        grabWithDialog(f, form, QStringLiteral("product-dialog-new"));
        // SKU P1 already belongs to a stocked product, so saving is refused and formMessage
        // becomes visible for the "refused" shot.
        for (FormField* field : form->findChildren<FormField*>()) {
            if (field->objectName() == QStringLiteral("productSku"))
                field->setText(QStringLiteral("P1"));
        }
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("formSave")), Qt::LeftButton);
        EVENTUALLY_VERIFY(form->findChild<QLabel*>(QStringLiteral("formMessage"))->isVisible());
        grabWithDialog(f, form, QStringLiteral("product-dialog-refused"));
        QTest::keyClick(form, Qt::Key_Escape);
        // Escape cancels the form, so the adding task yields no product.
        QCOMPARE(awaitTask(std::move(adding)), std::nullopt);

        // Passing an existing product opens the same dialog in edit mode.
        auto editing = runProductDialog(*f.workspace, *f.actions, f.workspace->data().productList.at(0));
        form = shownDialog(f, QStringLiteral("formDialog"));
        grabWithDialog(f, form, QStringLiteral("product-dialog-edit"));
        QTest::keyClick(form, Qt::Key_Escape);
        QCOMPARE(awaitTask(std::move(editing)), std::nullopt);
    }
};

TESSALY_TEST(PosScreenshotsTest)
#include "pos_screenshots_test.moc"
