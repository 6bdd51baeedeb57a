/*
 * Keeps two local purchasing tables: purchase order drafts, which move from PENDING to SENT or
 * ARCHIVED, and pending purchase receipts keyed by order and request id. Every method hands its
 * SQL to LocalDatabase::run and awaits it. Timestamps are taken from the database's clock on the
 * calling side before the run, so each lambda captures only plain values. Only the archive writes
 * more than one statement, so only it runs in a Transaction together with its audit row.
 */
#include "data/database/purchase_draft_store.h"

#include "core/clock.h"
#include "core/timestamp.h"
#include "data/database/audit_writer.h"
#include "data/database/local_database.h"
#include "data/database/sqlite/transaction.h"

#include <nlohmann/json.hpp>

namespace tessaly {

PurchaseDraftStore::PurchaseDraftStore(LocalDatabase& database) : m_database(database) {}

QCoro::Task<> PurchaseDraftStore::saveLocalPurchaseOrderDraft(QString actorId, QString draftId, Json payload)
{
    // Drafts are stamped in UTC, unlike the audit time of an archive, which is local.
    const QString createdAt = toIsoUtc(m_database.clock().now());
    auto saving = m_database.run([actorId, draftId, text = toJsonText(payload), createdAt](Connection& connection) {
        // INSERT OR IGNORE means that saving an id that already exists leaves the stored payload,
        // status and time unchanged and reports nothing. Changes go through
        // updateLocalPurchaseOrderDraft.
        connection.execute(QStringLiteral("INSERT OR IGNORE INTO local_purchase_order_drafts "
                                          "(id, payload, status, created_at, actor_id) "
                                          "VALUES (?, ?, 'PENDING', ?, ?)"),
                           {draftId, text, createdAt, actorId});
    });
    co_await std::move(saving);
}

QCoro::Task<QList<Row>> PurchaseDraftStore::localPurchaseOrderDrafts()
{
    auto reading = m_database.run([](Connection& connection) {
        // Newest first, by the created_at text.
        return connection.query(QStringLiteral("SELECT * FROM local_purchase_order_drafts ORDER BY created_at DESC"));
    });
    co_return co_await std::move(reading);
}

QCoro::Task<> PurchaseDraftStore::updateLocalPurchaseOrderDraft(QString draftId, Json payload)
{
    auto updating = m_database.run([draftId, text = toJsonText(payload)](Connection& connection) {
        // Only PENDING drafts change; a SENT, ARCHIVED or unknown id is left alone without any
        // error.
        connection.execute(QStringLiteral("UPDATE local_purchase_order_drafts SET payload = ? "
                                          "WHERE id = ? AND status = 'PENDING'"),
                           {text, draftId});
    });
    co_await std::move(updating);
}

QCoro::Task<bool> PurchaseDraftStore::archiveLocalPurchaseOrderDraft(QString draftId, QString actorId, QString branchId)
{
    const QString now = toIsoLocal(m_database.clock().now());
    auto archiving = m_database.run([draftId, actorId, branchId, now](Connection& connection) {
        Transaction transaction(connection);
        // The status condition lets the archive happen once: a second call, or a call on a sent
        // draft, updates no row.
        const int archived = connection.execute(QStringLiteral("UPDATE local_purchase_order_drafts SET status = "
                                                               "'ARCHIVED' WHERE id = ? AND status = 'PENDING'"),
                                                {draftId});
        // Returning before commit means no audit row is written, and the caller gets false.
        if (archived == 0)
            return false;
        writeAudit(connection, {.occurredAt = now,
                                .actorId = actorId,
                                .branchId = branchId,
                                .action = QStringLiteral("PURCHASE_ORDER_DRAFT_ARCHIVED"),
                                .entityType = QStringLiteral("PURCHASE_ORDER"),
                                .entityId = draftId,
                                .description = QStringLiteral("Draf PO lokal diarsipkan tanpa dikirim"),
                                .reason = QStringLiteral("Pesanan tidak jadi diajukan")});
        transaction.commit();
        return true;
    });
    co_return co_await std::move(archiving);
}

QCoro::Task<> PurchaseDraftStore::markLocalPurchaseOrderDraftSent(QString draftId)
{
    auto marking = m_database.run([draftId](Connection& connection) {
        // There is no status check here, so any draft, an archived one included, becomes SENT.
        connection.execute(QStringLiteral("UPDATE local_purchase_order_drafts SET status = 'SENT' WHERE id = ?"),
                           {draftId});
    });
    co_await std::move(marking);
}

QCoro::Task<> PurchaseDraftStore::savePendingPurchaseReceipt(QString orderId, QString requestId, Json payload)
{
    const QString createdAt = toIsoUtc(m_database.clock().now());
    auto saving = m_database.run([orderId, requestId, text = toJsonText(payload), createdAt](Connection& connection) {
        connection.execute(QStringLiteral("INSERT INTO pending_purchase_receipts "
                                          "(order_id, request_id, payload, created_at) VALUES (?, ?, ?, ?)"),
                           {orderId, requestId, text, createdAt});
    });
    co_await std::move(saving);
}

QCoro::Task<> PurchaseDraftStore::clearPendingPurchaseReceipt(QString orderId, QString requestId)
{
    auto clearing = m_database.run([orderId, requestId](Connection& connection) {
        // Both ids must match, so clearing with an older request id leaves a newer receipt for the
        // same order in place.
        connection.execute(
            QStringLiteral("DELETE FROM pending_purchase_receipts WHERE order_id = ? AND request_id = ?"),
            {orderId, requestId});
    });
    co_await std::move(clearing);
}

QCoro::Task<std::optional<Row>> PurchaseDraftStore::pendingPurchaseReceipt(QString orderId)
{
    auto reading = m_database.run([orderId](Connection& connection) -> std::optional<Row> {
        // LIMIT 1 has no ORDER BY, so when an order holds several receipts, which one comes back
        // is not fixed.
        const QList<Row> rows = connection.query(QStringLiteral("SELECT order_id, request_id, payload, created_at "
                                                                "FROM pending_purchase_receipts WHERE order_id = ? "
                                                                "LIMIT 1"),
                                                 {orderId});
        if (rows.isEmpty())
            return std::nullopt;
        return rows.first();
    });
    co_return co_await std::move(reading);
}

QCoro::Task<QSet<QString>> PurchaseDraftStore::pendingPurchaseReceiptOrderIds()
{
    auto reading = m_database.run([](Connection& connection) {
        QSet<QString> orderIds;
        // A set, so an order with several pending receipts appears once.
        for (const Row& row : connection.query(QStringLiteral("SELECT order_id FROM pending_purchase_receipts")))
            orderIds.insert(row.text(QStringLiteral("order_id")));
        return orderIds;
    });
    co_return co_await std::move(reading);
}

}  // namespace tessaly
