/*
 * Inserts one audit_log row from AuditFields on the caller's connection. The row's synced_at is
 * left NULL, and occurred_instant is derived from occurredAt through auditOrderKey; the trail
 * pages sort by that column.
 */
#include "data/database/audit_writer.h"

#include "data/database/audit_order.h"
#include "data/database/sqlite/connection.h"

namespace tessaly {

void writeAudit(Connection& connection, const AuditFields& fields)
{
    // An absent remoteId is stored as SQL NULL rather than as empty text.
    const SqlValue remoteId = fields.remoteId ? SqlValue(*fields.remoteId) : SqlValue(nullptr);
    connection.execute(QStringLiteral("INSERT INTO audit_log (occurred_at, actor_id, branch_id, action, entity_type, "
                                      "entity_id, description, before_value, after_value, reason, remote_id, "
                                      "synced_at, occurred_instant) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?)"),
                       {fields.occurredAt, fields.actorId, fields.branchId, fields.action, fields.entityType,
                        fields.entityId, fields.description, fields.beforeValue, fields.afterValue, fields.reason,
                        remoteId, auditOrderKey(fields.occurredAt)});
}

}  // namespace tessaly
