#include "data/database/backup_files.h"

#include "core/app_error.h"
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

constexpr qint64 kCopyPiece = 4 * 1024 * 1024;

[[noreturn]] void failOn(const QString& what, const QString& path, const QString& reason)
{
    throw StateError(QStringLiteral("%1 %2: %3").arg(what, QDir::toNativeSeparators(path), reason));
}

}  // namespace

QString backupStamp(Timestamp now)
{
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
    if (!file.isFile() || file.size() <= 0)
        throw StateError(QStringLiteral("File backup tidak ditemukan atau kosong"));
}

std::unique_ptr<QTemporaryDir> makeTemporaryFolder(const PlatformServices& platform, const QString& prefix)
{
    const QString base = platform.temporaryDir();
    makeFolder(base);
    auto folder = std::make_unique<QTemporaryDir>(QDir(base).filePath(prefix + QStringLiteral("XXXXXX")));
    if (!folder->isValid())
        failOn(QStringLiteral("Folder sementara tidak dapat dibuat di"), base, folder->errorString());
    return folder;
}

void makeFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        throw StateError(QStringLiteral("Folder tidak dapat dibuat: ") + QDir::toNativeSeparators(folder));
}

QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        failOn(QStringLiteral("File tidak dapat dibaca:"), path, file.errorString());
    return file.readAll();
}

PacedFileWriter::PacedFileWriter(const QString& path) : m_file(path)
{
    if (!m_file.open(QIODevice::WriteOnly))
        failOn(QStringLiteral("File tidak dapat ditulis:"), path, m_file.errorString());
}

void PacedFileWriter::write(QByteArrayView bytes)
{
    if (m_file.write(bytes.data(), bytes.size()) != bytes.size())
        failOn(QStringLiteral("File tidak dapat ditulis:"), m_file.fileName(), m_file.errorString());
    m_unflushed += bytes.size();
    if (m_unflushed >= kBackupFlushEvery) {
        m_file.flush();
        flushFileToDisk(m_file.handle());
        m_unflushed = 0;
    }
}

void PacedFileWriter::commit()
{
    if (!m_file.commit())
        failOn(QStringLiteral("File tidak dapat ditulis:"), m_file.fileName(), m_file.errorString());
}

void flushFileToDisk(int descriptor)
{
    // Only pacing: a failure here shows in the final commit or not at all.
#ifdef Q_OS_WIN
    _commit(descriptor);
#else
    ::fdatasync(descriptor);
#endif
}

void writeWholeFile(const QString& path, const QByteArray& bytes)
{
    PacedFileWriter file(path);
    for (qsizetype offset = 0; offset < bytes.size(); offset += kCopyPiece)
        file.write(QByteArrayView(bytes).sliced(offset, std::min<qsizetype>(kCopyPiece, bytes.size() - offset)));
    file.commit();
}

void copyFileReplacing(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        failOn(QStringLiteral("File tidak dapat dibaca:"), from, source.errorString());
    PacedFileWriter target(to);
    while (!source.atEnd()) {
        const QByteArray piece = source.read(kCopyPiece);
        if (piece.isEmpty() && source.error() != QFileDevice::NoError)
            failOn(QStringLiteral("File tidak dapat dibaca:"), from, source.errorString());
        target.write(piece);
    }
    target.commit();
}

void removeFileIfExists(const QString& path)
{
    QFile file(path);
    if (file.exists() && !file.remove())
        failOn(QStringLiteral("File tidak dapat dihapus:"), path, file.errorString());
}

void renameFile(const QString& from, const QString& to)
{
    QFile file(from);
    if (!file.rename(to))
        failOn(QStringLiteral("File tidak dapat dipindahkan ke"), to, file.errorString());
}

}  // namespace tessaly
