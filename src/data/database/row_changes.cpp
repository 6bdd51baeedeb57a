#include "data/database/row_changes.h"

#include "data/database/sqlite/connection.h"

#include <iterator>

namespace tessaly {

namespace {

constexpr const char* kEvents[] = {"INSERT", "UPDATE", "DELETE"};

QString name(const ChangeRecord& record)
{
    return QString::fromLatin1(record.name);
}

// Gives the key the next revision. Without conflict clauses: one given to the statement that fires the trigger (an
// upsert's, say) would take their place.
QString recordStatement(const ChangeRecord& record, const char* row, const char* keyColumn)
{
    return QStringLiteral(
               "UPDATE %1 SET revision = (SELECT MAX(revision) FROM %1) + 1 WHERE row_key = %2.%3; "
               "INSERT INTO %1 (row_key, revision) SELECT %2.%3, (SELECT COALESCE(MAX(revision), 0) + 1 "
               "FROM %1) WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE row_key = %2.%3);")
        .arg(name(record), QLatin1String(row), QLatin1String(keyColumn));
}

QString recordingTrigger(const ChangeRecord& record, const ChangeSource& source, const char* event)
{
    const bool update = qstrcmp(event, "UPDATE") == 0;
    QString body;
    if (update || qstrcmp(event, "DELETE") == 0)
        body += recordStatement(record, "OLD", source.keyColumn);
    if (update || qstrcmp(event, "INSERT") == 0)
        body += recordStatement(record, "NEW", source.keyColumn);
    QString timing = QLatin1String(event);
    if (update && source.updatedColumns)
        timing += QStringLiteral(" OF ") + QLatin1String(source.updatedColumns);
    return QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1_%2_%3 AFTER %4 ON main.%2 BEGIN %5 END;")
        .arg(name(record), QLatin1String(source.table), QString::fromLatin1(event).toLower(), timing, body);
}

// Starts the record over under a new epoch, with every trigger in place. The key column has no type, so keys keep
// theirs (text ids stay text, row numbers numbers).
QString restartScript(const ChangeRecord& record)
{
    QString script = QStringLiteral(
                         "CREATE TEMP TABLE IF NOT EXISTS %1_epoch (epoch TEXT NOT NULL);"
                         "DELETE FROM %1_epoch;"
                         "INSERT INTO %1_epoch VALUES (lower(hex(randomblob(16))));"
                         "CREATE TEMP TABLE IF NOT EXISTS %1 (row_key PRIMARY KEY, revision INTEGER NOT NULL);"
                         "CREATE INDEX IF NOT EXISTS temp.idx_%1_revision ON %1(revision);")
                         .arg(name(record));
    for (const ChangeSource& source : record.sources) {
        for (const char* event : kEvents)
            script += recordingTrigger(record, source, event);
    }
    return script;
}

}  // namespace

ChangeMark trackChanges(Connection& connection, const ChangeRecord& record)
{
    // A trigger goes with its table: when one is missing (the record has not started, or a table was made anew),
    // writes may have gone unrecorded, so the record starts over under a new epoch and its readers read everything.
    const QString prefix = name(record) + QLatin1Char('_');
    const qint64 triggers = connection
                                .query(QStringLiteral("SELECT COUNT(*) AS n FROM sqlite_temp_master WHERE type = "
                                                      "'trigger' AND substr(name, 1, ?) = ?"),
                                       {qint64(prefix.size()), prefix})
                                .first()
                                .integer(QStringLiteral("n"));
    if (triggers != qint64(record.sources.size() * std::size(kEvents)))
        connection.executeScript(restartScript(record));
    const Row mark = connection
                         .query(QStringLiteral("SELECT (SELECT epoch FROM %1_epoch) AS epoch, "
                                               "(SELECT COALESCE(MAX(revision), 0) FROM %1) AS revision")
                                    .arg(name(record)))
                         .first();
    return {mark.text(QStringLiteral("epoch")), mark.integer(QStringLiteral("revision"))};
}

QString keysChangedAfterQuery(const ChangeRecord& record)
{
    return QStringLiteral("SELECT row_key FROM %1 WHERE revision > ?").arg(name(record));
}

}  // namespace tessaly
