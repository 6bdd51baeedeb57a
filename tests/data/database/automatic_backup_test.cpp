/*
 * Tests the automatic daily backup and the password it reads from secure storage. Each test builds
 * its own BackupFixture, whose fake clock, documents folder, settings and secure storage are
 * shared by the store, the database and the free functions under test. Asynchronous calls are
 * turned into plain values with awaitTask, so every check runs after the task has finished. The
 * settings written by automaticBackup are read back to check what it recorded: the last backup
 * date, the external copy time and the external copy error.
 */
#include "backup_test_fixture.h"
#include "data/database/automatic_backup_password.h"
#include "data/database/settings_store.h"
#include "support/test_registry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The local date the fixture clock starts on, which a successful automatic backup records as
// last_automatic_backup_date.
const QString kTodayDate = QStringLiteral("2023-11-15");

// Automatic backups go into this fixed subfolder of the fixture's documents folder, so the tests
// look for files there.
QString automaticFolder(BackupFixture& fixture)
{
    return QDir(fixture.documents()).filePath(QStringLiteral("tessaly-pos-backups"));
}

QStringList filesOf(const QString& folder)
{
    // Returns file names only, sorted by name, so the result can be compared with a list sorted
    // the same way.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Writes a small placeholder body and then backdates the modification time; if a QVERIFY fails
// here, only this helper returns and the failure is still recorded.
void writeFileModifiedAt(const QString& path, const QDateTime& modified)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("cadangan");
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

std::optional<QString> settingOf(BackupFixture& fixture, const QString& key)
{
    // Yields nullopt when the key has never been saved, which is how the tests tell an unset
    // setting from an empty one.
    return awaitTask(fixture.database.settings().setting(key));
}

}  // namespace

class AutomaticBackupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The first call writes a backup and records today's date; a call later on the same local day
    // writes nothing and returns nullopt; a call after local midnight writes again.
    void oncePerLocalDay()
    {
        BackupFixture fixture;
        const std::optional<QString> first = awaitTask(fixture.store.automaticBackup(std::nullopt));
        QVERIFY(first);
        QCOMPARE(QFileInfo(*first).path(), automaticFolder(fixture));
        QCOMPARE(settingOf(fixture, QStringLiteral("last_automatic_backup_date")), kTodayDate);

        // One hour later it is still the same local day, so no second file appears.
        fixture.clock.advance(std::chrono::hours(1));
        QCOMPARE(awaitTask(fixture.store.automaticBackup(std::nullopt)), std::nullopt);
        QCOMPARE(filesOf(automaticFolder(fixture)).size(), 1);

        // 05:13 in Jakarta: the next local day begins 18 h 47 min later.
        fixture.clock.advance(std::chrono::hours(18));
        // 1 h + 18 h = 19 h after the start, which is past the next local midnight, so this call
        // writes a second file and moves the recorded date forward one day.
        QVERIFY(awaitTask(fixture.store.automaticBackup(std::nullopt)));
        QCOMPARE(filesOf(automaticFolder(fixture)).size(), 2);
        QCOMPARE(settingOf(fixture, QStringLiteral("last_automatic_backup_date")), QStringLiteral("2023-11-16"));
    }

    // Fourteen older backups are already present; after a new one is written, only the oldest of
    // them is pruned, and files outside the backup pattern are never counted or deleted.
    void keepsTheFourteenNewest()
    {
        BackupFixture fixture;
        const QString folder = automaticFolder(fixture);
        QDir().mkpath(folder);
        // Backdating starts 30 days in the past, so the fourteen modification times (start + 1 to
        // start + 14 days) all lie before the new backup.
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-30);
        QStringList older;
        for (int day = 1; day <= 14; ++day) {
            const QString name = QStringLiteral("tessaly-pos-backup-2023-10-%1T08-00-00.000.%2")
                                     .arg(day, 2, 10, QLatin1Char('0'))
                                     .arg(day % 2 ? QStringLiteral("db") : QStringLiteral("tslybak"));
            writeFileModifiedAt(QDir(folder).filePath(name), start.addDays(day));
            older.append(name);
        }
        // An uppercase .DB suffix, an unrelated name and a .txt file all carry the oldest time,
        // yet they survive, which shows they are not treated as backups.
        const QStringList others = {QStringLiteral("tessaly-pos-backup-2023-09-01T08-00-00.000.DB"),
                                    QStringLiteral("catatan.db"), QStringLiteral("tessaly-pos-backup-lama.txt")};
        for (const QString& name : others)
            writeFileModifiedAt(QDir(folder).filePath(name), start);

        const QString path = *awaitTask(fixture.store.automaticBackup(std::nullopt));

        // mid(1) drops day 01, the oldest; 13 older files plus the new one keep the count at
        // fourteen.
        QStringList expected = older.mid(1) + others + QStringList{QFileInfo(path).fileName()};
        expected.sort();
        QCOMPARE(filesOf(folder), expected);
    }

    // The format depends on the trimmed password length: 7 characters give a plain .db file and 8
    // give an encrypted .tslybak envelope.
    void passwordChoosesTheFormat_data()
    {
        QTest::addColumn<std::optional<QString>>("password");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("none") << std::optional<QString>() << ".db";
        QTest::newRow("7 characters after trimming") << std::optional<QString>(QStringLiteral("  1234567  ")) << ".db";
        QTest::newRow("8 characters after trimming")
            << std::optional<QString>(QStringLiteral(" 12345678 ")) << ".tslybak";
    }

    void passwordChoosesTheFormat()
    {
        QFETCH(std::optional<QString>, password);
        QFETCH(QString, suffix);
        BackupFixture fixture;
        const QString path = *awaitTask(fixture.store.automaticBackup(password));
        QVERIFY2(path.endsWith(suffix), qPrintable(path));
        // Verifying with the trimmed password shows that the envelope's key was derived from the
        // trimmed form and not from the padded input.
        if (password && suffix == QLatin1String(".tslybak"))
            awaitTask(fixture.store.verifyBackup(path, password->trimmed()));
    }

    // An external folder that does not exist does not stop the local backup: the error is stored,
    // the date is still recorded, and no external time is set.
    void missingExternalFolderIsStored()
    {
        BackupFixture fixture;
        // The path points under the fixture's root but is never created.
        awaitTask(fixture.database.settings().saveSetting(QStringLiteral("external_backup_directory"),
                                                          fixture.pathOf(QStringLiteral("flashdisk"))));
        const std::optional<QString> path = awaitTask(fixture.store.automaticBackup(QStringLiteral("rahasia-toko")));

        QVERIFY(path && QFileInfo::exists(*path));
        QCOMPARE(settingOf(fixture, QStringLiteral("last_external_backup_error")),
                 QStringLiteral("Bad state: Folder tidak tersedia"));
        QCOMPARE(settingOf(fixture, QStringLiteral("last_automatic_backup_date")), kTodayDate);
        QCOMPARE(settingOf(fixture, QStringLiteral("last_external_backup_at")), std::nullopt);
    }

    // With the folder present and a long enough password, the envelope is copied byte for byte
    // under the same name and the copy time is stored in UTC with milliseconds.
    void externalCopyIsVerifiedAndStored()
    {
        BackupFixture fixture;
        const QString external = fixture.pathOf(QStringLiteral("flashdisk"));
        QDir().mkpath(external);
        awaitTask(fixture.database.settings().saveSetting(QStringLiteral("external_backup_directory"), external));
        const QString path = *awaitTask(fixture.store.automaticBackup(QStringLiteral("rahasia-toko")));

        QCOMPARE(fileBytes(QDir(external).filePath(QFileInfo(path).fileName())), fileBytes(path));
        // A success clears the error to an empty string rather than removing it, so the comparison
        // is with QString() and not with nullopt.
        QCOMPARE(settingOf(fixture, QStringLiteral("last_external_backup_error")), QString());
        QCOMPARE(settingOf(fixture, QStringLiteral("last_external_backup_at")),
                 QStringLiteral("2023-11-14T22:13:20.000Z"));
        // Neither the local write nor the external copy leaves temporary files behind.
        QVERIFY(fixture.temporaryEntries().isEmpty());
    }

    // A plain copy holds customers, PIN hashes and the device link in the clear: it never leaves the PC.
    void plainBackupIsNotCopiedToTheExternalFolder_data()
    {
        QTest::addColumn<std::optional<QString>>("password");
        // No password, 6 characters, and 7 characters after trimming all fall below the
        // 8-character minimum, so each row yields a plain backup.
        QTest::newRow("never set") << std::optional<QString>();
        QTest::newRow("too short") << std::optional<QString>(QStringLiteral("pendek"));
        QTest::newRow("blanks around seven") << std::optional<QString>(QStringLiteral("  1234567  "));
    }
    // The plain backup is still made locally and dated, but it is not copied; instead the error
    // setting explains that a password is required.
    void plainBackupIsNotCopiedToTheExternalFolder()
    {
        QFETCH(std::optional<QString>, password);
        BackupFixture fixture;
        const QString external = fixture.pathOf(QStringLiteral("flashdisk"));
        QDir().mkpath(external);
        awaitTask(fixture.database.settings().saveSetting(QStringLiteral("external_backup_directory"), external));
        const std::optional<QString> path = awaitTask(fixture.store.automaticBackup(password));

        QVERIFY(path && path->endsWith(QStringLiteral(".db")));
        QVERIFY(filesOf(external).isEmpty());
        QCOMPARE(settingOf(fixture, QStringLiteral("last_external_backup_error")),
                 QStringLiteral("Backup eksternal memerlukan kata sandi backup otomatis"));
        QCOMPARE(settingOf(fixture, QStringLiteral("last_external_backup_at")), std::nullopt);
        QCOMPARE(settingOf(fixture, QStringLiteral("last_automatic_backup_date")), kTodayDate);
    }

    // Set once in its trimmed form, the password opens the automatic backups and the shortcut alike.
    void passwordIsKeptTrimmed()
    {
        BackupFixture fixture;
        FakeSecureStorage& storage = fixture.folder.platform().secureStorage;
        // The value is trimmed before it is stored, so the storage entry holds no surrounding
        // blanks.
        awaitTask(saveAutomaticBackupPassword(storage, QStringLiteral("  rahasia-toko ")));
        QCOMPARE(storage.values.value(QStringLiteral("tessaly_pos_automatic_backup_password")),
                 QStringLiteral("rahasia-toko"));
        // A password stored untrimmed by an earlier version reads as the backups use it.
        storage.values[QStringLiteral("tessaly_pos_automatic_backup_password")] = QStringLiteral(" rahasia-toko\t");
        // Reading also trims, here removing a leading space and a trailing tab, so an untrimmed
        // value already in storage gives the same key as the trimmed one.
        const QString password = *awaitTask(readAutomaticBackupPassword(&storage));
        QCOMPARE(password, QStringLiteral("rahasia-toko"));
        // The safety backup reads the password itself through the storage pointer; verifying with
        // the trimmed value proves both paths agree.
        const QString path = *awaitTask(makeAutomaticSafetyBackup(fixture.database, &storage));
        awaitTask(fixture.store.verifyBackup(path, password));
    }

    // The password is read only from secure storage: nothing saved, a null storage pointer, and
    // unavailable storage all read as nullopt, and saving nullopt erases the entry.
    void passwordLivesInTheSecureStorage()
    {
        BackupFixture fixture;
        FakeSecureStorage& storage = fixture.folder.platform().secureStorage;
        QCOMPARE(awaitTask(readAutomaticBackupPassword(&storage)), std::nullopt);
        QCOMPARE(awaitTask(readAutomaticBackupPassword(nullptr)), std::nullopt);

        awaitTask(saveAutomaticBackupPassword(storage, QStringLiteral("rahasia-toko")));
        QCOMPARE(awaitTask(readAutomaticBackupPassword(&storage)), QStringLiteral("rahasia-toko"));
        // Neither the password nor any setting holding it reaches the database's settings table.
        QVERIFY(fixture.query(QStringLiteral("SELECT 1 FROM settings WHERE value = 'rahasia-toko'")).isEmpty());

        // While the storage reports itself unavailable, a saved password cannot be read at all.
        storage.available = false;
        QCOMPARE(awaitTask(readAutomaticBackupPassword(&storage)), std::nullopt);
        storage.available = true;
        awaitTask(saveAutomaticBackupPassword(storage, std::nullopt));
        QVERIFY(storage.values.isEmpty());
    }

    // With a stored password the safety backup is encrypted, and it follows the once-per-day rule:
    // a second call on the same day returns nullopt.
    void safetyBackupUsesTheStoredPassword()
    {
        BackupFixture fixture;
        FakeSecureStorage& storage = fixture.folder.platform().secureStorage;
        awaitTask(saveAutomaticBackupPassword(storage, QStringLiteral("rahasia-toko")));
        const std::optional<QString> path = awaitTask(makeAutomaticSafetyBackup(fixture.database, &storage));
        QVERIFY(path && path->endsWith(QStringLiteral(".tslybak")));
        QCOMPARE(awaitTask(makeAutomaticSafetyBackup(fixture.database, &storage)), std::nullopt);
    }

    // The window starts the day's backup without waiting for it; closing the program may free the database
    // while the backup is still on other threads.
    void aBackupOutlivingItsDatabaseTouchesNothingFreed()
    {
        BackupFixture fixture;
        auto database = std::make_unique<LocalDatabase>(fixture.folder.platform().services, fixture.clock);
        // The database is opened first so the backup starts against a live connection.
        awaitTask(database->database());
        FakeSecureStorage& storage = fixture.folder.platform().secureStorage;
        auto backing = makeAutomaticSafetyBackup(*database, &storage);
        // The database is freed before the backup task is awaited; the task must still finish and
        // leave its file on disk.
        database.reset();
        const std::optional<QString> path = awaitTask(std::move(backing));
        QVERIFY(path && QFileInfo::exists(*path));
    }
};

// Registers the class with the project's test runner.
TESSALY_TEST(AutomaticBackupTest)

#include "automatic_backup_test.moc"
