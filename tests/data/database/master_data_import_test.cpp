/*
 * Tests the offline import of product, customer and supplier rows and the later re-keying of
 * imported customer ids, each test on its own fresh ImportFixture. An import writes the master
 * table, an outbox row per entity in sync_queue, an audit_log row per given row and, for a product
 * new to the database, branch stock plus an inventory upload. Re-keying swaps a non-UUID customer
 * id for a name-based UUID and carries it into the references and pending uploads the test sets
 * up. Failure tests compare footprint() before and after to show that a failed call rolls back
 * everything it wrote.
 */
#include "data/database/master_data_import.h"

#include "core/row_json.h"
#include "data/database/branch_stock.h"
#include "database_test_support.h"
#include "master_data_fixture.h"
#include "support/test_registry.h"

#include <QTest>
#include <QUuid>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The clock's now in UTC, the stamp of every audit row of an import.
const QString kImportedAt = QStringLiteral("2023-11-14T22:13:20.000Z");

// Adds the import store and helpers for stock, whole-database snapshots, sales and sale uploads to
// the shared master-data fixture.
struct ImportFixture : MasterDataFixture {
    // Declared after the inherited database member, so it is built once the database exists.
    MasterDataImport store{database};

    // Empties audit_log and sync_queue first, so the counts and the row order the tests check
    // start from zero and hold only what the import writes.
    ImportFixture() { script(QStringLiteral("DELETE FROM audit_log; DELETE FROM sync_queue;")); }

    // Blocks until the import task ends and returns its count; the tests expect one per given row,
    // duplicates included, so three rows with a repeated id still give 3.
    int import(const QList<Row>& rows, const QString& type)
    {
        return awaitTask(store.importMasterRowsOffline(kActor, kBranch, rows, type));
    }

    // Reads stock through branchStock on the database's own connection, the same lookup the store
    // code uses, not through a hand-written query.
    double stock(const QString& branchId, const QString& productId)
    {
        return awaitTask(database.run(
            [branchId, productId](Connection& connection) { return branchStock(connection, branchId, productId); }));
    }

    // Everything an import or a re-keying writes, to show that a failed one leaves no trace.
    QString footprint()
    {
        // Each row becomes one JSON text line, so two snapshots compare equal only if every listed
        // table holds the same rows in the same order.
        QStringList parts;
        // Every table an import or a re-keying writes, each with a fixed ORDER BY so two snapshots
        // of unchanged data match; sales_history gives only id and customer_id, the columns
        // re-keying can change.
        for (const QString& sql : {QStringLiteral("SELECT * FROM products ORDER BY id"),
                                   QStringLiteral("SELECT * FROM customers ORDER BY id"),
                                   QStringLiteral("SELECT * FROM suppliers ORDER BY id"),
                                   QStringLiteral("SELECT * FROM branch_inventory ORDER BY branch_id, product_id"),
                                   QStringLiteral("SELECT * FROM sync_queue ORDER BY transaction_id"),
                                   QStringLiteral("SELECT * FROM audit_log ORDER BY id"),
                                   QStringLiteral("SELECT id, customer_id FROM sales_history ORDER BY id"),
                                   QStringLiteral("SELECT * FROM loyalty_local_state ORDER BY customer_id")}) {
            for (const Row& found : rows(sql))
                parts.append(toJsonText(rowToJson(found)));
        }
        // Joined with newlines so that QCOMPARE of two snapshots prints the rows one per line when
        // they differ.
        return parts.join(QLatin1Char('\n'));
    }

    // Adds a sale that points at the customer, a reference re-keying has to follow; all other
    // columns are fixed filler.
    void sale(const QString& id, const QString& customerId)
    {
        exec(QStringLiteral("INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, customer_id, total, "
                            "item_count, payment_method) VALUES (?, '2024-01-01T00:00:00.000', 'BRANCH-001', "
                            "'USR-001', ?, 1000, 1, 'TUNAI')"),
             {id, customerId});
    }

    // Queues a sale upload on the sales endpoint with the given JSON payload; a status other than
    // pending lets a test show that re-keying leaves such rows untouched.
    void saleUpload(const QString& id, const QString& payload, const QString& status = QStringLiteral("pending"))
    {
        exec(QStringLiteral("INSERT INTO sync_queue (transaction_id, payload, endpoint, status, created_at) "
                            "VALUES (?, ?, '/api/v1/sync/sales', ?, '2024-01-01T00:00:00.000Z')"),
             {id, payload, status});
    }
};

// The smallest customer row the import takes, an id plus a name, enough for re-keying tests.
Row customerRow(const QString& id)
{
    return Row{{QStringLiteral("id"), id}, {QStringLiteral("name"), QStringLiteral("Budi")}};
}

// The id re-keying is expected to give: a version 5 UUID of the text
// tessaly-pos/customer/<scope>/<id> under a fixed namespace, in lower case without braces, so
// scope S and id C-001 hash the text tessaly-pos/customer/S/C-001.
QString expectedKey(const QString& scope, const QString& id)
{
    return QUuid::createUuidV5(QUuid(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8")),
                               QStringLiteral("tessaly-pos/customer/%1/%2").arg(scope, id).toUtf8())
        .toString(QUuid::WithoutBraces);
}

}  // namespace

// Each slot builds its own fixture, so no test sees rows another one wrote.
class MasterDataImportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An existing product takes the file's name, price, barcode, category, cost, unit and minimum
    // stock but keeps its stored stock and picture, while a new product gets every missing
    // column's default.
    void importedProductsReplaceStoredOnesButKeepTheirStockAndPicture()
    {
        ImportFixture f;
        // Taken before the import so the check below shows that the file's stock of 12 does not
        // reach the main branch.
        const double mainStockBefore = f.stock(kBranch, QStringLiteral("SKU-001"));
        // A picture the file cannot carry and a cost the file will replace, so the result tells
        // kept columns from overwritten ones.
        f.exec(QStringLiteral("UPDATE products SET image_path = 'a.png', cost = 9 WHERE id = 'SKU-001'"));
        // Stock in a second branch, to show the import leaves branches other than kBranch alone.
        f.exec(
            QStringLiteral("INSERT INTO branch_inventory (branch_id, product_id, quantity, updated_at) "
                           "VALUES ('BRANCH-002', 'SKU-001', 7, '2024-01-01T00:00:00.000')"));
        // Every product column the file can hold, with a fractional price to show rounding into
        // the integer price column.
        const Row existing{{QStringLiteral("id"), QStringLiteral("SKU-001")},
                           {QStringLiteral("name"), QStringLiteral("Kopi")},
                           {QStringLiteral("price"), 15000.5},
                           {QStringLiteral("barcode"), QStringLiteral("111")},
                           {QStringLiteral("stock"), 12.0},
                           {QStringLiteral("category"), QStringLiteral("Minuman")},
                           {QStringLiteral("cost"), qint64(9000)},
                           {QStringLiteral("unit"), QStringLiteral("btl")},
                           {QStringLiteral("min_stock"), 2.5}};
        // Only the three required columns, with an integer id, to show the id stored as text and
        // every other column filled with its default.
        const Row minimal{{QStringLiteral("id"), qint64(42)},
                          {QStringLiteral("name"), QStringLiteral("Teh")},
                          {QStringLiteral("price"), qint64(3000)}};
        // Both rows are counted, the updated one as well as the new one.
        QCOMPARE(f.import({existing, minimal}, QStringLiteral("products")), 2);

        // Price 15000.5 is stored as 15001 and the stored stock 100 stays despite the file's 12,
        // while image_path a.png survives and cost 9 becomes 9000; product 42 gets barcode empty,
        // stock 0, category Umum, unit pcs, min_stock 5 and active 1.
        QCOMPARE(f.rows(QStringLiteral("SELECT * FROM products WHERE id IN ('SKU-001', '42') ORDER BY id")),
                 (QList<Row>{row({{"id", "42"},
                                  {"name", "Teh"},
                                  {"price", 3000},
                                  {"barcode", ""},
                                  {"stock", 0.0},
                                  {"category", "Umum"},
                                  {"image_path", ""},
                                  {"cost", 0},
                                  {"unit", "pcs"},
                                  {"min_stock", 5.0},
                                  {"active", 1}}),
                             row({{"id", "SKU-001"},
                                  {"name", "Kopi"},
                                  {"price", 15001},
                                  {"barcode", "111"},
                                  {"stock", 100.0},
                                  {"category", "Minuman"},
                                  {"image_path", "a.png"},
                                  {"cost", 9000},
                                  {"unit", "btl"},
                                  {"min_stock", 2.5},
                                  {"active", 1}})}));
        // The existing product's stock in kBranch is the same as before the import.
        QCOMPARE(f.stock(kBranch, QStringLiteral("SKU-001")), mainStockBefore);
        // The second branch keeps its 7.
        QCOMPARE(f.stock(QStringLiteral("BRANCH-002"), QStringLiteral("SKU-001")), 7.0);
        // The new product gets an opening stock of 0 in kBranch only.
        QCOMPARE(f.stock(kBranch, QStringLiteral("42")), 0.0);

        // Product payloads use camelCase keys, send active as true and leave out stock and
        // image_path, with the rounded price.
        QCOMPARE(f.outboxPayload(QStringLiteral("MASTER-PRODUCT-SKU-001")),
                 QStringLiteral(R"({"id":"SKU-001","name":"Kopi","price":15001,"barcode":"111","category":"Minuman",)"
                                R"("cost":9000,"unit":"btl","minStock":2.5,"active":true})"));
        // The integer id is sent as the text "42", with the defaults filled in.
        QCOMPARE(f.outboxPayload(QStringLiteral("MASTER-PRODUCT-42")),
                 QStringLiteral(R"({"id":"42","name":"Teh","price":3000,"barcode":"","category":"Umum","cost":0,)"
                                R"("unit":"pcs","minStock":5.0,"active":true})"));
        // Only the new product's opening stock is uploaded.
        const Row inventory = f.outboxRow(QStringLiteral("MASTER-INVENTORY-BRANCH-001-42"));
        // The opening stock goes to the inventory endpoint under a transaction id built from
        // branch and product.
        QCOMPARE(inventory.text("endpoint"), QStringLiteral("/api/v1/admin/inventory"));
        // The quantity sent is the stored opening stock, 0 here since the row gave none.
        QCOMPARE(inventory.text("payload"),
                 QStringLiteral(R"({"branchId":"BRANCH-001","productId":"42","quantity":0.0})"));
        // Product uploads go to the products endpoint.
        QCOMPARE(f.outboxRow(QStringLiteral("MASTER-PRODUCT-42")).text("endpoint"), QStringLiteral("/api/v1/products"));
        // Two product uploads plus the one inventory upload; the existing product queues no
        // inventory row.
        QCOMPARE(f.count(QStringLiteral("sync_queue")), 3);

        // One audit row per given row in file order, each stamped with kImportedAt, with an empty
        // before_value, a null remote_id and the row exactly as given as after_value, unrounded
        // price, stock and numeric id included.
        QCOMPARE(f.rows(QStringLiteral("SELECT occurred_at, actor_id, branch_id, action, entity_type, entity_id, "
                                       "description, before_value, after_value, reason, remote_id FROM audit_log "
                                       "ORDER BY id")),
                 (QList<Row>{row({{"occurred_at", kImportedAt},
                                  {"actor_id", "USR-001"},
                                  {"branch_id", "BRANCH-001"},
                                  {"action", "IMPORT_PRODUCTS"},
                                  {"entity_type", "PRODUCTS"},
                                  {"entity_id", "SKU-001"},
                                  {"description", "Impor lokal produk"},
                                  {"before_value", ""},
                                  {"after_value", R"({"id":"SKU-001","name":"Kopi","price":15000.5,"barcode":"111",)"
                                                  R"("stock":12.0,"category":"Minuman","cost":9000,"unit":"btl",)"
                                                  R"("min_stock":2.5})"},
                                  {"reason", "Impor Excel offline"},
                                  {"remote_id", nullptr}}),
                             row({{"occurred_at", kImportedAt},
                                  {"actor_id", "USR-001"},
                                  {"branch_id", "BRANCH-001"},
                                  {"action", "IMPORT_PRODUCTS"},
                                  {"entity_type", "PRODUCTS"},
                                  {"entity_id", "42"},
                                  {"description", "Impor lokal produk"},
                                  {"before_value", ""},
                                  {"after_value", R"({"id":42,"name":"Teh","price":3000})"},
                                  {"reason", "Impor Excel offline"},
                                  {"remote_id", nullptr}})}));
    }

    // When one file repeats an id, only the first occurrence counts as new, so later ones update
    // the row without touching its opening stock.
    void anIdTwiceInOneFileIsNewOnlyTheFirstTime()
    {
        ImportFixture f;
        // A stored customer with points, to show that a re-import keeps them.
        f.exec(QStringLiteral("INSERT INTO customers (id, name, points) VALUES ('C-001', 'Lama', 50)"));
        // Builds two rows for the same product id that differ only in name and stock.
        auto product = [](const char* name, double stock) {
            return Row{{QStringLiteral("id"), QStringLiteral("P-9")},
                       {QStringLiteral("name"), QString::fromLatin1(name)},
                       {QStringLiteral("price"), qint64(1000)},
                       {QStringLiteral("stock"), stock}};
        };
        // Both rows are counted though they share an id.
        QCOMPARE(f.import({product("Satu", 3.0), product("Dua", 9.0)}, QStringLiteral("products")), 2);
        // C-001 already exists and C-002 appears twice; all three rows count.
        QCOMPARE(f.import({customerRow(QStringLiteral("C-001")), customerRow(QStringLiteral("C-002")),
                           customerRow(QStringLiteral("C-002"))},
                          QStringLiteral("customers")),
                 3);

        // The name comes from the last row, Dua, but stock stays 3 from the first row, since the
        // second row found the product already present.
        QCOMPARE(f.firstRow(QStringLiteral("SELECT name, stock FROM products WHERE id = 'P-9'")),
                 row({{"name", "Dua"}, {"stock", 3.0}}));
        // The branch stock is likewise the first row's 3, not 9.
        QCOMPARE(f.stock(kBranch, QStringLiteral("P-9")), 3.0);
        // The single inventory upload carries the opening quantity 3.
        QCOMPARE(f.outboxPayload(QStringLiteral("MASTER-INVENTORY-BRANCH-001-P-9")),
                 QStringLiteral(R"({"branchId":"BRANCH-001","productId":"P-9","quantity":3.0})"));
        // C-001 keeps its 50 points and the new C-002 starts at 0.
        QCOMPARE(f.rows(QStringLiteral("SELECT id, points FROM customers WHERE id IN ('C-001', 'C-002') ORDER BY id")),
                 (QList<Row>{row({{"id", "C-001"}, {"points", 50}}), row({{"id", "C-002"}, {"points", 0}})}));
        // One outbox row per transaction id, so the repeats replace rather than add; by rowid the
        // inventory row of P-9 comes before its product row and the customers follow in file
        // order.
        QCOMPARE(f.rows(QStringLiteral("SELECT transaction_id FROM sync_queue ORDER BY rowid")),
                 (QList<Row>{row({{"transaction_id", "MASTER-INVENTORY-BRANCH-001-P-9"}}),
                             row({{"transaction_id", "MASTER-PRODUCT-P-9"}}),
                             row({{"transaction_id", "MASTER-CUSTOMER-C-001"}}),
                             row({{"transaction_id", "MASTER-CUSTOMER-C-002"}})}));
        // Five audit rows, one per given row including the repeats: two products and three
        // customers.
        QCOMPARE(f.count(QStringLiteral("audit_log")), 5);
    }

    // Importing a stored customer makes it active again and keeps its points, whatever the file
    // holds.
    void importedCustomersStartOverActiveKeepingTheirPoints()
    {
        ImportFixture f;
        // Stored as inactive with 50 points, so the result shows both rules.
        f.exec(QStringLiteral("INSERT INTO customers (id, name, points, active) VALUES ('C-001', 'Lama', 50, 0)"));
        // A numeric phone, a null address and no email, to show how each is stored.
        const Row given{{QStringLiteral("id"), QStringLiteral("C-001")},
                        {QStringLiteral("name"), QStringLiteral("Budi")},
                        {QStringLiteral("phone"), qint64(812)},
                        {QStringLiteral("address"), nullptr}};
        // One row given, one counted.
        QCOMPARE(f.import({given}, QStringLiteral("customers")), 1);

        // Phone 812 is stored as the text "812", null and missing columns become empty text,
        // points stay 50 and active is set to 1.
        QCOMPARE(f.firstRow(QStringLiteral("SELECT * FROM customers WHERE id = 'C-001'")), row({{"id", "C-001"},
                                                                                                {"name", "Budi"},
                                                                                                {"phone", "812"},
                                                                                                {"email", ""},
                                                                                                {"address", ""},
                                                                                                {"points", 50},
                                                                                                {"active", 1}}));
        // Customer uploads go to the admin customers endpoint under MASTER-CUSTOMER-<id>.
        const Row upload = f.outboxRow(QStringLiteral("MASTER-CUSTOMER-C-001"));
        QCOMPARE(upload.text("endpoint"), QStringLiteral("/api/v1/admin/customers"));
        // The payload holds the stored points but no active flag.
        QCOMPARE(upload.text("payload"),
                 QStringLiteral(R"({"id":"C-001","name":"Budi","phone":"812","email":"","address":"","points":50})"));
        // After the emptying in the fixture, this customer import is the only source of audit
        // rows.
        const Row audit = f.firstRow(QStringLiteral("SELECT * FROM audit_log"));
        QCOMPARE(audit.text("action"), QStringLiteral("IMPORT_CUSTOMERS"));
        QCOMPARE(audit.text("entity_type"), QStringLiteral("CUSTOMERS"));
        QCOMPARE(audit.text("description"), QStringLiteral("Impor lokal pelanggan"));
        // The audit row keeps the raw values, numeric phone and null address, not the stored text.
        QCOMPARE(audit.text("after_value"),
                 QStringLiteral(R"({"id":"C-001","name":"Budi","phone":812,"address":null})"));
    }

    // A supplier row replaces the stored one, becomes active and is queued for the purchasing
    // endpoint.
    void importedSuppliersAreStoredAndQueued()
    {
        ImportFixture f;
        // Stored inactive under another name, to show both get replaced.
        f.exec(QStringLiteral("INSERT INTO suppliers (id, name, active) VALUES ('S-1', 'Lama', 0)"));
        // Phone and address are missing, to show their empty defaults.
        const Row given{{QStringLiteral("id"), QStringLiteral("S-1")},
                        {QStringLiteral("name"), QStringLiteral("PT Alfa")},
                        {QStringLiteral("email"), QStringLiteral("a@alfa.id")},
                        {QStringLiteral("tax_id"), QStringLiteral("01.2")}};
        // One row given, one counted.
        QCOMPARE(f.import({given}, QStringLiteral("suppliers")), 1);
        // Missing columns become empty text and active is set to 1 even though the stored row had
        // 0.
        QCOMPARE(f.firstRow(QStringLiteral("SELECT * FROM suppliers")), row({{"id", "S-1"},
                                                                             {"name", "PT Alfa"},
                                                                             {"phone", ""},
                                                                             {"address", ""},
                                                                             {"email", "a@alfa.id"},
                                                                             {"tax_id", "01.2"},
                                                                             {"active", 1}}));
        // Supplier uploads use MASTER-SUPPLIER-<id>.
        const Row upload = f.outboxRow(QStringLiteral("MASTER-SUPPLIER-S-1"));
        QCOMPARE(upload.text("endpoint"), QStringLiteral("/api/v1/purchasing/suppliers"));
        // tax_id is sent as taxId and active as true.
        QCOMPARE(upload.text("payload"),
                 QStringLiteral(R"({"id":"S-1","name":"PT Alfa","phone":"","email":"a@alfa.id",)"
                                R"("address":"","taxId":"01.2","active":true})"));
        // Supplier imports get their own action, entity type and description.
        QCOMPARE(f.firstRow(QStringLiteral("SELECT action, entity_type, description FROM audit_log")),
                 row({{"action", "IMPORT_SUPPLIERS"},
                      {"entity_type", "SUPPLIERS"},
                      {"description", "Impor lokal pemasok"}}));
    }

    // Each bad file fails with its message and leaves the whole database as it was, even though a
    // valid row precedes the bad one.
    void aFailedImportWritesNothing()
    {
        // Every case puts this valid row first, so a failure on the second row shows the first one
        // rolled back too.
        const Row good{{QStringLiteral("id"), QStringLiteral("P-1")},
                       {QStringLiteral("name"), QStringLiteral("Baik")},
                       {QStringLiteral("price"), qint64(1000)}};
        // Copies the good row under id P-2 with one column changed, so the only fault is that
        // column.
        auto with = [&good](const char* column, SqlValue value) {
            Row changed = good;
            changed.set(QStringLiteral("id"), QStringLiteral("P-2"));
            changed.set(QString::fromLatin1(column), value);
            return changed;
        };
        // Same as the good row but without price, under its own id.
        Row withoutPrice = good;
        withoutPrice.remove(QStringLiteral("price"));
        withoutPrice.set(QStringLiteral("id"), QStringLiteral("P-2"));
        // Name shown on failure, rows, kind of data and the expected start of the error text.
        struct Case {
            const char* name;
            QList<Row> rows;
            QString type;
            QString message;
        };
        // An unknown kind, a missing required price, text in each numeric column, which reports
        // the expected storage class against the one found, and a barcode already held by a stored
        // product, which fails on the table's unique constraint.
        const QList<Case> cases = {
            {"unknown kind", {good}, QStringLiteral("users"), QStringLiteral("Jenis data tidak didukung: users")},
            {"price missing",
             {good, withoutPrice},
             QStringLiteral("products"),
             QStringLiteral("Kolom price harus angka")},
            {"price as text",
             {good, with("price", QStringLiteral("1000"))},
             QStringLiteral("products"),
             QStringLiteral("Kolom price harus integer, bukan text")},
            {"stock as text",
             {good, with("stock", QStringLiteral("1"))},
             QStringLiteral("products"),
             QStringLiteral("Kolom stock harus real, bukan text")},
            {"cost as text",
             {good, with("cost", QStringLiteral("1"))},
             QStringLiteral("products"),
             QStringLiteral("Kolom cost harus integer, bukan text")},
            {"min_stock as text",
             {good, with("min_stock", QStringLiteral("1"))},
             QStringLiteral("products"),
             QStringLiteral("Kolom min_stock harus real, bukan text")},
            {"barcode of another product",
             {good, with("barcode", QStringLiteral("899000000002"))},
             QStringLiteral("products"),
             QStringLiteral("UNIQUE constraint failed: products.barcode")},
        };
        // One fixture for all cases: since each failed import must change nothing, the snapshot
        // below stays valid for the next case.
        ImportFixture f;
        // Taken once; each failure must end with an identical snapshot.
        const QString before = f.footprint();
        for (const Case& c : cases) {
            // startsWith, since the error text may go on past the expected message; the case name
            // appears in the failure report.
            QVERIFY2(failureOf(f.store.importMasterRowsOffline(kActor, kBranch, c.rows, c.type)).startsWith(c.message),
                     c.name);
            // A row-level failure leaves no product, stock, outbox or audit row from the valid
            // first row.
            QCOMPARE(f.footprint(), before);
        }

        // The trigger aborts only the audit insert for C-2, so C-1 and the C-2 customer row are
        // already written when the failure comes.
        f.failInsertsInto(QStringLiteral("audit_log"), QStringLiteral("NEW.entity_id = 'C-2'"));
        // The database error text is what the import reports.
        QCOMPARE(failureOf(f.store.importMasterRowsOffline(
                     kActor, kBranch, {customerRow(QStringLiteral("C-1")), customerRow(QStringLiteral("C-2"))},
                     QStringLiteral("customers"))),
                 QStringLiteral("database or disk is full"));
        // The failing audit insert rolls back both customers and their outbox rows, so the import
        // runs as one transaction.
        QCOMPARE(f.footprint(), before);
    }

    // Re-keying replaces a customer id that is no UUID and whose upload is still pending, carries
    // the new id into the references the test sets up, and leaves the other ones under the old id.
    void importedCustomersAreRekeyedWithEveryReferenceThePushSends()
    {
        // Two customers; both get outbox rows, and C-002 is marked synced below.
        ImportFixture f;
        f.import({customerRow(QStringLiteral("C-001")), customerRow(QStringLiteral("C-002"))},
                 QStringLiteral("customers"));
        // The UUID C-001 must get for scope S.
        const QString newId = expectedKey(QStringLiteral("S"), QStringLiteral("C-001"));
        // Retry state on the pending upload, to see which fields the re-keyed upload keeps:
        // created_at is kept, attempts and last_error are reset.
        f.exec(
            QStringLiteral("UPDATE sync_queue SET attempts = 3, last_error = 'timeout', "
                           "created_at = '2024-01-02T00:00:00.000Z' WHERE transaction_id = 'MASTER-CUSTOMER-C-001'"));
        // C-002 was uploaded already: the server knows it under its file id.
        f.exec(
            QStringLiteral("UPDATE sync_queue SET status = 'synced' WHERE transaction_id = 'MASTER-CUSTOMER-C-002'"));
        // A sale per customer, so only the re-keyed one's sale should change.
        f.sale(QStringLiteral("SALE-1"), QStringLiteral("C-001"));
        f.sale(QStringLiteral("SALE-2"), QStringLiteral("C-002"));
        // Loyalty state for C-001, which must follow the new id.
        f.exec(QStringLiteral("INSERT INTO loyalty_local_state (customer_id, points) VALUES ('C-001', 7)"));
        // An audit row of type CUSTOMER rather than CUSTOMERS; the check below expects it to keep
        // the old id.
        f.exec(
            QStringLiteral("INSERT INTO audit_log (occurred_at, actor_id, branch_id, action, entity_type, entity_id, "
                           "description) VALUES ('2024-01-01', 'USR-001', 'BRANCH-001', 'SALE', 'CUSTOMER', "
                           "'C-001', 'lain')"));
        // A receivable for C-001, which the check below expects to keep the old id.
        f.exec(
            QStringLiteral("INSERT INTO receivables (id, party_type, party_id, source_type, source_id, amount, "
                           "created_at) VALUES ('AR-1', 'CUSTOMER', 'C-001', 'SALE', 'SALE-1', 100, '2024-01-01')"));
        // Pending sale uploads that name C-001 under customerId and under customer_id, one naming
        // C-002, and a synced one naming C-001.
        f.saleUpload(QStringLiteral("SALE-1"), QStringLiteral(R"({"id":"SALE-1","customerId":"C-001","total":1000})"));
        f.saleUpload(QStringLiteral("SALE-3"), QStringLiteral(R"({"id":"SALE-3","customer_id":"C-001","total":5})"));
        f.saleUpload(QStringLiteral("SALE-2"), QStringLiteral(R"({"id":"SALE-2","customerId":"C-002"})"));
        f.saleUpload(QStringLiteral("SALE-4"), QStringLiteral(R"({"id":"SALE-4","customerId":"C-001"})"),
                     QStringLiteral("synced"));

        // One customer re-keyed; C-002 is skipped because its upload is already synced.
        QCOMPARE(awaitTask(f.store.normalizeImportedCustomerIds(QStringLiteral("S"))), 1);

        // Ordering by id = 'C-002' puts C-002 first whatever the generated UUID sorts as; C-001
        // itself no longer exists.
        QCOMPARE(f.rows(QStringLiteral(
                            "SELECT id FROM customers WHERE id IN (?, 'C-001', 'C-002') ORDER BY id = 'C-002' DESC"),
                        {newId}),
                 (QList<Row>{row({{"id", "C-002"}}), row({{"id", newId}})}));
        // The sale of the re-keyed customer now points at the UUID.
        QCOMPARE(
            f.firstRow(QStringLiteral("SELECT customer_id FROM sales_history WHERE id = 'SALE-1'")).text("customer_id"),
            newId);
        // The sale of the skipped customer is unchanged.
        QCOMPARE(
            f.firstRow(QStringLiteral("SELECT customer_id FROM sales_history WHERE id = 'SALE-2'")).text("customer_id"),
            QStringLiteral("C-002"));
        // Loyalty points move to the new id with their value.
        QCOMPARE(f.firstRow(QStringLiteral("SELECT customer_id, points FROM loyalty_local_state")),
                 row({{"customer_id", newId}, {"points", 7}}));
        // Only the import's CUSTOMERS audit row of C-001 is re-keyed; C-002's and the CUSTOMER row
        // keep their ids.
        QCOMPARE(f.rows(QStringLiteral("SELECT entity_type, entity_id FROM audit_log ORDER BY id")),
                 (QList<Row>{row({{"entity_type", "CUSTOMERS"}, {"entity_id", newId}}),
                             row({{"entity_type", "CUSTOMERS"}, {"entity_id", "C-002"}}),
                             row({{"entity_type", "CUSTOMER"}, {"entity_id", "C-001"}})}));
        // The receivable is left under the old id.
        QCOMPARE(f.firstRow(QStringLiteral("SELECT party_id FROM receivables")).text("party_id"),
                 QStringLiteral("C-001"));

        // The old customer upload is removed, not left beside the new one.
        QVERIFY(f.outboxRow(QStringLiteral("MASTER-CUSTOMER-C-001")).isEmpty());
        // The new upload sends the UUID as id, keeps the old row's created_at, and starts pending
        // with 0 attempts and no error.
        QCOMPARE(f.outboxRow(QStringLiteral("MASTER-CUSTOMER-") + newId),
                 row({{"transaction_id", QString(QStringLiteral("MASTER-CUSTOMER-") + newId)},
                      {"payload", QStringLiteral(R"({"id":"%1","name":"Budi","phone":"","email":"","address":"",)"
                                                 R"("points":0})")
                                      .arg(newId)},
                      {"endpoint", "/api/v1/admin/customers"},
                      {"method", "POST"},
                      {"status", "pending"},
                      {"attempts", 0},
                      {"created_at", "2024-01-02T00:00:00.000Z"},
                      {"last_error", nullptr}}));
        // Pending sale payloads get the new id under customerId while the other fields stay as
        // they were.
        QCOMPARE(f.outboxPayload(QStringLiteral("SALE-1")),
                 QStringLiteral(R"({"id":"SALE-1","customerId":"%1","total":1000})").arg(newId));
        // The snake_case key customer_id is rewritten too.
        QCOMPARE(f.outboxPayload(QStringLiteral("SALE-3")),
                 QStringLiteral(R"({"id":"SALE-3","customer_id":"%1","total":5})").arg(newId));
        // A payload naming a customer that was not re-keyed is untouched.
        QCOMPARE(f.outboxPayload(QStringLiteral("SALE-2")), QStringLiteral(R"({"id":"SALE-2","customerId":"C-002"})"));
        // A synced payload is untouched even though it names C-001.
        QCOMPARE(f.outboxPayload(QStringLiteral("SALE-4")), QStringLiteral(R"({"id":"SALE-4","customerId":"C-001"})"));

        // Re-keyed ids are UUIDs: a second run finds nothing.
        const QString after = f.footprint();
        // Zero re-keyed and an identical snapshot: running it twice is the same as running it
        // once.
        QCOMPARE(awaitTask(f.store.normalizeImportedCustomerIds(QStringLiteral("S"))), 0);
        QCOMPARE(f.footprint(), after);
    }

    // The generated key is the same for the same scope and id in separate databases, differs for
    // another scope, and is a lower-case version 5 UUID.
    void theServerKeyDependsOnlyOnScopeAndId()
    {
        QStringList keys;
        // A new fixture per pass, so equal keys cannot come from state shared between runs.
        for (const char* scope : {"S", "S", "T"}) {
            ImportFixture f;
            f.import({customerRow(QStringLiteral("C-001"))}, QStringLiteral("customers"));
            awaitTask(f.store.normalizeImportedCustomerIds(QString::fromLatin1(scope)));
            // The id is found by name because it changed during re-keying.
            keys.append(f.firstRow(QStringLiteral("SELECT id FROM customers WHERE name = 'Budi'")).text("id"));
        }
        // The first key matches the formula in expectedKey.
        QCOMPARE(keys.at(0), expectedKey(QStringLiteral("S"), QStringLiteral("C-001")));
        QCOMPARE(keys.at(1), keys.at(0));
        // Scope T gives a different key for the same file id.
        QVERIFY(keys.at(2) != keys.at(0));
        // QUuid::Sha1 is the name-based version 5.
        QCOMPARE(QUuid(keys.at(0)).version(), QUuid::Sha1);
        // Stored in lower case, as QUuid::toString writes it.
        QCOMPARE(keys.at(0), keys.at(0).toLower());
    }

    // Ids taken as UUIDs are left alone: the dashed 8-4-4-4-12 hex form in any case with a version
    // digit from 1 to 8 and a variant digit from 8 to b, plus the nil and all-f ids; a version 9,
    // variant c, braces or no dashes are re-keyed.
    void onlyIdsThatAreNoUuidAreRekeyed_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("rekeyed");
        QTest::newRow("file id") << "C-001" << true;
        QTest::newRow("nil") << "00000000-0000-0000-0000-000000000000" << false;
        // The all-f id has version and variant digits f and is still kept, so it is accepted on
        // its own rather than by those digits.
        QTest::newRow("all f, upper case") << "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF" << false;
        QTest::newRow("v4 upper case") << "0F8FAD5B-D9CB-469F-A165-70867728950E" << false;
        // Version 8 is the highest digit kept; the next row shows 9 re-keyed.
        QTest::newRow("v8") << "0f8fad5b-d9cb-869f-b165-70867728950e" << false;
        QTest::newRow("version 9") << "0f8fad5b-d9cb-969f-a165-70867728950e" << true;
        QTest::newRow("variant c") << "0f8fad5b-d9cb-469f-c165-70867728950e" << true;
        QTest::newRow("braces") << "{0f8fad5b-d9cb-469f-a165-70867728950e}" << true;
        QTest::newRow("no dashes") << "0f8fad5bd9cb469fa16570867728950e" << true;
    }

    // Imports one customer with the given id, re-keys in scope S and checks the count and the
    // resulting id.
    void onlyIdsThatAreNoUuidAreRekeyed()
    {
        QFETCH(QString, id);
        QFETCH(bool, rekeyed);
        ImportFixture f;
        f.import({customerRow(id)}, QStringLiteral("customers"));
        QCOMPARE(awaitTask(f.store.normalizeImportedCustomerIds(QStringLiteral("S"))), rekeyed ? 1 : 0);
        // A re-keyed id equals expectedKey for scope S and the old id; a kept one is unchanged.
        QCOMPARE(f.firstRow(QStringLiteral("SELECT id FROM customers WHERE name = 'Budi'")).text("id"),
                 rekeyed ? expectedKey(QStringLiteral("S"), id) : id);
    }

    // Importing a file id again after its re-keying creates it under the file id once more, and
    // the next re-keying folds it into the existing UUID row instead of adding a second customer.
    void aCustomerImportedAgainAfterItsRekeyingReplacesTheRekeyedOne()
    {
        ImportFixture f;
        const QString newId = expectedKey(QStringLiteral("S"), QStringLiteral("C-001"));
        f.import({customerRow(QStringLiteral("C-001"))}, QStringLiteral("customers"));
        awaitTask(f.store.normalizeImportedCustomerIds(QStringLiteral("S")));
        // Marks the re-keyed upload synced, so the next re-keying must handle the new import's
        // pending upload.
        f.exec(QStringLiteral("UPDATE sync_queue SET status = 'synced'"));

        Row again = customerRow(QStringLiteral("C-001"));
        again.set(QStringLiteral("name"), QStringLiteral("Budi Baru"));
        // Same file id, new name; it is stored under C-001 again beside the UUID row.
        f.import({again}, QStringLiteral("customers"));
        // The re-imported row counts as one re-keyed customer.
        QCOMPARE(awaitTask(f.store.normalizeImportedCustomerIds(QStringLiteral("S"))), 1);

        // A single customer remains under the UUID, with the newer name.
        QCOMPARE(f.rows(QStringLiteral("SELECT id, name FROM customers WHERE name LIKE 'Budi%'")),
                 QList<Row>{row({{"id", newId}, {"name", "Budi Baru"}})});
        // The synced upload under the UUID is replaced by one pending upload, not joined by a
        // second.
        QCOMPARE(f.rows(QStringLiteral("SELECT transaction_id, status FROM sync_queue")),
                 QList<Row>{row({{"transaction_id", QString(QStringLiteral("MASTER-CUSTOMER-") + newId)},
                                 {"status", "pending"}})});
    }

    // A failure during re-keying leaves the customer, its sale, the sale upload and the customer
    // upload as they were.
    void aFailedRekeyingChangesNothing()
    {
        ImportFixture f;
        f.import({customerRow(QStringLiteral("C-001"))}, QStringLiteral("customers"));
        // A sale and a pending upload naming C-001, so re-keying has to update that outbox row.
        f.sale(QStringLiteral("SALE-1"), QStringLiteral("C-001"));
        f.saleUpload(QStringLiteral("SALE-1"), QStringLiteral(R"({"id":"SALE-1","customerId":"C-001"})"));
        // The trigger aborts the update of the sale upload, a step that comes with the other
        // re-keying changes.
        f.script(
            QStringLiteral("CREATE TRIGGER fail_sale_upload BEFORE UPDATE ON sync_queue "
                           "WHEN NEW.transaction_id = 'SALE-1' "
                           "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;"));
        // Taken after the trigger exists; the trigger is no table the snapshot reads.
        const QString before = f.footprint();
        // The database error is what re-keying reports.
        QCOMPARE(failureOf(f.store.normalizeImportedCustomerIds(QStringLiteral("S"))),
                 QStringLiteral("database or disk is full"));
        // Nothing changed, customer row included, so the steps run in one transaction.
        QCOMPARE(f.footprint(), before);
    }
};

TESSALY_TEST(MasterDataImportTest)
#include "master_data_import_test.moc"
