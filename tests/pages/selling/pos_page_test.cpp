/*
 * Exercises the point-of-sale page through `SellingFixture`, which seeds products into a database,
 * opens the page and exposes the cart as "id=quantity" strings and the page's messages as
 * `actions->notices`. Typed codes are looked up asynchronously, so those tests wait with
 * `EVENTUALLY_` and then call `drainDatabase` to prove nothing was added twice. Other tests call
 * `cartActions` directly, drive the quantity and cancel dialogs, measure the product grid's
 * geometry and pixels, and script the fake server and clock to check promotion hints. Each test
 * builds its own fixture, so no state is shared between them.
 */
#include "pages/selling/pos_page.h"

#include "selling_fixture.h"

#include "core/app_locale.h"
#include "data/database/commercial_cache.h"
#include "data/database/product_store.h"
#include "pages/selling/cart_actions.h"
#include "pages/selling/pos_product_model.h"
#include "support/await_task.h"
#include "support/event_wait.h"
#include "support/eventually.h"
#include "support/shown_text.h"
#include "support/test_registry.h"
#include "ui/form_field.h"
#include "ui/lists/empty_collection.h"
#include "ui/lists/list_count_line.h"
#include "ui/lists/list_search_field.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Looked up by object name on every call rather than cached, so each use finds the field the page
// currently holds.
ListSearchField* search(SellingFixture& f)
{
    return f.child<ListSearchField>(QStringLiteral("posSearch"));
}

// Waits until every database operation started so far has answered.
void drainDatabase(SellingFixture& f)
{
    // A fresh read is queued after the operations already started; once it answers,
    // `processEvents` delivers whatever results those earlier ones posted to the page.
    awaitTask(ProductStore(f.database).products());
    QCoreApplication::processEvents();
}

// The dialog of that name once it is shown.
QDialog* openDialog(SellingFixture& f, const QString& name)
{
    return shownChild<QDialog>(f.window.get(), name);
}

}  // namespace

class PosPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The code is typed into the search field and Return is pressed, just as a scanner would send
    // it.
    void aScannedCodeFollowedByEnterAddsOneUnit()
    {
        SellingFixture f;
        f.addProduct(QStringLiteral("P1"), QStringLiteral("Teh Botol"), 5000, 10, QStringLiteral("8991001"));
        f.openPage();
        QCOMPARE(f.window->focusWidget(), search(f));
        QTest::keyClicks(search(f), QStringLiteral("8991001"));
        QTest::keyClick(search(f), Qt::Key_Return);
        EVENTUALLY_COMPARE(f.cartLines(), QStringList{QStringLiteral("P1=1.0")});
        // After every lookup has answered, the cart must still hold one unit: the typed code and
        // the Enter together add the product only once.
        drainDatabase(f);
        QCOMPARE(f.cartLines(), QStringList{QStringLiteral("P1=1.0")});
        // The field is emptied and keeps the focus, so the next scan starts from a blank field.
        QCOMPARE(search(f)->text(), QString());
        QCOMPARE(f.window->focusWidget(), search(f));
    }

    // The next scan must land in the field: after a tap on a tile, a plus, and the payment dialog's closing.
    void theScanFieldHasTheFocusAfterEveryStep()
    {
        SellingFixture f;
        f.addProduct(QStringLiteral("P1"), QStringLiteral("Teh Botol"), 5000, 10, QStringLiteral("8991001"));
        f.openPage();
        auto* view = f.child<QListView>(QStringLiteral("posProducts"));
        // A click on the centre of the first tile adds one unit at once, so the cart is compared
        // without waiting.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
        QCOMPARE(f.cartLines(), QStringList{QStringLiteral("P1=1.0")});
        QCOMPARE(f.window->focusWidget(), search(f));

        QTest::mouseClick(f.child<QToolButton>(QStringLiteral("cartPlus")), Qt::LeftButton);
        QCOMPARE(f.cartLines(), QStringList{QStringLiteral("P1=2.0")});
        QCOMPARE(f.window->focusWidget(), search(f));

        // Enter on the focused "Lanjut pembayaran" opens the payment; closing it gives the field the focus back.
        auto* checkout = f.child<QPushButton>(QStringLiteral("cartCheckout"));
        // The checkout button takes the focus first so that Return reaches it rather than the
        // search field.
        checkout->setFocus();
        QTest::keyClick(checkout, Qt::Key_Return);
        // Held in a `QPointer` because the dialog may be deleted once closed; the checks below
        // accept either deleted or hidden.
        QPointer<QDialog> payment = openDialog(f, QStringLiteral("paymentDialog"));
        QTest::keyClick(payment, Qt::Key_Escape);
        EVENTUALLY_VERIFY(!payment || !payment->isVisible());
        EVENTUALLY_COMPARE(f.window->focusWidget(), search(f));
        QCOMPARE(f.cartLines(), QStringList{QStringLiteral("P1=2.0")});
    }

    // The stock line stays inside its tile, and the grid holds as many columns as fit tiles of at most 320 pixels.
    void tilesHoldTheirTextAndFillTheWidth_data()
    {
        // Each row gives a window width and the fewest columns the grid must show at that width.
        // At 800 the page is narrow, so the 320-pixel tile limit is not checked there.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("leastColumns");
        QTest::newRow("800, narrow: one column") << 800 << 1;
        QTest::newRow("1366") << 1366 << 3;
        QTest::newRow("1920") << 1920 << 5;
    }

    void tilesHoldTheirTextAndFillTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, leastColumns);
        SellingFixture f;
        for (int i = 1; i <= 12; ++i) {
            // Twelve products with long names and stocks from 2.5 to 30 in steps of 2.5. The ids
            // P01 to P12 are zero-padded to two digits.
            f.addProduct(QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')),
                         QStringLiteral("Beras Pandan Wangi Premium Kemasan %1 kg").arg(i), 78000, 2.5 * i);
        }
        f.openPage(width, 1080);
        // Posted layout requests are delivered first, so the grid size and viewport width read
        // next reflect the requested window size.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto* view = f.child<QListView>(QStringLiteral("posProducts"));
        const QSize cell = view->gridSize();
        // Twelve pixels is the gap this test assumes between tiles; a cell's width minus the gap
        // is the tile itself.
        const int gap = 12;
        // Integer division counts whole cells: a 1300-pixel viewport with 260-pixel cells gives 5
        // columns.
        const int columns = view->viewport()->width() / cell.width();
        if (!f.page->isNarrow())
            QVERIFY2(cell.width() - gap <= 320, qPrintable(QString::number(cell.width())));
        QVERIFY2(columns >= leastColumns, qPrintable(QString::number(columns)));
        // What the columns leave unused is the grid's own margin, not room for another tile.
        QVERIFY2(view->viewport()->width() - columns * cell.width() < 40,
                 qPrintable(QString::number(view->viewport()->width() - columns * cell.width())));

        // Between the first row's cards and the second's only the page shows: no text of a tile runs over.
        const QImage picture = view->viewport()->grab().toImage();
        const QRect first = view->visualRect(view->model()->index(0, 0));
        // The item at index `columns` is the first one on the second row; twelve products are
        // enough for a second row at every width in the table.
        const QRect below = view->visualRect(view->model()->index(columns, 0));
        QVERIFY(below.top() > first.top());
        // The reference colour is taken in the gap just under the first card, inset from its left
        // edge by the gap.
        const QColor page = picture.pixelColor(first.left() + gap, first.bottom() - gap / 2 + 3);
        // The band runs from just below the first card to just above the card beneath it, inset by
        // the gap on both sides. Any pixel differing from the page colour is text from the card
        // spilling past its bottom.
        for (int y = first.bottom() - gap / 2 + 2; y <= below.top() + gap / 2 - 2; ++y) {
            for (int x = first.left() + gap; x < first.right() - gap; ++x)
                QVERIFY2(picture.pixelColor(x, y) == page, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    }

    void aTypedCodeThatBeginsALongerOneAddsTheShorterOnce()
    {
        SellingFixture f;
        f.addProduct(QStringLiteral("A"), QStringLiteral("Gula"), 12000, 5, QStringLiteral("123"));
        f.addProduct(QStringLiteral("B"), QStringLiteral("Garam"), 4000, 5, QStringLiteral("12345"));
        f.openPage();
        // Return is not pressed here: a typed text that exactly matches a code adds that product
        // on its own. "123" matches A's code, while B's "12345" merely begins with it.
        QTest::keyClicks(search(f), QStringLiteral("123"));
        EVENTUALLY_COMPARE(f.cartLines(), QStringList{QStringLiteral("A=1.0")});
        // Once every lookup has answered, A must still appear once and B must not appear at all.
        drainDatabase(f);
        QCOMPARE(f.cartLines(), QStringList{QStringLiteral("A=1.0")});
        QCOMPARE(search(f)->text(), QString());
    }

    void aNameFiltersWithoutAdding()
    {
        SellingFixture f;
        f.addProduct(QStringLiteral("A"), QStringLiteral("Gula Pasir"), 12000, 5, QStringLiteral("123"));
        f.addProduct(QStringLiteral("B"), QStringLiteral("Garam"), 4000, 5, QStringLiteral("456"),
                     QStringLiteral("pcs"), QStringLiteral("Bumbu & Rempah"));
        f.openPage();
        auto* model = qobject_cast<PosProductModel*>(f.child<QListView>(QStringLiteral("posProducts"))->model());
        QTest::keyClicks(search(f), QStringLiteral("gula"));
        // A name only narrows the list: one product matches "gula" and the cart stays empty.
        QCOMPARE(model->rowCount(), 1);
        QVERIFY(f.cartLines().isEmpty());
        // The text is cleared so that the chip's category alone filters the next check.
        search(f)->clear();
        auto* chip = f.child<QPushButton>(QStringLiteral("posCategory_Bumbu & Rempah"));
        // The chip is found by its raw category name; its text is compared through `shownText`, as
        // it is displayed.
        QCOMPARE(shownText(chip->text()), QStringLiteral("Bumbu & Rempah"));
        QTest::mouseClick(chip, Qt::LeftButton);
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->productAt(0).id, QStringLiteral("B"));
        QTest::keyClicks(search(f), QStringLiteral("gula"));
        // The category and the name filter combine: "gula" names no product in that category, so
        // no rows remain and the empty state shows.
        QCOMPARE(model->rowCount(), 0);
        QVERIFY(f.child<QWidget>(QStringLiteral("posEmpty"))->isVisible());
    }

    // Until the window has read the products the till says it is loading them, never that there are none.
    void productsStillLoadingShowTheLoadingStateNotTheEmptyOne()
    {
        SellingFixture f;
        // The products list is marked as loading before the page opens, so the page starts in the
        // loading state.
        f.workspace->update([](WorkspaceData& data) { data.listsLoading = {QStringLiteral("products")}; });
        f.openPage();
        auto* empty = f.child<EmptyCollection>(QStringLiteral("posEmpty"));
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->titleLabel()->text(), QStringLiteral("Memuat data…"));
        QCOMPARE(f.child<ListCountLine>(QStringLiteral("posCountLine"))->countText(), QStringLiteral("Memuat…"));

        // Clearing the loading mark updates the same widgets without reopening the page; with no
        // products, they switch to the empty state.
        f.workspace->update([](WorkspaceData& data) { data.listsLoading.clear(); });
        QCOMPARE(empty->titleLabel()->text(), QStringLiteral("Belum ada produk"));
        QCOMPARE(f.child<ListCountLine>(QStringLiteral("posCountLine"))->countText(), QStringLiteral("0 data"));
    }

    void anUnknownCodeIsRefusedAndClearsTheField()
    {
        SellingFixture f;
        f.addProduct(QStringLiteral("P1"), QStringLiteral("Teh Botol"), 5000, 10, QStringLiteral("8991001"));
        f.openPage();
        // Archived after the list was loaded: the lookup no longer finds it.
        awaitTask(ProductStore(f.database).deleteProduct(QStringLiteral("P1")));
        // Typing alone starts the lookup, which now finds nothing; a refused code is reported and
        // cleared rather than left in the field.
        QTest::keyClicks(search(f), QStringLiteral("8991001"));
        EVENTUALLY_COMPARE(f.actions->notices, QStringList{QStringLiteral("Barcode tidak ditemukan")});
        QCOMPARE(search(f)->text(), QString());
        QVERIFY(f.cartLines().isEmpty());
    }

    void stockAndPriceRefusals()
    {
        SellingFixture f;
        // One product has no stock and the other has no price, one refusal case each.
        f.addProduct(QStringLiteral("EMPTY"), QStringLiteral("Kopi"), 3000, 0, QStringLiteral("111"));
        f.addProduct(QStringLiteral("FREE"), QStringLiteral("Bonus"), 0, 5, QStringLiteral("222"));
        f.openPage();
        auto* view = f.child<QListView>(QStringLiteral("posProducts"));
        auto* model = qobject_cast<PosProductModel*>(view->model());
        // The row is asserted rather than assumed, so the click below is sure to hit the
        // out-of-stock tile.
        QCOMPARE(model->productAt(1).id, QStringLiteral("EMPTY"));
        // Tapping an out-of-stock tile adds nothing and raises no notice; only the scan below
        // reports the shortfall.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model->index(1)).center());
        QVERIFY(f.cartLines().isEmpty());
        QVERIFY(f.actions->notices.isEmpty());

        QTest::keyClicks(search(f), QStringLiteral("111"));
        EVENTUALLY_COMPARE(f.actions->notices, QStringList{QStringLiteral("Stok Kopi tidak cukup")});
        QTest::keyClicks(search(f), QStringLiteral("222"));
        // Notices accumulate, so the second refusal is awaited by count and then read as the last
        // entry.
        EVENTUALLY_COMPARE(f.actions->notices.size(), 2);
        QCOMPARE(f.actions->notices.last(),
                 QStringLiteral("Harga jual Bonus belum diatur. Atur harga di menu Produk sebelum menjual."));
        QVERIFY(f.cartLines().isEmpty());
    }

    // Each add is allowed while the cart holds less than the stock: with a stock of 2.5,
    // quantities 0, 1 and 2 each allow one more unit, reaching 3. At 3 the cart is no longer below
    // 2.5, so the fourth add is refused with a notice.
    void aFractionalStockTakesOneMoreUnitWhileAboveTheCart()
    {
        SellingFixture f;
        f.addProduct(QStringLiteral("P1"), QStringLiteral("Beras"), 15000, 2.5);
        f.openPage();
        const Product product = f.workspace->data().productList.first();
        CartActions& cart = f.page->cartActions();
        cart.addToCart(product);
        cart.addToCart(product);
        cart.addToCart(product);
        QCOMPARE(f.cartLines(), QStringList{QStringLiteral("P1=3.0")});
        cart.addToCart(product);
        QCOMPARE(f.cartLines(), QStringList{QStringLiteral("P1=3.0")});
        QCOMPARE(f.actions->notices, QStringList{QStringLiteral("Stok Beras tidak cukup")});
    }

    // An empty line means the cart ends empty, and an empty notice means no message is expected.
    // The cart starts each case at 2 units against a stock of 10.
    void theQuantityDialog_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("notice");
        QTest::newRow("zero") << "pcs"
                              << "0"
                              << "P1=2.0"
                              << "";
        QTest::newRow("no number") << "pcs"
                                   << "1,2,3"
                                   << "P1=2.0"
                                   << "";
        // Above the stock of 10, the quantity silently stays at 2.
        QTest::newRow("above the stock") << "pcs"
                                         << "11"
                                         << "P1=2.0"
                                         << "";
        QTest::newRow("whole") << "pcs"
                               << "7"
                               << "P1=7.0"
                               << "";
        // The point is read as a thousands separator, so "1.000" sets a single unit.
        QTest::newRow("thousands point") << "pcs"
                                         << "1.000"
                                         << "P1=1.0"
                                         << "";
        QTest::newRow("decimal for Pcs") << "Pcs"
                                         << "2,5"
                                         << "P1=2.0"
                                         << "Satuan Pcs hanya menerima jumlah bulat";
        // The unit is taken as written: " kg" with its leading blank is not treated as kg, so a
        // fraction is refused. The notice quotes the unit unchanged.
        QTest::newRow("kg with a blank") << " kg"
                                         << "0,5"
                                         << "P1=2.0"
                                         << "Satuan  kg hanya menerima jumlah bulat";
        // Kilogram quantities keep three decimals: 1.2345 becomes 1.235.
        QTest::newRow("kg rounds to thousandths") << "kg"
                                                  << "1,2345"
                                                  << "P1=1.235"
                                                  << "";
        // 0.0004 rounds to 0.000, which removes the line entirely.
        QTest::newRow("kg rounding to nothing") << "kg"
                                                << "0,0004"
                                                << ""
                                                << "";
    }

    void theQuantityDialog()
    {
        QFETCH(QString, unit);
        QFETCH(QString, typed);
        QFETCH(QString, line);
        QFETCH(QString, notice);
        SellingFixture f;
        f.addProduct(QStringLiteral("P1"), QStringLiteral("Beras"), 15000, 10, {}, unit);
        f.openPage();
        const Product product = f.workspace->data().productList.first();
        f.page->cartActions().addToCart(product);
        f.page->cartActions().addToCart(product);
        QTest::mouseClick(f.child<QPushButton>(QStringLiteral("cartQuantity")), Qt::LeftButton);
        QPointer<QDialog> dialog = openDialog(f, QStringLiteral("quantityDialog"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Jumlah Beras"));
        auto* input = dialog->findChild<QLineEdit*>();
        // The dialog opens showing the line's current quantity, 2.
        QCOMPARE(input->text(), QStringLiteral("2"));
        // The text is set through the `FormField`, and Return is then pressed in its line edit to
        // submit it.
        dialog->findChild<FormField*>(QStringLiteral("quantityField"))->setText(typed);
        QTest::keyClick(input, Qt::Key_Return);
        EVENTUALLY_VERIFY(!dialog || !dialog->isVisible());
        // Events are processed once more after the dialog closes, so cart updates it queued are
        // applied before comparing.
        QCoreApplication::processEvents();
        QCOMPARE(f.cartLines(), line.isEmpty() ? QStringList() : QStringList{line});
        QCOMPARE(f.actions->notices, notice.isEmpty() ? QStringList() : QStringList{notice});
        EVENTUALLY_COMPARE(f.window->focusWidget(), search(f));
    }

    void escapeLeavesTheQuantity()
    {
        SellingFixture f;
        f.addProduct(QStringLiteral("P1"), QStringLiteral("Beras"), 15000, 10);
        f.openPage();
        f.page->cartActions().addToCart(f.workspace->data().productList.first());
        QTest::mouseClick(f.child<QPushButton>(QStringLiteral("cartQuantity")), Qt::LeftButton);
        QPointer<QDialog> dialog = openDialog(f, QStringLiteral("quantityDialog"));
        dialog->findChild<FormField*>(QStringLiteral("quantityField"))->setText(QStringLiteral("4"));
        // Escape discards the typed 4 and leaves the quantity at 1.
        QTest::keyClick(dialog, Qt::Key_Escape);
        EVENTUALLY_VERIFY(!dialog || !dialog->isVisible());
        QCOMPARE(f.cartLines(), QStringList{QStringLiteral("P1=1.0")});
        EVENTUALLY_COMPARE(f.window->focusWidget(), search(f));
    }

    void minusRemovesALineAtOneOrBelow()
    {
        SellingFixture f;
        f.addProduct(QStringLiteral("P1"), QStringLiteral("Beras"), 15000, 10, {}, QStringLiteral("kg"));
        f.openPage();
        const Product product = f.workspace->data().productList.first();
        f.page->cartActions().addToCart(product);
        f.page->cartActions().addToCart(product);
        // The minus button lowers 2 to 1; the line stays because the quantity remains above zero.
        QTest::mouseClick(f.child<QToolButton>(QStringLiteral("cartMinus")), Qt::LeftButton);
        QCOMPARE(f.cartLines(), QStringList{QStringLiteral("P1=1.0")});
        // Sets a fractional 0.5 directly, which the "kg" unit allows, to test minus below one.
        f.page->cartActions().applyQuantity(*f.workspace->cart().items().first(), 0.5);
        QCOMPARE(f.cartLines(), QStringList{QStringLiteral("P1=0.5")});
        // At 0.5, minus removes the line rather than leaving zero or a negative quantity.
        QTest::mouseClick(f.child<QToolButton>(QStringLiteral("cartMinus")), Qt::LeftButton);
        QVERIFY(f.cartLines().isEmpty());
    }

    void aCancelledCartIsAuditedAndTold()
    {
        SellingFixture f;
        f.addProduct(QStringLiteral("P1"), QStringLiteral("Beras"), 10000, 10);
        f.openPage();
        const Product product = f.workspace->data().productList.first();
        for (int unit = 0; unit < 3; ++unit)
            f.page->cartActions().addToCart(product);
        QTest::mouseClick(f.child<QToolButton>(QStringLiteral("cartClear")), Qt::LeftButton);
        QPointer<QDialog> dialog = openDialog(f, QStringLiteral("cancelCartDialog"));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("cancelCartText"))->text(),
                 QStringLiteral("3.0 item senilai Rp30.000 akan dikeluarkan dari keranjang."));
        saveSellingScreenshot(f.window.get(), QStringLiteral("pos-cancel-dialog"));
        // "Back" closes the dialog and leaves the cart unchanged.
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelCartBack")), Qt::LeftButton);
        EVENTUALLY_VERIFY(!dialog || !dialog->isVisible());
        QCOMPARE(f.cartLines().size(), 1);

        QTest::mouseClick(f.child<QToolButton>(QStringLiteral("cartClear")), Qt::LeftButton);
        dialog = openDialog(f, QStringLiteral("cancelCartDialog"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelCartConfirm")), Qt::LeftButton);
        EVENTUALLY_COMPARE(f.actions->notices, QStringList{QStringLiteral("Keranjang dibatalkan")});
        QVERIFY(f.cartLines().isEmpty());
        // The audit table is read directly; exactly one `CART_CANCEL` row must exist. Its actor,
        // branch and entity id come from the fixture's session.
        const QList<Row> audit = awaitTask(f.database.run([](Connection& connection) {
            return connection.query(
                QStringLiteral(
                    "SELECT actor_id, branch_id, description, entity_id, entity_type FROM audit_log WHERE action = ?"),
                {QStringLiteral("CART_CANCEL")});
        }));
        QCOMPARE(audit.size(), 1);
        QCOMPARE(audit.first().values(),
                 (QList<SqlValue>{QStringLiteral("KSR-7"), QStringLiteral("BRANCH-001"),
                                  QStringLiteral("Membatalkan keranjang sebelum pembayaran"),
                                  QStringLiteral("cart_draft_BRANCH-001_KSR-7"), QStringLiteral("CART")}));
        // After the cancel, the promotion rules state returns to `Absent`.
        EVENTUALLY_COMPARE(f.workspace->data().selling.promotionRulesState, SellingPageState::RulesState::Absent);
    }

    void aHintAddsThePromotionUnits()
    {
        SellingFixture f(QStringLiteral("Pemilik"), true);
        // The promotions endpoint is scripted to answer with `kBuy2Get1`.
        f.server.script("GET", QStringLiteral("/api/v1/commercial/promotions"), FakeAnswer::json(200, kBuy2Get1));
        f.addProduct(QStringLiteral("P1"), QStringLiteral("Teh Botol"), 5000, 10);
        f.openPage();
        const Product product = f.workspace->data().productList.first();
        f.page->cartActions().addToCart(product);
        f.page->cartActions().addToCart(product);
        QPushButton* hint = nullptr;
        // The hint appears only after the rules arrive. The assignment inside the wait keeps the
        // button once it is found.
        EVENTUALLY_VERIFY((hint = f.child<QPushButton>(QStringLiteral("cartPromotionHint"))) != nullptr);
        QCOMPARE(hint->text(), QStringLiteral("Beli 2 Gratis 1 · Beli 2 Gratis 1\nTambah 1 barang promo"));
        saveSellingScreenshot(f.window.get(), QStringLiteral("pos-1366-hint"));
        QTest::mouseClick(hint, Qt::LeftButton);
        // The hint tops the line up with the promotion's free unit, taking it from 2 to 3.
        QCOMPARE(f.cartLines(), QStringList{QStringLiteral("P1=3.0")});
        QCOMPARE(f.actions->notices,
                 QStringList{QStringLiteral("Barang promo ditambahkan. Diskon dihitung saat pembayaran.")});
        // A hint pressed after its line changed does nothing.
        f.page->cartActions().takeOffer(QStringLiteral("P1"), 2, 1);
        QCOMPARE(f.cartLines(), QStringList{QStringLiteral("P1=3.0")});
    }

    void noHintWithoutTheServerEvenWithCachedPromotions()
    {
        SellingFixture f(QStringLiteral("Pemilik"), true);
        // The promotion sits in the local cache while the server request stalls, so only the cache
        // could supply a hint.
        awaitTask(CommercialCache(f.database).cachePromotions({parseJson(kBuy2Get1).at(0)}));
        f.server.script("GET", QStringLiteral("/api/v1/commercial/promotions"), FakeAnswer::stall());
        f.addProduct(QStringLiteral("P1"), QStringLiteral("Teh Botol"), 5000, 10);
        f.openPage();
        const Product product = f.workspace->data().productList.first();
        f.page->cartActions().addToCart(product);
        f.page->cartActions().addToCart(product);
        EVENTUALLY_COMPARE(f.workspace->data().selling.promotionRulesState, SellingPageState::RulesState::Loading);
        // After five seconds on the fake clock the state is `Loaded` with no rules, so cached
        // promotions alone never produce a hint.
        f.clock.advance(std::chrono::seconds(5));
        QCOMPARE(f.workspace->data().selling.promotionRulesState, SellingPageState::RulesState::Loaded);
        QVERIFY(f.workspace->data().selling.promotionRules.isEmpty());
        QVERIFY(!f.child<QPushButton>(QStringLiteral("cartPromotionHint")));
        // The stalled request gives up as well, so nothing is left waiting on it when the test ends.
        f.clock.advance(std::chrono::minutes(5));
    }
};

TESSALY_TEST(PosPageTest)
#include "pos_page_test.moc"
