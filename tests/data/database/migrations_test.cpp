/*
 * Checks that opening a database file of an older schema version through LocalDatabase upgrades it
 * to kSchemaVersion. The upgraded file must end with the same layout as a freshly prepared file
 * and keep, or convert, the data it held. initTestCase builds one fresh reference file and reads
 * its layout, which every comparison reuses. Each case first writes a file where the installation
 * keeps its database, then opens it the application's way with openAndRun, which runs the upgrade.
 * It then reads the result back with inspect, a plain connection that neither checks the version
 * nor upgrades. Separate tests cover PIN hashing, a time zone kept from version 36, columns no
 * step adds, and a failed step leaving the file untouched.
 */
#include "core/fake_clock.h"
#include "core/timestamp.h"
#include "data/database/database_opening.h"
#include "data/database/local_database.h"
#include "data/database/pin_storage.h"
#include "data/database/schema.h"
#include "data/database/sqlite/sql_identifier.h"
#include "data/database/sqlite/sqlite_error.h"
#include "database_test_support.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"
#include "support/test_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// One query on an upgraded file and the rows it must give.
struct RowsCheck {
    // Run as given through Connection::query on the upgraded file, so it may name only columns the
    // current layout has.
    QString sql;
    // Compared to the query result with ==, so both row order and values must match; that is why
    // queries returning several rows carry ORDER BY.
    QList<Row> rows;
};
using RowsChecks = QList<RowsCheck>;

// Lets data rows be written as literals: the SQL is read as UTF-8 and the expected rows are moved
// in rather than copied.
RowsCheck check(const char* sql, QList<Row> rows)
{
    return {QString::fromUtf8(sql), std::move(rows)};
}

// A file as a new installation makes it, at path, closed again.
void makeFreshFile(const QString& path, Timestamp now)
{
    // The parent folder is made first, so the open has a directory in which to create the file.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const auto connection = Connection::open(path);
    // The seed PIN and the fake clock's time go into preparation, so anything the fresh file
    // stamps with the time matches m_clock.now().
    auto preparing = connection->run([now](Connection& c) {
        prepareOpenedDatabase(c, SeedValues{QStringLiteral("1111"), now});
    });
    // Preparation must finish before the connection is closed; otherwise the reference would be
    // read or copied half written.
    awaitTask(std::move(preparing));
    // Closed here so that later opens and the QFile::copy in
    // upgradeFromVersion36KeepsExistingTimeZone see the finished file.
    connection->close();
}

// Runs body on the file at path without opening it as the application does (no version check, no upgrade).
template <typename Body>
auto inspect(const QString& path, Body body)
{
    // A connection of its own for each call; the result type is whatever body returns.
    const auto connection = Connection::open(path);
    auto running = connection->run(std::move(body));
    // The result is taken before closing, and the file is closed before returning, so the next
    // open of the same path finds it free.
    auto result = awaitTask(std::move(running));
    connection->close();
    return result;
}

SchemaLayout layoutOf(const QString& path)
{
    // The layout holds, per table, a list of column definition strings, plus the indexes; both
    // come from readLayout on the opened file.
    return inspect(path, [](Connection& c) { return readLayout(c); });
}

// Everything a file holds: its schema text and every row of every table.
QMap<QString, QList<Row>> contentsOf(const QString& path)
{
    return inspect(path, [](Connection& c) {
        QMap<QString, QList<Row>> contents;
        // sqlite_master is stored under its own name, so the schema text of every table and index
        // is compared alongside the rows; the ORDER BY keeps that list stable.
        contents.insert(QStringLiteral("sqlite_master"),
                        c.query(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name")));
        // Each table found in the schema is read whole; quoteIdentifier lets any table name be
        // used in the SELECT.
        for (const Row& table : c.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
            const QString name = table.text(QStringLiteral("name"));
            contents.insert(name,
                            c.query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(quoteIdentifier(name))));
        }
        // The map is keyed by table name plus the extra sqlite_master entry, so a dropped or added
        // table shows up as a key difference.
        return contents;
    });
}

// Writes the fixture file of an old schema version where the installation keeps its database.
void loadFixture(TempDataFolder& folder, int version)
{
    // For example, version 12 resolves data/database/fixtures/v12.sql, looked up with
    // QFINDTESTDATA.
    const QString path = QFINDTESTDATA(QStringLiteral("data/database/fixtures/v%1.sql").arg(version));
    QFile fixture(path);
    // If the fixture cannot be read, the test is marked failed and this helper returns before
    // writing anything.
    QVERIFY2(fixture.open(QIODevice::ReadOnly), qPrintable(QStringLiteral("fixture of version %1").arg(version)));
    // The folder of the installation's database file may not exist yet in a new TempDataFolder.
    QDir().mkpath(QFileInfo(folder.databasePath()).absolutePath());
    // The fixture's SQL is run on an empty path, so the file holds exactly that script's schema,
    // rows and user_version.
    runScriptOn(folder.databasePath(), QString::fromUtf8(fixture.readAll()));
}

// Upgraded files differ from new ones only in column order (added columns come last) and, where the products
// table predates the current layout, in products.stock and products.min_stock being INTEGER.
void compareWithFresh(const SchemaLayout& upgraded, SchemaLayout fresh, bool oldProductsTable)
{
    // fresh is a copy, so the shared reference layout is left alone. replaceInStrings works on
    // substrings, so both "stock REAL" and "min_stock REAL" become "... INTEGER".
    if (oldProductsTable)
        fresh.tables[QStringLiteral("products")].replaceInStrings(QStringLiteral("stock REAL"),
                                                                  QStringLiteral("stock INTEGER"));
    // Table names are checked first; QMap keys come sorted, so only the set of names counts.
    QCOMPARE(upgraded.tables.keys(), fresh.tables.keys());
    for (auto table = fresh.tables.cbegin(); table != fresh.tables.cend(); ++table) {
        // Both column lists are sorted before comparing, so columns appended by ALTER TABLE in a
        // different place still compare equal.
        QStringList expected = table.value();
        QStringList actual = upgraded.tables.value(table.key());
        expected.sort();
        actual.sort();
        // On mismatch the message names the table and prints both sorted lists, showing which
        // column text differs.
        QVERIFY2(actual == expected,
                 qPrintable(table.key() + QStringLiteral(":\n  upgraded: ") + actual.join(QStringLiteral(", ")) +
                            QStringLiteral("\n  fresh:    ") + expected.join(QStringLiteral(", "))));
    }
    // Indexes are compared exactly, order included, unlike table columns.
    QCOMPARE(upgraded.indexes, fresh.indexes);
}

// Opens the installation's file the way the application does and runs a body on it.
template <typename Body>
auto openAndRun(TempDataFolder& folder, FakeClock& clock, Body body)
{
    // The database object lives only for this call, so each openAndRun opens the file anew and
    // runs any pending upgrade before body. Errors from the upgrade, such as SqliteError,
    // propagate out of this call.
    LocalDatabase database(folder.platform().services, clock, QStringLiteral("2468"));
    return awaitTask(database.run(std::move(body)));
}

// The first 15 characters of a stored PBKDF2 PIN, which is exactly this prefix's length; queries
// take substr(pin, 1, 15) so the varying remainder of the hash is left out.
const QString kPbkdf2Form = QStringLiteral("$pbkdf2$210000$");

}  // namespace

// Registers RowsChecks with Qt's meta-type system so QTest::addColumn<RowsChecks> and QFETCH can
// carry it as a data column.
Q_DECLARE_METATYPE(RowsChecks)

class MigrationsTest : public QObject {
    Q_OBJECT

private:
    // One clock shared by the reference file, every openAndRun and the expected now values, so
    // timestamps written during an upgrade equal toIsoLocal(m_clock.now()).
    FakeClock m_clock;
    // One new file, made once: hashing the seed PIN is slow.
    QTemporaryDir m_referenceDir;
    // The path lies inside m_referenceDir, which is removed when the test object is destroyed,
    // after all tests.
    QString m_reference;
    // Read once from the reference; compareWithFresh takes it by value for each comparison.
    SchemaLayout m_freshLayout;

private Q_SLOTS:
    // Runs once before all tests, so the slow fresh file is built a single time.
    void initTestCase()
    {
        m_reference = QDir(m_referenceDir.path()).filePath(QStringLiteral("fresh.db"));
        makeFreshFile(m_reference, m_clock.now());
        m_freshLayout = layoutOf(m_reference);
    }

    // Each row pairs a fixture version with queries that must return the listed rows after the
    // upgrade, checking that old data was carried over and that new columns got their expected
    // values.
    void upgradeReachesFreshLayoutAndCarriesData_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<RowsChecks>("checks");
        // Expected value for rows an upgrade stamps with the current time, in the local ISO form
        // the code stores.
        const QString now = toIsoLocal(m_clock.now());

        // From version 3, later product columns are expected with values such as cost 0 and active
        // 1. The cashier PIN is expected in the PBKDF2 form. Each product gets a main-branch
        // inventory row whose quantity equals its stock, stamped with now.
        QTest::newRow("3") << 3
                           << RowsChecks{
                                  check("SELECT id, name, price, barcode, stock, category, image_path, cost, unit, "
                                        "min_stock, active FROM products ORDER BY id",
                                        {row({{"id", "P-1"},
                                              {"name", "Teh Botol"},
                                              {"price", 5000},
                                              {"barcode", "P-1"},
                                              {"stock", 100},
                                              {"category", "Umum"},
                                              {"image_path", ""},
                                              {"cost", 0},
                                              {"unit", "pcs"},
                                              {"min_stock", 5},
                                              {"active", 1}}),
                                         row({{"id", "P-2"},
                                              {"name", "Roti Tawar"},
                                              {"price", 12000},
                                              {"barcode", "P-2"},
                                              {"stock", 100},
                                              {"category", "Umum"},
                                              {"image_path", ""},
                                              {"cost", 0},
                                              {"unit", "pcs"},
                                              {"min_stock", 5},
                                              {"active", 1}})}),
                                  check("SELECT transaction_id, endpoint, method, status, attempts, last_error "
                                        "FROM sync_queue",
                                        {row({{"transaction_id", "SALE-1"},
                                              {"endpoint", "/api/v1/sync/sales"},
                                              {"method", "POST"},
                                              {"status", "pending"},
                                              {"attempts", 2},
                                              {"last_error", "Server tidak dapat dihubungi"}})}),
                                  check("SELECT key, value FROM settings",
                                        {row({{"key", "server_url"}, {"value", "https://pos.toko-lama.id"}})}),
                                  check("SELECT id, name, address, time_zone, active FROM branches",
                                        {row({{"id", "BRANCH-001"},
                                              {"name", "Cabang Utama"},
                                              {"address", "Kantor Pusat"},
                                              {"time_zone", "Asia/Jakarta"},
                                              {"active", 1}})}),
                                  check("SELECT id, name, role, active, substr(pin, 1, 15) AS pin_form FROM cashiers",
                                        {row({{"id", "USR-001"},
                                              {"name", "Administrator"},
                                              {"role", "Admin"},
                                              {"active", 1},
                                              {"pin_form", kPbkdf2Form}})}),
                                  check("SELECT branch_id, product_id, quantity, updated_at FROM branch_inventory "
                                        "ORDER BY product_id",
                                        {row({{"branch_id", "BRANCH-001"},
                                              {"product_id", "P-1"},
                                              {"quantity", 100.0},
                                              {"updated_at", now}}),
                                         row({{"branch_id", "BRANCH-001"},
                                              {"product_id", "P-2"},
                                              {"quantity", 100.0},
                                              {"updated_at", now}})}),
                              };

        // From version 12, void and approval columns added later read NULL or empty. The PINs of
        // both cashiers are expected in the PBKDF2 form. The refund method reads UNKNOWN, and the
        // main-branch inventory takes the product's stock with now.
        QTest::newRow("12")
            << 12
            << RowsChecks{
                   check("SELECT transaction_id, endpoint, method, status, attempts FROM sync_queue "
                         "ORDER BY transaction_id",
                         {row({{"transaction_id", "SALE-1"},
                               {"endpoint", "/api/v1/sync/sales"},
                               {"method", "POST"},
                               {"status", "pending"},
                               {"attempts", 0}}),
                          row({{"transaction_id", "SALE-2"},
                               {"endpoint", "/api/v1/sync/sales"},
                               {"method", "POST"},
                               {"status", "synced"},
                               {"attempts", 1}})}),
                   check("SELECT id, substr(pin, 1, 15) AS pin_form FROM cashiers ORDER BY id",
                         {row({{"id", "USR-001"}, {"pin_form", kPbkdf2Form}}),
                          row({{"id", "USR-002"}, {"pin_form", kPbkdf2Form}})}),
                   check("SELECT id, subtotal, paid, payment_detail, status, voided_at, voided_by, void_reason "
                         "FROM sales_history",
                         {row({{"id", "SALE-1"},
                               {"subtotal", 10000},
                               {"paid", 20000},
                               {"payment_detail", ""},
                               {"status", "COMPLETED"},
                               {"voided_at", nullptr},
                               {"voided_by", ""},
                               {"void_reason", ""}})}),
                   check("SELECT sale_id, quantity, returned_quantity, unit_cost_at_sale FROM sale_items",
                         {row({{"sale_id", "SALE-1"},
                               {"quantity", 2.0},
                               {"returned_quantity", 0.0},
                               {"unit_cost_at_sale", nullptr}})}),
                   check("SELECT id, refund_amount, refund_method FROM sales_returns",
                         {row({{"id", "RET-1"}, {"refund_amount", 5000}, {"refund_method", "UNKNOWN"}})}),
                   check("SELECT id, phone, address, active FROM customers",
                         {row({{"id", "C-1"}, {"phone", "0811"}, {"address", ""}, {"active", 1}})}),
                   check("SELECT id, tax_id, active FROM suppliers",
                         {row({{"id", "SUP-1"}, {"tax_id", ""}, {"active", 1}})}),
                   check(
                       "SELECT id, physical_stock, status, approved_by, approved_at, decision_note FROM stock_opnames",
                       {row({{"id", "OPN-1"},
                             {"physical_stock", 38.0},
                             {"status", "PENDING"},
                             {"approved_by", nullptr},
                             {"approved_at", nullptr},
                             {"decision_note", ""}})}),
                   check("SELECT id, status FROM cash_shifts", {row({{"id", "SHIFT-1"}, {"status", "open"}})}),
                   check("SELECT id, amount, paid, status FROM receivables",
                         {row({{"id", "AR-1"}, {"amount", 10000}, {"paid", 0}, {"status", "open"}})}),
                   check("SELECT branch_id, product_id, quantity, updated_at FROM branch_inventory",
                         {row({{"branch_id", "BRANCH-001"},
                               {"product_id", "P-1"},
                               {"quantity", 40.0},
                               {"updated_at", now}})}),
               };

        // From version 15, the queue entries keep their endpoints and void data is preserved.
        // Cashier PINs are checked by their first 8 characters because one keeps the older
        // $sha256$ form.
        QTest::newRow("15")
            << 15
            << RowsChecks{
                   check("SELECT transaction_id, endpoint, method FROM sync_queue ORDER BY transaction_id",
                         {row({{"transaction_id", "RCV-AR-1"},
                               {"endpoint", "/api/v1/sync/receivables"},
                               {"method", "POST"}}),
                          row({{"transaction_id", "SALE-1"}, {"endpoint", "/api/v1/sync/sales"}, {"method", "POST"}})}),
                   check("SELECT id, status, voided_at, voided_by, void_reason FROM sales_history ORDER BY id",
                         {row({{"id", "SALE-1"},
                               {"status", "COMPLETED"},
                               {"voided_at", nullptr},
                               {"voided_by", ""},
                               {"void_reason", ""}}),
                          row({{"id", "SALE-2"},
                               {"status", "VOIDED"},
                               {"voided_at", "2022-08-01T10:05:00.000"},
                               {"voided_by", "USR-001"},
                               {"void_reason", "Salah input"}})}),
                   check("SELECT id, substr(pin, 1, 8) AS pin_form FROM cashiers ORDER BY id",
                         {row({{"id", "USR-001"}, {"pin_form", "$pbkdf2$"}}),
                          row({{"id", "USR-002"}, {"pin_form", "$pbkdf2$"}}),
                          row({{"id", "USR-003"}, {"pin_form", "$sha256$"}})}),
               };

        // From version 20, existing values such as the supplier's tax_id and the stock opname
        // difference survive, and audit_log's later columns start NULL.
        QTest::newRow("20")
            << 20
            << RowsChecks{
                   check("SELECT transaction_id, endpoint, method FROM sync_queue",
                         {row({{"transaction_id", "SUP-SUP-1"},
                               {"endpoint", "/api/v1/sync/suppliers"},
                               {"method", "PUT"}})}),
                   check("SELECT id, difference, status, approved_by, approved_at, decision_note FROM stock_opnames",
                         {row({{"id", "OPN-1"},
                               {"difference", 1.5},
                               {"status", "PENDING"},
                               {"approved_by", nullptr},
                               {"approved_at", nullptr},
                               {"decision_note", ""}})}),
                   check("SELECT id, tax_id, active FROM suppliers",
                         {row({{"id", "SUP-1"}, {"tax_id", "01.234.567.8-901.000"}, {"active", 1}})}),
                   check("SELECT entity_id, remote_id, synced_at FROM audit_log",
                         {row({{"entity_id", "P-1"}, {"remote_id", nullptr}, {"synced_at", nullptr}})}),
                   check("SELECT id, quantity, refund_amount FROM purchase_returns",
                         {row({{"id", "PR-1"}, {"quantity", 3.0}, {"refund_amount", 10500}})}),
               };

        // Main-branch rows carry now because they come from the product stock. Closings and drafts
        // keep their values, with new text columns empty.
        QTest::newRow("24")
            << 24
            << RowsChecks{
                   // The main branch takes the product rows' stock; BRANCH-002 the balance after its newest
                   // movement, the greater id deciding between two at the same time.
                   check("SELECT branch_id, product_id, quantity, updated_at FROM branch_inventory "
                         "ORDER BY branch_id, product_id",
                         {row({{"branch_id", "BRANCH-001"},
                               {"product_id", "P-1"},
                               {"quantity", 7.0},
                               {"updated_at", now}}),
                          row({{"branch_id", "BRANCH-001"},
                               {"product_id", "P-2"},
                               {"quantity", 30.0},
                               {"updated_at", now}}),
                          row({{"branch_id", "BRANCH-002"},
                               {"product_id", "P-1"},
                               {"quantity", 20.0},
                               {"updated_at", "2023-06-02T09:00:00.000"}}),
                          row({{"branch_id", "BRANCH-002"},
                               {"product_id", "P-2"},
                               {"quantity", 6.0},
                               {"updated_at", "2023-06-03T09:00:00.000"}})}),
                   check("SELECT id, status FROM expenses", {row({{"id", "EXP-1"}, {"status", "PENDING"}})}),
                   check("SELECT id, revenue, server_id, document_number, snapshot, sync_error FROM closings",
                         {row({{"id", "CLS-1"},
                               {"revenue", 1500000},
                               {"server_id", ""},
                               {"document_number", ""},
                               {"snapshot", "{}"},
                               {"sync_error", ""}})}),
                   check(
                       "SELECT id, status, payload FROM local_purchase_order_drafts",
                       {row({{"id", "PO-DRAFT-1"}, {"status", "PENDING"}, {"payload", R"({"supplierId":"SUP-1"})"}})}),
               };

        // Here branch_inventory already exists, so its row keeps its own quantity and time rather
        // than being rebuilt with now.
        QTest::newRow("30")
            << 30
            << RowsChecks{
                   check("SELECT entity_id, remote_id, synced_at FROM audit_log ORDER BY id",
                         {row({{"entity_id", "SALE-1"}, {"remote_id", nullptr}, {"synced_at", nullptr}}),
                          row({{"entity_id", "SALE-2"}, {"remote_id", nullptr}, {"synced_at", nullptr}})}),
                   check("SELECT id, email, address, active FROM customers",
                         {row({{"id", "C-1"}, {"email", "budi@contoh.id"}, {"address", ""}, {"active", 1}})}),
                   check("SELECT id, active FROM suppliers", {row({{"id", "SUP-1"}, {"active", 1}})}),
                   check("SELECT id, status FROM expenses", {row({{"id", "EXP-1"}, {"status", "PENDING"}})}),
                   check("SELECT sale_id, unit_cost_at_sale FROM sale_items",
                         {row({{"sale_id", "SALE-1"}, {"unit_cost_at_sale", nullptr}})}),
                   check("SELECT id, refund_method FROM sales_returns",
                         {row({{"id", "RET-1"}, {"refund_method", "QRIS"}})}),
                   check("SELECT id, image_url, time_zone FROM branches ORDER BY id",
                         {row({{"id", "BRANCH-001"}, {"image_url", ""}, {"time_zone", "Asia/Jakarta"}}),
                          row({{"id", "BRANCH-002"},
                               {"image_url", "branch-images/b2.jpg"},
                               {"time_zone", "Asia/Jakarta"}})}),
                   check("SELECT branch_id, product_id, quantity, updated_at FROM branch_inventory",
                         {row({{"branch_id", "BRANCH-001"},
                               {"product_id", "P-1"},
                               {"quantity", 38.0},
                               {"updated_at", "2023-11-01T08:00:00.000"}})}),
               };

        // Audit rows that already held remote ids and sync times keep them, while the others stay
        // NULL.
        QTest::newRow("31")
            << 31
            << RowsChecks{
                   check("SELECT id, address, active FROM customers ORDER BY id",
                         {row({{"id", "C-1"}, {"address", ""}, {"active", 1}}),
                          row({{"id", "C-2"}, {"address", ""}, {"active", 1}})}),
                   check("SELECT id, active FROM suppliers", {row({{"id", "SUP-1"}, {"active", 1}})}),
                   check(
                       "SELECT entity_id, remote_id, synced_at FROM audit_log ORDER BY id",
                       {row({{"entity_id", "C-1"}, {"remote_id", "AUD-9"}, {"synced_at", "2024-01-05T01:01:00.000Z"}}),
                        row({{"entity_id", "C-2"}, {"remote_id", nullptr}, {"synced_at", nullptr}})}),
               };

        // From version 36, values such as the branch image, the per-sale unit cost and pending
        // receipts pass through unchanged.
        QTest::newRow("36") << 36
                            << RowsChecks{
                                   check("SELECT id, image_url, time_zone FROM branches ORDER BY id",
                                         {row({{"id", "BRANCH-001"}, {"image_url", ""}, {"time_zone", "Asia/Jakarta"}}),
                                          row({{"id", "BRANCH-002"},
                                               {"image_url", "branch-images/b2.jpg"},
                                               {"time_zone", "Asia/Jakarta"}})}),
                                   check("SELECT id, stock, active FROM products",
                                         {row({{"id", "P-1"}, {"stock", 40}, {"active", 1}})}),
                                   check("SELECT sale_id, unit_cost_at_sale FROM sale_items ORDER BY id",
                                         {row({{"sale_id", "SALE-1"}, {"unit_cost_at_sale", 3500}}),
                                          row({{"sale_id", "SALE-2"}, {"unit_cost_at_sale", nullptr}})}),
                                   check("SELECT order_id, request_id FROM pending_purchase_receipts",
                                         {row({{"order_id", "PO-1"}, {"request_id", "REQ-1"}})}),
                               };
    }

    // For each row: write the fixture, upgrade by opening it, compare the layout, then run the
    // row's queries.
    void upgradeReachesFreshLayoutAndCarriesData()
    {
        QFETCH(int, version);
        QFETCH(RowsChecks, checks);
        TempDataFolder folder;
        loadFixture(folder, version);

        // Opening must bring user_version to kSchemaVersion; the body runs only after the upgrade.
        QCOMPARE(openAndRun(folder, m_clock, [](Connection& c) { return c.userVersion(); }), kSchemaVersion);
        // Every fixture here predates the current products table, hence true.
        compareWithFresh(layoutOf(folder.databasePath()), m_freshLayout, true);
        // A layout mismatch stops the test, since the data queries may name columns the file lacks
        // and would throw instead of failing cleanly.
        if (QTest::currentTestFailed())
            return;
        // Queried through a plain connection, so this read cannot itself change the file; checks
        // is captured by copy into the body.
        const QList<QList<Row>> results = inspect(folder.databasePath(), [checks](Connection& c) {
            QList<QList<Row>> rows;
            for (const RowsCheck& check : checks)
                rows.append(c.query(check.sql));
            return rows;
        });
        // Results line up with checks by index, and a mismatch reports the failing query's SQL.
        for (qsizetype i = 0; i < checks.size(); ++i)
            QVERIFY2(results[i] == checks[i].rows, qPrintable(checks[i].sql));
    }

    // Uses fixture 15, which holds one plain PIN, one PBKDF2 hash and one older $sha256$ hash.
    void plainPinIsHashedAndHashedFormsKept()
    {
        TempDataFolder folder;
        loadFixture(folder, 15);
        const auto pinsOf = [](Connection& c) {
            QMap<QString, QString> pins;
            for (const Row& cashier : c.query(QStringLiteral("SELECT id, pin FROM cashiers")))
                pins.insert(cashier.text(QStringLiteral("id")), cashier.text(QStringLiteral("pin")));
            return pins;
        };
        // Read before the application's open, so the plain PIN is still visible.
        const QMap<QString, QString> before = inspect(folder.databasePath(), pinsOf);
        QCOMPARE(before.value(QStringLiteral("USR-002")), QStringLiteral("1234"));

        // The same reader run through openAndRun sees the PINs after the upgrade.
        const QMap<QString, QString> after = openAndRun(folder, m_clock, pinsOf);
        const QString hashed = after.value(QStringLiteral("USR-002"));
        QVERIFY2(hashed.startsWith(kPbkdf2Form), qPrintable(hashed));
        // The upgraded hash accepts the old PIN; the second member of PinMatch is false here and
        // true only for the $sha256$ form below.
        QCOMPARE(matchPin(QStringLiteral("1234"), hashed), (PinMatch{true, false}));
        // A one-digit change must not match, so the hash is not just accepting anything.
        QVERIFY(!matchPin(QStringLiteral("1235"), hashed).matches);
        // Already hashed forms stay as they were, the older one until its owner's next sign-in.
        QCOMPARE(after.value(QStringLiteral("USR-001")), before.value(QStringLiteral("USR-001")));
        QCOMPARE(matchPin(QStringLiteral("1111"), after.value(QStringLiteral("USR-001"))), (PinMatch{true, false}));
        QCOMPARE(after.value(QStringLiteral("USR-003")), before.value(QStringLiteral("USR-003")));
        QCOMPARE(matchPin(QStringLiteral("4321"), after.value(QStringLiteral("USR-003"))), (PinMatch{true, true}));
    }

    // Starts from a copy of the closed reference file, marked as version 36, so only the steps
    // after 36 run on an otherwise current file.
    void upgradeFromVersion36KeepsExistingTimeZone()
    {
        TempDataFolder folder;
        QDir().mkpath(QFileInfo(folder.databasePath()).absolutePath());
        // QFile::copy fails if the target exists, which a new TempDataFolder avoids.
        QVERIFY(QFile::copy(m_reference, folder.databasePath()));
        // A time zone different from the one expected in the fixtures shows whether a later step
        // overwrites the value.
        runScriptOn(folder.databasePath(), QStringLiteral("UPDATE branches SET time_zone = 'Asia/Makassar'; "
                                                          "PRAGMA user_version = 36;"));
        const QString zone = openAndRun(folder, m_clock, [](Connection& c) {
            // The reference has a single branch, so the first row is the one that was changed.
            return c.query(QStringLiteral("SELECT time_zone FROM branches")).constFirst().text("time_zone");
        });
        QCOMPARE(zone, QStringLiteral("Asia/Makassar"));
        // false because the reference already has the current products table, so no INTEGER
        // substitution applies.
        compareWithFresh(layoutOf(folder.databasePath()), m_freshLayout, false);
    }

    // Drops columns from a version 36 file to check that the upgrade adds back columns no step
    // creates, filled per row.
    void columnsNoStepAddsAreAddedWithTheirDefaults()
    {
        TempDataFolder folder;
        loadFixture(folder, 36);
        // Columns an old file may lack beyond what the steps add: one with a default, one NOT NULL without one
        // (filled with the empty value of its type), one that may be NULL; products.active is missing already.
        runScriptOn(folder.databasePath(), QStringLiteral(R"sql(
ALTER TABLE sale_items DROP COLUMN returned_quantity;
ALTER TABLE stock_transfers DROP COLUMN status;
ALTER TABLE promotions DROP COLUMN start_at;
INSERT INTO stock_transfers (id, occurred_at, from_branch_id, to_branch_id, product_id, quantity, actor_id)
  VALUES ('TR-1', '2024-03-02T08:00:00.000', 'BRANCH-001', 'BRANCH-002', 'P-1', 5, 'USR-001');
INSERT INTO promotions (id, name) VALUES ('PROMO-1', 'Diskon Akhir Pekan');
)sql"));
        const QList<QList<Row>> rows = openAndRun(folder, m_clock, [](Connection& c) {
            return QList<QList<Row>>{
                c.query(QStringLiteral("SELECT id, active FROM products")),
                c.query(QStringLiteral("SELECT sale_id, returned_quantity FROM sale_items ORDER BY id")),
                c.query(QStringLiteral("SELECT id, status FROM stock_transfers")),
                c.query(QStringLiteral("SELECT id, start_at FROM promotions")),
            };
        });
        // The existing product row gets active 1.
        QCOMPARE(rows[0], (QList<Row>{row({{"id", "P-1"}, {"active", 1}})}));
        // Existing sale item rows, including ones present before the column was dropped, read
        // returned_quantity 0.0.
        QCOMPARE(rows[1], (QList<Row>{row({{"sale_id", "SALE-1"}, {"returned_quantity", 0.0}}),
                                      row({{"sale_id", "SALE-2"}, {"returned_quantity", 0.0}})}));
        QCOMPARE(rows[2], (QList<Row>{row({{"id", "TR-1"}, {"status", ""}})}));
        QCOMPARE(rows[3], (QList<Row>{row({{"id", "PROMO-1"}, {"start_at", nullptr}})}));
    }

    // Forces a step to fail partway through an upgrade from version 30.
    void failedUpgradeLeavesFileAsItWas()
    {
        TempDataFolder folder;
        loadFixture(folder, 30);
        // Steps 31 to 34 change the file, then step 35 fails on the missing expenses table.
        runScriptOn(folder.databasePath(), QStringLiteral("DROP TABLE expenses;"));
        // A full snapshot, schema text and all rows, taken before the failing open.
        const QMap<QString, QList<Row>> before = contentsOf(folder.databasePath());

        // The body never runs; the SqliteError from the failing step leaves openAndRun.
        QVERIFY_THROWS_EXCEPTION(SqliteError, openAndRun(folder, m_clock, [](Connection&) {}));

        // user_version still 30 shows the changes of steps 31 to 34 were undone with the failure,
        // not kept up to the failing step.
        QCOMPARE(inspect(folder.databasePath(), [](Connection& c) { return c.userVersion(); }), 30);
        const QMap<QString, QList<Row>> after = contentsOf(folder.databasePath());
        // Same tables and same schema text, then every table's rows compared, so nothing the
        // earlier steps wrote remains.
        QCOMPARE(after.keys(), before.keys());
        for (auto table = before.cbegin(); table != before.cend(); ++table)
            QVERIFY2(after.value(table.key()) == table.value(), qPrintable(table.key()));
    }
};

TESSALY_TEST(MigrationsTest)
#include "migrations_test.moc"
