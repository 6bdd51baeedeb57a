/*
 * Saves PNG pictures of the products page, its details dialog and its more menu, in both the "id"
 * and "en" languages, for a person to look over. Nothing is compared. Every test is skipped unless
 * TESSALY_SCREENSHOTS is set. Files go into a screenshots folder beside the test binary, named
 * product-<what>-<width or role>-<language>.png.
 */
#include "core/app_locale.h"
#include "core/async.h"
#include "pages/master_data/product_details.h"
#include "pages/master_data/product_page.h"
#include "product_page_fixture.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "support/window_picture.h"

#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

void saveProductShot(const QPixmap& picture, const QString& name)
{
    // mkpath creates the folder when it is missing. The file format follows the .png suffix.
    QDir folder(QCoreApplication::applicationDirPath());
    folder.mkpath(QStringLiteral("screenshots"));
    picture.save(folder.filePath(QStringLiteral("screenshots/product-") + name + QStringLiteral(".png")));
}

QList<Product> shopProducts()
{
    QList<Product> products;
    const QStringList names{"Kopi Kapal Api Special Mix 25 g", "Teh Botol Sosro 450 ml",   "Indomie Goreng Rendang",
                            "Beras Pandan Wangi Premium 5 kg", "Aqua Botol 600 ml",        "Gula Pasir Gulaku 1 kg",
                            "Minyak Goreng Bimoli 2 L",        "Sabun Lifebuoy Merah 85 g"};
    // The eighth product has an empty category. With a minimum of 5, the stocks cover values above
    // the minimum, at it, zero, fractional and negative.
    const QStringList categories{"Minuman", "Minuman", "Makanan", "Sembako", "Minuman", "Sembako", "Sembako", ""};
    const QList<double> stocks{48, 5, 0, 12.5, 120, -2, 7, 3};
    for (int i = 0; i < names.size(); ++i) {
        Product product =
            listedProduct(QStringLiteral("SKU-%1").arg(i + 1, 4, 10, QChar('0')), stocks[i], 5, categories[i]);
        product.name = names[i];
        // Prices and costs grow with the index. SKU-0001 costs 2500 and sells for 3500, while
        // SKU-0008 (i = 7) costs 10900 and sells for 14000.
        product.price = 3500 + 1500 * i;
        product.cost = 2500 + 1200 * i;
        product.unit = i == 3 ? QStringLiteral("kg") : QStringLiteral("pcs");
        // Indices 0, 3 and 6 get no barcode. The others get a fixed prefix followed by i padded to
        // five digits.
        product.barcode = i % 3 == 0 ? QString() : QStringLiteral("89910000%1").arg(i, 5, 10, QChar('0'));
        products.append(product);
    }
    return products;
}

}  // namespace

class ProductScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Skipping in init skips each test function and each of its data rows.
        if (qEnvironmentVariableIsEmpty("TESSALY_SCREENSHOTS"))
            QSKIP("TESSALY_SCREENSHOTS not set");
    }

    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void thePage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("id") << QStringLiteral("id");
        QTest::newRow("en") << QStringLiteral("en");
    }

    void thePage()
    {
        QFETCH(QString, language);
        ProductPageFixture f;
        AppLocale::instance().setLanguageCode(language);
        f.openPage("Admin");
        f.setProducts(shopProducts());
        for (const bool listMode : {true, false}) {
            f.setListMode(listMode);
            // The widths sit on either side of 700, 720 and 1200, giving 12 pictures per language.
            for (const int width : {699, 700, 719, 720, 1199, 1200}) {
                f.setAreaWidth(width);
                saveProductShot(f.window.grab(),
                                QStringLiteral("%1-%2-%3").arg(listMode ? "list" : "cards").arg(width).arg(language));
            }
        }
        // A category that no product holds, so the picture shows the not-found state.
        f.page->setCategoryFilter("Rokok");
        saveProductShot(f.window.grab(), QStringLiteral("not-found-%1").arg(language));
    }

    void theDetails_data() { thePage_data(); }

    void theDetails()
    {
        QFETCH(QString, language);
        ProductPageFixture f;
        AppLocale::instance().setLanguageCode(language);
        f.openPage("Admin");
        for (const int width : {479, 480}) {
            // 479 and 480 straddle the width at which value rows stop stacking.
            f.window.resize(width, 760);
            f.layOut();
            runAction(QStringLiteral("open details"), f.page->openDetails(f.workspace->data().productList.first()));
            ProductDetailsDialog* dialog = nullptr;
            EVENTUALLY_VERIFY((dialog = f.window.findChild<ProductDetailsDialog*>()) != nullptr);
            EVENTUALLY_COMPARE(dialog->tabs()->count(), 4);
            // layOut runs after each tab switch, so that the picture shows the new tab laid out.
            for (int tab = 0; tab < 4; ++tab) {
                dialog->tabs()->setCurrentIndex(tab);
                f.layOut();
                saveProductShot(windowPicture(&f.window),
                                QStringLiteral("details-%1-tab%2-%3").arg(width).arg(tab).arg(language));
            }
            // Waits until the dialog is destroyed before the next width opens another, so
            // findChild cannot return the old one.
            const QPointer<ProductDetailsDialog> open(dialog);
            dialog->reject();
            EVENTUALLY_VERIFY(!open);
        }
    }

    void theMoreMenu_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("language");
        for (const char* role : {"Kasir", "Gudang", "Supervisor"}) {
            // Rows are named by role and language, such as "Kasir-id".
            QTest::newRow(QByteArray(role).append("-id").constData()) << QString(role) << QStringLiteral("id");
            QTest::newRow(QByteArray(role).append("-en").constData()) << QString(role) << QStringLiteral("en");
        }
    }

    void theMoreMenu()
    {
        QFETCH(QString, role);
        QFETCH(QString, language);
        ProductPageFixture f;
        AppLocale::instance().setLanguageCode(language);
        f.openPage(role);
        f.setAreaWidth(900);
        QMenu* menu = f.page->moreMenu();
        // Pops the menu up below the more button. The menu itself is grabbed, because it is shown
        // as its own popup.
        menu->popup(f.page->moreButton()->mapToGlobal(QPoint(0, f.page->moreButton()->height())));
        f.layOut();
        saveProductShot(menu->grab(), QStringLiteral("more-%1-%2").arg(role.toLower(), language));
        menu->hide();
    }
};

TESSALY_TEST(ProductScreenshotsTest)

#include "product_screenshots_test.moc"
