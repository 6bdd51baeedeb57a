#pragma once

#include "core/timestamp.h"

#include <QString>

#include <optional>

namespace tessaly {

// How the changes waiting for the central server stand, for the status bar and the notices.
struct SyncQueueHealth {
    // Pending outbox rows + pending closings + 1 while a photo sync error is recorded.
    qint64 pending = 0;
    // Of those, the ones whose last send failed (outbox rows and closings with an error text, the photo error).
    qint64 failed = 0;
    qint64 pendingClosings = 0;
    // The error of the failed pending row with the most attempts (newest among equals), else the photo error.
    std::optional<QString> lastError;
    // When that row was written; none when it does not parse or when no row has failed.
    std::optional<Timestamp> lastErrorAt;

    friend bool operator==(const SyncQueueHealth&, const SyncQueueHealth&) = default;
};

}  // namespace tessaly
