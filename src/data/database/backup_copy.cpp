/*
 * Writes and checks database backups. A plain backup is a VACUUM INTO snapshot of the live
 * database, written under a partial name and renamed into place by saveBackup. An encrypted backup
 * makes the same snapshot in a temporary folder, then seals it with a key derived from the
 * password and a fresh random salt. checkBackup decrypts or copies a backup into a temporary
 * folder and validates that copy, so the checked file is only read. Slow work runs through
 * runOffThread, runLongOffThread or the connection's run, and ProgressRelay carries phases and
 * copied shares to the caller's reporter.
 */
#include "data/database/backup_store.h"

#include "core/app_error.h"
#include "core/async.h"
#include "data/database/backup_envelope.h"
#include "data/database/backup_files.h"
#include "data/database/backup_operations.h"
#include "data/database/backup_validation.h"
#include "data/database/local_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <utility>

namespace tessaly {

namespace {

// Virtual-machine steps between two looks at the size of the copy: a look costs a stat call.
constexpr int kStepsBetweenLooks = 100000;

// Reports the copy's share and paces its writing (see PacedFileWriter), from the copying thread.
struct CopyWatch {
    QString target;
    // The size the compacted copy is expected to reach, at least 1 so the share never divides by
    // zero.
    double expectedBytes;
    ProgressRelay& progress;
    // Opened read-only by watchCopy on first need, only to get a handle to flush.
    QFile written{target};
    // Holds the file size at the last flush. The next flush waits until kBackupFlushEvery more
    // bytes have been written.
    qint64 flushedBytes = 0;
};

int watchCopy(void* data)
{
    auto* watch = static_cast<CopyWatch*>(data);
    const qint64 size = QFileInfo(watch->target).size();
    // The share is the copy's current size over the expected size; 3 MB written of an expected 12
    // MB reports 0.25.
    watch->progress.copied(double(size) / watch->expectedBytes);
    if (size - watch->flushedBytes >= kBackupFlushEvery &&
        (watch->written.isOpen() || watch->written.open(QIODevice::ReadOnly))) {
        flushFileToDisk(watch->written.handle());
        watch->flushedBytes = size;
    }
    // Returning 0 lets VACUUM INTO continue, whereas a non-zero value would make SQLite interrupt
    // the statement.
    return 0;
}

qint64 pragmaNumber(Connection& connection, const QString& pragma)
{
    return connection.query(QStringLiteral("PRAGMA ") + pragma).constFirst().integer(pragma);
}

// VACUUM INTO in one read transaction: a consistent, compacted snapshot. The target is a bound parameter.
void vacuumInto(Connection& connection, const QString& target, ProgressRelay& progress)
{
    // VACUUM does not copy free pages, so the expected size is used pages times page size. For
    // example, (1000 - 200) pages of 4096 bytes gives 3,276,800 bytes.
    const qint64 usedPages = pragmaNumber(connection, QStringLiteral("page_count")) -
                             pragmaNumber(connection, QStringLiteral("freelist_count"));
    CopyWatch watch{target,
                    double(std::max<qint64>(1, usedPages * pragmaNumber(connection, QStringLiteral("page_size")))),
                    progress};
    sqlite3_progress_handler(connection.handle(), kStepsBetweenLooks, &watchCopy, &watch);
    // Removes the handler on every exit, including an exception from VACUUM, because the handler
    // points at watch on this stack frame.
    struct Unwatch {
        sqlite3* handle;
        ~Unwatch() { sqlite3_progress_handler(handle, 0, nullptr, nullptr); }
    } unwatch{connection.handle()};
    connection.execute(QStringLiteral("VACUUM INTO ?1"), {target});
    // Reports completion once the statement returns, because the last look may have come before
    // the end.
    progress.copied(1.0);
}

QCoro::Task<> copyLiveDatabase(QString livePath, QString target, ProgressRelay& progress)
{
    auto opening = runOffThread([livePath, target] {
        // VACUUM INTO takes an empty file: made first, for the owner alone.
        QFile empty(target);
        openPrivateFile(empty);
        // A separate read-only connection to the live file, so the snapshot is not taken on the
        // application's own connection.
        return Connection::openReadOnly(livePath);
    });
    const std::shared_ptr<Connection> reader = co_await std::move(opening);
    auto copying = reader->run([target, &progress](Connection& connection) {
        // Closes the reader when the closure is left, on failure too, so its read transaction and
        // file handle end with the copy.
        struct Closing {
            Connection& connection;
            ~Closing() { connection.close(); }
        } closing{connection};
        vacuumInto(connection, target, progress);
        // The finished copy is flushed to disk before anything renames it into place.
        flushFileToDisk(target);
    });
    co_await std::move(copying);
}

struct DerivedKey {
    QByteArray salt;
    QByteArray key;
};

QCoro::Task<QString> backUp(LocalDatabase& database, QString folder, BackupProgressReporter reporter)
{
    ProgressRelay progress(std::move(reporter));
    auto opening = backupSource(database);
    BackupSource source = co_await std::move(opening);
    auto writing = writePlainBackup(std::move(source), folder, progress);
    auto saving = saveBackup(co_await std::move(writing));
    co_return co_await std::move(saving);
}

QCoro::Task<QString> backUpEncrypted(LocalDatabase& database, QString folder, QString password,
                                     BackupProgressReporter reporter)
{
    ProgressRelay progress(std::move(reporter));
    auto opening = backupSource(database);
    BackupSource source = co_await std::move(opening);
    // The step watcher is copied before source is moved into writeEncryptedBackup, because it is
    // still needed afterwards.
    const StepWatcher steps = source.steps;
    auto writing = writeEncryptedBackup(std::move(source), folder, password, progress);
    auto saving = saveBackup(co_await std::move(writing));
    const QString saved = co_await std::move(saving);
    passStep(steps, QStringLiteral("encrypted-backup-saved"));
    co_return saved;
}

QCoro::Task<> verify(const PlatformServices& platform, QString path, std::optional<QString> password,
                     BackupProgressReporter reporter)
{
    ProgressRelay progress(std::move(reporter));
    auto checking = checkBackup(platform, path, isEncryptedBackupPath(path), password, progress);
    co_await std::move(checking);
}

}  // namespace

// Turns a captured exception into text: any std::exception goes through errorText, and anything
// else becomes a fixed text.
QString failureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return errorText(error);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QCoro::Task<BackupSource> backupSource(LocalDatabase& database)
{
    const PlatformServices& platform = database.platform();
    const Clock& clock = database.clock();
    auto opening = database.database();
    std::shared_ptr<Connection> live = co_await std::move(opening);
    // The live connection is awaited first, then bundled with the platform, clock and step watcher
    // that the backup steps read.
    co_return BackupSource{std::move(live), platform, clock, database.steps()};
}

QCoro::Task<QString> saveBackup(PendingBackup backup)
{
    auto saving = runOffThread([backup] {
        try {
            // A failed rename discards the partial file and reports a StateError with the cause
            // appended.
            renameFile(backup.partial, backup.target);
        } catch (const std::exception& error) {
            discardFile(backup.partial);
            throw StateError(QStringLiteral("Backup konsisten gagal dibuat: ") + errorText(error));
        }
    });
    co_await std::move(saving);
    co_return backup.target;
}

QCoro::Task<PendingBackup> writePlainBackup(BackupSource source, QString folder, ProgressRelay& progress)
{
    // Starts the share at 0 before the copy's first look.
    progress.copied(0);
    PendingBackup backup;
    std::exception_ptr failure;
    try {
        makePrivateFolder(folder);
        // The target name comes from the clock, and the copy is written under the partial name
        // derived from it.
        backup.target = QDir(folder).filePath(backupFileName(source.clock.now()));
        backup.partial = partialPathOf(backup.target);
        auto copying = copyLiveDatabase(source.live->path(), backup.partial, progress);
        co_await std::move(copying);
    } catch (...) {
        failure = std::current_exception();
    }
    // Any failure removes the partial copy if one was already named; an empty partial means the
    // failure came before naming. The failure is then rethrown as a StateError with the cause
    // appended.
    if (failure) {
        if (!backup.partial.isEmpty())
            discardFile(backup.partial);
        throw StateError(QStringLiteral("Backup konsisten gagal dibuat: ") + failureText(failure));
    }
    co_return backup;
}

QCoro::Task<PendingBackup> writeEncryptedBackup(BackupSource source, QString folder, QString password,
                                                ProgressRelay& progress)
{
    requireBackupPassword(password);
    // The plain snapshot is made in a temporary folder, so only the sealed file ever reaches the
    // target folder.
    std::unique_ptr<QTemporaryDir> temporary = makeTemporaryFolder(source.platform, QStringLiteral("tsly-backup-"));
    auto copying = writePlainBackup(source, temporary->path(), progress);
    const QString copy = (co_await std::move(copying)).partial;
    passStep(source.steps, QStringLiteral("plain-copy-written"));

    progress.phase(BackupPhase::DerivingKey);
    auto deriving = runLongOffThread([password] {
        // Each backup gets a fresh random salt. It is passed to sealBackupFile, so
        // decryptBackupInto can read it from the envelope and derive the same key.
        QByteArray salt = randomSalt();
        return DerivedKey{salt, backupKey(password, salt)};
    });
    const DerivedKey derived = co_await std::move(deriving);

    progress.phase(BackupPhase::Encrypting);
    makePrivateFolder(folder);
    PendingBackup backup;
    backup.target = QDir(folder).filePath(encryptedBackupFileName(source.clock.now()));
    backup.partial = partialPathOf(backup.target);
    const QString createdAt = toIsoUtc(source.clock.now());
    auto sealing = runLongOffThread([copy, derived, partial = backup.partial, createdAt] {
        PacedFileWriter file(partial);
        sealBackupFile(copy, derived.key, derived.salt, createdAt,
                       [&file](QByteArrayView piece) { file.write(piece); });
        // The plain copy is removed as soon as it is sealed, before the sealed file is committed
        // and before the temporary folder goes.
        removeFileIfExists(copy);
        file.commit();
    });
    co_await std::move(sealing);
    auto removing = removeTemporaryFolder(std::move(temporary));
    co_await std::move(removing);
    co_return backup;
}

QCoro::Task<> decryptBackupInto(QString path, QString password, QString target, ProgressRelay& progress)
{
    progress.phase(BackupPhase::Decrypting);
    // The envelope is read first because key derivation needs the salt stored in it.
    auto reading = runLongOffThread([path] { return readBackupEnvelope(path); });
    const BackupEnvelope envelope = co_await std::move(reading);

    progress.phase(BackupPhase::DerivingKey);
    auto deriving = runLongOffThread([password, salt = envelope.salt] { return backupKey(password, salt); });
    const QByteArray key = co_await std::move(deriving);

    progress.phase(BackupPhase::Decrypting);
    // The plain copy takes its name only once the whole cipher text has proved authentic.
    auto opening = runLongOffThread([envelope, key, target] {
        const QString partial = partialPathOf(target);
        PacedFileWriter file(partial);
        openBackupFile(envelope, key, [&file](QByteArrayView piece) { file.write(piece); });
        file.commit();
        // The plain copy replaces any existing file at target only after the whole cipher text has
        // been opened and committed.
        replaceFile(partial, target);
    });
    co_await std::move(opening);
}

QCoro::Task<> checkBackup(const PlatformServices& platform, QString path, bool encrypted,
                          std::optional<QString> password, ProgressRelay& progress)
{
    requireBackupFile(path);
    std::unique_ptr<QTemporaryDir> temporary = makeTemporaryFolder(platform, QStringLiteral("tsly-backup-check-"));
    // Both branches end in verified.db inside a fresh temporary folder, and the check validates
    // that copy.
    const QString verified = QDir(temporary->path()).filePath(QStringLiteral("verified.db"));
    if (encrypted) {
        requireBackupPassword(password.value_or(QString()));
        auto decrypting = decryptBackupInto(path, *password, verified, progress);
        co_await std::move(decrypting);
    } else {
        auto copying = runLongOffThread([path, verified] { copyFileReplacing(path, verified); });
        co_await std::move(copying);
    }
    progress.phase(BackupPhase::Checking);
    auto validating = validateBackupFile(verified);
    co_await std::move(validating);
    auto removing = removeTemporaryFolder(std::move(temporary));
    co_await std::move(removing);
}

QCoro::Task<> removeTemporaryFolder(std::unique_ptr<QTemporaryDir> folder)
{
    // The QTemporaryDir is destroyed off the calling thread, and its destructor deletes the folder
    // together with its contents.
    auto removing = runOffThread([&folder] { folder.reset(); });
    co_await std::move(removing);
}

BackupStore::BackupStore(LocalDatabase& database) : m_database(database) {}

QCoro::Task<QString> BackupStore::backupTo(QString folder, BackupProgressReporter progress)
{
    return backUp(m_database, std::move(folder), std::move(progress));
}

QCoro::Task<QString> BackupStore::encryptedBackupTo(QString folder, QString password, BackupProgressReporter progress)
{
    return backUpEncrypted(m_database, std::move(folder), std::move(password), std::move(progress));
}

QCoro::Task<> BackupStore::verifyBackup(QString path, std::optional<QString> password, BackupProgressReporter progress)
{
    // verify decides whether to decrypt from the file's path, not from whether a password was
    // given.
    return verify(m_database.platform(), std::move(path), std::move(password), std::move(progress));
}

}  // namespace tessaly
