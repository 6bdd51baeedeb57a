#include "data/database/backup_files.h"

#include "core/app_error.h"
#include "platform/platform_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

namespace tessaly {

namespace {

const QString kBackupPrefix = QStringLiteral("tessaly-pos-backup-");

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
    return kBackupPrefix + backupStamp(now) + QStringLiteral(".db");
}

QString encryptedBackupFileName(Timestamp now)
{
    return kBackupPrefix + backupStamp(now) + QStringLiteral(".tslybak");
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

void writeWholeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        failOn(QStringLiteral("File tidak dapat ditulis:"), path, file.errorString());
}

void copyFileReplacing(const QString& from, const QString& to)
{
    removeFileIfExists(to);
    QFile source(from);
    if (!source.copy(to))
        failOn(QStringLiteral("File tidak dapat disalin ke"), to, source.errorString());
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
