/*
 * Stores and reads the local audit trail through LocalDatabase::run. It records entries with a
 * fresh UUID as central id and hands the upload queue its pending rows. It also assigns central
 * ids, marks rows synced or refused, caches events pulled from the server, and lists or explains
 * entries. Refusals live in audit_sync_rejections keyed by audit id: a row leaves the pending
 * query while a refusal exists and returns once the refusal is deleted. Listings read rows in the
 * database step, then parse and sort them on the pool in sortedEntries. Entry, sync and refusal
 * times come from the database's clock.
 */
#include "data/database/audit_store.h"

#include "core/app_error.h"
#include "core/async.h"
#include "core/row_json.h"
#include "data/database/audit_order.h"
#include "data/database/audit_writer.h"
#include "data/database/local_database.h"
#include "data/database/remote_audit_time.h"
#include "data/database/sale_line_times.h"
#include "data/database/sqlite/transaction.h"

#include <QUuid>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tessaly {

namespace {

// Newest first, compared as instants (local rows hold local time and server rows UTC), then larger id first.
bool listedBefore(const AuditEntry& a, const AuditEntry& b)
{
    // Ties on time go to the larger id; for example, two entries at the same instant with ids 7
    // and 9 list 9 first.
    return a.occurredAt != b.occurredAt ? a.occurredAt > b.occurredAt : a.id > b.id;
}

// The rows as entries in the trail's order, parsed and sorted on the pool.
QCoro::Task<QList<AuditEntry>> sortedEntries(QList<Row> rows)
{
    // Even the result list is allocated through runOffThread, sized to the row count so the parse
    // can fill it by index.
    auto making = runOffThread([count = rows.size()] { return QList<AuditEntry>(count); });
    QList<AuditEntry> entries = co_await std::move(making);
    // Each worker writes only indices in its own [begin, end) range of this array, so the workers
    // never share an element.
    AuditEntry* entry = entries.data();
    // rows is captured by reference; it stays alive because this coroutine waits for the parsing
    // before going on.
    auto parsing = inParallelSlices(rows.size(), [entry, &rows](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i)
            entry[i] = AuditEntry::fromMap(rows.at(i));
    });
    co_await std::move(parsing);
    auto sorting = runOffThread([&entries, &rows] {
        std::sort(entries.begin(), entries.end(), listedBefore);
        // The rows are released inside the pool task too, so freeing a large list also happens off
        // the caller's thread.
        rows = {};
    });
    co_await std::move(sorting);
    co_return entries;
}

QString newRemoteId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A field of a server event as stored: missing or null as empty text, a text as it is, anything else in its JSON
// form.
QString eventText(const Json& event, const char* key)
{
    const auto found = event.find(key);
    if (found == event.end() || found->is_null())
        return {};
    // For example, the number 42 becomes the text 42, and an object becomes its compact JSON text.
    return found->is_string() ? fromStdString(found->get<std::string>()) : fromStdString(found->dump());
}

Json rowsToJson(const QList<Row>& rows)
{
    Json list = Json::array();
    for (const Row& row : rows)
        list.push_back(rowToJson(row));
    return list;
}

// The first row of a query as JSON, with its lines under "items"; null when there is no row.
Json recordWithItems(Connection& connection, const QString& recordSql, const QString& itemsSql, const QString& id)
{
    const QList<Row> rows = connection.query(recordSql, {id});
    if (rows.isEmpty())
        return nullptr;
    Json record = rowToJson(rows.first());
    record["items"] = rowsToJson(connection.query(itemsSql, {id}));
    return record;
}

Json idAndName(Connection& connection, const QString& table, const QString& id)
{
    // The table name is spliced into the SQL text; the only callers pass the fixed names
    // customers, suppliers and products.
    const QList<Row> rows =
        connection.query(QStringLiteral("SELECT id, name FROM %1 WHERE id = ? LIMIT 1").arg(table), {id});
    return rows.isEmpty() ? Json(nullptr) : rowToJson(rows.first());
}

}  // namespace

AuditStore::AuditStore(LocalDatabase& database) : m_database(database) {}

QCoro::Task<> AuditStore::recordAudit(QString action, QString actorId, QString branchId, QString description,
                                      QString entityId, QString entityType, QString afterValue, QString beforeValue,
                                      QString reason)
{
    // The time is read from the database's clock as local ISO text before the write step is
    // queued.
    AuditFields fields{.occurredAt = toIsoLocal(m_database.clock().now()),
                       .actorId = actorId,
                       .branchId = branchId,
                       .action = action,
                       .entityType = entityType,
                       .entityId = entityId,
                       .description = description,
                       .beforeValue = beforeValue,
                       .afterValue = afterValue,
                       .reason = reason,
                       .remoteId = newRemoteId()};
    auto running = m_database.run([fields](Connection& connection) { writeAudit(connection, fields); });
    co_await std::move(running);
}

QCoro::Task<QList<Row>> AuditStore::pendingAuditEvents()
{
    auto running = m_database.run([](Connection& connection) {
        // NOT EXISTS leaves out refused rows; ordering by id with LIMIT hands out at most
        // kUploadBatchSize of the oldest rows.
        return connection.query(QStringLiteral("SELECT a.* FROM audit_log a WHERE a.synced_at IS NULL AND NOT EXISTS "
                                               "(SELECT 1 FROM audit_sync_rejections r WHERE r.audit_id = a.id) "
                                               "ORDER BY a.id LIMIT ?"),
                                {qint64(kUploadBatchSize)});
    });
    co_return co_await std::move(running);
}

QCoro::Task<QString> AuditStore::ensureAuditRemoteId(qint64 auditId)
{
    auto running = m_database.run([auditId](Connection& connection) {
        const QString select = QStringLiteral("SELECT remote_id FROM audit_log WHERE id = ? LIMIT 1");
        const QList<Row> rows = connection.query(select, {auditId});
        // An unknown row is an error rather than a reason to create an id.
        if (rows.isEmpty())
            throw StateError(QStringLiteral("Catatan Audit tidak ditemukan"));
        const QString stored = rows.first().optionalText(QStringLiteral("remote_id")).value_or(QString());
        if (!stored.isEmpty())
            return stored;
        // Only a row still without an id is touched: an id stored meanwhile is never replaced.
        connection.execute(QStringLiteral("UPDATE audit_log SET remote_id = ? "
                                          "WHERE id = ? AND (remote_id IS NULL OR remote_id = '')"),
                           {newRemoteId(), auditId});
        // The row is read again rather than using the generated value, because the guarded update
        // may have matched no row.
        const QList<Row> again = connection.query(select, {auditId});
        const QString created =
            again.isEmpty() ? QString() : again.first().optionalText(QStringLiteral("remote_id")).value_or(QString());
        if (created.isEmpty())
            throw StateError(QStringLiteral("ID Audit tidak dapat disimpan"));
        return created;
    });
    co_return co_await std::move(running);
}

QCoro::Task<> AuditStore::markAuditEventSynced(qint64 auditId, QString remoteId)
{
    // Sync and refusal times are UTC text, while recordAudit stores entry times as local text.
    const QString syncedAt = toIsoUtc(m_database.clock().now());
    auto running = m_database.run([auditId, remoteId, syncedAt](Connection& connection) {
        // remote_id is written together with synced_at, so the row ends up holding the id passed
        // in for the accepted upload.
        connection.execute(QStringLiteral("UPDATE audit_log SET remote_id = ?, synced_at = ? WHERE id = ?"),
                           {remoteId, syncedAt, auditId});
    });
    co_await std::move(running);
}

QCoro::Task<> AuditStore::rejectAuditEvent(qint64 auditId, QString reason)
{
    const QString rejectedAt = toIsoUtc(m_database.clock().now());
    auto running = m_database.run([auditId, reason, rejectedAt](Connection& connection) {
        // OR REPLACE makes an insert that conflicts with an existing row's unique key overwrite
        // that row's reason and time instead of failing.
        connection.execute(QStringLiteral("INSERT OR REPLACE INTO audit_sync_rejections (audit_id, reason, "
                                          "rejected_at) VALUES (?, ?, ?)"),
                           {auditId, reason, rejectedAt});
    });
    co_await std::move(running);
}

QCoro::Task<QList<Row>> AuditStore::rejectedAuditEvents()
{
    auto running = m_database.run([](Connection& connection) {
        return connection.query(
            QStringLiteral("SELECT a.*, r.reason AS sync_rejection, r.rejected_at "
                           "FROM audit_log a JOIN audit_sync_rejections r ON r.audit_id = a.id "
                           "ORDER BY a.id"));
    });
    co_return co_await std::move(running);
}

QCoro::Task<> AuditStore::retryRejectedAuditEvent(qint64 auditId)
{
    auto running = m_database.run([auditId](Connection& connection) {
        // Deleting the refusal is enough; pendingAuditEvents picks the row again while its
        // synced_at is still NULL.
        connection.execute(QStringLiteral("DELETE FROM audit_sync_rejections WHERE audit_id = ?"), {auditId});
    });
    co_await std::move(running);
}

QCoro::Task<> AuditStore::cacheRemoteAuditEvents(Json events)
{
    const QString syncedAt = toIsoUtc(m_database.clock().now());
    auto running = m_database.run([events = std::move(events), syncedAt](Connection& connection) {
        // The order of these names must match the last nine columns of the INSERT below.
        static const char* const kTextColumns[] = {"actor_id",     "branch_id",   "action",
                                                   "entity_type",  "entity_id",   "description",
                                                   "before_value", "after_value", "reason"};
        // All events are committed together; a throw from remoteAuditOccurredAt for any one event
        // skips commit().
        Transaction transaction(connection);
        for (const Json& event : events) {
            const QString remoteId = eventText(event, "id");
            // Events with no usable id are skipped without failing the batch.
            if (remoteId.isEmpty())
                continue;
            const auto occurredAt = event.find("occurred_at");
            const QString storedTime = remoteAuditOccurredAt(occurredAt == event.end() ? Json() : *occurredAt);
            // occurred_instant is filled at insert, so these rows never wait for keepAuditOrder's
            // filling.
            QList<SqlValue> values = {remoteId, syncedAt, storedTime, auditOrderKey(storedTime)};
            for (const char* column : kTextColumns)
                values.append(eventText(event, column));
            // OR IGNORE lets an insert that conflicts with an existing row leave that row
            // untouched instead of failing the batch.
            connection.execute(
                QStringLiteral("INSERT OR IGNORE INTO audit_log (remote_id, synced_at, occurred_at, "
                               "occurred_instant, actor_id, branch_id, action, entity_type, entity_id, description, "
                               "before_value, after_value, reason) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                values);
        }
        transaction.commit();
    });
    co_await std::move(running);
}

QCoro::Task<QList<AuditEntry>> AuditStore::auditEntries(QString action, QString actorId)
{
    auto running = m_database.run([action, actorId](Connection& connection) {
        // Conditions are added only for non-empty filters and bound as parameters; with both
        // filters empty the whole trail is read.
        QStringList conditions;
        QList<SqlValue> arguments;
        if (!actorId.isEmpty()) {
            conditions.append(QStringLiteral("actor_id = ?"));
            arguments.append(actorId);
        }
        if (!action.isEmpty()) {
            conditions.append(QStringLiteral("action = ?"));
            arguments.append(action);
        }
        QString sql = QStringLiteral("SELECT * FROM audit_log");
        if (!conditions.isEmpty())
            sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
        // No ORDER BY is used, since sortedEntries puts the rows in the trail's order.
        return connection.query(sql, arguments);
    });
    QList<Row> rows = co_await std::move(running);
    auto sorting = sortedEntries(std::move(rows));
    co_return co_await std::move(sorting);
}

QCoro::Task<Json> AuditStore::auditBusinessContext(AuditEntry entry)
{
    // The type is compared upper-cased, so sale and Sale select the same branch.
    const QString type = entry.entityType.toUpper();
    const QString id = entry.entityId;
    auto running = m_database.run([type, id](Connection& connection) -> Json {
        // The LEFT JOIN keeps lines whose product no longer exists, naming them by product_id and
        // giving an empty unit.
        if (type == QLatin1String("SALE")) {
            return recordWithItems(
                connection,
                QStringLiteral("SELECT s.*, c.name AS customer_name FROM sales_history s "
                               "LEFT JOIN customers c ON c.id = s.customer_id WHERE s.id = ? LIMIT 1"),
                QStringLiteral("SELECT %1, COALESCE(p.name, i.product_id) AS name, COALESCE(p.unit, '') AS unit "
                               "FROM sale_items i LEFT JOIN products p ON p.id = i.product_id WHERE i.sale_id = ?")
                    .arg(kSaleLineColumns),
                id);
        }
        if (type == QLatin1String("PURCHASE")) {
            return recordWithItems(
                connection,
                QStringLiteral("SELECT p.*, s.name AS supplier_name FROM purchases p "
                               "LEFT JOIN suppliers s ON s.id = p.supplier_id WHERE p.id = ? LIMIT 1"),
                QStringLiteral("SELECT i.*, COALESCE(p.name, i.product_id) AS name FROM purchase_items i "
                               "LEFT JOIN products p ON p.id = i.product_id WHERE i.purchase_id = ?"),
                id);
        }
        if (type == QLatin1String("CUSTOMER"))
            return idAndName(connection, QStringLiteral("customers"), id);
        if (type == QLatin1String("SUPPLIER"))
            return idAndName(connection, QStringLiteral("suppliers"), id);
        if (type == QLatin1String("PRODUCT"))
            return idAndName(connection, QStringLiteral("products"), id);
        // Any other type, including an empty one, yields JSON null.
        return nullptr;
    });
    co_return co_await std::move(running);
}

}  // namespace tessaly
