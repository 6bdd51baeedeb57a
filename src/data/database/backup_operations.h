#pragma once

#include "data/database/backup_progress.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

namespace tessaly {

class Clock;
class Connection;
class LocalDatabase;
class PlatformServices;
class ProgressRelay;

// The steps that the backup, automatic-backup and restore operations share. Each holds only what it is given.

// What a backup reads, taken from the database when the backup starts: a backup still running when its
// LocalDatabase is gone (the window closed meanwhile) touches nothing freed.
struct BackupSource {
    std::shared_ptr<Connection> live;
    const PlatformServices& platform;
    const Clock& clock;
};
// Reads the database's parts at once, then waits for the open file.
QCoro::Task<BackupSource> backupSource(LocalDatabase& database);

// A plain copy into the folder, read through a read-only connection of its own.
QCoro::Task<QString> writePlainBackup(BackupSource source, QString folder, ProgressRelay& progress);
QCoro::Task<QString> writeEncryptedBackup(BackupSource source, QString folder, QString password,
                                          ProgressRelay& progress);
// The day's automatic backup from the source once it is open (see BackupStore::automaticBackup).
QCoro::Task<std::optional<QString>> backUpAutomatically(QCoro::Task<BackupSource> opening,
                                                        std::optional<QString> password,
                                                        BackupProgressReporter reporter);
QCoro::Task<> checkBackup(const PlatformServices& platform, QString path, std::optional<QString> password,
                          ProgressRelay& progress);
// Reads, parses and decrypts an envelope and writes the plain copy to target.
QCoro::Task<> decryptBackupInto(QString path, QString password, QString target, ProgressRelay& progress);

// The text form of a caught failure, as stored in a row.
QString failureText(const std::exception_ptr& failure);

}  // namespace tessaly
