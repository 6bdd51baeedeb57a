/*
 * Keeps the automatic-backup password in secure storage under a single key and makes the day's
 * safety backup with it. Reading yields no password when there is no storage or when the storage
 * throws AppError, and it trims what it does find. Saving writes the trimmed text, or removes the
 * key when no password is given. makeAutomaticSafetyBackup starts opening the database, then
 * awaits the password and passes both to backUpAutomatically.
 */
#include "data/database/automatic_backup_password.h"

#include "core/app_error.h"
#include "data/database/backup_operations.h"
#include "data/database/backup_store.h"
#include "data/database/local_database.h"
#include "platform/secure_storage.h"

namespace tessaly {

namespace {
const QString kPasswordKey = QStringLiteral("tessaly_pos_automatic_backup_password");
}  // namespace

QCoro::Task<std::optional<QString>> readAutomaticBackupPassword(SecureStorage* storage)
{
    if (!storage)
        co_return std::nullopt;
    std::optional<QString> password;
    try {
        auto reading = storage->read(kPasswordKey);
        password = co_await std::move(reading);
        // Text of spaces only trims to empty but stays a value. backUpAutomatically treats
        // anything shorter than the minimum length as no password.
        if (password)
            password = password->trimmed();
    } catch (const AppError&) {
        // An unavailable keyring: the backups are plain copies.
        password.reset();
    }
    co_return password;
}

QCoro::Task<> saveAutomaticBackupPassword(SecureStorage& storage, std::optional<QString> password)
{
    if (password) {
        auto writing = storage.write(kPasswordKey, password->trimmed());
        co_await std::move(writing);
    } else {
        auto removing = storage.remove(kPasswordKey);
        co_await std::move(removing);
    }
}

QCoro::Task<std::optional<QString>> makeAutomaticSafetyBackup(LocalDatabase& database, SecureStorage* storage)
{
    // The database is read before the keyring, which may answer after the window and its database are gone.
    auto opening = backupSource(database);
    auto reading = readAutomaticBackupPassword(storage);
    const std::optional<QString> password = co_await std::move(reading);
    auto backing = backUpAutomatically(std::move(opening), password, {});
    co_return co_await std::move(backing);
}

}  // namespace tessaly
