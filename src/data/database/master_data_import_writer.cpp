/*
 * Batches the writes of one import on prepared statements. The constructor prepares the outbox,
 * branch-stock and audit inserts, while the table upsert is prepared on first use from the first
 * row's columns. Each write binds its values, steps the statement to completion and resets it for
 * the next row. All of them run on the caller's connection, inside the caller's transaction.
 */
#include "data/database/master_data_import_writer.h"

#include "core/clock.h"
#include "core/timestamp.h"
#include "data/database/audit_writer.h"
#include "data/database/master_record_rows.h"
#include "data/database/outbox_writer.h"

#include <QtGlobal>

#include <chrono>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// Steps until step() reports no more results, then resets so the same prepared statement can bind
// the next row's values.
void run(Statement& statement, const QList<SqlValue>& values)
{
    statement.bindAll(values);
    while (statement.step()) {
    }
    statement.reset();
}

}  // namespace

MasterDataImportWriter::MasterDataImportWriter(Connection& connection, const Clock& clock, QString table)
    : m_connection(connection),
      m_clock(clock),
      m_table(std::move(table)),
      m_queue(connection, QStringLiteral("INSERT OR REPLACE INTO sync_queue (transaction_id, payload, endpoint, "
                                         "method, status, attempts, created_at, last_error) "
                                         "VALUES (?, ?, ?, 'POST', 'pending', 0, ?, NULL)")),
      m_stock(connection, QStringLiteral("INSERT OR REPLACE INTO branch_inventory (branch_id, product_id, quantity, "
                                         "updated_at) VALUES (?, ?, ?, ?)")),
      m_audit(connection, QStringLiteral("INSERT INTO audit_log (occurred_at, actor_id, branch_id, action, "
                                         "entity_type, entity_id, description, before_value, after_value, reason, "
                                         "remote_id, synced_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL)"))
{
}

MasterDataImportWriter::~MasterDataImportWriter() = default;

void MasterDataImportWriter::upsertRow(const Row& row)
{
    // The first row fixes the column list and the upsert SQL. Later rows bind their values in that
    // column order, which is asserted in debug builds.
    if (!m_upsert) {
        m_upsertColumns = row.columns();
        m_upsert = std::make_unique<Statement>(m_connection, upsertSql(m_table, m_upsertColumns));
    }
    Q_ASSERT(row.columns() == m_upsertColumns);
    run(*m_upsert, row.values());
}

void MasterDataImportWriter::queueSync(const QString& endpoint, const QString& transactionId, const Json& body)
{
    Q_ASSERT(body.is_object());
    run(m_queue, {transactionId, toJsonText(body), endpoint, createdAt()});
}

const QString& MasterDataImportWriter::createdAt()
{
    const Timestamp now = std::chrono::floor<std::chrono::milliseconds>(m_clock.now());
    // The string is formatted again only when the millisecond changes, e.g. three uploads queued
    // within one millisecond share one created_at. The empty check makes the first call format
    // whatever m_createdAtInstant holds.
    if (m_createdAt.isEmpty() || now != m_createdAtInstant) {
        m_createdAtInstant = now;
        m_createdAt = outboxCreatedAt(now);
    }
    return m_createdAt;
}

void MasterDataImportWriter::setBranchStock(const QString& branchId, const QString& productId, double quantity)
{
    // updated_at takes the local ISO form of the current time, formatted for each call.
    run(m_stock, {branchId, productId, quantity, toIsoLocal(m_clock.now())});
}

void MasterDataImportWriter::writeAudit(const AuditFields& fields)
{
    // A missing remoteId binds SQL NULL, and synced_at is always NULL in the prepared insert.
    const SqlValue remoteId = fields.remoteId ? SqlValue(*fields.remoteId) : SqlValue(nullptr);
    run(m_audit, {fields.occurredAt, fields.actorId, fields.branchId, fields.action, fields.entityType, fields.entityId,
                  fields.description, fields.beforeValue, fields.afterValue, fields.reason, remoteId});
}

}  // namespace tessaly
