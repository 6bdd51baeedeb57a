#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace tessaly {

class LocalDatabase;
class PlatformServices;
class ProgressRelay;

// The steps that the backup, automatic-backup and restore operations share. Each holds only what it is given.

// A plain copy into the folder, read through a read-only connection of its own.
QCoro::Task<QString> writePlainBackup(LocalDatabase& database, QString folder, ProgressRelay& progress);
QCoro::Task<QString> writeEncryptedBackup(LocalDatabase& database, QString folder, QString password,
                                          ProgressRelay& progress);
QCoro::Task<> checkBackup(const PlatformServices& platform, QString path, std::optional<QString> password,
                          ProgressRelay& progress);
// Reads, parses and decrypts an envelope and writes the plain copy to target.
QCoro::Task<> decryptBackupInto(QString path, QString password, QString target, ProgressRelay& progress);

// The text form of a caught failure, as stored in a row.
QString failureText(const std::exception_ptr& failure);

}  // namespace tessaly
