#include "data/database/sale_changes.h"

#include "data/database/sqlite/connection.h"

#include <iterator>

namespace tessaly {

namespace {

// The tables a sales history row is read from, and the column that names the sale.
struct SaleSource {
    const char* table;
    const char* saleIdColumn;
};

constexpr SaleSource kSaleSources[] = {
    {"sales_history", "id"},
    {"sale_items", "sale_id"},
    {"sales_returns", "sale_id"},
};

constexpr const char* kEvents[] = {"INSERT", "UPDATE", "DELETE"};

QString recordStatement(const char* row, const char* saleIdColumn)
{
    return QStringLiteral(
               "INSERT OR REPLACE INTO sale_changes (sale_id, revision) "
               "SELECT %1.%2, COALESCE(MAX(revision), 0) + 1 FROM sale_changes;")
        .arg(QLatin1String(row), QLatin1String(saleIdColumn));
}

QString recordingTrigger(const SaleSource& source, const char* event)
{
    const bool update = qstrcmp(event, "UPDATE") == 0;
    QString body;
    if (update || qstrcmp(event, "DELETE") == 0)
        body += recordStatement("OLD", source.saleIdColumn);
    if (update || qstrcmp(event, "INSERT") == 0)
        body += recordStatement("NEW", source.saleIdColumn);
    return QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS sale_changes_%1_%2 AFTER %3 ON main.%1 BEGIN %4 END;")
        .arg(QLatin1String(source.table), QString::fromLatin1(event).toLower(), QLatin1String(event), body);
}

// Starts the record over under a new epoch, with every trigger in place.
QString restartScript()
{
    QString script = QStringLiteral(
        "CREATE TEMP TABLE IF NOT EXISTS sale_change_epoch (epoch TEXT NOT NULL);"
        "DELETE FROM sale_change_epoch;"
        "INSERT INTO sale_change_epoch VALUES (lower(hex(randomblob(16))));"
        "CREATE TEMP TABLE IF NOT EXISTS sale_changes (sale_id TEXT PRIMARY KEY, revision INTEGER NOT NULL);"
        "CREATE INDEX IF NOT EXISTS temp.idx_sale_changes_revision ON sale_changes(revision);");
    for (const SaleSource& source : kSaleSources) {
        for (const char* event : kEvents)
            script += recordingTrigger(source, event);
    }
    return script;
}

}  // namespace

SaleChangeMark trackSaleChanges(Connection& connection)
{
    // A trigger goes with its table: when one is missing (the record has not started, or a table was made anew),
    // writes may have gone unrecorded, so the record starts over under a new epoch and its readers read everything.
    const qint64 triggers = connection
                                .query(QStringLiteral("SELECT COUNT(*) AS n FROM sqlite_temp_master WHERE type = "
                                                      "'trigger' AND substr(name, 1, 13) = 'sale_changes_'"))
                                .first()
                                .integer(QStringLiteral("n"));
    if (triggers != qint64(std::size(kSaleSources) * std::size(kEvents))) {
        static const QString restart = restartScript();
        connection.executeScript(restart);
    }
    const Row mark = connection
                         .query(QStringLiteral("SELECT (SELECT epoch FROM sale_change_epoch) AS epoch, "
                                               "(SELECT COALESCE(MAX(revision), 0) FROM sale_changes) AS revision"))
                         .first();
    return {mark.text(QStringLiteral("epoch")), mark.integer(QStringLiteral("revision"))};
}

QStringList salesChangedAfter(Connection& connection, qint64 revision)
{
    QStringList ids;
    for (const Row& row :
         connection.query(QStringLiteral("SELECT sale_id FROM sale_changes WHERE revision > ?"), {revision}))
        ids.append(row.text(QStringLiteral("sale_id")));
    return ids;
}

}  // namespace tessaly
