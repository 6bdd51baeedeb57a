/*
 * Gives each audit_log row a sortable instant and fills it for rows written before the column
 * existed. auditOrderKey turns a stored time text into microseconds since the epoch, or into
 * kUnreadableAuditTime. keepAuditOrder adds the column if it is absent and creates a partial index
 * over rows still without a key. It then keys those rows in batches inside one transaction,
 * reporting progress after each batch.
 */
#include "data/database/audit_order.h"

#include "core/timestamp.h"
#include "data/database/sqlite/connection.h"
#include "data/database/sqlite/transaction.h"

#include <algorithm>
#include <optional>

namespace tessaly {

namespace {

// Rows keyed per step of the filling of an older file.
constexpr qint64 kAuditRowsPerKeyStep = 20'000;

// Counted once before filling, so the progress share has a fixed denominator.
qint64 unkeyedAuditRows(Connection& connection)
{
    return connection.query(QStringLiteral("SELECT COUNT(*) AS n FROM audit_log WHERE occurred_instant IS NULL"))
        .first()
        .integer(QStringLiteral("n"));
}

}  // namespace

qint64 auditOrderKey(const QString& storedTime)
{
    const std::optional<Timestamp> instant = tryParseIso(storedTime);
    // An empty or unparsable text yields the minimum 64-bit value, which sorts below every real
    // instant.
    return instant ? epochMicros(*instant) : kUnreadableAuditTime;
}

void keepAuditOrder(Connection& connection, const std::function<void(double)>& filled)
{
    Transaction transaction(connection);
    // Checking first lets this run at every open, since SQLite refuses ADD COLUMN for a column
    // that exists.
    if (!connection.tableColumns(QStringLiteral("audit_log")).contains(QLatin1String(kAuditOrderColumn)))
        connection.executeScript(QStringLiteral("ALTER TABLE audit_log ADD COLUMN %1 INTEGER;").arg(kAuditOrderColumn));
    // Holds only the rows still without a key, so that finding none costs nothing at every open.
    connection.executeScript(
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_audit_unkeyed ON audit_log(id) "
                       "WHERE occurred_instant IS NULL;"));
    const qint64 total = unkeyedAuditRows(connection);
    qint64 done = 0;
    // For example, 50,000 unkeyed rows take three steps of 20,000, 20,000 and 10,000, reporting
    // 0.4, 0.8 and 1.0.
    while (done < total) {
        // Each step takes the lowest ids still NULL; keyed rows drop out of the filter, so no
        // offset is needed. The CAST hands a time stored in another type to auditOrderKey as text.
        const QList<Row> rows =
            connection.query(QStringLiteral("SELECT id, CAST(occurred_at AS TEXT) AS occurred_at FROM audit_log "
                                            "WHERE occurred_instant IS NULL ORDER BY id LIMIT ?"),
                             {kAuditRowsPerKeyStep});
        // Stops early if fewer unkeyed rows remain than were counted.
        if (rows.isEmpty())
            break;
        for (const Row& row : rows) {
            connection.execute(QStringLiteral("UPDATE audit_log SET occurred_instant = ? WHERE id = ?"),
                               {auditOrderKey(row.optionalText(QStringLiteral("occurred_at")).value_or(QString())),
                                row.integer(QStringLiteral("id"))});
        }
        done += rows.size();
        if (filled)
            filled(double(std::min(done, total)) / double(total));
    }
    transaction.commit();
}

}  // namespace tessaly
