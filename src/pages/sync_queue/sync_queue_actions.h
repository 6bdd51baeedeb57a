#pragma once

#include "domain/sync_queue_entry.h"
#include "pages/selling/selling_context.h"

#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

namespace tessaly {

// Sends one outbox row again: clears its error, closes the view (when still open), then the manual sync.
QCoro::Task<> retrySyncEntry(SellingContext context, SyncQueueEntry entry, QPointer<QDialog> view);

// Gives a pending outbox row up after the user confirmed: the row becomes `archived`, the audit entry
// SYNC_QUEUE_ARCHIVE is written, the view closes, the workspace reloads and a notice says so. A row that no longer
// waits is refused with the database's reason, and nothing is recorded.
QCoro::Task<> archiveSyncEntry(SellingContext context, SyncQueueEntry entry, QPointer<QDialog> view);

// Why the entry failed, in plain words and as stored, over the window; returns when closed.
QCoro::Task<> showSyncCause(SellingContext context, SyncQueueEntry entry);

}  // namespace tessaly
