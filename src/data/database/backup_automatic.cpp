/*
 * Makes the once-a-day automatic backup, and does nothing when the stored last date equals today's
 * local date. It writes an encrypted backup when the trimmed password reaches the minimum length,
 * and a plain one otherwise. The backup is checked under its partial name, renamed into place, and
 * older backups are pruned. When an external folder is set, the encrypted backup is also copied
 * and checked there. The date and the external outcome are written as settings in one transaction
 * at the very end, so a failure earlier leaves the day's date unset and the next call tries again.
 * passStep names mark each stage in order.
 */
#include "data/database/backup_store.h"

#include "core/app_error.h"
#include "core/async.h"
#include "data/database/backup_envelope.h"
#include "data/database/backup_files.h"
#include "data/database/backup_operations.h"
#include "data/database/local_database.h"
#include "data/database/setting_rows.h"
#include "data/database/sqlite/transaction.h"
#include "platform/platform_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tessaly {

namespace {

const QString kLastBackupDateKey = QStringLiteral("last_automatic_backup_date");
const QString kExternalFolderKey = QStringLiteral("external_backup_directory");
const QString kExternalErrorKey = QStringLiteral("last_external_backup_error");
const QString kExternalAtKey = QStringLiteral("last_external_backup_at");
// The fourteen kept are counted over plain .db and encrypted .tslybak backups together.
constexpr qsizetype kKeptBackups = 14;
const QString kExternalNeedsPasswordText = QStringLiteral("Backup eksternal memerlukan kata sandi backup otomatis");

// Backups of the folder by the name alone, letter case included (hand-made ones count too; a partial file never
// does); the 14 newest by modification time stay. Equal times keep the later name.
void pruneAutomaticBackups(const QString& folder)
{
    QFileInfoList backups;
    // QDir::Hidden includes hidden files, so a hidden backup file is counted and pruned like any
    // other.
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString name = file.fileName();
        if (name.startsWith(kBackupFilePrefix) &&
            (name.endsWith(QStringLiteral(".db")) || name.endsWith(QStringLiteral(".tslybak"))))
            backups.append(file);
    }
    std::sort(backups.begin(), backups.end(), [](const QFileInfo& a, const QFileInfo& b) {
        if (a.lastModified() != b.lastModified())
            return a.lastModified() > b.lastModified();
        return a.fileName() > b.fileName();
    });
    // The list is sorted newest first, so every index from 14 on is an older backup. With 10
    // files, nothing is removed.
    for (qsizetype i = kKeptBackups; i < backups.size(); ++i)
        removeFileIfExists(backups[i].filePath());
}

// The external copy's outcome, to be stored with the day's date.
struct ExternalCopy {
    // This is true once an external copy was due, whether it succeeded or failed. Only then are
    // the external settings written.
    bool attempted = false;
    QString error;
    // Holds the UTC time of a copy that passed its check, and stays empty on failure.
    QString copiedAt;
};

// Every failure, from a missing folder to a failed check, becomes error text instead of an
// exception, so the local backup still completes and its date is stored.
QCoro::Task<ExternalCopy> copyToExternalFolder(BackupSource source, QString externalFolder, QString backup,
                                               std::optional<QString> password, ProgressRelay& progress)
{
    ExternalCopy outcome;
    outcome.attempted = true;
    std::exception_ptr failure;
    try {
        progress.phase(BackupPhase::ExternalCopy);
        if (!QFileInfo(externalFolder).isDir())
            throw StateError(QStringLiteral("Folder tidak tersedia"));
        // The copy keeps the backup's own file name and replaces any file of that name in the
        // external folder.
        const QString copy = QDir(externalFolder).filePath(QFileInfo(backup).fileName());
        auto copying = runLongOffThread([backup, copy] { copyFileReplacing(backup, copy); });
        co_await std::move(copying);
        // The check runs on the external copy itself, not on the local backup.
        auto checking = checkBackup(source.platform, copy, password.has_value(), password, progress);
        co_await std::move(checking);
        outcome.copiedAt = toIsoUtc(source.clock.now());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        outcome.error = failureText(failure);
    co_return outcome;
}

}  // namespace

QCoro::Task<std::optional<QString>> backUpAutomatically(QCoro::Task<BackupSource> opening,
                                                        std::optional<QString> password,
                                                        BackupProgressReporter reporter)
{
    ProgressRelay progress(std::move(reporter));
    const BackupSource source = co_await std::move(opening);
    // The first ten characters of the local ISO time are the yyyy-MM-dd date that gets compared
    // and stored.
    const QString today = toIsoLocal(source.clock.now()).left(10);
    auto reading = source.live->run([](Connection& connection) {
        return std::pair{readSetting(connection, kLastBackupDateKey), readSetting(connection, kExternalFolderKey)};
    });
    // Both settings are optional, and an unset lastDate never equals today.
    const auto [lastDate, externalFolder] = co_await std::move(reading);
    if (lastDate == today)
        co_return std::nullopt;

    const QString folder = automaticBackupFolder(source.platform);
    makePrivateFolder(folder);
    // No password, or one shorter than kMinimumBackupPasswordLength after trimming, falls back to
    // a plain backup instead of failing.
    const QString trimmed = password.value_or(QString()).trimmed();
    const std::optional<QString> checkPassword =
        trimmed.size() >= kMinimumBackupPasswordLength ? std::optional(trimmed) : std::nullopt;
    auto writing = checkPassword ? writeEncryptedBackup(source, folder, *checkPassword, progress)
                                 : writePlainBackup(source, folder, progress);
    const PendingBackup pending = co_await std::move(writing);
    passStep(source.steps, QStringLiteral("copy-written"));
    // Verified under its partial name: a backup that fails the check never gets a backup's name.
    std::exception_ptr failure;
    try {
        auto checking =
            checkBackup(source.platform, pending.partial, checkPassword.has_value(), checkPassword, progress);
        co_await std::move(checking);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The unchecked partial file is removed before the check's exception is rethrown, so
        // nothing unverified is left in the folder.
        discardFile(pending.partial);
        std::rethrow_exception(failure);
    }
    passStep(source.steps, QStringLiteral("copy-verified"));
    auto saving = saveBackup(pending);
    const QString backup = co_await std::move(saving);
    passStep(source.steps, QStringLiteral("backup-saved"));
    // Pruning runs after the rename, so the new backup counts among the fourteen kept.
    auto pruning = runOffThread([folder] { pruneAutomaticBackups(folder); });
    co_await std::move(pruning);
    passStep(source.steps, QStringLiteral("old-backups-pruned"));

    ExternalCopy external;
    // An unset or empty folder setting means no external copy is made and no external settings are
    // written.
    if (externalFolder && !externalFolder->isEmpty()) {
        if (checkPassword) {
            auto copying = copyToExternalFolder(source, *externalFolder, backup, checkPassword, progress);
            external = co_await std::move(copying);
        } else {
            // A plain copy holds customers, PIN hashes and the device link in the clear: it stays on this PC.
            external = ExternalCopy{true, kExternalNeedsPasswordText, {}};
        }
    }
    // The settings and the date go in one transaction. A failure updates only the error, so
    // kExternalAtKey keeps the time of the last successful copy.
    auto storing = source.live->run([today, external](Connection& connection) {
        Transaction transaction(connection);
        if (external.attempted) {
            writeSetting(connection, kExternalErrorKey, external.error);
            if (external.error.isEmpty())
                writeSetting(connection, kExternalAtKey, external.copiedAt);
        }
        writeSetting(connection, kLastBackupDateKey, today);
        transaction.commit();
    });
    co_await std::move(storing);
    co_return backup;
}

QCoro::Task<std::optional<QString>> BackupStore::automaticBackup(std::optional<QString> password,
                                                                 BackupProgressReporter progress)
{
    // backupSource is started here and awaited inside backUpAutomatically.
    return backUpAutomatically(backupSource(m_database), std::move(password), std::move(progress));
}

}  // namespace tessaly
