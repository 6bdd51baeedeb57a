#pragma once

#include "core/row.h"
#include "core/timestamp.h"

#include <QString>

namespace tessaly {

// One row of the local audit log, as the audit trail reads it.
struct AuditEntry {
    qint64 id = 0;  // local row number
    Timestamp occurredAt;
    QString actorId;
    QString branchId;
    QString action;  // upper-case code such as "SALE"
    QString entityType;
    QString entityId;
    QString description;
    QString remoteId;  // the central id; empty until one is assigned
    QString beforeValue;
    QString afterValue;
    QString reason;

    // A time without a zone is local time; a malformed time is a FormatError, a value of the wrong kind a TypeError.
    static AuditEntry fromMap(const Row& row);

    friend bool operator==(const AuditEntry&, const AuditEntry&) = default;
};

}  // namespace tessaly
