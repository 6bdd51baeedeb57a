/*
 * Builds a SyncQueueEntry from a `sync_queue` row with defaults for missing members, and tells
 * whether the entry's last send failed.
 */
#include "domain/sync_queue_entry.h"

#include "core/row.h"

namespace tessaly {

SyncQueueEntry SyncQueueEntry::fromMap(const Row& row)
{
    const std::optional<QString> createdAt = row.optionalText(QStringLiteral("created_at"));
    // An unparsable `created_at` is not an error: like a missing one, it becomes a default
    // Timestamp.
    const std::optional<Timestamp> parsedCreatedAt = createdAt ? tryParseIso(*createdAt) : std::nullopt;
    return {
        .transactionId = row.text(QStringLiteral("transaction_id")),
        .endpoint = row.optionalText(QStringLiteral("endpoint")).value_or(QStringLiteral("/api/v1/sync/sales")),
        .attempts = row.optionalInteger(QStringLiteral("attempts")).value_or(0),
        .createdAt = parsedCreatedAt.value_or(Timestamp{}),
        .lastError = row.optionalText(QStringLiteral("last_error")),
    };
}

bool SyncQueueEntry::failed() const
{
    // An error text that is only whitespace counts as no failure.
    return lastError && !lastError->trimmed().isEmpty();
}

}  // namespace tessaly
