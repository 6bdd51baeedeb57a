#pragma once

#include "core/timestamp.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QTemporaryDir;

namespace tessaly {

class PlatformServices;

// File names and files of backups and restores. Plain functions of the file system: callers run those that read
// or write whole files off the window's thread.

// The local time stamp of backup names and restore files: "2025-03-14T09-26-53.589793" (":" becomes "-";
// milliseconds always, microseconds only when not zero).
QString backupStamp(Timestamp now);
// "tessaly-pos-backup-" + stamp + ".db".
QString backupFileName(Timestamp now);
// The same name with ".db" replaced by ".tslybak".
QString encryptedBackupFileName(Timestamp now);
// By the name alone: ".tslybak" in any letter case.
bool isEncryptedBackupPath(const QString& path);

// Fails with "File backup tidak ditemukan atau kosong" unless a file longer than 0 bytes is there.
void requireBackupFile(const QString& path);
// A fresh folder in the platform's temporary folder whose name begins with the prefix; deleted with its contents
// when the returned object goes.
std::unique_ptr<QTemporaryDir> makeTemporaryFolder(const PlatformServices& platform, const QString& prefix);
// Creates the folder with its parents.
void makeFolder(const QString& folder);

QByteArray readWholeFile(const QString& path);
// Writes the bytes and flushes them to the disk.
void writeWholeFile(const QString& path, const QByteArray& bytes);
// Copies the file, replacing a file of that name.
void copyFileReplacing(const QString& from, const QString& to);
// Fails with the file system's refusal; a missing file is no error.
void removeFileIfExists(const QString& path);
void renameFile(const QString& from, const QString& to);

}  // namespace tessaly
