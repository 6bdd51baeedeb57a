#pragma once

#include "core/timestamp.h"
#include "data/database/durable_files.h"

#include <QByteArrayView>
#include <QFile>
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

// The folder "tessaly-pos-backups" in the documents folder, which receives the automatic backups.
QString automaticBackupFolder(const PlatformServices& platform);
// The folder of the data folder that holds the working copies of backups, checks and restores. A stop of the
// program can leave a complete plain copy of the database there: it is emptied when the program starts.
QString workingCopiesFolder(const PlatformServices& platform);
// A fresh folder of the working-copies folder whose name begins with the prefix; deleted with its contents when
// the returned object goes.
std::unique_ptr<QTemporaryDir> makeTemporaryFolder(const PlatformServices& platform, const QString& prefix);

// A file is written under its partial name, its final name followed by ".part", and renamed to its final name only
// when it is whole: no stop of the program leaves a partial file under a backup's or a database's name.
QString partialPathOf(const QString& path);
bool isPartialPath(const QString& path);

// Writes a large file for the owner alone; without commit() the file is removed again. Every 16 MiB are flushed to
// the disk before more is written: where the file system writes a file's data before it commits anyone's metadata
// (ext4), a sale's commit meanwhile then waits for a few megabytes at most, never for the whole file.
class PacedFileWriter {
public:
    explicit PacedFileWriter(const QString& path);
    ~PacedFileWriter();
    PacedFileWriter(const PacedFileWriter&) = delete;
    PacedFileWriter& operator=(const PacedFileWriter&) = delete;

    void write(QByteArrayView bytes);
    // Flushes the whole file to the disk and closes it.
    void commit();

private:
    QFile m_file;
    qint64 m_unflushed = 0;
    bool m_committed = false;
};

// Flushes what was written to the file to the disk (its data, not necessarily its times).
void flushFileToDisk(int descriptor);
// Flushes a closed file to the disk: a copy that SQLite wrote.
void flushFileToDisk(const QString& path);

// Copies the file under the partial name of `to` and renames the copy into place once it is on the disk, replacing
// a file of that name; a failure leaves nothing.
void copyFileReplacing(const QString& from, const QString& to);
// The database, its folders, the backups and the working copies hold every sale, customer and PIN hash: they are
// made for the owner of the installation alone (files 0600, folders 0700), whatever the process's umask says (the
// folders by makePrivateFolder).

// Opens the file for writing, emptied, created for the owner alone when missing; an existing file is narrowed to
// the owner too.
void openPrivateFile(QFile& file);
// Takes every right but the owner's from an existing file or folder; a missing one is no error.
void restrictToOwner(const QString& path);

}  // namespace tessaly
