#pragma once

#include "core/timestamp.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSaveFile>
#include <QString>

#include <memory>

class QTemporaryDir;

namespace tessaly {

class PlatformServices;

// File names and files of backups and restores. Plain functions of the file system: callers run those that read
// or write whole files off the window's thread.

// The start of every backup file's name, automatic or made by hand.
inline const QString kBackupFilePrefix = QStringLiteral("tessaly-pos-backup-");
// Bytes written between two flushes to the disk.
inline constexpr qint64 kBackupFlushEvery = 16 * 1024 * 1024;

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

// Writes a large file beside its path and renames it into place once all of it is on the disk; a failure leaves
// nothing. Every 16 MiB are flushed to the disk before more is written: where the file system writes a file's data
// before it commits anyone's metadata (ext4), a sale's commit meanwhile then waits for a few megabytes at most,
// never for the whole file.
class PacedFileWriter {
public:
    explicit PacedFileWriter(const QString& path);
    void write(QByteArrayView bytes);
    void commit();

private:
    QSaveFile m_file;
    qint64 m_unflushed = 0;
};

// Flushes what was written to the file to the disk (its data, not necessarily its times).
void flushFileToDisk(int descriptor);

QByteArray readWholeFile(const QString& path);
// Writes the bytes with a PacedFileWriter.
void writeWholeFile(const QString& path, const QByteArray& bytes);
// Copies the file with a PacedFileWriter, replacing a file of that name.
void copyFileReplacing(const QString& from, const QString& to);
// Fails with the file system's refusal; a missing file is no error.
void removeFileIfExists(const QString& path);
void renameFile(const QString& from, const QString& to);

}  // namespace tessaly
