/*
 * Resets local state at three depths, and offers a dry run of the deepest one. resetPreferences
 * deletes settings except the server address, the device record keys and settings that hold
 * business records, and writes its audit row in the same transaction. resetTerminalData empties
 * every table except four kept ones, then clears AUTOINCREMENT counters and some cached settings.
 * factoryResetLocalState resolves the picture folders first, then closes the database and deletes
 * its file, its logs and those folders off the calling thread. Each stage reports progress through
 * passStep.
 */
#include "data/database/backup_store.h"

#include "core/app_error.h"
#include "core/async.h"
#include "data/database/audit_writer.h"
#include "data/database/backup_files.h"
#include "data/database/database_swap.h"
#include "data/database/device_record.h"
#include "data/database/local_database.h"
#include "data/database/sqlite/sql_identifier.h"
#include "data/database/sqlite/transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace tessaly {

namespace {

// The settings table survives here, but emptyTerminalData still deletes its server caches.
const QStringList kKeptTables = {QStringLiteral("settings"), QStringLiteral("company_profile"),
                                 QStringLiteral("cashiers"), QStringLiteral("branches")};
const QStringList kAssetFolders = {QStringLiteral("product-images"), QStringLiteral("company-assets"),
                                   QStringLiteral("party-photos"), QStringLiteral("branch-images"),
                                   QStringLiteral("user-photos")};

void resetSettings(Connection& connection, const AuditFields& audit, const StepWatcher& steps)
{
    Transaction transaction(connection);
    // Pending payments, purchase-order revisions and saved carts are business records kept in the settings.
    QList<SqlValue> kept = {QStringLiteral("server_url")};
    for (const QString& key : deviceRecordKeys())
        kept.append(key);
    connection.execute(QStringLiteral("DELETE FROM settings WHERE key NOT IN (?, ?, ?) AND "
                                      "key NOT GLOB 'pending_payment_*' AND key NOT GLOB 'pending_po_revision_*' AND "
                                      "key NOT GLOB 'cart_draft_*'"),
                       kept);
    // The audit row is written after the delete and in the same transaction, so the reset and its
    // record commit together.
    writeAudit(connection, audit);
    passStep(steps, QStringLiteral("settings-deleted"));
    transaction.commit();
}

void emptyTerminalData(Connection& connection, const StepWatcher& steps)
{
    Transaction transaction(connection);
    // Tables come from sqlite_master, so a table added later is emptied without any change here;
    // SQLite's internal tables are left out.
    const QList<Row> tables = connection.query(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
    for (const Row& table : tables) {
        const QString name = table.text(QStringLiteral("name"));
        if (!name.isEmpty() && !kKeptTables.contains(name))
            connection.execute(QStringLiteral("DELETE FROM %1").arg(quoteIdentifier(name)));
    }
    // sqlite_sequence exists only once some table uses AUTOINCREMENT; emptying it restarts those
    // counters.
    if (connection.tableExists(QStringLiteral("sqlite_sequence")))
        connection.execute(QStringLiteral("DELETE FROM sqlite_sequence"));
    connection.execute(QStringLiteral(
        "DELETE FROM settings WHERE key GLOB 'server_sales_cache_*' OR key = 'purchase_approval_rules_cache'"));
    passStep(steps, QStringLiteral("tables-emptied"));
    transaction.commit();
}

// The picture folders below the data folder that exist, each resolved; one that resolves outside the data folder
// fails the reset before anything is deleted.
QStringList assetDirectories(const QString& dataFolder)
{
    // A missing data folder means there are no folders to delete.
    const QFileInfo data(dataFolder);
    if (!data.isDir())
        return {};
    const QString reference = data.canonicalFilePath();
    QStringList folders;
    for (const QString& name : kAssetFolders) {
        const QFileInfo folder(QDir(dataFolder).filePath(name));
        if (!folder.exists())
            continue;
        // Canonical paths resolve symbolic links, so a link pointing outside the data folder is
        // caught.
        const QString resolved = folder.canonicalFilePath();
        // The trailing '/' keeps a sibling such as "data-old" from passing as lying inside "data".
        if (!resolved.startsWith(reference + QLatin1Char('/')))
            throw StateError(QStringLiteral("Folder reset berada di luar data aplikasi: ") + name);
        folders.append(resolved);
    }
    return folders;
}

QCoro::Task<> deleteLocalState(LocalDatabase& database)
{
    // Folders are resolved before close, so a StateError leaves the database open and nothing
    // deleted.
    const QStringList folders = assetDirectories(database.supportDirectory());
    const QString livePath = database.databasePath();
    // The database is closed before its file is removed.
    database.close();
    // A log left without its file would be read into the next file of its name; the next open removes it should
    // the program stop in between.
    auto deleting = runOffThread([livePath, folders, steps = database.steps()] {
        removeFileIfExists(livePath);
        passStep(steps, QStringLiteral("database-deleted"));
        removeDatabaseLogs(livePath);
        passStep(steps, QStringLiteral("logs-deleted"));
        for (const QString& folder : folders)
            removeFolder(folder);
    });
    co_await std::move(deleting);
}

}  // namespace

// The audit fields, including a new remote id, are built on the caller before the work is queued.
QCoro::Task<> BackupStore::resetPreferences(QString actorId, QString branchId)
{
    const AuditFields audit{.occurredAt = toIsoLocal(m_database.clock().now()),
                            .actorId = actorId,
                            .branchId = branchId,
                            .action = QStringLiteral("SETTINGS_RESET"),
                            .entityType = QStringLiteral("SYSTEM"),
                            .entityId = QStringLiteral("LOCAL_SETTINGS"),
                            .description = QStringLiteral("Pengaturan lokal dikembalikan ke bawaan"),
                            .beforeValue = QString(),
                            .afterValue = QStringLiteral("DEFAULT"),
                            .reason = QStringLiteral("Reset manual oleh administrator"),
                            .remoteId = QUuid::createUuid().toString(QUuid::WithoutBraces)};
    auto resetting = m_database.run(
        [audit, steps = m_database.steps()](Connection& connection) { resetSettings(connection, audit, steps); });
    co_await std::move(resetting);
}

QCoro::Task<> BackupStore::resetTerminalData()
{
    auto emptying =
        m_database.run([steps = m_database.steps()](Connection& connection) { emptyTerminalData(connection, steps); });
    co_await std::move(emptying);
}

QCoro::Task<> BackupStore::factoryResetLocalState()
{
    // The coroutine's task is returned directly.
    return deleteLocalState(m_database);
}

QCoro::Task<> BackupStore::checkFactoryResetPaths()
{
    // Runs the same path lookups as factoryResetLocalState but closes and deletes nothing, so a
    // folder outside the data folder fails here first.
    assetDirectories(m_database.supportDirectory());
    m_database.databasePath();
    co_return;
}

}  // namespace tessaly
