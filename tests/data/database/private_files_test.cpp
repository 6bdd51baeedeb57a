/*
 * Checks, outside Windows, that the live database, its -wal file, the plain, encrypted and
 * automatic backups and their folders end up with owner-only permissions. This must hold even
 * under a umask of 022 and with a databases folder already open to group and others. BackupFixture
 * supplies the store, the data folder and the backup password. Permissions are compared for exact
 * equality, so any extra bit fails the check.
 */
#include "backup_test_fixture.h"
#include "support/test_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Both the Owner and User flags are included, because QFile::permissions also reports User flags
// for files the current user owns.
constexpr QFile::Permissions kOwnerFile = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
constexpr QFile::Permissions kOwnerFolder = kOwnerFile | QFile::ExeOwner | QFile::ExeUser;

}  // namespace

// The database, its folders and the backups hold every sale, customer and PIN hash: no other local account may read
// them, whatever the umask.
class PrivateFilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onlyTheOwnerReadsTheData()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows keeps these folders per user through their access lists");
#else
        // umask returns the previous mask, which is restored right after the writes and before any
        // check, so a failing QVERIFY cannot leave the process with a changed mask.
        const mode_t savedMask = ::umask(022);
        BackupFixture fixture;
        // A database folder left by an earlier release, open to everyone.
        QDir().mkpath(fixture.pathOf(QStringLiteral("databases")));
        // The folder is opened to read and execute for group and others, so the store has to
        // tighten a folder that already exists, not just create new ones private.
        QFile::setPermissions(fixture.pathOf(QStringLiteral("databases")),
                              kOwnerFolder | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
        // Puts a row into the database before the three backups are taken.
        fixture.execute(QStringLiteral("INSERT INTO products (id, name, price) VALUES ('P-1', 'Kopi', 1)"));
        const QString plain = awaitTask(fixture.store.backupTo(fixture.pathOf(QStringLiteral("manual/baru"))));
        const QString encrypted =
            awaitTask(fixture.store.encryptedBackupTo(fixture.pathOf(QStringLiteral("manual/baru")), kPassword));
        // Returns an optional path, which must be set for the loop below to use it.
        const std::optional<QString> automatic = awaitTask(fixture.store.automaticBackup(std::nullopt));
        ::umask(savedMask);

        QVERIFY(automatic);
        const QString live = fixture.folder.databasePath();
        // Each file must carry exactly the owner read and write bits, with nothing for group or
        // others.
        for (const QString& file : QStringList{live, live + QStringLiteral("-wal"), plain, encrypted, *automatic})
            QVERIFY2(QFile::permissions(file) == kOwnerFile, qPrintable(file));
        for (const QString& folder :
             QStringList{QFileInfo(live).absolutePath(), fixture.pathOf(QStringLiteral("manual")),
                         QFileInfo(plain).absolutePath(), QFileInfo(*automatic).absolutePath()})
            QVERIFY2(QFile::permissions(folder) == kOwnerFolder, qPrintable(folder));
#endif
    }
};

TESSALY_TEST(PrivateFilesTest)

#include "private_files_test.moc"
