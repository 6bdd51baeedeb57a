/*
 * Works out where the program's data and database file live from environment variables and the
 * platform's folders, reading them again on each call. dataFolder picks the folder.
 * databaseFilePath builds databases/tessaly_pos.db below it, creates that folder, and may copy an
 * older database from the working directory. configuredInitialAdminPin reads the first
 * administrator's PIN from the environment.
 */
#include "data/database/data_folder.h"

#include "core/app_error.h"
#include "data/database/backup_files.h"
#include "platform/platform_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessaly {

namespace {

const QString kDatabaseFolder = QStringLiteral("databases");
const QString kDatabaseFile = QStringLiteral("tessaly_pos.db");
// Earlier releases kept the database in this folder below the working directory.
const QString kLegacyDatabaseFolder = QStringLiteral("databases");

QString trimmedEnvironment(const char* name)
{
    return qEnvironmentVariable(name).trimmed();
}

// Both paths are made absolute and cleaned before comparing, so "a/./b" and "a/b" match; on
// Windows letter case is ignored, as its file names are case-insensitive.
bool sameFolder(const QString& a, const QString& b)
{
    const QString left = QDir::cleanPath(QDir(a).absolutePath());
    const QString right = QDir::cleanPath(QDir(b).absolutePath());
#ifdef Q_OS_WIN
    return left.compare(right, Qt::CaseInsensitive) == 0;
#else
    return left == right;
#endif
}

}  // namespace

bool dataFolderOverridden()
{
    return !trimmedEnvironment("TESSALY_POS_DATA_DIR").isEmpty();
}

QString dataFolder(const PlatformServices& platform)
{
    if (const QString overridden = trimmedEnvironment("TESSALY_POS_DATA_DIR"); !overridden.isEmpty())
        return overridden;
    if (const QString appData = trimmedEnvironment("APPDATA"); !appData.isEmpty())
        return QDir(appData).filePath(QStringLiteral("Orvanet/Tessaly POS"));
    const QString support = platform.applicationSupportDir();
    if (support.isEmpty())
        throw StateError(QStringLiteral("Folder data aplikasi tidak tersedia."));
    return support;
}

QString databaseFilePath(const PlatformServices& platform)
{
    const bool overridden = dataFolderOverridden();
    const QDir folder(QDir(dataFolder(platform)).filePath(kDatabaseFolder));
    try {
        // Any failure to create the folder becomes one StateError naming the folder, and the
        // original message is dropped.
        makePrivateFolder(folder.path());
    } catch (const std::exception&) {
        throw StateError(QStringLiteral("Folder database tidak dapat dibuat: %1").arg(folder.path()));
    }
    const QString path = folder.filePath(kDatabaseFile);

    const QString workingDir = platform.currentDir();
    const QString legacyPath = QDir(QDir(workingDir).absoluteFilePath(kLegacyDatabaseFolder)).filePath(kDatabaseFile);
    // The copy is only tried when the executable sits in the working directory; a program started
    // from another folder never picks up that folder's databases/tessaly_pos.db.
    const bool runsInOwnFolder = sameFolder(QFileInfo(platform.executablePath()).absolutePath(), workingDir);
    // The copy needs no database at the new path yet, so an existing file is never overwritten and
    // the copy stops once one succeeds.
    if (!overridden && runsInOwnFolder && !QFileInfo::exists(path) && QFileInfo::exists(legacyPath)) {
        // Under the partial name first: a stopped copy never leaves half a database under the live name.
        try {
            copyFileReplacing(legacyPath, path);
        } catch (const std::exception&) {
            throw StateError(QStringLiteral("Database lama tidak dapat disalin dari %1").arg(legacyPath));
        }
    }
    return path;
}

QString configuredInitialAdminPin()
{
    return qEnvironmentVariable("TESSALY_POS_INITIAL_ADMIN_PIN").trimmed();
}

}  // namespace tessaly
