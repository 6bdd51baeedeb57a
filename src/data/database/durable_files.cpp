/*
 * Wraps file and folder changes so that each is followed by an fsync of the folder holding the
 * changed name, so that creations, renames and removals last through a power cut on POSIX systems.
 * New folders and files get owner-only permissions. Failures become StateError messages naming the
 * path. A process-wide callback, guarded by a mutex and installed with watchFolderSyncs, hears
 * every folder sync, even on Windows, where no sync is done.
 */
#include "data/database/durable_files.h"

#include "core/app_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <filesystem>
#include <system_error>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tessaly {

namespace {

constexpr QFile::Permissions kOwnerFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kOwnerFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

[[noreturn]] void failOn(const QString& what, const QString& path, const QString& reason)
{
    throw StateError(QStringLiteral("%1 %2: %3").arg(what, QDir::toNativeSeparators(path), reason));
}

// Converts through UTF-8 and char8_t so that std::filesystem reads the name as Unicode whatever
// the system's narrow encoding is, for example for non-ASCII folder names.
std::filesystem::path nativePath(const QString& path)
{
    const QByteArray utf8 = path.toUtf8();
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.constData()), utf8.size()));
}

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// Both folders of a rename: the target's, then the source's when it is another.
void syncFoldersOf(const QString& from, const QString& to)
{
    syncFolder(folderOf(to));
    if (folderOf(from) != folderOf(to))
        syncFolder(folderOf(from));
}

struct SyncWatch {
    QMutex mutex;
    FolderSyncWatch watch;
};

SyncWatch& syncWatch()
{
    // A function-local static: it is created on first use and shared by every thread, while its
    // mutex guards the callback against being replaced at the same moment.
    static SyncWatch watch;
    return watch;
}

void reportSync(const QString& folder)
{
    SyncWatch& watch = syncWatch();
    const QMutexLocker lock(&watch.mutex);
    // The folder is cleaned and made absolute before it is reported, so a watcher always sees one
    // form of each folder.
    if (watch.watch)
        watch.watch(QDir::cleanPath(QDir(folder).absolutePath()));
}

}  // namespace

void makePrivateFolder(const QString& folder)
{
    // The missing folders, outermost first: each is made with the owner's rights alone.
    QStringList missing;
    // Walks up from the target until an existing folder is found, prepending each missing one; the
    // root check ends the loop when even the root is missing. For /a/b/c with only /a present,
    // missing becomes [/a/b, /a/b/c].
    for (QString at = QDir::cleanPath(QDir(folder).absolutePath()); !QFileInfo::exists(at); at = folderOf(at)) {
        missing.prepend(at);
        if (folderOf(at) == at)
            break;
    }
    for (const QString& path : missing) {
        // A failed mkdir is accepted when the folder exists by now, for example when another
        // process made it meanwhile; the parent is synced so that the new entry survives.
        if (!QDir().mkdir(path, kOwnerFolder) && !QFileInfo(path).isDir())
            throw StateError(QStringLiteral("Folder tidak dapat dibuat: ") + QDir::toNativeSeparators(folder));
        syncFolder(folderOf(path));
    }
    if (!QFileInfo(folder).isDir())
        throw StateError(QStringLiteral("Folder tidak dapat dibuat: ") + QDir::toNativeSeparators(folder));
}

void createPrivateFile(const QString& path)
{
    QFile file(path);
    // NewOnly never opens an existing file; when the file is already there the call still succeeds
    // and leaves its content and permissions as they are.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerFile) && !QFileInfo(path).isFile())
        failOn(QStringLiteral("File tidak dapat ditulis:"), path, file.errorString());
    file.close();
    syncFolder(folderOf(path));
}

void replaceFile(const QString& from, const QString& to)
{
    std::error_code error;
    // std::filesystem::rename replaces an existing target, unlike QFile::rename in renameFile,
    // which fails when the target exists.
    std::filesystem::rename(nativePath(from), nativePath(to), error);
    if (error)
        failOn(QStringLiteral("File tidak dapat dipindahkan ke"), to, QString::fromStdString(error.message()));
    syncFoldersOf(from, to);
}

void renameFile(const QString& from, const QString& to)
{
    QFile file(from);
    if (!file.rename(to))
        failOn(QStringLiteral("File tidak dapat dipindahkan ke"), to, file.errorString());
    syncFoldersOf(from, to);
}

void removeFileIfExists(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return;
    if (!file.remove())
        failOn(QStringLiteral("File tidak dapat dihapus:"), path, file.errorString());
    syncFolder(folderOf(path));
}

void removeFolder(const QString& folder)
{
    if (!QFileInfo::exists(folder))
        return;
    if (!QDir(folder).removeRecursively())
        throw StateError(QStringLiteral("Folder tidak dapat dihapus: ") + QDir::toNativeSeparators(folder));
    syncFolder(folderOf(folder));
}

void discardFile(const QString& path) noexcept
{
    try {
        removeFileIfExists(path);
    } catch (const std::exception&) {
        // What could not be removed is found and removed at the next start.
    }
}

void syncFolder(const QString& folder)
{
    reportSync(folder);
#ifdef Q_OS_WIN
    // Windows has no sync of a folder; NTFS journals a change of a name before it reports it done.
    Q_UNUSED(folder);
#else
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        throw StateError(QStringLiteral("Folder tidak dapat disinkronkan: ") + QDir::toNativeSeparators(folder));
    const int synced = ::fsync(descriptor);
    ::close(descriptor);
    if (synced != 0)
        throw StateError(QStringLiteral("Folder tidak dapat disinkronkan: ") + QDir::toNativeSeparators(folder));
#endif
}

void watchFolderSyncs(FolderSyncWatch watch)
{
    SyncWatch& current = syncWatch();
    const QMutexLocker lock(&current.mutex);
    current.watch = std::move(watch);
}

}  // namespace tessaly
