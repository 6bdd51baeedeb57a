/*
 * Tests the guards and outcomes of database restore: counting reset blockers, the refusal message
 * built by requireSafeRestoreState, and restoreFrom and restoreEncryptedBackup on plain and
 * encrypted backups. Backups are built by writeDatabaseFile from fixture SQL at a given schema
 * version, by the store's own backupTo or encryptedBackupTo, or by sealing a plain file with
 * sealInto. Most tests call clearBlockers first so that only the rows they add can stop a restore.
 * Failing cases check that the database folder listing, the temporary entries and a live marker
 * product are unchanged. Successful cases check the upgrade, the kept copy of the previous file,
 * the device record and the single audit row.
 */
#include "backup_test_fixture.h"
#include "data/database/backup_envelope.h"
#include "data/database/device_record.h"
#include "database_test_support.h"
#include "support/test_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Inserts a marker product with the given id. A marker that exists only in the live database shows
// afterwards whether the live file was replaced.
void addProduct(BackupFixture& fixture, const QString& id)
{
    fixture.execute(QStringLiteral("INSERT INTO products (id, name, price) VALUES (?, 'Penanda', 1)"), {id});
}

// True when a product row with this id exists.
bool hasProduct(BackupFixture& fixture, const QString& id)
{
    return !fixture.query(QStringLiteral("SELECT 1 FROM products WHERE id = ?"), {id}).isEmpty();
}

// Collects the names in the database folder that contain ".restore-" or ".before-restore-". A
// failed restore must leave none, and a successful one leaves only the kept copy of the previous
// file.
QStringList restoreLeftovers(const BackupFixture& fixture)
{
    QStringList leftovers;
    for (const QString& name : fixture.databaseFolderEntries()) {
        if (name.contains(QStringLiteral(".restore-")) || name.contains(QStringLiteral(".before-restore-")))
            leftovers.append(name);
    }
    return leftovers;
}

void addBlockersOfEveryKind(BackupFixture& fixture)
{
    // Each kind of blocker is seeded together with a non-blocking twin where one exists: a synced
    // outbox row, a sale whose sync_status is synced, a closed shift and a SENT service request.
    // The expected counts therefore show which values count, for example a sale is counted by its
    // sync_status, not its status.
    for (const char* sql : {
             "INSERT INTO sync_queue (transaction_id, payload, status, created_at) VALUES "
             "('Q-1', '{}', 'pending', 'x'), ('Q-2', '{}', 'checkout_in_progress', 'x'), ('Q-3', '{}', 'synced', 'x')",
             "INSERT INTO closings (id, branch_id, period_type, period_start, period_end, actor_id, created_at) "
             "VALUES ('C-1', 'BRANCH-001', 'DAILY', 'a', 'b', 'USR-001', 'x')",
             "INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, total, item_count, payment_method, "
             "status, sync_status) VALUES ('S-1', 'x', 'BRANCH-001', 'USR-001', 1, 1, 'Tunai', 'pending', 'synced'), "
             "('S-2', 'x', 'BRANCH-001', 'USR-001', 1, 1, 'Tunai', 'COMPLETED', 'pending')",
             "INSERT INTO audit_log (occurred_at, actor_id, branch_id, action, entity_type, entity_id, description) "
             "VALUES ('x', 'USR-001', 'BRANCH-001', 'SALE', 'SALE', 'S-2', 'jual')",
             "INSERT INTO pending_purchase_receipts (order_id, request_id, payload, created_at) "
             "VALUES ('PO-1', 'R-1', '{}', 'x')",
             "INSERT INTO cash_shifts (id, branch_id, cashier_id, opened_at, opening_cash, status) "
             "VALUES ('SH-1', 'BRANCH-001', 'USR-001', 'x', 0, 'open'), "
             "('SH-2', 'BRANCH-001', 'USR-001', 'x', 0, 'closed')",
             "INSERT INTO settings (key, value) VALUES ('pending_payment_ar_1', '{\"amount\":1}'), "
             "('pending_payment_ap_2', '  '), ('pending_po_revision_PO-9', '{}'), ('pending_po_revision_PO-8', '')",
             "INSERT INTO local_service_requests (id, kind, title, payload, status, created_at, actor_id) "
             "VALUES ('L-1', 'SUPPORT_TICKET', 't', '{}', 'PENDING', 'x', 'USR-001'), "
             "('L-2', 'SUPPORT_TICKET', 't', '{}', 'SENT', 'x', 'USR-001')",
             "INSERT INTO local_purchase_order_drafts (id, payload, status, created_at, actor_id) "
             "VALUES ('D-1', '{}', 'PENDING', 'x', 'USR-001')",
         })
        fixture.execute(QString::fromUtf8(sql));
}

// A database of the six tables with the required columns alone, at the given schema version.
const QString kSixTablesOnly = QStringLiteral(
    "CREATE TABLE products (id TEXT, name TEXT, price INTEGER);"
    "CREATE TABLE settings (key TEXT, value TEXT);"
    "CREATE TABLE sales_history (id TEXT, occurred_at TEXT, branch_id TEXT, cashier_id TEXT, total INTEGER, "
    "item_count INTEGER, payment_method TEXT);"
    "CREATE TABLE cashiers (id TEXT, name TEXT, pin TEXT, role TEXT);"
    "CREATE TABLE branches (id TEXT, name TEXT);"
    "CREATE TABLE sync_queue (transaction_id TEXT, payload TEXT, status TEXT);"
    "PRAGMA user_version = %1;");

// The plain file sealed into an encrypted backup at encryptedPath.
void sealInto(const QString& plainPath, const QString& encryptedPath)
{
    // A fresh random salt for each envelope; the same salt goes to backupKey and to
    // sealBackupFile, so the key and the envelope's salt match.
    const QByteArray salt = randomSalt();
    QFile envelope(encryptedPath);
    QVERIFY(envelope.open(QIODevice::WriteOnly));
    // sealBackupFile hands the sealed bytes out in pieces through the callback, and each piece is
    // appended to the file in the order it arrives.
    sealBackupFile(plainPath, backupKey(kPassword, salt), salt, QStringLiteral("2023-11-14T22:13:20.000Z"),
                   [&envelope](QByteArrayView piece) { envelope.write(piece.data(), piece.size()); });
}

}  // namespace

class RestoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void blockersOfEveryKindInOrder()
    {
        BackupFixture fixture;
        // After clearing, the first comparison with a default ResetBlockers proves that the
        // fixture itself contributes no blockers, so the later counts come only from the seeded
        // rows.
        fixture.clearBlockers();
        QCOMPARE(awaitTask(fixture.store.resetBlockers()), ResetBlockers{});
        addBlockersOfEveryKind(fixture);

        ResetBlockers expected;
        expected.pendingSync = 6;  // two outbox rows, a closing, a sale, an audit row, a receipt
        expected.openShifts = 1;
        expected.pendingPayments = 2;
        expected.pendingPurchaseOrderRevisions = 1;
        expected.pendingServiceRequests = 1;
        expected.pendingPurchaseOrderDrafts = 1;
        // Each field is compared separately inside the struct, so a row counted under the wrong
        // kind fails here even if the total stays the same.
        QCOMPARE(awaitTask(fixture.store.resetBlockers()), expected);
        // The label passed in starts the message. Kinds follow in a fixed order that puts service
        // requests before PO revisions, unlike the field order above, and kinds with a zero count
        // are left out, as the restore refusal message in another test shows.
        QCOMPARE(failureOf(fixture.store.requireSafeRestoreState(QStringLiteral("Reset"))),
                 QStringLiteral("Reset ditahan: 6 data belum tersinkron, 1 shift masih terbuka, 2 pembayaran masih "
                                "tertunda, 1 permintaan layanan belum selesai, 1 revisi PO belum terkonfirmasi, 1 draf "
                                "PO belum dikirim. Selesaikan dahulu agar data aktif tidak hilang."));
    }

    void pendingPaymentValues_data()
    {
        // Each row gives a stored value and whether it should count as a pending payment.
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("blocking");
        // Empty, space-only and tab or line-break-only values count as nothing pending; only a
        // value with content blocks.
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("spaces") << "   " << qint64(0);
        QTest::newRow("tabs and line breaks") << "\t\n " << qint64(0);
        QTest::newRow("a record") << "{\"amount\":5000}" << qint64(1);
    }

    void pendingPaymentValues()
    {
        QFETCH(QString, value);
        QFETCH(qint64, blocking);
        BackupFixture fixture;
        fixture.clearBlockers();
        // A single pending payment key whose value comes from the current data row.
        fixture.execute(QStringLiteral("INSERT INTO settings (key, value) VALUES ('pending_payment_ar_7', ?)"),
                        {value});
        QCOMPARE(awaitTask(fixture.store.resetBlockers()).pendingPayments, blocking);
    }

    void blockedRestoreTouchesNoFile()
    {
        BackupFixture fixture;
        fixture.clearBlockers();
        const QString backup = fixture.pathOf(QStringLiteral("v4.db"));
        // A valid version-4 backup, so the open shift and the three queued rows are the only
        // things that can stop the restore.
        writeDatabaseFile(backup, fixtureSql(4));
        fixture.execute(
            QStringLiteral("INSERT INTO cash_shifts (id, branch_id, cashier_id, opened_at, opening_cash, "
                           "status) VALUES ('SH-1', 'BRANCH-001', 'USR-001', 'x', 0, 'open')"));
        for (const char* id : {"Q-1", "Q-2", "Q-3"})
            fixture.execute(QStringLiteral("INSERT INTO sync_queue (transaction_id, payload, status, created_at) "
                                           "VALUES (?, '{}', 'pending', 'x')"),
                            {QString::fromLatin1(id)});
        // The listing is taken after all setup. Equality afterwards shows that restoreFrom
        // created, renamed or removed nothing in the folder.
        const QStringList before = fixture.databaseFolderEntries();

        // Only two kinds appear because every other count is zero; the message starts with the
        // restore label rather than the reset one.
        QCOMPARE(failureOf(fixture.store.restoreFrom(backup, kActor, kBranch)),
                 QStringLiteral("Pemulihan ditahan: 3 data belum tersinkron, 1 shift masih terbuka. Selesaikan dahulu "
                                "agar data aktif tidak hilang."));
        QCOMPARE(fixture.databaseFolderEntries(), before);
    }

    void version4BackupIsRestoredAndUpgraded()
    {
        BackupFixture fixture;
        fixture.clearBlockers();
        const DeviceRecord device = awaitTask(readDeviceRecord(fixture.database));
        // This marker exists only in the live database, so its absence after the restore proves
        // the live file was replaced.
        addProduct(fixture, QStringLiteral("P-HIDUP"));
        const QString backup = fixture.pathOf(QStringLiteral("cadangan/v4.db"));
        writeDatabaseFile(backup, fixtureSql(4));
        QList<BackupPhase> phases;
        // The progress callback records each phase in the order it is reported.
        const QString kept = awaitTask(fixture.store.restoreFrom(
            backup, kActor, kBranch, [&phases](const BackupProgress& step) { phases.append(step.phase); }));

        // The returned path is the live file's path plus ".before-restore-" and a stamp from the
        // fixture clock, with the colons of the time written as hyphens so it is valid in a file
        // name.
        QCOMPARE(kept, fixture.folder.databasePath() + QStringLiteral(".before-restore-2023-11-15T05-13-20.000"));
        QVERIFY(QFileInfo::exists(kept));
        // A plain backup reports exactly two phases, Checking and then Replacing.
        QCOMPARE(phases, QList<BackupPhase>({BackupPhase::Checking, BackupPhase::Replacing}));
        // The restored version-4 content now reports version 37, so the restore also upgraded the
        // schema.
        QCOMPARE(awaitTask(fixture.database.run([](Connection& c) { return c.userVersion(); })), 37);
        QVERIFY(hasProduct(fixture, QStringLiteral("P-1")));
        QVERIFY(!hasProduct(fixture, QStringLiteral("P-HIDUP")));
        // The device record is unchanged even though the backup brings its own settings table.
        QCOMPARE(awaitTask(readDeviceRecord(fixture.database)), device);
        const QList<Row> audit = fixture.query(QStringLiteral(
            "SELECT actor_id, branch_id, entity_type, entity_id, description, after_value, reason FROM audit_log "
            "WHERE action = 'DATABASE_RESTORE'"));
        QCOMPARE(audit.size(), 1);
        // after_value holds the backup path exactly as the caller passed it.
        QCOMPARE(audit[0], row({{"actor_id", "USR-001"},
                                {"branch_id", "BRANCH-001"},
                                {"entity_type", "SYSTEM"},
                                {"entity_id", "LOCAL_DB"},
                                {"description", "Memulihkan data lokal dari backup"},
                                {"after_value", backup},
                                {"reason", "Restore manual oleh administrator"}}));
        // The only work file left is the kept copy of the previous database; no ".restore-" file
        // remains.
        QCOMPARE(restoreLeftovers(fixture), QStringList{QFileInfo(kept).fileName()});
    }

    void linkedDeviceIsKept()
    {
        BackupFixture fixture;
        fixture.clearBlockers();
        awaitTask(saveDeviceLink(fixture.database));
        const DeviceRecord device = awaitTask(readDeviceRecord(fixture.database));
        const QString backup = fixture.pathOf(QStringLiteral("v4.db"));
        // The backup lacks device_linked, yet the restored database still has the same linked
        // record. So the device settings come from the live database, not from the backup.
        writeDatabaseFile(backup, fixtureSql(4) + QStringLiteral("DELETE FROM settings WHERE key = 'device_linked';"));
        awaitTask(fixture.store.restoreFrom(backup, kActor, kBranch));
        QCOMPARE(awaitTask(readDeviceRecord(fixture.database)), device);
        // Confirms that the equality above really covered a linked record.
        QVERIFY(device.linked);
    }

    void invalidBackupLeavesTheLiveFile()
    {
        BackupFixture fixture;
        fixture.clearBlockers();
        addProduct(fixture, QStringLiteral("P-HIDUP"));
        const QString backup = fixture.pathOf(QStringLiteral("v38.db"));
        // Version 38 is above the 37 the restored databases reach, and the restore refuses it as
        // unsupported.
        writeDatabaseFile(backup, fixtureSql(4) + QStringLiteral("PRAGMA user_version = 38;"));

        QCOMPARE(failureOf(fixture.store.restoreFrom(backup, kActor, kBranch)),
                 QStringLiteral("Versi backup Tessaly POS tidak didukung"));
        // No work files and the marker still present: a refusal of this kind happens before the
        // live file is replaced.
        QVERIFY(restoreLeftovers(fixture).isEmpty());
        QVERIFY(hasProduct(fixture, QStringLiteral("P-HIDUP")));
    }

    // A backup that passes the first checks but lacks tables or columns of its version is refused in words, before
    // the live file is touched.
    void backupLackingTablesIsRefusedInWords_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QString>("extraSql");
        // Covers the newest and oldest versions, plain and sealed. The outbox-complete row adds
        // the remaining sync_queue columns, so the refusal must come from other tables still
        // missing.
        QTest::newRow("current version") << 37 << false << QString();
        QTest::newRow("current version, encrypted") << 37 << true << QString();
        QTest::newRow("current version, outbox complete")
            << 37 << false
            << "ALTER TABLE sync_queue ADD COLUMN endpoint TEXT; ALTER TABLE sync_queue ADD COLUMN method TEXT; "
               "ALTER TABLE sync_queue ADD COLUMN attempts INTEGER; ALTER TABLE sync_queue ADD COLUMN created_at TEXT; "
               "ALTER TABLE sync_queue ADD COLUMN last_error TEXT;";
        QTest::newRow("oldest version") << 4 << false << QString();
        QTest::newRow("oldest version, encrypted") << 4 << true << QString();
    }

    void backupLackingTablesIsRefusedInWords()
    {
        QFETCH(int, version);
        QFETCH(bool, encrypted);
        QFETCH(QString, extraSql);
        BackupFixture fixture;
        fixture.clearBlockers();
        addProduct(fixture, QStringLiteral("P-HIDUP"));
        const QString plain = fixture.pathOf(QStringLiteral("enam-tabel.db"));
        writeDatabaseFile(plain, kSixTablesOnly.arg(version) + extraSql);
        // In the encrypted rows, the plain file is sealed into a separate file and only that
        // sealed file is restored.
        const QString backup = encrypted ? fixture.pathOf(QStringLiteral("enam-tabel.tslybak")) : plain;
        if (encrypted)
            sealInto(plain, backup);
        const QStringList before = fixture.databaseFolderEntries();

        const QString failure =
            encrypted ? failureOf(fixture.store.restoreEncryptedBackup(backup, kPassword, kActor, kBranch))
                      : failureOf(fixture.store.restoreFrom(backup, kActor, kBranch));
        // Every row gets the same message, encrypted or not, so the table check runs on the
        // decrypted content as well.
        QCOMPARE(failure, QStringLiteral("File bukan backup Tessaly POS yang valid"));
        QCOMPARE(fixture.databaseFolderEntries(), before);
        // No decrypted temporary copy is left behind after the refusal.
        QVERIFY(fixture.temporaryEntries().isEmpty());
        QVERIFY(hasProduct(fixture, QStringLiteral("P-HIDUP")));
    }

    void failedAuditWritePutsThePreviousDatabaseBack()
    {
        BackupFixture fixture;
        fixture.clearBlockers();
        // A real backup from the store, changed to carry a trigger that aborts every insert into
        // audit_log. The restore therefore fails only when it writes its audit row.
        const QString backup = awaitTask(fixture.store.backupTo(fixture.pathOf(QStringLiteral("cadangan"))));
        changeDatabaseFile(backup, QStringLiteral("CREATE TRIGGER refuse_audit BEFORE INSERT ON audit_log "
                                                  "BEGIN SELECT RAISE(ABORT, 'audit ditolak'); END;"));
        addProduct(fixture, QStringLiteral("P-HIDUP"));

        // The trigger's RAISE message is passed through unchanged as the failure text.
        QCOMPARE(failureOf(fixture.store.restoreFrom(backup, kActor, kBranch)), QStringLiteral("audit ditolak"));
        QVERIFY(restoreLeftovers(fixture).isEmpty());
        QVERIFY(hasProduct(fixture, QStringLiteral("P-HIDUP")));
        // The live database still has the marker and lacks the trigger, so what remains is the
        // previous database, not the backup.
        QVERIFY(fixture.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'refuse_audit'")).isEmpty());
    }

    void restoreWithoutALiveFile()
    {
        BackupFixture fixture;
        fixture.clearBlockers();
        const DeviceRecord device = awaitTask(readDeviceRecord(fixture.database));
        const QString backup = fixture.pathOf(QStringLiteral("v4.db"));
        writeDatabaseFile(backup, fixtureSql(4));
        // Removes the live file so the restore has no previous database to keep.
        QVERIFY(QFile::remove(fixture.folder.databasePath()));

        const QString kept = awaitTask(fixture.store.restoreFrom(backup, kActor, kBranch));
        // With no previous file, the returned path names a copy that was never written.
        QVERIFY(!QFileInfo::exists(kept));
        QVERIFY(hasProduct(fixture, QStringLiteral("P-1")));
        // Even with the live file removed beforehand, the device record read earlier comes back
        // equal.
        QCOMPARE(awaitTask(readDeviceRecord(fixture.database)), device);
    }

    // Damaged or cut files are refused with a sentence about the file, before anything is touched.
    void damagedBackupFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // The file name picks how the file is built and, by its ".tslybak" suffix, whether the
        // encrypted or the plain restore is called.
        QTest::newRow("empty envelope") << "kosong.tslybak"
                                        << "File backup tidak ditemukan atau kosong";
        QTest::newRow("envelope cut short") << "terpotong.tslybak"
                                            << "File backup tidak utuh: isinya terpotong atau rusak";
        QTest::newRow("malformed database") << "rusak.db"
                                            << "File backup rusak: isi databasenya tidak utuh";
        QTest::newRow("no database") << "teks.db"
                                     << "File bukan backup Tessaly POS: isinya bukan database";
    }

    void damagedBackupFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        BackupFixture fixture;
        fixture.clearBlockers();
        const QString path = fixture.pathOf(name);
        QFile file(path);
        // A real encrypted backup with its last 100 bytes dropped, so the envelope starts
        // correctly but ends early.
        if (name.startsWith(QStringLiteral("terpotong"))) {
            const QByteArray whole =
                fileBytes(awaitTask(fixture.store.encryptedBackupTo(fixture.pathOf(QStringLiteral("m")), kPassword)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(whole.left(whole.size() - 100));
        } else if (name.startsWith(QStringLiteral("rusak"))) {
            writeMalformedDatabase(path);
        } else {
            // For the empty envelope the file is opened and closed with nothing written; the text
            // file gets 100 copies of one plain line.
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (name.startsWith(QStringLiteral("teks")))
                file.write(QByteArray("Daftar belanja, bukan database.\n").repeated(100));
        }
        // Closing flushes the bytes to disk before the restore reads the file.
        file.close();
        addProduct(fixture, QStringLiteral("P-HIDUP"));
        // Taken after the marker is added, so equality afterwards shows the refusal touched no
        // file in the folder.
        const QStringList before = fixture.databaseFolderEntries();

        const QString failure = name.endsWith(QStringLiteral(".tslybak"))
                                    ? failureOf(fixture.store.restoreEncryptedBackup(path, kPassword, kActor, kBranch))
                                    : failureOf(fixture.store.restoreFrom(path, kActor, kBranch));
        QCOMPARE(failure, message);
        QCOMPARE(fixture.databaseFolderEntries(), before);
        QVERIFY(fixture.temporaryEntries().isEmpty());
        QVERIFY(hasProduct(fixture, QStringLiteral("P-HIDUP")));
    }

    void encryptedRestoreWithAWrongPassword()
    {
        BackupFixture fixture;
        fixture.clearBlockers();
        const QString backup =
            awaitTask(fixture.store.encryptedBackupTo(fixture.pathOf(QStringLiteral("m")), kPassword));
        addProduct(fixture, QStringLiteral("P-HIDUP"));
        const QStringList before = fixture.databaseFolderEntries();

        // A wrong password of valid length gets a message that does not tell a wrong password
        // apart from a damaged file.
        QCOMPARE(
            failureOf(fixture.store.restoreEncryptedBackup(backup, QStringLiteral("salah-sandi"), kActor, kBranch)),
            QStringLiteral("Kata sandi salah atau file backup rusak"));
        // A seven-character password gets the minimum-length message instead.
        QCOMPARE(failureOf(fixture.store.restoreEncryptedBackup(backup, QStringLiteral("1234567"), kActor, kBranch)),
                 QStringLiteral("Kata sandi backup minimal 8 karakter"));
        // Neither failure leaves a temporary file or changes the database folder.
        QVERIFY(fixture.temporaryEntries().isEmpty());
        QCOMPARE(fixture.databaseFolderEntries(), before);
        QVERIFY(hasProduct(fixture, QStringLiteral("P-HIDUP")));
    }

    // The audit row names the file the user chose, not the decrypted temporary copy.
    void encryptedRestoreRecordsTheChosenFile()
    {
        BackupFixture fixture;
        fixture.clearBlockers();
        const QString backup =
            awaitTask(fixture.store.encryptedBackupTo(fixture.pathOf(QStringLiteral("m")), kPassword));
        addProduct(fixture, QStringLiteral("P-HIDUP"));

        // With the right password the live file is replaced, so the marker is gone.
        awaitTask(fixture.store.restoreEncryptedBackup(backup, kPassword, kActor, kBranch));
        QVERIFY(!hasProduct(fixture, QStringLiteral("P-HIDUP")));
        QCOMPARE(fixture.query(QStringLiteral("SELECT after_value FROM audit_log WHERE action = 'DATABASE_RESTORE'")),
                 QList<Row>{row({{"after_value", backup}})});
        // The decrypted temporary copy is removed after a successful restore as well.
        QVERIFY(fixture.temporaryEntries().isEmpty());
    }
};

TESSALY_TEST(RestoreTest)

#include "restore_test.moc"
