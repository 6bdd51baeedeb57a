/*
 * Replaces the live local database with a backup file. The backup is copied to a staged file
 * beside the live one, validated, brought to the current schema and given this terminal's device
 * record and a restore audit row. It is then swapped in by renaming the live file aside and the
 * staged copy onto its name. Before any of this, the counts of unsynced data, open shifts and
 * other pending work must all be zero. An encrypted backup is first decrypted into a temporary
 * folder. A failed swap is rolled back, and recoverDatabaseFolder repairs a swap stopped between
 * its two renames.
 */
#include "data/database/backup_store.h"

#include "core/app_error.h"
#include "core/async.h"
#include "data/database/audit_writer.h"
#include "data/database/backup_envelope.h"
#include "data/database/backup_files.h"
#include "data/database/backup_operations.h"
#include "data/database/backup_validation.h"
#include "data/database/database_swap.h"
#include "data/database/device_record.h"
#include "data/database/local_database.h"
#include "data/database/sqlite/transaction.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

namespace tessaly {

namespace {

// A staged copy is named as the live path plus this infix plus a stamp, so every staged copy of
// one live file can be found by a name pattern.
const QString kStagedInfix = QStringLiteral(".restore-");
// The kept file carries the same stamp as its staged copy, and unfinishedSwapStamp relies on that
// to pair them.
const QString kKeptInfix = QStringLiteral(".before-restore-");
// The write-ahead log and its index belong to the file beside them alone: once that file is gone they would be
// read into the next file of its name.
const QStringList kLogCompanions = {QStringLiteral("-wal"), QStringLiteral("-shm")};
// The rollback journal is removed together with the log companions whenever a file's logs are
// cleared.
const QString kJournal = QStringLiteral("-journal");

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// The newest stamp whose staged copy and kept file are both there: a swap stopped between its two renames.
QString unfinishedSwapStamp(const QString& livePath)
{
    const QString liveName = QFileInfo(livePath).fileName();
    const QStringList staged =
        QDir(folderOf(livePath))
            .entryList({liveName + kStagedInfix + QLatin1Char('*')}, QDir::Files, QDir::Name | QDir::Reversed);
    for (const QString& name : staged) {
        // The stamp is the rest of the name after the live name and the infix. For example, live
        // name "pos.db" and "pos.db.restore-S" give "S".
        const QString stamp = name.mid(liveName.size() + kStagedInfix.size());
        // A staged copy with no kept file is not a stopped swap. Either the swap never renamed the
        // live file, or it finished and the staged name is gone.
        if (QFileInfo(keptPathOf(livePath, stamp)).isFile())
            return stamp;
    }
    // An empty stamp means that no stopped swap was found.
    return {};
}

// Removes the staged copies of every stamp. recoverDatabaseFolder calls this only after a stopped
// swap has had its kept file renamed back.
void removeStagedCopies(const QString& livePath)
{
    const QDir folder(folderOf(livePath));
    const QString liveName = QFileInfo(livePath).fileName();
    for (const QString& name : folder.entryList({liveName + kStagedInfix + QLatin1Char('*')}, QDir::Files))
        removeFileIfExists(folder.filePath(name));
}

void removePartialBackups(const QString& folder)
{
    const QDir backups(folder);
    for (const QString& name : backups.entryList({kBackupFilePrefix + QLatin1Char('*')}, QDir::Files)) {
        // Only partial backup files are removed. Finished backups with the same prefix stay.
        if (isPartialPath(name))
            removeFileIfExists(backups.filePath(name));
    }
}

// Data folders already cleared by this process, by their live database path.
struct ClearedFolders {
    // Serialises recoverDatabaseFolder, so two callers never rename or delete the same files at
    // once.
    QMutex mutex;
    // Once a live path is in this set, the clean-up part of recoverDatabaseFolder is skipped for
    // it.
    QSet<QString> paths;
};

ClearedFolders& clearedFolders()
{
    // A function-local static is built on first use, and C++ makes that first initialisation
    // thread-safe.
    static ClearedFolders cleared;
    return cleared;
}

// Reads the first column of the first row as an integer. It returns 0 when there is no row, the
// row is empty, or the value is not an integer (for example NULL).
qint64 countRows(Connection& connection, const QString& sql)
{
    const QList<Row> rows = connection.query(sql);
    if (rows.isEmpty() || rows.constFirst().isEmpty())
        return 0;
    const SqlValue value = rows.constFirst().valueAt(0);
    const auto* number = std::get_if<qint64>(&value);
    return number ? *number : 0;
}

// A settings value that is not blank once trimmed (NULL read as empty).
const QString kFilledValue = QStringLiteral("trim(COALESCE(value, ''), ' ' || char(9, 10, 11, 12, 13)) <> ''");

ResetBlockers countBlockers(Connection& connection)
{
    const auto counted = [&connection](const QString& sql) { return countRows(connection, sql); };
    ResetBlockers blockers;
    // Five sources add up to one count. Three unsynced rows and two unsent audit rows give 5.
    blockers.pendingSync =
        counted(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE status IN ('pending', 'checkout_in_progress')")) +
        counted(QStringLiteral("SELECT COUNT(*) FROM closings WHERE sync_status = 'pending'")) +
        counted(QStringLiteral("SELECT COUNT(*) FROM sales_history WHERE sync_status = 'pending'")) +
        counted(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE synced_at IS NULL")) +
        counted(QStringLiteral("SELECT COUNT(*) FROM pending_purchase_receipts"));
    blockers.openShifts = counted(QStringLiteral("SELECT COUNT(*) FROM cash_shifts WHERE status = 'open'"));
    // The status is upper-cased first, so 'pending' and 'Pending' both count. GLOB on the key is
    // case-sensitive.
    blockers.pendingPayments =
        counted(QStringLiteral("SELECT COUNT(*) FROM sales_history WHERE upper(status) = 'PENDING'")) +
        counted(QStringLiteral("SELECT COUNT(*) FROM settings WHERE key GLOB 'pending_payment_*' AND ") + kFilledValue);
    blockers.pendingPurchaseOrderRevisions = counted(
        QStringLiteral("SELECT COUNT(*) FROM settings WHERE key GLOB 'pending_po_revision_*' AND ") + kFilledValue);
    blockers.pendingServiceRequests =
        counted(QStringLiteral("SELECT COUNT(*) FROM local_service_requests WHERE status = 'PENDING'"));
    blockers.pendingPurchaseOrderDrafts =
        counted(QStringLiteral("SELECT COUNT(*) FROM local_purchase_order_drafts WHERE status = 'PENDING'"));
    return blockers;
}

// Counts on the database's own thread. Any std::exception raised while counting becomes a
// StateError that carries its text.
QCoro::Task<ResetBlockers> readBlockers(LocalDatabase& database)
{
    auto counting = database.run([](Connection& connection) {
        try {
            return countBlockers(connection);
        } catch (const std::exception& error) {
            throw StateError(QStringLiteral("Penghalang reset tidak dapat diperiksa: ") + errorText(error));
        }
    });
    co_return co_await std::move(counting);
}

// Returns normally when every count is zero. Otherwise it throws one error that lists each
// positive count, for example "Pemulihan ditahan: 3 data belum tersinkron, 1 shift masih terbuka.
// ...".
QCoro::Task<> requireSafeState(LocalDatabase& database, QString operation)
{
    auto reading = readBlockers(database);
    const ResetBlockers blockers = co_await std::move(reading);
    // Service requests come before purchase-order revisions here, unlike in the counts.
    const QList<std::pair<qint64, QString>> items = {
        {blockers.pendingSync, QStringLiteral(" data belum tersinkron")},
        {blockers.openShifts, QStringLiteral(" shift masih terbuka")},
        {blockers.pendingPayments, QStringLiteral(" pembayaran masih tertunda")},
        {blockers.pendingServiceRequests, QStringLiteral(" permintaan layanan belum selesai")},
        {blockers.pendingPurchaseOrderRevisions, QStringLiteral(" revisi PO belum terkonfirmasi")},
        {blockers.pendingPurchaseOrderDrafts, QStringLiteral(" draf PO belum dikirim")},
    };
    QStringList reasons;
    for (const auto& [number, what] : items) {
        if (number > 0)
            reasons.append(QString::number(number) + what);
    }
    if (!reasons.isEmpty())
        throw StateError(operation + QStringLiteral(" ditahan: ") + reasons.join(QStringLiteral(", ")) +
                         QStringLiteral(". Selesaikan dahulu agar data aktif tidak hilang."));
}

// Puts the previous database back after a failed swap. Runs while a failure is on its way to the caller, so its
// own troubles are logged, not raised.
void rollBack(LocalDatabase& database, const QString& livePath, const QString& keptPath, const QString& stagedPath)
{
    try {
        // The kept file's name is this run's own: when it is there, the live file was moved aside.
        if (QFileInfo::exists(keptPath)) {
            // The connection is closed before the files under it are renamed.
            database.close();
            putKeptFileBack(livePath, stagedPath, keptPath, database.steps());
        }
        // The staged copy is removed whether or not the swap began. When putKeptFileBack moved the
        // restored file out to the staged name, this deletes that file too.
        removeDatabaseFiles(stagedPath);
    } catch (const std::exception& error) {
        qWarning().noquote() << "Failed to put the previous database back:" << errorText(error);
    }
}

// Brings the staged copy to the current schema and writes into it what the restored database must hold from its
// first moment as the live file: this terminal's device record and the audit row of the restore. Closed again,
// the copy is one whole file.
QCoro::Task<> prepareStagedCopy(LocalDatabase& database, QString stagedPath, DeviceRecord device, AuditFields audit)
{
    // An opening failure is kept here and handed to refuseMismatchedBackup after the try block.
    auto opening = database.openOther(stagedPath);
    std::shared_ptr<Connection> staged;
    std::exception_ptr failure;
    try {
        staged = co_await std::move(opening);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        refuseMismatchedBackup(failure);
    auto writing = staged->run([device, audit](Connection& connection) {
        // Closes the staged connection when the lambda exits, whether it returns or throws, so the
        // file is not held open when it is checked and renamed.
        struct Closing {
            Connection& connection;
            ~Closing() { connection.close(); }
        } closing{connection};
        // The layout is checked before anything is written, so an old-layout copy is refused
        // before it is changed.
        requireCurrentLayout(connection);
        // The device record and the audit row are committed together.
        Transaction transaction(connection);
        writeDeviceRecord(connection, device);
        writeAudit(connection, audit);
        transaction.commit();
    });
    co_await std::move(writing);
    // Runs after the close: a non-empty write-ahead log here means another connection still holds
    // writes, and otherwise the logs are removed so only the main file is moved.
    requireWholeFile(stagedPath);
}

// backupPath: the file to restore; shownPath: the file the user chose, for the audit row.
QCoro::Task<QString> restoreDatabase(LocalDatabase& database, QString backupPath, QString shownPath, QString actorId,
                                     QString branchId, ProgressRelay& progress)
{
    // The device record is read from the live database before it is replaced, so the restored file
    // keeps this terminal's record.
    requireBackupFile(backupPath);
    auto checkingBlockers = requireSafeState(database, QStringLiteral("Pemulihan"));
    co_await std::move(checkingBlockers);
    auto readingDevice = readDeviceRecord(database);
    const DeviceRecord device = co_await std::move(readingDevice);

    const QString livePath = database.databasePath();
    // One stamp names both the staged and the kept file of this run.
    const QString stamp = backupStamp(database.clock().now());
    const QString stagedPath = stagedPathOf(livePath, stamp);
    const QString keptPath = keptPathOf(livePath, stamp);
    const AuditFields audit{.occurredAt = toIsoLocal(database.clock().now()),
                            .actorId = actorId,
                            .branchId = branchId,
                            .action = QStringLiteral("DATABASE_RESTORE"),
                            .entityType = QStringLiteral("SYSTEM"),
                            .entityId = QStringLiteral("LOCAL_DB"),
                            .description = QStringLiteral("Memulihkan data lokal dari backup"),
                            .afterValue = shownPath,
                            .reason = QStringLiteral("Restore manual oleh administrator"),
                            .remoteId = QUuid::createUuid().toString(QUuid::WithoutBraces)};
    const StepWatcher& steps = database.steps();
    // The failure is kept so that rollBack runs before the original exception is thrown again to
    // the caller.
    std::exception_ptr failure;
    try {
        progress.phase(BackupPhase::Checking);
        // The copy replaces any leftover staged file of the same name. Validation and preparation
        // then work on the copy, never on the backup file itself.
        auto copying = runLongOffThread([backupPath, stagedPath] { copyFileReplacing(backupPath, stagedPath); });
        co_await std::move(copying);
        // Each reached point is named to the database's step watcher.
        passStep(steps, QStringLiteral("staged-copy-written"));
        auto validating = validateBackupFile(stagedPath);
        co_await std::move(validating);
        passStep(steps, QStringLiteral("staged-copy-validated"));
        auto preparing = prepareStagedCopy(database, stagedPath, device, audit);
        co_await std::move(preparing);
        passStep(steps, QStringLiteral("staged-copy-prepared"));

        progress.phase(BackupPhase::Replacing);
        // The write-ahead log goes into the live file on the database's thread: the close below, on this one, then
        // has next to nothing left to copy or delete.
        auto checkpointing = database.run(
            [](Connection& connection) { connection.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")); });
        co_await std::move(checkpointing);
        // From closing to the swap nothing waits: no other open of the live file can come in between.
        database.close();
        swapInStagedCopy(livePath, stagedPath, keptPath, steps);
        // Reopens the live path, which is now the restored file. If the open fails, rollBack puts
        // the kept file back.
        auto opening = database.database();
        co_await std::move(opening);
        passStep(steps, QStringLiteral("restored-opened"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        rollBack(database, livePath, keptPath, stagedPath);
        std::rethrow_exception(failure);
    }
    // The previous database stays on disk under the kept name, and that path is the result.
    co_return keptPath;
}

QCoro::Task<QString> restorePlain(LocalDatabase& database, QString path, QString actorId, QString branchId,
                                  BackupProgressReporter reporter)
{
    ProgressRelay progress(std::move(reporter));
    // The path of the file restored and the path shown in the audit row are the same file here.
    auto restoring = restoreDatabase(database, path, path, actorId, branchId, progress);
    co_return co_await std::move(restoring);
}

QCoro::Task<QString> restoreEncrypted(LocalDatabase& database, QString path, QString password, QString actorId,
                                      QString branchId, BackupProgressReporter reporter)
{
    ProgressRelay progress(std::move(reporter));
    // The password and the file are checked before a temporary folder is made.
    requireBackupPassword(password);
    requireBackupFile(path);
    std::unique_ptr<QTemporaryDir> temporary =
        makeTemporaryFolder(database.platform(), QStringLiteral("tsly-restore-"));
    const QString decrypted = QDir(temporary->path()).filePath(QStringLiteral("tessaly_pos.db"));
    auto decrypting = decryptBackupInto(path, password, decrypted, progress);
    co_await std::move(decrypting);
    passStep(database.steps(), QStringLiteral("backup-decrypted"));
    // The restore reads the decrypted copy, but the audit row records the encrypted file the user
    // chose.
    auto restoring = restoreDatabase(database, decrypted, path, actorId, branchId, progress);
    const QString kept = co_await std::move(restoring);
    // The temporary folder is removed here only on success. A thrown error passes this point by.
    auto removing = removeTemporaryFolder(std::move(temporary));
    co_await std::move(removing);
    co_return kept;
}

}  // namespace

QString stagedPathOf(const QString& livePath, const QString& stamp)
{
    // For example, "/d/pos.db" and stamp "S" give "/d/pos.db.restore-S".
    return livePath + kStagedInfix + stamp;
}

QString keptPathOf(const QString& livePath, const QString& stamp)
{
    // For example, "/d/pos.db" and stamp "S" give "/d/pos.db.before-restore-S".
    return livePath + kKeptInfix + stamp;
}

void requireWholeFile(const QString& path)
{
    // Only the "-wal" companion is checked. A non-empty one holds writes not yet in the main file,
    // so the file alone is not whole.
    if (QFileInfo(path + kLogCompanions.constFirst()).size() > 0)
        throw StateError(
            QStringLiteral("Database masih dipakai oleh proses lain. Tunggu sampai backup atau proses "
                           "lain selesai, lalu coba lagi."));
    // The remaining logs are removed so that, once the file is renamed, they are not read into the
    // next file of its name.
    removeDatabaseLogs(path);
}

void removeDatabaseLogs(const QString& path)
{
    for (const QString& companion : kLogCompanions)
        removeFileIfExists(path + companion);
    removeFileIfExists(path + kJournal);
}

void removeDatabaseFiles(const QString& path)
{
    removeFileIfExists(path);
    removeDatabaseLogs(path);
}

void swapInStagedCopy(const QString& livePath, const QString& stagedPath, const QString& keptPath,
                      const StepWatcher& steps)
{
    // Between the two renames below, no file stands at the live path. recoverDatabaseFolder
    // repairs that state.
    if (QFileInfo::exists(livePath)) {
        requireWholeFile(livePath);
        renameFile(livePath, keptPath);
        passStep(steps, QStringLiteral("live-kept-aside"));
    } else {
        // With no live file, stray logs are removed so the restored file does not take them in.
        removeDatabaseLogs(livePath);
    }
    renameFile(stagedPath, livePath);
    passStep(steps, QStringLiteral("restored-moved-in"));
}

void putKeptFileBack(const QString& livePath, const QString& stagedPath, const QString& keptPath,
                     const StepWatcher& steps)
{
    // The restored file is renamed to the staged name rather than deleted. rollBack's
    // removeDatabaseFiles then removes it and its logs.
    if (QFileInfo::exists(livePath)) {
        renameFile(livePath, stagedPath);
        passStep(steps, QStringLiteral("restored-moved-out"));
    }
    // The restored file's logs are removed before the kept file takes the live name again.
    removeDatabaseLogs(livePath);
    renameFile(keptPath, livePath);
    passStep(steps, QStringLiteral("previous-moved-back"));
}

// The repair of a stopped swap runs on every call. The clearing of leftover files runs once per
// live path in this process.
void recoverDatabaseFolder(const PlatformServices& platform, const QString& livePath)
{
    ClearedFolders& cleared = clearedFolders();
    const QMutexLocker lock(&cleared.mutex);
    // A missing live file with a kept and staged pair means a swap stopped after the live file was
    // moved aside, so the kept file is renamed back.
    if (!QFileInfo::exists(livePath)) {
        removeDatabaseLogs(livePath);
        if (const QString stamp = unfinishedSwapStamp(livePath); !stamp.isEmpty()) {
            renameFile(keptPathOf(livePath, stamp), livePath);
        }
    }
    if (cleared.paths.contains(livePath))
        return;
    removeStagedCopies(livePath);
    // The working-copies folder is removed whole, and in the automatic backup folder only partial
    // backups are removed.
    removeFolder(workingCopiesFolder(platform));
    removePartialBackups(automaticBackupFolder(platform));
    cleared.paths.insert(livePath);
}

QCoro::Task<ResetBlockers> BackupStore::resetBlockers()
{
    return readBlockers(m_database);
}

QCoro::Task<> BackupStore::requireSafeRestoreState(QString operation)
{
    return requireSafeState(m_database, std::move(operation));
}

QCoro::Task<QString> BackupStore::restoreFrom(QString path, QString actorId, QString branchId,
                                              BackupProgressReporter progress)
{
    // Resolves to the kept path of the previous database.
    return restorePlain(m_database, std::move(path), std::move(actorId), std::move(branchId), std::move(progress));
}

QCoro::Task<QString> BackupStore::restoreEncryptedBackup(QString path, QString password, QString actorId,
                                                         QString branchId, BackupProgressReporter progress)
{
    return restoreEncrypted(m_database, std::move(path), std::move(password), std::move(actorId), std::move(branchId),
                            std::move(progress));
}

}  // namespace tessaly
