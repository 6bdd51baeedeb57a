/*
 * Generic writes for master records. One is an upsert whose SQL is built from the row's own
 * columns. The other archives a record by deactivating it and removing its queued MASTER- and
 * DELETE- uploads.
 */
#include "data/database/master_record_rows.h"

#include <QStringList>

namespace tessaly {

void upsertRow(Connection& connection, const QString& table, const Row& row, const QString& keyColumn)
{
    QStringList columns;
    QStringList placeholders;
    QStringList updates;
    for (const QString& column : row.columns()) {
        const QString quoted = quoteIdentifier(column);
        columns.append(quoted);
        placeholders.append(QStringLiteral("?"));
        if (column != keyColumn)
            updates.append(QStringLiteral("%1 = excluded.%1").arg(quoted));
    }
    // If the key is the only column, a conflict leaves the stored row as it is. With columns id
    // and name and key id, it gives ON CONFLICT(id) DO UPDATE SET name = excluded.name (names as
    // quoteIdentifier renders them).
    const QString onConflict = updates.isEmpty() ? QStringLiteral("NOTHING")
                                                 : QStringLiteral("UPDATE SET ") + updates.join(QStringLiteral(", "));
    connection.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT(%4) DO %5")
                           .arg(quoteIdentifier(table), columns.join(QStringLiteral(", ")),
                                placeholders.join(QStringLiteral(", ")), quoteIdentifier(keyColumn), onConflict),
                       row.values());
}

void archiveMasterRecord(Connection& connection, const QString& table, const QString& kind, const QString& id,
                         DroppedUploads dropped)
{
    connection.execute(QStringLiteral("UPDATE %1 SET active = 0 WHERE id = ?").arg(quoteIdentifier(table)), {id});
    // PendingOnly removes only uploads still pending; otherwise both uploads of the record are
    // deleted whatever their status. The record itself is only set inactive, never deleted.
    const QString statusCondition =
        dropped == DroppedUploads::PendingOnly ? QStringLiteral(" AND status = 'pending'") : QString();
    connection.execute(QStringLiteral("DELETE FROM sync_queue WHERE transaction_id IN (?, ?)") + statusCondition,
                       {QStringLiteral("MASTER-%1-%2").arg(kind, id), QStringLiteral("DELETE-%1-%2").arg(kind, id)});
}

}  // namespace tessaly
