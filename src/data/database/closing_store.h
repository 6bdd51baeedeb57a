#pragma once

#include "core/json.h"
#include "core/row.h"
#include "domain/sync_queue_entry.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace tessaly {

class LocalDatabase;

// Book closings made on the terminal while the server cannot take them (`closings`). They wait for upload outside
// the outbox: the financial page sends them itself and records the answer here.
//
// Periods are half-open: the start is the first day, the end the day after the last.
class ClosingStore {
public:
    explicit ClosingStore(LocalDatabase& database);

    // Stores the closing row (column → value) unless the branch already has a closing of the same period type and
    // start, with its audit entry; true when it was stored.
    QCoro::Task<bool> createLocalClosing(Row closing);
    // Per product sold in the period (sales not voided): name (the product id when the product is gone), qty,
    // subtotal and hpp of the quantities left after returns, a missing cost counting as 0; largest subtotal first.
    QCoro::Task<QList<Row>> localClosingItemRows(QString branchId, QString end, QString start);
    // True when a sale of the period has no line, or a line with quantity left has no cost at sale.
    QCoro::Task<bool> localClosingHasMissingCost(QString branchId, QString end, QString start);

    // The server took the closing: its id and document number, and the figures its snapshot (an object, or null)
    // holds as numbers; the terminal's figures stay where the snapshot has none. Clears the sync error.
    QCoro::Task<> markClosingSynced(QString closingId, QString documentNumber, QString serverId, Json snapshot);
    QCoro::Task<> markClosingSyncError(QString closingId, QString error);
    // The branch's closings, newest first, with every column but the snapshot (which the report and the receipt
    // read for one closing when they open it).
    QCoro::Task<QList<Row>> branchClosings(QString branchId);
    // The pending closings, oldest first, as the sync-queue view lists them.
    QCoro::Task<QList<SyncQueueEntry>> pendingClosingSyncEntries();

private:
    LocalDatabase& m_database;
};

}  // namespace tessaly
