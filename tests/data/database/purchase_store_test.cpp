/*
 * Exercises the purchase store on a seeded database: saving supplier purchases, listing them with
 * their lines, returning goods to the supplier, and merging purchases sent by the server. Each
 * test builds a PurchaseFixture, calls the store through awaitTask or failureOf, and then reads
 * the tables directly. A saved purchase touches purchases, purchase_items, product cost, branch
 * stock, stock movements, the audit log, a supplier payable and the upload outbox. footprint()
 * takes a snapshot of all of these, so the tests can show that refused or failing calls leave
 * nothing behind.
 */
#include "data/database/purchase_store.h"

#include "data/database/branch_stock.h"
#include "database_test_support.h"
#include "master_data_fixture.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

#include <limits>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The second branch, which the fixture inserts, used for purchases and returns made outside
// kBranch.
const QString kOther = QStringLiteral("BRANCH-002");
// 10:00 in Jakarta.
const QString kPurchaseDate = QStringLiteral("2024-05-01T10:00:00.000");

// A fresh database (seed products SKU-001..003 with 100 each in BRANCH-001) with a second branch and a supplier,
// whose audit trail and outbox start empty.
struct PurchaseFixture : MasterDataFixture {
    PurchaseStore store{database};

    // Clears audit_log and sync_queue so that each check sees only the rows written by the test's
    // own calls, then adds BRANCH-002 and the supplier SUP-1 that the purchases refer to.
    PurchaseFixture()
    {
        script(
            QStringLiteral("DELETE FROM audit_log; DELETE FROM sync_queue;"
                           "INSERT INTO branches (id, name, address) VALUES ('BRANCH-002', 'Cabang Dua', '');"
                           "INSERT INTO suppliers (id, name) VALUES ('SUP-1', 'PT Sumber');"));
    }

    // Reads a branch's quantity through branchStock, on a connection from the store's database.
    double stock(const QString& branchId, const QString& productId)
    {
        return awaitTask(database.run(
            [branchId, productId](Connection& connection) { return branchStock(connection, branchId, productId); }));
    }

    // INSERT OR REPLACE overwrites any existing branch row, so a test can set a quantity, for
    // example 8 in BRANCH-001 and 3 in BRANCH-002, whether or not the row already exists.
    void setStock(const QString& branchId, const QString& productId, double quantity)
    {
        exec(QStringLiteral("INSERT OR REPLACE INTO branch_inventory (branch_id, product_id, quantity, updated_at) "
                            "VALUES (?, ?, ?, '2024-01-01T00:00:00.000')"),
             {branchId, productId, quantity});
    }

    // Everything a purchase or a return writes, to show that a refused one leaves no trace.
    QString footprint()
    {
        // Builds one line of text from the row count of each table, then each branch/product
        // quantity, then each product cost, in a fixed order, so two snapshots are equal only if
        // none of these places changed.
        QStringList parts;
        for (const char* table : {"purchases", "purchase_items", "purchase_returns", "stock_movements", "audit_log",
                                  "receivables", "sync_queue"})
            parts.append(QStringLiteral("%1=%2").arg(QLatin1String(table)).arg(count(QLatin1String(table))));
        for (const Row& row : rows(QStringLiteral("SELECT product_id, branch_id, quantity FROM branch_inventory "
                                                  "ORDER BY branch_id, product_id")))
            parts.append(row.text("branch_id") + QLatin1Char('/') + row.text("product_id") + QLatin1Char('=') +
                         QString::number(row.real("quantity")));
        for (const Row& row : rows(QStringLiteral("SELECT id, cost FROM products ORDER BY id")))
            parts.append(row.text("id") + QStringLiteral(".cost=") + QString::number(row.integer("cost")));
        return parts.join(QLatin1Char(' '));
    }
};

// Builds one purchase line; quantity and unit cost are SqlValue so that tests can pass null, text
// or a fraction where the store expects a number.
Row line(const QString& productId, SqlValue quantity, SqlValue unitCost)
{
    return Row{{QStringLiteral("product_id"), productId},
               {QStringLiteral("quantity"), quantity},
               {QStringLiteral("unit_cost"), unitCost}};
}

// Every purchase comes from SUP-1, is dated kPurchaseDate and has the note Faktur 12; the status
// is Lunas only when paid equals total and Sebagian otherwise, so total 2502 with paid 1000 gives
// Sebagian.
Purchase purchase(const QString& id, qint64 total, qint64 paid, const QString& branchId = kBranch)
{
    return Purchase{id,
                    QStringLiteral("SUP-1"),
                    branchId,
                    parseIso(kPurchaseDate),
                    total,
                    paid,
                    paid == total ? QStringLiteral("Lunas") : QStringLiteral("Sebagian"),
                    QStringLiteral("Faktur 12")};
}

// 1.5 × 1,001 (1,501.5 rounds to 1,502) and 2 × 500: 2,502.
QList<Row> twoLines()
{
    return {line(QStringLiteral("SKU-001"), 1.5, qint64(1001)),
            line(QStringLiteral("SKU-002"), qint64(2), qint64(500))};
}

// A return request for SKU-001 of PUR-1 in kBranch; the reason has surrounding spaces, and the
// stored rows show it trimmed to rusak.
PurchaseReturnRequest purchaseReturnOf(double quantity, qint64 refund,
                                       const QString& returnId = QStringLiteral("RET-1"))
{
    return PurchaseReturnRequest{.actorId = kActor,
                                 .branchId = kBranch,
                                 .productId = QStringLiteral("SKU-001"),
                                 .purchaseId = QStringLiteral("PUR-1"),
                                 .reason = QStringLiteral("  rusak  "),
                                 .quantity = quantity,
                                 .refundAmount = refund,
                                 .returnId = returnId};
}

// A server purchase in the server's field names, with the total as padded text, paid as a fraction
// and a non-object entry among its items, to show how loosely typed values are read.
Json serverPurchase(const char* id)
{
    return Json{{"id", id},
                {"supplier_id", "SUP-9"},
                {"branch_id", "BRANCH-001"},
                {"purchased_at", "2024-04-01T03:00:00Z"},
                {"total", " 150000 "},
                {"paid", 50000.5},
                {"status", "Sebagian"},
                {"note", "server"},
                {"items", Json::array({Json{{"product_id", "SKU-003"}, {"quantity", 3}, {"unit_cost", "50000"}},
                                       "not a line"})}};
}

}  // namespace

class PurchaseStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aPurchaseWritesEverythingItChanges()
    {
        PurchaseFixture f;
        // Paying 1000 of 2502 leaves the payable of 1502 checked below.
        awaitTask(f.store.savePurchase(kActor, twoLines(), purchase(QStringLiteral("PUR-1"), 2502, 1000)));

        QCOMPARE(f.firstRow(QStringLiteral("SELECT * FROM purchases")), row({{"id", "PUR-1"},
                                                                             {"supplier_id", "SUP-1"},
                                                                             {"branch_id", "BRANCH-001"},
                                                                             {"date", kPurchaseDate},
                                                                             {"total", 2502},
                                                                             {"paid", 1000},
                                                                             {"status", "Sebagian"},
                                                                             {"note", "Faktur 12"}}));
        QCOMPARE(f.rows(QStringLiteral("SELECT product_id, quantity, unit_cost FROM purchase_items ORDER BY id")),
                 (QList<Row>{row({{"product_id", "SKU-001"}, {"quantity", 1.5}, {"unit_cost", 1001}}),
                             row({{"product_id", "SKU-002"}, {"quantity", 2.0}, {"unit_cost", 500}})}));
        // The product's cost becomes the unit cost paid in this purchase, 1001.
        QCOMPARE(f.firstRow(QStringLiteral("SELECT cost FROM products WHERE id = 'SKU-001'")).integer("cost"), 1001);
        // The seeded stock of 100 plus 1.5 gives 101.5, and 100 plus 2 gives 102.
        QCOMPARE(f.stock(kBranch, QStringLiteral("SKU-001")), 101.5);
        QCOMPARE(f.stock(kBranch, QStringLiteral("SKU-002")), 102.0);
        // There is one PURCHASE movement per line, dated with the purchase date, and its
        // balance_after equals the new stock.
        QCOMPARE(f.rows(QStringLiteral("SELECT occurred_at, product_id, branch_id, movement_type, quantity, "
                                       "balance_after, reference_id, note, actor_id FROM stock_movements "
                                       "ORDER BY product_id")),
                 (QList<Row>{row({{"occurred_at", kPurchaseDate},
                                  {"product_id", "SKU-001"},
                                  {"branch_id", "BRANCH-001"},
                                  {"movement_type", "PURCHASE"},
                                  {"quantity", 1.5},
                                  {"balance_after", 101.5},
                                  {"reference_id", "PUR-1"},
                                  {"note", "Penerimaan pembelian"},
                                  {"actor_id", "USR-001"}}),
                             row({{"occurred_at", kPurchaseDate},
                                  {"product_id", "SKU-002"},
                                  {"branch_id", "BRANCH-001"},
                                  {"movement_type", "PURCHASE"},
                                  {"quantity", 2.0},
                                  {"balance_after", 102.0},
                                  {"reference_id", "PUR-1"},
                                  {"note", "Penerimaan pembelian"},
                                  {"actor_id", "USR-001"}})}));
        // The audit row counts the lines (2 jenis) and records total, paid and status;
        // before_value is empty text, not null.
        QCOMPARE(f.firstRow(QStringLiteral("SELECT occurred_at, actor_id, branch_id, action, entity_type, entity_id, "
                                           "description, before_value, after_value, reason, remote_id "
                                           "FROM audit_log")),
                 row({{"occurred_at", kPurchaseDate},
                      {"actor_id", "USR-001"},
                      {"branch_id", "BRANCH-001"},
                      {"action", "PURCHASE"},
                      {"entity_type", "PURCHASE"},
                      {"entity_id", "PUR-1"},
                      {"description", "Penerimaan pembelian 2 jenis barang"},
                      {"before_value", ""},
                      {"after_value", "total=2502; bayar=1000; status=Sebagian"},
                      {"reason", "Faktur 12"},
                      {"remote_id", nullptr}}));
        // The payable is the unpaid part, 2502 − 1000 = 1502, opened against the supplier with no
        // due date.
        QCOMPARE(f.firstRow(QStringLiteral("SELECT party_type, party_id, source_type, source_id, amount, paid, "
                                           "due_date, status, note, created_at FROM receivables")),
                 row({{"party_type", "SUPPLIER"},
                      {"party_id", "SUP-1"},
                      {"source_type", "PURCHASE"},
                      {"source_id", "PUR-1"},
                      {"amount", 1502},
                      {"paid", 0},
                      {"due_date", nullptr},
                      {"status", "open"},
                      {"note", "Faktur 12"},
                      {"created_at", kPurchaseDate}}));
        // The upload turns the local 10:00 into 03:00Z, writes SKU-002's quantity as 2 rather than
        // 2.0, and leaves out total and status; the row's created_at is not the purchase date.
        QCOMPARE(f.outboxRow(QStringLiteral("PUR-1")),
                 row({{"transaction_id", "PUR-1"},
                      {"payload", R"({"id":"PUR-1","supplierId":"SUP-1","branchId":"BRANCH-001",)"
                                  R"("purchasedAt":"2024-05-01T03:00:00.000Z","paid":1000,"note":"Faktur 12",)"
                                  R"("items":[{"productId":"SKU-001","quantity":1.5,"unitCost":1001},)"
                                  R"({"productId":"SKU-002","quantity":2,"unitCost":500}]})"},
                      {"endpoint", "/api/v1/purchasing/purchases"},
                      {"method", "POST"},
                      {"status", "pending"},
                      {"attempts", 0},
                      {"created_at", "2023-11-14T22:13:20.000Z"},
                      {"last_error", nullptr}}));
    }

    void thePaidAmountDecidesThePayable()
    {
        PurchaseFixture f;
        // A fully paid purchase creates no payable row at all.
        awaitTask(f.store.savePurchase(kActor, twoLines(), purchase(QStringLiteral("PUR-1"), 2502, 2502)));
        QCOMPARE(f.count(QStringLiteral("receivables")), 0);
        // With nothing paid, the payable is the whole total.
        awaitTask(f.store.savePurchase(kActor, twoLines(), purchase(QStringLiteral("PUR-2"), 2502, 0)));
        QCOMPARE(
            f.firstRow(QStringLiteral("SELECT amount FROM receivables WHERE source_id = 'PUR-2'")).integer("amount"),
            2502);
    }

    void stockChangesInThePurchaseBranchAndCostEverywhere()
    {
        PurchaseFixture f;
        // A cost of 900 and different stock in the two branches show which of these values the
        // purchase in kOther changes.
        f.exec(QStringLiteral("UPDATE products SET cost = 900 WHERE id = 'SKU-001'"));
        f.setStock(kBranch, QStringLiteral("SKU-001"), 8);
        f.setStock(kOther, QStringLiteral("SKU-001"), 3);
        awaitTask(f.store.savePurchase(kActor, {line(QStringLiteral("SKU-001"), 4.0, qint64(1000))},
                                       purchase(QStringLiteral("PUR-1"), 4000, 4000, kOther)));
        // Only the stock of the purchase branch moves, 3 + 4 = 7, and BRANCH-001 keeps 8, while
        // the product's single cost moves to 1000.
        QCOMPARE(f.stock(kOther, QStringLiteral("SKU-001")), 7.0);
        QCOMPARE(f.stock(kBranch, QStringLiteral("SKU-001")), 8.0);
        QCOMPARE(f.firstRow(QStringLiteral("SELECT cost FROM products WHERE id = 'SKU-001'")).integer("cost"), 1000);
    }

    void aRefusedPurchaseWritesNothing()
    {
        // The three expected messages: an invalid purchase header, an invalid line, and a total
        // that does not match the lines.
        const QString invalidPurchase = QStringLiteral("Data pembelian tidak valid");
        const QString invalidLine = QStringLiteral("Barang pembelian tidak valid");
        const QString mismatch = QStringLiteral("Total pembelian tidak cocok dengan rincian barang");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const Row one = line(QStringLiteral("SKU-001"), 1.0, qint64(1000));
        struct Case {
            const char* name;
            QList<Row> lines;
            Purchase purchase;
            QString message;
        };
        const Purchase valid = purchase(QStringLiteral("PUR-1"), 1000, 0);
        // Each case changes one field of an otherwise valid purchase with total 1000 and one line
        // of 1 × 1000.
        auto changed = [&valid](auto change) {
            Purchase p = valid;
            change(p);
            return p;
        };
        // The product-twice case is refused even though 0.5 + 0.5 would match the total; the
        // total-one-short case gives 2501 against the lines' 2502; a quantity given as text fails
        // with the column type message instead of the invalid-line one.
        const QList<Case> cases = {
            {"blank supplier",
             {one},
             changed([](Purchase& p) { p.supplierId = QStringLiteral("  "); }),
             invalidPurchase},
            {"blank branch", {one}, changed([](Purchase& p) { p.branchId = QString(); }), invalidPurchase},
            {"no date", {one}, changed([](Purchase& p) { p.date.reset(); }), invalidPurchase},
            {"no lines", {}, valid, invalidPurchase},
            {"negative total", {one}, changed([](Purchase& p) { p.total = -1; }), invalidPurchase},
            {"negative paid", {one}, changed([](Purchase& p) { p.paid = -1; }), invalidPurchase},
            {"paid above total", {one}, changed([](Purchase& p) { p.paid = 1001; }), invalidPurchase},
            {"blank product", {line(QStringLiteral(" "), 1.0, qint64(1000))}, valid, invalidLine},
            {"product twice",
             {line(QStringLiteral("SKU-001"), 0.5, qint64(1000)), line(QStringLiteral("SKU-001"), 0.5, qint64(1000))},
             valid,
             invalidLine},
            {"zero quantity", {line(QStringLiteral("SKU-001"), 0.0, qint64(1000))}, valid, invalidLine},
            {"quantity not finite", {line(QStringLiteral("SKU-001"), nan, qint64(1000))}, valid, invalidLine},
            {"quantity missing", {line(QStringLiteral("SKU-001"), nullptr, qint64(1000))}, valid, invalidLine},
            {"cost missing", {line(QStringLiteral("SKU-001"), 1.0, nullptr)}, valid, invalidLine},
            {"cost negative", {line(QStringLiteral("SKU-001"), 1.0, qint64(-1))}, valid, invalidLine},
            {"total one short", twoLines(), purchase(QStringLiteral("PUR-1"), 2501, 0), mismatch},
            {"quantity as text",
             {line(QStringLiteral("SKU-001"), QStringLiteral("1"), qint64(1000))},
             valid,
             QStringLiteral("Kolom quantity harus real, bukan text")},
        };
        PurchaseFixture f;
        const QString before = f.footprint();
        // All cases run on one fixture, so a write left over from an earlier case would also show
        // up in the comparisons of the later ones.
        for (const Case& c : cases) {
            QVERIFY2(failureOf(f.store.savePurchase(kActor, c.lines, c.purchase)) == c.message, c.name);
            QCOMPARE(f.footprint(), before);
        }
    }

    void aFractionOfTheUnitCostIsCutOff()
    {
        PurchaseFixture f;
        // 2 × 1000.9 would be 2001.8, yet the purchase is accepted with total 2000, so the line
        // value is computed with the cost cut to 1000.
        awaitTask(f.store.savePurchase(kActor, {line(QStringLiteral("SKU-001"), 2.0, 1000.9)},
                                       purchase(QStringLiteral("PUR-1"), 2000, 2000)));
        QCOMPARE(f.firstRow(QStringLiteral("SELECT unit_cost FROM purchase_items")).integer("unit_cost"), 1000);
    }

    void aFailingWriteRollsTheWholePurchaseBack()
    {
        PurchaseFixture f;
        // A first purchase gives a non-empty footprint, so the rollback checks below compare
        // against real rows.
        awaitTask(f.store.savePurchase(kActor, twoLines(), purchase(QStringLiteral("PUR-1"), 2502, 0)));
        const QString before = f.footprint();

        // The same id again: the purchase row's key refuses it.
        QVERIFY(failureOf(f.store.savePurchase(kActor, twoLines(), purchase(QStringLiteral("PUR-1"), 2502, 0)))
                    .contains(QStringLiteral("UNIQUE constraint failed: purchases.id")));
        QCOMPARE(f.footprint(), before);

        // The last write of a new purchase fails.
        f.failInsertsInto(QStringLiteral("sync_queue"));
        // With inserts into the outbox failing, the storage error is returned as it is, and the
        // purchase rows, stock, movement, audit entry and payable written before that insert are
        // all gone.
        QCOMPARE(failureOf(f.store.savePurchase(kActor, {line(QStringLiteral("SKU-003"), 1.0, qint64(7))},
                                                purchase(QStringLiteral("PUR-2"), 7, 0))),
                 QStringLiteral("database or disk is full"));
        QCOMPARE(f.footprint(), before);
    }

    void purchasesAndTheirLinesAreListed()
    {
        PurchaseFixture f;
        // PUR-1 is dated a month before PUR-2, so it must come after PUR-2 in the listing.
        Purchase older = purchase(QStringLiteral("PUR-1"), 2502, 2502);
        older.date = parseIso(QStringLiteral("2024-04-01T09:00:00"));
        awaitTask(f.store.savePurchase(kActor, twoLines(), older));
        awaitTask(f.store.savePurchase(kActor, {line(QStringLiteral("SKU-003"), 1.0, qint64(10))},
                                       purchase(QStringLiteral("PUR-2"), 10, 10)));
        awaitTask(f.store.savePurchase(kActor, {line(QStringLiteral("SKU-003"), 1.0, qint64(10))},
                                       purchase(QStringLiteral("PUR-3"), 10, 10, kOther)));

        // The listing is per branch, so PUR-3 in BRANCH-002 is left out, and the newest date comes
        // first.
        const QList<Purchase> listed = awaitTask(f.store.purchases(kBranch));
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed.at(0), purchase(QStringLiteral("PUR-2"), 10, 10));
        QCOMPARE(listed.at(1), older);

        // Returning 0.5 of SKU-001 lowers its stock from 101.5 to 101 and gives returned_quantity
        // 0.5.
        awaitTask(f.store.returnPurchaseItem(purchaseReturnOf(0.5, 0)));
        // With SKU-002 removed from products, its purchase line no longer appears, so only SKU-001
        // is listed, with the name and unit taken from the product.
        f.exec(QStringLiteral("DELETE FROM products WHERE id = 'SKU-002'"));
        QCOMPARE(awaitTask(f.store.purchaseItems(QStringLiteral("PUR-1"))),
                 QList<Row>{row({{"id", 1},
                                 {"purchase_id", "PUR-1"},
                                 {"product_id", "SKU-001"},
                                 {"quantity", 1.5},
                                 {"unit_cost", 1001},
                                 {"name", "Produk Contoh A"},
                                 {"stock", 101.0},
                                 {"unit", "pcs"},
                                 {"returned_quantity", 0.5}})});
        // No branch row: stock 0.
        f.exec(QStringLiteral("DELETE FROM branch_inventory"));
        QCOMPARE(awaitTask(f.store.purchaseItems(QStringLiteral("PUR-2"))).first().value("stock"), SqlValue(0.0));
    }

    void aReturnGivesGoodsBackToTheSupplier()
    {
        PurchaseFixture f;
        // Audit and outbox are emptied after the purchase, and the clock is set to 08:00Z, so the
        // rows read below come from the return alone.
        awaitTask(f.store.savePurchase(kActor, twoLines(), purchase(QStringLiteral("PUR-1"), 2502, 2502)));
        f.exec(QStringLiteral("DELETE FROM audit_log"));
        f.exec(QStringLiteral("DELETE FROM sync_queue"));
        f.clock.setNow(parseIso(QStringLiteral("2024-05-02T08:00:00.000Z")));

        // 1.5 × 1,001 = 1,501.5: the goods are worth 1,502.
        awaitTask(f.store.returnPurchaseItem(purchaseReturnOf(1.5, 1502)));
        // 08:00Z is 15:00 local time, which is the time stored on the return rows.
        const QString now = QStringLiteral("2024-05-02T15:00:00.000");
        // The 101.5 after the purchase, less the 1.5 returned.
        QCOMPARE(f.stock(kBranch, QStringLiteral("SKU-001")), 100.0);
        QCOMPARE(f.firstRow(QStringLiteral("SELECT * FROM purchase_returns")), row({{"id", "RET-1"},
                                                                                    {"purchase_id", "PUR-1"},
                                                                                    {"product_id", "SKU-001"},
                                                                                    {"quantity", 1.5},
                                                                                    {"refund_amount", 1502},
                                                                                    {"reason", "rusak"},
                                                                                    {"occurred_at", now},
                                                                                    {"actor_id", "USR-001"},
                                                                                    {"branch_id", "BRANCH-001"}}));
        // The movement takes the return id as its own id, has a negative quantity and refers to
        // the purchase.
        QCOMPARE(f.firstRow(QStringLiteral("SELECT * FROM stock_movements WHERE movement_type = 'PURCHASE_RETURN'")),
                 row({{"id", "RET-1"},
                      {"occurred_at", now},
                      {"product_id", "SKU-001"},
                      {"branch_id", "BRANCH-001"},
                      {"movement_type", "PURCHASE_RETURN"},
                      {"quantity", -1.5},
                      {"balance_after", 100.0},
                      {"reference_id", "PUR-1"},
                      {"note", "rusak"},
                      {"actor_id", "USR-001"}}));
        // before_value shows 0.0 returned and stock 101.5, and after_value adds the refund to the
        // new figures.
        QCOMPARE(f.firstRow(QStringLiteral("SELECT occurred_at, actor_id, branch_id, action, entity_type, entity_id, "
                                           "description, before_value, after_value, reason, remote_id "
                                           "FROM audit_log")),
                 row({{"occurred_at", now},
                      {"actor_id", "USR-001"},
                      {"branch_id", "BRANCH-001"},
                      {"action", "PURCHASE_RETURN"},
                      {"entity_type", "PURCHASE"},
                      {"entity_id", "PUR-1"},
                      {"description", "Retur pembelian"},
                      {"before_value", "retur=0.0; stok=101.5"},
                      {"after_value", "retur=1.5; stok=100.0; refund=1502"},
                      {"reason", "rusak"},
                      {"remote_id", nullptr}}));
        const Row upload = f.outboxRow(QStringLiteral("PURCHASE-RETURN-RET-1"));
        QCOMPARE(upload.text("endpoint"), QStringLiteral("/api/v1/purchasing/purchase-returns"));
        QCOMPARE(upload.text("method"), QStringLiteral("POST"));
        // The uploaded payload carries the trimmed reason, with no branch, actor or time.
        QCOMPARE(upload.text("payload"),
                 QStringLiteral(R"({"id":"RET-1","purchaseId":"PUR-1","productId":"SKU-001","quantity":1.5,)"
                                R"("refundAmount":1502,"reason":"rusak"})"));
    }

    void returnsCannotExceedWhatWasReceived()
    {
        PurchaseFixture f;
        // 5 units are received. Returning 4 and then 1 stays within that, while returning 2 after
        // the 4 would make 6, and even 0.001 after reaching 5 is refused.
        awaitTask(f.store.savePurchase(kActor, {line(QStringLiteral("SKU-001"), 5.0, qint64(100))},
                                       purchase(QStringLiteral("PUR-1"), 500, 500)));
        awaitTask(f.store.returnPurchaseItem(purchaseReturnOf(4.0, 0, QStringLiteral("RET-1"))));
        const QString exceeded = QStringLiteral("Jumlah retur melebihi barang yang diterima");
        QCOMPARE(failureOf(f.store.returnPurchaseItem(purchaseReturnOf(2.0, 0, QStringLiteral("RET-2")))), exceeded);
        awaitTask(f.store.returnPurchaseItem(purchaseReturnOf(1.0, 0, QStringLiteral("RET-2"))));
        QCOMPARE(failureOf(f.store.returnPurchaseItem(purchaseReturnOf(0.001, 0, QStringLiteral("RET-3")))), exceeded);
        // Only RET-1 and RET-2 are stored.
        QCOMPARE(f.count(QStringLiteral("purchase_returns")), 2);
    }

    void aRefusedReturnWritesNothing()
    {
        struct Case {
            const char* name;
            PurchaseReturnRequest request;
            QString message;
        };
        // Each case starts from a valid return of 1 unit with a refund of 100, the full value of 1
        // × 100.
        auto changed = [](auto change) {
            PurchaseReturnRequest request = purchaseReturnOf(1.0, 100);
            change(request);
            return request;
        };
        // For the refund-above-value case, 1 × 100 allows at most 100, so 101 fails; for the
        // more-than-in-stock case, 3 is within the 5 received but above the 2 left in the branch.
        const QList<Case> cases = {
            {"zero quantity", purchaseReturnOf(0.0, 0), "Jumlah dan alasan retur wajib diisi"},
            {"quantity not finite", purchaseReturnOf(std::numeric_limits<double>::infinity(), 0),
             "Jumlah dan alasan retur wajib diisi"},
            {"blank reason", changed([](auto& r) { r.reason = QStringLiteral("   "); }),
             "Jumlah dan alasan retur wajib diisi"},
            {"negative refund", purchaseReturnOf(1.0, -1), "Nominal refund tidak boleh negatif"},
            {"unknown purchase", changed([](auto& r) { r.purchaseId = QStringLiteral("PUR-9"); }),
             "Pembelian tidak ditemukan"},
            {"other branch", changed([](auto& r) { r.branchId = kOther; }),
             "Retur hanya boleh diproses pada cabang pembelian"},
            {"product not bought", changed([](auto& r) { r.productId = QStringLiteral("SKU-003"); }),
             "Item pembelian tidak ditemukan"},
            {"refund one above the value", purchaseReturnOf(1.0, 101),
             "Nominal refund melebihi nilai barang yang diretur"},
            {"more than in stock now", purchaseReturnOf(3.0, 0), "Stok saat ini tidak mencukupi untuk retur"},
        };
        PurchaseFixture f;
        awaitTask(f.store.savePurchase(kActor, {line(QStringLiteral("SKU-001"), 5.0, qint64(100))},
                                       purchase(QStringLiteral("PUR-1"), 500, 500)));
        // Received 5, but only 2 are left in the branch.
        f.setStock(kBranch, QStringLiteral("SKU-001"), 2.0);
        const QString before = f.footprint();
        // As with purchases, every refused case must leave the footprint unchanged.
        for (const Case& c : cases) {
            QVERIFY2(failureOf(f.store.returnPurchaseItem(c.request)) == c.message, c.name);
            QCOMPARE(f.footprint(), before);
        }

        // A product that is gone cannot be returned either.
        f.exec(QStringLiteral("DELETE FROM products WHERE id = 'SKU-001'"));
        // With the product row gone, the return fails with the same insufficient-stock message.
        QCOMPARE(failureOf(f.store.returnPurchaseItem(purchaseReturnOf(1.0, 0))),
                 QStringLiteral("Stok saat ini tidak mencukupi untuk retur"));

        // A failing last write leaves nothing behind.
        f.exec(QStringLiteral("INSERT INTO products (id, name, price) VALUES ('SKU-001', 'Lagi', 1)"));
        // Restoring the product lets the return pass every check, so the failure below can only
        // come from the outbox insert.
        const QString restored = f.footprint();
        f.failInsertsInto(QStringLiteral("sync_queue"));
        QCOMPARE(failureOf(f.store.returnPurchaseItem(purchaseReturnOf(1.0, 0))),
                 QStringLiteral("database or disk is full"));
        // The return, movement, stock and audit changes made earlier in the same call are all
        // rolled back.
        QCOMPARE(f.footprint(), restored);
    }

    void theServersPurchasesReplaceLocalOnesThatWereSent()
    {
        PurchaseFixture f;
        awaitTask(f.store.savePurchase(kActor, twoLines(), purchase(QStringLiteral("PUR-1"), 2502, 2502)));
        awaitTask(f.store.savePurchase(kActor, twoLines(), purchase(QStringLiteral("PUR-2"), 2502, 2502)));
        // Marking PUR-1's upload as synced lets the server version replace it, while PUR-2's
        // upload stays pending.
        f.exec(QStringLiteral("UPDATE sync_queue SET status = 'synced' WHERE transaction_id = 'PUR-1'"));

        Json bare = Json{{"id", "PUR-3"}};
        // Warnings number the items from 1: the third item, with an empty id, is skipped with this
        // warning, while the fourth, bare, is applied with defaults.
        QTest::ignoreMessage(QtWarningMsg, "Server purchase 3 skipped: no usable id");
        awaitTask(f.store.applyRemotePurchases(
            {serverPurchase("PUR-1"), serverPurchase("PUR-2"), Json{{"id", ""}, {"total", 5}}, bare}));

        // Server values are stored as sent: the date keeps its Z form, the padded total text reads
        // as 150000, and paid 50000.5 rounds to 50001.
        QCOMPARE(f.firstRow(QStringLiteral("SELECT * FROM purchases WHERE id = 'PUR-1'")),
                 row({{"id", "PUR-1"},
                      {"supplier_id", "SUP-9"},
                      {"branch_id", "BRANCH-001"},
                      {"date", "2024-04-01T03:00:00Z"},
                      {"total", 150000},
                      {"paid", 50001},
                      {"status", "Sebagian"},
                      {"note", "server"}}));
        // The non-object entry in items is dropped, leaving one line.
        QCOMPARE(f.rows(QStringLiteral("SELECT product_id, quantity, unit_cost FROM purchase_items "
                                       "WHERE purchase_id = 'PUR-1'")),
                 QList<Row>{row({{"product_id", "SKU-003"}, {"quantity", 3.0}, {"unit_cost", 50000}})});
        // The purchase whose upload is still pending keeps its local version.
        QCOMPARE(f.firstRow(QStringLiteral("SELECT total, supplier_id FROM purchases WHERE id = 'PUR-2'")),
                 row({{"total", 2502}, {"supplier_id", "SUP-1"}}));
        QCOMPARE(f.count(QStringLiteral("purchase_items"), QStringLiteral("purchase_id = 'PUR-2'")), 2);
        // A server purchase with only an id gets empty text fields, zero amounts, status Tempo and
        // the fixture's current local time.
        QCOMPARE(f.firstRow(QStringLiteral("SELECT * FROM purchases WHERE id = 'PUR-3'")), row({{"id", "PUR-3"},
                                                                                                {"supplier_id", ""},
                                                                                                {"branch_id", ""},
                                                                                                {"date", f.nowLocal()},
                                                                                                {"total", 0},
                                                                                                {"paid", 0},
                                                                                                {"status", "Tempo"},
                                                                                                {"note", ""}}));
        QCOMPARE(f.count(QStringLiteral("purchases")), 3);
        // Stock, movements, costs and the outbox stay as they were.
        QCOMPARE(f.stock(kBranch, QStringLiteral("SKU-003")), 100.0);
        QCOMPARE(f.firstRow(QStringLiteral("SELECT cost FROM products WHERE id = 'SKU-003'")).integer("cost"), 0);
        // Applying server purchases writes only the purchase tables: the four movements are those
        // of the two local purchases with two lines each, and the outbox still holds just their
        // two uploads.
        QCOMPARE(f.count(QStringLiteral("stock_movements")), 4);
        QCOMPARE(f.count(QStringLiteral("sync_queue")), 2);
    }

    void aServerPurchaseThatCannotBeReadIsLeftOut_data()
    {
        // Each row names one member of a server purchase and the JSON text to put in it, or an
        // empty value to remove it; fault is the expected end of the warning.
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("fault");
        const QString noId = QStringLiteral("no usable id");
        const QString noDate = QStringLiteral("purchased_at does not read as a date");
        const QString amount = QStringLiteral("an amount beyond a rupiah amount");
        QTest::newRow("id missing") << ""
                                    << "" << noId;
        QTest::newRow("id null") << "id"
                                 << "null" << noId;
        QTest::newRow("id blank") << "id"
                                  << R"("  ")" << noId;
        QTest::newRow("id a list") << "id"
                                   << R"(["PUR-9"])" << noId;
        QTest::newRow("id an object") << "id"
                                      << R"({"id":"PUR-9"})" << noId;
        QTest::newRow("date in another form") << "purchased_at"
                                              << R"("05/04/2024")" << noDate;
        QTest::newRow("date a number") << "purchased_at"
                                       << "20240405" << noDate;
        // Amounts this large are refused whether they appear as the total, as paid or as a line's
        // unit cost.
        QTest::newRow("total of 1e300") << "total"
                                        << "1e300" << amount;
        QTest::newRow("paid beyond the limit") << "paid"
                                               << "-10000000000001" << amount;
        QTest::newRow("unit cost beyond the limit")
            << "items"
            << R"([{"product_id":"SKU-003","quantity":1,"unit_cost":"20000000000000"}])" << amount;
    }

    void aServerPurchaseThatCannotBeReadIsLeftOut()
    {
        QFETCH(QString, member);
        QFETCH(QString, value);
        QFETCH(QString, fault);
        PurchaseFixture f;
        Json bad = serverPurchase("PUR-9");
        // With no member named, the id is the member removed.
        if (value.isEmpty())
            bad.erase(toStdString(member.isEmpty() ? QStringLiteral("id") : member));
        else
            bad[toStdString(member)] = parseJson(value);

        // The bad purchase is second in the list, hence item 2 in the warning.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Server purchase 2 skipped: ") + fault));
        awaitTask(f.store.applyRemotePurchases({serverPurchase("PUR-1"), bad, serverPurchase("PUR-2")}));
        // The purchases on both sides of it are still applied, so one skipped purchase does not
        // stop the others.
        QCOMPARE(f.rows(QStringLiteral("SELECT id FROM purchases ORDER BY id")),
                 QList<Row>({row({{"id", "PUR-1"}}), row({{"id", "PUR-2"}})}));
        // One line each from PUR-1 and PUR-2, since the non-object entry in serverPurchase's items
        // is dropped.
        QCOMPARE(f.count(QStringLiteral("purchase_items")), 2);
    }

    void aStoredDateThatDoesNotReadListsAsEmpty()
    {
        PurchaseFixture f;
        awaitTask(f.store.savePurchase(kActor, twoLines(), purchase(QStringLiteral("PUR-1"), 2502, 2502)));
        // The stored date is text that is not in ISO form.
        f.exec(QStringLiteral("INSERT INTO purchases (id, supplier_id, branch_id, date, total, paid, status, note) "
                              "VALUES ('PUR-OLD', 'SUP-1', ?, 'kemarin', 10, 0, 'Tempo', '')"),
               {kBranch});

        // The unreadable date becomes an empty optional without failing the listing, and the other
        // fields are still read; here PUR-OLD is listed first.
        const QList<Purchase> listed = awaitTask(f.store.purchases(kBranch));
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed.at(0).id, QStringLiteral("PUR-OLD"));
        QCOMPARE(listed.at(0).date, std::nullopt);
        QCOMPARE(listed.at(0).total, 10);
        QCOMPARE(listed.at(1), purchase(QStringLiteral("PUR-1"), 2502, 2502));
    }

    void aServerLineWithATextQuantityAppliesNothing()
    {
        PurchaseFixture f;
        Json broken = serverPurchase("PUR-8");
        broken["items"] = Json::array({Json{{"product_id", "SKU-001"}, {"quantity", "3"}}});
        // A text quantity fails the whole call instead of skipping one purchase, and PUR-7, which
        // comes before it, is not kept either, so the batch is written all or nothing.
        QVERIFY(!failureOf(f.store.applyRemotePurchases({serverPurchase("PUR-7"), broken})).isEmpty());
        QCOMPARE(f.count(QStringLiteral("purchases")), 0);
        QCOMPARE(f.count(QStringLiteral("purchase_items")), 0);
    }
};

TESSALY_TEST(PurchaseStoreTest)
#include "purchase_store_test.moc"
