/*
 * Builds the sync_queue outbox rows. Each queued upload is written through the caller's connection
 * with a pending status and a millisecond UTC stamp from the given clock, so it joins whatever
 * transaction the caller holds open.
 */
#include "data/database/outbox_writer.h"

#include "core/clock.h"
#include "data/database/sqlite/connection.h"

#include <QtGlobal>

#include <nlohmann/json.hpp>

namespace tessaly {

QString outboxCreatedAt(Timestamp now)
{
    return toIsoUtc(std::chrono::floor<std::chrono::milliseconds>(now));
}

void queueSync(Connection& connection, const Clock& clock, const QString& endpoint, const QString& transactionId,
               const Json& body, const QString& method)
{
    // Checked only in debug builds; a release build queues a non-object body as it is.
    Q_ASSERT(body.is_object());
    connection.execute(QStringLiteral("INSERT OR REPLACE INTO sync_queue "
                                      "(transaction_id, payload, endpoint, method, status, attempts, created_at, "
                                      "last_error) VALUES (?, ?, ?, ?, 'pending', 0, ?, NULL)"),
                       {transactionId, toJsonText(body), endpoint, method, outboxCreatedAt(clock.now())});
}

}  // namespace tessaly
