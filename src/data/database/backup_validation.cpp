#include "data/database/backup_validation.h"

#include "core/app_error.h"
#include "core/async.h"
#include "core/thread_priority.h"
#include "data/database/schema.h"
#include "data/database/sqlite/connection.h"
#include "data/database/sqlite/sqlite_error.h"

#include <QDebug>

#include <QStringList>

#include <sqlite3.h>

#include <utility>

namespace tessaly {

namespace {

// The lowest user_version accepted. The highest is kSchemaVersion, so a file of a newer schema is
// refused just as an older one is.
constexpr int kOldestBackupVersion = 4;

struct RequiredColumns {
    QString table;
    QStringList columns;
};

const QList<RequiredColumns> kRequiredColumns = {
    {QStringLiteral("products"), {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("price")}},
    {QStringLiteral("settings"), {QStringLiteral("key"), QStringLiteral("value")}},
    {QStringLiteral("sales_history"),
     {QStringLiteral("id"), QStringLiteral("occurred_at"), QStringLiteral("branch_id"), QStringLiteral("cashier_id"),
      QStringLiteral("total"), QStringLiteral("item_count"), QStringLiteral("payment_method")}},
    {QStringLiteral("cashiers"),
     {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("pin"), QStringLiteral("role")}},
    {QStringLiteral("branches"), {QStringLiteral("id"), QStringLiteral("name")}},
    {QStringLiteral("sync_queue"),
     {QStringLiteral("transaction_id"), QStringLiteral("payload"), QStringLiteral("status")}},
};

bool supportedVersion(const QList<Row>& rows)
{
    if (rows.size() != 1 || rows.constFirst().isEmpty())
        return false;
    const SqlValue version = rows.constFirst().valueAt(0);
    const auto* number = std::get_if<qint64>(&version);
    return number && *number >= kOldestBackupVersion && *number <= kSchemaVersion;
}

// What SQLite says of a file that is no whole database, in words that tell the user what is wrong with the file;
// SQLite's own text goes to the log.
[[noreturn]] void throwReadableBackupError(const SqliteError& error, const QString& path)
{
    // Extended result codes keep the primary code in their low eight bits, so every extended
    // variant of NOTADB or CORRUPT is handled like the plain code. Any other error is rethrown as
    // it came.
    const int primary = error.resultCode() & 0xff;
    if (primary != SQLITE_NOTADB && primary != SQLITE_CORRUPT)
        throw error;
    qWarning().noquote() << "Backup" << path << "is unreadable:" << error.message();
    if (primary == SQLITE_NOTADB)
        throw StateError(QStringLiteral("File bukan backup Tessaly POS: isinya bukan database"));
    throw StateError(QStringLiteral("File backup rusak: isi databasenya tidak utuh"));
}

const QString kNotABackup = QStringLiteral("File bukan backup Tessaly POS yang valid");

QStringList columnsOf(Connection& connection, const QString& schemaName, const QString& table)
{
    QStringList columns;
    for (const Row& row :
         connection.query(QStringLiteral("SELECT name FROM pragma_table_info(?1, ?2)"), {table, schemaName}))
        columns.append(row.text(QStringLiteral("name")));
    return columns;
}

}  // namespace

void requireCurrentLayout(Connection& connection)
{
    // The current layout is made in a database of its own in memory, beside the file, and read back column by column.
    connection.execute(QStringLiteral("ATTACH DATABASE ':memory:' AS current_layout"));
    // Detaches whether the loop ends or throws, so the connection never keeps current_layout and
    // the next call can attach that name again.
    struct Detaching {
        Connection& connection;
        ~Detaching() { connection.execute(QStringLiteral("DETACH DATABASE current_layout")); }
    } detaching{connection};
    for (const schema::TableLayout& table : schema::currentTables()) {
        // SQLite parses the layout's column definitions itself, so the names compared are the ones
        // SQLite reports. A table missing from main gives an empty present list and fails on its
        // first column.
        connection.executeScript(QStringLiteral("CREATE TABLE current_layout.%1 (%2)").arg(table.name, table.columns));
        const QStringList present = columnsOf(connection, QStringLiteral("main"), table.name);
        for (const QString& column : columnsOf(connection, QStringLiteral("current_layout"), table.name)) {
            if (!present.contains(column))
                throw StateError(kNotABackup);
        }
    }
}

// The rethrow sorts the failure by type. Only a SqliteError with the generic SQLITE_ERROR becomes
// kNotABackup; a SqliteError of another code is rethrown with its own type, and any other
// exception passes, since no handler matches it.
void refuseMismatchedBackup(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SqliteError& error) {
        if ((error.resultCode() & 0xff) != SQLITE_ERROR)
            throw;
        qWarning().noquote() << "Backup refused, its schema disagrees with its version:" << error.message();
        throw StateError(kNotABackup);
    }
}

void validateBackupDatabase(Connection& connection)
{
    // The version comes first, so a file of an unknown version gets that message rather than a
    // column complaint. The integrity check comes last because it reads the whole file.
    if (!supportedVersion(connection.query(QStringLiteral("PRAGMA user_version"))))
        throw StateError(QStringLiteral("Versi backup Tessaly POS tidak didukung"));
    for (const RequiredColumns& required : kRequiredColumns) {
        const QStringList present = connection.tableColumns(required.table);
        for (const QString& column : required.columns) {
            if (!present.contains(column))
                throw StateError(kNotABackup);
        }
    }
    if (!sqliteIntegrityCheckOk(connection.query(QStringLiteral("PRAGMA integrity_check"))))
        throw StateError(QStringLiteral("Integritas database backup gagal"));
}

// Any column of the single row may hold the "ok". A damaged file lists one row per problem, so
// more than one row fails whatever the rows say.
bool sqliteIntegrityCheckOk(const QList<Row>& rows)
{
    if (rows.size() != 1)
        return false;
    for (const SqlValue& value : rows.constFirst().values()) {
        const auto* text = std::get_if<QString>(&value);
        if (text && text->trimmed().compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// An error of Connection::openReadOnly itself reaches the caller unchanged. Only SqliteErrors
// raised by the checks go through throwReadableBackupError; their StateErrors pass as they are.
QCoro::Task<> validateBackupFile(QString path)
{
    auto opening = runOffThread([path] { return Connection::openReadOnly(path); });
    const std::shared_ptr<Connection> connection = co_await std::move(opening);
    auto validating = connection->run([path](Connection& opened) {
        // Reads the whole file: behind the window's reads, on a thread that ends with this connection.
        lowerThisThreadsDiskPriority();
        // Closed in the body, on the connection's own thread, whether the checks pass or not.
        struct Closing {
            Connection& connection;
            ~Closing() { connection.close(); }
        } closing{opened};
        try {
            validateBackupDatabase(opened);
        } catch (const SqliteError& error) {
            throwReadableBackupError(error, path);
        }
    });
    co_await std::move(validating);
}

}  // namespace tessaly
