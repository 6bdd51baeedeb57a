/*
 * Reads and writes a single settings row through a connection the caller supplies, so callers can
 * group several of them in one transaction.
 */
#include "data/database/setting_rows.h"

#include "data/database/sqlite/connection.h"

namespace tessaly {

std::optional<QString> readSetting(Connection& connection, const QString& key)
{
    // LIMIT 1 together with first() means at most one row is read for each key.
    const QList<Row> rows =
        connection.query(QStringLiteral("SELECT value FROM settings WHERE key = ?1 LIMIT 1"), {key});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().text(QStringLiteral("value"));
}

void writeSetting(Connection& connection, const QString& key, const QString& value)
{
    connection.execute(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)"), {key, value});
}

}  // namespace tessaly
