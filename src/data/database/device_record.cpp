/*
 * Keeps the device identifier and the linked flag as two rows of the settings table.
 * readDeviceRecord creates the identifier on the first read and returns both values.
 * saveDeviceLink sets the flag. writeDeviceRecord rewrites both on a connection the caller already
 * holds.
 */
#include "data/database/device_record.h"

#include "data/database/local_database.h"

#include <QUuid>

namespace tessaly {

namespace {
const QString kDeviceIdKey = QStringLiteral("device_id");
const QString kDeviceLinkedKey = QStringLiteral("device_linked");
}  // namespace

QCoro::Task<DeviceRecord> readDeviceRecord(LocalDatabase& database)
{
    // One body, so that two first reads at once cannot make two identifiers.
    auto reading = database.run([](Connection& connection) {
        // A fresh UUID is made on every read, but INSERT OR IGNORE stores it only when no
        // device_id row is present, so the first stored identifier stays.
        const QString newId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        connection.execute(QStringLiteral("INSERT OR IGNORE INTO settings (key, value) VALUES (?, ?)"),
                           {kDeviceIdKey, newId});
        const QList<Row> rows = connection.query(QStringLiteral("SELECT key, value FROM settings WHERE key IN (?, ?)"),
                                                 {kDeviceIdKey, kDeviceLinkedKey});
        DeviceRecord record;
        for (const Row& row : rows) {
            // Any row that is not device_id is device_linked; only the exact text "true" counts as
            // linked, and a missing row leaves linked false.
            if (row.text(QStringLiteral("key")) == kDeviceIdKey)
                record.deviceId = row.text(QStringLiteral("value"));
            else
                record.linked = row.text(QStringLiteral("value")) == QLatin1String("true");
        }
        return record;
    });
    co_return co_await std::move(reading);
}

QCoro::Task<> saveDeviceLink(LocalDatabase& database)
{
    auto saving = database.run([](Connection& connection) {
        connection.execute(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES (?, 'true')"),
                           {kDeviceLinkedKey});
    });
    co_await std::move(saving);
}

QStringList deviceRecordKeys()
{
    return {kDeviceIdKey, kDeviceLinkedKey};
}

void writeDeviceRecord(Connection& connection, const DeviceRecord& record)
{
    connection.execute(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)"),
                       {kDeviceIdKey, record.deviceId});
    // An unlinked record deletes the flag row instead of storing "false", which readDeviceRecord
    // reads as not linked.
    if (record.linked)
        connection.execute(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES (?, 'true')"),
                           {kDeviceLinkedKey});
    else
        connection.execute(QStringLiteral("DELETE FROM settings WHERE key = ?"), {kDeviceLinkedKey});
}

}  // namespace tessaly
