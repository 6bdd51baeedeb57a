#pragma once

#include "core/row.h"
#include "pages/sync_queue/sync_queue_rows.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace tessaly {

class Workspace;

// What the sync-queue view shows, read when it opens.
struct SyncQueueSnapshot {
    // The 20 oldest pending outbox rows, the pending closings (oldest first), the voids the server has not
    // confirmed (newest first), then one line each for waiting audit rows, photos and purchase-order drafts.
    QList<SyncQueueRow> rows;
    // The sales behind the void lines, as read, so that completing a void works on the sale the line showed.
    QList<Row> voidedSales;
    // Everything still waiting, as the status bar counts it.
    qint64 pendingCount = 0;
};

// Reads the snapshot. Lines that the window's own counters make (audit, photos, drafts) carry the clock's time.
QCoro::Task<SyncQueueSnapshot> readSyncQueue(Workspace& workspace);

}  // namespace tessaly
