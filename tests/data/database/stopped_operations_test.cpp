/*
 * Simulates a program killed in the middle of restores, daily backups and resets. For each data
 * row a BackupFixture is seeded with a marker product and a printer setting. A step watcher then
 * throws at failAt to force the operation's roll-back path, and at stopAt it snapshots the whole
 * data folder and throws to abort. The snapshot is reopened as a fresh LocalDatabase and checked
 * for integrity and schema version. It is also checked for whether the marker, restore audit row
 * and setting match the expected before or after state, for an unchanged device record after
 * restores, and for saved backups and leftover files.
 */
#include "backup_test_fixture.h"
#include "data/database/device_record.h"
#include "database_test_support.h"
#include "support/test_registry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Each value selects one store call in start().
enum class Operation {
    Restore,
    EncryptedRestore,
    PlainDailyBackup,
    EncryptedDailyBackup,
    TerminalReset,
    PreferencesReset,
    FactoryReset,
};

// What the next open must find: the state before the operation or the one after it, each whole.
enum class Found { Before, After };

// Inserted after any backup is taken, so a restored database lacks it and an untouched one keeps
// it.
const QString kMarker = QStringLiteral("P-SEBELUM");

// Copies every entry, hidden ones included, through all subdirectories, keeping relative paths.
void copyFolder(const QString& from, const QString& to)
{
    QDirIterator entries(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        if (entries.fileInfo().isDir()) {
            QDir().mkpath(target);
        } else {
            // QFile::copy does not overwrite an existing file, so any earlier copy at the target
            // is removed first.
            QFile::remove(target);
            QVERIFY(QFile::copy(path, target));
        }
    }
}

// Returns the sorted relative paths of all files, hidden ones included, under folder.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator entries(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (entries.hasNext())
        files.append(QDir(folder).relativeFilePath(entries.next()));
    files.sort();
    return files;
}

// backup is taken by value so the coroutine frame owns its copy for as long as it is suspended;
// only the two restore cases use it.
QCoro::Task<> start(BackupFixture& fixture, Operation operation, QString backup)
{
    switch (operation) {
        case Operation::Restore:
            co_await fixture.store.restoreFrom(backup, kActor, kBranch);
            break;
        case Operation::EncryptedRestore:
            co_await fixture.store.restoreEncryptedBackup(backup, kPassword, kActor, kBranch);
            break;
        case Operation::PlainDailyBackup:
            co_await fixture.store.automaticBackup(std::nullopt);
            break;
        case Operation::EncryptedDailyBackup:
            co_await fixture.store.automaticBackup(kPassword);
            break;
        case Operation::TerminalReset:
            co_await fixture.store.resetTerminalData();
            break;
        case Operation::PreferencesReset:
            co_await fixture.store.resetPreferences(kActor, kBranch);
            break;
        case Operation::FactoryReset:
            co_await fixture.store.factoryResetLocalState();
            break;
    }
}

}  // namespace

// Each operation that changes files is stopped right after each of its steps, as a killed program would be: the
// folders are copied as they are at that moment, and a fresh open of the copy must find the state before or after
// the operation, whole, and no stray copy of the database.
class StoppedOperationsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyStopLeavesAWholeState_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("failAt");
        QTest::addColumn<QString>("stopAt");
        QTest::addColumn<Found>("found");
        const auto add = [](const char* name, Operation operation, const char* failAt, const char* stopAt,
                            Found found) {
            QTest::newRow(name) << operation << QString::fromLatin1(failAt) << QString::fromLatin1(stopAt) << found;
        };
        // An empty failAt never matches a step, so these rows stop the normal path. The roll-back
        // rows below first fail at failAt and then stop during the undo, which must still leave
        // the earlier state.
        add("restore: staged copy written", Operation::Restore, "", "staged-copy-written", Found::Before);
        add("restore: staged copy validated", Operation::Restore, "", "staged-copy-validated", Found::Before);
        add("restore: staged copy prepared", Operation::Restore, "", "staged-copy-prepared", Found::Before);
        add("restore: live file kept aside", Operation::Restore, "", "live-kept-aside", Found::Before);
        add("restore: restored file moved in", Operation::Restore, "", "restored-moved-in", Found::After);
        add("restore: restored file opened", Operation::Restore, "", "restored-opened", Found::After);
        add("roll-back after the swap: restored file moved out", Operation::Restore, "restored-opened",
            "restored-moved-out", Found::Before);
        add("roll-back after the swap: previous file moved back", Operation::Restore, "restored-opened",
            "previous-moved-back", Found::Before);
        add("roll-back between the renames: previous file moved back", Operation::Restore, "live-kept-aside",
            "previous-moved-back", Found::Before);
        add("encrypted restore: backup decrypted", Operation::EncryptedRestore, "", "backup-decrypted", Found::Before);
        add("encrypted restore: live file kept aside", Operation::EncryptedRestore, "", "live-kept-aside",
            Found::Before);
        add("encrypted restore: restored file moved in", Operation::EncryptedRestore, "", "restored-moved-in",
            Found::After);
        add("plain daily backup: copy written", Operation::PlainDailyBackup, "", "copy-written", Found::Before);
        add("plain daily backup: copy verified", Operation::PlainDailyBackup, "", "copy-verified", Found::Before);
        add("plain daily backup: saved", Operation::PlainDailyBackup, "", "backup-saved", Found::After);
        add("plain daily backup: pruned", Operation::PlainDailyBackup, "", "old-backups-pruned", Found::After);
        add("encrypted daily backup: plain copy written", Operation::EncryptedDailyBackup, "", "plain-copy-written",
            Found::Before);
        add("encrypted daily backup: envelope written", Operation::EncryptedDailyBackup, "", "copy-written",
            Found::Before);
        add("encrypted daily backup: verified", Operation::EncryptedDailyBackup, "", "copy-verified", Found::Before);
        add("encrypted daily backup: saved", Operation::EncryptedDailyBackup, "", "backup-saved", Found::After);
        add("terminal reset: tables emptied", Operation::TerminalReset, "", "tables-emptied", Found::Before);
        add("settings reset: settings deleted", Operation::PreferencesReset, "", "settings-deleted", Found::Before);
        add("factory reset: database deleted", Operation::FactoryReset, "", "database-deleted", Found::After);
        add("factory reset: logs deleted", Operation::FactoryReset, "", "logs-deleted", Found::After);
    }

    void everyStopLeavesAWholeState()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, failAt);
        QFETCH(QString, stopAt);
        QFETCH(Found, found);
        const bool restoring = operation == Operation::Restore || operation == Operation::EncryptedRestore;
        const bool backingUp = operation == Operation::PlainDailyBackup || operation == Operation::EncryptedDailyBackup;

        // Holds the snapshot after the fixture and its folder are gone.
        QTemporaryDir stopped;
        // Read before the operation so that the restore rows can check the device record survived
        // unchanged.
        DeviceRecord device;
        {
            BackupFixture fixture;
            fixture.clearBlockers();
            device = awaitTask(readDeviceRecord(fixture.database));
            QString backup;
            // The backup is taken before the marker is inserted, so a completed restore must
            // remove the marker.
            if (operation == Operation::Restore)
                backup = awaitTask(fixture.store.backupTo(fixture.pathOf(QStringLiteral("cadangan"))));
            if (operation == Operation::EncryptedRestore)
                backup =
                    awaitTask(fixture.store.encryptedBackupTo(fixture.pathOf(QStringLiteral("cadangan")), kPassword));
            fixture.execute(QStringLiteral("INSERT INTO products (id, name, price) VALUES (?, 'Penanda', 1)"),
                            {kMarker});
            fixture.execute(QStringLiteral("INSERT INTO settings (key, value) VALUES ('printer_name', 'Kasir 1')"));

            bool stopTaken = false;
            // Every named step of the operation passes through this callback. Throwing at failAt
            // sends the operation into its failure handling, and throwing at stopAt ends it right
            // after the snapshot has been taken.
            fixture.database.watchSteps([&](const QString& step) {
                if (step == failAt)
                    throw StateError(QStringLiteral("gagal di ") + step);
                if (step == stopAt) {
                    copyFolder(fixture.folder.path(), stopped.path());
                    stopTaken = true;
                    throw StateError(QStringLiteral("berhenti di ") + step);
                }
            });
            // The operation must fail, since the watcher throws at stopAt, and stopTaken proves
            // that the stop step was actually reached rather than some other error ending it
            // early.
            QVERIFY(!failureOf(start(fixture, operation, backup)).isEmpty());
            QVERIFY2(stopTaken, qPrintable(stopAt));
            fixture.database.close();
        }

        TempDataFolder reopened;
        copyFolder(stopped.path(), reopened.path());
        FakeClock clock;
        LocalDatabase database{reopened.platform().services, clock, QStringLiteral("482913")};
        const auto rows = [&database](const QString& sql) {
            return awaitTask(database.run([sql](Connection& c) { return c.query(sql); }));
        };
        QCOMPARE(rows(QStringLiteral("PRAGMA integrity_check")).constFirst().valueAt(0),
                 SqlValue(QStringLiteral("ok")));
        // Whichever state was found, reopening must leave the database at the same schema version.
        QCOMPARE(awaitTask(database.run([](Connection& c) { return c.userVersion(); })), 37);

        const bool after = found == Found::After;
        const bool markerKept = !rows(QStringLiteral("SELECT 1 FROM products WHERE id = 'P-SEBELUM'")).isEmpty();
        // Backups and a preferences reset do not touch products. Worked example: a restore stopped
        // after the file was moved in expects the marker gone, a backup stopped at backup-saved
        // expects it kept, and any Before row expects it kept.
        const bool changesData = !backingUp && operation != Operation::PreferencesReset;
        QCOMPARE(markerKept, !(after && changesData));
        if (restoring) {
            QCOMPARE(rows(QStringLiteral("SELECT 1 FROM audit_log WHERE action = 'DATABASE_RESTORE'")).size(),
                     after ? 1 : 0);
            QCOMPARE(awaitTask(readDeviceRecord(database)), device);
        }
        // The printer setting disappears only once a preferences reset has completed; a terminal
        // reset must keep it.
        if (operation == Operation::PreferencesReset || operation == Operation::TerminalReset)
            QCOMPARE(rows(QStringLiteral("SELECT 1 FROM settings WHERE key = 'printer_name'")).size(),
                     found == Found::After && operation == Operation::PreferencesReset ? 0 : 1);

        const QString backups =
            QDir(reopened.platform().services.documents).filePath(QStringLiteral("tessaly-pos-backups"));
        const QStringList saved = QDir(backups).entryList(QDir::Files);
        // A daily backup leaves exactly one saved file once it reaches the saved step and none
        // before, and a saved file must pass verification with the matching password.
        if (backingUp) {
            QCOMPARE(saved.size(), after ? 1 : 0);
            if (after) {
                const bool encrypted = operation == Operation::EncryptedDailyBackup;
                awaitTask(database.backups().verifyBackup(QDir(backups).filePath(saved.constFirst()),
                                                          encrypted ? std::optional(kPassword) : std::nullopt));
            }
        }

        // No stray copy: beside the live file only its log and, after a restore, the kept previous database.
        QStringList expected = {QStringLiteral("databases/tessaly_pos.db")};
        // Allowed extras are skipped: files beside the live database sharing its name prefix,
        // saved daily backups, the fixture's backup folder and, after a completed restore, the
        // kept previous database. Every other file must match an entry of expected exactly once.
        for (const QString& file : filesBelow(reopened.path())) {
            if (file.startsWith(QStringLiteral("databases/tessaly_pos.db-")) ||
                file.startsWith(QStringLiteral("documents/tessaly-pos-backups/tessaly-pos-backup-")) ||
                file.startsWith(QStringLiteral("cadangan/")))
                continue;
            if (restoring && after && file.contains(QStringLiteral(".before-restore-")))
                continue;
            QVERIFY2(expected.removeOne(file), qPrintable(QStringLiteral("stray file ") + file));
        }
        // The live database file itself must be present.
        QVERIFY(expected.isEmpty());
        // No partly written backup with a .part name may remain in the backups folder.
        for (const QString& name : saved)
            QVERIFY2(!name.endsWith(QStringLiteral(".part")), qPrintable(name));
    }
};

TESSALY_TEST(StoppedOperationsTest)

#include "stopped_operations_test.moc"
