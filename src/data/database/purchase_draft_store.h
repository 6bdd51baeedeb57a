#pragma once

#include "core/json.h"
#include "core/row.h"

#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

class LocalDatabase;

// Local purchase-order drafts and pending purchase receipts: what the purchasing pages keep on this installation
// so that a lost connection neither creates an order twice nor books a delivery twice. Each operation is one
// statement; the payloads are stored as JSON text and never read here.
class PurchaseDraftStore {
public:
    explicit PurchaseDraftStore(LocalDatabase& database);

    // Stores a PENDING draft (created_at = now in UTC). A draft with that id that exists already stays exactly as
    // it is.
    QCoro::Task<> saveLocalPurchaseOrderDraft(QString actorId, QString draftId, Json payload);
    // Every draft, all statuses, newest created_at first.
    QCoro::Task<QList<Row>> localPurchaseOrderDrafts();
    // Replaces the payload of a PENDING draft; any other draft, or none, stays unchanged.
    QCoro::Task<> updateLocalPurchaseOrderDraft(QString draftId, Json payload);
    // A PENDING draft becomes ARCHIVED, in one transaction with its audit entry PURCHASE_ORDER_DRAFT_ARCHIVED (the
    // actor, the branch, reason "Pesanan tidak jadi diajukan"). Any other draft, or none, stays unchanged and gets
    // no entry; false then.
    QCoro::Task<bool> archiveLocalPurchaseOrderDraft(QString draftId, QString actorId, QString branchId);
    // The server holds the order: the draft becomes SENT whatever its status.
    QCoro::Task<> markLocalPurchaseOrderDraftSent(QString draftId);

    // Stores the receipt before its first attempt. Fails with the database's constraint error when the order has a
    // waiting receipt already or the request id is stored; the stored row then stays as it was.
    QCoro::Task<> savePendingPurchaseReceipt(QString orderId, QString requestId, Json payload);
    // Drops the order's receipt only when it carries that request id, so a late answer to an older request cannot
    // remove a newer one.
    QCoro::Task<> clearPendingPurchaseReceipt(QString orderId, QString requestId);
    // The order's waiting receipt (order_id, request_id, payload, created_at), or nothing.
    QCoro::Task<std::optional<Row>> pendingPurchaseReceipt(QString orderId);
    // The ids of the orders with a waiting receipt, in one read.
    QCoro::Task<QSet<QString>> pendingPurchaseReceiptOrderIds();

private:
    LocalDatabase& m_database;
};

}  // namespace tessaly
