#pragma once

#include "core/json.h"
#include "core/timestamp.h"

#include <QString>

namespace tessaly {

class Connection;
class Clock;

// The created_at text of an outbox row: UTC, milliseconds, "Z". Always the same width, so rows written later sort
// after rows written earlier as text; rows written within the same millisecond keep their insertion order.
QString outboxCreatedAt(Timestamp now);

// Queues one outbox row for the change of the caller's open transaction: insert-or-replace by transactionId, so a
// row with the same id, whatever its status, becomes a fresh pending row (attempts 0, no error, created_at = now in
// UTC) holding the newest body. body must be a JSON object; its key order is kept. A database error passes to the
// caller and rolls its whole transaction back, so the change and its outbox row are written together or not at all.
void queueSync(Connection& connection, const Clock& clock, const QString& endpoint, const QString& transactionId,
               const Json& body, const QString& method = QStringLiteral("POST"));

}  // namespace tessaly
