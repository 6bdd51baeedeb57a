#pragma once

#include "domain/sync_queue_entry.h"

#include <QString>

namespace tessaly {

// What a line of the sync-queue view carries, decided by its endpoint.
enum class SyncQueueKind {
    Void,
    Closing,
    PurchaseOrderDraft,
    CashDrawer,
    CashTransaction,
    PricingRule,
    Audit,
    Photo,
    Sale,
    BranchStock,
    Shift,
    CardFee,
    Expense,
    Budget,
    Purchase,
    PurchaseReturn,
    StockCount,
    MasterData,
};

// The first matching rule wins: voids, closings, purchase-order drafts, cash drawers, cash transactions, price
// rules, the audit trail, photos, anything of sales, anything of inventory, then the finance, purchasing and
// operations uploads that have their own kind; everything else is master data.
SyncQueueKind syncQueueKind(const QString& endpoint);

// The kind's label. The older kinds are Indonesian in both languages; the shift, card-fee, expense, budget,
// purchase, purchase-return and stock-count kinds follow the interface language.
QString syncQueueKindLabel(SyncQueueKind kind);

// One line of the view: an entry with where it came from.
struct SyncQueueRow {
    SyncQueueEntry entry;
    // Only outbox rows count their sends; closings and the summary lines always carry 0 attempts.
    bool attemptsCounted = false;

    SyncQueueKind kind() const { return syncQueueKind(entry.endpoint); }
    // The kind's label, " · " and the transaction id, ids over 12 characters cut to 8 and "…".
    QString title() const;
    // What waits or what went wrong, in Indonesian.
    QString subtitle() const;

    // A closing has the one button "Verifikasi tutup buku" instead of the menu.
    bool verifiesClosing() const { return kind() == SyncQueueKind::Closing; }
    // The menu's retry item: "Selesaikan batal" for a void, else "Coba Lagi".
    QString retryLabel() const;
    // Audit rows say in the menu that they cannot be archived.
    bool showsAuditLock() const { return kind() == SyncQueueKind::Audit; }
    // Only a failed entry that the server may do without: never a void, audit, photo or purchase-order draft.
    bool offersArchive() const;
};

}  // namespace tessaly
