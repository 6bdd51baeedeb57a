/*
 * Builds an AuditEntry from one database row. The id, the time and the six descriptive columns are
 * read through the row's own accessors, while the remote id, the before and after values and the
 * reason go through textOr.
 */
#include "domain/audit_entry.h"

#include "domain/row_fields.h"

namespace tessaly {

AuditEntry AuditEntry::fromMap(const Row& row)
{
    AuditEntry entry;
    entry.id = row.integer(QStringLiteral("id"));
    // A malformed time throws out of fromMap, so no entry is built.
    entry.occurredAt = parseIso(row.text(QStringLiteral("occurred_at")));
    entry.actorId = row.text(QStringLiteral("actor_id"));
    entry.branchId = row.text(QStringLiteral("branch_id"));
    entry.action = row.text(QStringLiteral("action"));
    entry.entityType = row.text(QStringLiteral("entity_type"));
    entry.entityId = row.text(QStringLiteral("entity_id"));
    entry.description = row.text(QStringLiteral("description"));
    entry.remoteId = textOr(row, QStringLiteral("remote_id"));
    entry.beforeValue = textOr(row, QStringLiteral("before_value"));
    entry.afterValue = textOr(row, QStringLiteral("after_value"));
    entry.reason = textOr(row, QStringLiteral("reason"));
    return entry;
}

}  // namespace tessaly
