#include "data/database/backup_store.h"

#include "core/app_error.h"
#include "core/async.h"
#include "data/database/audit_store.h"
#include "data/database/backup_envelope.h"
#include "data/database/backup_files.h"
#include "data/database/backup_operations.h"
#include "data/database/backup_validation.h"
#include "data/database/device_record.h"
#include "data/database/local_database.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

namespace tessaly {

namespace {

qint64 count(Connection& connection, const QString& sql)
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
    const auto counted = [&connection](const QString& sql) { return count(connection, sql); };
    ResetBlockers blockers;
    blockers.pendingSync =
        counted(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE status IN ('pending', 'checkout_in_progress')")) +
        counted(QStringLiteral("SELECT COUNT(*) FROM closings WHERE sync_status = 'pending'")) +
        counted(QStringLiteral("SELECT COUNT(*) FROM sales_history WHERE sync_status = 'pending'")) +
        counted(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE synced_at IS NULL")) +
        counted(QStringLiteral("SELECT COUNT(*) FROM pending_purchase_receipts"));
    blockers.openShifts = counted(QStringLiteral("SELECT COUNT(*) FROM cash_shifts WHERE status = 'open'"));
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

// The write-ahead log and its index beside a database file belong to that file alone: they move with it, and
// once it is gone they would be read into the next file of its name.
const QStringList kLogCompanions = {QStringLiteral("-wal"), QStringLiteral("-shm")};

void moveDatabaseFile(const QString& from, const QString& to)
{
    renameFile(from, to);
    for (const QString& companion : kLogCompanions) {
        if (QFileInfo::exists(from + companion))
            renameFile(from + companion, to + companion);
    }
}

void removeDatabaseFile(const QString& path)
{
    removeFileIfExists(path);
    for (const QString& companion : kLogCompanions)
        removeFileIfExists(path + companion);
}

// Puts the previous database back after a failed swap. Runs while a failure is on its way to the caller, so its
// own troubles are logged, not raised.
void rollBack(LocalDatabase& database, bool moved, const QString& livePath, const QString& keptPath,
              const QString& stagingPath)
{
    try {
        if (moved && QFileInfo::exists(keptPath)) {
            database.close();
            removeDatabaseFile(livePath);
            moveDatabaseFile(keptPath, livePath);
        }
        removeFileIfExists(stagingPath);
    } catch (const std::exception& error) {
        qWarning().noquote() << "Failed to put the previous database back:" << errorText(error);
    }
}

// backupPath: the file to restore; shownPath: the file the user chose, for the audit row.
QCoro::Task<QString> restoreDatabase(LocalDatabase& database, QString backupPath, QString shownPath, QString actorId,
                                     QString branchId, ProgressRelay& progress)
{
    requireBackupFile(backupPath);
    auto checkingBlockers = requireSafeState(database, QStringLiteral("Pemulihan"));
    co_await std::move(checkingBlockers);
    auto readingDevice = readDeviceRecord(database);
    const DeviceRecord device = co_await std::move(readingDevice);

    const QString livePath = database.databasePath();
    const QString stamp = backupStamp(database.clock().now());
    const QString stagingPath = livePath + QStringLiteral(".restore-") + stamp;
    const QString keptPath = livePath + QStringLiteral(".before-restore-") + stamp;
    bool moved = false;
    std::exception_ptr failure;
    try {
        progress.phase(BackupPhase::Checking);
        auto copying = runOffThread([backupPath, stagingPath] { copyFileReplacing(backupPath, stagingPath); });
        co_await std::move(copying);
        auto validating = validateBackupFile(stagingPath);
        co_await std::move(validating);

        progress.phase(BackupPhase::Replacing);
        database.close();
        if (QFileInfo::exists(livePath)) {
            moveDatabaseFile(livePath, keptPath);
            moved = true;
        } else {
            removeDatabaseFile(livePath);
        }
        renameFile(stagingPath, livePath);
        // Opens the restored file: an older version is upgraded here.
        auto writingDevice = database.run([device](Connection& connection) { writeDeviceRecord(connection, device); });
        co_await std::move(writingDevice);
        auto auditing = database.audit().recordAudit(QStringLiteral("DATABASE_RESTORE"), actorId, branchId,
                                                     QStringLiteral("Memulihkan data lokal dari backup"),
                                                     QStringLiteral("LOCAL_DB"), QStringLiteral("SYSTEM"), shownPath,
                                                     QString(), QStringLiteral("Restore manual oleh administrator"));
        co_await std::move(auditing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        rollBack(database, moved, livePath, keptPath, stagingPath);
        std::rethrow_exception(failure);
    }
    co_return keptPath;
}

QCoro::Task<QString> restorePlain(LocalDatabase& database, QString path, QString actorId, QString branchId,
                                  BackupProgressReporter reporter)
{
    ProgressRelay progress(std::move(reporter));
    auto restoring = restoreDatabase(database, path, path, actorId, branchId, progress);
    co_return co_await std::move(restoring);
}

QCoro::Task<QString> restoreEncrypted(LocalDatabase& database, QString path, QString password, QString actorId,
                                      QString branchId, BackupProgressReporter reporter)
{
    ProgressRelay progress(std::move(reporter));
    requireBackupPassword(password);
    const std::unique_ptr<QTemporaryDir> temporary =
        makeTemporaryFolder(database.platform(), QStringLiteral("tsly-restore-"));
    const QString decrypted = QDir(temporary->path()).filePath(QStringLiteral("tessaly_pos.db"));
    auto decrypting = decryptBackupInto(path, password, decrypted, progress);
    co_await std::move(decrypting);
    auto restoring = restoreDatabase(database, decrypted, path, actorId, branchId, progress);
    const QString kept = co_await std::move(restoring);
    // The folder goes with the frame; its large file goes here, off the window's thread.
    auto removing = runOffThread([decrypted] { removeFileIfExists(decrypted); });
    co_await std::move(removing);
    co_return kept;
}

}  // namespace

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
    return restorePlain(m_database, std::move(path), std::move(actorId), std::move(branchId), std::move(progress));
}

QCoro::Task<QString> BackupStore::restoreEncryptedBackup(QString path, QString password, QString actorId,
                                                         QString branchId, BackupProgressReporter progress)
{
    return restoreEncrypted(m_database, std::move(path), std::move(password), std::move(actorId), std::move(branchId),
                            std::move(progress));
}

}  // namespace tessaly
