#pragma once

#include "core/row.h"
#include "data/database/sqlite/connection.h"
#include "data/database/sqlite/sql_identifier.h"

#include <QList>
#include <QString>

namespace tessaly {

// Row reads and writes that the master-data stores share. The writes run inside the caller's transaction.

// The rows of the table with active = 1 as records, by name in the database's plain text order.
template <typename Record>
QList<Record> activeRecords(Connection& connection, const QString& table)
{
    QList<Record> records;
    for (const Row& row : connection.query(
             QStringLiteral("SELECT * FROM %1 WHERE active = 1 ORDER BY name").arg(quoteIdentifier(table))))
        records.append(Record::fromMap(row));
    return records;
}

// Writes a record's row form into its table, replacing the stored row with the same key. Unlike INSERT OR REPLACE,
// a clash on another unique index (a product's barcode) fails with the constraint error instead of silently
// deleting the other row.
void upsertRow(Connection& connection, const QString& table, const Row& row,
               const QString& keyColumn = QStringLiteral("id"));

// Records an archive that the central server has accepted: active = 0 on the row (an unknown id changes nothing)
// and its MASTER-<kind>-<id> and DELETE-<kind>-<id> outbox rows removed, the pending ones only or all of them, so
// that no waiting upload brings the record back.
enum class DroppedUploads { PendingOnly, All };
void archiveMasterRecord(Connection& connection, const QString& table, const QString& kind, const QString& id,
                         DroppedUploads dropped);

}  // namespace tessaly
