/*
 * Checks LocalDatabase and the free functions around it. It covers how the data folder is chosen
 * from the environment, the one-time copy of an older database file, and the schema and seed rows
 * of a new file. It also covers schema constraints, the shared connection and its reopening, the
 * version check on existing files and the open step's repairs to the outbox. Each test gets its
 * own TempDataFolder with fake platform services and a FakeClock, and sets environment variables
 * before building a LocalDatabase. It reaches the connection through runOn, which runs a body on
 * it and waits.
 */
#include "data/database/local_database.h"
#include "core/app_error.h"
#include "core/fake_clock.h"
#include "core/timestamp.h"
#include "data/database/data_folder.h"
#include "data/database/database_opening.h"
#include "data/database/pin_storage.h"
#include "data/database/sqlite/sqlite_error.h"
#include "database_test_support.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"
#include "support/test_registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Passed to LocalDatabase as the configured first administrator PIN; freshFileHasSchemaAndSeeds
// checks that the seeded cashier's hash matches it.
const QString kAdminPin = QStringLiteral("482913");

// Creates the parent folders first so tests can place files anywhere below the temporary folder; a
// failing QVERIFY here returns from this helper only, though the failure is still recorded.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// An empty array stands for a missing or unreadable file, which is how tests see that nothing was
// copied.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs body on the database's connection through run and waits, returning whatever body returns.
template <typename Body>
auto runOn(LocalDatabase& database, Body body)
{
    return awaitTask(database.run(std::move(body)));
}

}  // namespace

class LocalDatabaseTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row sets the override variable and APPDATA; a null array means the variable is unset,
    // and <support> stands for the fake platform's support folder.
    void dataFolderFollowsEnvironment_data()
    {
        QTest::addColumn<QByteArray>("override");
        QTest::addColumn<QByteArray>("appData");
        QTest::addColumn<QString>("expected");
        // A set override wins and is trimmed.
        QTest::newRow("override, trimmed")
            << QByteArray("  /srv/tessaly data  ") << QByteArray("/roaming") << "/srv/tessaly data";
        // An override of only whitespace counts as unset, so the trimmed APPDATA is used with two
        // fixed folder names appended.
        QTest::newRow("blank override, APPDATA")
            << QByteArray(" \t ") << QByteArray(" /roaming ") << "/roaming/Orvanet/Tessaly POS";
        // A blank or unset APPDATA falls back to the platform's support folder.
        QTest::newRow("blank APPDATA, platform folder") << QByteArray() << QByteArray("   ") << "<support>";
        QTest::newRow("nothing set, platform folder") << QByteArray() << QByteArray() << "<support>";
    }

    void dataFolderFollowsEnvironment()
    {
        QFETCH(QByteArray, override);
        QFETCH(QByteArray, appData);
        QFETCH(QString, expected);
        TempDataFolder folder;  // restores the environment afterwards
        FakePlatformServices& platform = folder.platform().services;
        // A null array unsets the variable, while a blank one is set and left for dataFolder to
        // treat as blank.
        override.isNull() ? qunsetenv("TESSALY_POS_DATA_DIR") : qputenv("TESSALY_POS_DATA_DIR", override);
        appData.isNull() ? qunsetenv("APPDATA") : qputenv("APPDATA", appData);
        const QString expectedFolder = expected == QLatin1String("<support>") ? platform.supportDir : expected;
        QCOMPARE(dataFolder(platform), expectedFolder);

        // When the support folder is the last resort and it is empty, dataFolder throws StateError
        // instead of returning an empty path.
        if (expected == QLatin1String("<support>")) {
            platform.supportDir.clear();
            QVERIFY_THROWS_EXCEPTION(StateError, dataFolder(platform));
        }
    }

    // The legacy file in the program's databases folder is copied only under three conditions: no
    // override is set, the executable lies in the working directory, and no database exists yet at
    // the new path. An empty expected content means no file.
    void legacyDatabaseIsCopiedOnce_data()
    {
        QTest::addColumn<bool>("overridden");
        QTest::addColumn<bool>("runsInOwnFolder");
        QTest::addColumn<bool>("databaseExists");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("copied") << false << true << false << QByteArray("legacy");
        QTest::newRow("override in force") << true << true << false << QByteArray();
        QTest::newRow("other working directory") << false << false << false << QByteArray();
        QTest::newRow("database present") << false << true << true << QByteArray("current");
    }

    void legacyDatabaseIsCopiedOnce()
    {
        QFETCH(bool, overridden);
        QFETCH(bool, runsInOwnFolder);
        QFETCH(bool, databaseExists);
        QFETCH(QByteArray, expected);
        TempDataFolder folder;
        const QDir root(folder.path());
        FakePlatformServices& platform = folder.platform().services;
        // current is the working directory; the executable sits either inside it or in another
        // folder.
        platform.current = root.filePath(QStringLiteral("program"));
        platform.executable = root.filePath(runsInOwnFolder ? QStringLiteral("program/tessaly_pos.exe")
                                                            : QStringLiteral("elsewhere/tessaly_pos.exe"));
        // The legacy file is written in every row, so each row shows what the copy decision does
        // with it present.
        writeFile(root.filePath(QStringLiteral("program/databases/tessaly_pos.db")), "legacy");
        if (overridden) {
            qputenv("TESSALY_POS_DATA_DIR", root.filePath(QStringLiteral("data")).toUtf8());
        } else {
            qunsetenv("TESSALY_POS_DATA_DIR");
            qputenv("APPDATA", root.filePath(QStringLiteral("roaming")).toUtf8());
        }
        // Without an override the database goes under APPDATA's two fixed folders, with one under
        // the override's databases folder.
        const QString expectedPath =
            overridden ? root.filePath(QStringLiteral("data/databases/tessaly_pos.db"))
                       : root.filePath(QStringLiteral("roaming/Orvanet/Tessaly POS/databases/tessaly_pos.db"));
        if (databaseExists)
            writeFile(expectedPath, "current");

        // Asking for the path is what creates the folder and makes the copy.
        QCOMPARE(databaseFilePath(platform), expectedPath);
        // The databases folder exists afterwards even when nothing was copied.
        QVERIFY(QFileInfo(expectedPath).dir().exists());
        QCOMPARE(readFile(expectedPath), expected);
        // The legacy file is copied, never moved or changed.
        QCOMPARE(readFile(root.filePath(QStringLiteral("program/databases/tessaly_pos.db"))), QByteArray("legacy"));
    }

    // A new file gets the whole schema at version 37, the open step's extra indexes and rows in
    // exactly four tables.
    void freshFileHasSchemaAndSeeds()
    {
        TempDataFolder folder;
        FakeClock clock;
        LocalDatabase database(folder.platform().services, clock, kAdminPin);
        const auto connection = awaitTask(database.database());
        QCOMPARE(connection->path(), Connection::normalisedPath(folder.databasePath()));
        QVERIFY(QFile::exists(folder.databasePath()));

        runOn(database, [&clock](Connection& c) {
            QCOMPARE(c.userVersion(), 37);
            const SchemaLayout layout = readLayout(c);
            QCOMPARE(layout.tables.size(), 41);
            // The nine of the schema, then those the open step adds for speed.
            QCOMPARE(layout.indexes, (QStringList{"idx_audit_action_instant",
                                                  "idx_audit_actor",
                                                  "idx_audit_actor_action_instant",
                                                  "idx_audit_actor_instant",
                                                  "idx_audit_instant",
                                                  "idx_audit_remote_id",
                                                  "idx_audit_time",
                                                  "idx_audit_unkeyed",
                                                  "idx_cash_shifts_active",
                                                  "idx_ledger_journals_branch_time",
                                                  "idx_local_sale_splits_sale",
                                                  "idx_products_barcode",
                                                  "idx_purchase_returns_item",
                                                  "idx_sale_items_period_lines",
                                                  "idx_sale_items_sale",
                                                  "idx_sale_items_sale_costs",
                                                  "idx_sales_history_branch_period",
                                                  "idx_sales_history_branch_time",
                                                  "idx_sales_history_branch_totals",
                                                  "idx_sales_history_pending_voids",
                                                  "idx_sales_history_period_figures",
                                                  "idx_sales_returns_sale",
                                                  "idx_stock_movements_branch_product_time",
                                                  "idx_stock_movements_branch_time",
                                                  "idx_stock_movements_product",
                                                  "idx_sync_queue_discount_approval_pin",
                                                  "idx_sync_queue_status_created"}));
            // Each column reads as name, type, not-null flag, default and place in the primary
            // key, so products is keyed by id alone and branch_inventory by branch_id and
            // product_id together.
            QCOMPARE(layout.tables.value("products"),
                     (QStringList{"id TEXT 0 NULL 1", "name TEXT 1 NULL 0", "price INTEGER 1 NULL 0",
                                  "barcode TEXT 1 '' 0", "stock REAL 1 0 0", "category TEXT 1 'Umum' 0",
                                  "image_path TEXT 1 '' 0", "cost INTEGER 1 0 0", "unit TEXT 1 'pcs' 0",
                                  "min_stock REAL 1 5 0", "active INTEGER 1 1 0"}));
            QCOMPARE(layout.tables.value("branch_inventory"),
                     (QStringList{"branch_id TEXT 1 NULL 1", "product_id TEXT 1 NULL 2", "quantity REAL 1 0 0",
                                  "updated_at TEXT 1 NULL 0"}));

            const auto rows = [&c](const char* sql) { return c.query(QString::fromLatin1(sql)); };
            // Three sample products with stock 100, zero cost and the column defaults for the
            // rest.
            QCOMPARE(rows("SELECT * FROM products ORDER BY id"), (QList<Row>{
                                                                     row({{"id", "SKU-001"},
                                                                          {"name", "Produk Contoh A"},
                                                                          {"price", qint64(12500)},
                                                                          {"barcode", "899000000001"},
                                                                          {"stock", 100.0},
                                                                          {"category", "Umum"},
                                                                          {"image_path", ""},
                                                                          {"cost", qint64(0)},
                                                                          {"unit", "pcs"},
                                                                          {"min_stock", 5.0},
                                                                          {"active", qint64(1)}}),
                                                                     row({{"id", "SKU-002"},
                                                                          {"name", "Produk Contoh B"},
                                                                          {"price", qint64(20000)},
                                                                          {"barcode", "899000000002"},
                                                                          {"stock", 100.0},
                                                                          {"category", "Umum"},
                                                                          {"image_path", ""},
                                                                          {"cost", qint64(0)},
                                                                          {"unit", "pcs"},
                                                                          {"min_stock", 5.0},
                                                                          {"active", qint64(1)}}),
                                                                     row({{"id", "SKU-003"},
                                                                          {"name", "Produk Contoh C"},
                                                                          {"price", qint64(8500)},
                                                                          {"barcode", "899000000003"},
                                                                          {"stock", 100.0},
                                                                          {"category", "Umum"},
                                                                          {"image_path", ""},
                                                                          {"cost", qint64(0)},
                                                                          {"unit", "pcs"},
                                                                          {"min_stock", 5.0},
                                                                          {"active", qint64(1)}}),
                                                                 }));
            QCOMPARE(rows("SELECT * FROM branches"), (QList<Row>{row({{"id", "BRANCH-001"},
                                                                      {"name", "Cabang Utama"},
                                                                      {"address", "Kantor Pusat"},
                                                                      {"phone", ""},
                                                                      {"image_url", ""},
                                                                      {"time_zone", "Asia/Jakarta"},
                                                                      {"active", qint64(1)}})}));
            const QList<Row> cashiers = rows("SELECT * FROM cashiers");
            QCOMPARE(cashiers.size(), 1);
            QCOMPARE(cashiers[0].columns(), (QStringList{"id", "name", "pin", "role", "active"}));
            QCOMPARE(cashiers[0].text("id"), QStringLiteral("USR-001"));
            QCOMPARE(cashiers[0].text("name"), QStringLiteral("Administrator"));
            QCOMPARE(cashiers[0].text("role"), QStringLiteral("Admin"));
            QCOMPARE(cashiers[0].integer("active"), 1);
            // The PIN is stored as a PBKDF2 hash with 210000 iterations, not as the digits, and it
            // verifies against kAdminPin.
            QVERIFY(cashiers[0].text("pin").startsWith(QStringLiteral("$pbkdf2$210000$")));
            QVERIFY(matchPin(kAdminPin, cashiers[0].text("pin")).matches);

            // Seed inventory rows carry the clock's now in local ISO form, one row per sample
            // product at the same stock of 100.
            const QString now = toIsoLocal(clock.now());
            QCOMPARE(rows("SELECT * FROM branch_inventory ORDER BY product_id"), (QList<Row>{
                                                                                     row({{"branch_id", "BRANCH-001"},
                                                                                          {"product_id", "SKU-001"},
                                                                                          {"quantity", 100.0},
                                                                                          {"updated_at", now}}),
                                                                                     row({{"branch_id", "BRANCH-001"},
                                                                                          {"product_id", "SKU-002"},
                                                                                          {"quantity", 100.0},
                                                                                          {"updated_at", now}}),
                                                                                     row({{"branch_id", "BRANCH-001"},
                                                                                          {"product_id", "SKU-003"},
                                                                                          {"quantity", 100.0},
                                                                                          {"updated_at", now}}),
                                                                                 }));
            // Every table outside these four must be empty in a new file.
            const QStringList seeded = {"products", "branches", "cashiers", "branch_inventory"};
            for (const QString& table : layout.tables.keys()) {
                if (!seeded.contains(table))
                    QVERIFY2(c.query(QStringLiteral("SELECT 1 FROM %1").arg(table)).isEmpty(), qPrintable(table));
            }
        });
    }

    // Without a configured PIN the administrator still gets a PBKDF2 hash, and neither the empty
    // string nor common short PINs match it.
    void seedAdministratorWithoutConfiguredPinIsUnguessable()
    {
        TempDataFolder folder;
        FakeClock clock;
        LocalDatabase database(folder.platform().services, clock);
        const QString stored = runOn(database, [](Connection& c) {
            return c.query(QStringLiteral("SELECT pin FROM cashiers")).constFirst().text(QStringLiteral("pin"));
        });
        QVERIFY(stored.startsWith(QStringLiteral("$pbkdf2$")));
        for (const char* guess : {"", "0000", "1234", "123456"})
            QVERIFY(!matchPin(QString::fromLatin1(guess), stored).matches);
    }

    void seedAdministratorTakesTheConfiguredPin()
    {
        TempDataFolder folder;
        FakeClock clock;
        // Surrounding spaces in the variable are trimmed before hashing.
        qputenv("TESSALY_POS_INITIAL_ADMIN_PIN", " 739146 ");
        LocalDatabase database(folder.platform().services, clock);
        const QString stored = runOn(database, [](Connection& c) {
            return c.query(QStringLiteral("SELECT pin FROM cashiers")).constFirst().text(QStringLiteral("pin"));
        });
        // Unset only after the first run has opened the file, so the variable is still there when
        // the seed row is written.
        qunsetenv("TESSALY_POS_INITIAL_ADMIN_PIN");
        QVERIFY(matchPin(QStringLiteral("739146"), stored).matches);
    }

    // The schema itself enforces these rules, so the inserts fail with SqliteError no matter which
    // code writes them.
    void constraintsOfTheSchemaHold()
    {
        TempDataFolder folder;
        FakeClock clock;
        LocalDatabase database(folder.platform().services, clock, kAdminPin);
        runOn(database, [](Connection& c) {
            const auto insertProduct = [&c](const char* id, const char* barcode) {
                c.execute(QStringLiteral("INSERT INTO products (id, name, price, barcode) VALUES (?1, 'X', 1, ?2)"),
                          {QString::fromLatin1(id), QString::fromLatin1(barcode)});
            };
            // Two empty barcodes may sit side by side, while reusing SKU-001's seeded barcode is
            // rejected.
            insertProduct("P-1", "");
            insertProduct("P-2", "");
            QVERIFY_THROWS_EXCEPTION(SqliteError, insertProduct("P-3", "899000000001"));
            // company_profile takes no row with id 2.
            QVERIFY_THROWS_EXCEPTION(
                SqliteError, c.execute(QStringLiteral("INSERT INTO company_profile (id, name) VALUES (2, 'B')")));
            c.execute(QStringLiteral("INSERT INTO pending_purchase_receipts VALUES ('PO-1', 'R-1', '{}', 'now')"));
            // Order id and receipt id of pending_purchase_receipts are each unique on their own:
            // the same order with a new receipt fails, as does a new order with the same receipt.
            QVERIFY_THROWS_EXCEPTION(
                SqliteError,
                c.execute(QStringLiteral("INSERT INTO pending_purchase_receipts VALUES ('PO-1', 'R-2', '{}', 'now')")));
            QVERIFY_THROWS_EXCEPTION(
                SqliteError,
                c.execute(QStringLiteral("INSERT INTO pending_purchase_receipts VALUES ('PO-2', 'R-1', '{}', 'now')")));
            // AUTOINCREMENT: ids are not reused after a delete.
            const auto insertLine = [&c] {
                c.execute(
                    QStringLiteral("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price) VALUES "
                                   "('S', 'P', 1, 1)"));
                return c.lastInsertRowId();
            };
            // The deleted row's id is not handed out again, so the next line gets first + 1.
            const qint64 first = insertLine();
            c.execute(QStringLiteral("DELETE FROM sale_items"));
            QCOMPARE(insertLine(), first + 1);
        });
    }

    // Callers waiting at the same time, through one object or two built on the same platform
    // services, all get one shared connection.
    void concurrentCallersShareOneConnection()
    {
        TempDataFolder folder;
        FakeClock clock;
        LocalDatabase first(folder.platform().services, clock, kAdminPin);
        LocalDatabase second(folder.platform().services, clock, kAdminPin);
        // All three requests are started before any is awaited, so they meet the open while it is
        // still under way.
        auto a = first.database();
        auto b = first.database();
        auto c = second.database();
        const auto connectionA = awaitTask(std::move(a));
        QCOMPARE(awaitTask(std::move(b)), connectionA);
        QCOMPARE(awaitTask(std::move(c)), connectionA);
        QCOMPARE(awaitTask(first.database()), connectionA);

        // A close through one object closes it for both; each opens the file again on its next call.
        first.close();
        // The connection from before the close is shut, and the next call from either object opens
        // a new one that both then share, still at version 37.
        QVERIFY(!connectionA->isOpen());
        const auto reopened = awaitTask(second.database());
        QVERIFY(reopened->isOpen());
        QCOMPARE(awaitTask(first.database()), reopened);
        QCOMPARE(runOn(first, [](Connection& conn) { return conn.userVersion(); }), 37);
    }

    // A failed open is passed to every caller waiting on it and is not remembered, so once the
    // cause is gone the next call opens the file.
    void failedOpenReachesEveryCallerAndIsRetried()
    {
        TempDataFolder folder;
        FakeClock clock;
        // A file where the folder "databases" belongs makes the open fail.
        const QString blocker = QDir(folder.path()).filePath(QStringLiteral("databases"));
        writeFile(blocker, "not a folder");
        LocalDatabase database(folder.platform().services, clock, kAdminPin);
        auto a = database.database();
        // Both requests are started before either is awaited, so both wait on the one failing
        // open.
        auto b = database.database();
        QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(std::move(a)));
        QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(std::move(b)));

        QVERIFY(QFile::remove(blocker));
        // With the blocking file removed, the same object opens and creates the database at
        // version 37.
        QCOMPARE(runOn(database, [](Connection& c) { return c.userVersion(); }), 37);
    }

    // Files already at the current version or a higher one must be neither recreated nor upgraded.
    void versionCheckLeavesCurrentAndNewerFiles_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("current") << 37;
        QTest::newRow("newer release") << 40;
    }

    void versionCheckLeavesCurrentAndNewerFiles()
    {
        QFETCH(int, version);
        TempDataFolder folder;
        QDir().mkpath(QFileInfo(folder.databasePath()).absolutePath());
        // Makes a file holding only the table future at the chosen user_version before
        // LocalDatabase opens it.
        runScriptOn(folder.databasePath(),
                    QStringLiteral("CREATE TABLE future (x); PRAGMA user_version = %1;").arg(version));
        FakeClock clock;
        LocalDatabase database(folder.platform().services, clock, kAdminPin);
        runOn(database, [](Connection& c) {
            QCOMPARE(c.userVersion(), 37);
            // Neither creation nor upgrade ran; the open step added its table.
            QCOMPARE(readLayout(c).tables.keys(), (QStringList{"audit_sync_rejections", "future"}));
        });
    }

    // Reopening runs the open step over these rows. A DELETE voucher reservation stuck in
    // checkout_in_progress goes back to pending, while a POST one stays held. Discount-approval
    // payloads lose their PIN. A pending approval also gets a note in last_error, while a synced
    // one keeps its status and its old error.
    void openStepRepairsOutbox()
    {
        TempDataFolder folder;
        FakeClock clock;
        LocalDatabase database(folder.platform().services, clock, kAdminPin);
        runOn(database, [](Connection& c) {
            c.executeScript(QStringLiteral(R"sql(
INSERT INTO sync_queue (transaction_id, payload, endpoint, method, status, created_at, last_error) VALUES
  ('held', '{}', '/api/v1/sync/sales/voucher-reservations/V1', 'DELETE', 'checkout_in_progress', 't', NULL),
  ('held-post', '{}', '/api/v1/sync/sales/voucher-reservations/V2', 'POST', 'checkout_in_progress', 't', NULL),
  ('approval', '{"pin":"1234"}', '/api/v1/sync/sales/discount-approvals', 'POST', 'pending', 't', 'old'),
  ('approval-done', '{"pin":"1234"}', '/api/v1/sync/sales/discount-approvals', 'POST', 'synced', 't', 'old'),
  ('approval-empty', '{}', '/api/v1/sync/sales/discount-approvals', 'POST', 'pending', 't', NULL),
  ('sale', '{"pin":"1"}', '/api/v1/sync/sales', 'POST', 'pending', 't', NULL);
)sql"));
        });
        // Closing makes the next runOn open the file again, so the open step runs over the rows
        // just inserted.
        database.close();
        const QList<Row> rows = runOn(database, [](Connection& c) {
            return c.query(
                QStringLiteral("SELECT transaction_id, payload, status, last_error FROM sync_queue "
                               "ORDER BY rowid"));
        });
        const QString repaired =
            QStringLiteral("Persetujuan diskon lama memerlukan pemeriksaan server; PIN dihapus dari antrean.");
        // The approval without a PIN is left alone with a NULL last_error, and the sale keeps its
        // pin field because only discount-approval rows are cleaned.
        QCOMPARE(
            rows,
            (QList<Row>{
                row({{"transaction_id", "held"}, {"payload", "{}"}, {"status", "pending"}, {"last_error", nullptr}}),
                row({{"transaction_id", "held-post"},
                     {"payload", "{}"},
                     {"status", "checkout_in_progress"},
                     {"last_error", nullptr}}),
                row({{"transaction_id", "approval"},
                     {"payload", "{}"},
                     {"status", "pending"},
                     {"last_error", repaired}}),
                row({{"transaction_id", "approval-done"},
                     {"payload", "{}"},
                     {"status", "synced"},
                     {"last_error", "old"}}),
                row({{"transaction_id", "approval-empty"},
                     {"payload", "{}"},
                     {"status", "pending"},
                     {"last_error", nullptr}}),
                row({{"transaction_id", "sale"},
                     {"payload", "{\"pin\":\"1\"}"},
                     {"status", "pending"},
                     {"last_error", nullptr}}),
            }));
    }

    // A long-used outbox holds a year of rows: the open step finds the few it repairs through indexes.
    void openStepReadsNoWholeOutbox()
    {
        TempDataFolder folder;
        FakeClock clock;
        LocalDatabase database(folder.platform().services, clock, kAdminPin);
        // Fills the outbox with 200 synced rows on alternating sales and discount-approval
        // endpoints, so a full scan would show in the counters.
        const QStringList scanning = runOn(database, [](Connection& c) {
            for (int i = 0; i < 200; ++i) {
                c.execute(QStringLiteral("INSERT INTO sync_queue (transaction_id, payload, endpoint, status, "
                                         "created_at) VALUES (?, '{\"a\":1}', ?, 'synced', 't')"),
                          {QStringLiteral("Q-%1").arg(i), i % 2 == 0 ? QStringLiteral("/api/v1/sync/sales")
                                                                     : QStringLiteral("/api/v1/sync/sales/"
                                                                                      "discount-approvals")});
            }
            // ANALYZE gives the planner row statistics, so its choice between an index and a scan
            // reflects a filled table.
            c.execute(QStringLiteral("ANALYZE"));
            QStringList statements;
            // Profiles every statement and collects into statements each one that touches
            // sync_queue and stepped through a full table scan.
            sqlite3_trace_v2(
                c.handle(), SQLITE_TRACE_PROFILE,
                [](unsigned, void* context, void* statement, void*) {
                    auto* stmt = static_cast<sqlite3_stmt*>(statement);
                    const QString sql = QString::fromUtf8(sqlite3_sql(stmt));
                    if (sql.contains(QLatin1String("sync_queue")) &&
                        sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_FULLSCAN_STEP, 0) > 0)
                        static_cast<QStringList*>(context)->append(sql);
                    return 0;
                },
                &statements);
            // Runs only the open step, so only its statements are checked.
            runOpenStep(c);
            // The trace is removed before returning so the callback no longer points at the local
            // list once it is gone.
            sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr);
            return statements;
        });
        // No statement of the open step scanned the whole outbox.
        QCOMPARE(scanning, QStringList());
    }
};

// Registers the test class with the test registry; the moc include after it supplies the code
// Q_OBJECT needs.
TESSALY_TEST(LocalDatabaseTest)
#include "local_database_test.moc"
