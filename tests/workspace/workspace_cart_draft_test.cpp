/*
 * Checks that the cart is kept as a JSON draft in the settings table, under a key made from branch
 * and user, and that loading merges that draft back into the cart. Each test stocks products with
 * ProductStore, opens a workspace through WorkspaceFixture and loads it. Cart edits go through
 * updateCart, and the stored draft is polled with EVENTUALLY_COMPARE because its write is not
 * awaited. The restore test is table-driven: the draft is planted with SQL before the workspace
 * opens, then the cart, the restore notice and the stored value are checked after load.
 */
#include "workspace_fixture.h"

#include "data/database/product_store.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QSignalSpy>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The draft key for USR-001 on BRANCH-001, the user and branch most tests open; the last test
// checks that USR-002 gets a key of its own.
const QString kDraftKey = QStringLiteral("cart_draft_BRANCH-001_USR-001");

// Saves a product priced 1000 with the given stock. With active false it is deleted right after
// saving, which the restore table uses as the archived product OLD.
void addStock(WorkspaceFixture& f, const QString& id, double stock, bool active = true)
{
    Product product;
    product.id = id;
    product.name = QStringLiteral("Produk ") + id;
    product.price = 1000;
    product.stock = stock;
    awaitTask(ProductStore(f.database)
                  .saveProduct(product, QStringLiteral("USR-001"), QStringLiteral("BRANCH-001"), QString()));
    if (!active)
        awaitTask(ProductStore(f.database).deleteProduct(id));
}

// Linear search of the loaded product list. A default Product comes back when the id is absent, so
// load or loadCoreData must have run first.
Product productNamed(Workspace& workspace, const QString& id)
{
    for (const Product& product : workspace.data().productList) {
        if (product.id == id)
            return product;
    }
    return {};
}

// Renders the cart as id=quantity in cart order. For example, a line of P2 with quantity 1.0 gives
// P2=1, because QString::number drops the zero fraction.
QStringList lines(Workspace& workspace)
{
    QStringList result;
    for (const CartLine& line : workspace.cart().items())
        result.append(line->product.id + QLatin1Char('=') + QString::number(line->quantity));
    return result;
}

}  // namespace

class WorkspaceCartDraftTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The draft writes quantities as JSON doubles (2.0). Clearing the cart stores an empty array
    // rather than removing the key.
    void everyChangeWritesTheDraftWithRealQuantities()
    {
        WorkspaceFixture f;
        addStock(f, QStringLiteral("P1"), 10);
        auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Pemilik"));
        awaitTask(workspace->load());
        const Product product = productNamed(*workspace, QStringLiteral("P1"));
        workspace->updateCart([&product](Cart& cart) { cart.setQuantity(product, 2); });
        EVENTUALLY_COMPARE(f.setting(kDraftKey), QStringLiteral(R"([{"productId":"P1","quantity":2.0}])"));
        workspace->updateCart([](Cart& cart) { cart.clear(); });
        EVENTUALLY_COMPARE(f.setting(kDraftKey), QStringLiteral("[]"));
    }

    // Each row plants a draft beside P1 (stock 3), P2 (stock 4), NONE (stock 0) and the deleted
    // OLD, with one P2 line already in the cart. A draft of P1 at 5 is lowered to the stock of 3
    // and appended after P2, and quantity 0 removes the existing P2 line; only these two rows
    // raise the notice. Unparsable text or a bad element rewrites the stored draft to [], yet the
    // lines before the bad element stay restored.
    void restoringMergesTheDraft_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<QStringList>("cart");
        QTest::addColumn<bool>("notice");
        QTest::addColumn<QString>("storedAfter");
        QTest::newRow("lowered to the stock") << R"([{"productId":"P1","quantity":5}])" << QStringList{"P2=1", "P1=3"}
                                              << true << R"([{"productId":"P1","quantity":5}])";
        QTest::newRow("quantity 0 removes the line") << R"([{"productId":"P2","quantity":0}])" << QStringList{} << true
                                                     << R"([{"productId":"P2","quantity":0}])";
        QTest::newRow("archived and out of stock restore nothing")
            << R"([{"productId":"OLD","quantity":1},{"productId":"NONE","quantity":1}])" << QStringList{"P2=1"} << false
            << R"([{"productId":"OLD","quantity":1},{"productId":"NONE","quantity":1}])";
        QTest::newRow("not JSON") << "{kaput" << QStringList{"P2=1"} << false << "[]";
        QTest::newRow("a bad element keeps the lines before it")
            << R"([{"productId":"P1","quantity":1},{"productId":"P2","quantity":"1"}])" << QStringList{"P2=1", "P1=1"}
            << false << "[]";
    }

    void restoringMergesTheDraft()
    {
        QFETCH(QString, draft);
        QFETCH(QStringList, cart);
        QFETCH(bool, notice);
        QFETCH(QString, storedAfter);
        WorkspaceFixture f;
        addStock(f, QStringLiteral("P1"), 3);
        addStock(f, QStringLiteral("P2"), 4);
        addStock(f, QStringLiteral("NONE"), 0);
        addStock(f, QStringLiteral("OLD"), 5, false);
        // The draft must exist before open so that the workspace's load finds it.
        f.sql(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)"), {kDraftKey, draft});
        auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Pemilik"));
        // The cart already holds a line of P2, as after a branch switch.
        awaitTask(workspace->loadCoreData());
        // Added after loadCoreData so that the product list holds P2; the spy is created
        // afterwards, so it catches only what load emits.
        workspace->cart().add(productNamed(*workspace, QStringLiteral("P2")));
        QSignalSpy notices(workspace.get(), &Workspace::noticeRequested);
        awaitTask(workspace->load());
        QCOMPARE(lines(*workspace), cart);
        QCOMPARE(notices.contains(QVariantList{QStringLiteral("Keranjang sebelumnya dipulihkan otomatis")}), notice);
        // When parsing succeeds, the stored draft keeps its original text, including a quantity
        // that the stock lowered.
        QCOMPARE(f.setting(kDraftKey), storedAfter);
        // Set in every row, including the unparsable ones.
        QVERIFY(workspace->data().cartDraftRestored);
    }

    void twoUsersOfOneBranchKeepSeparateDrafts()
    {
        WorkspaceFixture f;
        addStock(f, QStringLiteral("P1"), 10);
        auto first = f.open(QStringLiteral("USR-001"), QStringLiteral("Pemilik"));
        awaitTask(first->load());
        const Product product = productNamed(*first, QStringLiteral("P1"));
        first->updateCart([&product](Cart& cart) { cart.add(product); });
        EVENTUALLY_VERIFY(f.setting(kDraftKey).has_value());
        // Destroying the first workspace before the second opens leaves its draft in settings. The
        // second user then sees an empty cart, and the first user's draft is still there
        // unchanged.
        first.reset();
        auto second = f.open(QStringLiteral("USR-002"), QStringLiteral("Kasir"));
        awaitTask(second->load());
        QVERIFY(second->cart().isEmpty());
        QCOMPARE(second->cartDraftKey(), QStringLiteral("cart_draft_BRANCH-001_USR-002"));
        QCOMPARE(f.setting(kDraftKey), QStringLiteral(R"([{"productId":"P1","quantity":1.0}])"));
    }
};

TESSALY_TEST(WorkspaceCartDraftTest)
#include "workspace_cart_draft_test.moc"
