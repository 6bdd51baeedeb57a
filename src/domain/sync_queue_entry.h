#pragma once

#include "core/timestamp.h"

#include <QString>

#include <optional>

namespace tessaly {

class Row;

// One change waiting for the central server, as the sync-queue view lists it: an outbox row, a book closing
// awaiting upload, or another waiting change that the view adds itself.
struct SyncQueueEntry {
    QString transactionId;
    QString endpoint;
    qint64 attempts = 0;
    Timestamp createdAt;
    std::optional<QString> lastError;

    // Reads a `sync_queue` row. `transaction_id` is required; a missing `endpoint` is the sale upload path, missing
    // `attempts` 0, a missing or unreadable `created_at` the epoch. A value of the wrong kind is a TypeError.
    static SyncQueueEntry fromMap(const Row& row);

    // The last send failed: an error text that is not blank.
    bool failed() const;

    friend bool operator==(const SyncQueueEntry&, const SyncQueueEntry&) = default;
};

}  // namespace tessaly
