/*
 * Tests StockStore and the branch-stock helpers against a real local database in a temporary
 * folder. Each test builds a StockFixture, drives the store or the helpers, and then reads the
 * tables directly to check every row that was written or left untouched. The fixture's sql helper
 * runs a callable on the database and blocks until it finishes; exec, rows, quantity, setQuantity,
 * movement and count are thin wrappers over it. The fake clock never moves, so every timestamp a
 * write takes from it can be compared with one constant.
 */
#include "data/database/stock_store.h"
#include "core/app_error.h"
#include "core/fake_clock.h"
#include "data/database/branch_stock.h"
#include "data/database/local_database.h"
#include "data/database/sqlite/transaction.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"
#include "support/test_registry.h"

#include <QTest>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Local timestamp that the fixed fake clock gives every write in these tests; occurred_at and
// updated_at columns are compared against it.
const QString kNow = QStringLiteral("2024-05-01T14:00:00.000");

// A fresh database (seed products SKU-001..003 with 100 each in BRANCH-001) whose audit trail and outbox start
// empty, with a second branch.
struct StockFixture {
    // Members are initialised in declaration order, which matters here: the folder supplies the
    // platform services and the clock is needed before the database opens, and the store needs the
    // opened database.
    TempDataFolder folder;
    FakeClock clock{parseIso(QStringLiteral("2024-05-01T07:00:00.000Z"))};
    LocalDatabase database{folder.platform().services, clock};
    StockStore stock{database};

    // The constructor runs after the database has opened, so the statements below operate on the
    // seeded schema.
    StockFixture()
    {
        // Both tables are emptied so that row counts and first() lookups in a test see only what
        // that test caused.
        exec(QStringLiteral("DELETE FROM audit_log"));
        exec(QStringLiteral("DELETE FROM sync_queue"));
        // The second branch gets no inventory rows, so quantity() there reads 0 for every product
        // until a test writes one.
        exec(QStringLiteral("INSERT INTO branches (id, name, address) VALUES ('BRANCH-002', 'Cabang Dua', '')"));
    }

    // Runs body on the database's own connection and waits for the task, returning whatever body
    // returns; an exception thrown inside is rethrown here, which is how refused calls reach the
    // catch blocks below.
    template <typename Body>
    auto sql(Body body)
    {
        return awaitTask(database.run(std::move(body)));
    }

    void exec(const QString& statement, const QList<SqlValue>& arguments = {})
    {
        // Arguments are captured by value so the lambda carries its own copies into database.run.
        sql([statement, arguments](Connection& connection) { connection.execute(statement, arguments); });
    }

    QList<Row> rows(const QString& statement, const QList<SqlValue>& arguments = {})
    {
        return sql([statement, arguments](Connection& connection) { return connection.query(statement, arguments); });
    }

    // Goes through branchStock, so a branch/product pair with no inventory row reads as 0.0 rather
    // than failing.
    double quantity(const QString& branchId, const QString& productId)
    {
        return sql(
            [branchId, productId](Connection& connection) { return branchStock(connection, branchId, productId); });
    }

    // The clock is captured by reference; this is valid only because sql blocks until the lambda
    // has run. The write stamps updated_at from that clock, which is why a later read of
    // updated_at gives kNow.
    void setQuantity(const QString& branchId, const QString& productId, double quantity)
    {
        const Clock& fixedClock = clock;
        sql([&fixedClock, branchId, productId, quantity](Connection& connection) {
            setBranchStock(connection, fixedClock, branchId, productId, quantity);
        });
    }

    // Inserts a movement row directly with a fixed quantity of -1 and balance of 0, without the
    // stock helpers. Only the id, time, product, branch and type vary, which is all the listing
    // and timeline queries look at.
    void movement(const QString& id, const QString& occurredAt, const QString& productId, const QString& branchId,
                  const QString& type = QStringLiteral("SALE"))
    {
        exec(QStringLiteral("INSERT INTO stock_movements (id, occurred_at, product_id, branch_id, movement_type, "
                            "quantity, balance_after, actor_id) VALUES (?, ?, ?, ?, ?, -1, 0, 'USR-001')"),
             {id, occurredAt, productId, branchId, type});
    }

    // The table text is appended to the SQL as is, so callers may pass a WHERE clause with it, as
    // the branch_inventory check does.
    int count(const QString& table)
    {
        return int(rows(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table).first().integer(QStringLiteral("n")));
    }

    // The stored status.
    QString adjust(const QString& productId, double physical, const QString& reason,
                   const QString& branchId = QStringLiteral("BRANCH-001"))
    {
        // Acts as USR-001 and waits for the result; refusals surface here as thrown AppError.
        return awaitTask(stock.adjustStock(QStringLiteral("USR-001"), branchId, productId, reason, physical));
    }
};

// Keeps row order, so a comparison with an expected list also checks the sort order.
QStringList ids(const QList<Row>& rows)
{
    QStringList result;
    for (const Row& row : rows)
        result.append(row.text(QStringLiteral("id")));
    return result;
}

}  // namespace

class StockStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Exercises moveBranchStock directly: it must add to the branch quantity, stamp the inventory
    // row and log one movement carrying the new balance.
    void movementChangesBranchStockAndRecordsTheBalance()
    {
        StockFixture f;
        QCOMPARE(f.quantity("BRANCH-002", "SKU-001"), 0.0);
        f.setQuantity("BRANCH-002", "SKU-001", 2.0);
        // The helper is called inside an explicit Transaction that is committed before returning.
        // Worked example: a quantity of 2 set beforehand plus a purchase of 5 gives 7, which is
        // returned and also stored as balance_after.
        const double balance = f.sql([&f](Connection& connection) {
            Transaction transaction(connection);
            const double result = moveBranchStock(connection, f.clock,
                                                  {.occurredAt = kNow,
                                                   .branchId = "BRANCH-002",
                                                   .productId = "SKU-001",
                                                   .movementType = "PURCHASE",
                                                   .quantity = 5.0,
                                                   .referenceId = "PUR-1",
                                                   .note = "Penerimaan pembelian",
                                                   .actorId = "USR-001"});
            transaction.commit();
            return result;
        });
        QCOMPARE(balance, 7.0);
        QCOMPARE(f.quantity("BRANCH-002", "SKU-001"), 7.0);
        QCOMPARE(
            f.rows("SELECT updated_at FROM branch_inventory WHERE branch_id = 'BRANCH-002'").first().text("updated_at"),
            kNow);
        const QList<Row> movements = f.rows("SELECT * FROM stock_movements");
        QCOMPARE(movements.size(), 1);
        const Row& row = movements.first();
        QCOMPARE(row.text("movement_type"), QStringLiteral("PURCHASE"));
        QCOMPARE(row.real("quantity"), 5.0);
        QCOMPARE(row.real("balance_after"), 7.0);
        QCOMPARE(row.text("reference_id"), QStringLiteral("PUR-1"));
        QCOMPARE(row.text("note"), QStringLiteral("Penerimaan pembelian"));
        QCOMPARE(row.text("occurred_at"), kNow);
        QCOMPARE(row.text("actor_id"), QStringLiteral("USR-001"));
        // Live stock is per branch: the product's own column and the other branch stay as they were.
        QCOMPARE(f.rows("SELECT stock FROM products WHERE id = 'SKU-001'").first().real("stock"), 100.0);
        QCOMPARE(f.quantity("BRANCH-001", "SKU-001"), 100.0);
    }

    // Worked example: system stock 12 and physical count 10.5 give a difference of 10.5 - 12 =
    // -1.5, so the count is not final and is stored as PENDING.
    void pendingCountIsRecordedAuditedAndQueued()
    {
        StockFixture f;
        f.setQuantity("BRANCH-001", "SKU-001", 12.0);
        QCOMPARE(f.adjust("SKU-001", 10.5, "  Barang rusak "), QStringLiteral("PENDING"));

        const QList<Row> counts = f.rows("SELECT * FROM stock_opnames");
        QCOMPARE(counts.size(), 1);
        const Row& count = counts.first();
        const QString id = count.text("id");
        // The count id is a random UUID, and the same id is reused as the outbox transaction_id
        // and as the payload id.
        QCOMPARE(QUuid(id).version(), QUuid::Random);
        QCOMPARE(count.text("occurred_at"), kNow);
        QCOMPARE(count.text("branch_id"), QStringLiteral("BRANCH-001"));
        QCOMPARE(count.text("product_id"), QStringLiteral("SKU-001"));
        QCOMPARE(count.real("system_stock"), 12.0);
        QCOMPARE(count.real("physical_stock"), 10.5);
        QCOMPARE(count.real("difference"), -1.5);
        // The reason is stored exactly as given, with its leading and trailing blanks.
        QCOMPARE(count.text("reason"), QStringLiteral("  Barang rusak "));
        QCOMPARE(count.text("actor_id"), QStringLiteral("USR-001"));
        QCOMPARE(count.text("status"), QStringLiteral("PENDING"));
        QVERIFY(count.isNull("approved_by"));
        QVERIFY(count.isNull("approved_at"));
        QCOMPARE(count.text("decision_note"), QString(""));

        const Row audit = f.rows("SELECT * FROM audit_log").first();
        QCOMPARE(audit.text("occurred_at"), kNow);
        QCOMPARE(audit.text("actor_id"), QStringLiteral("USR-001"));
        QCOMPARE(audit.text("branch_id"), QStringLiteral("BRANCH-001"));
        QCOMPARE(audit.text("action"), QStringLiteral("STOCK_OPNAME"));
        QCOMPARE(audit.text("entity_type"), QStringLiteral("PRODUCT"));
        QCOMPARE(audit.text("entity_id"), QStringLiteral("SKU-001"));
        QCOMPARE(audit.text("description"), QStringLiteral("Stok opname menunggu persetujuan"));
        // Quantities in the audit texts are written with one decimal, so 12 becomes "stok=12.0"
        // and -1.5 stays "-1.5".
        QCOMPARE(audit.text("before_value"), QStringLiteral("stok=12.0"));
        QCOMPARE(audit.text("after_value"), QStringLiteral("fisik=10.5; selisih=-1.5; status=PENDING"));
        QCOMPARE(audit.text("reason"), QStringLiteral("  Barang rusak "));
        QVERIFY(audit.isNull("remote_id"));

        const QList<Row> outbox = f.rows("SELECT * FROM sync_queue");
        QCOMPARE(outbox.size(), 1);
        QCOMPARE(outbox.first().text("transaction_id"), id);
        QCOMPARE(outbox.first().text("endpoint"), QStringLiteral("/api/v1/operations/stock-reconciliations"));
        QCOMPARE(outbox.first().text("method"), QStringLiteral("POST"));
        QCOMPARE(outbox.first().text("status"), QStringLiteral("pending"));
        // The payload sends only the id, branch, product, physical count and raw reason; system
        // stock and difference are not sent.
        QCOMPARE(outbox.first().text("payload"),
                 QStringLiteral(R"({"id":"%1","branchId":"BRANCH-001","productId":"SKU-001","physicalStock":10.5,)"
                                R"("reason":"  Barang rusak "})")
                     .arg(id));

        // A count changes neither the branch quantity nor the movements.
        QCOMPARE(f.quantity("BRANCH-001", "SKU-001"), 12.0);
        QCOMPARE(f.count("stock_movements"), 0);
    }

    // A count equal to the system stock is stored as MATCHED, with its own audit description, and
    // is still queued for the server.
    void matchingCountIsFinalWithAShortReason()
    {
        StockFixture f;
        // Never stocked in the second branch: the system stock is 0, so a count of 0 matches.
        QCOMPARE(f.adjust("SKU-002", 0.0, "Stok cocok", "BRANCH-002"), QStringLiteral("MATCHED"));
        const Row count = f.rows("SELECT status, system_stock, difference FROM stock_opnames").first();
        QCOMPARE(count.text("status"), QStringLiteral("MATCHED"));
        QCOMPARE(count.real("system_stock"), 0.0);
        const Row audit = f.rows("SELECT description, before_value, after_value FROM audit_log").first();
        QCOMPARE(audit.text("description"), QStringLiteral("Stok opname cocok"));
        QCOMPARE(audit.text("before_value"), QStringLiteral("stok=0.0"));
        QCOMPARE(audit.text("after_value"), QStringLiteral("fisik=0.0; selisih=0.0; status=MATCHED"));
        QVERIFY(f.rows("SELECT payload FROM sync_queue").first().text("payload").contains(R"("physicalStock":0.0)"));
        // Counting in a branch with no inventory row does not create one.
        QCOMPARE(f.count("branch_inventory WHERE branch_id = 'BRANCH-002'"), 0);
    }

    // Each row names the input, whether the error kind is Argument (true) or State (false), and
    // the exact message.
    void refusedCountsWriteNothing_data()
    {
        QTest::addColumn<QString>("productId");
        QTest::addColumn<double>("physical");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("argumentError");
        QTest::addColumn<QString>("message");

        const QString badStock = QStringLiteral("Stok fisik harus berupa angka nol atau lebih");
        const QString shortReason = QStringLiteral("Alasan stok opname terlalu singkat");
        QTest::newRow("negative") << "SKU-001" << -1.0 << "Hitung ulang" << true << badStock;
        // Non-finite counts are refused with the same message as negative ones.
        QTest::newRow("not a number") << "SKU-001" << std::nan("") << "Hitung ulang" << true << badStock;
        QTest::newRow("infinite") << "SKU-001" << std::numeric_limits<double>::infinity() << "Hitung ulang" << true
                                  << badStock;
        // An unknown product is a State error, unlike the malformed inputs, which are Argument
        // errors.
        QTest::newRow("unknown product") << "SKU-404" << 1.0 << "Hitung ulang" << false
                                         << QStringLiteral("Produk tidak ditemukan");
        // These two rows show that the reason is trimmed before its length is judged. "abcd " is 5
        // characters but 4 once trimmed, and " ok " is 2 once trimmed. The second row counts
        // exactly the system stock of 100, so even a matching count needs a long enough reason.
        QTest::newRow("difference, four letters and a blank") << "SKU-001" << 99.0 << "abcd " << true << shortReason;
        QTest::newRow("match, two letters") << "SKU-001" << 100.0 << " ok " << true << shortReason;
    }

    void refusedCountsWriteNothing()
    {
        QFETCH(QString, productId);
        QFETCH(double, physical);
        QFETCH(QString, reason);
        QFETCH(bool, argumentError);
        QFETCH(QString, message);

        StockFixture f;
        // adjust must throw; QFAIL is reached only if the count was accepted.
        try {
            f.adjust(productId, physical, reason);
            QFAIL("the count was accepted");
        } catch (const AppError& error) {
            QCOMPARE(error.kind(), argumentError ? AppError::Kind::Argument : AppError::Kind::State);
            QCOMPARE(error.message(), message);
        }
        // A refusal must leave no partial record: no count, no audit row and no outbox row.
        QCOMPARE(f.count("stock_opnames"), 0);
        QCOMPARE(f.count("audit_log"), 0);
        QCOMPARE(f.count("sync_queue"), 0);
    }

    // The trigger makes every insert into sync_queue abort. The count of 90 against a stock of 100
    // is accepted up to that point, so its count and audit rows must be undone with the outbox
    // write, which shows that the three writes share one transaction.
    void failingOutboxWriteRollsTheCountBack()
    {
        StockFixture f;
        f.exec("CREATE TRIGGER fail_outbox BEFORE INSERT ON sync_queue BEGIN SELECT RAISE(ABORT, 'disk penuh'); END");
        QVERIFY_THROWS_EXCEPTION(std::exception, f.adjust("SKU-001", 90.0, "Barang hilang"));
        QCOMPARE(f.count("stock_opnames"), 0);
        QCOMPARE(f.count("audit_log"), 0);
    }

    // Four movements at increasing hours across two products and two branches; GONE-1 has no
    // products row.
    void movementsAreFilteredNewestFirst()
    {
        StockFixture f;
        f.movement("M1", "2024-05-01T08:00:00.000", "SKU-001", "BRANCH-001");
        f.movement("M2", "2024-05-01T09:00:00.000", "SKU-002", "BRANCH-001");
        f.movement("M3", "2024-05-01T10:00:00.000", "SKU-001", "BRANCH-002");
        f.movement("M4", "2024-05-01T11:00:00.000", "GONE-1", "BRANCH-002");

        // Results come newest first by occurred_at.
        QCOMPARE(ids(awaitTask(f.stock.stockMovements(""))), QStringList({"M4", "M3", "M2", "M1"}));
        // An empty branch id and a null product id both mean that no filter is applied, giving the
        // same full list.
        QCOMPARE(ids(awaitTask(f.stock.stockMovements("", QString()))), QStringList({"M4", "M3", "M2", "M1"}));
        QCOMPARE(ids(awaitTask(f.stock.stockMovements("BRANCH-002"))), QStringList({"M4", "M3"}));
        QCOMPARE(ids(awaitTask(f.stock.stockMovements("", QStringLiteral("SKU-001")))), QStringList({"M3", "M1"}));
        QCOMPARE(ids(awaitTask(f.stock.stockMovements("BRANCH-001", QStringLiteral("SKU-001")))), QStringList({"M1"}));

        const QList<Row> all = awaitTask(f.stock.stockMovements(""));
        // Movement columns are followed by product_name and product_unit, which are joined from
        // the products table.
        QCOMPARE(all.first().columns(),
                 QStringList({"id", "occurred_at", "product_id", "branch_id", "movement_type", "quantity",
                              "balance_after", "reference_id", "note", "actor_id", "product_name", "product_unit"}));
        // A movement of a product that no longer exists shows its id and the default unit.
        QCOMPARE(all.at(0).text("product_name"), QStringLiteral("GONE-1"));
        QCOMPARE(all.at(0).text("product_unit"), QStringLiteral("pcs"));
        QCOMPARE(all.at(1).text("product_name"), QStringLiteral("Produk Contoh A"));
    }

    // Inserts 205 movements one minute apart, with ids zero-padded to three digits (M000 to M204)
    // so they sort alongside their times.
    void movementListStopsAtTwoHundred()
    {
        StockFixture f;
        f.sql([](Connection& connection) {
            Transaction transaction(connection);
            for (int i = 0; i < 205; ++i) {
                connection.execute(
                    QStringLiteral("INSERT INTO stock_movements (id, occurred_at, product_id, branch_id, "
                                   "movement_type, quantity, balance_after, actor_id) VALUES (?, ?, 'SKU-001', "
                                   "'BRANCH-001', 'SALE', -1, 0, 'USR-001')"),
                    {QStringLiteral("M%1").arg(i, 3, 10, QLatin1Char('0')),
                     toIsoLocal(parseIso(QStringLiteral("2024-05-01T00:00:00.000")) + std::chrono::minutes(i))});
            }
            transaction.commit();
        });
        const QList<Row> rows = awaitTask(f.stock.stockMovements(""));
        // Worked example: of the 205 rows, the newest is M204 and the list keeps
        // kMovementListLimit of them, ending at M005, so M000 to M004 are cut off.
        QCOMPARE(int(rows.size()), StockStore::kMovementListLimit);
        QCOMPARE(rows.first().text("id"), QStringLiteral("M204"));
        QCOMPARE(rows.last().text("id"), QStringLiteral("M005"));
    }

    // Adds an inactive branch and a new branch with stock, so the listing must order by active
    // flag and name.
    void branchStocksListEveryBranch()
    {
        StockFixture f;
        f.exec("INSERT INTO branches (id, name, address, active) VALUES ('BRANCH-003', 'apotek lama', '', 0)");
        f.exec("INSERT INTO branches (id, name, address) VALUES ('BRANCH-004', 'baru', '')");
        f.setQuantity("BRANCH-004", "SKU-001", 3.5);

        // Every branch appears, including ones without an inventory row for the product.
        const QList<Row> rows = awaitTask(f.stock.productBranchStocks("SKU-001"));
        QStringList order;
        for (const Row& row : rows)
            order.append(row.text("branch_id"));
        // Active first, then by name regardless of case ("baru" before "Cabang ...").
        QCOMPARE(order, QStringList({"BRANCH-004", "BRANCH-002", "BRANCH-001", "BRANCH-003"}));
        QCOMPARE(rows.first().columns(), QStringList({"branch_id", "branch_name", "quantity", "updated_at"}));
        QCOMPARE(rows.at(0).real("quantity"), 3.5);
        QCOMPARE(rows.at(0).text("updated_at"), kNow);
        QCOMPARE(rows.at(1).text("branch_name"), QStringLiteral("Cabang Dua"));
        // A branch with no inventory row reports quantity 0 and a null updated_at.
        QCOMPARE(rows.at(1).real("quantity"), 0.0);
        QVERIFY(rows.at(1).isNull("updated_at"));
        QCOMPARE(rows.at(2).real("quantity"), 100.0);
    }

    // The timeline comes from the audit log and the movements; the seeded database has neither for
    // this product once the fixture has cleared the audit log, so all three fields start null.
    void timelineTakesCreationAndReceipts()
    {
        StockFixture f;
        Row timeline = awaitTask(f.stock.productTimeline("SKU-001"));
        QCOMPARE(timeline.columns(), QStringList({"created", "first_received", "last_received"}));
        QVERIFY(timeline.isNull("created"));
        QVERIFY(timeline.isNull("first_received"));
        QVERIFY(timeline.isNull("last_received"));

        // Only the CREATE_PRODUCT row for SKU-001 may count as the creation time. The earlier
        // UPDATE_PRODUCT row and the other product's row must be ignored.
        f.exec(
            "INSERT INTO audit_log (occurred_at, actor_id, branch_id, action, entity_type, entity_id, "
            "description) VALUES ('2024-02-01T09:00:00.000', 'U', 'B', 'CREATE_PRODUCT', 'PRODUCT', 'SKU-001', "
            "'x'), ('2024-01-01T09:00:00.000', 'U', 'B', 'UPDATE_PRODUCT', 'PRODUCT', 'SKU-001', 'x'), "
            "('2024-01-15T09:00:00.000', 'U', 'B', 'CREATE_PRODUCT', 'PRODUCT', 'SKU-002', 'x')");
        // Receipts are PURCHASE movements of the product in any branch. The SALE row P3 and
        // SKU-002's purchase P4 must not move first_received or last_received.
        f.movement("P1", "2024-03-01T09:00:00.000", "SKU-001", "BRANCH-002", "PURCHASE");
        f.movement("P2", "2024-04-01T09:00:00.000", "SKU-001", "BRANCH-001", "PURCHASE");
        f.movement("P3", "2024-02-15T09:00:00.000", "SKU-001", "BRANCH-001", "SALE");
        f.movement("P4", "2024-05-01T09:00:00.000", "SKU-002", "BRANCH-001", "PURCHASE");

        timeline = awaitTask(f.stock.productTimeline("SKU-001"));
        QCOMPARE(timeline.text("created"), QStringLiteral("2024-02-01T09:00:00.000"));
        QCOMPARE(timeline.text("first_received"), QStringLiteral("2024-03-01T09:00:00.000"));
        QCOMPARE(timeline.text("last_received"), QStringLiteral("2024-04-01T09:00:00.000"));
    }

    // Three counts below the stock of 100 give three PENDING rows, and the server list is then
    // applied over them.
    void serverDecisionsReachOnlyMatchingLocalCounts()
    {
        StockFixture f;
        f.adjust("SKU-001", 90.0, "Barang hilang");
        f.adjust("SKU-002", 80.0, "Barang hilang");
        f.adjust("SKU-003", 70.0, "Barang hilang");
        const QList<Row> counts = f.rows("SELECT id, product_id FROM stock_opnames ORDER BY product_id");
        const std::string first = toStdString(counts.at(0).text("id"));
        const std::string second = toStdString(counts.at(1).text("id"));
        const std::string third = toStdString(counts.at(2).text("id"));

        // Only the first entry may take effect. Its id is matched after trimming the blanks, and
        // its lowercase status is stored in upper case. The second names another branch and the
        // third has a status that is not applied, so both stay PENDING. The entry with no id and
        // the unknown id change nothing.
        awaitTask(f.stock.applyRemoteStockReconciliations(Json::array({
            {{"id", " " + first + " "},
             {"branch_id", "BRANCH-001"},
             {"status", "approved"},
             {"approved_by", "USR-9"},
             {"approved_at", "2024-05-02T10:00:00Z"},
             {"decision_note", "ok"}},
            {{"id", second}, {"branch_id", "BRANCH-002"}, {"status", "REJECTED"}},
            {{"id", third}, {"branch_id", "BRANCH-001"}, {"status", "CANCELLED"}},
            {{"branch_id", "BRANCH-001"}, {"status", "REJECTED"}},
            {{"id", "UNKNOWN"}, {"branch_id", "BRANCH-001"}, {"status", "REJECTED"}},
        })));

        const QList<Row> after =
            f.rows("SELECT status, approved_by, approved_at, decision_note FROM stock_opnames ORDER BY product_id");
        QCOMPARE(after.at(0).text("status"), QStringLiteral("APPROVED"));
        QCOMPARE(after.at(0).text("approved_by"), QStringLiteral("USR-9"));
        QCOMPARE(after.at(0).text("approved_at"), QStringLiteral("2024-05-02T10:00:00Z"));
        QCOMPARE(after.at(0).text("decision_note"), QStringLiteral("ok"));
        for (int i : {1, 2}) {
            QCOMPARE(after.at(i).text("status"), QStringLiteral("PENDING"));
            QVERIFY(after.at(i).isNull("approved_by"));
        }
        // Applying decisions never inserts counts: entries that match no local count are not
        // created.
        QCOMPARE(f.count("stock_opnames"), 3);

        // A later list may set the count back; missing fields clear the decision.
        awaitTask(f.stock.applyRemoteStockReconciliations(
            Json::array({{{"id", first}, {"branch_id", "BRANCH-001"}, {"status", "Pending"}}})));
        const Row reset = f.rows("SELECT * FROM stock_opnames WHERE product_id = 'SKU-001'").first();
        QCOMPARE(reset.text("status"), QStringLiteral("PENDING"));
        QVERIFY(reset.isNull("approved_by"));
        QVERIFY(reset.isNull("approved_at"));
        QCOMPARE(reset.text("decision_note"), QString(""));
    }
};

TESSALY_TEST(StockStoreTest)
#include "stock_store_test.moc"
