/*
 * Tests ProductStore on a MasterDataFixture database seeded with products that include SKU-001 to
 * SKU-003. It covers reading the active catalogue with either products.stock or one branch's
 * branch_inventory quantity, and lookup by exact barcode. It checks that a save writes the
 * product, its branch stock, an audit_log row and the MASTER-PRODUCT and MASTER-INVENTORY uploads
 * together, so an injected failure or a barcode clash leaves nothing written. Deletes archive the
 * product and queue a DELETE upload whose endpoint carries the percent-encoded id.
 */
#include "data/database/product_store.h"

#include "master_data_fixture.h"
#include "support/test_registry.h"

#include <QSet>
#include <QTest>

#include <algorithm>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The store is built on the base fixture's database, which is constructed first.
struct ProductFixture : MasterDataFixture {
    ProductStore store{database};

    // Saves as actor USR-001, by default in BRANCH-001 and with an empty reason. The branch
    // decides which branch_inventory row and inventory upload the save writes.
    void save(const Product& product, const QString& branchId = QStringLiteral("BRANCH-001"),
              const QString& reason = {})
    {
        awaitTask(store.saveProduct(product, QStringLiteral("USR-001"), branchId, reason));
    }

    // Ordered by id, so index 0 is the first audit entry written.
    QList<Row> auditRows() { return rows(QStringLiteral("SELECT * FROM audit_log ORDER BY id")); }

    double branchQuantity(const QString& branchId, const QString& productId)
    {
        const Row row =
            firstRow(QStringLiteral("SELECT quantity FROM branch_inventory WHERE branch_id = ? AND product_id = ?"),
                     {branchId, productId});
        // -1 marks a missing branch_inventory row, so a real quantity of 0 can still be told
        // apart.
        return row.isEmpty() ? -1 : row.real(QStringLiteral("quantity"));
    }
};

// Every field is set, so a fromMap round trip compares them all. The stock of 10 becomes the
// branch quantity on save.
Product sample()
{
    Product product;
    product.id = QStringLiteral("PRD-1");
    product.name = QStringLiteral("Kopi Bubuk");
    product.price = 15000;
    product.barcode = QStringLiteral("8991001");
    product.stock = 10;
    product.category = QStringLiteral("Minuman");
    product.imagePath = QStringLiteral("C:/img/kopi.png");
    product.cost = 11000;
    product.unit = QStringLiteral("bks");
    product.minStock = 5;
    return product;
}

QStringList names(const QList<Product>& products)
{
    QStringList result;
    for (const Product& product : products)
        result.append(product.name);
    return result;
}

}  // namespace

class ProductStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Without a branch, stock comes from products.stock. With a branch, it comes from that
    // branch's inventory, or 0 when the branch has no row. In both cases the order is by name,
    // with lowercase "apel" after the capitalised names.
    void readsTheActiveCatalogueWithBranchStock()
    {
        ProductFixture f;
        Product lower = sample();
        lower.id = QStringLiteral("PRD-2");
        lower.name = QStringLiteral("apel");
        // Cleared so it does not clash with sample()'s barcode, since an active barcode must be
        // unique.
        lower.barcode.clear();
        f.save(lower, QStringLiteral("BRANCH-002"));
        f.save(sample(), QStringLiteral("BRANCH-002"));
        // Archives a seeded product, which must drop out of both lists.
        f.exec(QStringLiteral("UPDATE products SET active = 0 WHERE id = 'SKU-003'"));

        const QList<Product> all = awaitTask(f.store.products());
        QCOMPARE(names(all), QStringList({"Kopi Bubuk", "Produk Contoh A", "Produk Contoh B", "apel"}));
        QCOMPARE(all[1].stock, 100.0);  // the products.stock column

        const QList<Product> inBranch = awaitTask(f.store.products(QStringLiteral("BRANCH-002")));
        QCOMPARE(names(inBranch), names(all));
        QCOMPARE(inBranch[0].stock, 10.0);
        QCOMPARE(inBranch[1].stock, 0.0);  // no branch_inventory row in that branch
        // Equal to sample() as a whole, because the save in BRANCH-002 gave that branch a quantity
        // of 10.
        QCOMPARE(inBranch[0], sample());

        // An unknown branch still lists every active product, each with stock 0.
        const QList<Product> elsewhere = awaitTask(f.store.products(QStringLiteral("BRANCH-009")));
        for (const Product& product : elsewhere)
            QCOMPARE(product.stock, 0.0);
    }

    // The catalogue is read in several steps: the whole of it comes back once, ordered as SQLite orders the names
    // (by code point: capitals before small letters, U+FF3A before an emoji) and by rowid among equal names, even
    // when products are renamed between two steps.
    void aCatalogueOfManyStepsIsReadWholeInNameOrder()
    {
        // Inserts 12000 products with names cycling through six values by i % 6, including U+FF3A
        // and an emoji. Every i divisible by 7 is inactive, and every third rowid gets a
        // BRANCH-002 quantity of rowid % 13. For example, M-00007 is named 'Apel' and is inactive.
        ProductFixture f;
        f.script(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
            "INSERT INTO products (id, name, price, active) SELECT printf('M-%05d', i), "
            "CASE i % 6 WHEN 0 THEN 'apel' WHEN 1 THEN 'Apel' WHEN 2 THEN char(65338) WHEN 3 THEN char(128512) "
            "WHEN 4 THEN 'Apel ' || (i % 50) ELSE 'Beras' END, 1000, i % 7 <> 0 FROM n;"
            "INSERT INTO branch_inventory (branch_id, product_id, quantity, updated_at) "
            "SELECT 'BRANCH-002', id, rowid % 13, '' FROM products WHERE rowid % 3 = 0;"));
        // Each active product as "id stock" in the catalogue's order: the branch's stock, or without a branch the
        // products.stock column.
        const auto expected = [&f](const SqlValue& branchId) {
            QStringList products;
            for (const Row& row : f.rows(QStringLiteral("SELECT p.id || ' ' || CASE WHEN ?1 IS NULL THEN p.stock "
                                                        "ELSE COALESCE(bi.quantity, 0.0) END AS shown "
                                                        "FROM products p LEFT JOIN branch_inventory bi "
                                                        "ON bi.product_id = p.id AND bi.branch_id = ?1 "
                                                        "WHERE p.active = 1 ORDER BY p.name, p.rowid"),
                                         {branchId}))
                products.append(row.text(QStringLiteral("shown")));
            return products;
        };
        // Stock is formatted with one decimal to match the text the SQL concatenation gives, for
        // example "M-00003 3.0".
        const auto shown = [](const QList<Product>& products) {
            QStringList result;
            for (const Product& product : products)
                result.append(product.id + QLatin1Char(' ') + QString::number(product.stock, 'f', 1));
            return result;
        };

        const QList<Product> all = awaitTask(f.store.products());
        // 12000 minus the 1714 inactive products leaves 10286, more than 2 × 4096, so the read
        // needs at least three steps.
        QVERIFY(all.size() > 2 * 4096);  // three steps
        QCOMPARE(shown(all), expected(nullptr));
        QCOMPARE(shown(awaitTask(f.store.products(QStringLiteral("BRANCH-002")))),
                 expected(QStringLiteral("BRANCH-002")));

        // The renames run after the first step: a product read there keeps the name it was read with, one of the
        // last step comes with its new name; each is there once.
        auto reading = f.store.products();
        // M-00002 was U+FF3A and becomes 'zzz', which would sort last. M-11999 was 'Beras' and
        // becomes '0', which sorts before every other name.
        f.script(
            QStringLiteral("UPDATE products SET name = 'zzz' WHERE id = 'M-00002';"
                           "UPDATE products SET name = '0' WHERE id = 'M-11999';"));
        const QList<Product> renamed = awaitTask(std::move(reading));
        QCOMPARE(renamed.size(), all.size());
        const QStringList renamedShown = shown(renamed);
        // Every entry is distinct, so no product came back twice across the steps.
        QCOMPARE(QSet<QString>(renamedShown.cbegin(), renamedShown.cend()).size(), renamed.size());
        // The product renamed during the last step is at the front, under its new name.
        QCOMPARE(renamed.first().id, QStringLiteral("M-11999"));
        const auto early = std::find_if(renamed.cbegin(), renamed.cend(),
                                        [](const Product& product) { return product.id == QStringLiteral("M-00002"); });
        QVERIFY(early != renamed.cend());
        // M-00002 keeps the name it had when the first step read it, not 'zzz'.
        QCOMPARE(early->name, QString(QChar(0xFF3A)));
    }

    // Barcodes must match exactly and only among active products. A trailing blank, an empty
    // barcode and an archived holder each find nothing.
    void findsActiveProductsByExactBarcode()
    {
        ProductFixture f;
        f.save(sample(), QStringLiteral("BRANCH-002"));

        const auto found = awaitTask(f.store.productByBarcode(QStringLiteral("8991001")));
        QVERIFY(found);
        QCOMPARE(found->id, QStringLiteral("PRD-1"));
        const auto inBranch =
            awaitTask(f.store.productByBarcode(QStringLiteral("899000000001"), QStringLiteral("BRANCH-002")));
        QVERIFY(inBranch);
        QCOMPARE(inBranch->stock, 0.0);
        QVERIFY(!awaitTask(f.store.productByBarcode(QStringLiteral("8991001 "))));
        Product unlabelled = sample();
        unlabelled.id = QStringLiteral("PRD-2");
        unlabelled.barcode.clear();
        f.save(unlabelled);
        // PRD-2 has an empty barcode, yet an empty query still finds nothing.
        QVERIFY(!awaitTask(f.store.productByBarcode(QString())));
        QVERIFY(!awaitTask(f.store.productByBarcode(QString(), QStringLiteral("BRANCH-001"))));

        awaitTask(f.store.deleteProduct(QStringLiteral("PRD-1")));
        QVERIFY(!awaitTask(f.store.productByBarcode(QStringLiteral("8991001"))));
        QVERIFY(!awaitTask(f.store.productByBarcode(QStringLiteral("8991001"), QStringLiteral("BRANCH-002"))));
        QCOMPARE(f.count(QStringLiteral("products"), QStringLiteral("id = 'PRD-1' AND active = 0")), 1);
    }

    // A new product gets one CREATE_PRODUCT audit row whose after_value is the table row in
    // snake_case JSON with real-valued stock. It also gets two uploads: the product in camelCase
    // with no stock, and the branch quantity on its own.
    void savingANewProductAuditsAndQueuesBothUploads()
    {
        ProductFixture f;
        f.save(sample(), QStringLiteral("BRANCH-002"));

        QCOMPARE(Product::fromMap(f.firstRow(QStringLiteral("SELECT * FROM products WHERE id = 'PRD-1'"))), sample());
        QCOMPARE(f.branchQuantity(QStringLiteral("BRANCH-002"), QStringLiteral("PRD-1")), 10.0);

        const QList<Row> audit = f.auditRows();
        QCOMPARE(audit.size(), 1);
        // nowLocal is the fixture's clock, and the audit row carries that time.
        QCOMPARE(audit[0].text("occurred_at"), f.nowLocal());
        QCOMPARE(audit[0].text("actor_id"), QStringLiteral("USR-001"));
        QCOMPARE(audit[0].text("branch_id"), QStringLiteral("BRANCH-002"));
        QCOMPARE(audit[0].text("action"), QStringLiteral("CREATE_PRODUCT"));
        QCOMPARE(audit[0].text("entity_type"), QStringLiteral("PRODUCT"));
        QCOMPARE(audit[0].text("entity_id"), QStringLiteral("PRD-1"));
        QCOMPARE(audit[0].text("description"), QStringLiteral("Menambah produk Kopi Bubuk"));
        // A creation has no before value, so the field is empty.
        QCOMPARE(audit[0].text("before_value"), QString());
        QCOMPARE(audit[0].text("after_value"),
                 QStringLiteral(R"({"id":"PRD-1","name":"Kopi Bubuk","price":15000,"barcode":"8991001","stock":10.0,)"
                                R"("category":"Minuman","active":1,"image_path":"C:/img/kopi.png","cost":11000,)"
                                R"("unit":"bks","min_stock":5.0})"));
        QCOMPARE(audit[0].text("reason"), QString());
        QVERIFY(audit[0].isNull("remote_id"));

        const Row product = f.outboxRow(QStringLiteral("MASTER-PRODUCT-PRD-1"));
        QCOMPARE(product.text("endpoint"), QStringLiteral("/api/v1/products"));
        QCOMPARE(product.text("method"), QStringLiteral("POST"));
        QCOMPARE(product.text("status"), QStringLiteral("pending"));
        // The upload maps image_path to imageUrl, sends active as a boolean and leaves stock out.
        QCOMPARE(product.text("payload"),
                 QStringLiteral(R"({"id":"PRD-1","name":"Kopi Bubuk","price":15000,"barcode":"8991001",)"
                                R"("category":"Minuman","imageUrl":"C:/img/kopi.png","cost":11000,"unit":"bks",)"
                                R"("minStock":5.0,"active":true})"));
        // Keyed by branch and product, so each branch gets its own inventory upload.
        const Row inventory = f.outboxRow(QStringLiteral("MASTER-INVENTORY-BRANCH-002-PRD-1"));
        QCOMPARE(inventory.text("endpoint"), QStringLiteral("/api/v1/admin/inventory"));
        QCOMPARE(inventory.text("method"), QStringLiteral("POST"));
        QCOMPARE(inventory.text("payload"),
                 QStringLiteral(R"({"branchId":"BRANCH-002","productId":"PRD-1","quantity":10.0})"));
    }

    // The action is chosen by which audited fields changed. A stock-only change is
    // STOCK_ADJUSTMENT, while any price or cost change is PRICE_CHANGE even if stock changed too.
    // A name-only change writes no second row. Values are written as "modal=…; jual=…; stok=…"
    // with stock to one decimal.
    void changesAreAuditedByWhatChanged_data()
    {
        QTest::addColumn<qint64>("price");
        QTest::addColumn<qint64>("cost");
        QTest::addColumn<double>("stock");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("after");

        QTest::newRow("stock only") << qint64(15000) << qint64(11000) << 12.5 << "Kopi Bubuk"
                                    << "STOCK_ADJUSTMENT"
                                    << "modal=11000; jual=15000; stok=12.5";
        QTest::newRow("cost only") << qint64(15000) << qint64(11500) << 10.0 << "Kopi Bubuk"
                                   << "PRICE_CHANGE"
                                   << "modal=11500; jual=15000; stok=10.0";
        QTest::newRow("price and stock") << qint64(16000) << qint64(11000) << 8.0 << "Kopi Bubuk"
                                         << "PRICE_CHANGE"
                                         << "modal=11000; jual=16000; stok=8.0";
        QTest::newRow("name only") << qint64(15000) << qint64(11000) << 10.0 << "Kopi Halus"
                                   << ""
                                   << "";
    }

    void changesAreAuditedByWhatChanged()
    {
        QFETCH(qint64, price);
        QFETCH(qint64, cost);
        QFETCH(double, stock);
        QFETCH(QString, name);
        QFETCH(QString, action);
        QFETCH(QString, after);

        ProductFixture f;
        f.save(sample());
        Product changed = sample();
        changed.price = price;
        changed.cost = cost;
        changed.stock = stock;
        changed.name = name;
        f.save(changed, QStringLiteral("BRANCH-001"), QStringLiteral("Harga pemasok naik"));

        const QList<Row> audit = f.auditRows();
        // No second audit row is written, but the new name is still stored.
        if (action.isEmpty()) {
            QCOMPARE(audit.size(), 1);
            QCOMPARE(f.firstRow(QStringLiteral("SELECT name FROM products WHERE id = 'PRD-1'")).text("name"), name);
            return;
        }
        QCOMPARE(audit.size(), 2);
        QCOMPARE(audit[1].text("action"), action);
        // The description uses the new name, and the reason passed to save is stored with the row.
        QCOMPARE(audit[1].text("description"), QString(QStringLiteral("Mengubah ") + name));
        QCOMPARE(audit[1].text("before_value"), QStringLiteral("modal=11000; jual=15000; stok=10.0"));
        QCOMPARE(audit[1].text("after_value"), after);
        QCOMPARE(audit[1].text("reason"), QStringLiteral("Harga pemasok naik"));
    }

    // A resave rewrites the single MASTER-PRODUCT row back to pending with attempts 0. Inventory
    // uploads are kept per branch, so saving in BRANCH-002 adds a row and leaves BRANCH-001's in
    // place.
    void savesReplaceTheProductUploadButKeepOneInventoryUploadPerBranch()
    {
        ProductFixture f;
        f.save(sample(), QStringLiteral("BRANCH-001"));
        f.exec(QStringLiteral("UPDATE sync_queue SET status = 'synced', attempts = 2"));
        Product renamed = sample();
        renamed.name = QStringLiteral("Kopi Halus");
        f.save(renamed, QStringLiteral("BRANCH-002"));

        QCOMPARE(f.count(QStringLiteral("sync_queue"), QStringLiteral("transaction_id LIKE 'MASTER-PRODUCT-%'")), 1);
        const Row product = f.outboxRow(QStringLiteral("MASTER-PRODUCT-PRD-1"));
        QCOMPARE(product.text("status"), QStringLiteral("pending"));
        QCOMPARE(product.integer("attempts"), 0);
        QVERIFY(product.text("payload").contains(QStringLiteral("\"name\":\"Kopi Halus\"")));
        QVERIFY(!f.outboxRow(QStringLiteral("MASTER-INVENTORY-BRANCH-001-PRD-1")).isEmpty());
        QVERIFY(!f.outboxRow(QStringLiteral("MASTER-INVENTORY-BRANCH-002-PRD-1")).isEmpty());
        // The branch differs, but price, cost and stock do not, so only the creation is audited.
        QCOMPARE(f.auditRows().size(), 1);  // same price, cost and stock
    }

    void aBarcodeMovesOffAnArchivedProductButNotOffAnActiveOne()
    {
        ProductFixture f;
        f.exec(QStringLiteral("UPDATE products SET active = 0 WHERE id = 'SKU-001'"));
        Product product = sample();
        product.barcode = QStringLiteral("899000000001");
        // The archived SKU-001 already holds this barcode; the save clears it there and gives it
        // to PRD-1.
        f.save(product);
        QCOMPARE(f.firstRow(QStringLiteral("SELECT barcode FROM products WHERE id = 'SKU-001'")).text("barcode"),
                 QString());
        QCOMPARE(awaitTask(f.store.productByBarcode(QStringLiteral("899000000001")))->id, QStringLiteral("PRD-1"));

        // An active holder is a clash the products page refuses first; the store fails and writes nothing.
        product.id = QStringLiteral("PRD-2");
        product.barcode = QStringLiteral("899000000002");
        // SKU-002 still holds 899000000002 and is active, so the save fails on the unique
        // constraint.
        QVERIFY(
            failureOf(f.store.saveProduct(product, QStringLiteral("USR-001"), QStringLiteral("BRANCH-001"), QString()))
                .contains(QStringLiteral("UNIQUE")));
        QCOMPARE(f.count(QStringLiteral("products"), QStringLiteral("id = 'PRD-2'")), 0);
        QCOMPARE(f.count(QStringLiteral("products"), QStringLiteral("id = 'SKU-002'")), 1);
        QVERIFY(f.outboxRow(QStringLiteral("MASTER-PRODUCT-PRD-2")).isEmpty());
        QCOMPARE(f.auditRows().size(), 1);
    }

    void aFailedSaveLeavesNothingHalfWritten()
    {
        ProductFixture f;
        f.save(sample());
        // Only the MASTER-INVENTORY upload insert fails.
        f.failInsertsInto(QStringLiteral("sync_queue"), QStringLiteral("NEW.transaction_id LIKE 'MASTER-INVENTORY-%'"));
        Product changed = sample();
        changed.price = 99000;
        changed.stock = 3;

        QCOMPARE(failureOf(f.store.saveProduct(changed, QStringLiteral("USR-001"), QStringLiteral("BRANCH-001"),
                                               QStringLiteral("alasan"))),
                 QStringLiteral("database or disk is full"));
        // The product row, its branch quantity, the audit row and the MASTER-PRODUCT payload all
        // keep their earlier values, so the whole save is undone together.
        QCOMPARE(Product::fromMap(f.firstRow(QStringLiteral("SELECT * FROM products WHERE id = 'PRD-1'"))), sample());
        QCOMPARE(f.branchQuantity(QStringLiteral("BRANCH-001"), QStringLiteral("PRD-1")), 10.0);
        QCOMPARE(f.auditRows().size(), 1);
        QVERIFY(f.outboxPayload(QStringLiteral("MASTER-PRODUCT-PRD-1")).contains(QStringLiteral("\"price\":15000")));
    }

    // Deleting sets active = 0 but keeps the branch quantity and the queued MASTER-PRODUCT upload,
    // and adds no audit row.
    void deletingArchivesAndQueuesAnEncodedDeletion()
    {
        ProductFixture f;
        f.save(sample());
        awaitTask(f.store.deleteProduct(QStringLiteral("PRD-1")));
        QCOMPARE(f.firstRow(QStringLiteral("SELECT active FROM products WHERE id = 'PRD-1'")).integer("active"), 0);
        QCOMPARE(f.branchQuantity(QStringLiteral("BRANCH-001"), QStringLiteral("PRD-1")), 10.0);
        QVERIFY(!f.outboxRow(QStringLiteral("MASTER-PRODUCT-PRD-1")).isEmpty());
        QCOMPARE(f.auditRows().size(), 1);

        // An id with no product still queues a DELETE upload. Its '/' and ' ' are percent-encoded
        // in the endpoint, and no product row is created.
        awaitTask(f.store.deleteProduct(QStringLiteral("A/B 1")));
        const Row deletion = f.outboxRow(QStringLiteral("DELETE-PRODUCT-A/B 1"));
        QCOMPARE(deletion.text("endpoint"), QStringLiteral("/api/v1/products/A%2FB%201"));
        QCOMPARE(deletion.text("method"), QStringLiteral("DELETE"));
        QCOMPARE(deletion.text("payload"), QStringLiteral("{}"));
        QCOMPARE(f.count(QStringLiteral("products"), QStringLiteral("id = 'A/B 1'")), 0);
    }

    // Only the image_path column changes; no upload is queued and no audit row is written.
    void setsThePicturePathWithoutUploadOrAudit()
    {
        ProductFixture f;
        awaitTask(f.store.updateProductImagePath(QStringLiteral("SKU-001"), QStringLiteral("/pics/a.png")));
        QCOMPARE(f.firstRow(QStringLiteral("SELECT image_path FROM products WHERE id = 'SKU-001'")).text("image_path"),
                 QStringLiteral("/pics/a.png"));
        QCOMPARE(f.count(QStringLiteral("sync_queue")), 0);
        QCOMPARE(f.auditRows().size(), 0);
    }
};

TESSALY_TEST(ProductStoreTest)
#include "product_store_test.moc"
