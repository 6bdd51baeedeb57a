/*
 * Tests the three local resets on a BackupFixture: resetting preferences, wiping terminal data and
 * the factory reset. Each test seeds the fixture database with raw SQL and first records what must
 * survive, such as the device record, the audit row count or the counts of cashiers, branches and
 * company profile. It then runs one store call through awaitTask and compares the result with that
 * record. The factory-reset tests run checkFactoryResetPaths before factoryResetLocalState, and
 * show that a folder link pointing outside the data folder makes both calls fail with the same
 * message while every file stays in place.
 */
#include "backup_test_fixture.h"
#include "data/database/device_record.h"
#include "database_test_support.h"
#include "support/test_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Returns every key in the settings table, sorted by key, so tests can compare against a fixed
// list whatever order the rows were inserted in.
QStringList settingKeys(BackupFixture& fixture)
{
    QStringList keys;
    for (const Row& setting : fixture.query(QStringLiteral("SELECT key FROM settings ORDER BY key")))
        keys.append(setting.text(QStringLiteral("key")));
    return keys;
}

void makeFileIn(const QString& folder, const QString& name)
{
    // mkpath also creates missing parent folders; without it, opening the file would fail when the
    // folder does not exist yet.
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(name));
    // A QVERIFY failure here records the test failure and returns from this helper only, so the
    // calling test keeps running.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The content does not matter; the tests only check whether the file exists.
    file.write("gambar");
}

}  // namespace

class ResetsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void settingsResetKeepsBusinessRecordsAndTheDevice()
    {
        BackupFixture fixture;
        // Linking first puts a linked device record in place, so the later equality check proves
        // that the reset also keeps the link state.
        awaitTask(saveDeviceLink(fixture.database));
        const DeviceRecord device = awaitTask(readDeviceRecord(fixture.database));
        // Leaves only the two device keys, so the keys inserted next make up the whole table and
        // the expected list shows exactly which keys the reset keeps.
        fixture.execute(QStringLiteral("DELETE FROM settings WHERE key NOT IN ('device_id', 'device_linked')"));
        // Four of these nine keys should survive: server_url and the pending payment, pending PO
        // revision and cart draft keys. The others must go, so server_url_old shows that a key
        // which merely starts with a kept name is not kept.
        for (const char* key :
             {"server_url", "pending_payment_ar_1", "pending_po_revision_PO-1", "cart_draft_B_U", "printer_name",
              "app_locale", "external_backup_directory", "last_photo_sync_error", "server_url_old"})
            fixture.execute(QStringLiteral("INSERT INTO settings (key, value) VALUES (?, 'x')"),
                            {QString::fromLatin1(key)});
        // Counted before the reset so that the later comparison proves the reset writes exactly
        // one audit row.
        const qint64 auditRows = fixture.count(QStringLiteral("audit_log"));

        awaitTask(fixture.store.resetPreferences(QStringLiteral("USR-001"), QStringLiteral("BRANCH-001")));

        QCOMPARE(settingKeys(fixture), QStringList({"cart_draft_B_U", "device_id", "device_linked",
                                                    "pending_payment_ar_1", "pending_po_revision_PO-1", "server_url"}));
        QCOMPARE(awaitTask(readDeviceRecord(fixture.database)), device);
        QCOMPARE(fixture.count(QStringLiteral("audit_log")), auditRows + 1);
        // The row with the highest id is the newest one, which is the row the reset wrote.
        const Row audit = fixture
                              .query(QStringLiteral("SELECT occurred_at, actor_id, branch_id, action, entity_type, "
                                                    "entity_id, description, before_value, after_value, reason, "
                                                    "synced_at, remote_id IS NOT NULL AS has_remote_id FROM audit_log "
                                                    "ORDER BY id DESC LIMIT 1"))
                              .constFirst();
        // occurred_at comes from the fixture's clock, and before_value is empty. remote_id is
        // checked only as present, while synced_at must still be NULL.
        QCOMPARE(audit, row({{"occurred_at", "2023-11-15T05:13:20.000"},
                             {"actor_id", "USR-001"},
                             {"branch_id", "BRANCH-001"},
                             {"action", "SETTINGS_RESET"},
                             {"entity_type", "SYSTEM"},
                             {"entity_id", "LOCAL_SETTINGS"},
                             {"description", "Pengaturan lokal dikembalikan ke bawaan"},
                             {"before_value", ""},
                             {"after_value", "DEFAULT"},
                             {"reason", "Reset manual oleh administrator"},
                             {"synced_at", nullptr},
                             {"has_remote_id", 1}}));
    }

    void terminalDataResetEmptiesEveryOtherTable()
    {
        BackupFixture fixture;
        // Read before the reset; the reset must leave the device record unchanged.
        const DeviceRecord device = awaitTask(readDeviceRecord(fixture.database));
        // Seeds tables that must be emptied, plus a table created only here whose quoted name has
        // a space and embedded double quotes. This shows the reset also handles tables it does not
        // know by name, however their names need quoting. Of the three settings, only printer_name
        // must survive.
        for (const char* sql : {
                 "INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, total, item_count, "
                 "payment_method) VALUES ('S-1', 'x', 'BRANCH-001', 'USR-001', 1, 1, 'Tunai')",
                 "INSERT INTO sale_items (sale_id, product_id, quantity, unit_price) VALUES ('S-1', 'SKU-001', 1, 1)",
                 "INSERT INTO audit_log (occurred_at, actor_id, branch_id, action, entity_type, entity_id, "
                 "description) VALUES ('x', 'USR-001', 'BRANCH-001', 'SALE', 'SALE', 'S-1', 'jual')",
                 "INSERT INTO sync_queue (transaction_id, payload, created_at) VALUES ('Q-1', '{}', 'x')",
                 "CREATE TABLE \"catatan \"\"lokal\"\"\" (isi TEXT)",
                 "INSERT INTO \"catatan \"\"lokal\"\"\" VALUES ('a')",
                 "INSERT INTO settings (key, value) VALUES ('server_sales_cache_abcdefghijklmnopqrstuv', '[]'), "
                 "('purchase_approval_rules_cache', '[]'), ('printer_name', 'Kasir')",
             })
            fixture.execute(QString::fromUtf8(sql));
        // A snapshot of three counts taken in one row, so comparing it with the same query after
        // the reset shows those tables were left alone.
        const QList<Row> kept =
            fixture.query(QStringLiteral("SELECT (SELECT COUNT(*) FROM cashiers) AS cashiers, (SELECT COUNT(*) FROM "
                                         "branches) AS branches, (SELECT COUNT(*) FROM company_profile) AS company"));

        awaitTask(fixture.store.resetTerminalData());

        // products is expected to be empty too, although this test seeded none, because it holds
        // the fixture's own rows.
        for (const char* table :
             {"sales_history", "sale_items", "audit_log", "sync_queue", "products", "catatan \"lokal\""})
            QCOMPARE(fixture.count(QString::fromUtf8(table)), 0);
        QCOMPARE(fixture.query(QStringLiteral("SELECT (SELECT COUNT(*) FROM cashiers) AS cashiers, (SELECT COUNT(*) "
                                              "FROM branches) AS branches, (SELECT COUNT(*) FROM company_profile) AS "
                                              "company")),
                 kept);
        // The GLOB pattern matches any server sales cache key, so every cache of that kind, as
        // well as the purchase approval rules cache, must be gone.
        QVERIFY(fixture
                    .query(QStringLiteral("SELECT 1 FROM settings WHERE key GLOB 'server_sales_cache_*' OR key = "
                                          "'purchase_approval_rules_cache'"))
                    .isEmpty());
        QVERIFY(settingKeys(fixture).contains(QStringLiteral("printer_name")));
        QCOMPARE(awaitTask(readDeviceRecord(fixture.database)), device);

        // New rows inserted after the reset get id 1. This shows the reset also restarts the id
        // counters of sale_items and audit_log, not only deletes their rows.
        fixture.execute(
            QStringLiteral("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price) VALUES "
                           "('S-2', 'SKU-001', 1, 1)"));
        fixture.execute(
            QStringLiteral("INSERT INTO audit_log (occurred_at, actor_id, branch_id, action, entity_type, "
                           "entity_id, description) VALUES ('x', 'a', 'b', 'c', 'd', 'e', 'f')"));
        QCOMPARE(fixture.query(QStringLiteral("SELECT (SELECT MAX(id) FROM sale_items) AS line, (SELECT MAX(id) FROM "
                                              "audit_log) AS audit")),
                 QList<Row>{row({{"line", 1}, {"audit", 1}})});
    }

    void folderOutsideTheDataFolderStopsTheFactoryReset()
    {
        BackupFixture fixture;
        // Opens the database so that its file exists before the check; the test later confirms the
        // file is still there.
        awaitTask(fixture.database.database());
        QTemporaryDir outside;
        makeFileIn(outside.path(), QStringLiteral("foto.jpg"));
        const QString productImages = fixture.pathOf(QStringLiteral("product-images"));
        makeFileIn(productImages, QStringLiteral("a.jpg"));
        // Puts a link to the outside temporary folder inside the data folder. The reset must
        // refuse it rather than follow it and delete the outside file.
        QVERIFY(QFile::link(outside.path(), fixture.pathOf(QStringLiteral("party-photos"))));
        const QString message = QStringLiteral("Folder reset berada di luar data aplikasi: party-photos");

        // The standalone check and the reset itself fail with the same message, so the reset runs
        // the same path check before it deletes anything.
        QCOMPARE(failureOf(fixture.store.checkFactoryResetPaths()), message);
        QCOMPARE(failureOf(fixture.store.factoryResetLocalState()), message);
        // Even the folder that is inside the data folder keeps its file, so nothing is deleted
        // once any folder fails the check.
        QVERIFY(QFileInfo::exists(QDir(productImages).filePath(QStringLiteral("a.jpg"))));
        QVERIFY(QFileInfo::exists(QDir(outside.path()).filePath(QStringLiteral("foto.jpg"))));
        QVERIFY(QFileInfo::exists(fixture.folder.databasePath()));
        // The fixture's three products are still there, so the database was not recreated.
        QCOMPARE(fixture.count(QStringLiteral("products")), 3);
    }

    void factoryResetStartsAFreshFile()
    {
        BackupFixture fixture;
        // A marker row that only the old file holds; the fresh file must list just the three
        // seeded SKU rows.
        fixture.execute(QStringLiteral("INSERT INTO products (id, name, price) VALUES ('P-LAMA', 'Lama', 1)"));
        // The start-up's own database object shares the connection that the reset closes.
        LocalDatabase other(fixture.folder.platform().services, fixture.clock);
        // Opening other first gives it the shared connection that the reset closes. The final
        // query through other shows that it sees the fresh file afterwards.
        awaitTask(other.database());
        const DeviceRecord device = awaitTask(readDeviceRecord(fixture.database));
        makeFileIn(fixture.pathOf(QStringLiteral("product-images")), QStringLiteral("a.jpg"));
        makeFileIn(fixture.pathOf(QStringLiteral("user-photos")), QStringLiteral("b.jpg"));
        // With both folders inside the data folder, the precondition check must pass before the
        // reset runs.
        awaitTask(fixture.store.checkFactoryResetPaths());

        awaitTask(fixture.store.factoryResetLocalState());

        QVERIFY(fixture.databaseFolderEntries().isEmpty());
        QVERIFY(!QFileInfo::exists(fixture.pathOf(QStringLiteral("product-images"))));
        QVERIFY(!QFileInfo::exists(fixture.pathOf(QStringLiteral("user-photos"))));
        // The fresh file reports user_version 37, the same version a restored version-4 backup
        // reaches in the restore tests.
        QCOMPARE(awaitTask(fixture.database.run([](Connection& c) { return c.userVersion(); })), 37);
        QCOMPARE(fixture.query(QStringLiteral("SELECT id FROM products ORDER BY id")),
                 QList<Row>({row({{"id", "SKU-001"}}), row({{"id", "SKU-002"}}), row({{"id", "SKU-003"}})}));
        // The factory reset makes a new device id, unlike the other two resets, which keep the
        // device record as it was.
        QVERIFY(awaitTask(readDeviceRecord(fixture.database)).deviceId != device.deviceId);
        // other still answers after the reset and sees three products, without the P-LAMA marker,
        // so it reads the fresh file.
        QCOMPARE(awaitTask(other.run([](Connection& c) {
                     return c.query(QStringLiteral("SELECT id FROM products"));
                 })).size(),
                 3);
    }
};

TESSALY_TEST(ResetsTest)

#include "resets_test.moc"
