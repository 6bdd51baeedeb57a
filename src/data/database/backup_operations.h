#pragma once

#include "data/database/backup_progress.h"
#include "data/database/step_watcher.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

class QTemporaryDir;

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
    StepWatcher steps;
};
// Reads the database's parts at once, then waits for the open file.
QCoro::Task<BackupSource> backupSource(LocalDatabase& database);

// A backup written whole under its partial name (see partialPathOf), not yet under its own.
struct PendingBackup {
    QString partial;
    QString target;
};
// Gives the written backup its name: the rename, on the disk before this returns, is the step that saves it. A
// name already taken fails it ("Backup konsisten gagal dibuat: " and the cause) and removes the partial file.
QCoro::Task<QString> saveBackup(PendingBackup backup);

// A plain copy into the folder, read through a read-only connection of its own.
QCoro::Task<PendingBackup> writePlainBackup(BackupSource source, QString folder, ProgressRelay& progress);
QCoro::Task<PendingBackup> writeEncryptedBackup(BackupSource source, QString folder, QString password,
                                                ProgressRelay& progress);
// The day's automatic backup from the source once it is open (see BackupStore::automaticBackup).
QCoro::Task<std::optional<QString>> backUpAutomatically(QCoro::Task<BackupSource> opening,
                                                        std::optional<QString> password,
                                                        BackupProgressReporter reporter);
// Validates a backup file; an encrypted one (by the format given, not by the name) needs the password.
QCoro::Task<> checkBackup(const PlatformServices& platform, QString path, bool encrypted,
                          std::optional<QString> password, ProgressRelay& progress);
// Removes a working folder (makeTemporaryFolder) with what it holds, on the pool: freeing a large file's blocks, or
// even a folder's, waits for a busy disk, which the window's thread must not.
QCoro::Task<> removeTemporaryFolder(std::unique_ptr<QTemporaryDir> folder);

// Reads, parses and decrypts an envelope and writes the plain copy to target.
QCoro::Task<> decryptBackupInto(QString path, QString password, QString target, ProgressRelay& progress);

// The text form of a caught failure, as stored in a row.
QString failureText(const std::exception_ptr& failure);

}  // namespace tessaly
