/*
 * Names backup files and writes large files durably for the owner alone. PacedFileWriter is the
 * write path: each write goes through QFile, a disk sync follows every kBackupFlushEvery bytes,
 * and commit() ends with a full sync and close, while a writer dropped without commit() discards
 * its file. copyFileReplacing shows the required order: write under the ".part" name, commit, then
 * hand the partial file to replaceFile. openPrivateFile and restrictToOwner give files read and
 * write rights for the owner only.
 */
#include "data/database/backup_files.h"

#include "core/app_error.h"
#include "data/database/data_folder.h"
#include "platform/platform_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tessaly {

namespace {

// Read size of copyFileReplacing, so a copy holds at most one 4 MiB piece in memory.
constexpr qint64 kCopyPiece = 4 * 1024 * 1024;
const QString kPartialSuffix = QStringLiteral(".part");

[[noreturn]] void failOn(const QString& what, const QString& path, const QString& reason)
{
    throw StateError(QStringLiteral("%1 %2: %3").arg(what, QDir::toNativeSeparators(path), reason));
}

constexpr QFile::Permissions kOwnerFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kOwnerFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

bool syncFileToDisk(int descriptor)
{
#ifdef Q_OS_WIN
    return _commit(descriptor) == 0;
#else
    // fdatasync writes the data, and only the metadata needed to read it back, so file times may
    // stay unsynced.
    return ::fdatasync(descriptor) == 0;
#endif
}

}  // namespace

QString backupStamp(Timestamp now)
{
    // ':' is not allowed in Windows file names, so a time like 09:26:53 becomes 09-26-53.
    return toIsoLocal(now).replace(QLatin1Char(':'), QLatin1Char('-'));
}

QString backupFileName(Timestamp now)
{
    return kBackupFilePrefix + backupStamp(now) + QStringLiteral(".db");
}

QString encryptedBackupFileName(Timestamp now)
{
    return kBackupFilePrefix + backupStamp(now) + QStringLiteral(".tslybak");
}

bool isEncryptedBackupPath(const QString& path)
{
    return path.endsWith(QStringLiteral(".tslybak"), Qt::CaseInsensitive);
}

void requireBackupFile(const QString& path)
{
    const QFileInfo file(path);
    // A folder or a zero-byte file counts as missing.
    if (!file.isFile() || file.size() <= 0)
        throw StateError(QStringLiteral("File backup tidak ditemukan atau kosong"));
}

QString automaticBackupFolder(const PlatformServices& platform)
{
    return QDir(platform.documentsDir()).filePath(QStringLiteral("tessaly-pos-backups"));
}

QString workingCopiesFolder(const PlatformServices& platform)
{
    return QDir(dataFolder(platform)).filePath(QStringLiteral("working-copies"));
}

std::unique_ptr<QTemporaryDir> makeTemporaryFolder(const PlatformServices& platform, const QString& prefix)
{
    const QString base = workingCopiesFolder(platform);
    // The base is made private first, so the temporary folder inside it is never reachable through
    // a looser parent.
    makePrivateFolder(base);
    // QTemporaryDir makes its folder for the owner alone.
    auto folder = std::make_unique<QTemporaryDir>(QDir(base).filePath(prefix + QStringLiteral("XXXXXX")));
    if (!folder->isValid())
        failOn(QStringLiteral("Folder sementara tidak dapat dibuat di"), base, folder->errorString());
    return folder;
}

QString partialPathOf(const QString& path)
{
    return path + kPartialSuffix;
}

bool isPartialPath(const QString& path)
{
    return path.endsWith(kPartialSuffix);
}

PacedFileWriter::PacedFileWriter(const QString& path) : m_file(path)
{
    openPrivateFile(m_file);
}

PacedFileWriter::~PacedFileWriter()
{
    // Reached by an exception during write or commit as well, so no partial file is left behind.
    if (!m_committed) {
        m_file.close();
        discardFile(m_file.fileName());
    }
}

void PacedFileWriter::write(QByteArrayView bytes)
{
    // A short write counts as a failure, like an error.
    if (m_file.write(bytes.data(), bytes.size()) != bytes.size())
        failOn(QStringLiteral("File tidak dapat ditulis:"), m_file.fileName(), m_file.errorString());
    m_unflushed += bytes.size();
    // With 4 MiB writes, the fourth one reaches 16 MiB and triggers a sync before the count
    // restarts at 0. flush() first hands Qt's buffer to the system so that the sync covers it.
    if (m_unflushed >= kBackupFlushEvery) {
        m_file.flush();
        flushFileToDisk(m_file.handle());
        m_unflushed = 0;
    }
}

void PacedFileWriter::commit()
{
    // Order matters: flush Qt's buffer, sync, close, then check the close error. Only after all of
    // these does the destructor keep the file.
    if (!m_file.flush())
        failOn(QStringLiteral("File tidak dapat ditulis:"), m_file.fileName(), m_file.errorString());
    if (!syncFileToDisk(m_file.handle()))
        failOn(QStringLiteral("File tidak dapat ditulis:"), m_file.fileName(), QStringLiteral("sync"));
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        failOn(QStringLiteral("File tidak dapat ditulis:"), m_file.fileName(), m_file.errorString());
    m_committed = true;
}

void flushFileToDisk(int descriptor)
{
    // Only pacing: a failure here shows in the final commit or not at all.
    syncFileToDisk(descriptor);
}

void flushFileToDisk(const QString& path)
{
    QFile file(path);
    // Any failure to open or sync throws with the file's error text.
    if (!file.open(QIODevice::ReadWrite) || !syncFileToDisk(file.handle()))
        failOn(QStringLiteral("File tidak dapat ditulis:"), path, file.errorString());
}

void copyFileReplacing(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        failOn(QStringLiteral("File tidak dapat dibaca:"), from, source.errorString());
    const QString partial = partialPathOf(to);
    PacedFileWriter target(partial);
    while (!source.atEnd()) {
        const QByteArray piece = source.read(kCopyPiece);
        // An empty read without an error means the end of the file, and the loop then stops.
        if (piece.isEmpty() && source.error() != QFileDevice::NoError)
            failOn(QStringLiteral("File tidak dapat dibaca:"), from, source.errorString());
        target.write(piece);
    }
    // The rename happens only after the data is synced, so the final name never points at unsynced
    // bytes.
    target.commit();
    replaceFile(partial, to);
}

void openPrivateFile(QFile& file)
{
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, kOwnerFile))
        throw StateError(QStringLiteral("File tidak dapat ditulis: %1: %2")
                             .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
    // The mode given to open applies only to a new file, so an existing one is narrowed here.
    file.setPermissions(kOwnerFile);
}

void restrictToOwner(const QString& path)
{
    const QFileInfo file(path);
    // A missing path is skipped without error.
    if (file.exists())
        QFile::setPermissions(path, file.isDir() ? kOwnerFolder : kOwnerFile);
}

}  // namespace tessaly
