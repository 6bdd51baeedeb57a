/*
 * Builds the sync-queue view's snapshot in two stages. It awaits five database reads in turn:
 * outbox entries, pending closings, unconfirmed voids, the last photo-sync error and the outbox
 * count. If the workspace still exists afterwards, it turns them into rows. Outbox rows count
 * their attempts and closing rows do not. Each void sale and the workspace's audit, photo and
 * draft counters become summary rows stamped with the clock's current time, so the row order is
 * the order of the appends below.
 */
#include "pages/sync_queue/sync_queue_snapshot.h"

#include "core/clock.h"
#include "data/database/closing_store.h"
#include "data/database/outbox_store.h"
#include "data/database/sales_store.h"
#include "data/database/settings_store.h"
#include "workspace/workspace.h"

#include <QPointer>

namespace tessaly {

namespace {

// A line that the window's counters make: no attempts, the time of opening.
SyncQueueRow summaryRow(QString transactionId, QString endpoint, Timestamp now, std::optional<QString> lastError)
{
    // An empty error string is dropped so the line reads as waiting rather than failed; the audit
    // error arrives as a QString converted to an engaged optional even when it is empty, so it is
    // cleared here.
    if (lastError && lastError->isEmpty())
        lastError.reset();
    return {{std::move(transactionId), std::move(endpoint), 0, now, std::move(lastError)}, false};
}

}  // namespace

QCoro::Task<SyncQueueSnapshot> readSyncQueue(Workspace& workspace)
{
    OutboxStore outbox(workspace.database());
    ClosingStore closings(workspace.database());
    SalesStore sales(workspace.database());
    SettingsStore settings(workspace.database());
    // The workspace can be destroyed while the reads are awaited; the QPointer then turns null and
    // the snapshot goes back with voidedSales and pendingCount filled but no rows.
    const QPointer<Workspace> guard(&workspace);

    SyncQueueSnapshot snapshot;
    auto readingOutbox = outbox.pendingSyncEntries();
    const QList<SyncQueueEntry> outboxEntries = co_await std::move(readingOutbox);
    auto readingClosings = closings.pendingClosingSyncEntries();
    const QList<SyncQueueEntry> closingEntries = co_await std::move(readingClosings);
    auto readingVoids = sales.pendingVoidedSales();
    snapshot.voidedSales = co_await std::move(readingVoids);
    auto readingPhotoError = settings.setting(QStringLiteral("last_photo_sync_error"));
    const std::optional<QString> photoError = co_await std::move(readingPhotoError);
    auto counting = outbox.pendingCount();
    snapshot.pendingCount = co_await std::move(counting);
    if (!guard)
        co_return snapshot;

    for (const SyncQueueEntry& entry : outboxEntries)
        snapshot.rows.append({entry, true});
    for (const SyncQueueEntry& entry : closingEntries)
        snapshot.rows.append({entry, false});
    const Timestamp now = workspace.clock().now();
    // Each void gets an endpoint built from the sale id, so that it falls under the void kind: id
    // "S-42" gives "/api/v1/sync/sales/S-42/void".
    for (const Row& sale : snapshot.voidedSales) {
        const QString id = sale.text(QStringLiteral("id"));
        snapshot.rows.append(
            summaryRow(id, QStringLiteral("/api/v1/sync/sales/") + id + QStringLiteral("/void"), now, std::nullopt));
    }
    const WorkspaceData& data = workspace.data();
    // The audit line appears when rows wait or the last audit sync left an error, so a failure
    // still shows even with a count of 0, titled "0 catatan Audit".
    if (data.unsyncedAuditCount > 0 || !data.lastAuditSyncError.isEmpty())
        snapshot.rows.append(summaryRow(QString::number(data.unsyncedAuditCount) + QStringLiteral(" catatan Audit"),
                                        QStringLiteral("/api/v1/audit"), now, data.lastAuditSyncError));
    // value_or covers the case where no photo error setting is stored, which counts the same as an
    // empty one.
    if (data.pendingPhotoCount > 0 || !photoError.value_or(QString()).isEmpty())
        snapshot.rows.append(summaryRow(QString::number(data.pendingPhotoCount) + QStringLiteral(" foto master"),
                                        QStringLiteral("/api/v1/admin/photo-assets"), now, photoError));
    // Drafts carry no error, so their line appears only when the count is above zero.
    if (data.pendingDraftCount > 0)
        snapshot.rows.append(summaryRow(QString::number(data.pendingDraftCount) + QStringLiteral(" draf PO"),
                                        QStringLiteral("/api/v1/purchasing/purchase-orders"), now, std::nullopt));
    co_return snapshot;
}

}  // namespace tessaly
