#pragma once

#include "core/json.h"
#include "core/row.h"
#include "data/database/sync_queue_health.h"
#include "domain/sync_queue_entry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

class LocalDatabase;

// The outbox (`sync_queue`): the requests that the central server must still receive, their bookkeeping for the
// push, and the counts that the main window shows. Rows inside another operation's transaction are queued with
// queueSync (outbox_writer.h).
class OutboxStore {
public:
    // Rows in one push batch, and rows the sync-queue view lists.
    static constexpr int kBatchSize = 50;
    static constexpr int kViewSize = 20;

    explicit OutboxStore(LocalDatabase& database);

    // A write that could not reach the server, queued on its own under a new UUID.
    QCoro::Task<> queueOfflineOperation(QString endpoint, Json body, QString method = QStringLiteral("POST"));

    // The next push batch: the oldest pending rows that are not parked, by created_at, then insertion order.
    QCoro::Task<QList<Row>> pending();
    // The server accepted the row: marks it synced, and the local record it carried with it.
    QCoro::Task<> markSynced(QString transactionId);
    // A send failed: attempts + 1 and the error's text form (errorText()); the status stays.
    QCoro::Task<> markFailed(QString transactionId, QString error);

    // Changes still waiting: pending rows + pending closings + 1 while a photo sync error is recorded.
    QCoro::Task<qint64> pendingCount();
    QCoro::Task<SyncQueueHealth> syncQueueHealth();
    // The oldest pending rows, parked ones included, for the sync-queue view.
    QCoro::Task<QList<SyncQueueEntry>> pendingSyncEntries();
    QCoro::Task<std::optional<QString>> latestPendingError();

    // Clears the error of a pending row (un-parking it), or of every pending row.
    QCoro::Task<> prepareRetry(QString transactionId);
    QCoro::Task<> prepareRetryAll();
    // Gives a pending row up. A row that is no longer pending (sent meanwhile, or gone) is a StateError: the
    // caller must not report an archive that did not happen.
    QCoro::Task<> archiveSyncEntry(QString transactionId);

    // The transaction ids of the pending shift openings ("SHIFT-OPEN-" + id) and closings ("SHIFT-CLOSE-" + id).
    QCoro::Task<QStringList> pendingShiftTransactionIds();

    // Customer, supplier and user photos picked locally that still wait for upload.
    QCoro::Task<qint64> pendingPartyPhotoCount();
    // Audit rows not yet uploaded.
    QCoro::Task<qint64> pendingAuditCount();
    QCoro::Task<qint64> pendingPurchaseOrderDraftCount();

private:
    LocalDatabase& m_database;
};

}  // namespace tessaly
