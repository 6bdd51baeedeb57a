#pragma once

#include <QString>

#include <optional>

namespace tessaly {

class Connection;

// The columns of one audit_log row as its writer gives them.
struct AuditFields {
    // ISO-8601 text: local time without a zone (toIsoLocal) or UTC with "Z" (toIsoUtc), as the writer states.
    QString occurredAt;
    QString actorId;
    QString branchId;
    QString action;
    QString entityType;
    QString entityId;
    QString description;
    QString beforeValue = {};
    QString afterValue = {};
    QString reason = {};
    // The central event id. Writers inside a multi-table transaction leave it empty: the row gets its id when it
    // is first uploaded.
    std::optional<QString> remoteId = std::nullopt;
};

// Inserts one audit_log row (synced_at NULL) on the connection. Runs inside the caller's transaction when the
// caller holds one; a database error passes to the caller and so rolls that transaction back.
void writeAudit(Connection& connection, const AuditFields& fields);

}  // namespace tessaly
